// The span routines and the colour tables they read.
#include "graphics/span.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "drawfixture.h"
#include "graphics/spansimd.h"

namespace {

// A blend table whose mixes are plain index averages: a mix of a colour with
// itself is that colour.
std::vector<std::uint8_t> AverageBlend() {
  std::vector<std::uint8_t> t(65536);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(a * 256 + b)] = static_cast<std::uint8_t>((a + b) / 2);
  return t;
}

class SpanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Spans = SpanState{};
    Spans.width = 1;
    blend = AverageBlend();
    SetBlendTable(blend.data());
  }
  void TearDown() override { Spans = SpanState{}; }

  static SpanEdge Edge(double x, std::int32_t u = 0, std::int32_t v = 0, std::int32_t shade = 0, int row = 0) {
    SpanEdge e;
    e.sx = static_cast<std::int32_t>(x * 65536);
    e.u = u;
    e.v = v;
    e.shade = shade;
    e.row = row;
    return e;
  }
  // Runs the routine of `kind` for the current state over row 0 of m.
  static void Run(MemoryWindow& m, int kind, const SpanEdge& l, const SpanEdge& r) {
    SpanRoutine f = SelectSpanRoutine(kind);
    ASSERT_NE(f, nullptr);
    f(m.pixels.data(), l, r);
  }
  static std::vector<int> Written(const MemoryWindow& m, std::uint8_t untouched = 0) {
    std::vector<int> columns;
    for (std::size_t i = 0; i < m.pixels.size(); ++i)
      if (m.pixels[i] != untouched) columns.push_back(static_cast<int>(i));
    return columns;
  }
  std::vector<std::uint8_t> blend;
};

