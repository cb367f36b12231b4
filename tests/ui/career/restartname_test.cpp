// A career lost on its very first mission and flown again, headless from the
// main menu: the third kind chosen, its pilot named on the new-game tab and
// started; a dive into the ground ends the flight as a loss, so the report's
// continue opens "The mission must be flown again", whose continue sets the
// first mission up afresh on the new-game frame. That frame still offers the
// pilot's name; started again, the second flight ends by the exit key, its
// report names the pilot, and the game saved from the next mission's home
// frame holds the name and the own roster slot's pilot named by it.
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
#include "general/missions.h"
#include "general/recordio.h"
#include "general/savegame.h"
#include "ui/headlessrun.h"
#include "ui/frontscript.h"
#include "ui/iffgrab.h"

namespace {

using namespace headlessrun;
using namespace frontscript;

constexpr std::uint8_t kKind = 2;
constexpr char kPilot[] = "Lt. Test";

// The main menu's campaigns (its third button); the game kinds' next.
constexpr Spot kCampaigns{Px(6800, 12000), Px(400 + 2 * 1440, 1440)};
constexpr Spot kKindNext{Px(23800, 1400), Px(12680, 2320)};
// The next-mission continue; the home page of this kind: its save (the low
// one) and its game menu.
constexpr Spot kNextContinue{Px(kPage + 2760, 1800), Px(8920, 1480)};
constexpr Spot kHomeSave{Px(kPage + 360, 2200), Px(4440, 1720)};
constexpr Spot kHomeGameMenu{Px(kPage + 3000, 1440), Px(9120, 1280)};

// The keypad's nose down and roll left, held together for a steep spiral.
constexpr Vk kNoseDown{0x68, 0x48}, kRollLeft{0x64, 0x4B};

// The report frame's name line (17920, 16760, 7880 x 880).
constexpr Box kReportName{17920 / 40, 16760 / 40, 7880 / 40, 880 / 40};

// The same file as the access log names it.
std::string FrontName(std::uint16_t file) {
  const std::string name = FrontFile(file);
  return name.empty() ? name : "FRONT\\" + name;
}

bool ReadPicture(iffgrab::Grab& p, std::uint16_t file) {
  const std::string name = FrontFile(file);
  return !name.empty() && p.Read(Bytes(kFront / name));
}
// The pixels of a box of a grab unlike the picture drawn at (left, top)
// under them, and all the pixels the two share.
struct Compared {
  int differ = 0, all = 0;
};
Compared Compare(const iffgrab::Grab& grab, const iffgrab::Grab& under, const Box& b, int left = 0, int top = 0) {
  Compared c;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) {
      const int ux = x - left, uy = y - top;
      if (x < 0 || y < 0 || x >= grab.width || y >= grab.height || ux < 0 || uy < 0 || ux >= under.width ||
          uy >= under.height)
        continue;
      ++c.all;
      c.differ += grab.At(x, y) != under.At(ux, uy);
    }
  return c;
}

std::string Trail(const Outcome& r) { return r.Trail({"FRONT", ".smk", "\\bf", "SAVES", "FLIGHT.MAP"}); }

