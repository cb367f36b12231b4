// The forces, moments and integration of one physics step.
//
// Everything is integer: 16-bit angles, 1.15 sines and cosines, speeds in
// dm/s, cm/s and mm/s, forces in newtons. A product with a 1.15 sine or
// cosine is rounded, (x * c + 0x4000) >> 15, unless said otherwise; every
// division truncates toward zero. Products that can pass 32 bits (squares
// of speeds, the dynamic pressure, the extra load) are taken in 64 bits.
#include "movecode/flyforces.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "3d/simlink.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "geom3d/transform.h"
#include "hardware/miles.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/impacts.h"
#include "movecode/moveprim.h"

const std::uint16_t FlightDeflectionTable[10] = {0, 15, 30, 50, 80, 100, 120, 140, 160, 190};
const std::uint16_t FlightSoundSpeedTable[23] = {340, 337, 333, 329, 325, 321, 317, 313, 308, 304, 295, 295,
                                                 295, 295, 295, 295, 295, 295, 295, 295, 297, 298, 299};
const std::uint16_t FlightDensityTable[24] = {1225, 1112, 1007, 909, 819, 736, 660, 590, 526, 467, 414, 365,
                                              312,  267,  228,  195, 195, 166, 142, 122, 104, 89,  76,  65};

namespace {

// Realism bits.
constexpr std::uint32_t REALISM_TORQUE = 1u << 0;
constexpr std::uint32_t REALISM_EASY = 1u << 1;  // no overspeed or strain, doubled throttle
constexpr std::uint32_t REALISM_FULL_AILERON = 1u << 2;
constexpr std::uint32_t REALISM_GYRO = 1u << 3;
constexpr std::uint32_t REALISM_SLIPSTREAM = 1u << 5;
constexpr std::uint32_t REALISM_NO_STALL_LIMIT = 1u << 6;
// Option bits: 0 and 5 together carry the extra load; 11 keeps the arm.
constexpr std::uint32_t OPTION_EXTRA_LOAD = (1u << 0) | (1u << 5);
constexpr std::uint32_t OPTION_KEEP_ARM = 1u << 11;

// Wing panels' bit positions in the damage word.
constexpr int PART_LEFT_INNER = PART_LEFT_INNER_PANEL, PART_LEFT_OUTER = PART_LEFT_OUTER_PANEL;
constexpr int PART_RIGHT_INNER = PART_RIGHT_INNER_PANEL, PART_RIGHT_OUTER = PART_RIGHT_OUTER_PANEL;
constexpr std::uint32_t PART_DESTROYED = 3;

constexpr std::int32_t kTopHeight = 2200000;  // 22 km
constexpr std::int32_t kKm = 100000;
constexpr std::int32_t kFiveDegrees = 909;
constexpr std::int32_t kRadian = 10430;  // angle units a radian
constexpr std::int32_t kInducedKnee = 546;
constexpr std::int32_t kInducedCap = 1820;
constexpr std::int32_t kTenDegrees = 1820;
constexpr std::int32_t kThirtyDegrees = 5461;
constexpr std::int32_t kStallMargin = 364;
constexpr std::int32_t kTailMinSpeed = 179;
constexpr std::int32_t kCoefficientLimit = 140;
constexpr std::int32_t kYawLimit = 4000;
constexpr std::int32_t kBankStep = 50;
constexpr std::int32_t kWindmillThrottle = 20;

constexpr std::uint16_t SAMPLE_LOAD_CREAK = 29755;
constexpr std::uint16_t SAMPLE_LOAD_STRAIN = 29781;  // and the one after it
constexpr std::int32_t LOAD_SAMPLE_VOLUME = 96;

std::int32_t Dt() {
  const std::int32_t dt = static_cast<std::int32_t>(Clock.stepLength);
  return dt > 0 ? dt : 1;
}
std::int32_t S16(std::uint16_t a) { return static_cast<std::int16_t>(a); }
std::int16_t Wrap16(std::int64_t a) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(a & 0xFFFF)); }
std::int64_t Fix15(std::int64_t x, std::int32_t c) { return (x * c + 0x4000) >> 15; }
// The same product shifted without rounding (arithmetic shift).
std::int64_t Shift15(std::int64_t x, std::int32_t c) { return (x * c) >> 15; }
std::int32_t Narrow32(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}
std::int16_t Narrow16(std::int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<std::int16_t>(v);
}
std::int32_t Clamp(std::int64_t v, std::int32_t lo, std::int32_t hi) {
  return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}
