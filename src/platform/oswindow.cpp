// The one window, its message queue, the timer and message boxes: the common
// half. The running backend supplies the native window and the events.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "platform/backend.h"

namespace os {

namespace {

// The class outlives the window: destroying a window leaves className and proc, so another can be
// created without registering again.
struct WindowState {
  std::string className;  // the registered class ("" when none)
  WNDPROC proc = nullptr;
  HWND window = nullptr;  // the one window, or nullptr
  bool destroying = false;
  std::uint32_t serial = 0;  // makes every window's handle new, so a stale one matches nothing
};

WindowState state;
std::deque<MSG> queue;
std::mutex queueLock;  // PostMessage may come from any thread

// Handles are only compared, never followed as pointers. They step by 16 from 0x10000: the first
// is 0x10010, the second 0x10020.
HWND NewHandle() {
  ++state.serial;
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + state.serial * 16));
}

bool IsOurWindow(HWND w) { return w != nullptr && w == state.window; }

// Messages with a null window stay, so a WM_QUIT posted by a WM_DESTROY handler survives the end
// of its window.
void DropMessagesFor(HWND w) {
  std::lock_guard<std::mutex> lock(queueLock);
  std::erase_if(queue, [w](const MSG& m) { return m.hwnd == w; });
}

}  // namespace

HWND CurrentWindow() { return state.window; }

// Used by Stop: empties the whole queue, WM_QUIT included, but keeps the registered class and the
// serial.
void ForgetWindow() {
  {
    std::lock_guard<std::mutex> lock(queueLock);
    queue.clear();
  }
  state.window = nullptr;
  state.destroying = false;
}

void ResetWindowState() {
  {
    std::lock_guard<std::mutex> lock(queueLock);
    queue.clear();
  }
  // The serial is carried over the reset, so that handles from before it are not given out again.
  std::uint32_t serial = state.serial;
  state = WindowState{};
  state.serial = serial;
}

// Lets a caller post without holding the handle; with no window the message is dropped.
void PostToWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  if (state.window != nullptr) PostMessage(state.window, message, wParam, lParam);
}

bool RegisterClass(const WNDCLASS& wc) {
  if (wc.lpfnWndProc == nullptr || wc.lpszClassName == nullptr || wc.lpszClassName[0] == 0) {
    return false;
  }
  // The name is copied, so the caller's string need not outlive the call. There is room for one
  // class: registering again replaces the one before.
  state.className = wc.lpszClassName;
  state.proc = wc.lpfnWndProc;
  return true;
}

HWND CreateWindowEx(UINT, const char* className, const char* title, UINT, int, int, int width, int height) {
  Backend* b = CurrentBackend();
  // Class names compare without case, as the window system's do.
  if (b == nullptr || state.window != nullptr || state.proc == nullptr || className == nullptr ||
      strcasecmp(className, state.className.c_str()) != 0) {
    return nullptr;
  }
  std::string why;
  if (!b->CreateNativeWindow(title != nullptr ? title : "", width, height, &why)) {
    if (!why.empty()) std::fprintf(stderr, "skyduel: cannot create the window: %s\n", why.c_str());
    return nullptr;
  }
  // Must be set before WM_CREATE is sent, because SendMessage delivers only to the current window.
  // It also lets the handler use the window while it is being created.
  state.window = NewHandle();
  HWND w = state.window;
  if (SendMessage(w, WM_CREATE, 0, 0) == -1) {
    // A create handler that refuses ends the window before anyone sees it.
    b->DestroyNativeWindow();
    DropMessagesFor(w);
    state.window = nullptr;
    return nullptr;
  }
  return w;
}

