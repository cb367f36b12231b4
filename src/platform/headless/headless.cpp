// The headless backend: no window system, no other thread, and no real time
// unless a script asks for it. The clock moves only when a test advances it
// or the loop idles, and everything a person would do comes from the test or
// a script.
#include "platform/headless.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/notice.h"

namespace os::headless {

namespace {

constexpr std::uint32_t kDefaultIdleStep = 20;
// The longest idle step a script may set: every timer runs once per simulated
// millisecond, so one pass must stay short.
constexpr std::uint32_t kMaxIdleStep = 1000;
// A headless run has nobody at it: once its script has run out (or from the
// start, without one) and this many idle passes more have gone by, the
// window is closed, so every headless run ends by itself.
constexpr std::uint64_t kDefaultCloseAfter = 3000;
// The longest real-time pause of a script line, and how long a waitfile line
// waits for its text before the run gives up.
constexpr unsigned long kMaxPauseMs = 10000;
constexpr std::uint64_t kWaitFileGiveUpMs = 30000;
constexpr std::uint64_t kWaitFileLookMs = 10;
constexpr int kDesktopWidth = 640;
constexpr int kDesktopHeight = 480;

struct Timer {
  UINT delay;
  TIMECALLBACK callback;
  std::uintptr_t user;
  bool periodic;
  std::uint64_t start;
};

struct ScriptLine {
  std::uint64_t pass;
  int number;  // line in the file, for nothing but reading it back
  std::string command;
  std::string args;
};

struct State {
  std::deque<int> answers;
  std::vector<MessageBoxRecord> boxes;
  std::vector<std::string> notices;
  std::uint64_t now = 0;
  std::uint32_t idleStep = kDefaultIdleStep;
  // Idling in real time: the clock and the real milliseconds when it began.
  bool idleReal = false;
  std::uint64_t realBaseClock = 0, realBaseMs = 0;
  std::uint64_t idlePasses = 0;
  std::map<UINT, Timer> timers;
  UINT nextTimer = 1;
  bool failWindow = false;
  bool failTimerCaps = false;
  bool window = false;
  bool minimised = false;
  bool active = false;
  int width = 0, height = 0;
  UINT lastPlacement = 0;
  int foregroundCalls = 0;
  bool cursorShown = true;
  bool pointerInside = false;  // a script's mouse line has brought the pointer in
  std::vector<ScriptLine> script;
  std::size_t scriptNext = 0;
  std::uint64_t closeAfter = kDefaultCloseAfter;  // 0: never
  std::uint64_t lastScriptPass = 0;
  // Idle passes the script's lines are behind their numbers: the length of
  // the waitfile waits so far.
  std::uint64_t scriptDelay = 0;
  // A waitfile line is waiting (real milliseconds: since when, last look).
  bool waiting = false;
  std::uint64_t waitSince = 0, waitLooked = 0;
  bool closePosted = false;
  // A yes/no box without a queued answer is asked on the terminal. The
  // program's own run only: tests (Reset) answer their boxes themselves.
  bool askTerminal = true;
};

State s;

void RunScriptLine(const ScriptLine& line);

std::uint64_t RealMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Idling in real time: the clock brought up to the real time passed since
// the real idling began, by at most one longest step (a stalled run catches
// up over the next passes). False when it was there already; time the clock
// was moved ahead of real time by others (a session wait) is not counted twice.
bool FollowRealTime() {
  const std::uint64_t target = s.realBaseClock + (RealMs() - s.realBaseMs);
  if (target <= s.now) return false;
  AdvanceTime(static_cast<std::uint32_t>(std::min<std::uint64_t>(target - s.now, kMaxIdleStep)));
  return true;
}

// A waitfile line's arguments: the file and the text looked for.
void WaitFileArgs(const std::string& args, std::string* path, std::string* text) {
  const std::size_t blank = args.find_first_of(" \t");
  *path = args.substr(0, blank);
  *text = blank == std::string::npos ? "" : args.substr(blank + 1);
}

bool FileHolds(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str().find(text) != std::string::npos;
}

// A waitfile line that is due: true once its text is in the file. While it
// waits the script stands still; after it the later lines run as many idle
// passes late as it waited. A text that never comes ends the run.
bool WaitFileDone(const ScriptLine& line) {
  const std::uint64_t now = RealMs();
  if (!s.waiting) {
    s.waiting = true;
    s.waitSince = now;
    s.waitLooked = 0;
  }
  if (s.waitLooked != 0 && now - s.waitLooked < kWaitFileLookMs) return false;
  s.waitLooked = now;
  std::string path, text;
  WaitFileArgs(line.args, &path, &text);
  if (FileHolds(path, text)) {
    s.waiting = false;
    s.scriptDelay = s.idlePasses - line.pass;
    return true;
  }
  if (now - s.waitSince >= kWaitFileGiveUpMs) {
    std::fprintf(stderr, "script line %d: '%s' never came into %s; the run ends\n", line.number, text.c_str(),
                 path.c_str());
    s.waiting = false;
    s.scriptNext = s.script.size();
    if (!s.closePosted && s.window) {
      s.closePosted = true;
      PostToWindow(WM_CLOSE, 0, 0);
    }
    return false;
  }
  return false;
}

void RunDueScript() {
  while (s.scriptNext < s.script.size() && s.script[s.scriptNext].pass + s.scriptDelay <= s.idlePasses) {
    const ScriptLine& line = s.script[s.scriptNext];
    if (line.command == "waitfile") {
      if (!WaitFileDone(line)) return;
      s.lastScriptPass = s.idlePasses;
      ++s.scriptNext;
      continue;
    }
    s.lastScriptPass = s.idlePasses;
    RunScriptLine(s.script[s.scriptNext++]);
  }
  if (s.closeAfter != 0 && !s.closePosted && s.window && s.scriptNext >= s.script.size() &&
      s.idlePasses >= s.lastScriptPass + s.closeAfter) {
    s.closePosted = true;
    PostToWindow(WM_CLOSE, 0, 0);
  }
}

class HeadlessImpl final : public Backend {
 public:
  bool Start(const Options& options, std::string* why) override {
    if (!options.script.empty()) return LoadScript(options.script, why);
    return true;
  }
  void Stop() override {
    s.timers.clear();
    s.window = false;
  }
  bool Interactive() const override { return false; }