std::int32_t Abs32(std::int32_t v) { return v < 0 ? -v : v; }
std::int32_t Max(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

struct SinCos {
  std::int32_t s, c;
};
SinCos Trig(std::int32_t angle) {
  std::int16_t s = 0, c = 0;
  Maths.SinCosFine(static_cast<std::uint16_t>(angle & 0xFFFF), s, c);
  return {s, c};
}

// An angle beyond the vertical turned back over it: a := 0x8000 - a.
std::int32_t Fold(std::int32_t a) {
  const std::int32_t w = Wrap16(a);
  return w > 0x4000 || w < -0x4000 ? Wrap16(0x8000 - w) : w;
}
bool BeyondVertical(std::int32_t a) { return a > 0x4000 || a < -0x4000; }

const std::uint16_t* Table(const std::uint16_t* set, const std::uint16_t* own) { return set ? set : own; }

bool IsModelAircraft(const FlightModel& model, const AirItem& a) { return model.aircraft == &a; }
std::int32_t Stall(const AirItem& a) { return a.type->stallAngle; }
bool Airborne(const FlightModel& model, const AirItem& a) { return a.Y > model.groundLevel; }
bool OnTheGround(const FlightModel& model, const AirItem& a) { return a.Y <= model.groundLevel; }

std::uint32_t PartLevel(const AirItem& a, int bit) { return (PartDamageWord(a) >> bit) & 3; }
bool PartDestroyed(const AirItem& a, int bit) { return PartLevel(a, bit) == PART_DESTROYED; }
int PanelsDestroyed(const AirItem& a, int inner, int outer) {
  return (PartDestroyed(a, inner) ? 1 : 0) + (PartDestroyed(a, outer) ? 1 : 0);
}
// The flight's own blows to the model's aircraft go through the damage
// routine: debris, the break, the loss and the network's damage entry.
void DestroyPart(AirItem& a, int bit) { FlightPartDamage(a, bit, static_cast<int>(PART_DESTROYED), true); }

// A wing half's lift or drag with its destroyed panels taken off: each
// panel takes the given part of the undamaged value, two leave nothing.
std::int32_t Damaged(std::int32_t undamaged, int panels, std::int32_t num, std::int32_t den) {
  if (panels <= 0) return undamaged;
  if (panels >= 2) return 0;
  return Narrow32(undamaged - static_cast<std::int64_t>(undamaged) * num / den);
}
std::int32_t DamagedLift(std::int32_t undamaged, int panels) {
  return panels > 0 ? std::max(Damaged(undamaged, panels, 3, 4), 0) : undamaged;
}

// An induced angle squeezed above 3 degrees and held to 10, sign kept.
std::int32_t CompressInduced(std::int64_t e) {
  std::int64_t m = e < 0 ? -e : e;
  if (m > kInducedKnee) m = m / 4 + 409;
  if (m > kInducedCap) m = kInducedCap;
  return static_cast<std::int32_t>(e < 0 ? -m : m);
}

// A rate turned into an angle at a speed; no positive speed takes the raw
// product.
std::int64_t RateAngle(std::int32_t rateSpeed, std::int32_t speedCm) {
  const std::int64_t p = static_cast<std::int64_t>(rateSpeed) * kRadian;
  return speedCm > 0 ? p / speedCm : p;
}

// A half's local angle held so that with the wing's angle it does not cross
// the vertical.
std::int32_t LimitLocal(std::int32_t alpha, std::int32_t x) {
  const std::int32_t m = Abs32(alpha);
  std::int32_t mag = Abs32(x);
  if (m > 0x3FFF && m - mag < 0x4000) mag = m - 0x4000;
  if (m <= 0x3FFF && m + mag > 0x4000) mag = 0x4000 - m;
  return x < 0 ? -mag : mag;
}

// The sideslip's shadow on the lee half: up to all of it at 30 degrees.
std::int32_t SlipShadow(std::int32_t value, std::int32_t slip) {
  const std::int32_t q = Min(Fold(slip), kThirtyDegrees);
  return Narrow32(value - static_cast<std::int64_t>(q) * value / kThirtyDegrees);
}

// The stall limit on a half's angle: the angle is held to the stall, and
// past the stall (either way) the aircraft's own angle of attack rules.
std::int32_t StallLimit(const FlightModel& model, const AirItem& a, std::int32_t angle) {
  if (RealismFor(model, a) & REALISM_NO_STALL_LIMIT) return angle;
  const std::int32_t s = Stall(a);
  if (angle > s) angle = s;
  const std::int32_t aoa = S16(a.aoa);
  if (Abs32(aoa) > s) angle = aoa;
  return angle;
}

std::int32_t TailAspect(const AircraftType& t) { return 2000 / (t.tailAspect != 0 ? t.tailAspect : 1) + 100; }
std::int32_t WingAreaOf(const AircraftType& t) { return t.wingArea != 0 ? t.wingArea : 1; }

// The wing's pitching moment from its area, the pressure and its coefficient.
std::int32_t WingMoment(const FlightModel& model, const AircraftType& t) {
  const std::int64_t f =
      static_cast<std::int64_t>(t.wingArea) * t.momentFactor / 10 * model.dynamicPressure / 100 * t.wingMoment / 10000;
  return Narrow32(f);
}

// The tailplane's angle: the wing's, folded, with the pitch rate's part.
std::int32_t TailAngle(const FlightModel& model, const AirItem& a) {
  std::int32_t f = Fold(S16(a.aoa));
  f += a.pitchRate < 0 ? model.tailRateAngle : model.tailRateAngle / 2;
  return f;
}

// Both halves' lift and drag, the body's and the tail's about the centre.
std::int64_t ForceMoment(const FlightModel& model, const AirItem& a, std::int32_t trim) {
  const AircraftType& t = *a.type;
  const SinCos al = Trig(Fold(S16(a.aoa)));
  const std::int64_t wing =
      static_cast<std::int64_t>(Fix15(model.lift, al.c) + Fix15(model.drag, al.s)) * a.cgArm / 1000;
  const std::int64_t tail =
      static_cast<std::int64_t>(Fix15(model.tailLift, al.c) + Fix15(model.tailDrag, al.s)) * t.tailArm / 100;
  return WingMoment(model, t) + wing + trim - tail;
}

// The moment that full forward elevator gives.
std::int64_t FullElevatorMoment(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int64_t c = TailCoefficient(model, a, 32767);
  return c * model.dynamicPressure * t.tailArea / 10000 * t.tailLiftFactor / 100 / 100 * t.tailArm / 100;
}

// On the ground with its tail on the skid, the aircraft's weight that the
// wing does not yet carry holds the tail down: a moment that would lift the
// tail must first overcome that load on the skid (the centre of gravity lies
// behind the main wheels). Without it nothing but the stops of the ground
// attitude would stand against the wing's and tailplane's nose-down moment,
// and the tail would leap up at a walking pace, so that neither a held-back
// stick nor the type's lift-off speed could be had. A stick pushed forward
// is the pilot lifting the tail himself (a heavy type must, to gather speed
// against the drag of the skid): then nothing holds it.
constexpr std::int32_t kSkidLoadArm = 100;  // cm: the arm of the weight behind the main wheels
constexpr std::int32_t kOneDegree = 182;
std::int64_t TailSkidHold(const FlightModel& model, const AirItem& a, std::int64_t moment) {
  if (moment >= 0 || a.elevator > 0 || !OnTheGround(model, a)) return moment;
  // On the ground the path follows the slope: the attitude above it tells
  // whether the tail is down.
  const std::int32_t above = Wrap16(static_cast<std::int32_t>(a.Pitch) - a.fmPitch);
  if (above < static_cast<std::int32_t>(a.type->tailDownAngle) - kOneDegree) return moment;
  const std::int64_t load = std::max<std::int64_t>(static_cast<std::int64_t>(a.weight) - model.lift, 0);
  const std::int64_t hold = load * kSkidLoadArm / 100;
  return moment + hold > 0 ? 0 : moment + hold;
}

// Rate change from a moment over an inertia in one step.
std::int32_t RateDelta(std::int64_t moment, std::int32_t inertia) {
  if (inertia == 0) inertia = 1;
  return Narrow32(moment * 1000 / inertia * Dt() / 100);
}

std::int32_t GyroTerm(const AirItem& a, std::int32_t rate) {
  const AircraftType& t = *a.type;
  const std::int32_t scale = t.fullEngineSpeed != 0 ? t.fullEngineSpeed : 1;
  return Narrow32(static_cast<std::int64_t>(rate) * t.gyroFactor / 1000 * a.engineSpeed / scale);
}

std::int32_t AngleStep(std::int32_t rate) { return Narrow32(static_cast<std::int64_t>(rate) * Dt() * 104 / 1000); }
std::int32_t Average(std::int32_t old, std::int32_t step) {
  return Narrow32((static_cast<std::int64_t>(old) + static_cast<std::int64_t>(step) * 100 / Dt()) / 2);
}

// The deflection table (ten entries 5 degrees apart) at d degrees, 0 to 45.
std::int32_t DeflectionTableAt(const std::uint16_t* table, std::int32_t d) {
  const std::int32_t k = d / 5;
  std::int32_t c = table[k];
  if (k < 9) c += (d - 5 * k) * (table[k + 1] - table[k]) / 5;
  return c;
}

// A table of entries 5 degrees apart, read at an angle magnitude taken
// within 0..limit and interpolated; at and past the last entry it holds.
template <typename T, std::size_t N>
std::int32_t FiveDegreeTableAt(const T (&table)[N], std::int32_t limit, std::int32_t magnitude) {
  constexpr auto last = static_cast<std::int32_t>(N - 1);
  const std::int32_t c = Clamp(magnitude, 0, limit);
  const std::int32_t k = c / kFiveDegrees;
  if (k >= last) return table[last];
  const std::int32_t lo = table[k], hi = table[k + 1];
  return lo + (c - kFiveDegrees * k) * (hi - lo) / kFiveDegrees;
}

}  // namespace

