// The video window on the real forms layer with a fake movie layer (movies of
// N frames, a schedule of when the next frame is due, an open that fails),
// and the builders the screens after a flight share, read back from the
// sheets they return.
#include <cstring>
#include <string>
#include <vector>

#include "ui/datafixture.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "platform/movie.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/flight/flightscreen.h"
#include "ui/frontend/frontend.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/videowin.h"

namespace {

// The fake movie layer: one movie at a time.
struct FakeMovies {
  bool openFails = false;
  std::uint32_t frames = 3;
  // due[i]: whether the next frame is due at the i-th call after the first
  // frame; past its end every call is due.
  std::vector<bool> due;
  int opens = 0, shows = 0, closes = 0;
  FileNum opened = 0;
  smk::Smack* closedWith = reinterpret_cast<smk::Smack*>(1);
  smk::Smack movie{};
  int call = 0;
};
FakeMovies Fake;

smk::Smack* FakeOpen(Sheet*, FileNum file) {
  ++Fake.opens;
  Fake.opened = file;
  if (Fake.openFails) return nullptr;
  Fake.movie = smk::Smack{};
  Fake.movie.Frames = Fake.frames;
  Fake.call = 0;
  return &Fake.movie;
}

std::uint32_t FakeShow(WindowNode&, smk::Smack* m) {
  ++Fake.shows;
  if (m == nullptr) return 0;
  const bool first = Fake.call++ == 0;
  const std::size_t i = static_cast<std::size_t>(Fake.call - 2);
  if (!first && i < Fake.due.size() && !Fake.due[i]) return m->FrameNum;
  m->FrameNum = (m->FrameNum + 1) % m->Frames;
  return m->FrameNum;
}

void FakeClose(WindowNode&, smk::Smack* m) {
  ++Fake.closes;
  Fake.closedWith = m;
}

struct Root : Sheet {
  Root() { AddSheetItem(this, PLACE_FOCUS, new SheetItem(0, 0, 100, 100)); }
};

class VideoWindowTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("videowin", 0));
    screen.width = 640, screen.height = 480;
    Fake = FakeMovies{};
    SetVideoWindowMovieCalls({FakeOpen, FakeShow, FakeClose});
  }
  void TearDown() override {
    ResetVideoWindowMovieCalls();
    CloseData();
  }
  // A root sheet on the screen with a video window under it.
  Sheet* Start(FileNum movie) {
    root = new Root;
    AttachChildSheet(nullptr, root, screen);
    Sheet* v = MakeVideoWindow(root->window, ScreenXY{4000, 2000}, ScreenXY{8000, 4000}, movie);
    AttachChildSheet(root, v, screen);
    return v;
  }
  // Frames until the window has gone (at most `limit`).
  int FramesUntilClosed(int limit) {
    for (int n = 1; n <= limit; ++n) {
      Frame();
      if (root->child == nullptr) return n;
    }
    return -1;
  }
  Sheet* root = nullptr;
};

TEST_F(VideoWindowTest, DrawsInItsOwnWindowOverTheRectangle) {
  auto* v = static_cast<VideoWindow*>(Start(0xC805));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->window, &v->ownWindow);
  // 40 logical units a pixel: the window is 200 x 100 pixels from (100, 50).
  EXPECT_EQ(v->window->width, 200);
  EXPECT_EQ(v->window->height, 100);
  EXPECT_EQ(v->window->origin, frame.data() + 50 * 640 + 100);
  EXPECT_EQ(v->movie, 0xC805);
  EXPECT_EQ(v->openMovie, nullptr);
  EXPECT_EQ(Fake.opens, 0);
}

