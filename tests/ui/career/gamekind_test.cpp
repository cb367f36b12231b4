// The game-kind sheet on the sample data set, with stand-in video windows:
// stepping through the kinds, replaying the video, accepting a kind and going
// back, and the pointer's rectangle while the sheet exists.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "ui/career/gamekind.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/newgame.h"
#include "ui/datafixture.h"

namespace {

// A video window that plays `length` frames of its movie and then closes
// itself, as the real one does at the movie's end; an open that fails ends
// it at its first frame.
struct FakeVideo : Sheet {
  ~FakeVideo() override;
  FileNum movie = 0;
  WindowNode* parentWindow = nullptr;
  ScreenXY at{}, size{};
  bool opened = false;
  int shown = 0;
};

struct FakeMovies {
  int length = 3;
  bool openFails = false;
  bool outOfMemory = false;
  std::vector<FakeVideo*> live;  // in the order they were made
  std::vector<FileNum> made;     // every window's movie
};
FakeMovies movies;

FakeVideo::~FakeVideo() { movies.live.erase(std::find(movies.live.begin(), movies.live.end(), this)); }

void FakeStep(Sheet* sheet, SheetItem*) {
  auto* v = static_cast<FakeVideo*>(sheet);
  if (!v->opened) {
    v->opened = true;
    if (movies.openFails) {
      CloseSheet(v, 0);
      return;
    }
  }
  if (++v->shown >= movies.length) CloseSheet(v, 0);
}

Sheet* MakeFakeVideo(WindowNode* parent, ScreenXY at, ScreenXY size, FileNum movie) {
  if (movies.outOfMemory) return nullptr;
  auto* v = new FakeVideo;
  v->movie = movie;
  v->parentWindow = parent;
  v->at = at;
  v->size = size;
  v->parentClosed = [](Sheet* self, Sheet*) { CloseSheet(self, 0); };
  auto* step = new SheetItem;
  step->draw = step->drawSelected = FakeStep;
  AddSheetItem(v, PLACE_DRAWN | PLACE_EVERY_FRAME, step);
  movies.live.push_back(v);
  movies.made.push_back(movie);
  return v;
}

struct DrawnPicture {
  std::int16_t x, y, width, height;  // pixels
  FileNum file;
};
std::vector<DrawnPicture> pictures;

// The kinds as the program's templates give them.
constexpr struct {
  FileNum video, picture;
} kKinds[GAMEKIND_KINDS] = {{51203, 25870}, {51202, 25874}, {51204, 25873}, {51205, 25872}};

constexpr LogicalRect kOddRect{40, 25000, 120, 19000};

class GameKindTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("gamekind", 0));
    savedScreen = Screen;
    Screen = &screen;
    screen.logical = kOddRect;
    movies = FakeMovies{};
    pictures.clear();
    SetGameKindVideoMaker(MakeFakeVideo);
    CurrentFormsHooks().drawPicture = [](WindowNode& w, FileNum file) {
      pictures.push_back({w.x, w.y, w.width, w.height, file});
    };
    GameMode = GM_CAREER3;
    savedRecord = MissionRec;
  }
  void TearDown() override {
    UITest::TearDown();
    SetGameKindVideoMaker(nullptr);
    MissionRec = savedRecord;
    GameMode = GM_CAREER0;
    Screen = savedScreen;
    CloseData();
  }
  // The sheet as the forms layer opens it: launched, built and attached.
  GameKindSheet* Open() {
    LaunchSheet(nullptr, MakeGameKindSheet);
    Frame();
    return static_cast<GameKindSheet*>(Launch.root);
  }
  FakeVideo* Video(GameKindSheet* g) { return static_cast<FakeVideo*>(g->video); }
  static bool SameRect(const LogicalRect& a, const LogicalRect& b) {
    return a.x == b.x && a.width == b.width && a.y == b.y && a.height == b.height;
  }
  static LogicalRect Shortened() {
    return {kOddRect.x, kOddRect.width, kOddRect.y + GAMEKIND_POINTER_TOP, kOddRect.height - GAMEKIND_POINTER_TOP};
  }
  // The sheet and everything under it gone, the builder asked for dropped.
  void CloseByLaunch(SheetBuilder expected) {
    EXPECT_EQ(Launch.builder, expected);
    Launch.builder = nullptr;
    Frame();
    EXPECT_EQ(Launch.root, nullptr);
    EXPECT_TRUE(movies.live.empty());
  }

  ScreenRecord* savedScreen = nullptr;
  MissionRecord savedRecord{};
};

}  // namespace

