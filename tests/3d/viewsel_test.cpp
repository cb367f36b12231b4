// The View: view modes and their toggles, targets, the look view, the
// cameras' shared steps and keys, and the camera update inside the landscape
// stream's refill.
#include "3d/viewsel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "3d/lstream.h"
#include "geom3d/transform.h"
#include "hardware/screenrec.h"
#include "3d/world.h"
#include "bfields/uidtable.h"
#include "common/fataltext.h"
#include "common/headlessworld.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "general/settings.h"
#include "input/keytests.h"
#include "landfixture.h"

namespace {

std::int32_t groundLevel = 0;
std::int32_t FixedGround(const Item&) { return groundLevel; }

// The aircraft the simulation would list, and its player.
std::vector<std::unique_ptr<AirItem>> aircraft;
AirItem* player = nullptr;
World* world = nullptr;
MobileItem* ListHead() { return aircraft.empty() ? nullptr : aircraft.front().get(); }
AirItem* Player() { return player; }
World* TheWorld() { return world; }
Item* messageSubjects[MESSAGE_ENTRIES] = {};  // what the message queue is about, newest first

bool SameSpec(const ViewSpec& a, const ViewSpec& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Everything the view reads of the rest of the program, set to a plain
// single-player flight over flat ground at height 0.
void EnterView() {
  GameView = View{};
  InitView(GameView);
  ViewRequest = {};
  ClearKeyTables();
  Settings.optionBits32 = 0;
  Settings.displayDepth = 8;
  ClockReset(Clock);
  Clock.frameDelta = 2;
  Session.multiplayer = 0;
  groundLevel = 0;
  SetViewGroundHook(FixedGround);
  aircraft.clear();
  player = nullptr;
  world = nullptr;
  SimLinkHooks h = DefaultSimLinkHooks();
  h.aircraftList = ListHead;
  h.playerAircraft = Player;
  h.currentWorld = TheWorld;
  SetSimLinkHooks(h);
  ClearUIDTable();
  for (Item*& s : messageSubjects) s = nullptr;
}

void LeaveView() {
  SetSimLinkHooks(DefaultSimLinkHooks());
  SetViewGroundHook(nullptr);
  ClearKeyTables();
  aircraft.clear();
  player = nullptr;
  world = nullptr;
  GameView = View{};
  InitView(GameView);
  ViewRequest = {};
  ClearUIDTable();
  ClockReset(Clock);
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterHeadlessWorld("view", &root_);
    savedSettings_ = Settings;
    EnterView();
  }
  void TearDown() override {
    LeaveView();
    Settings = savedSettings_;
    ResetFatalState();
    os::Stop();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // An aircraft of a side (1 or 2) at a position, flying heading 0 level.
  static AirItem* Aircraft(int side, std::int32_t x, std::int32_t y, std::int32_t z) {
    auto a = std::make_unique<AirItem>();
    ItemBaseInit(*a);
    a->SetClassCode(ICC_AIR);
    a->movecode = static_cast<std::uint8_t>(side << 6);
    a->X = x;
    a->Y = y;
    a->Z = z;
    AirItem* raw = a.get();
    if (!aircraft.empty()) aircraft.back()->listLink = raw;
    aircraft.push_back(std::move(a));
    return raw;
  }
  // The player's aircraft of side 1 at the origin of its own area, 1000 up.
  AirItem* Fly() {
    player = Aircraft(1, 0x800000, 100000, 0x800000);
    ResetView(GameView, player);
    return player;
  }
  static void Press(KeyVal3D key) { SetKeyState(KeyTests, key, false, true); }
  static void Hold(KeyVal3D key) { SetKeyState(KeyTests, key, true, true); }
  static void Release(KeyVal3D key) { SetKeyState(KeyTests, key, false, false); }
  static ViewSpec Wanted(int targ, int mode, int smoothing = 1) {
    ViewSpec s{};
    s.ViewTarg = static_cast<std::uint8_t>(targ);
    s.ViewMode = static_cast<std::uint8_t>(mode);
    s.speed = 50;
    s.smoothing = static_cast<std::uint8_t>(smoothing);
    return s;
  }

  std::string root_;
  SettingsRecord savedSettings_{};
};

// ---------------------------------------------------------------------------
// Modes and their toggles.

TEST_F(ViewTest, ModeTogglesGoWhereTheirTableSays) {
  struct Case {
    KeyVal3D key;
    int from, to;
    CameraRoutine camera;
    bool cockpit;
    bool target = false;  // the padlock views keep their form only with one
  };
  const Case cases[] = {
      {INOUTTOG, 7, 1, CockpitCamera, true},
      {INOUTTOG, 2, 0, PadlockCamera, true, true},
      {INOUTTOG, 0, 2, OutsidePadlockCamera, false, true},
      {INOUTTOG, 1, 3, OutsideCamera, false},
      {SATELLITOG, 6, 5, OrbitCamera, false},
      {SATELLITOG, 0, 5, OrbitCamera, false},
      {SATELLITOG, 5, 6, OrbitCamera, false},
      {CHASETOG, 7, 8, ChaseCamera, false},
      {CHASETOG, 8, 7, PassByCamera, false},
      {CHASETOG, 3, 7, PassByCamera, false},
      {CHEATTOG, 3, 9, NoCockpitCamera, false},
      {CHEATTOG, 9, 9, NoCockpitCamera, false},
      {INSIDETOG, 5, 1, CockpitCamera, true},
      {INSIDETOG, 1, 1, CockpitCamera, true},
      {OUTSIDETOG, 1, 3, OutsideCamera, false},
      {OUTSIDETOG, 3, 3, OutsideCamera, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " from " << c.from);
    EnterView();
    Fly();
    if (c.target) GameView.target = Aircraft(2, player->X, player->Y, player->Z + 50000);
    SetView(GameView, Wanted(0, c.from));
    UpdateCamera(GameView);
    ASSERT_EQ(GameView.current.ViewMode, c.from);
    Press(c.key);
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.current.ViewMode, c.to);
    EXPECT_EQ(GameView.camera, c.camera);
    EXPECT_EQ(InCockpit(GameView), c.cockpit);
    // A mode key is never answered with "the same target", even when the
    // view stays in its mode.
    EXPECT_EQ(GameView.current.changeCode, VCC_VIEWCHANGED);
  }
}

// "The same target" is the answer of a target key that changed nothing; a
// mode key pressed in the same frame does not take it away.
TEST_F(ViewTest, OnlyATargetKeyAnswersTheSameTarget) {
  struct Case {
    const char* what;
    std::vector<KeyVal3D> keys;
    std::uint8_t code;
  };
  const Case cases[] = {
      {"the first message key alone", {RESETMSG}, VCC_SAMETARGET},
      {"with the cockpit key", {RESETMSG, INSIDETOG}, VCC_SAMETARGET},
      {"the cockpit key alone", {INSIDETOG}, VCC_VIEWCHANGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterView();
    Fly();
    UpdateCamera(GameView);
    GameView.current.changeCode = 0xFF;
    for (KeyVal3D k : c.keys) Press(k);
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.current.ViewMode, 1);
    EXPECT_EQ(GameView.current.changeCode, c.code);
  }
}

// The inside key gives the own cockpit looking ahead from wherever the view
// is, a padlock's target dropped (and kept for the padlock key) and a
// running impact view ended, so that nothing brings the last view back.
TEST_F(ViewTest, TheInsideKeyAlwaysGivesTheOwnCockpit) {
  struct Case {
    const char* what;
    void (*before)(AirItem* enemy);
    bool padlockAgain;  // the padlock key afterwards takes the enemy up again
  };
  const Case cases[] = {
      {"the padlock on an enemy", [](AirItem*) { Press(PADLOCKTOG); }, true},
      {"the outside padlock",
       [](AirItem*) {
         SetView(GameView, Wanted(0, 3));
         Press(PADLOCKTOG);
       },
       true},
      {"the padlock gone out of the cockpit (option 16)",
       [](AirItem*) {
         Settings.optionBits32 = 1u << 16;
         Press(PADLOCKTOG);
       },
       true},
      {"the reverse padlock",
       [](AirItem* enemy) {
         GameView.target = enemy;
         GameView.current.ViewTarg = 1;
         SetupViewMode(GameView, 4);
       },
       false},
      {"the satellite view", [](AirItem*) { SetView(GameView, Wanted(0, 5)); }, false},
      {"an impact view over the padlock",
       [](AirItem* enemy) {
         ViewSpec padlock = Wanted(0, 1);
         padlock.options = 1;  // impact view on
         SetView(GameView, padlock);
         Press(PADLOCKTOG);
         UpdateCamera(GameView);
         SetImpactView(GameView, *enemy);
         GameView.impactPoint->shape = 0;  // no shape files here
         Clock.frameDelta = 0;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterView();
    Fly();
    // Behind and above the player: out of the cockpit's reach.
    AirItem* enemy = Aircraft(2, player->X, player->Y + 3000, player->Z - 20000);
    UpdateCamera(GameView);
    c.before(enemy);
    UpdateCamera(GameView);
    ASSERT_TRUE(GameView.current.ViewMode != 1 || GameView.target != nullptr);
    Press(INSIDETOG);
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.current.changeCode, VCC_VIEWCHANGED);
    // The frames after it, the impact view's time run out among them.
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      EXPECT_EQ(GameView.current.ViewMode, 1);
      EXPECT_EQ(GameView.current.ViewTarg, 0);
      EXPECT_EQ(GameView.target, nullptr);
      EXPECT_EQ(GameView.viewedItem, player);
      EXPECT_EQ(GameView.camera, CockpitCamera);
      EXPECT_TRUE(InCockpit(GameView));
      EXPECT_EQ(GameView.padlock, 0);
      Clock.frameDelta = 1000;
      UpdateCamera(GameView);
    }
    if (c.padlockAgain) {
      Press(PADLOCKTOG);
      UpdateCamera(GameView);
      EXPECT_EQ(GameView.target, enemy);
      EXPECT_EQ(GameView.current.ViewTarg, 1);
    }
  }
}

TEST_F(ViewTest, ClearTargetFallsBackToThePlainForm) {
  const int expected[10] = {1, 1, 3, 3, 3, 5, 6, 7, 8, 9};
  for (int mode = 0; mode <= 9; ++mode) {
    SCOPED_TRACE(mode);
    EnterView();
    Fly();
    AirItem* enemy = Aircraft(2, 0x800000, 100000, 0x800000 + 50000);
    SetView(GameView, Wanted(0, mode));
    GameView.target = enemy;
    GameView.current.ViewTarg = 1;
    ClearTarget(GameView);
    EXPECT_EQ(GameView.current.ViewTarg, 0);
    EXPECT_EQ(GameView.current.ViewMode, expected[mode]);
    // The pass-by view follows a point of its own as its target.
    EXPECT_EQ(GameView.target, mode == 7 ? GameView.passByPoint : nullptr);
  }
}

TEST_F(ViewTest, AttachTargetTurnsOnlyPlainViewsIntoPadlocks) {
  struct Case {
    int mode, after;
  };
  for (const Case c : {Case{1, 0}, Case{3, 2}, Case{5, 5}, Case{8, 8}}) {
    SCOPED_TRACE(c.mode);
    EnterView();
    Fly();
    SetView(GameView, Wanted(0, c.mode));
    GameView.target = Aircraft(2, 0x800000, 100000, 0x800000 + 50000);
    EXPECT_TRUE(AttachTarget(GameView));
    EXPECT_EQ(GameView.current.ViewMode, c.after);
  }
}

TEST_F(ViewTest, ALookViewReleasedRestoresTheViewExactly) {
  Fly();
  ViewSpec before = Wanted(0, 3, 2);
  before.options = 1;
  before.speed = 70;
  SetView(GameView, before);
  UpdateCamera(GameView);
  const ViewSpec shown = GameView.current;
  for (int frame = 0; frame < 3; ++frame) {
    Hold(LOOKE);
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.camera, LookCamera);
    EXPECT_TRUE(ViewHasFixedEye(GameView));
    EXPECT_TRUE(InCockpit(GameView));
    EXPECT_EQ(GameView.current.ViewMode, 1);
  }
  Release(LOOKE);
  UpdateCamera(GameView);
  EXPECT_EQ(GameView.camera, OutsideCamera);
  EXPECT_FALSE(ViewHasFixedEye(GameView));
  EXPECT_FALSE(InCockpit(GameView));
  ViewSpec restored = shown;
  restored.changeCode = VCC_VIEWCHANGED;
  EXPECT_TRUE(SameSpec(GameView.current, restored));
}

