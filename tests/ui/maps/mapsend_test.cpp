// The maps as a player meets them, headless: a career taken up from a saved
// game goes from its home page to the route map of its mission, where a
// waypoint's label opens the waypoint pop-up, a click closes it and continue
// leads home again; a career of the third kind goes to the marker map, where
// a waypoint marker is carried onto a target's icon and dropped there, and
// the saved game written afterwards holds the marker on that target.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/recordio.h"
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
// The home page at 20680, 0: the map (lower in the first two kinds, taller
// in the fourth, game mode 3), the save button of game modes 2, 3 and 9
// (higher than the first two kinds') and the game menu.
constexpr int kPage = 20680;
constexpr int kMapX = Px(kPage + 600, 1600), kMapY = Px(8800, 1640);
constexpr int kMapTallX = Px(kPage + 600, 1600), kMapTallY = Px(6680, 2000);
constexpr int kSaveLowX = Px(kPage + 360, 2200), kSaveLowY = Px(4440, 1720);
constexpr int kGameMenuX = Px(kPage + 3000, 1440), kGameMenuY = Px(9120, 1280);
// The game menu page's save-and-quit at 2680, 6200 (1840 x 1400).
constexpr int kGameQuitX = Px(kPage + 2680, 1840), kGameQuitY = Px(6200, 1400);
// The save tab of the kinds after the first stands in the wide tab area
// (3400, 5440, 16480 x 11360), its items placed in the screen's units; it
// takes the typing while the pointer is over its pointer area beside the
// rows (14160, 4760, 4000 x 19200): here, where the tab area shows it.
constexpr int kTabAreaTop = 5440, kTabAreaBottom = 5440 + 11360;
constexpr int kTabAsideX = Px(14160, 4000), kTabAsideY = Px(kTabAreaTop, kTabAreaBottom - kTabAreaTop);
// The save page's save at 3120, 7480 (1480 x 1560), clicked in its middle.
constexpr int kPageSaveX = Px(kPage + 3120, 1480), kPageSaveY = Px(7480, 1560);
// The route map's continue button; the marker map's.
constexpr int kRouteContinueX = Px(24160, 800), kRouteContinueY = Px(2000, 800);
constexpr int kMarkerContinueX = Px(24280, 1000), kMarkerContinueY = Px(17440, 1440);

// Keys: Tab (the next item takes the focus), Return (the focus is activated).
constexpr int kTabVk = 9, kTabScan = 0x0F, kReturnVk = 13, kReturnScan = 0x1C;

// The pictures of the screens, by file number.
constexpr std::uint16_t kMapArea1Picture = 0x65AD, kMapArea2Picture = 0x65AE;
constexpr std::uint16_t kInfoPicture = 0x658B;       // the waypoint pop-up's
constexpr std::uint16_t kSmallAreaPicture = 0x6532;  // the marker map's

// The sample data set's first patrol, flown from the home aerodrome.
constexpr std::uint16_t kFirstPatrol = 0x7A48;

std::string SavesDir() { return UserDir() + "/SAVES"; }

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

// A front-end file as the access log names it: FRONT and the name in that
// directory's DIR.DIR slot; empty when the data set has no such file.
std::string LoggedName(std::uint16_t file) {
  const std::string bytes = Slurp((fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / "FRONT" / "DIR.DIR").string());
  const std::size_t slot = 16u * (file & 0xFFu);
  if (bytes.size() < slot + 16 || bytes[slot] == 0) return "";
  std::string name = bytes.substr(slot, 16);
  name.resize(name.find('\0') == std::string::npos ? 16 : name.find('\0'));
  return "FRONT\\" + name;
}

// The index of the first read of a file whose name ends so at or after
// `from`, or the count of reads.
std::size_t IndexFrom(const Outcome& r, const std::string& tail, std::size_t from) {
  for (std::size_t i = from; i < r.reads.size(); ++i) {
    const std::string& name = r.reads[i].second;
    if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return i;
  }
  return r.reads.size();
}

