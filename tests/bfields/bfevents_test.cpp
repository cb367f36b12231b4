// Battlefield globals and events: the globals' fields, the checked indexes
// of files, and when events run and the files they choose are read.
#include "bfields/bfevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/simlink.h"
#include "3d/world.h"
#include "bfields/bfglobalvars.h"
#include "bfields/bfposn.h"
#include "bfields/persons.h"
#include "common/fataltext.h"
#include "general/gameclock.h"

namespace {

const std::string kGlobalRefused = "C:bfields\\persons22130 ";

TEST(BFieldGlobals, FieldsOfTheirWords) {
  Persons& p = ThePersons;
  // A whole word keeps its sign.
  SetBFieldGlobal(p, 93, -5);
  EXPECT_EQ(MissionEndState, -5);
  EXPECT_EQ(GetBFieldGlobal(p, 93), -5);
  MissionEndState = 0;

  // 104 is 16 wide: its 15 low bits take the value, the rest of the word stays.
  SoundRequest = 0x18000;
  SetBFieldGlobal(p, 104, 70000);
  EXPECT_EQ(SoundRequest, 0x18000 | 4464);
  EXPECT_EQ(GetBFieldGlobal(p, 104), 4464);
  SoundRequest = 0;

  // A field in the middle of its word: width 5 (four bits) at bit 3.
  const GlobalRef saved = BFieldGlobalTable[13];
  std::int32_t word = static_cast<std::int32_t>(0xFFFF0007);
  BFieldGlobalTable[13] = GlobalRef{&word, static_cast<std::uint16_t>(5 | (3 << 5))};
  SetBFieldGlobal(p, 13, 0x1A);
  EXPECT_EQ(static_cast<std::uint32_t>(word), 0xFFFF0057u);
  EXPECT_EQ(GetBFieldGlobal(p, 13), 0xA);
  BFieldGlobalTable[13] = saved;
}

TEST(BFieldGlobals, IndexesFromFilesOutsideTheTableAreRefused) {
  Persons& p = ThePersons;
  for (std::int32_t index : {130, 131, 1000, -1, -3}) {
    EXPECT_EQ(FatalTextOf([&] { SetBFieldGlobalFromFile(p, index, 1); }), kGlobalRefused) << index;
    EXPECT_EQ(FatalTextOf([&] { GetBFieldGlobalFromFile(p, index); }), kGlobalRefused) << index;
  }
  EXPECT_EQ(FatalTextOf([&] { SetBFieldGlobalFromFile(p, 129, 77); }), "");
  EXPECT_EQ(FirstItemUID, 77);
  EXPECT_EQ(GetBFieldGlobalFromFile(p, 129), 77);
  FirstItemUID = 0;
  // The program's own calls name no global beyond the table: nothing happens.
  SetBFieldGlobal(p, 130, 5);
  EXPECT_EQ(GetBFieldGlobal(p, 130), 0);
  // An event entry for a global beyond the table is refused when it is made.
  EventValues v;
  v.setCount = 1;
  v.index[0] = 130;
  EXPECT_EQ(FatalTextOf([&] { CreateEvent(p, v, nullptr); }), kGlobalRefused);
  EXPECT_EQ(BattlefieldEvents(p), nullptr);
}

// Files read for events: the file numbers, and the events each adds.
struct FileRead {
  std::uint16_t file;
  std::uint32_t time;
};
std::vector<FileRead> filesRead;
Item* attachTo = nullptr;     // the file read adds an event to this trigger, setting global 14 to the file
bool leaveReference = false;  // the file read leaves a reference to a UID no item has
Item* referenceField = nullptr;

void RecordingReader(Persons& persons, World*, std::uint16_t file) {
  filesRead.push_back({file, Clock.missionTime});
  if (attachTo) {
    EventValues v;
    v.setCount = 1;
    v.index[0] = 14;
    v.value[0] = file;
    CreateEvent(persons, v, attachTo);
  }
  if (leaveReference) LinkToUID(persons, referenceField, 999);
}

class BFEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock.missionTime = 1000;
    ResetPersons(ThePersons);
    WorldInit(world);
    filesRead.clear();
    attachTo = nullptr;
    leaveReference = false;
    SetEventFileReader(RecordingReader);
    ScriptVar13 = ScriptVar14 = ScriptVar15 = 0;
    EventSubjectUID = EventTriggerUID = 0;
    trigger.SetClassCode(ICC_PLAIN);
    trigger.SetUID(2600);
    other.SetClassCode(ICC_PLAIN);
    other.SetUID(2601);
    player.SetClassCode(ICC_AIR);
    player.SetUID(1152);
    waypoint.SetClassCode(ICC_WAYPOINT);
    waypoint.SetUID(256);
  }
  void TearDown() override {
    DeleteBattlefieldEvents(ThePersons);
    SetEventFileReader(nullptr);
    ScriptVar13 = ScriptVar14 = ScriptVar15 = 0;
    ResetPersons(ThePersons);
    Clock.missionTime = 0;
  }

  static EventValues Sets(std::initializer_list<std::pair<std::int32_t, std::int32_t>> pairs) {
    EventValues v;
    for (const auto& [index, value] : pairs) {
      v.index[v.setCount] = index;
      v.value[v.setCount] = value;
      ++v.setCount;
    }
    return v;
  }
  void Frame() { TriggerBattlefieldEvents(ThePersons, world, nullptr, &player); }
  void Action(Item& t, Item& subject) { TriggerBattlefieldEvents(ThePersons, world, &t, &subject); }
  int EventCount() {
    int n = 0;
    for (Event* e = BattlefieldEvents(ThePersons); e; e = e->next) ++n;
    return n;
  }

  World world{};
  Item trigger{}, other{};
  AirItem player{};
  WaypointItem waypoint{};
};

