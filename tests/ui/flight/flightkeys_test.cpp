// The in-flight screen's keys, its pause and its child sheets, in-process on
// the headless backends: the whole program (WinMain) starts straight on the
// quick-mission list, a row starts the mission as a click would, and the
// test then plays the flight frame by frame from a second thread that takes
// turns with the game's (one runs while the other waits), pressing keys
// through the flight's key map or, for keys the map leaves out, as a device
// plug-in presses them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "3d/animdata.h"
#include "3d/viewsel.h"
#include "ai/messages.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/commsession.h"
#include "general/deadworld.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "graphics/span.h"
#include "hardware/screenrec.h"
#include "input/keytests.h"
#include "movecode/flymodel.h"
#include "movecode/simframe.h"
#include "platform/displayheadless.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "shell/winmain.h"
#include "text/textrefs.h"
#include "ui/debrief/debriefframe.h"
#include "ui/flight/flightscreen.h"
#include "ui/forms/forms.h"
#include "ui/frontend/mainmenu.h"
#include "ui/flight/quickflt.h"

namespace {

// The game and the test take turns: the game's frame function hands over
// and waits; the test runs frames by handing back.
struct Turns {
  std::mutex m;
  std::condition_variable cv;
  bool testsTurn = false;
  bool testDone = false;
  int frames = 0;
} turns;

bool TakeTurns() {
  {
    std::unique_lock<std::mutex> hold(turns.m);
    if (!turns.testDone) {
      turns.testsTurn = true;
      turns.cv.notify_all();
      turns.cv.wait(hold, [] { return !turns.testsTurn; });
    }
    ++turns.frames;
    // A test that went astray (or is done) leaves the flight and the program.
    if ((turns.testDone || turns.frames > 6000) && Launch.root != nullptr && Launch.builder == nullptr)
      LaunchSheet(Launch.root, [] { return static_cast<Sheet*>(nullptr); });
  }
  return DefaultFrame();
}

// The frames the test runs, one turn each.
void Frames(int n) {
  for (int i = 0; i < n; ++i) {
    std::unique_lock<std::mutex> hold(turns.m);
    turns.testsTurn = false;
    turns.cv.notify_all();
    turns.cv.wait(hold, [] { return turns.testsTurn || turns.testDone; });
  }
}

// The quick mission the program starts on.
int quickRow = 0;
int quickMission = 0;
Sheet* QuickMissionList() {
  GameMode = GM_QUICKFLIGHT;
  InitMissionRecord(MissionRec, *ModeTemplateTable[GM_QUICKFLIGHT]);
  MissionRec.Set8(MR_AIRCRAFTTYPE, static_cast<std::uint32_t>(quickRow));
  return MakeQuickMissionSheet();
}

// A key of the flight: through its key in the flight's map (down, then up),
// or when the map gives it no key, as a plug-in latches it.
void Press(KeyVal3D action) {
  const RefTable3D& t = *keytests::reftable3d;
  for (int scan = 1; scan < KEYMAP_SCANCODES; ++scan) {
    if (t.keyMap[scan][KMS_PLAIN] != action) continue;
    os::headless::Post(os::WM_KEYDOWN, 0, static_cast<os::LPARAM>(scan) << 16 | 1);
    os::headless::Post(os::WM_KEYUP, 0, static_cast<os::LPARAM>(scan) << 16 | 0xC0000001u);
    return;
  }
  KeyFake3d(KeyTests, action, false, true);
}

// What the registered child builders were asked for, and the sheet each made.
struct Children {
  int maps = 0, preferences = 0, devices = 0;
  std::uint8_t* result = nullptr;  // the result byte the last one was handed
  Sheet* sheet = nullptr;
} children;
Sheet* SmallSheet(std::uint8_t* result) {
  children.result = result;
  auto* s = new Sheet;
  s->x = 6400, s->y = 4800, s->width = 12800, s->height = 9600;
  children.sheet = s;
  return s;
}
void RegisterChildren() {
  FlightChildBuilders b;
  b.flightMap = [](Sheet*, std::uint8_t* mode) {
    ++children.maps;
    return SmallSheet(mode);
  };
  b.preferences = [](Sheet*, std::uint8_t* result) {
    ++children.preferences;
    return SmallSheet(result);
  };
  b.deviceSheet = [](Sheet*, std::uint8_t* result) {
    ++children.devices;
    return SmallSheet(result);
  };
  SetFlightChildBuilders(b);
}

class FlightKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetExitThrows(true);
    ResetFatalState();
    children = Children{};
    SetFlightChildBuilders({});
    quickRow = quickMission = 0;
  }
  void TearDown() override {
    SetFlightChildBuilders({});
    SetFrameFunction(nullptr);
    Session.multiplayer = 0;
  }

  // The program from the quick-mission list into the chosen mission; then
  // `play` runs on the test's thread with the flight up (or not, when the
  // mission never started); the program ends once it returns.
  int Fly(int row, int mission, std::uint32_t optionBits, const std::function<void(FlightScreen&)>& play) {
    quickRow = row;
    quickMission = mission;
    // Each flight on a program started afresh.
    os::Options options;
    options.headless = true;
    options.dataDir = std::string(SKYDUEL_TEST_BIN_DIR) + "/data";
    std::string why;
    if (!os::Start(options, &why)) {
      ADD_FAILURE() << why;
      return -1;
    }
    os::headless::Reset();
    os::headless::SetCloseAfter(0);
    ResetShellForTests();
    ClockReset(Clock);
    turns.testsTurn = turns.testDone = false;
    turns.frames = 0;
    Launch.builder = QuickMissionList;
    SetFrameFunction(TakeTurns);
    std::thread test([&] {
      Frames(2);  // the program's first turn, then the frame that builds the list
      Settings.optionFlags |= optionBits;
      StartQuickMission(Launch.root, QuickRowOf(Launch.root, quickMission));
      Frames(1);  // the flight is built at the end of this frame
      Frames(1);  // and draws its first frame
      if (FlightScreen* f = CurrentFlightScreen()) {
        play(*f);
      } else {
        ADD_FAILURE() << "the mission never started";
      }
      std::lock_guard<std::mutex> hold(turns.m);
      turns.testDone = true;
      turns.testsTurn = false;
      turns.cv.notify_all();
    });
    const int code = WinMain("", os::SW_SHOWNORMAL);
    {
      // The program ended under a test still playing: let it finish.
      std::lock_guard<std::mutex> hold(turns.m);
      turns.testDone = true;
      turns.testsTurn = false;
      turns.cv.notify_all();
    }
    test.join();
    SetFrameFunction(nullptr);
    os::Stop();
    return code;
  }
};

