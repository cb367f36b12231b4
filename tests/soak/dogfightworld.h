// The dogfight flown headless: the sample data set's shapes, the compiled
// dogfight battlefield (file 0x7A4C, named qf7a49.bf) loaded by the loader onto flat
// ground, the gunners listed, and the simulation's world set, so that each
// Step is one simulation step and the purge on a manual clock, with no frame
// drawn. The soak test and the step benchmark share it.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "3d/3dcode.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/world.h"
#include "ai/flightpath.h"
#include "ai/gunners.h"
#include "ai/knownac.h"
#include "ai/simplepath.h"
#include "bfields/bfload.h"
#include "bfields/bfposn.h"
#include "bfields/persons.h"
#include "files/fileman.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/getset.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "movecode/achandlers.h"
#include "movecode/automove.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/groundmove.h"
#include "movecode/impacts.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/simframe.h"
#include "movecode/simhooks.h"
#include "movecode/transients.h"
#include "movecode/transmove.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/osfile.h"
#include "../movecode/flatground.h"

namespace dogfight {

// The number the loader is asked for; DogfightSource answers it with the file
// by its name (the data set holds it at 0x7A4C, after the multiplayer missions).
inline constexpr std::uint16_t DOGFIGHT_FILE = 0x7A49;
inline constexpr std::int32_t GROUND = 5000;  // cm: the flat ground under the fight
inline constexpr int AIRCRAFT = 100;
inline constexpr std::uint8_t COMBAT_MOVECODE = 57;
inline constexpr int TOP_AI_LEVEL = 2;

using Flat = flatground::Level<GROUND>;

// The compiled dogfight from the sample data set's level directory.
inline bool DogfightSource(std::uint16_t file, std::vector<std::uint8_t>& bytes) {
  if (file != DOGFIGHT_FILE) return false;
  std::ifstream in(std::string(SKYDUEL_SAMPLE_DATA_DIR) + "/bf7a/qf7a49.bf", std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !bytes.empty();
}

// Every ground source the movement, the AI, the weapons and the loader read:
// level ground at GROUND; null puts back their own.
inline void FlatGround(bool on) {
  if (on)
    Flat::Use();
  else
    flatground::Leave();
  SetRouteGroundSource(on ? Flat::AtPoint : nullptr);
  SetProfileGroundSource(on ? Flat::AtPoint : nullptr);
  SetPositionGroundSource(on ? Flat::At : nullptr);
  SetPursuitGroundSource(on ? Flat::At : nullptr);
  SetSimpleGroundSource(on ? Flat::Under : nullptr);
  AircraftHandlerSources a{};
  TransientMotionSource t{};
  TransientShapeSource s{};
  ImpactSources i{};
  GunnerSources g{};
  if (on) {
    a.groundUnder = Flat::At;
    a.contact = Flat::Contact;
    t.ground = Flat::At;
    s.ground = Flat::At;
    i.groundHeight = Flat::At;
    g.groundHeight = Flat::At;
  }
  SetAircraftHandlerSources(a);
  SetTransientMotionSource(t);
  SetTransientShapeSource(s);
  SetImpactSources(i);
  SetGunnerSources(g);
}

// What the fight has come to.
struct Census {
  int flying = 0;     // neither destroyed nor on the ground
  int destroyed = 0;  // the destroyed bit set
  int inCombat = 0;   // alive in the combat movecode
  int total = 0;
};

class World {
 public:
  // Opens the headless backend in a fresh directory under `parent` (the
  // test's or the benchmark's own temporary place) and loads the dogfight:
  // "" when loaded, else what went wrong.
  std::string Open(const std::string& parent) {
    root_ = parent + "/dogfightXXXXXX";
    if (!mkdtemp(root_.data())) return "no directory under " + parent;
    std::filesystem::create_directories(root_ + "/run");
    std::filesystem::create_directories(root_ + "/user");
    setenv("XDG_DATA_HOME", (root_ + "/xdg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    os::ResetPathsForTests();
    os::Options options;
    options.headless = true;
    std::string why;
    if (!os::Start(options, &why)) return "headless start: " + why;
    started_ = true;
    os::headless::Reset();
    os::SetExitThrows(true);
    ResetFatalState();
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, root_ + "/user");
    SettingsDefaults(Settings);
    Settings.optionValue49 = TOP_AI_LEVEL;
    FILEMAN.Reset();
    try {
      GetSet gs;
      FileSystemStart(gs);
    } catch (const os::FatalExit& e) {
      return "file system: " + e.text;
    }
    ShapeTableInit(Shapes());

    Maths.ResetRandom();
    ClockReset(Clock);
    Session.multiplayer = 0;
    Session.framePending = 0;
    MissionRec = MissionRecord{};
    TheFlightModel = FlightModel{};
    ResetPersons(ThePersons);
    ClearKnownAC();
    WorldInit(world);
    // The simulation's hooks as the game registers them (the collision
    // search walks the world of the step), and the flight's world.
    current_ = &world;
    SetSimLinkHooks(DefaultSimLinkHooks());
    RegisterSimHooks();
    SimLinkHooks h = CurrentSimLinkHooks();
    h.currentWorld = [] { return current_; };
    SetSimLinkHooks(h);
    FlatGround(true);
    SetBattlefieldFileSource(DogfightSource);
    try {
      LoadBattlefield(ThePersons, world, DOGFIGHT_FILE);
      loaded_ = true;
      NewGunnerList(world);
    } catch (const os::FatalExit& e) {
      return "load: " + e.text;
    }
    SetSimulatedWorld(&world);
    return "";
  }

  // One step as the flight runs it, then the transients' purge, on a clock
  // advanced by hand.
  void Step() {
    SimulateFrame();
    PurgeTransients(Transients, world);
    Clock.gameTime += Clock.stepLength;
    Clock.missionTime += Clock.stepLength;
  }

  std::vector<AirItem*> Aircraft() const {
    std::vector<AirItem*> all;
    for (MobileItem* m = ThePersons.aircraftList; m; m = m->listLink) all.push_back(static_cast<AirItem*>(m));
    return all;
  }

  Census Count() const {
    Census c;
    for (AirItem* a : Aircraft()) {
      ++c.total;
      if (a->uidWord & ITEM_DESTROYED) {
        ++c.destroyed;
        continue;
      }
      if (a->Y > GROUND + ON_GROUND_HEIGHT) ++c.flying;
      if (a->MoveCode() == COMBAT_MOVECODE) ++c.inCombat;
    }
    return c;
  }

  void Close() {
    SetSimulatedWorld(nullptr);
    if (ActiveGunnerList) FreeGunnerList(ActiveGunnerList);
    if (loaded_) FreeBattlefieldLoad(ThePersons, world);
    loaded_ = false;
    ResetPersons(ThePersons);
    ClearKnownAC();
    SetBattlefieldFileSource(nullptr);
    FlatGround(false);
    SetSimLinkHooks(DefaultSimLinkHooks());
    SetFrameHooks(FrameHooks{});
    current_ = nullptr;
    TheFlightModel = FlightModel{};
    ShapeTableClose(Shapes());
    FILEMAN.Reset();
    os::SetFileRoots("", "");
    ResetFatalState();
    if (started_) os::Stop();
    started_ = false;
    os::headless::Reset();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    root_.clear();
    os::ResetPathsForTests();
  }

  ::World world{};

 private:
  std::string root_;
  bool started_ = false;
  bool loaded_ = false;
  static inline ::World* current_ = nullptr;
};

}  // namespace dogfight
