// The map writer: its pixels agree with the maps' projections, so that a
// place on a map screen lands on its village in the picture.
#include "mapdraw.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>

namespace {

const std::string DATA = SKYDUEL_DATA_SOURCE;

mkmaps::MapPicture Draw(const std::string& source, const std::string& dir = DATA + "/frontend") {
  std::istringstream in(source);
  mkmaps::MapPicture map;
  std::string why;
  EXPECT_TRUE(mkmaps::DrawMap(in, dir, map, &why)) << why;
  return map;
}

int At(const mkmaps::MapPicture& m, int column, int row) {
  return m.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(column)];
}

bool Village(int colour) { return colour == 122 || colour == 24; }  // walls or roofs

TEST(MapDraw, AnAreaPixelTruncatesItsMetresAndCountsRowsFromTheTop) {
  const mkmaps::AreaView area{179569, 238551, 5803, 52440, 40280};
  struct Case {
    double x, z;
    int column, row;
  } cases[] = {
      {179569, 238551, 0, 1007},                        // the origin: the corner below the last row
      {179569.99, 238551, 0, 1007},                     // 99 cm east is still map x 0
      {179650, 238632, 0, 1006},                        // 81 m is 39 map units: the first column, the last row
      {179651, 238633, 1, 1006},                        // 82 m is 40: the next column
      {179569, 238551 + 40280 * 11884.0 / 5803, 0, 0},  // the top edge
  };
  for (const Case& c : cases) {
    int column = -1, row = -1;
    mkmaps::AreaPixel(area, c.x, c.z, column, row);
    EXPECT_EQ(column, c.column) << c.x << " " << c.z;
    EXPECT_EQ(row, c.row) << c.x << " " << c.z;
  }
}

// The marker map puts world (X, Z) at screen ((X - 243466) x 25600 / 11884,
// (278400 - Z) x 19200 / 8955); the picture under it must show the same
// ground there.
TEST(MapDraw, TheSectorPictureShowsItsVillagesWhereTheMarkerMapPutsThem) {
  std::ifstream in(DATA + "/frontend/sectormap.map");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const mkmaps::MapPicture map = Draw(text.str());
  ASSERT_EQ(map.width, 640);
  ASSERT_EQ(map.height, 480);
  const struct {
    int x, z;  // metres
  } villages[] = {{245266, 272045}, {247666, 277045}, {252766, 276245}, {253266, 271845}};
  for (const auto& v : villages) {
    const int sx = (v.x - 243466) * 25600 / 11884, sy = (278400 - v.z) * 19200 / 8955;
    EXPECT_TRUE(Village(At(map, sx / 40, sy / 40))) << v.x << " " << v.z << ": " << At(map, sx / 40, sy / 40);
  }
  // The continue button's board and the panel under the scale bars.
  EXPECT_EQ(At(map, 608, 437), 140);
  EXPECT_EQ(At(map, 20, 20), 148);
}

TEST(MapDraw, TheRouteMapsSecondAreaShowsTheLandscapesVillages) {
  std::ifstream in(DATA + "/frontend/map2.map");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const mkmaps::MapPicture map = Draw(text.str());
  EXPECT_EQ(map.width, 1344);  // 53720 units, rounded up to whole 16-bit rows
  EXPECT_EQ(map.height, 1279);
  const mkmaps::AreaView area{367002, 103547, 5803, 53720, 51160};
  // The landscape's church village (38000, 27000 from its origin) and the
  // village south-west of home.
  for (const auto& [x, z] : {std::pair{457430.4, 184286.4}, std::pair{416430.4, 153286.4}}) {
    int column = 0, row = 0;
    mkmaps::AreaPixel(area, x, z, column, row);
    EXPECT_TRUE(Village(At(map, column, row))) << x << " " << z << ": " << At(map, column, row);
  }
}

TEST(MapDraw, FeaturesDrawOverTheCountryInTheirOrder) {
  // A river through a wood: the water lies over the wood; an aerodrome keeps
  // its edge and its ring.
  const std::string land =
      "origin 0 0\ncountry 3\nuse aerodrome 12\nuse water 15\nuse trench 17\nuse village 16\nuse wood 13\n"
      "wood 500 500 300\nriver 40 0 500 1000 500\naerodrome 500 200 200 100\n";
  const std::string dir = ::testing::TempDir();
  {
    std::ofstream f(dir + "/land.txt");
    f << land;
  }
  const std::string source =
      "palette " + DATA + "/graphics/palette.txt\nview 0 1000 1000 1000 100 100\nland land.txt\n";
  std::istringstream in(source);
  mkmaps::MapPicture map;
  std::string why;
  ASSERT_TRUE(mkmaps::DrawMap(in, dir, map, &why)) << why;
  EXPECT_EQ(At(map, 50, 50), 187);  // the river at (500, 500)
  EXPECT_EQ(At(map, 50, 40), 99);   // the wood north of it
  EXPECT_EQ(At(map, 50, 79), 156);  // the aerodrome's middle row, beside its ring
  EXPECT_EQ(At(map, 40, 79), 148);  // its west edge
  const int country = At(map, 5, 5);
  EXPECT_GE(country, 85);
  EXPECT_LE(country, 89);
}

TEST(MapDraw, BadSourcesAreRefusedWithTheLine) {
  const std::string palette = "palette " + DATA + "/graphics/palette.txt\n";
  const struct {
    std::string source, why;
  } cases[] = {
      {palette + "land sector.txt\n", "line 2: land before the view (area or view)"},
      {palette + "view 0 0 10 10 9 10\n", "line 2: view <west> <north> <across> <down> <even width> <height>"},
      {palette + "area 0 0 5803 400 400\ncolour sky 3\n", "line 3: no colour named sky"},
      {palette + "area 0 0 5803 400 400\nrect 3 0 0 1\n", "line 3: rect <colour> <x> <y> <w> <h>"},
      {"area 0 0 5803 400 400\n", "a map needs a palette and a view (area or view)"},
      {palette + "area 0 0 5803 400 400\nspline 1 2\n", "line 3: unknown command spline"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.source);
    mkmaps::MapPicture map;
    std::string why;
    EXPECT_FALSE(mkmaps::DrawMap(in, DATA + "/frontend", map, &why)) << c.source;
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
