// The chase pilot of test flights.
#include "ui/flight/chasepilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "3d/ground.h"
#include "bfields/uidtable.h"
#include "general/gameclock.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

// What it looks for and how near it must be: targets within 6 km, fire
// within 600 m and 4 degrees of the nose (a fighter's gun range, and a
// little more than a wingspan's width there: the bursts spread over the
// aim's last swings).
constexpr double kSearchRange = 600000;
constexpr double kFireRange = 60000;
constexpr double kFireCone = 4 * kDegree, kGroundFireCone = 2 * kDegree;
// Below 150 m over the ground it pulls out first, and below 400 m when its
// nose is more than 20 degrees down; under 150 m an aircraft is on the
// ground or about to be, and no target.
constexpr std::int32_t kFloor = 15000;
constexpr std::int32_t kLowFloor = 40000;
constexpr std::int32_t kTargetFloor = 15000;
constexpr std::int16_t kDivingPitch = -3641;  // 20 degrees nose down
constexpr double kBulletSpeed = 60000;        // cm/s, beside the shooter's own

// Now and then it leaves the fight for the ground: three minutes of every
// six of game time (6000 of 12 000 steps), each aircraft at a point of that
// rhythm of its own (by its UID), it goes for the nearest item standing on
// the ground. A pass is a run in at a shallow slope, the guns firing once
// the target is in range and close to the nose. It starts only from 100 to
// 220 m up, at least 1 km off, the line of sight 10 degrees down or less: a
// stable aircraft gathering speed in a steeper dive keeps its nose above
// the target however hard it is pushed. It breaks off when the slope passes
// 30 degrees, once the target is behind it, or near the ground: 20 m and
// 3 m more for each degree of its dive, up to 40 degrees (at 65 m/s a pull
// out from 10 degrees loses some 15 m with the hand's delay). Between passes
// it circles the target, down to 120 to 200 m above the target and the
// ground under it (targets often stand in valleys), until the next run in
// can start.
constexpr std::uint32_t kGroundRhythm = 12000, kGroundSpell = 6000, kGroundPhase = 1237;
constexpr double kRunInSlope = 0.176;  // tan 10 degrees
constexpr double kBreakSlope = 0.577;  // tan 30 degrees
constexpr double kRunInRoom = 100000;
constexpr double kPassedOver = 60000;
constexpr double kCircle = 180000;
constexpr double kRunInLow = 10000, kRunInHigh = 22000;
constexpr double kRunFloor = 2000, kRunFloorPerDegree = 300;
constexpr std::int16_t kSteepPitch = -7282;        // 40 degrees nose down
constexpr std::int32_t kGroundTargetAbove = 1000;  // an item this near the ground stands on it

std::int32_t (*groundUnder)(const Item&) = ItemGroundHeight;

bool tracing = false;
bool groundSpells = false;
int calls = 0;
std::uint16_t chosen = 0;          // the UID of the aircraft chased, 0 none
std::uint16_t chosenOnGround = 0;  // the UID of the ground target, 0 none
bool runningIn = false;            // on a pass at it
const char* passEnd = "";          // why the last pass ended, for the trace
double passTrim = 0;               // the pass's push beyond the line of sight

double Angle(std::uint16_t a) { return static_cast<std::int16_t>(a) * (kPi / 32768); }

// The simulation steps of game time so far.
std::uint32_t StepsNow() { return Clock.gameTime / std::max<std::uint32_t>(Clock.stepLength, 1); }

// A deflection demand (-1 to 1 of full) as the pointer's offset. The
// controls take the cube of the stick's deflection, so a demand goes in as
// its cube root: small corrections stay small, not next to nothing.
std::int32_t Fraction(double f) {
  return static_cast<std::int32_t>(std::lround(std::cbrt(std::clamp(f, -1.0, 1.0)) * POINTER_FULL_DEFLECTION));
}

bool InTheAir(const AirItem& a) {
  if ((a.uidWord & ITEM_DESTROYED) != 0 || a.Y <= 0) return false;
  return a.Y - groundUnder(a) > kTargetFloor;
}

