// Run-length rows, glyphs and icons; pictures; grab packing; text layout.
#include <cstring>
#include <random>
#include <string>

#include "drawfixture.h"
#include "general/settings.h"
#include "graphics/grab.h"
#include "graphics/lbm.h"
#include "graphics/pointer.h"
#include "graphics/spansimd.h"
#include "graphics/textlayout.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Rows, ClippingInsideEachKindOfRunReturnsTheRowEnd) {
  // 3 literal (1 2 3), skip 3, repeat 4 of 9, then the next row's first byte 0xEE.
  const Bytes row = {0x02, 1, 2, 3, 0x80, 2, 0xFD, 9, 0xEE};
  const struct {
    int clipL, clipR;
    const char* want;
  } cases[] = {
      {0, 9, "123...9999"}, {1, 9, ".23...9999"},   {0, 1, "12........"},   {4, 7, "......99.."},
      {7, 8, ".......99."}, {20, 30, ".........."}, {-5, -1, ".........."},
  };
  for (const auto& c : cases) {
    MemoryWindow m(10, 1);
    std::fill(m.pixels.begin(), m.pixels.end(), '.');
    const std::uint8_t* end = DrawRow(m.w, row.data(), row.data() + row.size(), 10, 0, 0, c.clipL, c.clipR);
    std::string got;
    for (std::uint8_t p : m.pixels) got += static_cast<char>(p == '.' ? '.' : '0' + p);
    EXPECT_EQ(got, c.want) << c.clipL << ".." << c.clipR;
    EXPECT_EQ(end, row.data() + 8);
  }
  EXPECT_EQ(SkipRow(row.data(), row.data() + row.size(), 10), row.data() + 8);
}

TEST(Rows, RepeatAndSkipCodeLengths) {
  const struct {
    Bytes row;
    int width, written;
  } cases[] = {
      {{0x81, 5}, 128, 128},
      {{0xFF, 5}, 2, 2},
      {{0x80, 0, 0x00, 5}, 2, 1},
  };
  for (const auto& c : cases) {
    MemoryWindow m(200, 1);
    const std::uint8_t* end = DrawRow(m.w, c.row.data(), c.row.data() + c.row.size(), c.width, 0, 0, 0, 199);
    EXPECT_EQ(end, c.row.data() + c.row.size());
    EXPECT_EQ(m.Count(5), c.written);
  }
}

TEST(Rows, ATruncatedRowNeverReadsPastTheData) {
  const Bytes row = {0x7F, 1, 2};  // claims 128 literals, has 2
  MemoryWindow m(200, 1);
  EXPECT_EQ(DrawRow(m.w, row.data(), row.data() + row.size(), 128, 0, 0, 0, 199), row.data() + 3);
  EXPECT_EQ(m.Count(0), 198);
}

