// The window, its messages, the headless clock, the clipboard notice channel
// and message boxes, all on the headless backend.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/os.h"
#include "tempdirs.h"

namespace {

using namespace os;

struct Seen {
  HWND w;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> seen;
int quitCode = 0;      // what WM_DESTROY posts
std::string clipSeen;  // the text the viewer found on WM_DRAWCLIPBOARD
bool refuseCreate = false;

LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  seen.push_back({w, m, wp, lp});
  switch (m) {
    case WM_CREATE:
      if (refuseCreate) return -1;
      SetClipboardViewer(w);
      PutOnClipboard(w, "CDRX5", 6);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(quitCode);
      return 0;
    case WM_DRAWCLIPBOARD:
      clipSeen = ReadClipboard(w);
      return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}

class WindowTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    seen.clear();
    quitCode = 0;
    clipSeen.clear();
    refuseCreate = false;
    WNDCLASS wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Zephyrion";
    ASSERT_TRUE(RegisterClass(wc));
  }
  HWND Create() {
    return CreateWindowEx(WS_EX_TOPMOST, "Zephyrion", "ZEPHYRION", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXFULLSCREEN),
                          GetSystemMetrics(SM_CYFULLSCREEN));
  }
  // The shell's loop: returns the wParam of WM_QUIT, or -1 after maxPasses idle passes.
  long long RunLoop(int maxPasses) {
    MSG m;
    for (int idle = 0; idle < maxPasses;) {
      if (PeekMessage(&m, PM_REMOVE)) {
        if (m.message == WM_QUIT) return static_cast<long long>(m.wParam);
        TranslateMessage(&m);
        DispatchMessage(&m);
      } else {
        ++idle;
        WaitMessage();
      }
    }
    return -1;
  }
  std::vector<UINT> SeenMessages() const {
    std::vector<UINT> v;
    for (const Seen& s : seen) v.push_back(s.message);
    return v;
  }
};

TEST_F(WindowTest, CreateSendsCreateBeforeReturningAndPostsRunFirstInFirstOut) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_CREATE);
  EXPECT_EQ(seen[0].w, w);
  EXPECT_TRUE(headless::WindowExists());
  int cw = 0, ch = 0;
  GetClientSize(w, &cw, &ch);
  EXPECT_EQ(cw, 640);
  EXPECT_EQ(ch, 480);
  EXPECT_EQ(NativeWindow(w), nullptr);

  EXPECT_TRUE(PostMessage(w, WM_KEYDOWN, 1, 10));
  EXPECT_TRUE(PostMessage(w, WM_KEYUP, 2, 20));
  headless::Post(WM_MOUSEMOVE, 3, 30);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);  // looked at, still there
  std::vector<std::pair<UINT, WPARAM>> order;
  while (PeekMessage(&m, PM_REMOVE)) {
    EXPECT_EQ(m.hwnd, w);
    order.push_back({m.message, m.wParam});
    DispatchMessage(&m);
  }
  EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 1}, {WM_KEYUP, 2}, {WM_MOUSEMOVE, 3}}));
  EXPECT_EQ(seen.back().lParam, 30);
  // SendMessage reaches the procedure at once, without the queue.
  SendMessage(w, WM_SETCURSOR, 0, 0);
  EXPECT_EQ(seen.back().message, WM_SETCURSOR);
  EXPECT_FALSE(PeekMessage(&m, PM_REMOVE));
}

TEST_F(WindowTest, CloseThroughDefWindowProcDestroysAndQuitsWithTheCode) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  quitCode = 7;
  headless::Close();
  EXPECT_EQ(RunLoop(5), 7);
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_CREATE, WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(headless::WindowExists());
  // The old handle matches nothing any more.
  EXPECT_FALSE(PostMessage(w, WM_CLOSE, 0, 0));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(SendMessage(w, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(WindowTest, DestroyDropsMessagesStillQueuedForTheWindow) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  headless::Activate(true);
  ASSERT_TRUE(DestroyWindow(w));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);  // the thread's message survives
  EXPECT_FALSE(PeekMessage(&m, PM_REMOVE));
}