TEST_F(VideoWindowTest, MovieLifetimes) {
  struct Case {
    const char* name;
    std::uint32_t frames;
    std::vector<bool> due;
    bool openFails;
    int framesShown;  // frames until the window closes
    int shows;
  };
  const Case cases[] = {
      {"a movie of 1 frame", 1, {}, false, 1, 1},
      {"a movie of 4 frames", 4, {}, false, 4, 4},
      {"frames not yet due keep the window", 3, {false, true, false, false, true}, false, 6, 6},
      {"an open that fails ends at the first frame", 4, {}, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fake = FakeMovies{};
    Fake.frames = c.frames;
    Fake.due = c.due;
    Fake.openFails = c.openFails;
    Start(0xC806);
    EXPECT_EQ(FramesUntilClosed(20), c.framesShown);
    // Opened once, on the first frame, whatever happened after it.
    EXPECT_EQ(Fake.opens, 1);
    EXPECT_EQ(Fake.opened, 0xC806);
    EXPECT_EQ(Fake.shows, c.shows);
    // Closed once: the movie it had, or none.
    EXPECT_EQ(Fake.closes, 1);
    EXPECT_EQ(Fake.closedWith, c.openFails ? nullptr : &Fake.movie);
    // The root stays, and more frames open nothing.
    EXPECT_EQ(Launch.root, root);
    Frame();
    EXPECT_EQ(Fake.opens, 1);
    CloseSheet(root, 0);
    ApplyPendingSheets(screen);
  }
}

TEST_F(VideoWindowTest, ParentClosingFirstClosesItWithoutOpening) {
  Start(0xC807);
  CloseSheet(root, 0);
  ApplyPendingSheets(screen);
  EXPECT_EQ(Launch.root, nullptr);
  EXPECT_EQ(Fake.opens, 0);
  EXPECT_EQ(Fake.shows, 0);
  EXPECT_EQ(Fake.closes, 1);
  EXPECT_EQ(Fake.closedWith, nullptr);
}

TEST_F(VideoWindowTest, ParentClosingMidMovieClosesTheOpenMovie) {
  Fake.frames = 10;
  Start(0xC807);
  Frame();
  Frame();
  ASSERT_EQ(Fake.opens, 1);
  CloseSheet(root, 0);
  ApplyPendingSheets(screen);
  EXPECT_EQ(Fake.closes, 1);
  EXPECT_EQ(Fake.closedWith, &Fake.movie);
}

TEST_F(VideoWindowTest, FileOfNoMovieOnTheRealMovieLayerEndsAtTheFirstFrame) {
  ResetVideoWindowMovieCalls();
  // The "no video" number's slot holds a battlefield in the data set.
  Start(MOVIE_NONE);
  EXPECT_EQ(FramesUntilClosed(5), 1);
  EXPECT_EQ(Launch.root, root);
}

// A kind without a video names the number of no movie: nothing is opened
// (its slot holds something that is not a movie), and the window goes at its
// first frame.
TEST_F(VideoWindowTest, TheNumberOfNoMovieIsNeverOpened) {
  Fake.frames = 4;
  Start(MOVIE_NONE);
  EXPECT_EQ(FramesUntilClosed(5), 1);
  EXPECT_EQ(Fake.opens, 0);
  EXPECT_EQ(Fake.shows, 0);
  EXPECT_EQ(Fake.closes, 1);
  EXPECT_EQ(Fake.closedWith, nullptr);
}

TEST_F(VideoWindowTest, RealMoviePlaysToItsEndOrEndsWhenItDoesNotFit) {
  ResetVideoWindowMovieCalls();
  constexpr FileNum kEventMovie = 51212;  // 320 x 200
  // 200 x 100 pixels: too small, the first frame ends it.
  Start(kEventMovie);
  EXPECT_EQ(FramesUntilClosed(5), 1);
  CloseSheet(root, 0);
  ApplyPendingSheets(screen);

  root = new Root;
  AttachChildSheet(nullptr, root, screen);
  auto* v =
      static_cast<VideoWindow*>(MakeVideoWindow(root->window, ScreenXY{0, 0}, ScreenXY{12800, 8000}, kEventMovie));
  AttachChildSheet(root, v, screen);
  Frame();
  ASSERT_EQ(root->child, v);
  ASSERT_NE(v->openMovie, nullptr);
  const int frames = static_cast<int>(v->openMovie->Frames);
  ASSERT_GT(frames, 1);
  EXPECT_EQ(FramesUntilClosed(frames + 5), frames - 1);
  EXPECT_EQ(Launch.root, root);
}

// The builders.
Sheet* FakeMissionFiles() {
  auto* s = new Sheet;
  s->background = 0x4242;
  return s;
}
Sheet* FakeOutcome() {
  auto* s = new Sheet;
  s->background = 0x4343;
  return s;
}

class AfterFlightBuildersTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("videobuilders", 0));
    SetHomeFrameBuilders(HomeFrameBuilders{});
    savedEntry = MissionEntries[0];
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    MissionRec.Set32(MR_ENTRY, 1);
    std::memset(MissionRec.bytes + MR_RESULTFLAGS, 0, 8);
    MissionRec.Set8(MR_AIRCRAFTTYPE, 0);  // the markings choice
    SetOutcomeScreenBuilder(FakeOutcome);
  }
  void TearDown() override {
    SetOutcomeScreenBuilder(nullptr);
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
    MissionEntries[0] = savedEntry;
    FreePlayerNameText(TEXTSYSTEM, MissionRec);
    CloseData();
  }
  void SetBits(std::initializer_list<int> bits) {
    std::memset(MissionRec.bytes + MR_RESULTFLAGS, 0, 8);
    for (int b : bits) MissionRec.bytes[MR_RESULTFLAGS + b / 8] |= static_cast<std::uint8_t>(1 << (b % 8));
  }
  // What a returned sheet is: "video <movie> <next>", "home", "menu",
  // "files", "outcome" or "other".
  static std::string What(Sheet* s) {
    std::string w = "other";
    if (s == nullptr) {
      w = "none";
    } else if (auto* v = dynamic_cast<VideoSheet*>(s)) {
      w = "video " + std::to_string(v->movie) + " " + NextName(v->next);
    } else if (dynamic_cast<HomeFrame*>(s) != nullptr) {
      w = "home";
    } else if (dynamic_cast<MainMenuSheet*>(s) != nullptr) {
      w = "menu";
    } else if (s->background == 0x4242) {
      w = "files";
    } else if (s->background == 0x4343) {
      w = "outcome";
    }
    delete s;
    return w;
  }
  static std::string NextName(SheetBuilder b) {
    if (b == MakeHomeFrame) return "home";
    if (b == NewFlightScreen) return "flight";
    if (b == MakeMainMenu) return "menu";
    return "?";
  }
  MissionEntry savedEntry{};
};

