// The pilot kit: the whole program in-process on the headless backends, with
// a scripted player at the controls. Its frame function clicks through the
// menu (the intro skipped, Scramble!, an aircraft row, a mission row) with
// the mouse, then flies the mission with the headless stick and the flight
// keys. At the menu the stick is given the aileron, elevator and rudder and
// calibrated, as the controls screen does it; in the flight a small
// closed-loop controller (bank, pitch, heading and height holds on the
// player's aircraft as it is at each step) sets the stick just before the
// flight model reads it, and the power goes by the throttle keys. Nothing
// writes the simulation's state: every input goes through the input path a
// player's would. Each flight runs in a child process of the test, from the
// program's state at load.
//
// What the run saw goes into a normalised log (mission states, messages
// queued, waypoints, every aircraft's damage as it changes, the pilot's
// phases, transients every 1000 steps) and a
// table of the world hash every 1000 steps and at the end, both checked
// against tests/ui/flight/golden/ through the golden-table header.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "3d/simlink.h"
#include "childrun.h"
#include "ai/messages.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "general/controls.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "general/settings.h"
#include "hardware/screenrec.h"
#include "general/winerror.h"
#include "input/devices.h"
#include "movecode/flymodel.h"
#include "movecode/goldentable.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/simframe.h"
#include "movecode/transients.h"
#include "movecode/worldhash.h"
#include "platform/displayheadless.h"
#include "platform/headless.h"
#include "platform/joystickheadless.h"
#include "platform/os.h"
#include "shell/winmain.h"
#include "ui/flight/flightscreen.h"
#include "ui/forms/forms.h"
#include "ui/frontend/mainmenu.h"
#include "ui/flight/quickflt.h"

#include "ui/afterflightkit.h"

