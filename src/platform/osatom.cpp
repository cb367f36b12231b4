// Global atoms. The two names that must mean something beyond this process
// are kept where the OS keeps them for us:
//  - the instance atom is an flock on a file in the runtime directory: the
//    kernel drops it when the process ends, however it ends, so a killed
//    first instance never blocks the next start;
//  - the crash atom is a marker file in the user data directory, which
//    outlives the process on purpose.
// Every other name lives in an in-process table with reference counts.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/backend.h"

namespace os {

namespace {

constexpr const char* kInstanceName = "Zephyrion";
constexpr const char* kCrashName = "ZephyrionCRASH";
constexpr ATOM kInstanceAtom = 0xC001;
constexpr ATOM kCrashAtom = 0xC002;
constexpr ATOM kFirstLocalAtom = 0xC100;

// Atom names compare without case, as the window system's do.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

struct LocalAtom {
  ATOM atom;
  int refs;
};

std::mutex atomLock;
std::map<std::string, LocalAtom, NoCase> localAtoms;
ATOM nextLocal = kFirstLocalAtom;

int instanceFd = -1;  // our lock, held while instanceRefs > 0
int instanceRefs = 0;
std::string instanceFailure;  // why the lock file could not be made

std::string InstanceLockPath() { return RuntimeDir() + "/" + kInstanceName + ".lock"; }
std::string CrashMarkerPath() { return UserDataDir() + "/" + kCrashName; }

bool Is(const char* name, const char* special) { return strcasecmp(name, special) == 0; }

// True when any open file description holds the lock, ours included: a
// second description of the same file is refused while the first holds it.
bool InstanceLockHeld() {
  if (instanceFd >= 0) return true;
  int fd = ::open(InstanceLockPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // no lock file: nobody ever took it
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also releases the probe's own lock when it got one
  return held;
}

ATOM AddInstance() {
  if (instanceFd >= 0) {
    ++instanceRefs;
    return kInstanceAtom;
  }
  instanceFailure.clear();
  const std::string path = InstanceLockPath();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    instanceFailure = path + ": " + std::strerror(errno);
    return 0;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 0;  // another process is running
  }
  instanceFd = fd;
  instanceRefs = 1;
  return kInstanceAtom;
}

ATOM DeleteInstance() {
  if (instanceFd < 0) return kInstanceAtom;  // we hold nothing to delete
  if (--instanceRefs > 0) return 0;
  ::close(instanceFd);  // closing the only description releases the lock
  instanceFd = -1;
  return 0;
}

bool CrashMarked() { return ::access(CrashMarkerPath().c_str(), F_OK) == 0; }

ATOM AddCrash() {
  int fd = ::open(CrashMarkerPath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  ::close(fd);
  return kCrashAtom;
}

ATOM DeleteCrash() { return ::unlink(CrashMarkerPath().c_str()) == 0 ? 0 : kCrashAtom; }

}  // namespace

void ResetAtomState() {
  std::lock_guard<std::mutex> lock(atomLock);
  localAtoms.clear();
  nextLocal = kFirstLocalAtom;
  if (instanceFd >= 0) ::close(instanceFd);
  instanceFd = -1;
  instanceRefs = 0;
}

ATOM GlobalFindAtom(const char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  std::lock_guard<std::mutex> lock(atomLock);
  if (Is(name, kInstanceName)) return InstanceLockHeld() ? kInstanceAtom : 0;
  if (Is(name, kCrashName)) return CrashMarked() ? kCrashAtom : 0;
  auto it = localAtoms.find(name);
  return it == localAtoms.end() ? 0 : it->second.atom;
}

std::string InstanceLockFailure() {
  std::lock_guard<std::mutex> lock(atomLock);
  return instanceFailure;
}

ATOM GlobalAddAtom(const char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  std::lock_guard<std::mutex> lock(atomLock);
  if (Is(name, kInstanceName)) return AddInstance();
  if (Is(name, kCrashName)) return AddCrash();
  auto it = localAtoms.find(name);
  if (it != localAtoms.end()) {
    ++it->second.refs;
    return it->second.atom;
  }
  if (nextLocal == 0) return 0;  // the atom range is used up
  ATOM a = nextLocal++;
  localAtoms.emplace(name, LocalAtom{a, 1});
  return a;
}

ATOM GlobalDeleteAtom(ATOM atom) {
  std::lock_guard<std::mutex> lock(atomLock);
  if (atom == kInstanceAtom) return DeleteInstance();
  if (atom == kCrashAtom) return DeleteCrash();
  for (auto it = localAtoms.begin(); it != localAtoms.end(); ++it) {
    if (it->second.atom != atom) continue;
    if (--it->second.refs == 0) localAtoms.erase(it);
    return 0;
  }
  return atom;
}

void GlobalDeleteAllAtoms(const char* name) {
  // Stops as soon as a delete finds nothing of ours, so an instance lock
  // held by another process cannot keep this looping.
  while (ATOM a = GlobalFindAtom(name)) {
    if (GlobalDeleteAtom(a) != 0) break;
  }
}

}  // namespace os
