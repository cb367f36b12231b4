// Rotation matrices, point transformation and projection.
#include "geom3d/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "general/maths.h"

namespace {

// Radians in one step of a 16-bit angle: 65536 steps make a full turn, so 0x4000 is 90 degrees.
constexpr double kTurn = 6.283185307179586 / 65536;

struct Angles {
  std::uint16_t h, p, r;
};
// No rotation, then one axis at a time, then all three mixed. Values above 0x8000 act as negative
// turns: 0xF000 is -22.5 degrees.
const Angles kAngles[] = {{0, 0, 0},
                          {0x2000, 0, 0},
                          {0, 0x1000, 0},
                          {0, 0, 0x3000},
                          {0x1234, 0x0800, 0xF000},
                          {0xC000, 0xF800, 0x4000},
                          {0x8000, 0x3000, 0x9000}};

// Element i of the double-precision rotation: Roll(r) Pitch(p) Heading(h).
void Exact(const Angles& a, double m[9]) {
  const double sh = std::sin(a.h * kTurn), ch = std::cos(a.h * kTurn);
  const double sp = std::sin(a.p * kTurn), cp = std::cos(a.p * kTurn);
  const double sr = std::sin(a.r * kTurn), cr = std::cos(a.r * kTurn);
  // Row-major, so the element at row r and column c is v[r * 3 + c]. The tests compare these
  // values, scaled by 32767, with the integer matrices.
  const double v[9] = {ch * cr - sp * sh * sr,
                       cp * sr,
                       sp * sr * ch + sh * cr,
                       -(sp * sh * cr + sr * ch),
                       cp * cr,
                       sp * cr * ch - sh * sr,
                       -sh * cp,
                       -sp,
                       cp * ch};
  for (int i = 0; i < 9; ++i) m[i] = v[i];
}

TEST(Matrices, ZeroAnglesGiveTheIdentity) {
  Matrix3 a, b, c;
  Transform3D::MakeRotationMatrix(0, 0, 0, a);
  Transform3D::MakeMatrixHPR(0, 0, 0, b);
  Transform3D::MakeInverseMatrix(0, 0, 0, c);
  // Each diagonal element is a product of two cosines of 32767 shifted by 15.
  for (int i = 0; i < 9; ++i) {
    // Indexes 0, 4 and 8 are the diagonal. The margin of 1 is needed because 32767 * 32767 >> 15
    // is 32766.
    const int want = i % 4 == 0 ? 32767 : 0;
    EXPECT_NEAR(a.m[i], want, 1) << i;
    EXPECT_NEAR(b.m[i], want, 1) << i;
    EXPECT_NEAR(c.m[i], want, 1) << i;
  }
}

TEST(Matrices, TheFourBuildsAgreeWithEachOtherAndTheExactRotation) {
  for (const Angles& a : kAngles) {
    Matrix3 view, item, inverse, product;
    Transform3D::MakeRotationMatrix(a.h, a.p, a.r, view);
    // Negation happens in int, and the cast wraps it back into 16 bits: 0x2000 becomes 0xE000 and
    // 0 stays 0.
    Transform3D::MakeMatrixHPR(static_cast<std::uint16_t>(-a.h), static_cast<std::uint16_t>(-a.p),
                               static_cast<std::uint16_t>(-a.r), item);
    Transform3D::MakeInverseMatrix(a.h, a.p, a.r, inverse);
    double exact[9];
    Exact(a, exact);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // t is the index of the mirrored element: i = 1 (row 0, column 1) pairs with t = 3.
        const int i = r * 3 + c, t = c * 3 + r;
        EXPECT_NEAR(view.m[i], exact[i] * 32767, 8) << i;
        EXPECT_NEAR(item.m[t], view.m[i], 8) << i;     // HPR(-a) is the transpose
        EXPECT_NEAR(inverse.m[t], view.m[i], 8) << i;  // and so is the inverse
      }
    // The inverse undoes the view rotation.
    product = view;
    // The product replaces the first argument, hence the copy of view. A rotation commutes with
    // its inverse, so this check holds whichever side the second factor is applied on.
    Transform3D::MultiplyMatrix(product, inverse);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product.m[i], i % 4 == 0 ? 32767 : 0, 12) << i;
  }
}

TEST(Matrices, HeadingRotatesForwardOntoItsSineAndCosine) {
  for (std::uint16_t h : {0x0000, 0x1000, 0x4000, 0x9999, 0xE000}) {
    Matrix3 m;
    Transform3D::MakeMatrixHPR(h, 0, 0, m);
    std::int32_t x = 0, y = 0, z = 0x7FFF;
    Transform3D::TransformVector(m, x, y, z);
    std::int16_t s, c;
    Maths.SinCosFine(h, s, c);
    EXPECT_NEAR(x, s, 2);
    EXPECT_EQ(y, 0);
    EXPECT_NEAR(z, c, 2);
    // The 16-bit cast makes the difference wrap, so 0xFFFE against 0 counts as -2 and not 65534. A
    // margin of 24 steps is about 0.13 degrees.
    EXPECT_NEAR(static_cast<std::int16_t>(Maths.ArcTan2(x, z) - h), 0, 24) << h;
  }
}

