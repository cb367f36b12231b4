// Scripted pilots flying whole quick missions, in-process on the headless
// backends: from the main menu (the intro skipped, Scramble!, an aircraft, a
// mission) through the flight to the menu again and QUIT, every input a
// player's (mouse, keys, the headless stick). Each flight's world hash every
// 1000 steps and at the end, and its normalised log, are committed under
// tests/ui/flight/golden/; a flight that differs writes NAME.hash.actual.txt and
// NAME.log.actual.txt into $SKYDUEL_GOLDEN_OUT (else the working directory)
// and says where, and SKYDUEL_REGENERATE_GOLDEN=1 writes them anew. The same
// files hold in the sanitizer and the release builds.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "movecode/flyground.h"
#include "movecode/impacts.h"
#include "pilotkit.h"

namespace {

using namespace pilotkit;

constexpr Key kSixtyPercent{0x36, 0x07};  // '6'
// The end countdown (500 hundredths) in steps of 3 hundredths.
constexpr int kCountdownSteps = 167;

// ---------------------------------------------------------------------------
// First Flight: a right-hand circuit of the aerodrome at 60 m, away from the
// hangars west of the start. Take off on the
// start's heading, turn back onto the downwind leg, turn again onto the
// centre line behind the start, glide down to it, flare and roll to rest.

enum CircuitPhase { ROLL, CLIMB, DOWNWIND, FINAL, DESCENT, FLARE, ROLL_OUT, AT_REST };
constexpr std::int32_t kCircuitHeight = 6000;   // cm above the field
constexpr std::int32_t kDownwindEnd = -110000;  // cm behind the start
constexpr std::int32_t kTouchdownAlong = 0;     // cm past the start: the glide's aim, the start itself
constexpr std::int32_t kCircuitBank = 7000;     // some 38 degrees

void Circuit(Flight& r, const AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int32_t h = a.Y - r.groundY;
  std::int32_t along = 0, across = 0;
  ToStartFrame(r, a.X, a.Z, along, across);
  // The final leg steers for a point on the centre line 400 m ahead.
  std::int32_t cx = 0, cz = 0;
  FromStartFrame(r, std::max(along, kDownwindEnd) + 40000, 0, cx, cz);
  const std::uint16_t toCentreLine = BearingTo(a, cx, cz);
  switch (r.phase) {
    case ROLL:
      if (r.steps == 0) r.Press(kFullThrottle);
      Stick(r, HoldRoll(a, 0), a.speed > t.slowSpeed ? HoldPitch(a, 1274) : 0);
      if (!a.OnGround() && h > 300) r.Phase(CLIMB, "climb");
      break;
    case CLIMB:
      Stick(r, HoldRoll(a, BankFor(a, r.startHeading, 2730)), HoldPitch(a, 1820));
      if (h > kCircuitHeight - 1000) {
        r.Press(kSixtyPercent);
        r.Phase(DOWNWIND, "downwind");
      }
      break;
    case DOWNWIND: {
      const std::uint16_t back = static_cast<std::uint16_t>(r.startHeading + 0x8000);
      const std::int32_t err = S16(static_cast<std::uint16_t>(back - a.Heading));
      // A right-hand circuit: the turn is to the right until the heading is near.
      const std::int32_t bank =
          (r.inPhase < 50 || err > 8192 || err < -24576) ? kCircuitBank : BankFor(a, back, kCircuitBank);
      Stick(r, HoldRoll(a, bank), HoldPitch(a, PitchForHeight(r, a, kCircuitHeight)));
      if (along < kDownwindEnd) r.Phase(FINAL, "final");
      break;
    }
    case FINAL:
      Stick(r, HoldRoll(a, BankFor(a, toCentreLine, kCircuitBank)), HoldPitch(a, PitchForHeight(r, a, kCircuitHeight)));
      if (kTouchdownAlong - along < h * 12 && std::abs(across) < 5000 &&
          std::abs(S16(static_cast<std::uint16_t>(a.Heading - r.startHeading))) < 1820) {
        r.Press(kTenPercent);
        r.Phase(DESCENT, "descent");
      }
      break;
    case DESCENT:
      // Down the glide path: a tenth of the way still to go.
      Stick(r, HoldRoll(a, BankFor(a, toCentreLine, 2730)),
            HoldPitch(a, PitchForHeight(r, a, std::max(0, (kTouchdownAlong - along) / 10), -2500, 1000)));
      if (h < 1000) {
        r.Press(kLessThrottle, 15);
        r.Phase(FLARE, "flare");
      }
      break;
    case FLARE:
      Stick(r, HoldRoll(a, 0), HoldPitch(a, 364));
      if (a.OnGround()) r.Phase(ROLL_OUT, "roll out");
      break;
    case ROLL_OUT:
      Stick(r, 0, 0);
      if (MissionEndState != 0) r.Phase(AT_REST, "at rest");
      break;
    default:
      Stick(r, 0, 0);
      break;
  }
}

// ---------------------------------------------------------------------------
// Straight and level on the start's heading and height at cruise power; once
// the aircraft is badly hit the pilot lets go of the stick.

enum LevelPhase { LEVEL_START, LEVEL, HANDS_OFF };

void StraightAndLevel(Flight& r, const AirItem& a) {
  if (r.phase == LEVEL_START) {
    r.Press(kSixtyPercent);
    r.Phase(LEVEL, "straight and level");
  }
  if (r.phase == LEVEL && IsBadlyDamaged(a)) r.Phase(HANDS_OFF, "hands off");
  if (r.phase == HANDS_OFF)
    Stick(r, 0, 0);
  else
    Stick(r, HoldRoll(a, BankFor(a, r.startHeading, 2730)), HoldPitch(a, PitchForHeight(r, a, 0)));
}


// ---------------------------------------------------------------------------

// The whole way: a flight that showed, came back to the menu and QUIT, which
// wrote the settings and ended the program with 0.
void ExpectTheWholeWay(const Flight& r) {
  EXPECT_EQ(r.fatal, "");
  EXPECT_TRUE(r.flightOver) << "the flight never showed or never ended";
  EXPECT_TRUE(r.backAtMenu) << "the flight did not come back to the menu";
  EXPECT_TRUE(r.clickedQuit);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.settingsWritten);
  EXPECT_FALSE(r.gaveUp) << "the pilot gave up after " << r.opt.maxSteps << " steps";
}