// 16-bit literal runs are looked up in the hi-colour table a row at a time;
// every look-up form gives each pixel its entry, whatever the run's length,
// its clip and the alignment of source and destination.
TEST(Rows, SixteenBitLiteralsGiveEveryPixelItsEntryInEveryForm) {
  std::mt19937 random(16);
  const HiColourTable saved = HiColour;
  for (auto& e : HiColour.entries) e = static_cast<std::uint16_t>(random());
  std::vector<std::pair<const char*, WordLookup>> forms = {{"scalar", &LookUpWordsScalar}};
  if (WordLookup f = LookUpWordsAvx2()) forms.push_back({"avx2", f});
  if (WordLookup f = LookUpWordsAvx512()) forms.push_back({"avx512", f});
  if (WordLookup f = LookUpWordsAvx2Nibbles()) forms.push_back({"avx2 nibbles", f});
  // The row: literal runs of 1 to 128 pixels, then a skip.
  Bytes row;
  Bytes pixels;
  for (int run : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 64, 128}) {
    row.push_back(static_cast<std::uint8_t>(run - 1));
    for (int i = 0; i < run; ++i) {
      pixels.push_back(i % 9 == 0 ? (i % 2 == 0 ? 0 : 255) : static_cast<std::uint8_t>(random()));
      row.push_back(pixels.back());
    }
  }
  const int width = static_cast<int>(pixels.size());
  const WordLookup previous = LookUpWords;
  for (const auto& [name, form] : forms) {
    SetWordLookup(form);
    for (const auto& clip : {std::pair{0, width - 1}, {1, width - 2}, {3, 200}, {17, 18}, {100, 100}}) {
      MemoryWindow m(width + 2, 1, 2);
      std::fill(m.pixels.begin(), m.pixels.end(), 0xCD);
      DrawRow(m.w, row.data(), row.data() + row.size(), width, 1, 0, clip.first, clip.second);
      for (int x = 0; x < width + 2; ++x) {
        std::uint16_t got;
        std::memcpy(&got, m.pixels.data() + 2 * x, 2);
        const bool inside = x >= std::max(1, clip.first) && x <= std::min(width, clip.second);
        const std::uint16_t want = inside ? HiColour.entries[pixels[static_cast<std::size_t>(x - 1)]] : 0xCDCD;
        ASSERT_EQ(got, want) << name << " column " << x << " clip " << clip.first << ".." << clip.second;
      }
    }
    // Straight calls at every length up to 40, the destination at an odd byte.
    for (int n = 0; n <= 40; ++n) {
      Bytes want(2 * n + 3, 0xEE), got(2 * n + 3, 0xEE);
      for (int i = 0; i < n; ++i) std::memcpy(want.data() + 1 + 2 * i, &HiColour.entries[pixels[i + 5]], 2);
      form(HiColour.entries, pixels.data() + 5, n, got.data() + 1);
      ASSERT_EQ(got, want) << name << " n " << n;
    }
    // Every index 0..255 at every position of a step (indices shifted by one
    // for each start, so each lands in each lane), then every length up to
    // 70 (two 32-pixel steps and a tail) at even and odd destinations,
    // against the scalar form; nothing written past the n pixels.
    Bytes every(256 + 70);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(i);
    for (int start = 0; start < 64; ++start) {
      Bytes want(2 * 256, 0), got(2 * 256, 0);
      LookUpWordsScalar(HiColour.entries, every.data() + start, 256, want.data());
      form(HiColour.entries, every.data() + start, 256, got.data());
      ASSERT_EQ(got, want) << name << " from index " << start;
    }
    for (int n = 0; n <= 70; ++n) {
      for (int offset : {0, 1, 2}) {
        const std::uint8_t* src = every.data() + 200 + offset;  // wraps past 255
        Bytes want(2 * n + 8, 0xA5), got(2 * n + 8, 0xA5);
        LookUpWordsScalar(HiColour.entries, src, n, want.data() + offset);
        form(HiColour.entries, src, n, got.data() + offset);
        ASSERT_EQ(got, want) << name << " n " << n << " offset " << offset;
      }
    }
    // A form that keeps anything made from the table sees every change to
    // it: one entry at a time, at each end of each half of the table, and
    // back to the table as it was before the change, kept elsewhere.
    HiColourTable other = HiColour;
    for (int changed : {0, 15, 16, 127, 128, 255}) {
      HiColour.entries[changed] = static_cast<std::uint16_t>(HiColour.entries[changed] ^ 0x8001);
      Bytes want(2 * 256, 0), got(2 * 256, 0);
      LookUpWordsScalar(HiColour.entries, every.data(), 256, want.data());
      form(HiColour.entries, every.data(), 256, got.data());
      ASSERT_EQ(got, want) << name << " entry " << changed << " changed";
      Bytes copy(2 * 256, 0);
      form(other.entries, every.data(), 256, copy.data());
      LookUpWordsScalar(other.entries, every.data(), 256, want.data());
      ASSERT_EQ(copy, want) << name << " back to the unchanged table, entry " << changed;
      other = HiColour;
    }
  }
  SetWordLookup(previous);
  HiColour = saved;
}

