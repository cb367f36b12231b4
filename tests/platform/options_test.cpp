/*
 * Runs os::TakeOptions on made-up command lines and environments and compares the filled
 * os::Options, the returned string and the argv it leaves behind with tables of expected results.
 * Each row builds its own argv from strings that outlive the call. The process environment is
 * state shared by all the tests, so the fixture clears the listed variables around each test, and
 * the loops that set variables clear them again before each row.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/os.h"

namespace {

// One command line and environment with the outcome expected. `rest` is checked twice in Check:
// against the string TakeOptions returns and against the words still in argv.
struct OptionCase {
  std::vector<std::string> args;  // after the program name
  std::vector<std::pair<const char*, const char*>> env;
  bool headless, windowed;
  std::string dataDir, script, rest;
};

// A variable that a row sets must be listed here, since only these names are cleared between rows;
// one left out would carry its value into the rows after it.
const char* kEnvNames[] = {"SKYDUEL_HEADLESS", "SKYDUEL_DATA",  "SKYDUEL_WINDOWED",
                           "SKYDUEL_SCRIPT",   "SKYDUEL_SCALE", "SKYDUEL_VIDEO_MEMORY"};

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : kEnvNames) unsetenv(n);
  }
  void TearDown() override {
    for (const char* n : kEnvNames) unsetenv(n);
    setenv("SKYDUEL_HEADLESS", "1", 1);  // as the test run had it
  }
};

// Runs one row from a clean environment. The checks are EXPECT and not ASSERT, so one wrong field
// does not hide the others.
void Check(const OptionCase& c) {
  for (const char* n : kEnvNames) unsetenv(n);
  for (auto [name, value] : c.env) setenv(name, value, 1);
  // The strings are all in place before their addresses are taken below, because a growing vector
  // would move them and leave argv dangling. Element 0 stands for the program name.
  std::vector<std::string> storage = {"skyduel"};
  storage.insert(storage.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  // The count passed on is storage.size(), which leaves this null out, as argc does for main.
  argv.push_back(nullptr);

  os::Options o;
  std::string rest = os::TakeOptions(static_cast<int>(storage.size()), argv.data(), o);

  EXPECT_EQ(rest, c.rest);
  EXPECT_EQ(o.headless, c.headless);
  EXPECT_EQ(o.windowed, c.windowed);
  EXPECT_EQ(o.dataDir, c.dataDir);
  EXPECT_EQ(o.script, c.script);
  // argv keeps what the game gets, in order, closed by a null.
  std::string joined;
  // The walk stops at the null and not at the old count, so it also checks that the null moved up.
  // For "--headless -T60" argv must end as program name, "-T60", null; a null left in its old
  // place would add an extra word.
  int i = 1;
  for (; argv[i] != nullptr; ++i) joined += (joined.empty() ? "" : " ") + std::string(argv[i]);
  EXPECT_EQ(joined, c.rest);
}

TEST_F(OptionsTest, PlatformOptionsNeverReachTheGame) {
  // The row with SKYDUEL_HEADLESS=0 and SKYDUEL_WINDOWED=yes expects both switches off, so being
  // set is not enough; the rows that expect them on use "1".
  const OptionCase cases[] = {
      OptionCase{{"--headless", "-T60"}, {}, true, false, "", "", "-T60"},
      OptionCase{{"-T60"}, {}, false, false, "", "", "-T60"},
      OptionCase{{}, {}, false, false, "", "", ""},
      OptionCase{{"-S", "out", "--data", "/d", "-B3"}, {}, false, false, "/d", "", "-S out -B3"},
      OptionCase{{"--data=/x/y", "--windowed"}, {}, false, true, "/x/y", "", ""},
      OptionCase{{"--script", "s.txt", "-W", "me", "host", "2"}, {}, false, false, "", "s.txt", "-W me host 2"},
      OptionCase{{"--script=a b"}, {}, false, false, "", "a b", ""},
      // Environment forms, and the command line winning over them.
      OptionCase{
          {"-t5"},
          {{"SKYDUEL_HEADLESS", "1"}, {"SKYDUEL_DATA", "/env"}, {"SKYDUEL_WINDOWED", "1"}, {"SKYDUEL_SCRIPT", "e.txt"}},
          true,
          true,
          "/env",
          "e.txt",
          "-t5"},
      OptionCase{{"--data", "/cli"}, {{"SKYDUEL_DATA", "/env"}}, false, false, "/cli", "", ""},
      OptionCase{{}, {{"SKYDUEL_HEADLESS", "0"}, {"SKYDUEL_WINDOWED", "yes"}}, false, false, "", "", ""},
      // A value-taking option at the end is still taken off.
      OptionCase{{"-T60", "--data"}, {}, false, false, "", "", "-T60"},
      // The game's own letters pass on as they stand, however odd.
      OptionCase{{"-data", "x--y"}, {}, false, false, "", "", "-data x--y"},
      // A long option the platform does not know is taken off too (and
      // refused by the program, below).
      OptionCase{{"--headlessly", "-T5"}, {}, false, false, "", "", "-T5"},
  };
  for (const OptionCase& c : cases) {
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    SCOPED_TRACE("argv: " + args);
    Check(c);
  }
}

TEST_F(OptionsTest, MistakesAreReportedNotPassedOn) {
  struct Mistake {
    std::vector<std::string> args;
    const char* error;  // "" = none
    bool help, version;
  };
  // In the "-1" row the word after --video-memory is its value even though it starts with a dash,
  // so the message quotes it as a bad size and not as an unknown option.
  const Mistake cases[] = {
      {{"--bogus"}, "unknown option --bogus", false, false},
      {{"--data"}, "--data needs a value", false, false},
      {{"--script"}, "--script needs a value", false, false},
      {{"--scale"}, "--scale needs a value", false, false},
      {{"--scale", "stretch"}, "--scale takes fit or integer, not stretch", false, false},
      {{"--video-memory=0"}, "--video-memory takes a size in MiB from 1 to 1024, not 0", false, false},
      {{"--video-memory", "4k"}, "--video-memory takes a size in MiB from 1 to 1024, not 4k", false, false},
      {{"--video-memory", "-1"}, "--video-memory takes a size in MiB from 1 to 1024, not -1", false, false},
      {{"--video-memory"}, "--video-memory needs a value", false, false},
      {{"--help", "-T5"}, "", true, false},
      {{"--version"}, "", false, true},
      {{"-T5", "--data", "/d"}, "", false, false},
  };
  for (const Mistake& m : cases) {
    SCOPED_TRACE(m.args.empty() ? std::string() : m.args[0]);
    std::vector<std::string> storage = {"skyduel"};
    storage.insert(storage.end(), m.args.begin(), m.args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    os::Options o;
    os::TakeOptions(static_cast<int>(storage.size()), argv.data(), o);
    EXPECT_EQ(o.error, m.error);
    EXPECT_EQ(o.help, m.help);
    EXPECT_EQ(o.version, m.version);
  }
}

// The display's own options: their values, their environment forms, and the
// command line winning over the environment.
TEST_F(OptionsTest, DisplayOptionsTakeTheirValues) {
  struct DisplayCase {
    std::vector<std::string> args;
    std::vector<std::pair<const char*, const char*>> env;
    const char* scale;
    unsigned mib;
    const char* error;
  };
  // A refused value leaves the default in place: 2048 gives an error and a size of 0. The message
  // names the source of the value, here the variable and not the option.
  const DisplayCase cases[] = {
      {{}, {}, "fit", 0, ""},
      {{"--scale", "integer"}, {}, "integer", 0, ""},
      {{"--scale=fit", "--video-memory", "64"}, {}, "fit", 64, ""},
      {{"--video-memory=1024"}, {}, "fit", 1024, ""},
      {{}, {{"SKYDUEL_SCALE", "integer"}, {"SKYDUEL_VIDEO_MEMORY", "8"}}, "integer", 8, ""},
      {{"--scale", "fit", "--video-memory", "2"}, {{"SKYDUEL_SCALE", "integer"}, {"SKYDUEL_VIDEO_MEMORY", "8"}}, "fit", 2,
       ""},
      {{}, {{"SKYDUEL_VIDEO_MEMORY", "2048"}}, "fit", 0,
       "SKYDUEL_VIDEO_MEMORY takes a size in MiB from 1 to 1024, not 2048"},
      {{}, {{"SKYDUEL_SCALE", "big"}}, "fit", 0, "SKYDUEL_SCALE takes fit or integer, not big"},
  };
  for (const DisplayCase& c : cases) {
    // Without this the row setting integer and 8 would leak: the later row that sets only
    // SKYDUEL_VIDEO_MEMORY expects the scale to be "fit".
    for (const char* n : kEnvNames) unsetenv(n);
    for (auto [name, value] : c.env) setenv(name, value, 1);
    std::vector<std::string> storage = {"skyduel"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::string trace;
    for (const std::string& a : storage) trace += a + " ";
    SCOPED_TRACE(trace);
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    os::Options o;
    // No row here holds a word meant for the game, so nothing may be left over, even where a value
    // is refused.
    EXPECT_EQ(os::TakeOptions(static_cast<int>(storage.size()), argv.data(), o), "");
    EXPECT_EQ(o.scale, c.scale);
    EXPECT_EQ(o.videoMemoryMiB, c.mib);
    EXPECT_EQ(o.error, c.error);
  }
}

}  // namespace
