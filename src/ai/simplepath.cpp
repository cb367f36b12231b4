// The simplified path of the fight: each routine sets a pitch goal and a bank
// goal, the movement steps turn the Item's attitude toward them at the type's
// rates, and the simplified motion moves the aircraft. The routines follow
// the flight-model manoeuvres kind by kind with their own goals and timers.
#include "ai/simplepath.h"

#include <cstdlib>

#include "3d/ground.h"
#include "3d/simlink.h"
#include "ai/engage.h"
#include "ai/flightpath.h"
#include "ai/manoeuvre.h"
#include "ai/manoeuvresteps.h"
#include "ai/messages.h"
#include "ai/routines.h"
#include "ai/steer.h"
#include "bfields/persons.h"
#include "general/maths.h"
#include "movecode/moveprim.h"
#include "movecode/stepmath.h"

namespace {

// SetThrottleSimple cuts this to 80, while SetThrottle stores the full 100. The low-ground escape
// in PursuePointSimple and VerticalLoop use the latter.
constexpr int kFullThrottle = 100;
constexpr int kSimpleFullThrottle = 80;

// Heights (cm).
constexpr std::int32_t kLowFight = 30479;        // above it the fight counts as high
constexpr std::int32_t kLowAim = 45720;          // 1500 feet: an aim below it watches the ground
constexpr std::int32_t kGroundClearance = 9144;  // 300 feet
constexpr std::int32_t kPreyFloor = 21336;
constexpr std::int32_t kDiveFloor = 30480;

// Ranges (cm).
constexpr std::int32_t kLeadRange = 13000;
constexpr std::int32_t kHomeNear = 185196;  // 1 nautical mile
constexpr std::int32_t kHomeFar = 390000;
constexpr std::int32_t kWeaveRange = 60000;
constexpr std::int32_t kClose = 15000;
constexpr std::int32_t kClimbHomeFar = 250000;
constexpr std::int32_t kHeadOnNear = 8000;
constexpr std::int32_t kDiveNear = 30000;
constexpr std::int32_t kZoomRange = 6000;
constexpr std::int32_t kSlowRange = 7000;
constexpr std::int32_t kPursuitLimit = 30480, kClosePursuitLimit = 15240;

// Angles (65536 a turn).
constexpr std::int32_t kBankBand = 3641;  // 20 degrees
constexpr std::int32_t kSteepClimb = 2730;
constexpr std::int32_t kClimbBand = 909;
constexpr std::int32_t kClimbLimit = 2731;
constexpr std::uint16_t kHoldClimb = 1274;  // 7 degrees
constexpr std::uint16_t kAvoidClimb = 909;  // 5 degrees

// The gentle speed of a closed throttle, and the slowest the stand on the
// tail holds.
constexpr std::int32_t kIdleDemand = 134;
constexpr std::int32_t kTailStandSpeed = 246;

// The message of a group that formed up again.
constexpr std::uint16_t TEXT_SQUADRONREGROUPED = 1014;
constexpr std::uint8_t kRegroupMessageKind = 8;

// Shared by all aircraft and called without a null test, so it must hold a function;
// SetSimpleGroundSource puts the default back when given null.
GroundUnderFn groundSource = GroundHeightUnderItem;

// One shared draw: +b or -b (0 gives -b).
std::int16_t RandomSide(std::int16_t b) {
  // Doubling and shifting picks out bit 15 of the draw: 0x7FFF gives 0 and so -b, 0x8000 gives 1
  // and so +b.
  const std::int32_t r = (static_cast<std::int32_t>(Maths.RandomNext()) * 2) >> 16;
  return static_cast<std::int16_t>(r == 0 ? -b : b);
}

std::int32_t HeightAboveGround(const AirItem& a) { return a.Y - groundSource(a, a.Pitch, a.Roll); }

// The target as a mover, for its speed and velocity; null for none or for a
// target that does not move.
const MobileItem* TargetMover(const AirItem& a) {
  // The cast relies on the class codes from ICC_MOBILE upward belonging to items that move.
  const Item* t = a.target;
  if (!t || t->ClassCode() < ICC_MOBILE) return nullptr;
  return static_cast<const MobileItem*>(t);
}
const AirItem* TargetAircraft(const AirItem& a) {
  return a.target && IsAirItem(*a.target) ? static_cast<const AirItem*>(a.target) : nullptr;
}

// The result lands in the shared MoveTarget. Without a target nothing is measured, and MoveTarget
// keeps whatever the last measurement or pitch goal left there.
void MeasureTarget(const AirItem& a) {
  if (a.target) RangeBearingToPoint(a, a.target->X, a.target->Y, a.target->Z);
}

// The bearing to the home item, measured; 0 without one (the measurement
// then stays the target's).
std::uint16_t HomeBearing(const AirItem& a) {
  // A measurement of home replaces the target's range, bearing and pitch in MoveTarget, so callers
  // that still need the target's range read it before calling this.
  if (!a.home) {
    MoveTarget.targetBearing = 0;
    return 0;
  }
  RangeBearingToPoint(a, a.home->X, a.home->Y, a.home->Z);
  return MoveTarget.targetBearing;
}

// The point a gunner aims at: the target ahead by range / 6000 of its
// velocity, measured.
void MeasureLeadPoint(const AirItem& a) {
  // Measures twice: the first pass gives the range that sets the lead, the second leaves the lead
  // point's geometry in MoveTarget for the caller. A range of 12500 gives a factor of 2, and under
  // 6000 the factor is 0, so the aim is the target itself.
  const MobileItem* t = TargetMover(a);
  if (!a.target) return;
  MeasureTarget(a);
  const std::int64_t f = MoveTarget.targetRange / 6000;
  std::int64_t x = a.target->X, y = a.target->Y, z = a.target->Z;
  if (t) {
    x += f * t->velocityX;
    y += f * t->velocityY;
    z += f * t->velocityZ;
  }
  RangeBearingToPoint(a, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z));
}

