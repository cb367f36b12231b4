// The compile-and-load round trip: the sample battlefields the build compiled
// load into a headless world on flat ground, with the fixed identifiers, the
// routes, events and globals they describe; the first quick flight loads as a
// mission with the player's aircraft; small scripts compiled by our own
// compiler load one construct each, and constructs the compiler takes but
// the loader cannot use end in the loader's fatal text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "3d/items.h"
#include "3d/simlink.h"
#include "3d/world.h"
#include "bfields/bfcreate.h"
#include "bfields/bfevents.h"
#include "bfields/bfglobalvars.h"
#include "bfields/bfload.h"
#include "bfields/bfposn.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "common/fataltext.h"
#include "general/commsession.h"
#include "general/gamestate.h"
#include "loadfixture.h"
#include "movecode/flymodel.h"
#include "movecode/formation.h"
#include "movecode/groundmove.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/warevents.h"

namespace {

constexpr std::int32_t GROUND = 5000;        // cm: the flat ground of every load here
constexpr std::uint16_t BALLOON_SHAPE = 85;  // the one simple item that floats

}  // namespace

class RoundTripTest : public BFLoadTest {
 protected:
  void SetUp() override {
    OpenLoad("roundtrip", GROUND, SampleSource);
    Session.multiplayer = 0;
    Session.host = 0;
    Squadron();
  }
  void TearDown() override { CloseLoad(); }

  // Compiles a construct script with our compiler; the bytes of its a.bf.
  std::vector<std::uint8_t> Compile(const std::string& script) {
    std::vector<std::uint8_t> bytes;
    std::string printed;
    EXPECT_TRUE(CompileConstruct(script, bytes, printed)) << script << ": " << printed;
    return bytes;
  }

  void LoadBytes(const std::vector<std::uint8_t>& bytes) {
    ResetBattlefieldLoader(ThePersons);
    ReadBattlefieldBytes(ThePersons, &world, bytes.data(), bytes.size());
    ASSERT_FALSE(HasUnresolvedRefs(ThePersons));
  }

  // What every load leaves: nothing pending, items in their own sectors,
  // ground items on the ground, routes linked both ways.
  void ExpectSoundWorld(const std::string& what) const {
    for (int s = 0; s < SECTOR_COUNT; ++s)
      for (Item* i = SectorHead(world, static_cast<std::uint32_t>(s)); i; i = i->NextInSector)
        EXPECT_EQ(SectorOfItem(*i), s) << what << " item " << i->UID();
    for (Item* i : Items()) {
      EXPECT_FALSE(PositionPending(*i)) << what << " item " << i->UID();
      const std::uint8_t code = i->ClassCode();
      if (code == ICC_WAYPOINT) {
        const auto* w = reinterpret_cast<const WaypointItem*>(i);
        if (w->next) {
          EXPECT_EQ(w->next->previous, w) << what << " waypoint " << i->UID();
        }
        if (w->previous) {
          EXPECT_EQ(w->previous->next, w) << what << " waypoint " << i->UID();
        }
      } else if (code != ICC_AIR && i->shape != BALLOON_SHAPE) {
        EXPECT_GE(i->Y, GROUND) << what << " item " << i->UID();
        EXPECT_LE(i->Y, GROUND + ON_GROUND_HEIGHT) << what << " item " << i->UID();
      }
    }
  }
};

TEST_F(RoundTripTest, EverySampleFileLoadsIntoASoundWorld) {
  ASSERT_GT(SampleFiles().size(), 100u);
  for (const auto& [number, path] : SampleFiles()) {
    char name[8];
    std::snprintf(name, sizeof name, "%04X", number);
    const std::string text = FatalTextOf([&] { LoadBattlefield(ThePersons, world, number); });
    EXPECT_EQ(text, "") << name << " " << path;
    if (text.empty()) ExpectSoundWorld(name);
    FreeBattlefieldLoad(ThePersons, world);
  }
}

