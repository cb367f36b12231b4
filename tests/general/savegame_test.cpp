// Saved games and the dead-world data.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "general/gamestatefixture.h"
#include "general/recordio.h"

namespace {

// The saved-game image the format describes, built by hand.
std::vector<std::uint8_t> Expected(std::uint8_t mode, const char* campaign, std::uint16_t value, const MissionRecord& r,
                                   std::uint32_t deadTime, const std::vector<std::vector<std::uint8_t>>& blocks) {
  // Serves as an independent copy of the layout that SaveGameBytes must produce. An index beyond
  // `blocks`, or an empty vector in it, stands for a block that is absent.
  std::vector<std::uint8_t> b{mode};
  // Modes above 7 put 12 more bytes in front of the header, a 10-byte name and a 2-byte value, so
  // the header starts at offset 13 instead of 1.
  if (mode > 7) {
    char name[10] = {};
    // Shorter names are padded with zeros. A name of 10 characters would fill the field and leave
    // no terminator.
    std::strncpy(name, campaign, 10);
    b.insert(b.end(), name, name + 10);
    b.push_back(static_cast<std::uint8_t>(value));
    b.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  b.insert(b.end(), SAVEGAME_HEADER, SAVEGAME_HEADER + 27);
  // The length goes low byte first: 2695 is 0x0A87, so the bytes are 87 0A 00 00.
  for (std::uint32_t v : {2695u}) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The record's first 16 bytes are left out, so 2695 - 16 = 2679 bytes follow.
  b.insert(b.end(), r.bytes + 16, r.bytes + 2695);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(deadTime >> (8 * i)));
  // There is one presence byte per slot, so a block keeps its index even when the slots before it
  // are empty.
  for (int k = 0; k < 150; ++k) {
    if (k < static_cast<int>(blocks.size()) && !blocks[k].empty()) {
      b.push_back(1);
      b.insert(b.end(), blocks[k].begin(), blocks[k].end());
    } else {
      b.push_back(0);
    }
  }
  return b;
}

std::uint16_t loaderValue = 0;
std::string loaderAsked;
// Succeeds whatever the name, so with this loader a refusal has to come from the value it puts in
// CampaignValue. The name is kept so a test can see what was asked for.
bool Loader(const char* name) {
  loaderAsked = name;
  CampaignValue = loaderValue;
  return true;
}

}  // namespace

using SaveGameTest = GameStateTest;

