// The polygon filler on what shape programs can hand it: the input is a
// stream of polygons (fill, vertex count and vertices with any positions,
// depths, exponents, texture coordinates and shades), drawn with the near,
// far and window clips, the 3-D bisection and every span width.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "graphics/polygon.h"

namespace {

constexpr int W = 80, H = 60;

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  template <typename T>
  T Get() {
    T v{};
    const std::size_t k = n < sizeof v ? n : sizeof v;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::Game();
  static std::vector<std::uint8_t> pixels(W * H);
  static std::vector<std::uint8_t> blend(65536);
  static std::uint8_t texture[1 + 32 * 16];
  static bool once = [] {
    for (std::size_t i = 0; i < blend.size(); ++i) blend[i] = static_cast<std::uint8_t>(i * 13 >> 8);
    texture[0] = 0x54;
    for (std::size_t i = 1; i < sizeof texture; ++i) texture[i] = static_cast<std::uint8_t>(i);
    SetBlendTable(blend.data());
    return true;
  }();
  (void)once;
  static WindowNode w;
  // A window whose coordinates are centred, as the 3-D view's are.
  w.origin = pixels.data() + (H / 2) * W + W / 2;
  w.bytesPerPixel = 1;
  w.pitch = W;
  w.x = -W / 2;
  w.width = W;
  w.right = W / 2 - 1;
  w.y = -H / 2;
  w.height = H;
  w.bottom = H / 2 - 1;
  static PolygonObject p;
  SetPolyWindow(p, w);
  Trans3D.SetProjectionScale(W);
  Reader in{data, size};
  fuzz::Refused([&] {
    for (int polygon = 0; polygon < 64 && in.n > 0; ++polygon) {
      const std::uint8_t fill = in.Get<std::uint8_t>();
      std::int16_t width = static_cast<std::int16_t>(1 << (fill >> 6));
      SwapSpanDepth(w, &width);
      p.farDistance = (fill & 8) ? in.Get<std::uint16_t>() : 0;
      p.clip3D = (fill >> 4) & 1;
      p.dither = (fill >> 5) & 1;
      SetPolyCulling(p, (fill >> 3) & 1);
      switch (fill & 7) {
        case 0:
          SetPolyColour(p, in.Get<std::uint8_t>());
          break;
        case 1:
          SetPolyShade(p, in.Get<std::uint8_t>(), -1);
          break;
        case 2:
          SetPolyImagePtr(p, texture);
          break;
        case 3:
          SetPolyShadedImagePtr(p, texture, -1);
          break;
        default:
          SetPolyColour(p, 254);
          break;
      }
      const int count = in.Get<std::uint8_t>() % 33;
      for (int i = 0; i < count; ++i) {
        ProjectedPoint q;
        q.x = in.Get<std::int32_t>();
        q.y = in.Get<std::int32_t>();
        q.z = in.Get<std::int32_t>();
        q.e = static_cast<std::int16_t>(in.Get<std::uint8_t>() % 20);
        q.sx = in.Get<std::int16_t>();
        q.sy = in.Get<std::int16_t>();
        if (q.sx & 1) Trans3D.ProjectToScreen(q);
        AddPolyVertexUVShade(p, q, in.Get<std::int16_t>(), in.Get<std::int16_t>(), in.Get<std::int16_t>());
      }
      DrawPolygon(p);
    }
  });
  std::int16_t four = 4;
  SwapSpanDepth(w, &four);
  return 0;
}
