// Ground contact of an aircraft flown by physics.
#include "movecode/flyground.h"

#include <cstdlib>
#include <limits>

#include "3d/animsetup.h"
#include "3d/ground.h"
#include "3d/shapes.h"
#include "3d/viewsel.h"
#include "ai/messages.h"
#include "ai/reactions.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "hardware/miles.h"
#include "movecode/flyforces.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/stepmath.h"
#include "movecode/transients.h"

namespace {

// ClearDestroyed clears these five bits, so the level falls to zero and the upper three bits of
// the status byte stay as they were.
constexpr std::uint16_t kUndamagedMask = 0x1F;       // damage level bits of the status byte
constexpr std::uint8_t kDamageFromShapeMask = 0x7F;  // damage level and the class pair above it
constexpr std::uint8_t kMovecodeRespawnClimb = 8;
constexpr std::uint8_t kMovecodeGroundRoll = 12;
constexpr std::uint8_t kMovecodeTumble = 13;
constexpr std::uint8_t kMovecodeHalted = 1;
constexpr int kViewEffectBump = 3;
constexpr int kViewEffectCrashLanding = 5;
constexpr int kCrashViewNoseIn = 0;
constexpr int kCrashViewWreck = 1;
constexpr int kCrashViewLanded = 2;
constexpr int kDeathGround = 11;
constexpr int kDeathBurnt = 12;
constexpr int kDeathExploded = 14;
constexpr int kDeathWreck = 8;
constexpr std::uint32_t kPartDestroyed = 3;
constexpr std::uint32_t kPartDamaged = 2;

// A shape without a header counts as damage 0.
std::uint16_t HeaderDamage(std::uint16_t shape) {
  const ShapeHeader* header = GetShapeHeader(shape);
  return header ? header->damage : 0;
}
// Every ground query of this code goes through this one shared set. The entries are called without
// a null test, so each must hold a function.
FlightGroundSources sources{LandscapeContact, SettleOnGround, GroundHeightUnderItem, HeaderDamage};

// A rotation rate the ground gives, within the rates any step allows.
std::int16_t ClampRate(std::int64_t v) {
  // The input is 64 bits wide so that a large sum can be limited before it is narrowed; the limit
  // itself fits 16 bits.
  if (v > RATE_LIMIT) return RATE_LIMIT;
  if (v < -RATE_LIMIT) return -RATE_LIMIT;
  return static_cast<std::int16_t>(v);
}

bool IsOwn(const FlightModel& model, const AirItem& a) { return model.aircraft == &a; }

// The average of the two velocities, rounded toward zero, over the step.
std::int32_t StepDisplacement(std::int16_t last, std::int16_t now) {
  // Both divisions drop the fraction: velocities of 3 and 4 average to 3, and with a Dt() of 2 the
  // displacement is 6 / 10 = 0. Slow motion can therefore vanish, which PlayerGroundContact makes
  // up for when climbing.
  const std::int32_t average = (static_cast<std::int32_t>(last) + now) / 2;
  return average * Dt() / 10;
}

std::uint32_t PartLevel(const AirItem& a, int bit) { return (PartDamageWord(a) >> bit) & 3; }
// Raises a part's two-bit level to at least the given one, through the
// damage routine (the model's own aircraft's blows go out to the other
// machines of a multiplayer game).
void DamagePart(const FlightModel& model, AirItem& a, int bit, std::uint32_t level) {
  FlightPartDamage(a, bit, static_cast<int>(level), model.aircraft == &a);
}

void Claim(std::int8_t code) { AddToTally(NewScoreTally(ThePersons), 0, code); }

// Only the flag and the level in the status byte go; the part damage word keeps what DamagePart
// wrote.
void ClearDestroyed(AirItem& a) {
  a.uidWord = static_cast<std::uint16_t>(a.uidWord & ~ITEM_DESTROYED);
  a.statusByte = static_cast<std::uint8_t>(a.statusByte & ~kUndamagedMask);
}

// A loss in a multiplayer game: the own aircraft's end of the mission and the
// kill message the other players receive.
void ReportLoss(FlightModel& model, AirItem& a, int deathType) {
  if (!Session.multiplayer || !IsOwn(model, a)) return;
  MissionEndState = END_LOST;
  SendKillMessage(a, END_LOST, deathType, nullptr, -1);
}

// The least |dX| + |dZ| to an item of a band; unbounded when it has none.
std::int64_t NearestOfBand(const AirItem& a, std::uint16_t first) {
  // Starting at the maximum lets a band without items lose every comparison in LandingSiteFlags.
  // The differences are taken in 64 bits because two far apart 32-bit coordinates could overflow.
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (std::uint16_t uid = first; uid < first + FIELD_BAND_SIZE; ++uid) {
    const Item* item = ItemFromUID(uid);
    if (!item) continue;
    const std::int64_t d =
        std::llabs(static_cast<std::int64_t>(item->X) - a.X) + std::llabs(static_cast<std::int64_t>(item->Z) - a.Z);
    if (d < best) best = d;
  }
  return best;
}

// Moves a rate by dt toward 0 without passing it.
std::int16_t Damp(std::int16_t rate) {
  const std::int32_t d = Dt();
  // With a Dt() of 8, a rate of -50 becomes -42 and a rate of 5 stops at 0 instead of turning into
  // -3.
  if (rate < 0) return static_cast<std::int16_t>(rate + d > 0 ? 0 : rate + d);
  return static_cast<std::int16_t>(rate - d < 0 ? 0 : rate - d);
}

// Judges a landing once the aircraft stands still, at most once per REST_CHECK_INTERVAL and not
// within the first one of the game. An aircraft that stays at rest is judged, and its claim
// entered, again after each interval.
void AtRestCheck(FlightModel& model, AirItem& a) {
  const std::int64_t now = Clock.gameTime;
  if (a.speed != 0 || now <= REST_CHECK_INTERVAL || now - model.restCheckTime <= REST_CHECK_INTERVAL) return;
  model.restCheckTime = static_cast<std::int32_t>(now);
  // Without a home point there is no home to have landed at.
  bool home = false;
  if (a.home) {
    // The range is left in the shared MoveTarget, so it has to be read before another bearing is
    // taken.
    RangeBearingToPoint(a, a.home->X, a.home->Y, a.home->Z);
    home = MoveTarget.targetRange < HOME_LANDING_RANGE;
  }
  MissionEndState = home ? END_LANDED_HOME : END_LANDED_AWAY;
  Claim(home ? CLAIM_LANDED_HOME : CLAIM_LANDED_AWAY);
  LandingSiteFlags(model, a);
}

// One step of the own aircraft on the ground while moveTimer runs. Above ROLLING_SPEED the rates
// stay alive and GroundAttitude only bounds the attitude; at or below it the rates die away and
// the tail comes down.
void Rolling(FlightModel& model, AirItem& a, std::uint16_t slopePitch, std::uint16_t slopeRoll) {
  AtRestCheck(model, a);
  if (PartLevel(a, PART_UNDERCARRIAGE) == kPartDestroyed && MoveWorld) LaunchPuff(Transients, a, *MoveWorld, 0);
  Sound.UpdateSpeedSample(SAMPLE_ROLLING, &a, a.speed);
  // Renewed on every step of contact and counted down by PlayerGroundContact in the air, so a
  // short hop resumes the roll instead of being judged as a new touchdown.
  a.moveTimer = ROLLING_HOLD;
  a.fmHeading = a.Heading;
  a.fmRoll = a.bankAngle = slopeRoll;
  a.rollRateAverage = 0;
  if (a.speed > ROLLING_SPEED) {
    GroundAttitude(model, a, slopeRoll, slopePitch);
    return;
  }
  a.rollRate = Damp(a.rollRate);
  a.yawRate = Damp(a.yawRate);
  a.pitchRate = Damp(a.pitchRate);
  // The tail sinks onto its skid and rests there.
  const std::int32_t tailDown = Signed16(static_cast<std::uint16_t>(slopePitch + a.type->tailDownAngle));
  // The signed view lets a nose below the horizon (0xFFF0 is -16) compare correctly. From a pitch
  // of 100 with a Dt() of 10 the target is 180, but a tailDown of 150 holds it to 150.
  const std::int32_t raised = Signed16(a.Pitch) + 8 * Dt();
  a.Pitch = static_cast<std::uint16_t>(raised < tailDown ? raised : tailDown);
  // Nor does the nose go below the slope: the aircraft stands on its wheels.
  if (Signed16(static_cast<std::uint16_t>(a.Pitch - slopePitch)) < 0) a.Pitch = slopePitch;
  a.fmPitch = slopePitch;
}

// First contact on the wheels. Too much speed with ground crashes enabled wrecks the engine and
// undercarriage; otherwise the own aircraft starts its roll, while another aircraft loses its
// undercarriage and goes to the ground roll move code.
void OnWheels(FlightModel& model, AirItem& a, std::uint16_t slopePitch, std::uint16_t slopeRoll) {
  const bool own = IsOwn(model, a);
  if (own)
    Sound.UpdateSpeedSample(SAMPLE_ROLLING, &a, a.speed);
  else
    a.speed = OTHER_TOUCHDOWN_SPEED;
  if (a.speed > TOUCHDOWN_CRASH_SPEED && (RealismFor(model, a) & REALISM_GROUND_CRASHES)) {
    ReportLoss(model, a, kDeathGround);
    DamagePart(model, a, PART_ENGINE, kPartDestroyed);
    DamagePart(model, a, PART_UNDERCARRIAGE, kPartDestroyed);
    a.SetMoveCode(kMovecodeGroundRoll);
    // The view, the flight mode and the claims belong to the own aircraft alone.
    if (!own) return;
    SetViewEffect(kViewEffectCrashLanding);
    model.mode = FLIGHT_LOCKED;
    ClearDestroyed(a);
    SetCrashView(GameView, kCrashViewLanded, 0);
    Claim(CLAIM_CRASH_LANDING);
    LandingSiteFlags(model, a);
    return;
  }
  if (own) {
    // Must be set before TrackBearing, which renews slipAngle only while moveTimer is nonzero. It
    // also sends the following contacts to Rolling.
    a.moveTimer = TOUCHDOWN_HOLD;
    ClearDestroyed(a);
    SetViewEffect(kViewEffectBump);
    TrackBearing(model, a);
    const std::int64_t s = Signed16(a.slipAngle);
    // The kick grows with the cube of the slip and opposes it: a slip of 512 gives -512, one of 64
    // gives -1, and anything smaller gives 0. The product can pass 32 bits, hence the 64-bit slip
    // and the clamp.
    a.yawRate = ClampRate(a.yawRate + ((s * s) / 512 * -s) / 512);
    GroundAttitude(model, a, slopeRoll, slopePitch);
    return;
  }
  ReportLoss(model, a, kDeathGround);
  DamagePart(model, a, PART_UNDERCARRIAGE, kPartDestroyed);
  a.SetMoveCode(kMovecodeGroundRoll);
}

// Kind 2 is the left wing and kind 3 the right. A steep bank against the slope tears the wing off
// and sends the aircraft tumbling; a shallower one damages it and swings the nose.
void Wingtip(FlightModel& model, AirItem& a, int kind, std::uint16_t slopePitch, std::uint16_t slopeRoll) {
  const bool own = IsOwn(model, a);
  const int part = kind == 2 ? PART_LEFT_WING : PART_RIGHT_WING;
  // The difference wraps as a signed angle, so a roll of 0x0100 over a slope of 0xFF00 is 0x0200.
  // Another aircraft is given a quarter turn in place of its real bank.
  const std::int32_t h = own ? Signed16(static_cast<std::uint16_t>(a.Roll - slopeRoll)) : 0x4000;
  if (std::abs(h) >= WINGTIP_TEAR) {
    ReportLoss(model, a, kDeathGround);
    DamagePart(model, a, part, kPartDestroyed);
    a.SetMoveCode(kMovecodeTumble);
    if (!own) return;
    SetViewEffect(kViewEffectBump);
    model.mode = FLIGHT_LOCKED;
    Claim(CLAIM_CRASH);
    SetCrashView(GameView, kCrashViewWreck, 0);
    LandingSiteFlags(model, a);
    return;
  }
  DamagePart(model, a, part, kPartDamaged);
  // A bank of 3200 changes the yaw rate by 100, downward for the left wing and upward for the
  // right.
  const std::int32_t swing = std::abs(h) / 32;
  a.yawRate = ClampRate(kind == 2 ? a.yawRate - swing : a.yawRate + swing);
  GroundAttitude(model, a, slopeRoll, slopePitch);
  if (own) Claim(CLAIM_WINGTIP_SCRAPE);
}

// Ends the flight for any contact that is neither wheels nor wingtip: marks the item destroyed,
// damages every part, reports the loss if it is the own aircraft, and leaves a halted wreck lying
// on the slope.
void NoseIn(FlightModel& model, AirItem& a, std::uint16_t slopePitch, std::uint16_t slopeRoll) {
  const bool own = IsOwn(model, a);
  // An aircraft already destroyed keeps its status, and AircraftLost is not called a second time.
  if (!(a.uidWord & ITEM_DESTROYED)) {
    const std::uint8_t damage = static_cast<std::uint8_t>(sources.shapeDamage(a.shape) & kDamageFromShapeMask);
    // Bit 7 survives: a status of 0x85 with a shape damage of 0x23 becomes 0xA3.
    a.statusByte = static_cast<std::uint8_t>((a.statusByte & ~kDamageFromShapeMask) | damage);
    a.uidWord = static_cast<std::uint16_t>(a.uidWord | ITEM_DESTROYED);
    // The wreck leaves its flight: the wingmen stop following it.
    AircraftLost(a);
  }
  WriteDamageWord(a, PartDamageWord(a) | AIR_PART_DAMAGE_ALL);
  ResetAircraftAnim(&a);
  const std::int32_t ground = sources.heightUnder(a, slopePitch, slopeRoll);
  // Read before the shape is replaced below, since both the messages and the choice of wreck
  // depend on the old shape.
  const bool burns = a.shape == SHAPE_BURNING_AIRCRAFT;
  if (own) {
    SetViewEffect(kViewEffectBump);
    SetCrashView(GameView, kCrashViewNoseIn, 0);
    model.mode = FLIGHT_LOCKED;
    Sound.StopEngineSound();
    MissionEndState = END_LOST;
    if (Session.multiplayer) {
      SendKillMessage(a, END_LOST, kDeathGround, nullptr, -1);
      if (burns) {
        SendKillMessage(a, END_LOST, kDeathBurnt, nullptr, -1);
      } else {
        SendKillMessage(a, END_LOST, kDeathExploded, nullptr, -1);
        SendKillMessage(a, END_LOST, kDeathWreck, nullptr, -1);
      }
    }
    Claim(CLAIM_CRASH);
    LandingSiteFlags(model, a);
  }
  if (burns) {
    a.shape = SHAPE_BURNT_WRECK;
    if (MoveWorld) LaunchFire(Transients, a, *MoveWorld);
  } else {
    // The product shifted by 16 turns a draw below 0x10000 into an offset below
    // GROUND_EXPLOSION_SAMPLES.
    const int sample = SAMPLE_GROUND_EXPLOSION_FIRST + ((SimEffects.Next() * GROUND_EXPLOSION_SAMPLES) >> 16);
    Sound.PlaySampleAt(static_cast<FileNum>(sample), &a, GROUND_EXPLOSION_VOLUME);
    if (MoveWorld) LaunchExplosion(Transients, a, *MoveWorld);
    a.shape = SHAPE_WRECK_AIRCRAFT;
  }
  a.Pitch = slopePitch;
  a.Roll = slopeRoll;
  a.Y = ground;
  a.SetMoveCode(kMovecodeHalted);
}

}  // namespace

