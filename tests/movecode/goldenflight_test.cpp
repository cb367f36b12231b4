// Golden flights: every aircraft type record flown by the player's controls
// over flat ground from rest to rest, and a flight of three along a route,
// at a step of 3. The world hash at every 1000th step and at the end is kept
// in tests/movecode/golden/; a mismatch writes NAME.actual.txt into
// $SKYDUEL_GOLDEN_OUT (else the working directory) and names the first
// checkpoint that differs; SKYDUEL_REGENERATE_GOLDEN=1 writes the tables
// anew. The checks on the flight itself hold whatever the tables say.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "3d/items.h"
#include "general/controls.h"
#include "input/keytests.h"
#include "movecode/automove.h"
#include "movecode/flatground.h"
#include "movecode/flycontrols.h"
#include "movecode/flyforces.h"
#include "movecode/flyground.h"
#include "movecode/formation.h"
#include "movecode/goldentable.h"
#include "movecode/simfixture.h"
#include "movecode/worldhash.h"

namespace {

using namespace goldentable;

constexpr std::uint32_t STEP = 3;
constexpr int CHECKPOINT_EVERY = 1000;
// The fixed words of every golden flight: torque, full aileron, gyroscopic
// coupling and slipstream on; no wind, no crash landings, no options.
constexpr std::uint16_t GOLDEN_REALISM = 0x6D;
constexpr std::uint32_t GOLDEN_OPTIONS = 0;
using flatground::GROUND_Y;  // cm: the flat ground's height
constexpr std::int32_t FORMATION_TOLERANCE = 30000;

// The scripted stick: the values the device axes report this frame.
SWord stickAxes[4] = {AXIS_NOVALUE, AXIS_NOVALUE, AXIS_NOVALUE, AXIS_NOVALUE};
int ScriptAxes(AxisUsesField wanted, SWord* out) {
  if (!UsesHas(wanted, AU_AILERON)) return 0;
  for (int i = 0; i < 4; ++i) out[i] = stickAxes[i];
  return 4;
}

std::int32_t S16(std::uint16_t v) { return static_cast<std::int16_t>(v); }
std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// What every step of every flight must keep.
struct Invariants {
  int pitchVertical = 0;  // steps with the pitch at exactly 90 degrees up or down
  int rateOutside = 0;    // steps with a rate past the limit
  void Check(const AirItem& a) {
    if (a.Pitch == 0x4000 || a.Pitch == 0xC000) ++pitchVertical;
    for (std::int32_t r : {a.pitchRate, a.yawRate, a.rollRate})
      if (r > RATE_LIMIT || r < -RATE_LIMIT) ++rateOutside;
  }
};

class GoldenFlightTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    FlightModelInit(TheFlightModel);
    TheFlightModel.world = &world;
    Clock.stepLength = STEP;
    Settings.realismFlags = GOLDEN_REALISM;
    Settings.optionFlags = GOLDEN_OPTIONS;
    SimEffects.Seed(LocalRandom::kDefaultSeed);
    ClearKeyTables();
    ResetControlTables();
    ResetControlStiffness();
    SetControlAxisSource(ScriptAxes);
    // The flat ground every source of the simulation reads.
    flatground::Use();
    SetRouteGroundSource(flatground::AtPoint);
    std::memset(&Controls.axes[AU_FB_CTRLSHAKE], 0, sizeof(Axis));
  }
  void TearDown() override {
    MoveWorld = nullptr;  // the walk's world is the fixture's, gone after the test
    SetRouteGroundSource(nullptr);
    flatground::Leave();
    SetControlAxisSource(nullptr);
    ClearKeyTables();
    ResetControlTables();
    TheFlightModel = FlightModel{};
    SimTest::TearDown();
  }
  void Advance() {
    Clock.gameTime += STEP;
    Clock.missionTime += STEP;
  }
  void Checkpoints(int step, bool last, std::vector<Checkpoint>& table) {
    if (last || step % CHECKPOINT_EVERY == 0) table.push_back({step, WorldHash(ThePersons)});
  }
};

// The stick as the pilot wants the control demands: aileron, elevator (pull
// back negative, nose up), rudder, throttle 0-100.
void Stick(std::int32_t aileron, std::int32_t elevator, std::int32_t rudder, std::int32_t throttle) {
  stickAxes[AU_AILERON] = static_cast<SWord>(Clamp(aileron, -32767, 32767));
  stickAxes[AU_ELEVATOR] = static_cast<SWord>(Clamp(-elevator, -32767, 32767));
  stickAxes[AU_RUDDER] = static_cast<SWord>(Clamp(rudder, -32767, 32767));
  // A full axis reads as no change: 32766 is the top the pilot can give.
  stickAxes[AU_THROTTLE] = static_cast<SWord>(Clamp(throttle * 32767 / 101 + 1, 0, 32766));
}

