// The screens after a flight as a player meets them, headless. A career at
// the third rank, taken up from a saved game whose squadron has lost a
// reserve pilot, takes off from its home page; the script's exit key ends
// the flight. The combat report shows with its event log, its continue
// moves the career on to the casualty notice with the fallen pilot's name,
// whose continue plays the next mission's video and comes to the home frame
// of the next mission, with its news. The saved game written there holds
// the career one mission on, and taken up again it shows the same home
// frame. An interlude opened from the home page's corner passes a mission
// without a flight: its report's continue moves the career on as well.
// What a screen shows is read from the grabs the grab key writes (the
// screen as an IFF picture) against the data set's pictures.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/savegame.h"
#include "ui/headlessrun.h"
#include "ui/iffgrab.h"

namespace {

using namespace headlessrun;

// Where the screens' buttons lie, in window pixels of the 640 x 480 mode
// (1/40 of the logical units): the middle of each rectangle.
constexpr int Px(int at, int size) { return (at + size / 2) / 40; }
// The main menu's load button, the load pop-up's first row and its load.
constexpr int kMenuX = 300, kMenuLoadY = 136;
constexpr int kPopupRowX = 157 + 170, kPopupRowY = 6 + 70 + 9;
constexpr int kPopupLoadX = 157 + 297 + 18, kPopupLoadY = 6 + 15 + 19;
// The pages of the right-hand column at 20680, 0. The first career's home
// page: its corner (the interlude), take-off, news, save and game menu.
constexpr int kPage = 20680;
constexpr int kCornerX = Px(kPage, 400), kCornerY = Px(0, 400);
constexpr int kTakeOffX = Px(kPage + 560, 3720), kTakeOffY = Px(400, 3640);
constexpr int kHomeNewsX = Px(kPage + 3280, 840), kHomeNewsY = Px(7040, 1200);
constexpr int kHomeSaveX = kPage / 40 + 36, kHomeSaveY = 188;
constexpr int kHomeGameMenuX = kPage / 40 + 93, kHomeGameMenuY = 244;
// The news page's way home; the save page's save, the save tab's pointer
// area beside its rows, the game menu page's save-and-quit.
constexpr int kNewsHomeX = Px(kPage + 3520, 960), kNewsHomeY = Px(9120, 1440);
constexpr int kPageSaveX = kPage / 40 + 96, kPageSaveY = 206;
constexpr int kTabAsideX = 148 + 300, kTabAsideY = 169 + 100;
constexpr int kGameQuitX = kPage / 40 + 90, kGameQuitY = 172;
// The combat report page's continue, the casualty notice's continue, the
// interlude's one button; a point on a movie, which a click ends.
constexpr int kReportContinueX = Px(kPage + 3160, 1400), kReportContinueY = Px(8920, 1480);
constexpr int kCasualtyContinueX = Px(21080, 4080), kCasualtyContinueY = Px(760, 3920);
constexpr int kInterludeX = Px(18120, 2600), kInterludeY = Px(1240, 2720);
constexpr int kMovieX = 320, kMovieY = 240;

// Keys: the exit key, the grab key.
constexpr int kEsc = 0x1B, kEscScan = 0x01, kF12 = 0x7B, kF12Scan = 0x58;

// The tab area every frame after a flight slides its tab into (pixels), and
// in it the report's title and the first two lines of its log, the rows
// below them; the casualty notice's first and second name rows.
constexpr int kTabX = 560 / 40, kTabY = 5440 / 40, kTabW = 16480 / 40, kTabH = 11360 / 40;
struct Box {
  int x, y, w, h;
};
constexpr Box kReportTitle{kTabX + 3440 / 40, kTabY + 2800 / 40, 13040 / 40, 640 / 40};
constexpr Box kReportLog{kTabX + 3760 / 40, kTabY + 3440 / 40, 12000 / 40, 1120 / 40};
constexpr Box kBelowLog{kTabX + 3760 / 40, kTabY + 6000 / 40, 12000 / 40, 4000 / 40};
constexpr Box kFirstName{6400 / 40, 5200 / 40, 4400 / 40, 560 / 40};
constexpr Box kSecondName{6400 / 40, 5760 / 40, 4400 / 40, 560 / 40};

// The reserve pilot who has fallen before the flight: the report finds him
// among the casualties.
constexpr int kFallenSlot = 20;

std::string SavesDir() { return UserDir() + "/SAVES"; }
std::string GrabsDir() { return UserDir() + "/GRABS"; }

std::string Move(int pass, int x, int y) {
  return std::to_string(pass) + " mouse MOVE " + std::to_string(x) + ' ' + std::to_string(y) + '\n';
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A picture as an IFF file holds it (a chunky "PBM " form, its body packed
// or not), read by the grabs' reader; its pixels as colours of its palette
// (black without one).
struct Picture : iffgrab::Grab {
  bool Read(const std::vector<std::uint8_t>& d) {
    if (!Grab::Read(d)) return false;
    palette.resize(768);
    return true;
  }
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* c = palette.data() + 3 * Grab::At(x, y);
    return static_cast<std::uint32_t>(c[0]) << 16 | c[1] << 8 | c[2];
  }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A file of the data set by its file number: its directory's DIR.DIR names it.
std::string DataFile(std::uint16_t file) {
  const std::string dir = (file >> 8) == 0x65 ? "FRONT" : "";
  if (dir.empty()) return {};
  const std::vector<std::uint8_t> list = Bytes(std::string(SKYDUEL_TEST_BIN_DIR) + "/data/" + dir + "/DIR.DIR");
  const std::size_t slot = 16u * (file & 0xFFu);
  if (list.size() < slot + 16 || list[slot] == 0) return {};
  std::string name(reinterpret_cast<const char*>(&list[slot]), 16);
  name.resize(name.find('\0') == std::string::npos ? 16 : name.find('\0'));
  return dir + '\\' + name;
}
bool LoadPicture(Picture& p, std::uint16_t file) {
  std::string name = DataFile(file);
  if (name.empty()) return false;
  std::replace(name.begin(), name.end(), '\\', '/');
  return p.Read(Bytes(std::string(SKYDUEL_TEST_BIN_DIR) + "/data/" + name));
}

// The grabs a run wrote, in order.
std::vector<Picture> Grabs() {
  std::vector<std::string> names;
  if (fs::exists(GrabsDir()))
    for (const auto& e : fs::directory_iterator(GrabsDir()))
      if (e.path().extension() == ".LBM") names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<Picture> grabs;
  for (const std::string& n : names) {
    Picture p;
    if (p.Read(Bytes(n))) grabs.push_back(std::move(p));
  }
  return grabs;
}

// A grab kept in the build tree as tests/ui/debriefend<what>.ppm.
void Keep(const Picture& p, const std::string& what) {
  std::ofstream out(std::string(SKYDUEL_TEST_BIN_DIR) + "/tests/ui/debriefend" + what + ".ppm", std::ios::binary);
  out << "P6 " << p.width << ' ' << p.height << " 255\n";
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
    }
}

// The pixels of a box of a grab unlike the picture under them (drawn at
// `left`, `top`), where the picture reaches.
int Ink(const Picture& grab, const Picture& under, const Box& b, int left = 0, int top = 0) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x)
      if (grab.Inside(x, y) && under.Inside(x - left, y - top) && grab.At(x, y) != under.At(x - left, y - top)) ++n;
  return n;
}
// The rows of a box that hold such pixels: the lines of a text.
int InkedRows(const Picture& grab, const Picture& under, const Box& b, int left = 0, int top = 0) {
  int rows = 0;
  for (int y = b.y; y < b.y + b.h; ++y) rows += Ink(grab, under, {b.x, y, b.w, 1}, left, top) > 0;
  return rows;
}
// The share of a box that shows the picture as it is.
double Shows(const Picture& grab, const Picture& under, const Box& b, int left = 0, int top = 0) {
  int same = 0, all = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) {
      if (!grab.Inside(x, y) || !under.Inside(x - left, y - top)) continue;
      ++all;
      same += grab.At(x, y) == under.At(x - left, y - top);
    }
  return all == 0 ? 0 : static_cast<double>(same) / all;
}

