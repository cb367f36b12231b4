// The window-facing half of the os service, as each backend provides it.
// Everything the two backends share (the one window's record, the message
// queue, the clipboard's content, atoms, paths) lives in the common files;
// a backend only turns its own world into messages and back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os.h"

namespace os {

class Backend {
 public:
  virtual ~Backend() = default;

  virtual bool Start(const Options& options, std::string* why) = 0;
  virtual void Stop() = 0;
  virtual bool Interactive() const = 0;

  // The native side of CreateWindowEx / DestroyWindow.
  virtual bool CreateNativeWindow(const char* title, int width, int height, std::string* why) = 0;
  virtual void DestroyNativeWindow() = 0;
  virtual void* NativeWindow() = 0;
  virtual void ClientSize(int* width, int* height) = 0;
  virtual void DesktopSize(int* width, int* height) = 0;
  // ShowWindow, or SetWindowPlacement when placement is set.
  virtual void Show(int showCmd, bool placement) = 0;
  virtual UINT Placement() = 0;  // SW_SHOWMINIMIZED or SW_SHOWNORMAL
  virtual void Raise() = 0;
  virtual void ShowCursor(bool show) = 0;

  // PeekMessage: turn pending native events into posted messages.
  virtual void Pump() = 0;
  // PeekMessage found the queue empty: one idle pass of the loop.
  virtual void Idle() = 0;
  virtual void Wait() = 0;
  // Sleep: the calling thread gives up ms milliseconds of time.
  virtual void Pause(UINT ms) = 0;

  virtual bool TimerCaps(TIMECAPS* caps) = 0;
  // Returns the timer id, 0 when it cannot start one.
  virtual UINT TimerStart(UINT delay, TIMECALLBACK callback, std::uintptr_t user, bool periodic) = 0;
  virtual bool TimerKill(UINT id) = 0;
  virtual void TimerKillAll() = 0;

  // Text the program put on the clipboard: a notice for the monitor.
  virtual void SendNotice(const std::string& text) = 0;
  virtual int ShowMessageBox(const char* text, const char* caption, UINT type, bool owned) = 0;
};

// The registry: one factory per backend name. Kept as an explicit table
// (not self-registering objects) so the linker cannot drop a backend that
// lives in a static library.
Backend* HeadlessBackend();
Backend* SdlBackend();
Backend* CurrentBackend();  // nullptr before Start

// Used by backends to feed the common queue and clipboard.
void PostToWindow(UINT message, WPARAM wParam, LPARAM lParam);
HWND CurrentWindow();
void DeliverClipboardCommand(const std::string& text);
// A destroyed window stops being the clipboard viewer.
void ForgetClipboardViewer(HWND w);

// os::Stop: the window and its queue are gone (the registered class stays).
void ForgetWindow();
// Common state that headless::Reset forgets.
void ResetWindowState();
void ResetClipboardState();
void ResetAtomState();

// Show commands that make the window the active one.
inline bool ShowActivates(int showCmd) {
  constexpr int kShowMaximized = 3, kShow = 5, kShowDefault = 10;
  return showCmd == SW_SHOWNORMAL || showCmd == kShowMaximized || showCmd == kShow || showCmd == SW_RESTORE ||
         showCmd == kShowDefault;
}

// The button a box takes when nobody answers, and whether an answer is one of its buttons.
int DefaultButton(UINT type);
bool IsButtonOf(UINT type, int answer);
// Last resort for a box nobody can see: the text goes to stderr.
void PrintMessageBox(const char* text, const char* caption);
// A yes/no box that no window can show: asked on the terminal when standard
// input is one, else its default answer, said on standard error with why
// nobody could answer (`nobody`).
int AskOnTerminal(int defaultAnswer, const char* nobody);

}  // namespace os