TEST_F(WindowTest, CreationRefusals) {
  headless::FailWindowCreation(true);
  EXPECT_EQ(Create(), nullptr);
  EXPECT_TRUE(seen.empty());  // no WM_CREATE for a window that was never made
  headless::FailWindowCreation(false);

  EXPECT_EQ(CreateWindowEx(0, "Other", "x", WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_NE(CreateWindowEx(0, "zephyrion", "x", WS_POPUP, 0, 0, 10, 10), nullptr);  // no case
  EXPECT_EQ(Create(), nullptr);                                                     // there is only one window
}

TEST_F(WindowTest, CreateHandlerThatRefusesLeavesNoWindow) {
  refuseCreate = true;
  EXPECT_EQ(Create(), nullptr);
  EXPECT_FALSE(headless::WindowExists());
  refuseCreate = false;
  EXPECT_NE(Create(), nullptr);
}

TEST_F(WindowTest, PlacementForegroundAndCursor) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  // Shown normally, the window becomes the active one.
  EXPECT_TRUE(ShowWindow(w, SW_SHOWNORMAL));
  EXPECT_EQ(headless::LastPlacement(), 0u);  // only placements count
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));
  EXPECT_EQ(m.message, WM_ACTIVATE);
  EXPECT_EQ(m.wParam, WA_ACTIVE);
  EXPECT_TRUE(ShowWindow(w, SW_SHOWNORMAL));
  EXPECT_FALSE(PeekMessage(&m, PM_REMOVE));  // already active: nothing new
  WINDOWPLACEMENT p;
  p.length = 44;  // the size callers write, whatever ours is
  ASSERT_TRUE(GetWindowPlacement(w, &p));
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  p.showCmd = SW_MINIMIZE;
  ASSERT_TRUE(SetWindowPlacement(w, &p));
  EXPECT_EQ(headless::LastPlacement(), static_cast<UINT>(SW_MINIMIZE));
  ASSERT_TRUE(GetWindowPlacement(w, &p));
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  p.showCmd = SW_MINIMIZE;
  SetWindowPlacement(w, &p);  // already minimised: nothing new happens
  p.showCmd = SW_RESTORE;
  SetWindowPlacement(w, &p);
  std::vector<std::pair<UINT, WPARAM>> got;
  while (PeekMessage(&m, PM_REMOVE)) got.push_back({m.message, m.wParam});
  EXPECT_EQ(
      got,
      (std::vector<std::pair<UINT, WPARAM>>{
          {WM_SIZE, SIZE_MINIMIZED}, {WM_ACTIVATE, WA_INACTIVE}, {WM_SIZE, SIZE_RESTORED}, {WM_ACTIVATE, WA_ACTIVE}}));
  EXPECT_TRUE(SetForegroundWindow(w));
  EXPECT_TRUE(SetForegroundWindow(w));
  EXPECT_EQ(headless::ForegroundCalls(), 2);
  SetCursor(nullptr);
  EXPECT_FALSE(headless::CursorShown());
}

void CountTick(UINT, UINT, std::uintptr_t user, std::uintptr_t, std::uintptr_t) { ++*reinterpret_cast<int*>(user); }