double Distance(const AirItem& a, const AirItem& b) {
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, dz = double(b.Z) - a.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// How far off an aircraft is for the choice: its range, half as much again
// for each quarter turn it lies off the nose, so that one ahead comes before
// a nearer one behind.
double Remoteness(const AirItem& me, const AirItem& a) {
  const ChaseAim aim =
      AimInAircraftAxes(double(a.X) - me.X, double(a.Y) - me.Y, double(a.Z) - me.Z, me.Heading, me.Pitch, me.Roll);
  const double off = std::atan2(std::hypot(aim.right, aim.up), aim.ahead);
  return Distance(me, a) * (1 + off / kPi);
}

// The nearest other aircraft in the air; the one chased stays chosen while
// none is much nearer, so that the pilot does not swing between two.
const AirItem* ChooseTarget(const AirItem& me) {
  const AirItem* best = nullptr;
  const AirItem* kept = nullptr;
  double bestScore = 0, keptScore = 0;
  for (int uid = 0; uid < UIDTABLE_SIZE; ++uid) {
    const Item* item = UIDTable[uid];
    if (item == nullptr || item->ClassCode() != ICC_AIR) continue;
    const AirItem& a = static_cast<const AirItem&>(*item);
    if (&a == &me || !InTheAir(a) || Distance(me, a) > kSearchRange) continue;
    const double score = Remoteness(me, a);
    if (best == nullptr || score < bestScore) {
      bestScore = score;
      best = &a;
    }
    if (a.UID() == chosen) {
      keptScore = score;
      kept = &a;
    }
  }
  if (kept != nullptr && bestScore > 0.7 * keptScore) best = kept;
  chosen = best != nullptr ? best->UID() : 0;
  return best;
}

// Where an item on the ground is: a height of 0 or less stands on the ground
// under it.
std::int32_t HeightOf(const Item& item) { return item.Y > 0 ? item.Y : groundUnder(item); }

// Whether an item is something to shoot at on the ground: not an aircraft,
// nor a bullet, smoke or other passing thing, nor a waypoint; in one piece
// and standing on the ground.
bool OnTheGround(const Item& item) {
  switch (item.ClassCode()) {
    case ICC_HEADING:
    case ICC_HP:
    case ICC_HPR:
    case ICC_ON_PLAIN:
    case ICC_MOBILE:
    case ICC_BFITEM:
      break;
    default:
      return false;
  }
  if ((item.uidWord & ITEM_DESTROYED) != 0 || item.shape == 0) return false;
  return item.Y <= 0 || item.Y - groundUnder(item) < kGroundTargetAbove;
}

double GroundDistance(const AirItem& me, const Item& item) {
  return std::hypot(double(item.X) - me.X, double(item.Z) - me.Z);
}

// The nearest target on the ground within reach; the one gone for stays
// chosen while it stands, so that a pass is not turned onto its neighbour.
const Item* ChooseGroundTarget(const AirItem& me) {
  if (chosenOnGround != 0) {
    const Item* kept = UIDTable[chosenOnGround];
    if (kept != nullptr && OnTheGround(*kept) && GroundDistance(me, *kept) < kSearchRange) return kept;
  }
  const Item* best = nullptr;
  double bestDistance = 0;
  for (int uid = 0; uid < UIDTABLE_SIZE; ++uid) {
    const Item* item = UIDTable[uid];
    if (item == nullptr || !OnTheGround(*item)) continue;
    const double d = GroundDistance(me, *item);
    if (d > kSearchRange || (best != nullptr && d >= bestDistance)) continue;
    best = item;
    bestDistance = d;
  }
  const std::uint16_t uid = best != nullptr ? best->UID() : 0;
  if (uid != chosenOnGround) runningIn = false;
  chosenOnGround = uid;
  return best;
}

// The stick for flying along a heading and a pitch, as a pilot flies a
// course: banked toward the heading (three times the heading's error, up to
// 60 degrees), the roll brought to that bank, the nose to the pitch and
// pulled a little more in the bank to hold it there.
PointerFlightInput SteerAlong(const AirItem& me, double heading, double pitch) {
  const double turn = std::remainder(heading - Angle(me.Heading), 2 * kPi);
  const double bank = std::clamp(3 * turn, -60 * kDegree, 60 * kDegree);
  const double roll = Angle(me.Roll);
  PointerFlightInput p;
  p.x = Fraction((bank - roll) / (30 * kDegree));
  const bool upright = std::abs(roll) < 75 * kDegree;
  p.y = Fraction(upright ? (pitch - Angle(me.Pitch)) / (5 * kDegree) + 0.5 * (1 - std::cos(roll)) : 0);
  return p;
}

// The stick on a pass at the ground: steered along the line of sight to the
// target, wings near level (a push while banked would swing the nose off to
// the side), the guns firing when the target is in range and within 2
// degrees of the nose (a lorry's length at 170 m: a ground target stands
// still enough for the aim to settle, where an aircraft's is a swing).
PointerFlightInput PassStick(const AirItem& me, double dx, double dy, double dz) {
  const ChaseAim aim = AimInAircraftAxes(dx, dy, dz, me.Heading, me.Pitch, me.Roll);
  // The nose lags the line as the aircraft gathers speed: what it lacks is
  // asked for again and again, as a hand pushes on until the sight is on.
  passTrim = std::clamp(passTrim + 0.05 * std::atan2(aim.up, aim.ahead), -10 * kDegree, 10 * kDegree);
  PointerFlightInput p = SteerAlong(me, std::atan2(dx, dz), std::atan2(dy, std::hypot(dx, dz)) + passTrim);
  const double off = std::atan2(std::hypot(aim.right, aim.up), aim.ahead);
  p.leftButton = aim.ahead > 0 && std::sqrt(dx * dx + dy * dy + dz * dz) < kFireRange && off < kGroundFireCone;
  return p;
}

// Wings level and the nose up to a gentle climb.
PointerFlightInput PullOut(const AirItem& me) {
  const double roll = Angle(me.Roll), pitch = Angle(me.Pitch);
  PointerFlightInput p;
  p.x = Fraction(-roll / (30 * kDegree));
  const bool upright = std::abs(roll) < 60 * kDegree;
  p.y = Fraction(upright ? (10 * kDegree - pitch) / (10 * kDegree) : 0.2);
  return p;
}

}  // namespace