// The front end's pictures, the movies, the battlefields and the saved
// games the run read, in order, a file read again at once named once: where
// a run stopped.
std::string Trail(const Outcome& r) {
  std::string t, previous;
  for (const auto& [clock, name] : r.reads) {
    if (name == previous || (name.find("FRONT") == std::string::npos && name.find("SAVES") == std::string::npos &&
                             name.find("\\bf") == std::string::npos))
      continue;
    previous = name;
    t += ' ' + std::to_string(clock) + ':' + name;
  }
  return t;
}
// The index of the first read of a file at or after `from`.
std::size_t ReadAfter(const Outcome& r, const std::string& tail, std::size_t from) {
  for (std::size_t i = from; i < r.reads.size(); ++i) {
    const std::string& name = r.reads[i].second;
    if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return i;
  }
  return r.reads.size();
}

// A career of the first kind at a rank as the game-state layer files it,
// its mission that of its first position.
void CareerRecord(std::uint8_t rank) {
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  if (const MissionEntry* e = SelectMissionEntry(MissionRec, 0)) SetupMission(MissionRec, *e, 0);
  if (MissionRec.U16(MR_PICTURE_SAVEPAGE) == 0) MissionRec.Set16(MR_PICTURE_SAVEPAGE, 0x65C2);
  if (MissionRec.U16(MR_PICTURE_SAVETAB) == 0) MissionRec.Set16(MR_PICTURE_SAVETAB, 0x65C3);
  MissionRec.bytes[MR_CAREERPROGRESS] = rank;
}