TEST_F(ViewTest, IllegalRequestsAndAnUnsetCameraAreFatal) {
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* text;
  };
  const Case cases[] = {
      {"view target 6", [] { SetView(GameView, Wanted(6, 1)); }, "C:3d\\viewsel718 "},
      {"view mode 10", [] { SetView(GameView, Wanted(0, 10)); }, "C:3d\\viewsel765 "},
      {"tracked item missing",
       [] {
         ViewRequest.trackedItemUID = 77;
         SetView(GameView, Wanted(0, 3));
       },
       "C:3d\\viewsel783 "},
      {"tracked target missing",
       [] {
         ViewRequest.trackedItemUID = 5;
         ViewRequest.trackedTargetUID = 78;
         SetView(GameView, Wanted(0, 3));
       },
       "C:3d\\viewsel787 "},
      {"a frame before any view mode", [] { UpdateCamera(GameView); }, "C:3d\\viewsel3446 "},
      {"a script's mode past a byte",
       [] {
         ViewRequest.viewMode = 259;
         ViewRequest.trackedItemUID = 5;
         UpdateCamera(GameView);
       },
       "C:3d\\viewsel765 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterView();
    AirItem* tracked = Aircraft(1, 0, 1000, 0);
    SetItemUID(5, tracked);
    EXPECT_EQ(FatalTextOf(c.run), c.text);
  }
}

