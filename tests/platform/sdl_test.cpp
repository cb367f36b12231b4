// The sdl backend on SDL's dummy video driver (no display needed): the key
// table, the monitor's socket channel, the window with its notices and
// commands, and the real timer thread.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/display.h"
#include "platform/displaysdl.h"
#include "platform/headless.h"
#include "platform/notice.h"
#include "platform/os.h"
#include "platform/sdl/keymap.h"
#include "tempdirs.h"

namespace {

using namespace os;
using std::chrono::milliseconds;

// A datagram socket bound at path: the monitor's side of the channel.
class Peer {
 public:
  // An empty path leaves the socket unbound: it can still send, but has no address to be sent to.
  // bind fails if the file already exists, and bound_ records that, so the destructor removes only
  // a file this object made.
  explicit Peer(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un a = Address(path);
    if (!path.empty()) bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  }
  ~Peer() {
    close(fd_);
    if (bound_) unlink(path_.c_str());
  }
  bool bound() const { return bound_; }
  // Waits up to a second for one datagram.
  std::string Receive() {
    // The timeout turns a datagram that never comes into "(nothing)", so the comparison in the
    // test fails with readable text and the run does not hang.
    timeval tv{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    char buf[512];
    ssize_t n = recv(fd_, buf, sizeof(buf), 0);
    return n < 0 ? "(nothing)" : std::string(buf, static_cast<std::size_t>(n));
  }
  // A datagram goes out whole or not at all, so a full byte count means the message was queued at
  // the receiver.
  bool SendTo(const std::string& path, const std::string& bytes) {
    sockaddr_un a = Address(path);
    return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a)) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Closes without removing the socket file, as a crashed process leaves it.
  void Abandon() {
    // Clearing bound_ is what keeps the destructor from unlinking the file. With fd_ at -1 its
    // close fails harmlessly and cannot hit a descriptor number that has been reused since.
    close(fd_);
    fd_ = -1;
    bound_ = false;
  }

