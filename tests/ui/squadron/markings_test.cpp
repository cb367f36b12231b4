// The markings screen on the sample data set, with a model preview whose
// world is made in memory: pilot and group navigation, the paint buttons,
// the questions of switching, applying to a group and accepting, the
// session's inert navigation, the next aircraft type by game mode, the
// preview's paint bytes, and the View and flight model after the screen
// has gone.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "3d/items.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "hardware/screenrec.h"
#include "movecode/actypes.h"
#include "movecode/flymodel.h"
#include "ui/career/homeframe.h"
#include "ui/squadron/markings.h"
#include "ui/squadron/modelpreview.h"
#include "ui/career/uigen.h"
#include "text/textbuild.h"
#include "general/recordio.h"
#include "ui/datafixture.h"

namespace {

namespace fs = std::filesystem;

// The preview's world: one aircraft that the flight model flies and the
// View follows and targets, as the preview battlefield's load leaves them.
AirItem* previewAircraft = nullptr;
int framesDrawn = 0;
std::vector<std::uint8_t> paintAtDraw;
int started3D = 0, stopped3D = 0;

void LoadTestWorld(World& world, std::uint16_t) {
  AirItem* a = NewItemRecord<AirItem>();
  a->SetClassCode(ICC_AIR);
  a->X = 0x4000000;
  a->Z = 0x4000000;
  a->Y = 100000;
  a->AnimData = AllocAnimData(96);
  std::memset(a->AnimData, 0, 96);
  AddItemToSector(world, *a);
  previewAircraft = a;
  TheFlightModel.aircraft = a;
  TheFlightModel.world = &world;
  ResetView(GameView, a);
  GameView.target = a;
  GameView.enemyTarget = a;
}
void Start3D() { ++started3D; }
void Stop3D() { ++stopped3D; }
void DrawTestFrame(WindowNode&, World&, View& view) {
  ++framesDrawn;
  Item* shown = GetViewItem(view);
  if (shown == nullptr || shown->ClassCode() != ICC_AIR) return;
  paintAtDraw.assign(shown->AnimData + PREVIEW_PAINT_ANIM, shown->AnimData + PREVIEW_PAINT_ANIM + PAINT_CHOICES);
}
std::int32_t FlatGround(const Item&) { return 0; }
std::uint16_t AircraftTypeShapeForTest(int type) { return static_cast<std::uint16_t>(AircraftTypeOf(type).shape); }

std::vector<int> markingsSent;
void RecordMarkingsState(CommsSession&, int state) { markingsSent.push_back(state); }
int sessionBuilt = 0;
Sheet* SessionSheet() {
  ++sessionBuilt;
  return nullptr;
}

class MarkingsTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("markings", 0));
    ASSERT_NO_FATAL_FAILURE(EnsureKeyBlock());
    ShapeTableInit(Shapes());
    savedScreen_ = Screen;
    Screen = &screen;
    PreviewServices s;
    s.loadWorld = LoadTestWorld;
    s.start3D = Start3D;
    s.stop3D = Stop3D;
    s.drawFrame = DrawTestFrame;
    SetPreviewServices(s);
    SetViewGroundHook(FlatGround);
    framesDrawn = started3D = stopped3D = sessionBuilt = 0;
    paintAtDraw.clear();
    markingsSent.clear();
    previewAircraft = nullptr;
    SetMarkingsStateSender(RecordMarkingsState);
    SetSessionSheetBuilder(SessionSheet);
    UseMode(GM_CAREER0, 4);
  }
  void TearDown() override {
    UITest::TearDown();
    SetPreviewServices({});
    SetViewGroundHook(nullptr);
    SetMarkingsStateSender(nullptr);
    SetSessionSheetBuilder(nullptr);
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
    Session.multiplayer = 0;
    Screen = savedScreen_;
    ClockReset(Clock);
    GameMode = GM_CAREER0;
    // The shapes the camera read hold blocks of this test's file manager.
    ShapeTableClose(Shapes());
    CloseData();
  }

  // The sample data set as it is, with the screen's key-event block (0x7502)
  // written into its key directory when the set has none there yet.
  void EnsureKeyBlock() {
    const std::string sample = std::string(SKYDUEL_TEST_BIN_DIR) + "/data";
    const std::string keys = sample + "/KEYS/DIR.DIR";
    std::ifstream in(keys, std::ios::binary);
    std::string list((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(list.size(), 32u);
    if (list.size() >= 48 && list[32] != 0) return;
    const std::string data = root_ + "/data";
    fs::create_directories(data + "/KEYS");
    for (const auto& e : fs::directory_iterator(sample))
      if (e.path().filename() != "KEYS") fs::create_symlink(e.path(), data + "/" + e.path().filename().string());
    for (const auto& e : fs::directory_iterator(sample + "/KEYS"))
      if (e.path().filename() != "DIR.DIR")
        fs::create_symlink(e.path(), data + "/KEYS/" + e.path().filename().string());
    if (list.size() < 48) list.resize(48, '\0');
    list.replace(32, 16, std::string("MARKEVT.TAB").append(5, '\0'));
    std::ofstream(data + "/KEYS/DIR.DIR", std::ios::binary) << list;
    // A cursor key for each turning event, then the end.
    const std::uint8_t table[] = {0x48, 0, KEYHIT, 13, 0x48, 0, KEYREL, 17, 0, 0, KEYENDOFLIST, 0};
    std::ofstream(data + "/KEYS/MARKEVT.TAB", std::ios::binary)
        .write(reinterpret_cast<const char*>(table), sizeof table);
    os::SetFileRoots(data, root_ + "/user");
    FILEMAN.Reset();
    TextSystemInit(TEXTSYSTEM);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
  }

  // The mode's record with n pilots a flight and pilot p's paint bytes
  // 14 .. 19 = (p + k) mod 8, the working roster apart.
  void UseMode(std::uint8_t mode, int n) {
    GameMode = mode;
    InitMissionRecord(MissionRec, *ModeTemplateTable[mode == GM_MULTIPLAYER ? GM_UNSAVED4 : mode]);
    MissionRec.Set16(MR_FLIGHTSTRIDE, static_cast<std::uint32_t>(n));
    MissionRec.Set16(MR_PLAYERPILOT, 0);
    MissionRec.Set8(MR_AIRCRAFTTYPE, 2);
    for (int p = 0; p < ROSTER_PILOTS; ++p)
      for (int k = 0; k < PAINT_CHOICES; ++k) {
        MissionRec.Pilot(MR_ROSTER, p)[PR_PAINT + k] = static_cast<std::uint8_t>((p + k) % 8);
        MissionRec.Pilot(MR_WORKROSTER, p)[PR_PAINT + k] = 0x55;
      }
  }

  // The screen launched as the root, its preview attached.
  void Open() {
    Launch.builder = MakeMarkingsSheet;
    Frame();
    Frame();
    sheet_ = static_cast<MarkingsSheet*>(Launch.root);
    ASSERT_NE(sheet_, nullptr);
    ASSERT_NE(sheet_->preview, nullptr);
    ASSERT_EQ(sheet_->child, sheet_->preview);
    Launch.current = sheet_;
  }
  // The screen's item at a place.
  SheetItem* At(std::int16_t x, std::int16_t y) {
    for (SheetItem* i = sheet_->drawn; i != nullptr; i = i->link1)
      if (i->x == x && i->y == y) return i;
    ADD_FAILURE() << "no item at " << x << ", " << y;
    return nullptr;
  }
  // A button pressed, and a frame run unless the press launched a screen
  // (the screen is then still there, closing, for the test to look at).
  void Press(std::int16_t x, std::int16_t y) {
    SheetItem* item = At(x, y);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->activate, nullptr) << x << ", " << y;
    item->activate(sheet_, item);
    if (Launch.builder == nullptr) Frame();
  }
  // The open question box answered, and its closing handled.
  void Answer(std::uint8_t answer) {
    ASSERT_NE(sheet_->question, MarkingsQuestion::None);
    Sheet* box = sheet_->preview->sibling;
    ASSERT_NE(box, sheet_->preview) << "no box beside the preview";
    sheet_->answer = answer;
    // Closed as the frame closes it; a screen launched then is left pending.
    Launch.phase = 1;
    CloseSheet(box, 7);
    Launch.phase = 0;
    if (Launch.builder == nullptr) Frame();
  }
  std::vector<int> Choices() const { return std::vector<int>(sheet_->choices, sheet_->choices + PAINT_CHOICES); }
  static std::vector<int> Paint(int list, int pilot) {
    const std::uint8_t* p = MissionRec.Pilot(list, pilot) + PR_PAINT;
    return std::vector<int>(p, p + PAINT_CHOICES);
  }

  MarkingsSheet* sheet_ = nullptr;
  ScreenRecord* savedScreen_ = nullptr;
};