  bool CreateNativeWindow(const char*, int width, int height, std::string*) override {
    if (s.failWindow) return false;
    s.window = true;
    s.minimised = false;
    s.active = false;  // until it is shown
    s.width = width > 0 ? width : kDesktopWidth;
    s.height = height > 0 ? height : kDesktopHeight;
    return true;
  }
  void DestroyNativeWindow() override { s.window = false; }
  void* NativeWindow() override { return nullptr; }
  void ClientSize(int* width, int* height) override {
    *width = s.width;
    *height = s.height;
  }
  void DesktopSize(int* width, int* height) override {
    *width = kDesktopWidth;
    *height = kDesktopHeight;
  }
  void Show(int showCmd, bool placement) override {
    if (placement) s.lastPlacement = static_cast<UINT>(showCmd);
    // Like a real window, only a change of state is reported; and a window
    // shown normally becomes the active one, as the shell expects.
    if (showCmd == SW_MINIMIZE || showCmd == SW_SHOWMINIMIZED) {
      if (!s.minimised) Minimise();
    } else if (ShowActivates(showCmd)) {
      if (s.minimised) {
        Restore();
      } else if (!s.active) {
        Activate(true);
      }
    }
  }
  UINT Placement() override { return s.minimised ? SW_SHOWMINIMIZED : SW_SHOWNORMAL; }
  void Raise() override { ++s.foregroundCalls; }
  void ShowCursor(bool show) override { s.cursorShown = show; }

