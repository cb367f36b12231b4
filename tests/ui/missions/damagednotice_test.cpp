// The notice a refused file gets on the Mission files and battlefield-file
// sheets: the sample data set with a MISSIONS of the test's own, the sheets
// opened, drawn and clicked as the forms layer does it, and every text the
// sheets print read back. A damaged campaign (its battlefield cut, or a later
// battlefield of its DIR.DIR cut) and a damaged battlefield of a mission group
// each show the notice naming the file; the sheet stays, and the campaign
// loaded before stays loaded.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tools/mkdata/campaign/campaignwrite.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "text/textrefs.h"
#include "ui/missions/campaign.h"
#include "ui/missions/missionfiles.h"
#include "ui/datafixture.h"

namespace {

namespace fs = std::filesystem;
namespace cw = campaignwrite;

std::vector<std::string> printed;

void RecordPrint(WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, UITextRef text,
                 FileNum, std::uint8_t) {
  printed.push_back(TextNow(text));
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
  bytes.resize(keep < bytes.size() ? keep : bytes.size());
  return bytes;
}

// A campaign directory as the data kit writes it, with a second battlefield
// in slot 2 of its DIR.DIR when `second` holds bytes.
void WriteCampaign(const fs::path& dir, const std::string& title, const std::vector<std::uint8_t>& first,
                   const std::vector<std::uint8_t>* second = nullptr) {
  cw::CampaignSource c;
  c.title = title;
  c.pilotName = "Lt. Notice";
  c.length = 2;
  c.value = 0x2345;
  for (cw::CampaignPilot& p : c.pilots) p.name = "Pilot";
  std::string why;
  ASSERT_TRUE(cw::WriteCampaignDirectory(dir, c, first, &why)) << why;
  if (second == nullptr) return;
  std::vector<std::uint8_t> list = cw::CampaignDirDirBytes(c);
  std::memcpy(&list[2 * cw::DIRDIR_SLOT_SIZE], "SECOND.BF", 9);
  WriteFile(dir / "DIR.DIR", list);
  WriteFile(dir / "SECOND.BF", *second);
}

class DamagedNoticeTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("damagednotice", 0));
    // The sample data with a MISSIONS (directory 0x81) of the test's own.
    const fs::path data = fs::path(root_) / "data";
    const fs::path sample = fs::path(SKYDUEL_TEST_BIN_DIR) / "data";
    std::string roots;
    for (const fs::directory_entry& e : fs::directory_iterator(sample)) {
      const std::string name = e.path().filename().string();
      if (name == "ROOTS.DIR") {
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);)
          if (line.rfind("129 ", 0) != 0) roots += line + "\n";
      } else if (name != "MISSIONS") {
        fs::create_directories(data);
        fs::create_symlink(e.path(), data / name);
      }
    }
    std::ofstream(data / "ROOTS.DIR") << roots << "129 0 MISSIONS\n";
    missions = data / "MISSIONS";
    WriteFile(missions / "DIR.DIR", {'D', 'I', 'R', '.', 'D', 'I', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 0});
    good = cw::TextOnlyBattlefieldBytes("Over the lines", "A patrol", "News", 1);
    os::SetFileRoots(data.string(), root_ + "/user");
    FILEMAN.Reset();
    TextSystemInit(TEXTSYSTEM);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
    savedScreen = Screen;
    Screen = &screen;
    CurrentFormsHooks().printText = RecordPrint;
    printed.clear();
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
  }
  void TearDown() override {
    Screen = savedScreen;
    GameMode = GM_CAREER0;
    CloseData();
  }
  template <class T>
  T* Open(SheetBuilder builder) {
    LaunchSheet(Launch.root, builder);
    for (int i = 0; i < 10 && dynamic_cast<T*>(Launch.root) == nullptr; ++i) Frame();
    Frame();
    return dynamic_cast<T*>(Launch.root);
  }
  // A click on the item, as the forms layer runs it, then two frames.
  void Choose(Sheet* sheet, SheetItem* item) {
    printed.clear();
    item->activate(sheet, item);
    Frame();
    Frame();
  }
  static bool Shown(const std::string& text) {
    for (const std::string& p : printed)
      if (p == text) return true;
    return false;
  }
  std::string Printed() const {
    std::string all;
    for (const std::string& p : printed) all += " [" + p + "]";
    return all;
  }

  fs::path missions;
  std::vector<std::uint8_t> good;
  ScreenRecord* savedScreen = nullptr;
};

