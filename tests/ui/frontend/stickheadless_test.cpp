// The whole program on the headless backends, played with a scripted stick
// alone: every frame reads the stick for the pointer, so holding it moves
// the pointer frame by frame, and its fire clicks where the pointer is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "H/analpub.h"
#include "general/controls.h"
#include "general/gameclock.h"
#include "general/winerror.h"
#include "input/keytests.h"
#include "platform/headless.h"
#include "platform/joystickheadless.h"
#include "platform/os.h"
#include "shell/winmain.h"
#include "ui/forms/forms.h"
#include "ui/frontend/mainmenu.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kCentre = 32767;
// "Leave the aerodrome", the eighth button: its middle in logical units.
constexpr std::int32_t kQuitX = 6800 + 6000, kQuitY = 400 + 1440 * 7 + 720;

// What the player did and saw, frame by frame.
struct Play {
  unsigned stick = 0;
  int frame = 0;
  int menuFrame = -1;                // the first frame the menu showed
  int introFire = -1;                // the frame the intro was fired at
  std::vector<ScreenXY> held;        // the pointer on the frames the stick was held left
  std::vector<std::uint64_t> reads;  // the stick's reads after each of those frames
  ScreenXY edge{};                   // the pointer after full deflection
  bool fired = false;
  ScreenXY firedAt{};
  int fireFrame = -1;
} play;

void SetX(std::uint32_t x) { joy::headless::SetAxes(play.stick, x, kCentre, kCentre, kCentre); }

bool StickPlayer() {
  Play& p = play;
  const int f = p.frame++;
  const bool menu = dynamic_cast<MainMenuSheet*>(Launch.root) != nullptr;
  if (!menu) {
    // The intro: fire once, a few frames in.
    if (f == 5) p.introFire = f;
    joy::headless::SetButtons(p.stick, f == 5 || f == 6 ? 1 : 0);
  } else if (p.menuFrame < 0) {
    p.menuFrame = f;
    joy::headless::SetButtons(p.stick, 0);
    SetX(kCentre - 400);  // a little to the left
  } else if (p.held.size() < 10) {
    // What the last frame did.
    p.held.push_back(*MousePosition());
    p.reads.push_back(joy::headless::PositionReads(p.stick));
    if (p.held.size() == 10) SetX(0);  // full deflection
  } else if (f < p.menuFrame + 16) {
    p.edge = *MousePosition();
  } else if (!p.fired) {
    // Steer onto the button with small deflections, then fire.
    const ScreenXY at = *MousePosition();
    const std::int32_t dx = kQuitX - at.x, dy = kQuitY - at.y;
    auto step = [](std::int32_t d) { return static_cast<std::uint32_t>(kCentre + std::clamp(d / 16, -500, 500)); };
    if (std::abs(dx) < 200 && std::abs(dy) < 200) {
      joy::headless::SetAxes(p.stick, kCentre, kCentre, kCentre, kCentre);
      joy::headless::SetButtons(p.stick, 1);
      p.fired = true;
      p.firedAt = at;
      p.fireFrame = f;
    } else {
      joy::headless::SetAxes(p.stick, step(dx), step(dy), kCentre, kCentre);
    }
  } else if (f > p.fireFrame + 2) {
    joy::headless::SetButtons(p.stick, 0);
  }
  if (f > 2000) return false;  // never reached the end: stop
  return DefaultFrame();
}

TEST(StickHeadless, TheStickAloneMovesThePointerEveryFrameAndFireClicks) {
  os::Options options;
  options.headless = true;
  options.dataDir = std::string(SKYDUEL_TEST_BIN_DIR) + "/data";
  std::string why;
  ASSERT_TRUE(os::Start(options, &why)) << why;
  os::headless::Reset();
  os::SetExitThrows(true);
  ResetFatalState();
  ResetShellForTests();
  ClockReset(Clock);
  joy::headless::Reset();
  joy::internal::Stick stick;
  stick.axes = 4;
  stick.buttons = 8;
  play = Play{};
  play.stick = joy::headless::Plug(stick);
  SetFrameFunction(StickPlayer);
  const int code = WinMain("", os::SW_SHOWNORMAL);
  SetFrameFunction(nullptr);
  const fs::path settings = fs::path(os::UserDataDir()) / "SAVES" / "settings.cfg";
  const AxisUsesField served = Controls.slots[0].activeaxes;
  joy::headless::Reset();
  os::Stop();

  // Fire skipped the intro at once.
  ASSERT_GE(play.menuFrame, 0) << "the menu never showed";
  EXPECT_LE(play.menuFrame, play.introFire + 4);
  // Unassigned, the stick drives the pointer and the aircraft's controls
  // (its four axes: the stick, the rudder on R and the throttle on Z).
  EXPECT_EQ(served, UsesBit(AU_UI_X) | UsesBit(AU_UI_Y) | UsesBit(AU_AILERON) | UsesBit(AU_ELEVATOR) |
                        UsesBit(AU_RUDDER) | UsesBit(AU_THROTTLE));
  // The stick is read on every frame; held a little left, the pointer moves
  // left on every frame once a full read took the position (one read in
  // four reads the axes), by the same step each time.
  ASSERT_EQ(play.held.size(), 10u);
  for (std::size_t i = 1; i < play.reads.size(); ++i) EXPECT_GT(play.reads[i], play.reads[i - 1]) << "frame " << i;
  for (std::size_t i = 5; i < play.held.size(); ++i) {
    EXPECT_EQ(play.held[i].x - play.held[i - 1].x, -400) << "frame " << i;
    EXPECT_EQ(play.held[i].y, play.held[0].y) << "frame " << i;
  }
  // Full deflection takes it to the edge, and no further.
  EXPECT_EQ(play.edge.x, 0);
  // Fire on the button left the aerodrome: the settings written, exit 0.
  ASSERT_TRUE(play.fired) << "the pointer never reached the button";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(settings)) << "fired at " << int{play.firedAt.x} << "," << int{play.firedAt.y} << " on frame "
                                    << play.fireFrame << " of " << play.frame;
}

}  // namespace