void ExpectGolden(const Flight& r, const std::string& title) {
  EXPECT_EQ(CheckHashes(r.opt.name, title, r.hashes), "");
  EXPECT_EQ(CheckLog(r.opt.name, title, r.log), "");
}

Options CircuitFlight() {
  Options o;
  o.name = "circuit";
  o.aircraftRow = 0;
  o.missionRow = 0;  // First Flight, from the home aerodrome
  o.pilot = Circuit;
  o.maxSteps = 7000;
  return o;
}

TEST(Pilot, FirstFlightTakesOffFliesACircuitLandsAndComesToRest) {
  Flight r;
  r.opt = CircuitFlight();
  ASSERT_NO_FATAL_FAILURE(Fly(r));
  ExpectTheWholeWay(r);
  EXPECT_EQ(r.phase, AT_REST) << "the circuit stopped short";
  // Landed and at rest at the flight's own aerodrome.
  EXPECT_EQ(r.endState, END_LANDED_HOME);
  EXPECT_FALSE(r.playerHit);
  // The end countdown ran its 500 hundredths before the menu came back.
  EXPECT_NEAR(r.steps - r.endStep, kCountdownSteps, 2);
  ExpectGolden(r, "First Flight: take-off, a circuit at 60 m, landing and rest");
}

TEST(Pilot, OnTheEnemyTheGunsHitHim) {
  Flight r;
  r.opt.name = "hit";
  r.opt.aircraftRow = 1;
  r.opt.missionRow = 3;  // One on One
  r.opt.pilot = Attack;
  r.opt.maxSteps = 4000;
  // Flown from the cockpit: the guns fire from the cockpit's own launchers.
  ASSERT_NO_FATAL_FAILURE(Fly(r));
  ExpectTheWholeWay(r);
  EXPECT_TRUE(r.enemyHit) << "the enemy was never hit";
  EXPECT_FALSE(r.playerHit) << "a collision, not the guns";
  EXPECT_EQ(r.phase, HIT_HIM);
  EXPECT_TRUE(r.leftByKey);
  ExpectGolden(r, "One on One: onto the scout, fire, a hit, the exit key");
}

// Replay: the circuit's inputs fly the same world at every checkpoint, run
// again, in the chase view, with another size of the headless display's
// desktop (the window) and in an 800 x 600 flight display.
void ReplayCircuit(const char* what, bool chase, unsigned width, unsigned height, std::int16_t flightWidth = 0) {
  Flight r;
  r.opt = CircuitFlight();
  r.opt.chaseView = chase;
  r.opt.desktopWidth = width;
  r.opt.desktopHeight = height;
  r.opt.flightWidth = flightWidth;
  ASSERT_NO_FATAL_FAILURE(Fly(r));
  ExpectTheWholeWay(r);
  if (flightWidth != 0) {
    EXPECT_EQ(r.flightModeWidth, flightWidth) << "the flight kept another display mode";
  }
  if (goldentable::Regenerating()) return;  // the circuit's own test writes the table
  EXPECT_EQ(
      CheckHashes("circuit", std::string("First Flight replayed: ") + what, r.hashes, std::string("circuit.") + what),
      "");
}

TEST(Pilot, TheCircuitReplaysTheSameWorldRunAgain) { ReplayCircuit("again", false, 0, 0); }
TEST(Pilot, TheCircuitReplaysTheSameWorldInTheChaseView) { ReplayCircuit("chase", true, 0, 0); }
TEST(Pilot, TheCircuitReplaysTheSameWorldInAnotherWindowSize) { ReplayCircuit("desktop1280", false, 1280, 1024); }
TEST(Pilot, TheCircuitReplaysTheSameWorldInAnotherFlightDisplay) { ReplayCircuit("flight800", false, 0, 0, 800); }

TEST(Pilot, HeldStraightAndLevelThePilotIsShotDown) {
  Flight r;
  r.opt.name = "shotdown";
  r.opt.missionRow = 3;  // One on One: a scout that engages on sight
  r.opt.pilot = StraightAndLevel;
  r.opt.maxSteps = 9000;
  ASSERT_NO_FATAL_FAILURE(Fly(r));
  ExpectTheWholeWay(r);
  EXPECT_TRUE(r.playerHit) << "the enemy never hit the player";
  EXPECT_EQ(r.phase, HANDS_OFF);
  EXPECT_EQ(r.endState, END_LOST);
  EXPECT_NEAR(r.steps - r.endStep, kCountdownSteps, 2);
  ExpectGolden(r, "One on One held straight and level: hit by the scout, hands off, down");
}

}  // namespace
