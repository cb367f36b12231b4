// Image maps and the blend table: the input is loaded through the file
// manager as image map 7, as image map 263 (drawn with colour 254
// transparent) and as the blend table, and textured, shaded and translucent
// polygons are drawn with them across a small window.
#include <cstdint>
#include <vector>

#include "geom3d/imagemap.h"
#include "fuzz/fuzzdata.h"
#include "graphics/polygon.h"

namespace {

// Writes the same input bytes to all three files, then draws quads that overhang the window, so
// loading, clipping and span drawing all run on one input. The window, polygon and pixel buffer
// are static and carry over between inputs, so the state the drawing changes is put back after the
// guarded part.
constexpr int W = 64, H = 48;

void Quad(PolygonObject& p, int u, int v) {
  // The corners run from x -10 to 74 and y -6 to 57, past every edge of the 64 by 48 window, so
  // clipping is needed.
  const int corners[4][2] = {{-10, -6}, {W + 10, 3}, {W - 3, H + 9}, {2, H - 1}};
  // Shade rises 0, 90, 180, 270 while u climbs and v falls: with u 40 and v 70, the corners get
  // (0,210), (40,140), (80,70), (120,0).
  for (int i = 0; i < 4; ++i)
    AddPolyVertexUVShade(p, {0, 0, 8 << 16, corners[i][0], corners[i][1], 0}, static_cast<std::int16_t>(u * i),
                         static_cast<std::int16_t>(v * (3 - i)), static_cast<std::int16_t>(i * 90));
  DrawPolygon(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    std::vector<std::string> images(8, "UNUSED.IMP");
    images[0] = "DIR.DIR";
    images[7] = "IMAGE7.IMP";
    // Image 263 is 256 + 7, so it falls in slot 7 of the next directory, 0x98.
    fuzz::PutDataSet(
        {{0x96, "LAND", {"DIR.DIR", "UNUSED.BIN", "BLEND.TAB"}}, {0x97, "IMAGES", images}, {0x98, "IMAGES2", images}});
    return true;
  }();
  (void)once;
  fuzz::PutFile(fuzz::Game().data + "/IMAGES/IMAGE7.IMP", data, size);
  fuzz::PutFile(fuzz::Game().data + "/IMAGES2/IMAGE7.IMP", data, size);
  fuzz::PutFile(fuzz::Game().data + "/LAND/BLEND.TAB", data, size);

  static std::vector<std::uint8_t> pixels(W * H);
  static WindowNode w;
  w.origin = pixels.data();
  w.bytesPerPixel = 1;
  w.pitch = W;
  w.width = W;
  w.right = W - 1;
  w.height = H;
  w.bottom = H - 1;
  static PolygonObject p;
  SetPolyWindow(p, w);
  Trans3D.SetProjectionScale(W);
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    ImageMapCacheInit(ImageMaps());
    for (std::int16_t width : {1, 2, 4}) {
      std::int16_t swap = width;
      SwapSpanDepth(w, &swap);
      SetPolyImage(p, 7);
      Quad(p, 40, 70);
      SetPolyImage(p, 263);
      Quad(p, 300, 5);
      // Dither is 1 for width 1 and 0 for widths 2 and 4.
      p.dither = static_cast<std::uint8_t>(width & 1);
      SetPolyShadedImage(p, -7, -1);
      Quad(p, 17, 900);
    }
    LoadBlendTable(p);
    std::int16_t one = 1;
    SwapSpanDepth(w, &one);
    SetSpanTranslucent(w, 1);
    SetPolyImage(p, 263);
    Quad(p, 64, 64);
    SetPolyShade(p, 255, -1);
    Quad(p, 0, 0);
    SetSpanTranslucent(w, 0);
  });
  // Runs outside the guarded part because a fatal error there skips its remaining lines, including
  // the one that turns translucency off.
  ClearPolyState(p);
  SetSpanTranslucent(w, 0);
  ImageMapCacheClose(ImageMaps());
  return 0;
}