class Glyphs : public ::testing::Test {
 protected:
  void SetUp() override { SettingsDefaults(Settings); }
};

TEST_F(Glyphs, ShadeValuesAddTheColourAndPastTheTableIsAQuestionMark) {
  std::vector<SpriteImage> glyphs;
  for (int c = 32; c < 128; ++c) glyphs.push_back(Block(2, 2, c == '?' ? 3 : 5, -2, 3));
  const Bytes font = BuildSprites(2, glyphs);
  MemoryWindow m(16, 4);
  m.font = font.data();
  m.w.colour = 32;
  m.w.textCursorY = 2;
  DrawGlyph(m.w, 'A');
  EXPECT_EQ(m.at(0, 0), 37);
  EXPECT_EQ(m.w.textCursorX, 3);
  for (int c : {128, 200, 255}) DrawGlyph(m.w, c);
  EXPECT_EQ(m.at(3, 0), 35);
  EXPECT_EQ(m.at(9, 1), 35);
  EXPECT_EQ(m.w.textCursorX, 12);
  const auto before = m.pixels;
  DrawGlyph(m.w, 10);  // below the table: nothing, not even an advance
  EXPECT_EQ(m.pixels, before);
  EXPECT_EQ(m.w.textCursorX, 12);
}

TEST_F(Glyphs, ClippedAtTheWindowAndCursorStillAdvances) {
  const Bytes font = BuildSprites(3, {Block(4, 4, 0, 0, 4), Block(4, 4, 8, 0, 5)});
  MemoryWindow m(10, 6);
  m.Clip(2, 0, 8, 3);
  m.font = font.data();
  m.w.textCursorX = -10;  // wholly left
  DrawGlyph(m.w, 33);
  EXPECT_EQ(m.Count(8), 0);
  EXPECT_EQ(m.w.textCursorX, -5);
  m.w.textCursorX = 1;  // over the left edge and the bottom
  m.w.textCursorY = 1;
  DrawGlyph(m.w, 33);
  EXPECT_EQ(m.Count(8), 3 * 2);
  EXPECT_EQ(m.at(1, 1), 0);
  EXPECT_EQ(m.at(2, 1), 8);
  EXPECT_EQ(m.at(2, 3), 0);
}