void RotateAttitude(std::uint16_t& heading, std::uint16_t& pitch, std::uint16_t& roll, std::int32_t dPitch,
                    std::int32_t dYaw, std::int32_t dRoll) {
  // The increments turn the aircraft about its own axes: attitude x increment.
  std::uint16_t h = static_cast<std::uint16_t>(dYaw & 0xFFFF);
  std::uint16_t p = static_cast<std::uint16_t>(dPitch & 0xFFFF);
  std::uint16_t r = static_cast<std::uint16_t>(dRoll & 0xFFFF);
  Transform3D::ComposeAngles(heading, pitch, roll, h, p, r);
  heading = h;
  pitch = p;
  roll = r;
}

void AtmosphereAt(FlightModel& model, AirItem& a) {
  const std::uint16_t* sound = Table(model.soundSpeedTable, FlightSoundSpeedTable);
  const std::uint16_t* rho = Table(model.densityTable, FlightDensityTable);
  const std::int32_t h = Clamp(a.Y, 0, kTopHeight);
  const std::int32_t k = h / kKm;
  const std::int32_t f = h - kKm * k;
  std::int32_t s = sound[k], d = rho[k];
  if (f != 0) {  // at 22 km the entry alone: no sound speed beyond it
    s += f * (sound[k + 1] - sound[k]) / kKm;
    d += f * (rho[k + 1] - rho[k]) / kKm;
  }
  model.soundSpeed = static_cast<std::int16_t>(s);
  model.density = static_cast<std::int16_t>(d);
  const std::int64_t v = a.speed;
  model.dynamicPressure = Narrow32(v * v / 100 * model.density / 2000);
}

void EngineThrust(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int32_t v = a.speed;
  // The table holds its first entry below 0 m/s and its last above 100.
  std::int32_t table;
  if (v <= 0) {
    table = t.thrustTable[0];
  } else if (v >= 1000) {
    table = t.thrustTable[10];
  } else {
    const std::int32_t k = v / 100;
    table = t.thrustTable[k] + (v - 100 * k) * (t.thrustTable[k + 1] - t.thrustTable[k]) / 100;
  }
  std::int32_t throttle = a.throttle;
  if (IsModelAircraft(model, a)) {
    if (RealismFor(model, a) & REALISM_EASY) throttle *= 2;
  } else if (throttle > 10 && a.ManoeuvreKind() == 6) {
    throttle += 3 * a.Skill();
  }
  const std::uint16_t* rho = Table(model.densityTable, FlightDensityTable);
  // Thin air takes the thrust to nothing, never below.
  const std::int32_t air = Max(model.density * 1176 / rho[0] - 176, 0);
  const std::int64_t thrust = static_cast<std::int64_t>(throttle) * table / 100;
  model.thrust = Narrow32(thrust * air / 1000);
}

std::int32_t DeflectionCoefficient(const FlightModel& model, std::int16_t stick) {
  const std::uint16_t* table = Table(model.deflectionTable, FlightDeflectionTable);
  const std::int32_t x = stick;
  const std::int32_t c = DeflectionTableAt(table, x < 0 ? -x * 45 / 32767 : x * 17 / 32767);
  return (x < 0 ? -c : c) - 8;
}

std::int32_t RudderCoefficient(const FlightModel& model, std::int16_t rudder) {
  const std::uint16_t* table = Table(model.deflectionTable, FlightDeflectionTable);
  const std::int32_t x = rudder;
  const std::int32_t c = DeflectionTableAt(table, Abs32(x) * 45 / 32767);
  return x < 0 ? -c : c;
}

std::int32_t LiftTableAt(const AircraftType& type, std::int32_t magnitude) {
  return FiveDegreeTableAt(type.liftTable, 32768, magnitude);
}

std::int32_t DragTableAt(const AircraftType& type, std::int32_t magnitude) {
  return FiveDegreeTableAt(type.dragTable, 0x4000, magnitude);
}

