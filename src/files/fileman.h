// The file manager: every data file is named by a FileNum (directory byte and
// slot), resolved to a path through the directory lists (ROOTS.DIR and the
// further lists) and each directory's DIR.DIR name list. File data is loaded
// as FileBlocks owned by FILEMAN and kept in its cache after release; when an
// allocation fails the cache (and the caches that register purge hooks) give
// memory back before the program gives up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "general/getset.h"

// ---------------------------------------------------------------------------
// File numbers.
using FileNum = std::uint16_t;

inline constexpr int DIRNUMSH = 8;
inline constexpr FileNum FILENUMMASK = 0xFF;

inline constexpr FileNum FIL_NULL = 0;
inline constexpr FileNum FIL_HEREROOTDIR = 0x0001;   // ROOTS.DIR in root 0 (the data directory)
inline constexpr FileNum FIL_EXEROOTDIR = 0x0101;    // ROOTS.DIR in root 1
inline constexpr FileNum FIL_CDROMROOTDIR = 0x0201;  // ROOTS.DIR in root 2
inline constexpr FileNum FIL_PARAMROOTDIR = 0x0301;  // ROOTS.DIR in root 3
inline constexpr FileNum INVALIDFILENUM = 0xFFFF;
inline constexpr FileNum RCH_DIRBASE = 0xFF00;  // directory 0xFF: memory-only blocks

// The further directory lists that FileSystemStart parses after ROOTS.DIR.
inline constexpr FileNum FIL_DIRLISTS[4] = {0x0F02, 0x0F04, 0x0F06, 0x0F07};

inline constexpr int DirectoryOf(FileNum file) { return (file >> DIRNUMSH) & 0xFF; }
inline constexpr FileNum MakeFileNum(int dir, int slot) {
  return static_cast<FileNum>(((dir & 0xFF) << DIRNUMSH) | (slot & FILENUMMASK));
}

// Size argument of OpenFileBlock that means "the whole file".
inline constexpr std::int32_t WHOLEFILE = 2147483647;

// ---------------------------------------------------------------------------
// File blocks.

// Translation run after a block is loaded: it may rewrite the data in place,
// or replace *data and *size with a buffer from AllocBlockMemory (the file
// manager then frees the old one with FreeBlockMemory).
using MyTrans = void (*)(void** data, std::int32_t* size);

struct FileBlockHeader;

// The handle a caller holds. Releasing (Close or the destructor) puts the
// block into the cache; the data stays valid only while the handle is open.
class FileBlock {
 public:
  FileBlock() = default;
  explicit FileBlock(FileNum file, MyTrans trans = nullptr, std::int32_t size = WHOLEFILE, std::int32_t offset = 0);
  ~FileBlock();
  FileBlock(const FileBlock&) = delete;
  FileBlock& operator=(const FileBlock&) = delete;
  FileBlock(FileBlock&& other) noexcept;
  FileBlock& operator=(FileBlock&& other) noexcept;

  // Releases into the cache (CloseFileBlock).
  void Close();
  bool IsOpen() const { return header != nullptr; }
  void* Data() const { return data; }
  const std::uint8_t* Bytes() const { return static_cast<const std::uint8_t*>(data); }
  std::int32_t Size() const;
  FileNum File() const;

  FileBlockHeader* header = nullptr;
  void* data = nullptr;
  std::uint32_t generation = 0;  // a FILEMAN.Reset makes older handles inert
};

// Fills the handle (releasing what it held). size WHOLEFILE means the whole
// file; an offset needs a size smaller than the file. Directory 0xFF: a
// memory block of `size` bytes filled by `trans`.
void OpenFileBlock(FileBlock& handle, FileNum file, MyTrans trans = nullptr, std::int32_t size = WHOLEFILE,
                   std::int32_t offset = 0);
// Releases the block into the cache; the handle becomes empty.
void CloseFileBlock(FileBlock& handle);
// True while the handle holds a block; false when it is empty or a reset of
// the file manager has freed its block under it (its bytes are gone).
bool FileBlockLive(const FileBlock& handle);
// handle takes over other's block (releasing its own); other becomes empty.
void MoveFileBlock(FileBlock& handle, FileBlock& other);
// Releases the block but keeps its data: the caller owns the returned buffer
// (free it with FreeBlockMemory).
void* DetachFileBlock(FileBlock& handle, std::int32_t* size = nullptr);