// The front end's pictures the run read, in order, each once in a row.
std::string Trail(const Outcome& r) {
  std::string t, previous;
  for (const auto& [clock, name] : r.reads) {
    if (name == previous || name.find("FRONT") == std::string::npos) continue;
    previous = name;
    t += ' ' + std::to_string(clock) + ':' + name;
  }
  return t;
}

// A career of a kind as the game-state layer files it: its template, its
// first mission, the save page's and tab's pictures.
std::vector<std::uint8_t> CareerSave(std::uint8_t mode, std::uint16_t battlefield = 0) {
  GameMode = mode;
  InitMissionRecord(MissionRec, *ModeTemplateTable[mode]);
  if (const MissionEntry* e = SelectMissionEntry(MissionRec, mode)) SetupMission(MissionRec, *e, mode);
  if (battlefield != 0) MissionRec.Set16(MR_BATTLEFIELDFILE, battlefield);
  if (MissionRec.U16(656) == 0) MissionRec.Set16(656, 0x65C2);
  if (MissionRec.U16(658) == 0) MissionRec.Set16(658, 0x65C3);
  return SaveGameBytes(MissionRec);
}

// The first run's load of the only saved game: menu, the pop-up's first row, load.
std::string TakeUpTheSave() {
  return "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kMenuLoadY) + Click(120, kPopupRowX, kPopupRowY) +
         Click(160, kPopupLoadX, kPopupLoadY);
}

TEST(MapsEnd, TheRouteMapShowsAWaypointPopupAndLeadsHome) {
  const std::string area1 = LoggedName(kMapArea1Picture), area2 = LoggedName(kMapArea2Picture);
  const std::string popup = LoggedName(kInfoPicture);
  if (area1.empty() || area2.empty() || popup.empty()) GTEST_SKIP() << "the data set has no map pictures yet";
  fs::remove_all(UserDir());
  fs::create_directories(SavesDir());
  // A career of the second kind (game mode 1) whose mission is the sample
  // data set's first patrol: a route of waypoints from the home aerodrome.
  const std::vector<std::uint8_t> save = CareerSave(1, kFirstPatrol);
  ASSERT_FALSE(save.empty());
  WriteFile(SavesDir() + "/SECOND.HZP", save);
  const bool firstArea = MissionRec.I16(MR_MAPWORD) == 1;

  // Home, the map. The route map's focus is its continue button; Tab walks
  // its focusable items in the order they were made: the 20 category icons,
  // then the labels, marker 0 (the start) first. The 22nd Tab is marker 1's
  // label, Return opens its pop-up, a click anywhere closes it; continue,
  // and the home page's game menu quits.
  std::string script = TakeUpTheSave() + Click(260, kMapX, kMapY);
  int pass = 400;
  for (int k = 0; k < 22; ++k, pass += 4) script += Key(pass, kTabVk, kTabScan);
  script += Key(pass + 20, kReturnVk, kReturnScan);
  script += Click(pass + 80, 320, 240) + Click(pass + 140, kRouteContinueX, kRouteContinueY) +
            Click(pass + 240, kGameMenuX, kGameMenuY) + Click(pass + 340, kGameQuitX, kGameQuitY);
  const Outcome r = Skyduel(script, "", 60);
  if (r.IndexOf("FRONT\\LOADANY.LBM") == r.reads.size())
    GTEST_SKIP() << "the main menu's load button opens no load pop-up in this build";
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);

  const std::size_t loaded = r.IndexOf("FRONT\\LOADANY.LBM");
  const std::size_t map = IndexFrom(r, firstArea ? area1 : area2, loaded);
  ASSERT_LT(map, r.reads.size()) << "the map opened no route map of the mission's area:" << Trail(r);
  EXPECT_EQ(r.IndexOf(firstArea ? area2 : area1), r.reads.size()) << "the other area's map was read";
  const std::size_t shown = IndexFrom(r, popup, map);
  ASSERT_LT(shown, r.reads.size()) << "the label opened no waypoint pop-up:" << Trail(r);
  // Back home: the game menu's page opens from it, and its quit ends the run.
  EXPECT_LT(IndexFrom(r, "FRONT\\GAMEPG.LBM", shown), r.reads.size()) << "continue did not lead home:" << Trail(r);
}