std::int32_t WingLift(FlightModel& model, const AirItem& a, std::int16_t angle, std::int32_t v) {
  const std::int32_t h = StallLimit(model, a, angle);
  const std::int32_t l = LiftTableAt(*a.type, Abs32(h));
  model.liftCoefficient = static_cast<std::int16_t>((h < 0 ? -l : l) / 10);
  const std::int64_t w = Fix15(v, model.cosSlip);
  const std::int64_t lift = w * w / 100 * model.liftCoefficient / 100 * model.density / 1000 * a.type->wingArea / 4000;
  return Narrow32(lift);
}

std::int32_t DragAt(FlightModel& model, const AirItem& a, std::int16_t angle, std::int32_t v) {
  const std::int32_t h = StallLimit(model, a, angle);
  const std::int32_t cd = DragTableAt(*a.type, Min(Abs32(h), 0x4000));
  const std::int64_t w = Fix15(v, model.cosSlip);
  return Narrow32(w * w / 100 * model.density / 1000 * cd / 1000 * a.type->wingArea / 4000);
}

void WingForces(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::uint32_t realism = RealismFor(model, a);
  const bool own = IsModelAircraft(model, a);
  const std::int32_t alpha = S16(a.aoa);
  const std::int32_t slip = S16(a.slipAngle);
  const SinCos sl = Trig(slip);
  model.sinSlip = static_cast<std::int16_t>(sl.s);
  model.cosSlip = static_cast<std::int16_t>(sl.c);

  model.yawTipSpeed = Narrow32(static_cast<std::int64_t>(t.span) * a.yawRateAverage / 41720);
  model.rollTipSpeed = Narrow32(static_cast<std::int64_t>(t.span) * a.rollRateAverage / 41720);
  const SinCos al = Trig(alpha);
  const std::int32_t forward = Narrow32(Fix15(model.yawTipSpeed, al.c) - Fix15(model.rollTipSpeed, al.s));
  const std::int32_t up = Narrow32(Fix15(model.rollTipSpeed, al.c) + Fix15(model.yawTipSpeed, al.s));
  model.leftTipForward = model.rightTipForward = forward;
  model.leftTipUp = model.rightTipUp = up;

  auto induced = [&](std::int32_t divisor) {
    const std::int64_t p = static_cast<std::int64_t>(up) * kRadian;
    return CompressInduced(divisor > 0 ? p / divisor : p);
  };
  const std::int32_t eR = induced(a.speedCm - forward);
  const std::int32_t eL = induced(a.speedCm + forward);

  model.slipTwist = Narrow32(static_cast<std::int64_t>(slip) * t.dihedral / kRadian);
  std::int32_t twist = Narrow32(static_cast<std::int64_t>(t.aileronThrow) * a.aileron / 32767);
  if (!(realism & REALISM_FULL_AILERON)) twist /= 2;
  model.aileronTwist = twist;

  const std::int32_t localR = LimitLocal(alpha, eR + model.slipTwist);
  const std::int32_t localL = LimitLocal(alpha, eL + model.slipTwist);
  model.rightLocalAngle = Wrap16(localR);
  model.leftLocalAngle = Wrap16(localL);

  const std::int32_t half = t.span / 2 != 0 ? t.span / 2 : 1;
  const std::int32_t inner = half - t.aileronSpan;
  const bool beyond = BeyondVertical(alpha);

  // Right half.
  const std::int32_t vR = a.speedCm - forward;
  std::int32_t hR = Wrap16(beyond ? alpha - localR : alpha + localR);
  std::int32_t peak = hR;
  std::int64_t k = static_cast<std::int64_t>(WingLift(model, a, Wrap16(hR), vR)) * inner / half;
  hR = Wrap16(hR - twist);
  peak = Max(peak, hR);
  a.peakAoa = static_cast<std::uint16_t>(peak & 0xFFFF);
  a.rightWingAngle = static_cast<std::uint16_t>(hR & 0xFFFF);
  if (own) model.rightWingAngle = Wrap16(hR);
  std::int32_t right =
      Narrow32(k + static_cast<std::int64_t>(WingLift(model, a, Wrap16(hR), vR)) * t.aileronSpan / half);
  if (slip < 0) right = SlipShadow(right, -slip);

  // Left half.
  const std::int32_t vL = a.speedCm + forward;
  std::int32_t hL = Wrap16(beyond ? localL + alpha : alpha - localL);
  k = static_cast<std::int64_t>(WingLift(model, a, Wrap16(hL), vL)) * inner / half;
  hL = Wrap16(hL + twist);
  a.leftWingAngle = static_cast<std::uint16_t>(hL & 0xFFFF);
  if (own) model.leftWingAngle = Wrap16(hL);
  std::int32_t left =
      Narrow32(k + static_cast<std::int64_t>(WingLift(model, a, Wrap16(hL), vL)) * t.aileronSpan / half);
  if (slip > 0) left = SlipShadow(left, slip);

  // Each destroyed panel takes three quarters of its half's undamaged lift.
  // A half with a panel gone gives no negative lift.
  model.leftLift = DamagedLift(left, PanelsDestroyed(a, PART_LEFT_INNER, PART_LEFT_OUTER));
  model.rightLift = DamagedLift(right, PanelsDestroyed(a, PART_RIGHT_INNER, PART_RIGHT_OUTER));
  model.lift = Narrow32(static_cast<std::int64_t>(model.rightLift) + model.leftLift);
}

std::int32_t TailCoefficient(FlightModel& model, AirItem& a, std::int16_t stick) {
  const AircraftType& t = *a.type;
  const std::int32_t b = DeflectionCoefficient(model, stick);
  const std::int32_t e = (t.tailFigure - 20) * 100 / (t.tailFigure + 20 != 0 ? t.tailFigure + 20 : 1);
  model.tailRateSpeed = Narrow32(static_cast<std::int64_t>(a.pitchRateAverage) * t.tailArm / kRadian);
  model.tailRateAngle = Narrow32(RateAngle(model.tailRateSpeed, a.speedCm));
  std::int32_t f = TailAngle(model, a);
  const std::int64_t g = static_cast<std::int64_t>(f) * 24649 / 4096;
  const std::int32_t h = TailAspect(t);
  const std::int32_t l =
      (static_cast<std::int32_t>(t.incidence) - static_cast<std::int32_t>(t.tailIncidence)) * 24649 / 4096;
  std::int64_t m = e * (b + g / h) / 100 - l / h;
  if (f >= 0) {
    const std::int32_t o = Fold(f);
    if (o > kThirtyDegrees) {
      m = std::min<std::int64_t>(m, 80 - (o - kThirtyDegrees) * 80 / 10923);
    } else if (o > kTenDegrees) {
      std::int64_t u = e * (b + 10952 / h) / 100 - l / h;
      u -= (o - kTenDegrees) * (u - 80) / 3641;
      m = std::min(m, u);
    }
  } else {
    if (f < -0x4000) f = Fold(f);
    if (f < -kThirtyDegrees) {
      m = (f + kThirtyDegrees) * 80 / 10923 - 80;
    } else if (f < -kTenDegrees) {
      const std::int64_t u = e * (b - 10952 / h) / 100 - l / h;
      m = u + (f + kTenDegrees) * (u + 80) / 3641;
    }
  }
  return Clamp(m, -kCoefficientLimit, kCoefficientLimit);
}

