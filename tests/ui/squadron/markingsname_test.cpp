// The markings screen's question on leaving a changed pilot, as a player
// meets it, headless from the main menu: a career of the first kind started
// with a name typed or with none, its first mission left by the exit key and
// the game saved from the next mission's home frame. The saved career is
// raised to the rank from which the squadron page opens the markings screen,
// taken up from the main menu's load pop-up, and on the markings screen the
// player's first paint row steps up before the next pilot is asked for. The
// question over the screen names whose markings changed: no word of it is
// missing, which shows as a blank of two spaces' width on its lines.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "ui/headlessrun.h"
#include "ui/frontscript.h"
#include "ui/iffgrab.h"

namespace {

using namespace headlessrun;
using namespace frontscript;

// The main menu's careers.
constexpr Spot kCareers{Px(6800, 12000), Px(400 + 2 * 1440, 1440)};
// The first kind's home page: its squadron, save and game menu; the
// squadron page's markings.
constexpr Spot kHomeSquadron{Px(kPage + 2920, 1480), Px(4560, 1920)};
constexpr Spot kHomeSave{kPage / 40 + 36, 188};
constexpr Spot kHomeGameMenu{kPage / 40 + 93, 244};
constexpr Spot kSquadronMarkings{Px(kPage + 480, 1320), Px(6520, 1600)};
// The main menu's load, the pop-up's first row and its load.
constexpr Spot kMenuLoad{300, 136}, kPopupRow{157 + 170, 6 + 70 + 9}, kPopupLoad{157 + 297 + 18, 6 + 15 + 19};
// The markings screen: row 1's up button and the next pilot.
constexpr Spot kRowOneUp{Px(24600, 600), Px(6560, 640)};
constexpr Spot kNextPilot{Px(19640, 440), Px(3360, 920)};
// The question box at (13520, 0): its text, left of its yes and no buttons
// (at 10200 in the box).
constexpr int kBoxX = 13520 / 40;
constexpr Box kQuestionText{kBoxX, 0, 10000 / 40, 1800 / 40};

// The rank from which the squadron page opens the markings screen.
constexpr std::uint8_t kMarkingsRank = 3;

// The printed lines of a box of the grab, over the picture drawn at (left,
// top): for each run of rows with ink, the blanks between its inked columns,
// in pixels from left to right.
std::vector<std::vector<int>> Blanks(const iffgrab::Grab& grab, const iffgrab::Grab& under, const Box& b, int left,
                                     int top) {
  auto inked = [&](int x, int y) {
    const int ux = x - left, uy = y - top;
    return x < grab.width && y < grab.height && ux >= 0 && uy >= 0 && ux < under.width && uy < under.height &&
           grab.At(x, y) != under.At(ux, uy);
  };
  auto rowInked = [&](int y) {
    for (int x = b.x; x < b.x + b.w; ++x)
      if (inked(x, y)) return true;
    return false;
  };
  std::vector<std::vector<int>> lines;
  for (int y = b.y; y < b.y + b.h;) {
    if (!rowInked(y)) {
      ++y;
      continue;
    }
    const int first = y;
    while (y < b.y + b.h && rowInked(y)) ++y;
    std::vector<int> blanks;
    int blank = 0;
    bool begun = false;
    for (int x = b.x; x < b.x + b.w; ++x) {
      bool column = false;
      for (int r = first; r < y && !column; ++r) column = inked(x, r);
      if (!column) {
        ++blank;
        continue;
      }
      if (begun && blank > 0) blanks.push_back(blank);
      begun = true;
      blank = 0;
    }
    lines.push_back(blanks);
  }
  return lines;
}

std::string Trail(const Outcome& r) { return r.Trail({"FRONT", "SAVES", "FLIGHT.MAP"}); }

TEST(MarkingsName, TheQuestionOnLeavingAChangedPilotMissesNoWord) {
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  const std::string reportPage = FrontFile(MissionRec.U16(MR_PICTURE_REPORTPAGE));
  const std::string markings = FrontFile(MissionRec.U16(MR_PICTURE_MARKINGS));
  const std::string boxName = FrontFile(25970);
  ASSERT_FALSE(reportPage.empty());
  ASSERT_FALSE(markings.empty());
  iffgrab::Grab box;
  ASSERT_TRUE(box.Read(Bytes(kFront / boxName)));

  for (const char* typed : {"Lt. Test", ""}) {
    SCOPED_TRACE(std::string("the name typed: \"") + typed + '"');
    fs::remove_all(UserDir());
    // The career started, its first flight left at once, saved as "first".
    std::string s = "0 end 0\n" + Click(5, 100, 100) + At(60, kCareers) + At(140, kKindAccept);
    int pass = 240;
    if (*typed != 0) {
      s += At(pass, kName) + Move(pass + 100, kNameTab);
      pass = Type(s, pass + 120, typed);
    }
    s += At(pass + 40, kFirstDescription) + At(pass + 200, kStart);
    s += WaitFor(pass + 300, "FLIGHT.MAP") + At(pass + 301, kMovie) + Press(pass + 400, kEsc);
    s += WaitFor(pass + 410, reportPage) + At(pass + 560, kReportContinue);
    s += At(pass + 900, kHomeSave) + Move(pass + 980, kSaveTabAside);
    const int named = Type(s, pass + 1000, "first");
    s += At(named + 40, kSavePageSave) + At(named + 140, kHomeGameMenu) + At(named + 240, kGameMenuQuit);
    const Outcome started = Skyduel(s, "", 120);
    ASSERT_EQ(started.code, 0) << started.err << "\nread:" << Trail(started);

    // The saved career at the markings' rank.
    const fs::path file = fs::path(UserDir()) / "SAVES" / "first.CZP";
    std::vector<std::uint8_t> saved = Bytes(file);
    const std::size_t body = 1 + SAVEGAME_HEADER_SIZE + 4;
    ASSERT_GE(saved.size(), body + SAVED_RECORD_BYTES) << "no first.CZP:" << Trail(started);
    saved[body + MR_CAREERPROGRESS - MR_SAVEDFROM] = kMarkingsRank;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));

