// Where the program finds its data and puts what it writes.
#include "platform/ospaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os.h"

namespace os {

namespace fs = std::filesystem;

namespace {

std::string dataDirOption;
std::string dataDir, userDataDir, runtimeDir;  // "" until first asked for

// XDG variables count only when set to an absolute path.
std::string XdgBase(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return {};
  return v;
}

std::string HomeDir() {
  const char* h = std::getenv("HOME");
  if (h != nullptr && h[0] == '/') return h;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return ".";
}

std::string ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

bool IsDir(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

bool IsFile(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

void SetDataDirOption(const std::string& dir) {
  dataDirOption = dir;
  dataDir.clear();
}

bool MakeDirectories(const std::string& path, bool privateMode, std::string* why) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (!IsDir(path)) {
    if (why != nullptr) *why = ec ? ec.message() : "not a directory";
    return false;
  }
  // The runtime directory holds the instance lock and the command socket: ours alone.
  if (privateMode) ::chmod(path.c_str(), 0700);
  return true;
}

const std::string& DataDir() {
  if (!dataDir.empty()) return dataDir;
  if (!dataDirOption.empty()) {
    dataDir = dataDirOption;
    return dataDir;
  }
  // Found from the program's own place, so that a moved tree and an
  // installed one (bin/skyduel beside share/skyduel) both work; the build
  // tree's data set is the last resort, for programs run from the build.
  const std::string exe = ExecutableDir();
  const std::string beside = exe.empty() ? std::string() : exe + "/data";
  const std::string installed = exe.empty() ? std::string() : exe + "/../share/skyduel";
  if (IsFile(beside + "/ROOTS.DIR")) {
    dataDir = beside;
  } else if (IsFile(installed + "/ROOTS.DIR")) {
    dataDir = fs::weakly_canonical(installed).string();
  } else if (IsDir(SKYDUEL_BUILD_DATA_DIR)) {
    dataDir = SKYDUEL_BUILD_DATA_DIR;
  } else {
    dataDir.assign(1, '.');
  }
  return dataDir;
}

const std::string& UserDataDir() {
  if (!userDataDir.empty()) return userDataDir;
  std::string base = XdgBase("XDG_DATA_HOME");
  userDataDir = (base.empty() ? HomeDir() + "/.local/share" : base) + "/skyduel";
  // Said once, when the directory is first asked for (at start): the game
  // runs on, and what it would write there is said again when it fails.
  std::string why;
  if (!MakeDirectories(userDataDir, false, &why)) {
    std::fprintf(stderr,
                 "skyduel: cannot make the user data directory %s (%s): settings, saved games and screen grabs cannot "
                 "be written\n",
                 userDataDir.c_str(), why.c_str());
  }
  return userDataDir;
}

const std::string& RuntimeDir() {
  if (!runtimeDir.empty()) return runtimeDir;
  std::string base = XdgBase("XDG_RUNTIME_DIR");
  if (base.empty()) {
    runtimeDir = UserDataDir();
  } else {
    runtimeDir = base + "/skyduel";
    MakeDirectories(runtimeDir, true, nullptr);
  }
  return runtimeDir;
}

void ResetPathsForTests() {
  dataDir.clear();
  userDataDir.clear();
  runtimeDir.clear();
}

}  // namespace os
