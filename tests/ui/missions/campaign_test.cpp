// The campaign loader on the sample data set, with campaign directories made
// by the data kit's campaign writer under the test's own user directory
// (directory 0x81 points there): the pilots' byte rules and record order, the
// game mode by side, campaigns that cannot be loaded refused without an exit
// and without a change, loads in a row, long directory paths, and campaign
// saved games that load back or are refused.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "campaign/campaignwrite.h"
#include "common/fataltext.h"
#include "ui/datafixture.h"
#include "bfields/bfreader.h"
#include "general/gamestate.h"
#include "general/missions.h"
#include "general/recordio.h"
#include "general/savegame.h"
#include "text/textformat.h"
#include "ui/missions/campaign.h"

namespace {

namespace cw = campaignwrite;
namespace fs = std::filesystem;

// A campaign of our own: every pilot named after its place in the file.
cw::CampaignSource Sample(int side = 1, std::int16_t value = 0x2345) {
  // The default value 0x2345 has two different bytes, so a byte-swapped read would not pass, and
  // side 1 is the one the tests expect to give GM_CAMPAIGN8. Tests start from this valid campaign
  // and alter only the fields they are about.
  cw::CampaignSource s;
  s.startRank = 2;
  s.startAirKills = 3;
  s.length = 10;
  s.value = value;
  s.goalKind = 1;
  s.title = "Bloody April";
  s.description1 = "First description";
  s.description2 = "Second description";
  s.endWon = "Won";
  s.endLost = "Lost";
  s.pilotName = "Lt. Example";
  s.side = side;
  s.news = "The news";
  for (int i = 0; i < cw::PILOT_COUNT; ++i) {
    // The fifth argument, i, comes back as the pilot's PR_KILLS, so kills and name both tell a
    // pilot's place in the file. Pilot 24 is "Pilot 24" with 24 kills, wherever the loader puts
    // him.
    s.pilots[i].image = cw::PilotImage(i % 5, i % 4, i % 6, i % 5, i, 0);
    s.pilots[i].name = "Pilot " + std::to_string(i);
  }
  return s;
}

std::string Text(TextRef ref) { return TextOfRef(TEXTSYSTEM, ref); }
// Header texts sit in fixed-size fields. strnlen stops at the terminator or at the field's end, so
// a full field without a terminator does not run on into the next one.
std::string Field(const std::uint8_t* bytes, int at, int size) {
  const char* s = reinterpret_cast<const char*>(bytes + at);
  return std::string(s, strnlen(s, static_cast<std::size_t>(size)));
}

// Everything a refused load must leave as it was.
struct Snapshot {
  // Copies, not pointers: a later load overwrites the same globals, and the snapshot must still
  // hold the earlier state.
  std::uint8_t mode = 0;
  std::vector<std::uint8_t> record, header;
  std::string name, directory;
  std::uint16_t value = 0;
  TextRef page = 0;
  std::vector<std::string> names;

