// The multiplayer screens as a player sees them on the sdl backend: the
// whole program (WinMain) on a virtual X display, a second thread playing the
// player, in each of two modes: the front end's own 640 x 480 mode, doubled
// on the 1280 x 1024 X screen, and the 1024 x 768 mode at scale 1 in the
// middle of it. From the main menu: head to head opens the connection sheet
// with its providers; "Loopback" and select open the session list; host
// opens the name pop-up, where a name is typed; OK hosts the session and
// shows the session sheet. A second process then joins that session as a
// second player over ENet on 127.0.0.1 (this program again, run as the peer
// below: the game's own session code finds the session, joins, asks for a
// number, announces itself and sends a chat line), and the sheet shows two
// rows. Each screen is checked by the colours at its items and kept in the
// build tree (tests/ui/sessionshot<what>.ppm at 1024 x 768,
// tests/ui/sessionshot<what>640.ppm at 640 x 480). Needs an X display
// (ctest runs it under xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "general/commsession.h"
#include "general/settings.h"
#include "ui/menuscreen.h"
#include "shell/winmain.h"
#include "ui/session/connectsheets.h"
#include "ui/forms/forms.h"
#include "ui/frontend/mainmenu.h"
#include "ui/session/sessionlink.h"
#include "ui/session/sessionsheet.h"
#include "ui/xscreen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using Picture = menuscreen::FrontPicture;

// The host's name (and so the session's) and the second player's, with the
// chat line he sends.
constexpr const char* kHostName = "Kestrel";
constexpr const char* kPeerName = "Swift";
constexpr const char* kPeerChat = "Tally ho";
// The peer's environment variable: the session it joins.
constexpr const char* kPeerVariable = "SKYDUEL_SESSIONSHOT_JOIN";

// A screen mode as the X screen shows it: logical units to a pixel, the
// mode's size, where its top-left pixel lies on the X screen and how many X
// pixels make one of it; the end of its shots' names.
struct Mode {
  int units, width, height;
  int left, top, scale;
  const char* suffix;
  bool wide;  // the 1024 x 768 mode, switched to from the menu
  int Px(int u) const { return u / units; }
};
using Wide = menuscreen::WideShot;
constexpr Mode kWide{25, Wide::kWidth, Wide::kHeight, Wide::kLeft, Wide::kTop, 1, "", true};
constexpr Mode kFront{40, 640, 480, menuscreen::kLeft, menuscreen::kTop, menuscreen::kScale, "640", false};

