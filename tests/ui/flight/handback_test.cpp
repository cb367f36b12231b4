// The flight given back to the player after the ordinary actions of a
// flight, played from the main menu on the headless backends: a mission
// started from the keyboard, the in-flight map opened with M and closed with
// M, Esc, Return or its arrow, the accelerated map of T, and a stick at rest
// with the default device settings. After each the controls must be where
// the player left them (the stick in the middle) and the aircraft must fly
// on level: none of these may put it into the ground. Each run is the whole
// program in a child process of the test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "childrun.h"
#include "bfields/bfglobalvars.h"
#include "general/gameclock.h"
#include "general/winerror.h"
#include "hardware/screenrec.h"
#include "input/keytests.h"
#include "3d/simlink.h"
#include "movecode/flymodel.h"
#include "platform/headless.h"
#include "platform/joystickheadless.h"
#include "platform/os.h"
#include "shell/winmain.h"
#include "ui/maps/flightmap.h"
#include "ui/flight/flightscreen.h"
#include "ui/forms/forms.h"
#include "ui/frontend/mainmenu.h"
#include "ui/flight/quickflt.h"

namespace {

namespace fs = std::filesystem;

struct Key {
  unsigned vk, scan;
};
constexpr Key kDown{0x28, 0x150}, kReturn{0x0D, 0x1C}, kEsc{0x1B, 0x01}, kMapKey{0x4D, 0x32}, kAccel{0x54, 0x14};

os::LPARAM KeyBits(unsigned scan, bool up) {
  std::uintptr_t l = 1u | ((scan & 0xFFu) << 16) | ((scan & 0x100u) ? (1u << 24) : 0u);
  if (up) l |= (1u << 30) | (1u << 31);
  return static_cast<os::LPARAM>(l);
}
void PostKey(Key k, bool up) { os::headless::Post(up ? os::WM_KEYUP : os::WM_KEYDOWN, k.vk, KeyBits(k.scan, up)); }
os::LPARAM At(int x, int y) { return static_cast<os::LPARAM>(x | (y << 16)); }
void PostMove(int x, int y) { os::headless::Post(os::WM_MOUSEMOVE, 0, At(x, y)); }

// Window pixels of the menus (640 x 480).
constexpr int kMenuX = 300, kScrambleY = 64, kAircraftX = 300, kMissionX = 400;
int AircraftRowY(int row) { return 118 + 36 * row; }
int MissionRowY(int row) { return 168 + 36 * row; }
// The map's close arrow (24160, 2000, 800 x 800 logical) in window pixels.
constexpr int kCloseX = (24160 + 400) * 640 / 25600, kCloseY = (2000 + 400) * 480 / 19200;

// What the player does once the flight shows, and what was seen.
enum class Close { None, MapKey, Esc, Return, Arrow };
struct Plan {
  bool keyboardStart = false;  // Down, Return in the mission list instead of a click
  int missionRow = 4;          // Ground Attack: an airborne start
  Key open{};                  // the key that opens the map (vk 0: none)
  Close close = Close::None;
  bool stick = false;      // a stick plugged in, at rest, with the default devices
  bool moveStick = false;  // ...and moved right and forward for a while in flight, then let go
  int flightFrames = 400;  // frames flown after the map closed (or in all)
};

struct Seen {
  int flightFrames = 0;
  bool mapOpened = false, mapClosed = false;
  bool mapLive = false;
  bool ownMarker = false;  // the map's icon of the own aircraft lay on its screen
  std::int32_t markerX = 0, markerY = 0;
  int maxAbsElevator = 0, maxAbsAileron = 0;  // after the hand-back
  int firstElevator = 0;
  std::int32_t yAtHandBack = 0, minY = 0;
  std::int32_t zAtOpen = 0, zAtClose = 0, xAtOpen = 0, xAtClose = 0;
  std::uint32_t gameTimeAtOpen = 0, gameTimeAtClose = 0;
  ScreenXY pointerAtHandBack{}, pointerAtEnd{};
  int endState = 0;
  // The controls while the stick was held over, and after it was let go.
  int heldAileron = 0, heldElevator = 0, heldThrottle = 0, releasedAileron = 0, releasedElevator = 0;
  std::string fatal;
};

// Where the moved stick is held: right and forward of the middle.
constexpr std::uint32_t kHeldX = 32767 + 12000, kHeldY = 32767 - 8000;
constexpr int kHoldFrom = 20, kHoldTo = 40;

struct Run {
  Plan plan;
  Seen seen;
  unsigned stick = 0;
  int frame = 0, clickFrame = -1, clickX = 0, clickY = 0;
  bool scramble = false, aircraft = false, mission = false;
  int missionKeys = 0;
  int inFlight = 0;     // flight frames so far
  int mapFrame = -1;    // the flight frame the map was asked for
  int closeAsked = -1;  // the run frame the close was given
  int backFrames = -1;  // flight frames since the hand-back
  bool done = false;
} run;

void Click(Run& r, int x, int y) {
  PostMove(x, y);
  r.clickX = x;
  r.clickY = y;
  os::headless::Post(os::WM_LBUTTONDOWN, os::MK_LBUTTON, At(x, y));
  r.clickFrame = r.frame;
}

void Tap(Key k) {
  PostKey(k, false);
  PostKey(k, true);
}

FlightMapSheet* OpenMap() {
  for (Sheet* s = Launch.current; s != nullptr; s = nullptr)
    if (auto* m = dynamic_cast<FlightMapSheet*>(s)) return m;
  return nullptr;
}

void WatchFlight(Run& r, FlightScreen*) {
  const AirItem* a = TheFlightModel.aircraft;
  Seen& s = r.seen;
  ++r.inFlight;
  ++s.flightFrames;
  if (a == nullptr) return;
  if (MissionEndState != 0 && s.endState == 0) s.endState = MissionEndState;
  if (r.inFlight == 2) s.firstElevator = a->elevator;
  // In flight the stick rests a little off where it rested as the game
  // started, as a real one does.
  if (r.plan.stick && r.inFlight == 1) joy::headless::SetAxes(r.stick, 33300, 32200, 32767, 32767);
  if (r.plan.moveStick) {
    if (r.inFlight == kHoldFrom) joy::headless::SetAxes(r.stick, kHeldX, kHeldY, 32767, 32767);
    if (r.inFlight == kHoldTo) {
      s.heldAileron = a->aileron;
      s.heldElevator = a->elevator;
      s.heldThrottle = a->throttle;
      joy::headless::SetAxes(r.stick, 33300, 32200, 32767, 32767);
    }
    if (r.inFlight == kHoldTo + 20) {
      s.releasedAileron = a->aileron;
      s.releasedElevator = a->elevator;
    }
  }
  FlightMapSheet* map = OpenMap();
  if (map != nullptr) {
    if (!s.mapOpened) {
      s.mapOpened = true;
      s.mapLive = map->live;
      s.xAtOpen = a->X;
      s.zAtOpen = a->Z;
      s.gameTimeAtOpen = Clock.gameTime;
      // The own aircraft's marker: its item on the map's screen.
      if (const SheetItem* icon = map->playerIconItem) {
        s.markerX = icon->x;
        s.markerY = icon->y;
        s.ownMarker = icon->x > 0 && icon->y > 0 && icon->x + 800 < 25600 && icon->y + 800 < 19200;
      }
    }
    const int since = r.frame - r.mapFrame;
    if (r.closeAsked < 0 && since == 30) {
      r.closeAsked = r.frame;
      switch (r.plan.close) {
        case Close::MapKey:
          Tap(kMapKey);
          break;
        case Close::Esc:
          Tap(kEsc);
          break;
        case Close::Return:
          Tap(kReturn);
          break;
        case Close::Arrow:
          // The player moves the mouse up to the arrow and clicks it.
          for (int i = 1; i <= 8; ++i) PostMove(320 + (kCloseX - 320) * i / 8, 240 + (kCloseY - 240) * i / 8);
          Click(r, kCloseX, kCloseY);
          break;
        case Close::None:
          break;
      }
    }
    return;
  }
  if (s.mapOpened && !s.mapClosed && Launch.current == Launch.root) {
    s.mapClosed = true;
    s.xAtClose = a->X;
    s.zAtClose = a->Z;
    s.gameTimeAtClose = Clock.gameTime;
  }
  const bool handedBack = r.plan.open.vk == 0 ? r.inFlight > (r.plan.moveStick ? kHoldTo + 20 : 1) : s.mapClosed;
  if (r.plan.open.vk != 0 && r.mapFrame < 0 && r.inFlight == 40) {
    r.mapFrame = r.frame;
    Tap(r.plan.open);
  }
  if (!handedBack) return;
  if (++r.backFrames == 0) {
    s.yAtHandBack = s.minY = a->Y;
    s.pointerAtHandBack = *MousePosition();
  }
  if (r.backFrames >= 2) {
    s.maxAbsElevator = std::max(s.maxAbsElevator, std::abs(static_cast<int>(a->elevator)));
    s.maxAbsAileron = std::max(s.maxAbsAileron, std::abs(static_cast<int>(a->aileron)));
  }
  s.minY = std::min(s.minY, a->Y);
  s.pointerAtEnd = *MousePosition();
  if (r.backFrames >= r.plan.flightFrames) r.done = true;
}

bool HandBackFrame() {
  Run& r = run;
  const int f = r.frame++;
  if (r.clickFrame >= 0 && f > r.clickFrame) {
    os::headless::Post(os::WM_LBUTTONUP, 0, At(r.clickX, r.clickY));
    r.clickFrame = -1;
  }
  if (r.done || f > 20000) return false;
  Sheet* root = Launch.root;
  if (auto* flight = dynamic_cast<FlightScreen*>(root)) {
    WatchFlight(r, flight);
  } else if (r.inFlight > 0) {
    return false;  // the flight ended (a crash, or it was left)
  } else if (r.clickFrame < 0) {
    if (dynamic_cast<MainMenuSheet*>(root) != nullptr && !r.scramble) {
      Click(r, kMenuX, kScrambleY);
      r.scramble = true;
    } else if (dynamic_cast<QuickAircraftSheet*>(root) != nullptr && !r.aircraft) {
      Click(r, kAircraftX, AircraftRowY(0));
      r.aircraft = true;
    } else if (dynamic_cast<QuickMissionSheet*>(root) != nullptr && !r.mission) {
      if (!r.plan.keyboardStart) {
        Click(r, kMissionX, MissionRowY(r.plan.missionRow));
        r.mission = true;
      } else if (f % 4 == 0) {
        // Down to the row, then Return.
        if (r.missionKeys < r.plan.missionRow + 1) {
          Tap(kDown);
          ++r.missionKeys;
        } else {
          Tap(kReturn);
          r.mission = true;
        }
      }
    } else if (root != nullptr && !r.scramble && f == 5) {
      Click(r, 100, 100);  // the intro
    }
  }
  return DefaultFrame();
}

void PlayHere(Run& r) {
  os::Options options;
  options.headless = true;
  options.dataDir = std::string(SKYDUEL_TEST_BIN_DIR) + "/data";
  std::string why;
  if (!os::Start(options, &why)) {
    r.seen.fatal = "the headless backend did not start: " + why;
    return;
  }
  os::headless::Reset();
  os::headless::SetCloseAfter(0);
  os::SetExitThrows(true);
  ResetFatalState();
  ResetShellForTests();
  ClockReset(Clock);
  joy::headless::Reset();
  if (r.plan.stick) {
    joy::internal::Stick stick;
    stick.axes = 4;
    stick.buttons = 4;
    r.stick = joy::headless::Plug(stick);
    // At rest, a count off the exact middle as a real stick rests.
    joy::headless::SetAxes(r.stick, 32800, 32700, 32767, 32767);
  }
  SetFrameFunction(HandBackFrame);
  try {
    WinMain("", os::SW_SHOWNORMAL);
  } catch (const os::FatalExit& e) {
    r.seen.fatal = e.text.empty() ? "fatal exit" : e.text;
  }
  SetFrameFunction(nullptr);
  joy::headless::Reset();
  os::Stop();
}

std::string Serialise(const Seen& s) {
  std::ostringstream o;
  o << s.flightFrames << ' ' << s.mapOpened << ' ' << s.mapClosed << ' ' << s.mapLive << ' ' << s.ownMarker << ' '
    << s.markerX << ' ' << s.markerY << ' ' << s.maxAbsElevator << ' ' << s.maxAbsAileron << ' ' << s.firstElevator
    << ' ' << s.yAtHandBack << ' ' << s.minY << ' ' << s.xAtOpen << ' ' << s.zAtOpen << ' ' << s.xAtClose << ' '
    << s.zAtClose << ' ' << s.gameTimeAtOpen << ' ' << s.gameTimeAtClose << ' ' << s.pointerAtHandBack.x << ' '
    << s.pointerAtHandBack.y << ' ' << s.pointerAtEnd.x << ' ' << s.pointerAtEnd.y << ' ' << s.endState << ' '
    << s.heldAileron << ' ' << s.heldElevator << ' ' << s.heldThrottle << ' ' << s.releasedAileron << ' '
    << s.releasedElevator << '\n'
    << s.fatal;
  return o.str();
}
bool Deserialise(const std::string& t, Seen& s) {
  std::istringstream i(t);
  if (!(i >> s.flightFrames >> s.mapOpened >> s.mapClosed >> s.mapLive >> s.ownMarker >> s.markerX >> s.markerY >>
        s.maxAbsElevator >> s.maxAbsAileron >> s.firstElevator >> s.yAtHandBack >> s.minY >> s.xAtOpen >> s.zAtOpen >>
        s.xAtClose >> s.zAtClose >> s.gameTimeAtOpen >> s.gameTimeAtClose >> s.pointerAtHandBack.x >>
        s.pointerAtHandBack.y >> s.pointerAtEnd.x >> s.pointerAtEnd.y >> s.endState >> s.heldAileron >>
        s.heldElevator >> s.heldThrottle >> s.releasedAileron >> s.releasedElevator))
    return false;
  i.ignore(1);
  std::getline(i, s.fatal);
  return true;
}

// The whole program played by the plan in a child process.
Seen Play(const Plan& plan) {
  std::string text;
  int status = 0;
  const bool ok = RunInChild(
      [&plan] {
        run = Run{};
        run.plan = plan;
        PlayHere(run);
        return Serialise(run.seen);
      },
      text, status);
  Seen s;
  EXPECT_TRUE(ok) << "the run did not end cleanly (status " << status << ")";
  EXPECT_TRUE(Deserialise(text, s)) << text;
  return s;
}

// The controls after the hand-back, and the flight's course over the frames
// that followed: a stick in the middle, and no dive into the ground.
void ExpectHandedBackLevel(const Seen& s) {
  EXPECT_EQ(s.fatal, "");
  EXPECT_EQ(s.firstElevator, 0) << "the stick pushed on the first frame";
  EXPECT_EQ(s.maxAbsElevator, 0) << "the elevator was deflected after the hand-back";
  EXPECT_EQ(s.maxAbsAileron, 0) << "the aileron was deflected after the hand-back";
  EXPECT_EQ(s.endState, 0) << "the flight ended";
  // Level flight with the controls alone loses a few metres over 400
  // frames; a dive loses hundreds.
  EXPECT_GT(s.minY, s.yAtHandBack - 5000) << "the aircraft went down from " << s.yAtHandBack;
}

TEST(HandBack, TheMapClosedEveryWayGivesTheStickBackInTheMiddle) {
  const struct {
    const char* what;
    Close close;
  } cases[] = {
      {"M again", Close::MapKey},
      {"Esc", Close::Esc},
      {"Return", Close::Return},
      {"the arrow, pointed at with the mouse", Close::Arrow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Plan p;
    p.open = kMapKey;
    p.close = c.close;
    const Seen s = Play(p);
    ASSERT_TRUE(s.mapOpened) << "M opened no map";
    EXPECT_FALSE(s.mapLive);
    ASSERT_TRUE(s.mapClosed) << "the map did not close";
    // The own aircraft is on the map's screen.
    EXPECT_TRUE(s.ownMarker) << "the own aircraft's marker at " << s.markerX << ", " << s.markerY;
    ExpectHandedBackLevel(s);
  }
}

TEST(HandBack, TheAcceleratedMapFliesOnUnderTheMapAndGivesTheStickBack) {
  Plan p;
  p.open = kAccel;
  p.close = Close::Arrow;
  const Seen s = Play(p);
  ASSERT_TRUE(s.mapOpened) << "T opened no map";
  EXPECT_TRUE(s.mapLive);
  EXPECT_TRUE(s.ownMarker) << "the own aircraft's marker at " << s.markerX << ", " << s.markerY;
  ASSERT_TRUE(s.mapClosed);
  // 30 frames of 20 ms under the map: far more than 60 hundredths of game
  // time, and the aircraft far along its way.
  EXPECT_GT(s.gameTimeAtClose - s.gameTimeAtOpen, 600u) << "the flight was not accelerated";
  const std::int64_t dx = s.xAtClose - s.xAtOpen, dz = s.zAtClose - s.zAtOpen;
  EXPECT_GT(dx * dx + dz * dz, std::int64_t{50000} * 50000) << "the aircraft did not fly on under the map";
  EXPECT_EQ(s.maxAbsAileron, 0);
  EXPECT_EQ(s.endState, 0);
}

TEST(HandBack, AMissionStartedFromTheKeyboardStartsWithTheStickInTheMiddle) {
  for (int row : {0, 4}) {
    SCOPED_TRACE(row);
    Plan p;
    p.keyboardStart = true;
    p.missionRow = row;
    ExpectHandedBackLevel(Play(p));
  }
}

TEST(HandBack, AStickAtRestWithTheDefaultDevicesLeavesThePointerAndTheAircraftAlone) {
  Plan p;
  p.stick = true;
  const Seen s = Play(p);
  ExpectHandedBackLevel(s);
  EXPECT_EQ(s.pointerAtEnd.x, s.pointerAtHandBack.x);
  EXPECT_EQ(s.pointerAtEnd.y, s.pointerAtHandBack.y);
}

// Plugged in and never set up, the stick flies the aircraft: held right and
// forward it rolls right and pushes the nose down (the flight model scales
// the surfaces by the airspeed), and let go it gives the controls back in
// the middle. Its throttle lever, resting half way, gives half power.
TEST(HandBack, AStickWithTheDefaultDevicesFliesTheAircraft) {
  Plan p;
  p.stick = true;
  p.moveStick = true;
  const Seen s = Play(p);
  EXPECT_EQ(s.fatal, "");
  EXPECT_GT(s.heldAileron, 0) << "the stick held right did not roll right";
  EXPECT_GT(s.heldElevator, 0) << "the stick held forward did not push the nose down";
  EXPECT_GE(s.heldThrottle, 45);
  EXPECT_LE(s.heldThrottle, 55);
  EXPECT_EQ(s.releasedAileron, 0);
  EXPECT_EQ(s.releasedElevator, 0);
  EXPECT_EQ(s.maxAbsElevator, 0) << "the elevator was deflected after the stick was let go";
  EXPECT_EQ(s.maxAbsAileron, 0) << "the aileron was deflected after the stick was let go";
}

}  // namespace