TEST_F(ViewTest, AScriptedRequestFollowsItsItemOnce) {
  Fly();
  AirItem* other = Aircraft(2, 0x900000, 50000, 0x900000);
  SetItemUID(300, other);
  ViewRequest.viewMode = 5;
  ViewRequest.speed = 60;
  ViewRequest.smoothing = 2;
  ViewRequest.trackedItemUID = 300;
  UpdateCamera(GameView);
  UpdateCamera(GameView);
  EXPECT_EQ(GameView.viewedItem, other);
  EXPECT_EQ(GameView.current.ViewMode, 5);
  EXPECT_EQ(GameView.current.speed, 60);
  EXPECT_EQ(GameView.current.smoothing, 2);
  EXPECT_EQ(GameView.current.changeCode, VCC_VIEWCHANGED);
  EXPECT_EQ(ViewRequest.trackedItemUID, 0);
  // The eye orbits the tracked item, not the player.
  EXPECT_GT(GameView.Y, other->Y);
  EXPECT_LT(std::abs(GameView.X - other->X), 10000);
}

TEST_F(ViewTest, TheImpactViewShowsTheHitAndGivesTheViewBack) {
  Fly();
  ViewSpec before = Wanted(0, 1);
  before.options = 1;  // impact view on
  SetView(GameView, before);
  AirItem* hit = Aircraft(2, player->X, 2000, player->Z + 90000);
  SetImpactView(GameView, *hit);
  ASSERT_EQ(GameView.impactPoint->shape, 231);
  GameView.impactPoint->shape = 0;  // no shape files here
  // Frames of no time first: the view is taken over once, and what it
  // returns to stays the cockpit.
  Clock.frameDelta = 0;
  for (int frame = 0; frame < 2; ++frame) {
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.viewedItem, GameView.impactPoint);
    EXPECT_EQ(GameView.current.ViewMode, 3);
    EXPECT_FALSE(InCockpit(GameView));
  }
  EXPECT_EQ(GameView.impactPoint->X, hit->X);
  Clock.frameDelta = 1000;
  UpdateCamera(GameView);
  EXPECT_EQ(GameView.impactPoint, nullptr);
  EXPECT_EQ(GameView.viewedItem, player);
  EXPECT_EQ(GameView.current.ViewMode, 1);
  EXPECT_TRUE(InCockpit(GameView));
}

