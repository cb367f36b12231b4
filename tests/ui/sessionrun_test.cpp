// Whole multiplayer sessions between real processes, headless, as players
// meet them: three skyduel --headless runs over UDP on 127.0.0.1 go from the
// main menu's head-to-head button through the connection sheet, the session
// list and the name pop-up into the session sheet (one hosts, two join), chat,
// change the settings and start; the same on a line with loss and jitter; a
// joiner killed in the lobby and the host leaving it. And three runs that
// skyduel-lobby launches, which meet, chat and start, and whose host's leaving
// ends the others with their results printed by the server.
//
// Each run writes its session log (SKYDUEL_SESSION_LOG); the scripts meet
// each other through those logs (waitfile), and the test reads them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "general/commsession.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "ui/sessionlog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Slurp(const fs::path& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A child process in a process group of its own, its output in a file.
// Killed (the whole group: skyduel-lobby's players too) and reaped on every
// path out of the test.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> e = env, a = args;
    std::vector<char*> envp, argv;
    for (std::string& x : e) envp.push_back(x.data());
    envp.push_back(nullptr);
    for (std::string& x : a) argv.push_back(x.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // SIGTERM, then up to `seconds` for it to end by itself (then it is killed).
  // Its exit status, or -1 when it had to be killed.
  int Stop(int seconds) {
    if (pid_ <= 0) return code_;
    kill(pid_, SIGTERM);
    return Wait(seconds);
  }
  // Up to `seconds` for the process to end; its exit status, -1 when it is
  // still running (it is killed then) or ended by a signal.
  int Wait(int seconds) {
    if (pid_ <= 0) return code_;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        kill(-pid_, SIGKILL);  // whatever it left behind in its group
        pid_ = -1;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    return -1;
  }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }

 private:
  pid_t pid_ = -1;
  int code_ = -1;
};

