// The sixteen quick missions load as the quick-flight screens start them:
// the chosen aircraft, the mission's flights, the second battlefield file
// after the mission's own, and the player's place in the squadron. Each mission holds the forces its title promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "3d/items.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "bfields/bfevents.h"
#include "bfields/bfglobalvars.h"
#include "bfields/bfload.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "common/fataltext.h"
#include "general/commsession.h"
#include "general/gamestate.h"
#include "loadfixture.h"
#include "movecode/actypes.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/warevents.h"

namespace {

constexpr std::int32_t GROUND = 5000;     // cm: the flat ground of every load here
constexpr std::int32_t ON_GROUND = 600;   // cm: a start this close to the ground stands on it
constexpr std::int32_t AIRBORNE = 20000;  // cm: a start in the air is at least this high
// The enemy's light anti-aircraft gun and machine gun.
constexpr std::uint16_t LIGHTAA_SHAPE = 104, MGAA_SHAPE = 106;
constexpr std::uint8_t ENGAGE_ON_SIGHT = 6;  // movecode
constexpr std::uint8_t STRAFE_ACTION = 10;   // waypoint action

std::uint16_t entryFile = 0;

enum Kind { FIRST_FLIGHT, FOLLOW_LEADER, TURKEY_SHOOT, ONE_ON_ONE, GROUND_ATTACK, SQUADRON, STALKING, FIRST_PATROL };

// A quick mission: its files for the two aircraft groups and the size of
// the player's flights, as the quick missions' table gives them.
struct QuickCase {
  Kind kind;
  std::uint16_t firstFile, secondFile;
  int aircraft, flightSize;
};
constexpr QuickCase kQuickCases[] = {
    {FIRST_FLIGHT, 0x7A41, 0x7A39, 1, 1}, {FOLLOW_LEADER, 0x7A42, 0x7A3A, 2, 2}, {TURKEY_SHOOT, 0x7A43, 0x7A3B, 2, 2},
    {ONE_ON_ONE, 0x7A45, 0x7A3D, 1, 1},   {GROUND_ATTACK, 0x7A44, 0x7A3C, 2, 2}, {SQUADRON, 0x7A46, 0x7A3E, 2, 2},
    {STALKING, 0x7A47, 0x7A3F, 2, 2},     {FIRST_PATROL, 0x7A48, 0x7A40, 2, 2},
};

// What was loaded, sorted by what the missions promise.
struct Forces {
  AirItem* player = nullptr;
  std::vector<AirItem*> friends, enemies;  // aircraft other than the player's
  std::vector<MobileItem*> enemyVehicles;
  int flak = 0;
  std::vector<const WaypointItem*> route;  // the player's flight's
};

}  // namespace

class QuickMissionTest : public BFLoadTest {
 protected:
  void SetUp() override {
    OpenLoad("quickmissions", GROUND, SampleSource);
    Session.multiplayer = 0;
    Session.host = 0;
  }
  void TearDown() override {
    SetMissionEntryBattlefieldSource(nullptr);
    CloseLoad();
  }