TEST_F(DamagedNoticeTest, ADamagedCampaignShowsTheNoticeNamingItAndTheSheetStays) {
  const std::vector<std::uint8_t> cutSecond = Cut(good, 30);
  struct Case {
    const char* what;
    const char* name;
    std::vector<std::uint8_t> first;
    const std::vector<std::uint8_t>* second;
  };
  const Case cases[] = {
      {"its battlefield cut", "CCUT", Cut(good, 30), nullptr},
      {"its battlefield empty", "CEMPTY", {}, nullptr},
      {"its second battlefield cut", "CSECOND", good, &cutSecond},
  };
  ASSERT_NO_FATAL_FAILURE(WriteCampaign(missions / "CAGOOD", "A sound one", good, &good));
  for (const Case& c : cases) ASSERT_NO_FATAL_FAILURE(WriteCampaign(missions / c.name, c.what, c.first, c.second));
  auto* s = Open<MissionFileSheet>(MakeMissionFileSheet);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->campaignList, nullptr);
  ASSERT_EQ(s->campaignList->rows.size(), 4u);
  // The sound campaign chosen first: a refusal keeps it.
  std::size_t sound = 0;
  while (sound < 4 && std::strcmp(s->campaigns.names[sound + 1], "CAGOOD") != 0) ++sound;
  ASSERT_LT(sound, 4u);
  Choose(s, s->campaignList->rows[sound]);
  ASSERT_STREQ(CampaignName, "CAGOOD");
  EXPECT_EQ(s->child, nullptr) << "a sound campaign gave a notice";
  const std::uint8_t mode = GameMode;
  const std::uint16_t value = CampaignValue;
  for (std::size_t row = 0; row < s->campaignList->rows.size(); ++row) {
    if (row == sound) continue;
    const char* listed = s->campaigns.names[row + 1];
    const Case* c = nullptr;
    for (const Case& k : cases)
      if (std::strcmp(k.name, listed) == 0) c = &k;
    ASSERT_NE(c, nullptr) << listed;
    Choose(s, s->campaignList->rows[row]);
    EXPECT_EQ(Launch.root, s) << c->what;
    ASSERT_NE(s->child, nullptr) << c->what << ": no notice";
    EXPECT_TRUE(Shown(std::string(c->name) + " cannot be read: the file is damaged.")) << c->what << Printed();
    EXPECT_STREQ(CampaignName, "CAGOOD") << c->what;
    EXPECT_EQ(GameMode, mode) << c->what;
    EXPECT_EQ(CampaignValue, value) << c->what;
    // The refused row is not chosen: OK still acts on the sound campaign.
    EXPECT_STREQ(s->campaigns.names[0], "CAGOOD") << c->what;
    CloseSheet(s->child, 0);
    Frame();
  }
}

TEST_F(DamagedNoticeTest, ADamagedBattlefieldOfAGroupShowsTheNoticeNamingItAndTheSheetStays) {
  WriteFile(missions / "default" / "ALPHA.BF", good);
  WriteFile(missions / "default" / "BROKEN.BF", Cut(good, 40));
  auto* m = Open<MissionFileSheet>(MakeMissionFileSheet);
  ASSERT_NE(m, nullptr);
  m->okButton->activate(m, m->okButton);
  auto* b = Open<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->list, nullptr);
  ASSERT_EQ(b->list->rows.size(), 2u);
  int broken = std::strcmp(b->files.names[1], "BROKEN.BF") == 0 ? 0 : 1;
  ASSERT_STREQ(b->files.names[broken + 1], "BROKEN.BF");
  Choose(b, b->list->rows[static_cast<std::size_t>(1 - broken)]);
  ASSERT_STREQ(b->files.names[0], "ALPHA.BF");
  EXPECT_EQ(b->child, nullptr) << "a sound file gave a notice";
  Choose(b, b->list->rows[static_cast<std::size_t>(broken)]);
  EXPECT_EQ(Launch.root, b);
  ASSERT_NE(b->child, nullptr) << "no notice";
  EXPECT_TRUE(Shown("BROKEN.BF cannot be read: the file is damaged.")) << Printed();
  EXPECT_STREQ(b->files.names[0], "ALPHA.BF") << "the refused file was chosen";
}

}  // namespace