TEST_F(RoundTripTest, TheFixedIdentifiersAreWhereTheListSays) {
  struct Case {
    std::uint16_t file;
    std::vector<std::uint16_t> uids;
  };
  const Case cases[] = {
      {0xC802, {3122, 1467, 1466, 1465, 1464, 1463, 3327, 3326, 2567, 2566}},
      {0x6EB4, {2598}},
      {0x6EBD, {2590, 2651}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(FatalTextOf([&] { LoadBattlefield(ThePersons, world, c.file); }), "") << c.file;
    for (std::uint16_t uid : c.uids) {
      const Item* item = ItemFromUID(uid);
      ASSERT_NE(item, nullptr) << c.file << " " << uid;
      EXPECT_EQ(item->UID(), uid);
      EXPECT_GE(item->Y, GROUND) << uid;
    }
    FreeBattlefieldLoad(ThePersons, world);
  }
}

TEST_F(RoundTripTest, TheFirstFlightCarriesItsEventAndGlobals) {
  PlayerAircraftType = 7;
  MissionEndState = 0;
  ASSERT_EQ(FatalTextOf([&] { LoadBattlefield(ThePersons, world, 0x7A33); }), "");
  EXPECT_EQ(PlayerAircraftType, 0);  // PT_CAMEL
  const Event* e = BattlefieldEvents(ThePersons);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->next, nullptr);
  EXPECT_EQ(e->trigger, nullptr);
  EXPECT_EQ(e->startTime, 20u * 60 * 100);
  ASSERT_EQ(e->pairCount, 1);
  EXPECT_NE(e->pairs[0].value, 0);
  ExpectSoundWorld("0x7A33");
}

// A ground mover makes its profile of the ground as it first moves; freeing
// the load frees it with the mover (the sanitizer build reports a leak).
TEST_F(RoundTripTest, FreeingTheLoadFreesTheMoversProfiles) {
  ASSERT_EQ(FatalTextOf([&] { LoadBattlefield(ThePersons, world, 0x7A33); }), "");
  SetProfileGroundSource([](std::int32_t, std::int32_t, std::int32_t) -> std::int32_t { return GROUND; });
  int profiled = 0;
  for (MobileItem* m = MobileListHead(); m; m = m->listLink) {
    if (IsAirItem(*m)) continue;
    if (m->velocityX == 0 && m->velocityZ == 0) m->velocityX = 100;
    GroundProfileSpeed(*m);
    if (ProfileOf(*m)) ++profiled;
  }
  SetProfileGroundSource(nullptr);
  EXPECT_GT(profiled, 0);
  FreeBattlefieldLoad(ThePersons, world);
}

TEST_F(RoundTripTest, TheFirstFlightAsAMissionGivesThePlayersAircraft) {
  SetMissionEntryBattlefieldSource([]() -> std::uint16_t { return 0x7A33; });
  MissionRec.Set32(MR_AIRCRAFTINUSE, 1);
  const std::string text = FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); });
  SetMissionEntryBattlefieldSource(nullptr);
  ASSERT_EQ(text, "");
  AirItem* player = TheFlightModel.aircraft;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
  EXPECT_EQ(ThePersons.playerAircraft, player);
  EXPECT_EQ(ThePersons.playerWork, player);
  ASSERT_NE(player->AnimData, nullptr);
  const std::uint8_t* m = player->AnimData + AIR_MARKINGS;
  EXPECT_EQ(std::vector<int>(m, m + 6), (std::vector<int>{1, 2, 3, 4, 0, 5}));  // pilot 0's bytes 15-18, 14, 19
  // The rest of the squadron's two flights of two: each its pilot's markings
  // (its place plus the flight times the stride of 4), at its station.
  int members = 0;
  for (Item* i : Items()) {
    if (i->ClassCode() != ICC_AIR || i == player) continue;
    auto* a = reinterpret_cast<AirItem*>(i);
    if (a->groupLeader != player) continue;
    ++members;
    const int p10 = 10 * (a->FlightSlot() + 4 * a->WingSlot());
    const std::uint8_t* w = a->AnimData + AIR_MARKINGS;
    EXPECT_EQ(std::vector<int>(w, w + 6), (std::vector<int>{p10 + 1, p10 + 2, p10 + 3, p10 + 4, p10, p10 + 5}));
    const std::int32_t* p = FormationPosition(*a);
    EXPECT_EQ(a->X, p[0]);
    EXPECT_EQ(a->Y, p[1]);
    EXPECT_EQ(a->Z, p[2]);
  }
  EXPECT_EQ(members, 3);
  ExpectSoundWorld("mission");
}

