// The device's rasteriser at 1024 x 768 x 16 with a Z buffer: triangles per
// second and pixels per second for untextured Gouraud, textured-modulated
// (bilinear, perspective) and fogged alpha-blended triangles of 10, 100 and
// 10000 pixels, beside Mesa's software OpenGL (through OSMesa) drawing the
// same triangle list into a buffer of the same size and depth, in the same run.
//
// Ours runs with one thread (threads:1) and with one per core of the machine
// (threads:0), whatever the device's default thread count is.
// Mesa's thread count is read from LP_NUM_THREADS when its first context is
// made, so the one-thread and all-core figures are two runs of this program:
//   LP_NUM_THREADS=1 taskset -c 2 device3d_bench --benchmark_filter='threads:1|Mesa'
//   device3d_bench --benchmark_filter='threads:0|Mesa'
// The Mesa rows' label says how many threads it had.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/device3d.h"

namespace {

using namespace d3d;

constexpr int kWidth = 1024, kHeight = 768;
// The values travel through the benchmark arguments as plain integers and are cast back from
// range(0). kFogBlend builds on kTextured: both benchmarks set up the texture for any mode other
// than kFlat, then add fog and blending.
enum Mode { kFlat = 0, kTextured = 1, kFogBlend = 2 };

struct Tri {
  D3DTLVERTEX v[3];
};

// A list of right triangles of `area` pixels spread over the screen, about
// two million pixels in all.
std::vector<Tri> Triangles(int area) {
  // The legs are equal, so the area is leg * leg / 2: an area of 100 gives a leg of about 14.14
  // pixels, and 10000 gives about 141.4.
  const float leg = std::sqrt(2.0f * static_cast<float>(area));
  // The cap holds the smallest size down: area 10 would need 200000 triangles and gets 20000, area
  // 100 gets exactly 20000, and area 10000 gets 200.
  const int count = std::max(1, std::min(20000, 2000000 / area));
  std::vector<Tri> list;
  list.reserve(static_cast<std::size_t>(count));
  // The start positions stay below these spans, which keeps each triangle inside the screen. With
  // a leg of 141.4, spanX is 882, so the rightmost corner lies at about 881 + 141.4 = 1022.4.
  const int spanX = std::max(1, kWidth - static_cast<int>(leg) - 1);
  const int spanY = std::max(1, kHeight - static_cast<int>(leg) - 1);
  for (int i = 0; i < count; ++i) {
    // The positions depend on the index alone, so both benchmarks get an identical list for the
    // same area.
    const float x = static_cast<float>((i * 97) % spanX), y = static_cast<float>((i * 61) % spanY);
    const D3DCOLOR c0 = 0xC0FF8040, c1 = 0xC040FF80, c2 = 0xC08040FF;
    const D3DCOLOR fog0 = 0x40FFFFFF, fog1 = 0xC0FFFFFF, fog2 = 0xFFFFFFFF;
    // All corners share depth 0.5 and a reciprocal w of 1. Texture coordinates run from 0 to 2, so
    // the 64-texel image repeats twice along each leg. The alpha byte of the second colour is the
    // Direct3D fog factor, which varies from corner to corner.
    Tri t{{{x, y, 0.5f, 1, c0, fog0, 0, 0},
           {x + leg, y, 0.5f, 1, c1, fog1, 2, 0},
           {x, y + leg, 0.5f, 1, c2, fog2, 0, 2}}};
    list.push_back(t);
  }
  return list;
}

// One image in two encodings: 16-bit texels for our rasteriser and 32-bit ones for OpenGL. The
// descriptor t points into this object's own texels, so the object must outlive its use, and a
// copy's t would still point at the original's texels.
struct Texture64 {
  std::vector<std::uint16_t> texels = std::vector<std::uint16_t>(64 * 64);
  std::vector<std::uint32_t> rgba = std::vector<std::uint32_t>(64 * 64);
  raster::Texture t;
  Texture64() {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const int r = x * 4, g = y * 4, b = (x ^ y) * 4;
        // Each channel keeps its top five bits, with the alpha bit set. At x = 5, y = 3 the
        // channels are 20, 12 and 24, which pack to 0x8823.
        texels[static_cast<std::size_t>(y * 64 + x)] =
            static_cast<std::uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        // Red sits in the lowest byte, so on a little-endian machine the bytes in memory read R,
        // G, B, A, as the GL_RGBA upload expects.
        rgba[static_cast<std::size_t>(y * 64 + x)] = 0xFF000000u | static_cast<std::uint32_t>(b) << 16 |
                                                     static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(r);
      }
    t.width = t.height = 64;
    t.bits = 16;
    // The pitch is in bytes: 64 texels of two bytes.
    t.pitch = 128;
    t.texels = reinterpret_cast<const std::uint8_t*>(texels.data());
    t.format = {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
  }
};

void Ours(benchmark::State& st) {
  const auto mode = static_cast<Mode>(st.range(0));
  const int area = static_cast<int>(st.range(1));
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
  const int threads = st.range(2) > 0 ? static_cast<int>(st.range(2))
                                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  raster::Batch batch(threads);
  st.SetLabel(std::to_string(threads) + " threads");
  const std::vector<Tri> list = Triangles(area);
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  // Filled once, before the timed loop. Neither colour nor depth is cleared between iterations, so
  // clearing costs nothing in the figures.
  std::vector<float> depth(static_cast<std::size_t>(kWidth) * kHeight, 1.0f);
  Texture64 texture;
  raster::Target target;
  target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
  target.pitch = kWidth * 2;
  target.width = kWidth;
  target.height = kHeight;
  target.format = {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
  target.depth = depth.data();
  target.clipRight = kWidth;
  target.clipBottom = kHeight;
  raster::State state;
  state.values[D3DRENDERSTATE_ZENABLE] = 1;
  state.values[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
  if (mode != kFlat) {
    state.texture = &texture.t;
    state.values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    state.values[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_MIPLINEAR;
    state.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
  }
  if (mode == kFogBlend) {
    // Replaces the plain modulate set above. In Direct3D this mode multiplies the texture's alpha
    // by the vertex's, so the vertex alpha of 0xC0 reaches the blend even though each texel's
    // alpha bit is set.
    state.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATEALPHA;
    state.values[D3DRENDERSTATE_FOGENABLE] = 1;
    state.values[D3DRENDERSTATE_FOGCOLOR] = 0x8090A0;
    state.values[D3DRENDERSTATE_BLENDENABLE] = 1;
    state.values[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_SRCALPHA;
    state.values[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  }
  for (auto _ : st) {
    batch.Begin(target);
    for (const Tri& t : list) batch.Triangle(state, t.v[0], t.v[1], t.v[2]);
    // Flushing inside the timed loop charges any work the batch has put off to the iteration that
    // submitted it.
    batch.Flush();
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  st.counters["tris/s"] =
      benchmark::Counter(static_cast<double>(list.size()), benchmark::Counter::kIsIterationInvariantRate);
  // This counts nominal area, with overlaps counted each time: 20000 triangles of 100 pixels make
  // 2000000 per iteration, which the counter scales by iterations and divides by time.
  st.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(list.size()) * area, benchmark::Counter::kIsIterationInvariantRate);
}

// The peer: Mesa's software OpenGL into a 5:6:5 buffer with a 16-bit depth buffer.
void Mesa(benchmark::State& st) {
  const auto mode = static_cast<Mode>(st.range(0));
  const int area = static_cast<int>(st.range(1));
  const std::vector<Tri> list = Triangles(area);
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
  if (ctx == nullptr || !OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
    st.SkipWithError("no OSMesa context");
    if (ctx != nullptr) OSMesaDestroyContext(ctx);
    return;
  }
  const char* threads = std::getenv("LP_NUM_THREADS");
  // glGetString needs a current context, so the label can only be built after OSMesaMakeCurrent
  // has succeeded.
  st.SetLabel(std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) +
              ", LP_NUM_THREADS=" + (threads != nullptr ? threads : "unset"));
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Top 0 and bottom kHeight make y grow downwards, so the screen coordinates of the list can be
  // used unchanged.
  glOrtho(0, kWidth, kHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  // Every vertex is sent at z = 0, which maps to depth 0.5. With the default GL_LESS, overlapping
  // triangles and all repeated passes would fail the test against equal depths.
  glDepthFunc(GL_LEQUAL);
  glShadeModel(GL_SMOOTH);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Texture64 texture;
  GLuint name = 0;
  if (mode != kFlat) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.rgba.data());
    // The default minifying filter needs mipmaps. Only level 0 is uploaded, so without this line
    // the texture would be incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
  }
  if (mode == kFogBlend) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    const GLfloat colour[4] = {0x80 / 255.0f, 0x90 / 255.0f, 0xA0 / 255.0f, 1};
    glFogfv(GL_FOG_COLOR, colour);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // The same vertices as arrays: position, colour (RGBA bytes), texture coordinates.
  std::vector<GLfloat> xyz, uv;
  std::vector<GLubyte> rgba;
  for (const Tri& t : list)
    for (const D3DTLVERTEX& v : t.v) {
      xyz.insert(xyz.end(), {v.sx, v.sy, 0.0f});
      uv.insert(uv.end(), {v.tu, v.tv});
      // Reorders the packed ARGB colour into RGBA bytes: 0xC0FF8040 becomes FF, 80, 40, C0.
      rgba.insert(rgba.end(), {static_cast<GLubyte>(v.color >> 16), static_cast<GLubyte>(v.color >> 8),
                               static_cast<GLubyte>(v.color), static_cast<GLubyte>(v.color >> 24)});
    }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // OpenGL keeps only the pointers and reads the arrays at each draw, so these vectors must not
  // grow or be destroyed before the last one.
  glVertexPointer(3, GL_FLOAT, 0, xyz.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba.data());
  if (mode != kFlat) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
  }
  const auto vertices = static_cast<GLsizei>(list.size() * 3);
  glDrawArrays(GL_TRIANGLES, 0, vertices);  // warm the pipeline up
  glFinish();
  for (auto _ : st) {
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    // Waits until the drawing is complete; otherwise the loop could time mere submission.
    glFinish();
  }
  st.counters["tris/s"] =
      benchmark::Counter(static_cast<double>(list.size()), benchmark::Counter::kIsIterationInvariantRate);
  st.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(list.size()) * area, benchmark::Counter::kIsIterationInvariantRate);
  // The name stays 0 in flat mode. The texture must go first, while its context is still current.
  if (name != 0) glDeleteTextures(1, &name);
  OSMesaDestroyContext(ctx);
}

void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mode", "pixels"});
  for (int mode : {kFlat, kTextured, kFogBlend})
    for (int area : {10, 100, 10000}) b->Args({mode, area});
  b->Unit(benchmark::kMillisecond);
}

// The order of the three arguments must match range(0), range(1) and range(2) in Ours.
void OursArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mode", "pixels", "threads"});
  for (int threads : {1, 0})
    for (int mode : {kFlat, kTextured, kFogBlend})
      for (int area : {10, 100, 10000}) b->Args({mode, area, threads});
  b->Unit(benchmark::kMillisecond);
}

// Wall time is needed for the rates: the calling thread's CPU time would leave out work done on
// other threads.
BENCHMARK(Ours)->Apply(OursArgs)->UseRealTime();
BENCHMARK(Mesa)->Apply(Args)->UseRealTime();

}  // namespace