namespace pilotkit {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Inputs: window messages as the window system would send them, and the stick.

// Window pixels of the menus (640 x 480): the main menu's buttons and the
// quick-flight lists' rows (36 pixels high).
constexpr int kMenuX = 300, kScrambleY = 64, kQuitY = 280;
constexpr int kAircraftX = 300, kMissionX = 400;
inline int AircraftRowY(int row) { return 118 + 36 * row; }
inline int MissionRowY(int row) { return 168 + 36 * row; }

struct Key {
  unsigned vk, scan;
};
constexpr Key kFullThrottle{0x30, 0x0B};  // '0': full power
constexpr Key kTenPercent{0x31, 0x02};    // '1': a tenth
constexpr Key kLessThrottle{0xBD, 0x0C};  // '-': one per cent less each frame held
constexpr Key kFire{0x20, 0x39};          // space
constexpr Key kChaseView{0x73, 0x3E};     // F4
constexpr Key kExit{0x1B, 0x01};          // Esc

inline os::LPARAM KeyBits(unsigned scan, bool up) {
  std::uintptr_t l = 1u | ((scan & 0xFFu) << 16) | ((scan & 0x100u) ? (1u << 24) : 0u);
  if (up) l |= (1u << 30) | (1u << 31);
  return static_cast<os::LPARAM>(l);
}
inline void PostKey(Key k, bool up) {
  os::headless::Post(up ? os::WM_KEYUP : os::WM_KEYDOWN, k.vk, KeyBits(k.scan, up));
}
inline os::LPARAM At(int x, int y) { return static_cast<os::LPARAM>(x | (y << 16)); }

constexpr std::uint32_t kCentre = 32767;
inline std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline std::int32_t S16(std::uint16_t v) { return static_cast<std::int16_t>(v); }

// ---------------------------------------------------------------------------
// The flight.

struct Flight;
// The pilot: called as the flight model's stage of each step begins, with the
// player's aircraft; it sets the stick through Stick() and asks for keys.
using PilotFn = void (*)(Flight& run, const AirItem& a);

struct Options {
  const char* name = "";  // the golden files' name
  int aircraftRow = 0;
  int missionRow = 0;
  PilotFn pilot = nullptr;
  int maxSteps = 20000;                          // the pilot gives up after this many steps
  bool chaseView = false;                        // F4 once the flight shows
  unsigned desktopWidth = 0, desktopHeight = 0;  // 0: the headless standard
  // The flight's display mode, chosen at the menu as the preferences do
  // (width 0: the settings' own).
  std::int16_t flightWidth = 0, flightDepth = 8;
  // A keyboard pilot: no stick is plugged in, and the pilot flies by the
  // control keys alone (HoldKeys), as a player without a joystick does.
  bool keyboard = false;
};

// The control keys a keyboard pilot holds: the arrows and the pedals.
enum ControlKey { KEY_BACK, KEY_FORWARD, KEY_LEFT, KEY_RIGHT, KEY_RUDDER_LEFT, KEY_RUDDER_RIGHT, CONTROL_KEYS };

struct Flight {
  Options opt;
  unsigned stick = 0;
  // The frame function's state.
  int frame = 0;
  int clickFrame = -1;  // the frame of the last press, released on the next
  int clickX = 0, clickY = 0;
  bool calibrated = false;
  bool clickedScramble = false, clickedAircraft = false, clickedMission = false, clickedQuit = false;
  bool inFlight = false, flightOver = false;
  int flightFrame = 0;
  bool gaveUp = false;
  // Keys the pilot asks for; the frame function presses and releases them.
  struct KeyRequest {
    Key key;
    int frames;
  };
  std::vector<KeyRequest> keyRequests;
  Key keyHeld{};
  int keyFramesLeft = 0;
  bool fireWanted = false, fireHeld = false;
  // The control keys the pilot wants held, and those held now.
  bool keyWanted[CONTROL_KEYS] = {}, keyDown[CONTROL_KEYS] = {};
  // The pilot's stick demands: aileron, elevator (back negative, nose up).
  std::int32_t aileron = 0, elevator = 0, rudder = 0;
  // The pilot's own state.
  int phase = 0;
  int inPhase = 0;
  std::int32_t groundY = 0;  // the field's height under the start
  std::int32_t startX = 0, startZ = 0;
  std::uint16_t startHeading = 0;
  std::int32_t aux[8] = {};
  // What was seen.
  int steps = 0;
  std::uint64_t lastHash = 0;
  std::vector<goldentable::Checkpoint> hashes;
  std::vector<std::string> log;
  std::int32_t lastEndState = 0;
  std::uint8_t lastKind = 0;
  std::uint16_t lastText = 0;
  std::uint16_t lastWaypoint = 0;
  // Each aircraft's damage as last logged: UID, part-damage word, level.
  struct Damage {
    std::uint16_t uid;
    std::uint32_t parts;
    std::uint8_t level;
  };
  std::vector<Damage> damage;
  bool enemyHit = false, playerHit = false;
  bool leave = false, leftByKey = false;  // the pilot asks to end the flight
  int endState = 0;                       // the first non-zero mission-end state
  int endStep = -1;
  bool backAtMenu = false;
  int flightModeWidth = 0;  // the display's width in the flight
  int exitCode = -1;
  bool settingsWritten = false;
  std::string fatal;
  const AirItem* player = nullptr;

