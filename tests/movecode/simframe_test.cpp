// The simulation's poll and its step: when the poll steps, when it gives the
// landscape streamer time, how it waits for a multiplayer frame, and the
// order of the step's stages.
#include <cstring>
#include <vector>

#include "3d/viewsel.h"
#include "ai/knownac.h"
#include "movecode/flightstate.h"
#include "movecode/simframe.h"
#include "movecode/netplay.h"
#include "movecode/simfixture.h"

namespace {

constexpr std::uint8_t MOVE_NOTHING_CODE = 10;

class SimFrameTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ClockReset(Clock);
    ClearKnownAC();
    Session.framePending = 0;
    steps = streams = frameAsks = 0;
    frameArrived = true;
    stages.clear();
    SetSimulatedWorld(&world);
    SetSimStreamPoll([] { ++streams; });
    SetSimStageWatcher([](SimStage s) {
      if (s == SIM_SIGHTING) ++steps;
      stages.push_back(s);
    });
    SetNetTransport(NetTransport{});
    // Every item on a list moves 1 m along X a step, whatever its movecode.
    SetMoveStepWatcher([](Item& item, World&) {
      if (item.ClassCode() == ICC_TRANSIENT) return;
      AddDisplacement(static_cast<MobileItem&>(item), 100, 0, 0);
    });
  }
  void TearDown() override {
    SetSimulatedWorld(nullptr);
    SetSimStreamPoll(nullptr);
    SetSimStageWatcher(nullptr);
    SetNetTransport(NetTransport{});
    Net = NetPlay{};
    Session.multiplayer = 0;
    Session.framePending = 0;
    ClearMoveLists();
    ClearKnownAC();
    ClockReset(Clock);
    SimTest::TearDown();
  }

  // A listed aircraft whose movecode does nothing: only the test's watcher
  // moves it.
  AirItem& Mover() {
    AirItem& a = Aircraft(0, 100000, 0);
    a.movecode = static_cast<std::uint8_t>(0x40 | MOVE_NOTHING_CODE);
    LinkAircraft(a);
    return a;
  }
  static void Advance(std::uint32_t ms) { Clock.now.fetch_add(ms); }

  static inline int steps = 0, streams = 0, frameAsks = 0;
  static inline bool frameArrived = true;
  static inline std::vector<SimStage> stages;
};

TEST_F(SimFrameTest, APausedClockTakesNoStepHoweverOftenPolled) {
  AirItem& a = Mover();
  SetClockPaused(Clock, 1);
  Advance(5000);
  const RandomTable generator = Maths.GetRandomTable();
  const std::uint16_t drawn = Maths.count;
  for (int i = 0; i < 50; ++i) processloop();
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(streams, 0);
  EXPECT_EQ(a.X, 0);
  EXPECT_EQ(Clock.gameTime, 0u);
  EXPECT_EQ(Maths.count, drawn);
  EXPECT_EQ(Maths.GetRandomTable().j, generator.j);
  EXPECT_EQ(Maths.GetRandomTable().k, generator.k);
  // A pending multiplayer frame does not get past the pause either.
  Session.multiplayer = 1;
  Session.framePending = 1;
  processloop();
  EXPECT_EQ(steps, 0);
}

TEST_F(SimFrameTest, OneDueStepRunsOnceAndTheNextPollsWait) {
  AirItem& a = Mover();
  Advance(10);  // 1 hundredth: the first step is due at once
  processloop();
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(streams, 1);
  EXPECT_EQ(a.X, 100);
  EXPECT_EQ(Clock.gameTime, Clock.stepLength);
  for (int i = 0; i < 10; ++i) processloop();
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(streams, 1);
  // The next step falls due a step length later.
  Advance(10 * Clock.stepLength);
  processloop();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(a.X, 200);
}

TEST_F(SimFrameTest, WithoutAWorldThePollMovesNothing) {
  AirItem& a = Mover();
  SetSimulatedWorld(nullptr);
  Advance(100);
  processloop();
  SimulateFrame();
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(streams, 0);
  EXPECT_EQ(a.X, 0);
}

