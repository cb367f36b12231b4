// Which battlefield file a campaign's mission flies: mission n is battlefield
// n of the campaign directory's DIR.DIR, up to the campaign's last mission,
// and a campaign that names fewer battlefields than it has missions flies the
// last one named for the rest. Campaign directories made by the data kit's
// writer under the test's own user directory, with the battlefields slot 1
// on of their DIR.DIR.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign/campaignwrite.h"
#include "ui/datafixture.h"
#include "files/fileman.h"
#include "general/gamestate.h"
#include "general/recordio.h"
#include "ui/missions/campaign.h"

namespace {

namespace cw = campaignwrite;
namespace fs = std::filesystem;

class CampaignMissionsTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("campaignmissions", 0));
    missions_ = root_ + "/user/MISSIONS";
    fs::create_directories(missions_);
    FILEMAN.SetDirectoryPath(CAMPAIGNS_DIRDIR, "U:\\MISSIONS");
  }
  void TearDown() override { CloseData(); }

  // A campaign of `length` missions whose DIR.DIR names `fields` battlefields.
  void Write(const std::string& name, int length, int fields) {
    cw::CampaignSource s;
    s.length = static_cast<std::int16_t>(length);
    s.title = name;
    for (cw::CampaignPilot& p : s.pilots) p.name = "Pilot";
    const fs::path dir = missions_ + "/" + name;
    std::string why;
    ASSERT_TRUE(cw::WriteCampaignDirectory(dir, s, &why)) << why;
    std::vector<std::uint8_t> list = cw::CampaignDirDirBytes(s);
    for (int i = 1; i < fields; ++i) {
      std::string field = std::to_string(i + 1);
      field.insert(0, 1, 'F').append(".BF");
      fs::copy_file(dir / s.battlefieldFile, dir / field, fs::copy_options::overwrite_existing);
      const std::size_t at = cw::DIRDIR_SLOT_SIZE * static_cast<std::size_t>(cw::SLOT_BATTLEFIELD + i);
      std::copy(field.begin(), field.end(), list.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::ofstream(dir / "DIR.DIR", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size()));
  }

  std::string missions_;
};

TEST_F(CampaignMissionsTest, EachMissionFliesItsBattlefieldUpToTheLastOneNamed) {
  struct Case {
    const char* what;
    int length, fields, position;
    std::uint16_t file;
  };
  const Case cases[] = {
      {"the first mission", 4, 4, 0, 0x7C01},
      {"a later mission of a campaign that names each", 4, 4, 2, 0x7C03},
      {"its last mission", 4, 4, 3, 0x7C04},
      {"past its last mission", 4, 4, 9, 0x7C04},
      {"before its first", 4, 4, -1, 0x7C01},
      {"the last named flown for the missions after it", 4, 2, 3, 0x7C02},
      {"a battlefield named past the campaign's length is never flown", 2, 4, 3, 0x7C02},
      {"one battlefield for every mission", 6, 1, 5, 0x7C01},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "CM" + std::to_string(n++);
    ASSERT_NO_FATAL_FAILURE(Write(name, c.length, c.fields));
    ASSERT_TRUE(LoadCampaignFile(name.c_str()));
    EXPECT_EQ(CampaignMissionFile(c.position), c.file);
    // The file the mission flies is one the campaign's directory has.
    LoadCampaignMissionAt(c.position);
    EXPECT_EQ(CampaignMissionEntry().battlefield, c.file);
  }
}

}  // namespace