// Until `done` holds, for up to `seconds`.
bool Within(double seconds, const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// ---------------------------------------------------------------------------
// Scripts. Window pixels of the 640 x 480 screen: logical units / 40.

constexpr int Px(int at, int size) { return (at + size / 2) / 40; }
// The main menu: head to head, the fifth button (12000 x 1440 from 6800, 400).
constexpr int kMenuX = Px(6800, 12000), kHeadToHeadY = Px(400 + 4 * 1440, 1440), kScrambleY = Px(400 + 1440, 1440);
// The connection sheet at 11160, 560: its list's second row ("UDP" after
// "Loopback") and the select button.
constexpr int kUdpX = Px(11160 + 480, 12400), kUdpY = Px(560 + 4240 + 720, 720);
constexpr int kSelectX = Px(11160, 12800), kSelectY = Px(560 + 800, 800);
// The session list at 800, 8000: host, join, the first row of the list.
constexpr int kListX = Px(800, 9600), kHostY = Px(8000 + 800, 800), kJoinY = Px(8000 + 1600, 800);
constexpr int kFirstSessionX = Px(800 + 480, 8000), kFirstSessionY = Px(8000 + 5040, 720);
// The name pop-up at 12800, 12000: OK.
constexpr int kOkX = Px(12800 + 10200, 1680), kOkY = Px(12000 + 1960, 1480);
// The session sheet: a row's chat line, start, leave, mission, time limit.
constexpr int kChatX = Px(7200, 10800);
constexpr int ChatY(int number) { return Px(11680 + 680 * (number - 1), 720); }
constexpr int kStartX = Px(21080, 4040), kStartY = Px(400, 3880);
constexpr int kLeaveX = Px(23560, 1640), kLeaveY = Px(9040, 1560);
constexpr int kMissionX = Px(21000, 1760), kMissionY = Px(6760, 1800);
constexpr int kLimitX = Px(23640, 1440), kLimitY = Px(7000, 1440);

// A script built line by line; `at` is the idle pass of the next line.
struct Script {
  std::ostringstream text;
  int at = 0;
  Script() { text << "0 end 0\n"; }
  Script& Gap(int passes) {
    at += passes;
    return *this;
  }
  Script& Click(int x, int y) {
    text << at << " mouse MOVE " << x << ' ' << y << '\n'
         << at << " mouse DOWN " << x << ' ' << y << '\n'
         << at + 1 << " mouse UP " << x << ' ' << y << '\n';
    return Gap(20);
  }
  Script& Key(int vk, int scan) {
    text << at << " key DOWN " << vk << ' ' << scan << '\n' << at + 1 << " key UP " << vk << ' ' << scan << '\n';
    return Gap(4);
  }
  // Lower-case letters.
  Script& Type(const std::string& word) {
    static const int kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                  0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (char c : word) Key(c - 'a' + 'A', kScan[c - 'a']);
    return Gap(10);
  }
  Script& Enter() { return Key(0x0D, 0x1C).Gap(10); }
  Script& WaitFile(const fs::path& file, const std::string& what) {
    text << at << " waitfile " << file.string() << ' ' << what << '\n';
    return Gap(10);
  }
  Script& Pause(int ms) {
    text << at << " pause " << ms << '\n';
    return Gap(10);
  }
  // The intro skipped, head to head, UDP selected.
  Script& ToSessionList() {
    return Click(100, 100)
        .Gap(40)
        .Click(kMenuX, kHeadToHeadY)
        .Gap(20)
        .Click(kUdpX, kUdpY)
        .Click(kSelectX, kSelectY)
        .Gap(20);
  }
  Script& Name(const std::string& name) { return Gap(20).Type(name).Click(kOkX, kOkY).Gap(20); }
  // The own chat line of player `number` typed and sent (the click that
  // takes the field sends its empty line first).
  Script& Chat(int number, const std::string& line) { return Click(kChatX, ChatY(number)).Type(line).Enter(); }
};

// ---------------------------------------------------------------------------
// The machines.

std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0 || v.rfind("SKYDUEL_", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("SKYDUEL_HEADLESS=1");
  return env;
}

// A machine's own home, its directories and its files, inside the test's.
struct Home {
  fs::path dir;
  explicit Home(const fs::path& d) : dir(d) {
    fs::remove_all(dir);
    for (const char* sub : {"data", "config", "cache", "run"}) fs::create_directories(dir / sub);
    fs::permissions(dir / "run", fs::perms::owner_all);
  }
  fs::path Log() const { return dir / "session.log"; }
  fs::path ScriptFile() const { return dir / "script.txt"; }
  std::string LogText() const { return Slurp(Log()); }
  bool Holds(const std::string& what) const { return LogText().find(what) != std::string::npos; }
  std::vector<std::string> Environment() const {
    return {"HOME=" + dir.string(),
            "XDG_DATA_HOME=" + (dir / "data").string(),
            "XDG_CONFIG_HOME=" + (dir / "config").string(),
            "XDG_CACHE_HOME=" + (dir / "cache").string(),
            "XDG_RUNTIME_DIR=" + (dir / "run").string(),
            "SKYDUEL_SESSION_LOG=" + Log().string()};
  }
  // The log's last line that starts so ("" when none).
  std::string Last(const std::string& start) const {
    std::istringstream in(LogText());
    std::string line, found;
    while (std::getline(in, line))
      if (line.rfind(start, 0) == 0) found = line;
    return found;
  }
  std::string Tail() const { return "\n" + dir.string() + ":\n" + LogText() + Slurp(dir / "out.txt"); }
  // How often the file manager's access log shows the main menu's picture read.
  bool Read(const std::string& file) const { return Slurp(dir / "access.log").find(file) != std::string::npos; }
};

const std::string kSkyduel = std::string(SKYDUEL_TEST_BIN_DIR) + "/skyduel";
const std::string kLobby = std::string(SKYDUEL_TEST_BIN_DIR) + "/tools/lobby/skyduel-lobby";

std::unique_ptr<Child> Run(const Home& home, const Script& script, const std::string& faults) {
  std::ofstream(home.ScriptFile()) << script.text.str();
  std::vector<std::string> env = BaseEnvironment();
  for (const std::string& e : home.Environment()) env.push_back(e);
  env.push_back("SKYDUEL_SESSION_HOSTS=127.0.0.1");
  if (!faults.empty()) env.push_back("SKYDUEL_NETFAULTS=" + faults);
  return std::make_unique<Child>(
      std::vector<std::string>{kSkyduel, "--headless", "--script", home.ScriptFile().string(), "-F",
                               (home.dir / "access.log").string()},
      env, home.dir / "out.txt");
}

fs::path TestDir(const std::string& name) { return fs::path(std::getenv("HOME")) / name; }

// Three machines in the session sheet by the connection sheets: the host
// "ann" (1), then "bob" (2) and "cat" (3), each joining once the one before
// is in. The scripts go on with `host`, `bob` and `cat` after that.
struct Three {
  Home ann, bob, cat;
  Script a, b, c;
  explicit Three(const fs::path& dir) : ann(dir / "ann"), bob(dir / "bob"), cat(dir / "cat") {
    a.ToSessionList().Click(kListX, kHostY).Name("ann");
    // A join with no session chosen lists the sessions heard of (the first
    // press asks, the later ones find the answers, on a bad line too); the
    // first row is chosen.
    auto join = [](Script& s, const Home& after, const std::string& name) {
      s.ToSessionList().WaitFile(after.Log(), "open ").Click(kListX, kJoinY);
      for (int k = 0; k < 2; ++k) s.Pause(400).Click(kListX, kJoinY);
      s.Pause(300).Click(kFirstSessionX, kFirstSessionY).Click(kListX, kJoinY).Name(name);
    };
    join(b, ann, "bob");
    join(c, bob, "cat");
  }
  std::unique_ptr<Child> pa, pb, pc;
  void Start(const std::string& faults) {
    pa = Run(ann, a, faults);
    pb = Run(bob, b, faults);
    pc = Run(cat, c, faults);
    ASSERT_TRUE(pa->Started() && pb->Started() && pc->Started());
  }
  std::string Tails() const { return ann.Tail() + bob.Tail() + cat.Tail(); }
};

// Meet, chat, the host changes the mission and the time limit, the host
// starts: every machine ends the start with 0, the same ordered ids and the
// same set-ups.
void MeetChatSetAndStart(const std::string& name, const std::string& faults) {
  Three t(TestDir(name));
  const std::string all3 = "3:cat:";
  t.a.WaitFile(t.ann.Log(), all3).Chat(1, "hello");
  t.a.Click(kMissionX, kMissionY).Click(kLimitX, kLimitY);
  t.b.WaitFile(t.bob.Log(), all3).Chat(2, "hi");
  t.c.WaitFile(t.cat.Log(), all3).Chat(3, "yo");
  // Start once everybody has heard everything.
  for (const Home* h : {&t.bob, &t.cat}) {
    t.a.WaitFile(h->Log(), "chat 1 hello").WaitFile(h->Log(), "settings mission=1 limit=1");
  }
  t.a.WaitFile(t.ann.Log(), "chat 2 hi").WaitFile(t.ann.Log(), "chat 3 yo").WaitFile(t.bob.Log(), "chat 3 yo");
  t.a.WaitFile(t.cat.Log(), "chat 2 hi").Click(kStartX, kStartY);
  ASSERT_NO_FATAL_FAILURE(t.Start(faults));

  const bool started = Within(
      60, [&] { return t.ann.Holds("start code=") && t.bob.Holds("start code=") && t.cat.Holds("start code="); });
  ASSERT_TRUE(started) << t.Tails();
  const std::string line = t.ann.Last("start ");
  EXPECT_EQ(line.rfind("start code=0 ids=", 0), 0u) << t.Tails();
  EXPECT_EQ(t.bob.Last("start "), line) << t.Tails();
  EXPECT_EQ(t.cat.Last("start "), line) << t.Tails();
  // Three ids, the players' own: the table's as every machine saw it.
  const std::string players = t.ann.Last("players ");
  EXPECT_EQ(t.bob.Last("players "), players) << t.Tails();
  EXPECT_EQ(t.cat.Last("players "), players) << t.Tails();
  EXPECT_NE(players.find("1:ann:"), std::string::npos) << players;
  EXPECT_NE(players.find("2:bob:"), std::string::npos) << players;
  EXPECT_NE(players.find("3:cat:"), std::string::npos) << players;
  const std::size_t ids = line.find("ids=");
  ASSERT_NE(ids, std::string::npos);
  const std::string list = line.substr(ids + 4, line.find(' ', ids) - ids - 4);
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 2) << line;
  // The settings the host chose are everybody's.
  for (const Home* h : {&t.ann, &t.bob, &t.cat}) EXPECT_EQ(h->Last("settings "), "settings mission=1 limit=1");
}