// Replaces the whole set: an entry left null goes back to the default rather than keeping an
// earlier replacement, so an empty set restores all the defaults.
void SetFlightGroundSources(const FlightGroundSources& s) {
  sources.contact = s.contact ? s.contact : LandscapeContact;
  sources.settle = s.settle ? s.settle : SettleOnGround;
  sources.heightUnder = s.heightUnder ? s.heightUnder : GroundHeightUnderItem;
  sources.shapeDamage = s.shapeDamage ? s.shapeDamage : HeaderDamage;
}

// Turns the step's velocities into a displacement, hands it to WindDrift, and then looks for
// contact. The kind found is 0 for none, 1 for wheels, 2 or 3 for a wingtip, and anything else for
// the nose.
void PlayerGroundContact(FlightModel& model, AirItem& a) {
  const std::int32_t dx = StepDisplacement(a.lastVelocityX, a.velocityX);
  std::int32_t dy = StepDisplacement(a.lastVelocityY, a.velocityY);
  const std::int32_t dz = StepDisplacement(a.lastVelocityZ, a.velocityZ);
  // A climb too slow to survive the rounding would never reach the dy >= 1 that releases the
  // aircraft from the ground, so it is given one unit.
  if (dy == 0 && a.velocityY > 0 && a.Y <= model.groundLevel) dy = 1;
  WindDrift(a, dx, dy, dz, model.groundLevel);
  if (Session.multiplayer && a.MoveCode() == kMovecodeRespawnClimb) return;

  const bool own = IsOwn(model, a);
  std::uint16_t slopePitch = 0, slopeRoll = 0;
  int kind = 0;
  // An aircraft already down is settled on the slope and stays on its wheels unless it climbs. The
  // search for a wingtip or nose contact runs only for one that was off the ground.
  if (a.contact & AIR_ON_GROUND) {
    sources.settle(a, slopePitch, slopeRoll);
    if (dy >= 1)
      a.contact = static_cast<std::uint8_t>(a.contact & ~AIR_ON_GROUND);
    else
      kind = 1;
  } else {
    kind = sources.contact(a, slopePitch, slopeRoll);
  }
  if (kind == 0) {
    if (own) {
      Sound.ReleaseSpeedSample();
      // The test keeps the unsigned timer from wrapping: 5 less a Dt() of 8 gives 0, not 65533.
      a.moveTimer = static_cast<std::uint16_t>(a.moveTimer > Dt() ? a.moveTimer - Dt() : 0);
    }
    return;
  }
  a.contact = static_cast<std::uint8_t>(a.contact | AIR_ON_GROUND);
  // Without ground crashes any contact counts as wheels, and the speed test in OnWheels is off by
  // the same flag.
  if (!(RealismFor(model, a) & REALISM_GROUND_CRASHES)) kind = 1;
  // Comes before the switch, so while the timer runs even a wingtip or nose contact is handled as
  // rolling.
  if (a.moveTimer != 0 && own) {
    Rolling(model, a, slopePitch, slopeRoll);
    return;
  }
  switch (kind) {
    case 1:
      OnWheels(model, a, slopePitch, slopeRoll);
      break;
    case 2:
    case 3:
      Wingtip(model, a, kind, slopePitch, slopeRoll);
      break;
    default:
      NoseIn(model, a, slopePitch, slopeRoll);
      break;
  }
}

