// The sdl backend: an SDL window and its events, a timer thread, message
// boxes through SDL, and the monitor's notice channel over Unix sockets.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/displaybackend.h"
#include "platform/displaysdl.h"
#include "platform/notice.h"
#include "platform/sdl/keymap.h"

namespace os {

namespace {

constexpr int kWindowedWidth = 640;
constexpr int kWindowedHeight = 480;
// WaitMessage's longest sleep: the loop must come back to poll the command
// socket, which SDL does not watch for us.
constexpr int kWaitTimeoutMs = 10;
// WM_SETCURSOR's hit-test code for the window's client area.
constexpr std::uint32_t kHitClient = 1;

// One periodic or one-shot timer on its own thread. The callback is called
// once for every elapsed period, counted on the steady clock, so a late wake
// catches up and no millisecond is lost.
class TimerThread {
 public:
  TimerThread(UINT id, UINT delay, TIMECALLBACK callback, std::uintptr_t user, bool periodic)
      : thread_([=, this] { Run(id, delay, callback, user, periodic); }) {}

  ~TimerThread() { StopAndJoin(); }

  void RequestStop() {
    std::lock_guard<std::mutex> lock(lock_);
    stop_ = true;
    wake_.notify_all();
  }

  void StopAndJoin() {
    RequestStop();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

  bool IsCallingThread() const { return thread_.get_id() == std::this_thread::get_id(); }

 private:
  void Run(UINT id, UINT delay, TIMECALLBACK callback, std::uintptr_t user, bool periodic) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto period = std::chrono::milliseconds(delay);
    std::uint64_t fired = 0;
    std::unique_lock<std::mutex> lock(lock_);
    while (!stop_) {
      auto next = start + period * static_cast<std::int64_t>(fired + 1);
      if (wake_.wait_until(lock, next, [this] { return stop_; })) break;
      std::uint64_t due = static_cast<std::uint64_t>((Clock::now() - start) / period);
      lock.unlock();
      while (fired < due) {
        ++fired;
        callback(id, 0, user, 0, 0);
        if (!periodic) break;
      }
      lock.lock();
      if (!periodic && fired > 0) break;
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

std::string NoDisplay(const std::string& detail) {
  return "no display was found (" + detail + "); --headless runs without one";
}

bool ShowsNothing(const char* driver) {
  return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
         SDL_strcasecmp(driver, "evdev") == 0;
}

// SDL_VIDEODRIVER names the driver (it may list several, comma-separated).
bool AskedFor(const char* driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  const std::string list = asked;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    if (SDL_strcasecmp(list.substr(at, end - at).c_str(), driver) == 0) return true;
    at = end + 1;
  }
  return false;
}

class SdlImpl final : public Backend {
 public:
  bool Start(const Options& options, std::string* why) override {
    if (!options.script.empty()) {
      *why = "--script drives the headless backend; add --headless";
      return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      *why = NoDisplay(SDL_GetError());
      return false;
    }
    // SDL falls back on drivers that show nothing (started over ssh, say):
    // a player would wait at a menu nobody sees. Only asked for by name do they count.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (ShowsNothing(driver) && !AskedFor(driver))) {
      *why = NoDisplay(std::string("SDL found only its \"") + (driver != nullptr ? driver : "") + "\" video driver");
      SDL_Quit();
      return false;
    }
    windowed_ = options.windowed;
    started_ = true;
    return true;
  }

  void Stop() override {
    TimerKillAll();
    DestroyNativeWindow();
    if (started_) SDL_Quit();
    started_ = false;
  }

  bool Interactive() const override { return true; }

  bool CreateNativeWindow(const char* title, int width, int height, std::string* why) override {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x = 0, y = 0;
    if (windowed_) {
      flags |= SDL_WINDOW_RESIZABLE;
      x = y = SDL_WINDOWPOS_CENTERED;
      width = kWindowedWidth;
      height = kWindowedHeight;
    } else {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
      if (width <= 0 || height <= 0) DesktopSize(&width, &height);
    }
    window_ = SDL_CreateWindow(title, x, y, width, height, flags);
    if (window_ == nullptr) {
      *why = SDL_GetError();
      return false;
    }
    // Commands from the monitor come in from now on. The program holds the
    // instance lock before it creates its window, so a stale socket is ours to replace.
    std::string reason;
    if (!inbox_.Open(RuntimeDir() + "/" + notice::kCommandSocket, &reason)) {
      std::fprintf(stderr, "skyduel: no monitor commands: %s\n", reason.c_str());
    }
    return true;
  }

  void DestroyNativeWindow() override {
    inbox_.Close();
    active_ = false;
    pointerInside_ = false;
    mouse_ = RestingMouse{};
    if (window_ != nullptr) {
      dd::sdl::WindowGoing(window_);
      SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
  }

  void* NativeWindow() override { return window_; }

  void ClientSize(int* width, int* height) override {
    *width = *height = 0;
    if (window_ != nullptr) SDL_GetWindowSize(window_, width, height);
  }

  void DesktopSize(int* width, int* height) override {
    SDL_DisplayMode mode;
    if (started_ && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      *width = mode.w;
      *height = mode.h;
    }
  }

  void Show(int showCmd, bool) override {
    if (window_ == nullptr) return;
    if (showCmd == SW_MINIMIZE || showCmd == SW_SHOWMINIMIZED) {
      SDL_MinimizeWindow(window_);
    } else if (showCmd == SW_RESTORE) {
      SDL_RestoreWindow(window_);
    } else {
      SDL_ShowWindow(window_);
    }
    if (ShowActivates(showCmd)) {
      SDL_RaiseWindow(window_);
      // The window system makes a window shown this way the active one; the
      // shell runs frames only once it is told so. Focus events that follow
      // correct it.
      if (!active_) SetActive(true);
    }
  }

  UINT Placement() override {
    bool minimised = window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED);
    return minimised ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
  }

  void Raise() override {
    if (window_ != nullptr) SDL_RaiseWindow(window_);
  }

  void ShowCursor(bool show) override {
    if (started_) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }

  // The idle points also show a picture that waited for the end of its
  // burst of writes (the pointer moved between frames).
  void Pump() override {
    if (!started_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
    RemapResting();
    std::string command;
    while (inbox_.Receive(&command)) DeliverClipboardCommand(command);
    dd::internal::FlushDueDevices();
  }

  void Idle() override {}

  void Wait() override {
    if (started_) SDL_WaitEventTimeout(nullptr, kWaitTimeoutMs);
    dd::internal::FlushDueDevices();
  }
  void Pause(UINT ms) override {
    if (ms == 0)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    dd::internal::FlushDueDevices();
  }

  bool TimerCaps(TIMECAPS* caps) override {
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return true;
  }

  UINT TimerStart(UINT delay, TIMECALLBACK callback, std::uintptr_t user, bool periodic) override {
    std::lock_guard<std::mutex> lock(timersLock_);
    UINT id = nextTimer_++;
    timers_[id] = std::make_unique<TimerThread>(id, delay, callback, user, periodic);
    return id;
  }

  bool TimerKill(UINT id) override {
    std::unique_ptr<TimerThread> t;
    {
      std::lock_guard<std::mutex> lock(timersLock_);
      auto it = timers_.find(id);
      if (it == timers_.end()) return false;
      if (it->second->IsCallingThread()) {
        // A callback that kills its own timer cannot join itself: the thread
        // ends after this call and is joined when the backend stops.
        it->second->RequestStop();
        return true;
      }
      t = std::move(it->second);
      timers_.erase(it);
    }
    t->StopAndJoin();
    return true;
  }

  void TimerKillAll() override {
    std::map<UINT, std::unique_ptr<TimerThread>> all;
    {
      std::lock_guard<std::mutex> lock(timersLock_);
      all.swap(timers_);
    }
    all.clear();  // joins each
  }

  void SendNotice(const std::string& text) override {
    // Nobody may be watching: then the notice is simply not seen.
    notice::Send(RuntimeDir() + "/" + notice::kMonitorSocket, text);
  }

  int ShowMessageBox(const char* text, const char* caption, UINT type, bool owned) override {
    const bool yesNo = (type & 0xF) == MB_YESNO;
    const int def = DefaultButton(type);
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    auto add = [&](int id, const char* label) {
      Uint32 f = 0;
      if (id == def) f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (id == IDNO || !yesNo) f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons[count++] = SDL_MessageBoxButtonData{f, id, label};
    };
    if (yesNo) {
      add(IDYES, "Yes");
      add(IDNO, "No");
    } else {
      add(IDOK, "OK");
    }
    Uint32 icon = (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                  : (type & 0xF0) == 0x10         ? SDL_MESSAGEBOX_ERROR
                                                  : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data{icon, owned ? window_ : nullptr, caption, text, count, buttons, nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || !IsButtonOf(type, pressed)) {
      // No box could be shown (or it was closed without a button): the text
      // must still reach someone, and a question is asked where one can
      // answer it.
      PrintMessageBox(text, caption);
      return yesNo ? AskOnTerminal(def, "no dialog could be shown and no terminal can answer") : def;
    }
    return pressed;
  }

 private:
  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        PostToWindow(WM_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetActive(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            SetActive(false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            PostToWindow(WM_SIZE, SIZE_MINIMIZED, 0);
            break;
          case SDL_WINDOWEVENT_RESTORED: {
            int w = 0, h = 0;
            ClientSize(&w, &h);
            PostToWindow(WM_SIZE, SIZE_RESTORED, MouseLParam(w, h));
            break;
          }
          case SDL_WINDOWEVENT_CLOSE:
            PostToWindow(WM_CLOSE, 0, 0);
            break;
          case SDL_WINDOWEVENT_ENTER:
            PointerEnters();
            break;
          case SDL_WINDOWEVENT_LEAVE:
            pointerInside_ = false;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window shows the last picture again at once: frames may not
            // come (the program runs none while it is not the active window).
            dd::sdl::Repaint(window_);
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        sdlkeys::KeyMessage m;
        bool down = e.type == SDL_KEYDOWN;
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (sdlkeys::Translate(e.key.keysym.scancode, down, e.key.repeat != 0, alt, &m)) {
          PostToWindow(m.message, m.wParam, m.lParam);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (!pointerInside_) PointerEnters();
        PostMouse(WM_MOUSEMOVE, (e.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          bool down = e.type == SDL_MOUSEBUTTONDOWN;
          PostMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, e.button.x, e.button.y);
        }
        break;
    }
  }

  void SetActive(bool active) {
    active_ = active;
    PostToWindow(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
  }

  // The window system asks the window for its cursor as the pointer comes
  // in: the window procedure hides the desktop's there.
  void PointerEnters() {
    pointerInside_ = true;
    PostToWindow(WM_SETCURSOR, 0, static_cast<LPARAM>(kHitClient | (static_cast<std::uint32_t>(WM_MOUSEMOVE) << 16)));
  }

  // Mouse positions reach the program in pixels of the display mode: the
  // picture is scaled (and perhaps framed by bars) into the window.
  LPARAM ModeLParam(int x, int y) {
    int px = x, py = y;
    dd::sdl::WindowToModePixel(window_, x, y, &px, &py);
    return MouseLParam(px, py);
  }

  void PostMouse(UINT message, WPARAM buttons, int x, int y) {
    mouse_ = RestingMouse{true, x, y, ModeLParam(x, y), buttons};
    PostToWindow(message, buttons, mouse_.sent);
  }

  // A resize or a new display mode maps the window differently: the mouse
  // that rests where it was stands for another mode pixel now, and the
  // pointer and what lies under it follow at once, not at the next move.
  void RemapResting() {
    if (!mouse_.known || !pointerInside_ || window_ == nullptr) return;
    const LPARAM now = ModeLParam(mouse_.x, mouse_.y);
    if (now == mouse_.sent) return;
    mouse_.sent = now;
    PostToWindow(WM_MOUSEMOVE, mouse_.buttons, now);
  }

  // Two 16-bit words, x low: coordinates outside them are pinned to the edge.
  static LPARAM MouseLParam(int x, int y) {
    auto word = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 0xFFFF)); };
    return static_cast<LPARAM>(word(x) | (word(y) << 16));
  }

  bool started_ = false;
  bool windowed_ = false;
  SDL_Window* window_ = nullptr;
  bool active_ = false;  // as last reported with WM_ACTIVATE
  bool pointerInside_ = false;
  // The last mouse event's window position and the mode pixel it was sent as.
  struct RestingMouse {
    bool known = false;
    int x = 0, y = 0;
    LPARAM sent = 0;
    WPARAM buttons = 0;
  } mouse_;
  notice::Inbox inbox_;
  std::mutex timersLock_;
  std::map<UINT, std::unique_ptr<TimerThread>> timers_;
  UINT nextTimer_ = 1;
};

SdlImpl impl;

}  // namespace

Backend* SdlBackend() { return &impl; }

}  // namespace os
