// Shapes, and known ground round a point without any block files: the Alt
// data cache filled as a flight's stream would fill it near the eye, with
// the eye and the stream window placed there. Elsewhere the ground reads 0.
#pragma once

#include <cstdlib>

#include "3d/landscap.h"
#include "3d/lstream.h"
#include "shapefixture.h"

class GroundShapeTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    Settings.displayDepth = 8;
    LandLive = 1;
    Place(0, 0);
  }
  void TearDown() override {
    std::free(LANDSCAP.altData);
    LANDSCAP.altData = nullptr;
    LandLive = 0;
    Place(0, 0);
    ShapeTest::TearDown();
  }

  // The block round (x, z) flat at h x 128, and optionally the cell under
  // (x, z) with corners c0 (x0, z0), c1 (x0, z0 + 4096), c2 (+4096, +4096)
  // and c3 (x0 + 4096, z0). The cell must lie inside the block.
  void KnownGround(std::int32_t x, std::int32_t z, int h, const int* cell = nullptr) {
    Place(x, z);
    std::uint8_t grid[35 * 35];
    for (std::uint8_t& s : grid) s = static_cast<std::uint8_t>(h);
    if (cell) {
      // Sample (r, c) of a block stands at its corner + 4096 (c - 1) in X and + 4096 (32 - r) in Z.
      const int c = ((x & 0x1FFFF) >> 12) + 1, r = 32 - ((z & 0x1FFFF) >> 12);
      grid[r * 35 + c] = static_cast<std::uint8_t>(cell[0]);
      grid[(r - 1) * 35 + c] = static_cast<std::uint8_t>(cell[1]);
      grid[(r - 1) * 35 + c + 1] = static_cast<std::uint8_t>(cell[2]);
      grid[r * 35 + c + 1] = static_cast<std::uint8_t>(cell[3]);
    }
    StoreAltData(LANDSCAP, x, z, grid);
  }

 private:
  // The eye at (x, z), its block in the window's centre slot.
  static void Place(std::int32_t x, std::int32_t z) {
    LANDSCAP.eyeX = x;
    LANDSCAP.eyeZ = z;
    LANDSTREAM.windowOriginX = (x & LAND_BLOCKMASK) - WINDOW_CENTRE * LAND_BLOCKSPAN;
    LANDSTREAM.windowOriginZ = (z & LAND_BLOCKMASK) + WINDOW_CENTRE * LAND_BLOCKSPAN;
  }
};
