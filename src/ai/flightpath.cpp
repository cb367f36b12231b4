// The manoeuvres of the flight-model path: each moves the control demands of
// a computer pilot and the flight model flies them. Beside them the pursuit
// that most attacks share, the dive, the gun attack with its bursts, and the
// group tests.
#include "ai/flightpath.h"

#include <cstdlib>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "3d/simlink.h"
#include "ai/aircraftlinks.h"
#include "ai/engage.h"
#include "ai/manoeuvre.h"
#include "ai/manoeuvresteps.h"
#include "ai/messages.h"
#include "ai/reactions.h"
#include "ai/routines.h"
#include "ai/simplepath.h"
#include "ai/steer.h"
#include "bfields/persons.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "hardware/miles.h"
#include "movecode/automove.h"
#include "movecode/flymodel.h"
#include "movecode/impacts.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/stepmath.h"
#include "movecode/transients.h"

namespace {

constexpr int kGunStores = 4;

constexpr std::uint16_t TEXT_SQUADRONREGROUPED = 1014;
constexpr std::uint8_t kMessageGroup = 8;
constexpr std::int8_t kTallyUnderFire = 6;
constexpr std::uint8_t kMoodEvasion = 2;  // fight mood bit 7: the last choice was an evasion

constexpr FileNum MUSIC_NOT_ALIGNED = 29447;
constexpr std::int32_t kMusicVolume = 127;
constexpr std::int32_t kMusicFade = 500;
constexpr std::int32_t kGunVolume = 128;
constexpr std::uint16_t kNoSample = 0xFFFF;

constexpr std::int32_t kRegroupRange = 400000;
// Heights (cm) the manoeuvres test against.
constexpr std::int32_t kLowFight = 30480;
constexpr std::int32_t kPlayerChaseHeight = 45720;
constexpr std::int32_t kGroundAimHeight = 45720;
constexpr std::int32_t kGroundClear = 15240;
constexpr std::int32_t kGroundTooClose = 9144;
constexpr std::int32_t kPreyFloor = 21336;
// Beyond the close lead of the pursuit, the far lead: its range, and its
// most time ahead (tenths of a second).
constexpr std::int32_t kLeadPursuitRange = 13000;
constexpr std::int64_t kLeadMost = 200;

PursuitGroundFn groundSource = nullptr;
GunStoreFn storeSource = nullptr;

std::int32_t GroundUnder(const Item& item) { return groundSource ? groundSource(item) : ItemGroundHeight(item); }
std::uint8_t* GunStore(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  return storeSource ? storeSource(item, n, x, y, z) : FindWeaponLauncher(item, n, x, y, z);
}

std::int16_t Clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(v > 32767 ? 32767 : (v < -32767 ? -32767 : v));
}

// fmRoll between -90 and +90 degrees (exclusive): right way up.
bool Upright(const AirItem& a) {
  const std::int32_t r = Signed16(a.fmRoll);
  return r >= -16383 && r <= 16383;
}
bool Inverted(const AirItem& a) {
  const std::int32_t r = Signed16(a.fmRoll);
  return r > 16384 || r <= -16384;
}

// Ground mobiles and aircraft carry a velocity; other items stand still.
const MobileItem* AsMobile(const Item* m) {
  return m && m->ClassCode() >= ICC_BFITEM ? static_cast<const MobileItem*>(m) : nullptr;
}

void MeasureTo(const AirItem& a, const Item& t) { RangeBearingToPoint(a, t.X, t.Y, t.Z); }

// One shared draw: +8192 or -8192.
// A manoeuvre's first step: its power and its time, then phase 1; true on
// that step only.
bool Starting(AirItem& a, int throttle, std::uint16_t hundredths) {
  if (a.Phase() != 0) return false;
  SetThrottle(a, throttle);
  SetMoveTimer(a, hundredths);
  a.SetPhase(1);
  return true;
}

std::int16_t RandomSide45() { return ((Maths.RandomNext() * 2) >> 16) == 0 ? -8192 : 8192; }
std::int16_t TurnSide(const AirItem& a, std::int16_t bank) {
  return a.turnRate <= 0 ? static_cast<std::int16_t>(-bank) : bank;
}

// The bearing to the home item, measured into MoveTarget; 0 without one
// (MoveTarget's bearing then reads 0 and the rest stays).
std::uint16_t MeasureHome(const AirItem& a) {
  if (a.home) {
    MeasureTo(a, *a.home);
  } else {
    MoveTarget.targetBearing = 0;
  }
  return MoveTarget.targetBearing;
}

// The target moved on by f steps of its velocity (dm/s; f x velocity in cm),
// measured.
void MeasureLeadPoint(const AirItem& a, const Item& t, std::int64_t f) {
  std::int64_t vx = 0, vy = 0, vz = 0;
  if (const MobileItem* m = AsMobile(&t)) {
    vx = m->velocityX;
    vy = m->velocityY;
    vz = m->velocityZ;
  }
  RangeBearingToPoint(a, static_cast<std::int32_t>(t.X + f * vx), static_cast<std::int32_t>(t.Y + f * vy),
                      static_cast<std::int32_t>(t.Z + f * vz));
}

// The gun attack's lead: the target is measured, f = range / 6000, and the
// aim point that far along its velocity measured.
void GunLeadPoint(const AirItem& a, const Item& t) {
  MeasureTo(a, t);
  MeasureLeadPoint(a, t, MoveTarget.targetRange / 6000);
}