// The mode's pixels read back from the X server at each one's centre.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  bool Take(const Mode& m) {
    std::vector<std::uint32_t> x;
    if (!xscreen::Read(m.left, m.top, m.width * m.scale, m.height * m.scale, &x)) return false;
    width = m.width, height = m.height;
    rgb.resize(static_cast<std::size_t>(width * height));
    const int half = m.scale / 2, stride = m.width * m.scale;
    for (int y = 0; y < height; ++y)
      for (int c = 0; c < width; ++c)
        rgb[static_cast<std::size_t>(y * width + c)] =
            x[static_cast<std::size_t>((y * m.scale + half) * stride + c * m.scale + half)];
    return true;
  }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
  bool Whole(const Mode& m) const {
    return width == m.width && rgb.size() == static_cast<std::size_t>(m.width * m.height);
  }
};
// The screen once two reads a moment apart agree (at most 20 tries).
Shot Settled(const Mode& m) {
  Shot s;
  for (int i = 0; i < 20; ++i) {
    Shot again;
    if (s.Take(m) && (std::this_thread::sleep_for(200ms), again.Take(m)) && again.rgb == s.rgb) break;
  }
  return s;
}
void SavePPM(const Shot& s, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 " << s.width << " " << s.height << " 255\n";
  for (std::uint32_t c : s.rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

struct Rect {
  int x, y, w, h;
};
// A rectangle of a sheet's window, in logical units of the screen.
constexpr Rect At(ScreenXY origin, Rect r) { return {origin.x + r.x, origin.y + r.y, r.w, r.h}; }
// The pointer to a pixel of the mode, and a click at a rectangle's middle.
void Move(const Mode& m, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = m.left + x * m.scale;
  e.motion.y = m.top + y * m.scale;
  menuscreen::PushEvent(e);
}
void Click(const Mode& m, const Rect& r) {
  const int x = m.Px(r.x + r.w / 2), y = m.Px(r.y + r.h / 2);
  if (m.wide)
    menuscreen::PushWideClick(x, y);
  else
    menuscreen::PushClick(x, y);
}

// The main menu again in the 1024 x 768 mode, asked of the window's thread.
std::atomic<bool> wideMenuAsked{false}, wideMenuDone{false};
bool SessionShotFrame() {
  if (wideMenuAsked && !wideMenuDone && Launch.root != nullptr && Screen != nullptr) {
    SetDisplayMode(*Screen, ScreenMode{1024, 8, -1});
    LaunchSheet(Launch.root, MakeMainMenu);
    wideMenuDone = true;
  }
  return DefaultFrame();
}

// Where the screens lie, in logical units of the screen.
constexpr Rect kMenuHeadToHead{6800, 400 + 1440 * 4, 12000, 1440};
// The connection sheet: the select and back labels, the chosen provider's
// field, the rows of providers.
constexpr Rect kSelect = At(CONNECTIONSHEET_AT, {0, 800, 12800, 800});
constexpr Rect kConnectionBack = At(CONNECTIONSHEET_AT, {0, 1600, 12800, 800});
constexpr Rect kProviderField = At(CONNECTIONSHEET_AT, {480, 3200, 12960, 880});
constexpr Rect kProviderRow(int k) { return At(CONNECTIONSHEET_AT, {480, 4240 + 720 * k, 12400, 720}); }
// The session list: host, join and back, the chosen session's field and the
// first row.
constexpr Rect kHost = At(SESSIONLISTSHEET_AT, {0, 800, 9600, 800});
constexpr Rect kJoin = At(SESSIONLISTSHEET_AT, {0, 1600, 9600, 800});
constexpr Rect kListBack = At(SESSIONLISTSHEET_AT, {0, 2400, 9600, 800});
constexpr Rect kSessionRow0 = At(SESSIONLISTSHEET_AT, {480, 5040, 8000, 720});
// The name pop-up: its title, the typed name and OK.
constexpr Rect kNameTitle = At(PLAYERNAMESHEET_AT, {400, 400, 8000, 1600});
constexpr Rect kNameField = At(PLAYERNAMESHEET_AT, {400, 2160, 8000, 960});
constexpr Rect kNameOk = At(PLAYERNAMESHEET_AT, {10200, 1960, 1680, 1480});
// The session sheet (in the screen's window): a row's name and chat columns
// (rows 680 apart, each 720 high: the boxes are cut to the step so that each
// holds one row's text), the title.
constexpr Rect kRowName(int i) { return {400, 11680 + 680 * i, 5200, 680}; }
constexpr Rect kRowChat(int i) { return {7200, 11680 + 680 * i, 10800, 680}; }
constexpr Rect kSessionTitle{800, 400, 18880, 960};

struct Box {
  int x, y, w, h;
};
Box PxBox(const Mode& m, const Rect& r) { return {m.Px(r.x), m.Px(r.y), m.Px(r.w), m.Px(r.h)}; }
// The box less a margin of `in` pixels on every side.
Box Inset(const Box& b, int in) { return {b.x + in, b.y + in, b.w - 2 * in, b.h - 2 * in}; }
// Pixels of the box, where it lies on the picture drawn at (ox, oy), in
// which the screen is not the picture.
int Differ(const Shot& s, const Picture& p, int ox, int oy, const Box& b) {
  int n = 0;
  for (int y = std::max(b.y, oy); y < std::min(b.y + b.h, oy + p.height); ++y)
    for (int x = std::max(b.x, ox); x < std::min(b.x + b.w, ox + p.width); ++x) n += s.At(x, y) != p.At(x - ox, y - oy);
  return n;
}

// Pixels of the box that show the palette's transparent key (254) where the
// picture does not: a text whose shades ran past the palette's end.
int KeySpecks(const Shot& s, const Picture& p, int ox, int oy, const Box& b) {
  int n = 0;
  for (int y = std::max(b.y, oy); y < std::min(b.y + b.h, oy + p.height); ++y)
    for (int x = std::max(b.x, ox); x < std::min(b.x + b.w, ox + p.width); ++x)
      n += s.At(x, y) == p.Colour(254) && p.IndexAt(x - ox, y - oy) != 254;
  return n;
}

// Text printed in each box over the picture drawn at (ox, oy): more than
// 20 of its pixels differ from the picture, none in the key colour.
void ExpectPrinted(const Shot& s, const Picture& p, int ox, int oy, std::initializer_list<Box> boxes) {
  for (const Box& b : boxes) {
    EXPECT_GT(Differ(s, p, ox, oy, b), 20) << "nothing printed in the box at " << b.x << "," << b.y;
    EXPECT_EQ(KeySpecks(s, p, ox, oy, b), 0) << "the box at " << b.x << "," << b.y << " prints in the key colour";
  }
}

// Pixels of the box in which the screen is neither the picture drawn at the
// origin nor, past the picture's edges, the screen before the sheet came: a
// sheet of the screen's window leaves what lies beyond its picture as it was.
int DifferOver(const Shot& s, const Picture& p, const Shot& before, const Box& b) {
  int n = 0;
  for (int y = b.y; y < std::min(b.y + b.h, s.height); ++y)
    for (int x = b.x; x < std::min(b.x + b.w, s.width); ++x)
      n += s.At(x, y) != (x < p.width && y < p.height ? p.At(x, y) : before.At(x, y));
  return n;
}

// A peer's lines as it prints them ("PEER ..."), read as they come.
struct Peer {
  pid_t pid = -1;
  int in = -1;   // its standard input: closed, it leaves the session
  int out = -1;  // its standard output
  std::string seen;
  int status = -1;  // its wait status once reaped

  fs::path root;  // its home and directories, in the test's build directory

  bool Start(const std::string& session, std::string* why) {
    // Its own home, directories and temporary directory, made afresh beside
    // the test's screens and removed once it is reaped.
    std::string pattern = (fs::current_path() / "sessionshotpeerXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      *why = "cannot make the peer's directory in " + fs::current_path().string();
      return false;
    }
    root = pattern;
    const fs::path dir = root;
    fs::create_directories(dir / "tmp");
    int toPeer[2], fromPeer[2];
    if (pipe2(toPeer, O_CLOEXEC) != 0) {
      *why = "no pipe";
      return false;
    }
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
      close(toPeer[0]);
      close(toPeer[1]);
      *why = "no pipe";
      return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v(*e);
      const std::string name = v.substr(0, v.find('='));
      if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "TMPDIR" || name == kPeerVariable) continue;
      env.push_back(v);
    }
    env.push_back("HOME=" + dir.string());
    for (const char* x : {"XDG_DATA_HOME=data", "XDG_CONFIG_HOME=config", "XDG_CACHE_HOME=cache"}) {
      const std::string s(x);
      const std::string sub = s.substr(s.find('=') + 1);
      fs::create_directories(dir / sub);
      env.push_back(s.substr(0, s.find('=') + 1) + (dir / sub).string());
    }
    env.push_back("TMPDIR=" + (dir / "tmp").string());
    env.push_back(std::string(kPeerVariable) + "=" + session);
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SessionShotPeer.*";
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
    const int r = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(toPeer[0]);
    close(fromPeer[1]);
    in = toPeer[1];
    out = fromPeer[0];
    if (r != 0) {
      pid = -1;
      *why = "cannot start the peer: " + std::string(std::strerror(r));
      return false;
    }
    return true;
  }
  // Waits (at most `limit`) until a line holding `text` has come.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (seen.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 || out < 0) return false;
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 200))) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) {
        close(out);
        out = -1;
        return seen.find(text) != std::string::npos;
      }
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Lets it leave (its input closed), then kills whatever is left after 5 s,
  // and reaps it. Every path of the test comes here.
  void Stop() {
    if (in >= 0) close(in);
    in = -1;
    if (pid > 0) {
      const auto end = Clock::now() + 5s;
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= end) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(20ms);
      }
      pid = -1;
    }
    if (out >= 0) close(out);
    out = -1;
    if (!root.empty()) {
      std::error_code ec;
      fs::remove_all(root, ec);
      root.clear();
    }
  }
  ~Peer() { Stop(); }
};

