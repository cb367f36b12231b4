// The squadron between flights as a player meets it, headless: a career at
// the third rank, taken up from a saved game, goes from its home page to the
// squadron page and the flight set-up, where the second flight's formation
// steps on; the roster swaps a pilot of the first flight with one of the
// reserve; back on the flight set-up the changes are accepted. The squadron
// page then opens the markings screen, where the player's first paint row
// steps up and is kept with a yes. The saved game written afterwards from the
// home frame holds the swapped pilots, the new formation and the new paint.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
#include "ui/headlessrun.h"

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
// page: squadron, save and game menu.
constexpr int kPage = 20680;
constexpr int kHomeSquadronX = Px(kPage + 2920, 1480), kHomeSquadronY = Px(4560, 1920);
constexpr int kHomeSaveX = kPage / 40 + 36, kHomeSaveY = 188;
constexpr int kHomeGameMenuX = kPage / 40 + 93, kHomeGameMenuY = 244;
// The squadron page: markings and flight set-up.
constexpr int kMarkingsX = Px(kPage + 480, 1320), kMarkingsY = Px(6520, 1600);
constexpr int kFlightSetupX = Px(kPage + 2840, 1480), kFlightSetupY = Px(6440, 1760);
// The save page's save, the save tab's pointer area beside its rows, the
// game menu page's save-and-quit.
constexpr int kPageSaveX = kPage / 40 + 96, kPageSaveY = 206;
constexpr int kTabAsideX = 148 + 300, kTabAsideY = 169 + 100;
constexpr int kGameQuitX = kPage / 40 + 90, kGameQuitY = 172;

// The flight set-up: accept and the roster button.
constexpr int kAcceptX = Px(24040, 1440), kAcceptY = Px(7560, 1480);
constexpr int kRosterX = Px(23000, 1480), kRosterY = Px(3280, 2000);

// The roster: block b's slots at (X_b + 1120, Y_b + 1120 r), 6760 x 1600,
// each overlapping the next; a point 800 below a slot's top is in that slot
// only. Its exit button.
constexpr int kRows = 6;
constexpr int kBlockX[4] = {240, 13800, 240, 13800};
constexpr int kBlockY[4] = {2800, 2800, 12440, 12440};
constexpr int SlotX(int slot) { return (kBlockX[slot / kRows] + 1120 + 3380) / 40; }
constexpr int SlotY(int slot) { return (kBlockY[slot / kRows] + 1120 * (slot % kRows) + 800) / 40; }
constexpr int kExitX = Px(23880, 1360), kExitY = Px(7520, 1480);

// The markings screen: row 1's up button, OK.
constexpr int kRowOneUpX = Px(24600, 600), kRowOneUpY = Px(6560, 640);
constexpr int kOkX = Px(23800, 1360), kOkY = Px(2520, 1480);
// The question box (13520, 0, 12080 x 5520) and its yes button, at
// (10200, 1960) in the box.
constexpr int kYesX = Px(13520 + 10200, 1360), kYesY = Px(1960, 1480);
// The mission record's word naming the markings screen's picture, and the
// data set's picture of the first career's.
constexpr int kMarkingsPictureWord = 680;
constexpr std::uint16_t kMarkingsPicture = 0x6524;

// Keys: Tab (the next item takes the focus), Return (the focus is activated).
constexpr int kTabVk = 9, kTabScan = 0x0F, kReturnVk = 13, kReturnScan = 0x1C;

// The pilots swapped: the first flight's second pilot and the reserve's third.
constexpr int kFlightPilot = 1, kReservePilot = 3 * kRows + 2;
// The flight whose formation steps on.
constexpr int kFlight = 1;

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

// The front end's pictures and the saved games the run read, in order:
// where a run stopped.
std::string Trail(const Outcome& r) {
  std::string t, previous;
  for (const auto& [clock, name] : r.reads) {
    if (name == previous || (name.find("FRONT") == std::string::npos && name.find("PREFS") == std::string::npos &&
                             name.find("SAVES") == std::string::npos))
      continue;
    previous = name;
    t += ' ' + std::to_string(clock) + ':' + name;
  }
  return t;
}

