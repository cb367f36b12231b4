// Texts laid out by reference: where a text comes from decides whether a text
// that breaks the layout's rules is a fault of our data (fatal) or something
// from outside (campaigns, battlefields, what the player typed) that is cut.
#include <cstring>
#include <functional>
#include <map>

#include "common/headlessworld.h"
#include "graphics/drawfixture.h"
#include "graphics/textlayout.h"
#include "text/textbuild.h"
#include "text/textref.h"

namespace {

// Page 0 (file 0x7101): a Snip0 page whose element 1 is "abcdefgh".
const std::vector<std::uint8_t>* ServePage(FileNum file) {
  static std::vector<std::uint8_t> page;
  if (page.empty()) {
    page.assign(SNIP_TEXTAREA, 0);
    page[0] = TK_SNIP0;
    page[2] = 1;
    page[SNIP_OFFSETS + 2] = 1;  // element 0 is "", element 1 starts at 1
    const char text[] = "abcdefgh";
    page.push_back(0);
    page.insert(page.end(), text, text + sizeof text);
  }
  return file == TextPageFile(0) ? &page : nullptr;
}
constexpr TextRef TEXT_LONG = 0x0001;

class TextLayoutTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TextSystemInit(TEXTSYSTEM);
    SetTextFileSource(nullptr);
    ResetFatalState();
    os::Stop();
    os::headless::Reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static std::string FatalText(const std::function<void()>& fn) { return FatalTextOf(fn); }
  static int TempStringsInUse() {
    int n = 0;
    for (const char* s : TEXTSYSTEM.temporarypage->textstarters) n += s != nullptr;
    return n;
  }
  void SetUp() override {
    EnterHeadlessWorld("layout", &root_);
    SetTextFileSource(ServePage);
    TextSystemInit(TEXTSYSTEM);
    std::vector<SpriteImage> glyphs;
    // Every glyph 4 pixels of colour 1 and a step of 5 (200 units), the space
    // too; 10 rows high (a line step of 400 units), offset -8.
    for (int c = 32; c < 128; ++c) glyphs.push_back(Block(4, 10, c == ' ' ? 0 : 1, -8, 5));
    font = BuildSprites(3, glyphs);
    m.font = font.data();
  }
  void Clear() { std::fill(m.pixels.begin(), m.pixels.end(), 0); }
  // Glyphs drawn: each inks 4 x 10 pixels.
  int Glyphs() const { return m.Count(1) / 40; }
  // A permanent text, as campaign and battlefield texts arrive.
  TextRef Outside(const char* text) { return AllocPermText(ts, TempString(ts, text), page); }

  TextSystem& ts = TEXTSYSTEM;
  std::string root_;
  std::vector<std::uint8_t> font;
  MemoryWindow m{640, 100};
  LineRecord lines[LAYOUT_MAX_LINES];
  TextRef page = 0;
};

using PrintFn = void (*)(LogicalPoint&, WindowNode&, LogicalPoint, LogicalPoint, std::uint16_t, TextRef);

TEST_F(TextLayoutTest, EveryPrintPathTellsOutsideTextsByTheirPage) {
  // "abcdefgh" is 1600 units: too wide for a box of 1000.
  const struct {
    const char* name;
    PrintFn print;
  } paths[] = {{"PrintText", PrintText}, {"PrintBuiltText", PrintBuiltText}, {"PrintTextRef", PrintTextRef}};
  for (const auto& p : paths) {
    SCOPED_TRACE(p.name);
    Clear();
    LogicalPoint r{};
    const TextRef perm = Outside("abcdefgh");
    EXPECT_EQ(FatalText([&] { p.print(r, m.w, {0, 0}, {1000, 4000}, 0, perm); }), "");
    EXPECT_EQ(Glyphs(), 8);  // cut into two lines, nothing lost
    EXPECT_EQ(r.y, 400 + 320);
    // The same text built by the program itself is a fault of our data.
    EXPECT_NE(FatalText([&] {
                p.print(r, m.w, {0, 0}, {1000, 4000}, 0, TempString(ts, "abcdefgh"));
              }).find("Can't fit this word in box: abcdefgh"),
              std::string::npos);
    FreePermText(ts, perm);
  }
  LogicalPoint r{};
  EXPECT_NE(FatalText([&] {
              PrintSnip0(r, m.w, {0, 0}, {1000, 4000}, 0, TEXT_LONG);
            }).find("Can't fit this word in box"),
            std::string::npos);
  FreePermPage(ts, page);
}