TEST_F(ViewTest, UID4095NamesNoItem) {
  AirItem* a = Aircraft(1, 0, 0, 0);
  SetItemUID(4094, a);
  SetItemUID(4095, a);
  SetItemUID(0xFFFF, a);
  EXPECT_EQ(ItemFromUID(4094), a);
  EXPECT_EQ(ItemFromUID(4095), nullptr);
  EXPECT_EQ(ItemFromUID(0xFFFF), nullptr);
}

// ---------------------------------------------------------------------------
// Keys on the rig.

TEST_F(ViewTest, RotationSteps) {
  struct Case {
    int frameTime, speed, mode;
    std::uint8_t param;
    int heading, pitch;  // change of the rig's angles
  };
  const Case cases[] = {
      {0, 50, 1, 0x20, 183, 0},                                                           // no frame time: one degree
      {2, 50, 1, 0x20, 131, 0},                                                           // 2 x 655 / 10
      {2, 50, 1, 0x04, 0, 131},  {2, 50, 1, 0x18, -131, -131}, {2, 50, 1, 0xA0, 524, 0},  // big keys: four times
      {2, 50, 3, 0x20, -131, 0},  // outside views turn the other way
      {0, 50, 9, 0x20, 183, 0},   // the no-cockpit view does not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "param " << int(c.param) << " frame time " << c.frameTime);
    EnterView();
    Fly();
    SetView(GameView, Wanted(0, c.mode));
    GameView.frameTime = static_cast<std::int16_t>(c.frameTime);
    GameView.current.speed = static_cast<std::uint8_t>(c.speed);
    GameView.speedFactor = static_cast<std::int16_t>(c.speed * 655 / 50);
    const CameraRig before = *GameView.rig;
    RotateView(GameView, c.param);
    EXPECT_EQ(static_cast<std::int16_t>(GameView.rig->heading - before.heading), c.heading);
    EXPECT_EQ(static_cast<std::int16_t>(GameView.rig->pitch - before.pitch), c.pitch);
  }
}

TEST_F(ViewTest, ZoomStepsAtTheMinimumAndInACrash) {
  struct Case {
    std::int32_t distance;
    int crashState;
    std::uint8_t param;
    std::int32_t after;
  };
  // Frame time 2, minimum 160, maximum 0x30000.
  const Case cases[] = {
      {160, 0, 1, 161},             // at the minimum: a step of 1
      {160, 2, 1, 160},             // ...halved by the crash state: none
      {160 + 3200, 0, 1, 3460},     // (3200 x 2 + 2) >> 6 = 100
      {160 + 3200, 2, 1, 3410},     // halved in a crash
      {160 + 3200, 0, 2, 3310},     // zooming in takes half a step
      {160 + 3200, 0, 0x81, 4160},  // big zoom: eight times the distance
      {0x30000, 0, 1, 0x30000},     // never past the maximum
  };
  Fly();
  GameView.minDistance = 160;
  GameView.frameTime = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.distance << " crash " << c.crashState);
    GameView.rig->distance = c.distance;
    GameView.crashState = static_cast<std::uint8_t>(c.crashState);
    ZoomView(GameView, c.param);
    EXPECT_EQ(GameView.rig->distance, c.after);
  }
}

TEST_F(ViewTest, TheCrashViewTurnsAndMovesAwayUntilPaused) {
  Fly();
  UpdateCamera(GameView);
  SetCrashView(GameView, 0, 7);
  EXPECT_EQ(GameView.crashState, 2);
  EXPECT_EQ(GameView.camera, OrbitCamera);
  EXPECT_FALSE(InCockpit(GameView));
  SetCrashView(GameView, 2, 9);  // a second end keeps the first
  EXPECT_EQ(GameView.crashState, 2);
  EXPECT_EQ(GameView.crashCode, 7);

  const CameraRig before = *GameView.rig;
  UpdateCamera(GameView);
  EXPECT_GT(GameView.rig->distance, before.distance);
  EXPECT_NE(GameView.rig->heading, before.heading);

  SetClockPaused(Clock, 1);
  const CameraRig paused = *GameView.rig;
  UpdateCamera(GameView);
  EXPECT_EQ(GameView.rig->distance, paused.distance);
  EXPECT_EQ(GameView.rig->heading, paused.heading);
}