TEST_F(SaveGameTest, ACareerGameSavesAndLoadsBack) {
  StartCareer(GM_CAREER1, "Kurt");
  MissionRec.Set16(MR_CAREERPOSITION, 5);
  // The selection works from the record, so the career position has to be set before it.
  SetupMission(MissionRec, *SelectMissionEntry(MissionRec, GameMode), GameMode);
  MissionRec.Set16(MR_COUNTERS, 3);
  // Four different bytes, so a wrong byte order in the file would show.
  DeadWorld.time = 0x01020304;
  const MissionRecord saved = MissionRec;

  const std::vector<std::uint8_t> bytes = SaveGameBytes(MissionRec);
  EXPECT_EQ(bytes, Expected(1, "", 0, saved, 0x01020304, {std::vector<std::uint8_t>(256, 0)}));
  // An empty dead world: the time, a 1, 256 bytes and 149 zero bytes.
  ASSERT_EQ(bytes.size(), 1u + 27 + 4 + 2679 + 4 + 1 + 256 + 149);
  // Expected copies SAVEGAME_HEADER itself and would follow a change to it. The literal here pins
  // the text.
  EXPECT_EQ(std::memcmp(bytes.data() + 1, "Tovak Savegame: Oct 03 1997", 27), 0);

  const std::string path = user_ + "/SAVES/KURT.CA1";
  std::filesystem::create_directories(user_ + "/SAVES");
  ASSERT_TRUE(SaveGameFile("U:SAVES\\KURT.CA1", MissionRec));
  EXPECT_EQ(ReadUserFile(path), bytes);

  // Overwrites the record and the mode, so the checks below cannot pass on values left from before
  // the save.
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  GameMode = GM_QUICKFLIGHT;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(LoadSavedGame(f, MissionRec), LoadResult::Loaded);
  std::fclose(f);
  EXPECT_EQ(GameMode, GM_CAREER1);
  EXPECT_EQ(MissionRec.U32(MR_LENGTH), 2695u);
  EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), MissionEntryFor(1, 5, 0));
  EXPECT_EQ(MissionRec.U32(MR_ENTRY2), MissionRec.U32(MR_ENTRY));
  // Everything saved but the name's text, which is made again.
  const TextRef name = MissionRec.U16(MR_PLAYERNAMEREF);
  EXPECT_EQ(TextOf(name), "Kurt");
  const int player = MissionRec.I16(MR_PLAYERPILOT);
  // The player's roster entry must hold the same text reference as the record, not a second copy
  // of the name.
  EXPECT_EQ(MissionRec.U16(MR_ROSTER + player * PILOTRECORD_SIZE), name);
  // Starts at 16 because the bytes before that are not in the file. The two 2-byte name references
  // are skipped, since a load makes new ones.
  for (int i = 16; i < 2695; ++i) {
    if (i == MR_PLAYERNAMEREF || i == MR_PLAYERNAMEREF + 1) continue;
    if (i >= MR_ROSTER + player * PILOTRECORD_SIZE && i < MR_ROSTER + player * PILOTRECORD_SIZE + 2) continue;
    ASSERT_EQ(MissionRec.bytes[i], saved.bytes[i]) << i;
  }
  EXPECT_EQ(DeadWorld.time, 0x01020304u);
  ASSERT_NE(DeadWorld.blocks[0], nullptr);
  EXPECT_EQ(DeadWorld.blocks[1], nullptr);
  // A second load gives the first name's text back.
  const int inUse = PermStringsInUse();
  // A load that kept the replaced name's text would raise the count by one here.
  EXPECT_EQ(LoadSavedGameBytes(bytes.data(), bytes.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(PermStringsInUse(), inUse);
}

TEST_F(SaveGameTest, ACampaignGameCarriesItsNameAndValue) {
  StartCareer(GM_CAMPAIGN8, "Player");
  std::strcpy(CampaignName, "WESTFRONT");
  CampaignValue = 0xBEEF;
  MissionRec.Set16(MR_CAREERPOSITION, 14);
  ClearDeadWorld(DeadWorld);
  // ClearDeadWorld leaves block 0 allocated, so it can be written to directly. Block 1 stays null
  // between two present blocks, which shows that a gap survives saving and loading.
  DeadWorld.blocks[0][0] = 0x12;  // a stream of one entry
  // The block belongs to DeadWorld from here on; the test does not delete it itself.
  DeadWorld.blocks[2] = new std::uint8_t[256]();
  DeadWorld.blocks[2][255] = 7;
  std::vector<std::uint8_t> b0(256, 0), b2(256, 0);
  b0[0] = 0x12;
  b2[255] = 7;
  const std::vector<std::uint8_t> bytes = SaveGameBytes(MissionRec);
  EXPECT_EQ(bytes, Expected(8, "WESTFRONT", 0xBEEF, MissionRec, 0, {b0, {}, b2}));
  // The value follows the mode byte and the 10-byte name, at 1 + 10 = 11, low byte first.
  EXPECT_EQ(bytes[11], 0xEF);
  EXPECT_EQ(bytes[12], 0xBE);
  EXPECT_EQ(std::memcmp(bytes.data() + 13, SAVEGAME_HEADER, 27), 0);

  // Wipes the name and the blocks, so finding them again proves that the load restored them.
  std::memset(CampaignName, 0, sizeof CampaignName);
  FreeDeadWorldBlocks(DeadWorld);
  SetCampaignLoader(Loader);
  // The loader must report the value stored in the file. With a different one the load is refused,
  // as the next test shows.
  loaderValue = 0xBEEF;
  EXPECT_EQ(LoadSavedGameBytes(bytes.data(), bytes.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(loaderAsked, "WESTFRONT");
  EXPECT_EQ(GameMode, GM_CAMPAIGN8);
  EXPECT_STREQ(CampaignName, "WESTFRONT");
  // A campaign flies its own mission again, not the career table's at its position.
  EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), &CampaignMissionEntry());
  ASSERT_NE(DeadWorld.blocks[2], nullptr);
  EXPECT_EQ(DeadWorld.blocks[2][255], 7);
  EXPECT_EQ(DeadWorld.blocks[1], nullptr);
  EXPECT_EQ(DeadWorld.blocks[0][0], 0x12);
}

TEST_F(SaveGameTest, ARefusedCampaignChangesNothingAndTheNextLoadWorks) {
  StartCareer(GM_CAMPAIGN9, "Player");
  std::strcpy(CampaignName, "ARRAS");
  CampaignValue = 0x1111;
  const std::vector<std::uint8_t> campaign = SaveGameBytes(MissionRec);
  StartCareer(GM_CAREER2, "Other");
  const std::vector<std::uint8_t> career = SaveGameBytes(MissionRec);
  // Loading the career game first gives a baseline that itself came from a load, with "Other" as
  // the current name.
  ASSERT_EQ(LoadSavedGameBytes(career.data(), career.size(), MissionRec), LoadResult::Loaded);
  const MissionRecord before = MissionRec;
  const int inUse = PermStringsInUse();
  // Differs from the "ARRAS" in the campaign image, so a refused load that left the file's name
  // behind would be noticed.
  std::strcpy(CampaignName, "CURRENT");

  SetCampaignLoader(Loader);
  // The image was saved with the value 0x1111. In round 0 the loader succeeds but reports 0x2222;
  // in round 1 there is no loader.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loaderValue = 0x2222;                        // the campaign file changed since the game was saved
    if (round == 1) SetCampaignLoader(nullptr);  // or it cannot be loaded at all
    EXPECT_EQ(LoadSavedGameBytes(campaign.data(), campaign.size(), MissionRec), LoadResult::Refused);
    // The mode is the exception to "changes nothing": a refusal sets it to GM_REFUSED, so a caller
    // cannot count on the old mode afterwards.
    EXPECT_EQ(GameMode, GM_REFUSED);
    EXPECT_EQ(std::memcmp(MissionRec.bytes, before.bytes, sizeof before.bytes), 0);
    EXPECT_STREQ(CampaignName, "CURRENT");
    // The count must neither grow by the refused game's name nor shrink by the current one, whose
    // text is still read below.
    EXPECT_EQ(PermStringsInUse(), inUse);
    EXPECT_EQ(TextOf(MissionRec.U16(MR_PLAYERNAMEREF)), "Other");
  }
  // FatalText gives the text of a fatal error raised inside the call, and an empty string means
  // there was none. The load after two refusals has to replace the current name without such an
  // error.
  EXPECT_EQ(
      FatalText([&] { EXPECT_EQ(LoadSavedGameBytes(career.data(), career.size(), MissionRec), LoadResult::Loaded); }),
      "");
  EXPECT_EQ(GameMode, GM_CAREER2);
  EXPECT_EQ(PermStringsInUse(), inUse);
}