// Scissors of both kinds: the heading reverses by a leg each time it is
// reached; a run-out timer ends it unless a leg is reached in that step.
void ScissorLegs(AirItem& a, std::uint16_t pitch, std::int32_t start, std::int32_t leg, std::uint16_t tolerance) {
  // Each new goal is counted from the heading at the moment the last one was met, not from the
  // heading at the start. The tolerance therefore sets how far the aircraft really turns on a leg.
  switch (a.Phase()) {
    case 0:
      SetThrottleSimple(a, kFullThrottle);
      SetMoveTimer(a, 1500);
      a.wantHeading = Angle(a.fmHeading + start);
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
    case 2: {
      // The phase is read before the timer can set 3. If the leg is reached in the same step, the
      // code below writes 1 or 2 over that 3 and the scissors go on.
      const std::uint8_t phase = a.Phase();
      if (TimerOut(a)) a.SetPhase(3);
      ClimbTo(a, pitch);
      if (TurnToHeadingSimpleWithin(a, a.wantHeading, tolerance)) {
        a.wantHeading = Angle(a.fmHeading + (phase == 1 ? leg : -leg));
        a.SetPhase(phase == 1 ? 2 : 1);
      }
      break;
    }
    default:
      Done(a);
      break;
  }
}

// The spin out's pitch goals: down while well above the ground, else a
// gentle climb.
std::uint16_t SpinPitch(const AirItem& a, std::int32_t high) {
  // The height is read anew on each call, so the goal changes from the dive to an 8 degree climb
  // in the step where the aircraft sinks to the limit.
  return Angle(HeightAboveGround(a) > kLowFight ? high : 1456);
}

// The dive angle is fixed at 30 degrees down whatever the target's pitch; only the bearing comes
// from the measurement.
void DiveAtTargetSimple(AirItem& a) {
  MeasureTarget(a);
  ClimbTo(a, Angle(-5461));
  TurnToHeadingSimple(a, MoveTarget.targetBearing);
}

// Aims where the target will be after the range divided by the closing
// speed (none when the speeds match or the time is over 2000).
void DiveAtLeadPointSimple(AirItem& a) {
  MeasureTarget(a);
  const MobileItem* t = TargetMover(a);
  if (!a.target) return;
  const std::int32_t r = MoveTarget.targetRange;
  std::int32_t tvx = 0, tvy = 0, tvz = 0;
  if (t) {
    tvx = t->velocityX;
    tvy = t->velocityY;
    tvz = t->velocityZ;
  }
  std::int32_t h = 0;
  std::uint16_t heading = 0, pitch = 0;
  // Only the length h of the velocity difference is used; the heading and pitch are by-products of
  // the call.
  Maths.RangeHeadingPitch(tvx - a.velocityX, tvy - a.velocityY, tvz - a.velocityZ, h, heading, pitch);
  // The test for 0 prevents a division by zero when both velocities match. With a range of 30000
  // and a difference of 100 the factor is 300, and the later division by 10 puts the aim 30
  // velocities ahead of the target.
  std::int64_t f = h == 0 ? 0 : r / h;
  if (f > 2000) f = 0;
  RangeBearingToPoint(a, static_cast<std::int32_t>(a.target->X + f * tvx / 10),
                      static_cast<std::int32_t>(a.target->Y + f * tvy / 10),
                      static_cast<std::int32_t>(a.target->Z + f * tvz / 10));
  ClimbTo(a, MoveTarget.targetPitch);
  TurnToHeadingSimple(a, MoveTarget.targetBearing);
}

// Holds the pitch until the timer runs out; then the next phase starts with
// a timer of its own.
void PitchHoldSimpleThen(AirItem& a, std::uint16_t pitch, std::uint16_t timer, std::uint8_t phase) {
  // The hold is still flown in the step that runs the timer out; the new phase begins with the
  // next step.
  PitchHoldSimple(a, pitch);
  if (TimerOut(a)) {
    SetMoveTimer(a, timer);
    a.SetPhase(phase);
  }
}

}  // namespace

void SetSimpleGroundSource(GroundUnderFn fn) { groundSource = fn ? fn : GroundHeightUnderItem; }