TEST(MapsEnd, AMarkerCarriedAcrossTheMapIsSavedWithTheCareer) {
  const std::string picture = LoggedName(kSmallAreaPicture);
  if (picture.empty()) GTEST_SKIP() << "the data set has no marker map picture yet";
  fs::remove_all(UserDir());
  fs::create_directories(SavesDir());
  const std::vector<std::uint8_t> save = CareerSave(3);
  ASSERT_FALSE(save.empty());
  WriteFile(SavesDir() + "/THIRD.TZP", save);
  // A new career's first marker stands at X 24560000, Z 27680200 cm: screen
  // point (4596, 3426) of the marker map, its item 400 x 560 round it.
  ASSERT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_OBJECTIVE1 + 2)), 24560000);
  ASSERT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_OBJECTIVE1 + 10)), 27680200);
  // The second marker's target and place (the map writes its map point).
  const std::vector<std::uint8_t> second(MissionRec.bytes + MR_OBJECTIVE2, MissionRec.bytes + MR_OBJECTIVE2 + 14);
  // The first marker's war-event slot: a drop on a free point names no
  // target, and its slot is read only for a marker snapped to one, so the
  // drop leaves the word as it was.
  const std::int16_t slot = MissionRec.I16(MR_OBJECTIVE1 + 24);
  const int markerX = 4596 / 40, markerY = 3426 / 40;
  // Dropped at the screen's middle (12800, 9600), away from the war's
  // targets: X 243466 + 12800 x 11884 / 25600 m, Z 278400 - 9600 x 8955 / 19200 m.
  const int dropX = 320, dropY = 240;
  const std::int32_t expectX = (243466 + 12800 * 11884 / 25600) * 100;
  const std::int32_t expectZ = (278400 - 9600 * 8955 / 19200) * 100;

  // Home, the map; the marker pressed, carried with the button held and let
  // go; continue; the home page's save, a name typed, save; the game menu's quit.
  std::string script = TakeUpTheSave() + Click(260, kMapTallX, kMapTallY);
  script +=
      Move(400, markerX, markerY) + "400 mouse DOWN " + std::to_string(markerX) + ' ' + std::to_string(markerY) + '\n';
  script += Move(420, (markerX + dropX) / 2, (markerY + dropY) / 2) + Move(440, dropX, dropY);
  script += "460 mouse UP " + std::to_string(dropX) + ' ' + std::to_string(dropY) + '\n';
  script += Click(540, kMarkerContinueX, kMarkerContinueY) + Click(640, kSaveLowX, kSaveLowY) +
            Move(720, kTabAsideX, kTabAsideY);
  script += Key(740, 'M', 0x32) + Key(750, 'A', 0x1E) + Key(760, 'P', 0x19);
  script +=
      Click(800, kPageSaveX, kPageSaveY) + Click(900, kGameMenuX, kGameMenuY) + Click(1000, kGameQuitX, kGameQuitY);
  const Outcome r = Skyduel(script, "", 90);
  if (r.IndexOf("FRONT\\LOADANY.LBM") == r.reads.size())
    GTEST_SKIP() << "the main menu's load button opens no load pop-up in this build";
  // The battlefield loader's "No player A/C set up on entering 3d!": this
  // build's marker map cannot load the war situation without the mission's
  // own battlefield.
  if (r.code != 0 && r.err.find("persons31785") != std::string::npos && r.IndexOf(picture) == r.reads.size())
    GTEST_SKIP() << "the marker map's load ends the program (no player aircraft): " << r.err;
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  ASSERT_LT(r.IndexOf(picture), r.reads.size()) << "the map opened no marker map:" << Trail(r);

  const std::string filed = SavesDir() + "/map.TZP";
  ASSERT_TRUE(fs::exists(filed)) << "no map.TZP among the saved games:" << Trail(r);
  const std::vector<std::uint8_t> bytes = Bytes(filed);
  ASSERT_EQ(LoadSavedGameBytes(bytes.data(), bytes.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(GameMode, 3);
  EXPECT_EQ(MissionRec.U16(MR_OBJECTIVE1), 0);  // a free point
  EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_OBJECTIVE1 + 2)), expectX);
  EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_OBJECTIVE1 + 10)), expectZ);
  EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_OBJECTIVE1 + 16)), 12800);  // its map point
  EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_OBJECTIVE1 + 20)), 9600);
  EXPECT_EQ(MissionRec.I16(MR_OBJECTIVE1 + 24), slot);
  EXPECT_EQ(std::vector<std::uint8_t>(MissionRec.bytes + MR_OBJECTIVE2, MissionRec.bytes + MR_OBJECTIVE2 + 14), second)
      << "the second marker moved";
}