TEST_F(SaveGameTest, DamagedFilesAreRefusedWithoutAChange) {
  StartCareer(GM_CAREER0, "Player");
  // Position 20 and variant 2 are the highest values that still load. The table below has 21 and 3
  // refused.
  MissionRec.Set16(MR_CAREERPOSITION, 20);
  MissionRec.Set16(MR_VARIANT, 2);
  const std::vector<std::uint8_t> good = SaveGameBytes(MissionRec);
  StartCareer(GM_CAMPAIGN8, "Player");
  std::strcpy(CampaignName, "ARRAS");
  const std::vector<std::uint8_t> campaign = SaveGameBytes(MissionRec);
  ASSERT_EQ(LoadSavedGameBytes(good.data(), good.size(), MissionRec), LoadResult::Loaded);

  // Record byte 16 lies at file offset 1 + 27 + 4 = 32, so byte 0 would lie at 16. Adding a record
  // offset to `body` gives the place in the file; campaign games need 12 more.
  const std::size_t body = 1 + 27 + 4 - 16;  // file offset of record byte 0 in a career game
  // Takes the image by value, so `good` stays intact, and overwrites in place, so the length stays
  // right and just the patched value is wrong.
  auto with = [&](std::vector<std::uint8_t> b, std::size_t at, std::vector<std::uint8_t> v) {
    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // Clears the whole 10-byte field first so nothing of "ARRAS" remains after a shorter name. `n`
  // may have at most 10 characters, or it would run into the value.
  auto name = [&](const char* n) {
    std::vector<std::uint8_t> b = campaign;
    std::memset(b.data() + 1, 0, 10);
    std::memcpy(b.data() + 1, n, std::strlen(n));
    return b;
  };
  // The cuts fall in different sections: the header ends at offset 28 and the record fills offsets
  // 32 to 2710, so 20 and 1000 land inside them. The length word sits at 28, and 86 0A is 0x0A86 =
  // 2694, one short of the right length.
  const struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"only the mode", cut(1)},
      {"cut in the header", cut(20)},
      {"cut in the record", cut(1000)},
      {"cut in the dead world", cut(good.size() - 100)},
      {"cut before the last presence byte", cut(good.size() - 1)},
      {"mode 7", with(good, 0, {7})},
      {"mode 4", with(good, 0, {4})},
      {"mode 12", with(good, 0, {12})},
      {"mode 255", with(good, 0, {255})},
      {"a length word of 2694", with(good, 28, {0x86, 0x0A, 0, 0})},
      {"career position 21", with(good, body + MR_CAREERPOSITION, {21, 0})},
      {"career position -1", with(good, body + MR_CAREERPOSITION, {0xFF, 0xFF})},
      {"variant 3", with(good, body + MR_VARIANT, {3, 0})},
      {"player pilot 24", with(good, body + MR_PLAYERPILOT, {24, 0})},
      {"player pilot -1", with(good, body + MR_PLAYERPILOT, {0xFF, 0xFF})},
      {"pilot to go 30", with(good, body + MR_PLAYERPILOTTO, {30, 0})},
      {"campaign name with a separator", name("..\\ROOTS")},
      {"campaign name climbing", name("..")},
      {"campaign name with a slash", name("a/b")},
      {"campaign name with a drive", name("C:X")},
      {"campaign name empty", name("")},
      {"campaign name with a control character", name("A\tB")},
      {"campaign cut", std::vector<std::uint8_t>(campaign.begin(), campaign.begin() + 8)},
  };
  const MissionRecord before = MissionRec;
  const std::uint32_t deadTime = DeadWorld.time;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case left GM_REFUSED behind. Without this reset the mode check below would pass
    // even if the load did not set it.
    GameMode = GM_CAREER0;
    EXPECT_EQ(LoadSavedGameBytes(c.bytes.data(), c.bytes.size(), MissionRec), LoadResult::Refused);
    EXPECT_EQ(GameMode, GM_REFUSED);
    EXPECT_EQ(std::memcmp(MissionRec.bytes, before.bytes, sizeof before.bytes), 0);
    EXPECT_EQ(DeadWorld.time, deadTime);
    EXPECT_NE(DeadWorld.blocks[0], nullptr);
  }
  // Variants only count in game mode 0.
  StartCareer(GM_CAREER1, "P");
  // Far above the 2 that mode 0 accepts, yet mode 1 must load it.
  MissionRec.Set16(MR_VARIANT, 9);
  const std::vector<std::uint8_t> mode1 = SaveGameBytes(MissionRec);
  EXPECT_EQ(LoadSavedGameBytes(mode1.data(), mode1.size(), MissionRec), LoadResult::Loaded);
}