TEST_F(GameKindTest, TemplatesGiveEachKindsVideoAndPicture) {
  for (int k = 0; k < GAMEKIND_KINDS; ++k) {
    EXPECT_EQ(GameKindVideo(k), kKinds[k].video) << "kind " << k;
    EXPECT_EQ(GameKindPicture(k), kKinds[k].picture) << "kind " << k;
  }
}

TEST_F(GameKindTest, OpensOnKindZeroWithItsVideoUnderTheSheet) {
  GameKindSheet* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 0);
  EXPECT_EQ(g->background, kKinds[0].picture);
  ASSERT_EQ(movies.live.size(), 1u);
  FakeVideo* v = movies.live[0];
  EXPECT_EQ(g->video, v);
  EXPECT_EQ(g->child, v) << "attached under the sheet in the frame it was built";
  EXPECT_EQ(v->movie, kKinds[0].video);
  EXPECT_EQ(v->parentWindow, &screen);
  EXPECT_EQ(v->at.x, 12120);
  EXPECT_EQ(v->at.y, 560);
  EXPECT_EQ(v->size.x, 12800);
  EXPECT_EQ(v->size.y, 8000);
  EXPECT_EQ(v->shown, 1);

  // The buttons: the accept button has the focus; every activate is wired.
  struct Button {
    ItemCallback activate;
    std::int16_t x, y, w, h;
    bool everyFrame;
  } const buttons[] = {{GameKindPrevious, 21800, 12680, 1400, 2320, true},
                       {GameKindAccept, 21560, 8760, 3800, 3800, false},
                       {GameKindNext, 23800, 12680, 1400, 2320, true},
                       {GameKindBack, 23920, 17440, 1440, 1280, false},
                       {GameKindReplay, 23080, 15160, 1400, 1840, false}};
  for (const Button& b : buttons) {
    SheetItem* found = nullptr;
    for (SheetItem* it = g->focusable; it != nullptr; it = it->link2)
      if (it->activate == b.activate) found = it;
    ASSERT_NE(found, nullptr) << "button at " << b.x << "," << b.y;
    EXPECT_EQ(found->x, b.x);
    EXPECT_EQ(found->y, b.y);
    EXPECT_EQ(found->width, b.w);
    EXPECT_EQ(found->height, b.h);
    EXPECT_EQ(found->RedrawCount() == REDRAW_ALWAYS, b.everyFrame) << "button at " << b.x << "," << b.y;
    EXPECT_EQ(found->draw, &RestoreItemBackground);
    EXPECT_EQ(found->drawSelected, &DrawItemPlain);
    if (b.activate == GameKindAccept) {
      EXPECT_EQ(g->focus, found);
    }
  }
  ASSERT_NE(g->pictureArea, nullptr);
  EXPECT_EQ(g->pictureArea->draw, &DrawGameKindPicture);
}

