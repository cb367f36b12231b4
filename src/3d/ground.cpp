// Heights of the terrain's cells: each 4096-unit cell is two triangles split
// along its c0-c2 diagonal.
#include "3d/ground.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "3d/animdata.h"
#include "3d/items.h"
#include "3d/landscap.h"
#include "geom3d/transform.h"
#include "general/commsession.h"
#include "general/maths.h"

Ground GROUND;

namespace {

// Height of the plane through the triangle (c0, a, b) at (x, z), rounded.
std::int32_t PlaneHeight(const Corner& c0, const Corner& a, const Corner& b, std::int32_t x, std::int32_t z) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c0.x - a.x, vy = c0.y - a.y, vz = c0.z - a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  if (ny == 0) return a.y;
  return static_cast<std::int32_t>(std::lround(a.y - (nx * (x - a.x) + nz * (z - a.z)) / ny));
}

// The triangle of the cell under (x, z): (c0, c1, c2) when dx < dz, else (c0, c2, c3).
void PointTriangle(const Corner c[4], std::int32_t x, std::int32_t z, const Corner** a, const Corner** b) {
  if (x - c[0].x < z - c[0].z) {
    *a = &c[1];
    *b = &c[2];
  } else {
    *a = &c[2];
    *b = &c[3];
  }
}

std::int32_t Average(const Corner c[4]) { return (c[0].y >> 2) + (c[1].y >> 2) + (c[2].y >> 2) + (c[3].y >> 2); }

// Corners for a query; while no flight streams, the blocks round the point
// are read first and the cache is cleared again after the corners are taken.
void QueryCorners(std::int32_t x, std::int32_t z, Corner c[4]) {
  // The machines of a multiplayer game simulate one world: the ground under
  // an item is the same on each, wherever its eye is.
  if (LandLive && Session.multiplayer && EyelessTriangleCorners(LANDSTREAM, x, z, c)) return;
  if (!LandLive) ReadHeightsAround(LANDSTREAM, x, z);
  TriangleCorners(LANDSCAP, x, z, c);
  if (!LandLive && LANDSCAP.altData) std::memset(LANDSCAP.altData + 1, 0, 65536);
}

bool Touches(const Corner c[4], std::int32_t y) {
  const std::int64_t low = static_cast<std::int64_t>(y) - GROUND_CONTACT;
  return low < c[0].y || low < c[1].y || low < c[2].y || low < c[3].y;
}

// The pitch and roll of the triangle under (x, z) for an item heading along
// `heading`: the plane's rise ahead and to the side, turned into the item's
// frame.
void TriangleSlope(const Corner c[4], std::int32_t x, std::int32_t z, std::uint16_t heading, std::uint16_t& pitch,
                   std::uint16_t& roll) {
  const Corner *a, *b;
  PointTriangle(c, x, z, &a, &b);
  std::int16_t s = 0, co = 0;
  Maths.SinCos(heading, s, co);
  const std::int32_t y0 = PlaneHeight(c[0], *a, *b, x, z);
  const std::int32_t y1 = PlaneHeight(c[0], *a, *b, x + s, z + co);
  const std::int32_t y2 = PlaneHeight(c[0], *a, *b, x + co, z - s);
  Matrix3 turn{};
  Transform3D::MakeMatrixY(static_cast<std::uint16_t>(-heading), turn);
  std::int32_t ax = s, ay = y1 - y0, az = co;
  Transform3D::TransformVector(turn, ax, ay, az);
  pitch = Maths.ArcTan2(ay, az);
  std::int32_t sx = co, sy = y2 - y0, sz = -s;
  Transform3D::TransformVector(turn, sx, sy, sz);
  Matrix3 level{};
  Transform3D::MakeMatrixX(static_cast<std::uint16_t>(-pitch), level);
  Transform3D::TransformVector(level, sx, sy, sz);
  roll = static_cast<std::uint16_t>(0x4000 - Maths.ArcTan2(sx, sy));
}

// Bits 10-11 of the 32-bit word at byte 75 of the animation data: state 3
// rests the item on its alternative level contact point.
bool OnAlternativeContact(const Item& item) {
  if (AnimDataBytes(item.AnimData) < 79) return false;
  const std::uint8_t* w = item.AnimData + 75;
  const std::uint32_t word = static_cast<std::uint32_t>(w[0]) | (static_cast<std::uint32_t>(w[1]) << 8) |
                             (static_cast<std::uint32_t>(w[2]) << 16) | (static_cast<std::uint32_t>(w[3]) << 24);
  return ((word >> 10) & 3) == 3;
}

// Attitude against the slope: dp, dr = the slope's pitch and roll less the item's.
struct Tilt {
  std::int16_t dp, dr;
  bool SideWays() const { return std::abs(static_cast<int>(dp)) < std::abs(static_cast<int>(dr)); }
};

Tilt TiltOf(const Item& item, std::uint16_t pitch, std::uint16_t roll) {
  std::uint16_t h = 0, p = 0, r = 0;
  ItemAngles(item, h, p, r);
  return {static_cast<std::int16_t>(pitch - p), static_cast<std::int16_t>(roll - r)};
}

// The Y that puts contact point n of the item onto the ground under it.
std::int64_t RestingY(const Item& item, int n) {
  std::int32_t x = 0, y = 0, z = 0;
  ContactPointPosition(item, n, x, y, z);
  return static_cast<std::int64_t>(item.Y) + PointGroundHeight(x, y, z) - y;
}