void GroundAttitude(FlightModel&, AirItem& a, std::uint16_t slopeRoll, std::uint16_t slopePitch) {
  if (Signed16(a.fmPitch) < 0) a.fmPitch = slopePitch;
  // On its wheels the aircraft's attitude lies between the tail up (level
  // with the slope, on the main wheels) and the tail down on its skid. At
  // either stop the ground takes the rotation into it: a nose that dropped
  // below the slope rests there, tail up, rather than leaping back onto the
  // skid, and the rate that carried it there ends, so the roll does not
  // see-saw between the two stops.
  const std::int32_t above = Signed16(static_cast<std::uint16_t>(a.Pitch - slopePitch));
  // With a slope of 100 and a tailDownAngle of 2000, a pitch of 50 is raised to 100 and one of
  // 2300 lowered to 2100. Only a rate pushing further into the stop is cleared, so the aircraft
  // can still rotate away from it.
  if (above < 0) {
    a.Pitch = slopePitch;
    if (a.pitchRate < 0) a.pitchRate = 0;
  } else if (above > static_cast<std::int32_t>(a.type->tailDownAngle)) {
    a.Pitch = static_cast<std::uint16_t>(slopePitch + a.type->tailDownAngle);
    if (a.pitchRate > 0) a.pitchRate = 0;
  }
  // The signed difference levels the wings the short way round. With a Dt() of 8 a bank of 30 goes
  // to 22, 14, 6 and then exactly 0; the snap within one step prevents swinging about the slope.
  const std::int32_t e = Signed16(static_cast<std::uint16_t>(a.Roll - slopeRoll));
  if (std::abs(e) <= Dt())
    a.Roll = slopeRoll;
  else
    a.Roll = static_cast<std::uint16_t>(e > 0 ? a.Roll - Dt() : a.Roll + Dt());
}