bool DestroyWindow(HWND w) {
  if (!IsOurWindow(w) || state.destroying) return false;
  // Guards against a WM_DESTROY handler that calls DestroyWindow again: the inner call returns
  // false and the outer one finishes the work.
  state.destroying = true;
  SendMessage(w, WM_DESTROY, 0, 0);
  if (Backend* b = CurrentBackend()) b->DestroyNativeWindow();
  // Done after the handler has run, so that messages it posted to its own window go too.
  DropMessagesFor(w);
  ForgetClipboardViewer(w);
  state.window = nullptr;
  state.destroying = false;
  return true;
}

bool ShowWindow(HWND w, int showCmd) {
  if (!IsOurWindow(w)) return false;
  CurrentBackend()->Show(showCmd, false);
  return true;
}

bool UpdateWindow(HWND w) { return IsOurWindow(w); }

int GetSystemMetrics(int index) {
  // These sizes stand when no backend is running.
  int width = 640, height = 480;
  if (Backend* b = CurrentBackend()) b->DesktopSize(&width, &height);
  if (index == SM_CXFULLSCREEN) return width;
  if (index == SM_CYFULLSCREEN) return height;
  return 0;
}

bool GetWindowPlacement(HWND w, WINDOWPLACEMENT* p) {
  // The length field is not checked: callers fill it with the record's own size.
  if (!IsOurWindow(w) || p == nullptr) return false;
  // Only flags and showCmd are written; the other fields keep what the caller had in them.
  p->flags = 0;
  p->showCmd = CurrentBackend()->Placement();
  return true;
}

bool SetWindowPlacement(HWND w, const WINDOWPLACEMENT* p) {
  if (!IsOurWindow(w) || p == nullptr) return false;
  // Only showCmd is used. The second argument tells the backend that this came from a placement;
  // ShowWindow passes false there.
  CurrentBackend()->Show(static_cast<int>(p->showCmd), true);
  return true;
}

bool SetForegroundWindow(HWND w) {
  if (!IsOurWindow(w)) return false;
  CurrentBackend()->Raise();
  return true;
}

// The cursor is only tested for null: null hides the pointer, anything else shows it.
void SetCursor(void* cursor) {
  if (Backend* b = CurrentBackend()) b->ShowCursor(cursor != nullptr);
}

void* NativeWindow(HWND w) { return IsOurWindow(w) ? CurrentBackend()->NativeWindow() : nullptr; }

void GetClientSize(HWND w, int* width, int* height) {
  // A stale or null handle gives 0 by 0, and either output pointer may be null.
  int cw = 0, ch = 0;
  if (IsOurWindow(w)) CurrentBackend()->ClientSize(&cw, &ch);
  if (width) *width = cw;
  if (height) *height = ch;
}

bool PeekMessage(MSG* msg, UINT removeFlag) {
  Backend* b = CurrentBackend();
  // Pumped before the lock is taken: PostMessage takes the same lock, which is not recursive, so a
  // backend posting from Pump would otherwise hang. What it posts can be returned by this same
  // call.
  if (b != nullptr) b->Pump();
  {
    std::lock_guard<std::mutex> lock(queueLock);
    if (!queue.empty()) {
      if (msg != nullptr) *msg = queue.front();
      // Without PM_REMOVE the message stays at the front and the next call returns it again.
      if (removeFlag & PM_REMOVE) queue.pop_front();
      return true;
    }
  }
  // Reached only when the queue was empty, and with the lock released, so Idle may post messages
  // as well.
  if (b != nullptr) b->Idle();
  return false;
}

bool TranslateMessage(const MSG* msg) { return msg != nullptr; }

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  // A message for the thread has a null window, so SendMessage returns 0 for it. The message loop
  // has to notice WM_QUIT itself.
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void Sleep(UINT ms) {
  if (Backend* b = CurrentBackend()) b->Pause(ms);
}

bool WaitMessage() {
  {
    std::lock_guard<std::mutex> lock(queueLock);
    if (!queue.empty()) return true;
  }
  // The lock is released before waiting, or no other thread could post. Returning does not promise
  // a message: with no backend it returns at once, so callers must still peek.
  if (Backend* b = CurrentBackend()) b->Wait();
  return true;
}