struct Seen {
  bool menu = false, wideMenu = false, peerJoined = false;
  std::string peerWhy;
  Shot connection, sessions, name, lobby;
};

int Play(const Mode& mode, Seen& seen, Peer& peer) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  wideMenuAsked = false;
  wideMenuDone = false;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    if (mode.wide) {
      wideMenuAsked = true;
      for (int i = 0; i < 50 && !wideMenuDone && !done; ++i) std::this_thread::sleep_for(100ms);
      std::this_thread::sleep_for(1500ms);
      seen.wideMenu = wideMenuDone;
      if (!seen.wideMenu || done) return;
    }
    auto shot = [&](Shot& into, const char* name) {
      // The pointer in the bottom-right corner, off every item: the focus
      // stays where the screen put it.
      Move(mode, mode.width - 14, mode.height - 18);
      std::this_thread::sleep_for(800ms);
      into = Settled(mode);
      SavePPM(into, std::string("sessionshot") + name + mode.suffix + ".ppm");
    };
    Click(mode, kMenuHeadToHead);
    std::this_thread::sleep_for(1500ms);
    shot(seen.connection, "connection");
    // "Loopback" (the first provider), then select.
    Click(mode, kProviderRow(0));
    std::this_thread::sleep_for(500ms);
    Click(mode, kSelect);
    std::this_thread::sleep_for(1500ms);
    shot(seen.sessions, "sessions");
    Click(mode, kHost);
    std::this_thread::sleep_for(1500ms);
    for (const char* c = kHostName; *c != 0; ++c) {
      const bool upper = *c >= 'A' && *c <= 'Z';
      const char lower = static_cast<char>(upper ? *c - 'A' + 'a' : *c);
      menuscreen::PushTypedKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (lower - 'a')),
                               static_cast<SDL_Keycode>(lower), upper);
    }
    std::this_thread::sleep_for(500ms);
    shot(seen.name, "name");
    Click(mode, kNameOk);
    std::this_thread::sleep_for(2000ms);
    // The session is open: the second player joins it.
    if (!peer.Start(kHostName, &seen.peerWhy)) return;
    seen.peerJoined = peer.WaitFor("PEER CHAT", 30s);
    if (!seen.peerJoined) {
      seen.peerWhy = "the peer said: " + peer.seen;
      return;
    }
    std::this_thread::sleep_for(1500ms);
    shot(seen.lobby, "lobby");
  });
}