TEST_F(AfterFlightBuildersTest, BuildersByModeBitsAndEntry) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint16_t movie;
    std::int16_t position;
    std::initializer_list<int> bits;
    Sheet* (*builder)();
    const char* expect;
  };
  const Case cases[] = {
      {"no video at career position 0", 0, 51202, 0, {}, PlayMissionVideo, "home"},
      {"no video later in the career", 2, 51202, 5, {}, PlayMissionVideo, "home"},
      {"first mission flies after the video", 1, 51300, 0, {}, PlayMissionVideo, "video 51300 flight"},
      {"later mission goes home after the video", 3, 51301, 4, {}, PlayMissionVideo, "video 51301 home"},
      {"promotion to rank 2", 1, 51202, 1, {17, 18}, PlayPromotionVideo, "video 51236 home"},
      {"promotion to rank 3", 1, 51202, 1, {18}, PlayPromotionVideo, "video 51237 home"},
      {"no promotion", 1, 51202, 1, {14, 32}, PlayPromotionVideo, "outcome"},
      {"event bits 33 and 32", 2, 51202, 1, {32, 33}, PlayEventVideo, "video 51212 home"},
      {"event bit 32", 2, 51202, 1, {32, 14}, PlayEventVideo, "video 51213 home"},
      {"event bit 14, markings 0", 2, 51202, 1, {14}, PlayEventVideo, "video 51214 home"},
      {"no event", 2, 51202, 1, {17, 0}, PlayEventVideo, "outcome"},
      {"end by flags, mode 0 won", 0, 51202, 1, {50}, PlayEndVideoByFlags, "video 51218 menu"},
      {"end by flags, mode 0 lost", 0, 51202, 1, {}, PlayEndVideoByFlags, "video 51223 menu"},
      {"end by flags, mode 1 won", 1, 51202, 1, {1}, PlayEndVideoByFlags, "video 51239 menu"},
      {"end by flags, mode 2 lost", 2, 51202, 1, {40}, PlayEndVideoByFlags, "video 51213 menu"},
      {"end by flags, mode 3 bits 0 and 40", 3, 51202, 1, {0, 40}, PlayEndVideoByFlags, "video 51225 menu"},
      {"end by flags, mode 3 bit 40", 3, 51202, 1, {40}, PlayEndVideoByFlags, "video 51227 menu"},
      {"end by flags, mode 3 none", 3, 51202, 1, {}, PlayEndVideoByFlags, "video 51225 menu"},
      {"end video, mode 0", 0, 51202, 1, {}, PlayEndVideo, "video 51220 menu"},
      {"end video, mode 1", 1, 51202, 1, {}, PlayEndVideo, "video 51235 menu"},
      {"end video, mode 2", 2, 51202, 1, {}, PlayEndVideo, "video 51217 menu"},
      {"end video, mode 3", 3, 51202, 1, {}, PlayEndVideo, "video 51228 menu"},
      {"end video, mode 8 without mission files", 8, 51202, 1, {}, PlayEndVideo, "menu"},
      {"end video, mode 9 without mission files", 9, 51202, 1, {}, PlayEndVideo, "menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMode = c.mode;
    MissionEntries[0].movie = c.movie;
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(c.position));
    SetBits(c.bits);
    EXPECT_EQ(What(c.builder()), c.expect);
  }
}

TEST_F(AfterFlightBuildersTest, EventVideoByMarkingsAndCampaignEnd) {
  GameMode = GM_CAREER2;
  SetBits({14});
  MissionRec.Set8(MR_AIRCRAFTTYPE, 3);
  EXPECT_EQ(What(PlayEventVideo()), "video 51215 home");

  HomeFrameBuilderTable().missionFileSheet = FakeMissionFiles;
  for (std::uint8_t mode : {GM_CAMPAIGN8, GM_CAMPAIGN9}) {
    GameMode = mode;
    EXPECT_EQ(What(PlayEndVideo()), "files");
  }
}