void TailplaneLift(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int64_t c = TailCoefficient(model, a, a.elevator);
  std::int64_t v = a.speed;
  // Airborne the tailplane never sees less than 17.9 m/s.
  if (v < kTailMinSpeed && Airborne(model, a)) v = kTailMinSpeed;
  const std::int64_t lift = v * v / 100 * model.density / 2000 * t.tailArea / 10000 * t.tailLiftFactor / 100 * c / 100;
  model.tailLift = Narrow32(lift);
}

void TailplaneDrag(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int64_t d = DragAt(model, a, Wrap16(TailAngle(model, a)), a.speedCm);
  model.tailDrag = Narrow32(d * t.tailArea / 1000 / WingAreaOf(t) * t.tailDragFactor / 100);
}

void FinForce(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int32_t c = RudderCoefficient(model, a.rudder);
  model.finRateSpeed = Narrow32(static_cast<std::int64_t>(a.yawRateAverage) * t.tailArm / kRadian);
  model.finRateAngle = CompressInduced(RateAngle(model.finRateSpeed, a.speedCm));

  std::int32_t fin = Fold(S16(a.slipAngle)) - model.finRateAngle;
  if ((RealismFor(model, a) & REALISM_SLIPSTREAM) && IsModelAircraft(model, a)) {
    const std::int64_t m = Max(a.speedCm, 1790);
    const std::int64_t wash =
        static_cast<std::int64_t>(a.throttle) * 1790 / m * 600 / 100 * 1790 / m * 1790 / m * t.slipstreamFactor;
    fin = Narrow32(fin - wash);
  }
  model.finAngle = Wrap16(fin);
  fin = model.finAngle;

  const std::int32_t h = TailAspect(t);
  std::int64_t m = (static_cast<std::int64_t>(fin) * 24649 / 4096) / h + c;
  const std::int64_t u = c / 4 + 40;
  if (fin >= 0) {
    const std::int32_t o = Fold(fin);
    if (o > kThirtyDegrees) {
      m = std::min<std::int64_t>(m, u - (o - kThirtyDegrees) * u / 10923);
    } else if (o > kTenDegrees) {
      const std::int64_t big = 10952 / h;
      m = std::min<std::int64_t>(m, big - (big - u) * (fin - kTenDegrees) / 3641);
    }
  } else {
    if (fin < -0x4000) {
      model.finAngle = Wrap16(0x8000 - fin);
      fin = model.finAngle;
    }
    if (fin < -kThirtyDegrees) {
      m = std::max<std::int64_t>(m, (fin + kThirtyDegrees) * u / 10923 - u);
    } else if (fin < -kTenDegrees) {
      const std::int64_t big = -10952 / h;
      m = std::min<std::int64_t>(m, big + (fin + kTenDegrees) * (u + m) / 3641);
    }
  }
  m = Clamp(m, -kCoefficientLimit, kCoefficientLimit);
  std::int64_t force =
      static_cast<std::int64_t>(t.finArea) * model.dynamicPressure / 10000 * m / 100 * t.finFactor / 100;
  // Yaw damping: the magnitude of the force's low 16 bits, read signed.
  const std::int64_t low = std::abs(static_cast<std::int32_t>(Wrap16(force)));
  force -= low * a.yawRateAverage / 0x4000;
  model.finForce = Narrow32(force);
}

void FinDrag(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int64_t d = DragAt(model, a, Wrap16(S16(a.slipAngle) - model.finRateAngle), a.speedCm);
  model.finDrag = Narrow32(d * t.finArea / 1000 / WingAreaOf(t) * t.finDragFactor / 100);
}

void BodySideForce(FlightModel& model, AirItem& a) {
  const std::int64_t s = Clamp(model.finAngle, -3277, 3277);
  model.sideForce = Narrow32(-(s * a.type->wingArea / 10 * model.dynamicPressure / 26075));
}

void BodyDrag(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int64_t v2 = static_cast<std::int64_t>(a.speedCm) * a.speedCm / 100;
  std::int64_t drag = v2 * t.bodyDragArea / 2000000;
  if ((OptionsFor(model, a) & OPTION_EXTRA_LOAD) == OPTION_EXTRA_LOAD) {
    const std::int64_t top = static_cast<std::int64_t>(t.maxLevelSpeed) * t.maxLevelSpeed;
    if (top != 0) drag += v2 * a.extraLoad / top / 2;
  }
  const std::int32_t s = Stall(a) != 0 ? Stall(a) : 1;
  const std::int32_t angle = Min(Abs32(S16(a.aoa)), s);
  const std::int32_t c = Trig(angle * 0x4000 / s).c;
  drag += drag * (0x8000 - c) / 4000;
  model.bodyDrag = Narrow32(drag);
}