TEST_F(GameKindTest, PreviousAndNextWrapAndRestartTheVideo) {
  const struct {
    const char* presses;
    int kind;
  } cases[] = {{"p", 3}, {"n", 1}, {"nnn", 3}, {"nnnn", 0}, {"pppp", 0}, {"pn", 0}, {"nnnp", 2}, {"ppn", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presses);
    GameKindSheet* g = Open();
    ASSERT_NE(g, nullptr);
    int expected = 0;
    for (const char* p = c.presses; *p != '\0'; ++p) {
      FakeVideo* before = Video(g);
      const std::size_t made = movies.made.size();
      if (*p == 'n') {
        GameKindNext(g, nullptr);
        expected = (expected + 1) % GAMEKIND_KINDS;
      } else {
        GameKindPrevious(g, nullptr);
        expected = (expected + GAMEKIND_KINDS - 1) % GAMEKIND_KINDS;
      }
      EXPECT_EQ(g->kind, expected);
      ASSERT_EQ(movies.made.size(), made + 1) << "each press makes a new window";
      EXPECT_EQ(movies.made.back(), kKinds[expected].video);
      EXPECT_EQ(g->background, kKinds[expected].picture);
      EXPECT_NE(g->pictureArea->RedrawCount(), 0) << "the picture area is marked for redraw";
      Frame();
      // The old window has gone; the new one plays from its first frame.
      ASSERT_EQ(movies.live.size(), 1u);
      EXPECT_NE(movies.live[0], before);
      EXPECT_EQ(Video(g), movies.live[0]);
      EXPECT_EQ(g->child, movies.live[0]);
      EXPECT_EQ(Video(g)->shown, 1);
    }
    EXPECT_EQ(g->kind, c.kind);
    CloseSheet(g, 0);
    Frame();
    ASSERT_TRUE(movies.live.empty());
  }
}

TEST_F(GameKindTest, ChangingTheKindRedrawsOnlyThePictureArea) {
  GameKindSheet* g = Open();
  ASSERT_NE(g, nullptr);
  // The first frame drew the whole sheet, the picture area among it.
  ASSERT_GE(pictures.size(), 2u);
  EXPECT_EQ(pictures.front().file, kKinds[0].picture);
  EXPECT_EQ(pictures.front().width, 640);
  pictures.clear();
  Frame();
  EXPECT_TRUE(pictures.empty()) << "nothing drawn again while the kind stays";

  GameKindNext(g, nullptr);
  Frame();
  // Kind 1 has no video: its picture also covers the video rectangle, where
  // kind 0's last frame stood.
  ASSERT_EQ(pictures.size(), 2u);
  const DrawnPicture p = pictures[0];
  EXPECT_EQ(p.file, kKinds[1].picture);
  EXPECT_EQ(p.x, 12800 / 40);
  EXPECT_EQ(p.y, 8640 / 40);
  EXPECT_EQ(p.width, 12800 / 40);
  EXPECT_EQ(p.height, 10560 / 40);
  const DrawnPicture v = pictures[1];
  EXPECT_EQ(v.file, kKinds[1].picture);
  EXPECT_EQ(v.x, 12120 / 40);
  EXPECT_EQ(v.y, 560 / 40);
  EXPECT_EQ(v.width, 12800 / 40);
  EXPECT_EQ(v.height, 8000 / 40);
  // Kind 2 has a video of its own: only the picture area.
  pictures.clear();
  GameKindNext(g, nullptr);
  Frame();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].file, kKinds[2].picture);

  // A whole redraw uses the new picture everywhere.
  pictures.clear();
  RedrawSheetTree();
  Frame();
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.front().width, 640);
  for (const DrawnPicture& d : pictures) EXPECT_EQ(d.file, kKinds[2].picture);
}