TEST_F(SaveGameTest, AForeignHeaderIsRefusedAndTheNameIsAlwaysTerminated) {
  StartCareer(GM_CAREER3, "Player");
  std::vector<std::uint8_t> bytes = SaveGameBytes(MissionRec);
  ASSERT_EQ(LoadSavedGameBytes(bytes.data(), bytes.size(), MissionRec), LoadResult::Loaded);
  const MissionRecord before = MissionRec;
  const int inUse = PermStringsInUse();
  // Another version's header, and a file of another kind that happens to
  // start with a saved mode byte: refused like a damaged file, the game runs on.
  std::vector<std::uint8_t> foreign = bytes;
  // The header starts after the mode byte, and its character 21 is the "3" of "Oct 03".
  foreign[1 + 21] = '4';  // "Oct 04"
  // Has the right size and a valid mode byte, so those cannot be the reason for the refusal.
  std::vector<std::uint8_t> other(bytes.size(), 'x');
  other[0] = GM_CAREER3;
  for (const std::vector<std::uint8_t>* b : {&foreign, &other}) {
    EXPECT_EQ(FatalText([&] { EXPECT_EQ(LoadSavedGameBytes(b->data(), b->size(), MissionRec), LoadResult::Refused); }),
              "");
    EXPECT_EQ(GameMode, GM_REFUSED);
    EXPECT_EQ(std::memcmp(MissionRec.bytes, before.bytes, sizeof before.bytes), 0);
    EXPECT_EQ(PermStringsInUse(), inUse);
  }
  // A name that fills its 60 bytes is cut to 59 characters.
  std::memset(bytes.data() + 1 + 27 + 4 + (MR_PLAYERNAME - 16), 'A', MR_PLAYERNAME_SIZE);
  // A name without a terminator is repaired rather than refused: byte 59, the last of the 60,
  // becomes zero.
  ASSERT_EQ(LoadSavedGameBytes(bytes.data(), bytes.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(GameMode, GM_CAREER3);
  EXPECT_EQ(TextOf(MissionRec.U16(MR_PLAYERNAMEREF)), std::string(59, 'A'));
  EXPECT_EQ(MissionRec.bytes[MR_PLAYERNAME + 59], 0);
}

TEST_F(SaveGameTest, SavingToAFileTellsAnExistingNameFromAFailure) {
  StartCareer(GM_CAREER0, "Player");
  const std::vector<std::uint8_t> first = SaveGameBytes(MissionRec);
  const std::string dir = user_ + "/SAVES";
  const std::string path = dir + "/GAME.CZP";
  // Lists the whole directory, so a temporary file left by a failed save would show up.
  auto names = [&] {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n.push_back(e.path().filename().string());
    return n;
  };
  // The first save makes the saved-game directory.
  SaveFailure why = SaveFailure::Failed;
  // `why` starts as Failed, so None afterwards proves that a successful save sets it too.
  ASSERT_TRUE(SaveGameToFile("U:SAVES\\GAME.CZP", MissionRec, false, &why));
  EXPECT_EQ(why, SaveFailure::None);
  EXPECT_EQ(ReadUserFile(path), first);

  // Makes the second image differ from the first, so the file's content tells whether a save
  // really wrote.
  MissionRec.Set16(MR_COUNTERS, 99);
  const std::vector<std::uint8_t> second = SaveGameBytes(MissionRec);
  ASSERT_NE(second, first);
  // A new name that exists: nothing written, the old game byte for byte.
  EXPECT_FALSE(SaveGameToFile("U:SAVES\\GAME.CZP", MissionRec, false, &why));
  EXPECT_EQ(why, SaveFailure::Exists);
  EXPECT_EQ(ReadUserFile(path), first);
  // A write that fails half way: the old game whole, no temporary file.
  for (bool replace : {true, false}) {
    // Set again in each round because it affects one write; the replacing save after the loop
    // succeeds without any reset. The image is longer than 1000 bytes, so the failure comes in the
    // middle.
    os::FailNextWriteAfter(1000);
    // Once over the existing game and once under a new name. Both must leave GAME.CZP as the sole
    // file, with its old bytes.
    EXPECT_FALSE(SaveGameToFile(replace ? "U:SAVES\\GAME.CZP" : "U:SAVES\\NEW.CZP", MissionRec, replace, &why));
    EXPECT_EQ(why, SaveFailure::Failed);
    EXPECT_EQ(ReadUserFile(path), first);
    EXPECT_EQ(names(), std::vector<std::string>{"GAME.CZP"});
  }
  // Replacing writes the new bytes.
  EXPECT_TRUE(SaveGameToFile("U:SAVES\\GAME.CZP", MissionRec, true, &why));
  EXPECT_EQ(why, SaveFailure::None);
  EXPECT_EQ(ReadUserFile(path), second);
  // SaveGameFile takes no replace flag and has no objection to an existing name.
  EXPECT_TRUE(SaveGameFile("U:SAVES\\GAME.CZP", MissionRec));

  // Paths that name nothing writable.
  std::filesystem::create_directories(user_ + "/A");
  // A plain file where the third path needs a directory, so that directory cannot be made.
  std::ofstream(user_ + "/A/FILE") << "x";
  for (const char* bad : {"Q:NOWHERE\\GAME.CZP", "", "U:A\\FILE\\GAME.CZP"}) {
    why = SaveFailure::None;
    EXPECT_FALSE(SaveGameToFile(bad, MissionRec, false, &why)) << bad;
    EXPECT_EQ(why, SaveFailure::Failed) << bad;
  }
  // A null path gives a plain false, and the pointer for the reason may be left out.
  EXPECT_FALSE(SaveGameToFile(nullptr, MissionRec, true));
  EXPECT_FALSE(SaveGame(nullptr, MissionRec));
}

// ---------------------------------------------------------------------------
// Dead-world data.

namespace {

// A small world of items by UID.
struct FakeItem {
  // The low 12 bits are the UID and the bits above travel with it: 0x1005 is item 5. The
  // dead-world code gets pointers to these fields, so what it restores lands directly in World().
  std::uint16_t uidWord;
  std::uint8_t cls, damage;
  std::vector<std::uint8_t> anim;
  bool hasAnim = true;
  int newAnimSize = -1;  // what NewAnimData makes, -1 none
};
// The map outlives a single test, so a test that depends on its contents has to assign it first.
// Map nodes do not move, so adding items leaves the pointers from Find valid.
std::map<int, FakeItem>& World() {
  static std::map<int, FakeItem> world;
  return world;
}
bool Find(int uid, DeadWorldItem& out) {
  auto it = World().find(uid);
  if (it == World().end()) return false;
  FakeItem& i = it->second;
  out.uidWord = &i.uidWord;
  out.classByte = &i.cls;
  out.damageByte = &i.damage;
  // Missing data is shown as a null pointer, not just as size 0.
  out.animData = i.hasAnim ? i.anim.data() : nullptr;
  out.animSize = static_cast<int>(i.anim.size());
  return true;
}
// Replaces the vector's storage, so a pointer obtained from Find before is stale and `out` must be
// filled again. An unknown UID would be inserted by the [] here, with newAnimSize -1, and answered
// with false.
bool NewAnim(int uid, DeadWorldItem& out) {
  FakeItem& i = World()[uid];
  if (i.newAnimSize < 0) return false;
  i.anim.assign(static_cast<std::size_t>(i.newAnimSize), 0);
  i.hasAnim = true;
  out.animData = i.anim.data();
  out.animSize = i.newAnimSize;
  return true;
}

// The entries of the stream, in order: uid word, class word, data.
struct Entry {
  std::uint16_t uid, cls;
  std::vector<std::uint8_t> data;
  bool operator==(const Entry&) const = default;
};
// Stops at a zero UID word, which ends the stream, or when the blocks run out in the middle of an
// entry; that partial entry is dropped.
std::vector<Entry> Entries(const DeadWorldData& d) {
  std::vector<Entry> out;
  DeadWorldCursor at;
  for (;;) {
    // Holds the UID, class and length words, taken two bytes at a time. Each field may move to the
    // next block on its own, so one read of six bytes would look in the wrong place.
    std::uint8_t w[6];
    if (!TakeDeadWorld(d, w, 2, at) || Get16At(w, 0) == 0) break;
    if (!TakeDeadWorld(d, w + 2, 2, at) || !TakeDeadWorld(d, w + 4, 2, at)) break;
    Entry e{Get16At(w, 0), Get16At(w, 2), std::vector<std::uint8_t>(Get16At(w, 4))};
    if (!TakeDeadWorld(d, e.data.data(), static_cast<int>(e.data.size()), at)) break;
    out.push_back(e);
  }
  return out;
}
// Writes one entry and moves `at` past it, so calls can be chained. The stream has no end until
// End is called.
void Add(DeadWorldData& d, DeadWorldCursor& at, std::uint16_t uid, int count, int unit, int length) {
  std::uint8_t w[6];
  Put16At(w, 0, uid);
  // The high byte holds the count in bits 0 to 4 and the unit in bits 5 and 6, above the class
  // byte 0x20. Count 3 with unit 1 gives 0x23 and so the word 0x2320. A count above 31 would spill
  // into the unit.
  Put16At(w, 2, static_cast<std::uint32_t>(0x20 | (count | unit << 5) << 8));
  Put16At(w, 4, static_cast<std::uint32_t>(length));
  for (int i = 0; i < 3; ++i) AppendDeadWorld(d, w + 2 * i, 2, at);
  // Filled with the UID's low byte, so data that was moved can still be matched to its entry:
  // 0x101 gives 0x01.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(length), static_cast<std::uint8_t>(uid));
  AppendDeadWorld(d, data.data(), length, at);
}
void End(DeadWorldData& d, DeadWorldCursor& at) {
  const std::uint8_t z[2] = {};
  AppendDeadWorld(d, z, 2, at);
}

}  // namespace

using DeadWorldTest = GameStateTest;

TEST_F(DeadWorldTest, AFieldThatWouldReachTheBlockEndStartsTheNext) {
  ClearDeadWorld(DeadWorld);
  EXPECT_EQ(Get16At(DeadWorld.blocks[0], 0), 0);
  for (int b = 1; b < DEADWORLD_BLOCKS; ++b) ASSERT_EQ(DeadWorld.blocks[b], nullptr);
  const std::uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    // A field stays in its block only while offset + length is below 256: 245 + 10 = 255 stays,
    // 246 + 10 = 256 moves to offset 0 of the next. That is why 255 bytes fit at offset 0 but not
    // at 1, and 256 fit nowhere.
    int offset, length;
    int block, start;
  } cases[] = {{245, 10, 0, 245}, {246, 10, 1, 0}, {250, 10, 1, 0}, {0, 255, 0, 0}, {1, 255, 1, 0}, {254, 2, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset * 1000 + c.length);
    // Drops the blocks of the previous case, so a block 1 found below was made by this append.
    ClearDeadWorld(DeadWorld);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.length), 0x5A);
    std::memcpy(bytes.data(), ten, std::min<std::size_t>(10, bytes.size()));
    DeadWorldCursor at{0, c.offset};
    ASSERT_TRUE(AppendDeadWorld(DeadWorld, bytes.data(), c.length, at));
    EXPECT_EQ(at.block, c.block);
    EXPECT_EQ(at.offset, c.start + c.length);
    ASSERT_NE(DeadWorld.blocks[c.block], nullptr);
    EXPECT_EQ(std::memcmp(DeadWorld.blocks[c.block] + c.start, bytes.data(), bytes.size()), 0);
    // Starts from the writer's old position, not from where the data landed: the reader has to
    // make the same jump by the same rule.
    DeadWorldCursor back{0, c.offset};
    std::vector<std::uint8_t> read(bytes.size());
    ASSERT_TRUE(TakeDeadWorld(DeadWorld, read.data(), c.length, back));
    EXPECT_EQ(read, bytes);
  }
  // Larger fields never fit; reading past the blocks there are reads nothing.
  DeadWorldCursor at;
  std::uint8_t big[256] = {};
  EXPECT_FALSE(AppendDeadWorld(DeadWorld, big, 256, at));
  DeadWorldCursor absent{1, 250};  // needs block 2, which is not there
  EXPECT_FALSE(TakeDeadWorld(DeadWorld, big, 10, absent));
  EXPECT_FALSE(SkipDeadWorld(DeadWorld, 10, absent));
  // A read or skip that fails leaves the cursor where it was.
  EXPECT_EQ(absent.block, 1);
  DeadWorldCursor last{DEADWORLD_BLOCKS - 1, 250};
  EXPECT_FALSE(TakeDeadWorld(DeadWorld, big, 10, last));
  // Running out of blocks while writing is a fatal error, whereas the read at the same position
  // above just returns false.
  EXPECT_EQ(FatalText([&] { AppendDeadWorld(DeadWorld, big, 10, last); }), "C:general\\savegame309 ");
}

