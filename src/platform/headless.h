// Control of the headless backend: what a test (or a --script file) does in
// place of a person at the machine. Deterministic: nothing here depends on
// real time or on another thread, but for the script's pause, waitfile and
// idle real lines, which are there for runs that meet other processes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os.h"

namespace os::headless {

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  UINT type;
  bool owned;  // had an owner window
  int answer;
};

// Forget every recorded call, queued answer, message and window; the clock
// goes back to 0 and the idle step to its default. Tests call it in SetUp;
// from then on a box never waits on a terminal (the test answers it).
// Also forgets the in-process atoms, releases the instance lock if this
// process holds it, and recomputes the paths (os::ResetPathsForTests). The
// running backend stays chosen.
void Reset();

// Message boxes take queued answers in order. With none queued a box takes
// its default button (MB_DEFBUTTON2 of MB_YESNO is No; otherwise OK or Yes),
// except that a yes/no box of the program's own run is asked on the terminal
// when standard input is one; else its default is said on standard error.
void QueueMessageBoxAnswer(int id);
const std::vector<MessageBoxRecord>& MessageBoxes();

// Texts the program put on the clipboard (its outgoing notices), in order.
const std::vector<std::string>& Notices();
// A command arriving from the monitor: becomes the clipboard's text and the
// viewer window receives WM_DRAWCLIPBOARD.
void InjectClipboard(const std::string& text);

// The manual clock: runs the periodic timer callbacks once per elapsed
// millisecond, on the calling thread.
void AdvanceTime(std::uint32_t ms);
std::uint64_t Now();
// Milliseconds the clock advances each time the program finds its message
// queue empty (one idle pass of the loop); 0 stops it. Default 20, at most
// 1000 (a larger step is cut to it).
void SetIdleStep(std::uint32_t ms);
// From now on each idle pass moves the clock by the real milliseconds passed
// since the previous one (at most 1000 a pass: a run that stalled catches up
// over the next passes), and Sleep sleeps for real. A pass with no real time
// passed gives up about 1 ms of it first, so a busy loop cannot spin with the
// clock standing still. For runs that must keep pace with other machines.
// SetIdleStep goes back to fixed steps.
void SetIdleRealTime();
// Nobody sits at a headless run: once its script has run out (or from the
// start, without a script) and this many idle passes more have gone by, the
// window receives WM_CLOSE, so every run ends by itself. Default 3000; 0 never.
void SetCloseAfter(std::uint64_t passes);
// Idle passes of the loop so far (each PeekMessage that found the queue empty).
std::uint64_t IdlePasses();

// Window-system events, queued as the messages the window procedure gets.
void Activate(bool active);  // WM_ACTIVATE with WA_ACTIVE / WA_INACTIVE
void Minimise();             // WM_SIZE SIZE_MINIMIZED, and inactive
void Restore();              // WM_SIZE SIZE_RESTORED, and active
void Close();                // WM_CLOSE
// Any message for the window (keys, mouse), queued as it stands.
void Post(UINT message, WPARAM wParam, LPARAM lParam);

// Faults a test can ask for.
void FailWindowCreation(bool fail);
void FailTimerCaps(bool fail);

// Last placement show command set through SetWindowPlacement (0 when none).
UINT LastPlacement();
bool WindowExists();
int ForegroundCalls();
// False after SetCursor(nullptr) hid the system cursor.
bool CursorShown();

// A script of lines "<idle pass> <command> [args]" run as the loop idles:
//   msgbox yes|no|ok     queue an answer
//   clipboard TEXT...    InjectClipboard
//   activate 0|1, minimise, restore, close
//   idle MS              SetIdleStep (0 to 1000)
//   idle real            SetIdleRealTime: the clock follows real time
//   end PASSES           SetCloseAfter
//   key DOWN|UP VK SCAN  a keyboard message (SCAN 0x100 and up: extended key)
//   mouse MOVE|DOWN|UP X Y  a mouse message at window pixel X, Y
//   pause MS             the run sleeps MS milliseconds of real time (at most
//                        10000) at this line
//   waitfile PATH TEXT   the script stands still (the program runs on) until
//                        the file PATH holds TEXT (the rest of the line, one
//                        blank after PATH); the lines after it run as many idle
//                        passes later than their numbers as it waited. After
//                        30 s of real time without it the run is closed. While
//                        it waits each idle pass gives up 2 ms of real time.
// Numbers are decimal or 0x-hexadecimal. Lines run when the idle pass count
// reaches their number (lines of one pass in file order); pass 0's run at
// the first look at the queue, before the first frame, except its msgbox
// lines, queued as the script loads, so that they answer boxes shown before
// the loop starts (the crash question). The clipboard text is the rest of
// the line after one blank.
// Lines starting with '#' and blank lines are skipped. Returns false with the
// line number in *why on a line it cannot read.
bool LoadScript(const std::string& path, std::string* why);

}  // namespace os::headless
