// Saved games as the pages use them: the input is a whole saved-game file,
// taken up as the load buttons take it up (with the check the load screens
// register and the sample data set's campaigns), and a game that is taken up
// is shown: the home frame, then each page and tab of the frame in turn,
// drawn through the shell's hooks. A refusal at the load is a correct end; a
// game that was taken up must never end the program on a page.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzui.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/savegame.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/missions/campaign.h"
#include "ui/career/homeframe.h"
#include "ui/missions/missionfiles.h"
#include "ui/saves/loadpage.h"
#include "ui/saves/savepage.h"

namespace {

// The frame's own pages and the saved-game pages, each a page that stays in
// the frame.
constexpr std::uint8_t kFlows[] = {FLOW_SQUADRON,         FLOW_NEWS,         FLOW_GAME_MENU, FLOW_SAVE, FLOW_LOAD,
                                   FLOW_MISSION_CATEGORY, FLOW_MISSION_LIST, FLOW_HOME};

void Finding(const char* what, const char* text) {
  std::fprintf(stderr, "savedpages fuzz: %s: %s\n", what, text);
  std::abort();
}

// Root screens the frame may ask for are not opened: the pages are the test.
void NoRootScreens() {
  HomeFrameBuilders& table = HomeFrameBuilderTable();
  table.missionFileSheet = nullptr;
  table.gameKindSheet = nullptr;
  table.interludeSheet = nullptr;
  table.routeMapSheet = nullptr;
  table.markerMapSheet = nullptr;
  table.markingsSheet = nullptr;
  table.flightSetupSheet = nullptr;
  table.preferencesDialog = nullptr;
  table.deviceSheet = nullptr;
  table.controlsSheet = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    fuzz::LinkSampleData({}, {}, "");
    return true;
  }();
  (void)once;
  bool loaded = false;
  try {
    if (!fuzz::StartScreens()) Finding("the sample data set did not start", "");
    RegisterLoadScreens();
    RegisterSaveScreens();
    RegisterCampaignScreens();
    NoRootScreens();
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    ClearDeadWorld(DeadWorld);
    // As the load buttons take a game up.
    loaded = LoadSavedGameBytes(data, size, MissionRec) == LoadResult::Loaded;
    if (loaded) {
      if (GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9)
        LoadCampaignMissionAt(MissionRec.I16(MR_CAREERPOSITION));
      LaunchSheet(nullptr, MakeHomeFrame);
      fuzz::Frames(4);
      for (std::uint8_t flow : kFlows) {
        auto* frame = dynamic_cast<HomeFrame*>(Launch.root);
        // SKYDUEL_FUZZ_VERBOSE=1 tells how far an input got (for making seeds).
        if (std::getenv("SKYDUEL_FUZZ_VERBOSE") != nullptr)
          std::fprintf(stderr, "savedpages: mode %d, flow %d, frame %d\n", GameMode, flow,
                       frame != nullptr && frame->page != nullptr);
        if (frame == nullptr || frame->page == nullptr) break;
        frame->state = flow;
        CloseSheet(frame->page, 7);
        fuzz::Frames(12);
      }
    }
  } catch (const os::FatalExit& e) {
    if (e.code == 0) std::abort();
    if (loaded) Finding("a game that was taken up ended the program", e.text.c_str());
    // The load itself may refuse only by its result, never by ending the program.
    Finding("the load ended the program", e.text.c_str());
  }
  fuzz::StopScreens();
  SetSavedRecordCheck(nullptr);
  ResetFatalState();
  os::headless::Reset();
  FILEMAN.Reset();
  return 0;
}