TEST_F(Glyphs, ShortOrDamagedSpriteFilesAreFatal) {
  // An empty image first, the drawn one, and an empty one at the very end.
  const Bytes good = BuildSprites(3, {Block(0, 3, 0), Block(2, 2, 4), Block(0, 0, 0)});
  struct Case {
    const char* what;
    std::size_t keep;        // bytes kept of the good file
    int at = -1, value = 0;  // one byte changed
    const char* why;
  };
  const Case cases[] = {
      {"empty", 0, -1, 0, "shorter than its header"},
      {"five bytes", 5, -1, 0, "shorter than its header"},
      {"header only", 7, -1, 0, "shorter than its header"},
      {"count past the file", good.size(), 7, 0x7F, "its entry table runs past the end"},
      {"offset past the end", good.size(), 8 + 6, 0x01, "an image starts past the end"},
      {"last row cut", good.size() - 1, -1, 0, "an image's rows run past the end"},
      {"literal run longer than the file", good.size(), 8 + 24 + 3, 0x7F, "an image's rows run past the end"},
  };
  for (const Case& c : cases) {
    Bytes f(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.at >= 0) f[static_cast<std::size_t>(c.at)] = static_cast<std::uint8_t>(c.value);
    // An exact-size copy: a read past its end is a sanitizer report.
    auto* bytes = new std::uint8_t[f.size() + (f.empty() ? 1 : 0)];
    std::copy(f.begin(), f.end(), bytes);
    void* data = bytes;
    auto size = static_cast<std::int32_t>(f.size());
    const std::string text = FatalTextOf([&] { FixSpriteOffsets(&data, &size); });
    EXPECT_NE(text.find(c.why), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(text.rfind("Sprite file damaged (", 0), 0u) << c.what << ": " << text;
    delete[] bytes;
  }
  // The good file, with an empty image's offset at the very end, is accepted.
  Bytes f = good;
  void* data = f.data();
  auto size = static_cast<std::int32_t>(f.size());
  EXPECT_EQ(FatalTextOf([&] { FixSpriteOffsets(&data, &size); }), "");
  EXPECT_EQ(SpriteCount(f.data()), 3);
}

TEST_F(Glyphs, IconPastTheCountDrawsImageTwo) {
  const Bytes set = BuildSprites(3, {Block(1, 1, 1, 0, 0), Block(1, 1, 2, 0, 0), Block(1, 1, 3, 0, 0)});
  MemoryWindow m(4, 4);
  m.images = set.data();
  DrawIcon(m.w, 40, 40, 3);
  EXPECT_EQ(m.at(1, 1), 3);
  EXPECT_EQ(m.Count(0), 15);
}

// --- pictures -------------------------------------------------------------

Bytes Picture(int w, int h, int x, int y, bool cmapAfterBody = false) {
  Bytes f = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'B', 'M', ' '};
  const auto chunk = [&](const char* id, const Bytes& data) {
    f.insert(f.end(), id, id + 4);
    const auto n = static_cast<std::uint32_t>(data.size());
    f.insert(f.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                       static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    f.insert(f.end(), data.begin(), data.end());
  };
  chunk("BMHD", {static_cast<std::uint8_t>(w >> 8),
                 static_cast<std::uint8_t>(w),
                 static_cast<std::uint8_t>(h >> 8),
                 static_cast<std::uint8_t>(h),
                 static_cast<std::uint8_t>(x >> 8),
                 static_cast<std::uint8_t>(x),
                 static_cast<std::uint8_t>(y >> 8),
                 static_cast<std::uint8_t>(y),
                 8,
                 0,
                 1,
                 0,
                 0,
                 255,
                 1,
                 1,
                 0,
                 0,
                 0,
                 0});
  Bytes cmap(768, 7);
  if (!cmapAfterBody) chunk("CMAP", cmap);
  Bytes body;
  // Row r is value r & 0xFF, one repeat code per 128 pixels.
  for (int r = 0; r < h; ++r)
    for (int left = w; left > 0; left -= 128) {
      const int n = std::min(left, 128);
      if (n == 1)
        body.insert(body.end(), {0, static_cast<std::uint8_t>(r)});
      else
        body.insert(body.end(), {static_cast<std::uint8_t>(257 - n), static_cast<std::uint8_t>(r)});
    }
  chunk("BODY", body);
  if (cmapAfterBody) chunk("CMAP", cmap);
  return f;
}

int polls = 0;
void CountPoll(int) { ++polls; }

TEST(Pictures, TheRowCacheServesAWindowLowerDown) {
  const Bytes pic = Picture(8, 400, 0, 0);
  MemoryWindow m(8, 480);
  ScreenRecord head;
  m.w.head = &head;
  head.pictureCache = {5, 1000000, 0};
  // The first window: rows 100 .. 149.
  m.Clip(0, 100, 8, 50);
  LoadILBM(m.w, pic.data(), static_cast<std::int32_t>(pic.size()));
  EXPECT_EQ(head.pictureCache.row, 100);
  EXPECT_EQ(m.at(0, 100), 100);
  // The cache entry is checked by spoiling rows 0 .. 99 of the body: a second
  // load that decoded them again would lose its place.
  Bytes spoiled = pic;
  const std::uint8_t* body = FindChunk("BODY", spoiled.data(), static_cast<std::int32_t>(spoiled.size()));
  const std::size_t bodyAt = static_cast<std::size_t>(body - spoiled.data());
  std::fill(spoiled.begin() + static_cast<std::ptrdiff_t>(bodyAt),
            spoiled.begin() + static_cast<std::ptrdiff_t>(bodyAt + 200), 0x80);
  m.Clip(0, 300, 8, 20);
  LoadILBM(m.w, spoiled.data(), static_cast<std::int32_t>(spoiled.size()));
  EXPECT_EQ(m.at(3, 300), 300 & 0xFF);
  EXPECT_EQ(m.at(3, 319), 319 & 0xFF);
  EXPECT_EQ(head.pictureCache.row, 100);
}

TEST(Pictures, RowsComeInGroupsOfFiftyWithAPollBeforeEach) {
  SetPicturePoll(CountPoll);
  const Bytes pic = Picture(4, 230, 0, 0);
  MemoryWindow m(4, 240);
  ScreenRecord head;
  m.w.head = &head;
  head.pictureCache = {1, 1000000, 0};
  polls = 0;
  LoadILBM(m.w, pic.data(), static_cast<std::int32_t>(pic.size()));
  EXPECT_EQ(polls, 4);
  EXPECT_EQ(m.at(0, 229), 229);
  EXPECT_EQ(head.pictureCache.row, 1000000);  // a window at row 0 is never cached
  EXPECT_EQ(m.palette.rgb[0], 7);
  SetPicturePoll(nullptr);
}

TEST(Pictures, OddFilesDrawNothingOrKeepThePalette) {
  MemoryWindow m(8, 8);
  ScreenRecord head;
  m.w.head = &head;
  head.pictureCache = {1, 1000000, 0};
  const Bytes below = Picture(8, 4, 0, 50);
  LoadILBM(m.w, below.data(), static_cast<std::int32_t>(below.size()));
  EXPECT_EQ(m.Count(0), 64);
  EXPECT_EQ(m.palette.rgb[0], 7);  // the palette is set before the placement is checked
  m.palette = Palette{};
  const Bytes late = Picture(8, 4, 0, 0, true);
  LoadILBM(m.w, late.data(), static_cast<std::int32_t>(late.size()));
  EXPECT_EQ(m.palette.rgb[0], 0);
  EXPECT_EQ(m.at(0, 3), 3);
  Bytes cut = Picture(8, 8, 0, 0);
  cut.resize(cut.size() - 10);  // the body ends early
  LoadILBM(m.w, cut.data(), static_cast<std::int32_t>(cut.size()));
  const Bytes none = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'P', 'B', 'M', ' '};
  LoadILBM(m.w, none.data(), static_cast<std::int32_t>(none.size()));
}