  static Snapshot Take() {
    Snapshot s;
    s.mode = GameMode;
    s.record.assign(MissionRec.bytes, MissionRec.bytes + MISSIONRECORD_SIZE);
    s.header.assign(CampaignHeader, CampaignHeader + CAMPAIGNHEADER_SIZE);
    // Takes the whole array, bytes after the terminator included, so a refused load that wrote a
    // name and then cut it short would still show.
    s.name.assign(CampaignName, sizeof CampaignName);
    s.directory = FILEMAN.runtimePaths[CAMPAIGN_DIRECTORY];
    s.value = CampaignValue;
    s.page = CampaignTextPage();
    // A page of 0 means no campaign texts are held, and names stays empty. Otherwise each slot of
    // the page gives one entry, and an empty slot gives "(none)", so positions count in a
    // comparison and the texts in use can be counted.
    if (s.page != 0)
      for (const char* t : TEXTSYSTEM.indirect[TextPageOf(s.page) - TEXTPAGE_BUILD].textstarters)
        s.names.push_back(t != nullptr ? t : "(none)");
    return s;
  }
  // Compares member by member, so a field added to the struct joins the check by itself once Take
  // fills it.
  bool operator==(const Snapshot&) const = default;
};

class CampaignTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("campaign", 0));
    missions_ = root_ + "/user/MISSIONS";
    fs::create_directories(missions_);
    // "U:" stands for the user directory under root_, so this path and missions_ name the same
    // place: the writer goes through the disk path, the loader through directory 0x81.
    FILEMAN.SetDirectoryPath(CAMPAIGNS_DIRDIR, "U:\\MISSIONS");
    // The tests call LoadCampaignFile themselves; registering it serves code that needs a campaign
    // without naming the loader, such as a saved game that brings its campaign back.
    SetCampaignLoader(LoadCampaignFile);
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    std::memset(CampaignName, 0, sizeof CampaignName);
    // The mode and value are set to ones no campaign here produces, so a load that forgot to set
    // them cannot pass on what an earlier test left in the globals.
    GameMode = GM_QUICKFLIGHT;
    CampaignValue = 0x1111;
  }
  void TearDown() override {
    SetCampaignLoader(nullptr);
    CloseData();
  }
  // A failed ASSERT leaves only this method, not the test. Callers therefore wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop there as well.
  void Write(const std::string& name, const cw::CampaignSource& s) {
    std::string why;
    ASSERT_TRUE(cw::WriteCampaignDirectory(missions_ + "/" + name, s, &why)) << why;
  }
  // The loader's result; a fatal error fails the test.
  bool Load(const char* name) {
    // Stays false when a fatal error cuts the load short, so false without a recorded failure
    // means a quiet refusal.
    bool result = false;
    EXPECT_EQ(FatalTextOf([&] { result = LoadCampaignFile(name); }), "") << name;
    return result;
  }

  std::string missions_;
};

TEST_F(CampaignTest, LoadsHeaderPilotsModeAndValue) {
  cw::CampaignSource s = Sample();
  // Experience is stored as the first argument times 3 and rating as the third times 40, each in
  // one byte: 5 * 3 = 15 and 6 * 40 = 240 fit, 7 * 40 = 280 leaves 24, and 86 * 3 = 258 leaves 2.
  // The word 0x0304 lies low byte first, so byte 6 reads 4, while the 3 meant for byte 7 must come
  // out as 0.
  s.pilots[0].image = cw::PilotImage(5, 1, 6);           // 15 and 240
  s.pilots[1].image = cw::PilotImage(6, 1, 7);           // 18 and 24: the low byte of 280
  s.pilots[2].image = cw::PilotImage(86, 1, 0, 0x0304);  // 258 wraps to 2; byte 7 is cleared
  ASSERT_NO_FATAL_FAILURE(Write("CAPRIL", s));
  ASSERT_TRUE(Load("CAPRIL"));

  EXPECT_EQ(GameMode, GM_CAMPAIGN8);
  EXPECT_STREQ(CampaignName, "CAPRIL");
  EXPECT_EQ(CampaignValue, 0x2345);
  EXPECT_EQ(Field(CampaignHeader, CH_TITLE, CH_TITLE_SIZE), "Bloody April");
  EXPECT_EQ(Field(CampaignHeader, CH_DESCRIPTION1, CH_DESCRIPTION1_SIZE), "First description");
  EXPECT_EQ(Get16At(CampaignHeader, CH_LENGTH), 10);
  // The campaign's battlefield gave the screens its texts.
  EXPECT_STREQ(BFPreview.title, "Bloody April");
  EXPECT_STREQ(BFPreview.comment2, "The news");
  EXPECT_EQ(CampaignMissionEntry().battlefield, CAMPAIGN_BATTLEFIELD);
  // The campaign block went into the record with the start rank.
  EXPECT_EQ(MissionRec.U8(MR_CAREERPROGRESS), 2);

  struct Byte {
    int pilot, at, value;
  } bytes[] = {{0, PR_EXPERIENCE, 15},
               {0, PR_RATING, 240},
               {1, PR_EXPERIENCE, 18},
               {1, PR_RATING, 24},
               {2, PR_EXPERIENCE, 2},
               {2, 6, 4},
               {2, 7, 0}};
  for (const Byte& b : bytes)
    EXPECT_EQ(MissionRec.Pilot(MR_ROSTER, b.pilot)[b.at], b.value) << "pilot " << b.pilot << " byte " << b.at;

  // File order: 24 roster pilots, 12 replacements, 8 reinforcements; the
  // start score of the template's player slot is replaced too.
  struct Place {
    // The first and last slot of each list: a list one pilot too long or too short would shift the
    // names at these edges.
    int file, list, slot;
  } places[] = {{0, MR_ROSTER, 0},           {23, MR_ROSTER, 23},
                {24, MR_REPLACEMENTPOOL, 0}, {35, MR_REPLACEMENTPOOL, 11},
                {36, MR_RESERVEPOOL, 0},     {43, MR_RESERVEPOOL, 7}};
  for (const Place& p : places) {
    const std::uint8_t* pilot = MissionRec.Pilot(p.list, p.slot);
    EXPECT_EQ(Text(Get16At(pilot, PR_NAME)), "Pilot " + std::to_string(p.file)) << p.file;
    EXPECT_EQ(Get16At(pilot, PR_KILLS), p.file) << p.file;
  }
}