TEST_F(SpanTest, SampleAddressingByWidth) {
  const struct {
    int width;
    double left, right;
    std::vector<int> columns;
  } cases[] = {
      {1, 10.0, 10.9, {10}},
      {2, 10.0, 10.9, {10, 11}},
      {1, 3.0, 4.0, {3, 4}},
      {2, 3.0, 4.0, {2, 3, 4, 5}},  // the pairs at 2-3 and 4-5
      {4, 3.0, 4.0, {0, 1, 2, 3, 4, 5, 6, 7}},
      {4, 9.5, 9.9, {8, 9, 10, 11}},
      {1, 6.0, 5.0, {}},  // right of its left end: nothing
  };
  for (const auto& c : cases) {
    MemoryWindow m(24, 1);
    Spans.width = static_cast<std::int16_t>(c.width);
    SetSpanParams(7, 2, 2, nullptr);
    Run(m, SpanSolid, Edge(c.left), Edge(c.right));
    EXPECT_EQ(Written(m), c.columns) << "width " << c.width << " from " << c.left;
    // A texture span addresses its samples the same way.
    MemoryWindow t(24, 1);
    const std::uint8_t texels[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    SetSpanParams(0, 2, 2, texels);
    Run(t, SpanTexture, Edge(c.left), Edge(c.right));
    EXPECT_EQ(Written(t), c.columns) << "texture, width " << c.width << " from " << c.left;
  }
}

TEST_F(SpanTest, SelectionByRowGroupAndWidth) {
  Spans.width = 2;
  EXPECT_EQ(SelectSpanRoutine(3), SpanRoutines[1][3]);
  Spans.translucent = 1;
  EXPECT_EQ(SelectSpanRoutine(3), SpanRoutines[7][3]);
  Spans.shadeLevel = 4;  // remapping wins over translucency
  EXPECT_EQ(SelectSpanRoutine(3), SpanRoutines[4][3]);
  Spans.width = 7;
  EXPECT_EQ(SelectSpanRoutine(0), SpanRoutines[5][0]);
  EXPECT_EQ(SelectSpanRoutine(10), nullptr);
  EXPECT_EQ(SelectSpanRoutine(-1), nullptr);
  // The brightening kinds draw single pixels in every row.
  for (int row = 0; row < SPAN_ROWS; ++row) EXPECT_EQ(SpanRoutines[row][8], SpanRoutines[0][8]);
}

TEST_F(SpanTest, VIsHeldForAboutOneTexelAcrossAWidthOneSpan) {
  // Texture 4 x 4: row 0 is colour 10, the other rows colour 20.
  std::uint8_t texels[16];
  for (int i = 0; i < 16; ++i) texels[i] = i < 4 ? 10 : 20;
  const struct {
    std::int32_t across;
    bool steps;
  } cases[] = {{0, false}, {0x10066, false}, {-0x10066, false}, {0x10067, true}};
  for (const auto& c : cases) {
    MemoryWindow m(8, 1);
    SetSpanParams(0, 2, 2, texels);
    const std::int32_t v0 = 0x18000;  // starts inside texel row 1 for the negative case
    Run(m, SpanTexture, Edge(0, 0, c.across < 0 ? v0 : 0x8000), Edge(7, 0, (c.across < 0 ? v0 : 0x8000) + c.across));
    const int first = m.pixels[0];
    bool changed = false;
    for (std::uint8_t p : m.pixels) changed |= p != first;
    EXPECT_EQ(changed, c.steps) << std::hex << c.across;
  }
}

TEST_F(SpanTest, ShadeLevelsStayInsideAColoursRow) {
  // Dithered: a seed that lifts shade 0xFF000 to level 16 is written as 15.
  blend[1024] = 0x00;
  blend[1025] = 0xF0;  // seed 0xF000 for row 0
  SetBlendTable(blend.data());
  MemoryWindow m(4, 1);
  SetSpanParams(40, 2, 2, nullptr);
  Run(m, SpanShadeDither, Edge(0, 0, 0, 0xFF000), Edge(0, 0, 0, 0xFF000));
  EXPECT_EQ(m.pixels[0], Shades.a[40 * 16 + 15]);

  // Dithered, shades below 0 (fogged near vertices) are level 0 whatever the
  // seed, both for plain colour and for texture.
  std::uint8_t texels40[16];
  std::memset(texels40, 40, sizeof texels40);
  for (std::int32_t shade : {-1, -0x8000, -0x10000, -0xFF0000}) {
    for (int kind : {SpanShadeDither, SpanShadedTextureDither}) {
      SetSpanParams(40, 2, 2, texels40);
      MemoryWindow d(4, 1);
      Run(d, kind, Edge(0, 0, 0, shade), Edge(3, 0, 0, shade));
      for (std::uint8_t p : d.pixels) EXPECT_EQ(p, Shades.a[40 * 16]) << std::hex << shade << " kind " << kind;
    }
  }

  // Undithered at width 1 and 2, shade 256 (level 16) of colour 255 would read
  // past the table: it takes entry 15 as width 4 does; negative shades level 0.
  for (int width : {1, 2, 4}) {
    for (int kind : {SpanShade, SpanShadedTexture}) {
      Spans.width = static_cast<std::int16_t>(width);
      const std::uint8_t texels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
      SetSpanParams(255, 2, 2, texels);
      MemoryWindow w(8, 1);
      Run(w, kind, Edge(0, 0, 0, 0x100000), Edge(1, 0, 0, 0x100000));
      EXPECT_EQ(w.pixels[0], Shades.a[255 * 16 + 15]) << "width " << width << " kind " << kind;
      Run(w, kind, Edge(0, 0, 0, -0x30000), Edge(1, 0, 0, -0x30000));
      EXPECT_EQ(w.pixels[0], Shades.a[255 * 16]) << "width " << width << " kind " << kind;
    }
  }
}

TEST_F(SpanTest, TranslucentOperandOrder) {
  // An asymmetric mix: [a * 256 + b] = 2a + b.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) blend[static_cast<std::size_t>(a * 256 + b)] = static_cast<std::uint8_t>(2 * a + b);
  SetBlendTable(blend.data());
  Spans.translucent = 1;
  MemoryWindow m(4, 1);
  m.pixels = {9, 9, 9, 9};
  SetSpanParams(5, 2, 2, nullptr);
  Run(m, SpanSolid, Edge(0), Edge(1));
  EXPECT_EQ(m.pixels[0], 2 * 5 + 9);  // [colour * 256 + destination]
  EXPECT_EQ(m.pixels[2], 9);

  // The transparent texture: [destination * 256 + texel]; colour 254 leaves the pixel.
  const std::uint8_t texels[4] = {5, TRANSPARENT_COLOUR, 5, 5};
  SetSpanParams(0, 2, 0, texels);
  m.pixels = {9, 9, 9, 9};
  Run(m, SpanTextureKey, Edge(0, 0), Edge(3, 4 << 16));
  EXPECT_EQ(m.pixels, (std::vector<std::uint8_t>{2 * 9 + 5, 9, 2 * 9 + 5, 2 * 9 + 5}));

  // At width 2 the first byte of the pair is the destination, and both take the mix.
  Spans.width = 2;
  m.pixels = {9, 1, 9, 9};
  SetSpanParams(5, 2, 2, nullptr);
  Run(m, SpanSolid, Edge(0), Edge(1));
  EXPECT_EQ(m.pixels, (std::vector<std::uint8_t>{19, 19, 9, 9}));
}

TEST_F(SpanTest, RemapAndBrightenRows) {
  for (int i = 0; i < 256; ++i) RemapTable[i] = static_cast<std::uint8_t>(255 - i);
  Spans.shadeLevel = 3;
  const std::uint8_t texels[4] = {0x23, TRANSPARENT_COLOUR, 0x2E, 0x20};
  SetSpanParams(0, 2, 0, texels);
  MemoryWindow m(4, 1);
  m.pixels = {1, 1, 1, 1};
  Run(m, SpanTextureKey, Edge(0, 0), Edge(3, 4 << 16));
  EXPECT_EQ(m.pixels, (std::vector<std::uint8_t>{255 - 0x23, 1, 255 - 0x2E, 255 - 0x20}));
  // The remapping shaded texture raises the texel in its ramp by the level.
  m.pixels = {0, 0, 0, 0};
  Run(m, SpanShadedTexture, Edge(0, 0, 0, 3 << 16), Edge(3, 4 << 16, 0, 3 << 16));
  EXPECT_EQ(m.pixels[0], 255 - 0x26);
  EXPECT_EQ(m.pixels[2], 255 - 0x2F);  // 0x2E + 3 stops at the ramp's end

  Spans.shadeLevel = 0;
  m.pixels = {0x05, 0x05, 0x0C, 0x05};
  Run(m, SpanBrighten, Edge(0, 0), Edge(3, 4 << 16));
  EXPECT_EQ(m.pixels, (std::vector<std::uint8_t>{0x28, 0xFF, 0x2F, 0x25}));
}

TEST_F(SpanTest, ShadeTablesFadeEveryColourTowardsItsTarget) {
  for (int c : {0, 37, 200, 255}) {
    EXPECT_EQ(Shades.a[c * 16], c);
    EXPECT_EQ(Shades.b[c * 16], c);
    EXPECT_EQ(Shades.a[c * 16 + 15], SHADE_A_TARGET);
  }
  // With equal mixes being that colour, the target's own row is constant.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Shades.a[SHADE_A_TARGET * 16 + i], SHADE_A_TARGET);
    EXPECT_EQ(Shades.b[SHADE_B_TARGET * 16 + i], SHADE_B_TARGET);
  }
  // Halfway from 0 to 223 (an average of indices here) is entry 8.
  EXPECT_EQ(Shades.a[8], 111);
  EXPECT_EQ(ShadeColour(0, 8 + 16), 111);  // the step wraps at 16

  MemoryWindow m(1, 1);
  SetBlendLevel(m.w, 1);  // the first call always builds table C (towards 4)
  EXPECT_EQ(Shades.c[200 * 16], 200);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Shades.c[4 * 16 + i], 4);
  Shades.c[4 * 16 + 7] = 99;
  SetBlendLevel(m.w, 1);  // unchanged level: not rebuilt
  EXPECT_EQ(Shades.c[4 * 16 + 7], 99);
  SetBlendLevel(m.w, 0);
  EXPECT_EQ(Shades.c[0 * 16 + 7], 0);
}