  void Note(const std::string& what) { log.push_back(std::to_string(steps) + " " + what); }
  void Press(Key k, int frames = 1) { keyRequests.push_back({k, frames}); }
  void Phase(int p, const char* name) {
    phase = p;
    inPhase = 0;
    Note(std::string("pilot ") + name);
  }
};

inline Flight* current = nullptr;

// The stick as the pilot wants the controls: it is calibrated so that a
// position of the stick's axis reads as the same position of the control.
inline void Stick(Flight& r, std::int32_t aileron, std::int32_t elevator, std::int32_t rudder = 0) {
  r.aileron = Clamp(aileron, -32000, 32000);
  r.elevator = Clamp(elevator, -32000, 32000);
  r.rudder = Clamp(rudder, -32000, 32000);
  // Back on the stick (a high Y) raises the nose: the elevator is minus Y.
  // The pedals are the stick's R axis.
  joy::headless::SetAxes(r.stick, static_cast<std::uint32_t>(32767 + r.aileron),
                         static_cast<std::uint32_t>(32767 - r.elevator), kCentre,
                         static_cast<std::uint32_t>(32767 + r.rudder));
}

// A keyboard pilot's hands: which control keys to hold from now on (the
// frame function presses and releases them as the wishes change).
inline void HoldKeys(Flight& r, bool back, bool forward, bool left, bool right, bool rudderLeft = false,
                     bool rudderRight = false) {
  const bool want[CONTROL_KEYS] = {back, forward, left, right, rudderLeft, rudderRight};
  for (int i = 0; i < CONTROL_KEYS; ++i) r.keyWanted[i] = want[i];
}

// The holds: each answers a control demand from the aircraft's state now.
// Elevator that holds a pitch (16-bit angle, nose up positive).
inline std::int32_t HoldPitch(const AirItem& a, std::int32_t want) {
  return Clamp((S16(a.Pitch) - want) * 24, -30000, 30000);
}
// Aileron that holds a bank (positive aileron rolls right, and a right bank
// turns toward a larger heading).
inline std::int32_t HoldRoll(const AirItem& a, std::int32_t want) {
  return Clamp((want - S16(a.Roll)) * 16, -30000, 30000);
}
// The bank that turns onto a heading, within `limit`.
inline std::int32_t BankFor(const AirItem& a, std::uint16_t heading, std::int32_t limit) {
  return Clamp(S16(static_cast<std::uint16_t>(heading - a.Heading)) * 3, -limit, limit);
}
// The pitch that holds a height above the field (cm), climbing and sinking
// at most as the limits allow; the climb rate damps it.
inline std::int32_t PitchForHeight(const Flight& r, const AirItem& a, std::int32_t height, std::int32_t down = -1500,
                                   std::int32_t up = 2000) {
  return Clamp((height - (a.Y - r.groundY)) / 2 - a.velocityY * 8, down, up);
}

// Positions in the start's own frame: along the take-off heading and across
// it to the right (cm).
inline void ToStartFrame(const Flight& r, std::int32_t x, std::int32_t z, std::int32_t& along, std::int32_t& across) {
  std::int16_t sn, cs;
  Maths.SinCosFine(r.startHeading, sn, cs);
  const std::int64_t dx = static_cast<std::int64_t>(x) - r.startX, dz = static_cast<std::int64_t>(z) - r.startZ;
  along = static_cast<std::int32_t>((dx * sn + dz * cs) / 32768);
  across = static_cast<std::int32_t>((dx * cs - dz * sn) / 32768);
}
inline void FromStartFrame(const Flight& r, std::int32_t along, std::int32_t across, std::int32_t& x, std::int32_t& z) {
  std::int16_t sn, cs;
  Maths.SinCosFine(r.startHeading, sn, cs);
  x = r.startX + static_cast<std::int32_t>(
                     (static_cast<std::int64_t>(along) * sn + static_cast<std::int64_t>(across) * cs) / 32768);
  z = r.startZ + static_cast<std::int32_t>(
                     (static_cast<std::int64_t>(along) * cs - static_cast<std::int64_t>(across) * sn) / 32768);
}
// The bearing from the aircraft to a point.
inline std::uint16_t BearingTo(const AirItem& a, std::int32_t x, std::int32_t z) {
  std::int32_t range = 0;
  std::uint16_t bearing = 0, pitch = 0;
  Maths.RangeHeadingPitch(x - a.X, 0, z - a.Z, range, bearing, pitch);
  return bearing;
}

// The nearest aircraft of the other side that is not destroyed, or none.
inline const AirItem* NearestEnemy(const AirItem& own) {
  const AirItem* best = nullptr;
  std::int32_t bestRange = 0;
  for (MobileItem* m = AircraftListHead(); m != nullptr; m = m->listLink) {
    if (m == &own || m->Side() == own.Side() || (m->uidWord & ITEM_DESTROYED) != 0) continue;
    const std::int32_t range = Maths.Distance3D(m->X - own.X, m->Y - own.Y, m->Z - own.Z);
    if (best == nullptr || range < bestRange) {
      best = static_cast<const AirItem*>(m);
      bestRange = range;
    }
  }
  return best;
}

// Slot 0's stick given the aileron, the elevator and the rudder, and calibrated as the
// controls screen does it: the centre, then both extremes.
inline void CalibrateStick(Flight& r) {
  SetDeviceOption(Controls, 0, UsesBit(AU_AILERON) | UsesBit(AU_ELEVATOR) | UsesBit(AU_RUDDER));
  PreCalibrate(Controls, 0);
  SWord positions[4];
  joy::headless::SetAxes(r.stick, kCentre, kCentre, kCentre, kCentre);
  for (int i = 0; i < 2; ++i) CalibrateCentre(Controls, 0, positions);
  joy::headless::SetAxes(r.stick, 0, 0, kCentre, 0);
  CalibrateExtreme(Controls, 0, positions);
  joy::headless::SetAxes(r.stick, 65535, 65535, kCentre, 65535);
  CalibrateExtreme(Controls, 0, positions);
  joy::headless::SetAxes(r.stick, kCentre, kCentre, kCentre, kCentre);
  CalibrateCentre(Controls, 0, positions);
  r.calibrated = true;
}

inline const AirItem* PlayerAircraft() { return TheFlightModel.aircraft; }

// The normalised log's view of the step just ended.
inline void AfterStep(Flight& r) {
  ++r.steps;
  r.lastHash = WorldHash(ThePersons);
  if (r.steps % 1000 == 0) {
    r.hashes.push_back({r.steps, r.lastHash});
    r.Note("transients " + std::to_string(Transients.liveCount));
  }
  if (MissionEndState != r.lastEndState) {
    r.lastEndState = MissionEndState;
    r.Note("state " + std::to_string(MissionEndState));
    if (MissionEndState != 0 && r.endState == 0) {
      r.endState = MissionEndState;
      r.endStep = r.steps;
      r.hashes.push_back({r.steps, r.lastHash});
    }
  }
  const MessageEntry& m = ThePersons.messages.entries[0];
  if (m.kind != r.lastKind || m.text != r.lastText) {
    r.lastKind = m.kind;
    r.lastText = m.text;
    if (m.kind != 0) r.Note("message kind " + std::to_string(m.kind) + " text " + std::to_string(m.text));
  }
  // The hit log: every aircraft whose damage changed.
  const AirItem* own = PlayerAircraft();
  for (MobileItem* m = AircraftListHead(); m != nullptr; m = m->listLink) {
    const std::uint32_t parts = PartDamageWord(*m);
    const std::uint8_t level = m->DamageLevel();
    auto it =
        std::find_if(r.damage.begin(), r.damage.end(), [&](const Flight::Damage& d) { return d.uid == m->UID(); });
    if (it == r.damage.end()) {
      r.damage.push_back({m->UID(), 0, 0});
      it = r.damage.end() - 1;
    }
    if (it->parts == parts && it->level == level) continue;
    it->parts = parts;
    it->level = level;
    const bool player = m == own;
    if (player) r.playerHit = true;
    if (own != nullptr && !player && m->Side() != own->Side()) r.enemyHit = true;
    char line[96];
    std::snprintf(line, sizeof line, "damage %s %u parts %06x level %u", player ? "player" : "aircraft",
                  static_cast<unsigned>(m->UID()), static_cast<unsigned>(parts), static_cast<unsigned>(level));
    r.Note(line);
  }
  if (const AirItem* a = own) {
    const std::uint16_t wp = a->waypoint != nullptr && !IsUnresolved(a->waypoint) ? a->waypoint->UID() : 0;
    if (wp != r.lastWaypoint) {
      r.lastWaypoint = wp;
      r.Note("waypoint " + std::to_string(wp));
    }
  }
}

inline void StageWatcher(SimStage stage) {
  Flight* r = current;
  if (r == nullptr || !r->inFlight) return;
  const AirItem* a = PlayerAircraft();
  if (stage == SIM_PLAYER_FLIGHT && a != nullptr && r->opt.pilot != nullptr) {
    if (r->steps == 0 || r->player != a) {
      r->player = a;
      r->groundY = a->Y;
      r->startX = a->X;
      r->startZ = a->Z;
      r->startHeading = a->Heading;
    }
    if (r->steps >= r->opt.maxSteps) {
      if (!r->gaveUp) r->Note("pilot gives up");
      r->gaveUp = true;
    } else {
      ++r->inPhase;
      r->opt.pilot(*r, *a);
    }
  }
  if (stage == SIM_STEP_END) AfterStep(*r);
}

// Presses the pilot's keys: one request at a time, the key held for its
// frames and released on the next; fire is held while wanted.
inline void FlightKeysOfFrame(Flight& r) {
  if (r.keyFramesLeft > 0) {
    if (--r.keyFramesLeft == 0) PostKey(r.keyHeld, true);
  } else if (!r.keyRequests.empty()) {
    r.keyHeld = r.keyRequests.front().key;
    r.keyFramesLeft = r.keyRequests.front().frames;
    r.keyRequests.erase(r.keyRequests.begin());
    PostKey(r.keyHeld, false);
  }
  if (r.fireWanted != r.fireHeld) {
    PostKey(kFire, !r.fireWanted);
    r.fireHeld = r.fireWanted;
  }
  // The arrows (extended keys) and the pedals, Z and X.
  static constexpr Key kControlKeys[CONTROL_KEYS] = {{0x28, 0x150}, {0x26, 0x148}, {0x25, 0x14B},
                                                     {0x27, 0x14D}, {0x5A, 0x2C},  {0x58, 0x2D}};
  for (int i = 0; i < CONTROL_KEYS; ++i) {
    if (r.keyWanted[i] == r.keyDown[i]) continue;
    PostKey(kControlKeys[i], !r.keyWanted[i]);
    r.keyDown[i] = r.keyWanted[i];
  }
}

inline void Click(Flight& r, int x, int y) {
  os::headless::Post(os::WM_MOUSEMOVE, 0, At(x, y));
  os::headless::Post(os::WM_LBUTTONDOWN, os::MK_LBUTTON, At(x, y));
  r.clickFrame = r.frame;
  r.clickX = x;
  r.clickY = y;
}

inline bool PilotFrame() {
  Flight& r = *current;
  const int f = r.frame;
  if (r.clickFrame >= 0 && f > r.clickFrame) {
    // A keyboard pilot lets go where he clicked: a mouse that moves as the
    // flight begins would take the stick.
    if (r.opt.keyboard)
      os::headless::Post(os::WM_LBUTTONUP, 0, At(r.clickX, r.clickY));
    else
      os::headless::Post(os::WM_LBUTTONUP, 0, At(kMenuX, kQuitY));
    r.clickFrame = -1;
  }
  Sheet* root = Launch.root;
  const bool flight = dynamic_cast<FlightScreen*>(root) != nullptr;
  if (flight) {
    if (!r.inFlight) {
      r.inFlight = true;
      r.flightFrame = 0;
    }
    ++r.flightFrame;
    if (r.flightFrame == 20 && Screen != nullptr) r.flightModeWidth = Screen->modeWidth;
    if (r.opt.chaseView && r.flightFrame == 10) PostKey(kChaseView, false);
    if (r.opt.chaseView && r.flightFrame == 11) PostKey(kChaseView, true);
    FlightKeysOfFrame(r);
  } else if (r.inFlight && !r.flightOver) {
    r.flightOver = true;
    r.inFlight = false;
    r.hashes.push_back({r.steps, r.lastHash});
    r.log.push_back("end " + std::to_string(r.steps) + " state " + std::to_string(MissionEndState));
  }
  if (dynamic_cast<MainMenuSheet*>(root) != nullptr && r.clickFrame < 0) {
    if (!r.calibrated && !r.opt.keyboard) CalibrateStick(r);
    if (r.flightOver) {
      r.backAtMenu = true;
      if (!r.clickedQuit) {
        Click(r, kMenuX, kQuitY);
        r.clickedQuit = true;
      }
    } else if (!r.clickedScramble) {
      if (r.opt.flightWidth != 0) {
        Settings.displayWidth = r.opt.flightWidth;
        Settings.displayDepth = r.opt.flightDepth;
      }
      Click(r, kMenuX, kScrambleY);
      r.clickedScramble = true;
    }
  } else if (int x = 0, y = 0; r.flightOver && r.clickFrame < 0 && afterflight_kit::ContinuePoint(root, x, y)) {
    // The screens after the flight: on with their continue.
    Click(r, x, y);
  } else if (dynamic_cast<QuickAircraftSheet*>(root) != nullptr && r.clickFrame < 0 && !r.clickedAircraft) {
    Click(r, kAircraftX, AircraftRowY(r.opt.aircraftRow));
    r.clickedAircraft = true;
  } else if (dynamic_cast<QuickMissionSheet*>(root) != nullptr && r.clickFrame < 0 && !r.clickedMission) {
    Click(r, kMissionX, MissionRowY(r.opt.missionRow));
    r.clickedMission = true;
  } else if (root != nullptr && !flight && !r.clickedScramble && f == 5) {
    // The intro: a click skips it.
    Click(r, 100, 100);
  }
  ++r.frame;
  // A run that never comes back ends here (the pilot gave up long before).
  if (f > 4 * r.opt.maxSteps + 20000) return false;
  if (r.gaveUp && r.steps > r.opt.maxSteps + 600) r.leave = true;
  if (r.leave && r.inFlight && !r.leftByKey) {
    // Leave by the exit key, as a player who has had enough.
    r.leftByKey = true;
    r.Note("exit key");
    PostKey(kExit, false);
    PostKey(kExit, true);
  }
  return DefaultFrame();
}

// The program's run with the pilot at the controls, in this process.
inline void FlyHere(Flight& r) {
  os::Options options;
  options.headless = true;
  options.dataDir = std::string(SKYDUEL_TEST_BIN_DIR) + "/data";
  std::string why;
  if (!os::Start(options, &why)) {
    r.fatal = "the headless backend did not start: " + why;
    return;
  }
  os::headless::Reset();
  if (r.opt.desktopWidth != 0) dd::headless::SetDesktop(r.opt.desktopWidth, r.opt.desktopHeight, 32);
  os::headless::SetCloseAfter(0);
  os::SetExitThrows(true);
  ResetFatalState();
  ResetShellForTests();
  ClockReset(Clock);
  joy::headless::Reset();
  if (!r.opt.keyboard) {
    joy::internal::Stick stick;
    stick.axes = 4;
    stick.buttons = 8;
    r.stick = joy::headless::Plug(stick);
  }
  current = &r;
  SetSimStageWatcher(StageWatcher);
  SetFrameFunction(PilotFrame);
  try {
    r.exitCode = WinMain("", os::SW_SHOWNORMAL);
  } catch (const os::FatalExit& e) {
    r.fatal = e.text.empty() ? "fatal exit" : e.text;
  }
  SetFrameFunction(nullptr);
  SetSimStageWatcher(nullptr);
  current = nullptr;
  r.settingsWritten = fs::exists(fs::path(os::UserDataDir()) / "SAVES" / "settings.cfg");
  joy::headless::Reset();
  dd::headless::Reset();
  os::Stop();
}

// What the parent reads of a flight flown in a child: the outcome words, the
// checkpoints and the log, one item a line.
inline std::string Serialise(const Flight& r) {
  std::ostringstream out;
  out << r.exitCode << ' ' << r.settingsWritten << ' ' << r.flightOver << ' ' << r.backAtMenu << ' ' << r.clickedQuit
      << ' ' << r.gaveUp << ' ' << r.phase << ' ' << r.endState << ' ' << r.endStep << ' ' << r.steps << ' '
      << r.playerHit << ' ' << r.enemyHit << ' ' << r.leftByKey << ' ' << r.flightModeWidth << ' ' << r.hashes.size()
      << ' ' << r.log.size() << '\n'
      << r.fatal << '\n';
  for (const goldentable::Checkpoint& c : r.hashes) out << c.step << ' ' << c.hash << '\n';
  for (const std::string& line : r.log) out << line << '\n';
  return out.str();
}

inline bool Deserialise(const std::string& text, Flight& r) {
  std::istringstream in(text);
  std::size_t hashes = 0, lines = 0;
  if (!(in >> r.exitCode >> r.settingsWritten >> r.flightOver >> r.backAtMenu >> r.clickedQuit >> r.gaveUp >> r.phase >>
        r.endState >> r.endStep >> r.steps >> r.playerHit >> r.enemyHit >> r.leftByKey >> r.flightModeWidth >> hashes >>
        lines))
    return false;
  in.ignore(1);
  std::getline(in, r.fatal);
  r.hashes.resize(hashes);
  for (goldentable::Checkpoint& c : r.hashes)
    if (!(in >> c.step >> c.hash)) return false;
  in.ignore(1);
  r.log.resize(lines);
  for (std::string& line : r.log)
    if (!std::getline(in, line)) return false;
  return true;
}

// Runs the program from its start to its exit with the pilot at the
// controls. Each flight runs in a child of the test's process, so that it
// starts from the program's state at load, whatever flew before it (a flight
// leaves the shared generator, the views and the tables as it ended them).
inline void Fly(Flight& r) {
  std::string text;
  int status = 0;
  const bool ok = RunInChild(
      [&r] {
        FlyHere(r);
        return Serialise(r);
      },
      text, status);
  ASSERT_TRUE(ok) << "the flight's process ended abnormally (status " << status << ")";
  ASSERT_TRUE(Deserialise(text, r)) << "the flight's report could not be read";
}

// ---------------------------------------------------------------------------
// The committed expectations.

inline std::string GoldenDir() { return std::string(SKYDUEL_SOURCE_DIR) + "/tests/ui/flight/golden/"; }

// "" when the log matches its file (or the file was written anew); else
// where the actual log went.
inline std::string CheckLog(const std::string& name, const std::string& title, const std::vector<std::string>& log) {
  const std::string path = GoldenDir() + name + ".log.txt";
  std::ostringstream text;
  text << "# " << title << "\n";
  for (const std::string& line : log) text << line << "\n";
  if (goldentable::Regenerating()) {
    std::ofstream(path) << text.str();
    return "";
  }
  std::ifstream in(path);
  std::stringstream want;
  want << in.rdbuf();
  if (in && want.str() == text.str()) return "";
  const std::string actual = goldentable::OutputPath(name + ".log");
  std::ofstream(actual) << text.str();
  return (in ? "the log differs from " : "no log at ") + path + " (SKYDUEL_REGENERATE_GOLDEN=1 makes it); got " +
         actual;
}

// The hash table under tests/ui/flight/golden/.
// `actualName` names the actual file when it is not the table's own.
inline std::string CheckHashes(const std::string& name, const std::string& title,
                               const std::vector<goldentable::Checkpoint>& table, const std::string& actualName = "") {
  const std::string path = GoldenDir() + name + ".hash.txt";
  if (goldentable::Regenerating()) return goldentable::WriteTable(path, title, table) ? "" : "cannot write " + path;
  std::vector<goldentable::Checkpoint> want;
  const bool read = goldentable::ReadTable(path, want);
  std::string differs;
  if (read) {
    const std::size_t n = std::min(want.size(), table.size());
    for (std::size_t i = 0; i < n && differs.empty(); ++i)
      if (want[i].step != table[i].step || want[i].hash != table[i].hash)
        differs = "first differs at step " + std::to_string(table[i].step);
    if (differs.empty() && want.size() != table.size())
      differs = std::to_string(table.size()) + " checkpoints where the table has " + std::to_string(want.size());
    if (differs.empty()) return "";
  }
  const std::string actual = goldentable::OutputPath((actualName.empty() ? name : actualName) + ".hash");
  goldentable::WriteTable(actual, title, table);
  return (read ? differs + " of " : "no table at ") + path + " (SKYDUEL_REGENERATE_GOLDEN=1 makes it); got " + actual;
}

// ---------------------------------------------------------------------------
// Onto the nearest enemy, and fire while the nose is on him: from afar to
// where he will be, less 300 m along his course; close in straight at him,
// the pedals and a light bank laying the guns on, the power off so as not to
// overrun him. Once he is hit the pilot stops firing and, a little later,
// leaves by the exit key.

enum AttackPhase { ATTACK_START, ATTACK, HIT_HIM };
inline constexpr int kStepsAfterTheHit = 100;

inline void Attack(Flight& r, const AirItem& a) {
  if (r.phase == ATTACK_START) {
    r.Press(kFullThrottle);
    r.Phase(ATTACK, "attack");
  }
  if (r.phase == ATTACK && r.enemyHit) r.Phase(HIT_HIM, "hit him");
  const AirItem* e = NearestEnemy(a);
  if (r.phase == HIT_HIM || e == nullptr) {
    r.fireWanted = false;
    Stick(r, HoldRoll(a, 0), HoldPitch(a, 0));
    if (r.inPhase > kStepsAfterTheHit) r.leave = true;
    return;
  }
  std::int32_t range = 0;
  std::uint16_t bearing = 0, pitch = 0;
  Maths.RangeHeadingPitch(e->X - a.X, e->Y - a.Y, e->Z - a.Z, range, bearing, pitch);
  const std::int32_t off = S16(static_cast<std::uint16_t>(bearing - a.Heading));
  const std::int32_t up = S16(static_cast<std::uint16_t>(pitch - a.Pitch));
  std::int32_t aimX = e->X, aimZ = e->Z;
  if (range > 50000) {
    const std::int64_t t = std::min<std::int64_t>(range / std::max<std::int32_t>(a.speed * 10, 1000), 60);
    std::int16_t sn, cs;
    Maths.SinCosFine(e->Heading, sn, cs);
    aimX += static_cast<std::int32_t>(e->velocityX * 10 * t) - 30000 * sn / 32768;
    aimZ += static_cast<std::int32_t>(e->velocityZ * 10 * t) - 30000 * cs / 32768;
  }
  if (range < 50000 && r.aux[1] == 0) {
    r.Press(kTenPercent);
    r.aux[1] = 1;
  } else if (range > 80000 && r.aux[1] == 1) {
    r.Press(kFullThrottle);
    r.aux[1] = 0;
  }
  std::int32_t aimRange = 0;
  std::uint16_t aimBearing = 0, aimPitch = 0;
  Maths.RangeHeadingPitch(aimX - a.X, e->Y - a.Y, aimZ - a.Z, aimRange, aimBearing, aimPitch);
  // The nose rides above the flight path: close in, the pitch error is
  // integrated out.
  if (range < 60000) r.aux[0] = Clamp(r.aux[0] + up, -400000, 400000);
  const std::int32_t want = Clamp(S16(aimPitch), -5000, 2500) + r.aux[0] / 64;
  // The pedals are shaped to their cube: small errors need a firm foot.
  const std::int32_t rudder = range < 80000 ? Clamp(off * 64, -30000, 30000) : 0;
  const std::int32_t bank = range < 80000 ? Clamp(off * 6, -7000, 7000) : BankFor(a, aimBearing, 7000);
  Stick(r, HoldRoll(a, bank), HoldPitch(a, want), rudder);
  r.fireWanted = range < 50000 && std::abs(off) < 900 && std::abs(up) < 900;
}

}  // namespace pilotkit