void Drag(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const bool fullAileron = (RealismFor(model, a) & REALISM_FULL_AILERON) != 0;
  const std::int32_t alpha = S16(a.aoa);
  const std::int32_t slip = S16(a.slipAngle);
  const std::int32_t half = t.span / 2 != 0 ? t.span / 2 : 1;
  const std::int32_t inner = half - t.aileronSpan;
  const std::int32_t twist = Narrow32(static_cast<std::int64_t>(model.aileronTwist) * t.aileronDrag / 100);

  auto halfDrag = [&](std::int32_t v, std::int32_t aileronAngle) {
    std::int64_t d = static_cast<std::int64_t>(DragAt(model, a, Wrap16(alpha), v)) * inner / half;
    if (!fullAileron) d += static_cast<std::int64_t>(DragAt(model, a, Wrap16(aileronAngle), v)) * t.aileronSpan / half;
    return Narrow32(d);
  };
  const std::int32_t speed2 = Narrow32(2 * static_cast<std::int64_t>(a.speedCm));
  const std::int32_t vR = Min(a.speedCm - model.rightTipForward, speed2);
  const std::int32_t vL = Min(a.speedCm + model.leftTipForward, speed2);
  std::int32_t right = halfDrag(vR, alpha - twist);
  std::int32_t left = halfDrag(vL, alpha + twist);
  if (slip < 0) right = SlipShadow(right, -slip);
  if (slip > 0) left = SlipShadow(left, slip);

  BodyDrag(model, a);
  // Each destroyed panel takes half of its half's undamaged drag.
  model.leftDrag = Damaged(left, PanelsDestroyed(a, PART_LEFT_INNER, PART_LEFT_OUTER), 1, 2);
  model.rightDrag = Damaged(right, PanelsDestroyed(a, PART_RIGHT_INNER, PART_RIGHT_OUTER), 1, 2);

  std::int64_t drag = Abs32(model.sideForce) / 4 + static_cast<std::int64_t>(model.bodyDrag);
  drag += vR < 0 ? -static_cast<std::int64_t>(model.rightDrag) : model.rightDrag;
  drag += vL < 0 ? -static_cast<std::int64_t>(model.leftDrag) : model.leftDrag;
  if (OnTheGround(model, a)) {
    const std::int64_t k =
        (static_cast<std::int64_t>(a.weight) - model.lift) * (S16(a.Pitch) < t.tailDownAngle ? 30 : 40) / 100;
    if (k > 0) drag += k;
  }
  if (drag > model.thrust && a.speed <= 0) drag = model.thrust;
  model.drag = Narrow32(drag);
}

void ComputeTrim(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  if (model.keyboardStick) a.cgArm = t.liftArm;
  std::int64_t d = ForceMoment(model, a, 0);
  std::int64_t limit = FullElevatorMoment(model, a);
  if (limit < 0) limit = -limit;
  const auto held = [&](std::int64_t trim) {
    trim = Clamp(trim, -32767, 32767);
    return static_cast<std::int32_t>(trim > limit ? limit : trim < -limit ? -limit : trim);
  };
  model.trimMoment = held(-d - static_cast<std::int64_t>(a.pitchRate) * t.pitchInertia / 10 / Dt());
  model.trimSteady = held(-d);
}

void KeyboardTrim(FlightModel& model, AirItem& a) {
  const std::int32_t s = Stall(a);
  // The trim found in a step also stops the pitch rate of that step; a
  // step that finds none keeps only the balance (a turn, a key held, the
  // power moving). Kept whole, the stop of the last rate became a lasting
  // moment: a release while the nose was falling left a nose-up trim in the
  // next turn, one while it rose a nose-down trim that a keyboard's elevator
  // could not hold.
  {
    // Held no stronger than full forward elevator gives at this speed, as
    // when it was found: a trim kept from a fast glide would otherwise
    // outweigh the elevator once the aircraft has slowed.
    std::int64_t limit = FullElevatorMoment(model, a);
    if (limit < 0) limit = -limit;
    model.trimMoment = static_cast<std::int32_t>(std::clamp<std::int64_t>(model.trimSteady, -limit, limit));
  }
  if (Airborne(model, a)) {
    if (std::abs(a.elevator) < 2 && S16(a.rightWingAngle) < s - kStallMargin &&
        S16(a.leftWingAngle) < s - kStallMargin && Abs32(S16(a.Roll)) < kTenDegrees && a.aileron == 0 &&
        a.trimHold == 0 && a.throttle == a.trimThrottle)
      ComputeTrim(model, a);
    if (a.throttle == a.trimThrottle) {
      a.trimHold = static_cast<std::int16_t>(Max(a.trimHold - Dt(), 0));
    } else {
      a.trimHold = 200;
      a.trimThrottle = a.throttle;
    }
  }
  if (S16(a.rightWingAngle) >= s - kStallMargin) model.trimMoment = model.trimSteady = 0;
}

void PitchRateStep(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  if (model.keyboardStick) {
    a.cgArm = t.liftArm;
  } else if (!(OptionsFor(model, a) & OPTION_KEEP_ARM)) {
    a.cgArm = static_cast<std::int16_t>(2 * t.liftArm);
  }
  std::int64_t m = ForceMoment(model, a, model.trimMoment);
  if (S16(a.aoa) > Stall(a)) m += Fix15(-std::abs(a.yawRate), Trig(S16(a.Pitch)).s) / 4;
  m = TailSkidHold(model, a, m);
  const std::int32_t delta = RateDelta(m, t.pitchInertia);
  std::int32_t rate = a.pitchRate;
  if ((RealismFor(model, a) & REALISM_GYRO) && IsModelAircraft(model, a)) rate -= GyroTerm(a, a.yawRate);
  if (a.contact & 0x7F) {
    // Parked: the stick frees it once any control is well off centre.
    if (std::abs(a.elevator) > 1000 || std::abs(a.aileron) > 1000 || std::abs(a.rudder) > 1000)
      a.contact = static_cast<std::uint8_t>(a.contact & 0x80);
  } else {
    rate += delta;
  }
  a.pitchRate = static_cast<std::int16_t>(Clamp(rate, -RATE_LIMIT, RATE_LIMIT));
}

void YawRateStep(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const SinCos al = Trig(S16(a.aoa));
  const SinCos sl = Trig(Fold(S16(a.slipAngle)));
  const std::int64_t wings =
      static_cast<std::int64_t>(Fix15(static_cast<std::int64_t>(model.rightLift) - model.leftLift, al.s) +
                                Fix15(static_cast<std::int64_t>(model.rightDrag) - model.leftDrag, al.c)) *
      t.span / 400;
  const std::int64_t fin =
      static_cast<std::int64_t>(Fix15(model.finForce, sl.c) + Fix15(model.finDrag, sl.s)) * t.tailArm / 100;
  const std::int32_t delta = RateDelta(wings + fin, t.yawInertia);
  std::int64_t rate = a.yawRate;
  if ((RealismFor(model, a) & REALISM_GYRO) && IsModelAircraft(model, a)) rate += GyroTerm(a, a.pitchRate);
  rate += delta;
  if (OnTheGround(model, a) && a.speed < 51) rate /= 2;
  rate = Clamp(rate, -RATE_LIMIT, RATE_LIMIT);
  a.yawRate = static_cast<std::int16_t>(Clamp(rate, -kYawLimit, kYawLimit));
}