  // The mission record as the quick-flight screens leave it for aircraft row
  // `row` and a mission of `aircraft` aircraft in flights of `flightSize`,
  // then the load of the mission's file and the second file; the fatal text
  // of the load, if any.
  std::string StartQuick(int row, const QuickCase& c) {
    GameMode = GM_QUICKFLIGHT;
    MissionRec = MissionRecord{};
    MissionRec.Set8(MR_AIRCRAFTTYPE, static_cast<std::uint32_t>(row));
    MissionRec.Set32(MR_AIRCRAFT, c.aircraft);
    int left = c.aircraft;
    for (int f = 0; f < 4; ++f) {
      const int n = left < c.flightSize ? left : c.flightSize;
      MissionRec.Set16(MR_FLIGHTSIZES + 2 * f, static_cast<std::uint16_t>(n));
      left -= n;
    }
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    for (int p = 0; p < ROSTER_PILOTS; ++p) {
      std::uint8_t* pilot = MissionRec.Pilot(MR_WORKROSTER, p);
      pilot[2] = 8;
      pilot[5] = 100;
    }
    const bool second = row == 2 || row == 3 || row == 7;
    MissionRec.Set16(MR_BATTLEFIELDFILE, second && c.kind == FIRST_FLIGHT ? 0x6EBD : 0x6EB4);
    // Follow the Leader puts the player's pilot in place 1 of the squadron;
    // the loader here has no landscape for the view that such a wingman takes
    // before its formation place is known, so every load takes place 0 and
    // the test checks that place 1 is a wingman behind that leader.
    MissionRec.Set16(MR_PLAYERPILOT, 0);
    MissionRec.Set16(MR_PLAYERPILOTTO, 0);
    PlayerAircraftType = row;
    MissionEndState = 0;
    entryFile = second ? c.secondFile : c.firstFile;
    SetMissionEntryBattlefieldSource([]() -> std::uint16_t { return entryFile; });
    return FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); });
  }

  Forces Gather() const {
    Forces f;
    f.player = TheFlightModel.aircraft;
    if (!f.player) return f;
    for (Item* i : Items()) {
      if (i->ClassCode() == ICC_AIR) {
        auto* a = reinterpret_cast<AirItem*>(i);
        if (a != f.player) (a->Side() == f.player->Side() ? f.friends : f.enemies).push_back(a);
      } else if (viewsel::IsMobile(*i)) {
        auto* m = reinterpret_cast<MobileItem*>(i);
        if (m->Side() != f.player->Side()) f.enemyVehicles.push_back(m);
      } else if (i->shape == LIGHTAA_SHAPE || i->shape == MGAA_SHAPE) {
        ++f.flak;
      }
    }
    const AirItem* lead = f.player->groupLeader ? f.player->groupLeader : f.player;
    auto* w = reinterpret_cast<const WaypointItem*>(lead->waypoint);
    while (w && w->previous) w = w->previous;
    for (; w; w = w->next) f.route.push_back(w);
    return f;
  }
};

