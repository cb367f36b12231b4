// The whole program in-process on the headless backends: WinMain with a
// first sheet of the test's and a frame function that plays the player
// between the shell's frames; and the sheets such runs start and end on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/winerror.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "shell/winmain.h"
#include "ui/flight/flightscreen.h"
#include "ui/forms/forms.h"

namespace shellrun {

// A career mission of kind 1 at its first position, set up as the front end
// commits it.
inline Sheet* CareerFlight() {
  GameMode = GM_CAREER1;
  InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER1]);
  MissionRec.Set16(MR_CAREERPOSITION, 0);
  if (const MissionEntry* entry = SelectMissionEntry(MissionRec, GM_CAREER1)) SetupMission(MissionRec, *entry);
  return NewFlightScreen();
}
// No sheet: the program ends.
inline Sheet* NoSheet() { return nullptr; }
// A plain sheet over the whole screen, with no 3-D world, so that the
// program runs on.
inline Sheet* PlainSheet() {
  auto* s = new Sheet;
  s->x = 0, s->y = 0, s->width = 25600, s->height = 19200;
  return s;
}

// WinMain on the headless backends and the sample data set with `builder`
// as its first sheet and `frame` as the frame function; its exit code.
inline int Run(SheetBuilder builder, FrameFunction frame) {
  os::SetExitThrows(true);
  ResetFatalState();
  os::Options options;
  options.headless = true;
  options.dataDir = std::string(SKYDUEL_TEST_BIN_DIR) + "/data";
  std::string why;
  EXPECT_TRUE(os::Start(options, &why)) << why;
  os::headless::Reset();
  os::headless::SetCloseAfter(0);
  ResetShellForTests();
  ClockReset(Clock);
  Launch.builder = builder;
  SetFrameFunction(frame);
  const int code = WinMain("", os::SW_SHOWNORMAL);
  SetFrameFunction(nullptr);
  os::Stop();
  return code;
}

}  // namespace shellrun
