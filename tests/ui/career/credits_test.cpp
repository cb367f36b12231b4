// The credits on the real forms layer and the sample data: the table's
// layout, the intro movie played again and again through a fake movie layer,
// and the way back to the main menu from a click anywhere.
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "ui/datafixture.h"
#include "hardware/screenrec.h"
#include "platform/movie.h"
#include "text/textrefs.h"
#include "ui/career/credits.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/videowin.h"

namespace {

// The fake movie layer: every movie is `kFrames` frames long; opens, shown
// frames and closes are counted.
constexpr std::uint32_t kFrames = 3;
smk::Smack fakeMovie{};
int opens = 0, closes = 0, shown = 0;
std::vector<FileNum> opened;

smk::Smack* FakeOpen(Sheet*, FileNum movie) {
  ++opens;
  opened.push_back(movie);
  fakeMovie.FrameNum = 0;
  return &fakeMovie;
}
std::uint32_t FakeShow(WindowNode&, smk::Smack* movie) {
  ++shown;
  movie->FrameNum = (movie->FrameNum + 1) % kFrames;
  return movie->FrameNum;
}
void FakeClose(WindowNode&, smk::Smack*) { ++closes; }

class CreditsTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("credits", 0));
    savedScreen_ = Screen;
    Screen = &screen;
    screen.currentPointerImage = 1;
    opens = closes = shown = 0;
    opened.clear();
    VideoWindowMovieCalls calls;
    calls.open = FakeOpen;
    calls.show = FakeShow;
    calls.close = FakeClose;
    SetVideoWindowMovieCalls(calls);
  }
  void TearDown() override {
    CloseAllSheets();
    ResetVideoWindowMovieCalls();
    Screen = savedScreen_;
    CloseData();
  }
  // The sheet built as the forms layer builds a launched root.
  IntroReplaySheet* Start() {
    Launch.builder = MakeIntroReplaySheet;
    ApplyPendingSheets(screen);
    return dynamic_cast<IntroReplaySheet*>(Launch.root);
  }
  static std::vector<SheetItem*> Drawn(Sheet* s) {
    std::vector<SheetItem*> items;
    for (SheetItem* i = s->drawn; i != nullptr; i = i->link1) items.push_back(i);
    return items;
  }
  ScreenRecord* savedScreen_ = nullptr;
};

// An item's rectangle: x, y, width, height.
using Box = std::array<int, 4>;
Box BoxOf(const SheetItem* i) { return {i->x, i->y, i->width, i->height}; }

TEST_F(CreditsTest, TheTableRowByRowUnderTheVideo) {
  IntroReplaySheet* s = Start();
  ASSERT_NE(s, nullptr);
  const std::vector<SheetItem*> items = Drawn(s);
  ASSERT_EQ(items.size(), 2u + 2u * CREDITS_ROWS);
  // The background and the leave item cover the whole screen; the leave item
  // is the only one that takes the focus, and has it from the start.
  EXPECT_EQ(BoxOf(items[0]), (Box{0, 0, 25600, 19200}));
  EXPECT_NE(items[0]->draw, nullptr);
  EXPECT_EQ(BoxOf(items[1]), (Box{0, 0, 25600, 19200}));
  EXPECT_NE(items[1]->activate, nullptr);
  EXPECT_EQ(s->focusable, items[1]);
  EXPECT_EQ(items[1]->link2, nullptr);
  EXPECT_EQ(s->focus, items[1]);

  struct Row {
    std::int16_t y;
    UITextRef title, names;
    std::int16_t height;
  } rows[] = {{11360, TEXTPROGRAMMINGTEAMTITLE, TEXTPROGRAMMINGTEAM, 1120},
              {12480, TEXTARTWORKTEAMTITLE, TEXTARTWORKTEAM, 560},
              {13040, TEXTDESIGNTEAMTITLE, TEXTDESIGNTEAM, 560},
              {13600, TEXTMUSICTITLE, TEXTMUSIC, 560},
              {14160, TEXTPHOTOSTITLE, TEXTPHOTOS, 560},
              {14720, TEXTLANDSCAPETEAMTITLE, TEXTLANDSCAPETEAM, 560},
              {15280, TEXTTESTINGTEAMTITLE, TEXTTESTINGTEAM, 1120},
              {16400, TEXTKVTEAMTITLE, TEXTKVTEAM, 1120},
              {17520, TEXTSPECIALTHANKSTITLE, TEXTSPECIALTHANKS, 560}};
  static_assert(std::size(rows) == CREDITS_ROWS);
  for (int r = 0; r < CREDITS_ROWS; ++r) {
    SCOPED_TRACE(r + 1);
    auto* title = static_cast<CreditText*>(items[2 + 2 * r]);
    auto* names = static_cast<CreditText*>(items[3 + 2 * r]);
    EXPECT_EQ(BoxOf(title), (Box{400, rows[r].y, 5600, 560}));
    EXPECT_EQ(BoxOf(names), (Box{5800, rows[r].y, 19600, rows[r].height}));
    EXPECT_EQ(title->text, rows[r].title);
    EXPECT_EQ(names->text, rows[r].names);
    EXPECT_FALSE(TextNow(title->text).empty());
    EXPECT_FALSE(TextNow(names->text).empty());
  }
  const SheetItem* last = items.back();
  EXPECT_EQ(last->y + last->height, 18080);
  // The sound pair of the same range is not on the sheet.
  for (const SheetItem* i : items)
    if (i != items[0] && i != items[1]) {
      EXPECT_NE(static_cast<const CreditText*>(i)->text, TEXTSFXTITLE);
      EXPECT_NE(static_cast<const CreditText*>(i)->text, TEXTSFX);
    }
}