TEST(SessionRun, ThreeProcessesMeetChatChangeTheSettingsAndStartTogether) { MeetChatSetAndStart("clean", ""); }

TEST(SessionRun, TheSameOnALineWithLossAndJitter) { MeetChatSetAndStart("faulty", "loss=10 jitter=80 seed=7"); }

// A joiner killed outright in the lobby is gone from the others within 10 s;
// then the host leaves, and the one left goes back to the main menu.
TEST(SessionRun, AKilledJoinerIsGoneWithinTenSecondsAndTheHostsLeavingEndsTheLobby) {
  Three t(TestDir("leaving"));
  const std::string all3 = "3:cat:";
  t.a.WaitFile(t.ann.Log(), all3).WaitFile(t.ann.Log(), "left number=3").WaitFile(t.bob.Log(), "left number=3");
  t.a.Click(kLeaveX, kLeaveY);
  // Back at the main menu, bob's Scramble! opens the quick flight screen.
  t.b.WaitFile(t.bob.Log(), "hostleft").Gap(100).Click(kMenuX, kScrambleY);
  ASSERT_NO_FATAL_FAILURE(t.Start(""));

  // Everybody's table has all three.
  ASSERT_TRUE(Within(40, [&] { return t.ann.Holds(all3) && t.bob.Holds(all3) && t.cat.Holds("players 1:ann:"); }))
      << t.Tails();
  t.pc->Kill();
  const auto killed = Clock::now();
  ASSERT_TRUE(Within(10, [&] { return t.ann.Holds("left number=3") && t.bob.Holds("left number=3"); })) << t.Tails();
  EXPECT_LE(Clock::now() - killed, std::chrono::seconds(10));
  EXPECT_EQ(t.bob.Last("players "), t.ann.Last("players ")) << t.Tails();
  EXPECT_EQ(t.bob.Last("players ").find("cat"), std::string::npos) << t.Tails();
  EXPECT_FALSE(t.bob.Read("FRONT\\QUICK.LBM"));

  // The host's leave: bob hears it and goes back to the main menu (its
  // picture is read again); both runs go on there.
  ASSERT_TRUE(Within(15, [&] { return t.bob.Holds("hostleft"); })) << t.Tails();
  EXPECT_TRUE(Within(10, [&] { return t.bob.Read("FRONT\\QUICK.LBM"); })) << Slurp(t.bob.dir / "access.log");
  EXPECT_TRUE(t.pa->Running()) << t.Tails();
  EXPECT_TRUE(t.pb->Running()) << t.Tails();
}

