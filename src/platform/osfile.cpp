#include "platform/osfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/os.h"

namespace os {

namespace {

// The system's reason for the last call of this thread that failed.
thread_local int lastError = 0;

// Records why a call failed; returns false for the caller to pass on.
bool Failed(int error) {
  lastError = error != 0 ? error : EIO;
  return false;
}

std::string dataRoot;  // overrides for tests; "" = the os service's own
std::string userRoot;

const std::string& DataRoot() { return dataRoot.empty() ? DataDir() : dataRoot; }
const std::string& UserRoot() { return userRoot.empty() ? UserDataDir() : userRoot; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; i++) {
    char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string LowerCase(const char* s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// Each directory's names by their lower-case form (the first in byte order
// where several differ only in case), read once and kept until the directory
// is written through this service or changes its time stamp (a write from
// outside).
struct Listing {
  struct timespec stamp {};
  std::unordered_map<std::string, std::string> names;
};
std::mutex listingGuard;
std::unordered_map<std::string, Listing> listings;
std::uint64_t listingReads = 0;

bool StampOf(const std::string& dir, struct timespec* stamp) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return false;
  *stamp = st.st_mtim;
  return true;
}

bool SameStamp(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The real directory that a real path lies in ("/" for a top-level name).
std::string DirectoryPart(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

void DropListing(const std::string& dir) {
  std::lock_guard<std::mutex> hold(listingGuard);
  listings.erase(dir);
}

// The real spelling of `step` in directory `dir`: exact first, else the first
// match without case in byte order, else the step as written.
std::string MatchStep(const std::string& dir, const std::string& step) {
  std::string exact = dir + "/" + step;
  if (Exists(exact)) return step;
  struct timespec stamp;
  if (!StampOf(dir, &stamp)) return step;
  std::lock_guard<std::mutex> hold(listingGuard);
  auto it = listings.find(dir);
  if (it == listings.end() || !SameStamp(it->second.stamp, stamp)) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return step;
    Listing fresh;
    fresh.stamp = stamp;
    while (struct dirent* e = ::readdir(d)) {
      auto [at, added] = fresh.names.emplace(LowerCase(e->d_name), e->d_name);
      if (!added && std::string(e->d_name) < at->second) at->second = e->d_name;
    }
    ::closedir(d);
    ++listingReads;
    // A directory changed within the time stamps' coarse step of now could
    // change again without its stamp moving: such a listing answers this
    // lookup only, and is read again next time.
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (stamp.tv_sec + 2 > now.tv_sec) {
      auto found = fresh.names.find(LowerCase(step.c_str()));
      return found == fresh.names.end() ? step : found->second;
    }
    it = listings.insert_or_assign(dir, std::move(fresh)).first;
  }
  auto found = it->second.names.find(LowerCase(step.c_str()));
  return found == it->second.names.end() ? step : found->second;
}

}  // namespace

void SetFileRoots(const std::string& dataDir, const std::string& userDir) {
  dataRoot = dataDir;
  userRoot = userDir;
  std::lock_guard<std::mutex> hold(listingGuard);
  listings.clear();
}

std::uint64_t DirectoryListingReads() {
  std::lock_guard<std::mutex> hold(listingGuard);
  return listingReads;
}

std::string MapPath(const char* gamePath) {
  if (!gamePath) return {};
  const char* p = gamePath;
  std::string base;
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
    char drive = Lower(p[0]);
    if (drive == 'u') {
      base = UserRoot();
    } else if (drive == 'd') {
      base = DataRoot();
    } else {
      return {};
    }
    if (base.empty()) return {};
    p += 2;
  } else if (p[0] != '\\' && p[0] != '/') {
    base = DataRoot();
    if (base.empty()) return {};
  }
  // base "" is the machine's root; keep no trailing separator.
  while (!base.empty() && base.back() == '/') base.pop_back();

  // Split into steps; "." is dropped and ".." pops, never past the root.
  std::vector<std::string> steps;
  std::string cur;
  for (const char* q = p;; q++) {
    if (*q == '\\' || *q == '/' || *q == '\0') {
      if (cur == "..") {
        if (steps.empty()) return {};
        steps.pop_back();
      } else if (!cur.empty() && cur != ".") {
        steps.push_back(cur);
      }
      cur.clear();
      if (*q == '\0') break;
    } else {
      cur += *q;
    }
  }

  std::string path = base;
  for (const std::string& s : steps) {
    const std::string step = MatchStep(path.empty() ? "/" : path, s);
    path += '/';
    path += step;
  }
  return path.empty() ? "/" : path;
}

std::FILE* FileOpen(const char* gamePath, const char* mode) {
  std::string path = MapPath(gamePath);
  if (path.empty() || !mode) {
    Failed(ENOENT);
    return nullptr;
  }
  // A mode that may create the file changes its directory.
  if (std::strpbrk(mode, "wa+") != nullptr) DropListing(DirectoryPart(path));
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) {
    Failed(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    Failed(EISDIR);
    return nullptr;
  }
  return f;
}

std::size_t FileRead(std::FILE* f, void* buffer, std::size_t size) {
  if (!f || !buffer || size == 0) return 0;
  return std::fread(buffer, 1, size, f);
}

std::size_t FileWrite(std::FILE* f, const void* buffer, std::size_t size) {
  if (!f || !buffer || size == 0) return 0;
  const std::size_t written = std::fwrite(buffer, 1, size, f);
  if (written != size) Failed(errno);
  return written;
}

bool FileSeek(std::FILE* f, std::int64_t offset) {
  if (!f || offset < 0) return false;
  return ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t FileTell(std::FILE* f) {
  if (!f) return -1;
  return static_cast<std::int64_t>(::ftello(f));
}

std::int64_t FileSize(std::FILE* f) {
  if (!f) return -1;
  std::fflush(f);
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool FileClose(std::FILE* f) { return f && (std::fclose(f) == 0 || Failed(errno)); }

void FileUnbuffered(std::FILE* f) {
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
}

bool MakeDirectory(const char* gamePath) {
  std::string path = MapPath(gamePath);
  if (path.empty()) return Failed(ENOENT);
  DropListing(DirectoryPart(path));
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  if (errno != EEXIST) return Failed(errno);
  struct stat st;
  return (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) || Failed(ENOTDIR);
}

bool DeleteFile(const char* gamePath) {
  std::string path = MapPath(gamePath);
  if (path.empty()) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  DropListing(DirectoryPart(path));
  return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const char* fromGamePath, const char* toGamePath) {
  std::string from = MapPath(fromGamePath);
  std::string to = MapPath(toGamePath);
  if (from.empty() || to.empty()) return false;
  DropListing(DirectoryPart(from));
  DropListing(DirectoryPart(to));
  return std::rename(from.c_str(), to.c_str()) == 0 || Failed(errno);
}

namespace {

// The test hook's count of bytes the next whole-file write may write (-1: no failure).
std::atomic<std::int64_t> failNextWriteAfter{-1};
std::atomic<unsigned> temporaryCounter{0};
std::atomic<void (*)(const std::string&)> beforeNextPlace{nullptr};

// Writes all of the data to a descriptor; false with errno set when a write fails.
bool WriteAll(int fd, const void* data, std::size_t size, std::int64_t limit) {
  const char* p = static_cast<const char*>(data);
  std::size_t left = size;
  if (limit >= 0 && static_cast<std::uint64_t>(limit) < size) left = static_cast<std::size_t>(limit);
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (limit >= 0 && static_cast<std::uint64_t>(limit) < size) {
    errno = ENOSPC;  // the test hook: the disc is full half way
    return false;
  }
  return true;
}

// Writes, flushes to disc and closes; the descriptor is closed in any case.
bool WriteAndClose(int fd, const void* data, std::size_t size, std::int64_t limit) {
  int error = 0;
  if (!WriteAll(fd, data, size, limit)) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  errno = error;
  return false;
}

// Makes a renamed entry lasting: the directory itself is flushed (a failure
// here loses nothing that is not already in place).
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Creates a new temporary file beside the target; -1 with errno set when none can be made.
int CreateTemporary(const std::string& dir, const std::string& base, std::string* temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    *temp = dir + "/.~" + base + "." + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++) + "~";
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Moves the written temporary file onto a new name without replacing a file
// that appeared meanwhile. EEXIST when one did.
bool PlaceWithoutReplacing(const std::string& temp, const std::string& target, const void* data, std::size_t size) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  // A file system without the no-replace rename: a hard link never replaces.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) return false;
  // Without hard links either: an exclusive create of the target itself.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!WriteAndClose(fd, data, size, -1)) {
    const int error = errno;
    ::unlink(target.c_str());  // made by this call alone: nothing else is lost
    errno = error;
    return false;
  }
  ::unlink(temp.c_str());
  return true;
}

}  // namespace

bool IsTemporaryName(const char* name) {
  if (!name) return false;
  const std::size_t len = std::strlen(name);
  return len >= 3 && name[0] == '.' && name[1] == '~' && name[len - 1] == '~';
}

void FailNextWriteAfter(std::int64_t bytes) { failNextWriteAfter = bytes < 0 ? -1 : bytes; }

void BeforeNextPlace(void (*hook)(const std::string& realTarget)) { beforeNextPlace = hook; }

WriteOutcome WriteFileWhole(const char* gamePath, const void* data, std::size_t size, bool replace) {
  const std::int64_t limit = failNextWriteAfter.exchange(-1);
  void (*const beforePlace)(const std::string&) = beforeNextPlace.exchange(nullptr);
  const std::string target = MapPath(gamePath);
  const std::size_t pathLen = gamePath ? std::strlen(gamePath) : 0;
  if (target.empty() || target == "/" || pathLen == 0 || gamePath[pathLen - 1] == '\\' ||
      gamePath[pathLen - 1] == '/') {
    Failed(ENOENT);
    return WriteOutcome::Failed;
  }
  if (size != 0 && data == nullptr) {
    Failed(EINVAL);
    return WriteOutcome::Failed;
  }
  const std::string dir = DirectoryPart(target);
  const std::string base = target.substr(target.find_last_of('/') + 1);
  DropListing(dir);
  struct stat st;
  if (!replace && ::lstat(target.c_str(), &st) == 0) {
    Failed(EEXIST);
    return WriteOutcome::Exists;
  }

  std::string temp;
  const int fd = CreateTemporary(dir, base, &temp);
  if (fd < 0) {
    Failed(errno);
    return WriteOutcome::Failed;
  }
  bool placed = WriteAndClose(fd, data, size, limit);
  if (placed && beforePlace) beforePlace(target);
  if (placed) {
    placed = replace ? std::rename(temp.c_str(), target.c_str()) == 0 : PlaceWithoutReplacing(temp, target, data, size);
  }
  if (placed) {
    SyncDirectory(dir);
    return WriteOutcome::Written;
  }
  const int error = errno;
  ::unlink(temp.c_str());
  DropListing(dir);
  Failed(error);
  return error == EEXIST && !replace ? WriteOutcome::Exists : WriteOutcome::Failed;
}

bool WriteFileAtomic(const char* gamePath, const void* data, std::size_t size) {
  const std::int64_t limit = failNextWriteAfter.exchange(-1);
  const std::string target = MapPath(gamePath);
  if (target.empty()) return Failed(ENOENT);
  if (size != 0 && data == nullptr) return Failed(EINVAL);
  const std::string temp = target + ".tmp";
  DropListing(DirectoryPart(target));
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return Failed(errno);
  // The first step that fails gives the reason.
  int error = 0;
  const auto step = [&error](bool ok) {
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
  };
  const bool cut = limit >= 0 && static_cast<std::uint64_t>(limit) < size;
  const std::size_t part = cut ? static_cast<std::size_t>(limit) : size;
  step(part == 0 || std::fwrite(data, 1, part, f) == part);
  if (cut && error == 0) error = ENOSPC;  // the test hook: the disc is full half way
  step(std::fflush(f) == 0);
  step(::fsync(::fileno(f)) == 0);
  step(std::fclose(f) == 0);
  if (error == 0) step(std::rename(temp.c_str(), target.c_str()) == 0);
  if (error == 0) return true;
  ::unlink(temp.c_str());
  return Failed(error);
}

std::string LastFileError() { return std::strerror(lastError != 0 ? lastError : EIO); }

bool IsDirectory(const char* gamePath) {
  std::string path = MapPath(gamePath);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const char* gamePath) {
  std::string path = MapPath(gamePath);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

bool MatchFrom(const char* p, const char* n) {
  for (;;) {
    if (*p == '\0') return *n == '\0';
    if (*p == '*') {
      while (*p == '*') p++;
      if (*p == '\0') return true;
      for (const char* t = n;; t++) {
        if (MatchFrom(p, t)) return true;
        if (*t == '\0') return false;
      }
    }
    if (*n == '\0') return false;
    if (*p != '?' && Lower(*p) != Lower(*n)) return false;
    p++;
    n++;
  }
}

}  // namespace

bool WildcardMatch(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  std::size_t len = std::strlen(pattern);
  bool hasDot = std::strchr(name, '.') != nullptr;
  if (len >= 1 && pattern[len - 1] == '.') {
    // "NAME." and "*." name only files without an extension.
    if (hasDot) return false;
    std::string stem(pattern, len - 1);
    return MatchFrom(stem.c_str(), name);
  }
  if (MatchFrom(pattern, name)) return true;
  if (len >= 2 && pattern[len - 2] == '.' && pattern[len - 1] == '*' && !hasDot) {
    std::string stem(pattern, len - 2);
    return MatchFrom(stem.c_str(), name);
  }
  return false;
}

std::vector<FindEntry> FindFiles(const char* gamePattern) {
  std::vector<FindEntry> out;
  if (!gamePattern) return out;
  std::string whole(gamePattern);
  std::size_t cut = whole.find_last_of("\\/");
  std::string dirPart, pattern;
  if (cut == std::string::npos) {
    // "X:PATTERN" keeps its drive as the directory.
    if (whole.size() >= 2 && whole[1] == ':') {
      dirPart = whole.substr(0, 2);
      pattern = whole.substr(2);
    } else {
      pattern = whole;
    }
  } else {
    dirPart = whole.substr(0, cut + 1);
    pattern = whole.substr(cut + 1);
  }
  if (pattern.empty()) return out;
  std::string dir = MapPath(dirPart.c_str());
  if (dir.empty()) return out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (IsTemporaryName(e->d_name)) continue;
    if (!WildcardMatch(pattern.c_str(), e->d_name)) continue;
    std::string full = dir + "/" + e->d_name;
    struct stat st;
    FindEntry fe;
    fe.name = e->d_name;
    fe.directory = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out.push_back(std::move(fe));
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const FindEntry& a, const FindEntry& b) { return LessNoCase(a.name, b.name); });
  return out;
}

}  // namespace os