TEST_F(GameKindTest, ReplayRestartsAPlayingVideoAndReopensAnEndedOne) {
  GameKindSheet* g = Open();
  ASSERT_NE(g, nullptr);
  GameKindNext(g, nullptr);
  GameKindNext(g, nullptr);  // twice in one frame: one window comes
  Frame();
  ASSERT_EQ(movies.live.size(), 1u);
  EXPECT_EQ(Video(g), movies.live[0]);
  EXPECT_EQ(Video(g)->movie, kKinds[2].video);

  // While it plays: a new window from the start, kind and picture kept.
  Frame();
  FakeVideo* playing = Video(g);
  ASSERT_EQ(playing->shown, 2);
  GameKindReplay(g, nullptr);
  EXPECT_NE(Video(g), playing);
  Frame();
  ASSERT_EQ(movies.live.size(), 1u);
  EXPECT_EQ(Video(g)->movie, kKinds[2].video);
  EXPECT_EQ(Video(g)->shown, 1);
  EXPECT_EQ(g->kind, 2);
  EXPECT_EQ(g->background, kKinds[2].picture);

  // After its end the link is none and the sheet has no child.
  for (int i = 0; i < movies.length + 1; ++i) Frame();
  EXPECT_TRUE(movies.live.empty());
  EXPECT_EQ(g->video, nullptr);
  EXPECT_EQ(g->child, nullptr);
  GameKindReplay(g, nullptr);
  EXPECT_EQ(Launch.pendingParent, g) << "a new child of the sheet";
  EXPECT_EQ(Launch.pendingChild, g->video);
  Frame();
  ASSERT_EQ(movies.live.size(), 1u);
  EXPECT_EQ(g->child, movies.live[0]);
  EXPECT_EQ(Video(g)->movie, kKinds[2].video);
  EXPECT_EQ(Video(g)->shown, 1);
}

TEST_F(GameKindTest, AVideoThatCannotPlayLeavesTheSheetWorking) {
  // An open that fails ends the window at its first frame.
  movies.openFails = true;
  GameKindSheet* g = Open();
  ASSERT_NE(g, nullptr);
  Frame();
  EXPECT_EQ(g->video, nullptr);
  EXPECT_TRUE(movies.live.empty());
  GameKindReplay(g, nullptr);
  Frame();
  Frame();
  EXPECT_EQ(g->video, nullptr);

  // No window at all: the kinds still step and accept still sets up.
  movies.outOfMemory = true;
  GameKindNext(g, nullptr);
  GameKindReplay(g, nullptr);
  GameKindPrevious(g, nullptr);
  GameKindPrevious(g, nullptr);
  Frame();
  EXPECT_EQ(g->video, nullptr);
  EXPECT_EQ(g->kind, 3);
  EXPECT_EQ(g->background, kKinds[3].picture);
  GameKindAccept(g, nullptr);
  EXPECT_EQ(GameMode, GM_CAREER3);
  CloseByLaunch(MakeNewGameFrame);
}

TEST_F(GameKindTest, AcceptSetsTheKindUpAndGoesToTheNewGameFrame) {
  for (int k = 0; k < GAMEKIND_KINDS; ++k) {
    SCOPED_TRACE(k);
    GameMode = GM_CAREER3;
    std::memset(MissionRec.bytes, 0xA5, sizeof MissionRec.bytes);
    GameKindSheet* g = Open();
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < k; ++i) GameKindNext(g, nullptr);
    Frame();
    GameKindAccept(g, nullptr);
    EXPECT_EQ(GameMode, k);
    // The record is the kind's template, set up on its first mission.
    EXPECT_EQ(MissionRec.U32(MR_LENGTH), std::uint32_t{MISSIONRECORD_SIZE});
    EXPECT_EQ(MissionRec.U16(MR_PRESENTATIONVIDEO), kKinds[k].video);
    EXPECT_EQ(MissionRec.U16(MR_PRESENTATIONPICTURE), kKinds[k].picture);
    const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, MissionEntryFor(k, 0, 0));
    EXPECT_EQ(MissionRec.U32(MR_DATE), std::uint32_t{entry->date});
    CloseByLaunch(MakeNewGameFrame);
  }
}

TEST_F(GameKindTest, BackGoesToTheMainMenuLeavingTheGameAlone) {
  GameKindSheet* g = Open();
  ASSERT_NE(g, nullptr);
  GameKindNext(g, nullptr);
  Frame();
  const MissionRecord before = MissionRec;
  GameKindBack(g, nullptr);
  EXPECT_EQ(GameMode, GM_CAREER3);
  EXPECT_EQ(std::memcmp(before.bytes, MissionRec.bytes, sizeof before.bytes), 0);
  CloseByLaunch(MakeMainMenu);
}

