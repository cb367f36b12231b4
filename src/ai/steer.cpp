// Steering of the flight-model path: the computer pilot's stick, rudder and
// throttle demands, which the flight model turns into motion.
#include "ai/steer.h"

#include <cstdlib>

#include "3d/simlink.h"
#include "general/gameclock.h"
#include "movecode/moveprim.h"
#include "movecode/stepmath.h"

namespace {

constexpr std::int64_t kElevatorFull = 25000;
constexpr std::int64_t kAileronFull = 32767;
// The pitch error that asks for the full elevator at gain 1, and the pitch
// error change below which the damping is proportional.
constexpr std::int64_t kPitchFullError = 10923;
constexpr std::int64_t kPitchDampBand = 1820;
// The roll error that asks for the full aileron at gain 1, and the damping band.
constexpr std::int64_t kRollFullError = 16384;
constexpr std::int64_t kRollDampBand = 8192;
// Beyond this roll either way the aircraft flies inverted.
constexpr std::int32_t kInverted = 16384;
// Elevator steps of the angle-of-attack hold, and the rudder's slew, per
// hundredth of the step.
constexpr std::int32_t kAoAUp = 80, kAoADown = 40;
constexpr std::int32_t kRudderSlew = 1000;

std::int64_t Clamp(std::int64_t v, std::int64_t limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// The subtraction wraps at 16 bits, so 65500 and 100 are 136 apart. A difference equal to the
// tolerance does not count as within.
bool AngleWithin(std::uint16_t wanted, std::uint16_t actual, std::uint16_t tolerance) {
  return std::abs(Signed16(static_cast<std::uint16_t>(wanted - actual))) < tolerance;
}

}  // namespace

// The demand is a part proportional to the error plus a part from its change since the last call,
// so a.pitchErr must carry over between steps. A negative demand raises the nose.
void SteerToPitch(AirItem& a, std::uint16_t pitch, int gain) {
  const std::int32_t stall = a.type->stallAngle;
  std::int64_t g = gain;
  // With either wing past the stall angle and the nose not falling, the pull is softened: a gain
  // of 2 becomes 1.
  if ((Signed16(a.leftWingAngle) > stall || Signed16(a.rightWingAngle) > stall) && a.pitchRate >= 0) g /= 2;

  const std::int32_t e = Signed16(static_cast<std::uint16_t>(pitch - a.fmPitch));
  const std::int64_t size = std::abs(e);
  // With gain 2 an error of 3641 gives 16666; from an error of about 5462 on, the proportional
  // part is full.
  const std::int64_t m = g * size > kPitchFullError ? kElevatorFull : g * kElevatorFull * size / kPitchFullError;
  std::int64_t demand = e >= 0 ? -m : m;

  // A shrinking error eases the demand: from 4005 to 3641, d is -364 and takes 5000 off the pull,
  // which keeps the nose from overshooting.
  const std::int64_t d = static_cast<std::int64_t>(e) - a.pitchErr;
  if (std::llabs(d) < kPitchDampBand)
    demand -= d * kElevatorFull / kPitchDampBand;
  else
    demand += d >= 0 ? -kElevatorFull : kElevatorFull;

  demand = Clamp(demand, kElevatorFull);
  a.elevatorRaw = static_cast<std::int16_t>(demand);
  const std::int32_t roll = Signed16(a.fmRoll);
  // On its back the aircraft needs the opposite elevator for the same change of path pitch, while
  // elevatorRaw keeps the demand without the change of sign.
  const bool inverted = roll > kInverted || roll <= -kInverted;
  a.elevator = static_cast<std::int16_t>(inverted ? -demand : demand);
  a.pitchErr = static_cast<std::int16_t>(e);
  ControlSurfaceAnimation(a);
}

void SteerToRoll(AirItem& a, std::uint16_t roll, int gain) {
  const std::int64_t g = gain;
  const std::int32_t c = Signed16(static_cast<std::uint16_t>(roll - a.fmRoll));
  // With gain 1 a roll error of 4096 gives 8191, a quarter of full aileron.
  std::int64_t m = g * std::abs(c) * kAileronFull / kRollFullError;
  if (m > kAileronFull) m = kAileronFull;
  std::int64_t v = c >= 0 ? m : -m;

  const std::int64_t d = static_cast<std::int64_t>(c) - a.rollErr;
  // Unlike in SteerToPitch, the gain scales the damping too, so a higher gain reaches full damping
  // at a smaller change of error.
  if (g * std::llabs(d) < kRollDampBand)
    v += g * kAileronFull * d / kRollDampBand;
  else
    v += d >= 0 ? kAileronFull : -kAileronFull;
  a.rollErr = static_cast<std::int16_t>(c);
  a.aileron = static_cast<std::int16_t>(Clamp(v, kAileronFull));
  ControlSurfaceAnimation(a);
}

void TurnToHeading(AirItem& a, std::uint16_t heading) {
  a.wantBank = BankForHeadingError(a, Signed16(static_cast<std::uint16_t>(a.fmHeading - heading)));
  // More skill rolls harder: skill 0 gives gain 1, skill 8 gives 5.
  SteerToRoll(a, static_cast<std::uint16_t>(a.wantBank), 1 + a.Skill() / 2);
}

void HoldAoA(AirItem& a, std::uint16_t limit) {
  const std::int32_t up = kAoAUp * Dt(), down = kAoADown * Dt();
  const std::int32_t elevator = a.elevator;
  // Over the limit the elevator moves up, which lowers the nose, twice as fast as it moves back
  // otherwise. A move that would reach full deflection is not made, so the elevator stays where it
  // was.
  if (Signed16(a.aoa) > Signed16(limit)) {
    if (elevator + up < kElevatorFull) a.elevator = static_cast<std::int16_t>(elevator + up);
  } else {
    if (elevator - down > -kElevatorFull) a.elevator = static_cast<std::int16_t>(elevator - down);
  }
  a.elevatorRaw = a.elevator;
  ControlSurfaceAnimation(a);
}

void RudderTo(AirItem& a, std::int16_t value) {
  const std::int32_t slew = kRudderSlew * Dt();
  // Worked in 32 bits, as a swing from -32767 to 32767 does not fit in 16. With Dt at 5 the rudder
  // moves at most 5000 in the step.
  std::int32_t d = static_cast<std::int32_t>(value) - a.rudder;
  if (d > slew) d = slew;
  if (d < -slew) d = -slew;
  a.rudder = static_cast<std::int16_t>(a.rudder + d);
  ControlSurfaceAnimation(a);
}

bool PitchWithin(const AirItem& a, std::uint16_t pitch, std::uint16_t tolerance) {
  return AngleWithin(pitch, a.fmPitch, tolerance);
}
// Tests the Item's own pitch, where PitchWithin tests the flight path's; the two heading tests
// differ in the same way.
bool ItemPitchWithin(const AirItem& a, std::uint16_t pitch, std::uint16_t tolerance) {
  return AngleWithin(pitch, a.Pitch, tolerance);
}
bool HeadingWithin(const AirItem& a, std::uint16_t heading, std::uint16_t tolerance) {
  return AngleWithin(heading, a.fmHeading, tolerance);
}
bool ItemHeadingWithin(const AirItem& a, std::uint16_t heading, std::uint16_t tolerance) {
  return AngleWithin(heading, a.Heading, tolerance);
}

// Steering only sets the controls, so the test sees the pitch from before this demand takes
// effect.
bool SteerToPitchWithin(AirItem& a, std::uint16_t pitch, std::uint16_t tolerance) {
  SteerToPitch(a, pitch, 2);
  return PitchWithin(a, pitch, tolerance);
}

bool TurnToHeadingWithin(AirItem& a, std::uint16_t heading, std::uint16_t tolerance) {
  TurnToHeading(a, heading);
  return HeadingWithin(a, heading, tolerance);
}

// Counts 100 as full, so -1 does not close a throttle that SetThrottleSimple left at 80.
void SetThrottle(AirItem& a, int value) {
  if (value == -100) {
    if (a.throttle == 0) a.throttle = 100;
  } else if (value == -1) {
    if (a.throttle == 100) a.throttle = 0;
  } else {
    a.throttle = static_cast<std::int16_t>(value);
  }
}