// A career of the first kind (game mode 0, ".CZP") at the given rank as the
// game-state layer files it: its template, its first mission, the save
// page's and tab's pictures.
std::vector<std::uint8_t> CareerSave(std::uint8_t rank) {
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  if (const MissionEntry* e = SelectMissionEntry(MissionRec, 0)) SetupMission(MissionRec, *e, 0);
  if (MissionRec.U16(MR_PICTURE_SAVEPAGE) == 0) MissionRec.Set16(MR_PICTURE_SAVEPAGE, 0x65C2);
  if (MissionRec.U16(MR_PICTURE_SAVETAB) == 0) MissionRec.Set16(MR_PICTURE_SAVETAB, 0x65C3);
  MissionRec.bytes[MR_CAREERPROGRESS] = rank;
  // The first career's markings picture, where its template names none.
  if (MissionRec.U16(kMarkingsPictureWord) == 0) MissionRec.Set16(kMarkingsPictureWord, kMarkingsPicture);
  return SaveGameBytes(MissionRec);
}

// A paint choice stepped up: 7 wraps to 0.
std::uint8_t PaintUp(std::uint8_t v) { return v == 7 ? 0 : static_cast<std::uint8_t>(v + 1); }
// A flight's formation type stepped on: 8 or more wraps to 0.
std::int16_t FormationOn(std::int16_t v) { return v + 1 >= 8 ? 0 : static_cast<std::int16_t>(v + 1); }

// The record offsets at which two records' bytes differ, as text (at most a few).
std::string Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int base) {
  std::string t;
  int shown = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()) && shown < 12; ++i)
    if (a[i] != b[i]) {
      t += ' ' + std::to_string(base + static_cast<int>(i)) + ':' + std::to_string(a[i]) + '/' + std::to_string(b[i]);
      ++shown;
    }
  return t;
}