// Button places: pilots and groups, the top row, a row's up, reset and down.
constexpr std::int16_t kNextPilot[] = {19640, 3360}, kPrevPilot[] = {19040, 3360};
constexpr std::int16_t kNextGroup[] = {19640, 280}, kPrevGroup[] = {19040, 280};
constexpr std::int16_t kApply[] = {15240, 1200}, kOK[] = {23800, 2520}, kNextType[] = {23560, 520};
std::int16_t RowY(int row, int part) {  // part 0 up, 1 reset, 2 down
  const int base = row == 0 ? 4560 : 6560 + 2040 * (row - 1);
  return static_cast<std::int16_t>(base + (part == 0 ? 0 : part == 1 ? 680 : 1120));
}

TEST(MarkingsRules, NavigationOfPilotsAndGroupsWraps) {
  struct Case {
    const char* what;
    int from, group, n;
    bool forward;
    int to;
  };
  const Case cases[] = {
      {"squadron next", 6, 3, 4, true, 7},         {"squadron next to 2n", 7, 3, 4, true, 8},
      {"squadron past 2n", 8, 3, 4, true, 0},      {"squadron back from 0", 0, 3, 4, false, 8},
      {"flight 1 back from 4", 4, 1, 4, false, 7}, {"flight 1 on from 7", 7, 1, 4, true, 4},
      {"flight 0 on", 2, 0, 4, true, 3},           {"flight 2 back", 9, 2, 4, false, 8},
      {"one a flight", 1, 1, 1, true, 1},          {"eight, the last of flight 2", 23, 2, 8, true, 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.forward ? NextMarkingsPilot(c.from, c.group, c.n) : PreviousMarkingsPilot(c.from, c.group, c.n), c.to)
        << c.what;
  EXPECT_EQ(NextMarkingsGroup(3), 0);
  EXPECT_EQ(NextMarkingsGroup(1), 2);
  EXPECT_EQ(PreviousMarkingsGroup(0), 3);
  EXPECT_EQ(PreviousMarkingsGroup(2), 1);
  EXPECT_EQ(FirstPilotOfGroup(2, 4), 8);
  EXPECT_EQ(FirstPilotOfGroup(3, 4), 0);
}

TEST(MarkingsRules, NextAircraftTypeByGameMode) {
  // Rows: types 0 to 7; columns: modes 0 to 3, 6, 8 and 9, the others.
  const int table[8][4] = {{1, 1, 1, 1}, {0, 5, 5, 5}, {3, 7, 7, 3}, {2, 2, 2, 2},
                           {5, 3, 6, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}, {0, 6, 0, 0}};
  const int column[GAMEMODE_COUNT] = {0, 0, 0, 0, 3, 3, 1, 3, 2, 2};
  for (int mode = 0; mode < GAMEMODE_COUNT; ++mode)
    for (int type = 0; type < 8; ++type)
      EXPECT_EQ(NextPreviewType(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(mode)),
                table[type][column[mode]])
          << "mode " << mode << " type " << type;
  EXPECT_EQ(NextPreviewType(8, 0), 8);
  EXPECT_EQ(NextPreviewType(23, 6), 23);
}

TEST(MarkingsRules, ApplyingNeverWritesPastTheRoster) {
  // Nine pilots a flight from a saved game: the whole squadron is 24 pilots
  // at most, and the record's bytes after the working roster stay.
  MissionRecord record{};
  std::memset(record.bytes, 0xAB, sizeof record.bytes);
  for (int k = 0; k < PAINT_CHOICES; ++k) record.Pilot(MR_WORKROSTER, 0)[PR_PAINT + k] = static_cast<std::uint8_t>(k);
  record.Set16(MR_FLIGHTSTRIDE, 9);
  const MissionRecord before = record;
  const int n = MarkingsFlightStride(record);
  EXPECT_EQ(n, 8);
  ApplyPaintToGroup(record, MARKINGS_SQUADRON_GROUP, 9);
  ApplyPaintToGroup(record, 2, 9);
  const int end = MR_WORKROSTER + PILOTRECORD_SIZE * ROSTER_PILOTS;
  EXPECT_EQ(std::memcmp(record.bytes + end, before.bytes + end, MISSIONRECORD_SIZE - end), 0);
  EXPECT_EQ(record.U8(MR_WORKROSTER + PILOTRECORD_SIZE * 23 + PR_PAINT + 5), 5);
  // Navigation of the whole squadron stays within the roster too.
  EXPECT_EQ(PreviousMarkingsPilot(0, MARKINGS_SQUADRON_GROUP, n), 16);
}

TEST_F(MarkingsTest, TheScreenStartsOnTheOwnPilotWithAFreshWorkingRosterAndATurningModel) {
  MissionRec.Set16(MR_PLAYERPILOT, 5);
  Open();
  EXPECT_EQ(MarkingsPilotState().current, 5);
  EXPECT_EQ(MarkingsPilotState().group, 0);
  // The working roster is the squadron's again; the choices in bytes 15, 16,
  // 17, 18, 14, 19 order.
  EXPECT_EQ(Paint(MR_WORKROSTER, 5), Paint(MR_ROSTER, 5));
  const std::vector<int> p = Paint(MR_ROSTER, 5);
  EXPECT_EQ(Choices(), (std::vector<int>{p[1], p[2], p[3], p[4], p[0], p[5]}));
  EXPECT_EQ(sheet_->background, MissionRec.U16(MR_PICTURE_MARKINGS));
  EXPECT_EQ(sheet_->previewType, 2);
  EXPECT_EQ(GameView.viewedItem, previewAircraft);
  EXPECT_EQ(GameView.viewControl & 2, 2);
  EXPECT_EQ(previewAircraft->shape, AircraftTypeShapeForTest(2));
  EXPECT_EQ(started3D, 1);
  EXPECT_EQ(Clock.paused, 1);
  // The screen's keys turn the model: 13 sets 0x20 and clears 0x10, 17 stops it.
  GameView.viewControl = 0x10;
  sheet_->events->entries[13].handler(sheet_, sheet_->events->entries[13].parameter);
  EXPECT_EQ(GameView.viewControl, 0x20);
  sheet_->events->entries[17].handler(sheet_, sheet_->events->entries[17].parameter);
  EXPECT_EQ(GameView.viewControl, 0);
  sheet_->events->entries[16].handler(sheet_, sheet_->events->entries[16].parameter);
  EXPECT_EQ(GameView.viewControl, 1);
  // A hold button turns it until the button's release (event 12), which then
  // goes back to the forms layer's own handling.
  const EventEntry standard = sheet_->events->entries[HOTKEY_LEFTMOUSERLS];
  GameView.viewControl = 0x20 | 1;
  Press(22080, 1480);
  EXPECT_EQ(GameView.viewControl, 0x10 | 1);
  const EventEntry release = sheet_->events->entries[HOTKEY_LEFTMOUSERLS];
  ASSERT_NE(release.handler, standard.handler);
  release.handler(sheet_, release.parameter);
  EXPECT_EQ(GameView.viewControl, 1);
  EXPECT_EQ(sheet_->events->entries[HOTKEY_LEFTMOUSERLS].handler, standard.handler);
  EXPECT_EQ(sheet_->events->entries[HOTKEY_LEFTMOUSERLS].parameter, standard.parameter);
}

TEST_F(MarkingsTest, PaintButtonsWrapAndTheTopRowSetsAllSix) {
  Open();
  for (int& c : sheet_->choices) c = 3;
  sheet_->choices[4] = 7;  // row 1 is pilot byte 14, the fifth choice
  Press(24600, RowY(0, 0));
  EXPECT_EQ(Choices(), std::vector<int>(6, 0)) << "7 up wraps to 0, and all six take it";
  Press(24600, RowY(0, 2));
  EXPECT_EQ(Choices(), std::vector<int>(6, 7)) << "0 down wraps to 7";
  Press(24600, RowY(2, 2));  // row 2: byte 15, the first choice
  EXPECT_EQ(Choices(), (std::vector<int>{6, 7, 7, 7, 7, 7}));
  Press(24600, RowY(6, 0));  // row 6: byte 19
  EXPECT_EQ(Choices(), (std::vector<int>{6, 7, 7, 7, 7, 0}));
  // A row's reset takes that row back; the top row's takes all six.
  const std::vector<int> stored = Paint(MR_WORKROSTER, 0);
  Press(24600, RowY(2, 1));
  EXPECT_EQ(sheet_->choices[0], stored[1]);
  EXPECT_EQ(sheet_->choices[5], 0);
  Press(24600, RowY(0, 1));
  EXPECT_EQ(Choices(), (std::vector<int>{stored[1], stored[2], stored[3], stored[4], stored[0], stored[5]}));
}

TEST_F(MarkingsTest, SwitchingPilotsAsksOnlyAfterAChangeAndKeepsItOnYes) {
  Open();
  // Unchanged: the switch is at once.
  Press(kNextPilot[0], kNextPilot[1]);
  EXPECT_EQ(MarkingsPilotState().current, 1);
  EXPECT_EQ(sheet_->question, MarkingsQuestion::None);
  // Changed, answered no: the edit is dropped.
  Press(24600, RowY(0, 0));
  Press(kNextPilot[0], kNextPilot[1]);
  EXPECT_EQ(sheet_->question, MarkingsQuestion::SwitchPilot);
  EXPECT_EQ(MarkingsPilotState().current, 1);
  Answer(0);
  EXPECT_EQ(MarkingsPilotState().current, 2);
  EXPECT_EQ(Paint(MR_WORKROSTER, 1), Paint(MR_ROSTER, 1));
  // Changed, answered yes: stored into the working entry, not the squadron's.
  Press(24600, RowY(0, 0));
  const std::vector<int> kept = Choices();
  Press(kPrevPilot[0], kPrevPilot[1]);
  Answer(1);
  EXPECT_EQ(MarkingsPilotState().current, 1);
  EXPECT_EQ(Paint(MR_WORKROSTER, 2), std::vector<int>(6, kept[0]));
  EXPECT_NE(Paint(MR_ROSTER, 2), Paint(MR_WORKROSTER, 2));
  // Groups: next from flight 0 to flight 1's first pilot; back from 0 to the squadron.
  Press(kNextGroup[0], kNextGroup[1]);
  EXPECT_EQ(MarkingsPilotState().group, 1);
  EXPECT_EQ(MarkingsPilotState().current, 4);
  Press(kPrevGroup[0], kPrevGroup[1]);
  Press(kPrevGroup[0], kPrevGroup[1]);
  EXPECT_EQ(MarkingsPilotState().group, 3);
  EXPECT_EQ(MarkingsPilotState().current, 0);
}

TEST_F(MarkingsTest, ApplyingToFlightTwoCopiesItsFirstPilotsPaint) {
  Open();
  // Flight 2, its third pilot current with an edit of its own.
  Press(kNextGroup[0], kNextGroup[1]);
  Press(kNextGroup[0], kNextGroup[1]);
  ASSERT_EQ(MarkingsPilotState().current, 8);
  Press(kNextPilot[0], kNextPilot[1]);
  Press(kNextPilot[0], kNextPilot[1]);
  ASSERT_EQ(MarkingsPilotState().current, 10);
  Press(24600, RowY(3, 0));
  const std::vector<int> edited = Choices();
  Press(kApply[0], kApply[1]);
  ASSERT_EQ(sheet_->question, MarkingsQuestion::ApplyToGroup);
  Answer(1);
  const std::vector<int> first = Paint(MR_ROSTER, 8);
  for (int p = 9; p <= 11; ++p) EXPECT_EQ(Paint(MR_WORKROSTER, p), first) << p;
  EXPECT_EQ(Paint(MR_WORKROSTER, 8), first);
  EXPECT_EQ(Paint(MR_WORKROSTER, 12), Paint(MR_ROSTER, 12));
  EXPECT_EQ(Paint(MR_WORKROSTER, 7), Paint(MR_ROSTER, 7));
  EXPECT_EQ(Choices(), edited) << "the screen's choices are not reloaded";
  // The whole squadron copies pilot 0 to pilots 1 .. 3n - 1.
  Press(kNextGroup[0], kNextGroup[1]);
  Answer(0);
  ASSERT_EQ(MarkingsPilotState().group, 3);
  Press(kApply[0], kApply[1]);
  Answer(1);
  for (int p = 1; p <= 11; ++p) EXPECT_EQ(Paint(MR_WORKROSTER, p), Paint(MR_ROSTER, 0)) << p;
  EXPECT_EQ(Paint(MR_WORKROSTER, 12), Paint(MR_ROSTER, 12));
}

TEST_F(MarkingsTest, AcceptingWithoutAChangeLeavesAtOnce) {
  Open();
  Press(kOK[0], kOK[1]);
  EXPECT_EQ(sheet_->question, MarkingsQuestion::None);
  EXPECT_EQ(Launch.builder, MakeHomeFrame);
}

TEST_F(MarkingsTest, AChangedAircraftTypeAloneAsksBeforeLeaving) {
  Open();
  Press(kNextType[0], kNextType[1]);
  EXPECT_EQ(sheet_->previewType, 3);
  EXPECT_EQ(previewAircraft->shape, AircraftTypeShapeForTest(3));
  Press(kOK[0], kOK[1]);
  ASSERT_EQ(sheet_->question, MarkingsQuestion::Accept);
  EXPECT_EQ(Launch.builder, nullptr);
  Answer(1);
  EXPECT_EQ(MissionRec.U8(MR_AIRCRAFTTYPE), 3);
  EXPECT_EQ(Launch.builder, MakeHomeFrame);
}

TEST_F(MarkingsTest, AcceptingANoKeepsTheSquadronAsItWas) {
  Open();
  Press(24600, RowY(0, 0));
  const std::vector<int> before = Paint(MR_ROSTER, 0);
  Press(kOK[0], kOK[1]);
  Answer(0);
  EXPECT_EQ(Paint(MR_ROSTER, 0), before);
  EXPECT_EQ(Launch.builder, MakeHomeFrame);
}

TEST_F(MarkingsTest, InASessionAcceptNeverAsksAndNavigationIsInert) {
  UseMode(GM_MULTIPLAYER, 4);
  Session.multiplayer = 1;
  MissionRec.Set16(MR_PLAYERPILOT, 2);
  Open();
  EXPECT_EQ(sheet_->background, MARKINGS_SESSION_PICTURE);
  for (const std::int16_t* b : {kNextPilot, kPrevPilot, kNextGroup, kPrevGroup, kApply}) {
    SheetItem* item = At(b[0], b[1]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->activate, nullptr) << b[0] << ", " << b[1];
    for (SheetItem* f = sheet_->focusable; f != nullptr; f = f->link2) EXPECT_NE(f, item);
  }
  Press(24600, RowY(0, 0));
  Press(kNextType[0], kNextType[1]);
  const std::vector<int> chosen = Choices();
  Press(kOK[0], kOK[1]);
  EXPECT_EQ(sheet_->question, MarkingsQuestion::None);
  EXPECT_EQ(Paint(MR_ROSTER, 2), std::vector<int>(6, chosen[0]));
  EXPECT_EQ(MissionRec.U8(MR_AIRCRAFTTYPE), 7);
  EXPECT_EQ(markingsSent, std::vector<int>{0});
  EXPECT_EQ(Launch.builder, SessionSheet);
}

TEST_F(MarkingsTest, ThePreviewPaintsTheModelInTheScreensOrder) {
  MissionRec.Set16(MR_PLAYERPILOT, 3);
  Open();
  for (int k = 0; k < PAINT_CHOICES; ++k) sheet_->choices[k] = k + 1;
  Frame();
  ASSERT_GT(framesDrawn, 0);
  EXPECT_EQ(paintAtDraw, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  // An item that is not an aircraft has no paint bytes to write.
  Item plain{};
  plain.SetClassCode(ICC_PLAIN);
  std::uint8_t three[3] = {9, 9, 9};
  plain.AnimData = three;
  Item* saved = GameView.viewedItem;
  GameView.viewedItem = &plain;
  PreviewFrame(sheet_->preview, nullptr);
  GameView.viewedItem = saved;
  EXPECT_EQ(three[2], 9);
}

TEST_F(MarkingsTest, AfterTheScreenClosesNothingPointsIntoThePreviewsWorld) {
  Open();
  Frame();
  ASSERT_EQ(TheFlightModel.aircraft, previewAircraft);
  CloseAllSheets();
  EXPECT_EQ(stopped3D, 1);
  EXPECT_EQ(Clock.paused, 0);
  EXPECT_EQ(TheFlightModel.aircraft, nullptr);
  EXPECT_EQ(TheFlightModel.world, nullptr);
  EXPECT_EQ(GameView.viewedItem, nullptr);
  EXPECT_EQ(GameView.playerItem, nullptr);
  EXPECT_EQ(GameView.target, nullptr);
  EXPECT_EQ(GameView.enemyTarget, nullptr);
  // The View's camera runs on without touching the freed aircraft.
  UpdatePreviewView(GameView);
}

TEST_F(MarkingsTest, ABoxLeftOpenWhenTheScreenIsClosedAnswersIntoNothing) {
  Open();
  Press(24600, RowY(0, 0));
  Press(kNextPilot[0], kNextPilot[1]);
  ASSERT_EQ(sheet_->question, MarkingsQuestion::SwitchPilot);
  Sheet* box = sheet_->box;
  ASSERT_NE(box, nullptr);
  // The screen goes from outside (a launch over the whole tree) while the
  // box is up; the box stays on as a root of its own.
  Launch.phase = 1;
  CloseSheet(sheet_, 0);
  Launch.phase = 0;
  sheet_ = nullptr;
  EXPECT_EQ(stopped3D, 1) << "the preview went with the screen";
  EXPECT_EQ(GameView.viewedItem, nullptr);
  ASSERT_TRUE(SheetIsInTree(box, Launch.root));
  SheetItem* yes = nullptr;
  for (SheetItem* i = box->focusable; i != nullptr; i = i->link2)
    if (i->x == 10200 && i->y == 1960) yes = i;
  ASSERT_NE(yes, nullptr);
  yes->activate(box, yes);
  Frame();
}

}  // namespace

namespace {

// The question asked on leaving a changed pilot names him: a pilot named by
// the text pages, and the player's own pilot, whose name is the permanent
// string the load or the new game made of what he typed.
TEST_F(MarkingsTest, TheSwitchQuestionNamesThePilotWhoseMarkingsChanged) {
  TextSystem& ts = TEXTSYSTEM;
  const TextRef own = AllocPermText(ts, TempString(ts, "Lt. Tobias Harle"), ts.currentpermpage);
  Put16At(MissionRec.Pilot(MR_ROSTER, 0), PR_NAME, own);
  const TextRef copy = Snip0Text(ts, MissionRec.U16(MR_ROSTER + PILOTRECORD_SIZE * 1 + PR_NAME));
  const std::string pilotOne = TextOfRef(ts, copy);
  FreeTempString(ts, copy);
  ASSERT_FALSE(pilotOne.empty());
  Open();
  struct Case {
    const char* who;
    std::string name;
  };
  for (const Case& c : {Case{"the player", "Lt. Tobias Harle"}, Case{"pilot 1", pilotOne}}) {
    SCOPED_TRACE(c.who);
    Press(24600, RowY(0, 0));
    Press(kNextPilot[0], kNextPilot[1]);
    ASSERT_EQ(sheet_->question, MarkingsQuestion::SwitchPilot);
    ASSERT_NE(sheet_->questionText, 0);
    EXPECT_EQ(std::string(TextOfRef(ts, sheet_->questionText)),
              "The markings of " + c.name + " have been changed. Keep the new ones?");
    Answer(0);
  }
}

}  // namespace

namespace {

// A pilot without a name (the player's own, when his career was started with
// nothing typed) is named by his flight, the Kette or flight of the mode's
// lists, and the question never reads with a gap for the name.
TEST_F(MarkingsTest, TheSwitchQuestionNamesANamelessPilotByHisFlight) {
  TextSystem& ts = TEXTSYSTEM;
  struct Case {
    std::uint8_t mode;
    int own;  // the player's slot, with n = 4 pilots a flight
    const char* flight;
  };
  for (const Case& c : {Case{GM_CAREER0, 0, "First Kette"}, Case{GM_CAREER0, 5, "Second Kette"},
                        Case{GM_CAREER1, 9, "C Flight"}, Case{GM_CAMPAIGN9, 2, "A Flight"}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " slot " + std::to_string(c.own));
    UseMode(c.mode, 4);
    MissionRec.Set16(MR_PLAYERPILOT, static_cast<std::uint16_t>(c.own));
    const TextRef nameless = AllocPermText(ts, TempString(ts, ""), ts.currentpermpage);
    Put16At(MissionRec.Pilot(MR_ROSTER, c.own), PR_NAME, nameless);
    Open();
    Press(24600, RowY(0, 0));
    Press(kNextPilot[0], kNextPilot[1]);
    ASSERT_EQ(sheet_->question, MarkingsQuestion::SwitchPilot);
    ASSERT_NE(sheet_->questionText, 0);
    EXPECT_EQ(std::string(TextOfRef(ts, sheet_->questionText)),
              std::string("The markings of a pilot of the ") + c.flight + " have been changed. Keep the new ones?");
    Answer(0);
    CloseSheet(sheet_, 0);
    Frame();
    sheet_ = nullptr;
    FreePermText(ts, nameless);
  }
}

}  // namespace