// The four screens in the mode, each checked where its items lie.
void ShowsTheSheets(const Mode& mode) {
  Picture connection, sessions, name, lobby;
  if (!connection.Load("PREFS", CONNECTIONSHEET_PICTURE) || !sessions.Load(SESSIONLISTSHEET_PICTURE) ||
      !name.Load(PLAYERNAMESHEET_PICTURE) || !lobby.Load("PREFS", SESSIONSHEET_PICTURE))
    GTEST_SKIP() << "the data set has not the pictures of the multiplayer sheets";
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  SetFrameFunction(SessionShotFrame);
  Seen seen;
  Peer peer;
  const int code = Play(mode, seen, peer);
  SetFrameFunction(nullptr);
  os::Stop();
  peer.Stop();
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  if (mode.wide) {
    ASSERT_TRUE(seen.wideMenu) << "the menu never came back at 1024 x 768";
  }
  const std::string suffix = std::string(mode.suffix) + ".ppm)";
  auto px = [&](const Rect& r) { return PxBox(mode, r); };

  const int cx = mode.Px(CONNECTIONSHEET_AT.x), cy = mode.Px(CONNECTIONSHEET_AT.y);
  {
    SCOPED_TRACE("the connection sheet (tests/ui/sessionshotconnection" + suffix);
    const Shot& s = seen.connection;
    ASSERT_TRUE(s.Whole(mode));
    // The picture at the window's corner, where nothing is printed.
    EXPECT_EQ(Differ(s, connection, cx, cy, {cx, cy, 8, 16}), 0) << "the sheet's picture does not show";
    // The labels and both providers, no third row; nothing chosen yet.
    ExpectPrinted(s, connection, cx, cy, {px(kSelect), px(kConnectionBack), px(kProviderRow(0)), px(kProviderRow(1))});
    EXPECT_EQ(Differ(s, connection, cx, cy, px(kProviderRow(2))), 0) << "a third provider row";
    EXPECT_EQ(Differ(s, connection, cx, cy, Inset(px(kProviderField), 2)), 0) << "a provider chosen before any was";
  }
  const int lx = mode.Px(SESSIONLISTSHEET_AT.x), ly = mode.Px(SESSIONLISTSHEET_AT.y);
  {
    SCOPED_TRACE("the session list (tests/ui/sessionshotsessions" + suffix);
    const Shot& s = seen.sessions;
    ASSERT_TRUE(s.Whole(mode));
    EXPECT_EQ(Differ(s, sessions, lx, ly, {lx, ly, 8, 16}), 0) << "the sheet's picture does not show";
    ExpectPrinted(s, sessions, lx, ly, {px(kHost), px(kJoin), px(kListBack)});
    // No session is open yet: the list is empty.
    EXPECT_EQ(Differ(s, sessions, lx, ly, px(kSessionRow0)), 0) << "a session row";
    // The connection sheet stays beneath, with "Loopback" chosen in its field.
    ExpectPrinted(s, connection, cx, cy, {Inset(px(kProviderField), 2)});
  }
  const int nx = mode.Px(PLAYERNAMESHEET_AT.x), ny = mode.Px(PLAYERNAMESHEET_AT.y);
  {
    SCOPED_TRACE("the name pop-up (tests/ui/sessionshotname" + suffix);
    const Shot& s = seen.name;
    ASSERT_TRUE(s.Whole(mode));
    EXPECT_EQ(Differ(s, name, nx, ny, {nx, ny, 8, 12}), 0) << "the pop-up's picture does not show";
    // The title and the typed name.
    ExpectPrinted(s, name, nx, ny, {px(kNameTitle), px(kNameField)});
  }
  ASSERT_TRUE(seen.peerJoined) << seen.peerWhy;
  // It left the session and ended by itself once told to, its own checks met.
  EXPECT_TRUE(WIFEXITED(peer.status) && WEXITSTATUS(peer.status) == 0) << "the peer's wait status " << peer.status;
  {
    SCOPED_TRACE("the session sheet with two players (tests/ui/sessionshotlobby" + suffix);
    const Shot& s = seen.lobby;
    ASSERT_TRUE(s.Whole(mode));
    const Shot& before = seen.name;
    EXPECT_EQ(Differ(s, lobby, 0, 0, {0, 0, 8, 8}), 0) << "the sheet's picture does not show";
    EXPECT_GT(DifferOver(s, lobby, before, px(kSessionTitle)), 20) << "no title";
    // The host's row and the second player's, with his chat line; no third.
    for (int i : {0, 1}) {
      EXPECT_GT(DifferOver(s, lobby, before, px(kRowName(i))), 20) << "no name in row " << i;
      EXPECT_EQ(KeySpecks(s, lobby, 0, 0, px(kRowName(i))), 0) << "the name in row " << i << " specked";
    }
    EXPECT_GT(DifferOver(s, lobby, before, px(kRowChat(1))), 20) << "no chat line in the second row";
    EXPECT_EQ(KeySpecks(s, lobby, 0, 0, px(kRowChat(1))), 0) << "the chat line specked";
    EXPECT_EQ(DifferOver(s, lobby, before, px(kRowName(2))), 0) << "a name in the third row";
    EXPECT_EQ(DifferOver(s, lobby, before, px(kRowChat(0))), 0) << "a chat line in the host's row";
    // Each column's texts, its head's too, stay in the column: nothing is
    // printed on the two pixels where one column meets the next.
    const Box rows = px({0, 10960, 0, kRowName(SESSIONSHEET_ROWS).y - 10960});
    for (int x : {5600, 7200, 18000, 20000, 21600, 23600})
      EXPECT_EQ(DifferOver(s, lobby, before, {mode.Px(x) - 1, rows.y, 2, rows.h}), 0)
          << "a text across the line between columns at " << x;
  }
}