void RollRateStep(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int32_t alpha = S16(a.aoa);
  const SinCos al = Trig(alpha);
  std::int64_t m = static_cast<std::int64_t>(Fix15(static_cast<std::int64_t>(model.leftLift) - model.rightLift, al.c) +
                                             Fix15(static_cast<std::int64_t>(model.rightDrag) - model.leftDrag, al.s)) *
                   t.span / 400;
  if ((RealismFor(model, a) & REALISM_TORQUE) && IsModelAircraft(model, a)) {
    std::int64_t mean = (static_cast<std::int64_t>(t.maxLevelSpeed) + t.cruiseSpeed) / 2;
    if (mean == 0) mean = 1;
    const std::int64_t v = a.speed;
    const std::int32_t scale = t.fullEngineSpeed != 0 ? t.fullEngineSpeed : 1;
    m += v * v / mean * t.torqueFactor / mean * model.density / 1225 -
         static_cast<std::int64_t>(model.thrust) * v * 95 / 100 / scale;
  }
  std::int64_t rate = a.rollRate;
  if (static_cast<std::int64_t>(a.Y) - model.groundLevel <= 20)
    rate = 0;
  else
    rate += RateDelta(m, t.rollInertia);
  if (BeyondVertical(alpha)) rate /= 2;
  a.rollRate = static_cast<std::int16_t>(Clamp(rate, -RATE_LIMIT, RATE_LIMIT));
}

void AttitudeStep(FlightModel& model, AirItem& a) {
  const SinCos p = Trig(a.Pitch), h = Trig(a.Heading), r = Trig(a.fmRoll);
  model.sinPitch = static_cast<std::int16_t>(p.s);
  model.cosPitch = static_cast<std::int16_t>(p.c);
  model.sinHeading = static_cast<std::int16_t>(h.s);
  model.cosHeading = static_cast<std::int16_t>(h.c);
  model.sinRoll = static_cast<std::int16_t>(r.s);
  model.cosRoll = static_cast<std::int16_t>(r.c);

  const std::int32_t j = a.jolt;
  const std::int32_t yawStep = AngleStep(j / 4 + a.yawRate);
  const std::int32_t pitchStep = AngleStep(a.pitchRate + 4 * j);
  const std::int32_t rollStep = AngleStep(a.rollRate);
  a.pitchRateAverage = Average(a.pitchRateAverage, pitchStep);
  a.yawRateAverage = Average(a.yawRateAverage, yawStep);
  a.rollRateAverage = Average(a.rollRateAverage, rollStep);

  const std::uint16_t oldHeading = a.Heading;
  std::uint16_t heading = a.Heading, pitch = a.Pitch, roll = a.fmRoll;
  RotateAttitude(heading, pitch, roll, pitchStep, yawStep, rollStep);
  roll = static_cast<std::uint16_t>((roll + AngleStep(j)) & 0xFFFF);
  a.turnRate = Average(a.turnRate, Wrap16(heading - oldHeading));

  if (BeyondVertical(S16(pitch))) {
    pitch = static_cast<std::uint16_t>((0x8000 - pitch) & 0xFFFF);
    heading = static_cast<std::uint16_t>(heading + 0x8000);
    roll = static_cast<std::uint16_t>(roll + 0x8000);
  }
  // Straight up or down is never stored: the heading would be lost there.
  if (pitch == 0x4000) pitch = 0x4001;
  if (pitch == 0xC000) pitch = 0xBFFF;
  a.Heading = heading;
  a.Pitch = pitch;
  a.fmRoll = roll;
}

