// Whole loads: previews that keep texts and make nothing, the end checks of a
// mission load, the player's aircraft and its multiplayer copy across loads,
// and the battlefield-number broadcast between host and clients.
#include "bfields/bfload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "3d/items.h"
#include "3d/simlink.h"
#include "3d/world.h"
#include "bfields/bfglobals.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "common/fataltext.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/recordio.h"
#include "loadfixture.h"
#include "movecode/flymodel.h"
#include "movecode/transients.h"
#include "movecode/warevents.h"

namespace {

// The files a test offers by number.
std::map<std::uint16_t, std::vector<std::uint8_t>> Files;
bool TestSource(std::uint16_t file, std::vector<std::uint8_t>& bytes) {
  const auto it = Files.find(file);
  if (it == Files.end()) return false;
  bytes = it->second;
  return true;
}

// What the session sent and what it has to give, one message a call.
std::vector<std::vector<std::uint8_t>> Sent;
std::vector<std::vector<std::uint8_t>> Inbox;
bool SendFails = false;
bool CaptureSend(CommsSession&, const void* message, std::uint32_t length) {
  Clock.now += 10;
  if (SendFails) return false;
  const auto* p = static_cast<const std::uint8_t*>(message);
  Sent.emplace_back(p, p + length);
  return true;
}
bool ReceiveFromInbox(CommsSession&, void* buffer, std::uint32_t& length) {
  Clock.now += 10;  // a hundredth passes between polls
  if (Inbox.empty()) return false;
  std::vector<std::uint8_t> m = Inbox.front();
  Inbox.erase(Inbox.begin());
  if (m.size() > length) return false;
  std::memcpy(buffer, m.data(), m.size());
  length = static_cast<std::uint32_t>(m.size());
  return true;
}

std::vector<std::uint8_t> Broadcast(std::uint16_t state, std::uint16_t file, const std::vector<std::int32_t>& values,
                                    std::uint32_t tag = BF_BROADCAST_TAG) {
  std::vector<std::uint8_t> m(8 + 4 * values.size());
  Put32At(m.data(), 0, tag);
  Put16At(m.data(), 4, state);
  Put16At(m.data(), 6, file);
  for (std::size_t i = 0; i < values.size(); ++i) Put32At(m.data(), 8 + 4 * i, static_cast<std::uint32_t>(values[i]));
  return m;
}

std::string Loader(int line) { return "C:bfields\\persons2" + std::to_string(line) + " "; }
std::string Mission(int line) { return "C:bfields\\persons3" + std::to_string(line) + " "; }

}  // namespace

class LoadTest : public BFLoadTest {
 protected:
  void SetUp() override {
    OpenLoad("bfload", 0, TestSource);
    Clock.now = 0;
    Clock.last = 0;
    ConstructCommsSession();
    Files.clear();
    Sent.clear();
    Inbox.clear();
    SendFails = false;
    SetSessionTransport({CaptureSend, ReceiveFromInbox});
    ClearPreviewTexts();
  }
  void TearDown() override {
    SetSessionTransport({nullptr, nullptr});
    SetMissionEntryBattlefieldSource(nullptr);
    ConstructCommsSession();
    CloseLoad();
  }

  // A construct script compiled by our compiler, offered as file `number`.
  void Offer(std::uint16_t number, const std::string& script) {
    std::vector<std::uint8_t> bytes;
    std::string printed;
    ASSERT_TRUE(CompileConstruct(script, bytes, printed)) << script;
    Files[number] = bytes;
    ASSERT_FALSE(Files[number].empty());
  }
  // The first quick flight as the build compiled it.
  void OfferFirstFlight(std::uint16_t number) {
    Files[number] = ReadAll(std::string(SKYDUEL_GENERATED_DIR) + "/bf7a/qf7a33.bf");
    ASSERT_FALSE(Files[number].empty());
    MissionRec.Set16(MR_FLIGHTSIZES, 2);
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    MissionRec.Set16(MR_FLIGHTCOUNT, 1);
    MissionRec.Set32(MR_AIRCRAFTINUSE, 1);
  }
  static int UsedUIDs() {
    int n = 0;
    for (int uid = 0; uid < UIDTABLE_SIZE; ++uid) n += ItemFromUID(static_cast<std::uint16_t>(uid)) != nullptr;
    return n;
  }
  static int Tallies() {
    int n = 0;
    for (const ScoreTally* t = ThePersons.tallies; t; t = t->next) ++n;
    return n;
  }
};