TEST_F(CampaignTest, SideSelectsTheGameMode) {
  const struct {
    int side;
    std::uint8_t mode;
  } cases[] = {{1, GM_CAMPAIGN8}, {0, GM_CAMPAIGN9}, {2, GM_CAMPAIGN9}, {5, GM_CAMPAIGN9}};
  for (const auto& c : cases) {
    const std::string name = "CSIDE" + std::to_string(c.side);
    ASSERT_NO_FATAL_FAILURE(Write(name, Sample(c.side)));
    // Three cases in a row expect GM_CAMPAIGN9. Without this reset, a load that left the mode
    // alone would pass on its predecessor's result.
    GameMode = GM_QUICKFLIGHT;
    ASSERT_TRUE(Load(name.c_str()));
    EXPECT_EQ(GameMode, c.mode) << "side " << c.side;
  }
}

TEST_F(CampaignTest, LoadsInARowLeaveTheStateOfOne) {
  ASSERT_NO_FATAL_FAILURE(Write("CFIRST", Sample()));
  cw::CampaignSource other = Sample(0, 77);
  for (auto& p : other.pilots) p.name = "Other " + p.name;
  ASSERT_NO_FATAL_FAILURE(Write("COTHER", other));

  ASSERT_TRUE(Load("CFIRST"));
  const Snapshot once = Snapshot::Take();
  ASSERT_TRUE(Load("CFIRST"));
  Snapshot twice = Snapshot::Take();
  // The record differs only where the mode's set-up draws its variant.
  EXPECT_EQ(twice.names, once.names);
  EXPECT_EQ(twice.page, once.page);
  // The compared range runs from the roster through the first 160 bytes of the reserve pool. The
  // pilots' name references lie in these bytes, so the second load must also hand out the same
  // text slots as the first.
  EXPECT_EQ(std::vector<std::uint8_t>(twice.record.begin() + MR_ROSTER, twice.record.begin() + MR_RESERVEPOOL + 160),
            std::vector<std::uint8_t>(once.record.begin() + MR_ROSTER, once.record.begin() + MR_RESERVEPOOL + 160));
  // 44 names on the page: the first load's were freed.
  int held = 0;
  // The comparison adds 1 for a slot in use and 0 for an empty one. One campaign holds 24 + 12 + 8
  // = 44 names; names left over from the first load would push the count above that.
  for (const std::string& n : twice.names) held += n != "(none)";
  EXPECT_EQ(held, CAMPAIGN_PILOTS);

  ASSERT_TRUE(Load("COTHER"));
  EXPECT_EQ(GameMode, GM_CAMPAIGN9);
  EXPECT_EQ(CampaignValue, 77);
  EXPECT_EQ(Text(Get16At(MissionRec.Pilot(MR_ROSTER, 5), PR_NAME)), "Other Pilot 5");
  held = 0;
  // Binding the loop to a member of the returned Snapshot keeps the whole temporary alive until
  // the loop ends.
  for (const std::string& n : Snapshot::Take().names) held += n != "(none)";
  EXPECT_EQ(held, CAMPAIGN_PILOTS);
}