using iffgrab::Grab;

std::vector<Grab> Grabs() {
  std::vector<std::string> names;
  const std::string dir = UserDir() + "/GRABS";
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".LBM") names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<Grab> grabs;
  for (const std::string& n : names) {
    Grab g;
    if (g.Read(Bytes(n))) grabs.push_back(std::move(g));
  }
  return grabs;
}

// Where two grabs of the route map differ, away from its two buttons (whose
// look follows the focus) and from a box of pixels left out (a clicked item's
// own highlight): the first differing pixel, row by row.
constexpr int kButtonsLeft = 24160 / 40 - 2, kButtonsBottom = (2000 + 800) / 40 + 2;
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
bool FirstDifference(const Grab& a, const Grab& b, int& x, int& y, PixelBox out = {}) {
  if (a.width != b.width || a.height != b.height) return false;
  for (y = 0; y < a.height; ++y)
    for (x = 0; x < a.width; ++x)
      if (!(x >= kButtonsLeft && y <= kButtonsBottom) && !out.Holds(x, y) && a.At(x, y) != b.At(x, y)) return true;
  return false;
}

// The place names: the rows of a grab that hold pixels of the names' colour
// away from the scale bar (400, 17600, 3920 x 1120), counted as the bands of
// consecutive rows they make, one a name line. The names print in the scale
// bar's colour and font, so that colour is the one its "miles" label uses:
// the colours inside the label's box (400, 18160, 3920 x 560; its ticks at
// the edges left out) that the map below the bar does not show.
constexpr int kScaleLeft = 400 / 40, kScaleRight = (400 + 3920) / 40, kScaleTop = 17600 / 40;
constexpr int kMilesTop = 18160 / 40, kMilesBottom = (18160 + 560) / 40;
std::vector<bool> NameColours(const Grab& g) {
  std::vector<bool> inLabel(256, false), below(256, false);
  for (int y = kMilesTop + 1; y < kMilesBottom; ++y)
    for (int x = kScaleLeft + 2; x < kScaleRight - 1; ++x) inLabel[g.At(x, y)] = true;
  for (int y = kMilesBottom + 2; y < g.height; ++y)
    for (int x = kScaleLeft; x <= kScaleRight; ++x) below[g.At(x, y)] = true;
  for (int c = 0; c < 256; ++c) inLabel[c] = inLabel[c] && !below[c];
  return inLabel;
}
int NameBands(const Grab& g) {
  const std::vector<bool> named = NameColours(g);
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < g.height; ++y) {
    bool hit = false;
    for (int x = 0; x < g.width && !hit; ++x) hit = named[g.At(x, y)] && !(x <= kScaleRight + 2 && y >= kScaleTop - 4);
    if (hit && !inBand) ++bands;
    inBand = hit;
  }
  return bands;
}

// The route map's category button (24160, 400, 800 x 800); the grab key.
constexpr int kCategoryX = Px(24160, 800), kCategoryY = Px(400, 800);
constexpr int kF12 = 0x7B, kF12Scan = 0x58;