ChaseAim AimInAircraftAxes(double dx, double dy, double dz, std::uint16_t heading, std::uint16_t pitch,
                           std::uint16_t roll) {
  // The nose along the heading (0 toward +Z, a quarter turn toward +X) and
  // the pitch (up +Y); the wings' line to its right, the roof above both,
  // both turned about the nose by the roll (the right wing down as it grows).
  const double h = Angle(heading), p = Angle(pitch), r = Angle(roll);
  const double sh = std::sin(h), ch = std::cos(h), sp = std::sin(p), cp = std::cos(p);
  const double sr = std::sin(r), cr = std::cos(r);
  const double nose[3] = {cp * sh, sp, cp * ch};
  const double level[3] = {ch, 0, -sh};
  const double roof[3] = {-sp * sh, cp, -sp * ch};
  double right[3], up[3];
  for (int i = 0; i < 3; ++i) {
    right[i] = cr * level[i] - sr * roof[i];
    up[i] = cr * roof[i] + sr * level[i];
  }
  auto dot = [&](const double* v) { return dx * v[0] + dy * v[1] + dz * v[2]; };
  return {dot(nose), dot(right), dot(up)};
}

PointerFlightInput StickForAim(const ChaseAim& aim) {
  PointerFlightInput p;
  const double across = std::hypot(aim.right, aim.up);
  const double off = std::atan2(across, aim.ahead);  // 0 dead ahead, pi behind
  if (off < 8 * kDegree) {
    // Near the nose: the pull (or a push) for the height of the aim, and a
    // roll toward its side, each as far as the aim is off.
    p.x = Fraction(std::atan2(aim.right, aim.ahead) / (8 * kDegree));
    p.y = Fraction(std::atan2(aim.up, aim.ahead) / (6 * kDegree));
  } else {
    // Roll the target over the roof, then pull it down the windscreen
    // toward the nose; a pull short of full keeps some speed in the turn.
    const double rollError = std::atan2(aim.right, aim.up);
    p.x = Fraction(rollError / (60 * kDegree));
    p.y = Fraction(std::abs(rollError) < 45 * kDegree ? std::min(0.8, off / (20 * kDegree)) : 0.2);
  }
  const double range = std::sqrt(aim.ahead * aim.ahead + across * across);
  p.leftButton = aim.ahead > 0 && range < kFireRange && off < kFireCone;
  return p;
}