TEST_F(CampaignTest, CampaignsThatCannotBeLoadedChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(Write("CGOOD", Sample()));
  // Each change spoils one thing in an otherwise valid campaign. The last three change nothing, so
  // only the length of their directory names can be the reason for the refusal; CFLANDERS, with
  // nine characters, does load.
  struct Case {
    const char* what;
    std::string name;
    void (*change)(cw::CampaignSource&);
  };
  const Case cases[] = {
      {"length word 0", "CLENGTH", [](cw::CampaignSource& s) { s.length = 0; }},
      {"no header", "CNOHEAD", [](cw::CampaignSource& s) { s.writeHeader = false; }},
      {"no pilots", "CNOPILOT", [](cw::CampaignSource& s) { s.writePilots = false; }},
      {"short header", "CSHORTH", [](cw::CampaignSource& s) { s.headerBytes = cw::HEADER_SIZE - 1; }},
      {"short pilots", "CSHORTP", [](cw::CampaignSource& s) { s.pilotsBytes = cw::PILOTS_SIZE - 1; }},
      {"short DIR.DIR", "CSHORTD", [](cw::CampaignSource& s) { s.dirDirSlots = cw::SLOT_PILOTS; }},
      {"rank 9", "CRANK9", [](cw::CampaignSource& s) { s.startRank = 9; }},
      {"rank -1", "CRANKM", [](cw::CampaignSource& s) { s.startRank = -1; }},
      {"name of 10", "CTENCHARSX", [](cw::CampaignSource&) {}},
      {"name of 11", "CELEVENCHAR", [](cw::CampaignSource&) {}},
      {"name of 12", "CTWELVECHARS", [](cw::CampaignSource&) {}},
  };
  for (const Case& c : cases) {
    // Side 0 and value 99 differ from CGOOD's side 1 and 0x2345, so a refused load that had
    // already stored part of its campaign would show in the snapshot.
    cw::CampaignSource s = Sample(0, 99);
    c.change(s);
    ASSERT_NO_FATAL_FAILURE(Write(c.name, s));
  }
  // A campaign directory without its battlefield, a stray directory, a plain
  // file of that name, and a DIR.DIR naming a header outside the directory.
  ASSERT_NO_FATAL_FAILURE(Write("CNOBF", Sample()));
  fs::remove(missions_ + "/CNOBF/CAMPAIGN.BF");
  fs::create_directories(missions_ + "/CSTRAY");
  { std::ofstream(missions_ + "/CFILE") << "not a directory"; }
  cw::CampaignSource outside = Sample();
  outside.headerFile = "../CGOOD/HE";
  ASSERT_NO_FATAL_FAILURE(Write("COUTSIDE", outside));
  // The header named by COUTSIDE does exist, so its refusal cannot come from a missing file.
  ASSERT_TRUE(fs::exists(missions_ + "/CGOOD/HE"));

  // A loaded campaign is the starting point, not an empty state: a refusal must also keep the
  // names and texts already held.
  ASSERT_TRUE(Load("CGOOD"));
  const Snapshot before = Snapshot::Take();
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.name);
  // CMISSING is not on the disk at all. The five names after it are empty, relative or hold a
  // separator, and "..\\MISSIONS" would even lead back to the campaigns' own directory.
  for (const char* n : {"CNOBF", "CSTRAY", "CFILE", "COUTSIDE", "CMISSING", "", ".", "..", "C/X", "..\\MISSIONS"})
    names.push_back(n);
  for (const std::string& name : names) {
    EXPECT_FALSE(Load(name.c_str())) << name;
    // Every refusal is measured against the one snapshot taken before the loop, so small changes
    // cannot add up unseen.
    EXPECT_TRUE(Snapshot::Take() == before) << name;
  }
  EXPECT_FALSE(LoadCampaignFile(nullptr));
}

