// The item lists and the walks over them.
#include "movecode/simfixture.h"

namespace {

// One sector edge along X, 2^20 units from the origin. The tests place items just below it, so
// that a short step crosses: SECTOR - 1000 plus 2000 ends 1000 units inside sector 1.
constexpr std::int32_t SECTOR = 1 << 20;

class WalkTest : public SimTest {
 protected:
  // The step a handler would take: by the item's speed along X.
  static void StepAlongX(Item& item, World&) {
    // A transient is cast to its own type, so the class code has to be checked before either
    // static_cast. Its X is written directly, without AddDisplacement.
    if (item.ClassCode() == ICC_TRANSIENT) {
      item.X += static_cast<TransientItem&>(item).speed;
      return;
    }
    MobileItem& m = static_cast<MobileItem&>(item);
    if (m.speed != 0) AddDisplacement(m, m.speed, 0, 0);
  }
};

TEST_F(WalkTest, LinkingPushesAtTheHead) {
  AirItem& a = Aircraft(0, 1000, 0);
  AirItem& b = Aircraft(0, 1000, 0);
  LinkAircraft(a);
  LinkAircraft(b);
  // The head is the item linked last, and its link leads to the earlier one. The first item linked
  // keeps a null link, which ends the list.
  EXPECT_EQ(AircraftListHead(), &b);
  EXPECT_EQ(b.listLink, &a);
  EXPECT_EQ(a.listLink, nullptr);
  MobileItem& m = Mobile(0, 0, 0);
  EXPECT_EQ(&LinkMobile(m), &m);
  EXPECT_EQ(MobileListHead(), &m);
}

TEST_F(WalkTest, TheRegisteredHooksShowTheSimulationsListAndWorld) {
  RegisterSimHooks();
  AirItem& a = Aircraft(0, 1000, 0);
  LinkAircraft(a);
  EXPECT_EQ(AircraftList(), &a);
  EXPECT_EQ(SimulationWorld(), nullptr);
  // The world hook gives null until a walk has run; the walk itself sets the world that the hook
  // returns.
  MoveAllMobiles(world);
  EXPECT_EQ(SimulationWorld(), &world);
  EXPECT_EQ(PlayerAircraft(), nullptr);  // the hooks it does not own stay as they were
}

// Each case: the item's movecode, flags and role, and where it ends.
TEST_F(WalkTest, WalkTable) {
  SetMoveStepWatcher(StepAlongX);
  struct Case {
    const char* what;
    std::uint8_t movecode;
    std::int16_t speed;
    std::uint16_t flags;
    bool manualPlayer;
    std::uint8_t multiplayer;
    std::int32_t movedBy;  // X change
    bool changesSector;
  };
  const Case cases[] = {
      {"movecode 1 stands still", 1, 0, 0, false, 0, 0, false},
      {"movecode 10 does nothing", 10, 0, 0, false, 0, 0, false},
      {"an unlisted movecode does nothing", 33, 0, 0, false, 0, 0, false},
      {"a move inside the sector", 0, 500, 0, false, 0, 500, false},
      {"a move across the sector edge", 0, 2000, 0, false, 0, 2000, true},
      {"the network bit alone, single player", 0, 500, ITEM_NETWORK_STEP, false, 0, 0, false},
      {"the network bit in a multiplayer game", 0, 500, ITEM_NETWORK_STEP, false, 1, 0, false},
      {"the manual player", 0, 500, 0, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one fixture, so persons and world are reset before each, and the aircraft of
    // the row before does not take part in this walk.
    ResetPersons(ThePersons);
    WorldInit(world);
    AirItem& a = Aircraft(SECTOR - 1000, 100000, 5000);
    // The code sits in the low bits of the byte with 0x40 above it, so 33 is stored as 0x61 and
    // must still be taken as 33.
    a.movecode = static_cast<std::uint8_t>(0x40 | c.movecode);
    a.speed = c.speed;
    // The flag is ORed in so that the bits the fixture put in uidWord stay.
    a.uidWord = static_cast<std::uint16_t>(a.uidWord | c.flags);
    LinkAircraft(a);
    // An aircraft counts as manually flown here through two globals together: it is the player's,
    // and the flight mode is manual.
    player = c.manualPlayer ? &a : nullptr;
    TheFlightModel.mode = c.manualPlayer ? FLIGHT_MANUAL : FLIGHT_AUTOMATIC;
    Session.multiplayer = c.multiplayer;
    // Read before the walk, because the walk changes the position and the sector with it.
    const std::uint16_t before = SectorOfItem(a);
    MoveAllMobiles(world);
    EXPECT_EQ(a.X, SECTOR - 1000 + c.movedBy);
    const std::uint16_t after = SectorOfItem(a);
    EXPECT_EQ(after != before, c.changesSector);
    EXPECT_TRUE(InSector(a, after));
    if (after != before) {
      EXPECT_FALSE(InSector(a, before));
    }
    // Both bits are clear after the walk in every row, including the network rows, where the item
    // was not moved at all.
    EXPECT_EQ(a.uidWord & (ITEM_MOVED | ITEM_NETWORK_STEP), 0);
    EXPECT_EQ(a.Side(), 1);
  }
}

TEST_F(WalkTest, EmptyListsStillSetTheMoveWorld) {
  // Cleared first, so that the check proves this walk set it. It is cleared again below for the
  // same reason.
  MoveWorld = nullptr;
  MoveAllMobiles(world);
  EXPECT_EQ(MoveWorld, &world);
  MoveWorld = nullptr;
  MoveAllTransients(world);
  EXPECT_EQ(MoveWorld, &world);
}

TEST_F(WalkTest, AircraftMoveBeforeMobilesAndTheLastLinkedFirst) {
  // Static, since the watcher lambda captures nothing and could not reach an ordinary local. It
  // keeps its contents between runs of the test, hence the clear.
  static std::vector<const Item*> order;
  order.clear();
  SetMoveStepWatcher([](Item& item, World&) { order.push_back(&item); });
  AirItem& a = Aircraft(0, 1000, 0);
  AirItem& b = Aircraft(0, 1000, 0);
  MobileItem& m = Mobile(0, 0, 0);
  LinkAircraft(a);
  LinkAircraft(b);
  LinkMobile(m);
  MoveAllMobiles(world);
  EXPECT_EQ(order, (std::vector<const Item*>{&b, &a, &m}));
}

// A transient launched during the walk sits at the head and waits for the
// next step.
TEST_F(WalkTest, ATransientLaunchedMidWalkMovesNextStep) {
  static TransientItem first{}, launched{};
  static World* w = nullptr;
  first = TransientItem{};
  launched = TransientItem{};
  first.SetClassCode(ICC_TRANSIENT);
  launched.SetClassCode(ICC_TRANSIENT);
  first.movecode = 20;
  launched.movecode = 20;
  first.speed = 10;
  launched.speed = 10;
  w = &world;
  AddItemToSector(world, first);
  LinkTransient(first);
  SetMoveStepWatcher([](Item& item, World&) {
    StepAlongX(item, *w);
    // Launches once only. A second link would push the item in front of itself and make the list a
    // loop.
    if (&item == &first && launched.transientLink == nullptr && TransientListHead() != &launched) {
      AddItemToSector(*w, launched);
      LinkTransient(launched);
    }
  });
  MoveAllTransients(world);
  // The first walk moves only the item that was already listed; the second moves both, giving 20
  // and 10.
  EXPECT_EQ(first.X, 10);
  EXPECT_EQ(launched.X, 0);
  MoveAllTransients(world);
  EXPECT_EQ(first.X, 20);
  EXPECT_EQ(launched.X, 10);
  WorldInit(world);
}

TEST_F(WalkTest, TransientsAreResectoredWithoutTheMovedBit) {
  TransientItem t{};
  t.SetClassCode(ICC_TRANSIENT);
  t.movecode = 21;
  // The step ends at SECTOR + 5. StepAlongX only writes X for a transient, so the walk has to find
  // the change of sector without a flag from the handler.
  t.X = SECTOR - 5;
  t.speed = 10;
  AddItemToSector(world, t);
  LinkTransient(t);
  SetMoveStepWatcher(StepAlongX);
  MoveAllTransients(world);
  EXPECT_TRUE(InSector(t, SectorOfItem(t)));
  EXPECT_EQ(SectorOfItem(t), 1);
  EXPECT_FALSE(InSector(t, 0));
  // The item lives on this test's stack, so the world must drop it before the function returns.
  WorldInit(world);
}

}  // namespace