TEST_F(GameKindTest, LeavingInTheFrameTheVideoEndsStillCloses) {
  const struct {
    const char* how;
    ItemCallback press;
    SheetBuilder launched;
  } ways[] = {{"back", GameKindBack, MakeMainMenu}, {"accept", GameKindAccept, MakeNewGameFrame}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.how);
    movies.length = 2;
    GameKindSheet* g = Open();
    ASSERT_NE(g, nullptr);
    // The frame's drawing plays the last frame, the input then presses.
    RedrawSheets();
    ASSERT_EQ(Launch.pendingClose, g->video) << "the movie has ended";
    w.press(g, nullptr);
    EXPECT_EQ(Launch.builder, w.launched);
    Launch.builder = nullptr;
    ApplyPendingSheets(screen);
    EXPECT_EQ(Launch.root, nullptr);
    EXPECT_TRUE(movies.live.empty());
    EXPECT_TRUE(SameRect(screen.logical, kOddRect));
  }
}

TEST_F(GameKindTest, PointerStaysUnderTheVideoWhileTheSheetExists) {
  const struct {
    const char* how;
    void (*leave)(Sheet*);
    SheetBuilder launched;
  } ways[] = {{"accept", [](Sheet* s) { GameKindAccept(s, nullptr); }, MakeNewGameFrame},
              {"back", [](Sheet* s) { GameKindBack(s, nullptr); }, MakeMainMenu},
              {"closed", [](Sheet* s) { CloseSheet(s, 0); }, nullptr}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.how);
    GameKindSheet* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(SameRect(screen.logical, Shortened()));
    GameKindNext(g, nullptr);
    Frame();
    EXPECT_TRUE(SameRect(screen.logical, Shortened())) << "unchanged by the kinds";
    w.leave(g);
    CloseByLaunch(w.launched);
    EXPECT_TRUE(SameRect(screen.logical, kOddRect)) << "y " << screen.logical.y << " h " << screen.logical.height;
  }
}

TEST_F(GameKindTest, ASecondSheetDoesNotShortenThePointerRectTwice) {
  Sheet* first = MakeGameKindSheet();
  ASSERT_NE(first, nullptr);
  // The second one's video cannot be added while the first one's waits.
  Sheet* second = MakeGameKindSheet();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(static_cast<GameKindSheet*>(second)->video, nullptr);
  EXPECT_EQ(movies.live.size(), 1u);
  EXPECT_TRUE(SameRect(screen.logical, Shortened()));
  DestroySheet(first);
  EXPECT_TRUE(movies.live.empty()) << "its waiting video went with it";
  EXPECT_TRUE(SameRect(screen.logical, Shortened())) << "kept while one is left";
  DestroySheet(second);
  EXPECT_TRUE(SameRect(screen.logical, kOddRect));

  // A display set up again while the sheet was open keeps its own rectangle.
  Sheet* third = MakeGameKindSheet();
  ASSERT_NE(third, nullptr);
  screen.logical = {0, 25600, 0, 19200};
  DestroySheet(third);
  EXPECT_TRUE(SameRect(screen.logical, LogicalRect{0, 25600, 0, 19200}));
}

TEST_F(GameKindTest, RealVideoWindowsComeAndGoWithTheSheet) {
  SetGameKindVideoMaker(nullptr);
  GameKindSheet* g = Open();
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < 3; ++i) Frame();
  GameKindNext(g, nullptr);
  Frame();
  GameKindReplay(g, nullptr);
  Frame();
  if (g->video != nullptr) {
    EXPECT_EQ(g->child, g->video);
    EXPECT_EQ(g->child->sibling, g->child) << "the old window has gone";
  }
  EXPECT_EQ(g->kind, 1);
  GameKindAccept(g, nullptr);
  EXPECT_EQ(GameMode, GM_CAREER1);
  CloseByLaunch(MakeNewGameFrame);
  EXPECT_TRUE(SameRect(screen.logical, kOddRect));
}