// ---------------------------------------------------------------------------
// The pieces the runs stand on: the session log's lines, and the script's
// real-time lines.

// Only changes make lines, and a peer's name or chat line stays one word of
// printable text however it is made, so it cannot forge a line.
TEST(SessionLog, LinesTellWhatChangedAndAPeersTextStaysOneWord) {
  const fs::path file = TestDir("session.log");
  SetSessionLogFileForTests(file.c_str());
  CommsSession s;
  for (SessionPlayer& p : s.players) ClearSessionPlayer(p);
  s.host = 1;
  s.ownNumber = 1;
  s.ownId = 5;
  s.idTable[0] = 5;
  s.rowIds[1] = 6;
  std::strcpy(s.players[0].name, "ann");
  std::strcpy(s.players[1].name, "b b\nplayers 9:x:9");
  SessionLogOpened(s, false);
  SessionLogTable(s);
  SessionLogTable(s);
  std::strcpy(s.players[1].chat, "hi:there|\\");
  std::strcpy(s.players[0].chat, "typing");  // the own line is logged as it is sent
  SessionLogTable(s);
  SessionLogChat(s, "sent");
  SessionLogSettings(s, 1, 2);
  SessionLogSettings(s, 1, 2);
  SessionLogResult(s, "ann 1 2 3\nb\tb 0 0 0\n");
  s.orderedIdCount = 2;
  s.orderedIds[0] = 5;
  s.orderedIds[1] = 6;
  SessionLogStart(s, 0);
  const std::uint32_t before = SessionLogSetups(s, 2);
  s.players[1].setup[5] ^= 1;
  EXPECT_NE(SessionLogSetups(s, 2), before);
  SetSessionLogFileForTests(nullptr);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", before);
  EXPECT_EQ(Slurp(file), std::string("open host number=1 id=5\n"
                                     "players 1:ann:5 2:b\\x20b\\x0Aplayers\\x209\\x3Ax\\x3A9:6\n"
                                     "chat 2 hi\\x3Athere\\x7C\\x5C\n"
                                     "chat 1 sent\n"
                                     "settings mission=1 limit=2\n"
                                     "result ann\\x201\\x202\\x203|b\\x09b\\x200\\x200\\x200\n"
                                     "start code=0 ids=5,6 setups=") +
                             hex + "\n");
}

