// The wide span loops against their scalar forms: the input sets a texel
// walk (image size, u, v and their steps, length), a span (edges, shades,
// row) over random-looking state, and a 16-bit row's colour indices. Each
// wide form must give the scalar form's bytes; a difference is a crash.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzzbytes.h"
#include "graphics/span.h"
#include "graphics/spansimd.h"
#include "graphics/wrapper.h"

namespace {

void Same(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a != b) __builtin_trap();
}

std::vector<TexelFetch> Forms() {
  std::vector<TexelFetch> forms = {&FetchTexelsSse2};
  if (TexelFetch f = FetchTexelsAvx2Gather()) forms.push_back(f);
  if (TexelFetch f = FetchTexelsAvx2Indexed()) forms.push_back(f);
  return forms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader in{data, size};
  static std::vector<std::uint8_t> blend(65536);
  static const std::vector<TexelFetch> forms = Forms();
  static bool once = [] {
    for (std::size_t i = 0; i < blend.size(); ++i) blend[i] = static_cast<std::uint8_t>(i * 13 >> 8);
    SetBlendTable(blend.data());
    for (int i = 0; i < 256; ++i) RemapTable[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return true;
  }();
  (void)once;

  // The walk, over an image of exactly its size.
  const std::uint8_t sizes = static_cast<std::uint8_t>(in.Take(1));
  const int log2w = sizes % 9, log2h = (sizes >> 4) % 9;
  std::vector<std::uint8_t> image(std::size_t{1} << (log2w + log2h));
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(i % 11 == 3 ? TRANSPARENT_COLOUR : i * 31 + sizes);
  TexelWalk walk{image.data(),
                 in.Take(4),
                 in.Take(4),
                 in.Take(4),
                 in.Take(4),
                 ((1u << log2w) - 1) << 16,
                 ((1u << log2h) - 1) << 16,
                 16 - log2w};
  const int n = static_cast<int>(in.Take(2) % 700);
  std::vector<std::uint8_t> want(static_cast<std::size_t>(n));
  FetchTexelsScalar(walk, n, want.data());
  for (TexelFetch fetch : forms) {
    std::vector<std::uint8_t> got(want.size());
    fetch(walk, n, got.data());
    Same(got, want);
  }

  // A span of each routine through each form, over a row of 1200 bytes.
  constexpr int kRow = 1200;
  SetSpanParams(static_cast<std::uint8_t>(in.Take(1)), log2w, log2h, image.data());
  SpanEdge l, r;
  l.sx = static_cast<std::int32_t>(in.Take(4) % ((kRow - 8) << 16));
  r.sx = static_cast<std::int32_t>(in.Take(4) % ((kRow - 8) << 16));
  l.u = static_cast<std::int32_t>(in.Take(4));
  r.u = static_cast<std::int32_t>(in.Take(4));
  l.v = static_cast<std::int32_t>(in.Take(4));
  r.v = static_cast<std::int32_t>(in.Take(4));
  l.shade = static_cast<std::int32_t>(in.Take(4));
  r.shade = static_cast<std::int32_t>(in.Take(4));
  l.row = static_cast<std::int32_t>(in.Take(2));
  std::vector<std::uint8_t> row(kRow);
  for (int i = 0; i < kRow; ++i) row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5 + l.row);
  const TexelFetch previous = FetchTexels;
  for (int g = 0; g < SPAN_ROWS; ++g) {
    for (int kind = 0; kind < SPAN_KINDS; ++kind) {
      std::vector<std::uint8_t> scalar = row;
      SpanRoutinesScalar[g][kind](scalar.data(), l, r);
      for (TexelFetch fetch : forms) {
        SetTexelFetch(fetch);
        std::vector<std::uint8_t> wide = row;
        SpanRoutines[g][kind](wide.data(), l, r);
        Same(wide, scalar);
      }
    }
  }
  SetTexelFetch(previous);

  // The rest of the input as colour indices of a 16-bit row.
  for (int i = 0; i < 256; ++i) HiColour.entries[i] = static_cast<std::uint16_t>(i * 0x0101 ^ 0x5A3C ^ sizes);
  const int count = static_cast<int>(in.n);
  std::vector<std::uint8_t> words(2 * in.n + 1), scalarWords(words.size());
  LookUpWordsScalar(HiColour.entries, in.p, count, scalarWords.data() + 1);
  for (WordLookup lookup : {LookUpWordsAvx2(), LookUpWordsAvx512(), LookUpWordsAvx2Nibbles()}) {
    if (lookup == nullptr) continue;
    std::fill(words.begin(), words.end(), 0);
    lookup(HiColour.entries, in.p, count, words.data() + 1);
    Same(words, scalarWords);
  }
  return 0;
}