  // A script line of pass N runs at the Nth idle pass, before the clock
  // moves on; the lines of pass 0 run when the program first looks at its
  // queue, so what they send is waiting before its first frame.
  void Pump() override { RunDueScript(); }
  void Idle() override {
    ++s.idlePasses;
    RunDueScript();
    // Waiting for another process: give the machine to it.
    if (s.waiting) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!s.idleReal) {
      AdvanceTime(s.idleStep);
    } else if (!FollowRealTime()) {
      // No real time has passed: a busy loop must not spin with the clock still.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      FollowRealTime();
    }
  }
  void Wait() override {}
  // Time passes on the manual clock while the program sleeps; in real time
  // the sleep is real.
  void Pause(UINT ms) override {
    if (!s.idleReal) {
      AdvanceTime(ms);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    FollowRealTime();
  }

  bool TimerCaps(TIMECAPS* caps) override {
    if (s.failTimerCaps) return false;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return true;
  }
  UINT TimerStart(UINT delay, TIMECALLBACK callback, std::uintptr_t user, bool periodic) override {
    UINT id = s.nextTimer++;
    s.timers[id] = Timer{delay, callback, user, periodic, s.now};
    return id;
  }
  bool TimerKill(UINT id) override { return s.timers.erase(id) != 0; }
  void TimerKillAll() override { s.timers.clear(); }

  void SendNotice(const std::string& text) override { s.notices.push_back(text); }

  int ShowMessageBox(const char* text, const char* caption, UINT type, bool owned) override {
    int answer = DefaultButton(type);
    PrintMessageBox(text, caption);
    if (!s.answers.empty()) {
      // A queued answer that is not one of this box's buttons is used up all the same,
      // so that a script's answers stay in step with the boxes shown.
      if (IsButtonOf(type, s.answers.front())) answer = s.answers.front();
      s.answers.pop_front();
    } else if ((type & 0xF) == MB_YESNO && s.askTerminal) {
      answer = AskOnTerminal(answer, "the script gives no answer and no terminal can give one");
    }
    s.boxes.push_back(MessageBoxRecord{text, caption, type, owned, answer});
    return answer;
  }
};

HeadlessImpl impl;

// Reads an unsigned number (decimal, or hexadecimal with 0x); false when it is not one.
bool ReadNumber(const std::string& word, unsigned long max, unsigned long* out) {
  if (word.empty() || word[0] == '-' || word[0] == '+') return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(word.c_str(), &end, 0);
  if (end == nullptr || *end != 0 || v > max) return false;
  *out = v;
  return true;
}

LPARAM KeyLParam(unsigned long scan, bool up) {
  // Repeat count 1, the scan code, and for a release the previous-state and transition bits.
  std::uintptr_t l = 1u | ((scan & 0xFFu) << 16) | ((scan & 0x100u) ? (1u << 24) : 0u);
  if (up) l |= (1u << 30) | (1u << 31);
  return static_cast<LPARAM>(l);
}

// Checks one command and its arguments; an empty result means it can run.
std::string CheckCommand(const std::string& command, const std::string& args) {
  std::istringstream in(args);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  unsigned long n = 0;
  auto count = [&](std::size_t k) { return w.size() == k ? "" : "wrong number of arguments"; };
  if (command == "msgbox") {
    if (w.size() != 1 || (w[0] != "yes" && w[0] != "no" && w[0] != "ok")) return "msgbox yes|no|ok";
    return "";
  }
  if (command == "clipboard") return args.size() <= notice::kMaxCommandBytes ? "" : "clipboard text too long";
  if (command == "activate") {
    if (w.size() != 1 || (w[0] != "0" && w[0] != "1")) return "activate 0|1";
    return "";
  }
  if (command == "minimise" || command == "restore" || command == "close") return count(0);
  if (command == "idle") {
    return (w.size() == 1 && (w[0] == "real" || ReadNumber(w[0], kMaxIdleStep, &n)))
               ? ""
               : "idle MS (0 to 1000) or idle real";
  }
  if (command == "end") return (w.size() == 1 && ReadNumber(w[0], 0xFFFFFFFFul, &n)) ? "" : "end PASSES";
  if (command == "pause") {
    return (w.size() == 1 && ReadNumber(w[0], kMaxPauseMs, &n)) ? "" : "pause MS (0 to 10000)";
  }
  if (command == "waitfile") {
    std::string path, text;
    WaitFileArgs(args, &path, &text);
    return !path.empty() && !text.empty() ? "" : "waitfile PATH TEXT";
  }
  if (command == "key") {
    if (w.size() != 3 || (w[0] != "DOWN" && w[0] != "UP") || !ReadNumber(w[1], 0xFF, &n) ||
        !ReadNumber(w[2], 0x1FF, &n)) {
      return "key DOWN|UP VK SCAN";
    }
    return "";
  }
  if (command == "mouse") {
    if (w.size() != 3 || (w[0] != "MOVE" && w[0] != "DOWN" && w[0] != "UP") || !ReadNumber(w[1], 0x7FFF, &n) ||
        !ReadNumber(w[2], 0x7FFF, &n)) {
      return "mouse MOVE|DOWN|UP X Y";
    }
    return "";
  }
  return "unknown command '" + command + "'";
}

// The answer of a checked msgbox line's arguments.
int MsgboxAnswer(const std::string& args) {
  std::istringstream in(args);
  std::string w;
  in >> w;
  return w == "yes" ? IDYES : w == "no" ? IDNO : IDOK;
}

// Runs a line that CheckCommand accepted.
void RunScriptLine(const ScriptLine& line) {
  std::istringstream in(line.args);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  const std::string& c = line.command;
  if (c == "msgbox") {
    QueueMessageBoxAnswer(MsgboxAnswer(line.args));
  } else if (c == "clipboard") {
    InjectClipboard(line.args);
  } else if (c == "activate") {
    Activate(w[0] == "1");
  } else if (c == "minimise") {
    Minimise();
  } else if (c == "restore") {
    Restore();
  } else if (c == "close") {
    Close();
  } else if (c == "end") {
    SetCloseAfter(std::strtoull(w[0].c_str(), nullptr, 0));
  } else if (c == "pause") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::strtoul(w[0].c_str(), nullptr, 0)));
  } else if (c == "idle") {
    if (w[0] == "real") {
      SetIdleRealTime();
    } else {
      SetIdleStep(static_cast<std::uint32_t>(std::strtoul(w[0].c_str(), nullptr, 0)));
    }
  } else if (c == "key") {
    unsigned long vk = std::strtoul(w[1].c_str(), nullptr, 0);
    unsigned long scan = std::strtoul(w[2].c_str(), nullptr, 0);
    bool up = w[0] == "UP";
    Post(up ? WM_KEYUP : WM_KEYDOWN, vk, KeyLParam(scan, up));
  } else if (c == "mouse") {
    unsigned long x = std::strtoul(w[1].c_str(), nullptr, 0);
    unsigned long y = std::strtoul(w[2].c_str(), nullptr, 0);
    UINT m = w[0] == "MOVE" ? WM_MOUSEMOVE : w[0] == "DOWN" ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    // The first mouse line brings the pointer into the window, and the window
    // is asked for its cursor (client area, a mouse move), as a window system does.
    if (!s.pointerInside) {
      s.pointerInside = true;
      Post(WM_SETCURSOR, 0, static_cast<LPARAM>(1u | (static_cast<std::uint32_t>(WM_MOUSEMOVE) << 16)));
    }
    Post(m, w[0] == "DOWN" ? MK_LBUTTON : 0, static_cast<LPARAM>(x | (y << 16)));
  }
}

}  // namespace