TEST_F(DeadWorldTest, PackingKeepsChangedItemsAndUnpackingRestoresThem) {
  World() = {
      {5, {0x1005, 3, 0x42, {0, 0, 0, 0}}},                        // damaged
      {6, {0x2006, 3, 0, {0, 9, 0}}},                              // animation changed
      {7, {0x0007, 3, 0, {0, 0}}},                                 // untouched: not recorded
      {8, {0x0008, 1, 0x41, {1}}},                                 // a waypoint
      {9, {0x0009, 12, 0x41, {1}}},                                // an aircraft
      {10, {0x000A, 3, 0x41, {}, false}},                          // no animation data
      {11, {0x000B, 3, 0x41, std::vector<std::uint8_t>(300, 1)}},  // too large to keep
      {4094, {0x0FFE, 4, 0x21, std::vector<std::uint8_t>(240, 2)}},
  };
  SetDeadWorldHooks({Find, NewAnim});
  // An item is kept when it has damage or a nonzero animation byte. Waypoints, aircraft, items
  // without animation data and those with too much of it are left out even when damaged.
  PackDeadWorld(DeadWorld);
  const std::vector<Entry> packed = Entries(DeadWorld);
  ASSERT_EQ(packed.size(), 3u);
  // The class word is the damage byte above the class byte: 0x42 and 3 give 0x4203.
  EXPECT_EQ(packed[0], (Entry{0x1005, 0x4203, {0, 0, 0, 0}}));
  EXPECT_EQ(packed[1], (Entry{0x2006, 0x0003, {0, 9, 0}}));
  EXPECT_EQ(packed[2].uid, 0x0FFE);
  EXPECT_EQ(packed[2].data.size(), 240u);
  // The first two entries take 6 + 4 and 6 + 3 bytes, and the third's three words bring the offset
  // to 25. As 25 + 240 is past the block's end, the data starts block 1.
  EXPECT_NE(DeadWorld.blocks[1], nullptr);  // 240 bytes did not fit after the first entries

  // A world loaded fresh: the items are there, undamaged.
  World() = {
      {5, {0x0005, 3, 0, {7, 7, 7, 7}}},
      {6, {0x0006, 3, 0, {0, 0}}},  // another size: the data is skipped
      {4094, {0x0FFE, 4, 0, {}, false, 240}},
  };
  UnpackDeadWorld(DeadWorld);
  // The item is found by the low 12 bits, and then the whole recorded word is put back, upper bits
  // included.
  EXPECT_EQ(World()[5].uidWord, 0x1005);
  EXPECT_EQ(World()[5].damage, 0x42);
  EXPECT_EQ(World()[5].anim, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(World()[6].uidWord, 0x2006);
  // The three recorded bytes do not match the two here, so just the words are restored. The skip
  // must still cover all three, or item 4094 after it would be misread.
  EXPECT_EQ(World()[6].anim, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(World()[4094].damage, 0x21);
  // The item had no animation data, so the NewAnim hook made 240 bytes, which were then filled
  // from the stream.
  EXPECT_EQ(World()[4094].anim, std::vector<std::uint8_t>(240, 2));

  // Without block 0 nothing happens; a stream that never ends stops at the last block.
  FreeDeadWorldBlocks(DeadWorld);
  UnpackDeadWorld(DeadWorld);
  for (std::uint8_t*& b : DeadWorld.blocks) {
    b = new std::uint8_t[256];
    std::memset(b, 0x01, 256);
  }
  // Each word of the filled blocks reads as 0x0101, so there is no zero UID to stop at. This item
  // matches that UID and the data length of 257.
  World()[0x101] = {0x0101, 3, 0, std::vector<std::uint8_t>(0x101, 0)};
  UnpackDeadWorld(DeadWorld);
  AgeDeadWorld(DeadWorld, 1000000);
  EXPECT_NE(DeadWorld.blocks[0], nullptr);
}

TEST_F(DeadWorldTest, EntriesAgeByTheirUnitsAndAreDroppedWhenTheirCountRunsOut) {
  ClearDeadWorld(DeadWorld);
  DeadWorldCursor at;
  Add(DeadWorld, at, 0x101, 3, 1, 4);  // three two-hour units
  // It is the count of 0 that keeps an entry for good; the compaction test has such entries with
  // unit 0.
  Add(DeadWorld, at, 0x102, 0, 3, 4);  // never expires
  Add(DeadWorld, at, 0x103, 2, 0, 4);  // two quarter hours
  Add(DeadWorld, at, 0x104, 1, 2, 4);  // a day
  End(DeadWorld, at);
  DeadWorld.time = 0;

  // The second argument is the new time, not the time passed. From 0 to 14400 two two-hour
  // boundaries are crossed and sixteen quarter hours, so 0x103 with its count of 2 is gone, while
  // no day has ended for 0x104.
  AgeDeadWorld(DeadWorld, 4 * 3600);
  std::vector<Entry> e = Entries(DeadWorld);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].uid, 0x101);
  EXPECT_EQ((e[0].cls >> 8) & 0x1F, 1);  // 3 - 2
  EXPECT_EQ((e[0].cls >> 13) & 3, 1);    // the unit is kept
  EXPECT_EQ(e[0].cls & 0xFF, 0x20);      // and the class byte
  EXPECT_EQ(e[0].data, std::vector<std::uint8_t>(4, 0x01));
  EXPECT_EQ(e[1].uid, 0x102);
  EXPECT_EQ(e[2].uid, 0x104);
  EXPECT_EQ(DeadWorld.time, 4u * 3600);

  // 21600 is the third two-hour boundary, which takes the last unit of 0x101.
  AgeDeadWorld(DeadWorld, 6 * 3600);
  e = Entries(DeadWorld);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].uid, 0x102);
  EXPECT_EQ(e[1].uid, 0x104);
  AgeDeadWorld(DeadWorld, 10 * 604800);
  e = Entries(DeadWorld);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].uid, 0x102);

  // Units are counted as boundaries crossed: 01:59 to 02:01 is one two-hour unit.
  ClearDeadWorld(DeadWorld);
  at = {};
  Add(DeadWorld, at, 0x201, 1, 1, 2);
  Add(DeadWorld, at, 0x202, 2, 1, 2);
  End(DeadWorld, at);
  // 7140 / 7200 is 0 and 7260 / 7200 is 1, so a unit is used up though just 120 seconds pass.
  // 0x201 drops out and 0x202 goes from 2 to 1.
  DeadWorld.time = 7140;
  AgeDeadWorld(DeadWorld, 7260);
  e = Entries(DeadWorld);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].uid, 0x202);
  EXPECT_EQ((e[0].cls >> 8) & 0x1F, 1);
  // And 02:01 to 03:59 crosses none.
  AgeDeadWorld(DeadWorld, 14340);
  // 7260 and 14340 both give 1 when divided by 7200, so the last unit of 0x202 remains.
  EXPECT_EQ(Entries(DeadWorld).size(), 1u);
}

