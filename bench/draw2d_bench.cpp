// The 2-D layer's speed, each figure beside its reference on the same buffer:
// rectangle fills and spans against memset, horizontal lines against memset
// of the same rows, literal and run-coded sprite rows against memcpy of the
// same rows, glyphs per second, and the copy of one converted frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/draw2d.h"
#include "graphics/spansimd.h"
#include "graphics/sprites.h"
#include "graphics/wrapper.h"
#include "platform/display.h"
#include "platform/os.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A 640 x 480 window over a buffer of its own.
struct Frame {
  std::vector<std::uint8_t> pixels;
  WindowNode w;
  Palette palette{};
  Palette* paletteRef = &palette;
  std::uint8_t changed = 0;
  const std::uint8_t* font = nullptr;

  explicit Frame(int bpp) : pixels(static_cast<std::size_t>(kWidth * kHeight * bpp), 0) {
    w.origin = pixels.data();
    w.bytesPerPixel = static_cast<std::uint16_t>(bpp);
    w.pitch = static_cast<std::uint16_t>(kWidth * bpp);
    w.width = kWidth;
    w.right = kWidth - 1;
    w.height = kHeight;
    w.bottom = kHeight - 1;
    w.paletteSlot = &paletteRef;
    w.paletteChangedSlot = &changed;
    w.fontSlot = &font;
    w.unitsX = w.unitsY = 40;
    for (int i = 0; i < 256; ++i) {
      palette.rgb[i * 3] = static_cast<std::uint8_t>(i);
      palette.rgb[i * 3 + 1] = static_cast<std::uint8_t>(255 - i);
      palette.rgb[i * 3 + 2] = static_cast<std::uint8_t>(i * 7);
    }
  }
  std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * w.pitch; }
};

// Fills --------------------------------------------------------------------