 private:
  // The zeroed structure and the limit of one less than sun_path keep the path terminated; a
  // longer path is cut short.
  static sockaddr_un Address(const std::string& path) {
    sockaddr_un a;
    std::memset(&a, 0, sizeof(a));
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    return a;
  }
  int fd_ = -1;
  bool bound_ = false;
  std::string path_;
};

struct KeyCase {
  SDL_Scancode code;
  bool down, repeat, alt;
  UINT message;
  WPARAM vk;
  int scan;
  bool extended;
};

TEST(KeyTable, TranslatesToScanCodesVirtualKeysAndFlags) {
  // Several rows differ only in one flag. Up and keypad 8 share scan code 0x48, and Num Lock and
  // Pause share 0x45, told apart by the extended bit. F10 counts as a system key without Alt held,
  // and the release of Alt is WM_SYSKEYUP although its alt flag is already false.
  const KeyCase cases[] = {
      {SDL_SCANCODE_A, true, false, false, WM_KEYDOWN, 'A', 0x1E, false},
      {SDL_SCANCODE_ESCAPE, true, false, false, WM_KEYDOWN, 0x1B, 0x01, false},
      {SDL_SCANCODE_RCTRL, true, false, false, WM_KEYDOWN, 0x11, 0x1D, true},
      {SDL_SCANCODE_LCTRL, true, false, false, WM_KEYDOWN, 0x11, 0x1D, false},
      {SDL_SCANCODE_KP_ENTER, true, false, false, WM_KEYDOWN, 0x0D, 0x1C, true},
      {SDL_SCANCODE_UP, true, false, false, WM_KEYDOWN, 0x26, 0x48, true},
      {SDL_SCANCODE_KP_8, true, false, false, WM_KEYDOWN, 0x68, 0x48, false},
      {SDL_SCANCODE_F12, false, false, false, WM_KEYUP, 0x7B, 0x58, false},
      {SDL_SCANCODE_LALT, true, false, true, WM_SYSKEYDOWN, 0x12, 0x38, false},
      {SDL_SCANCODE_LALT, false, false, false, WM_SYSKEYUP, 0x12, 0x38, false},
      {SDL_SCANCODE_F10, true, false, false, WM_SYSKEYDOWN, 0x79, 0x44, false},
      {SDL_SCANCODE_X, true, true, true, WM_SYSKEYDOWN, 'X', 0x2D, false},
      {SDL_SCANCODE_NUMLOCKCLEAR, true, false, false, WM_KEYDOWN, 0x90, 0x45, true},
      {SDL_SCANCODE_PAUSE, true, false, false, WM_KEYDOWN, 0x13, 0x45, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.code));
    sdlkeys::KeyMessage m;
    ASSERT_TRUE(sdlkeys::Translate(c.code, c.down, c.repeat, c.alt, &m));
    // The unsigned type lets bit 31 be shifted down without sign extension. Right Ctrl pressed has
    // count 1, scan 0x1D in bits 16 to 23 and the extended bit 24, which makes 0x011D0001.
    auto l = static_cast<std::uint64_t>(m.lParam);
    EXPECT_EQ(m.message, c.message);
    EXPECT_EQ(m.wParam, c.vk);
    EXPECT_EQ(l & 0xFFFF, 1u);  // repeat count
    EXPECT_EQ((l >> 16) & 0xFF, static_cast<std::uint64_t>(c.scan));
    EXPECT_EQ(((l >> 24) & 1) != 0, c.extended);
    EXPECT_EQ(((l >> 29) & 1) != 0, c.alt);
    // Bit 30 says that the key was down before this message, which holds for a release and for a
    // repeat. F12 released therefore has bits 30 and 31 set, while the repeated X has only bit 30
    // of the two.
    EXPECT_EQ(((l >> 30) & 1) != 0, !c.down || c.repeat);
    EXPECT_EQ(((l >> 31) & 1) != 0, !c.down);
  }
  sdlkeys::KeyMessage m;
  // A key without a translation and a code past the end of SDL's range must both be turned down;
  // the second needs a range check before any table is read.
  EXPECT_FALSE(sdlkeys::Translate(SDL_SCANCODE_AUDIONEXT, true, false, false, &m));
  EXPECT_FALSE(sdlkeys::Translate(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5), true, false, false, &m));
}

TEST(KeyTable, NoTwoKeysShareAScanCode) {
  std::set<int> seenCodes;
  int known = 0;
  for (int c = 0; c < SDL_NUM_SCANCODES; ++c) {
    sdlkeys::KeyCode k = sdlkeys::Lookup(static_cast<SDL_Scancode>(c));
    // A virtual key of 0 marks a scancode that has no entry.
    if (k.vk == 0) continue;
    ++known;
    // The extended flag goes in bit 8, above the scan code, so that Up becomes 0x148 and keypad 8
    // stays 0x48. Only a clash of both parts counts as a duplicate.
    int full = k.scan | (k.extended ? 0x100 : 0);
    EXPECT_TRUE(seenCodes.insert(full).second) << SDL_GetScancodeName(static_cast<SDL_Scancode>(c));
    EXPECT_NE(k.scan, 0);
    EXPECT_LT(k.scan, 0x80);  // the game's key map has 128 entries
  }
  // An empty or mostly empty table would pass the loop without a single failure, so the number of
  // entries has a floor.
  EXPECT_GE(known, 100);
}

class ChannelTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) { return os::RuntimeDir() + "/" + name; }
  TempDirs dirs_;
};

TEST_F(ChannelTest, NoticesReachAListeningMonitorAndAreDroppedOtherwise) {
  // This has to come before the monitor binds: with no socket at the path, Send must report
  // failure.
  EXPECT_FALSE(notice::Send(Path(notice::kMonitorSocket), "CDRX5"));
  Peer monitor(Path(notice::kMonitorSocket));
  ASSERT_TRUE(monitor.bound());
  EXPECT_TRUE(notice::Send(Path(notice::kMonitorSocket), "CDRX5"));
  EXPECT_EQ(monitor.Receive(), "CDRX5");
  EXPECT_FALSE(notice::Send(std::string(200, 'x'), "CDRX4"));  // no socket address that long
}

