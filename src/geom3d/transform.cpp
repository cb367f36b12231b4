// Rotation matrices, point transformation and projection.
#include "geom3d/transform.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "general/maths.h"

// Builds 1.15 rotation matrices from 16-bit angles, turns points with them and projects view-space
// points to screen offsets. TransformPoint leaves x, y and z sharing one exponent; the projection
// divides x and y by z, so the exponent cancels and is not passed on. SetProjectionScale has to
// run first, since a scale of 0 makes the projections write nothing. ComposeAngles goes the other
// way, from a combined matrix back to three angles.
Transform3D Trans3D;

namespace {

// A product of two 1.15 values back in 1.15 (arithmetic shift).
inline std::int32_t Mul15(std::int32_t a, std::int32_t b) { return (a * b) >> 15; }

// Keeps the low 16 bits without saturating: 0x8000 would turn into -32768, so values must already
// fit.
inline std::int16_t Narrow(std::int64_t v) { return static_cast<std::int16_t>(v); }

struct SinCos {
  std::int32_t s, c;
};

SinCos Angle(std::uint16_t a) {
  std::int16_t s, c;
  Maths.SinCosFine(a, s, c);
  return {s, c};
}

// Negates as unsigned, so the most negative input gives 0x80000000 instead of overflowing.
std::uint32_t Magnitude(std::int32_t v) {
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

std::uint64_t Magnitude64(std::int64_t v) {
  return v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// v must not be 0, which would give -1.
int HighestBit(std::uint64_t v) { return 63 - std::countl_zero(v); }

std::int32_t SaturateRound(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::lround(v));
}

}  // namespace

void Transform3D::MakeMatrixY(std::uint16_t angle, Matrix3& m) {
  const SinCos a = Angle(angle);
  m = {};
  m.m[0] = Narrow(a.c);
  m.m[2] = Narrow(a.s);
  m.m[4] = 0x7FFF;
  m.m[6] = Narrow(-a.s);
  m.m[8] = Narrow(a.c);
}

void Transform3D::MakeMatrixX(std::uint16_t angle, Matrix3& m) {
  // From the sine and cosine of the negated angle.
  const SinCos a = Angle(static_cast<std::uint16_t>(-angle));
  m = {};
  m.m[0] = 0x7FFF;
  m.m[4] = Narrow(a.c);
  m.m[5] = Narrow(-a.s);
  m.m[7] = Narrow(a.s);
  m.m[8] = Narrow(a.c);
}

void Transform3D::MakeMatrixZ(std::uint16_t angle, Matrix3& m) {
  const SinCos a = Angle(static_cast<std::uint16_t>(-angle));
  m = {};
  m.m[0] = Narrow(a.c);
  m.m[1] = Narrow(-a.s);
  m.m[3] = Narrow(a.s);
  m.m[4] = Narrow(a.c);
  m.m[8] = 0x7FFF;
}

// Multiplies the same elementary turns as MakeMatrixHPR in reverse order, so with all three angles
// negated it undoes that matrix, up to rounding.
void Transform3D::MakeRotationMatrix(std::uint16_t heading, std::uint16_t pitch, std::uint16_t roll, Matrix3& m) {
  const auto [sH, cH] = Angle(heading);
  const auto [sP, cP] = Angle(pitch);
  const auto [sR, cR] = Angle(roll);
  m.m[0] = Narrow(Mul15(cH, cR) - Mul15(sP, Mul15(sH, sR)));
  m.m[1] = Narrow(Mul15(cP, sR));
  m.m[2] = Narrow(Mul15(sP, Mul15(sR, cH)) + Mul15(sH, cR));
  m.m[3] = Narrow(-(Mul15(sP, Mul15(sH, cR)) + Mul15(sR, cH)));
  m.m[4] = Narrow(Mul15(cP, cR));
  m.m[5] = Narrow(Mul15(sP, Mul15(cR, cH)) - Mul15(sH, sR));
  m.m[6] = Narrow(-Mul15(sH, cP));
  m.m[7] = Narrow(-sP);
  m.m[8] = Narrow(Mul15(cP, cH));
}

// The third column (m[2], m[5], m[8]) is where the forward axis lands; ComposeAngles reads heading
// and pitch back from it.
void Transform3D::MakeMatrixHPR(std::uint16_t heading, std::uint16_t pitch, std::uint16_t roll, Matrix3& m) {
  const auto [sH, cH] = Angle(heading);
  const auto [sP, cP] = Angle(pitch);
  const auto [sR, cR] = Angle(roll);
  m.m[0] = Narrow(Mul15(cH, cR) + Mul15(sR, Mul15(sH, sP)));
  m.m[1] = Narrow(Mul15(sR, cH) - Mul15(Mul15(sH, sP), cR));
  m.m[2] = Narrow(Mul15(cP, sH));
  m.m[3] = Narrow(-Mul15(sR, cP));
  m.m[4] = Narrow(Mul15(cP, cR));
  m.m[5] = Narrow(sP);
  m.m[6] = Narrow(Mul15(Mul15(sR, cH), sP) - Mul15(sH, cR));
  m.m[7] = Narrow(-(Mul15(cR, Mul15(sP, cH)) + Mul15(sH, sR)));
  m.m[8] = Narrow(Mul15(cP, cH));
}

// Sums of two raw products are shifted once, at the end, so low bits can differ from
// MakeRotationMatrix's: do not expect an exact transpose.
void Transform3D::MakeInverseMatrix(std::uint16_t heading, std::uint16_t pitch, std::uint16_t roll, Matrix3& m) {
  const auto [sH, cH] = Angle(heading);
  const auto [sP, cP] = Angle(pitch);
  const auto [sR, cR] = Angle(roll);
  m.m[0] = Narrow((cH * cR - sH * Mul15(sP, sR)) >> 15);
  m.m[1] = Narrow((-(cH * sR) - sH * Mul15(sP, cR)) >> 15);
  m.m[2] = Narrow((-(sH * cP)) >> 15);
  m.m[3] = Narrow((cP * sR) >> 15);
  m.m[4] = Narrow((cR * cP) >> 15);
  m.m[5] = Narrow(-sP);
  m.m[6] = Narrow((sH * cR + cH * Mul15(sP, sR)) >> 15);
  m.m[7] = Narrow((Mul15(cH, cR) * sP - sH * sR) >> 15);
  m.m[8] = Narrow((cP * cH) >> 15);
}

void Transform3D::TransformVector(const Matrix3& m, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  // Copied first, as x and y are overwritten before the later rows read them.
  const std::int64_t vx = x, vy = y, vz = z;
  auto row = [&](int r) {
    const std::int64_t sum = m.m[r] * vx + m.m[r + 1] * vy + m.m[r + 2] * vz;
    return static_cast<std::int32_t>((sum + 0x4000) >> 15);
  };
  x = row(0);
  y = row(3);
  z = row(6);
}

// Works into a separate product because a is read until the last element. The 32-bit sum relies on
// rows and columns of about unit length; three full-scale products would overflow it.
void Transform3D::MultiplyMatrix(Matrix3& a, const Matrix3& b) {
  Matrix3 product;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      std::int32_t sum = 0;
      for (int k = 0; k < 3; ++k) sum += b.m[i * 3 + k] * a.m[k * 3 + j];
      product.m[i * 3 + j] = Narrow(sum >> 15);
    }
  }
  a = product;
}