TEST(Transform, PointsKeepTheirTrueValueThroughTheExponent) {
  Transform3D t;
  Matrix3 identity;
  Transform3D::MakeRotationMatrix(0, 0, 0, identity);
  std::int32_t x = 0x7FFE, y = 0, z = 0;
  EXPECT_EQ(t.TransformPoint(identity, x, y, z), 0);  // no first shift
  x = 0x40000000;
  y = z = 0;
  EXPECT_EQ(t.TransformPoint(identity, x, y, z), 16);  // highest bit 30 - 14

  // Any 32-bit offset: value * 2^e / 65536 is the rotated offset.
  const std::int32_t offsets[][3] = {
      {123, -456, 789}, {2000000000, -2000000000, 2000000000}, {-2147483647 - 1, 5, 1}, {70000, 0, -70000}};
  for (const Angles& a : kAngles) {
    Matrix3 m;
    Transform3D::MakeRotationMatrix(a.h, a.p, a.r, m);
    for (const auto& o : offsets) {
      // TransformPoint overwrites its coordinates, so each pass works on a copy and the original
      // offset stays available for the expected value.
      std::int32_t v[3] = {o[0], o[1], o[2]};
      const int e = t.TransformPoint(m, v[0], v[1], v[2]);
      // At e = 16 the scale is exactly 1; at e = 0 the result carries 16 fractional bits.
      const double scale = std::ldexp(1.0, e) / 65536;
      // The three components share one exponent, so the error follows the largest: 2000000000
      // allows about 2000001. Converting to double before fabs matters for -2147483648, which has
      // no positive 32-bit counterpart.
      const double big = std::max({std::fabs(double(o[0])), std::fabs(double(o[1])), std::fabs(double(o[2]))});
      for (int r = 0; r < 3; ++r) {
        // The expectation uses the integer matrix itself, so rounding in the matrix build does not
        // count as an error of the transformation.
        const double want =
            (m.m[r * 3] * double(o[0]) + m.m[r * 3 + 1] * double(o[1]) + m.m[r * 3 + 2] * double(o[2])) / 32768;
        EXPECT_NEAR(v[r] * scale, want, big * 1e-3 + 1) << "row " << r << " e " << e;
      }
    }
  }
}

TEST(Projection, DivisionFloatPathAndDepthZero) {
  Transform3D t;
  t.SetProjectionScale(640);
  EXPECT_EQ(t.projectionScale, 16384);
  ProjectedPoint p{100 << 16, -50 << 16, 400 << 16, 0, 0, 0};
  t.ProjectToScreen(p);
  // d = 400 * 16384 >> 15 = 200.
  EXPECT_EQ(p.sx, (100 << 8) / 200);
  // 12800 / 200 = 64, positive although the view y is negative: screen y runs the opposite way.
  EXPECT_EQ(p.sy, (50 << 8) / 200);

  // Depth 0 cannot be divided by, so the screen position must keep its earlier values.
  ProjectedPoint keep{5, 5, 0, 77, 88, 0};
  t.ProjectToScreen(keep);
  EXPECT_EQ(keep.sx, 77);
  EXPECT_EQ(keep.sy, 88);

  // Closer than one unit: c below 0x8000, the floating-point path.
  ProjectedPoint near{1 << 12, 1 << 12, 1 << 15, 0, 0, 0};
  t.ProjectToScreen(near);
  // f is 2^23 / 2^29 = 1/64, so 4096 lands at 64 and -64. The integer path has the same scale: 512
  // * x / depth.
  const double f = 8388608.0 / ((1 << 15) * 16384.0);
  EXPECT_EQ(near.sx, std::lround(f * (1 << 12)));
  EXPECT_EQ(near.sy, -std::lround(f * (1 << 12)));

  // The landscape's vertex projects the same values in its own place.
  LandVertex land{7, 8, 100 << 16, -50 << 16, 400 << 16, 0, 0, 0, 0, 0};
  t.ProjectToScreen(land);
  EXPECT_EQ(land.sx, p.sx);
  EXPECT_EQ(land.sy, p.sy);
  EXPECT_EQ(land.tileX, 7);
}