// Whether f holds for an aircraft of the group: all flights from head along
// nextFlight, each flight from its leader along next.
template <typename F>
bool AnyInGroup(const AirItem* head, F f) {
  int n = 0;
  for (const AirItem* flight = head; flight && n < kGroupLimit; flight = flight->nextFlight) {
    for (const MobileItem* m = flight; m && n < kGroupLimit; m = m->next, ++n) {
      if (const AirItem* air = AsAir(m); air && f(*air)) return true;
      if (m->next == flight) break;
    }
    if (flight->nextFlight == head) break;  // flights linked round in a ring
  }
  return false;
}

// Both controls after a spin: the rates stopped, full throttle, and the
// flight model's attitude taken from the Item.
void SpinStopped(AirItem& a) {
  SetMoveTimer(a, 800);
  a.rudder = 0;
  a.pitchRate = a.yawRate = a.rollRate = 0;
  SetThrottle(a, 100);
  a.fmPitch = a.Pitch;
  a.fmHeading = a.Heading;
  a.bankAngle = a.fmRoll;
}
// Waits for the spin to stop (answers true once it has), then holds the nose
// up until it rises above the horizon or the timer runs out.
bool SpinStopWait(AirItem& a) {
  if (std::abs(static_cast<std::int32_t>(a.yawRate)) >= 250) return false;
  SpinStopped(a);
  return true;
}
void SpinNoseUp(AirItem& a) {
  a.yawRate = a.rollRate = 0;
  a.elevator = -4000;
  if (TimerOut(a) || Signed16(a.fmPitch) > 0) Done(a);
}

void ReverseRudder(AirItem& a) { a.rudder = Clamp16(-static_cast<std::int32_t>(a.rudder)); }

// The low yo-yo's turn: the heading error, enlarged by a quarter when it is
// below 45 degrees, banks the aircraft.
void LeadTurn(AirItem& a) {
  std::int32_t e = Signed16(static_cast<std::uint16_t>(a.fmHeading - MoveTarget.targetBearing));
  if (std::abs(e) <= 8191) e = e * 5 / 4;
  a.wantBank = BankForHeadingError(a, e);
  SteerToRoll(a, Angle(a.wantBank), 1);
}

// The chase test of the choice: the target is on our tail and facing us.
bool BeingChased(const AirItem& a) {
  const std::int32_t range = MoveTarget.targetRange;
  return TargetFacingUs(a, 5461) &&
         ((TargetBehind(a, 14564) && range < 15000) || (TargetBehind(a, 9102) && range < 25000));
}

void Evade(AirItem& a) {
  ChooseEvasion(a);
  a.SetFightMood(kMoodEvasion);
}

// Holds the pitch until the timer runs out; then the next phase starts with
// a timer of its own.
void PitchHoldThen(AirItem& a, std::uint16_t pitch, std::uint16_t timer, std::uint8_t phase) {
  PitchHold(a, pitch);
  if (TimerOut(a)) {
    SetMoveTimer(a, timer);
    a.SetPhase(phase);
  }
}

// A climbing turn, banked the way the aircraft already turns, for 20 seconds.
void ClimbingTurn(AirItem& a, int throttle, int pitchGain) {
  if (Starting(a, throttle, 2000)) {
    a.wantBank = TurnSide(a, 3641);
  }
  SteerToPitch(a, 1820, pitchGain);
  SteerToRoll(a, Angle(a.wantBank), 1);
  if (TimerOut(a)) Done(a);
}

}  // namespace

void SetPursuitGroundSource(PursuitGroundFn fn) { groundSource = fn; }
void SetGunStoreSource(GunStoreFn fn) { storeSource = fn; }

// ---------------------------------------------------------------------------
// Pursuit

void PitchHold(AirItem& a, std::uint16_t pitch) {
  MoveTarget.targetPitch = pitch;
  PursuitControls(a, static_cast<std::int16_t>(pitch - a.fmPitch));
}

void PursuitControls(AirItem& a, std::int16_t d) {
  // Climbing after a target above, the nose rises no further than the
  // type's climb, and less as the speed falls below its climbing speed: a
  // pursuer hanging at the stall on its propeller never closes.
  if (d > 0 && a.type) {
    const AircraftType& t = *a.type;
    std::int32_t most = t.climbPitch;
    if (a.speed < t.climbSpeed && t.climbSpeed > t.slowSpeed)
      most = most * (a.speed - t.slowSpeed) / (t.climbSpeed - t.slowSpeed);
    if (Signed16(MoveTarget.targetPitch) > most) {
      MoveTarget.targetPitch = Angle(most);
      d = static_cast<std::int16_t>(most - Signed16(a.fmPitch));
    }
  }
  const std::uint16_t targetPitch = MoveTarget.targetPitch;
  if (Abs16(a.aoa) > ManoeuvreAoALimit) {
    // Beyond the angle of attack the pursuit accepts: no more pull.
    if (a.elevator < 0) a.elevator = 0;
  } else {
    const std::int32_t pitch = Signed16(a.fmPitch);
    const std::uint16_t bank = static_cast<std::uint16_t>(a.wantBank);
    if (d > 0 && pitch <= 2730) {
      SteerToPitch(a, targetPitch, a.Skill() + 2);
    } else if (a.pitchRate < 0 && bank >= 1820 && bank <= 63716) {
      a.elevator = 0;
    } else {
      SteerToPitch(a, targetPitch, 6);
    }
    // Climbing steeply the turn flattens.
    const std::int32_t wb = a.wantBank;
    if (pitch >= 910 && d > 0 && std::abs(wb) > 3641) {
      const std::int32_t limit =
          pitch >= 2732 ? 3641
                        : static_cast<std::int32_t>(
                              (std::abs(wb) - 3641) * static_cast<std::int64_t>(2731 - pitch) / 2731 + 3641);
      a.wantBank = static_cast<std::int16_t>(wb < 0 ? -limit : limit);
    }
    // A good pilot high up rolls with an inverted player it is not behind.
    const AirItem* t = AsAir(a.target);
    if (t && IsHumanAircraft(t) && a.Skill() > 8 && a.Y > kPlayerChaseHeight && t->fmRoll > 16384 &&
        t->fmRoll < 49152 && !BehindTarget(a, 3641)) {
      a.wantBank = static_cast<std::int16_t>(t->fmRoll);
    }
    SteerToRoll(a, Angle(a.wantBank), a.Skill() / 3 + 1);
  }
  a.elevatorRaw = a.elevator;
}

