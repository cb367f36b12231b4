// Drawing windows: logical units to pixels, containment, the aligned and
// offset windows, the window list and the point conversions.
#include <vector>

#include "graphics/draw2d.h"
#include "hardware/displayfixture.h"

namespace {

class WindowTest : public DisplayFixture {};

std::vector<int> Pixels(const WindowNode& w) { return {w.x, w.width, w.right, w.y, w.height, w.bottom}; }
std::vector<int> Logical(const WindowNode& w) { return {w.logical.x, w.logical.width, w.logical.y, w.logical.height}; }

TEST_F(WindowTest, MakeWindowTurnsLogicalUnitsIntoPixelsTowardZero) {
  ScreenRecord& s = Open();
  WindowNode a, b, c;
  MakeWindow(a, s, {4000, 8000, 2000, 4000}, 1);
  EXPECT_EQ(Pixels(a), (std::vector<int>{100, 200, 299, 50, 100, 149}));
  EXPECT_EQ(Logical(a), (std::vector<int>{4000, 8000, 2000, 4000}));
  MakeWindow(b, s, {4000, 8000, 2000, 4000}, 2);
  EXPECT_EQ(b.unitsX, 80);
  EXPECT_EQ(Logical(b), (std::vector<int>{8000, 16000, 4000, 8000}));
  MakeWindow(c, s, {39, 79, 0, 40}, 1);
  EXPECT_EQ(Pixels(c), (std::vector<int>{0, 1, 0, 0, 1, 0}));
  // Every window ends at the one record: its slots and its list.
  EXPECT_EQ(a.head, &s);
  EXPECT_EQ(b.paletteSlot, &s.palette);
  EXPECT_EQ(a.fontSlot, &s.currentFont);
  EXPECT_EQ(s.next, &c);
}

TEST_F(WindowTest, ARectangleEndingOnTheParentsEdgeFitsAndOnePixelMoreIsFatal) {
  ScreenRecord& s = Open();
  WindowNode parent;
  MakeWindow(parent, s, {4000, 8000, 2000, 4000}, 1);  // pixels 100..299, 50..149
  struct Case {
    const char* name;
    LogicalRect rect;
    bool fatal;
  } cases[] = {
      {"ends on the right edge", {4000, 8000, 2000, 40}, false},
      {"ends on the bottom edge", {4000, 40, 2000, 4000}, false},
      {"one pixel wider", {4000, 8040, 2000, 40}, true},
      {"one pixel lower", {4000, 40, 2000, 4040}, true},
      {"starts left of it", {3960, 40, 2000, 40}, true},
      {"starts above it", {4000, 40, 1960, 40}, true},
  };
  for (const Case& c : cases) {
    WindowNode w;
    const std::string text = FatalText([&] { MakeWindow(w, parent, c.rect, 1); });
    EXPECT_EQ(text, c.fatal ? "Window is outside source screen area" : "") << c.name;
    FreeWindow(w);
  }
}

TEST_F(WindowTest, AlignedAndOffsetWindowsMoveOnlyTheCoordinateOrigin) {
  ScreenRecord& s = Open();
  WindowNode area;
  MakeWindow(area, s, {4000, 8040, 2000, 4000}, 1);  // 201 pixels wide at (100, 50)
  WindowNode centred, corner, offset;
  MakeAlignedWindow(centred, area, 2, 3, 1);
  EXPECT_EQ(Pixels(centred), (std::vector<int>{-101, 201, 99, -100, 100, -1}));
  // The area's top-left pixel is the same byte in both windows.
  EXPECT_EQ(PixelOf(centred, -101, -100), PixelOf(area, 100, 50));
  MakeAlignedWindow(corner, area, 1, 0, 1);
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 50);
  EXPECT_EQ(PixelOf(corner, 0, 50), PixelOf(area, 100, 50));

  MakeOffsetWindow(offset, area, 400, -80, 1);  // 10 pixels right, 2 up
  EXPECT_EQ(Pixels(offset), (std::vector<int>{110, 201, 310, 48, 100, 147}));
  EXPECT_EQ(PixelOf(offset, 110, 48), PixelOf(area, 100, 50));
}

TEST_F(WindowTest, TheListHoldsEachWindowOnceAndFreeUnlinksIt) {
  ScreenRecord& s = Open();
  WindowNode a, b;
  MakeWindow(a, s, {0, 800, 0, 800}, 1);
  MakeWindow(b, s, {0, 800, 0, 800}, 1);
  MakeWindow(a, s, {0, 400, 0, 400}, 1);  // made again: moved to the front, not linked twice
  std::vector<WindowNode*> list;
  for (WindowNode* w = s.next; w != nullptr; w = w->next) list.push_back(w);
  EXPECT_EQ(list, (std::vector<WindowNode*>{&a, &b}));
  FreeWindow(a);
  EXPECT_EQ(s.next, &b);
  EXPECT_EQ(b.next, nullptr);
  FreeWindow(a);  // not in the list: nothing
  EXPECT_EQ(s.next, &b);
}