// The goal travels through MoveTarget.targetPitch and so overwrites the target's measured pitch. A
// routine that needs the measured value afterwards has to save it first, as DiveAndZoom does.
void ClimbTo(AirItem& a, std::uint16_t pitch) {
  MoveTarget.targetPitch = pitch;
  ClimbToward(a);
}

void RollToward(AirItem& a, std::int16_t roll) { a.Roll = Angle(a.Roll + RollRateLimit(a, roll)); }

// The error is present heading minus wanted heading, the opposite order to the pitch differences.
// Wrapping to 16 bits takes the short way round: from 1000 to 65000 the error is 1536, not -64000.
void TurnToHeadingSimple(AirItem& a, std::uint16_t heading) {
  a.wantBank = BankForHeadingError(a, Signed16(Angle(a.fmHeading - heading)));
  RollToward(a, a.wantBank);
}

bool TurnToHeadingSimpleWithin(AirItem& a, std::uint16_t heading, std::uint16_t tolerance) {
  TurnToHeadingSimple(a, heading);
  return HeadingWithin(a, heading, tolerance);
}

// The test comes after the climb step, so a goal reached by this step already counts in it.
bool ClimbToWithin(AirItem& a, std::uint16_t pitch, std::uint16_t tolerance) {
  ClimbTo(a, pitch);
  return PitchWithin(a, pitch, tolerance);
}

// Passing a difference instead of a goal sends the hold through the climb and bank limits of
// SimplePursuitControls, which a plain ClimbTo does not apply. The roll goes to a.wantBank, so the
// caller must have set that.
void PitchHoldSimple(AirItem& a, std::uint16_t pitch) {
  SimplePursuitControls(a, static_cast<std::int16_t>(pitch - a.fmPitch));
}

void SimplePursuitControls(AirItem& a, std::int16_t pitchDifference) {
  const std::int32_t d = pitchDifference;
  MoveTarget.targetPitch = Angle(a.fmPitch + d);
  // Past the angle-of-attack limit the goal becomes level flight and the function returns early,
  // so no roll step is made and a.wantBank stays as it was.
  if (std::abs(Signed16(a.aoa)) > ManoeuvreAoALimit) {
    MoveTarget.targetPitch = 0;
    ClimbToward(a);
    return;
  }
  // Only a wish for more climb is cancelled. With d at 0 or below the goal stands, so a steep
  // aircraft can still be brought down gradually.
  if (d >= 1 && Signed16(a.fmPitch) > kSteepClimb) MoveTarget.targetPitch = 0;
  ClimbToward(a);
  // The bank is judged on the path pitch the climb step has just moved.
  const std::int32_t fmPitch = Signed16(a.fmPitch);
  const std::int32_t bank = std::abs(static_cast<std::int32_t>(a.wantBank));
  if (fmPitch > kClimbBand && d >= 1 && bank > kBankBand) {
    // The steeper the climb the less bank, down to 20 degrees at 15 degrees up.
    std::int64_t limit = kBankBand;
    // At a path pitch of 1820 a bank of 8192 becomes 4551 * 911 / 2731 + 3641 = 5159, that is 45
    // degrees cut to about 28. The result is stored in a.wantBank, so a routine that does not set
    // the bank again sees it shrink further on the next step.
    if (fmPitch <= kClimbLimit)
      limit = static_cast<std::int64_t>(bank - kBankBand) * (kClimbLimit - fmPitch) / kClimbLimit + kBankBand;
    a.wantBank = static_cast<std::int16_t>(a.wantBank < 0 ? -limit : limit);
  }
  RollToward(a, a.wantBank);
}

// Without a target neither the climb nor the roll step is made, and the attitude stays as it is.
void PursueSimple(AirItem& a, std::int32_t limit) {
  if (!a.target) return;
  MeasureTarget(a);
  const std::int32_t point[3] = {a.target->X, a.target->Y, a.target->Z};
  PursuePointSimple(a, limit, point);
}