std::int32_t Narrow(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace

void SetGroundWorld(Ground& g, World* world) { g.world = world; }

std::int32_t GroundHeight(Ground& g, std::int32_t x, std::int32_t y, std::int32_t z) {
  (void)g;
  if (y >= GROUND_NOLOOKUP) return GROUND_HIGH;
  Corner c[4];
  QueryCorners(x, z, c);
  std::int32_t h;
  if (y >= GROUND_AVERAGED) {
    h = Average(c);
  } else if (c[0].y == c[1].y && c[1].y == c[2].y && c[2].y == c[3].y) {
    h = c[0].y;
  } else if (c[0].y >= y || c[1].y >= y || c[2].y >= y || c[3].y >= y) {
    const Corner *a, *b;
    PointTriangle(c, x, z, &a, &b);
    h = PlaneHeight(c[0], *a, *b, x, z);
  } else {
    h = Average(c);
  }
  return h != 0 ? h + 10 : 0;
}

std::int32_t TriangleGroundHeight(Ground& g, std::int32_t x, std::int32_t z) {
  (void)g;
  Corner c[4];
  QueryCorners(x, z, c);
  const Corner *a, *b;
  PointTriangle(c, x, z, &a, &b);
  const std::int32_t h = (c[0].y == a->y && a->y == b->y) ? c[0].y : PlaneHeight(c[0], *a, *b, x, z);
  return h != 0 ? h + 10 : 0;
}

std::int32_t CloudTopHeight(std::int32_t x, std::int32_t y, std::int32_t z) {
  Corner c[4];
  CloudCorners(LANDSCAP, x, z, c);
  const std::int64_t off = static_cast<std::int64_t>(y) - LANDSCAP.cloudHeight;
  const bool allBelow = c[0].y < y && c[1].y < y && c[2].y < y && c[3].y < y;
  if (off > 11100 || off < -11100 || allBelow) return Average(c);
  const Corner *a, *b;
  PointTriangle(c, x, z, &a, &b);
  return PlaneHeight(c[0], *a, *b, x, z);
}

bool TouchesCell(Ground& g, std::int32_t x, std::int32_t y, std::int32_t z) {
  (void)g;
  Corner c[4];
  QueryCorners(x, z, c);
  return Touches(c, y);
}

int TerrainContact(Ground& g, Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
  (void)g;
  if (item.Y > GROUND_AVERAGED - 1) return 0;
  Corner c[4];
  QueryCorners(item.X, item.Z, c);
  if (!Touches(c, item.Y)) return 0;
  std::uint16_t heading = 0, itemPitch = 0, itemRoll = 0;
  ItemAngles(item, heading, itemPitch, itemRoll);
  std::uint16_t p = 0, r = 0;
  TriangleSlope(c, item.X, item.Z, heading, p, r);
  pitch = p;
  roll = r;
  const Tilt t = TiltOf(item, p, r);
  const int level = OnAlternativeContact(item) ? 5 : 4;
  int point = level, code = 1;
  if (t.SideWays()) {
    if (t.dr > GROUND_ATTITUDE) {
      point = 0;
      code = 2;
    } else if (t.dr < -GROUND_ATTITUDE) {
      point = 1;
      code = 3;
    }
  } else if (t.dp > GROUND_ATTITUDE) {
    point = 2;
    code = 4;
  } else if (t.dp < -GROUND_ATTITUDE) {
    point = 3;
  }
  const std::int64_t y = RestingY(item, point);
  if (y < item.Y) return 0;
  item.Y = Narrow(y);
  return code;
}

std::int32_t GroundHeightUnderItem(const Item& item, std::uint16_t pitch, std::uint16_t roll) {
  // The sides and ends are taken the other way round from TerrainContact's.
  const Tilt t = TiltOf(item, pitch, roll);
  int point = 4;
  if (t.SideWays()) {
    if (t.dr < -GROUND_ATTITUDE) point = 0;
    if (t.dr > GROUND_ATTITUDE) point = 1;
  } else {
    if (t.dp < -GROUND_ATTITUDE) point = 2;
    if (t.dp > GROUND_ATTITUDE) point = 3;
  }
  return Narrow(RestingY(item, point));
}

void SlopeUnderItem(const Item& item, std::uint16_t heading, std::uint16_t& pitch, std::uint16_t& roll) {
  Corner c[4];
  QueryCorners(item.X, item.Z, c);
  TriangleSlope(c, item.X, item.Z, heading, pitch, roll);
}

void SettleOnGround(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
  std::uint16_t heading = 0, p = 0, r = 0;
  ItemAngles(item, heading, p, r);
  SlopeUnderItem(item, heading, pitch, roll);
  item.Y = GroundHeightUnderItem(item, pitch, roll);
}

bool StandingHeight(const ItemPos& item, std::int32_t& y) {
  y = item.Y;
  if (item.Y > 0) return true;
  const std::int32_t ground = TriangleGroundHeight(GROUND, item.X, item.Z);
  y = Narrow(static_cast<std::int64_t>(ground) - item.Y);
  return ground != 0;
}

bool AbsoluteItemHeight(Item& item, std::int32_t& y) {
  if (!StandingHeight(item, y)) return false;
  item.Y = y;
  return true;
}

std::int32_t PointGroundHeight(std::int32_t x, std::int32_t y, std::int32_t z) { return GroundHeight(GROUND, x, y, z); }

std::int32_t ItemGroundHeight(const Item& item) { return PointGroundHeight(item.X, item.Y, item.Z); }
