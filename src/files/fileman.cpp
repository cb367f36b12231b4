// The file manager: directory lists, path building, plain file operations by
// number, the scratch name and the access log.
#include "files/fileman.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "files/fileint.h"
#include "general/gameclock.h"
#include "platform/osfile.h"

FileMan FILEMAN;

namespace {

std::new_handler previousHandler = nullptr;

void NewHandler() {
  if (!MemoryRequestFailed(0)) throw std::bad_alloc();
}

constexpr int ROOT_OFFSETS[4] = {0, 2, 70, 135};
constexpr int MAX_STEP = 18;
constexpr int MAX_COMPACT = 255;
constexpr int MAX_ENUM_NAME = 15;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AboveBlank(char c) { return static_cast<unsigned char>(c) > ' '; }

// Text of the data for a message: bounded and terminated.
struct ExcerptText {
  char s[64];
};
ExcerptText Excerpt(const char* p, std::int32_t len) {
  ExcerptText e = {};
  std::memcpy(e.s, p, len < 63 ? len : 63);
  return e;
}

// A name that stays inside its directory: no separators, no drive.
bool PlainName(const char* name) {
  return name[0] != '\0' && !std::strpbrk(name, "\\/:") && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The directory-list parser. fill: define the directories (ROOTS.DIR and the
// further lists); else only compact the steps (a list re-read for them).
void ParseList(void** data, std::int32_t* size, bool fill) {
  char* t = static_cast<char*>(*data);
  const std::int32_t n = *size;
  const FileNum list = FILEMAN.currentFile;
  std::int32_t pos = 0;
  std::int32_t out = 0;
  int line = 1;

  auto skipLowToLine = [&] {  // characters below '0', counting lines
    while (pos < n && static_cast<unsigned char>(t[pos]) < '0') {
      if (t[pos] == '\n') line++;
      pos++;
    }
  };
  auto readNumber = [&]() {
    long v = 0;
    while (pos < n && IsDigit(t[pos])) {
      if (v < 100000) v = v * 10 + (t[pos] - '0');
      pos++;
    }
    if (v > 255) FATAL_MSG(FILEMAN_SRC, "Dir num %i too high!", static_cast<int>(v));
    return static_cast<int>(v);
  };
  auto skipLine = [&] {
    while (pos < n && t[pos] != '\n') pos++;
  };

  // Anything before the first digit of the file is skipped.
  while (pos < n && !IsDigit(t[pos])) {
    if (t[pos] == '\n') line++;
    pos++;
  }
  while (pos < n) {
    if (!IsDigit(t[pos])) {  // a line of other text: a comment
      skipLine();
      skipLowToLine();
      continue;
    }
    const int dir = readNumber();
    while (pos < n && IsBlank(t[pos])) pos++;
    int parent = DIR_NOPARENT;
    if (pos < n && IsDigit(t[pos])) {
      parent = readNumber();
      while (pos < n && IsBlank(t[pos])) pos++;
      if (parent == dir) parent = DIR_NOPARENT;
    }
    const std::int32_t stepStart = pos;
    while (pos < n && AboveBlank(t[pos])) pos++;
    const int len = pos - stepStart;
    char step[MAX_STEP + 1] = {};
    if (len > MAX_STEP) FATAL_MSG(FILEMAN_SRC, "Path step too big: (%s)> %i", Excerpt(t + stepStart, len).s, 20);
    std::memcpy(step, t + stepStart, len);

    if (parent == DIR_NOPARENT) {
      if (dir > 16) FATAL_MSG(FILEMAN_SRC, "Base directory over 16");
    } else {
      if (FILEMAN.direntries[parent].source == DIRSOURCE_UNKNOWN) {
        FATAL_MSG(FILEMAN_SRC, "parent directory number not yet loaded");
      }
      if (step[0] == '\\' || (len >= 2 && step[1] == ':')) {
        FATAL_MSG(FILEMAN_SRC, "Non-base directory starts with root path");
      }
    }

    std::uint16_t stepOffset = DIR_NOSTEP;
    if (len > 0 && std::strcmp(step, ".") != 0) {
      // Each directory keeps a one-byte offset of its step: the compacted
      // steps must fit in the first 255 bytes of the list.
      if (out + len + 1 > MAX_COMPACT) {
        FATAL_MSG(FILEMAN_SRC, "Path steps of list %04X pass %i bytes at line %i (%s)", list, MAX_COMPACT, line, step);
      }
      std::memmove(t + out, step, len);
      t[out + len] = '\0';
      stepOffset = static_cast<std::uint16_t>(out);
      out += len + 1;
    }
    if (fill) {
      DirEntry& de = FILEMAN.direntries[dir];
      de.source = list;
      de.stepOffset = stepOffset;
      de.parent = static_cast<std::uint8_t>(parent);
      de.line = static_cast<std::uint16_t>(line);
      FILEMAN.lastBuilt = 255;
    }
    skipLine();
    skipLowToLine();
  }
  if (out < n) std::memset(t + out, 0, n - out);
}

// Longest step text: a root path (68 characters at offset 2 of the root buffer).
constexpr int STEP_TEXT_MAX = FileMan::PATH_MAX_DIR;
using StepText = char[STEP_TEXT_MAX + 1];

// The step text of a directory ("" for none), copied out: reading it may
// re-read a list through the cache, which reuses the path buffer.
void StepOf(const DirEntry& de, StepText& step) {
  step[0] = '\0';
  if (de.stepOffset == DIR_NOSTEP) return;
  const char* text = nullptr;
  std::int32_t limit = 0;
  FileBlock block;
  if (de.source == DIRSOURCE_ROOTBUFFER) {
    text = FILEMAN.rootBuffer;
    limit = FileMan::ROOTBUFFER_SIZE;
  } else if (de.source == FILEMAN.rootsFile && FILEMAN.rootsText) {
    text = FILEMAN.rootsText;
    limit = FILEMAN.rootsTextSize;
  } else {
    // Every other list, its base directories included, keeps the steps in its
    // own text: re-read it (through the cache) with the compaction. A list
    // that lies in a directory it defines itself would come round for ever.
    static int rereads = 0;
    if (rereads > 8) FATAL_MSG(FILEMAN_SRC, "Directory list %04X lies in a directory it defines", de.source);
    rereads++;
    struct Leave {
      ~Leave() { rereads--; }
    } leave;
    OpenFileBlock(block, de.source, CompactDirList);
    text = static_cast<const char*>(block.Data());
    limit = block.Size();
  }
  if (!text) return;
  int i = 0;
  while (i < STEP_TEXT_MAX && de.stepOffset + i < limit && text[de.stepOffset + i] != '\0') {
    step[i] = text[de.stepOffset + i];
    i++;
  }
  step[i] = '\0';
}

// The longest path of the directory being built: PATH_MAX_DIR for one of the
// lists alone, the whole buffer for one under a SetDirectoryPath path.
int pathLimit = FileMan::PATH_MAX_DIR;

int PathLimitOf(int dir) {
  for (int d = dir, steps = 0; steps < 256; ++steps) {
    const DirEntry& de = FILEMAN.direntries[d];
    if (de.source == DIRSOURCE_RUNTIME) return FileMan::PATH_END - 1;
    if (de.source == DIRSOURCE_UNKNOWN || de.parent == DIR_NOPARENT) break;
    d = de.parent;
  }
  return FileMan::PATH_MAX_DIR;
}

// Names the list line that defined the directory asked for.
[[noreturn]] void PathTooLong(int top) {
  const DirEntry& de = FILEMAN.direntries[top];
  FATAL_MSG(FILEMAN_SRC, "Directory %02x path longer than %i characters (list %04X line %i)", top, pathLimit, de.source,
            de.line);
}

// Puts `len` bytes of text so that they end at `end`; the path may not start
// before PATH_END - pathLimit (69 characters before the name for the lists).
void PutPath(int top, int end, const char* text, int len) {
  if (end - len < FileMan::PATH_END - pathLimit) PathTooLong(top);
  std::memcpy(FILEMAN.pathBuffer + end - len, text, len);
  FILEMAN.pathStart = end - len;
}

void BuildPath(int dir, int end, int top, int depth) {
  FileMan& fm = FILEMAN;
  if (dir == fm.lastBuilt) {
    const int len = fm.pathEnd - fm.pathStart;
    if (end - len < FileMan::PATH_END - pathLimit) PathTooLong(top);
    std::memmove(fm.pathBuffer + end - len, fm.pathBuffer + fm.pathStart, len);
    fm.pathStart = end - len;
    return;
  }
  const DirEntry& de = fm.direntries[dir];
  if (de.source == DIRSOURCE_UNKNOWN) FATAL_MSG(FILEMAN_SRC, "Directory %02x not known!", dir);
  // Redefined directories can point at each other; 256 steps is every directory once.
  if (depth > 255) FATAL_MSG(FILEMAN_SRC, "Directory %02x: its parents form a loop", top);

  StepText stepText;
  const char* step = stepText;
  int len = 0;
  if (de.source == DIRSOURCE_RUNTIME) {
    step = fm.runtimePaths[dir].c_str();
    len = static_cast<int>(fm.runtimePaths[dir].size());
  } else {
    const int limit = pathLimit;  // a list re-read for the step builds its own path
    StepOf(de, stepText);
    pathLimit = limit;
    len = static_cast<int>(std::strlen(stepText));
  }
  if (de.parent == DIR_NOPARENT) {
    fm.lastBuilt = 255;
    if (len == 0) {
      fm.pathStart = end;
      return;
    }
    const bool keep = step[len - 1] == '\\' || step[len - 1] == ':';
    if (!keep) {
      if (end - 1 < 1) PathTooLong(top);
      fm.pathBuffer[end - 1] = '\\';
      end--;
    }
    PutPath(top, end, step, len);
    return;
  }
  if (len == 0) {
    BuildPath(de.parent, end, top, depth + 1);
    return;
  }
  if (end - len - 1 < 1) PathTooLong(top);
  BuildPath(de.parent, end - len - 1, top, depth + 1);
  fm.lastBuilt = 255;
  const int start = fm.pathStart;
  fm.pathBuffer[end - 1] = '\\';
  PutPath(top, end - 1, step, len);
  fm.pathStart = start;
}

}  // namespace

void ParseDirList(void** data, std::int32_t* size) { ParseList(data, size, true); }
void CompactDirList(void** data, std::int32_t* size) { ParseList(data, size, false); }

void TranslateDirDir(void** data, std::int32_t* size) {
  char* t = static_cast<char*>(*data);
  const std::int32_t n = *size;
  FILE_CHECK(n != 0, "=0=wildcard - not implemented");
  FILE_CHECK(t[0] != 0, "=0=concatenated - not implemented");
  if (n > 12 && t[12] == 0) return;  // already the binary form

  // The text form (written by hand): names separated by blanks or line ends.
  // Collected first: the slots grow faster than the text they come from.
  struct Name {
    char s[FileMan::NAME_LEN + 1] = {};
  };
  std::vector<Name> names;
  for (std::int32_t i = 0; i < n;) {
    while (i < n && !AboveBlank(t[i])) i++;
    if (i >= n) break;
    const std::int32_t start = i;
    while (i < n && AboveBlank(t[i])) i++;
    if (i - start > FileMan::NAME_LEN) {
      FATAL_MSG(FILEMAN_SRC, "DIR.DIR name too long: (%s) in list %04X", Excerpt(t + start, i - start).s,
                FILEMAN.currentFile);
    }
    Name& name = names.emplace_back();
    std::memcpy(name.s, t + start, i - start);
  }
  const std::int32_t count = static_cast<std::int32_t>(names.size());
  FILE_CHECK(n >= 16 * count, "Storing back at present!");
  std::memset(t, 0, n);
  for (std::int32_t i = 0; i < count; i++) std::memcpy(t + 16 * i, names[i].s, FileMan::NAME_LEN);
  *size = 16 * count;
}

// ---------------------------------------------------------------------------

FileMan::FileMan() {
  std::new_handler prev = std::set_new_handler(NewHandler);
  previousHandler = prev == NewHandler ? nullptr : prev;
  Reset();
}

FileMan::~FileMan() {
  Reset();
  std::set_new_handler(previousHandler);
}

void FileMan::Reset() {
  ResetFileBlocks();
  for (DirEntry& de : direntries) {
    if (de.openfile.handle) CloseFile(de.openfile.handle);
    de = DirEntry();
  }
  FreeBlockMemory(rootBuffer);
  FreeBlockMemory(rootsText);
  cachedList = {};
  openList = {};
  rootBuffer = nullptr;
  rootsText = nullptr;
  rootsTextSize = 0;
  rootsFile = INVALIDFILENUM;
  lastBuilt = 255;
  scratchDirectory = 255;
  currentFile = INVALIDFILENUM;
  builtInCounter = 0;
  std::memset(pathBuffer, 0, sizeof pathBuffer);
  pathStart = PATH_END;
  seekNoticeMode = 0;
  accessLog = nullptr;
  readThisFrame = 0;
  makingHeader = false;
  std::memset(builtInNames, 0, sizeof builtInNames);
  std::memcpy(builtInNames[0], "DIR.DIR", 7);
  std::memcpy(builtInNames[1], "ROOTS.DIR", 9);
  for (std::string& p : runtimePaths) p.clear();
}

int MemoryRequestFailed(std::size_t request) {
  if (previousHandler) {
    previousHandler();  // it returned: it made room
    return 1;
  }
  if (PurgeCachedBlocks(request)) return 1;
  FATAL_MSG(FILEMAN_SRC, "Memory request failed for %ibytes (%2iM%4iK%4iB)", static_cast<int>(request),
            static_cast<int>(request >> 20), static_cast<int>((request >> 10) & 1023),
            static_cast<int>(request & 1023));
}

void SetAccessLog(std::FILE* stream) { FILEMAN.accessLog = stream; }

// ---------------------------------------------------------------------------

void FileMan::BuildDirectoryPath(int directory, int end) {
  pathLimit = PathLimitOf(directory & 0xFF);
  BuildPath(directory & 0xFF, end, directory & 0xFF, 0);
  lastBuilt = static_cast<std::uint8_t>(directory & 0xFF);
  pathEnd = end;
}

void FileMan::FileManStart() {
  std::FILE* log = accessLog;  // the shell hands it over before the start
  Reset();
  accessLog = log;
  rootBuffer = static_cast<char*>(AllocBlockMemory(ROOTBUFFER_SIZE));
  FILE_CHECK(rootBuffer != nullptr, "Failed to allocate the root buffer!");
  std::memset(rootBuffer, 0, ROOTBUFFER_SIZE);
  rootBuffer[0] = '.';
  seekNoticeMode = 3;
  for (int r = 0; r < 4; r++) {
    direntries[r].source = DIRSOURCE_ROOTBUFFER;
    direntries[r].stepOffset = static_cast<std::uint16_t>(ROOT_OFFSETS[r]);
    direntries[r].parent = DIR_NOPARENT;
  }

  // While ROOTS.DIR is located every directory's slot 1 is ROOTS.DIR.
  builtInCounter++;
  FileNum found = INVALIDFILENUM;
  std::string lookedIn;  // the real directories searched, for the message
  for (int r = 0; r < 4 && found == INVALIDFILENUM; r++) {
    if (r > 0 && rootBuffer[ROOT_OFFSETS[r]] == '\0') continue;
    FileNum f = MakeFileNum(r, 1);
    if (FileExists(f)) found = f;
    std::string real = os::MapPath(FileNameFromNumber(f));
    const std::size_t cut = real.find_last_of('/');
    real = cut == std::string::npos ? "(no directory)" : cut == 0 ? "/" : real.substr(0, cut);
    lookedIn += (lookedIn.empty() ? "" : ", ") + real;
  }
  if (found == INVALIDFILENUM) {
    builtInCounter--;
    FATAL_MSG(FILEMAN_SRC, "Can't find ROOTS.DIR in %s", lookedIn.c_str());
  }
  FileBlock roots;
  OpenFileBlock(roots, found, ParseDirList);
  builtInCounter--;
  rootsFile = found;
  rootsText = static_cast<char*>(DetachFileBlock(roots, &rootsTextSize));

  for (int r = 1; r < 4; r++) {
    DirEntry& de = direntries[r];
    if (rootBuffer[ROOT_OFFSETS[r]] == '\0' && de.source == DIRSOURCE_ROOTBUFFER && de.stepOffset == ROOT_OFFSETS[r]) {
      de.source = DIRSOURCE_UNKNOWN;
      de.stepOffset = DIR_NOSTEP;
    }
  }
  lastBuilt = 255;
}

FileBlock FileMan::OpenNewFileBlock(FileNum file) {
  FileBlock block;
  OpenFileBlock(block, file, ParseDirList);
  return block;
}

bool FileSystemStart(GetSet&) {
  FILEMAN.FileManStart();
  for (FileNum list : FIL_DIRLISTS) {
    FileBlock block = FILEMAN.OpenNewFileBlock(list);
  }
  return true;
}

const char* FileMan::FileNameFromNumber(FileNum file) {
  const int di = DirectoryOf(file);
  FILE_CHECK(di != (RCH_DIRBASE >> DIRNUMSH), "Memory blocks have no path!");
  currentFile = file;

  const std::uint8_t* list = nullptr;
  std::int32_t listSize = 0;
  FileBlock dirList;
  if (builtInCounter > 0 || di == scratchDirectory) {
    list = reinterpret_cast<const std::uint8_t*>(builtInNames);
    listSize = sizeof builtInNames;
  } else {
    builtInCounter++;  // DIR.DIR itself is found through the built-in list
    OpenFileBlock(dirList, MakeFileNum(di, 0), TranslateDirDir);
    builtInCounter--;
    list = dirList.Bytes();
    listSize = dirList.Size();
  }

  FILE_CHECK(listSize > 0 && list[0] != 0, "Not expecting concatenated directory here!");
  FILE_CHECK(listSize <= 12 || list[12] == 0, "Not expecting hand built file-list here!");
  const std::int32_t slot = (file & FILENUMMASK) * 16;
  if (slot + 16 > listSize) FATAL_MSG(FILEMAN_SRC, "File number (%04X) past end of Dir.Dir file!", file);

  BuildDirectoryPath(di, PATH_END);
  currentFile = file;  // resolving DIR.DIR or re-reading a list changed it
  std::memcpy(pathBuffer + PATH_END, list + slot, NAME_LEN);
  std::memset(pathBuffer + PATH_END + NAME_LEN, 0, 4);

  if (accessLog) {
    std::fprintf(accessLog, "%d\t%s\n", static_cast<int>(Clock.missionTime), pathBuffer + pathStart);
    std::fflush(accessLog);
  }
  return pathBuffer + pathStart;
}

std::FILE* FileMan::OpenFileForReading(FileNum file) { return os::FileOpen(FileNameFromNumber(file), "rb"); }

bool FileMan::FileExists(FileNum file) {
  std::FILE* f = OpenFileForReading(file);
  if (!f) return false;
  CloseFile(f);
  return true;
}

std::FILE* FileMan::MustOpenFile(FileNum file) {
  std::FILE* f = OpenFileForReading(file);
  if (!f) {
    FATAL_MSG(FILEMAN_SRC, "File does not exist for reading(%x=%s)", file, pathBuffer + pathStart);
  }
  return f;
}

std::int32_t FileMan::FileSize(std::FILE* f) {
  std::int64_t n = os::FileSize(f);
  return (n < 0 || n > WHOLEFILE - 1) ? -1 : static_cast<std::int32_t>(n);
}

bool FileMan::SeekFile(std::FILE* f, std::int32_t offset) { return os::FileSeek(f, offset); }

std::size_t FileMan::ReadFileData(std::FILE* f, void* buffer, std::size_t size) {
  return os::FileRead(f, buffer, size);
}

void FileMan::CloseFile(std::FILE* f) { os::FileClose(f); }

void FileMan::SetDirectoryPath(FileNum file, const char* path) {
  const int di = DirectoryOf(file);
  const std::size_t len = path ? std::strlen(path) : 0;
  // A cut path would name another directory: refuse it.
  if (len > RUNTIMEDIR_MAX) {
    FATAL_MSG(FILEMAN_SRC, "Directory path too long: (%s)> %i", path, RUNTIMEDIR_MAX);
  }
  FILE_CHECK(rootBuffer != nullptr, "File manager not started!");
  runtimePaths[di].assign(path ? path : "", len);
  DirEntry& de = direntries[di];
  de.source = DIRSOURCE_RUNTIME;
  de.stepOffset = 0;
  de.parent = DIR_NOPARENT;
  de.line = 0;
  lastBuilt = 255;
  scratchDirectory = 255;
  DropDirectoryBlocks(di);
  // A part-read file of the old path must not answer for the new one.
  if (de.openfile.handle) CloseFile(de.openfile.handle);
  de.openfile = OpenFileInfo();
}

FileNum FileMan::SetScratchFileName(FileNum file, const char* name) {
  const int di = DirectoryOf(file);
  std::memset(builtInNames[2], 0, sizeof builtInNames[2]);
  for (int i = 0; i < 16 && name && name[i]; i++) {
    // The name stays inside its directory: separators and drives become '_'.
    char c = name[i];
    builtInNames[2][i] = (c == '\\' || c == '/' || c == ':') ? '_' : c;
  }
  scratchDirectory = static_cast<std::uint8_t>(di);
  DropDirectoryBlocks(di);
  return MakeFileNum(di, 2);
}

// ---------------------------------------------------------------------------

const char* WildEnumList::Entry(int i) const {
  FILE_CHECK(i >= 0 && i < count, "wild enum too high");
  return names[i];
}

void FileMan::WildEnum(WildEnumList& list, FileNum file) { WildEnumPattern(list, file, "*.*", false); }

void FileMan::WildEnumPattern(WildEnumList& list, FileNum file, const char* pattern, bool directories) {
  WildEnumClose(list);
  list.file = file;
  std::strncpy(list.names[0], pattern, 15);
  list.count = 1;

  BuildDirectoryPath(DirectoryOf(file), PATH_END);
  // The directory's path may be as long as SetDirectoryPath allows.
  std::string search(pathBuffer + pathStart, static_cast<std::size_t>(pathEnd - pathStart));
  if (search.empty() || search.back() != '\\') search += '\\';
  search += pattern;
  for (const os::FindEntry& e : os::FindFiles(search.c_str())) {
    if (e.directory != directories) continue;
    if (list.count >= WILDENUM_MAX) break;
    char* slot = list.names[list.count++];
    if (e.name.size() >= 16) {
      std::strncpy(slot, " Bad Long Name", 15);
    } else {
      std::memcpy(slot, e.name.c_str(), e.name.size());
    }
  }
}

namespace {

// A name that stays inside the listing's directory and fits its slot.
bool EnumName(const char* name) { return name && std::strlen(name) <= MAX_ENUM_NAME && PlainName(name); }

}  // namespace

const char* FileMan::PathInEnum(const WildEnumList& list, const char* name) {
  if (!EnumName(name)) return "";
  BuildDirectoryPath(DirectoryOf(list.file), PATH_END);
  std::memset(pathBuffer + PATH_END, 0, sizeof pathBuffer - PATH_END);
  std::memcpy(pathBuffer + PATH_END, name, std::strlen(name));
  return pathBuffer + pathStart;
}

bool FileMan::DeleteEnumFile(const WildEnumList& list, const char* name) {
  const char* path = PathInEnum(list, name);
  return path[0] != '\0' && os::DeleteFile(path);
}

void FileMan::WildEnumClose(WildEnumList& list) {
  list.count = 0;
  std::memset(list.names, 0, sizeof list.names);
}