// MoveTarget must already describe the point, because the heading error and pitch goal are read
// from there. The coordinates passed in serve only the low-aim test, which uses the lead point
// instead when there is one.
void PursuePointSimple(AirItem& a, std::int32_t, const std::int32_t point[3]) {
  std::int32_t p[3] = {point[0], point[1], point[2]};
  std::int32_t error = Signed16(Angle(a.fmHeading - MoveTarget.targetBearing));
  const std::int32_t e = std::abs(error);
  // A target above that faces us within 70 degrees is not climbed after: the goal is cut to level.
  // This must precede d, which decides on the bank further down.
  if (TargetFacingUs(a, 12743) && Signed16(MoveTarget.targetPitch) > 0) MoveTarget.targetPitch = 0;
  const std::int32_t d = Signed16(Angle(MoveTarget.targetPitch - a.fmPitch));

  // Lead: close behind a target that is ahead, aim where it turns to.
  const AirItem* t = TargetAircraft(a);
  if (t && BehindTarget(a, 9102) && TargetAhead(a, 12743) && MoveTarget.targetRange < kLeadRange) {
    // The lead grows with the heading error: below 400 it is 0 and the aim stays on the target,
    // 4000 gives 10, and from 8000 on it stays at 20.
    const std::int64_t n = e / 400 < 20 ? e / 400 : 20;
    // The target's heading is carried on by its turn rate: with n at 10 and a turn rate of 364,
    // the point lies along a heading 364 units, or 2 degrees, further round.
    const std::uint16_t h = Angle(static_cast<std::int32_t>(n * t->turnRate / 10) + t->fmHeading);
    std::int16_t s = 0, c = 0;
    Maths.SinCosFine(h, s, c);
    p[0] = static_cast<std::int32_t>(t->X + n * t->speed * s / 32768);
    p[1] = static_cast<std::int32_t>(t->Y + n * t->velocityY);
    p[2] = static_cast<std::int32_t>(t->Z + n * t->speed * c / 32768);
    // Measuring again replaces the bearing and pitch, so the error below and the final pitch goal
    // follow the lead point. d keeps the pitch difference to the target itself.
    RangeBearingToPoint(a, p[0], p[1], p[2]);
    error = Signed16(Angle(a.fmHeading - MoveTarget.targetBearing));
  }

  // The bank of the previous step, kept for comparison with the newly wanted one.
  const std::int32_t b = a.wantBank;
  std::int32_t bank = BankForHeadingError(a, error);
  // Climbing toward a target not facing us: the bank opens no further.
  if (d > 364 && !TargetFacingUs(a, kBankBand) && std::abs(bank) >= std::abs(b) &&
      (std::abs(b) < 64 || std::abs(b) > 3705)) {
    // With an old bank of 5000 and a new one of 9000 the result is 4936: the bank closes by 64 a
    // step instead of opening. The sign is that of the new bank.
    const std::int32_t m = std::abs(b) - 64;
    bank = bank < 0 ? -m : m;
  }
  // A descending turn past the vertical.
  if (d < -1820 && std::abs(bank) > 13652) bank = bank < 0 ? -19115 : 19115;
  a.wantBank = static_cast<std::int16_t>(bank);

  // An aim low over the ground: climb away at full throttle.
  if (p[1] < kLowAim && HeightAboveGround(a) < kGroundClearance) {
    // SetThrottle is used here because SetThrottleSimple would stop at 80. The early return also
    // skips the pursuit controls, so the wings are levelled although a.wantBank still holds the
    // pursuit's bank.
    SetThrottle(a, kFullThrottle);
    ClimbTo(a, kAvoidClimb);
    RollToward(a, 0);
    return;
  }
  SimplePursuitControls(a, static_cast<std::int16_t>(MoveTarget.targetPitch - a.fmPitch));
}

// The value -100 opens a closed throttle and -1 closes a full one; a setting in between, such as
// 50, is left alone by both. The cap at the end runs in each case, so a 100 left by SetThrottle
// also comes down to 80.
void SetThrottleSimple(AirItem& a, int value) {
  if (value == -100) {
    if (a.throttle == 0) a.throttle = kSimpleFullThrottle;
  } else if (value == -1) {
    if (a.throttle == kSimpleFullThrottle) a.throttle = 0;
  } else {
    a.throttle = static_cast<std::int16_t>(value);
  }
  if (a.throttle > kSimpleFullThrottle) a.throttle = kSimpleFullThrottle;
}

void SimpleSpeed(AirItem& a) {
  const AircraftType& t = *a.type;
  // Above 10 the throttle setting makes no difference: both 11 and 80 ask for seven eighths of the
  // top level speed.
  std::int32_t demand = a.throttle <= 10 ? kIdleDemand : t.maxLevelSpeed * 7 / 8;
  // The pitch is unsigned here, so a nose-down path counts as large: -1 reads as 65535. The demand
  // computed below replaces the one from the throttle, even when that was closed.
  if (a.fmPitch > 16384) {
    // Diving, or past the vertical: between climb and top speed by the pitch.
    const std::int32_t climbPitch = t.climbPitch;
    const std::int32_t span = static_cast<std::int32_t>(t.maxLevelSpeed) - t.climbSpeed;
    demand = t.climbSpeed;
    // A climb pitch of 0 would divide by zero, so the demand then stays at climb speed. Otherwise
    // an Item pitch equal to the climb pitch gives climb speed, level gives top speed, and each
    // further climb pitch nose down adds the same span again.
    if (climbPitch != 0)
      demand += static_cast<std::int32_t>(static_cast<std::int64_t>(span) * Signed16(Angle(climbPitch - a.Pitch)) /
                                          climbPitch);
  }
  SetSpeedWithPitch(a, demand);
  // Near the target a closed throttle applies its demand twice in one step. The range is the last
  // one measured, which need not be the target's if the routine measured another point.
  if (demand == kIdleDemand && MoveTarget.targetRange < kSlowRange) SetSpeedWithPitch(a, demand);
}

