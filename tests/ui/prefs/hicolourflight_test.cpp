// A 16-bit flight as a player reaches it, headless: from the main menu the
// preferences, the display panel, its mode field, the 3-D driver, the
// 640 x 480 16-bit mode, the confirmation's Accept and the panel's Accept;
// then Scramble! into a mission and a grab of the flight (a 16-bit window's
// grab: TGA), drawn by the software 3-D device, by one thread and by its pool.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ui/headlessrun.h"
#include "ui/iffgrab.h"

extern char** environ;

namespace {

using namespace headlessrun;

// Window pixels of the 640 x 480 modes (1/40 of the logical units).
constexpr int kMenuX = 300, kMenuPrefsY = 28, kScrambleY = 64, kQuitY = 280;
// The middle of a rectangle in logical units, as a click.
std::string ClickAt(int pass, int x, int y, int w, int h) { return Click(pass, (x + w / 2) / 40, (y + h / 2) / 40); }

// The preferences dialog's display button and close; the display panel at
// 18400,2560 with its mode field and Accept; the driver dialog at 12000,2560
// with the primary driver's 3-D row second (y 2400); the resolution dialog
// at 18400,2560, whose first row (y 400) is the primary driver's first 16-bit
// mode, 640 x 480; the confirmation in the panel's window, Accept at 0,7200.
std::string ChooseSixteenBits(int pass) {
  return Click(pass, kMenuX, kMenuPrefsY) + ClickAt(pass + 60, 22680, 3480, 2760, 1200) +
         ClickAt(pass + 120, 18400 + 400, 2560 + 1200, 5600, 720) +
         ClickAt(pass + 180, 12000, 2560 + 2400, 12800, 800) + ClickAt(pass + 240, 18400, 2560 + 400, 6400, 720) +
         ClickAt(pass + 280, 18400, 2560 + 7200, 3200, 1600) + ClickAt(pass + 340, 18400, 2560 + 7200, 3200, 800) +
         ClickAt(pass + 400, 23920, 8760, 1000, 1440);
}

constexpr int kF4 = 0x73, kF4Scan = 0x3E, kF12 = 0x7B, kF12Scan = 0x58, kEsc = 0x1B, kEscScan = 0x01;

// From the menu: Scramble!, the first aircraft, the first mission (First
// Flight, at the aerodrome); the chase view, a grab, the exit key, the
// screens after the flight and QUIT.
std::string FlyAndGrab(int pass) {
  return Click(pass, kMenuX, kScrambleY) + Click(pass + 60, 300, 118) + Click(pass + 120, 400, 168) +
         Key(pass + 180, kF4, kF4Scan) + Key(pass + 200, kF12, kF12Scan) + Key(pass + 280, kEsc, kEscScan) +
         ContinueAfterFlight(pass + 380) + Click(pass + 500, kMenuX, kQuitY);
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

using Grab = iffgrab::TgaGrab;

// Of the pixels of rows [top, bottom), every second one each way: the share
// whose colour is led by one channel (0 blue, 1 green, 2 red).
double Share(const Grab& g, int top, int bottom, int channel) {
  int n = 0, led = 0;
  for (int y = top; y < bottom; y += 2)
    for (int x = 0; x < g.width; x += 2) {
      const std::uint8_t* p = g.At(x, y);
      ++n;
      led += p[channel] > p[(channel + 1) % 3] && p[channel] > p[(channel + 2) % 3];
    }
  return n == 0 ? 0 : static_cast<double>(led) / n;
}

std::string Trail(const Outcome& r) { return r.Trail({"FRONT", "PREFS", ".bf", "GRABS"}); }

TEST(HiColourFlight, TheDisplayPanelsModeFliesDrawnByTheThreeDDevice) {
  fs::remove_all(UserDir());
  const Outcome r = Skyduel("0 end 0\n" + Click(5, 100, 100) + ChooseSixteenBits(60) + FlyAndGrab(520), "", 120);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);

  // The mode chosen on the panel is the one in the settings file: -640
  // (a mode of the list), 16 bits, the primary driver.
  const std::vector<std::uint8_t> settings = Bytes(SettingsFile());
  ASSERT_GE(settings.size(), 27u + 71u);
  EXPECT_EQ(settings[27 + 65] | settings[27 + 66] << 8, 0x10000 - 640);
  EXPECT_EQ(settings[27 + 67] | settings[27 + 68] << 8, 16);
  EXPECT_EQ(settings[27 + 69] | settings[27 + 70] << 8, 0xFFFF);

  // The flight's grab is a 16-bit window's: the view under one bar row.
  ASSERT_LT(r.IndexOf(".bf"), r.reads.size()) << "no mission started:" << Trail(r);
  Grab g;
  ASSERT_TRUE(g.Read(Bytes(UserDir() + "/GRABS/GRAB00.TGA"))) << "no 16-bit grab of the flight:" << Trail(r);
  EXPECT_EQ(g.width, 640);
  ASSERT_EQ(g.height, 460);

  // A device that drew nothing leaves one flat colour.
  std::map<std::uint32_t, int> colours;
  for (std::size_t i = 0; i + 2 < g.bgr.size(); i += 3)
    ++colours[static_cast<std::uint32_t>(g.bgr[i] | g.bgr[i + 1] << 8 | g.bgr[i + 2] << 16)];
  int most = 0;
  for (const auto& [c, n] : colours) most = std::max(most, n);
  EXPECT_GT(colours.size(), 32u);
  EXPECT_LT(most, g.width * g.height / 2);

  // From behind the aircraft on the aerodrome: sky above, and below the
  // grass of the fields' ramp, green as the 8-bit landscape draws it.
  EXPECT_GT(Share(g, 0, 40, 0), 0.9) << "the top of the view is not sky";
  EXPECT_GT(Share(g, 3 * g.height / 4, g.height, 1), 0.9) << "the ground is not green";
}

// A run of the program as Skyduel runs it, with the raster thread count
// given, that also counts the threads of the process every 10 ms: the most
// it had.
struct SampledRun {
  int code = -1;
  int mostThreads = 0;
};
SampledRun RunCountingThreads(const std::string& script, const std::string& threads) {
  const std::string home = Home();
  std::ofstream(home + "/script.txt") << script;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "SKYDUEL_RASTER_THREADS=", 23) != 0) env.emplace_back(*e);
  if (!threads.empty()) env.push_back("SKYDUEL_RASTER_THREADS=" + threads);
  std::vector<std::string> args = {std::string(SKYDUEL_TEST_BIN_DIR) + "/skyduel", "--headless", "--script",
                                   home + "/script.txt"};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (home + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  SampledRun r;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return r;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return r;
    }
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return r;
    }
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it(tasks, ec), last; !ec && it != last; it.increment(ec)) ++n;
    r.mostThreads = std::max(r.mostThreads, n);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// In the air (Follow the Leader, the stick left in the middle) the ground
