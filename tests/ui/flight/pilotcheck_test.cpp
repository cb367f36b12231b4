// A pilot's checks of every quick-flight aircraft, flown by the keyboard
// alone (no stick is plugged in) through the whole program from the main
// menu: the take-off run, the climb, the level speed at full power, the
// attitude hands off, the stall with its buffet, and a circuit that lands
// and rolls to rest. Each flight writes its measures into the run's log as
// "check NAME VALUE" lines; the figures they are held to come from the
// aircraft's type record and a pilot's tolerance, never from a recording.
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "movecode/actypes.h"
#include "pilotkit.h"

namespace {

using namespace pilotkit;

constexpr Key kTenPercentPower{0x31, 0x02};     // '1'
constexpr Key kSixtyPercentPower{0x36, 0x07};   // '6'
constexpr Key kThirtyPercentPower{0x33, 0x04};  // '3'
constexpr std::int32_t kOneDegree = 182;

// A keyboard pilot's attitude hold: a key while the attitude is off by more
// than the band, none within it (the keyboard trim then holds the nose).
void KeyAttitude(Flight& r, const AirItem& a, std::int32_t pitch, std::int32_t roll, std::int32_t band = kOneDegree) {
  const std::int32_t p = S16(a.Pitch), b = S16(a.Roll);
  HoldKeys(r, p<pitch - band, p> pitch + band, b > roll + 2 * band, b < roll - 2 * band);
}

// The pitch that holds a height above the field, climbing or sinking gently.
std::int32_t PitchForLevel(const Flight& r, const AirItem& a, std::int32_t height) {
  return Clamp((height - (a.Y - r.groundY)) / 4 - a.velocityY * 6, -3 * kOneDegree, 8 * kOneDegree);
}

void Check(Flight& r, const char* name, std::int64_t value) {
  r.Note(std::string("check ") + name + " " + std::to_string(value));
}

std::int32_t Along(const Flight& r, const AirItem& a) {
  std::int32_t along = 0, across = 0;
  ToStartFrame(r, a.X, a.Z, along, across);
  return along;
}

// The take-off by the keyboard: full power, the stick held back so that the
// tail stays on its skid, and the aircraft flies itself off. Returns true
// once it has climbed away (the caller goes on).
bool TakeOff(Flight& r, const AirItem& a) {
  if (r.steps == 0) r.Press(kFullThrottle);
  const std::int32_t h = a.Y - r.groundY;
  if (r.aux[0] == 0) {
    HoldKeys(r, true, false, false, false);
    // Lift-off: the wheels have left the ground for good (a second clear).
    if (a.OnGround()) {
      r.aux[1] = 0;
    } else if (++r.aux[1] == 1) {
      r.aux[2] = a.speed;
      r.aux[3] = Along(r, a);
    } else if (r.aux[1] > 33 && h > 150) {
      Check(r, "liftoff_speed", r.aux[2]);
      Check(r, "liftoff_distance", r.aux[3]);
      r.aux[0] = 1;
    }
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Performance: take off, climb at full power from 50 m to 250 m at the
// type's climb attitude, level at 300 m for a minute at full power, let go
// of the keys for half a minute, then close the throttle and hold the height
// until the stall.

enum PerfPhase { PERF_TAKEOFF, PERF_CLIMB, PERF_LEVEL, PERF_HANDS_OFF, PERF_STALL, PERF_DONE };
constexpr std::int32_t kClimbFrom = 5000, kClimbTo = 25000, kLevelHeight = 30000;
constexpr int kLevelSteps = 2500, kLevelMeasure = 700, kHandsOffSteps = 1000, kStallSteps = 4000;
constexpr int kAfterTheBuffet = 330;  // ten seconds

void Performance(Flight& r, const AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int32_t h = a.Y - r.groundY;
  switch (r.phase) {
    case PERF_TAKEOFF:
      if (TakeOff(r, a)) r.Phase(PERF_CLIMB, "climb");
      break;
    case PERF_CLIMB:
      KeyAttitude(r, a, 8 * kOneDegree, 0);
      if (h >= kClimbFrom && r.aux[4] == 0) r.aux[4] = r.steps;
      if (h >= kClimbTo) {
        // cm a second from steps of three hundredths.
        Check(r, "climb_rate", static_cast<std::int64_t>(kClimbTo - kClimbFrom) * 100 / ((r.steps - r.aux[4]) * 3));
        r.aux[5] = 0;
        r.Phase(PERF_LEVEL, "level");
      }
      break;
    case PERF_LEVEL:
      KeyAttitude(r, a, PitchForLevel(r, a, kLevelHeight), 0, 2 * kOneDegree);
      if (r.inPhase > kLevelSteps - kLevelMeasure) r.aux[5] += a.speed;
      if (r.inPhase == kLevelSteps) {
        Check(r, "level_speed", r.aux[5] / kLevelMeasure);
        Check(r, "level_height", h);
        r.aux[6] = h;
        r.aux[7] = 0;
        r.Phase(PERF_HANDS_OFF, "hands off");
      }
      break;
    case PERF_HANDS_OFF:
      HoldKeys(r, false, false, false, false);
      r.aux[7] = std::max<std::int32_t>(r.aux[7], std::max(std::abs(S16(a.Pitch)), std::abs(S16(a.Roll))));
      if (r.inPhase == kHandsOffSteps) {
        Check(r, "hands_off_worst_attitude", r.aux[7]);
        Check(r, "hands_off_height_change", h - r.aux[6]);
        r.aux[4] = r.aux[5] = r.aux[6] = r.aux[7] = 0;
        r.Phase(PERF_STALL, "stall");
      }
      break;
    case PERF_STALL:
      // The power off, the keys let go: the keyboard's trim holds the
      // attitude while the speed bleeds away, the angle of attack grows, the
      // buffet warns of the stall, the trim lets go and the nose drops.
      if (r.inPhase == 1) r.Press(kTenPercentPower);
      // After the power is off and the trim holds again, the nose is raised
      // to a climbing attitude and held there by the keyboard's trim.
      if (r.inPhase < 300 || r.aux[5] != 0)
        HoldKeys(r, false, false, false, false);
      else
        KeyAttitude(r, a, 12 * kOneDegree, 0);
      if (a.buffetTimer != 0 && r.aux[5] == 0) {
        r.aux[5] = a.speed;
        r.aux[6] = S16(a.Pitch);
        r.aux[7] = r.steps;
      }
      if (r.aux[5] == 0) r.aux[4] = a.speed;
      if (r.aux[5] != 0) r.aux[4] = std::min<std::int32_t>(r.aux[4], a.speed);
      if ((r.aux[5] != 0 && r.steps - r.aux[7] == kAfterTheBuffet) || r.inPhase == kStallSteps) {
        Check(r, "buffet_speed", r.aux[5]);
        Check(r, "stall_least_speed", r.aux[5] != 0 ? r.aux[4] : 0);
        // The nose has dropped since the buffet began, and the speed comes back.
        Check(r, "stall_nose_drop", r.aux[6] - S16(a.Pitch));
        Check(r, "stall_speed_after", a.speed);
        r.Phase(PERF_DONE, "done");
      }
      break;
    default:
      HoldKeys(r, false, false, false, false);
      r.leave = true;
      break;
  }
  (void)t;
}

// ---------------------------------------------------------------------------
// A circuit to land: take off, climb to 80 m on the take-off heading, turn
// about to the right, fly back past the start, turn about again onto the
// centre line and glide in with the throttle closed, hold off above the
// ground and let it settle, and roll to rest with the keys let go.

enum CircuitPhase {
  CIRC_TAKEOFF,
  CIRC_UPWIND,
  CIRC_TURN_OUT,
  CIRC_DOWNWIND,
  CIRC_TURN_IN,
  CIRC_FINAL,
  CIRC_FLARE,
  CIRC_ROLL,
  CIRC_REST
};
constexpr std::int32_t kCircuitHeight = 8000;
constexpr std::int32_t kUpwindLength = 100000;  // cm past the start before the first turn
constexpr std::int32_t kDownwindEnd = -120000;  // cm behind the start before the turn in
// The glide's aim: 300 m short of the windsock, which stands half way along
// the landing ground, 1100 m past the start; the flight's home.
constexpr std::int32_t kTouchdownAim = 80000;
constexpr std::int32_t kCircuitBank = 25 * kOneDegree;
constexpr std::int32_t kFlareHeight = 1200;
constexpr std::int32_t kGlideRatio = 12;

std::uint16_t Reversed(std::uint16_t h) { return static_cast<std::uint16_t>(h + 0x8000); }
std::int32_t HeadingError(const AirItem& a, std::uint16_t want) {
  return S16(static_cast<std::uint16_t>(want - a.Heading));
}

void Circuit(Flight& r, const AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int32_t h = a.Y - r.groundY;
  std::int32_t along = 0, across = 0;
  ToStartFrame(r, a.X, a.Z, along, across);
  switch (r.phase) {
    case CIRC_TAKEOFF:
      if (TakeOff(r, a)) r.Phase(CIRC_UPWIND, "upwind");
      break;
    case CIRC_UPWIND:
      KeyAttitude(r, a, h < kCircuitHeight - 1000 ? 6 * kOneDegree : PitchForLevel(r, a, kCircuitHeight), 0);
      if (h > kCircuitHeight - 1000 && r.aux[4] == 0) {
        r.Press(kSixtyPercentPower);
        r.aux[4] = 1;
      }
      if (along > kUpwindLength && h > kCircuitHeight - 2000) r.Phase(CIRC_TURN_OUT, "turn out");
      break;
    case CIRC_TURN_OUT:
    case CIRC_TURN_IN: {
      if (r.aux[4] == 0) {
        r.Press(kSixtyPercentPower);
        r.aux[4] = 1;
      }
      const std::uint16_t want = r.phase == CIRC_TURN_OUT ? Reversed(r.startHeading) : r.startHeading;
      // A steady turn to the right until the heading is near, then level.
      const std::int32_t err = HeadingError(a, want);
      const bool near = r.inPhase > 100 && std::abs(err) < 10 * kOneDegree;
      KeyAttitude(r, a, PitchForLevel(r, a, kCircuitHeight) + (near ? 0 : kOneDegree), near ? 0 : kCircuitBank);
      if (near && std::abs(S16(a.Roll)) < 3 * kOneDegree)
        r.Phase(r.phase == CIRC_TURN_OUT ? CIRC_DOWNWIND : CIRC_FINAL, r.phase == CIRC_TURN_OUT ? "downwind" : "final");
      break;
    }
    case CIRC_DOWNWIND: {
      const std::int32_t bank = Clamp(HeadingError(a, Reversed(r.startHeading)) * 2, -8 * kOneDegree, 8 * kOneDegree);
      KeyAttitude(r, a, PitchForLevel(r, a, kCircuitHeight), bank);
      if (along < kDownwindEnd) r.Phase(CIRC_TURN_IN, "turn in");
      break;
    }
    case CIRC_FINAL: {
      // Onto the centre line, and down a glide path of one in twelve to the
      // aim point: the nose holds the type's landing speed and a third, the
      // power the path (closed above it, some back on below it).
      const std::int32_t toLine = Clamp(-across / 20, -20 * kOneDegree, 20 * kOneDegree);
      const std::uint16_t course = static_cast<std::uint16_t>(r.startHeading + toLine);
      const std::int32_t bank = Clamp(HeadingError(a, course) * 2, -10 * kOneDegree, 10 * kOneDegree);
      const std::int32_t toGo = kTouchdownAim - along;
      const std::int32_t approach = t.slowSpeed * 4 / 3;
      // The circuit's speed is twice the approach speed: the power comes
      // off as the final begins and the height is held while the speed
      // bleeds away, then some power holds the approach speed level until
      // the glide. Closing the throttle at the circuit's speed would have
      // the speed hold climb away over the field and land far beyond it.
      if (r.aux[4] == 1) {
        r.Press(kTenPercentPower);
        r.aux[4] = 3;
        r.Note("slowing");
      }
      if (r.aux[4] == 3 && a.speed < approach * 11 / 10) {
        r.Press(kThirtyPercentPower);
        r.aux[4] = 4;
      }
      if (r.aux[4] >= 3 && toGo < h * kGlideRatio) {
        r.Press(kLessThrottle, 100);
        r.aux[4] = 2;
        r.Note("glide");
      }
      std::int32_t pitch = PitchForLevel(r, a, kCircuitHeight);
      if (r.aux[4] == 4) {
        // Level at the approach speed: the nose is never raised past the
        // attitude that holds it, and the power follows the speed.
        pitch = std::min(pitch, Clamp((a.speed - approach) * 8 + 2 * kOneDegree, -6 * kOneDegree, 8 * kOneDegree));
        if (r.inPhase % 25 == 0 && a.speed < approach && a.throttle < 60) r.Press(kSixtyPercentPower);
        if (r.inPhase % 25 == 0 && a.speed > approach * 12 / 10 && a.throttle > 30) r.Press(kThirtyPercentPower);
      }
      if (r.aux[4] == 2) {
        pitch = Clamp((a.speed - approach) * 8 - 4 * kOneDegree, -10 * kOneDegree, 4 * kOneDegree);
        if (r.inPhase % 25 == 0) {
          const std::int32_t pathHeight = std::max(toGo / kGlideRatio, 0);
          if (h < pathHeight - 400 && a.throttle < 30) r.Press(kThirtyPercentPower);
          if (h > pathHeight + 400 && a.throttle > 0) r.Press(kLessThrottle, 25);
        }
      }
      KeyAttitude(r, a, pitch, bank);
      if (r.aux[4] == 2 && h < kFlareHeight) {
        r.Press(kLessThrottle, 100);
        r.Phase(CIRC_FLARE, "flare");
      }
      if (!a.OnGround()) break;
      [[fallthrough]];
    }
    case CIRC_FLARE: {
      // Hold off: the nose up by degrees as the ground comes near, wings level.
      const std::int32_t pitch = Clamp((kFlareHeight - h) * 12 * kOneDegree / kFlareHeight, 0, 12 * kOneDegree);
      KeyAttitude(r, a, pitch, 0);
      if (a.OnGround()) {
        Check(r, "touchdown_speed", a.speed);
        Check(r, "touchdown_along", along);
        r.Phase(CIRC_ROLL, "roll out");
      }
      break;
    }
    case CIRC_ROLL:
      HoldKeys(r, true, false, false, false);
      if (a.speed == 0 && r.aux[6] == 0) {
        r.aux[6] = 1;
        Check(r, "rest_along", along);
        Check(r, "rest_across", across);
      }
      if (MissionEndState != 0) {
        Check(r, "end_state", MissionEndState);
        r.Phase(CIRC_REST, "at rest");
      }
      break;
    default:
      HoldKeys(r, false, false, false, false);
      break;
  }
}

// ---------------------------------------------------------------------------

struct Measures {
  std::map<std::string, std::int64_t> values;
  bool Has(const std::string& name) const { return values.count(name) != 0; }
  std::int64_t operator[](const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? -1 : it->second;
  }
};

Measures MeasuresOf(const Flight& r) {
  Measures m;
  for (const std::string& line : r.log) {
    std::istringstream in(line);
    std::string step, word, name;
    std::int64_t value = 0;
    if (in >> step >> word >> name >> value && word == "check") m.values[name] = value;
  }
  // SKYDUEL_PILOT_REPORT=1: the figures on standard output, passed or not.
  if (const char* e = std::getenv("SKYDUEL_PILOT_REPORT"); e != nullptr && std::string(e) == "1")
    for (const auto& [name, value] : m.values)
      std::printf("measure %s %lld\n", name.c_str(), static_cast<long long>(value));
  return m;
}

std::string Trace(const Flight& r) {
  std::string out;
  for (const std::string& line : r.log)
    if (line.find("check") != std::string::npos || line.find("pilot") != std::string::npos ||
        line.find("state") != std::string::npos)
      out += line + "\n";
  return out;
}

// The type records as the data set gives them, by quick-flight row.
const AircraftType& TypeOfRow(int row) {
  const AircraftType* t = AircraftTypes[row];
  EXPECT_NE(t, nullptr);
  return *t;
}

class KeyboardPilotChecks : public ::testing::TestWithParam<int> {};

TEST_P(KeyboardPilotChecks, TakesOffClimbsHoldsItsSpeedAndStalls) {
  Flight r;
  r.opt.aircraftRow = GetParam();
  r.opt.missionRow = 0;  // First Flight: from the home aerodrome
  r.opt.pilot = Performance;
  r.opt.keyboard = true;
  r.opt.maxSteps = 14000;
  Fly(r);
  EXPECT_EQ(r.fatal, "");
  const Measures m = MeasuresOf(r);
  const AircraftType& t = TypeOfRow(GetParam());
  SCOPED_TRACE(Trace(r));
  ASSERT_TRUE(m.Has("liftoff_speed")) << "never left the ground";
  // Off the ground near the type's landing speed, well within the field.
  EXPECT_GE(m["liftoff_speed"], t.slowSpeed * 9 / 10);
  EXPECT_LE(m["liftoff_speed"], t.slowSpeed * 16 / 10);
  EXPECT_LE(m["liftoff_distance"], 30000);
  ASSERT_TRUE(m.Has("climb_rate")) << "never climbed to 250 m";
  EXPECT_GE(m["climb_rate"], 150) << "a climb of less than 1.5 m/s at full power";
  ASSERT_TRUE(m.Has("level_speed"));
  // Level at full power: the type's top speed, within a tenth.
  EXPECT_GE(m["level_speed"], t.maxLevelSpeed * 9 / 10);
  EXPECT_LE(m["level_speed"], t.maxLevelSpeed * 115 / 100);
  EXPECT_LE(std::abs(m["level_height"] - kLevelHeight), 3000);
  ASSERT_TRUE(m.Has("hands_off_worst_attitude"));
  // Hands off at full power the keyboard's trim holds it: no loop, no dive.
  EXPECT_LE(m["hands_off_worst_attitude"], 10 * kOneDegree);
  EXPECT_LE(std::abs(m["hands_off_height_change"]), 5000);
  ASSERT_TRUE(m.Has("buffet_speed"));
  // The stall: the buffet warns of it near the type's landing speed, the
  // nose drops of itself and the speed comes back; it never hangs far below
  // the landing speed.
  EXPECT_GE(m["buffet_speed"], t.slowSpeed * 85 / 100) << "no buffet, or one far below the landing speed";
  EXPECT_LE(m["buffet_speed"], t.slowSpeed * 13 / 10);
  EXPECT_GE(m["stall_least_speed"], t.slowSpeed * 7 / 10);
  EXPECT_GT(m["stall_nose_drop"], 5 * kOneDegree);
  EXPECT_GT(m["stall_speed_after"], m["stall_least_speed"]);
}

TEST_P(KeyboardPilotChecks, FliesACircuitAndLandsToRest) {
  Flight r;
  r.opt.aircraftRow = GetParam();
  r.opt.missionRow = 0;
  r.opt.pilot = Circuit;
  r.opt.keyboard = true;
  r.opt.maxSteps = 16000;
  Fly(r);
  EXPECT_EQ(r.fatal, "");
  const Measures m = MeasuresOf(r);
  const AircraftType& t = TypeOfRow(GetParam());
  SCOPED_TRACE(Trace(r));
  ASSERT_TRUE(m.Has("touchdown_speed")) << "never came down on the field";
  EXPECT_LE(m["touchdown_speed"], 357) << "a touchdown this fast is a crash landing";
  EXPECT_LE(m["touchdown_speed"], t.slowSpeed * 14 / 10);
  ASSERT_TRUE(m.Has("end_state")) << "never came to rest";
  EXPECT_EQ(m["end_state"], 11) << "not landed at home";
  // At rest on the landing ground, near the windsock 1100 m past the start.
  EXPECT_LE(std::abs(m["rest_along"] - 110000), 40000);
  EXPECT_LE(std::abs(m["rest_across"]), 20000);
}

INSTANTIATE_TEST_SUITE_P(EveryQuickAircraft, KeyboardPilotChecks, ::testing::Range(0, 8));

}  // namespace