void SimplifiedMotion(AirItem& a) {
  // The order matters: the heading and speed are updated before the velocity is formed, and the
  // move comes after it. Moving earlier would use the last step's velocity.
  a.Heading = Angle(a.Heading + TurnRateFromBank(a));
  SimpleSpeed(a);
  VelocityFromHeading(a);
  MoveAndCollide(a);
  UpdateFlightState(a);
}

namespace simplepath {

void LookRound(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottleSimple(a, kFullThrottle);
      SetMoveTimer(a, 6000);
      a.wantBank = RandomSide(8192);
      a.SetPhase(1);
      [[fallthrough]];
    default:
      // The climb stops above the type's combat ceiling; the turn goes on level at the bank drawn
      // in phase 0.
      PitchHoldSimple(a, a.Y > a.type->combatCeiling ? 0 : kHoldClimb);
      if (TimerOut(a)) Become(a, MANOEUVRE_TOPCOVER);
      break;
  }
}

void TopCover(AirItem& a) {
  const bool first = a.slot == 0;
  switch (a.Phase()) {
    case 0:
      SetThrottleSimple(a, kFullThrottle);
      SetMoveTimer(a, 6000);
      a.wantBank = static_cast<std::int16_t>((Maths.RandomNext() & 0x8000) ? 5462 : -5461);
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
      PitchHoldSimpleThen(a, kHoldClimb, 6000, 2);
      break;
    case 2:
      if (!first) {
        // A wingman climbs or levels off by its group leader, for ever.
        const bool below = a.groupLeader && a.Y < a.groupLeader->Y;
        PitchHoldSimple(a, below ? 0 : kHoldClimb);
        break;
      }
      // Only slot 0 gets this far and so reaches phase 3, which means the regroup test and its
      // message come from one aircraft of the group.
      PitchHoldSimple(a, 0);
      if (TimerOut(a)) a.SetPhase(3);
      break;
    default:
      PitchHoldSimple(a, 0);
      if (GroupNearby(a)) {
        EndGroupCombat(a);
        QueueMessage(ThePersons.messages, kRegroupMessageKind, TEXT_SQUADRONREGROUPED, nullptr);
      } else {
        // The group is not together yet: the leader circles level for another 6000 before testing
        // again.
        SetMoveTimer(a, 6000);
        a.SetPhase(2);
      }
      break;
  }
}

// Goals lie 120 degrees away but count as reached within 100, so a leg ends after a turn of about
// 20 degrees.
void Scissors(AirItem& a) { ScissorLegs(a, 364, 21845, 21845, 18204); }

// Starts 15 degrees to one side, then swings in legs of 30 degrees, each flown to within 5, with
// the path held level.
void MildScissors(AirItem& a) { ScissorLegs(a, 0, -2731, 5461, 909); }

void TurningFight(AirItem& a) {
  if (a.Phase() == 0) {
    SetThrottleSimple(a, kSimpleFullThrottle);
    SetMoveTimer(a, 1500);
    a.SetPhase(1);
    // The first step only sets up; the pursuit begins with the next one.
    return;
  }
  if (TimerOut(a)) Done(a);
  PursueSimple(a, kPursuitLimit);
}

void Splits(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      // Half a turn of roll, so the aircraft goes onto its back before it pulls down.
      a.wantBank = static_cast<std::int16_t>(-32768);
      SetThrottleSimple(a, kFullThrottle);
      a.elevator = 0;
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      RollToward(a, a.wantBank);
      const std::int32_t rollError = std::abs(Signed16(Angle(a.wantBank - a.fmRoll)));
      // Rolled far enough means within 10 degrees of inverted. The roll also ends when the path is
      // past vertical or steeper than 60 degrees down, as 54613 is -10923 signed.
      if (rollError < 1820 || (a.fmPitch > 16384 && a.fmPitch < 54613)) {
        SetThrottleSimple(a, 0);
        // SteerToPitch damps against this stored error, so it is cleared here.
        a.pitchErr = 0;
        SetMoveTimer(a, 1500);
        a.SetPhase(2);
      }
      break;
    }
    default: {
      ClimbTo(a, Angle(-14564));
      const bool out = TimerOut(a);
      // The goal of 80 degrees down lies inside the accepted band, which begins at 70 degrees
      // down, so the manoeuvre can end before the goal itself is reached.
      if (PitchWithin(a, Angle(-16384), 3641) || out) {
        SetThrottleSimple(a, kSimpleFullThrottle);
        Done(a);
      }
      break;
    }
  }
}

void ZoomAndDrop(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      a.wantBank = 0;
      SetThrottleSimple(a, 0);
      SetMoveTimer(a, 500);
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      RollToward(a, a.wantBank);
      const bool out = TimerOut(a);
      // Wings within 20 degrees of level are enough to start the zoom; the timer starts it anyway
      // if the roll takes too long.
      if (std::abs(Signed16(a.Roll)) < kBankBand || out) {
        SetMoveTimer(a, 500);
        a.SetPhase(2);
      }
      break;
    }
    case 2: {
      // The zoom climbs at twice the rate.
      ClimbTo(a, 12743);
      // ClimbToWithin makes a climb step of its own, the second in this phase. Going through
      // ClimbTo also avoids the 15 degree limit of SimplePursuitControls, which would not allow
      // this 70 degree goal.
      const bool within = ClimbToWithin(a, 12743, 1820);
      const bool out = TimerOut(a);
      if (within || out) {
        a.SetPhase(3);
        SetThrottleSimple(a, kSimpleFullThrottle);
      }
      break;
    }
    default:
      // The drop has no timer: it ends once the path is within 10 degrees of 45 degrees down.
      if (ClimbToWithin(a, Angle(-8192), 1820)) Done(a);
      break;
  }
}

