// The file part of the os service: paths as the data writes them, plain file
// operations, and the wildcard directory search.
//
// Paths inside data use '\' and names compare without case. A game path is
// mapped to a real one as follows (the README carries this block for people
// who write their own ROOTS.DIR):
//
//   NAME\NAME\FILE   relative: under the data directory (root 0, "."), which
//                    is --data DIR / SKYDUEL_DATA, else next to the program,
//                    else the build's sample data set
//   .\ and ..\       steps within the path; ".." never climbs above the
//                    root the path started in (such a path opens nothing)
//   U:NAME, U:\NAME  under the user data directory, $XDG_DATA_HOME/skyduel
//                    (else ~/.local/share/skyduel): saved games, settings,
//                    screen grabs
//   D:NAME, D:\NAME  under the data directory, spelled out
//   \NAME, /NAME     an absolute path of this machine (a mounted disc)
//   any other X:     names nothing: opens fail
//
// Both '\' and '/' separate steps. Each step is matched against the real
// directory without case: an exact match wins, else the first match in byte
// order, so a name resolves the same way on every machine; a step that does
// not exist is kept as written (a file being created).
//
// The names of a directory are read once for the matching without case and
// kept: writes through this service (opening to write, making, deleting and
// renaming) drop what was kept of the directory they change, and a directory
// whose time stamp moved (written from outside) is read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace os {

// The real path of a game path ("" when it names nothing).
std::string MapPath(const char* gamePath);

// Tests point the two roots at directories of their own; "" goes back to
// os::DataDir() / os::UserDataDir().
void SetFileRoots(const std::string& dataDir, const std::string& userDir);

// fopen modes ("rb", "wb", "r+b", "ab", "wt"...). A directory never opens.
std::FILE* FileOpen(const char* gamePath, const char* mode);
std::size_t FileRead(std::FILE* f, void* buffer, std::size_t size);
std::size_t FileWrite(std::FILE* f, const void* buffer, std::size_t size);
// Seeks from the start; false when the offset is negative or the seek fails.
bool FileSeek(std::FILE* f, std::int64_t offset);
std::int64_t FileTell(std::FILE* f);
// Size of the open file in bytes (-1 on failure); the position is kept.
std::int64_t FileSize(std::FILE* f);
bool FileClose(std::FILE* f);
// Reads are not buffered by the C library (the CD streams read whole sectors).
void FileUnbuffered(std::FILE* f);

bool MakeDirectory(const char* gamePath);  // true when it exists afterwards
bool DeleteFile(const char* gamePath);
bool RenameFile(const char* fromGamePath, const char* toGamePath);  // replaces the target
bool IsDirectory(const char* gamePath);
// True for a regular file (following links): not a directory, FIFO or device.
bool IsRegularFile(const char* gamePath);

// Writes a whole file through a temporary file beside it ("<name>.tmp"),
// flushed to disc and renamed over the target, so that a failure at any step
// leaves the old file as it was. False when any step fails (the temporary
// file is then removed).
bool WriteFileAtomic(const char* gamePath, const void* data, std::size_t size);

// What a whole-file write did.
enum class WriteOutcome {
  Written,
  Exists,  // replace was false and a file (or anything else) of that name exists
  Failed,  // any other failure; LastFileError() gives the reason
};
// Writes a whole file as WriteFileAtomic does, through a temporary file that
// no listing shows (below). replace false: the target must be a new name, and
// the rename never replaces a file that appeared while the data was written
// (a rename that refuses to replace, else a hard link and an unlink, else an
// exclusive create of the target). On anything but Written the target is as
// it was and no temporary file is left.
WriteOutcome WriteFileWhole(const char* gamePath, const void* data, std::size_t size, bool replace);

// The temporary files of WriteFileWhole are named ".~<name>.<number>~" in
// the target's directory; FindFiles never lists such a name.
bool IsTemporaryName(const char* name);

// Test hook: the next whole-file write (WriteFileWhole, WriteFileAtomic)
// stops after `bytes` bytes of its temporary file and fails as on a full disc
// (ENOSPC). It applies once; a negative count (the default) clears it.
void FailNextWriteAfter(std::int64_t bytes);
// Test hook: called with the real path of the target once the temporary file
// of the next WriteFileWhole is written and closed, just before it is
// placed (a test makes a file of that name appear meanwhile). It applies once;
// nullptr clears it.
void BeforeNextPlace(void (*hook)(const std::string& realTarget));

// The system's words for why the last call of this service on this thread
// failed (an open, write, close, making a directory, a rename, a whole-file
// write): "Permission denied", "No such file or directory"...
std::string LastFileError();

// Wildcard search in the manner of the window system's: the pattern's last
// step holds '*' (any run) and '?' (one character), compared without case;
// a pattern ending in ".*" also matches a name without a dot ("M*.*" matches
// "MISSION"), one ending in "." matches only names without a dot. "." and ".."
// are never listed, nor the temporary files of whole-file writes. Entries
// come sorted without case (ties by bytes).
struct FindEntry {
  std::string name;
  bool directory = false;
};
std::vector<FindEntry> FindFiles(const char* gamePattern);
bool WildcardMatch(const char* pattern, const char* name);

// How many times a directory's names were read for matching without case
// (tests and the bench count them).
std::uint64_t DirectoryListingReads();

}  // namespace os