TEST_F(TextLayoutTest, OutsideTextsAreNeverFatal) {
  const std::string wide(140, 'x');
  struct Case {
    const char* what;
    const char* text;
    LogicalPoint size;
    std::uint16_t flags;
    std::int32_t resultX;
    int glyphs;
  } cases[] = {
      // A TAB that cannot fit ends the line; the next begins after it.
      {"tab past the box", "aaaa\tbb", {1000, 4000}, 0, 0, 6},
      // A single line too wide shows what fits and "..." in the box.
      {"single line cut", "abcdefghij", {1000, 0}, 0x40, LAYOUT_CUT, 2 + 3},
      {"single line cut at a newline", "ab\\ncd", {1000, 0}, 0x40, LAYOUT_CUT, 2 + 3},
      {"single line, screen width", wide.c_str(), {0, 0}, 0x40, LAYOUT_CUT, 125 + 3},
      {"single line of no width", "ab", {0, 0}, 0x41, LAYOUT_CUT, 0},
      {"paragraph without a box", "ab", {0, 800}, 0, LAYOUT_CUT, 0},
      {"box lower than a line", "ab", {1000, 300}, 0, LAYOUT_CUT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    LogicalPoint r{};
    // Single lines stand on y 400 so that their glyphs lie inside the window.
    EXPECT_EQ(FatalText([&] { PrintText(r, m.w, {0, 400}, c.size, c.flags, Outside(c.text)); }), "");
    EXPECT_EQ(r.x, c.resultX);
    EXPECT_EQ(Glyphs(), c.glyphs);
  }
  // The cut line stays inside its box: nothing past column 25 (1000 units).
  Clear();
  LogicalPoint r{};
  PrintText(r, m.w, {0, 400}, {1000, 0}, 0x40, Outside("abcdefghij"));
  EXPECT_EQ(Glyphs(), 5);
  for (int x = 25; x < 640; ++x) EXPECT_EQ(m.at(x, 5), 0) << x;
  // Right-aligned in 1100 units: "ab..." (1000) starts 100 units (2 pixels)
  // in and its mark ends at the right edge.
  Clear();
  PrintText(r, m.w, {0, 400}, {1100, 0}, 0x60, Outside("abcdefghij"));
  EXPECT_EQ(Glyphs(), 5);
  EXPECT_EQ(m.at(1, 5), 0);
  EXPECT_EQ(m.at(2, 5), 1);
  EXPECT_EQ(m.at(25, 5), 1);
  EXPECT_EQ(m.at(26, 5), 0);
  // The tab case split where it should, and program texts keep their fatal.
  ASSERT_EQ(WrapTextLines(lines, m.w, "aaaa\tbb", 1000, 200, '\\', TextSource::Outside), 2);
  EXPECT_EQ(lines[0].width, 800);
  EXPECT_EQ(std::string(lines[1].start), "bb");
  EXPECT_NE(FatalText([&] {
              PrintText(r, m.w, {0, 400}, {1000, 0}, 0x40, TempString(ts, "ab cd ef gh"));
            }).find("Text doesn't fit width (1000)"),
            std::string::npos);
  FreePermPage(ts, page);
}

TEST_F(TextLayoutTest, MoreThanFiftyLinesAreCutAsByALowBox) {
  std::string many;
  for (int i = 0; i < 60; ++i) many += "aa ";
  const TextSource sources[] = {TextSource::Program, TextSource::Outside};
  for (TextSource source : sources) {
    Clear();
    LogicalPoint r{};
    // One word a line, in a box tall enough for all 60.
    JustifyTextInBox(r, m.w, {0, 0}, {500, 60 * 400}, 0, many.c_str(), source);
    EXPECT_EQ(r.x, LAYOUT_CUT);
    EXPECT_EQ(r.y, 49 * 400 + 320);
  }
  // Exactly 50 lines are whole.
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += i < 49 ? "aa " : "aa";
  LogicalPoint r{};
  JustifyTextInBox(r, m.w, {0, 0}, {500, 60 * 400}, 0, fifty.c_str());
  EXPECT_NE(r.x, LAYOUT_CUT);
}

TEST_F(TextLayoutTest, TypedTextIsShownAsTyped) {
  // Backslash-t typed eight times, with the cursor mark: escapes would make
  // eight tabs (6400 units) that cannot fit the field's 6000.
  std::string typed;
  for (int i = 0; i < 8; ++i) typed += "\\t";
  typed += '\x7F';
  LogicalPoint r{};
  EXPECT_EQ(FatalText([&] { PrintTypedText(r, m.w, {0, 0}, {6000, 800}, 0, typed.c_str()); }), "");
  EXPECT_EQ(Glyphs(), 17);
  // A typed "\n" is two characters, not a new line.
  Clear();
  PrintTypedText(r, m.w, {0, 0}, {6000, 800}, 0, "a\\nb");
  EXPECT_EQ(Glyphs(), 4);
  EXPECT_EQ(r.y, 320);
  // A name typed once prints as typed wherever it is printed later.
  for (const char* name : {"a\\nb", "C:\\", "\\\\t"}) {
    SCOPED_TRACE(name);
    Clear();
    const TextRef ref = TypedText(ts, name);
    const TextRef kept = AllocPermText(ts, TypedText(ts, name), page);
    PrintBuiltText(r, m.w, {0, 0}, {6000, 800}, 0, ref);
    EXPECT_EQ(Glyphs(), static_cast<int>(std::strlen(name)));
    EXPECT_EQ(r.y, 320);
    Clear();
    PrintTextRef(r, m.w, {0, 0}, {6000, 800}, 0x40, kept);
    EXPECT_EQ(Glyphs(), static_cast<int>(std::strlen(name)));
  }
  FreePermPage(ts, page);
  EXPECT_EQ(TempStringsInUse(), 0);
}

}  // namespace