// The script's way from the menu to the home frame of the one saved game.
std::string LoadFromMenu() {
  return "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kMenuLoadY) + Click(120, kPopupRowX, kPopupRowY) +
         Click(160, kPopupLoadX, kPopupLoadY);
}
// From the home page at `pass`: save, the name typed on the tab, save; the
// game menu's save-and-quit.
std::string SaveAndQuit(int pass, const char* name) {
  std::string s = Click(pass, kHomeSaveX, kHomeSaveY) + Move(pass + 80, kTabAsideX, kTabAsideY);
  pass += 100;
  static const struct {
    char letter;
    int scan;
  } kScans[] = {{'N', 0x31}, {'E', 0x12}, {'X', 0x2D}, {'T', 0x14}, {'A', 0x1E}, {'G', 0x22}, {'I', 0x17}};
  for (const char* c = name; *c != 0; ++c)
    for (const auto& k : kScans)
      if (k.letter == *c - 'a' + 'A') {
        s += Key(pass, k.letter, k.scan);
        pass += 10;
      }
  return s + Click(pass + 40, kPageSaveX, kPageSaveY) + Click(pass + 140, kHomeGameMenuX, kHomeGameMenuY) +
         Click(pass + 240, kGameQuitX, kGameQuitY);
}

TEST(DebriefEnd, ACareerFlightGoesFromTheReportThroughTheCasualtyNoticeToTheNextMissionAndIsSavedThere) {
  fs::remove_all(UserDir());
  fs::create_directories(SavesDir());
  CareerRecord(3);
  // A squadron that may lose a pilot and go on: eight pilots in the
  // replacement pool (its count is also the most pilots a mission may cost),
  // which the one replacement leaves at seven.
  MissionRec.Set16(MR_CASUALTYLIMIT, 8);
  std::uint8_t* fallen = MissionRec.Pilot(MR_ROSTER, kFallenSlot);
  Put16At(fallen, PR_STATE, 0xFFFF);
  const std::uint16_t fallenName = Get16At(fallen, PR_NAME);
  ASSERT_NE(MissionRec.I16(MR_PLAYERPILOT), kFallenSlot);
  const int position = MissionRec.I16(MR_CAREERPOSITION);
  const std::uint32_t date = MissionRec.U32(MR_DATE);
  const MissionEntry* next = MissionEntryFor(0, position + 1, MissionRec.I16(MR_VARIANT));
  ASSERT_NE(next, nullptr) << "the career has no second mission";
  const std::vector<std::uint8_t> first = SaveGameBytes(MissionRec);
  WriteFile(SavesDir() + "/RANK3.CZP", first);
  const std::uint16_t framePicture = MissionRec.U16(MR_PICTURE_NEWGAMEFRAME);
  const std::uint16_t tabPicture = MissionRec.U16(MR_PICTURE_NEWGAMETAB);
  const std::uint16_t reportPage = MissionRec.U16(MR_PICTURE_REPORTPAGE);
  const std::uint16_t homePage = MissionRec.U16(MR_PICTURE_HOMEPAGE);
  const std::uint16_t newsFrame = MissionRec.U16(MR_PICTURE_NEWSFRAME);

  // Take-off; the exit key; the report grabbed once its tab has slid in,
  // continue; the casualty notice grabbed, continue; the movie clicked
  // away; the home frame grabbed; news and home again; saved as "next".
  std::string script = LoadFromMenu() + Click(260, kTakeOffX, kTakeOffY) + Key(500, kEsc, kEscScan);
  script += Key(700, kF12, kF12Scan) + Click(760, kReportContinueX, kReportContinueY);
  script += Key(900, kF12, kF12Scan) + Click(960, kCasualtyContinueX, kCasualtyContinueY);
  script += Click(1100, kMovieX, kMovieY) + Click(1140, kMovieX, kMovieY) + Move(1200, 2, 2);
  script += Key(1300, kF12, kF12Scan) + Click(1360, kHomeNewsX, kHomeNewsY) + Click(1500, kNewsHomeX, kNewsHomeY);
  script += SaveAndQuit(1640, "next");
  const Outcome r = Skyduel(script, "", 150);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);

  // The screens in order: the flight's battlefield, the report's page, the
  // casualty notice, the next mission's movie, the news frame.
  const std::size_t flight = r.IndexOf("KEYS\\FLIGHT.MAP");
  ASSERT_LT(flight, r.reads.size()) << "the flight never started:" << Trail(r);
  const std::size_t report = ReadAfter(r, DataFile(reportPage), flight);
  ASSERT_LT(report, r.reads.size()) << "no combat report after the flight:" << Trail(r);
  const std::size_t notice = ReadAfter(r, "FRONT\\CASUALT0.LBM", report);
  ASSERT_LT(notice, r.reads.size()) << "no casualty notice after the report:" << Trail(r);
  // A pilot fell: the report plays its mourning music (0x7315).
  EXPECT_LT(ReadAfter(r, "MUSIC\\PIECE21.XMI", flight), notice) << "no mourning music:" << r.Trail({"MUSIC"});
  if (next->movie != MOVIE_NONE) {
    const std::size_t movie = ReadAfter(r, ".smk", notice);
    EXPECT_LT(movie, r.reads.size()) << "no movie after the notice:" << Trail(r);
  }
  EXPECT_LT(ReadAfter(r, DataFile(newsFrame), notice), r.reads.size()) << "the news never opened:" << Trail(r);

  const std::vector<Picture> grabs = Grabs();
  ASSERT_EQ(grabs.size(), 3u) << "the grab key wrote " << grabs.size() << " grabs";
  Keep(grabs[0], "report");
  Keep(grabs[1], "casualty");
  Keep(grabs[2], "home");
  {
    SCOPED_TRACE("the combat report");
    const Picture& g = grabs[0];
    Picture frame, tab;
    ASSERT_TRUE(LoadPicture(frame, framePicture));
    ASSERT_TRUE(LoadPicture(tab, tabPicture));
    // The frame's picture above the tab, the tab's board over the tab area.
    EXPECT_GT(Shows(g, frame, {0, 0, 500, kTabY - 2}), 0.9);
    EXPECT_GT(Shows(g, tab, {kTabX, kTabY, kTabW, kTabH}, kTabX, kTabY), 0.85) << "the tab did not slide in";
    // The title and the log printed over it: a line of log at least (the
    // player's flight comes first), and nothing far below the first lines.
    EXPECT_GT(Ink(g, tab, kReportTitle, kTabX, kTabY), 40) << "no title";
    EXPECT_GE(InkedRows(g, tab, kReportLog, kTabX, kTabY), 4) << "no event log";
    EXPECT_EQ(Ink(g, tab, kBelowLog, kTabX, kTabY), 0) << "the log runs on below its lines";
  }
  {
    SCOPED_TRACE("the casualty notice");
    const Picture& g = grabs[1];
    Picture notice;
    ASSERT_TRUE(LoadPicture(notice, 0x6594));
    EXPECT_GT(Shows(g, notice, {0, 0, 640, 480}), 0.85);
    // One fallen pilot: one name on the Dead List.
    EXPECT_GT(Ink(g, notice, kFirstName), 15) << "no name on the Dead List";
    EXPECT_EQ(Ink(g, notice, kSecondName), 0) << "a second name on the Dead List";
  }
  {
    SCOPED_TRACE("the next mission's home frame");
    const Picture& g = grabs[2];
    Picture page;
    ASSERT_TRUE(LoadPicture(page, homePage));
    EXPECT_GT(Shows(g, page, {kPage / 40, 0, page.width, page.height}, kPage / 40, 0), 0.7)
        << "the home page does not show";
  }

  // The saved game: one mission on, the fallen pilot on the Dead List and
  // replaced in his slot; the first file as it was.
  const std::vector<std::uint8_t> saved = Bytes(SavesDir() + "/next.CZP");
  ASSERT_FALSE(saved.empty()) << "no next.CZP among the saved games";
  EXPECT_EQ(Bytes(SavesDir() + "/RANK3.CZP"), first);
  ASSERT_EQ(LoadSavedGameBytes(saved.data(), saved.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(GameMode, 0);
  EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), position + 1);
  EXPECT_GT(MissionRec.U32(MR_DATE), date) << "the next mission is not dated after the first";
  EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), MissionEntryFor(0, position + 1, MissionRec.I16(MR_VARIANT)))
      << "the next mission is not the career's next";
  EXPECT_EQ(Get16At(MissionRec.Pilot(MR_DEAD, 0), PR_NAME), fallenName) << "the fallen pilot is not on the Dead List";
  EXPECT_EQ(static_cast<std::int16_t>(Get16At(MissionRec.Pilot(MR_DEAD, 0), PR_STATE)), -1);
  EXPECT_EQ(Get16At(MissionRec.Pilot(MR_ROSTER, kFallenSlot), PR_STATE), 0) << "his slot was not filled";
  EXPECT_NE(Get16At(MissionRec.Pilot(MR_ROSTER, kFallenSlot), PR_NAME), fallenName) << "his slot was not filled";

  // Taken up again (the only saved game now), the home frame shows as it
  // did when it was saved.
  fs::remove(SavesDir() + "/RANK3.CZP");
  fs::remove_all(GrabsDir());
  const std::string again = LoadFromMenu() + Move(200, 2, 2) + Key(300, kF12, kF12Scan) + SaveAndQuit(360, "again");
  const Outcome r2 = Skyduel(again, "", 60);
  ASSERT_EQ(r2.code, 0) << r2.err << "\nread:" << Trail(r2);
  const std::vector<Picture> reload = Grabs();
  ASSERT_EQ(reload.size(), 1u);
  int differ = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) differ += reload[0].At(x, y) != grabs[2].At(x, y);
  EXPECT_EQ(differ, 0) << "the home frame taken up again differs from the one saved in " << differ << " pixels";
  // And filed again at once, it is the same saved game.
  EXPECT_EQ(Bytes(SavesDir() + "/again.CZP"), saved) << "the record taken up is not the one saved";
}