bool GroundSpell(const AirItem& me) { return (StepsNow() + me.UID() * kGroundPhase) % kGroundRhythm < kGroundSpell; }

PointerFlightInput FlyAtGround(const AirItem& me, const Item& target, bool& passing) {
  const double dx = double(target.X) - me.X, dz = double(target.Z) - me.Z;
  const double across = std::hypot(dx, dz), below = double(me.Y) - HeightOf(target);
  const double clearance = std::min(below, double(me.Y) - groundUnder(me));
  const ChaseAim aim = AimInAircraftAxes(dx, -below, dz, me.Heading, me.Pitch, me.Roll);
  if (passing && aim.ahead <= 0 && across < kPassedOver) {
    passing = false;
    passEnd = "passed over";
  } else if (passing && below > kBreakSlope * across) {
    passing = false;
    passEnd = "too steep";
  }
  if (!passing && below <= kRunInSlope * across && across >= kRunInRoom && clearance >= kRunInLow &&
      clearance <= kRunInHigh) {
    passing = true;
    passTrim = 0;
  }
  if (passing) return PassStick(me, dx, -below, dz);
  // Round the target, down to a few hundred metres above it and the ground,
  // level there: a circle to the left 1.8 km out, held by turning in or
  // out by as much as the distance is off it (60 degrees at half a radius).
  const double bearing = std::atan2(dx, dz);
  const double out = std::clamp(2 * (across - kCircle) / kCircle, -1.0, 1.0) * 60 * kDegree;
  const double course = bearing + 90 * kDegree - out;
  const double slope = clearance > 45000   ? -25 * kDegree
                       : clearance > 20000 ? -10 * kDegree
                       : clearance < 12000 ? 8 * kDegree
                                           : 0;
  return SteerAlong(me, course, slope);
}

void SetChaseGroundSource(std::int32_t (*fn)(const Item&)) { groundUnder = fn ? fn : ItemGroundHeight; }