TEST_F(CreditsTest, DrawsItsTextsBelowTheVideoOnABlackScreen) {
  frame.assign(frame.size(), 7);
  IntroReplaySheet* s = Start();
  ASSERT_NE(s, nullptr);
  Frame();
  // The whole screen is cleared to black; ink lies only inside the table's
  // rows, and in both columns.
  int ink = 0, left = 0, right = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (frame[static_cast<std::size_t>(y) * 640 + x] == 0) continue;
      ++ink;
      EXPECT_TRUE(y >= 11360 / 40 && y < 18080 / 40) << "ink at " << x << ',' << y;
      (x < 5800 / 40 ? left : right)++;
    }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  EXPECT_LT(ink, 640 * 168 / 2);
}

TEST_F(CreditsTest, TheIntroPlaysAgainEachTimeItEnds) {
  IntroReplaySheet* s = Start();
  ASSERT_NE(s, nullptr);
  // The video window hangs under the sheet once the sheet is the root.
  ASSERT_NE(s->video, nullptr);
  EXPECT_EQ(s->child, s->video);
  auto* first = dynamic_cast<VideoWindow*>(s->video);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->movie, CREDITS_MOVIE);
  EXPECT_EQ(first->ownWindow.x, 0);
  EXPECT_EQ(first->ownWindow.width, 640);
  EXPECT_EQ(first->ownWindow.height, 280);
  EXPECT_EQ(screen.currentPointerImage, 0);

  // Three plays of three frames each: every end closes one window and the
  // same frame opens the next, so the sheet never stands without a video.
  for (int i = 0; i < 3 * static_cast<int>(kFrames); ++i) {
    Frame();
    ASSERT_EQ(Launch.root, s);
    ASSERT_NE(s->video, nullptr);
    EXPECT_EQ(s->child, s->video);
    EXPECT_EQ(screen.currentPointerImage, 0);
  }
  EXPECT_EQ(opens, 3);
  EXPECT_EQ(closes, 3);
  EXPECT_EQ(shown, 9);
  EXPECT_EQ(opened, (std::vector<FileNum>{CREDITS_MOVIE, CREDITS_MOVIE, CREDITS_MOVIE}));
  EXPECT_NE(s->video, first);
}

TEST_F(CreditsTest, OnlyItsVideoClosingStartsANewOne) {
  IntroReplaySheet* s = Start();
  ASSERT_NE(s, nullptr);
  Sheet* video = s->video;
  // Another child of the sheet closing changes nothing.
  auto* other = new Sheet;
  RestartIntroVideo(s, other);
  EXPECT_EQ(s->video, video);
  EXPECT_EQ(Launch.pendingChild, nullptr);
  delete other;
  RestartIntroVideo(s, nullptr);
  EXPECT_EQ(s->video, video);
  EXPECT_EQ(Launch.pendingChild, nullptr);
}

TEST_F(CreditsTest, AClickOnTheVideoOrTheTableGoesBackToTheMenu) {
  struct Case {
    const char* where;
    ScreenXY at;
  } cases[] = {{"on the video", {12800, 5600}}, {"on the table", {12800, 14000}}, {"below it", {1000, 19000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    IntroReplaySheet* s = Start();
    ASSERT_NE(s, nullptr);
    Frame();  // the movie is playing
    const int opensBefore = opens;
    ASSERT_EQ(screen.currentPointerImage, 0);
    *MousePosition() = c.at;
    PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
    UIFrame(screen);
    // The menu is built and is the only root; the video went with the sheet
    // and no new one was started.
    ASSERT_NE(dynamic_cast<MainMenuSheet*>(Launch.root), nullptr);
    EXPECT_EQ(Launch.root->sibling, Launch.root);
    EXPECT_EQ(Launch.root->child, nullptr);
    EXPECT_EQ(screen.currentPointerImage, 1);
    EXPECT_EQ(opens, opensBefore);
    EXPECT_EQ(closes, opens);
    CloseSheet(Launch.root, 0);
    ApplyPendingSheets(screen);
    ASSERT_EQ(Launch.root, nullptr);
  }
}

TEST_F(CreditsTest, TheActivateKeyLeavesAsAClickDoes) {
  IntroReplaySheet* s = Start();
  ASSERT_NE(s, nullptr);
  PostInputEvent(KeyTests, {0x1C, 0, KEYHIT});  // Return: the focus item's activation
  Frame();
  ASSERT_NE(dynamic_cast<MainMenuSheet*>(Launch.root), nullptr);
  EXPECT_EQ(screen.currentPointerImage, 1);
  // The frame drew the window (opening its movie) before it took the key;
  // the movie is closed with the window.
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(closes, 1);
}

}  // namespace