// The scripted pilot of the manual flight. Each phase ends on what it waits
// for or when its time runs out; the flight notes what it saw.
enum Phase {
  REST_START,
  TAKE_OFF,
  CLIMB,
  TURN_ONE,
  LEVEL_ONE,
  TURN_OTHER,
  LEVEL_OTHER,
  STALL,
  RECOVER,
  DIVE,
  PULL_OUT,
  DESCENT,
  FLARE,
  ROLL_OUT,
  DONE
};
constexpr int PHASE_STEPS[DONE] = {30, 4000, 6000, 700, 300, 700, 300, 1500, 600, 3000, 3000, 20000, 3000, 3000};

// How a type's pilot flies the take-off roll: 0 leaves the stick centred
// until the landing speed and then holds the climb-out pitch; any other
// value holds that pitch from the start of the roll with the elevator also
// taking this much per milliradian per second of pitch rate.
//
// Record 10, the slowest type, has the weakest engine on a heavy airframe.
// On its roll the nose pitches down as the tail rises, nothing on the
// wheels stops the pitch rate, and each time the nose passes the horizon
// the ground puts the aircraft back on its tail skid: a pilot who only
// answers the pitch chases that see-saw, the wheels' drag holds the run
// near 25 m/s and the aircraft never climbs away. Damping the pitch rate
// keeps the nose steady, and the run goes on to flying speed.
std::int32_t TakeOffDamping(int record) { return record == 10 ? 20 : 0; }

struct ManualFlight {
  Phase phase = REST_START;
  int inPhase = 0;
  int aileronSign = 0;  // which way a positive aileron rolls, once seen
  std::int32_t rollBefore = 0;
  // What was seen.
  bool liftOff = false;
  bool buffetNear = false, buffetStallAfterNear = false;
  bool pastM = false, authorityLost = false;
  bool touchdown = false;
  int phasesReached = 0;
  std::int32_t lastSpeed = 0;
  int pastMSteps = 0;
  std::int32_t takeOffDamping = 0;  // TakeOffDamping of the type flown

  void Next() {
    phase = static_cast<Phase>(phase + 1);
    inPhase = 0;
    if (phase > phasesReached) phasesReached = phase;
  }

  // Elevator that holds a pitch (16-bit angle).
  static std::int32_t HoldPitch(const AirItem& a, std::int32_t want) {
    return Clamp((S16(a.Pitch) - want) * 24, -30000, 30000);
  }
  std::int32_t HoldRoll(const AirItem& a, std::int32_t want) const {
    const int sign = aileronSign ? aileronSign : 1;
    return Clamp((want - S16(a.Roll)) * 8 * sign, -26000, 26000);
  }