TEST_F(ChannelTest, InboxTakesTextDropsOversizeAndKeepsToItsOwner) {
  std::string path = Path(notice::kCommandSocket);
  notice::Inbox inbox;
  std::string why;
  ASSERT_TRUE(inbox.Open(path, &why)) << why;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits. Mode 0600 leaves reading and writing to the owner alone,
  // and on Linux sending to a socket file needs write permission on it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Peer sender("");
  // All three datagrams are queued before the first Receive. That call must therefore skip the
  // oversize one by itself and return the B text, not report an empty inbox.
  ASSERT_TRUE(sender.SendTo(path, std::string(notice::kMaxCommandBytes + 1, 'A')));  // too long: dropped
  ASSERT_TRUE(sender.SendTo(path, std::string(notice::kMaxCommandBytes, 'B')));      // the limit: taken
  // The explicit length of 11 keeps the embedded zero: 6 bytes of "MED: a", the zero, and 4 bytes
  // of "junk".
  ASSERT_TRUE(sender.SendTo(path, std::string("MED: a\0junk", 11)));                 // text ends at a zero
  std::string text;
  ASSERT_TRUE(inbox.Receive(&text));
  EXPECT_EQ(text, std::string(notice::kMaxCommandBytes, 'B'));
  ASSERT_TRUE(inbox.Receive(&text));
  EXPECT_EQ(text, "MED: a");
  EXPECT_FALSE(inbox.Receive(&text));

  // A second reader cannot take the socket from a live one.
  notice::Inbox second;
  EXPECT_FALSE(second.Open(path, &why));
  EXPECT_NE(why.find("another process"), std::string::npos) << why;
  // Close must remove the file as well, or the bind of the next Peer at the same path would fail.
  inbox.Close();
  EXPECT_FALSE(std::filesystem::exists(path));

  // A socket file left by a dead process is taken over.
  Peer dead(path);
  ASSERT_TRUE(dead.bound());
  // The file now exists with no socket behind it, unlike the live case above. The inbox opened
  // next is the one that was refused before, so a failed Open must leave it usable.
  dead.Abandon();
  EXPECT_TRUE(second.Open(path, &why)) << why;
}

class SdlTest : public BackendTest {
 protected:
  SdlTest() : BackendTest(false) {}
};

// The window procedure is a plain function with no link to the fixture, so it hands the clipboard
// text to the test through this global.
std::string sdlClip;
// Stands in for the game's window. On creation it joins the clipboard viewers and puts a notice on
// the clipboard; on each WM_DRAWCLIPBOARD it copies the text to sdlClip, which is how a command
// from the socket becomes visible to the test.
LRESULT SdlProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) {
    SetClipboardViewer(w);
    // The size of 6 is the five characters and the closing zero.
    PutOnClipboard(w, "CDRX5", 6);
    return 0;
  }
  if (m == WM_DRAWCLIPBOARD) {
    sdlClip = ReadClipboard(w);
    return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}