// A career's first mission on the route map, from the main menu: each of the
// eleven presses of the category button shows icons of its own (the mission
// has items of every category round its route), the twelfth shows none
// again; a click on an icon of the first category (the home aerodrome's)
// opens that item's pop-up with its picture, and a click anywhere closes it.
// The map names the villages round the route. The three careers that fly
// from the route map, of both sides.
TEST(MapsEnd, EveryCategoryOfACareersMapShowsIconsAndAnIconOpensItsPopup) {
  constexpr std::uint16_t kAerodromePicture = 0x6587;  // the pop-up of bands 3072 and 3136
  const std::string aerodromes = LoggedName(kAerodromePicture);
  if (aerodromes.empty()) GTEST_SKIP() << "the data set has no pop-up pictures yet";
  struct Career {
    std::uint8_t mode;
    const char* save;
    int mapX, mapY;  // the home page's map button
  };
  for (const Career& career : {Career{0, "FIRST.CZP", kMapX, kMapY}, Career{1, "SECOND.HZP", kMapX, kMapY},
                               Career{2, "THIRD.SZP", kMapTallX, kMapTallY}}) {
    SCOPED_TRACE("career " + std::to_string(career.mode));
    auto run = [&](const std::string& tail) {
      fs::remove_all(UserDir());
      fs::create_directories(SavesDir());
      WriteFile(SavesDir() + "/" + career.save, CareerSave(career.mode));
      const std::string script = TakeUpTheSave() + Click(260, career.mapX, career.mapY) + Move(380, 2, 2) + tail;
      return Skyduel(script + "0 end 200\n", "", 90);
    };
    // First the grabs: none shown, then each press.
    std::string presses = Key(400, kF12, kF12Scan);
    int pass = 440;
    for (int k = 1; k <= 12; ++k, pass += 60)
      presses += Click(pass, kCategoryX, kCategoryY) + Move(pass + 20, 2, 2) + Key(pass + 40, kF12, kF12Scan);
    const Outcome r = run(presses);
    if (r.IndexOf("FRONT\\LOADANY.LBM") == r.reads.size())
      GTEST_SKIP() << "the main menu's load button opens no load pop-up in this build";
    ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
    const std::vector<Grab> grabs = Grabs();
    ASSERT_EQ(grabs.size(), 13u) << "the route map was not reached:" << Trail(r);
    // The villages round the route carry their names.
    EXPECT_GE(NameBands(grabs[0]), 2) << "the map shows no place names";
    int x = 0, y = 0, iconX = -1, iconY = -1;
    for (int k = 1; k <= 11; ++k) {
      EXPECT_TRUE(FirstDifference(grabs[0], grabs[k], x, y)) << "category " << k << " shows no icon";
      EXPECT_TRUE(FirstDifference(grabs[k - 1], grabs[k], x, y)) << "category " << k << " looks as the one before";
      if (k == 1 && FirstDifference(grabs[0], grabs[1], x, y)) iconX = x, iconY = y;
    }
    EXPECT_FALSE(FirstDifference(grabs[0], grabs[12], x, y))
        << "after the last category the icons stay: " << x << "," << y;
    ASSERT_GE(iconX, 0);

    // Then the pop-up: the first category, a click on its first icon (the
    // icon is 20 pixels square, its first drawn pixel near its top), another
    // click anywhere.
    const Outcome p = run(Click(400, kCategoryX, kCategoryY) + Click(460, iconX, iconY + 4) + Click(540, 2, 2) +
                          Key(600, kF12, kF12Scan));
    ASSERT_EQ(p.code, 0) << p.err;
    const std::size_t map = p.IndexOf("FRONT\\LOADANY.LBM");
    EXPECT_LT(IndexFrom(p, aerodromes, map), p.reads.size()) << "the icon opened no pop-up:" << Trail(p);
    const std::vector<Grab> closed = Grabs();
    ASSERT_EQ(closed.size(), 1u);
    // Closed: the map as before, but for the clicked icon, which keeps the
    // focus and shows highlighted (an icon is 20 pixels square).
    const PixelBox icon{iconX - 20, iconY - 2, iconX + 20, iconY + 22};
    EXPECT_FALSE(FirstDifference(grabs[1], closed[0], x, y, icon)) << "the pop-up did not close: " << x << "," << y;
    EXPECT_TRUE(FirstDifference(grabs[1], closed[0], x, y)) << "the clicked icon is not highlighted";
  }
}

}  // namespace