bool PostMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window is a message for the thread (WM_QUIT); any other must be ours.
  if (w != nullptr && !IsOurWindow(w)) return false;
  std::lock_guard<std::mutex> lock(queueLock);
  queue.push_back(MSG{w, message, wParam, lParam});
  return true;
}

// Calls the window procedure directly, past the queue and on the caller's thread. A stale handle
// gives 0, the same value a handler may return.
LRESULT SendMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsOurWindow(w) || state.proc == nullptr) return 0;
  return state.proc(w, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

LRESULT DefWindowProc(HWND w, UINT message, WPARAM, LPARAM) {
  // An unhandled WM_CLOSE ends the window, which sends WM_DESTROY before this returns.
  if (message == WM_CLOSE) DestroyWindow(w);
  return 0;
}

// ---------------------------------------------------------------------------
// The timer.

UINT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  Backend* b = CurrentBackend();
  // size must cover the whole record, since the backend is handed caps to fill in.
  if (caps == nullptr || size < sizeof(TIMECAPS) || b == nullptr || !b->TimerCaps(caps)) {
    return TIMERR_NOCANDO;
  }
  return TIMERR_NOERROR;
}

// The period is only checked for zero; neither this call nor timeEndPeriod changes anything in the
// timer.
UINT timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
UINT timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

UINT timeSetEvent(UINT delay, UINT, TIMECALLBACK callback, std::uintptr_t user, UINT flags) {
  Backend* b = CurrentBackend();
  // 0 is the failure result here, unlike the other timer calls, which return a TIMERR code.
  if (b == nullptr || callback == nullptr || delay == 0) return 0;
  return b->TimerStart(delay, callback, user, (flags & TIME_PERIODIC) != 0);
}

UINT timeKillEvent(UINT id) {
  Backend* b = CurrentBackend();
  return (b != nullptr && b->TimerKill(id)) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

// ---------------------------------------------------------------------------
// Message boxes.

int DefaultButton(UINT type) {
  // The low four bits choose the set of buttons and bits 8 to 11 the default one: MB_YESNO with
  // MB_DEFBUTTON2 gives IDNO, MB_YESNO alone IDYES. Every other set counts as a single OK.
  if ((type & 0xF) == MB_YESNO) return (type & 0xF00) == MB_DEFBUTTON2 ? IDNO : IDYES;
  return IDOK;
}

bool IsButtonOf(UINT type, int answer) {
  if ((type & 0xF) == MB_YESNO) return answer == IDYES || answer == IDNO;
  return answer == IDOK;
}

void PrintMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

int AskOnTerminal(int def, const char* nobody) {
  // def is expected to be IDYES or IDNO, as the prompt has words for those two only.
  const char* defName = def == IDYES ? "Yes" : "No";
  // With input that is not a terminal nobody can answer, so the default is taken and said on
  // stderr instead of waiting.
  if (::isatty(0) == 0) {
    std::fprintf(stderr, "skyduel: %s: taking \"%s\"\n", nobody, defName);
    return def;
  }
  std::fprintf(stderr, "%s [%s]: ", def == IDYES ? "(Y/n)" : "(y/N)", defName);
  std::fflush(stderr);
  char line[32];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return def;
  // Only the first character decides: "yes" is IDYES, while a bare Enter, a leading space or end
  // of input gives the default.
  if (line[0] == 'y' || line[0] == 'Y') return IDYES;
  if (line[0] == 'n' || line[0] == 'N') return IDNO;
  return def;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "";
  Backend* b = CurrentBackend();
  // A box asked for before start-up (a fatal error that early) still says its text.
  if (b == nullptr) {
    PrintMessageBox(text, caption);
    return DefaultButton(type);
  }
  // The owner is passed on as a yes or no, so a stale handle counts as no owner.
  return b->ShowMessageBox(text, caption, type, IsOurWindow(owner));
}

}  // namespace os
