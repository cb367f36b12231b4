// Campaign files: the input is a campaign's header file (its first 1704
// bytes) followed by its pilots file (the rest). Both are written into a
// campaign directory of directory 0x81 beside a fixed DIR.DIR and battlefield,
// and the campaign is loaded as the game loads it. A campaign is outside
// input: the loader must never end the program, and a refusal must change
// nothing; the parse step is run over the same bytes on its own too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The data kit's writer (header-only) makes the fixed files.
#include "../tools/mkdata/campaign/campaignwrite.h"
#include "fuzz/fuzzdata.h"
#include "general/gamestate.h"
#include "general/missions.h"
#include "general/recordio.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/missions/campaign.h"

namespace {

namespace cw = campaignwrite;

const std::string& CampaignDir() {
  static const std::string dir = fuzz::Game().data + "/MISSIONS/CFUZZ";
  return dir;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "campaign fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    fuzz::PutDataSet({{0x81, "MISSIONS", {"DIR.DIR"}}});
    const cw::CampaignSource source;
    const std::vector<std::uint8_t> dirDir = cw::CampaignDirDirBytes(source);
    fuzz::PutFile(CampaignDir() + "/DIR.DIR", dirDir.data(), dirDir.size());
    const std::vector<std::uint8_t> bf = cw::TextOnlyBattlefieldBytes("Title", "Description", "News", 1);
    fuzz::PutFile(CampaignDir() + "/" + source.battlefieldFile, bf.data(), bf.size());
    return true;
  }();
  (void)once;
  const std::size_t headerSize = size < CAMPAIGNHEADER_SIZE ? size : CAMPAIGNHEADER_SIZE;
  const std::uint8_t* pilots = data + headerSize;
  const std::size_t pilotsSize = size - headerSize;

  static CampaignFiles files;
  if (ParseCampaignFiles(data, headerSize, pilots, pilotsSize, files)) {
    for (const CampaignTextField& f : CAMPAIGN_TEXTFIELDS) Check(files.header[f.offset + f.size - 1] == 0, "text");
    for (const char* name : files.names) Check(strnlen(name, CAMPAIGN_PILOTNAME) < CAMPAIGN_PILOTNAME, "name");
  }

  fuzz::PutFile(CampaignDir() + "/HEADER.DAT", data, headerSize);
  fuzz::PutFile(CampaignDir() + "/PILOTS.DAT", pilots, pilotsSize);
  try {
    FILEMAN.FileManStart();
    TextSystemInit(TEXTSYSTEM);
    GameMode = GM_QUICKFLIGHT;
    CampaignValue = 0x5A5A;
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    if (LoadCampaignFile("CFUZZ")) {
      Check(GameMode == GM_CAMPAIGN8, "mode");
      Check(CampaignValue == Get16At(CampaignHeader, CH_VALUE), "value");
      for (int i = 0; i < ROSTER_PILOTS; ++i)
        Check(std::strlen(TextOfRef(TEXTSYSTEM, Get16At(MissionRec.Pilot(MR_ROSTER, i), PR_NAME))) <
                  2 * CAMPAIGN_PILOTNAME,
              "pilot name");
    } else {
      Check(GameMode == GM_QUICKFLIGHT && CampaignValue == 0x5A5A, "a refusal changed the state");
    }
  } catch (const os::FatalExit& e) {
    std::fprintf(stderr, "campaign fuzz: the loader ended the program: %s\n", e.text.c_str());
    std::abort();
  }
  ResetFatalState();
  os::headless::Reset();
  FILEMAN.Reset();
  return 0;
}