// A flight that ended in a crash view leaves nothing of its world in the
// view: the next flight's view follows its own aircraft (the old wreck is
// freed with its world).
TEST_F(ViewTest, AfterACrashTheNextFlightsViewFollowsItsOwnAircraft) {
  AirItem* first = Fly();
  UpdateCamera(GameView);
  SetCrashView(GameView, 0, 7);
  ASSERT_EQ(GameView.viewedItem, first);
  ResetView(GameView, nullptr);  // the flight's end
  EXPECT_EQ(GameView.viewedItem, nullptr);
  AirItem* second = Fly();
  EXPECT_EQ(GameView.viewedItem, second);
  EXPECT_EQ(GameView.playerItem, second);
  UpdateCamera(GameView);
}

// ---------------------------------------------------------------------------
// Shared steps of the cameras.

TEST_F(ViewTest, PitchPastTheVerticalIsFolded) {
  struct Case {
    std::uint16_t pitch, shownPitch, heading, roll;
  };
  const Case cases[] = {
      {0x4001, 0x3FFF, 0x9000, 0x8100},
      {0xBFFF, 0xC001, 0x9000, 0x8100},
      {0x4000, 0x4000, 0x1000, 0x0100},  // straight up stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    GameView.current.smoothing = 0;
    GameView.crashFlags = 0;
    GameView.wantedH = 0x1000;
    GameView.wantedP = c.pitch;
    GameView.wantedR = 0x0100;
    SmoothEyeAngles(GameView);
    EXPECT_EQ(GameView.Pitch, c.shownPitch);
    EXPECT_EQ(GameView.Heading, c.heading);
    EXPECT_EQ(GameView.Roll, c.roll);
  }
}

TEST_F(ViewTest, SmoothingByFrameTime) {
  struct Case {
    int law, frameTime;
    std::uint16_t shown, wanted, after;
  };
  const Case cases[] = {
      {1, 0, 0, 1000, 0},                // no time, no step
      {2, 0, 0, 1000, 2},                // the second law always moves 2
      {1, 1, 0, 1000, 31},               // (1000 + 2) >> 5
      {2, 1, 0, 1000, 33},               // (1000 >> 5) + 2
      {1, 1, 1000, 0, 969},              // the same the other way
      {1, 20, 0, 10, 10},                // a gap within the frame time closes
      {1, 100, 0, 1000, 1000},           // a long frame reaches the angle, never past it
      {2, 200, 0xFF00, 0x0100, 0x0100},  // also across 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "law " << c.law << " frame time " << c.frameTime << " from " << c.shown);
    GameView.current.smoothing = static_cast<std::uint8_t>(c.law);
    GameView.skipSmoothing = 0;
    GameView.crashFlags = 0;
    GameView.frameTime = static_cast<std::int16_t>(c.frameTime);
    GameView.shownH = GameView.shownP = c.shown;
    GameView.wantedH = GameView.wantedP = c.wanted;
    GameView.wantedR = 77;
    SmoothEyeAngles(GameView);
    EXPECT_EQ(GameView.shownH, c.after);
    EXPECT_EQ(GameView.shownP, c.after);
    EXPECT_EQ(GameView.Roll, 77);  // roll is never smoothed
  }
}

// The preview of the markings screen pauses the game clock: its orbit turns
// towards the wanted angles by the frame's own length, not by the mission
// time a paused clock does not add.
TEST_F(ViewTest, ThePreviewTurnsWhileTheClockIsPaused) {
  AirItem* a = Fly();
  GameView.viewedItem = a;
  SetPreviewView(GameView);
  SetClockPaused(Clock, 1);
  struct Case {
    std::uint16_t gap;
    std::int16_t frameTime;
  };
  for (const Case c : {Case{5, 5}, Case{0, 0}, Case{300, 20}}) {
    Clock.frameDelta = 0;
    Clock.frameGap = c.gap;
    UpdatePreviewView(GameView);
    EXPECT_EQ(GameView.frameTime, c.frameTime) << c.gap;
  }
  // Turning: the eye's heading moves over a few frames.
  const std::uint16_t before = GameView.shownH;
  Clock.frameGap = 5;
  SetViewFlags(GameView, 0x20);
  for (int i = 0; i < 10; ++i) UpdatePreviewView(GameView);
  EXPECT_NE(GameView.shownH, before);
  SetClockPaused(Clock, 0);
  Clock.frameDelta = 3;
  Clock.frameGap = 9;
  UpdatePreviewView(GameView);
  EXPECT_EQ(GameView.frameTime, 3);
}

TEST_F(ViewTest, AnOutsideEyeStaysAboveTheGround) {
  Fly();
  player->Y = 200;
  groundLevel = 1000;
  SetView(GameView, Wanted(0, 3));
  for (int frame = 0; frame < 20; ++frame) {
    UpdateCamera(GameView);
    ASSERT_GE(GameView.Y, groundLevel + 500) << frame;
  }
}