TEST_F(WindowTest, HeadlessTimerCountsEveryMillisecondOfTheManualClock) {
  TIMECAPS caps;
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(caps.wPeriodMax, 1000000u);
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);

  int ticks = 0, every5 = 0, once = 0;
  UINT id = timeSetEvent(1, 1, CountTick, reinterpret_cast<std::uintptr_t>(&ticks), TIME_PERIODIC);
  UINT id5 = timeSetEvent(5, 1, CountTick, reinterpret_cast<std::uintptr_t>(&every5), TIME_PERIODIC);
  UINT idOnce = timeSetEvent(3, 1, CountTick, reinterpret_cast<std::uintptr_t>(&once), 0);
  ASSERT_NE(id, 0u);
  ASSERT_NE(id5, 0u);
  ASSERT_NE(idOnce, 0u);
  headless::AdvanceTime(37);
  EXPECT_EQ(ticks, 37);
  EXPECT_EQ(every5, 7);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(headless::Now(), 37u);

  // Each PeekMessage that finds nothing is one idle pass of the default 20 ms.
  MSG m;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(PeekMessage(&m, PM_REMOVE));
  EXPECT_EQ(ticks, 97);
  EXPECT_EQ(headless::IdlePasses(), 3u);
  headless::SetIdleStep(0);
  EXPECT_FALSE(PeekMessage(&m, PM_REMOVE));
  EXPECT_EQ(ticks, 97);

  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_NE(timeKillEvent(id), TIMERR_NOERROR);  // already gone
  headless::AdvanceTime(10);
  EXPECT_EQ(ticks, 97);
  EXPECT_EQ(every5, 107 / 5);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(timeSetEvent(1, 1, nullptr, 0, TIME_PERIODIC), 0u);
}

TEST_F(WindowTest, TimerCapsFailureCanBeAskedFor) {
  headless::FailTimerCaps(true);
  TIMECAPS caps;
  EXPECT_NE(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
  headless::FailTimerCaps(false);
  EXPECT_NE(timeGetDevCaps(&caps, 2), TIMERR_NOERROR);  // a record too small
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
}

TEST_F(WindowTest, ClipboardNoticesGoOutAndCommandsReachTheViewer) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(headless::Notices(), std::vector<std::string>{"CDRX5"});

  // The block bounds the text even without a terminator.
  const char unterminated[4] = {'C', 'D', 'R', 'X'};
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_FALSE(OpenClipboard(w));  // already open
  EXPECT_TRUE(SetClipboardText(unterminated, 3));
  CloseClipboard();
  EXPECT_FALSE(SetClipboardText("CDRX4", 6));  // closed: refused, nothing sent
  EXPECT_EQ(headless::Notices(), (std::vector<std::string>{"CDRX5", "CDR"}));

  // The program's own notices do not come back to it as WM_DRAWCLIPBOARD.
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, PM_REMOVE));

  headless::InjectClipboard("MED: mission1.bf second");
  ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));
  EXPECT_EQ(m.message, WM_DRAWCLIPBOARD);
  DispatchMessage(&m);
  EXPECT_EQ(clipSeen, "MED: mission1.bf second");

  // Emptied, the clipboard has no text.
  OpenClipboard(w);
  EmptyClipboard();
  EXPECT_EQ(GetClipboardText(), nullptr);
  CloseClipboard();
  EXPECT_EQ(GetClipboardText(), nullptr);  // and none while closed
}

constexpr UINT kCrashBox = MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL | MB_ICONWARNING;

TEST_F(HeadlessTest, MessageBoxAnswersQueuedOrDefault) {
  struct BoxCase {
    UINT type;
    std::vector<int> queued;
    int expected;
  };
  const BoxCase cases[] = {
      {kCrashBox, {}, IDNO},
      {kCrashBox, {IDYES}, IDYES},
      {MB_YESNO, {}, IDYES},
      {MB_OK, {}, IDOK},
      // An answer the box has no button for gives its default.
      {MB_OK, {IDYES}, IDOK},
      {kCrashBox, {IDOK}, IDNO},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " answers " << c.queued.size());
    headless::Reset();
    for (int a : c.queued) headless::QueueMessageBoxAnswer(a);
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.expected);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    const headless::MessageBoxRecord& r = headless::MessageBoxes()[0];
    EXPECT_EQ(r.text, "text");
    EXPECT_EQ(r.caption, "caption");
    EXPECT_EQ(r.type, c.type);
    EXPECT_FALSE(r.owned);
    EXPECT_EQ(r.answer, c.expected);
  }
}

TEST_F(WindowTest, MessageBoxesTakeAnswersInOrderAndKnowTheirOwner) {
  HWND w = Create();
  headless::QueueMessageBoxAnswer(IDYES);
  headless::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(MessageBox(w, "a", "Warning!", kCrashBox), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "b", "SysError", MB_OK), IDOK);
  EXPECT_EQ(MessageBox(nullptr, "c", "SysError", kCrashBox), IDNO);  // none left
  ASSERT_EQ(headless::MessageBoxes().size(), 3u);
  EXPECT_TRUE(headless::MessageBoxes()[0].owned);
  EXPECT_FALSE(headless::MessageBoxes()[1].owned);
}

