// The sky as a pilot sees it in the sample scene: the cloud layer from below,
// from above and from inside, and the haze band at the foot of the sky.
// These check what the pictures show, whatever the golden grabs hold.
//
// SKYDUEL_SKY_SHOTS=DIR writes each frame looked at as DIR/NAME.ppm (through
// the screen palette), for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "3d/3dcode.h"
#include "3d/items.h"
#include "3d/landscap.h"
#include "3d/sky.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "geom3d/imagemap.h"
#include "common/samplescene.h"
#include "general/gamestate.h"
#include "hardware/ddrwinit.h"
#include "platform/displayheadless.h"
#include "shapefixture.h"

namespace {

constexpr std::int32_t X0 = sample::ORIGIN_X;
constexpr std::int32_t Z0 = sample::ORIGIN_Z;
constexpr std::int32_t CLOUD_BASE = 333332;  // weather 1
constexpr int H_ROWS = 480;

struct Eye {
  const char* name;
  std::int32_t y;
  std::uint16_t pitch;  // nose up positive
  std::uint32_t time;
};

class SkyViewTest : public SampleSceneTest {
 protected:
  // The frame seen from the player's aircraft without its cockpit, the eye
  // at (x, y, z) with the given angles; 640 x 480 pixels.
  std::vector<std::uint8_t> Look(const Eye& e, std::uint16_t heading = 0, std::int32_t x = X0, std::int32_t z = Z0) {
    Reopen();
    AirItem& p = *scene.Player();
    RemoveItem(scene.TheWorld(), p);
    p.X = x;
    p.Y = e.y;
    p.Z = z;
    p.Heading = heading;
    p.Pitch = e.pitch;
    p.Roll = 0;
    AddItemToSector(scene.TheWorld(), p);
    ViewSpec wanted{};
    wanted.ViewMode = 9;
    wanted.speed = 50;
    SetView(GameView, wanted);
    scene.SetTimeOfDay(e.time);
    scene.SettledFrame();
    std::vector<std::uint8_t> pixels = scene.Pixels();
    Shot(e.name, pixels);
    return pixels;
  }

  void Shot(const std::string& name, const std::vector<std::uint8_t>& pixels) const {
    const char* dir = std::getenv("SKYDUEL_SKY_SHOTS");
    if (!dir || !*dir) return;
    const std::vector<std::uint8_t> pal = scene.PaletteBytes();
    std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << W << " " << H << "\n255\n";
    for (std::uint8_t i : pixels) out.write(reinterpret_cast<const char*>(&pal[i * 3u]), 3);
    std::ofstream index(std::string(dir) + "/" + name + ".pgm", std::ios::binary);
    index << "P5\n" << W << " " << H << "\n255\n";
    index.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  }

  static std::uint8_t At(const std::vector<std::uint8_t>& p, int x, int y) {
    return p[static_cast<std::size_t>(y * W + x)];
  }

  static constexpr int W = 640, H = 480;
};

// The row of the eye's horizontal plane at the screen's centre column: the
// view projects y / z at 512 pixels, the centre at row H / 2.
int HorizonRow(std::uint16_t pitch) {
  const double a = static_cast<std::int16_t>(pitch) * 3.14159265358979 / 32768.0;
  return H_ROWS / 2 + static_cast<int>(512.0 * std::tan(a));
}

TEST_F(SkyViewTest, FromBelowTheCloudNoCloudColourLiesBelowTheHorizon) {
  // The cloud base's colours as drawn near the eye: those that fill at least
  // a hundredth of a view straight up into it (the sky colour left out).
  bool cloud[256] = {};
  {
    const std::vector<std::uint8_t> up = Look({"below_cloud_overhead_day", 250000, 0x4000, sample::NOON});
    int count[256] = {};
    for (std::uint8_t c : up) count[c]++;
    for (int c = 0; c < 256; c++) cloud[c] = count[c] >= W * H / 100 && c != HORIZON_COLOUR;
  }
  const Eye eyes[] = {
      {"below_cloud_level_day", 250000, 0, sample::NOON},        {"below_cloud_up_day", 250000, 0x0800, sample::NOON},
      {"below_cloud_climb_day", 250000, 0x2000, sample::NOON},   {"below_cloud_down_day", 250000, 0xD000, sample::NOON},
      {"below_cloud_level_dusk", 250000, 0, sample::DUSK + 600}, {"low_level_day", 30000, 0, sample::NOON},
  };
  for (const Eye& e : eyes) {
    SCOPED_TRACE(e.name);
    const std::vector<std::uint8_t> p = Look(e);
    int seenAbove = 0;
    const int horizon = HorizonRow(e.pitch);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        if (!cloud[At(p, x, y)]) continue;
        if (y > horizon + 2) {
          ADD_FAILURE() << "cloud colour " << int(At(p, x, y)) << " at " << x << "," << y << " below row " << horizon;
          return;
        }
        seenAbove++;
      }
    // Climbing under the cloud, its near part is seen above.
    if (e.pitch == 0x2000) {
      EXPECT_GT(seenAbove, W * 20) << "no cloud overhead";
    }
  }
}

