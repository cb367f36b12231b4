// Rotation matrices, the rotation of points into view space and their
// projection onto the screen, in integer fixed point.
//
// Angles are 16-bit (65536 a turn); matrices are nine 1.15 elements row by
// row, applied to column vectors. World axes: X and Z horizontal, Y up. View
// space: x right, y up, z forward. A transformed point holds 16.16 values with
// an exponent e: the true coordinate is value * 2^e / 65536.
#pragma once

#include <cstdint>

struct Matrix3 {
  std::int16_t m[9];
};

// A point of the polygon code, the item markers and the shape interpreter:
// view-space x, y, z (TransformPoint's form), its screen offsets and exponent.
struct ProjectedPoint {
  std::int32_t x, y, z;
  std::int32_t sx, sy;
  std::int16_t e;
};

// The landscape's work-buffer vertex (33 bytes, byte-packed): the tile (or
// texel) position, then the values of a projected point.
#pragma pack(push, 1)
struct LandVertex {
  std::int32_t tileX, tileZ;
  std::int32_t x, y, z;
  std::int32_t sx, sy;
  std::int16_t e;    // precision shift
  std::int16_t fog;  // -255..255
  std::uint8_t projected;
};
#pragma pack(pop)
static_assert(sizeof(LandVertex) == 33);

// The one transformation object; its only state is the current window's
// projection scale. TransformPoint keeps scratch values: not re-entrant.
struct Transform3D {
  std::int32_t projectionScale = 0;  // P = 0xA00000 / window width in pixels
  std::int32_t spare[3] = {};

  static void MakeMatrixY(std::uint16_t angle, Matrix3& m);  // heading
  static void MakeMatrixX(std::uint16_t angle, Matrix3& m);  // pitch
  static void MakeMatrixZ(std::uint16_t angle, Matrix3& m);  // roll
  // World to view: Roll(r) x Pitch(p) x Heading(h).
  static void MakeRotationMatrix(std::uint16_t heading, std::uint16_t pitch, std::uint16_t roll, Matrix3& m);
  // Item to world: Heading(h) x Pitch(p) x Roll(r).
  static void MakeMatrixHPR(std::uint16_t heading, std::uint16_t pitch, std::uint16_t roll, Matrix3& m);
  // View to world: the transpose of MakeRotationMatrix, with one shift per element.
  static void MakeInverseMatrix(std::uint16_t heading, std::uint16_t pitch, std::uint16_t roll, Matrix3& m);
  // Rotates a vector of 16-bit-range values in place, rounded to nearest.
  static void TransformVector(const Matrix3& m, std::int32_t& x, std::int32_t& y, std::int32_t& z);
  // a := b x a.
  static void MultiplyMatrix(Matrix3& a, const Matrix3& b);

  // Rotates a 32-bit offset from the eye into view space in place (16.16);
  // returns the exponent e. The depth in world units is z >> (16 - e).
  std::int16_t TransformPoint(const Matrix3& m, std::int32_t& x, std::int32_t& y, std::int32_t& z);

  // Screen offsets of a view-space point; a point at depth 0 is not written.
  void ProjectToScreen(ProjectedPoint& p) const;
  void ProjectToScreen(LandVertex& p) const;
  void ProjectToScreen(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& sx, std::int32_t& sy) const;

  // Any window record with a width in pixels (hardware/screenrec.h).
  template <typename Window>
  requires requires(const Window& w) { w.width; }
  void SetProjectionScale(const Window& window) { SetProjectionScale(static_cast<std::int32_t>(window.width)); }
  void SetProjectionScale(std::int32_t widthPixels);

  // The winding test of back-face culling, on screen positions: true when
  // (b.y - a.y)(b.x - c.x) - (b.y - c.y)(b.x - a.x) >= 0 (collinear is true).
  static bool EdgeSide(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
                       std::int32_t cy);
  template <typename P>
  static bool EdgeSide(const P& a, const P& b, const P& c) {
    return EdgeSide(a.sx, a.sy, b.sx, b.sy, c.sx, c.sy);
  }

  // The view-space image of the vector (0, value, 0) in TransformPoint's form
  // at the given exponent.
  static void VerticalOffsetToView(const Matrix3& m, std::int32_t value, std::int16_t exponent, std::int32_t& x,
                                   std::int32_t& y, std::int32_t& z);

  // The inner angles become those of MakeMatrixHPR(outer) x MakeMatrixHPR(inner).
  static void ComposeAngles(std::uint16_t outerH, std::uint16_t outerP, std::uint16_t outerR, std::uint16_t& innerH,
                            std::uint16_t& innerP, std::uint16_t& innerR);
};

extern Transform3D Trans3D;