// pause and waitfile: their limits, and a waitfile holds the lines after it
// until its text is in the file.
TEST(SessionRunScript, AWaitfileLineHoldsTheScriptUntilTheFileHoldsItsText) {
  os::Options options;
  options.headless = true;
  std::string why;
  ASSERT_TRUE(os::Start(options, &why)) << why;
  os::headless::Reset();
  const fs::path dir = TestDir("script");
  fs::create_directories(dir);
  auto write = [&](const std::string& text) {
    std::ofstream(dir / "s.txt") << text;
    return (dir / "s.txt").string();
  };
  for (const char* bad : {"1 pause 10001\n", "1 pause\n", "1 waitfile /nowhere\n", "1 waitfile\n"})
    EXPECT_FALSE(os::headless::LoadScript(write(bad), &why)) << bad;
  const fs::path flag = dir / "flag.txt";
  ASSERT_TRUE(
      os::headless::LoadScript(write("1 pause 0\n2 waitfile " + flag.string() + " go on\n3 msgbox yes\n"), &why))
      << why;
  constexpr os::UINT kYesNo = os::MB_YESNO | os::MB_DEFBUTTON2;
  auto idle = [](int passes) {
    os::MSG m;
    for (int i = 0; i < passes; ++i) os::PeekMessage(&m, os::PM_REMOVE);
  };
  idle(50);
  std::ofstream(flag) << "not yet";
  idle(20);
  EXPECT_EQ(os::MessageBox(nullptr, "q", "c", kYesNo), os::IDNO);  // no answer queued yet
  std::ofstream(flag) << "go on";
  const std::uint64_t written = os::headless::IdlePasses();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  idle(5);
  EXPECT_EQ(os::MessageBox(nullptr, "q", "c", kYesNo), os::IDYES);
  EXPECT_GT(os::headless::IdlePasses(), written);
  os::Stop();
  os::headless::Reset();
}

// ---------------------------------------------------------------------------
// The lobby path: skyduel-lobby launches the three, seat 1 ("ann") hosting. A
// wrapper gives each seat its own home, log and script.