TEST_F(SdlTest, WindowSendsNoticesAndTakesCommandsThroughTheSockets) {
  EXPECT_STREQ(os::BackendName(), "sdl");
  EXPECT_TRUE(os::GetCapabilities().interactive);
  // The monitor must be listening before the window is created, since the notice is sent from
  // WM_CREATE and is dropped when nobody listens.
  Peer monitor(RuntimeDir() + "/" + notice::kMonitorSocket);
  ASSERT_TRUE(monitor.bound());

  ASSERT_TRUE(RegisterClass(WNDCLASS{0, SdlProc, nullptr, "Zephyrion"}));
  HWND w = CreateWindowEx(WS_EX_TOPMOST, "Zephyrion", "ZEPHYRION", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXFULLSCREEN),
                          GetSystemMetrics(SM_CYFULLSCREEN));
  ASSERT_NE(w, nullptr);
  EXPECT_NE(NativeWindow(w), nullptr);
  EXPECT_GT(GetSystemMetrics(SM_CXFULLSCREEN), 0);
  // No message has been pumped yet, so the notice has to go out while the window is being created.
  EXPECT_EQ(monitor.Receive(), "CDRX5");

  // Clearing the text ensures that what is compared below came from the command and not from an
  // earlier clipboard change.
  sdlClip.clear();
  std::string command = RuntimeDir() + "/" + notice::kCommandSocket;
  ASSERT_TRUE(monitor.SendTo(command, "MED: mission.bf"));
  MSG m;
  bool drawn = false;
  // The command has to travel from the socket to the clipboard and on to the window as a message,
  // so it may take several rounds. The limit of 100 ends the loop if it never arrives. `drawn` is
  // only ever switched on, so later messages in the same drain cannot undo it.
  for (int i = 0; i < 100 && !drawn; ++i) {
    while (PeekMessage(&m, PM_REMOVE)) {
      drawn = drawn || m.message == WM_DRAWCLIPBOARD;
      DispatchMessage(&m);
    }
    WaitMessage();
  }
  EXPECT_TRUE(drawn);
  EXPECT_EQ(sdlClip, "MED: mission.bf");

  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(std::filesystem::exists(command));  // no commands once the window is gone
}

// --video-memory reaches the driver the game enumerates; without it the
// driver reports the standard amount.
TEST(SdlDisplayOptions, VideoMemoryReachesTheDriver) {
  TempDirs dirs;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // Each size needs a Start and Stop of its own. The 0 round comes second, so a size left over
  // from the 64 round would show up there.
  for (unsigned mib : {64u, 0u}) {
    SCOPED_TRACE(mib);
    os::Options o;
    o.videoMemoryMiB = mib;
    std::string why;
    ASSERT_TRUE(os::Start(o, &why)) << why;
    dd::DirectDraw* d = nullptr;
    ASSERT_EQ(dd::DirectDrawCreate(nullptr, &d, nullptr), dd::DD_OK);
    dd::DDCAPS caps;
    // DirectDraw structures carry their own size, which the caller fills in before the call.
    caps.dwSize = sizeof caps;
    ASSERT_EQ(d->GetCaps(&caps, nullptr), dd::DD_OK);
    // The driver reports bytes: 64 MiB is 64 << 20 = 67108864, and the standard amount is 16 << 20
    // = 16777216.
    EXPECT_EQ(caps.dwVidMemTotal, mib == 0 ? 16u << 20 : mib << 20);
    d->Release();
    os::Stop();
  }
}

// The tick function runs on the timer's thread while the test reads these, hence the atomics.
// testThread is a plain variable because it is written before the timer is started.
std::atomic<int> sdlTicks{0};
std::atomic<bool> onTestThread{false};
std::thread::id testThread;

// Counts calls and notes if one ran on the test's own thread, which would mean that no separate
// thread drives the timer.
void SdlTick(UINT, UINT, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  if (std::this_thread::get_id() == testThread) onTestThread = true;
  ++sdlTicks;
}