TEST_F(DeadWorldTest, AgeingCompactsTheStreamAndFreesTheBlocksAfterIt) {
  ClearDeadWorld(DeadWorld);
  DeadWorldCursor at;
  for (int i = 0; i < 12; ++i) Add(DeadWorld, at, static_cast<std::uint16_t>(0x300 + i), i % 2 ? 1 : 0, 0, 100);
  End(DeadWorld, at);
  // An entry takes 106 bytes and a block holds the data of two, so twelve entries reach block 5.
  ASSERT_GE(at.block, 5);
  AgeDeadWorld(DeadWorld, 900);  // drops the six with a count of one quarter hour
  const std::vector<Entry> e = Entries(DeadWorld);
  ASSERT_EQ(e.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e[i].uid, 0x300 + 2 * i);
    // The data must have moved together with its words; each entry's fill byte shows that it is
    // still its own.
    EXPECT_EQ(e[i].data, std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(0x300 + 2 * i)));
  }
  int present = 0;
  for (const std::uint8_t* b : DeadWorld.blocks) present += b != nullptr;
  // The six left need blocks 0 to 2, so the later blocks must have been freed and set to null.
  EXPECT_EQ(present, 3);  // two entries of 106 bytes a block
  // A stream without entries only takes the time.
  ClearDeadWorld(DeadWorld);
  AgeDeadWorld(DeadWorld, 5);
  EXPECT_EQ(DeadWorld.time, 5u);
  EXPECT_EQ(Get16At(DeadWorld.blocks[0], 0), 0);
}