TEST(SessionShot, TheConnectionSessionListNamePopupAndSessionSheetWithTwoPlayers) { ShowsTheSheets(kWide); }

// The same screens in the front end's own mode, where each sheet's picture
// and its items are laid out for one another.
TEST(SessionShot, TheSameSheetsAt640x480) { ShowsTheSheets(kFront); }

// The second player of the test above, run only in the process it starts:
// the game's own session code on the "Loopback" provider (ENet on
// 127.0.0.1, as on the sdl backend) finds the session named in the
// variable, joins it, and pumps its messages until its input closes (a
// minute at most), as the session sheet's per-frame member does.
TEST(SessionShotPeer, JoinsTheSessionAsTheSecondPlayer) {
  const char* wanted = std::getenv(kPeerVariable);
  if (wanted == nullptr) GTEST_SKIP() << "the screenshot test's second player: run by it in a process of its own";
  auto say = [](const std::string& line) {
    std::printf("PEER %s\n", line.c_str());
    std::fflush(stdout);
  };
  auto inputClosed = [] {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return read(0, &c, 1) <= 0;
  };
  // No os backend runs here: the waits give up real time.
  SetSessionIdle([] { std::this_thread::sleep_for(1ms); });
  InitSession(Session);
  SessionNameSlot providers[SESSION_PROVIDER_SLOTS];
  int count = 0;
  bool changed = false;
  EnumerateServiceProviders(Session, providers, count, changed);
  ASSERT_TRUE(SelectServiceProvider(Session, "Loopback"));
  bool found = false;
  SessionNameSlot list[SESSION_LIST_SLOTS] = {};
  for (const auto end = Clock::now() + 20s; !found && Clock::now() < end && !inputClosed();) {
    Session.sessionListRequest = 1;
    EnumerateSessions(Session, list, count, changed);
    for (const SessionNameSlot& slot : list) found = found || std::strcmp(slot, wanted) == 0;
    if (!found) std::this_thread::sleep_for(200ms);
  }
  say(found ? "FOUND" : "NOT FOUND");
  ASSERT_TRUE(found);
  SetJoinConnection(Session);
  const int code = HostOrJoinSession(Session, kPeerName, wanted);
  say("JOINED code=" + std::to_string(code) + " number=" + std::to_string(Session.ownNumber));
  ASSERT_EQ(code, SESSION_OPEN);
  bool chatted = false;
  for (const auto end = Clock::now() + 60s; Clock::now() < end && !inputClosed();) {
    std::uint32_t mask = 0;
    std::int16_t mission = 0;
    std::int32_t limit = 0;
    const int r = PumpSessionMessages(Session, Settings, mask, mission, limit);
    if (r == PUMP_HOST_LEFT || r == PUMP_NOT_ACTIVE) {
      say("HOST LEFT");
      break;
    }
    if (!chatted && Session.announced) {
      SendChatLine(Session, kPeerChat);
      chatted = true;
      say("CHAT");
    }
    std::this_thread::sleep_for(20ms);
  }
  LeaveSession(Session);
  EndSessionLink(Session);
}

}  // namespace