class ScriptTest : public WindowTest {
 protected:
  std::string Write(const std::string& text) {
    std::string path = dirs_.root() + "/input.txt";
    std::ofstream(path) << text;
    return path;
  }
};

TEST_F(ScriptTest, LinesRunWhenTheirIdlePassComes) {
  std::string path = Write(
      "# a comment, then a blank line\n"
      "\n"
      "2 activate 1\n"
      "1 idle 5\n"
      "3 key DOWN 0x41 0x1E\n"
      "3 key UP 0x26 0x148\n"
      "3 mouse DOWN 10 20\n"
      "4 clipboard MED: file.bf  two\n"
      "4 msgbox yes\n"
      "5 mouse UP 11 21\n"
      "6 close\n");
  os::Options o;
  o.headless = true;
  o.script = path;
  std::string why;
  ASSERT_TRUE(os::Start(o, &why)) << why;
  ASSERT_TRUE(RegisterClass(WNDCLASS{0, RecordingProc, nullptr, "Zephyrion"}));
  ASSERT_NE(Create(), nullptr);
  seen.clear();
  EXPECT_EQ(RunLoop(20), 0);

  // The first mouse line brings the pointer in: the window is asked for its cursor first.
  // Only once: the later line finds it in.
  std::vector<UINT> want = {WM_ACTIVATE,      WM_KEYDOWN,   WM_KEYUP, WM_SETCURSOR, WM_LBUTTONDOWN,
                            WM_DRAWCLIPBOARD, WM_LBUTTONUP, WM_CLOSE, WM_DESTROY};
  EXPECT_EQ(SeenMessages(), want);
  EXPECT_EQ(seen[1].wParam, 0x41u);
  EXPECT_EQ((seen[1].lParam >> 16) & 0xFF, 0x1E);
  EXPECT_EQ((seen[2].lParam >> 16) & 0xFF, 0x48);
  EXPECT_NE(seen[2].lParam & (1 << 24), 0);                                  // extended
  EXPECT_NE(static_cast<std::uint64_t>(seen[2].lParam) & (1ull << 31), 0u);  // released
  EXPECT_EQ(seen[3].lParam & 0xFFFF, 1);                                     // the client area
  EXPECT_EQ(seen[4].lParam, 10 | (20 << 16));
  EXPECT_EQ(clipSeen, "MED: file.bf  two");
  EXPECT_EQ(MessageBox(nullptr, "q", "Warning!", kCrashBox), IDYES);
  // The step set on pass 1 already applies to pass 1.
  EXPECT_EQ(headless::IdlePasses(), 6u);
  EXPECT_EQ(headless::Now(), 30u);
}

// After idle real the clock follows real time: bounds, not speed. Busy
// passes still move it, a pass after a 200 ms pause and a Sleep move it at
// least as far, and it never runs ahead of the real time the test saw; idle N
// goes back to exact steps.
TEST_F(ScriptTest, AfterIdleRealTheClockFollowsRealTime) {
  std::string why;
  ASSERT_TRUE(headless::LoadScript(Write("1 idle real\n12 pause 200\n14 idle 7\n15 idle 0\n"), &why)) << why;
  using Real = std::chrono::steady_clock;
  MSG m;
  auto pass = [&] { EXPECT_FALSE(PeekMessage(&m, PM_REMOVE)); };
  // The clock's advance since the start is at most the real time since then
  // (one more for the rounding to whole milliseconds).
  const std::uint64_t clock0 = headless::Now();
  const Real::time_point real0 = Real::now();
  auto withinReal = [&] {
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Real::now() - real0).count();
    EXPECT_LE(headless::Now() - clock0, static_cast<std::uint64_t>(real) + 1);
  };
  pass();
  const std::uint64_t afterFirst = headless::Now();
  EXPECT_GE(afterFirst, clock0 + 1);
  for (int i = 2; i <= 11; ++i) pass();
  EXPECT_GE(headless::Now(), afterFirst + 10);
  withinReal();
  const std::uint64_t beforePause = headless::Now();
  pass();
  EXPECT_GE(headless::Now(), beforePause + 200);
  const std::uint64_t beforeSleep = headless::Now();
  Sleep(30);
  EXPECT_GE(headless::Now(), beforeSleep + 30);
  pass();
  withinReal();
  for (std::uint64_t step : {7u, 0u}) {
    const std::uint64_t before = headless::Now();
    pass();
    EXPECT_EQ(headless::Now(), before + step);
  }
  EXPECT_EQ(headless::IdlePasses(), 15u);
}

