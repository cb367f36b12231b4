// The running shell's window events and waits, in-process on the headless
// backends (WinMain with the frame function playing the player): a window
// minimised and restored comes back in the mode it was showing, and the
// pointer goes on moving while a large picture decodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "H/analpub.h"
#include "general/controls.h"
#include "general/gameclock.h"
#include "general/settings.h"
#include "graphics/lbm.h"
#include "hardware/screenrec.h"
#include "input/devices.h"
#include "input/keytests.h"
#include "platform/headless.h"
#include "ui/shellrun.h"
#include "ui/frontend/mainmenu.h"

namespace {

// ---- minimise and restore ---------------------------------------------------

struct RestoreRun {
  bool flight = false;  // a flight, else a plain sheet over no 3-D world
  int frame = 0;
  int stage = 0;  // 0 showing, 1 minimised and restored, 2 done
  std::int16_t widthBefore = 0, depthBefore = 0, widthAfter = 0, depthAfter = 0;
  bool restored = false;
} restoreRun;

bool RestoreFrame() {
  RestoreRun& r = restoreRun;
  ++r.frame;
  const bool showing = r.flight ? CurrentFlightScreen() != nullptr && Launch.root == CurrentFlightScreen()
                                : Launch.root != nullptr && Launch.builder == nullptr;
  if (r.stage == 0 && showing && r.frame > 3 && Screen != nullptr) {
    r.widthBefore = Screen->modeWidth;
    r.depthBefore = Screen->modeDepth;
    // Both reach the window procedure before the next frame: while the
    // window is minimised no frame runs.
    os::headless::Minimise();
    os::headless::Restore();
    r.stage = 1;
  } else if (r.stage == 1 && Screen != nullptr) {
    r.restored = true;
    r.widthAfter = Screen->modeWidth;
    r.depthAfter = Screen->modeDepth;
    r.stage = 2;
    if (Launch.root != nullptr) LaunchSheet(Launch.root, shellrun::NoSheet);
  } else if (r.frame > 600 && Launch.builder == nullptr) {
    if (Launch.root != nullptr) LaunchSheet(Launch.root, shellrun::NoSheet);
  }
  ClockFrameStep(Clock);
  return DefaultFrame();
}

TEST(ShellWindow, AMinimisedWindowIsRestoredInTheModeItShowed) {
  struct Case {
    const char* what;
    bool flight;
    std::int16_t width, depth;  // what comes back
  };
  // The settings ask for 640 x 480 in 16 bits of the primary driver; only the 3-D world runs in it, the menus stay 640
  // x 8.
  const Case cases[] = {
      {"a plain screen of the menus", false, 640, 8},
      {"a 16-bit flight", true, 640, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restoreRun = RestoreRun{};
    restoreRun.flight = c.flight;
    struct Chosen {
      static Sheet* Build() {
        Settings.displayWidth = 640;
        Settings.displayDepth = 16;
        Settings.displayDriver = -1;
        return restoreRun.flight ? shellrun::CareerFlight() : shellrun::PlainSheet();
      }
    };
    EXPECT_EQ(shellrun::Run(Chosen::Build, RestoreFrame), 0);
    ASSERT_TRUE(restoreRun.restored) << "the window never came back";
    // The screen showed the mode before, so the restore is checked against it.
    EXPECT_EQ(restoreRun.depthBefore, c.depth);
    EXPECT_EQ(restoreRun.widthAfter, c.width);
    EXPECT_EQ(restoreRun.depthAfter, c.depth);
  }
}

// ---- the pointer while a picture decodes ------------------------------------

// A pointing device that moves the pointer right by kStep a poll and lets
// 10 ms pass with each read, so that every poll is a new hundredth.
constexpr SWord kStep = 100;
int pointerReads = 0;
Bool PointerInit(DeviceSlot&, UByte*, Axis*) { return BOOL_TRUE; }
Bool PointerLoadGame(DeviceSlot&, UByte*, Axis*) { return BOOL_TRUE; }
Bool PointerClose(DeviceSlot&, UByte*) { return BOOL_TRUE; }
void PointerPre(DeviceSlot&, UByte*, Axis*, const AxisUsesTable&) {}
Bool PointerCalib(DeviceSlot&, UByte*, Axis*, const AxisUsesField&) { return BOOL_TRUE; }
Bool PointerRead(DeviceSlot&, UByte*, Axis* axes, const AxisUsesField&, keytests*) {
  axes[AU_UI_X].position = kStep;
  axes[AU_UI_Y].position = 0;
  ++pointerReads;
  Clock.now.fetch_add(10);
  return BOOL_TRUE;
}
const DeviceOps kPointerOps = {PointerInit,  PointerLoadGame, PointerClose, PointerPre,
                               PointerCalib, PointerCalib,    PointerRead,  nullptr};

struct PollRun {
  int frame = 0;
  bool decoded = false;
  std::int32_t xBefore = 0, xAfter = 0;
  int reads = 0;
} pollRun;

bool PollFrame() {
  ++pollRun.frame;
  if (!pollRun.decoded && pollRun.frame > 3 && Screen != nullptr && Launch.builder == nullptr) {
    // The device alone serves the pointer's axes while the menu's picture
    // (480 rows) is drawn over the whole screen, with no frame between.
    static ControlRecord saved;
    saved = Controls;
    static ControlRecord pointing;
    pointing = ControlRecord{};
    InitDeviceSlots(pointing);
    std::memset(pointing.axes, 0, sizeof pointing.axes);
    std::memset(pointing.axisuses, 0xFF, sizeof pointing.axisuses);
    pointing.slots[0].operations = &kPointerOps;
    pointing.slots[0].activeaxes = UsesBit(AU_UI_X) | UsesBit(AU_UI_Y);
    Controls = pointing;
    *MousePosition() = ScreenXY{1000, 9600};
    pointerReads = 0;
    Clock.now.fetch_add(10);
    pollRun.xBefore = MousePosition()->x;
    LoadPicture(*Screen, MAINMENU_PICTURE);
    pollRun.xAfter = MousePosition()->x;
    pollRun.reads = pointerReads;
    Controls = saved;
    pollRun.decoded = true;
    if (Launch.root != nullptr) LaunchSheet(Launch.root, shellrun::NoSheet);
  } else if (pollRun.frame > 600 && Launch.builder == nullptr && Launch.root != nullptr) {
    LaunchSheet(Launch.root, shellrun::NoSheet);
  }
  ClockFrameStep(Clock);
  return DefaultFrame();
}

TEST(ShellWindow, ThePointerMovesBetweenTheRowGroupsOfADecodingPicture) {
  pollRun = PollRun{};
  EXPECT_EQ(shellrun::Run(shellrun::PlainSheet, PollFrame), 0);
  ASSERT_TRUE(pollRun.decoded);
  // 480 rows: a first group of 30, then nine of 50, each after a poll.
  EXPECT_EQ(pollRun.reads, 9);
  EXPECT_EQ(pollRun.xAfter - pollRun.xBefore, 9 * kStep);
}

}  // namespace