TEST_F(ViewTest, ThePassByViewBecomesTheChaseOnceThePlayerIsFarEnough) {
  Fly();
  SetView(GameView, Wanted(0, 7));
  ASSERT_EQ(GameView.camera, PassByCamera);
  GameView.passByVelocity->X = GameView.passByVelocity->Z = 0;
  Item& point = *GameView.passByPoint;
  point.Y = player->Y;
  point.Z = player->Z;
  point.X = player->X + 8192;
  UpdateCamera(GameView);
  EXPECT_EQ(GameView.current.ViewMode, 7);
  EXPECT_EQ(GameView.target, &point);
  point.X = player->X + 8193;
  UpdateCamera(GameView);
  EXPECT_EQ(GameView.current.ViewMode, 8);
  EXPECT_EQ(GameView.camera, ChaseCamera);
  EXPECT_EQ(GameView.target, nullptr);
}

TEST_F(ViewTest, WithOptionBit4APadlockTargetOffCentreIsDropped) {
  for (bool option : {false, true}) {
    SCOPED_TRACE(option);
    EnterView();
    Settings.optionBits32 = option ? 1u << 4 : 0;
    Fly();
    // Steeply below the player: the eye cannot look down that far.
    AirItem* enemy = Aircraft(2, player->X, player->Y - 60000, player->Z + 10000);
    SetView(GameView, Wanted(0, 0));
    GameView.current.ViewTarg = 1;
    GameView.target = enemy;
    SetupViewMode(GameView, 0);
    ASSERT_EQ(GameView.camera, PadlockCamera);
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.current.ViewTarg, 1);
    if (option) {
      EXPECT_EQ(GameView.target, nullptr);
      EXPECT_EQ(GameView.current.ViewMode, 1);
      EXPECT_EQ(GameView.camera, CockpitCamera);
      EXPECT_EQ(GameView.directionCode, 0);
    } else {
      EXPECT_EQ(GameView.target, enemy);
      EXPECT_EQ(GameView.current.ViewMode, 0);
      EXPECT_NE(GameView.directionCode, 0);
    }
  }
}

TEST_F(ViewTest, ThePadlockTurnsAtItsRateButNeverPastTheTarget) {
  Fly();
  AirItem* enemy = Aircraft(2, player->X + 10000, player->Y, player->Z + 10000);
  std::int32_t range;
  std::uint16_t heading, pitch;
  Maths.RangeHeadingPitch(10000, 0, 10000, range, heading, pitch);
  GameView.target = enemy;
  GameView.current.ViewTarg = 1;
  SetupViewMode(GameView, 0);
  struct Case {
    int frameTime;
    std::uint16_t after;
  };
  // 2 hundredths: |d| x 2 / 50 + 2; a long frame reaches the target at once.
  for (const Case c : {Case{2, static_cast<std::uint16_t>(heading * 2 / 50 + 2)}, Case{200, heading}}) {
    SCOPED_TRACE(c.frameTime);
    GameView.padlockLastH = GameView.padlockLastP = 0;
    Clock.frameDelta = static_cast<std::uint16_t>(c.frameTime);
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.padlockLastH, c.after);
    EXPECT_EQ(GameView.padlockLastP, 0);
  }
  UpdateCamera(GameView);
  EXPECT_EQ(GameView.padlockLastH, heading);
  EXPECT_EQ(GameView.directionCode, 0);
}

// ---------------------------------------------------------------------------
// Targets.

TEST_F(ViewTest, TheEnemyKeyTakesTheOtherSideAndInAMultiplayerGameFriends) {
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi);
    EnterView();
    Session.multiplayer = multi ? 1 : 0;
    Fly();
    AirItem* friendly = Aircraft(1, player->X, player->Y, player->Z + 30000);
    AirItem* enemy = Aircraft(2, player->X, player->Y, player->Z + 20000);
    Aircraft(2, player->X, player->Y, player->Z + 10000)->SetItemFlag(1, true);  // shot down
    UpdateCamera(GameView);
    Press(ENEMYVIEW);
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.target, multi ? friendly : enemy);
    EXPECT_EQ(GameView.current.ViewTarg, multi ? 2 : 1);
    EXPECT_EQ(GameView.current.ViewMode, 0);  // the cockpit became the padlock
    EXPECT_EQ(GameView.current.changeCode, VCC_VIEWCHANGED);
  }
}

TEST_F(ViewTest, TheEnemyKeyAgainMovesToTheNextFarther) {
  Fly();
  AirItem* near = Aircraft(2, player->X, player->Y, player->Z + 10000);
  AirItem* far = Aircraft(2, player->X, player->Y, player->Z + 20000);
  AirItem* out = Aircraft(2, player->X, player->Y, player->Z + 436864);  // beyond the range
  (void)out;
  SelectEnemyTarget(GameView);
  EXPECT_EQ(GameView.target, near);
  struct Step {
    AirItem* expected;
  };
  for (AirItem* expected : {far, near}) {  // past the farthest it starts again from the nearest
    GameView.keyAgain = 1;
    SelectEnemyTarget(GameView);
    EXPECT_EQ(GameView.target, expected);
    EXPECT_EQ(GameView.current.targetChanged, 1);
    EXPECT_EQ(GameView.keyAgain, 0);
  }
}