TEST_F(SdlTest, TimerThreadCountsMillisecondsAndStopsWhenKilled) {
  testThread = std::this_thread::get_id();
  sdlTicks = 0;
  TIMECAPS caps;
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
  // The clock starts before the timer and is read after the kill, so the measured time covers the
  // timer's whole life and can serve as an upper bound for its ticks.
  auto start = std::chrono::steady_clock::now();
  UINT id = timeSetEvent(1, 1, SdlTick, 0, TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(milliseconds(200));
  ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  auto elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
  int counted = sdlTicks;
  // Loose: a late wake catches up, so the count follows the clock, never runs ahead.
  EXPECT_GE(counted, 150);
  // The cast to milliseconds drops the fraction, which the extra 1 makes up for: 200.9 ms is
  // measured as 200 and allows 201 ticks.
  EXPECT_LE(counted, elapsed.count() + 1);
  EXPECT_FALSE(onTestThread);
  // A 1 ms timer that was still running would add about 30 ticks in this time, so an unchanged
  // count shows that it stopped. The second kill must fail because the id is no longer in use.
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(sdlTicks, counted);
  EXPECT_NE(timeKillEvent(id), TIMERR_NOERROR);
}

// The picture of the display mode is scaled into the window and framed by
// bars; mouse positions go back through the placement into mode pixels.
TEST(PicturePlacement, WindowPositionsMapToModePixels) {
  struct Case {
    const char* what;
    int pw, ph, ow, oh;
    bool integer;
    dd::sdl::Placement at;
    int ox, oy, px, py;
  } cases[] = {
      {"640 x 480 window, no bars", 640, 480, 640, 480, false, {0, 0, 640, 480}, 639, 479, 639, 479},
      {"full screen 1024 x 768", 640, 480, 1024, 768, false, {0, 0, 1024, 768}, 512, 384, 320, 240},
      {"full screen 1024 x 768, the last pixel", 640, 480, 1024, 768, false, {0, 0, 1024, 768}, 1023, 767, 639, 479},
      {"1920 x 1080: bars at the sides, the centre",
       640,
       480,
       1920,
       1080,
       false,
       {240, 0, 1440, 1080},
       960,
       540,
       320,
       240},
      {"1920 x 1080: the picture's first column", 640, 480, 1920, 1080, false, {240, 0, 1440, 1080}, 240, 0, 0, 0},
      {"1920 x 1080: the left bar is column 0", 640, 480, 1920, 1080, false, {240, 0, 1440, 1080}, 10, 700, 0, 311},
      {"1920 x 1080: the right bar is the last column",
       640,
       480,
       1920,
       1080,
       false,
       {240, 0, 1440, 1080},
       1900,
       1079,
       639,
       479},
      {"1920 x 1080 integer: twice, framed all round",
       640,
       480,
       1920,
       1080,
       true,
       {320, 60, 1280, 960},
       960,
       540,
       320,
       240},
      {"1920 x 1080 integer: the top bar is row 0", 640, 480, 1920, 1080, true, {320, 60, 1280, 960}, 321, 5, 0, 0},
      {"1920 x 1080 integer: past the bottom", 640, 480, 1920, 1080, true, {320, 60, 1280, 960}, 1599, 1079, 639, 479},
      {"resized to 800 x 700: bars above and below", 640, 480, 800, 700, false, {0, 50, 800, 600}, 400, 49, 320, 0},
      {"resized to 800 x 700, inside", 640, 480, 800, 700, false, {0, 50, 800, 600}, 799, 649, 639, 479},
      {"a 1024 x 768 mode in a 640 x 480 window", 1024, 768, 640, 480, false, {0, 0, 640, 480}, 320, 240, 512, 384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scale is the smaller of the two ratios. For 640 x 480 in 1920 x 1080 they are 3 and
    // 2.25, so the picture is 1440 x 1080 and starts at (1920 - 1440) / 2 = 240. In integer mode
    // 2.25 drops to 2, giving 1280 x 960 at 320, 60.
    const dd::sdl::Placement at = dd::sdl::PlacePicture(c.pw, c.ph, c.ow, c.oh, c.integer);
    EXPECT_EQ(at.x, c.at.x);
    EXPECT_EQ(at.y, c.at.y);
    EXPECT_EQ(at.w, c.at.w);
    EXPECT_EQ(at.h, c.at.h);
    // No row expects -1, so a result that was never written cannot match by chance.
    int px = -1, py = -1;
    // The mapping takes off the picture's origin, scales back and rounds down: with the picture at
    // 240, column 960 gives 720 * 640 / 1440 = 320, and row 700 gives 700 * 480 / 1080 = 311.
    // Positions in a bar are held to the nearest edge, so column 10 gives 0 and column 1900 gives
    // 639.
    dd::sdl::OutputToPicture(at, c.pw, c.ph, c.ox, c.oy, &px, &py);
    EXPECT_EQ(px, c.px);
    EXPECT_EQ(py, c.py);
  }
}

// The bars are what the placement leaves of the output: together they cover
// every output pixel exactly once, and no bar is empty.
TEST(PicturePlacement, BarsAndPictureCoverTheOutputOnce) {
  struct Case {
    const char* what;
    int pw, ph, ow, oh;
    bool integer;
    int bars;
  } cases[] = {
      {"the window the picture's size", 640, 480, 640, 480, false, 0},
      {"scaled to 1024 x 768, no bars", 640, 480, 1024, 768, false, 0},
      {"1920 x 1080: left and right", 640, 480, 1920, 1080, false, 2},
      {"800 x 700: top and bottom", 640, 480, 800, 700, false, 2},
      {"1920 x 1080 integer: all round", 640, 480, 1920, 1080, true, 4},
      {"1281 x 961 integer: one column and one row over", 640, 480, 1281, 961, true, 2},
      {"an odd width: the right bar one wider", 640, 480, 1001, 480, false, 2},
      {"a picture wider than the window", 1024, 768, 640, 300, false, 2},
      {"an empty output", 640, 480, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const dd::sdl::Placement at = dd::sdl::PlacePicture(c.pw, c.ph, c.ow, c.oh, c.integer);
    dd::sdl::Placement bars[4];
    // Spare space is halved, with the odd pixel going right or below. At 1001 x 480 the spare 361
    // columns split into 180 and 181. At 1281 x 961 the single spare column and row leave nothing
    // on the left or top, so there are two bars and not four.
    const int n = dd::sdl::Bars(at, c.ow, c.oh, bars);
    EXPECT_EQ(n, c.bars);
    // One counter for each output pixel, row after row. For the empty output the vector has no
    // elements, and the final comparison is 0 with 0.
    std::vector<int> covered(static_cast<std::size_t>(c.ow) * static_cast<std::size_t>(c.oh), 0);
    // A failed ASSERT returns from the lambda only, before the loops, so a rectangle that sticks
    // out of the output is reported without writing outside the vector.
    auto cover = [&](const dd::sdl::Placement& r) {
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.w, c.ow);
      ASSERT_LE(r.y + r.h, c.oh);
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) ++covered[static_cast<std::size_t>(y) * c.ow + x];
    };
    cover(at);
    for (int i = 0; i < n; ++i) {
      EXPECT_GT(bars[i].w, 0);
      EXPECT_GT(bars[i].h, 0);
      cover(bars[i]);
    }
    // A gap leaves a 0 and an overlap makes a 2 or more, so only a count of ones equal to the
    // whole size means that each pixel was covered once.
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(covered.size()));
  }
}