TEST(RestartName, ACareerLostOnItsFirstMissionIsFlownAgainUnderItsPilotsName) {
  fs::remove_all(UserDir());
  ASSERT_NE(ModeTemplateTable[kKind], nullptr);
  GameMode = kKind;
  InitMissionRecord(MissionRec, *ModeTemplateTable[kKind]);
  ASSERT_EQ(MissionRec.I16(MR_CAREERPOSITION), 0) << "the career does not start at its first mission";
  const MissionEntry* second = MissionEntryFor(kKind, 1, 0);
  ASSERT_NE(second, nullptr) << "the career has no second mission";
  const std::string reportPage = FrontName(MissionRec.U16(MR_PICTURE_REPORTPAGE));
  const std::string nextPage = FrontName(MissionRec.U16(MR_PICTURE_NEXTMISSIONPAGE));
  ASSERT_FALSE(reportPage.empty());
  ASSERT_FALSE(nextPage.empty());
  iffgrab::Grab frame, newGamePage;
  ASSERT_TRUE(ReadPicture(frame, MissionRec.U16(MR_PICTURE_NEWGAMEFRAME)));
  ASSERT_TRUE(ReadPicture(newGamePage, MissionRec.U16(MR_PICTURE_NEWGAMEPAGE)));

  // The menu's campaigns; next, next, accept; the name typed over the tab;
  // the first description, start.
  std::string s = "0 end 0\n" + Click(5, 100, 100) + At(60, kCampaigns) + At(140, kKindNext) + At(200, kKindNext) +
                  At(260, kKindAccept) + At(360, kName) + Move(460, kNameTab);
  const int typed = Type(s, 480, kPilot);
  s += At(typed + 40, kFirstDescription) + At(typed + 200, kStart);
  // In the flight the nose down and a roll held until the report shows; its
  // continue, and the next-mission frame's.
  s += WaitFor(770, "FLIGHT.MAP") + Hold(771, kNoseDown, true) + Hold(771, kRollLeft, true);
  s += WaitFor(780, reportPage) + Hold(781, kNoseDown, false) + Hold(781, kRollLeft, false);
  s += At(900, kReportContinue) + WaitFor(910, nextPage) + At(1000, kNextContinue);
  // The new-game frame grabbed; the first description and start again, the
  // movie clicked away, the exit key; the report grabbed, its continue.
  s += Move(1010, {2, 2}) + Press(1080, kGrab) + At(1100, kFirstDescription) + At(1260, kStart);
  s += At(1400, kMovie) + At(1440, kMovie) + Move(1450, {2, 2}) + Press(2000, kEsc);
  s += Press(2200, kGrab) + At(2260, kReportContinue);
  // The next mission's home frame: saved as "next", then save-and-quit.
  s += At(2700, kHomeSave) + Move(2780, kSaveTabAside);
  const int named = Type(s, 2800, "next");
  s += At(named + 40, kSavePageSave) + At(named + 140, kHomeGameMenu) + At(named + 240, kGameMenuQuit);
  const Outcome r = Skyduel(s, "", 120);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);

  // The first flight ended as a loss: the report, then the next-mission page.
  const std::size_t flight = r.IndexOf("KEYS\\FLIGHT.MAP");
  ASSERT_LT(flight, r.reads.size()) << "no flight:" << Trail(r);
  std::size_t report = flight;
  while (report < r.reads.size() && r.reads[report].second.find(reportPage) == std::string::npos) ++report;
  ASSERT_LT(report, r.reads.size()) << "no report after the flight:" << Trail(r);
  EXPECT_GT(r.IndexOf(nextPage), report) << "the loss did not offer the mission again:" << Trail(r);

  const std::vector<iffgrab::Grab> grabs = Grabs();
  ASSERT_EQ(grabs.size(), 2u) << "the grab key wrote " << grabs.size() << " grabs:" << Trail(r);
  {
    SCOPED_TRACE("the mission set up again on the new-game frame");
    const Box page{kNewGamePage / 40, 0, newGamePage.width, newGamePage.height};
    const Compared c = Compare(grabs[0], newGamePage, page, page.x, page.y);
    ASSERT_GT(c.all, 0);
    EXPECT_LT(c.differ * 10, c.all) << "the new-game page does not show";
  }
  {
    SCOPED_TRACE("the second flight's report");
    const Compared c = Compare(grabs[1], frame, kReportName);
    EXPECT_GT(c.differ, 40) << "the report's name line is blank";
  }

  // The saved game: the career one mission on, under the pilot's name, and
  // its own roster slot's pilot named by the record's name text, as the
  // file holds them.
  const std::vector<std::uint8_t> saved = Bytes(fs::path(UserDir()) / "SAVES" / "next.SZP");
  ASSERT_FALSE(saved.empty()) << "no next.SZP among the saved games:" << Trail(r);
  ASSERT_EQ(saved[0], kKind);
  const std::size_t body = 1 + SAVEGAME_HEADER_SIZE + 4;
  ASSERT_GE(saved.size(), body + SAVED_RECORD_BYTES);
  MissionRecord filed{};
  std::memcpy(filed.bytes + MR_SAVEDFROM, saved.data() + body, SAVED_RECORD_BYTES);
  EXPECT_EQ(filed.I16(MR_CAREERPOSITION), 1) << "the career did not go on to its second mission";
  const char* name = reinterpret_cast<const char*>(filed.bytes + MR_PLAYERNAME);
  EXPECT_EQ(std::string(name, strnlen(name, MR_PLAYERNAME_SIZE)), kPilot);
  const std::uint16_t nameText = filed.U16(MR_PLAYERNAMEREF);
  EXPECT_NE(nameText, 0) << "the record holds no name text";
  const int own = filed.I16(MR_PLAYERPILOT);
  ASSERT_TRUE(own >= 0 && own < ROSTER_PILOTS) << own;
  EXPECT_EQ(Get16At(filed.Pilot(MR_ROSTER, own), PR_NAME), nameText) << "the own slot's pilot is not the player";
  // And the file is one the game takes up again.
  EXPECT_EQ(LoadSavedGameBytes(saved.data(), saved.size(), MissionRec), LoadResult::Loaded);
}

}  // namespace