// --- grab packing -----------------------------------------------------------

TEST(Grabs, ByteRun1) {
  const struct {
    Bytes row;
    Bytes want;
  } cases[] = {
      {{'A', 'B', 'B', 'B'}, {1, 'A', 'B', 0xFF, 'B'}},
      {{1, 2, 3}, {0, 1, 0, 2, 0, 3}},  // a literal never takes the row's last two bytes
      {{4}, {0, 4}},
      {{1, 2, 2, 2, 3}, {1, 1, 2, 0xFF, 2, 0, 3}},  // stops before the second of three equal
  };
  for (const auto& c : cases) {
    Bytes out;
    PackByteRun1(c.row.data(), static_cast<int>(c.row.size()), out);
    EXPECT_EQ(out, c.want);
  }
  const Bytes flat(640, 9);
  Bytes out;
  PackByteRun1(flat.data(), 640, out);
  EXPECT_EQ(out, (Bytes{0x82, 9, 0x82, 9, 0x82, 9, 0x82, 9, 0x82, 9, 0xFC, 9}));
  // Whatever the row, the packing reads back through the row decoder.
  Bytes noisy(300);
  for (std::size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<std::uint8_t>((i * 7 / 3) % 5);
  out.clear();
  PackByteRun1(noisy.data(), 300, out);
  MemoryWindow m(300, 1);
  EXPECT_EQ(DrawRow(m.w, out.data(), out.data() + out.size(), 300, 0, 0, 0, 299), out.data() + out.size());
  EXPECT_EQ(m.pixels, noisy);
}

// --- text layout ------------------------------------------------------------

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsDefaults(Settings);
    std::vector<SpriteImage> glyphs;
    // Every glyph 5 pixels wide (200 units); the space too; 10 rows, offset -8.
    for (int c = 32; c < 128; ++c) glyphs.push_back(Block(4, 10, c == ' ' ? 0 : 1, -8, 5));
    font = BuildSprites(3, glyphs);
    m.font = font.data();
  }
  LogicalPoint Lay(const char* text, int w, int h, std::uint16_t flags, TextSource src = TextSource::Program) {
    LogicalPoint r{};
    JustifyTextInBox(r, m.w, {0, 0}, {w, h}, flags, text, src);
    return r;
  }
  Bytes font;
  MemoryWindow m{640, 100};
  LineRecord lines[LAYOUT_MAX_LINES];
};