void Pursue(AirItem& a, std::int32_t limit) {
  if (!a.target) return;
  std::int32_t p[3] = {a.target->X, a.target->Y, a.target->Z};
  MeasureTo(a, *a.target);
  if (MoveTarget.targetRange > kLeadPursuitRange) {
    // Far off, the pursuit heads for where the target will be when it gets
    // there (at most 20 seconds on): chasing a turning target's tail never
    // closes.
    if (const MobileItem* m = AsMobile(a.target)) {
      std::int64_t f = MoveTarget.targetRange / (a.speed > 100 ? a.speed : 100);
      if (f > kLeadMost) f = kLeadMost;
      p[0] = static_cast<std::int32_t>(p[0] + f * m->velocityX);
      p[1] = static_cast<std::int32_t>(p[1] + f * m->velocityY);
      p[2] = static_cast<std::int32_t>(p[2] + f * m->velocityZ);
      RangeBearingToPoint(a, p[0], p[1], p[2]);
    }
  }
  PursuePoint(a, limit, p);
}

void PursuePoint(AirItem& a, std::int32_t, const std::int32_t point[3]) {
  const AirItem* t = AsAir(a.target);
  std::int32_t aimY = point[1];
  const std::int32_t heading = Signed16(static_cast<std::uint16_t>(a.fmHeading - MoveTarget.targetBearing));
  const std::int32_t e = std::abs(heading);
  if (TargetFacingUs(a, 12743) && Signed16(MoveTarget.targetPitch) > 0) MoveTarget.targetPitch = 0;
  const std::int32_t d = Signed16(static_cast<std::uint16_t>(MoveTarget.targetPitch - a.fmPitch));

  std::int32_t error = heading;
  if (t && BehindTarget(a, 9102) && TargetAhead(a, 12743) && MoveTarget.targetRange < 13000) {
    // Close behind: aim where the target will be after n steps of its turn.
    const std::int64_t n = e / 400 < 20 ? e / 400 : 20;
    const std::uint16_t h = static_cast<std::uint16_t>(n * t->turnRate / 10 + t->fmHeading);
    std::int16_t sine = 0, cosine = 0;
    Maths.SinCosFine(h, sine, cosine);
    const std::int64_t run = n * t->speed;
    const std::int32_t lx = static_cast<std::int32_t>(t->X + run * sine / 32768);
    const std::int32_t ly = static_cast<std::int32_t>(t->Y + n * t->velocityY);
    const std::int32_t lz = static_cast<std::int32_t>(t->Z + run * cosine / 32768);
    RangeBearingToPoint(a, lx, ly, lz);
    aimY = ly;
    error = Signed16(static_cast<std::uint16_t>(a.fmHeading - MoveTarget.targetBearing));
  }

  const std::int32_t before = a.wantBank;
  a.wantBank = BankForHeadingError(a, error);
  const std::int32_t now = a.wantBank;
  if (d > 364 && !TargetFacingUs(a, 3641) && std::abs(now) >= std::abs(before) &&
      (std::abs(before) < 64 || std::abs(before) > 3705)) {
    // Climbing to the target the bank eases off instead of steepening.
    const std::int32_t eased = std::abs(before) - 64;
    a.wantBank = static_cast<std::int16_t>(now < 0 ? -eased : eased);
  }
  if (d < -1820 && std::abs(static_cast<std::int32_t>(a.wantBank)) > 13652) {
    a.wantBank = static_cast<std::int16_t>(a.wantBank < 0 ? -19115 : 19115);  // a descending turn past the vertical
  }

  if (aimY < kGroundAimHeight) {
    const std::int32_t ground = GroundUnder(a);
    if (a.Y < ground + kGroundClear && Signed16(a.fmPitch) < -1820) SteerToPitch(a, Angle(-1820), 1);
    const bool human = IsHumanAircraft(a.target);
    if (!human || a.Y <= ground + kGroundTooClose) {
      if (human) {
        Evade(a);
      } else {
        // Nobody follows a computer's target down to the ground: climb away.
        SetThrottle(a, 100);
        if (a.speed < 301) {
          SteerToRoll(a, 0, 1);
          SteerToPitch(a, 183, 1);
        } else {
          SteerToRoll(a, 8192, 1);
          SteerToPitch(a, 909, 1);
        }
      }
      return;
    }
  }
  PursuitControls(a, static_cast<std::int16_t>(d));
}