// The palette conversion against the plain lookup of each pixel, over widths
// round the eight-pixel step and rows with padding on both sides; the
// destination's padding is left as it was.
TEST(PaletteConversion, MatchesTheLookupOfEachPixelAndKeepsToTheRows) {
  std::uint32_t colours[256];
  // Each index gets a different colour, so a lookup with the wrong index cannot pass unnoticed.
  for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010307);
  for (int width : {0, 1, 7, 8, 9, 15, 16, 17, 640}) {
    SCOPED_TRACE(width);
    // The two paddings differ so that a mix-up of the pitches shows. The source pitch is in bytes
    // and toWords in pixels, hence the factor 4 in the call: width 8 gives pitches of 13 and 44
    // bytes.
    const int height = 3, fromPitch = width + 5, toWords = width + 3;
    std::vector<std::uint8_t> from(static_cast<std::size_t>(fromPitch) * height);
    for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // The fill cannot be mistaken for a converted pixel, because its top byte is 0xDE and that of
    // every palette colour is 0xFF.
    std::vector<std::uint32_t> to(static_cast<std::size_t>(toWords) * height, 0xDEADBEEF);
    dd::sdl::IndexedToArgb(from.data(), fromPitch, width, height, colours, to.data(), toWords * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < toWords; ++x) {
        const std::uint32_t want = x < width ? colours[from[static_cast<std::size_t>(y) * fromPitch + x]] : 0xDEADBEEF;
        ASSERT_EQ(to[static_cast<std::size_t>(y) * toWords + x], want) << x << "," << y;
      }
  }
}