// Example: (0, 0, 100000) with m[8] = 0x7FFF. Bit 16 is the highest set, so the shift is 2 and z
// becomes 25000; the result is z = 1638350000 with exponent 2, and z >> 14 gives 99996.
std::int16_t Transform3D::TransformPoint(const Matrix3& m, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  // Bring the offset into 15 bits by a bit scan, so that any 32-bit world
  // offset rotates without overflow.
  int shift = 0;
  const std::uint32_t any = Magnitude(x) | Magnitude(y) | Magnitude(z);
  std::int64_t vx = x, vy = y, vz = z;
  if (any >= 0x7FFF) {
    shift = HighestBit(any) - 14;
    vx >>= shift;
    vy >>= shift;
    vz >>= shift;
  }
  std::int64_t r[3];
  // Doubling turns the 15 fraction bits of a matrix element into the 16 of the result.
  for (int i = 0; i < 3; ++i) r[i] = 2 * (m.m[i * 3] * vx + m.m[i * 3 + 1] * vy + m.m[i * 3 + 2] * vz);
  std::uint64_t high = 0;
  for (std::int64_t v : r) high |= (Magnitude64(v) >> 16) & 0xFFFFFFFFu;
  // Rotation can lengthen one component by up to the square root of 3: (30000, 30000, 30000) may
  // land on one axis as about 51960. All three are then shifted alike, here by 1, and the exponent
  // grows to match.
  if (high > 0x7FFF) {
    const int t = HighestBit(high) - 14;
    for (std::int64_t& v : r) v >>= t;
    shift += t;
  }
  x = static_cast<std::int32_t>(r[0]);
  y = static_cast<std::int32_t>(r[1]);
  z = static_cast<std::int32_t>(r[2]);
  return static_cast<std::int16_t>(shift);
}