TEST_F(LoadTest, APreviewShowsOnlyItsOwnTextsAndMakesNothing) {
  Offer(0x101, "previewa");
  Offer(0x102, "previewb");
  LoadBattlefieldForUI(0x101);
  EXPECT_STREQ(BFPreview.title, "First title");
  EXPECT_STREQ(BFPreview.comment, "First comment");
  EXPECT_STREQ(BFPreview.comment2, "Second comment");
  EXPECT_EQ(BFPreview.family.a, 1);
  EXPECT_EQ(BattlefieldDescriptionFile, 0x101);

  const std::uint16_t cursor = BandCursor(20);
  LoadBattlefieldForUI(0x102);
  // The texts are the new file's alone: a file without a title or a second
  // comment never shows the last one's; the family carries over.
  EXPECT_STREQ(BFPreview.comment, "Another comment");
  EXPECT_STREQ(BFPreview.title, "");
  EXPECT_STREQ(BFPreview.comment2, "");
  EXPECT_EQ(BFPreview.family.a, 1);
  EXPECT_EQ(BattlefieldDescriptionFile, 0x102);
  EXPECT_EQ(ThePersons.previewOnly, 0);
  // Its simple item was not made; each preview still pushed a tally.
  EXPECT_EQ(UsedUIDs(), 0);
  EXPECT_EQ(BandCursor(20), cursor);
  EXPECT_EQ(SectorHead(world, 0), nullptr);
  EXPECT_EQ(Tallies(), 2);
  EXPECT_EQ(ThePersons.shapeMask, nullptr);
}

TEST_F(LoadTest, AFileMustStartWithItsSaveRecord) {
  Files[0x103] = {'h', 'd', 'r', 0, 21, 0};
  EXPECT_EQ(FatalTextOf([&] { ReadBattlefieldFile(ThePersons, &world, 0x103); }), Loader(BF_LINE_NOT_BFSAVE));
  EXPECT_EQ(ThePersons.shapeMask, nullptr);
  // A header with no end runs past the block.
  Files[0x104] = {'h', 'd', 'r'};
  EXPECT_EQ(FatalTextOf([&] { ReadBattlefieldFile(ThePersons, &world, 0x104); }), Loader(BF_LINE_OVERRUN));
}

TEST_F(LoadTest, AMissionWithNoFileStillRunsItsEndChecks) {
  // No entry and no closing file: two steps, nothing read.
  EXPECT_EQ(FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); }), "");
  EXPECT_EQ(Tallies(), 0);
  MissionRec.Set32(MR_AIRCRAFTINUSE, 1);
  EXPECT_EQ(FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); }), Mission(BF_LINE_NO_PLAYER));
}

// A reference to an item that no file of the load makes: a single file and
// a mission each end in their own text, and what was made is still freed.
TEST_F(LoadTest, AReferenceLeftOpenIsFatal) {
  Offer(0x105, "unresolved");
  EXPECT_EQ(FatalTextOf([&] { LoadBattlefield(ThePersons, world, 0x105); }), Loader(BF_LINE_UNRESOLVED_SINGLE));
  FreeBattlefieldLoad(ThePersons, world);
  SetMissionEntryBattlefieldSource([]() -> std::uint16_t { return 0x105; });
  EXPECT_EQ(FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); }), Mission(BF_LINE_UNRESOLVED_MISSION));
}

