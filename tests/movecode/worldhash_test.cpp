// The world hash.
#include "movecode/worldhash.h"

#include "general/gamestate.h"
#include "movecode/simfixture.h"

namespace {

// Checks that WorldHash depends on the simulated state and not on where records lie in memory.
// Build resets the shared world and makes the same small scene each time. The tests hash it, alter
// it and hash again, so whatever Build does not reset must be put back by the test that changed
// it.
class HashTest : public SimTest {
 protected:
  // Two aircraft of a flight on a route of two waypoints, built in the
  // order given, so that the records land at other addresses.
  struct Built {
    // Owns the waypoints, while the UID table and the leader's route hold plain pointers to them;
    // keep the Built alive as long as the world is hashed.
    std::unique_ptr<WaypointItem> w1, w2;
  };
  Built Build(bool padFirst) {
    ResetPersons(ThePersons);
    ClearUIDTable();
    // Linking an aircraft draws its sighting slot: each build starts from
    // the same generator and an empty table.
    ClearKnownAC();
    Maths.ResetRandom();
    Built b;
    // Allocated ahead of the waypoints only to shift their heap addresses; it is freed when Build
    // returns.
    std::unique_ptr<AirItem> pad;
    if (padFirst) pad = std::make_unique<AirItem>();
    b.w1 = std::make_unique<WaypointItem>();
    b.w2 = std::make_unique<WaypointItem>();
    for (WaypointItem* w : {b.w1.get(), b.w2.get()}) w->SetClassCode(ICC_WAYPOINT);
    b.w1->SetUID(300);
    b.w2->SetUID(301);
    b.w1->next = b.w2.get();
    b.w2->previous = b.w1.get();
    b.w1->X = 5000;
    b.w2->speed = 400;
    // Left pending on purpose: a later case sets it to null, and the hash must tell the two apart.
    b.w2->target = UNRESOLVED_LINK;
    SetItemUID(300, reinterpret_cast<Item*>(b.w1.get()));
    SetItemUID(301, reinterpret_cast<Item*>(b.w2.get()));
    AirItem& lead = Aircraft(1000, 50000, 2000, 0, 10);
    AirItem& wing = Aircraft(1500, 50000, 2000, 0, 11);
    wing.leader = &lead;
    lead.next = &wing;
    lead.waypoint = b.w1.get();
    wing.slot = 1 << 5;
    lead.fuel = wing.fuel = 1000000;
    LinkAircraft(lead);
    LinkAircraft(wing);
    Clock.gameTime = 300;
    return b;
  }
};

TEST_F(HashTest, WorldsBuiltAlikeHashAlikeAndOneFieldApartDoNot) {
  // Stays alive during the second build, so the new waypoints cannot reuse its addresses.
  Built a = Build(false);
  const std::uint64_t first = WorldHash(ThePersons);
  Built b = Build(true);
  const std::uint64_t second = WorldHash(ThePersons);
  EXPECT_EQ(first, second);

  struct Change {
    const char* what;
    void (*apply)(AirItem& a, Built& b);
  };
  // The two XOR changes flip a bit, so they differ from the starting value whatever it is.
  const Change changes[] = {
      {"fuel", [](AirItem& a, Built&) { a.fuel -= 1; }},
      {"throttle", [](AirItem& a, Built&) { a.throttle = 1; }},
      {"heading", [](AirItem& a, Built&) { a.Heading = 1; }},
      {"leader link", [](AirItem& a, Built&) { a.leader = nullptr; }},
      {"waypoint speed", [](AirItem&, Built& w) { w.w2->speed = 401; }},
      {"pending link resolved to none", [](AirItem&, Built& w) { w.w2->target = nullptr; }},
      {"a global", [](AirItem&, Built&) { MissionEndState = 6; }},
      {"the generator", [](AirItem&, Built&) { Maths.RandomNext(); }},
      {"the flight mode", [](AirItem&, Built&) { TheFlightModel.mode ^= 1; }},
      {"the war", [](AirItem&, Built&) { MissionRec.Set16(MR_RAIDGROUPS, MissionRec.U16(MR_RAIDGROUPS) ^ 1); }},
  };
  // Build does not set these two, so they are saved here and restored after each case.
  const std::uint8_t mode = TheFlightModel.mode;
  const std::uint16_t raidGroups = MissionRec.U16(MR_RAIDGROUPS);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    Built again = Build(false);
    AirItem& w = static_cast<AirItem&>(*ThePersons.aircraftList);
    c.apply(w, again);
    EXPECT_NE(WorldHash(ThePersons), first);
    // Without this a leftover change would keep the next hash different, and that case would pass
    // even if its own field were not hashed.
    MissionEndState = 0;
    TheFlightModel.mode = mode;
    MissionRec.Set16(MR_RAIDGROUPS, raidGroups);
    Maths.ResetRandom();
  }
}

// What does not change the simulation stays out.
TEST_F(HashTest, MessagesAndTalliesStayOut) {
  Built a = Build(false);
  const std::uint64_t before = WorldHash(ThePersons);
  QueueMessage(ThePersons.messages, 6, 1125, nullptr);
  NewScoreTally(ThePersons);
  EXPECT_EQ(WorldHash(ThePersons), before);
}

}  // namespace