TEST_F(Layout, TabsJumpToTheNextMultipleOf800) {
  // "aaa" = 600, plus a hard space (200): 800; "aaa" + 190 cannot be made, so
  // width 790 comes from a narrow space setting.
  const struct {
    const char* text;
    std::uint16_t flags;
    int width;
  } cases[] = {
      {"aaaa\tb", 0, 1800},  // 800 -> 1600, then b
      {"a\tb", 0, 1000},     // 200 -> 800
  };
  for (const auto& c : cases) {
    ASSERT_EQ(WrapTextLines(lines, m.w, c.text, 25600, 200, '\\'), 1);
    EXPECT_EQ(lines[0].width, c.width) << c.text;
  }
  // 790 exactly: a font of 395-unit spaces and a tab after two spaces.
  ASSERT_EQ(WrapTextLines(lines, m.w, "  \tb", 25600, 395, '\\'), 1);
  EXPECT_EQ(lines[0].width, 1000);
  EXPECT_NE(FatalTextOf([&] { WrapTextLines(lines, m.w, "aaaa\tb", 1000, 200, '\\'); }).find("Can't fit TAB in box"),
            std::string::npos);
}

TEST_F(Layout, WrapsAtSpacesAndCountsSeparators) {
  ASSERT_EQ(WrapTextLines(lines, m.w, "aa bb cc", 1100, 200, '\\'), 2);
  EXPECT_EQ(lines[0].width, 1000);  // "aa bb"
  EXPECT_EQ(lines[0].gaps, 2);
  EXPECT_EQ(std::string(lines[1].start), "cc");
  ASSERT_EQ(WrapTextLines(lines, m.w, "a\\nb  c", 25600, 200, '\\'), 2);
  EXPECT_EQ(lines[0].gaps, -1);
  EXPECT_EQ(lines[1].width, 800);  // two spaces: both count
  EXPECT_EQ(lines[1].gaps, 3);
  ASSERT_EQ(WrapTextLines(lines, m.w, "a\\nb", 25600, 200, -1), 1);
  EXPECT_EQ(lines[0].width, 800);  // no escapes: the backslash is a letter
}

TEST_F(Layout, JustifiedLinesReachTheRightEdgeUnlessEndedByNewline) {
  // "a b c d e" is 1800 units in a 2000 box: four spaces share 200 more.
  LogicalPoint r = Lay("a b c d e f", 2000, 19200, 0x30);
  EXPECT_EQ(m.at(1800 / 40, 5), 1);  // e ends on the right edge
  EXPECT_EQ(m.at(1800 / 40 + 3, 5), 1);
  EXPECT_EQ(m.at(1600 / 40, 5), 0);
  EXPECT_EQ(r.x, 0);  // the last line "f" has no space
  EXPECT_EQ(r.y, 400 + 320);
  // The last line of a text without a newline is spread too.
  std::fill(m.pixels.begin(), m.pixels.end(), 0);
  Lay("ab cd ef gh ij k l", 2000, 19200, 0x30);
  EXPECT_EQ(m.at(47, 15), 1);  // "l" moved from column 40 to the edge
  EXPECT_EQ(m.at(40, 15), 0);
  // A line ended by a newline keeps the normal spacing.
  std::fill(m.pixels.begin(), m.pixels.end(), 0);
  Lay("d e\\n", 1800, 19200, 0x30);
  EXPECT_EQ(m.at(400 / 40, 5), 1);
  EXPECT_EQ(m.Count(1), 2 * 4 * 10);
}