TEST_F(CampaignTest, UnterminatedTextsEndAtTheirFields) {
  cw::CampaignSource s = Sample();
  s.terminateTexts = false;
  // Each text is longer than its field and has a letter of its own. The loader must give up the
  // last byte of each field to a terminator, which leaves size - 1 letters; without it, the string
  // read back below would run on into the next field's letter.
  s.title = std::string(80, 'T');
  s.description2 = std::string(400, '2');
  s.description1 = std::string(700, '1');
  s.endWon = std::string(400, 'W');
  s.endLost = std::string(400, 'L');
  s.pilotName = std::string(80, 'P');
  for (auto& p : s.pilots) p.name = std::string(60, 'N');
  ASSERT_NO_FATAL_FAILURE(Write("CLONGTXT", s));
  ASSERT_TRUE(Load("CLONGTXT"));
  const struct {
    int at, size;
    char c;
  } fields[] = {{CH_TITLE, CH_TITLE_SIZE, 'T'},
                {CH_DESCRIPTION2, CH_DESCRIPTION2_SIZE, '2'},
                {CH_DESCRIPTION1, CH_DESCRIPTION1_SIZE, '1'},
                {CH_ENDWON, CH_ENDWON_SIZE, 'W'},
                {CH_ENDLOST, CH_ENDLOST_SIZE, 'L'},
                {CH_PILOTNAME, CH_PILOTNAME_SIZE, 'P'}};
  for (const auto& f : fields)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CampaignHeader + f.at)), std::string(f.size - 1, f.c));
  // Slot 7 of the reserve pool is the file's last pilot, 36 + 7 = 43. His 60 letters are cut to
  // 49.
  EXPECT_EQ(Text(Get16At(MissionRec.Pilot(MR_RESERVEPOOL, 7), PR_NAME)), std::string(49, 'N'));
}

TEST_F(CampaignTest, NamesPrintAsTheFileSpellsThem) {
  cw::CampaignSource s = Sample();
  // As C++ literals, this is the three characters A\B, and the text expected below has four, with
  // two backslashes.
  s.pilots[3].name = "A\\B";
  ASSERT_NO_FATAL_FAILURE(Write("CSLASH", s));
  ASSERT_TRUE(Load("CSLASH"));
  // Doubled for the layout, which shows it once.
  EXPECT_EQ(Text(Get16At(MissionRec.Pilot(MR_ROSTER, 3), PR_NAME)), "A\\\\B");
}

TEST_F(CampaignTest, LongDirectoryPathsAreKept) {
  // 3 + 40 + 1 + 40 + 9 = 93 characters, well over the 50 checked next.
  const std::string deep = "U:\\" + std::string(40, 'd') + "\\" + std::string(40, 'e') + "\\MISSIONS";
  ASSERT_GT(deep.size(), 50u);
  fs::create_directories(root_ + "/user/" + std::string(40, 'd') + "/" + std::string(40, 'e') + "/MISSIONS");
  // Must change before Write, which puts its campaigns wherever missions_ points.
  missions_ = root_ + "/user/" + std::string(40, 'd') + "/" + std::string(40, 'e') + "/MISSIONS";
  ASSERT_NO_FATAL_FAILURE(Write("CDEEP", Sample()));
  FILEMAN.SetDirectoryPath(CAMPAIGNS_DIRDIR, deep.c_str());
  ASSERT_TRUE(Load("CDEEP"));
  EXPECT_EQ(std::string(FILEMAN.FileNameFromNumber(CAMPAIGN_HEADERFILE)), deep + "\\CDEEP\\HEADER.DAT");
  // Each directory keeps its own path: directory 0x81 is still the campaigns'.
  ASSERT_TRUE(Load("CDEEP"));
  // A file number holds its directory in the high byte, so the shift gives the index into
  // runtimePaths. The loads set the path of CAMPAIGN_DIRECTORY and must not touch this one.
  EXPECT_EQ(FILEMAN.runtimePaths[CAMPAIGNS_DIRDIR >> 8], deep);
  // The campaign list is read from there whole.
  WildEnumList list;
  FILEMAN.WildEnumPattern(list, CAMPAIGNS_DIRDIR, "C*.*", true);
  ASSERT_EQ(list.count, 2);
  // CDEEP is at index 1 of the two entries, not at 0.
  EXPECT_STREQ(list.Entry(1), "CDEEP");
  FILEMAN.WildEnumClose(list);
}

TEST_F(CampaignTest, TheDataSetsCampaignsLoad) {
  // Directory 0x81 as the data set's ROOTS.DIR gives it.
  GetSet gs;
  // Replaces the path SetUp gave directory 0x81, so the loads below find the data set's campaigns
  // and not the test's own.
  ASSERT_TRUE(FileSystemStart(gs));
  std::vector<std::uint8_t> modes;
  for (const char* name : {"CARRAS", "CFLANDERS"}) {
    ASSERT_TRUE(Load(name)) << name;
    EXPECT_STRNE(reinterpret_cast<const char*>(CampaignHeader + CH_PILOTNAME), "") << name;
    modes.push_back(GameMode);
  }
  // One campaign of each side.
  EXPECT_EQ(std::set<std::uint8_t>(modes.begin(), modes.end()), (std::set<std::uint8_t>{GM_CAMPAIGN8, GM_CAMPAIGN9}));
}