TEST_F(LoadTest, TheSequenceIsTheEntrysFileThenTheClosingFile) {
  SetMissionEntryBattlefieldSource([]() -> std::uint16_t { return 0x7A33; });
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A40);
  std::uint16_t state = BATTLEFIELD_SEQUENCE_START;
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0x7A33);
  EXPECT_NE(state, BATTLEFIELD_SEQUENCE_END);
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0x7A40);
  EXPECT_EQ(state, BATTLEFIELD_SEQUENCE_END);
}

// The multiplayer copy of the player's aircraft shares no animation block
// with the aircraft, so freeing the world frees each block once; a later
// single-player load lets the copy go and works on the aircraft itself.
TEST_F(LoadTest, SinglePlayerAfterMultiplayer) {
  OfferFirstFlight(0x7A33);
  SetMissionEntryBattlefieldSource([]() -> std::uint16_t { return 0x7A33; });
  Session.multiplayer = 1;
  Session.host = 1;
  ASSERT_EQ(FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); }), "");
  AirItem* player = TheFlightModel.aircraft;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(ThePersons.playerAircraft, player);
  EXPECT_EQ(ThePersons.playerWork, &ThePersons.playerWorkCopy);
  EXPECT_EQ(ThePersons.playerWorkCopy.UID(), player->UID());
  EXPECT_EQ(ThePersons.playerWorkCopy.X, player->X);
  EXPECT_NE(player->AnimData, nullptr);
  EXPECT_EQ(ThePersons.playerWorkCopy.AnimData, nullptr);
  EXPECT_EQ(Sent.size(), 2u);  // one broadcast a step
  FreeBattlefieldLoad(ThePersons, world);

  Session.multiplayer = 0;
  Session.host = 0;
  ASSERT_EQ(FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); }), "");
  player = TheFlightModel.aircraft;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(ThePersons.playerWork, player);
  EXPECT_EQ(ThePersons.playerAircraft, player);
  EXPECT_EQ(ThePersons.playerWorkCopy.UID(), 0);
}

// Freeing a mission forgets its transients: the next mission's launches
// count from none and no kill list points into the freed world.
TEST_F(LoadTest, FreeingAMissionForgetsItsTransients) {
  const SimLinkHooks saved = CurrentSimLinkHooks();
  SimLinkHooks hooks = saved;
  hooks.transientManagerReset = ResetTransientManager;
  SetSimLinkHooks(hooks);
  OfferFirstFlight(0x7A33);
  SetMissionEntryBattlefieldSource([]() -> std::uint16_t { return 0x7A33; });
  ASSERT_EQ(FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); }), "");
  ASSERT_NE(TheFlightModel.aircraft, nullptr);
  ResetTransientManager(Transients);
  for (int i = 0; i < 3; ++i) ASSERT_NE(LaunchTransient(Transients, TheFlightModel.aircraft, 0, 100, 0), nullptr);
  ASSERT_EQ(TransientPopulation, 3);
  FreeBattlefieldLoad(ThePersons, world);
  EXPECT_EQ(TransientPopulation, 0);
  EXPECT_EQ(Transients.liveCount, 0);
  EXPECT_EQ(Transients.killList, nullptr);
  SetSimLinkHooks(saved);
}

TEST_F(LoadTest, TheHostBroadcastsTheGlobalsUpToTheFirstZero) {
  Session.multiplayer = 1;
  Session.host = 1;
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A40);
  // One value: global 0 is 0.
  SetBFieldGlobal(ThePersons, 0, 0);
  SetBFieldGlobal(ThePersons, 1, 5);
  std::uint16_t state = BATTLEFIELD_SEQUENCE_CLOSING;
  EXPECT_EQ(NextBattlefieldNumber(ThePersons, state), 0x7A40);
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], Broadcast(BATTLEFIELD_SEQUENCE_END, 0x7A40, {0}));

  // No global is 0: all 130 go, and no more.
  for (int g = 0; g < BFIELDGLOBALS; ++g) SetBFieldGlobal(ThePersons, g, 1);
  std::vector<std::int32_t> expected;
  for (int g = 0; g < BFIELDGLOBALS; ++g) expected.push_back(GetBFieldGlobal(ThePersons, g));
  ASSERT_EQ(std::count(expected.begin(), expected.end(), 0), 0);
  state = BATTLEFIELD_SEQUENCE_CLOSING;
  NextBattlefieldNumber(ThePersons, state);
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Sent[1].size(), BF_BROADCAST_MAX_BYTES);
  EXPECT_EQ(Sent[1], Broadcast(BATTLEFIELD_SEQUENCE_END, 0x7A40, expected));

  // A send that never goes through ends after the wait.
  SendFails = true;
  state = BATTLEFIELD_SEQUENCE_CLOSING;
  EXPECT_EQ(FatalTextOf([&] { NextBattlefieldNumber(ThePersons, state); }), Loader(BF_LINE_BROADCAST_SEND));
}