  void Fly(AirItem& a) {
    const AircraftType& t = *a.type;
    const std::int32_t height = a.Y - GROUND_Y;
    const std::int32_t m = t.maxLevelSpeed;
    if (phase != DONE && ++inPhase > PHASE_STEPS[phase]) Next();
    switch (phase) {
      case REST_START:
        Stick(0, 0, 0, 0);
        break;
      case TAKE_OFF:
        if (takeOffDamping)
          Stick(HoldRoll(a, 0), Clamp(HoldPitch(a, 1274) + a.pitchRate * takeOffDamping, -30000, 30000), 0, 100);
        else
          // The stick forward from a third of the flying speed lifts the
          // tail off its skid, as a pilot does to let the run gather speed.
          Stick(HoldRoll(a, 0), a.speed > t.slowSpeed / 3 ? HoldPitch(a, 1274) : 0, 0, 100);
        if (!a.OnGround() && height > 300) {
          liftOff = true;
          Next();
        }
        break;
      case CLIMB:
        Stick(HoldRoll(a, 0), HoldPitch(a, 1820), 0, 100);
        if (height > 150000) Next();
        break;
      case TURN_ONE:
      case TURN_OTHER: {
        const std::int32_t side = phase == TURN_ONE ? 1 : -1;
        if (inPhase == 1) rollBefore = S16(a.Roll);
        if (inPhase <= 20) {
          Stick(20000 * side, HoldPitch(a, 364), 0, 100);
          if (inPhase == 20 && !aileronSign) aileronSign = S16(a.Roll) >= rollBefore ? 1 : -1;
        } else {
          Stick(HoldRoll(a, 5461 * side * aileronSign), HoldPitch(a, 364), 0, 100);
        }
        break;
      }
      case LEVEL_ONE:
      case LEVEL_OTHER:
        Stick(HoldRoll(a, 0), HoldPitch(a, 0), 0, 100);
        break;
      case STALL: {
        const std::int16_t shake = Controls.axes[AU_FB_CTRLSHAKE].position;
        if (shake == BUFFET_NEAR) buffetNear = true;
        if (shake == BUFFET_STALL && buffetNear) buffetStallAfterNear = true;
        Stick(HoldRoll(a, 0), -12000 - 40 * inPhase, 0, 60);
        if (S16(a.aoa) >= t.stallAngle) Next();
        break;
      }
      case RECOVER:
        Stick(HoldRoll(a, 0), 20000, 0, 100);
        if (S16(a.Pitch) < -1820) Next();
        break;
      case DIVE:
        // Past M a steady rudder shows the authority the speed takes.
        Stick(HoldRoll(a, 0), HoldPitch(a, -9100), a.speed > m ? 16000 : 0, 100);
        if (a.speed > m && lastSpeed > m) {
          pastM = true;
          ++pastMSteps;
          // The demand shaped from the stick is below the stick's own cube.
          if (std::abs(a.rudder) < std::abs(CubeControl(16000))) authorityLost = true;
        }
        lastSpeed = a.speed;
        if (a.speed > m + m / 4 || (height < 40000 && pastMSteps > 30)) Next();
        break;
      case PULL_OUT:
        Stick(HoldRoll(a, 0), HoldPitch(a, 0), 0, 0);
        if (S16(a.Pitch) > -364 && a.speed < m) Next();
        break;
      case DESCENT:
        Stick(HoldRoll(a, 0), HoldPitch(a, -1092), 0, 10);
        if (height < 1500) Next();
        break;
      case FLARE:
        Stick(HoldRoll(a, 0), HoldPitch(a, 364), 0, 0);
        if (a.OnGround()) {
          touchdown = true;
          Next();
        }
        break;
      case ROLL_OUT:
        Stick(0, 0, 0, 0);
        if (MissionEndState == 10 || MissionEndState == 11) Next();
        break;
      case DONE:
        Stick(0, 0, 0, 0);
        break;
    }
  }
};