// Adds the mission's wind to the velocity and stores the direction of the resulting track. While
// moveTimer runs with crosswind realism on, slipAngle becomes a quarter of the signed angle from
// the heading to that track, so 512 gives 128; otherwise it keeps its value.
void TrackBearing(FlightModel& model, AirItem& a) {
  const std::int32_t wx = MissionRec.I16(MR_WINDX);
  const std::int32_t wz = MissionRec.I16(MR_WINDZ);
  std::int32_t range = 0;
  std::uint16_t heading = 0, pitch = 0;
  Maths.RangeHeadingPitch(a.velocityX + wx, a.velocityY, a.velocityZ + wz, range, heading, pitch);
  model.airTrackHeading = static_cast<std::int16_t>(heading);
  model.airTrackPitch = static_cast<std::int16_t>(pitch);
  if (a.moveTimer != 0 && (RealismFor(model, a) & REALISM_CROSSWIND))
    a.slipAngle = static_cast<std::uint16_t>(Signed16(static_cast<std::uint16_t>(heading - a.Heading)) / 4);
}

// Side 1 owns band A, any other side band B. Landing close to an own field sets no flag.
void LandingSiteFlags(FlightModel&, AirItem& a) {
  const std::int64_t dA = NearestOfBand(a, FIELD_BAND_A);
  const std::int64_t dB = NearestOfBand(a, FIELD_BAND_B);
  const bool sideA = a.Side() == 1;
  const std::int64_t own = sideA ? dA : dB;
  const std::int64_t other = sideA ? dB : dA;
  if (own <= LANDING_NEAR_FIELD) return;
  // The enemy side needs a field of the enemy within LANDING_FAR_FIELD and no own field nearer; a
  // tie in that range counts as enemy. An enemy band without items is unbounded and so gives the
  // own side.
  SetOutcomeFlag(own < other || other > LANDING_FAR_FIELD ? OUTCOME_LANDED_OWN_SIDE : OUTCOME_LANDED_ENEMY_SIDE);
}