TEST_F(LoadTest, AClientTakesTheHostsFileAndGlobals) {
  Session.multiplayer = 1;
  // One value: global 0 := 0 and nothing else; another kind of message
  // before it is dropped.
  SetBFieldGlobal(ThePersons, 0, 9);
  SetBFieldGlobal(ThePersons, 1, 7);
  Inbox.push_back(Broadcast(3, 0x1111, {4, 4}, 0x12345678));
  Inbox.push_back(Broadcast(0x0600, 0x7A40, {0, 3}));
  std::uint16_t state = 0;
  EXPECT_EQ(NextBattlefieldNumber(ThePersons, state), 0x7A40);
  EXPECT_EQ(state, 0x0600);
  EXPECT_EQ(GetBFieldGlobal(ThePersons, 0), 0);
  EXPECT_EQ(GetBFieldGlobal(ThePersons, 1), 7);
  EXPECT_TRUE(Inbox.empty());

  // All 130, as the host sends when none is 0.
  std::vector<std::int32_t> all;
  for (int g = 0; g < BFIELDGLOBALS; ++g) {
    SetBFieldGlobal(ThePersons, g, 1);
    all.push_back(GetBFieldGlobal(ThePersons, g));
  }
  for (int g = 0; g < BFIELDGLOBALS; ++g) SetBFieldGlobal(ThePersons, g, 0);
  Inbox.push_back(Broadcast(BATTLEFIELD_SEQUENCE_END, 0, all));
  EXPECT_EQ(NextBattlefieldNumber(ThePersons, state), 0);
  EXPECT_EQ(state, BATTLEFIELD_SEQUENCE_END);
  for (int g = 0; g < BFIELDGLOBALS; ++g) EXPECT_EQ(GetBFieldGlobal(ThePersons, g), all[g]) << g;

  // 131 values are more than any host sends: refused, nothing set.
  std::vector<std::int32_t> over(BFIELDGLOBALS + 1, 2);
  Inbox.push_back(Broadcast(BATTLEFIELD_SEQUENCE_END, 0, over));
  EXPECT_EQ(FatalTextOf([&] { NextBattlefieldNumber(ThePersons, state); }), Loader(BF_LINE_BROADCAST_BAD));
  EXPECT_EQ(GetBFieldGlobal(ThePersons, 0), all[0]);

  // No message at all: the wait ends.
  EXPECT_EQ(FatalTextOf([&] { NextBattlefieldNumber(ThePersons, state); }), Loader(BF_LINE_BROADCAST_WAIT));
  EXPECT_GE(ElapsedHundredths(Clock), BF_BROADCAST_WAIT);
}