TEST_F(ViewTest, NoAircraftInRangeReportsNoTarget) {
  Fly();
  Aircraft(2, player->X, player->Y, player->Z + 500000);
  UpdateCamera(GameView);
  Press(ENEMYVIEW);
  UpdateCamera(GameView);
  EXPECT_EQ(GameView.target, nullptr);
  EXPECT_EQ(GameView.current.ViewTarg, 0);
  EXPECT_EQ(GameView.current.ViewMode, 1);
  EXPECT_EQ(GameView.current.changeCode, VCC_NOTARGET);
}

TEST_F(ViewTest, TheWaypointKeyWrapsFromTheLastToTheFirst) {
  Fly();
  WaypointItem w[3]{};
  for (int i = 0; i < 3; ++i) {
    w[i].SetClassCode(ICC_WAYPOINT);
    w[i].X = player->X + 100000 * (i + 1);
    w[i].Y = 50000;
    w[i].Z = player->Z;
    w[i].next = i < 2 ? &w[i + 1] : nullptr;
    w[i].previous = i > 0 ? &w[i - 1] : nullptr;
  }
  player->waypoint = &w[0];
  UpdateCamera(GameView);
  const WaypointItem* expected[] = {&w[1], &w[2], &w[0], &w[1]};
  for (const WaypointItem* e : expected) {
    Press(WAYPTVIEW);
    UpdateCamera(GameView);
    EXPECT_EQ(GameView.target, e);
    EXPECT_EQ(GameView.current.ViewTarg, 4);
  }
  EXPECT_EQ(GameView.current.ViewMode, 0);
  EXPECT_EQ(GameView.current.changeCode, VCC_TARGETCHANGED);
}

TEST_F(ViewTest, GroundTargetsComeFromTheRouteAndSkipWreckedParts) {
  Fly();
  // Two columns on the route; the near one's head is wrecked.
  auto column = [](std::int32_t z) {
    auto head = std::make_unique<MobileItem>();
    ItemBaseInit(*head);
    head->SetClassCode(ICC_BFITEM);
    head->X = player->X;
    head->Z = z;
    return head;
  };
  auto nearHead = column(player->Z + 10000), nearSecond = column(player->Z + 12000),
       farHead = column(player->Z + 40000);
  nearHead->SetItemFlag(1, true);
  nearHead->next = nearSecond.get();
  WaypointItem w[2]{};
  w[0].target = farHead.get();
  w[1].target = nearHead.get();
  w[0].next = &w[1];
  w[1].previous = &w[0];
  player->waypoint = &w[0];
  SelectGroundTarget(GameView);
  EXPECT_EQ(GameView.target, nearSecond.get());
  EXPECT_EQ(GameView.current.ViewTarg, 3);
  SelectGroundTarget(GameView);  // again: the nearest other one
  EXPECT_EQ(GameView.target, farHead.get());
}

TEST_F(ViewTest, MessageTargetsTakeTheNextSlotInUse) {
  Fly();
  AirItem* a = Aircraft(2, 0, 1000, 0);
  AirItem* b = Aircraft(2, 0, 2000, 0);
  messageSubjects[2] = a;
  messageSubjects[4] = b;
  SimLinkHooks h = DefaultSimLinkHooks();
  h.aircraftList = ListHead;
  h.playerAircraft = Player;
  h.currentWorld = TheWorld;
  h.messageSubject = [](int i) { return messageSubjects[i]; };
  SetSimLinkHooks(h);
  SelectMessageTarget(GameView);
  EXPECT_EQ(GameView.target, a);
  EXPECT_EQ(GameView.current.ViewTarg, 5);
  SelectMessageTarget(GameView);  // a remembered item starts the search again from slot 0
  EXPECT_EQ(GameView.target, a);
  for (Item*& s : messageSubjects) s = nullptr;
  SelectMessageTarget(GameView);
  EXPECT_EQ(GameView.target, nullptr);
  EXPECT_EQ(GameView.messageItem, nullptr);
  EXPECT_EQ(GameView.current.ViewTarg, 0);
}

TEST_F(ViewTest, EdgeMarkersOnlyForAircraftOffTheWindowAndOnlyWithTheirOption) {
  Fly();
  GameView.X = GameView.Y = GameView.Z = 0;
  GameView.Heading = GameView.Pitch = GameView.Roll = 0;
  Aircraft(2, 50000, 0, 10000);   // far to the right
  Aircraft(2, 0, 0, 10000);       // ahead, in the window
  Aircraft(2, 50000, 0, -10000);  // behind
  WindowNode window;
  window.width = 640;
  window.height = 480;
  Trans3D.SetProjectionScale(640);
  EdgeMarker markers[8];
  EXPECT_EQ(ListOffscreenMarkers(GameView, window, markers, 8), 0);
  Settings.optionBits32 = 1u << 15;
  ASSERT_EQ(ListOffscreenMarkers(GameView, window, markers, 8), 1);
  EXPECT_EQ(markers[0].flags, MARKER_RIGHT);
  EXPECT_EQ(markers[0].x, 25600 - 40);
  EXPECT_EQ(markers[0].y, 240 * 40);
  EXPECT_EQ(ListOffscreenMarkers(GameView, window, markers, 0), 0);
}