// Behind by several steps, each poll catches up one step, and the streamer
// waits until no further step is due.
TEST_F(SimFrameTest, BehindTheClockEachPollRunsOneStepAndSkipsStreaming) {
  AirItem& a = Mover();
  Advance(10 * 5 * Clock.stepLength);
  int polls = 0;
  while (polls < 20) {
    const int before = steps, streamsBefore = streams;
    processloop();
    ++polls;
    ASSERT_LE(steps - before, 1) << "poll " << polls;
    if (steps == before) break;
    const bool stillBehind = (Clock.stepPosition & STEP_DUE) != 0;
    EXPECT_EQ(streams - streamsBefore, stillBehind ? 0 : 1) << "poll " << polls;
  }
  EXPECT_GE(steps, 5);
  EXPECT_EQ(streams, 1);
  EXPECT_EQ(a.X, 100 * steps);
  EXPECT_EQ(Clock.gameTime, Clock.stepLength * static_cast<std::uint32_t>(steps));
}

TEST_F(SimFrameTest, FixedStepTimeNeverStreams) {
  Mover();
  SetClockFixedStep(Clock, 1);
  for (int frame = 0; frame < 5; ++frame) {
    Advance(10);
    ClockFrameStep(Clock);
    processloop();
    processloop();
  }
  EXPECT_GE(steps, 5);
  EXPECT_EQ(streams, 0);
}

// A multiplayer frame that has not arrived: the poll runs nothing, and the
// next polls ask again without a new clock step until it comes.
TEST_F(SimFrameTest, AnAwaitedMultiplayerFrameIsRetriedWithoutAClockStep) {
  AirItem& a = Mover();
  Session.multiplayer = 1;
  // Past the handshake, two players in the game, the frame not yet come.
  Net = NetPlay{};
  Net.lock.needInit = false;
  Net.lock.phase1Done = Net.lock.phase2Done = true;
  Net.lock.activeMask = 3;
  frameArrived = false;
  NetTransport t{};
  t.receiveFrame = [](std::uint8_t* buffer, std::size_t& length) {
    ++frameAsks;
    if (!frameArrived) return false;
    std::memset(buffer, 0, lockwire::FRAME_BYTES);
    buffer[0] = Net.lock.sequence;
    length = lockwire::FRAME_BYTES;
    frameArrived = false;
    return true;
  };
  SetNetTransport(t);
  Advance(10);
  processloop();
  EXPECT_EQ(frameAsks, 1);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(Session.framePending, 1);
  const std::uint32_t gameTime = Clock.gameTime;
  processloop();
  processloop();
  EXPECT_EQ(frameAsks, 3);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(Clock.gameTime, gameTime);  // no further clock step was taken
  frameArrived = true;
  processloop();
  // The frame taken, and after the step one look for the next (a frame
  // already there would run the next step at once): none.
  EXPECT_EQ(frameAsks, 5);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(a.X, 100);
  EXPECT_EQ(Session.framePending, 0);
  // Nothing pending and no step due: the lock step is not reached.
  processloop();
  EXPECT_EQ(frameAsks, 5);
  EXPECT_EQ(steps, 1);
}

// The stages run once each in their fixed order; the aircraft and mobiles
// move in the mobiles' stage and the transients in theirs.
TEST_F(SimFrameTest, AStepRunsItsStagesInOrder) {
  static std::vector<std::pair<SimStage, std::uint8_t>> moved;
  moved.clear();
  SetMoveStepWatcher([](Item& item, World&) { moved.emplace_back(stages.back(), item.ClassCode()); });
  Mover();
  MobileItem& m = Mobile(0, 0, 0);
  m.movecode = MOVE_NOTHING_CODE;
  LinkMobile(m);
  static TransientItem t;
  t = TransientItem{};
  t.SetClassCode(ICC_TRANSIENT);
  t.movecode = TRANSIENT_DEAD;
  AddItemToSector(world, t);
  LinkTransient(t);

  SimulateFrame();
  EXPECT_EQ(stages, (std::vector<SimStage>{SIM_SIGHTING, SIM_MOBILES, SIM_GUNNER, SIM_TRANSIENTS, SIM_PLAYER_FLIGHT,
                                           SIM_PLAYER_COLLISIONS, SIM_PLAYER_WEAPONS, SIM_STEP_END}));
  const std::vector<std::pair<SimStage, std::uint8_t>> expected = {
      {SIM_MOBILES, ICC_AIR}, {SIM_MOBILES, ICC_BFITEM}, {SIM_TRANSIENTS, ICC_TRANSIENT}};
  EXPECT_EQ(moved, expected);
  EXPECT_EQ(MoveWorld, &world);
}