bool FlightUp() { return Launch.root != nullptr && Launch.root == CurrentFlightScreen(); }
bool MenuUp() { return dynamic_cast<MainMenuSheet*>(Launch.root) != nullptr; }
// The screen a flight ends on: the combat report or the outcome frame (the
// menu when the flight has nothing to report).
bool AfterFlightUp() { return MenuUp() || dynamic_cast<DebriefFrame*>(Launch.root) != nullptr; }

// A flight started paused shows its first frame and holds: the first frame
// only clears its flag, no game time passes and an ended mission's countdown
// stands still; the pause key lets it go, and the countdown then ends the
// flight.
TEST_F(FlightKeysTest, APausedStartHoldsTheFlightAndItsEndCountdownUntilThePauseKey) {
  std::uint32_t heldTime = 0, afterTime = 0;
  std::int32_t heldX = 0, heldZ = 0;
  bool pausedAtStart = false, firstFrameCleared = false, stillPaused = false, countdownHeld = false;
  bool resumed = false, resumedMessage = false, countdownRan = false, ended = false;
  const int code = Fly(0, 1, OPTION_START_PAUSED, [&](FlightScreen& f) {
    pausedAtStart = Clock.paused != 0;
    firstFrameCleared = f.firstFrame == 0;
    AirItem* a = TheFlightModel.aircraft;
    ASSERT_NE(a, nullptr);
    heldTime = Clock.gameTime;
    heldX = a->X, heldZ = a->Z;
    MissionEndState = 5;
    Frames(30);
    stillPaused = Clock.paused != 0 && Clock.gameTime == heldTime && a->X == heldX && a->Z == heldZ;
    countdownHeld = FlightEndCountdown == END_COUNTDOWN && FlightUp();
    Press(PAUSEKEY);
    Frames(2);
    resumed = Clock.paused == 0;
    const MessageEntry& newest = ThePersons.messages.entries[0];
    resumedMessage = newest.kind == 6 && newest.text == TEXT_FLIGHTRESUMED;
    Frames(20);
    afterTime = Clock.gameTime;
    countdownRan = FlightEndCountdown < END_COUNTDOWN && FlightEndCountdown > 0;
    for (int i = 0; i < 400 && !AfterFlightUp(); ++i) Frames(1);
    ended = AfterFlightUp();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(pausedAtStart) << "the flight did not start paused";
  EXPECT_TRUE(firstFrameCleared);
  EXPECT_TRUE(stillPaused) << "time passed in a paused flight";
  EXPECT_TRUE(countdownHeld) << "the end countdown ran while paused: " << FlightEndCountdown;
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(resumedMessage);
  EXPECT_GT(afterTime, heldTime);
  EXPECT_TRUE(countdownRan);
  EXPECT_TRUE(ended) << "the countdown did not end the flight";
}

// The pause key pauses a flight and queues its message; in a multiplayer
// game it does nothing.
TEST_F(FlightKeysTest, ThePauseKeyPausesOnlyASinglePlayerFlight) {
  bool paused = false, pausedMessage = false, multiplayerPaused = true;
  Fly(0, 1, 0, [&](FlightScreen&) {
    Press(PAUSEKEY);
    Frames(2);
    paused = Clock.paused != 0;
    const MessageEntry& newest = ThePersons.messages.entries[0];
    pausedMessage = newest.kind == 6 && newest.text == TEXT_FLIGHTPAUSED;
    Press(PAUSEKEY);
    Frames(2);
    // A multiplayer game's frames without its exchange: no world to step.
    SetSimulatedWorld(nullptr);
    Session.multiplayer = 1;
    Press(PAUSEKEY);
    Frames(2);
    multiplayerPaused = Clock.paused != 0;
    Session.multiplayer = 0;
  });
  EXPECT_TRUE(paused);
  EXPECT_TRUE(pausedMessage);
  EXPECT_FALSE(multiplayerPaused) << "the pause key paused a multiplayer game";
}

// The keys of a multiplayer game (bringing the aircraft back, giving up)
// change nothing in single play: the aircraft flies on as it did, the view
// and the messages stay as they were.
TEST_F(FlightKeysTest, MultiplayerKeysChangeNothingInSinglePlay) {
  Fly(0, 1, 0, [&](FlightScreen&) {
    AirItem* a = TheFlightModel.aircraft;
    ASSERT_NE(a, nullptr);
    Frames(5);
    const std::uint8_t moveCode = a->MoveCode(), mode = TheFlightModel.mode;
    const std::uint8_t viewMode = GameView.current.ViewMode, viewTarget = GameView.current.ViewTarg;
    const MessageEntry newest = ThePersons.messages.entries[0];
    for (int i = 0; i < 6; ++i) {
      Press(RESURRECTKEY);
      Press(SUICIDE);
      Frames(5);
    }
    EXPECT_EQ(a->MoveCode(), moveCode);
    EXPECT_EQ(TheFlightModel.mode, mode);
    EXPECT_EQ(GameView.current.ViewMode, viewMode);
    EXPECT_EQ(GameView.current.ViewTarg, viewTarget);
    EXPECT_EQ(ThePersons.messages.entries[0].kind, newest.kind);
    EXPECT_EQ(ThePersons.messages.entries[0].text, newest.text);
    EXPECT_EQ(MissionEndState, 0);
    EXPECT_TRUE(FlightUp());
  });
}

// The quick battlefields fly the player's flight for the Allies whatever the
// aircraft: the commit hands that side to the flight as the friendly one
// (global 34) and the Central side as the enemy (global 33), and the
// player's aircraft is on the friendly side.
TEST_F(FlightKeysTest, QuickFlightsFlyThePlayerForTheAllies) {
  struct Case {
    const char* what;
    int row;
    int mission;
    std::int32_t friendly, enemy;
  };
  const Case cases[] = {
      {"Camel, first group", 0, 1, 1, 2},
      {"Fokker Dr.I, first group", 4, 1, 1, 2},
      {"Albatros, second group", 3, 9, 1, 2},
      {"Dolphin, second group", 7, 9, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fly(c.row, c.mission, 0, [&](FlightScreen&) {
      EXPECT_EQ(MissionRec.U8(MR_PLAYERSIDE), c.friendly);
      EXPECT_EQ(GunnerSideB, c.friendly);
      EXPECT_EQ(GunnerSideA, c.enemy);
      EXPECT_EQ(CommittedMissionRec.U8(MR_PLAYERSIDE), c.friendly);
      ASSERT_NE(TheFlightModel.aircraft, nullptr);
      EXPECT_EQ(TheFlightModel.aircraft->Side(), c.friendly);
    });
  }
}

// The keys that open a child sheet, by the game's state: the map,
// acceleration and preferences keys only in single play with the aircraft
// undamaged; the device key in single play whatever the damage.
TEST_F(FlightKeysTest, ChildKeysOpenOnlyInSinglePlayAndTheMapsOnlyUndamaged) {
  struct Case {
    const char* what;
    KeyVal3D key;
    bool multiplayer;
    std::uint8_t damage;
    int Children::*count;
    bool opens;
  };
  const Case cases[] = {
      {"map", GOTOMAPKEY, false, 0, &Children::maps, true},
      {"map, damaged", GOTOMAPKEY, false, 2, &Children::maps, false},
      {"map, multiplayer", GOTOMAPKEY, true, 0, &Children::maps, false},
      {"acceleration, damaged", ACCELKEY, false, 1, &Children::maps, false},
      {"acceleration, multiplayer", ACCELKEY, true, 0, &Children::maps, false},
      {"preferences", KEY_CONFIGMENU, false, 0, &Children::preferences, true},
      {"preferences, damaged", KEY_CONFIGMENU, false, 3, &Children::preferences, false},
      {"preferences, multiplayer", KEY_CONFIGMENU, true, 0, &Children::preferences, false},
      {"device", KEY_JOYSTICKCONFIG, false, 0, &Children::devices, true},
      {"device, damaged", KEY_JOYSTICKCONFIG, false, 3, &Children::devices, true},
      {"device, multiplayer", KEY_JOYSTICKCONFIG, true, 0, &Children::devices, false},
  };
  RegisterChildren();
  std::vector<std::string> wrong;
  Fly(0, 1, 0, [&](FlightScreen& f) {
    AirItem* a = TheFlightModel.aircraft;
    ASSERT_NE(a, nullptr);
    World* world = SimulatedWorld();
    for (const Case& c : cases) {
      const int before = children.*c.count;
      a->SetDamageLevel(c.damage);
      if (c.multiplayer) {
        SetSimulatedWorld(nullptr);
        Session.multiplayer = 1;
      }
      Press(c.key);
      Frames(2);
      Session.multiplayer = 0;
      SetSimulatedWorld(world);
      a->SetDamageLevel(0);
      const bool opened = children.*c.count > before;
      const bool open = f.child != nullptr;
      if (opened != c.opens || open != c.opens) wrong.push_back(c.what);
      if (open) {
        *children.result = 1;
        CloseSheet(f.child, 7);
        Frames(2);
      }
    }
  });
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// A child sheet takes the flight's display and keys away; its closing gives
// them back: the flight's key map in 3-D mode, the display word clear, a
// first frame, and game time passing again. The preferences dialog writes no
// result, so its closing alone restores the flight.
TEST_F(FlightKeysTest, AChildSheetClosingRestoresTheFlightsKeysAndDisplay) {
  struct Case {
    const char* what;
    KeyVal3D key;
    std::uint8_t result;  // what the child leaves in its result byte
  };
  const Case cases[] = {
      {"preferences", KEY_CONFIGMENU, 25},
      {"device sheet, accepted", KEY_JOYSTICKCONFIG, 1},
      {"map", GOTOMAPKEY, 1},
  };
  RegisterChildren();
  std::vector<std::string> wrong;
  Fly(0, 1, 0, [&](FlightScreen& f) {
    for (const Case& c : cases) {
      Press(c.key);
      Frames(2);
      if (f.child == nullptr || KeyTests.ModeIs3D != 0 || Screen->flightWord != 1) {
        wrong.push_back(std::string(c.what) + ": the child did not take over");
        continue;
      }
      const std::uint32_t held = Clock.gameTime;
      Frames(3);
      *children.result = c.result;
      CloseSheet(f.child, 7);
      Frames(3);
      if (f.child != nullptr || KeyTests.ModeIs3D != 1 || Screen->flightWord != 0)
        wrong.push_back(std::string(c.what) + ": the flight was not restored");
      Frames(5);
      if (Clock.gameTime <= held || Clock.paused) wrong.push_back(std::string(c.what) + ": no time passes");
    }
  });
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// An ended mission waits out its countdown, then a single-player flight ends
// whatever the state; a multiplayer game ends only on the network end (16),
// any other state brings the player back.
TEST_F(FlightKeysTest, TheNetworkEndAloneEndsAMultiplayerFlight) {
  struct Case {
    const char* what;
    bool multiplayer;
    std::uint8_t state;
    bool ends;
  };
  const Case cases[] = {
      {"single, lost", false, 6, true},
      {"single, network end", false, 16, true},
      {"multiplayer, network end", true, 16, true},
      {"multiplayer, lost", true, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ended = false, revived = false;
    Fly(0, 1, 0, [&](FlightScreen&) {
      if (c.multiplayer) {
        SetSimulatedWorld(nullptr);
        Session.multiplayer = 1;
      }
      MissionEndState = c.state;
      FlightEndCountdown = 10;
      for (int i = 0; i < 20 && !ended && !revived; ++i) {
        Frames(1);
        ended = Launch.builder != nullptr || AfterFlightUp();
        revived = MissionEndState == 0 && FlightEndCountdown == END_COUNTDOWN && FlightUp();
      }
      Session.multiplayer = 0;
    });
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(revived, !c.ends);
  }
}

// The world's items as the dead world finds them: the one item the test
// damaged, by the UID table.
int damagedUid = 0;
bool FindDeadWorldItem(int uid, DeadWorldItem& out) {
  static std::uint8_t classCode = 0;
  Item* it = uid == damagedUid ? UIDTable[uid] : nullptr;
  if (it == nullptr) return false;
  classCode = it->ClassCode();
  out.uidWord = &it->uidWord;
  out.classByte = &classCode;
  out.damageByte = &it->statusByte;
  out.animData = it->AnimData;
  out.animSize = AnimDataSize(it->shape);
  return true;
}

// Leaving a flight stores what it damaged in the dead world, unless the
// mission was marked as not counted (outcome bit 0x800).
TEST_F(FlightKeysTest, TheNotCountedBitStoresNoDeadWorld) {
  for (const bool notCounted : {false, true}) {
    SCOPED_TRACE(notCounted ? "not counted" : "counted");
    int damaged = damagedUid = 0;
    DeadWorldHooks hooks;
    hooks.findItem = FindDeadWorldItem;
    SetDeadWorldHooks(hooks);
    // Follow the Leader: the item damaged is not the flight's home (a
    // mission whose home was damaged counts for nothing whatever the bit).
    Fly(0, 1, 0, [&](FlightScreen&) {
      // A ground item of the aerodrome burnt down (one whose animation the
      // dead world can keep).
      for (int uid = 1; uid < UIDTABLE_SIZE && damaged == 0; ++uid) {
        Item* it = UIDTable[uid];
        if (it == nullptr || it->AnimData == nullptr || it->ClassCode() == ICC_WAYPOINT || it->ClassCode() == ICC_AIR ||
            AnimDataSize(it->shape) > DEADWORLD_MAXFIELD)
          continue;
        it->SetDamageLevel(3);
        damaged = damagedUid = uid;
      }
      if (notCounted) MissionRec.Set32(MR_OUTCOMEFLAGS, MissionRec.U32(MR_OUTCOMEFLAGS) | 0x800);
      Press(EXITKEY);
      Frames(3);
    });
    SetDeadWorldHooks({});
    ASSERT_NE(damaged, 0) << "the mission has no ground item to damage";
    const std::uint8_t* first = DeadWorld.blocks[0];
    const int stored = first != nullptr ? first[0] | first[1] << 8 : 0;
    EXPECT_EQ(stored & 0x0FFF, notCounted ? 0 : damaged);
  }
}

// The cockpit as the 8-bit modes draw it in flight: the 3-D frame projects
// round the middle of the view below the bar rows, so at 640 x 480 the
// cockpit's walls fill both lower corners alike, the rim's top crosses the
// middle column about 104 rows below the middle (as the cockpit shapes are
// made), and the window mask of the cockpit's first pass never shows.
TEST_F(FlightKeysTest, TheEightBitCockpitViewIsCentredOnTheViewAndHidesItsMask) {
  Fly(0, 1, 0, [&](FlightScreen& f) {
    Frames(10);
    ASSERT_TRUE(InCockpit(GameView));
    ASSERT_NE(Screen, nullptr);
    const dd::headless::Presented& shown = dd::headless::LastPresented();
    ASSERT_EQ(shown.bits, 8);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    const int w = shown.width;
    const int top = f.rowsShown * BarRowHeight / Screen->unitsY;
    const int bottom = shown.height - 1;
    const int middle = top + (shown.height - top) / 2;
    auto at = [&](int x, int y) { return shown.pixels[static_cast<std::size_t>(y) * w + x]; };

    int mask = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < w; ++x) mask += at(x, y) == TRANSPARENT_COLOUR;
    EXPECT_EQ(mask, 0) << "pixels of the cockpit's window mask show";

    // 8 columns by 40 rows in each lower corner: one flat colour, the same.
    const std::uint8_t wall = at(0, bottom);
    int unlike = 0;
    for (int y = bottom - 39; y <= bottom; ++y)
      for (int x = 0; x < 8; ++x) unlike += (at(x, y) != wall) + (at(w - 1 - x, y) != wall);
    EXPECT_EQ(unlike, 0) << "the lower corners are not both the cockpit's wall";

    // The rim's top: the first edge in the middle column, past the nose,
    // below which it keeps one colour for 20 rows.
    int rim = -1;
    for (int y = middle + 80; y + 20 <= bottom && rim < 0; ++y) {
      bool same = at(w / 2, y - 1) != at(w / 2, y);
      for (int k = 1; k < 20 && same; ++k) same = at(w / 2, y + k) == at(w / 2, y);
      if (same) rim = y;
    }
    EXPECT_GE(rim - middle, 102) << "rim row " << rim << ", middle " << middle;
    EXPECT_LE(rim - middle, 107) << "rim row " << rim << ", middle " << middle;
  });
}

}  // namespace