// Frees every cached block of a directory (its path changed).
void DropDirectoryBlocks(int directory);
// Frees cached blocks for an allocation of `request` bytes; true when memory was given back.
bool PurgeCachedBlocks(std::size_t request);
// The allocation-failure handler: nonzero when the allocation should be retried;
// fatal "Memory request failed for ..." when nothing more can be given back.
int MemoryRequestFailed(std::size_t request);

// Memory of file blocks and translations. Allocation retries through
// MemoryRequestFailed; returns nullptr only if the handler gives up without a fatal.
void* AllocBlockMemory(std::size_t size);
void FreeBlockMemory(void* p);
// The raw allocator under AllocBlockMemory (default malloc/free); tests put a
// budgeted one here. nullptr restores the default.
using BlockAllocFn = void* (*)(std::size_t);
using BlockFreeFn = void (*)(void*);
void SetBlockAllocator(BlockAllocFn alloc, BlockFreeFn free);

// Purge hooks of the caches that come later, asked by PurgeCachedBlocks in
// this order: the landscape's decoded tiles (true when it freed memory), the
// shape table and the image-map cache (they release their blocks into the cache).
void SetLandscapePurgeHook(bool (*purgeDecodedTiles)());
void SetShapePurgeHook(void (*releaseShapes)());
void SetImageMapPurgeHook(void (*releaseImageMaps)());

// Counts for tests and the frame's statistics.
struct FileBlockStats {
  std::uint32_t discOpens;  // files opened from disc by OpenFileBlock
  std::uint32_t discReads;  // reads from disc into blocks
  std::uint32_t cachedBlocks;
  std::uint32_t openBlocks;
  std::uint32_t cacheSteps;  // cached blocks looked at by lookups and releases
};
FileBlockStats GetFileBlockStats();
// True when the whole of `file` waits in the cache (opening it reads no disc).
bool FileBlockCached(FileNum file);
// True while a block of `file` is open (held by some handle).
bool FileBlockOpen(FileNum file);

// ---------------------------------------------------------------------------
// Directories and the file manager.

// A directory's file read in parts: it stays open between parts.
struct OpenFileInfo {
  FileNum file = INVALIDFILENUM;
  std::FILE* handle = nullptr;
  std::int32_t maxfilesize = 0;    // size of the whole file
  std::int32_t currfileindex = 0;  // read position
};

struct BlockList {
  FileBlockHeader* first = nullptr;
  FileBlockHeader* last = nullptr;
};

inline constexpr std::uint16_t DIRSOURCE_ROOTBUFFER = 0xFF00;
inline constexpr std::uint16_t DIRSOURCE_RUNTIME = 0xFF01;  // a path given by SetDirectoryPath
inline constexpr std::uint16_t DIRSOURCE_UNKNOWN = 0xFFFF;
inline constexpr std::uint8_t DIR_NOSTEP = 255;
inline constexpr std::uint8_t DIR_NOPARENT = 255;

struct DirEntry {
  // List that defined it, 0xFF00 root buffer, 0xFF01 SetDirectoryPath, 0xFFFF unknown.
  std::uint16_t source = DIRSOURCE_UNKNOWN;
  std::uint16_t stepOffset = DIR_NOSTEP;  // offset of its step in that text (unused for 0xFF01)
  std::uint8_t parent = DIR_NOPARENT;     // 255: a base directory
  std::uint16_t line = 0;                 // line of the list that defined it (for messages)
  BlockList cached;
  BlockList open;
  OpenFileInfo openfile;
};

// What a wildcard enumeration found: entry 0 is the pattern, then the names.
inline constexpr int WILDENUM_MAX = 100;
struct WildEnumList {
  FileNum file = INVALIDFILENUM;  // a file of the enumerated directory
  int count = 0;
  char names[WILDENUM_MAX][16] = {};
  const char* Entry(int i) const;  // fatal "... wild enum too high" past the count
};

class FileMan {
 public:
  FileMan();
  ~FileMan();

  // ROOTS.DIR located and parsed; fatal "Can't find ROOTS.DIR in <the real
  // directories searched>" when none is found.
  void FileManStart();

