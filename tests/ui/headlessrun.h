// Runs the program as a player meets it: skyduel --headless with a script of
// clicks and keys in the test's home, the file access log telling what it
// read.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "afterflightkit.h"

namespace headlessrun {

namespace fs = std::filesystem;

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Outcome {
  int code = -1;
  std::string err;
  std::vector<std::pair<long, std::string>> reads;  // the access log: clock, file
  // The log's clock at the first read of a file whose name ends so, or -1.
  long FirstRead(const std::string& tail) const {
    for (const auto& [t, name] : reads)
      if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return t;
    return -1;
  }
  // The reads of files whose names hold any of the words, as " clock:name"
  // in order: where a run went and where it stopped.
  std::string Trail(std::initializer_list<const char*> words) const {
    std::string t;
    for (const auto& [clock, name] : reads)
      for (const char* w : words)
        if (name.find(w) != std::string::npos) {
          t += ' ';
          t += std::to_string(clock);
          t += ':';
          t += name;
          break;
        }
    return t;
  }
  std::size_t IndexOf(const std::string& tail) const {
    for (std::size_t i = 0; i < reads.size(); ++i) {
      const std::string& name = reads[i].second;
      if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return i;
    }
    return reads.size();
  }
};

inline std::string Home() { return getenv("HOME"); }
// Where the program keeps the player's files: settings, saves and grabs.
inline std::string UserDir() { return std::string(getenv("XDG_DATA_HOME")) + "/skyduel"; }
inline std::string SettingsFile() { return UserDir() + "/SAVES/settings.cfg"; }

// The script's lines run at idle passes of the message loop; "0 end 0" keeps
// the program from closing by itself, so only QUIT can end it. The run is
// stopped after `seconds`.
// `environment` is put before the command ("NAME=value ...").
inline Outcome Skyduel(const std::string& script, const std::string& extra = "", int seconds = 30,
                       const std::string& environment = "") {
  const std::string home = Home();
  std::ofstream(home + "/script.txt") << script;
  const std::string cmd = "cd " + home + " && " + environment + " timeout " + std::to_string(seconds) + " " +
                          SKYDUEL_TEST_BIN_DIR + "/skyduel --headless --script " + home + "/script.txt " + extra +
                          " -F " + home + "/access.log 2>" + home + "/err.txt";
  const int status = std::system(cmd.c_str());
  Outcome r;
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.err = Slurp(home + "/err.txt");
  std::istringstream log(Slurp(home + "/access.log"));
  long t = 0;
  std::string name;
  while (log >> t >> name) r.reads.emplace_back(t, name);
  return r;
}

// A click at window pixel (x, y) at an idle pass: move, press, release.
inline std::string Click(int pass, int x, int y) {
  std::ostringstream s;
  s << pass << " mouse MOVE " << x << ' ' << y << '\n'
    << pass << " mouse DOWN " << x << ' ' << y << '\n'
    << pass + 1 << " mouse UP " << x << ' ' << y << '\n';
  return s.str();
}
// A key pressed and released (a virtual-key code and its scan code).
inline std::string Key(int pass, int vk, int scan) {
  std::ostringstream s;
  s << pass << " key DOWN " << vk << ' ' << scan << '\n' << pass + 1 << " key UP " << vk << ' ' << scan << '\n';
  return s.str();
}

// The clicks that go on from the screen a quick flight ends on, at 640 x 480:
// the combat report's continue, then the outcome frame's (after a graded
// flight). Each lands on nothing on the other screen and on the menu that
// follows, so the pair serves whichever screen came.
inline std::string ContinueAfterFlight(int pass) {
  using namespace afterflight_kit;
  return Click(pass, kReportContinueX, kReportContinueY) + Click(pass + 40, kOutcomeContinueX, kOutcomeContinueY);
}

}  // namespace headlessrun