// fills batches large enough for the pool: its workers start in the running
// flight (none with one thread), and its bands meet without seams, the grab
// the same as one thread's.
TEST(HiColourFlight, ThePoolsWorkersDrawTheFlightAsOneThreadDoes) {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 2) GTEST_SKIP() << "one core: the pool has no workers";
  const std::string script = "0 end 0\n" + Click(5, 100, 100) + ChooseSixteenBits(60) + Click(520, kMenuX, kScrambleY) +
                             Click(580, 300, 118) + Click(640, 400, 204) + "650 mouse MOVE 320 240\n" +
                             Key(900, kF12, kF12Scan) + Key(1000, kEsc, kEscScan) + ContinueAfterFlight(1100) +
                             Click(1220, kMenuX, kQuitY);
  std::vector<std::vector<std::uint8_t>> grabs;
  std::vector<int> threads;
  for (const char* count : {"1", ""}) {
    SCOPED_TRACE(*count != '\0' ? "one thread" : "the pool");
    fs::remove_all(UserDir());
    const SampledRun r = RunCountingThreads(script, count);
    ASSERT_EQ(r.code, 0) << Slurp(Home() + "/err.txt");
    grabs.push_back(Bytes(UserDir() + "/GRABS/GRAB00.TGA"));
    ASSERT_GT(grabs.back().size(), 18u) << "no 16-bit grab of the flight";
    threads.push_back(r.mostThreads);
  }
  const int pool = static_cast<int>(std::min(cores, 64u));
  EXPECT_EQ(threads[1] - threads[0], pool - 1) << "one thread: " << threads[0] << ", the pool: " << threads[1];
  EXPECT_TRUE(grabs[0] == grabs[1]) << "the pool's picture differs from one thread's";
}

}  // namespace