  // Full path of a file (points into the path buffer; valid until the next call).
  const char* FileNameFromNumber(FileNum file);
  bool FileExists(FileNum file);
  std::FILE* OpenFileForReading(FileNum file);
  // Fatal "File does not exist for reading(%x=%s)" when absent.
  std::FILE* MustOpenFile(FileNum file);
  static std::int32_t FileSize(std::FILE* f);
  static bool SeekFile(std::FILE* f, std::int32_t offset);
  static std::size_t ReadFileData(std::FILE* f, void* buffer, std::size_t size);
  static void CloseFile(std::FILE* f);

  // The directory of `file` becomes a base directory with this path, kept
  // whole (up to RUNTIMEDIR_MAX characters; a longer one is fatal, as it names
  // no directory the platform can open). Each directory keeps its own path;
  // its cached blocks and a part-read file of the old path are dropped.
  void SetDirectoryPath(FileNum file, const char* path);
  // The directory of `file` names its slot 2 by `name` (16 characters);
  // returns the file number of that slot.
  FileNum SetScratchFileName(FileNum file, const char* name);

  // Wildcard enumeration of the directory of `file`.
  void WildEnum(WildEnumList& list, FileNum file);
  void WildEnumPattern(WildEnumList& list, FileNum file, const char* pattern, bool directories);
  // Path of a name in the enumerated directory (points into the path buffer;
  // valid until the next call). A name that is not a plain name of at most 15
  // characters (empty, holding '\\', '/' or ':', or "." or "..") is refused:
  // the result is "", a path that names no file (opens, writes and deletes
  // through it fail), and nothing else happens.
  const char* PathInEnum(const WildEnumList& list, const char* name);
  // Deletes a plain file of that name from the enumerated directory; false
  // when the name is refused (as PathInEnum) or nothing was deleted.
  bool DeleteEnumFile(const WildEnumList& list, const char* name);
  void WildEnumClose(WildEnumList& list);

  // Builds the directory's path right-aligned to end at `end` of the path buffer.
  void BuildDirectoryPath(int directory, int end);

  // A new handle on the whole file, parsed as a directory list (ROOTS.DIR and the further lists).
  FileBlock OpenNewFileBlock(FileNum file);

  // Forget every block, file and directory (the state at load). Tests and a restart.
  void Reset();

  // Layout of the root buffer.
  static constexpr int ROOTBUFFER_SIZE = 250;
  // Longest path SetDirectoryPath keeps: the platform's longest path.
  static constexpr int RUNTIMEDIR_MAX = 4095;
  // Layout of the path buffer: the directory path ends at PATH_END, the name
  // follows. A path built from the directory lists alone has at most
  // PATH_MAX_DIR characters; one under a SetDirectoryPath path may fill the
  // buffer up to PATH_END.
  static constexpr int PATH_END = 2 * (RUNTIMEDIR_MAX + 1);
  static constexpr int PATH_MAX_DIR = 69;
  static constexpr int NAME_LEN = 12;

  BlockList cachedList;  // global, ascending size (500 bytes of slack)
  BlockList openList;
  std::uint8_t lastBuilt = 255;
  std::uint8_t scratchDirectory = 255;
  FileNum currentFile = INVALIDFILENUM;
  char* rootBuffer = nullptr;
  char* rootsText = nullptr;  // the kept, compacted text of ROOTS.DIR
  std::int32_t rootsTextSize = 0;
  FileNum rootsFile = INVALIDFILENUM;  // the ROOTS.DIR that was found
  std::int32_t builtInCounter = 0;
  char pathBuffer[PATH_END + 24] = {};
  int pathStart = PATH_END;  // the built directory path is [pathStart, pathEnd)
  int pathEnd = PATH_END;
  DirEntry direntries[256];
  std::uint16_t seekNoticeMode = 0;  // read by the CD streams; 3 from start
  std::FILE* accessLog = nullptr;
  std::uint8_t readThisFrame = 0;  // set when a file is opened from disc; UIFrame clears it
  bool makingHeader = false;
  char builtInNames[3][16] = {};
  std::string runtimePaths[256];  // the paths SetDirectoryPath gave, by directory
};

extern FileMan FILEMAN;

// FileManStart, then the further lists 0x0F02, 0x0F04, 0x0F06 and 0x0F07.
// Returns true; every failure inside is fatal with the list's own text.
bool FileSystemStart(GetSet& gs);

// The access log of option -F: every resolved path is written as the mission
// time, a tab and the path. The shell opens the stream and hands it over (nullptr stops it).
void SetAccessLog(std::FILE* stream);
