// The fuel an aircraft starts with: a full tank less what the flight from its
// home to where it starts burnt, the same for every aircraft of a flight, so
// that no aircraft of the sample battlefields starts with a dry tank (the
// throttle keys do nothing without fuel and the engine stops).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "3d/items.h"
#include "3d/simlink.h"
#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "common/fataltext.h"
#include "general/commsession.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "loadfixture.h"
#include "movecode/actypes.h"

namespace {

constexpr std::int32_t GROUND = 5000;  // cm: the flat ground of every load here

class StartFuelTest : public BFLoadTest {
 protected:
  void SetUp() override {
    OpenLoad("startfuel", GROUND, SampleSource);
    Session.multiplayer = 0;
    Session.host = 0;
    // The mission's own flights for the groups that take theirs from it;
    // no player aircraft (a load of every file makes no flight).
    Squadron(99);
  }
  void TearDown() override { CloseLoad(); }

  std::vector<AirItem*> Aircraft() const {
    std::vector<AirItem*> out;
    for (Item* i : Items())
      if (i->ClassCode() == ICC_AIR) out.push_back(reinterpret_cast<AirItem*>(i));
    return out;
  }

  // What the flight from the aircraft's home to `from` leaves in the tank.
  static std::int64_t FuelAfterFlightFrom(const AirItem& a, const ItemPos& from) {
    const AircraftType& t = *a.type;
    std::int32_t range = 0;
    std::uint16_t heading = 0, pitch = 0;
    Maths.RangeHeadingPitch(a.home->X - from.X, a.home->Y - from.Y, a.home->Z - from.Z, range, heading, pitch);
    return t.fuelCapacity - static_cast<std::int64_t>(range) * 10 / t.cruiseSpeed * t.cruiseFuelFlow;
  }
};

TEST_F(StartFuelTest, EveryAircraftOfAFlightPaysForTheSameFlightFromHome) {
  std::vector<std::uint8_t> bytes;
  std::string printed;
  ASSERT_TRUE(CompileConstruct("homefuel", bytes, printed)) << printed;
  ResetBattlefieldLoader(ThePersons);
  ASSERT_EQ(FatalTextOf([&] { ReadBattlefieldBytes(ThePersons, &world, bytes.data(), bytes.size()); }), "");
  const std::vector<AirItem*> air = Aircraft();
  ASSERT_EQ(air.size(), 3u);
  const AirItem* leader = nullptr;
  for (const AirItem* a : air)
    if (a->groupLeader == nullptr) leader = a;
  ASSERT_NE(leader, nullptr);
  ASSERT_NE(leader->home, nullptr);
  // 4 km from home: some 816 hundredths at the Camel's cruise, 1.2 million
  // fuel units of 130 million.
  const std::int64_t want = FuelAfterFlightFrom(*leader, *leader);
  const std::int64_t capacity = leader->type->fuelCapacity;  // a copy: the record is packed
  EXPECT_LT(want, capacity);
  EXPECT_GT(want, capacity * 98 / 100);
  for (const AirItem* a : air) {
    SCOPED_TRACE(a->UID());
    EXPECT_EQ(a->fuel, want);
    EXPECT_EQ(a->throttle, 100);
    // Each wingman has its formation place near the leader, far from the
    // record's zero position it was measured from before.
    EXPECT_LT(Maths.Distance3D(a->X - leader->X, a->Y - leader->Y, a->Z - leader->Z), 100000);
  }
  FreeBattlefieldLoad(ThePersons, world);
}

TEST_F(StartFuelTest, NoAircraftOfTheSampleBattlefieldsStartsDry) {
  ASSERT_GT(SampleFiles().size(), 100u);
  int measured = 0;
  for (const auto& [number, path] : SampleFiles()) {
    char name[8];
    std::snprintf(name, sizeof name, "%04X", number);
    const std::string text = FatalTextOf([&] { LoadBattlefield(ThePersons, world, number); });
    ASSERT_EQ(text, "") << name << " " << path;
    for (const AirItem* a : Aircraft()) {
      SCOPED_TRACE(std::string(name) + " aircraft " + std::to_string(a->UID()));
      // A quarter of a tank is more than an hour of flying.
      EXPECT_GT(a->fuel, a->type->fuelCapacity / 4);
      EXPECT_EQ(a->throttle, 100);
      // A wingman carries what its group leader carries.
      if (a->groupLeader != nullptr && a->home != nullptr && !IsUnresolved(a->home) &&
          a->home == a->groupLeader->home && a->type == a->groupLeader->type) {
        EXPECT_EQ(a->fuel, a->groupLeader->fuel);
        ++measured;
      }
    }
    FreeBattlefieldLoad(ThePersons, world);
  }
  EXPECT_GT(measured, 20);
}

}  // namespace