void DiveAtTarget(AirItem& a) {
  if (a.target) MeasureTo(a, *a.target);
  SteerToPitch(a, Angle(-5461), 1);
  TurnToHeading(a, MoveTarget.targetBearing);
}

void DiveAtLeadPoint(AirItem& a) {
  if (!a.target) return;
  const Item& t = *a.target;
  MeasureTo(a, t);
  const std::int32_t range = MoveTarget.targetRange;
  std::int64_t f = 0;
  if (const MobileItem* m = AsMobile(&t)) {
    std::int32_t closing = 0;
    std::uint16_t heading = 0, pitch = 0;
    Maths.RangeHeadingPitch(m->velocityX - a.velocityX, m->velocityY - a.velocityY, m->velocityZ - a.velocityZ, closing,
                            heading, pitch);
    if (closing != 0) f = range / closing;
    if (f > 2000) f = 0;
    RangeBearingToPoint(a, static_cast<std::int32_t>(t.X + f * m->velocityX / 10),
                        static_cast<std::int32_t>(t.Y + f * m->velocityY / 10),
                        static_cast<std::int32_t>(t.Z + f * m->velocityZ / 10));
  }
  SteerToPitch(a, MoveTarget.targetPitch, 1);
  TurnToHeading(a, MoveTarget.targetBearing);
}

// ---------------------------------------------------------------------------
// The gun attack

void AttackCheck(AirItem& a, int path) {
  if (!a.target) return;
  if (MoveTarget.targetRange >= GUN_ATTACK_RANGE || !HeadingWithin(a, MoveTarget.targetBearing, 5461)) return;
  GunLeadPoint(a, *a.target);
  const std::int32_t range = MoveTarget.targetRange;
  if (range >= GUN_FIRE_RANGE) return;
  const int throttle = range > 6999 ? -100 : -1;
  if (path == ATTACK_SIMPLE_PATH) {
    SetThrottleSimple(a, throttle);
  } else {
    SetThrottle(a, throttle);
  }
  const std::uint16_t bearing = MoveTarget.targetBearing, pitch = MoveTarget.targetPitch;
  if (!ItemHeadingWithin(a, bearing, 2185) || !ItemPitchWithin(a, pitch, 2185)) {
    if (IsPlayerAircraft(a.target)) Sound.ChangeMusic(MUSIC_NOT_ALIGNED, kMusicVolume, kMusicFade);
    return;
  }
  if (a.ManoeuvreKind() != MANOEUVRE_HEADONOFFSET) {
    // The last of the aim: the nose swings onto the aim point at up to 30
    // degrees a second.
    const std::int32_t most = 5461 * Dt() / 100;
    auto toward = [most](std::uint16_t& angle, std::uint16_t goal) {
      std::int32_t e = Signed16(static_cast<std::uint16_t>(goal - angle));
      if (e > most) e = most;
      if (e < -most) e = -most;
      angle = static_cast<std::uint16_t>(angle + e);
    };
    toward(a.Heading, bearing);
    toward(a.Pitch, pitch);
  }
  const std::uint8_t skill = a.Skill();
  const std::uint16_t tolerance = skill >= 12 ? 909 : 1456;
  if (skill > 5 && (!ItemHeadingWithin(a, bearing, tolerance) || !ItemPitchWithin(a, pitch, tolerance))) return;
  if (AirItem* t = AsAir(a.target); t && t->tally && PlayerGroup(a) && !PlayerGroup(*t)) {
    AddToTally(*t->tally, 0, kTallyUnderFire);
  }
  FireGuns(a);
}

void FireGuns(AirItem& a) {
  a.gunTimer = static_cast<std::int16_t>(a.gunTimer - Dt());
  if (a.gunTimer >= 0) return;
  a.gunTimer = AI_GUN_INTERVAL;
  if (AirItem* t = AsAir(a.target)) BeingShotAt(*t, &a);

  // A friend after the same target in the line of fire, nearer than the
  // target along X or Z, holds the burst.
  const std::int32_t range = MoveTarget.targetRange;
  const MobileItem* start = a.leader && a.leader != &a ? a.leader : a.next;
  int n = 0;
  for (const MobileItem* m = start; m && n < kGroupLimit; m = m->next, ++n) {
    const AirItem* friendly = AsAir(m);
    if (!friendly || friendly == &a || friendly->target != a.target) continue;
    const std::int32_t dx = friendly->X - a.X, dy = friendly->Y - a.Y, dz = friendly->Z - a.Z;
    if (std::abs(dx) >= range && std::abs(dz) >= range) continue;
    std::int32_t distance = 0;
    std::uint16_t heading = 0, pitch = 0;
    Maths.RangeHeadingPitch(dx, dy, dz, distance, heading, pitch);
    if (Abs16(static_cast<std::uint16_t>(heading - a.Heading)) < 1820 &&
        Abs16(static_cast<std::uint16_t>(pitch - a.Pitch)) < 1820) {
      return;
    }
  }

  if (a.type) {
    Sound.PlaySampleAt(a.type->gunSample, &a, kGunVolume);
    if (a.type->secondGunSample != kNoSample) Sound.PlaySampleAt(a.type->secondGunSample, &a, kGunVolume);
  }
  World* world = MoveWorld ? MoveWorld : SimulationWorld();
  if (!world) return;
  for (int i = 0; i < kGunStores; ++i) {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint8_t* store = GunStore(a, i, x, y, z);
    if (!store) continue;
    const std::uint16_t rounds =
        static_cast<std::uint16_t>(store[STORE_ROUND_COUNT] | (store[STORE_ROUND_COUNT + 1] << 8));
    if (rounds == 0) continue;
    LaunchBullet(Transients, a, GUN_BULLET_SHAPE, x, y, z, *world);
    const std::uint16_t left = static_cast<std::uint16_t>(rounds - 1);
    store[STORE_ROUND_COUNT] = static_cast<std::uint8_t>(left & 0xFF);
    store[STORE_ROUND_COUNT + 1] = static_cast<std::uint8_t>(left >> 8);
  }
}