TEST_F(RoundTripTest, EachConstructCompilesAndLoads) {
  struct Case {
    const char* script;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"simpleitem",
       [] {
         const Item* i = ItemFromUID(BAND_SIMPLE_ITEM);
         ASSERT_NE(i, nullptr);
         EXPECT_EQ(i->X, 1000000);
         EXPECT_EQ(i->Z, 2000000);
         EXPECT_EQ(i->shape, 80);
       }},
      {"fixeduid", [] { EXPECT_NE(FirstItemUID, 4095); }},
      {"relative",
       [] {
         const Item* hangar = nullptr;
         const Item* tent = nullptr;
         for (int u = 0; u < UIDTABLE_SIZE; ++u)
           if (const Item* i = ItemFromUID(static_cast<std::uint16_t>(u))) (i->shape == 80 ? hangar : tent) = i;
         ASSERT_NE(hangar, nullptr);
         ASSERT_NE(tent, nullptr);
         EXPECT_NE(tent->X, hangar->X);  // placed from the hangar, not at the origin
         EXPECT_NEAR(tent->X - hangar->X, 5000, 50);
       }},
      {"groundgroup",
       [] {
         const auto* lead = reinterpret_cast<const MobileItem*>(ItemFromUID(BAND_GROUND_OTHER));
         ASSERT_NE(lead, nullptr);
         ASSERT_NE(lead->waypoint, nullptr);
         EXPECT_FALSE(IsUnresolved(lead->waypoint));
         EXPECT_NE(ItemFromUID(BAND_GROUND_OTHER + 1), nullptr);
       }},
      {"airgroup",
       [] {
         int air = 0;
         for (int u = BAND_AIR_OTHER; u < BAND_AIR_OTHER + 8; ++u)
           if (const Item* i = ItemFromUID(static_cast<std::uint16_t>(u))) air += i->ClassCode() == ICC_AIR;
         EXPECT_EQ(air, 3);
       }},
      {"setval", [] { EXPECT_EQ(PlayerAircraftType, 1); }},
      {"event",
       [] {
         const Event* e = BattlefieldEvents(ThePersons);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->startTime, 5u * 60 * 100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PlayerAircraftType = 0;
    const std::vector<std::uint8_t> bytes = Compile(c.script);
    ASSERT_FALSE(bytes.empty());
    const std::string text = FatalTextOf([&] { LoadBytes(bytes); });
    EXPECT_EQ(text, "");
    if (text.empty()) {
      c.check();
      ExpectSoundWorld(c.script);
    }
    FreeBattlefieldLoad(ThePersons, world);
  }
}

// Constructs the compiler writes that the loader has no use for: each ends
// in the loader's text, with the line of the record that refuses it.
TEST_F(RoundTripTest, ConstructsTheLoaderRefusesAreFatal) {
  constexpr int POSITION_RECORD = 1413;  // what a position may not hold
  struct Case {
    const char* script;
    int line;
  };
  const Case cases[] = {
      {"attinposn", POSITION_RECORD},
      {"targetinsimple", BF_LINE_SIMPLE_TARGET},
      {"formingrounditem", BF_LINE_GROUND_ITEM},
      {"absofgroup", POSITION_RECORD},
      {"copiedattitude", BF_LINE_COPIED_ANGLE},
      {"meshwaypoint", BF_LINE_ROUTE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::vector<std::uint8_t> bytes = Compile(c.script);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(FatalTextOf([&] { LoadBytes(bytes); }), "C:bfields\\persons2" + std::to_string(c.line) + " ");
    FreeBattlefieldLoad(ThePersons, world);
  }
}