void StraightAndLevel(AirItem& a) {
  const bool high = a.Y > kLowFight;
  switch (a.Phase()) {
    case 0:
      SetMoveTimer(a, 2000);
      SetThrottleSimple(a, kSimpleFullThrottle);
      a.wantBank = 0;
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
      // Low down the aircraft climbs at 4 degrees while it is still rolling level, and at 10
      // degrees once the roll is within about 2 degrees.
      ClimbTo(a, high ? 0 : 728);
      RollToward(a, a.wantBank);
      if (std::abs(Signed16(Angle(a.wantBank - a.fmRoll))) <= 363) a.SetPhase(2);
      break;
    default:
      ClimbTo(a, high ? 0 : 1820);
      RollToward(a, a.wantBank);
      break;
  }
  // Tested after the switch, so the 2000 set in phase 0 covers both phases together.
  if (TimerOut(a)) Done(a);
}

void SpinOut(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      // A setting of 1 is stored as it is, and SimpleSpeed treats anything up to 10 as a closed
      // throttle.
      SetThrottleSimple(a, 1);
      SetMoveTimer(a, 600);
      a.wantBank = 8192;
      // The rudder kicks to the side the aircraft was turning, as in the
      // accidental spin.
      a.rudder = static_cast<std::int16_t>(a.turnRate <= 0 ? -32767 : 32767);
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
      ClimbTo(a, SpinPitch(a, -10012));
      RollToward(a, a.wantBank);
      if (TimerOut(a)) {
        // The recovery: rudder centred, wings level and a shallower dive of 20 degrees, or the
        // gentle climb if the ground is near.
        a.wantBank = 0;
        a.rudder = 0;
        SetMoveTimer(a, 400);
        a.SetPhase(2);
      }
      break;
    default:
      ClimbTo(a, SpinPitch(a, -3641));
      RollToward(a, a.wantBank);
      if (TimerOut(a)) {
        Done(a);
        SetThrottleSimple(a, kSimpleFullThrottle);
      }
      break;
  }
}

void DiveForHome(AirItem& a) {
  if (a.Phase() != 0) return;
  // Read before HomeBearing replaces it with the range to home.
  const std::int32_t range = MoveTarget.targetRange;
  if (a.Y > kLowFight) {
    ClimbTo(a, Angle(-3641));
    const std::uint16_t bearing = HomeBearing(a);
    const std::int32_t homeRange = a.home ? MoveTarget.targetRange : range;
    TurnToHeadingSimple(a, bearing);
    if (homeRange < kHomeNear) Done(a);
  } else {
    ClimbTo(a, 0);
    if (range < kHomeNear) Done(a);
  }
  if (range > kHomeNear) Done(a);
}

void GoHome(AirItem& a) {
  // The target's range, saved because homeHeading measures home and overwrites it. The tests
  // against kClose and kHomeFar below mean the target, not home.
  const std::int32_t range = MoveTarget.targetRange;
  // Weaving while the target is close behind a skilled pilot; the test is
  // on the bearing to home just measured.
  auto homeHeading = [&](std::int32_t weave) {
    const std::uint16_t bearing = HomeBearing(a);
    const bool weaving = TargetBehind(a, 1820) && range < kWeaveRange && a.Skill() > 5;
    return Angle(bearing + (weaving ? weave : 0));
  };
  switch (a.Phase()) {
    case 0:
      SetThrottleSimple(a, kFullThrottle);
      SetMoveTimer(a, 1000);
      a.wantHeading = homeHeading(3641);
      a.SetPhase(1);
      break;
    default: {
      // Phase 1 weaves one way, phase 2 the other.
      const bool first = a.Phase() == 1;
      if (TimerOut(a)) {
        SetMoveTimer(a, 500);
        // Home is measured again only when a leg ends; between legs the stored heading is flown.
        // Without weaving both legs point straight at home.
        a.wantHeading = homeHeading(first ? -3641 : 3641);
        a.SetPhase(first ? 2 : 1);
      }
      if (range < kClose) Done(a);
      break;
    }
  }
  ClimbTo(a, 0);
  TurnToHeadingSimple(a, a.wantHeading);
  if (range > kHomeFar) Done(a);
}

