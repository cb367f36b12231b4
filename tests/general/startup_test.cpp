// The program's start and end as a player meets them, on the real binary:
// the crash question answered by the script, on a terminal or by nobody; no
// display at all; a user directory that cannot be made.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string err;  // standard error (on a terminal: everything the terminal showed)
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Home() { return getenv("HOME"); }
std::string Binary() { return std::string(SKYDUEL_TEST_BIN_DIR) + "/skyduel"; }
std::string Marker() { return std::string(getenv("XDG_DATA_HOME")) + "/skyduel/ZephyrionCRASH"; }
std::string Log() { return Home() + "/access.log"; }

std::string WriteScript(const std::string& text) {
  const std::string path = Home() + "/script.txt";
  std::ofstream(path) << text;
  return path;
}

Outcome Shell(const std::string& cmd) {
  const std::string err = Home() + "/err.txt";
  const int status = std::system((cmd + " 2>" + err).c_str());
  Outcome r;
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.err = Slurp(err);
  return r;
}

// The headless program with standard input not a terminal.
Outcome Headless(const std::string& script, const std::string& env = "") {
  return Shell("cd " + Home() + " && " + env + " timeout 60 " + Binary() + " --headless --script " +
               WriteScript(script) + " -F " + Log() + " </dev/null");
}

// The headless program on a terminal of its own: once it shows `prompt`, `typed` is typed.
Outcome OnTerminal(const std::string& script, const char* prompt, const std::string& typed) {
  const std::string bin = Binary(), path = WriteScript(script), log = Log();
  std::vector<const char*> argv = {bin.c_str(), "--headless", "--script", path.c_str(), "-F", log.c_str(), nullptr};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return {};
  if (pid == 0) {
    execv(bin.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  Outcome r;
  bool answered = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the program closed its terminal
    r.err.append(buffer, static_cast<std::size_t>(n));
    if (!answered && r.err.find(prompt) != std::string::npos) {
      answered = write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
    }
  }
  close(master);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  return r;
}

TEST(StartUp, CrashQuestionIsAnsweredByTheScriptTheTerminalOrTakesNo) {
  const char* question = "has previously terminated incorrectly";
  enum How { Script, Terminal, Nobody };
  struct Case {
    const char* name;
    How how;
    const char* script;
    bool starts;  // Yes: the marker goes and the program starts (its access log is opened)
  } cases[] = {
      {"script yes", Script, "0 msgbox yes\n0 end 1\n", true},
      {"script no", Script, "0 msgbox no\n0 end 1\n", false},
      {"terminal yes", Terminal, "0 end 1\n", true},
      {"nobody", Script, "0 end 1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(fs::path(Marker()).parent_path());
    std::ofstream(Marker()) << "";
    fs::remove(Log());
    const Outcome r = c.how == Terminal ? OnTerminal(c.script, "(y/N)", "y\n") : Headless(c.script);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(question), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(Marker()), !c.starts) << r.err;
    EXPECT_EQ(fs::exists(Log()), c.starts) << r.err;
    // Only nobody at all is told that the default was taken.
    EXPECT_EQ(r.err.find("taking \"No\"") != std::string::npos, c.name == std::string("nobody")) << r.err;
  }
  fs::remove(Marker());
}

TEST(StartUp, WithoutADisplayTheProgramEndsAtOnceAndPointsToHeadless) {
  const Outcome r = Shell("cd " + Home() +
                          " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SKYDUEL_HEADLESS "
                          "ASAN_OPTIONS=detect_leaks=0 timeout 60 " +
                          Binary() + " </dev/null");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("no display was found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless runs without one"), std::string::npos) << r.err;
}

TEST(StartUp, AnUnwritableUserDirectoryIsSaidAndTheSettingsFailureEndsWithStatusOne) {
  // The user's directory lies under a plain file. The player grabs the
  // screen (F12: a notice, no fatal error), closes the notice with a click,
  // then leaves by QUIT: the settings cannot be written, which is said with
  // the file's path and the reason, and the run ends with status 1.
  std::ofstream(Home() + "/plain") << "x";
  const std::string data = Home() + "/plain/data";
  std::ostringstream s;
  s << "0 end 0\n";
  const auto click = [&s](int pass, int x, int y) {
    s << pass << " mouse MOVE " << x << ' ' << y << '\n'
      << pass << " mouse DOWN " << x << ' ' << y << '\n'
      << pass + 1 << " mouse UP " << x << ' ' << y << '\n';
  };
  click(5, 100, 100);  // skips the intro
  s << "40 key DOWN 0x7B 0x58\n41 key UP 0x7B 0x58\n";
  click(50, 300, 280);  // the notice
  click(70, 300, 280);  // QUIT
  const Outcome r = Headless(s.str(), "XDG_DATA_HOME=" + data);
  EXPECT_EQ(r.code, 1) << r.err;
  const std::string said = "cannot make the user data directory " + data + "/skyduel";
  const std::size_t first = r.err.find(said);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << "said more than once: " << r.err;
  EXPECT_EQ(r.err.find("File does not exist"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Settings not saved"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(data + "/skyduel/SAVES/settings.cfg: Not a directory"), std::string::npos) << r.err;
}

}  // namespace