void Transform3D::ProjectToScreen(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& sx,
                                  std::int32_t& sy) const {
  // Example: a 640-pixel window has scale 16384. At depth 1000 the divisor is 500, and x = 1000
  // gives 256000 / 500 = 512.
  const std::int64_t c = static_cast<std::int64_t>(z >> 16) * projectionScale;
  std::int64_t d = c >> 15;
  // A point behind the eye is projected by the size of its depth, so it is not mirrored.
  if (d < 0) d = -d;
  if (d != 0) {
    sx = static_cast<std::int32_t>(static_cast<std::int64_t>(x >> 8) / d);
    sy = static_cast<std::int32_t>(-(static_cast<std::int64_t>(y >> 8) / d));
    return;
  }
  // Without a scale there is no screen to project onto.
  if (z == 0 || projectionScale == 0) return;
  // Very near depths make the integer divisor 0; this is the same ratio without the early
  // truncation.
  const double f = 8388608.0 / (std::fabs(static_cast<double>(z)) * projectionScale);
  sx = SaturateRound(f * x);
  sy = SaturateRound(-(f * y));
}

void Transform3D::ProjectToScreen(ProjectedPoint& p) const { ProjectToScreen(p.x, p.y, p.z, p.sx, p.sy); }

void Transform3D::ProjectToScreen(LandVertex& p) const {
  // Locals stand in for the packed fields, which cannot bind to references. They start from the
  // old values, so a point at depth 0 keeps its offsets.
  std::int32_t sx = p.sx, sy = p.sy;
  ProjectToScreen(p.x, p.y, p.z, sx, sy);
  p.sx = sx;
  p.sy = sy;
}

void Transform3D::SetProjectionScale(std::int32_t widthPixels) {
  projectionScale = widthPixels > 0 ? 0xA00000 / widthPixels : 0;
}

bool Transform3D::EdgeSide(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
                           std::int32_t cy) {
  // Screen positions fit 16 bits, so 64-bit products suffice for them; any
  // 32-bit position (a point projected from very near the eye) takes 128.
  const __int128 lhs = static_cast<__int128>(static_cast<std::int64_t>(by) - ay) * (static_cast<std::int64_t>(bx) - cx);
  // Example: a (0,0), b (10,0), c (10,10) gives 0 + 100, so true: clockwise with y running down.
  const __int128 rhs = static_cast<__int128>(static_cast<std::int64_t>(by) - cy) * (static_cast<std::int64_t>(bx) - ax);
  return lhs - rhs >= 0;
}