TEST_F(WindowTest, PointConversionsAcceptBothEdgesAndFollowTheWindowsScale) {
  ScreenRecord& s = Open();
  WindowNode area, w;
  MakeWindow(area, s, {4000, 8000, 2000, 4000}, 1);
  MakeAlignedWindow(w, area, 1, 1, 1);
  // w's (0, 0) is the screen's (100, 50): logical (4000, 2000).
  struct Case {
    LogicalPoint point;
    bool inside;
  } cases[] = {
      {{4000 + 400, 2000 + 400}, true},  // the rectangle's top-left
      {{4000 + 800, 2000 + 400}, true},  // x = rect x + width: the right edge counts
      {{4000 + 800, 2000 + 800}, true},  // the bottom-right corner
      {{4000 + 840, 2000 + 400}, false}, {{4000 + 360, 2000 + 400}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointInWindowRect(w, c.point, {400, 400}, {400, 400}), c.inside) << c.point.x << "," << c.point.y;

  // The same byte difference in a window of another scale is another distance.
  WindowNode fine;
  MakeAlignedWindow(fine, w, 1, 1, 2);
  LogicalPoint p{0, 0};
  WindowToScreenPoint(w, p, s.origin);
  EXPECT_EQ(p.x, -4000);
  EXPECT_EQ(p.y, -2000);
  LogicalPoint q{0, 0};
  WindowToScreenPoint(fine, q, s.origin);
  EXPECT_EQ(q.x, -8000);
  EXPECT_EQ(q.y, -4000);
  FreeWindow(fine);
}

TEST_F(WindowTest, ConstructionSharesTheRecordsStateAndTheRampTableRows) {
  ScreenRecord s;
  EXPECT_EQ(s.head, &s);
  EXPECT_EQ(s.currentPointerImage, 1);
  EXPECT_EQ(s.pictureCache.lastFile, -1);
  EXPECT_NE(s.deviceWorkBuffer, nullptr);
  EXPECT_EQ(s.flightWord, 1);
  for (const PointerSave& p : s.pointerSaves) EXPECT_EQ(p.current, &p);
  EXPECT_EQ(s.paletteChangedSlot, &s.paletteChanged);

  BuildRampTable(s);
  struct Case {
    int row, entry, value;
  } cases[] = {{0, 31, (31 * 128) >> 8}, {0, 1, 0}, {0, 2, 1}, {15, 31, (31 * 8) >> 8}, {8, 16, (16 * 64) >> 8}};
  for (const Case& c : cases) EXPECT_EQ(s.rampTable[c.row * 32 + c.entry], c.value) << c.row << " " << c.entry;

  std::int16_t units[2];
  SetTextCursor(s, 81, 100);
  GetUnitsPerPixel(s, units);
  EXPECT_EQ(units[0], 0);  // no mode set up yet: the cursor stays
  EXPECT_EQ(GetTextCursor(s), 0);
}

TEST_F(WindowTest, TextCursorIsKeptInPixels) {
  ScreenRecord& s = Open();
  SetTextCursor(s, 81, 100);
  EXPECT_EQ(s.textCursorX, 2);
  EXPECT_EQ(s.textCursorY, 2);
  EXPECT_EQ(GetTextCursor(s), 80);
}

// The window's own drawing calls take logical units and draw the pixels they
// stand for: an item's rectangle at (4000, 4000, 2000, 2000) is 50 x 50 pixels.
TEST_F(WindowTest, LogicalDrawingCallsDrawThePixelsTheUnitsStandFor) {
  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {4000, 16000, 2000, 12000}, 1);  // pixels (100, 50), 400 x 300
  FillWindow(s, 0);
  const auto count = [&](std::uint8_t v) {
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) n += *PixelOf(s, x, y) == v;
    return n;
  };
  SetColour(w, 5);
  EXPECT_EQ(w.FillRect(4000, 4000, 2000, 2000), 0);
  EXPECT_EQ(count(5), 50 * 50);
  EXPECT_EQ(*PixelOf(s, 100, 100), 5);
  EXPECT_EQ(*PixelOf(s, 149, 149), 5);
  EXPECT_EQ(*PixelOf(s, 150, 149), 0);
  // Over the window's bottom edge: clipped to it (clip bit 2).
  EXPECT_EQ(w.FillRect(4000, 13800, 40, 400), 2);
  EXPECT_EQ(*PixelOf(s, 100, 349), 5);
  EXPECT_EQ(*PixelOf(s, 100, 350), 0);

  SetColour(w, 6);
  EXPECT_EQ(w.PlotPixel(4039, 2079, 6), 0);  // both cut toward zero: pixel (100, 51)
  EXPECT_EQ(*PixelOf(s, 100, 51), 6);
  w.DrawLine(4000, 6000, 7999, 6000);  // pixels 100 to 199 of row 150: 99 written
  int line = 0;
  for (int x = 100; x < 200; ++x) line += *PixelOf(s, x, 150) == 6;
  EXPECT_EQ(line, 99);

  // The run from the remap base moves onto the colour's run.
  SetRemapBase(w, 4);
  SetColourRange(w, 32, 4);
  w.RemapRect(4000, 4000, 1000, 2000);
  EXPECT_EQ(*PixelOf(s, 100, 100), 33);  // 5 - 4 + 32
  EXPECT_EQ(*PixelOf(s, 125, 100), 5);

  // The disc's radius and centre scale too: radius 8 pixels round (300, 200).
  FillWindow(s, 0);
  w.DrawCircle(0, 0, 320, 12000, 8000);
  EXPECT_GE(*PixelOf(s, 300, 200), 32);
  EXPECT_EQ(*PixelOf(s, 300, 190), 0);
  EXPECT_NE(*PixelOf(s, 300, 194), 0);
  FreeWindow(w);
}

}  // namespace