TEST_F(GoldenFlightTest, EveryTypeFliesFromRestToRest) {
  for (int r = 0; r < AIRCRAFT_RECORDS; ++r) {
    const AircraftType& type = AircraftRecord(r);
    const std::string name = "manual" + std::to_string(r);
    SCOPED_TRACE(name);
    if (type.maxLevelSpeed == 0 || type.stallAngle == 0) continue;  // a record that does not fly

    ResetPersons(ThePersons);
    Clock.gameTime = Clock.missionTime = 0;
    MissionEndState = 0;
    Maths.ResetRandom();
    SimEffects.Seed(LocalRandom::kDefaultSeed);
    AirItem& a = Aircraft(0, GROUND_Y, 0, 0, static_cast<std::uint16_t>(100 + r));
    a.type = &type;
    a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    a.Pitch = type.tailDownAngle;
    a.contact = 0x80;
    a.fuel = type.fuelCapacity;
    a.weight = static_cast<std::int16_t>(type.emptyWeight + a.fuel / 100000);
    LinkAircraft(a);
    player = &a;
    TheFlightModel.stepRemainder = 0;
    SetFlightMode(TheFlightModel, &a, true);

    const RandomTable before = Maths.GetRandomTable();
    ManualFlight pilot;
    pilot.takeOffDamping = TakeOffDamping(r);
    Invariants inv;
    std::vector<Checkpoint> table;
    int steps = 0;
    int total = 0;
    for (int n : PHASE_STEPS) total += n;
    for (; steps < total && pilot.phase != DONE; ++steps) {
      pilot.Fly(a);
      ManualFlightStep(TheFlightModel);
      Advance();
      inv.Check(a);
      Checkpoints(steps + 1, false, table);
    }
    Checkpoints(steps, true, table);
    const RandomTable after = Maths.GetRandomTable();

    EXPECT_TRUE(pilot.liftOff) << "no lift-off";
    EXPECT_TRUE(pilot.buffetNear && pilot.buffetStallAfterNear) << "the buffet did not rise from 5000 to 8000";
    EXPECT_TRUE(!pilot.pastM || pilot.authorityLost) << "full authority past the maximum level speed";
    EXPECT_TRUE(pilot.pastM) << "the dive never passed the maximum level speed";
    EXPECT_TRUE(pilot.touchdown) << "no landing";
    EXPECT_TRUE(MissionEndState == 10 || MissionEndState == 11) << "end state " << MissionEndState;
    EXPECT_EQ(inv.pitchVertical, 0);
    EXPECT_EQ(inv.rateOutside, 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the manual flight drew from the shared generator";
    const std::string mismatch = CheckTable(
        name,
        "manual flight of type record " + std::to_string(r) + ", phases reached " + std::to_string(pilot.phasesReached),
        table);
    EXPECT_EQ(mismatch, "");

    SetFlightMode(TheFlightModel, nullptr, false);
    player = nullptr;
    ResetPersons(ThePersons);
  }
}

TEST_F(GoldenFlightTest, AFlightOfThreeFollowsItsRoute) {
  // Four waypoints: ahead, a turn, a loop action, the end of the route.
  std::unique_ptr<WaypointItem> w[4];
  const std::int32_t at[4][3] = {
      {0, 100000, 400000}, {400000, 100000, 400000}, {400000, 120000, 0}, {0, 100000, -200000}};
  const std::uint8_t action[4] = {0, 0, WPA_LOOP, WPA_END_ROUTE};
  for (int i = 0; i < 4; ++i) {
    w[i] = std::make_unique<WaypointItem>();
    w[i]->SetClassCode(ICC_WAYPOINT);
    w[i]->SetUID(static_cast<std::uint16_t>(300 + i));
    w[i]->X = at[i][0];
    w[i]->Y = at[i][1];
    w[i]->Z = at[i][2];
    w[i]->action = action[i];
    SetItemUID(300 + i, reinterpret_cast<Item*>(w[i].get()));
  }
  for (int i = 0; i < 3; ++i) {
    w[i]->next = w[i + 1].get();
    w[i + 1]->previous = w[i].get();
  }
  AirItem* flight[3];
  for (int i = 0; i < 3; ++i) {
    AirItem& a = Aircraft(-i * 3000, 100000, -i * 3000, 0, static_cast<std::uint16_t>(10 + i));
    a.speed = static_cast<std::int16_t>(a.type->cruiseSpeed);
    a.speedCm = static_cast<std::int16_t>(a.speed * 10);
    a.speedMm = a.speed * 100;
    a.fuel = a.type->fuelCapacity;
    a.throttle = 80;
    a.slot = static_cast<std::uint8_t>(i << 5);
    a.waypoint = w[0].get();
    flight[i] = &a;
  }
  for (int i = 0; i < 3; ++i) {
    flight[i]->leader = i ? flight[0] : nullptr;
    flight[i]->next = i < 2 ? flight[i + 1] : nullptr;
    flight[i]->groupLeader = flight[0];
  }
  for (int i = 2; i >= 0; --i) LinkAircraft(*flight[i]);

  Invariants inv;
  std::vector<Checkpoint> table;
  int outOfSlot = 0, settledSteps = 0;
  bool reachedEnd = false;
  const ItemPos* lastWaypoint = flight[0]->waypoint;
  int onLeg = 0;
  constexpr int STEPS = 12000;
  for (int step = 1; step <= STEPS; ++step) {
    MoveAllMobiles(world);
    Advance();
    for (AirItem* a : flight) inv.Check(*a);
    if (flight[0]->waypoint != lastWaypoint) {
      lastWaypoint = flight[0]->waypoint;
      onLeg = 0;
    }
    if (flight[0]->waypoint == w[3].get() || (lastWaypoint == nullptr && onLeg == 0)) reachedEnd = true;
    // On a leg flown long enough for the wingmen to have formed up.
    if (++onLeg > 1500) {
      ++settledSteps;
      for (int i = 1; i < 3; ++i) {
        const std::int32_t* p = FormationPosition(*flight[i]);
        const std::int64_t d = std::llabs(static_cast<std::int64_t>(p[0]) - flight[i]->X) +
                               std::llabs(static_cast<std::int64_t>(p[2]) - flight[i]->Z);
        if (d > FORMATION_TOLERANCE) ++outOfSlot;
      }
    }
    Checkpoints(step, step == STEPS, table);
  }

  EXPECT_TRUE(reachedEnd) << "the flight never reached the end of its route";
  EXPECT_GT(settledSteps, 0) << "no leg was flown long enough to settle";
  EXPECT_EQ(outOfSlot, 0) << "wingmen out of their slots after settling";
  EXPECT_EQ(inv.pitchVertical, 0);
  EXPECT_EQ(inv.rateOutside, 0);
  EXPECT_EQ(CheckTable("route3", "a flight of three on a route of four waypoints", table), "");
}

}  // namespace