TEST_F(AfterFlightBuildersTest, NoOutcomeFrameGoesOnWithTheMissionVideo) {
  SetOutcomeScreenBuilder(nullptr);
  GameMode = GM_CAREER1;
  MissionEntries[0].movie = 51202;
  EXPECT_EQ(What(PlayPromotionVideo()), "home");
}

TEST_F(AfterFlightBuildersTest, MissionVideoAtPositionZeroCommits) {
  MissionEntries[0].movie = 51300;
  MissionRec.Set16(MR_CAREERPOSITION, 0);
  MissionRec.Set16(MR_MISSIONSWON, 0x1357);
  std::memset(CommittedMissionRec.bytes, 0, MISSIONRECORD_SIZE);
  EXPECT_EQ(What(PlayMissionVideo()), "video 51300 flight");
  EXPECT_EQ(CommittedMissionRec.U16(MR_MISSIONSWON), 0x1357);

  // Later in the career nothing is committed.
  std::memset(CommittedMissionRec.bytes, 0, MISSIONRECORD_SIZE);
  MissionRec.Set16(MR_CAREERPOSITION, 2);
  EXPECT_EQ(What(PlayMissionVideo()), "video 51300 home");
  EXPECT_EQ(CommittedMissionRec.U16(MR_MISSIONSWON), 0);
}

TEST_F(AfterFlightBuildersTest, StartFirstMissionNamesThePilotAndFlies) {
  MissionEntries[0].movie = 51300;
  MissionRec.Set16(MR_PLAYERPILOT, 5);
  std::strcpy(reinterpret_cast<char*>(MissionRec.bytes + MR_PLAYERNAME), "Hartley");
  std::memset(CommittedMissionRec.bytes, 0, MISSIONRECORD_SIZE);
  EXPECT_EQ(What(StartFirstMission()), "video 51300 flight");
  const TextRef first = MissionRec.U16(MR_PLAYERNAMEREF);
  EXPECT_EQ(TextPageOf(first), 0xC1);
  EXPECT_EQ(TextNow(first), "Hartley");
  EXPECT_EQ(Get16At(MissionRec.Pilot(MR_ROSTER, 5), PR_NAME), first);
  // Committed with the name in it.
  EXPECT_EQ(CommittedMissionRec.U16(MR_PLAYERNAMEREF), first);

  // A second start frees the first text: its slot is the one used again,
  // and no other string of the page is taken.
  auto used = [] {
    int n = 0;
    for (char* s : TEXTSYSTEM.indirect[1].textstarters) n += s != nullptr;
    return n;
  };
  const int before = used();
  std::strcpy(reinterpret_cast<char*>(MissionRec.bytes + MR_PLAYERNAME), "Brennan");
  EXPECT_EQ(What(StartFirstMission()), "video 51300 flight");
  const TextRef second = MissionRec.U16(MR_PLAYERNAMEREF);
  EXPECT_EQ(second, first);
  EXPECT_EQ(used(), before);
  EXPECT_EQ(TextNow(second), "Brennan");
  EXPECT_EQ(Get16At(MissionRec.Pilot(MR_ROSTER, 5), PR_NAME), second);
}

TEST_F(AfterFlightBuildersTest, StartFirstMissionKeepsToTheRecord) {
  // A name field without its terminator is cut at 60 characters, and an own
  // slot outside the roster names no pilot.
  std::memset(MissionRec.bytes + MR_PLAYERNAME, 'x', MR_PLAYERNAME_SIZE);
  MissionRec.Set16(MR_PLAYERPILOT, 30);
  // Where slot 30's name would lie, past the roster.
  const int past = MR_ROSTER + 30 * PILOTRECORD_SIZE + PR_NAME;
  const std::uint16_t before = MissionRec.U16(past);
  std::vector<std::uint8_t> roster(MissionRec.bytes + MR_ROSTER,
                                   MissionRec.bytes + MR_ROSTER + ROSTER_PILOTS * PILOTRECORD_SIZE);
  What(StartFirstMission());
  EXPECT_EQ(TextNow(MissionRec.U16(MR_PLAYERNAMEREF)), std::string(MR_PLAYERNAME_SIZE, 'x'));
  // CommitMission copies the roster to the working roster only.
  EXPECT_TRUE(std::equal(roster.begin(), roster.end(), MissionRec.bytes + MR_ROSTER));
  EXPECT_EQ(MissionRec.U16(past), before);
}

}  // namespace