void Reset() {
  // The backend stays chosen; only what it did and holds is forgotten.
  if (Backend* running = CurrentBackend()) {
    running->TimerKillAll();
    if (CurrentWindow() != nullptr) running->DestroyNativeWindow();
  }
  s = State{};
  s.askTerminal = false;
  ResetWindowState();
  ResetClipboardState();
  ResetAtomState();
  ResetPathsForTests();
}

void QueueMessageBoxAnswer(int id) { s.answers.push_back(id); }
const std::vector<MessageBoxRecord>& MessageBoxes() { return s.boxes; }
const std::vector<std::string>& Notices() { return s.notices; }

void InjectClipboard(const std::string& text) { DeliverClipboardCommand(text); }

void AdvanceTime(std::uint32_t ms) {
  for (std::uint32_t i = 0; i < ms; ++i) {
    ++s.now;
    // Look each timer up afresh: a callback may kill timers, its own included.
    for (UINT id = 1; id < s.nextTimer; ++id) {
      auto it = s.timers.find(id);
      if (it == s.timers.end()) continue;
      Timer t = it->second;
      if ((s.now - t.start) % t.delay != 0) continue;
      if (!t.periodic) s.timers.erase(it);
      t.callback(id, 0, t.user, 0, 0);
    }
  }
}