// A 640 x 480 x 8 flip chain presented by the sdl backend on SDL's dummy
// video driver (its software renderer) into a window of a chosen size.
class SdlPresentTest : public ::testing::Test {
 protected:
  // Builds everything a frame needs, in order of dependence: backend, window at the wanted size,
  // display mode, flip chain, palette. A failed ASSERT leaves only this function, and Close then
  // releases just what had been made.
  void Open(int width, int height, const char* scale = "fit") {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    os::Options o;
    o.windowed = true;
    o.scale = scale;
    std::string why;
    ASSERT_TRUE(os::Start(o, &why)) << why;
    started_ = true;
    RegisterClass(WNDCLASS{0, DefWindowProc, nullptr, "PresentTest"});
    window_ = CreateWindowEx(0, "PresentTest", "PresentTest", WS_POPUP, 0, 0, 640, 480);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    Resize(width, height);
    ASSERT_EQ(dd::DirectDrawCreate(nullptr, &draw_, nullptr), dd::DD_OK);
    draw_->SetCooperativeLevel(window_, dd::DDSCL_EXCLUSIVE | dd::DDSCL_FULLSCREEN);
    ASSERT_EQ(draw_->SetDisplayMode(640, 480, 8, 0, 0), dd::DD_OK);
    dd::DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = dd::DDSD_CAPS | dd::DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = dd::DDSCAPS_PRIMARYSURFACE | dd::DDSCAPS_FLIP | dd::DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    ASSERT_EQ(draw_->CreateSurface(&desc, &primary_, nullptr), dd::DD_OK);
    dd::PALETTEENTRY entries[256];
    // Entry i is red i, green 255 - i and blue 7, the same formula as Colour. With blue never 0,
    // no palette colour equals the black of the bars.
    for (int i = 0; i < 256; ++i) entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 0};
    ASSERT_EQ(draw_->CreatePalette(dd::DDPCAPS_8BIT | dd::DDPCAPS_ALLOW256, entries, &palette_, nullptr), dd::DD_OK);
    primary_->SetPalette(palette_);
  }
  void TearDown() override { Close(); }
  // Releases in the reverse order of Open, with the backend last. Resetting the members makes a
  // second call do nothing, which matters because a test may call Close itself before TearDown
  // does, and may Open again afterwards.
  void Close() {
    if (palette_ != nullptr) palette_->Release();
    if (primary_ != nullptr) primary_->Release();
    if (draw_ != nullptr) draw_->Release();
    if (window_ != nullptr) DestroyWindow(window_);
    if (started_) os::Stop();
    palette_ = nullptr;
    primary_ = nullptr;
    draw_ = nullptr;
    window_ = nullptr;
    started_ = false;
  }
  // The palette entry as 0xRRGGBB: index 99 is red 0x63, green 0x9C and blue 7, so 0x639C07.
  static std::uint32_t Colour(int index) { return static_cast<std::uint32_t>(index << 16 | (255 - index) << 8 | 7); }
  // Changes the size through SDL and then drains the queue, so that the backend can act on the
  // change before the caller looks at the pixels.
  void Resize(int width, int height) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(NativeWindow(window_)), width, height);
    MSG m;
    while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
  }
  // Draws the back buffer with index(x, y) and flips it to the front.
  template <typename F>
  void Flip(F index) {
    dd::DDSCAPS caps{dd::DDSCAPS_BACKBUFFER};
    dd::DirectDrawSurface* back = nullptr;
    ASSERT_EQ(primary_->GetAttachedSurface(&caps, &back), dd::DD_OK);
    dd::DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    ASSERT_EQ(back->Lock(nullptr, &locked, dd::DDLOCK_WAIT, nullptr), dd::DD_OK);
    // Rows start lPitch bytes apart, which may be more than 640. The cast to a byte wraps larger
    // indices, so tests can pass simple sums of x and y.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        static_cast<std::uint8_t*>(locked.lpSurface)[y * locked.lPitch + x] = static_cast<std::uint8_t>(index(x, y));
    // A locked surface cannot be flipped, so the lock has to be given up first.
    back->Unlock(nullptr);
    ASSERT_EQ(primary_->Flip(nullptr, dd::DDFLIP_WAIT), dd::DD_OK);
  }
  // What the renderer's output held before is never shown: magenta left there
  // stands for a back buffer's undefined content.
  void Scribble() {
    // This fetches the renderer the backend made for the window. Some tests call it before their
    // first Flip, so the renderer must exist once Open is done.
    SDL_Renderer* r = SDL_GetRenderer(static_cast<SDL_Window*>(NativeWindow(window_)));
    ASSERT_NE(r, nullptr);
    SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
    SDL_RenderClear(r);
  }
  // Every pixel of the window: black in the bars, `colour` in the picture's place.
  void ExpectPlacedAndFramed(const dd::sdl::Placement& at, std::uint32_t colour) {
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(dd::sdl::ReadWindowPixels(&pixels, &w, &h));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= at.x && x < at.x + at.w && y >= at.y && y < at.y + at.h;
        // The mask ignores alpha. `wrong` goes up for each bad pixel, but only the first five are
        // printed, so a wholly wrong frame does not flood the log.
        if ((pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF) != (inside ? colour : 0u) && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " in the picture" : " in a bar");
      }
    EXPECT_EQ(wrong, 0);
  }

  // Null here, and false in started_, means not made yet; Close relies on that.
  HWND window_ = nullptr;
  dd::DirectDraw* draw_ = nullptr;
  dd::DirectDrawSurface* primary_ = nullptr;
  dd::DirectDrawPalette* palette_ = nullptr;
  bool started_ = false;
  TempDirs dirs_;
};