void PathStep(FlightModel& model, AirItem& a) {
  const AircraftType& t = *a.type;
  const std::uint32_t realism = RealismFor(model, a);
  const bool own = IsModelAircraft(model, a);
  const std::int32_t toward = Wrap16(a.fmRoll - a.bankAngle);
  a.bankAngle = static_cast<std::uint16_t>((a.bankAngle + Clamp(toward, -kBankStep, kBankStep)) & 0xFFFF);
  model.weightTenth = a.weight / 10;
  a.lastVelocityX = a.velocityX;
  a.lastVelocityY = a.velocityY;
  a.lastVelocityZ = a.velocityZ;

  const std::int32_t weight = a.weight > 0 ? a.weight : 1;
  const std::int32_t weightTenth = model.weightTenth > 0 ? model.weightTenth : 1;
  const SinCos bank = Trig(a.bankAngle);
  const SinCos path = Trig(a.fmPitch);
  const SinCos al = Trig(S16(a.aoa));
  const std::int32_t before = a.loadFactor;
  a.loadFactor = Narrow32((static_cast<std::int64_t>(model.lift) - Fix15(a.weight, bank.c)) * 10 / weight + 10);
  auto crossedUp = [&](std::int32_t level) { return before < level && a.loadFactor >= level; };
  if (own) {
    if (crossedUp(40) && (PartDestroyed(a, PART_LEFT_INNER) || PartDestroyed(a, PART_RIGHT_INNER))) {
      DestroyPart(a, PART_RIGHT_OUTER);
      DestroyPart(a, PART_LEFT_OUTER);
      DestroyPart(a, PART_RIGHT_INNER);
      DestroyPart(a, PART_LEFT_INNER);
    }
    if (crossedUp(50)) Sound.PlaySample(SAMPLE_LOAD_CREAK, LOAD_SAMPLE_VOLUME, 0);
    if (crossedUp(80)) {
      const bool other = static_cast<std::int16_t>(SimEffects.Next()) < 0;
      Sound.PlaySample(static_cast<FileNum>(SAMPLE_LOAD_STRAIN + (other ? 1 : 0)), LOAD_SAMPLE_VOLUME, 0);
    }
  }

  std::int64_t drag = model.drag;
  if (realism & REALISM_EASY) {
    if (a.throttle < 20) drag *= 2;
  } else if (a.throttle < kWindmillThrottle) {
    // The propeller of a throttled-back engine windmills and brakes: up to
    // half as much again as the airframe's drag with the throttle closed,
    // nothing from a fifth of the power up. Without it the engine at idle
    // gave no drag at all, and an aircraft glided one in fourteen and
    // floated on and on over the field.
    drag += drag * (kWindmillThrottle - a.throttle) / (2 * kWindmillThrottle);
  }
  std::int64_t d = static_cast<std::int64_t>(Fix15(model.thrust, al.c)) - Fix15(a.weight, path.s) - drag;
  const std::int32_t top = t.maxLevelSpeed;
  if (d > 0 && a.speed > top) {
    const std::int32_t zero = t.zeroThrustSpeed;
    if (a.speed > zero || zero <= top)
      d = 0;
    else
      d = (100 - (static_cast<std::int64_t>(a.speedMm) - 100 * top) / (zero - top)) * d / 100;
  }
  if (a.speed > t.structuralSpeed && !(realism & REALISM_EASY)) {
    if (own) {
      DestroyPart(a, PART_RIGHT_OUTER);
      DestroyPart(a, PART_LEFT_OUTER);
    } else {
      a.speedMm = 100 * static_cast<std::int32_t>(t.structuralSpeed);
    }
  }
  const std::int64_t mm = a.speedMm + static_cast<std::int64_t>(Dt()) * d * 10 / weightTenth;
  a.speedMm = Narrow32(mm < 0 ? 0 : mm);

  const std::int64_t divisor =
      std::max<std::int64_t>(static_cast<std::int64_t>(Max(a.speed, 40)) * weightTenth / 10, 1);
  const std::int64_t w = Shift15(a.weight, path.c);
  std::int64_t climb = static_cast<std::int64_t>(Dt()) *
                       (static_cast<std::int64_t>(Fix15(model.thrust, al.s)) + model.lift - Shift15(w, bank.c)) * 104 /
                       divisor;
  if (OnTheGround(model, a) && climb < 0) climb = 0;
  const std::int64_t turn = static_cast<std::int64_t>(Dt()) *
                            (static_cast<std::int64_t>(Shift15(w, bank.s)) + model.sideForce) * 104 / divisor;
  const std::int32_t roll = AngleStep(a.rollRate);
  std::uint16_t heading = a.fmHeading, pitch = a.fmPitch, bankAngle = a.bankAngle;
  RotateAttitude(heading, pitch, bankAngle, Wrap16(climb), Wrap16(turn), roll);
  a.fmHeading = heading;
  a.fmPitch = pitch;
  a.bankAngle = bankAngle;
}

void VelocityStep(FlightModel& model, AirItem& a) {
  if (OnTheGround(model, a) && a.speed < 4) {
    a.velocityX = a.velocityY = a.velocityZ = 0;
    a.sinkRate = 0;
    a.horizontalSpeed = 0;
    return;
  }
  const SinCos p = Trig(a.fmPitch), h = Trig(a.fmHeading);
  a.sinkRate = Narrow16(Fix15(-static_cast<std::int32_t>(a.speed), p.s));
  a.velocityY = Narrow16(-static_cast<std::int32_t>(a.sinkRate));
  a.horizontalSpeed = Narrow16(Fix15(a.speed, p.c));
  a.velocityX = Narrow16(Fix15(a.horizontalSpeed, h.s));
  a.velocityZ = Narrow16(Fix15(a.horizontalSpeed, h.c));

  // The path's direction in the aircraft's own axes (x right, y up, z
  // forward): the transpose of the aircraft's attitude turns it there.
  std::int32_t x = static_cast<std::int32_t>(Fix15(p.c, h.s)), y = p.s, z = static_cast<std::int32_t>(Fix15(p.c, h.c));
  Matrix3 m;
  Transform3D::MakeMatrixHPR(a.Heading, a.Pitch, a.fmRoll, m);
  Matrix3 back;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) back.m[i * 3 + j] = m.m[j * 3 + i];
  Transform3D::TransformVector(back, x, y, z);
  a.aoa = static_cast<std::uint16_t>((Maths.ArcTan2(-y, z) + a.type->incidence) & 0xFFFF);
  a.slipAngle = x == 0 && z == 0 ? 0 : Maths.ArcTan2(x, z);
}

void CopyOut(FlightModel&, AirItem& a) {
  a.Roll = a.fmRoll;
  a.velocityY = Narrow16(-static_cast<std::int32_t>(a.sinkRate));
  a.speedCm = Narrow16(a.speedMm / 10);
  a.speed = static_cast<std::int16_t>(a.speedCm / 10);
}

void FlightForces(FlightModel& model, AirItem& a) {
  if (!a.type) return;
  a.depth = Narrow32(-static_cast<std::int64_t>(a.Y));
  AtmosphereAt(model, a);
  EngineThrust(model, a);
  WingForces(model, a);
  if (!PartDestroyed(a, PART_TAIL)) {
    TailplaneLift(model, a);
    TailplaneDrag(model, a);
    FinForce(model, a);
    FinDrag(model, a);
  } else {
    // No tail: no tail forces, rather than those another aircraft left in
    // the model; the body still meets the sideslip.
    model.tailLift = model.tailDrag = model.finForce = model.finDrag = 0;
    model.tailRateSpeed = model.tailRateAngle = model.finRateSpeed = model.finRateAngle = 0;
    model.finAngle = Wrap16(Fold(S16(a.slipAngle)));
  }
  BodySideForce(model, a);
  Drag(model, a);
  if (model.keyboardStick) {
    KeyboardTrim(model, a);
  } else {
    // Another aircraft evaluated in the model leaves the player's keyboard
    // trim alone: its balance is there again at the player's next step.
    model.trimMoment = 0;
    if (IsModelAircraft(model, a)) model.trimSteady = 0;
  }
  PitchRateStep(model, a);
  YawRateStep(model, a);
  RollRateStep(model, a);
  AttitudeStep(model, a);
  PathStep(model, a);
  VelocityStep(model, a);
  CopyOut(model, a);
  PlayerGroundContact(model, a);
}