bool ChasePilotWanted() {
  const char* v = std::getenv("SKYDUEL_CHASE_PILOT");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

void StartChasePilot() {
  // A list of words: "trace", "ground"; anything else (as "1") asks for the
  // pilot alone.
  const char* v = std::getenv("SKYDUEL_CHASE_PILOT");
  const std::string words = v != nullptr ? v : "";
  auto has = [&](const char* word) {
    for (std::size_t at = 0; at <= words.size();) {
      const std::size_t end = std::min(words.find(',', at), words.size());
      if (words.compare(at, end - at, word) == 0) return true;
      at = end + 1;
    }
    return false;
  };
  tracing = has("trace");
  groundSpells = has("ground");
  calls = 0;
  chosen = 0;
  chosenOnGround = 0;
  runningIn = false;
  SetPointerFlightSource(ReadChasePilot);
}

bool ReadChasePilot(PointerFlightInput& out) {
  const AirItem* me = TheFlightModel.aircraft;
  if (me == nullptr) return false;
  ++calls;
  out = PointerFlightInput{};
  const std::int32_t height = me->Y - groundUnder(*me);
  const bool onGround = groundSpells && GroundSpell(*me);
  const Item* groundTarget = onGround ? ChooseGroundTarget(*me) : nullptr;
  const AirItem* target = groundTarget == nullptr ? ChooseTarget(*me) : nullptr;
  const char* doing = "level";
  const std::int16_t pitch = static_cast<std::int16_t>(me->Pitch);
  bool pullOut = height < kFloor || (height < kLowFloor && pitch < kDivingPitch);
  // On a pass at the ground the floor is lower, by the dive's angle: the
  // guns reach the target only from a hundred metres or so up.
  if (groundTarget != nullptr && runningIn && pitch >= kSteepPitch)
    pullOut = height < kRunFloor + kRunFloorPerDegree * std::max(0.0, -Angle(me->Pitch) / kDegree);
  const bool wasRunningIn = runningIn;
  if (pullOut) {
    out = PullOut(*me);
    runningIn = false;
    passEnd = "near the ground";
    doing = "pull out";
  } else if (groundTarget != nullptr) {
    out = FlyAtGround(*me, *groundTarget, runningIn);
    doing = runningIn ? "pass" : "round";
    if (tracing && (calls % 50 == 0 || out.leftButton)) {
      const ChaseAim aim = AimInAircraftAxes(double(groundTarget->X) - me->X, double(HeightOf(*groundTarget)) - me->Y,
                                             double(groundTarget->Z) - me->Z, me->Heading, me->Pitch, me->Roll);
      std::fprintf(stderr,
                   "chase: at %u ground uid %u %.0f m off, %.0f m below; %s, pitch %.0f roll %.0f, aim right %.1f up "
                   "%.1f degrees; stick %d %d%s\n",
                   static_cast<unsigned>(StepsNow()), static_cast<unsigned>(groundTarget->UID()),
                   GroundDistance(*me, *groundTarget) / 100, (double(me->Y) - HeightOf(*groundTarget)) / 100, doing,
                   Angle(me->Pitch) / kDegree, Angle(me->Roll) / kDegree, std::atan2(aim.right, aim.ahead) / kDegree,
                   std::atan2(aim.up, aim.ahead) / kDegree, out.x, out.y, out.leftButton ? " fire" : "");
    }
  } else if (target != nullptr) {
    // Aimed where the target will be when the bullets get there: they leave
    // at the aircraft's own velocity and 600 m/s more along the nose.
    const double dx = double(target->X) - me->X, dy = double(target->Y) - me->Y, dz = double(target->Z) - me->Z;
    const double flight = std::sqrt(dx * dx + dy * dy + dz * dz) / kBulletSpeed;
    const double lead = 10 * flight;  // velocities in dm/s
    const ChaseAim aim = AimInAircraftAxes(
        dx + lead * (target->velocityX - me->velocityX), dy + lead * (target->velocityY - me->velocityY),
        dz + lead * (target->velocityZ - me->velocityZ), me->Heading, me->Pitch, me->Roll);
    out = StickForAim(aim);
    doing = "chase";
    if (tracing && (calls % 50 == 0 || out.leftButton))
      std::fprintf(stderr, "chase: at %u uid %u at %.0f m, ahead %.0f right %.0f up %.0f; stick %d %d%s\n",
                   static_cast<unsigned>(StepsNow()), static_cast<unsigned>(target->UID()),
                   Distance(*me, *target) / 100, aim.ahead / 100, aim.right / 100, aim.up / 100, out.x, out.y,
                   out.leftButton ? " fire" : "");
  } else {
    out = PullOut(*me);
  }
  if (tracing && wasRunningIn && !runningIn && groundTarget != nullptr)
    std::fprintf(stderr, "chase: pass ends, %s, %.0f m off at %d m, pitch %.0f\n", passEnd,
                 GroundDistance(*me, *groundTarget) / 100, height / 100, Angle(me->Pitch) / kDegree);
  if (tracing && calls % 50 == 0 && std::strcmp(doing, "chase") != 0 && groundTarget == nullptr)
    std::fprintf(stderr, "chase: %s at %d m\n", doing, height / 100);
  return true;
}