void MoveAway(AirItem& a) {
  // The opposite of the target's bearing, worked out afresh on each step, so the escape heading
  // follows the target as it moves.
  const std::uint16_t away = Angle(MoveTarget.targetBearing - 32768);
  switch (a.Phase()) {
    case 0:
      SetThrottleSimple(a, kFullThrottle);
      SetMoveTimer(a, 2000);
      a.SetPhase(1);
      break;
    case 1:
      if (TimerOut(a)) Done(a);
      ClimbTo(a, 0);
      TurnToHeadingSimple(a, away);
      // Once within 5 degrees of the escape heading a new timer of 1500 starts, now with a climb
      // of 4 degrees.
      if (HeadingWithin(a, away, 908)) {
        SetMoveTimer(a, 1500);
        a.SetPhase(2);
      }
      break;
    default:
      TurnToHeadingSimple(a, away);
      ClimbTo(a, 728);
      if (TimerOut(a)) Done(a);
      break;
  }
}

void LowGYoYo(AirItem& a) {
  // The lead turn: a small heading error is taken a quarter larger.
  auto leadTurn = [&a] {
    std::int32_t e = Signed16(Angle(a.fmHeading - MoveTarget.targetBearing));
    // An error of 4000 is steered as 5000. Beyond 8191, about 45 degrees, the error is used as it
    // stands.
    if (std::abs(e) <= 8191) e = e * 5 / 4;
    a.wantBank = BankForHeadingError(a, e);
    RollToward(a, a.wantBank);
  };
  switch (a.Phase()) {
    case 0:
      SetMoveTimer(a, 1000);
      SetThrottleSimple(a, kFullThrottle);
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      leadTurn();
      // The wide tolerance means any path between about 5 and 35 degrees down ends the dive.
      const bool within = ClimbToWithin(a, Angle(-3641), 2731);
      const bool out = TimerOut(a);
      if (within || out) {
        SetMoveTimer(a, 500);
        a.SetPhase(2);
      }
      break;
    }
    default:
      // No pitch goal is set in this phase; only the turn goes on until the timer ends it.
      leadTurn();
      if (TimerOut(a)) Done(a);
      break;
  }
}

void VerticalLoop(AirItem& a) {
  if (a.Phase() == 0) {
    SetMoveTimer(a, 1000);
    // Through SetThrottle, so the throttle really stands at 100 here. The manoeuvre itself is a
    // climbing turn: 7 degrees up with 45 degrees of bank, which the pitch hold reduces once the
    // path is steeper than 5 degrees.
    SetThrottle(a, kFullThrottle);
    a.wantBank = RandomSide(8192);
    a.SetPhase(1);
  }
  PitchHoldSimple(a, kHoldClimb);
  if (TimerOut(a)) Done(a);
}

void ImmelmannTurn(AirItem& a) {
  // No timer of its own: it climbs for what the manoeuvre before it left.
  if (a.Phase() == 0) {
    SetThrottleSimple(a, kFullThrottle);
    a.SetPhase(1);
  }
  // a.wantBank is not set here either, so the climb turns with the bank of the manoeuvre before.
  PitchHoldSimple(a, kHoldClimb);
  if (TimerOut(a)) Done(a);
}

void HeadOnOffset(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottleSimple(a, kFullThrottle);
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      if (!(TargetAhead(a, 2731) && TargetFacingUs(a, 2731))) {
        Done(a);
        break;
      }
      const std::int32_t range = MoveTarget.targetRange;
      const std::uint16_t bearing = MoveTarget.targetBearing;
      ClimbTo(a, MoveTarget.targetPitch);
      TurnToHeadingSimple(a, bearing);
      // Less skilled pilots with morale under 120 break off at 15000, the others hold on until
      // 8000.
      if ((range < kClose && a.Skill() <= 8 && a.morale < 120) || range < kHeadOnNear) {
        // Breaks away towards a heading 120 degrees round; phase 2 keeps to it until the target is
        // no longer within 85 degrees ahead.
        a.wantHeading = Angle(a.fmHeading + 21845);
        a.SetPhase(2);
      }
      break;
    }
    case 2:
      ClimbToward(a);
      TurnToHeadingSimple(a, a.wantHeading);
      if (!TargetAhead(a, 15474)) {
        SetMoveTimer(a, 1000);
        a.SetPhase(3);
      }
      break;
    default:
      PursueSimple(a, kClosePursuitLimit);
      if (TimerOut(a)) Done(a);
      break;
  }
}

void StayWithPrey(AirItem& a) {
  if (a.Phase() == 0) {
    SetThrottleSimple(a, kFullThrottle);
    SetMoveTimer(a, 1500);
    a.SetPhase(1);
  }
  // The height floor ends the chase as well as the timer; the pursuit step below is still flown.
  if (TimerOut(a) || a.Y < kPreyFloor) Done(a);
  PursueSimple(a, kClosePursuitLimit);
}