TEST(SquadronEnd, ASwapAFormationAndAPaintChangeMadeOnTheSquadronsScreensAreSavedWithTheCareer) {
  fs::remove_all(UserDir());
  fs::create_directories(SavesDir());
  const std::vector<std::uint8_t> first = CareerSave(3);
  ASSERT_FALSE(first.empty());
  WriteFile(SavesDir() + "/RANK3.CZP", first);

  // What the run is to make of it: the record as a load of the file gives
  // it, the two pilots exchanged in the squadron, the second flight's next
  // formation, the player's first paint row (pilot byte 14) one up; the
  // working copies as the accepts leave them, equal to the saved ones.
  ASSERT_EQ(LoadSavedGameBytes(first.data(), first.size(), MissionRec), LoadResult::Loaded);
  ASSERT_EQ(UsableRosterRows(MissionRec.I16(MR_SAVEDFLIGHTBLOCK + FB_ROWS)), kRows);
  ASSERT_NE(std::memcmp(MissionRec.Pilot(MR_ROSTER, kFlightPilot), MissionRec.Pilot(MR_ROSTER, kReservePilot),
                        PILOTRECORD_SIZE),
            0)
      << "the pilots to swap are alike";
  const int player = MissionRec.I16(MR_PLAYERPILOT);
  ASSERT_GE(player, 0);
  ASSERT_LT(player, ROSTER_PILOTS);
  {
    std::uint8_t aside[PILOTRECORD_SIZE];
    std::memcpy(aside, MissionRec.Pilot(MR_ROSTER, kFlightPilot), PILOTRECORD_SIZE);
    std::memcpy(MissionRec.Pilot(MR_ROSTER, kFlightPilot), MissionRec.Pilot(MR_ROSTER, kReservePilot),
                PILOTRECORD_SIZE);
    std::memcpy(MissionRec.Pilot(MR_ROSTER, kReservePilot), aside, PILOTRECORD_SIZE);
  }
  const int formation = MR_SAVEDFLIGHTBLOCK + FB_FORMATIONS + 2 * kFlight;
  MissionRec.Set16(formation, FormationOn(MissionRec.I16(formation)));
  std::uint8_t* paint = MissionRec.Pilot(MR_ROSTER, player) + PR_PAINT;
  ASSERT_LE(paint[0], 7) << "the player's paint is out of range";
  paint[0] = PaintUp(paint[0]);
  std::memcpy(MissionRec.bytes + MR_WORKROSTER, MissionRec.bytes + MR_ROSTER, PILOTRECORD_SIZE * ROSTER_PILOTS);
  std::memcpy(MissionRec.bytes + MR_WORKFLIGHTBLOCK, MissionRec.bytes + MR_SAVEDFLIGHTBLOCK, FLIGHTBLOCK_RUN);
  const std::vector<std::uint8_t> expected = SaveGameBytes(MissionRec);

  // Menu, the pop-up's first row, load. Home: squadron, flight set-up; the
  // pointer onto the roster button, the focus at start, so that the focus
  // is there whatever the squadron page's click left under the pointer; Tab
  // walks the focusable items in the order they were made: wounded, killed,
  // the first flight's next and previous arrows, the second flight's next
  // arrow, which Return steps on. The roster: a slot marked, the other one
  // swapped with it; exit; accept.
  std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kMenuLoadY) +
                       Click(120, kPopupRowX, kPopupRowY) + Click(160, kPopupLoadX, kPopupLoadY);
  script += Click(260, kHomeSquadronX, kHomeSquadronY) + Click(360, kFlightSetupX, kFlightSetupY);
  script += Move(440, kRosterX, kRosterY);
  int pass = 460;
  for (int k = 0; k < 5; ++k, pass += 6) script += Key(pass, kTabVk, kTabScan);
  script += Key(pass + 10, kReturnVk, kReturnScan);
  script += Click(pass + 60, kRosterX, kRosterY);
  script += Click(pass + 140, SlotX(kFlightPilot), SlotY(kFlightPilot)) +
            Click(pass + 180, SlotX(kReservePilot), SlotY(kReservePilot));
  script += Click(pass + 240, kExitX, kExitY) + Click(pass + 320, kAcceptX, kAcceptY);
  // Home again: squadron, markings; row 1 up, OK, yes.
  pass += 420;
  script += Click(pass, kHomeSquadronX, kHomeSquadronY) + Click(pass + 100, kMarkingsX, kMarkingsY);
  script += Click(pass + 220, kRowOneUpX, kRowOneUpY) + Click(pass + 280, kOkX, kOkY);
  // The question's yes.
  script += Click(pass + 320, kYesX, kYesY);
  // Home again: save, "squad" typed on the tab, save; the game menu's quit.
  pass += 460;
  script += Click(pass, kHomeSaveX, kHomeSaveY) + Move(pass + 80, kTabAsideX, kTabAsideY);
  pass += 100;
  for (const auto& [vk, scan] : {std::pair{'S', 0x1F}, {'Q', 0x10}, {'U', 0x16}, {'A', 0x1E}, {'D', 0x20}}) {
    script += Key(pass, vk, scan);
    pass += 10;
  }
  script += Click(pass + 40, kPageSaveX, kPageSaveY) + Click(pass + 140, kHomeGameMenuX, kHomeGameMenuY) +
            Click(pass + 240, kGameQuitX, kGameQuitY);
  const Outcome r = Skyduel(script, "", 120);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);

  const std::string filed = SavesDir() + "/squad.CZP";
  ASSERT_TRUE(fs::exists(filed)) << "no squad.CZP among the saved games; read:" << Trail(r);
  const std::vector<std::uint8_t> bytes = Bytes(filed);
  ASSERT_EQ(LoadSavedGameBytes(expected.data(), expected.size(), MissionRec), LoadResult::Loaded);
  const MissionRecord want = MissionRec;
  ASSERT_EQ(LoadSavedGameBytes(bytes.data(), bytes.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(GameMode, 0);
  // Field by field first, so that a fault says what went missing.
  auto wantPilot = [&](int slot) { return want.bytes + MR_ROSTER + PILOTRECORD_SIZE * slot; };
  for (const int slot : {kFlightPilot, kReservePilot})
    EXPECT_EQ(std::memcmp(MissionRec.Pilot(MR_ROSTER, slot), wantPilot(slot), PR_PAINT), 0)
        << "squadron pilot " << slot << " is not the one swapped there";
  EXPECT_EQ(MissionRec.I16(formation), want.I16(formation)) << "the second flight's formation";
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(MissionRec.Pilot(MR_ROSTER, player)[PR_PAINT + k], wantPilot(player)[PR_PAINT + k])
        << "the player's paint row " << k + 1;
  // Then the whole record: nothing else changed.
  std::vector<std::uint8_t> got(MissionRec.bytes + MR_SAVEDFROM, MissionRec.bytes + MISSIONRECORD_SIZE);
  std::vector<std::uint8_t> wanted(want.bytes + MR_SAVEDFROM, want.bytes + MISSIONRECORD_SIZE);
  EXPECT_TRUE(got == wanted) << "differs at (offset:saved/expected)" << Differences(got, wanted, MR_SAVEDFROM);
  // The first file is as it was.
  EXPECT_EQ(Bytes(SavesDir() + "/RANK3.CZP"), first);
}

}  // namespace