struct Lobby {
  fs::path dir;
  Home seats[3];
  Script scripts[3];
  std::unique_ptr<Child> server;
  explicit Lobby(const fs::path& d) : dir(d), seats{Home(d / "seat1"), Home(d / "seat2"), Home(d / "seat3")} {
    // Everybody waits for the meeting, skips the intro and is in the sheet.
    for (int k = 0; k < 3; ++k) scripts[k].WaitFile(seats[k].Log(), "meet ").Click(100, 100).Gap(60);
    scripts[0].Chat(1, "hello");
    // The others' own rows are 2 and 3 in the order of their lobby ids: each
    // clicks both chat lines, and only its own takes the typing.
    const char* lines[] = {"hi", "yo"};
    for (int k = 1; k < 3; ++k) scripts[k].Click(kChatX, ChatY(2)).Click(kChatX, ChatY(3)).Type(lines[k - 1]).Enter();
    // The host goes on once both have spoken.
    scripts[0].WaitFile(seats[0].Log(), " hi").WaitFile(seats[0].Log(), " yo");
  }
  fs::path Output() const { return dir / "lobby.txt"; }
  std::string ServerText() const { return Slurp(Output()); }
  void Start() {
    for (int k = 0; k < 3; ++k) std::ofstream(seats[k].ScriptFile()) << scripts[k].text.str();
    const fs::path wrapper = dir / "seat.sh";
    {
      std::ofstream w(wrapper);
      w << "#!/bin/sh\n"
        << "seat=\"" << dir.string() << "/seat$SKYDUEL_LOBBY_SEAT\"\n"
        << "export HOME=\"$seat\" XDG_DATA_HOME=\"$seat/data\" XDG_CONFIG_HOME=\"$seat/config\" "
        << "XDG_CACHE_HOME=\"$seat/cache\" XDG_RUNTIME_DIR=\"$seat/run\" SKYDUEL_SESSION_LOG=\"$seat/session.log\"\n"
        << "exec \"" << kSkyduel << "\" --script \"$seat/script.txt\" \"$@\" >\"$seat/out.txt\" 2>&1\n";
    }
    fs::permissions(wrapper, fs::perms::owner_all);
    server = std::make_unique<Child>(
        std::vector<std::string>{kLobby, "--port", "0", "--players", "3", "--launch", wrapper.string(), "--names",
                                 "ann,bob,cat", "--", "--headless"},
        BaseEnvironment(), Output());
    ASSERT_TRUE(server->Started());
  }
  std::string Tails() const {
    return seats[0].Tail() + seats[1].Tail() + seats[2].Tail() + "\nserver:\n" + ServerText();
  }
};

// The three meet, chat and start: the same ordered ids and set-ups everywhere.
TEST(SessionRun, ThreeLobbyLaunchedRunsMeetChatAndStartTogether) {
  Lobby l(TestDir("lobbystart"));
  for (int k = 1; k < 3; ++k) l.scripts[0].WaitFile(l.seats[k].Log(), "chat 1 hello");
  l.scripts[0].Click(kStartX, kStartY);
  ASSERT_NO_FATAL_FAILURE(l.Start());
  const bool started = Within(60, [&] {
    return l.seats[0].Holds("start code=") && l.seats[1].Holds("start code=") && l.seats[2].Holds("start code=");
  });
  ASSERT_TRUE(started) << l.Tails();
  const std::string line = l.seats[0].Last("start ");
  EXPECT_EQ(line.rfind("start code=0 ids=", 0), 0u) << l.Tails();
  EXPECT_EQ(l.seats[1].Last("start "), line) << l.Tails();
  EXPECT_EQ(l.seats[2].Last("start "), line) << l.Tails();
  // One numbering everywhere: the host first, the others by their lobby ids.
  const std::string players = l.seats[0].Last("players ");
  EXPECT_EQ(players.rfind("players 1:ann:", 0), 0u) << players;
  EXPECT_EQ(l.seats[1].Last("players "), players) << l.Tails();
  EXPECT_EQ(l.seats[2].Last("players "), players) << l.Tails();
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(l.seats[k].Holds("meet number=")) << l.Tails();
  // The flight that follows is not shared yet: the server ends the three.
  l.server->Stop(10);
}

// The host leaves the lobby: the others end, each reporting its result,
// which the server prints; then the server ends by itself.
TEST(SessionRun, TheLobbyHostsLeavingEndsTheOthersWithTheirResults) {
  Lobby l(TestDir("lobbyleave"));
  l.scripts[0].Click(kLeaveX, kLeaveY);
  ASSERT_NO_FATAL_FAILURE(l.Start());
  ASSERT_TRUE(Within(60, [&] { return l.seats[1].Holds("hostleft") && l.seats[2].Holds("hostleft"); })) << l.Tails();
  const int code = l.server->Wait(30);
  EXPECT_EQ(code, 0) << l.Tails();
  const std::string out = l.ServerText();
  EXPECT_NE(out.find("result player 2 "), std::string::npos) << l.Tails();
  EXPECT_NE(out.find("result player 3 "), std::string::npos) << l.Tails();
  for (int k = 1; k < 3; ++k) {
    const std::string result = l.seats[k].Last("result ");
    EXPECT_NE(result.find("ann"), std::string::npos) << l.Tails();
  }
}

}  // namespace