TEST_F(BFEventsTest, PairsRunFromTheLastSoTheFirstInTheFileWins) {
  EventValues v = Sets({{13, 1}, {15, 9}, {13, 2}, {-7, 4}});
  v.fileNumber = 0x7A33;
  Event* e = CreateEvent(ThePersons, v, &trigger);
  ASSERT_EQ(e->pairCount, 5);
  EXPECT_EQ(e->pairs[4].index, EVENT_FILE_PAIR);
  EXPECT_EQ(e->pairs[4].value, 0x7A33);
  EXPECT_EQ(RunBattlefieldEvent(ThePersons, e, &other), 0x7A33);
  EXPECT_EQ(ScriptVar13, 1);
  EXPECT_EQ(ScriptVar15, 9);
  EXPECT_EQ(BattlefieldEvents(ThePersons), nullptr);
}

TEST_F(BFEventsTest, TimesCountFromTheirCreation) {
  EventValues v = Sets({});
  v.mins = 2;
  v.secs = 3;
  v.windowHours = 1;
  Event* e = CreateEvent(ThePersons, v, &trigger);
  EXPECT_EQ(e->pairCount, 0);
  EXPECT_EQ(e->startTime, 1000u + 12300u);
  EXPECT_EQ(e->windowEnd, 1000u + 12300u + 360000u);
  Event* atOnce = CreateEvent(ThePersons, Sets({}), &trigger);
  EXPECT_EQ(atOnce->startTime, 0u);
  EXPECT_EQ(atOnce->windowEnd, 0u);
  EXPECT_EQ(BattlefieldEvents(ThePersons), atOnce);  // newest first
}

// An item's action runs the events it carries once their start has come,
// and sets the trigger and subject globals for them.
TEST_F(BFEventsTest, AnActionRunsItsItemsDueEventsOnce) {
  CreateEvent(ThePersons, Sets({{13, 5}}), &trigger);  // no start: at the first action
  EventValues later = Sets({{15, 6}});
  later.secs = 10;
  CreateEvent(ThePersons, later, &trigger);
  CreateEvent(ThePersons, Sets({{14, 7}}), &other);

  Action(trigger, player);
  EXPECT_EQ(ScriptVar13, 5);
  EXPECT_EQ(ScriptVar15, 0);
  EXPECT_EQ(ScriptVar14, 0);
  EXPECT_EQ(EventTriggerUID, 2600);
  EXPECT_EQ(EventSubjectUID, 1152);
  EXPECT_EQ(EventCount(), 2);

  ScriptVar13 = 0;
  Clock.missionTime = 2000;
  Action(trigger, player);
  EXPECT_EQ(ScriptVar13, 0);  // ran once, gone
  EXPECT_EQ(ScriptVar15, 6);
  EXPECT_EQ(EventCount(), 1);
}