TEST(Projection, EdgeSideTakesFullProductsAndCountsCollinearAsFacing) {
  EXPECT_TRUE(Transform3D::EdgeSide(0, 0, 5, 5, 10, 10));
  // Products near 3.6e9 pass 32 bits.
  EXPECT_TRUE(Transform3D::EdgeSide(0, 0, 60000, 60000, 0, 60001));
  // The same triangle with its first and third corners swapped, so the answer flips. A product of
  // 3600060000 wrapped to signed 32 bits would turn negative and reverse both answers.
  EXPECT_FALSE(Transform3D::EdgeSide(0, 60001, 60000, 60000, 0, 0));
  const ProjectedPoint a{0, 0, 0, 0, 0, 0}, b{0, 0, 0, 10, 0, 0}, c{0, 0, 0, 0, 10, 0};
  // Swapping two corners reverses the winding. This needs a triangle with area, since collinear
  // points give true in either order.
  EXPECT_NE(Transform3D::EdgeSide(a, b, c), Transform3D::EdgeSide(a, c, b));
}

TEST(Transform, VerticalOffsetMatchesARotatedUpVector) {
  Transform3D t;
  Matrix3 m;
  Transform3D::MakeRotationMatrix(0x1000, 0x0800, 0x0C00, m);
  for (std::int32_t value : {100, -3000, 30000}) {
    std::int32_t x = 0, y = value, z = 0;
    const int e = t.TransformPoint(m, x, y, z);
    // The comparisons below shift these results by the exponent alone, which is valid only if
    // TransformPoint applied no scaling of its own.
    ASSERT_EQ(e, 0);
    for (std::int16_t exponent : {0, 2}) {
      std::int32_t vx, vy, vz;
      Transform3D::VerticalOffsetToView(m, value, exponent, vx, vy, vz);
      EXPECT_EQ(vx, x >> exponent);
      EXPECT_EQ(vy, y >> exponent);
      EXPECT_EQ(vz, z >> exponent);
    }
  }
  // A value past 15 bits is halved first and keeps its scale.
  std::int32_t vx, vy, vz;
  Transform3D::VerticalOffsetToView(m, 0x40000, 4, vx, vy, vz);
  // The factor 16 undoes exponent 4. Element 4 is the middle row of the Y column, the only column
  // a vertical offset uses.
  EXPECT_NEAR(vy * 16.0 / 65536, m.m[4] * double(0x40000) / 32768, 64);
}

TEST(Transform, VerticalOffsetAtAFinerExponentThanItNeedsIsScaledOrHeld) {
  // Large offsets are halved to 15 bits first; asked for at a smaller
  // exponent than that they must still mean the same length (16.16 view
  // units: 2 x element x value / 2^exponent), and what no longer fits 32 bits
  // is held at the limit.
  Matrix3 m;
  Transform3D::MakeRotationMatrix(0x1000, 0x0800, 0x0C00, m);
  // In the first case, 0x9000 at exponent 0, the middle row comes to about 2.27e9 and is held at
  // 2147483647, while the other two rows still fit.
  const struct {
    std::int32_t value;
    std::int16_t exponent;
  } cases[] = {{0x9000, 0},    {-0x20000, 2},   {0x7FFFFF, 0},   {0x7FFFFF, 3},
               {-0x7FFFFF, 1}, {0x7FFFFFFF, 0}, {-0x7FFFFFFF, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.exponent));
    std::int32_t v[3];
    Transform3D::VerticalOffsetToView(m, c.value, c.exponent, v[0], v[1], v[2]);
    for (int i = 0; i < 3; i++) {
      // 16.16 view units at the exponent: 2 x element x value / 2^15 / 2^e.
      const double exact = 2.0 * m.m[1 + 3 * i] * c.value / (1 << c.exponent);
      const double held = std::clamp(exact, -2147483648.0, 2147483647.0);
      EXPECT_NEAR(v[i], held, std::fabs(held) * 2e-4 + 4) << "row " << i;
    }
  }
}

TEST(Transform, ComposedAnglesAddAlongOneAxis) {
  std::uint16_t h = 0x1000, p = 0, r = 0;
  // The last three arguments are both input and result: 0x1000 turned by 0x2000 gives 0x3000. All
  // three are overwritten, so they are set afresh before each later call.
  Transform3D::ComposeAngles(0x2000, 0, 0, h, p, r);
  EXPECT_NEAR(static_cast<std::int16_t>(h - 0x3000), 0, 40);
  EXPECT_NEAR(static_cast<std::int16_t>(p), 0, 40);
  EXPECT_NEAR(static_cast<std::int16_t>(r), 0, 40);
  h = 0;
  p = 0x0800;
  r = 0;
  Transform3D::ComposeAngles(0, 0x0400, 0, h, p, r);
  EXPECT_NEAR(static_cast<std::int16_t>(p - 0x0C00), 0, 40);
  h = 0;
  p = 0;
  r = 0x1000;
  Transform3D::ComposeAngles(0, 0, 0x0800, h, p, r);
  EXPECT_NEAR(static_cast<std::int16_t>(r - 0x1800), 0, 40);
}

}  // namespace
