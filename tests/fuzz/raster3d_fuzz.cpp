// The 3-D device's rasteriser on hostile primitives: vertices with any bits
// (NaN, infinities, huge and degenerate coordinates, any rhw and texture
// coordinates), any render state, a clip rectangle inside a 32 x 24 target,
// with or without a depth buffer, and a texture of any size up to 16 x 16 in
// one of the formats a texture surface can have, keyed or not.
//   header: texture width, height (low nibble + 1 each), texture format and
//           key (bits 0-2 format, bit 3 keyed, bit 4 depth buffer, bits 5-6
//           the target's layout: 5:6:5, 5:5:5, 4:4:4 or 5:6:5), key low
//           and high (16 bits each), clip left, top, right, bottom (bytes,
//           held inside the target)
//   then records: kind (0 triangle, 1 line, 2 point, 3 render state, 4
//           texture off, 5 texture on), then three, two or one vertices of
//           32 bytes, or a state type byte and a 32-bit value.
// The primitives are drawn by the reference, then by the batch with each of
// its row loops and with one and with two threads: every frame must be the
// reference's to the byte, depth buffer included.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzzbytes.h"
#include "platform/device3d.h"

namespace {

using namespace d3d;

constexpr int W = 32, H = 24;

struct Reader : fuzz::ByteReader {
  D3DTLVERTEX Vertex() {
    std::uint8_t raw[sizeof(D3DTLVERTEX)] = {};
    for (std::uint8_t& b : raw) b = static_cast<std::uint8_t>(Take(1));
    D3DTLVERTEX v;
    std::memcpy(&v, raw, sizeof v);
    return v;
  }
};

// The formats a texture surface can be made in.
dd::DDPIXELFORMAT TextureFormat(int which) {
  switch (which) {
    case 0:
      return {sizeof(dd::DDPIXELFORMAT), dd::DDPF_PALETTEINDEXED8 | dd::DDPF_RGB, 8, 0, 0, 0, 0};
    case 1:
      return {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
    case 2:
      return {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
    case 3:
      return {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
    default:
      return {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
  }
}

// The target's layouts: the wide loops have constant shifts for 5:6:5 and
// 5:5:5 and take any other channel by channel.
dd::DDPIXELFORMAT TargetFormat(int which) {
  if (which == 1) return TextureFormat(3);
  if (which == 2) return {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0x0F00, 0x00F0, 0x000F, 0};
  return TextureFormat(4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{{data, size}};
  const std::uint32_t dims = in.Take(1);
  const std::uint32_t kind = in.Take(1);
  const std::uint32_t keyLow = in.Take(2), keyHigh = in.Take(2);

  raster::Texture texture;
  texture.width = static_cast<int>(dims & 15) + 1;
  texture.height = static_cast<int>(dims >> 4) + 1;
  texture.format = TextureFormat(static_cast<int>(kind & 7));
  texture.bits = static_cast<int>(texture.format.dwRGBBitCount);
  texture.pitch = texture.width * texture.bits / 8;
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(texture.pitch) * static_cast<std::size_t>(texture.height));
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(i * 29 + 7);
  texture.texels = texels.data();
  for (int i = 0; i < 256; ++i) texture.palette[i] = 0x80000000u | static_cast<std::uint32_t>(i) * 0x010307u;
  texture.keyed = (kind & 8) != 0;
  texture.keyLow = keyLow;
  texture.keyHigh = keyHigh;

  struct Frame {
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(W * H, 0);
    std::vector<float> depth = std::vector<float>(W * H, 1.0f);
    raster::Target target;
  };
  const bool withDepth = (kind & 16) != 0;
  const int clipLeft = static_cast<int>(in.Take(1) % (W + 1));
  const int clipTop = static_cast<int>(in.Take(1) % (H + 1));
  const int clipRight = static_cast<int>(in.Take(1) % (W + 1));
  const int clipBottom = static_cast<int>(in.Take(1) % (H + 1));
  auto makeFrame = [&] {
    Frame f;
    f.target.pixels = reinterpret_cast<std::uint8_t*>(f.pixels.data());
    f.target.pitch = W * 2;
    f.target.width = W;
    f.target.height = H;
    f.target.format = TargetFormat(static_cast<int>(kind >> 5) & 3);
    f.target.depth = withDepth ? f.depth.data() : nullptr;
    f.target.clipLeft = clipLeft;
    f.target.clipTop = clipTop;
    f.target.clipRight = clipRight;
    f.target.clipBottom = clipBottom;
    return f;
  };

  struct Primitive {
    raster::State state;
    D3DTLVERTEX v[3];
    int count;  // vertices: 3 triangle, 2 line, 1 point
  };
  std::vector<Primitive> list;
  raster::State state;
  for (int record = 0; record < 256 && in.n > 0; ++record) {
    switch (in.Take(1) % 6) {
      case 0: {
        const D3DTLVERTEX a = in.Vertex(), b = in.Vertex(), c = in.Vertex();
        list.push_back({state, {a, b, c}, 3});
        break;
      }
      case 1: {
        const D3DTLVERTEX a = in.Vertex(), b = in.Vertex();
        list.push_back({state, {a, b, {}}, 2});
        break;
      }
      case 2:
        list.push_back({state, {in.Vertex(), {}, {}}, 1});
        break;
      case 3: {
        const std::uint32_t type = in.Take(1) % kRenderStateCount;
        state.values[type] = in.Take(4);
        break;
      }
      case 4:
        state.texture = nullptr;
        break;
      default:
        state.texture = &texture;
        break;
    }
  }

  Frame reference = makeFrame();
  for (const Primitive& p : list) {
    if (p.count == 3) raster::DrawTriangle(reference.target, p.state, p.v[0], p.v[1], p.v[2]);
    if (p.count == 2) raster::DrawLine(reference.target, p.state, p.v[0], p.v[1]);
    if (p.count == 1) raster::DrawPoint(reference.target, p.state, p.v[0]);
  }
  for (raster::Path path : {raster::Path::kSse2, raster::Path::kAvx2})
    for (int threads : {1, 2}) {
      Frame f = makeFrame();
      raster::Batch batch(threads);
      batch.SetPath(path);
      batch.Begin(f.target);
      for (const Primitive& p : list) {
        if (p.count == 3) batch.Triangle(p.state, p.v[0], p.v[1], p.v[2]);
        if (p.count == 2) batch.Line(p.state, p.v[0], p.v[1]);
        if (p.count == 1) batch.Point(p.state, p.v[0]);
      }
      batch.Flush();
      if (f.pixels != reference.pixels ||
          std::memcmp(f.depth.data(), reference.depth.data(), f.depth.size() * sizeof(float)) != 0)
        std::abort();  // a faster path changed a pixel
    }
  return 0;
}
