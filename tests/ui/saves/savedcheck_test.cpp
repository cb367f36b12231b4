// The check a load makes of a saved game's texts and pictures, on the sample
// data set's pages: which text references resolve, which record fields refuse
// a file, and the notice that names a refused file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/recordio.h"
#include "general/savegame.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/saves/savelists.h"
#include "ui/datafixture.h"

namespace {

class SavedCheckTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("savedcheck", 0));
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    if (const MissionEntry* e = SelectMissionEntry(MissionRec, 0)) SetupMission(MissionRec, *e, 0);
    body.assign(MissionRec.bytes + MR_SAVEDFROM, MissionRec.bytes + MISSIONRECORD_SIZE);
  }
  void TearDown() override {
    SetSavedRecordCheck(nullptr);
    CloseData();
  }
  std::uint8_t* At(int offset) { return body.data() + (offset - MR_SAVEDFROM); }
  std::vector<std::uint8_t> body;
};

TEST_F(SavedCheckTest, TextReferencesResolveOnlyWhereAPrintTakesThem) {
  TextSystem& ts = TEXTSYSTEM;
  const TextRef built = AllocPermText(ts, TempString(ts, "Smith"), ts.currentpermpage);
  struct Case {
    const char* what;
    TextRef ref;
    int listValue;
    bool resolves;
  };
  const Case cases[] = {
      {"a text without parameters", TEXT_CLICKTOCONTINUE, -1, true},
      {"a built string", built, -1, true},
      {"a free element of a built page", static_cast<TextRef>(built + 1), -1, false},
      {"a page no one has built", 0xC480, -1, false},
      {"a text that takes a parameter", TEXT_SURESAVE, -1, false},
      {"an element past its page", 0x06FF, -1, false},
      {"a page the data set lacks", 0x3F01, -1, false},
      {"an equate page", 0xD000, -1, false},
      {"a list, not a text", LIST_WEATHER, -1, false},
      {"a list's first value", LIST_WEATHER, 0, true},
      {"a list's last value", LIST_WEATHER, 4, true},
      {"past a list's last value", LIST_WEATHER, 5, false},
      {"a text taken as a list", TEXT_CLICKTOCONTINUE, 0, false},
      // Pages of the data set that no print of a saved text takes; loading
      // one for the check (sixteen parameters are more than a print takes)
      // must not end the program.
      {"a text with sixteen parameters", 0x1600, -1, false},
      {"a text with sixteen parameters taken as a list", 0x1600, 0, false},
      {"the UID names taken as a list", TEXTUID_namespage, 0, false},
      {"a value sequence", TextSeqMIN, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TextRefResolves(ts, c.ref, c.listValue), c.resolves) << c.what;
  FreePermText(ts, built);
  EXPECT_FALSE(TextRefResolves(ts, built)) << "a freed built string";
}

// Each field a page reads, damaged in the sound record of the first career:
// refused; the sound record and the player's own name texts are taken.
TEST_F(SavedCheckTest, EveryTextAndListFieldThePagesReadIsChecked) {
  ASSERT_TRUE(SavedRecordUsable(GM_CAREER0, body.data()));
  const int player = MissionRec.I16(MR_PLAYERPILOT);
  const int other = player == 0 ? 1 : 0;
  auto pilot = [](int list, int index, int field) { return list + PILOTRECORD_SIZE * index + field; };
  struct Case {
    const char* what;
    int at;
    int size;
    std::uint32_t value;
    bool usable;
  };
  const Case cases[] = {
      {"a roster name on a missing page", pilot(MR_ROSTER, other, PR_NAME), 2, 0x3F01, false},
      {"a reserve's name on a free built page", pilot(MR_RESERVES, 19, PR_NAME), 2, 0xC480, false},
      {"a wounded pilot's name", pilot(MR_WOUNDED, 0, PR_NAME), 2, 0x06FF, false},
      {"a dead pilot's name", pilot(MR_DEAD, 19, PR_NAME), 2, 0x0700, false},
      {"the third news pilot", MR_NEWSPILOTS + 4, 2, 0xC3FF, false},
      {"the weather", MR_WEATHER, 2, 5, false},
      {"a negative weather", MR_WEATHER, 2, 0x8000, false},
      {"a pilot's temper", pilot(MR_ROSTER, 23, 4), 1, 4, false},
      {"a pilot's orders", pilot(MR_ROSTER, 0, 6), 2, 5, false},
      {"the home frame's picture", MR_PICTURE_HOMEFRAME, 2, 0x65FF, false},
      // Directory 4 is the saved games' root: it has no list of files.
      {"the new-game frame's picture in a directory with no list", MR_PICTURE_NEWGAMEFRAME, 2, 0x0403, false},
      // Names the load makes again, and "no name".
      {"the player's pilot's old name", pilot(MR_ROSTER, player, PR_NAME), 2, 0xC4F0, true},
      {"a dead pilot without a name", pilot(MR_DEAD, 0, PR_NAME), 2, 0, true},
      {"the last weather", MR_WEATHER, 2, 4, true},
  };
  const std::vector<std::uint8_t> sound = body;
  for (const Case& c : cases) {
    body = sound;
    for (int i = 0; i < c.size; ++i) At(c.at)[i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    EXPECT_EQ(SavedRecordUsable(GM_CAREER0, body.data()), c.usable) << c.what;
  }
  // A name that is the player's own name text is the one the load makes again.
  body = sound;
  Put16At(At(MR_PLAYERNAMEREF), 0, 0xC4F0);
  Put16At(At(pilot(MR_DEAD, 2, PR_NAME)), 0, 0xC4F0);
  EXPECT_TRUE(SavedRecordUsable(GM_CAREER0, body.data()));
}

// Through the load: a refused record changes nothing of the record it was
// loaded over; the notice then names the file once.
TEST_F(SavedCheckTest, ARefusedLoadKeepsTheRecordAndItsNoticeNamesTheFile) {
  SetSavedRecordCheck(SavedRecordUsable);
  std::vector<std::uint8_t> bytes = SaveGameBytes(MissionRec);
  const std::size_t weather = 1 + SAVEGAME_HEADER_SIZE + 4 + (MR_WEATHER - MR_SAVEDFROM);
  bytes[weather] = 77;
  MissionRec.Set16(MR_CAREERPOSITION, 1);
  const MissionRecord before = MissionRec;
  EXPECT_EQ(LoadSavedGameBytes(bytes.data(), bytes.size(), MissionRec), LoadResult::Refused);
  EXPECT_EQ(GameMode, GM_REFUSED);
  EXPECT_EQ(std::memcmp(before.bytes, MissionRec.bytes, MISSIONRECORD_SIZE), 0);
  bytes[weather] = 2;
  EXPECT_EQ(LoadSavedGameBytes(bytes.data(), bytes.size(), MissionRec), LoadResult::Loaded);

  EXPECT_EQ(RefusedSavedGameNotice(), TEXT_SAVEGAMEERROR) << "no file was refused by the load buttons";
  const UITextRef notice = DamagedFileNotice("ARRAS.BF");
  EXPECT_EQ(TextNow(notice), "ARRAS.BF cannot be read: the file is damaged.");
  // The next notice takes the first one's place; a name is cut as the lists' slots cut it.
  const UITextRef next = DamagedFileNotice("A-NAME-OF-MORE-THAN-SIXTEEN.CZP");
  EXPECT_EQ(TextNow(next), "A-NAME-OF-MORE-T cannot be read: the file is damaged.");
  EXPECT_TRUE(notice == next || !TextRefResolves(TEXTSYSTEM, notice)) << "the first notice's text was kept";
}

}  // namespace