// ---------------------------------------------------------------------------
// Group tests

bool GroupFightOver(const AirItem& a) {
  if (a.slot == 0) return true;
  return !AnyInGroup(a.groupLeader ? a.groupLeader : &a, [](const AirItem& m) {
    if (m.MoveCode() != MC_COMBAT) return false;
    const std::uint8_t k = m.ManoeuvreKind();
    return k != MANOEUVRE_LOOKROUND && k != MANOEUVRE_TOPCOVER && k != MANOEUVRE_DIVEFORHOME && k != MANOEUVRE_GOHOME &&
           k != MANOEUVRE_CLIMBFORHOME && k != MANOEUVRE_STRAIGHTDIVE;
  });
}

bool GroupNearby(const AirItem& a) {
  // The aircraft asking is in top cover itself; it is not counted either way.
  const AirItem* self = &a;
  const AirItem* head = a.slot == 0 || !a.groupLeader ? &a : a.groupLeader;
  return !AnyInGroup(head, [self](const AirItem& m) {
    if (&m == self || m.MoveCode() != MC_COMBAT || m.ManoeuvreKind() == MANOEUVRE_TOPCOVER) return false;
    std::int32_t range = 0;
    std::uint16_t heading = 0, pitch = 0;
    Maths.RangeHeadingPitch(m.X - self->X, m.Y - self->Y, m.Z - self->Z, range, heading, pitch);
    return range < kRegroupRange;
  });
}

// ---------------------------------------------------------------------------
// The routines, one per kind. A routine's phase 0 sets it up and, unless it
// says otherwise, goes on into phase 1 in the same step.

namespace flightpath {

void LookRound(AirItem& a) {
  if (Starting(a, 100, 1500)) {
    a.wantBank = RandomSide45();
  }
  PitchHold(a, a.type && a.Y > a.type->combatCeiling ? 0 : 2731);
  if (TimerOut(a)) Become(a, MANOEUVRE_TOPCOVER);
}

void TopCover(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottle(a, 100);
      SetMoveTimer(a, 6000);
      a.wantBank = (Maths.RandomNext() & 0x8000) ? 5462 : -5461;
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
      PitchHoldThen(a, 2731, 6000, 2);
      return;
    case 2:
      if (a.slot != 0) {
        // A wingman circles for ever, level when below its group leader.
        const bool below = a.groupLeader && a.Y < a.groupLeader->Y;
        PitchHold(a, below ? 0 : 1456);
        return;
      }
      PitchHold(a, 0);
      if (TimerOut(a)) a.SetPhase(3);
      return;
    default:
      PitchHold(a, 0);
      if (GroupNearby(a)) {
        const bool followers = a.next || a.nextFlight;
        EndGroupCombat(a);
        if (PlayerGroup(a) && followers)
          QueueMessage(ThePersons.messages, kMessageGroup, TEXT_SQUADRONREGROUPED, nullptr);
      } else {
        SetMoveTimer(a, 6000);
        a.SetPhase(2);
      }
      return;
  }
}

void BarrelRoll(AirItem& a) {
  if (Starting(a, 100, 400)) {
    // The roll goes the way the aircraft already turns.
    a.wantBank = static_cast<std::int16_t>(a.turnRate & 0xFFFF);
  }
  a.aileron = a.wantBank < 0 ? -32767 : 32767;
  a.elevator = Inverted(a) ? 4000 : -12000;
  if (TimerOut(a)) Done(a);
}

void Scissors(AirItem& a) {
  if (Starting(a, 100, 1500)) {
    a.wantHeading = static_cast<std::uint16_t>(a.fmHeading + 21845);
  }
  const bool out = TimerOut(a);
  SteerToPitch(a, 728, 1);
  if (a.Phase() == 1) {
    if (TurnToHeadingWithin(a, a.wantHeading, 18204)) {
      a.wantHeading = static_cast<std::uint16_t>(a.fmHeading + 21845);
      a.SetPhase(2);
    }
    if (out) Done(a);
    return;
  }
  if (TurnToHeadingWithin(a, a.wantHeading, 18204)) {
    a.wantHeading = static_cast<std::uint16_t>(a.fmHeading - 21845);
    a.SetPhase(1);
  }
  if (out || !TargetFacingUs(a, 7282) || MoveTarget.targetRange > 25000) Done(a);
}

void MildScissors(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottle(a, 100);
      SetMoveTimer(a, 1500);
      a.wantHeading = static_cast<std::uint16_t>(a.fmHeading - 2731);
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
    case 2: {
      const bool first = a.Phase() == 1;
      const std::int32_t reversal = first ? 5461 : -5461;
      const std::uint8_t next = first ? 2 : 1;
      const bool out = TimerOut(a);
      if (out || (!first && (!TargetFacingUs(a, 7282) || MoveTarget.targetRange > 25000))) a.SetPhase(3);
      SteerToPitch(a, 1092, 1);
      if (TurnToHeadingWithin(a, a.wantHeading, 909)) {
        a.wantHeading = static_cast<std::uint16_t>(a.fmHeading + reversal);
        a.SetPhase(next);
      }
      return;
    }
    default:
      Done(a);
      return;
  }
}