void BM_FillScreen8(benchmark::State& state) {
  Frame f(1);
  SetColour(f.w, 37);
  for (auto _ : state) {
    FillRect(f.w, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FillScreen8);

void BM_MemsetScreen8(benchmark::State& state) {
  Frame f(1);
  for (auto _ : state) {
    std::memset(f.pixels.data(), 37, f.pixels.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_MemsetScreen8);

void BM_FillScreen16(benchmark::State& state) {
  Frame f(2);
  SetColour(f.w, 37);  // a pixel whose two bytes differ
  for (auto _ : state) {
    FillRect(f.w, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}
BENCHMARK(BM_FillScreen16);

void BM_MemsetScreen16(benchmark::State& state) {
  Frame f(2);
  for (auto _ : state) {
    std::memset(f.pixels.data(), 37, f.pixels.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}
BENCHMARK(BM_MemsetScreen16);

// Spans of n pixels, one per row down the screen, at shifting columns.
void BM_Span(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Frame f(1);
  SetColour(f.w, 37);
  int y = 0, x = 0;
  for (auto _ : state) {
    FillRect(f.w, x, y, n, 1);
    if (++y == kHeight) y = 0;
    x = (x + 7) & 255;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Span)->Arg(8)->Arg(32);

void BM_MemsetSpan(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Frame f(1);
  int y = 0, x = 0;
  for (auto _ : state) {
    std::memset(f.Row(y) + x, 37, static_cast<std::size_t>(n));
    if (++y == kHeight) y = 0;
    x = (x + 7) & 255;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_MemsetSpan)->Arg(8)->Arg(32);

// Lines --------------------------------------------------------------------

// Horizontal lines across the screen (639 pixels: the far end is not drawn).
void BM_HorizontalLine(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)));
  SetColour(f.w, 37);
  int y = 0;
  for (auto _ : state) {
    DrawLine(f.w, 0, y, kWidth - 1, y);
    if (++y == kHeight) y = 0;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (kWidth - 1) * state.range(0));
}
BENCHMARK(BM_HorizontalLine)->Arg(1)->Arg(2);

void BM_MemsetLineRow(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)));
  int y = 0;
  const std::size_t bytes = static_cast<std::size_t>((kWidth - 1) * state.range(0));
  for (auto _ : state) {
    std::memset(f.Row(y), 37, bytes);
    if (++y == kHeight) y = 0;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemsetLineRow)->Arg(1)->Arg(2);

// Steep and shallow lines from the middle: pixels per second, no reference.
void BM_SlopedLine(benchmark::State& state) {
  Frame f(1);
  SetColour(f.w, 37);
  int k = 0;
  std::int64_t pixels = 0;
  for (auto _ : state) {
    const int ex = (k * 37) % kWidth, ey = (k * 53) % kHeight;
    DrawLine(f.w, kWidth / 2, kHeight / 2, ex, ey);
    pixels += std::max(std::abs(ex - kWidth / 2), std::abs(ey - kHeight / 2)) + 1;
    ++k;
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SlopedLine);

// Sprite rows --------------------------------------------------------------

// A 640-pixel row: five literal runs of 128, or five repeat runs of 128.
std::vector<std::uint8_t> LiteralRow() {
  std::vector<std::uint8_t> r;
  for (int run = 0; run < 5; ++run) {
    r.push_back(0x7F);
    for (int i = 0; i < 128; ++i) r.push_back(static_cast<std::uint8_t>(run * 40 + i));
  }
  return r;
}
std::vector<std::uint8_t> RepeatRow() {
  std::vector<std::uint8_t> r;
  for (int run = 0; run < 5; ++run) {
    r.push_back(0x81);
    r.push_back(static_cast<std::uint8_t>(run * 40 + 3));
  }
  return r;
}

void SpriteRows(benchmark::State& state, const std::vector<std::uint8_t>& row, int bpp) {
  Frame f(bpp);
  HiColour.tag = -2;
  PaletteToHiColour(f.w);
  int y = 0;
  for (auto _ : state) {
    DrawRow(f.w, row.data(), row.data() + row.size(), kWidth, 0, y, 0, kWidth - 1);
    if (++y == kHeight) y = 0;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * bpp);
}
void BM_SpriteRowLiteral(benchmark::State& state) { SpriteRows(state, LiteralRow(), static_cast<int>(state.range(0))); }
void BM_SpriteRowRepeat(benchmark::State& state) { SpriteRows(state, RepeatRow(), static_cast<int>(state.range(0))); }
BENCHMARK(BM_SpriteRowLiteral)->Arg(1)->Arg(2);

// The 16-bit literal rows by look-up form: 0 scalar (four pixels a 64-bit
// store), 1 AVX2 gathers, 2 the table in AVX-512 registers, 3 AVX2 byte
// planes (vpshufb).
void BM_SpriteRowLiteral16By(benchmark::State& state) {
  const WordLookup forms[] = {&LookUpWordsScalar, LookUpWordsAvx2(), LookUpWordsAvx512(), LookUpWordsAvx2Nibbles()};
  const WordLookup form = forms[state.range(0)];
  if (form == nullptr) {
    state.SkipWithError("not on this processor");
    return;
  }
  const WordLookup previous = SetWordLookup(form);
  const char* names[] = {"scalar", "avx2", "avx512", "avx2 nibbles"};
  state.SetLabel(names[state.range(0)]);
  SpriteRows(state, LiteralRow(), 2);
  SetWordLookup(previous);
}
BENCHMARK(BM_SpriteRowLiteral16By)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// The same five runs' look-ups called straight, without the row decoding:
// what the look-up costs apart from reading the codes and clipping each run.
void BM_LookUpWordsRowBy(benchmark::State& state) {
  const WordLookup forms[] = {&LookUpWordsScalar, LookUpWordsAvx2(), LookUpWordsAvx512(), LookUpWordsAvx2Nibbles()};
  const WordLookup form = forms[state.range(0)];
  if (form == nullptr) {
    state.SkipWithError("not on this processor");
    return;
  }
  const char* names[] = {"scalar", "avx2", "avx512", "avx2 nibbles"};
  state.SetLabel(names[state.range(0)]);
  Frame f(2);
  HiColour.tag = -2;
  PaletteToHiColour(f.w);
  const std::vector<std::uint8_t> row = LiteralRow();
  int y = 0;
  for (auto _ : state) {
    for (int run = 0; run < 5; ++run) form(HiColour.entries, row.data() + 1 + 129 * run, 128, f.Row(y) + 2 * 128 * run);
    if (++y == kHeight) y = 0;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * 2);
}
BENCHMARK(BM_LookUpWordsRowBy)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_SpriteRowRepeat)->Arg(1)->Arg(2);

// The same rows' pixels copied whole.
void BM_MemcpyRow(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)));
  const std::size_t bytes = static_cast<std::size_t>(kWidth * state.range(0));
  std::vector<std::uint8_t> source(bytes, 5);
  int y = 0;
  for (auto _ : state) {
    std::memcpy(f.Row(y), source.data(), bytes);
    if (++y == kHeight) y = 0;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemcpyRow)->Arg(1)->Arg(2);

// Glyphs -------------------------------------------------------------------

// A palette font of 96 glyphs, 8 x 12, every row one literal run of 8.
std::vector<std::uint8_t> Font() {
  std::vector<std::uint8_t> f(8, 0);
  f[5] = 3;
  f[6] = 96;
  std::vector<std::uint8_t> rows;
  for (int g = 0; g < 96; ++g) {
    const auto off = static_cast<std::uint32_t>(rows.size());
    f.insert(f.end(), {static_cast<std::uint8_t>(-10), 9, 12, 8, static_cast<std::uint8_t>(off),
                       static_cast<std::uint8_t>(off >> 8), 0, 0});
    for (int r = 0; r < 12; ++r) {
      rows.push_back(7);
      for (int i = 0; i < 8; ++i) rows.push_back(static_cast<std::uint8_t>(g + i + r));
    }
  }
  f.insert(f.end(), rows.begin(), rows.end());
  void* data = f.data();
  auto size = static_cast<std::int32_t>(f.size());
  FixSpriteOffsets(&data, &size);
  return f;
}

void BM_Glyphs(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t> font = Font();
  f.font = font.data();
  HiColour.tag = -2;
  int c = 0;
  f.w.textCursorX = 0;
  f.w.textCursorY = 20;
  for (auto _ : state) {
    DrawGlyph(f.w, 33 + c);
    if (++c == 90) c = 0;
    if (f.w.textCursorX > kWidth - 10) {
      f.w.textCursorX = 0;
      f.w.textCursorY = static_cast<std::int16_t>(f.w.textCursorY >= kHeight - 20 ? 20 : f.w.textCursorY + 12);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Glyphs)->Arg(1)->Arg(2);

// The same glyph's 8 x 12 pixels copied row by row.
void BM_MemcpyGlyph(benchmark::State& state) {
  Frame f(1);
  std::uint8_t glyph[12][8] = {};
  int x = 0;
  for (auto _ : state) {
    for (int r = 0; r < 12; ++r) std::memcpy(f.Row(20 + r) + x, glyph[r], 8);
    x = x >= kWidth - 20 ? 0 : x + 9;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyGlyph);

// One frame's converted pixels (640 x 480 x 4 bytes) copied: the memory
// bound of a present (present_bench.cpp).
void BM_MemcpyConvertedFrame(benchmark::State& state) {
  std::vector<std::uint32_t> from(kWidth * kHeight, 1), to(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_MemcpyConvertedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