TEST_F(ScriptTest, ARunEndsByItselfWhenItsScriptHasRunOut) {
  struct Case {
    const char* script;     // nullptr: no script at all
    std::uint64_t closeAt;  // the idle pass whose end posts WM_CLOSE
  };
  const Case cases[] = {
      {nullptr, 3000},           // nobody at it: the default wait
      {"4 activate 1\n", 3004},  // counted from the script's last line
      {"1 end 5\n7 activate 1\n", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script ? c.script : "(none)");
    headless::Reset();
    std::string why;
    if (c.script) {
      ASSERT_TRUE(headless::LoadScript(Write(c.script), &why)) << why;
    }
    ASSERT_TRUE(RegisterClass(WNDCLASS{0, RecordingProc, nullptr, "Zephyrion"}));
    ASSERT_NE(Create(), nullptr);
    seen.clear();
    EXPECT_EQ(RunLoop(5000), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(headless::IdlePasses(), c.closeAt);
  }
}

TEST_F(ScriptTest, AnswersOfPassZeroAnswerBoxesShownBeforeTheLoop) {
  // The crash question comes before the message loop first looks at its
  // queue: pass 0's answers are there already, in file order; a later
  // pass's answer waits for its pass.
  std::string why;
  ASSERT_TRUE(headless::LoadScript(Write("0 msgbox yes\n0 activate 1\n0 msgbox no\n3 msgbox yes\n"), &why)) << why;
  EXPECT_EQ(MessageBox(nullptr, "q", "Warning!", kCrashBox), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "q", "Warning!", kCrashBox), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "q", "Warning!", kCrashBox), IDNO);  // the default: pass 3 has not come
}

TEST_F(ScriptTest, BadLinesAreRefusedWithTheirNumber) {
  struct Bad {
    const char* text;
    const char* where;
  };
  const Bad cases[] = {
      {"1 activate 1\nx close\n", ":2:"},
      {"1 jump\n", ":1:"},
      {"1 msgbox maybe\n", ":1:"},
      {"#\n1 key DOWN 300 1\n", ":2:"},
      {"1 key SIDEWAYS 1 1\n", ":1:"},
      {"1 idle -4\n", ":1:"},
      // Every timer runs once per simulated millisecond: a step is at most a second.
      {"1 idle 1000\n2 idle 1001\n", ":2:"},
      {"1 idle 4294967295\n", ":1:"},
      {"1 idle fast\n", ":1:"},
      {"1 idle real 5\n", ":1:"},
      {"1 activate\n", ":1:"},
      {"7\n", ":1:"},
      {"1 mouse MOVE 1\n", ":1:"},
  };
  for (const Bad& b : cases) {
    std::string why;
    EXPECT_FALSE(headless::LoadScript(Write(b.text), &why)) << b.text;
    EXPECT_NE(why.find(b.where), std::string::npos) << b.text << " -> " << why;
  }
  std::string why;
  EXPECT_FALSE(headless::LoadScript(dirs_.root() + "/missing.txt", &why));
  os::Options o;
  o.headless = true;
  o.script = Write("1 fly\n");
  EXPECT_FALSE(os::Start(o, &why));
  EXPECT_NE(why.find("headless"), std::string::npos) << why;
}

}  // namespace