TEST(DebriefEnd, AnInterludeFromTheHomePagesCornerPassesAMissionWithoutAFlight) {
  fs::remove_all(UserDir());
  fs::create_directories(SavesDir());
  CareerRecord(1);
  const int position = MissionRec.I16(MR_CAREERPOSITION);
  const std::uint16_t score = MissionRec.U16(MR_SQUADRONSCORE);
  WriteFile(SavesDir() + "/RANK1.CZP", SaveGameBytes(MissionRec));
  const std::uint16_t tabPicture = MissionRec.U16(MR_PICTURE_NEWGAMETAB);
  const std::uint16_t reportPage = MissionRec.U16(MR_PICTURE_REPORTPAGE);

  // The corner; the interlude's button; the report grabbed, continue; what
  // follows it clicked on (a movie, or the outcome frame's continue); the
  // home frame: saved as "next".
  std::string script = LoadFromMenu() + Click(260, kCornerX, kCornerY) + Click(360, kInterludeX, kInterludeY);
  script += Move(380, 2, 2) + Key(560, kF12, kF12Scan) + Click(620, kReportContinueX, kReportContinueY);
  script += Click(760, kMovieX, kMovieY) + Click(800, kMovieX, kMovieY);
  script += SaveAndQuit(960, "next");
  const Outcome r = Skyduel(script, "", 90);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  const std::size_t interlude = r.IndexOf("FRONT\\INTERLUD.LBM");
  ASSERT_LT(interlude, r.reads.size()) << "the corner opened no interlude:" << Trail(r);
  const std::size_t report = ReadAfter(r, DataFile(reportPage), interlude);
  ASSERT_LT(report, r.reads.size()) << "the interlude opened no report:" << Trail(r);
  EXPECT_EQ(r.IndexOf("KEYS\\FLIGHT.MAP"), r.reads.size()) << "a flight was flown";
  const std::vector<Picture> grabs = Grabs();
  ASSERT_EQ(grabs.size(), 1u);
  Keep(grabs[0], "interludereport");
  Picture tab;
  ASSERT_TRUE(LoadPicture(tab, tabPicture));
  EXPECT_GT(Ink(grabs[0], tab, kReportTitle, kTabX, kTabY), 40) << "the report has no title";
  // Nothing was flown: the log is empty, and the page says so in its one line (at most two
  // rows of text), not with the lines of a flight.
  const int logRows = InkedRows(grabs[0], tab, kReportLog, kTabX, kTabY);
  EXPECT_GT(logRows, 0) << "an interlude's report is an empty page";
  EXPECT_LE(logRows, 24) << "an interlude's report shows a log";

  const std::vector<std::uint8_t> saved = Bytes(SavesDir() + "/next.CZP");
  ASSERT_FALSE(saved.empty()) << "no next.CZP among the saved games:" << Trail(r);
  ASSERT_EQ(LoadSavedGameBytes(saved.data(), saved.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), position + 1);
  EXPECT_GE(MissionRec.U16(MR_SQUADRONSCORE), score) << "the interlude's points were lost";
}

}  // namespace