namespace {

// q << n held to the 32-bit range; q fits 48 bits and n is below 64.
std::int64_t ShiftLeftSaturated(std::int64_t q, int n) {
  constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t bottom = std::numeric_limits<std::int32_t>::min();
  if (q == 0) return 0;
  if (n >= 32) return q > 0 ? top : bottom;
  // The largest magnitude that survives the shift, compared beforehand so nothing overflows. For q
  // = 0x10000 and n = 15 it is 0xFFFF, so the result is held at the top.
  const std::int64_t limit = (q > 0 ? top : -bottom) >> n;
  if (Magnitude64(q) > static_cast<std::uint64_t>(limit)) return q > 0 ? top : bottom;
  return q * (std::int64_t{1} << n);
}

}  // namespace

void Transform3D::VerticalOffsetToView(const Matrix3& m, std::int32_t value, std::int16_t exponent, std::int32_t& x,
                                       std::int32_t& y, std::int32_t& z) {
  int n = 0;
  std::int64_t v = value;
  while (Magnitude64(v) > 0x7FFF) {
    v >>= 1;
    ++n;
  }
  std::int64_t p[3] = {m.m[1] * v, m.m[4] * v, m.m[7] * v};
  // Doubling to 16.16 unless it would pass 32 bits (or the x product is 0).
  bool keep = p[0] == 0;
  for (std::int64_t q : p) {
    const std::int64_t d = 2 * q;
    if (d > std::numeric_limits<std::int32_t>::max() || d < std::numeric_limits<std::int32_t>::min()) keep = true;
  }
  int resultExp = n;
  if (keep) {
    // Undoubled products have 15 fraction bits, which reads as 16.16 with the exponent one higher.
    resultExp = n + 1;
  } else {
    for (std::int64_t& q : p) q *= 2;
  }
  const int difference = exponent - resultExp;
  if (difference > 0) {
    for (std::int64_t& q : p) q >>= difference;
  } else if (difference < 0) {
    // A finer exponent than the offset's own: scale up, and hold a value
    // that no longer fits 32 bits at the largest it can be.
    for (std::int64_t& q : p) q = ShiftLeftSaturated(q, -difference);
  }
  x = static_cast<std::int32_t>(p[0]);
  y = static_cast<std::int32_t>(p[1]);
  z = static_cast<std::int32_t>(p[2]);
}

void Transform3D::ComposeAngles(std::uint16_t outerH, std::uint16_t outerP, std::uint16_t outerR, std::uint16_t& innerH,
                                std::uint16_t& innerP, std::uint16_t& innerR) {
  Matrix3 a, b, turn;
  MakeMatrixHPR(innerH, innerP, innerR, a);
  MakeMatrixHPR(outerH, outerP, outerR, b);
  // The inner turn is applied first, then the outer.
  MultiplyMatrix(a, b);

  std::int32_t x = 0, y = 0, z = 0x7FFF;
  TransformVector(a, x, y, z);
  // Heading comes from the turned forward axis. Taking that heading out again leaves the axis in
  // the y-z plane, where its slope is the pitch.
  const std::uint16_t heading = Maths.ArcTan2(x, z);
  MakeMatrixY(static_cast<std::uint16_t>(-heading), turn);
  TransformVector(turn, x, y, z);
  const std::uint16_t pitch = Maths.ArcTan2(y, z);

  // With heading and pitch both removed from the turned up axis, only the roll still tilts it, so
  // its x and y give the roll.
  std::int32_t ux = 0, uy = 0x7FFF, uz = 0;
  TransformVector(a, ux, uy, uz);
  TransformVector(turn, ux, uy, uz);
  MakeMatrixX(static_cast<std::uint16_t>(-pitch), turn);
  TransformVector(turn, ux, uy, uz);
  innerH = heading;
  innerP = pitch;
  innerR = Maths.ArcTan2(ux, uy);
}
