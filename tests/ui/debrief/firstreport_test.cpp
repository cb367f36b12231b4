// A career's first mission left at once, headless from the main menu: the
// first kind chosen, its pilot named and started, the exit key pressed as
// soon as the flight is up. The pilot fought nobody, so the combat report
// gives him no victories, in this patrol or in all, and the game saved from
// the next mission's home frame files none for his roster slot.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/recordio.h"
#include "general/savegame.h"
#include "ui/headlessrun.h"
#include "ui/frontscript.h"
#include "ui/iffgrab.h"

namespace {

using namespace headlessrun;
using namespace frontscript;

constexpr std::uint8_t kKind = 0;
constexpr char kPilot[] = "Lt. Test";

// The main menu's careers (its third button).
constexpr Spot kCareers{Px(6800, 12000), Px(400 + 2 * 1440, 1440)};
// The first kind's home page: its save and game menu.
constexpr Spot kHomeSave{kPage / 40 + 36, 188};
constexpr Spot kHomeGameMenu{kPage / 40 + 93, 244};

// The report frame's two count lines, in pixels: this patrol's kills above,
// the victories in all below (18400, 17680 and 18400, 18240; 6400 x 560).
constexpr Box kMissionKills{18400 / 40, 17680 / 40, 6400 / 40, 560 / 40};
constexpr Box kTotalKills{18400 / 40, 18240 / 40, 6400 / 40, 560 / 40};

// The last character printed on a line: the pixels of the grab unlike the
// picture under them, from the rightmost inked column back to the first
// column without ink, as offsets from that rightmost column and the box's
// top. Two lines printed alike that end in the same character give the same
// set.
using Glyph = std::set<std::pair<int, int>>;
Glyph LastGlyph(const iffgrab::Grab& grab, const iffgrab::Grab& under, const Box& b) {
  auto inked = [&](int x, int y) {
    return x < grab.width && y < grab.height && x < under.width && y < under.height && grab.At(x, y) != under.At(x, y);
  };
  auto columnInked = [&](int x) {
    for (int y = b.y; y < b.y + b.h; ++y)
      if (inked(x, y)) return true;
    return false;
  };
  int right = b.x + b.w - 1;
  while (right >= b.x && !columnInked(right)) --right;
  Glyph g;
  for (int x = right; x >= b.x && columnInked(x); --x)
    for (int y = b.y; y < b.y + b.h; ++y)
      if (inked(x, y)) g.emplace(right - x, y - b.y);
  return g;
}

std::string Trail(const Outcome& r) { return r.Trail({"FRONT", ".smk", "\\bf", "SAVES", "FLIGHT.MAP"}); }

TEST(FirstReport, AFirstMissionLeftAtOnceGivesThePilotNoVictories) {
  fs::remove_all(UserDir());
  ASSERT_NE(ModeTemplateTable[kKind], nullptr);
  GameMode = kKind;
  InitMissionRecord(MissionRec, *ModeTemplateTable[kKind]);
  const std::string reportPage = FrontFile(MissionRec.U16(MR_PICTURE_REPORTPAGE));
  ASSERT_FALSE(reportPage.empty());
  iffgrab::Grab frame;
  ASSERT_TRUE(frame.Read(Bytes(kFront / FrontFile(MissionRec.U16(MR_PICTURE_NEWGAMEFRAME)))));

  // The menu's careers, the first kind accepted, the name typed, the first
  // description and start; the movie clicked away and the exit key at once.
  std::string s =
      "0 end 0\n" + Click(5, 100, 100) + At(60, kCareers) + At(140, kKindAccept) + At(240, kName) + Move(340, kNameTab);
  const int typed = Type(s, 360, kPilot);
  s += At(typed + 40, kFirstDescription) + At(typed + 200, kStart);
  s += WaitFor(typed + 300, "FLIGHT.MAP") + At(typed + 301, kMovie) + Press(typed + 400, kEsc);
  // The report grabbed, its continue; the home frame's save as "first", then
  // save-and-quit.
  s += WaitFor(typed + 410, reportPage) + Move(typed + 420, {2, 2}) + Press(typed + 500, kGrab);
  s += At(typed + 560, kReportContinue);
  const int home = typed + 900;
  s += At(home, kHomeSave) + Move(home + 80, kSaveTabAside);
  const int named = Type(s, home + 100, "first");
  s += At(named + 40, kSavePageSave) + At(named + 140, kHomeGameMenu) + At(named + 240, kGameMenuQuit);
  const Outcome r = Skyduel(s, "", 120);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  ASSERT_LT(r.IndexOf("KEYS\\FLIGHT.MAP"), r.reads.size()) << "no flight:" << Trail(r);

  const std::vector<iffgrab::Grab> grabs = Grabs();
  ASSERT_EQ(grabs.size(), 1u) << "the grab key wrote " << grabs.size() << " grabs:" << Trail(r);
  {
    SCOPED_TRACE("the combat report's counts");
    const Glyph patrol = LastGlyph(grabs[0], frame, kMissionKills);
    const Glyph all = LastGlyph(grabs[0], frame, kTotalKills);
    ASSERT_GT(patrol.size(), 4u) << "the patrol's line is blank";
    ASSERT_GT(all.size(), 4u) << "the victories line is blank";
    // "This patrol: 0" and "Victories: 0" end in the same figure.
    EXPECT_EQ(all, patrol) << "the victories in all are not the 0 of this patrol";
  }

  // The saved game: one mission on, the pilot's own slot with no victories.
  const std::vector<std::uint8_t> saved = Bytes(fs::path(UserDir()) / "SAVES" / "first.CZP");
  ASSERT_FALSE(saved.empty()) << "no first.CZP among the saved games:" << Trail(r);
  ASSERT_EQ(saved[0], kKind);
  const std::size_t body = 1 + SAVEGAME_HEADER_SIZE + 4;
  ASSERT_GE(saved.size(), body + SAVED_RECORD_BYTES);
  MissionRecord filed{};
  std::memcpy(filed.bytes + MR_SAVEDFROM, saved.data() + body, SAVED_RECORD_BYTES);
  EXPECT_EQ(filed.I16(MR_CAREERPOSITION), 1) << "the career did not go on to its second mission";
  const int own = filed.I16(MR_PLAYERPILOT);
  ASSERT_TRUE(own >= 0 && own < ROSTER_PILOTS) << own;
  EXPECT_EQ(static_cast<std::int16_t>(Get16At(filed.Pilot(MR_ROSTER, own), PR_KILLS)), 0)
      << "the pilot who fought nobody is filed with victories";
}

}  // namespace