TEST_F(BFEventsTest, ThePerFrameCallRunsOnlyEventsWhoseWindowHasPassed) {
  // windowEnd 0: never from the per-frame call.
  CreateEvent(ThePersons, Sets({{13, 1}}), nullptr);
  // A top-level event with a window.
  EventValues top = Sets({{14, 2}});
  top.windowSecs = 5;
  CreateEvent(ThePersons, top, nullptr);
  // One whose trigger is the waypoint the player heads for.
  EventValues onRoute = Sets({{15, 3}});
  onRoute.windowSecs = 5;
  CreateEvent(ThePersons, onRoute, reinterpret_cast<Item*>(&waypoint));

  Frame();
  EXPECT_EQ(ScriptVar14 + ScriptVar15, 0);  // the window is still open
  Clock.missionTime = 1500;
  Action(trigger, player);  // no item action reaches a top-level event
  player.waypoint = &waypoint;
  Frame();
  EXPECT_EQ(ScriptVar14, 0);  // the player heads for a waypoint
  EXPECT_EQ(ScriptVar15, 3);
  EXPECT_EQ(EventTriggerUID, 256);
  player.waypoint = nullptr;
  Frame();
  EXPECT_EQ(ScriptVar14, 2);
  EXPECT_EQ(EventTriggerUID, 4095);
  Clock.missionTime = 900000;
  Frame();
  EXPECT_EQ(ScriptVar13, 0);
  EXPECT_EQ(EventCount(), 1);
}

// A file chosen by an event is read at the next per-frame call, and events
// the file gives the same trigger fire at once.
TEST_F(BFEventsTest, AChosenFileIsReadAFrameLater) {
  EventValues v = Sets({{13, 4}});
  v.fileNumber = 0x7A40;
  CreateEvent(ThePersons, v, &trigger);
  CreateEvent(ThePersons, Sets({{15, 8}}), &trigger);  // newer: runs first
  attachTo = &trigger;

  Action(trigger, other);
  EXPECT_EQ(ScriptVar13, 4);
  EXPECT_EQ(ScriptVar15, 8);
  EXPECT_TRUE(filesRead.empty());
  EXPECT_EQ(PendingFileCount(ThePersons), 1);

  Clock.missionTime = 1003;
  Frame();
  ASSERT_EQ(filesRead.size(), 1u);
  EXPECT_EQ(filesRead[0].file, 0x7A40);
  EXPECT_EQ(ScriptVar14, 0x7A40);  // the new file's event ran for the same trigger
  EXPECT_EQ(EventSubjectUID, 2601);
  EXPECT_EQ(EventCount(), 0);
  Frame();
  EXPECT_EQ(filesRead.size(), 1u);
}

// Two files chosen in one frame are both read, in the order they were chosen.
TEST_F(BFEventsTest, TwoFilesChosenInOneFrameAreReadInOrder) {
  EventValues a = Sets({}), b = Sets({});
  a.fileNumber = 0x7A41;
  b.fileNumber = 0x7A42;
  CreateEvent(ThePersons, a, &trigger);
  CreateEvent(ThePersons, b, &other);
  Action(trigger, player);
  Action(other, player);
  EXPECT_EQ(PendingFileCount(ThePersons), 2);
  Frame();
  Frame();
  Frame();
  ASSERT_EQ(filesRead.size(), 2u);
  EXPECT_EQ(filesRead[0].file, 0x7A41);
  EXPECT_EQ(filesRead[1].file, 0x7A42);
}

// A walk stops at the event that chose a file; the trigger's other due
// events wait for its next action.
TEST_F(BFEventsTest, AnActionStopsAtTheFirstFile) {
  CreateEvent(ThePersons, Sets({{13, 1}}), &trigger);
  EventValues v = Sets({});
  v.fileNumber = 0x7A43;
  CreateEvent(ThePersons, v, &trigger);
  Action(trigger, player);
  EXPECT_EQ(ScriptVar13, 0);
  EXPECT_EQ(PendingFileCount(ThePersons), 1);
  Action(trigger, player);
  EXPECT_EQ(ScriptVar13, 1);
}

// A file an event chose that leaves a reference unresolved ends the flight.
TEST_F(BFEventsTest, AnUnresolvedReferenceAfterAnEventsFileIsFatal) {
  EventValues v = Sets({});
  v.fileNumber = 0x7A45;
  CreateEvent(ThePersons, v, &trigger);
  Action(trigger, player);
  leaveReference = true;
  EXPECT_EQ(FatalTextOf([&] { Frame(); }), "C:bfields\\persons31998 ");
  ClearForwardRefs(ThePersons);
}

TEST_F(BFEventsTest, DeletingFreesEventsAndForgetsWaitingFiles) {
  EventValues v = Sets({{13, 1}});
  v.fileNumber = 0x7A44;
  CreateEvent(ThePersons, v, &trigger);
  CreateEvent(ThePersons, Sets({{13, 2}, {14, 3}}), &other);
  Action(trigger, player);
  DeleteBattlefieldEvents(ThePersons);
  EXPECT_EQ(BattlefieldEvents(ThePersons), nullptr);
  EXPECT_EQ(PendingFileCount(ThePersons), 0);
  Frame();
  EXPECT_TRUE(filesRead.empty());
  DeleteBattlefieldEvents(ThePersons);
}

}  // namespace