TEST_F(Layout, ParagraphHeightIsTheLowestBoxThatCutsNothing) {
  // Line height 400 units; flags add line spacing, halve the space or add a
  // margin. A box of the height asked for prints every line, one unit lower
  // cuts the last.
  const struct {
    const char* text;
    int width;
    std::uint16_t flags;
    int want;
  } cases[] = {
      {"aa", 500, 0, 400},
      {"aa aa aa aa aa", 500, 0, 5 * 400},
      {"aa bb cc", 1100, 0, 2 * 400},
      {"aa bb cc", 1400, 0x8000, 400},                 // half spaces: 1200 of letters and two of 100
      {"aa bb", 500, 0x400, 2 * 560},                  // 160 more a line
      {"aa bb", 500 + 64 * 2, 0x0002, 2 * 400 + 128},  // two margin steps each side
      {"a\\nb", 25600, 0, 2 * 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " flags " << std::hex << c.flags);
    const int h = ParagraphHeight(m.w, c.width, c.flags, c.text);
    EXPECT_EQ(h, c.want);
    EXPECT_NE(Lay(c.text, c.width, h, c.flags).x, LAYOUT_CUT);
    if (h > 400 + 64 * (c.flags & 15)) EXPECT_EQ(Lay(c.text, c.width, h - 1, c.flags).x, LAYOUT_CUT);
  }
}

TEST_F(Layout, BoxTooLowCutsAndReturns0x8000) {
  // 5 lines of "aa" in a box 3 line steps high (line height 400 units).
  LogicalPoint r = Lay("aa aa aa aa aa", 500, 3 * 400 + 100, 0);
  EXPECT_EQ(r.x, LAYOUT_CUT);
  EXPECT_EQ(r.y, 2 * 400 + 320);
  EXPECT_NE(FatalTextOf([&] { Lay("aa aa", 500, 300, 0); }).find("Can't fit 1 line of text in height."),
            std::string::npos);
  EXPECT_NE(FatalTextOf([&] { Lay("aa", 0, 300, 0); }).find("Paragraph aligned text requires a proper box!"),
            std::string::npos);
}

TEST_F(Layout, SingleLineRules) {
  LogicalPoint r = Lay("ab cd", 0, 0, 0x40);
  EXPECT_EQ(r.x, 600);
  EXPECT_EQ(m.at(0, 0), 1);
  EXPECT_NE(FatalTextOf([&] { Lay("ab", 0, 0, 0x41); }).find("Can't justify text if width is zero! (ab)"),
            std::string::npos);
  EXPECT_NE(FatalTextOf([&] { Lay("ab cd", 500, 0, 0x40); }).find("Text doesn't fit width (500): ab cd"),
            std::string::npos);
}

TEST_F(Layout, AnOverWideWordIsFatalForProgramTextsAndCutForOutsideTexts) {
  EXPECT_NE(FatalTextOf([&] { Lay("abcdefgh", 1000, 19200, 0); }).find("Can't fit this word in box: abcdefgh"),
            std::string::npos);
  ASSERT_EQ(WrapTextLines(lines, m.w, "abcdefgh", 1000, 200, '\\', TextSource::Outside), 2);
  EXPECT_EQ(lines[0].width, 800);  // cut before the character that starts at the edge
  EXPECT_EQ(lines[0].gaps, 1);
  EXPECT_EQ(std::string(lines[1].start), "efgh");
  const LogicalPoint r = Lay("abcdefgh", 1000, 19200, 0, TextSource::Outside);
  EXPECT_EQ(r.y, 400 + 320);
}

}  // namespace