void DiveAndZoom(AirItem& a) {
  // What the step measured of the target before this routine.
  const std::int32_t range = MoveTarget.targetRange;
  // Saved because the dive writes its own goal over it. As an unsigned angle, a target level or
  // above reads below 16384 and ends the attack, while 30 degrees down reads 60075.
  const std::uint16_t pitch = MoveTarget.targetPitch;
  switch (a.Phase()) {
    case 0:
      SetThrottleSimple(a, kFullThrottle);
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      const MobileItem* t = TargetMover(a);
      const std::int32_t targetSpeed = t ? t->speed : 0;
      // Against a target at 400 the lead dive needs at least 100 more speed. A target that does
      // not move counts as 0, which also selects the lead dive.
      if (a.speed - targetSpeed < targetSpeed / 4)
        DiveAtTargetSimple(a);
      else
        DiveAtLeadPointSimple(a);
      if (range < kDiveNear) {
        SetMoveTimer(a, 2000);
        a.SetPhase(2);
      }
      if (pitch < 16384) Done(a);
      break;
    }
    case 2:
      PursueSimple(a, kPursuitLimit);
      if (TimerOut(a)) Done(a);
      // The bearing is the one PursueSimple left, so when it led the target the guns are judged
      // against the lead point.
      if (a.Skill() < 9 && HeadingWithin(a, MoveTarget.targetBearing, 909)) FireGuns(a);
      if (range < kZoomRange) {
        SetMoveTimer(a, 500);
        a.wantBank = RandomSide(8192);
        a.SetPhase(3);
      }
      break;
    case 3:
      PitchHoldSimpleThen(a, kHoldClimb, 1000, 4);
      break;
    default: {
      PitchHoldSimple(a, kHoldClimb);
      MeasureTarget(a);
      const bool out = TimerOut(a);
      // Turns back as soon as the target is within 45 degrees of the nose, or when the timer ends;
      // hence the fresh measurement above.
      if (HeadingWithin(a, MoveTarget.targetBearing, 8192) || out) Done(a);
      break;
    }
  }
}

void ClimbForHome(AirItem& a) {
  const std::int32_t range = MoveTarget.targetRange;
  if (a.Phase() == 0) {
    SetThrottleSimple(a, kFullThrottle);
    SetMoveTimer(a, 1000);
    // The heading home is taken once and not corrected later, unlike GoHome, which renews it with
    // each leg.
    a.wantHeading = HomeBearing(a);
    a.SetPhase(1);
  }
  if (range < kClose || range > kClimbHomeFar) Done(a);
  ClimbTo(a, 1820);
  TurnToHeadingSimple(a, a.wantHeading);
}

void StraightDive(AirItem& a) {
  if (a.Phase() == 0) {
    SetMoveTimer(a, 2000);
    // SetThrottleSimple stores this 90 as 80.
    SetThrottleSimple(a, 90);
    a.SetPhase(1);
  }
  RollToward(a, 0);
  ClimbTo(a, Angle(-3641));
  const bool out = TimerOut(a);
  if (a.Y < kDiveFloor || out) Done(a);
}

void StandOnTail(AirItem& a) {
  if (a.Phase() == 0) {
    SetThrottleSimple(a, kFullThrottle);
    SetMoveTimer(a, 800);
    a.SetPhase(1);
  }
  // Leaves the lead point's pitch and bearing in MoveTarget. The turn reads the bearing, and
  // ClimbToward below takes the pitch directly as its goal.
  MeasureLeadPoint(a);
  TurnToHeadingSimple(a, MoveTarget.targetBearing);
  if (a.speed >= kTailStandSpeed) {
    // Judged before the climb step: the guns fire only if the nose was already at or above the
    // lead point's pitch.
    const bool below = Signed16(a.fmPitch) < Signed16(MoveTarget.targetPitch);
    ClimbToward(a);
    if (!below) FireGuns(a);
  } else {
    Done(a);
  }
  if (TimerOut(a)) Done(a);
}

void ShootToFrighten(AirItem& a) {
  if (a.Phase() == 0) {
    SetThrottleSimple(a, kFullThrottle);
    SetMoveTimer(a, 200);
    a.SetPhase(1);
  }
  // The change of manoeuvre does not cut this step short: the aircraft still pursues and fires.
  // The fire needs no aim, as there is no heading test.
  if (TimerOut(a)) Become(a, MANOEUVRE_TURNINGFIGHT);
  PursueSimple(a, kPursuitLimit);
  FireGuns(a);
}

void GainHeight(AirItem& a) {
  if (a.Phase() == 0) {
    const AirItem* t = TargetAircraft(a);
    // No climb when the target already has this aircraft as its attacker, or above the combat
    // ceiling. The turning fight then starts in this same step, and the return keeps the climb's
    // timer and throttle from being set over it.
    if ((t && t->attacker == &a) || a.Y > a.type->combatCeiling) {
      a.SetManoeuvreKind(MANOEUVRE_TURNINGFIGHT);
      TurningFight(a);
      return;
    }
    SetMoveTimer(a, 2000);
    SetThrottleSimple(a, kFullThrottle);
    // Banks 20 degrees to the side given by the present turn rate; a rate of 0 takes the negative
    // side.
    a.wantBank = static_cast<std::int16_t>(a.turnRate < 1 ? -3641 : 3641);
    a.SetPhase(1);
  }
  ClimbTo(a, 1820);
  RollToward(a, a.wantBank);
  if (TimerOut(a)) Done(a);
}

}  // namespace simplepath