class CampaignSaveTest : public CampaignTest {
 protected:
  std::vector<std::uint8_t> SavedGameOf(const char* name, const cw::CampaignSource& s) {
    Write(name, s);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(Load(name));
    // Set after the load, so 4321 is in the saved bytes alone: finding it again later proves that
    // the record came from the game and not from the campaign's files.
    MissionRec.Set16(MR_SQUADRONSCORE, 4321);
    return SaveGameBytes(MissionRec);
  }
  // Another game in between.
  void Elsewhere() {
    // Overwrites the name, value, texts and pilots with another campaign's, and the mode last,
    // since Load sets it. Whatever the saved game shows afterwards it must have restored itself.
    cw::CampaignSource s = Sample(0, 5);
    for (auto& p : s.pilots) p.name = "Else";
    ASSERT_NO_FATAL_FAILURE(Write("CELSE", s));
    ASSERT_TRUE(Load("CELSE"));
    GameMode = GM_QUICKFLIGHT;
  }
};

TEST_F(CampaignSaveTest, ACampaignGameLoadsBack) {
  const std::vector<std::uint8_t> game = SavedGameOf("CSAVED", Sample());
  ASSERT_NO_FATAL_FAILURE(Elsewhere());
  ASSERT_EQ(LoadSavedGameBytes(game.data(), game.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(GameMode, GM_CAMPAIGN8);
  EXPECT_STREQ(CampaignName, "CSAVED");
  EXPECT_EQ(CampaignValue, 0x2345);
  // The campaign's own mission, not one of a career's tables.
  EXPECT_EQ(MissionRec.U32(MR_ENTRY), MissionEntryRef(&CampaignMissionEntry()));
  EXPECT_EQ(MissionRec.U16(MR_SQUADRONSCORE), 4321);
  EXPECT_EQ(Field(CampaignHeader, CH_TITLE, CH_TITLE_SIZE), "Bloody April");
  EXPECT_STREQ(BFPreview.title, "Bloody April");
  EXPECT_STREQ(BFPreview.comment2, "The news");
  // The saved pilots' names are the reloaded campaign's.
  EXPECT_EQ(Text(Get16At(MissionRec.Pilot(MR_ROSTER, 9), PR_NAME)), "Pilot 9");
  EXPECT_EQ(Text(Get16At(MissionRec.Pilot(MR_RESERVEPOOL, 7), PR_NAME)), "Pilot 43");
}

TEST_F(CampaignSaveTest, ACampaignThatChangedOrWentIsRefused) {
  const std::vector<std::uint8_t> changed = SavedGameOf("CCHANGE", Sample());
  // The same directory name with a value one higher than the saved 0x2345: the name alone is not
  // enough for a match.
  Write("CCHANGE", Sample(1, 0x2346));
  EXPECT_EQ(LoadSavedGameBytes(changed.data(), changed.size(), MissionRec), LoadResult::Refused);
  EXPECT_EQ(GameMode, GM_REFUSED);

  // The value 0xFFFF of a campaign that is gone is no match either.
  const std::vector<std::uint8_t> gone = SavedGameOf("CGONE", Sample(1, -1));
  fs::rename(missions_ + "/CGONE", missions_ + "/CRENAMED");
  // The renamed campaign is still in memory, and its value equals the saved one. A check against
  // the value in memory, without a successful reload, would wrongly accept the game.
  ASSERT_EQ(CampaignValue, 0xFFFF);
  const Snapshot before = Snapshot::Take();
  EXPECT_EQ(LoadSavedGameBytes(gone.data(), gone.size(), MissionRec), LoadResult::Refused);
  EXPECT_EQ(GameMode, GM_REFUSED);
  Snapshot after = Snapshot::Take();
  // The mode is the one thing a refusal changes on purpose. The rest, including the record passed
  // in as the target, must be as before.
  after.mode = before.mode;
  EXPECT_TRUE(after == before);
}

}  // namespace