// What one flight leaves in the shared records is gone when the next starts:
// the generators, the flight model, the transient counts and the view's crash
// and hidden modes, which would keep the next flight out of the cockpit.
TEST(FlightStart, StartFlightStateLeavesNothingOfTheLastFlight) {
  Maths.ResetRandom();
  std::uint16_t fresh[4];
  for (std::uint16_t& r : fresh) r = Maths.RandomNext();
  const LocalRandom freshEffects{};

  for (int i = 0; i < 37; ++i) Maths.RandomNext();
  SimEffects.Next();
  TheFlightModel.groundLevel = 1234;
  TheFlightModel.stepRemainder = 2;
  TheFlightModel.sensitivity = 0;
  TheFlightModel.keyboardStick = 1;
  Transients.liveCount = 5;
  Transients.smokeTrails = 6;
  Transients.gunJammed = 1;
  Transients.burstTime = 300;
  TransientPopulation = 9;
  GameView.crashFlags = CRASH_ACTIVE | SHAKE_HEAVY;
  GameView.crashState = 2;
  GameView.hiddenMode = 1;
  GameView.sequenceState = 7;
  GameView.current.ViewMode = 3;
  GameView.camera = OrbitCamera;
  GameView.inCockpit = 0;
  ViewRequest.smoothing = 2;
  ViewRequest.minDistance = 900;

  StartFlightState();

  for (std::uint16_t r : fresh) EXPECT_EQ(Maths.RandomNext(), r);
  EXPECT_EQ(SimEffects.state, freshEffects.state);
  EXPECT_EQ(TheFlightModel.aircraft, nullptr);
  EXPECT_EQ(TheFlightModel.groundLevel, 0);
  EXPECT_EQ(TheFlightModel.stepRemainder, 0);
  EXPECT_EQ(TheFlightModel.keyboardStick, 0);
  EXPECT_EQ(TheFlightModel.sensitivity, 2);
  EXPECT_NE(TheFlightModel.densityTable, nullptr);
  EXPECT_EQ(Transients.liveCount, 0);
  EXPECT_EQ(Transients.smokeTrails, 0);
  EXPECT_EQ(Transients.gunJammed, 0);
  EXPECT_EQ(Transients.burstTime, 0u);
  EXPECT_EQ(TransientPopulation, 0);
  EXPECT_EQ(GameView.crashFlags, 0);
  EXPECT_EQ(GameView.crashState, 0);
  EXPECT_EQ(GameView.hiddenMode, 0);
  EXPECT_EQ(GameView.sequenceState, 0);
  EXPECT_EQ(GameView.current.ViewMode, 1);
  EXPECT_EQ(GameView.camera, CockpitCamera);
  EXPECT_EQ(GameView.inCockpit, 1);
  EXPECT_EQ(ViewRequest.smoothing, 0);
  EXPECT_EQ(ViewRequest.minDistance, 0);
}

// The view that ends a flight after a crash follows nothing; the next
// aircraft it is given is flown from the cockpit. A revival within the
// flight (an item given while the crash view runs) keeps the crash view, as
// the multiplayer revival clears it itself first.
TEST(FlightStart, TheCrashViewEndsWithTheFlight) {
  Item aircraft{};
  aircraft.Y = 100000;  // in the air: no ground is looked up
  GameView.crashFlags = 0;
  ResetView(GameView, &aircraft);
  // The crash view as SetCrashView leaves it, without the camera step.
  SetupViewMode(GameView, 3);
  GameView.crashFlags |= CRASH_ACTIVE;
  GameView.crashState = 2;
  ASSERT_FALSE(InCockpit(GameView));
  ResetView(GameView, &aircraft);
  EXPECT_FALSE(InCockpit(GameView)) << "a revival while the crash view runs";
  ResetView(GameView, nullptr);
  ResetView(GameView, &aircraft);
  EXPECT_TRUE(InCockpit(GameView));
  EXPECT_EQ(GameView.camera, CockpitCamera);
  EXPECT_EQ(GameView.crashFlags & CRASH_ACTIVE, 0);
  ResetView(GameView, nullptr);
}

}  // namespace