void TurningFight(AirItem& a) {
  Starting(a, 100, 1500);
  if (TimerOut(a)) Done(a);
  // A head-on pass at close range is flown as any other pursuit: the
  // pursuit measures the target afresh, so turning the bearing aside first
  // would change nothing.
  Pursue(a, 30480);
  // On the geometry the pursuit left: chased, the pilot evades.
  if (BeingChased(a)) Evade(a);
}

void Splits(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      a.wantBank = -32768;
      SetThrottle(a, 100);
      a.elevator = 0;
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      SteerToRoll(a, Angle(a.wantBank), 1);
      const bool rolled = Abs16(static_cast<std::uint16_t>(a.wantBank - a.fmRoll)) < 1820;
      if (rolled || (a.fmPitch > 16384 && a.fmPitch < 54613)) {
        SetThrottle(a, 1);
        a.pitchErr = 0;
        SetMoveTimer(a, 1500);
        a.SetPhase(2);
      }
      return;
    }
    default: {
      a.elevator = -4000;
      a.aileron = 0;
      const bool out = TimerOut(a);
      if (out || (PitchWithin(a, Angle(-3641), 3641) && Upright(a))) {
        SetThrottle(a, 100);
        Done(a);
      }
      return;
    }
  }
}

void ZoomAndDrop(AirItem& a) {
  const int gain = a.Skill() / 3 + 1;
  switch (a.Phase()) {
    case 0:
      a.wantBank = 0;
      SetThrottle(a, 0);
      SetMoveTimer(a, 500);
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
      SteerToRoll(a, Angle(a.wantBank), gain);
      if (TimerOut(a) || Abs16(a.fmRoll) < 5461) {
        SetMoveTimer(a, 200);
        a.SetPhase(2);
      }
      return;
    case 2: {
      SteerToRoll(a, Angle(a.wantBank), gain);
      HoldAoA(a, Angle(ManoeuvreAoALimit - (Signed16(a.peakAoa) - Signed16(a.aoa))));
      const bool out = TimerOut(a);
      if (out || Signed16(static_cast<std::uint16_t>(a.type->stallAngle - a.peakAoa)) < 546) {
        a.SetPhase(3);
        SetThrottle(a, 100);
      }
      return;
    }
    default:
      if (SteerToPitchWithin(a, Angle(-8192), 3641)) Done(a);
      return;
  }
}

void StraightAndLevel(AirItem& a) {
  if (Starting(a, 80, 2000)) {
    a.wantBank = 0;
  }
  const bool high = a.Y > kLowFight - 1;
  const std::int32_t pitch = Signed16(a.fmPitch);
  if (a.Phase() == 1) {
    if (high) {
      HoldAoA(a, pitch <= 0 ? 364 : 0);
    } else {
      SteerToPitch(a, 728, 1);
    }
    SteerToRoll(a, Angle(a.wantBank), 1);
    if (Abs16(static_cast<std::uint16_t>(a.wantBank - a.fmRoll)) <= 727) a.SetPhase(2);
  } else {
    const std::int32_t p = high ? (pitch < 0 ? pitch + 728 : 0) : 1820;
    SteerToPitch(a, Angle(p), 1);
    SteerToRoll(a, 0, 1);
  }
  if (TimerOut(a)) Done(a);
}

void SideSlip(AirItem& a) {
  if (a.Phase() == 0) {
    SetMoveTimer(a, 1000);
    a.wantHeading = a.fmHeading;
    a.SetPhase(2);
    a.rudder = a.rudder < 0 ? -32767 : 32767;
  }
  SteerToPitch(a, 0, 1);
  TurnToHeading(a, a.wantHeading);
  if (TimerOut(a)) {
    a.rudder = 0;
    Done(a);
  }
}

void SpinOut(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottle(a, 1);
      a.elevator = -32767;
      SetMoveTimer(a, 1000);
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      const bool out = TimerOut(a);
      if (out || Signed16(static_cast<std::uint16_t>(a.type->stallAngle - a.aoa)) < 0) {
        // The spin is kicked the way the aircraft turns, as the accidental
        // spin out does.
        a.rudder = a.turnRate <= 0 ? -32767 : 32767;
        SetMoveTimer(a, 800);
        a.SetPhase(2);
      }
      break;
    }
    case 2:
      if (TimerOut(a)) {
        a.elevator = 0;
        ReverseRudder(a);
        a.SetPhase(3);
      }
      break;
    case 3:
      if (SpinStopWait(a)) a.SetPhase(4);
      break;
    default:
      SpinNoseUp(a);
      break;
  }
  ControlSurfaceAnimation(a);
}

void DiveForHome(AirItem& a) {
  const std::int32_t targetRange = MoveTarget.targetRange;
  if (a.Y > kLowFight - 1) {
    SteerToPitch(a, Angle(-3641), 1);
    const std::uint16_t bearing = MeasureHome(a);
    const std::int32_t homeRange = a.home ? MoveTarget.targetRange : targetRange;
    TurnToHeading(a, bearing);
    if (homeRange < 185196) Done(a);
  } else {
    SteerToPitch(a, 0, 1);
    if (targetRange < 185196) Done(a);
  }
  if (targetRange > 185196) Done(a);
}

