// Small worlds for the simulation's tests: items made at given places, a
// fresh clock, generator, lists and hooks for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "ai/knownac.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "movecode/actypes.h"
#include "movecode/flymodel.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/simhooks.h"
#include "movecode/transients.h"
#include "movecode/transmove.h"
#include "movecode/warevents.h"

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock.stepLength = 3;
    Clock.gameTime = 0;
    Clock.missionTime = 0;
    Clock.fixedStep = 0;
    Clock.paused = 0;
    Maths.ResetRandom();
    Session.multiplayer = 0;
    MissionEndState = 0;
    Settings.realismFlags = 0;
    Settings.optionFlags = 0;
    TheFlightModel = FlightModel{};
    TheFlightModel.sensitivity = 2;
    MoveTarget = MoveTargetRecord{};
    // The world of the last movement walk belongs to the test that ran it.
    MoveWorld = nullptr;
    ResetPersons(ThePersons);
    ClearUIDTable();
    // Every aircraft the lists link is sighted through this table: it names
    // the test's own aircraft only.
    ClearKnownAC();
    WorldInit(world);
    player = nullptr;
    SimLinkHooks h = DefaultSimLinkHooks();
    h.playerAircraft = [] { return player; };
    SetSimLinkHooks(h);
    SetMoveStepWatcher(nullptr);
    SetTerrainContactSource(nullptr);
    SetGroundUnderSource(nullptr);
  }
  void TearDown() override {
    SetMoveStepWatcher(nullptr);
    SetTerrainContactSource(nullptr);
    SetGroundUnderSource(nullptr);
    SetSimLinkHooks(DefaultSimLinkHooks());
    MoveWorld = nullptr;
    ResetPersons(ThePersons);
    ClearUIDTable();
    ClearKnownAC();
    // The items are the test's own: only the sector heads go.
    WorldInit(world);
    for (auto& a : airs) FreeAnimData(a->AnimData);
  }

  // An aircraft of a type number, in the world's sectors but on no list.
  AirItem& Aircraft(std::int32_t x, std::int32_t y, std::int32_t z, int type = 0, std::uint16_t uid = 0) {
    AirItem& a = Place(airs, ICC_AIR, x, y, z, type, uid);
    a.morale = 120;
    return a;
  }
  // A ground mobile of the default ground type, likewise.
  MobileItem& Mobile(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t uid = 0) {
    return Place(mobiles, ICC_BFITEM, x, y, z, TYPE_GROUND_DEFAULT, uid);
  }
  // A waypoint at a place, added to the end of the test's route and linked
  // both ways; its arrival messages are off.
  WaypointItem& Waypoint(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t action = 0,
                         std::uint16_t uid = 0) {
    auto w = std::make_unique<WaypointItem>();
    w->SetClassCode(ICC_WAYPOINT);
    w->SetUID(uid);
    w->uidWord = static_cast<std::uint16_t>(w->uidWord | 0x2000);  // no arrival messages
    w->X = x;
    w->Y = y;
    w->Z = z;
    w->action = action;
    if (!route.empty()) {
      route.back()->next = w.get();
      w->previous = route.back().get();
    }
    route.push_back(std::move(w));
    return *route.back();
  }
  // Sets the two-bit damage level of the part at a bit of the damage word.
  static void SetPart(AirItem& a, int bit, std::uint32_t level) {
    std::uint32_t w = PartDamageWord(a) & ~(3u << bit);
    w |= level << bit;
    for (int i = 0; i < 4; ++i) a.AnimData[AIR_PART_DAMAGE + i] = static_cast<std::uint8_t>(w >> (8 * i));
  }
  // Ground sources under which nothing touches or lies on the ground.
  static int NoContact(Item&, std::uint16_t&, std::uint16_t&) { return 0; }
  static std::int32_t NoGroundUnder(const Item&, std::uint16_t, std::uint16_t) { return 0; }

  // The shared generator's next draw, which stays to be drawn again.
  static std::uint16_t PeekDraw() {
    const RandomTable table = Maths.GetRandomTable();
    const std::uint16_t count = Maths.count;
    const std::uint16_t r = Maths.RandomNext();
    Maths.SetRandomTable(table);
    Maths.count = count;
    return r;
  }

  bool InSector(const Item& item, std::uint16_t sector) const {
    for (const Item* i = SectorHead(world, sector); i; i = i->NextInSector)
      if (i == &item) return true;
    return false;
  }

  template <typename T>
  T& Place(std::vector<std::unique_ptr<T>>& owner, std::uint8_t code, std::int32_t x, std::int32_t y, std::int32_t z,
           int type, std::uint16_t uid) {
    auto item = std::make_unique<T>();
    item->SetClassCode(code);
    item->SetUID(uid);
    item->X = x;
    item->Y = y;
    item->Z = z;
    item->type = &AircraftTypeOf(type);
    T& ref = *item;
    AddItemToSector(world, ref);
    if (uid) SetItemUID(uid, &ref);
    owner.push_back(std::move(item));
    return ref;
  }

  World world{};
  std::vector<std::unique_ptr<AirItem>> airs;
  std::vector<std::unique_ptr<MobileItem>> mobiles;
  std::vector<std::unique_ptr<WaypointItem>> route;
  static inline AirItem* player = nullptr;
};

// Bomb racks for the transients' shape source: rack n is racks[n]'s weapon
// store, just below the item; an empty or a missing one is no rack.
namespace testracks {
inline std::vector<std::vector<std::uint8_t>> racks;
inline std::uint8_t* TestRack(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (n >= static_cast<int>(racks.size()) || racks[n].empty()) return nullptr;
  x = item.X;
  y = item.Y - 100;
  z = item.Z;
  return racks[n].data();
}
}  // namespace testracks

// A world with transients: the view at the origin facing north while the
// test runs; afterwards every transient still alive is killed and the list
// purged, as between missions, and the transients' sources are their own
// again.
class TransientSimTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    GameView.X = GameView.Y = GameView.Z = 0;
    GameView.Heading = 0;
  }
  void EndTransients(TransientManager& m) {
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() != TRANSIENT_DEAD) KillTransient(m, *t);
    PurgeTransients(m, world);
    SetTransientShapeSource({});
    SetTransientMotionSource({});
  }
};

// A world whose mission record starts empty and whose game mode and mission
// sources are put back afterwards; a fixture's SetUp sets the sources it
// needs after this one's.
class MissionSimTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    keptMode = GameMode;
  }
  void TearDown() override {
    SetMissionSources({});
    GameMode = keptMode;
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    SimTest::TearDown();
  }

  std::uint8_t keptMode = 0;
};
