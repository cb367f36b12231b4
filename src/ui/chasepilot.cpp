// The chase pilot of test flights.
#include "ui/chasepilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
constexpr double kFireCone = 4 * kDegree;
// Below 150 m over the ground it pulls out first, and below 400 m when its
// nose is more than 20 degrees down; under 150 m an aircraft is on the
// ground or about to be, and no target.
constexpr std::int32_t kFloor = 15000;
constexpr std::int32_t kLowFloor = 40000;
constexpr std::int32_t kTargetFloor = 15000;
constexpr std::int16_t kDivingPitch = -3641;  // 20 degrees nose down
constexpr double kBulletSpeed = 60000;        // cm/s, beside the shooter's own

bool tracing = false;
int calls = 0;
std::uint16_t chosen = 0;  // the UID of the aircraft chased, 0 none

double Angle(std::uint16_t a) { return static_cast<std::int16_t>(a) * (kPi / 32768); }

// A deflection demand (-1 to 1 of full) as the pointer's offset. The
// controls take the cube of the stick's deflection, so a demand goes in as
// its cube root: small corrections stay small, not next to nothing.
std::int32_t Fraction(double f) {
  return static_cast<std::int32_t>(std::lround(std::cbrt(std::clamp(f, -1.0, 1.0)) * POINTER_FULL_DEFLECTION));
}

bool InTheAir(const AirItem& a) {
  if ((a.uidWord & ITEM_DESTROYED) != 0 || a.Y <= 0) return false;
  return a.Y - ItemGroundHeight(a) > kTargetFloor;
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

bool ChasePilotWanted() {
  const char* v = std::getenv("SKYDUEL_CHASE_PILOT");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

void StartChasePilot() {
  const char* v = std::getenv("SKYDUEL_CHASE_PILOT");
  tracing = v != nullptr && std::strcmp(v, "trace") == 0;
  calls = 0;
  chosen = 0;
  SetPointerFlightSource(ReadChasePilot);
}

bool ReadChasePilot(PointerFlightInput& out) {
  const AirItem* me = TheFlightModel.aircraft;
  if (me == nullptr) return false;
  ++calls;
  out = PointerFlightInput{};
  const std::int32_t height = me->Y - ItemGroundHeight(*me);
  const AirItem* target = ChooseTarget(*me);
  const char* doing = "level";
  const bool diving = static_cast<std::int16_t>(me->Pitch) < kDivingPitch;
  if (height < kFloor || (height < kLowFloor && diving)) {
    out = PullOut(*me);
    doing = "pull out";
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
                   static_cast<unsigned>(Clock.gameTime / std::max<std::uint32_t>(Clock.stepLength, 1)),
                   static_cast<unsigned>(target->UID()), Distance(*me, *target) / 100, aim.ahead / 100, aim.right / 100,
                   aim.up / 100, out.x, out.y, out.leftButton ? " fire" : "");
  } else {
    out = PullOut(*me);
  }
  if (tracing && calls % 50 == 0 && std::strcmp(doing, "chase") != 0)
    std::fprintf(stderr, "chase: %s at %d m\n", doing, height / 100);
  return true;
}