TEST_F(SdlPresentTest, AnUnscaledFrameIsThePaletteColourOfEveryPixel) {
  Open(640, 480);
  // The two frames use different patterns, so showing the first one again would fail the
  // comparison. In the second, pixel (100, 50) has the sum 350, which wraps to index 94 and so to
  // colour 0x5EA107.
  Flip([](int x, int y) { return x * 3 + y; });
  Scribble();
  Flip([](int x, int y) { return x + y * 5; });
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(dd::sdl::ReadWindowPixels(&pixels, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(pixels[static_cast<std::size_t>(y) * 640 + x] & 0xFFFFFF, Colour((x + y * 5) & 0xFF)) << x << "," << y;
}

TEST_F(SdlPresentTest, TheBarsAreBlackWhateverTheOutputHeldBefore) {
  struct Case {
    int w, h;
    const char* scale;
  } cases[] = {{1024, 768, "fit"}, {1000, 500, "fit"}, {700, 700, "fit"}, {1400, 1000, "integer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " " + c.scale);
    Open(c.w, c.h, c.scale);
    const dd::sdl::Placement at = dd::sdl::PlacePicture(640, 480, c.w, c.h, std::string(c.scale) == "integer");
    // Several frames are checked, each with a colour of its own and magenta laid down beforehand,
    // so that bars cleared only once or a picture left from the frame before would be caught.
    for (int frame = 0; frame < 3; ++frame) {
      Scribble();
      Flip([frame](int, int) { return 40 + frame; });
      ExpectPlacedAndFramed(at, Colour(40 + frame));
    }
    Close();
  }
}

// A resize shows the last picture again at once, placed for the new size.
TEST_F(SdlPresentTest, AResizeRepaintsTheLastPictureWithItsBars) {
  Open(640, 480);
  Flip([](int, int) { return 99; });
  Scribble();
  // Nothing is flipped after this point, so the picture in the new size has to come from what the
  // backend kept. The first size puts bars at the sides; the second, 640 x 800, puts 160 rows
  // above and below.
  Resize(1000, 500);
  ExpectPlacedAndFramed(dd::sdl::PlacePicture(640, 480, 1000, 500, false), Colour(99));
  Resize(640, 800);
  ExpectPlacedAndFramed(dd::sdl::PlacePicture(640, 480, 640, 800, false), Colour(99));
}

}  // namespace
