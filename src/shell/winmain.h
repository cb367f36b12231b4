// The program shell: entry, the one message loop, the window procedure, the
// 1 ms timer callback, and the start and stop of the services.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "general/gamestate.h"
#include "general/getset.h"
#include "platform/os.h"

// Reads a "MED:" clipboard text into the command: true and pending when both
// words are plain names that fit their buffers (no '\\', '/', ':' or ".."),
// else false with the command cleared and not pending.
bool ReadMedCommand(const char* text, MedCommand& cmd);

// The shell's state, all zero at load.
struct ShellState {
  os::HWND window;
  std::atomic<std::int32_t> active;  // read by the timer thread
  std::uint8_t minimised;
  std::uint8_t minimiseRequest;
  std::uint8_t quit;
  std::uint8_t displayLive;
  os::TIMECAPS timerCaps;
  std::uint32_t timerPeriod;
  std::uint32_t timer;
  os::ATOM instanceAtom;
  os::ATOM crashAtom;
  os::HWND nextViewer;
  std::int16_t restoreWidth, restoreDepth, restoreFlag;
};
extern ShellState Shell;

// The program's build banner: the caption of the box shown while the window
// is destroyed after a fatal error.
extern const char* const BuildBanner;

int WinMain(const char* commandLine, int showCommand);
os::LRESULT WndProc(os::HWND w, os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
void TimerTick(os::UINT, os::UINT, std::uintptr_t, std::uintptr_t, std::uintptr_t);
void StartUp(GetSet& gs);
void ShutDown(GetSet& gs);
void RequestMinimise();
void RedrawRootSheet();

// The command line as WinMain reads it (exposed for tests).
void ReadCommandLine(const char* line);

// The frame the loop runs when no message waits: returns false when no root
// sheet is left. The default is the forms layer's UIFrame; tests set their own.
using FrameFunction = bool (*)();
void SetFrameFunction(FrameFunction f);
// What the forms layer calls of the services the shell started: drawing in
// logical units, pictures and backgrounds, the grab key, the frame lock and
// the texts. WinMain sets them once the display is up.
void SetShellFormsHooks();
bool DefaultFrame();
// A screen grab that could not be written: a notice over the sheet that has
// the input (standard error when there is none), and the game goes on.
void ShowGrabNotice(const std::string& why);

// For tests: every shell global back to its state at load.
void ResetShellForTests();
