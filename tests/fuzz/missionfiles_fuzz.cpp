// The Mission files and battlefield-file sheets over files the player put in
// MISSIONS: the input's parts (split at lines "%%") are two battlefield files
// of the mission group "default" (ONE.BF, TWO.BF) and a campaign directory
// CFUZZ (its DIR.DIR, CAMPAIGN.BF, HEADER.DAT and PILOTS.DAT), beside a sound
// campaign CGOOD. The sheets are opened and drawn as the player meets them
// through the shell's hooks: every campaign row drawn and chosen, OK on each
// (the new-game frame drawn for a campaign that loads), then the group's
// sheet with every row drawn and chosen and its start. Every file here is
// outside input: nothing may end the program, and a refused row or start
// must leave the sheet on the screen. (The line end before each "%%" is the
// separator's.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The data kit's writer (header-only) makes the sound campaign.
#include "../tools/mkdata/campaign/campaignwrite.h"
#include "fuzz/fuzzdata.h"
#include "fuzz/fuzzui.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "ui/flight/flightscreen.h"
#include "ui/missions/missionfiles.h"
#include "ui/career/newgame.h"

namespace {

namespace cw = campaignwrite;

const std::string& Missions() {
  static const std::string dir = fuzz::Game().data + "/MISSIONS";
  return dir;
}

void Finding(const char* what, const char* text) {
  std::fprintf(stderr, "missionfiles fuzz: %s: %s\n", what, text);
  std::abort();
}

template <class T>
T* Root() {
  return dynamic_cast<T*>(Launch.root);
}

// The notice a refusal put over the sheet, taken away as the player's click would.
void CloseNotice(Sheet* sheet) {
  if (sheet != nullptr && sheet->child != nullptr) {
    CloseSheet(sheet->child, 0);
    fuzz::Frames(1);
  }
}

// SKYDUEL_FUZZ_VERBOSE=1 tells how far an input got (for making seeds).
void Say(const char* what, std::size_t n) {
  if (std::getenv("SKYDUEL_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "missionfiles: %s %zu\n", what, n);
}

// The sheet again, once the screen before it has closed.
void OpenMissionFiles() {
  LaunchSheet(Launch.root, MakeMissionFileSheet);
  for (int i = 0; i < 30 && Root<MissionFileSheet>() == nullptr; ++i) fuzz::Frames(1);
  fuzz::Frames(2);
}

void CampaignRows() {
  auto* s = Root<MissionFileSheet>();
  if (s == nullptr || s->campaignList == nullptr) return;
  const std::size_t rows = s->campaignList->rows.size();
  Say("campaign rows", rows);
  for (std::size_t i = 0; i < rows; ++i) {
    s = Root<MissionFileSheet>();
    if (s == nullptr || i >= s->campaignList->rows.size()) return;
    SheetItem* row = s->campaignList->rows[i];
    row->activate(s, row);
    fuzz::Frames(2);
    CloseNotice(s);
    if (s->okButton != nullptr) s->okButton->activate(s, s->okButton);
    fuzz::Frames(3);
    if (Root<MissionFileSheet>() == nullptr) {
      // The campaign's new-game frame, drawn; then the sheet again.
      fuzz::Frames(3);
      OpenMissionFiles();
    } else {
      CloseNotice(Root<MissionFileSheet>());
    }
  }
}

void BattlefieldRows() {
  auto* m = Root<MissionFileSheet>();
  Say("sheet at the groups", m != nullptr);
  if (m == nullptr || m->missionList == nullptr || m->missionList->rows.empty()) return;
  Say("groups", m->missionList->rows.size());
  SheetItem* group = m->missionList->rows[0];
  group->activate(m, group);
  fuzz::Frames(1);
  if (m->okButton != nullptr) m->okButton->activate(m, m->okButton);
  fuzz::Frames(3);
  auto* b = Root<BattlefieldFileSheet>();
  if (b == nullptr || b->list == nullptr) return;
  Say("battlefield rows", b->list->rows.size());
  for (SheetItem* row : b->list->rows) {
    SetFocusItem(b, row);
    fuzz::Frames(1);
    row->activate(b, row);
    fuzz::Frames(1);
    CloseNotice(b);
  }
  // Each row chosen and started: a refused start leaves the sheet as it was;
  // a flight the start asks for is not flown (its checks are the test).
  for (SheetItem* row : b->list->rows) {
    row->activate(b, row);
    fuzz::Frames(1);
    CloseNotice(b);
    BattlefieldFileStart(b, nullptr);
    if (Launch.builder == NewFlightScreen) {
      Launch.builder = nullptr;
      return;
    }
    fuzz::Frames(2);
    if (Root<BattlefieldFileSheet>() != b) Finding("a refused start left the battlefield sheet", "");
    CloseNotice(b);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    fuzz::LinkSampleData({"MISSIONS"}, {0x81}, "129 0 MISSIONS\n");
    fuzz::PutFile(Missions() + "/DIR.DIR", fuzz::DirDirBytes({"DIR.DIR"}));
    cw::CampaignSource good;
    good.title = "A sound campaign";
    good.pilotName = "Lt. Sound";
    good.length = 3;
    good.value = 0x1234;
    for (int i = 0; i < cw::PILOT_COUNT; ++i) good.pilots[static_cast<std::size_t>(i)].name = "Pilot";
    std::string why;
    if (!cw::WriteCampaignDirectory(Missions() + "/CGOOD", good, &why)) Finding("the sound campaign", why.c_str());
    return true;
  }();
  (void)once;
  std::vector<std::string> parts = fuzz::SplitParts(data, size, 6);
  // The line end before a separator belongs to the separator: a part's bytes are its own.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (!parts[i].empty() && parts[i].back() == '\n') parts[i].pop_back();
  auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
  fuzz::PutFile(Missions() + "/default/ONE.BF", part(0));
  // A group of one file when the input has one part.
  std::filesystem::remove(Missions() + "/default/TWO.BF");
  if (parts.size() > 1) fuzz::PutFile(Missions() + "/default/TWO.BF", part(1));
  const char* campaignFiles[] = {"DIR.DIR", "CAMPAIGN.BF", "HEADER.DAT", "PILOTS.DAT"};
  std::filesystem::remove_all(Missions() + "/CFUZZ");
  if (parts.size() > 2)
    for (std::size_t i = 0; i < 4; ++i) fuzz::PutFile(Missions() + "/CFUZZ/" + campaignFiles[i], part(2 + i));

  try {
    if (!fuzz::StartScreens()) Finding("the sample data set did not start", "");
    RegisterCampaignScreens();
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    OpenMissionFiles();
    CampaignRows();
    BattlefieldRows();
  } catch (const os::FatalExit& e) {
    if (e.code == 0) std::abort();
    Finding("a file of MISSIONS ended the program", e.text.c_str());
  }
  fuzz::StopScreens();
  ResetFatalState();
  os::headless::Reset();
  FILEMAN.Reset();
  return 0;
}
