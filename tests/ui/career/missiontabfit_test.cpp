// The mission tab of the careers other than the first, drawn as the home frame
// shows it: through the frame's tab area, with the screen's origin. Each of its
// lines (the sector title, the weather, the time, the wind, the date) must put
// its ink inside the area, and no two lines may run into each other, even with
// the longest wind text and the longest date.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "graphics/draw2d.h"
#include "graphics/textlayout.h"
#include "graphics/wrapper.h"
#include "ui/career/homeframe.h"
#include "ui/career/homepages.h"
#include "ui/datafixture.h"

namespace {

constexpr std::uint8_t kBlank = 0xEE;
constexpr std::uint32_t kLongDate = 559785600;  // 28th September 1917

struct Ink {
  int x0 = 640, y0 = 480, x1 = -1, y1 = -1;  // pixels, inclusive
  bool Empty() const { return x1 < 0; }
  bool Meets(const Ink& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// The program's print of a page text into a window, as its shell hooks it.
void PrintInto(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               UITextRef text, FileNum, std::uint8_t colour) {
  SetColour(window, colour);
  LogicalPoint result{};
  PrintTextRef(result, window, {x, y}, {w, h}, flags, text);
}

class MissionTabFitTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("missiontabfit", kBlank));
    CurrentFormsHooks().printText = PrintInto;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    MissionRec.Set32(MR_ENTRY, MissionEntryRef(&MissionEntries[0]));
  }
  void TearDown() override {
    GameMode = GM_CAREER0;
    CloseData();
  }
  // Where one item of the tab puts its ink when it is drawn alone.
  Ink InkOf(Sheet* tab, SheetItem* item) {
    std::fill(frame.begin(), frame.end(), kBlank);
    item->draw(tab, item);
    Ink ink;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (frame[y * 640 + x] != kBlank) {
          ink.x0 = std::min(ink.x0, x);
          ink.y0 = std::min(ink.y0, y);
          ink.x1 = std::max(ink.x1, x);
          ink.y1 = std::max(ink.y1, y);
        }
    return ink;
  }
};

TEST_F(MissionTabFitTest, EveryLineShowsInTheTabAreaApartFromTheOthers) {
  const char* names[] = {"title", "date", "time", "wind", "weather"};
  // The area the frame's slide shows, in pixels.
  const int ax0 = HOME_TAB_AREA[0] / 40, ay0 = HOME_TAB_AREA[1] / 40;
  const int ax1 = (HOME_TAB_AREA[0] + HOME_TAB_AREA[2]) / 40, ay1 = (HOME_TAB_AREA[1] + HOME_TAB_AREA[3]) / 40;
  // Calm and the shortest texts, a gale from the north-west and the longest.
  struct Conditions {
    std::int16_t wind;
    std::uint16_t heading;
    std::uint32_t date;
  };
  for (const Conditions& c : {Conditions{0, 0, MissionRec.U32(MR_DATE)}, Conditions{60, 0xF000, kLongDate}})
    for (std::uint8_t mode : {GM_CAREER1, GM_CAREER2, GM_CAREER3}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", wind " + std::to_string(c.wind));
      GameMode = mode;
      MissionRec.Set16(MR_WIND2, static_cast<std::uint16_t>(c.wind));
      MissionRec.Set16(MR_WINDHEADING, c.heading);
      MissionRec.Set32(MR_DATE, c.date);
      MissionRec.Set16(MR_WEATHER, 4);
      WindowNode area;
      MakeWindow(area, screen, LogicalRect{HOME_TAB_AREA[0], HOME_TAB_AREA[2], HOME_TAB_AREA[1], HOME_TAB_AREA[3]}, 1);
      std::unique_ptr<Sheet> tab(MissionTab());
      tab->window = &area;
      std::vector<Ink> inks;
      int i = 0;
      for (SheetItem* it = tab->drawn; it != nullptr && i < 5; it = it->link1, ++i) {
        inks.push_back(InkOf(tab.get(), it));
        const Ink& k = inks.back();
        ASSERT_FALSE(k.Empty()) << names[i] << " shows nothing";
        EXPECT_TRUE(k.x0 >= ax0 && k.x1 < ax1 && k.y0 >= ay0 && k.y1 < ay1)
            << names[i] << " at " << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
      }
      FreeWindow(area);
      ASSERT_EQ(inks.size(), 5u);
      for (std::size_t a = 0; a < inks.size(); ++a)
        for (std::size_t b = a + 1; b < inks.size(); ++b)
          EXPECT_FALSE(inks[a].Meets(inks[b])) << names[a] << " runs into " << names[b];
    }
}

}  // namespace