TEST_F(SpanTest, ShadeLevelSwapsTheRemapTable) {
  MemoryWindow m(1, 1);
  std::int8_t level = 20;
  SwapShadeLevel(m.w, &level);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(Spans.shadeLevel, 20);
  for (int i : {0, 100, 255}) EXPECT_EQ(RemapTable[i], Shades.b[i * 16 + 15]);  // 20 acts as 15
  EXPECT_EQ(ShadeColour(100, 0), RemapTable[100]);
  level = 0;
  RemapTable[7] = 123;
  SwapShadeLevel(m.w, &level);
  EXPECT_EQ(level, 20);
  EXPECT_EQ(Spans.shadeLevel, 0);
  EXPECT_EQ(RemapTable[7], 123);  // kept while no level is set
  level = 0;
  SwapShadeLevel(m.w, &level);  // equal: nothing changes, the value stays
  EXPECT_EQ(level, 0);
}

// The wide forms ------------------------------------------------------------

struct FetchForm {
  const char* name;
  TexelFetch fetch;
};

// Every form this processor has, the scalar reference first.
std::vector<FetchForm> FetchForms() {
  std::vector<FetchForm> forms = {{"scalar", &FetchTexelsScalar}, {"sse2", &FetchTexelsSse2}};
  if (TexelFetch f = FetchTexelsAvx2Gather()) forms.push_back({"avx2 gather", f});
  if (TexelFetch f = FetchTexelsAvx2Indexed()) forms.push_back({"avx2 indexed", f});
  return forms;
}