void GoHome(AirItem& a) {
  const std::int32_t targetRange = MoveTarget.targetRange;
  // The heading home, weaving 20 degrees either way when the pilot is good
  // and the target near.
  auto homeHeading = [&](std::int32_t weave) {
    const std::uint16_t bearing = MeasureHome(a);
    const bool weaving = TargetBehind(a, 1820) && targetRange < 60000 && a.Skill() > 5;
    return static_cast<std::uint16_t>(bearing + (weaving ? weave : 0));
  };
  const std::uint8_t phase = a.Phase();
  if (phase == 0) {
    SetThrottle(a, 100);
    SetMoveTimer(a, 1000);
    a.wantHeading = homeHeading(3641);
    a.SetPhase(1);
  } else if (TimerOut(a)) {
    SetMoveTimer(a, 500);
    a.wantHeading = homeHeading(phase == 1 ? -3641 : 3641);
    a.SetPhase(phase == 1 ? 2 : 1);
  }
  if (phase != 0 && targetRange < 15000) Done(a);
  SteerToPitch(a, 0, 1);
  TurnToHeading(a, a.wantHeading);
  if (targetRange > 390000) Done(a);
}

void MoveAway(AirItem& a) {
  const std::uint16_t away = static_cast<std::uint16_t>(MoveTarget.targetBearing - 32768);
  switch (a.Phase()) {
    case 0:
      SetThrottle(a, 100);
      SetMoveTimer(a, 2000);
      a.SetPhase(1);
      return;
    case 1:
      if (TimerOut(a)) Done(a);
      SteerToPitch(a, 0, 1);
      TurnToHeading(a, away);
      if (a.elevator > 4000) a.elevator = 4000;
      if (a.elevator < -4000) a.elevator = -4000;
      if (HeadingWithin(a, away, 908)) {
        SetMoveTimer(a, 1500);
        a.SetPhase(2);
      }
      return;
    default: {
      TurnToHeading(a, away);
      const bool nearStall = Signed16(static_cast<std::uint16_t>(a.type->stallAngle - a.aoa)) < 729;
      SteerToPitch(a, 2731, nearStall ? 1 : 6);
      if (TimerOut(a)) Done(a);
      return;
    }
  }
}

void AccidentalSpinOut(AirItem& a) {
  SetThrottle(a, 0);
  a.elevator = -32767;
  a.rudder = a.turnRate <= 0 ? -32767 : 32767;
  SetMoveTimer(a, 1500);
  a.SetManoeuvreKind(MANOEUVRE_SPINOUT);
  a.SetPhase(2);
}

void LowGYoYo(AirItem& a) {
  Starting(a, 100, 1000);
  LeadTurn(a);
  if (a.Phase() == 1) {
    const bool within = SteerToPitchWithin(a, Angle(-3641), 2731);
    const bool out = TimerOut(a);
    if (within || out) {
      SetMoveTimer(a, 500);
      a.SetPhase(2);
    }
    return;
  }
  if (TimerOut(a)) Done(a);
}

void VerticalLoop(AirItem& a) {
  Starting(a, 100, 500);
  if (a.Phase() == 1) {
    SteerToRoll(a, 0, 1);
    // Level and the wings level first, unless that takes too long.
    if (!TimerOut(a) && !(SteerToPitchWithin(a, Angle(-3641), 3641) && Upright(a))) return;
    SetMoveTimer(a, 3000);
    a.SetPhase(2);
    return;
  }
  if (Upright(a)) SteerToRoll(a, 0, 1);
  a.elevator = -20352;
  const bool out = TimerOut(a);
  const bool overTheTop = PitchWithin(a, 0, 1820) && a.fmRoll >= 16385 && a.fmRoll <= 49151;
  if (out || overTheTop) Done(a);
}

void ImmelmannTurn(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottle(a, 100);
      SteerToRoll(a, 0, 1);
      HoldAoA(a, 364);
      if (Abs16(a.fmRoll) >= 1820) return;
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
      SteerToRoll(a, 0, 1);
      a.elevator = -20352;
      if (Signed16(a.peakAoa) > 2548) Done(a);
      if (Signed16(a.Pitch) >= 5462 || a.speed < 350) {
        SetMoveTimer(a, 800);
        if (a.turnRate < 0) {
          a.wantBank = -16384;
          a.aileron = -327;
        } else {
          a.wantBank = 16384;
          a.aileron = 327;
        }
        a.SetPhase(2);
      }
      return;
    case 2: {
      RudderTo(a, a.wantBank > 0 ? 32767 : -20480);
      HoldAoA(a, Angle(Signed16(a.aoa) - Signed16(a.peakAoa) + 1820));
      const bool out = TimerOut(a);
      if (out || Abs16(static_cast<std::uint16_t>(a.fmRoll - a.wantBank)) < 2730) {
        SetMoveTimer(a, 200);
        a.wantBank = a.wantBank > 0 ? 8192 : -8192;
        a.SetPhase(3);
      }
      return;
    }
    default: {
      RudderTo(a, 0);
      HoldAoA(a, Angle(Signed16(a.aoa) - Signed16(a.peakAoa) + 1820));
      SteerToRoll(a, 0, 1);
      a.aileron = static_cast<std::int16_t>(a.aileron / 4);
      const bool out = TimerOut(a);
      if (out || Abs16(static_cast<std::uint16_t>(a.fmRoll - a.wantBank)) < 3640) Done(a);
      return;
    }
  }
}

