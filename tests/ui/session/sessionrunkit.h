// The pieces of the tests that run whole skyduel --headless processes against
// each other: the child processes, their homes and scripts, the screen
// coordinates of the multiplayer sheets, the way a machine hosts or joins a
// session over UDP, and skyduel-lobby launching the players.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace runkit {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline std::string Slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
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
  pid_t Pid() const { return pid_; }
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
inline bool Within(double seconds, const std::function<bool()>& done) {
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
  Script& Line(const std::string& command) {
    text << at << ' ' << command << '\n';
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
  // A key held from `from` passes after `at` for `passes` passes; `at` stays.
  Script& Hold(int vk, int scan, int from, int passes) {
    text << at + from << " key DOWN " << vk << ' ' << scan << '\n'
         << at + from + passes << " key UP " << vk << ' ' << scan << '\n';
    return *this;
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
  std::string Text() const { return text.str(); }
};

// ---------------------------------------------------------------------------
// The machines.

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
  fs::path AccessLog() const { return dir / "access.log"; }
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
  // Whether the file manager's access log shows the file read.
  bool Read(const std::string& file) const { return Slurp(AccessLog()).find(file) != std::string::npos; }
};

inline std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0 || v.rfind("SKYDUEL_", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("SKYDUEL_HEADLESS=1");
  return env;
}

inline const std::string kSkyduel = std::string(SKYDUEL_TEST_BIN_DIR) + "/skyduel";
inline const std::string kLobby = std::string(SKYDUEL_TEST_BIN_DIR) + "/tools/lobby/skyduel-lobby";

// A machine started on its script over UDP on 127.0.0.1, with its fault plan
// ("" none) and `extra` environment entries.
// `extra`: more environment; `options`: game options after the platform's.
inline std::unique_ptr<Child> Run(const Home& home, const Script& script, const std::string& faults,
                                  const std::vector<std::string>& extra = {},
                                  const std::vector<std::string>& options = {}) {
  std::ofstream(home.ScriptFile()) << script.Text();
  std::vector<std::string> env = BaseEnvironment();
  for (const std::string& e : home.Environment()) env.push_back(e);
  env.push_back("SKYDUEL_SESSION_HOSTS=127.0.0.1");
  if (!faults.empty()) env.push_back("SKYDUEL_NETFAULTS=" + faults);
  for (const std::string& e : extra) env.push_back(e);
  std::vector<std::string> args{kSkyduel, "--headless", "--script", home.ScriptFile().string()};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("-F");
  args.push_back(home.AccessLog().string());
  return std::make_unique<Child>(args, env, home.dir / "out.txt");
}

inline fs::path TestDir(const std::string& name) { return fs::path(std::getenv("HOME")) / name; }

// The players' names, the host's first; lower-case letters (Script::Type).
inline const char* const kNames[8] = {"ann", "bob", "cat", "dan", "eve", "fay", "gus", "hal"};

// The host's way into the session sheet through the connection sheets.
inline Script& HostSession(Script& s, const std::string& name) {
  return s.ToSessionList().Click(kListX, kHostY).Name(name);
}

// A joiner's, once the machine before it (`after`) is in: a join with no
// session chosen lists the sessions heard of (the first press asks, the
// `asks` later ones find the answers, on a bad line too); the first row is
// chosen.
inline Script& JoinSession(Script& s, const Home& after, const std::string& name, int asks = 2) {
  s.ToSessionList().WaitFile(after.Log(), "open ").Click(kListX, kJoinY);
  for (int k = 0; k < asks; ++k) s.Pause(400).Click(kListX, kJoinY);
  return s.Pause(300).Click(kFirstSessionX, kFirstSessionY).Click(kListX, kJoinY).Name(name);
}

// ---------------------------------------------------------------------------
// The lobby path: skyduel-lobby launches the players, seat 1 hosting. A
// wrapper gives each seat its own home, log, script and environment (the
// seat's env.sh: its home's, then its entries of `extra`).

struct Lobby {
  fs::path dir;
  std::vector<Home> seats;
  std::vector<Script> scripts;
  std::vector<std::vector<std::string>> extra;
  std::vector<std::string> gameOptions;  // every seat's, after the platform's
  std::vector<std::string> serverExtra;  // the server's environment entries beyond the base
  std::unique_ptr<Child> server;
  Lobby(const fs::path& d, int count) : dir(d) {
    for (int k = 0; k < count; ++k) seats.emplace_back(d / ("seat" + std::to_string(k + 1)));
    scripts.resize(seats.size());
    extra.resize(seats.size());
    // Everybody waits for the meeting, skips the intro and is in the sheet.
    for (int k = 0; k < count; ++k) scripts[k].WaitFile(seats[k].Log(), "meet ").Click(100, 100).Gap(60);
  }
  int Count() const { return static_cast<int>(seats.size()); }
  fs::path Output() const { return dir / "lobby.txt"; }
  std::string ServerText() const { return Slurp(Output()); }
  // A value inside single quotes for the shell.
  static std::string Quoted(const std::string& v) {
    std::string q = "'";
    for (char c : v) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }
  void Start() {
    std::string names;
    for (int k = 0; k < Count(); ++k) {
      std::ofstream(seats[k].ScriptFile()) << scripts[k].Text();
      std::ofstream env(seats[k].dir / "env.sh");
      std::vector<std::string> vars = seats[k].Environment();
      vars.insert(vars.end(), extra[k].begin(), extra[k].end());
      for (const std::string& v : vars) {
        const std::size_t eq = v.find('=');
        env << "export " << v.substr(0, eq) << '=' << Quoted(v.substr(eq + 1)) << '\n';
      }
      names += (k > 0 ? "," : "") + std::string(kNames[k]);
    }
    const fs::path wrapper = dir / "seat.sh";
    {
      std::ofstream w(wrapper);
      w << "#!/bin/sh\n"
        << "seat=\"" << dir.string() << "/seat$SKYDUEL_LOBBY_SEAT\"\n"
        << ". \"$seat/env.sh\"\n"
        // -F takes the rest of the game's line: it comes last.
        << "exec \"" << kSkyduel << "\" --script \"$seat/script.txt\" \"$@\" -F \"$seat/access.log\" "
        << ">\"$seat/out.txt\" 2>&1\n";
    }
    fs::permissions(wrapper, fs::perms::owner_all);
    std::vector<std::string> words{kLobby,      "--port",         "0",       "--players", std::to_string(Count()),
                                   "--launch",  wrapper.string(), "--names", names,       "--",
                                   "--headless"};
    words.insert(words.end(), gameOptions.begin(), gameOptions.end());
    std::vector<std::string> env = BaseEnvironment();
    env.insert(env.end(), serverExtra.begin(), serverExtra.end());
    server = std::make_unique<Child>(words, env, Output());
    ASSERT_TRUE(server->Started());
  }
  std::string Tails() const {
    std::string all;
    for (const Home& h : seats) all += h.Tail();
    return all + "\nserver:\n" + ServerText();
  }
};

}  // namespace runkit