// Bytes at the very end of a readable page, the next page unreadable, so a
// read past the last byte faults; or at the very start, the page before
// unreadable.
class GuardedBytes {
 public:
  GuardedBytes(std::size_t n, bool atEnd) : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    pages_ = (n + page_ - 1) / page_ + 2;
    void* m = mmap(nullptr, pages_ * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = m == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(m);
    if (base_ == nullptr) return;
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + (pages_ - 1) * page_, page_, PROT_NONE);
    bytes_ = atEnd ? base_ + (pages_ - 1) * page_ - n : base_ + page_;
  }
  ~GuardedBytes() {
    if (base_ != nullptr) munmap(base_, pages_ * page_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  std::uint8_t* bytes() const { return bytes_; }

 private:
  std::size_t page_, pages_ = 0;
  std::uint8_t* base_ = nullptr;
  std::uint8_t* bytes_ = nullptr;
};

TEST(SpanFetch, EveryFormGivesTheScalarTexelsAndReadsOnlyTheImage) {
  std::mt19937 random(48);
  const struct { int log2w, log2h; } maps[] = {{0, 0}, {1, 0}, {0, 2}, {2, 2}, {3, 5}, {6, 6}, {7, 4}, {8, 8}, {5, 0}};
  const struct {
    std::uint32_t u, v, du, dv;
  } walks[] = {
      {0, 0, 0x1999, 0x1999},                        // magnified across the diagonal
      {0x7FFF, 0x8000, 0x30000, 0x10000},            // several texels a sample
      {0xFFFFF000u, 0xFFFF0000u, 0x1234, 0x777},     // wrapping at the top of the word
      {5 << 16, 9 << 16, 0xFFFF8000u, 0xFFFFFFFFu},  // leftwards and upwards
      {3 << 16, 1 << 16, 0x10000, 0},                // along one row
      {0, 0, 0x7FFFFFFF, 0x80000001u},               // steps as large as they come
  };
  for (const auto& m : maps) {
    const std::size_t size = std::size_t{1} << (m.log2w + m.log2h);
    for (bool atEnd : {true, false}) {
      GuardedBytes image(size, atEnd);
      ASSERT_NE(image.bytes(), nullptr);
      for (std::size_t i = 0; i < size; ++i) image.bytes()[i] = static_cast<std::uint8_t>(random());
      for (const auto& w : walks) {
        TexelWalk walk{image.bytes(), w.u, w.v, w.du, w.dv, ((1u << m.log2w) - 1) << 16, ((1u << m.log2h) - 1) << 16,
                       16 - m.log2w};
        for (int n : {0, 1, 3, 15, 16, 17, 31, 32, 33, 47, 100, 257}) {
          std::vector<std::uint8_t> want(static_cast<std::size_t>(n) + 40, 0xA5);
          FetchTexelsScalar(walk, n, want.data() + 3);
          for (const FetchForm& form : FetchForms()) {
            std::vector<std::uint8_t> got(want.size(), 0xA5);
            form.fetch(walk, n, got.data() + 3);  // an odd start
            ASSERT_EQ(got, want) << form.name << " map " << m.log2w << "x" << m.log2h << " n " << n << " u " << w.u
                                 << " du " << w.du;
          }
        }
      }
    }
  }
}

// The state every routine reads, made at random: a texture with the
// transparent colour among its texels, a remap table and a blend table.
struct RandomSpanState {
  std::vector<std::uint8_t> texture, blend;
  explicit RandomSpanState(std::mt19937& random) : texture(1 << 16), blend(65536) {
    for (auto& t : texture) t = random() % 5 == 0 ? TRANSPARENT_COLOUR : static_cast<std::uint8_t>(random());
    for (auto& b : blend) b = static_cast<std::uint8_t>(random());
    SetBlendTable(blend.data());
    for (auto& r : RemapTable) r = static_cast<std::uint8_t>(random());
  }
};

// Every routine of the table against its one-sample-at-a-time form, with
// every fetch form: random spans of every length up to a row of the buffer,
// any start (so any alignment), u, v and shades anywhere, wrapping included.
TEST(SpanFetch, EveryRoutineDrawsTheScalarRoutinesBytes) {
  std::mt19937 random(4848);
  RandomSpanState state(random);
  constexpr int kRow = 1400;
  const TexelFetch previous = FetchTexels;
  for (const FetchForm& form : FetchForms()) {
    SetTexelFetch(form.fetch);
    for (int trial = 0; trial < 600; ++trial) {
      const int log2w = static_cast<int>(random() % 9), log2h = static_cast<int>(random() % 9);
      SetSpanParams(static_cast<std::uint8_t>(random()), log2w, log2h, state.texture.data());
      SpanEdge l, r;
      // Spans from single samples to whole rows, ending anywhere up to the row's end.
      const int wide = trial % 3 == 0 ? static_cast<int>(random() % 300) : static_cast<int>(random() % 6);
      const std::int32_t left = static_cast<std::int32_t>(random() % ((kRow - 8 - wide) << 16));
      l.sx = left;
      r.sx = left + (wide << 16) + static_cast<std::int32_t>(random() & 0xFFFF);
      r.sx = std::min(r.sx, (kRow - 8) << 16);
      l.row = static_cast<std::int32_t>(random() % 480);
      const bool wrap = trial % 4 == 1;
      l.u = static_cast<std::int32_t>(wrap ? random() : random() % (1u << (log2w + 17)));
      r.u = static_cast<std::int32_t>(wrap ? random() : random() % (1u << (log2w + 17)));
      l.v = static_cast<std::int32_t>(wrap ? random() : random() % (1u << (log2h + 17)));
      // Now and then the same row of the image, or within a texel of it.
      r.v = trial % 5 == 2 ? l.v + static_cast<std::int32_t>(random() % 0x20000) - 0x10000
                           : static_cast<std::int32_t>(wrap ? random() : random() % (1u << (log2h + 17)));
      l.shade = static_cast<std::int32_t>(random() % (20 << 16)) - (2 << 16);
      r.shade = trial % 6 == 0 ? l.shade - static_cast<std::int32_t>(random() % 0x10000)
                               : static_cast<std::int32_t>(random() % (20 << 16)) - (2 << 16);
      std::vector<std::uint8_t> before(kRow);
      for (auto& b : before) b = static_cast<std::uint8_t>(random());
      for (int row = 0; row < SPAN_ROWS; ++row) {
        for (int kind = 0; kind < SPAN_KINDS; ++kind) {
          std::vector<std::uint8_t> want = before, got = before;
          SpanRoutinesScalar[row][kind](want.data(), l, r);
          SpanRoutines[row][kind](got.data(), l, r);
          ASSERT_EQ(got, want) << form.name << " row " << row << " kind " << kind << " trial " << trial << " from "
                               << l.sx << " to " << r.sx << " u " << l.u << ".." << r.u << " v " << l.v << ".." << r.v;
        }
      }
    }
  }
  SetTexelFetch(previous);
  Spans = SpanState{};
}

}  // namespace
