// Heights of the terrain's cells: each 4096-unit cell is two triangles split
// along its c0-c2 diagonal.
#include "3d/ground.h"

#include <cmath>
#include <cstring>

#include "3d/items.h"
#include "3d/landscap.h"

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
  if (!LandLive) ReadHeightsAround(LANDSTREAM, x, z);
  TriangleCorners(LANDSCAP, x, z, c);
  if (!LandLive && LANDSCAP.altData) std::memset(LANDSCAP.altData + 1, 0, 65536);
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
  const std::int32_t low = y - GROUND_CONTACT;
  return low < c[0].y || low < c[1].y || low < c[2].y || low < c[3].y;
}

std::int32_t PointGroundHeight(std::int32_t x, std::int32_t y, std::int32_t z) { return GroundHeight(GROUND, x, y, z); }

std::int32_t ItemGroundHeight(const Item& item) { return PointGroundHeight(item.X, item.Y, item.Z); }