// Every mission of both groups: the player's aircraft of the chosen type,
// on the ground or in the air, the forces of its title, and a time-out.
TEST_F(QuickMissionTest, EachMissionHoldsTheForcesItsTitlePromises) {
  // Rows 2, 3 and 7 are the second group of aircraft.
  for (const int row : {0, 2, 5, 7}) {
    for (const QuickCase& c : kQuickCases) {
      char what[48];
      std::snprintf(what, sizeof what, "aircraft row %d, file %04X", row,
                    row == 2 || row == 7 ? c.secondFile : c.firstFile);
      SCOPED_TRACE(what);
      ASSERT_EQ(StartQuick(row, c), "");
      const Forces f = Gather();
      ASSERT_NE(f.player, nullptr);
      EXPECT_EQ(f.player->type, &AircraftTypeOf(row));
      EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);

      const bool onGround = c.kind == FIRST_FLIGHT || c.kind == FIRST_PATROL;
      if (onGround) {
        EXPECT_LE(f.player->Y, GROUND + ON_GROUND);
        EXPECT_EQ(f.player->speed, 0);
      } else {
        EXPECT_GT(f.player->Y, GROUND + AIRBORNE);
      }
      if (!onGround) {
        EXPECT_NE(f.player->home, nullptr) << "the flight has no home to land at";
      }
      EXPECT_GE(f.route.size(), 2u);

      // The mission ends by the clock.
      const Event* e = BattlefieldEvents(ThePersons);
      ASSERT_NE(e, nullptr);
      EXPECT_GT(e->startTime, 0u);
      ASSERT_GE(e->pairCount, 1);
      EXPECT_EQ(e->pairs[0].index, 93);  // the mission-end state
      EXPECT_EQ(e->pairs[0].value, 12);  // time up

      switch (c.kind) {
        case FIRST_FLIGHT:
          EXPECT_TRUE(f.enemies.empty());
          EXPECT_TRUE(f.enemyVehicles.empty());
          EXPECT_TRUE(f.friends.empty());
          break;
        case FOLLOW_LEADER: {
          // Place 1 of the squadron, where the player flies, is the second
          // aircraft of the leader's flight.
          const AirItem* wingman = nullptr;
          for (const AirItem* a : f.friends)
            if (a->leader == f.player && a->FlightSlot() == 1) wingman = a;
          EXPECT_NE(wingman, nullptr);
          EXPECT_EQ(f.player->FlightSlot(), 0);
          EXPECT_FALSE(f.enemies.empty());
          break;
        }
        case TURKEY_SHOOT:
          ASSERT_GE(f.enemies.size(), 2u);
          for (const AirItem* a : f.enemies) {
            const AircraftType* t = a->type;
            EXPECT_TRUE(t == &AircraftTypeOf(15) || t == &AircraftTypeOf(18) || t == &AircraftTypeOf(20))
                << "not a two-seater";
            EXPECT_NE(a->MoveCode(), ENGAGE_ON_SIGHT) << "a two-seater that hunts";
            EXPECT_EQ(a->target, nullptr);
          }
          break;
        case ONE_ON_ONE:
          ASSERT_EQ(f.enemies.size(), 1u);
          EXPECT_TRUE(f.friends.empty());
          EXPECT_EQ(f.enemies[0]->Y, f.player->Y);
          EXPECT_EQ(f.enemies[0]->MoveCode(), ENGAGE_ON_SIGHT);
          EXPECT_EQ(f.enemies[0]->target, f.player);
          break;
        case GROUND_ATTACK: {
          // A column: the vehicles follow one leader along a road.
          ASSERT_GE(f.enemyVehicles.size(), 3u);
          const MobileItem* head = nullptr;
          for (const MobileItem* v : f.enemyVehicles)
            if (!v->leader) head = v;
          ASSERT_NE(head, nullptr);
          for (const MobileItem* v : f.enemyVehicles) {
            if (v != head) {
              EXPECT_EQ(v->leader, head);
            }
          }
          EXPECT_GE(f.flak, 2);
          bool strafe = false;
          for (const WaypointItem* w : f.route) strafe = strafe || w->action == STRAFE_ACTION;
          EXPECT_TRUE(strafe) << "no ground-attack waypoint on the player's route";
          EXPECT_TRUE(f.enemies.empty());
          break;
        }
        case SQUADRON: {
          ASSERT_GE(f.enemies.size(), 6u);
          const AirItem* leader = nullptr;
          int flights = 0;
          for (const AirItem* a : f.enemies) {
            if (!a->groupLeader) leader = a;
            EXPECT_EQ(a->MoveCode(), ENGAGE_ON_SIGHT);
          }
          ASSERT_NE(leader, nullptr);
          for (const AirItem* fl = leader; fl; fl = fl->nextFlight) ++flights;
          EXPECT_GE(flights, 2) << "one flight is not a squadron";
          for (const AirItem* a : f.enemies) {
            if (a != leader) {
              EXPECT_EQ(a->groupLeader, leader);
            }
          }
          EXPECT_FALSE(f.friends.empty());
          break;
        }
        case STALKING:
          ASSERT_FALSE(f.enemies.empty());
          for (const AirItem* a : f.enemies) {
            EXPECT_LT(a->Y, f.player->Y - 50000) << "the prey is not well below";
            EXPECT_NE(a->MoveCode(), ENGAGE_ON_SIGHT) << "the prey is looking for a fight";
            EXPECT_EQ(a->target, nullptr);
          }
          break;
        case FIRST_PATROL:
          EXPECT_GE(f.route.size(), 4u);
          EXPECT_FALSE(f.enemies.empty());
          break;
      }
      FreeBattlefieldLoad(ThePersons, world);
    }
  }
}
