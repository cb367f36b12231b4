// Textured polygons over the image-map cache: a map freed under the polygon
// object (a memory shortage, the cache closed, the file manager reset) is
// taken afresh when the kept polygon is drawn again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "drawfixture.h"
#include "files/filefixture.h"
#include "geom3d/imagemap.h"
#include "graphics/polygon.h"

namespace {

// An image map of 4 x 4 texels, all `texel`.
std::string Image(char texel) { return std::string(1, '\x22') + std::string(16, texel); }

class PolygonImageTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    os::SetExitThrows(true);
    Put("ROOTS.DIR", "151 0 IMAGES\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    PutDirDir("IMAGES", {"DIR.DIR", "IMAGE1", "IMAGE2"});
    Put("IMAGES/IMAGE1", Image('\x05'));
    Put("IMAGES/IMAGE2", Image('\x09'));
    FILEMAN.FileManStart();
    Spans = SpanState{};
    SetPolyWindow(p, m.w);
    std::int16_t one = 1;
    SwapSpanDepth(m.w, &one);
  }
  void TearDown() override {
    ImageMapCacheClose(ImageMaps());
    m.w.textureImage = nullptr;
    Spans = SpanState{};
    FilesTest::TearDown();
  }

  // A textured square over most of the window; the same polygon is drawn
  // again by DrawPolygon alone, as the shape code redraws a kept one.
  void SetSquare(std::int16_t image) {
    SetPolyImage(p, image);
    const int corners[4][2] = {{1, 1}, {14, 1}, {14, 10}, {1, 10}};
    for (const auto& c : corners) AddPolyVertexUV(p, {0, 0, 8 << 16, c[0], c[1], 0}, 0, 0);
  }

  MemoryWindow m{16, 12};
  PolygonObject p;
};

TEST_F(PolygonImageTest, AKeptPolygonRedrawnAfterItsMapWasFreedTakesTheMapAfresh) {
  const struct {
    const char* what;
    std::function<void()> free;
  } cases[] = {
      {"a memory shortage",
       [] {
         while (PurgeCachedBlocks(1 << 30)) {
         }
       }},
      {"the cache closed and its blocks purged",
       [] {
         ImageMapCacheClose(ImageMaps());
         while (PurgeCachedBlocks(1 << 30)) {
         }
       }},
      {"the file manager reset",
       [] {
         FILEMAN.Reset();
         FILEMAN.FileManStart();
       }},
  };
  for (const auto& c : cases) {
    ImageMapCacheClose(ImageMaps());
    FILEMAN.Reset();
    Put("IMAGES/IMAGE1", Image('\x05'));
    FILEMAN.FileManStart();
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    SetSquare(1);
    DrawPolygon(p);
    ASSERT_GT(m.Count(5), 80) << c.what;
    // The map changes on disc while it is out of the cache: the redraw shows
    // the new texels, read from the map loaded again.
    c.free();
    EXPECT_FALSE(ImageMapLoaded(ImageMaps(), 1)) << c.what;
    Put("IMAGES/IMAGE1", Image('\x07'));
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    DrawPolygon(p);
    EXPECT_EQ(m.Count(5), 0) << c.what;
    EXPECT_GT(m.Count(7), 80) << c.what;
    EXPECT_EQ(p.imageData, GetImageMap(ImageMaps(), 1)) << c.what;
  }
}

TEST_F(PolygonImageTest, EachPolygonDrawsWithItsOwnImage) {
  // Another image set on the window in between (the 2-D layer, a billboard)
  // does not leak into the kept polygon.
  SetSquare(2);
  SetTextureImage(m.w, 1);
  DrawPolygon(p);
  EXPECT_GT(m.Count(9), 80);
  EXPECT_EQ(m.Count(5), 0);
}

}  // namespace