TEST_F(LoadTest, TheBroadcastDecoderChecksItsLength) {
  struct Case {
    std::vector<std::uint8_t> message;
    BroadcastRead result;
    int count;
  };
  std::vector<std::uint8_t> ragged = Broadcast(1, 2, {5});
  ragged.push_back(0);
  std::vector<std::uint8_t> cut = Broadcast(1, 2, {});
  cut.resize(6);
  const Case cases[] = {
      {{}, BroadcastRead::NOT_OURS, 0},
      {Broadcast(1, 2, {}, 0xA4576BFF), BroadcastRead::NOT_OURS, 0},
      {cut, BroadcastRead::MALFORMED, 0},
      {Broadcast(1, 2, {}), BroadcastRead::MALFORMED, 0},
      {ragged, BroadcastRead::MALFORMED, 0},
      {Broadcast(1, 2, {0}), BroadcastRead::READ, 1},
      {Broadcast(1, 2, {5, 6, 0, 8}), BroadcastRead::READ, 3},
      {Broadcast(1, 2, std::vector<std::int32_t>(BFIELDGLOBALS, 1)), BroadcastRead::READ, BFIELDGLOBALS},
      {Broadcast(1, 2, std::vector<std::int32_t>(BFIELDGLOBALS + 1, 1)), BroadcastRead::MALFORMED, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    BattlefieldBroadcast out;
    EXPECT_EQ(DecodeBattlefieldBroadcast(c.message.data(), c.message.size(), out), c.result) << n;
    if (c.result == BroadcastRead::READ) {
      EXPECT_EQ(out.count, c.count) << n;
      EXPECT_EQ(out.state, 1);
      EXPECT_EQ(out.file, 2);
    }
    ++n;
  }
}

// The checks of a file the player chose: a damaged file is refused without
// ending the program, a sound one passes, and neither leaves a trace that the
// flight after it would meet (items, UIDs, the shared random numbers, the
// globals its set-values write).
TEST_F(LoadTest, TheChecksRefuseADamagedFileAndLeaveNoTrace) {
  OfferFirstFlight(0x7A33);
  const std::vector<std::uint8_t> flight = Files[0x7A33];
  Offer(0x105, "unresolved");
  Offer(0x101, "previewa");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool previews, loads;
  };
  const Case cases[] = {
      {"a quick flight", flight, true, true},
      {"a quick flight cut in half", {flight.begin(), flight.begin() + flight.size() / 2}, false, false},
      {"its header alone", {flight.begin(), flight.begin() + 8}, false, false},
      {"no bytes", {}, false, false},
      {"another first record", {'h', 'd', 'r', 0, 21, 0}, false, false},
      {"a reference nothing completes", Files[0x105], true, false},
      {"texts alone", Files[0x101], true, true},
  };
  for (const Case& c : cases) {
    SetBFieldGlobal(ThePersons, 1, 1234);
    for (int i = 0; i < 7; ++i) Maths.RandomNext();
    const RandomTable random = Maths.GetRandomTable();
    const std::uint16_t drawn = Maths.count;
    bool previews = !c.previews, loads = !c.loads;
    EXPECT_EQ(FatalTextOf([&] { previews = PreviewBattlefieldBytes(0x222, c.bytes.data(), c.bytes.size()); }), "")
        << c.what;
    EXPECT_EQ(previews, c.previews) << c.what;
    if (!c.previews) EXPECT_STREQ(BFPreview.title, "") << c.what;
    EXPECT_EQ(ThePersons.previewOnly, 0) << c.what;
    EXPECT_EQ(FatalTextOf([&] { loads = BattlefieldLoads(c.bytes.data(), c.bytes.size()); }), "") << c.what;
    EXPECT_EQ(loads, c.loads) << c.what;
    EXPECT_EQ(UsedUIDs(), 0) << c.what;
    EXPECT_EQ(TheFlightModel.aircraft, nullptr) << c.what;
    EXPECT_FALSE(HasUnresolvedRefs(ThePersons)) << c.what;
    EXPECT_EQ(GetBFieldGlobal(ThePersons, 1), 1234) << c.what;
    const RandomTable after = Maths.GetRandomTable();
    EXPECT_EQ(std::memcmp(&random, &after, sizeof random), 0) << c.what;
    EXPECT_EQ(Maths.count, drawn) << c.what;
  }
  // The sound file then loads as the flight loads it.
  EXPECT_EQ(FatalTextOf([&] { LoadBattlefield(ThePersons, world, 0x7A33); }), "");
  EXPECT_GT(UsedUIDs(), 0);
  FreeBattlefieldLoad(ThePersons, world);
}