// ---------------------------------------------------------------------------
// The camera update inside the stream's refill.

class ViewStreamTest : public LandTest {
 protected:
  void SetUp() override {
    LandTest::SetUp();
    savedSettings_ = Settings;
    EnterView();
    Settings.displayDepth = 8;
    WorldInit(world_);
    world = &world_;
  }
  void TearDown() override {
    LeaveView();
    Settings = savedSettings_;
    LandTest::TearDown();
  }
  // The player's aircraft in the World at a position, the View in its cockpit.
  AirItem* Start(std::int32_t x, std::int32_t z) {
    player_ = std::make_unique<AirItem>();
    ItemBaseInit(*player_);
    player_->SetClassCode(ICC_AIR);
    player_->X = x;
    player_->Y = 100000;
    player_->Z = z;
    AddItemToSector(world_, *player_);
    player = player_.get();
    ResetView(GameView, player);
    return player;
  }
  bool InSector(const Item& item, std::uint16_t sector) {
    for (Item* i = SectorHead(world_, sector); i; i = i->NextInSector)
      if (i == &item) return true;
    return false;
  }

  World world_{};
  std::unique_ptr<AirItem> player_;
  SettingsRecord savedSettings_{};
};

TEST_F(ViewStreamTest, AFlightInRegionBIsNotMovedWhateverTheStreamLastChose) {
  const std::int32_t x = BX0 + 0x600000, z = BZ0 + 0x600000;
  for (bool choseA : {false, true}) {
    SCOPED_TRACE(choseA);
    LandLive = 0;
    CloseLandStream(LANDSTREAM);
    LandStreamInit(LANDSTREAM);
    if (choseA) ChooseLandscapeFiles(LANDSTREAM, 0x1800000, 0x1800000);
    Start(x, z);
    LandLive = 1;
    FillStreamWindow(LANDSTREAM, 0, 0, 0);
    EXPECT_EQ(player->X, x);
    EXPECT_EQ(player->Z, z);
    EXPECT_EQ(LANDSTREAM.regionOriginX, BX0);
    EXPECT_EQ(LANDSTREAM.windowOriginX, (x & ~0x1FFFF) - 0x140000);
    EXPECT_EQ(LANDSTREAM.windowOriginZ, (z & ~0x1FFFF) + 0x140000);
    RemoveItem(world_, *player);
  }
}

TEST_F(ViewStreamTest, TheEdgePushMovesThePlayerThroughTheWorld) {
  // Past region B's far Z edge: pushed back across a sector border.
  const std::int32_t x = BX0 + 0x400000, z = 0x1610000;
  Start(x, z);
  const std::uint16_t before = SectorOfItem(*player);
  LandLive = 1;
  FillStreamWindow(LANDSTREAM, 0, 0, 0);
  EXPECT_EQ(player->X, x);
  EXPECT_EQ(player->Z, z - 0x20000);
  const std::uint16_t after = SectorOfItem(*player);
  ASSERT_NE(after, before);
  EXPECT_TRUE(InSector(*player, after));
  EXPECT_FALSE(InSector(*player, before));
  EXPECT_EQ(GameView.Z, player->Z);  // the eye is where the pushed aircraft is
  EXPECT_EQ(FatalTextOf([&] { RemoveItem(world_, *player); }), "");
}

TEST_F(ViewStreamTest, NothingElseIsPushed) {
  const std::int32_t z = 0x1610000;
  struct Case {
    const char* what;
    bool live, tracked;
  };
  for (const Case c : {Case{"before the flight streams", false, false}, Case{"a scripted tracked item", true, true}}) {
    SCOPED_TRACE(c.what);
    EnterView();
    world = &world_;
    WorldInit(world_);
    Start(BX0 + 0x400000, BZ0 + 0x400000);
    MobileItem tracked{};
    ItemBaseInit(tracked);
    tracked.SetClassCode(ICC_MOBILE);
    tracked.X = BX0 + 0x400000;
    tracked.Z = z;
    AddItemToSector(world_, tracked);
    Item* followed = c.tracked ? static_cast<Item*>(&tracked) : static_cast<Item*>(player);
    if (c.tracked) {
      SetItemUID(40, followed);
      ViewRequest.trackedItemUID = 40;
      ViewRequest.viewMode = 1;
    } else {
      // The player itself past the edge, with no flight streaming yet.
      RemoveItem(world_, *player);
      player->Z = z;
      AddItemToSector(world_, *player);
    }
    LandLive = c.live ? 1 : 0;
    for (int frame = 0; frame < 3; ++frame) UpdateCamera(GameView);
    EXPECT_EQ(GameView.viewedItem, followed);
    EXPECT_EQ(followed->Z, z);
    RemoveItem(world_, tracked);
    RemoveItem(world_, *player);
  }
}

}  // namespace