    // Taken up, the markings screen opened from the squadron page, row 1
    // stepped up, the next pilot asked for; the question grabbed.
    // The run closes by itself once the script is over.
    std::string t = Click(5, 100, 100) + At(60, kMenuLoad) + At(160, kPopupRow) + At(220, kPopupLoad);
    t += At(500, kHomeSquadron) + At(700, kSquadronMarkings) + WaitFor(710, markings);
    t += At(900, kRowOneUp) + At(1000, kNextPilot) + WaitFor(1010, boxName) + Move(1020, {2, 2});
    t += Press(1100, kGrab);
    const Outcome asked = Skyduel(t, "", 60);
    const std::vector<iffgrab::Grab> grabs = Grabs();
    ASSERT_EQ(grabs.size(), 1u) << asked.err << "\nread:" << Trail(asked);

    const std::vector<std::vector<int>> lines = Blanks(grabs[0], box, kQuestionText, kBoxX, 0);
    ASSERT_FALSE(lines.empty()) << "no question over the screen";
    // A word's blank is the commonest blank of three pixels or more.
    std::map<int, int> count;
    for (const auto& l : lines)
      for (int b : l)
        if (b >= 3) ++count[b];
    ASSERT_FALSE(count.empty()) << "the question has one word";
    const int word = std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) {
                       return a.second < b.second;
                     })->first;
    for (std::size_t i = 0; i < lines.size(); ++i)
      for (int b : lines[i])
        EXPECT_LT(b, 2 * word - 1) << "a blank of " << b << " pixels (a word's is " << word << ") on line " << i + 1;
  }
}

}  // namespace
