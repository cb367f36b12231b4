// The program's command line as a user meets it: --help and --version answer
// on standard output, a mistaken platform option is refused with exit code 2.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs skyduel headless with the given arguments in the test's private home.
Outcome Skyduel(const std::string& args) {
  const std::string home = getenv("HOME");
  const std::string cmd = "cd " + home + " && " + SKYDUEL_TEST_BIN_DIR + "/skyduel --headless " + args + " >" + home +
                          "/out.txt 2>" + home + "/err.txt";
  const int status = std::system(cmd.c_str());
  Outcome r;
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.out = Slurp(home + "/out.txt");
  r.err = Slurp(home + "/err.txt");
  return r;
}

struct Case {
  const char* args;
  int code;
  const char* out;  // expected in standard output ("" = nothing at all)
  const char* err;  // expected in standard error ("" = nothing at all)
};

TEST(CommandLine, PlatformOptionsAnswerAsUsersExpect) {
  const Case cases[] = {
      {"--help", 0, "--data DIR", ""},
      {"--version", 0, "skyduel ", ""},
      {"--bogus", 2, "", "unknown option --bogus"},
      {"--data", 2, "", "--data needs a value"},
      {"--script", 2, "", "--script needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = Skyduel(c.args);
    EXPECT_EQ(r.code, c.code);
    if (c.out[0] != 0) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
    if (c.err[0] != 0) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // --help names the game's own one-letter options too.
  EXPECT_NE(Skyduel("--help").out.find("-T minutes"), std::string::npos);
}

TEST(CommandLine, ScriptNeedsTheHeadlessBackend) {
  const std::string home = getenv("HOME");
  std::ofstream(home + "/s.txt") << "0 end 1\n";
  const std::string cmd = std::string("env -u SKYDUEL_HEADLESS SDL_VIDEODRIVER=dummy ") + SKYDUEL_TEST_BIN_DIR +
                          "/skyduel --script " + home + "/s.txt 2>" + home + "/err.txt";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(Slurp(home + "/err.txt").find("add --headless"), std::string::npos);
}

TEST(CommandLine, UnwritableRuntimeDirectoryIsNotAnotherInstance) {
  const std::string home = getenv("HOME");
  // A plain file where the runtime directory should be: no lock file can be
  // made under it, whoever runs the test.
  std::ofstream(home + "/notadir") << "x";
  const std::string cmd = std::string("XDG_RUNTIME_DIR=") + home + "/notadir " + SKYDUEL_TEST_BIN_DIR +
                          "/skyduel --headless 2>" + home + "/err.txt";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = Slurp(home + "/err.txt");
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("cannot create the lock file"), std::string::npos) << err;
  EXPECT_EQ(err.find("another instance"), std::string::npos) << err;
}

TEST(CommandLine, CrashQuestionWithoutDialogOrTerminalTakesTheDefault) {
  // The sdl backend on a driver that cannot show a box, standard input not a
  // terminal: the question is printed and its default (No) taken, said so.
  const std::string home = getenv("HOME");
  const std::string data = std::string(getenv("XDG_DATA_HOME")) + "/skyduel";
  std::filesystem::create_directories(data);
  std::ofstream(data + "/ZephyrionCRASH") << "";
  const std::string cmd = std::string("env -u SKYDUEL_HEADLESS SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ") +
                          SKYDUEL_TEST_BIN_DIR + "/skyduel </dev/null 2>" + home + "/err.txt";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = Slurp(home + "/err.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_NE(err.find("previously terminated incorrectly"), std::string::npos) << err;
  EXPECT_NE(err.find("taking \"No\""), std::string::npos) << err;
}

}  // namespace