TEST_F(SkyViewTest, TheHazeBandBlendsTheSkyIntoTheGroundOneShadeAtATime) {
  for (const std::uint32_t time : {sample::NOON, sample::DUSK + 600}) {
    const Eye e{time == sample::NOON ? "haze_day" : "haze_dusk", 30000, 0, time};
    SCOPED_TRACE(e.name);
    const std::vector<std::uint8_t> p = Look(e);
    const std::vector<std::uint8_t> pal = scene.PaletteBytes();
    std::string why;
    // Image map 10 is the band; its texels mark the band's rows.
    bool band[256] = {};
    const std::uint8_t* haze = GetImageMap(ImageMaps(), HAZE_IMAGE);
    ASSERT_NE(haze, nullptr);
    for (int i = 0; i < ((1 << (haze[0] >> 4)) << (haze[0] & 15)); i++) band[haze[1 + i]] = true;
    for (const int x : {40, 200, 450, 600}) {
      SCOPED_TRACE(x);
      // The band is the first unbroken run of its colours down the column:
      // far fogged ground below it can take the same colours.
      int top = 0;
      while (top < H && !band[At(p, x, top)]) top++;
      ASSERT_LT(top, H) << "no haze band";
      ASSERT_GE(top, 1) << "no sky above the haze band";
      int bottom = top;
      while (bottom + 1 < H && band[At(p, x, bottom + 1)]) bottom++;
      // It stands at the foot of the sky, across the eye's horizontal plane.
      EXPECT_LT(top, H / 2);
      EXPECT_GT(bottom, H / 2);
      // From the sky row above it down to its last row, no step between
      // neighbouring rows is more than one shade of a 16-shade ramp.
      int lightest = 0;
      for (int y = top; y <= bottom; y++) {
        const std::uint8_t a = At(p, x, y - 1), b = At(p, x, y);
        for (int c = 0; c < 3; c++)
          EXPECT_LE(std::abs(pal[a * 3u + c] - pal[b * 3u + c]), 16) << "rows " << y - 1 << " and " << y;
        lightest = std::max(lightest, pal[b * 3u] + pal[b * 3u + 1] + pal[b * 3u + 2]);
      }
      // Lightest where it meets the ground.
      const std::uint8_t last = At(p, x, bottom);
      EXPECT_EQ(pal[last * 3u] + pal[last * 3u + 1] + pal[last * 3u + 2], lightest);
    }
  }
}

TEST_F(SkyViewTest, InsideTheCloudItsColourFillsTheWholeView) {
  // Between the cloud's base and its top the view is the cloud's grey-white,
  // level or climbing, by day and at dusk: no sky blue, no ground.
  const Eye eyes[] = {
      {"inside_cloud_level_day", CLOUD_BASE + 3000, 0, sample::NOON},
      {"inside_cloud_climb_day", CLOUD_BASE + 3000, 0x1000, sample::NOON},
      {"inside_cloud_level_dusk", CLOUD_BASE + 3000, 0, sample::DUSK + 600},
  };
  for (const Eye& e : eyes) {
    SCOPED_TRACE(e.name);
    const std::vector<std::uint8_t> p = Look(e);
    // One colour everywhere but the sight in the middle.
    const std::uint8_t c = At(p, 10, 10);
    int other = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) other += At(p, x, y) != c;
    EXPECT_LT(other, 200);
    EXPECT_EQ(At(p, 10, H - 10), c);
    // Light, and grey rather than blue: the channels lie close together.
    const std::vector<std::uint8_t> pal = scene.PaletteBytes();
    const int r = pal[c * 3u], g = pal[c * 3u + 1], b = pal[c * 3u + 2];
    EXPECT_GE(std::min({r, g, b}), 170) << "colour " << int(c) << " " << r << "," << g << "," << b;
    EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 24) << "colour " << int(c) << " " << r << "," << g << "," << b;
  }
}

TEST_F(SkyViewTest, LooksFromAboveTheCloud) {
  // Pictures for a person to look at; above the cloud its top lies below.
  const Eye eyes[] = {
      {"above_cloud_level_day", 400000, 0, sample::NOON},
      {"above_cloud_down_day", 400000, 0xD000, sample::NOON},
  };
  for (const Eye& e : eyes) {
    const std::vector<std::uint8_t> p = Look(e);
    EXPECT_NE(At(p, W / 2, H - 10), At(p, W / 2, 10)) << e.name;
  }
}

}  // namespace
