// Saved games: the input is a whole saved-game file. It is loaded over a
// record that holds a name (so that the old name's text is given back), a
// campaign file "loads" with the value the file carries (so campaign games get
// past the check), and an accepted game is set up and saved again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "general/deadworld.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/savegame.h"
#include "text/textbuild.h"
#include "text/textref.h"

namespace {

const std::uint8_t* input = nullptr;
std::size_t inputSize = 0;

bool LoadCampaign(const char*) {
  CampaignValue = inputSize >= 13 ? static_cast<std::uint16_t>(input[11] | input[12] << 8) : 0;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  input = data;
  inputSize = size;
  fuzz::Refused([&] {
    TextSystemInit(TEXTSYSTEM);
    SetCampaignLoader(LoadCampaign);
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    MissionRec.Set16(MR_PLAYERNAMEREF,
                     AllocPermText(TEXTSYSTEM, TempString(TEXTSYSTEM, "Player"), TEXTSYSTEM.currentpermpage));
    ClearDeadWorld(DeadWorld);
    if (LoadSavedGameBytes(data, size, MissionRec) == LoadResult::Loaded) {
      TextOfRef(TEXTSYSTEM, MissionRec.U16(MR_PLAYERNAMEREF));
      if (const MissionEntry* e = MissionEntryOf(MissionRec.U32(MR_ENTRY))) SetupMission(MissionRec, *e, GameMode);
      AgeDeadWorld(DeadWorld, DeadWorld.time + 86400);
      const std::vector<std::uint8_t> again = SaveGameBytes(MissionRec);
      if (again.size() > SAVEGAME_MAXSIZE) std::abort();
      // A second load of what was accepted frees the first name and must take it again.
      if (LoadSavedGameBytes(again.data(), again.size(), MissionRec) != LoadResult::Loaded) std::abort();
    }
    FreePlayerNameText(TEXTSYSTEM, MissionRec);
  });
  return 0;
}