void HeadOnOffset(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottle(a, 100);
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      if (!TargetAhead(a, 2731) || !TargetFacingUs(a, 2731)) {
        Done(a);
        return;
      }
      SteerToPitch(a, MoveTarget.targetPitch, 1);
      TurnToHeading(a, MoveTarget.targetBearing);
      const std::int32_t range = MoveTarget.targetRange;
      if ((range < 15000 && a.Skill() <= 8 && a.morale < 120) || range < 8000) a.SetPhase(2);
      return;
    }
    case 2:
      a.aileron = 32767;
      a.elevator = -12000;
      if (!TargetAhead(a, 15474)) {
        SetMoveTimer(a, 1000);
        a.SetPhase(3);
      }
      return;
    default:
      Pursue(a, 15240);
      if (TimerOut(a)) Done(a);
      return;
  }
}

void StayWithPrey(AirItem& a) {
  Starting(a, 100, 1500);
  if (TimerOut(a) || a.Y < kPreyFloor) Done(a);
  Pursue(a, 15240);
}

void DiveAndZoom(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottle(a, 100);
      a.SetPhase(1);
      [[fallthrough]];
    case 1: {
      const std::uint16_t pitchBefore = MoveTarget.targetPitch;
      const MobileItem* t = AsMobile(a.target);
      const std::int32_t targetSpeed = t ? t->speed : 0;
      if (a.speed - targetSpeed < targetSpeed / 4) {
        DiveAtTarget(a);
      } else {
        DiveAtLeadPoint(a);
      }
      if (MoveTarget.targetRange < 30000) {
        SetMoveTimer(a, 2000);
        a.SetPhase(2);
      }
      if (pitchBefore < 16384) Done(a);  // the target is not below
      return;
    }
    case 2: {
      const std::int32_t rangeBefore = MoveTarget.targetRange;
      Pursue(a, 30480);
      if (TimerOut(a)) Done(a);
      if (a.Skill() < 9 && HeadingWithin(a, MoveTarget.targetBearing, 909)) FireGuns(a);
      if (rangeBefore < 6000) {
        SetMoveTimer(a, 500);
        a.wantBank = RandomSide45();
        a.SetPhase(3);
      }
      return;
    }
    case 3:
      PitchHoldThen(a, 3641, 1000, 4);
      return;
    default: {
      PitchHold(a, 1820);
      if (a.target) MeasureTo(a, *a.target);
      const bool out = TimerOut(a);
      if (HeadingWithin(a, MoveTarget.targetBearing, 8192) || out) Done(a);
      return;
    }
  }
}

void ClimbForHome(AirItem& a) {
  const std::int32_t targetRange = MoveTarget.targetRange;
  if (Starting(a, 100, 1000)) {
    a.wantHeading = MeasureHome(a);
  }
  if (targetRange < 15000 || targetRange > 250000) Done(a);
  const bool nearStall = Signed16(static_cast<std::uint16_t>(a.type->stallAngle - a.aoa)) < 729;
  SteerToPitch(a, 2731, nearStall ? 1 : 6);
  TurnToHeading(a, a.wantHeading);
}

void StraightDive(AirItem& a) {
  Starting(a, 90, 2000);
  SteerToRoll(a, 0, 1);
  SteerToPitch(a, Angle(-3641), 2);
  const bool out = TimerOut(a);
  if (a.Y < kLowFight || out) Done(a);
}

void StandOnTail(AirItem& a) {
  Starting(a, 100, 800);
  if (a.target) GunLeadPoint(a, *a.target);
  TurnToHeading(a, MoveTarget.targetBearing);
  const std::int32_t margin = Signed16(static_cast<std::uint16_t>(a.type->stallAngle - a.aoa));
  if (margin > 363) {
    if (Signed16(a.fmPitch) < Signed16(MoveTarget.targetPitch)) {
      a.elevator = -20352;
    } else {
      SteerToPitch(a, MoveTarget.targetPitch, 8);
      FireGuns(a);
    }
  } else {
    Done(a);
  }
  if (margin < 909) FireGuns(a);
  if (TimerOut(a)) Done(a);
}

void ShootToFrighten(AirItem& a) {
  Starting(a, 100, 200);
  if (TimerOut(a)) Become(a, MANOEUVRE_TURNINGFIGHT);
  Pursue(a, 30480);
  FireGuns(a);
}

void GainHeight(AirItem& a) {
  if (a.Phase() == 0) {
    const AirItem* t = AsAir(a.target);
    if ((t && t->attacker == &a) || (a.type && a.Y > a.type->combatCeiling)) {
      a.SetManoeuvreKind(MANOEUVRE_TURNINGFIGHT);
      TurningFight(a);
      return;
    }
  }
  ClimbingTurn(a, 100, 6);
}

void SpinRecovery(AirItem& a) {
  switch (a.Phase()) {
    case 0:
      SetThrottle(a, 1);
      a.elevator = 0;
      ReverseRudder(a);
      a.SetPhase(1);
      [[fallthrough]];
    case 1:
      if (SpinStopWait(a)) a.SetPhase(2);
      return;
    default:
      SpinNoseUp(a);
      return;
  }
}

void FollowNext(AirItem& a) {
  if (Starting(a, 100, 1500)) return;
  if (TimerOut(a)) Done(a);
  if (a.next) {
    const std::int32_t p[3] = {a.next->X, a.next->Y, a.next->Z};
    PursuePoint(a, 30480, p);
  }
}

void Climb(AirItem& a) { ClimbingTurn(a, 95, 1); }

}  // namespace flightpath