std::uint64_t Now() { return s.now; }
void SetIdleStep(std::uint32_t ms) {
  s.idleReal = false;
  s.idleStep = ms < kMaxIdleStep ? ms : kMaxIdleStep;
}
void SetIdleRealTime() {
  s.idleReal = true;
  s.realBaseClock = s.now;
  s.realBaseMs = RealMs();
}
void SetCloseAfter(std::uint64_t passes) { s.closeAfter = passes; }
std::uint64_t IdlePasses() { return s.idlePasses; }

void Activate(bool active) {
  s.active = active;
  PostToWindow(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void Minimise() {
  s.minimised = true;
  PostToWindow(WM_SIZE, SIZE_MINIMIZED, 0);
  Activate(false);
}

void Restore() {
  s.minimised = false;
  PostToWindow(WM_SIZE, SIZE_RESTORED,
               static_cast<LPARAM>(static_cast<std::uint32_t>(s.width) | (static_cast<std::uint32_t>(s.height) << 16)));
  Activate(true);
}

void Close() { PostToWindow(WM_CLOSE, 0, 0); }

void Post(UINT message, WPARAM wParam, LPARAM lParam) { PostToWindow(message, wParam, lParam); }

void FailWindowCreation(bool fail) { s.failWindow = fail; }
void FailTimerCaps(bool fail) { s.failTimerCaps = fail; }

UINT LastPlacement() { return s.lastPlacement; }
bool WindowExists() { return s.window && CurrentWindow() != nullptr; }
int ForegroundCalls() { return s.foregroundCalls; }
bool CursorShown() { return s.cursorShown; }

bool LoadScript(const std::string& path, std::string* why) {
  std::ifstream in(path);
  if (!in) {
    if (why) *why = "cannot read script " + path;
    return false;
  }
  std::vector<ScriptLine> lines;
  std::vector<int> answers;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text[first] == '#') continue;
    std::istringstream words(text.substr(first));
    std::string passWord, command;
    words >> passWord >> command;
    unsigned long pass = 0;
    std::string args;
    std::getline(words, args);
    // One blank separates the command from its arguments; the rest is kept (clipboard text).
    if (!args.empty() && (args[0] == ' ' || args[0] == '\t')) args.erase(0, 1);
    std::string problem;
    if (!ReadNumber(passWord, 0xFFFFFFFFul, &pass)) {
      problem = "idle pass number expected";
    } else if (command.empty()) {
      problem = "command expected";
    } else {
      problem = CheckCommand(command, args);
    }
    if (!problem.empty()) {
      if (why) *why = path + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
    // Answers of pass 0 are queued at once: they answer the boxes shown
    // before the message loop first looks at its queue (the crash question).
    if (pass == 0 && command == "msgbox") {
      answers.push_back(MsgboxAnswer(args));
      continue;
    }
    lines.push_back(ScriptLine{pass, number, command, args});
  }
  // Lines run in pass order; lines of the same pass in file order.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const ScriptLine& a, const ScriptLine& b) { return a.pass < b.pass; });
  s.script = std::move(lines);
  s.scriptNext = 0;
  for (int answer : answers) QueueMessageBoxAnswer(answer);
  return true;
}

}  // namespace os::headless

namespace os {
Backend* HeadlessBackend() { return &headless::impl; }
}  // namespace os
