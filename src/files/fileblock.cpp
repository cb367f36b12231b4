// File blocks, their cache and the purge on memory shortage.
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/fileint.h"
#include "platform/osfile.h"

namespace {

void* DefaultAlloc(std::size_t size) { return std::malloc(size); }
void DefaultFree(void* p) { std::free(p); }

BlockAllocFn rawAlloc = DefaultAlloc;
BlockFreeFn rawFree = DefaultFree;

bool (*landscapePurge)() = nullptr;
void (*shapePurge)() = nullptr;
void (*imageMapPurge)() = nullptr;

std::uint32_t generation = 1;
FileBlockStats stats;

constexpr std::int32_t CACHE_SIZE_SLACK = 500;

// The cached blocks, indexed so that neither a lookup nor a release walks the
// cache: a hash table on (file, offset) whose chains keep the blocks of one
// key in their directory-list order, and hints into the global list. The
// index lives in the headers and in one bucket array, so that keeping it
// never allocates while a list is half changed (an allocation may purge).
FileBlockHeader** buckets = nullptr;
std::size_t bucketCount = 0;  // a power of two, or 0
std::size_t indexed = 0;

std::size_t Bucket(FileNum file, std::int32_t offset) {
  std::uint64_t k = (static_cast<std::uint64_t>(file) << 32) ^ static_cast<std::uint32_t>(offset);
  k *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(k >> 32) & (bucketCount - 1);
}

// Grows the table before a block joins it; a failed growth keeps the old table.
void ReserveIndex() {
  if (indexed < bucketCount) return;
  const std::size_t count = bucketCount ? bucketCount * 2 : 64;
  auto** fresh = static_cast<FileBlockHeader**>(AllocBlockMemory(count * sizeof(FileBlockHeader*)));
  if (!fresh) return;
  for (std::size_t i = 0; i < count; ++i) fresh[i] = nullptr;
  FileBlockHeader** old = buckets;
  const std::size_t oldCount = bucketCount;
  buckets = fresh;
  bucketCount = count;
  // Rehashed chain by chain, each chain's order kept (appended at the end).
  for (std::size_t i = 0; i < oldCount; ++i) {
    for (FileBlockHeader* h = old[i]; h;) {
      FileBlockHeader* next = h->keyNext;
      h->keyNext = nullptr;
      FileBlockHeader** at = &buckets[Bucket(h->file, h->offset)];
      while (*at) at = &(*at)->keyNext;
      *at = h;
      h = next;
    }
  }
  FreeBlockMemory(old);
  if (oldCount == 0) {
    // The first table: blocks cached while none could be made join it, each
    // directory's in its list's order.
    for (DirEntry& de : FILEMAN.direntries)
      for (FileBlockHeader* h = de.cached.first; h; h = h->dirLink.next) {
        h->keyNext = nullptr;
        FileBlockHeader** at = &buckets[Bucket(h->file, h->offset)];
        while (*at) at = &(*at)->keyNext;
        *at = h;
        ++indexed;
      }
  }
}

void IndexInsert(FileBlockHeader* h) {
  h->keyNext = nullptr;
  if (!bucketCount) return;  // no table could be made: lookups walk the list
  FileBlockHeader** at = &buckets[Bucket(h->file, h->offset)];
  while (*at) at = &(*at)->keyNext;
  *at = h;
  ++indexed;
}

void IndexRemove(FileBlockHeader* h) {
  if (!bucketCount) return;
  for (FileBlockHeader** at = &buckets[Bucket(h->file, h->offset)]; *at; at = &(*at)->keyNext) {
    if (*at == h) {
      *at = h->keyNext;
      h->keyNext = nullptr;
      --indexed;
      return;
    }
  }
}

// Where releases of a size start their walk of the global list. A hint for
// size s is a block in the list such that it and every block before it are
// at most s + 500 bytes, so the walk from the list's start would pass them
// all. Releasing many blocks of one size (parts of one file) then costs no walk.
struct SizeHint {
  std::int32_t size;
  FileBlockHeader* after;
};
constexpr int SIZE_HINTS = 64;
SizeHint sizeHints[SIZE_HINTS];

SizeHint& HintSlot(std::int32_t size) { return sizeHints[(static_cast<std::uint32_t>(size) * 2654435761u) >> 26]; }

// A block leaves the global list: a hint on it moves to the block before it,
// which keeps the hint's property.
void ForgetHint(FileBlockHeader* h) {
  for (SizeHint& hint : sizeHints)
    if (hint.after == h) hint.after = h->globalLink.prev;
}

FileBlockHeader* NewHeader() {
  FILEMAN.makingHeader = true;
  void* p = AllocBlockMemory(sizeof(FileBlockHeader));
  FILEMAN.makingHeader = false;
  return p ? new (p) FileBlockHeader() : nullptr;
}

void FreeHeader(FileBlockHeader* h) {
  if (h->data) FreeBlockMemory(h->data);
  h->~FileBlockHeader();
  FreeBlockMemory(h);
}

void LinkOpen(FileBlockHeader* h) {
  DirEntry& de = FILEMAN.direntries[DirectoryOf(h->file)];
  ListInsertBefore<&FileBlockHeader::dirLink>(de.open, nullptr, h);
  ListInsertBefore<&FileBlockHeader::globalLink>(FILEMAN.openList, nullptr, h);
}

void UnlinkOpen(FileBlockHeader* h) {
  DirEntry& de = FILEMAN.direntries[DirectoryOf(h->file)];
  ListUnlink<&FileBlockHeader::dirLink>(de.open, h);
  ListUnlink<&FileBlockHeader::globalLink>(FILEMAN.openList, h);
}

void UnlinkCached(FileBlockHeader* h) {
  DirEntry& de = FILEMAN.direntries[DirectoryOf(h->file)];
  IndexRemove(h);
  ForgetHint(h);
  ListUnlink<&FileBlockHeader::dirLink>(de.cached, h);
  ListUnlink<&FileBlockHeader::globalLink>(FILEMAN.cachedList, h);
}

void FreeCached(FileBlockHeader* h) {
  UnlinkCached(h);
  FreeHeader(h);
}

// Release: into the directory's cached list in file order and the global one
// in size order, so a purge finds the smallest block that will do.
bool CacheFileBlock(FileBlockHeader* h) {
  UnlinkOpen(h);
  if (!h->data) {
    FreeHeader(h);
    return false;
  }
  // The only allocation of a release, made while every list is whole.
  ReserveIndex();
  DirEntry& de = FILEMAN.direntries[DirectoryOf(h->file)];
  // After every block whose file number is not greater: found from the list's
  // end, where blocks released in file order (and parts of one file) go.
  FileBlockHeader* b = de.cached.last;
  while (b && b->file > h->file) {
    b = b->dirLink.prev;
    stats.cacheSteps++;
  }
  ListInsertBefore<&FileBlockHeader::dirLink>(de.cached, b ? b->dirLink.next : de.cached.first, h);
  IndexInsert(h);
  // Before the first block larger than this one plus the slack, walked from
  // this size's hint instead of the list's start.
  std::int64_t limit = static_cast<std::int64_t>(h->size) + CACHE_SIZE_SLACK;
  SizeHint& hint = HintSlot(h->size);
  b = hint.size == h->size && hint.after ? hint.after->globalLink.next : FILEMAN.cachedList.first;
  while (b && b->size <= limit) {
    b = b->globalLink.next;
    stats.cacheSteps++;
  }
  ListInsertBefore<&FileBlockHeader::globalLink>(FILEMAN.cachedList, b, h);
  hint = {h->size, h};
  return true;
}

// A cached block that answers this request. The key is (file, offset, whole
// or size): a part at offset 0 never stands in for the whole file.
FileBlockHeader* FindCachedBlock(DirEntry& de, FileNum file, std::int32_t size, std::int32_t offset, bool whole,
                                 MyTrans trans) {
  // The key's chain holds its blocks in directory-list order; without a
  // table (it could never be made) the directory's list is walked.
  const bool chained = bucketCount != 0;
  FileBlockHeader* first = chained ? buckets[Bucket(file, offset)] : de.cached.first;
  for (FileBlockHeader* h = first; h; h = chained ? h->keyNext : h->dirLink.next) {
    stats.cacheSteps++;
    if (h->file != file || h->offset != offset) continue;
    // An open with a translation never takes the file's untranslated bytes
    // (a shape file the preload list opened plain would reach the shape
    // table without its fix-up); translated data serves every open, as the
    // directory-list readers rely on.
    if (trans && !h->trans) continue;
    if (offset != 0) {
      if (whole) continue;  // refused below: an offset needs a part
      FILE_CHECK(h->size == size, "Indexed part of file with different size!");
      return h;
    }
    if (h->whole ? (whole || size >= h->size) : (!whole && size == h->size)) return h;
  }
  return nullptr;
}

[[noreturn]] void ReadFailed(FileNum file, std::size_t got, std::int32_t wanted) {
  const char* path = FILEMAN.FileNameFromNumber(file);
  FATAL_MSG(FILEMAN_SRC, "File read failed (%x=%s): %d of %d bytes", file, path, static_cast<int>(got), wanted);
}

}  // namespace

// ---------------------------------------------------------------------------

void* AllocBlockMemory(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = rawAlloc(size)) return p;
    if (!MemoryRequestFailed(size)) return nullptr;
  }
}

void FreeBlockMemory(void* p) {
  if (p) rawFree(p);
}

void SetBlockAllocator(BlockAllocFn alloc, BlockFreeFn free) {
  rawAlloc = alloc ? alloc : DefaultAlloc;
  rawFree = free ? free : DefaultFree;
}

void SetLandscapePurgeHook(bool (*f)()) { landscapePurge = f; }
void SetShapePurgeHook(void (*f)()) { shapePurge = f; }
void SetImageMapPurgeHook(void (*f)()) { imageMapPurge = f; }

FileBlockStats GetFileBlockStats() {
  FileBlockStats s = stats;
  s.cachedBlocks = s.openBlocks = 0;
  for (FileBlockHeader* h = FILEMAN.cachedList.first; h; h = h->globalLink.next) s.cachedBlocks++;
  for (FileBlockHeader* h = FILEMAN.openList.first; h; h = h->globalLink.next) s.openBlocks++;
  return s;
}

void ResetFileBlocks() {
  while (FILEMAN.cachedList.first) FreeCached(FILEMAN.cachedList.first);
  while (FileBlockHeader* h = FILEMAN.openList.first) {
    UnlinkOpen(h);
    FreeHeader(h);
  }
  FreeBlockMemory(buckets);
  buckets = nullptr;
  bucketCount = 0;
  indexed = 0;
  for (SizeHint& hint : sizeHints) hint = {};
  generation++;
  stats = {};
}

// ---------------------------------------------------------------------------

FileBlock::FileBlock(FileNum file, MyTrans trans, std::int32_t size, std::int32_t offset) {
  OpenFileBlock(*this, file, trans, size, offset);
}

FileBlock::~FileBlock() { CloseFileBlock(*this); }

void FileBlock::Close() { CloseFileBlock(*this); }

FileBlock::FileBlock(FileBlock&& other) noexcept
    : header(other.header), data(other.data), generation(other.generation) {
  other.header = nullptr;
  other.data = nullptr;
}

FileBlock& FileBlock::operator=(FileBlock&& other) noexcept {
  if (this != &other) MoveFileBlock(*this, other);
  return *this;
}

std::int32_t FileBlock::Size() const { return header ? header->size : 0; }
FileNum FileBlock::File() const { return header ? header->file : INVALIDFILENUM; }

void CloseFileBlock(FileBlock& handle) {
  FileBlockHeader* h = handle.header;
  handle.header = nullptr;
  handle.data = nullptr;
  if (h && handle.generation == generation) CacheFileBlock(h);
}

bool FileBlockLive(const FileBlock& handle) { return handle.header != nullptr && handle.generation == generation; }

void MoveFileBlock(FileBlock& handle, FileBlock& other) {
  if (&handle == &other) return;
  CloseFileBlock(handle);
  handle.header = other.header;
  handle.data = other.data;
  handle.generation = other.generation;
  other.header = nullptr;
  other.data = nullptr;
}

void* DetachFileBlock(FileBlock& handle, std::int32_t* size) {
  FileBlockHeader* h = handle.header;
  void* data = nullptr;
  if (h && handle.generation == generation) {
    data = h->data;
    if (size) *size = h->size;
    h->data = nullptr;  // released without its data: the header is freed
    CacheFileBlock(h);
  }
  handle.header = nullptr;
  handle.data = nullptr;
  return data;
}

bool FileBlockOpen(FileNum file) {
  DirEntry& de = FILEMAN.direntries[DirectoryOf(file)];
  for (FileBlockHeader* h = de.open.first; h; h = h->dirLink.next)
    if (h->file == file) return true;
  return false;
}

bool FileBlockCached(FileNum file) {
  DirEntry& de = FILEMAN.direntries[DirectoryOf(file)];
  for (FileBlockHeader* h = de.cached.first; h; h = h->dirLink.next)
    if (h->file == file && h->offset == 0 && h->whole) return true;
  return false;
}

void OpenFileBlock(FileBlock& handle, FileNum file, MyTrans trans, std::int32_t size, std::int32_t offset) {
  CloseFileBlock(handle);
  FILE_CHECK(size >= 0 && offset >= 0, "Negative size or offset for file block!");
  const int di = DirectoryOf(file);
  DirEntry& de = FILEMAN.direntries[di];
  const bool memoryBlock = di == (RCH_DIRBASE >> DIRNUMSH);
  bool whole = size == WHOLEFILE && !memoryBlock;

  if (FileBlockHeader* h = FindCachedBlock(de, file, size, offset, whole, trans)) {
    UnlinkCached(h);
    LinkOpen(h);
    handle.header = h;
    handle.data = h->data;
    handle.generation = generation;
    return;
  }
  for (FileBlockHeader* h = de.open.first; h; h = h->dirLink.next) {
    if (h->file == file) FATAL_MSG(FILEMAN_SRC, "Opened file block (%x) again without closing!", file);
  }

  FileBlockHeader* h = NewHeader();
  FILE_CHECK(h != nullptr, "Failed to allocate a file block header!");
  h->file = file;
  h->offset = offset;
  LinkOpen(h);

  void* data = nullptr;
  if (memoryBlock) {
    FILE_CHECK(size != WHOLEFILE, "Must provide data size for RAMBUFFER");
    FILE_CHECK(trans != nullptr, "Must provide translate fn for RAMBUFFER");
    data = AllocBlockMemory(static_cast<std::size_t>(size));
    if (!data) {
      FATAL_MSG(FILEMAN_SRC, "Failed to allocate memory for file load (file %x, size %d)", file, size);
    }
    std::memset(data, 0, static_cast<std::size_t>(size));
  } else {
    OpenFileInfo& of = de.openfile;
    std::FILE* f = nullptr;
    if (of.handle && of.file == file) {
      // The directory's file read in parts: keep reading through its handle.
      f = of.handle;
      if (whole || size >= of.maxfilesize) {
        FILE_CHECK(offset == 0, "Can only use offset if buffer smaller than file!");
        size = of.maxfilesize;
        whole = true;
      } else {
        std::int64_t end = static_cast<std::int64_t>(offset) + size;
        if (end > of.maxfilesize) {
          FATAL_MSG(FILEMAN_SRC,
                    "FILEMAN.direntries[di].openfile.currfileindex<="
                    "FILEMAN.direntries[di].openfile.maxfilesize");
        }
        of.currfileindex = static_cast<std::int32_t>(end);
      }
      if (!FileMan::SeekFile(f, offset)) ReadFailed(file, 0, size);
    } else {
      f = FILEMAN.MustOpenFile(file);
      FILEMAN.readThisFrame = 1;
      stats.discOpens++;
      std::int32_t wholeSize = FileMan::FileSize(f);
      if (wholeSize < 0) {
        FileMan::CloseFile(f);
        ReadFailed(file, 0, 0);
      }
      if (!whole && size < wholeSize) {
        if (of.handle) FileMan::CloseFile(of.handle);
        of = {file, f, wholeSize, 0};
        // The part must lie inside the file: a short read would hand out bytes never read.
        if (offset > wholeSize || static_cast<std::int64_t>(offset) + size > wholeSize) {
          FATAL_MSG(FILEMAN_SRC, "Index past end of file");
        }
        of.currfileindex = offset + size;
        if (!FileMan::SeekFile(f, offset)) ReadFailed(file, 0, size);
      } else {
        size = wholeSize;
        whole = true;
        if (offset != 0) {
          FileMan::CloseFile(f);
          FILE_CHECK(offset == 0, "Can only use offset if buffer smaller than file!");
        }
      }
    }
    data = AllocBlockMemory(static_cast<std::size_t>(size));
    if (!data) {
      FATAL_MSG(FILEMAN_SRC, "Failed to allocate memory for file load (file %x, size %d)", file, size);
    }
    std::size_t got = FileMan::ReadFileData(f, data, static_cast<std::size_t>(size));
    stats.discReads++;
    if (f != of.handle) FileMan::CloseFile(f);
    if (got != static_cast<std::size_t>(size)) {
      FreeBlockMemory(data);
      ReadFailed(file, got, size);
    }
  }
  h->whole = whole;
  h->trans = trans;
  // Held by the header from here, so a failed translation leaves nothing unowned.
  h->data = data;
  h->size = size;

  if (trans) {
    void* p = data;
    std::int32_t s = size;
    // The list parser records the file it parses as the source of what it defines.
    FILEMAN.currentFile = file;
    trans(&p, &s);
    FILE_CHECK(p != nullptr && s >= 0, "Translation left no data!");
    if (p != data) FreeBlockMemory(data);
    data = p;
    size = s;
    h->data = data;
  }
  h->size = size;
  h->data = data;
  handle.header = h;
  handle.data = data;
  handle.generation = generation;
}

void DropDirectoryBlocks(int directory) {
  DirEntry& de = FILEMAN.direntries[directory & 0xFF];
  while (de.cached.first) FreeCached(de.cached.first);
}

bool PurgeCachedBlocks(std::size_t request) {
  // The smallest block that satisfies the request: big ones survive short shortages.
  for (FileBlockHeader* h = FILEMAN.cachedList.first; h; h = h->globalLink.next) {
    if (static_cast<std::size_t>(h->size) >= request) {
      FreeCached(h);
      return true;
    }
  }
  if (!FILEMAN.cachedList.first || FILEMAN.makingHeader) {
    if (landscapePurge && landscapePurge()) return true;
  }
  if (!FILEMAN.cachedList.first) {
    if (shapePurge) shapePurge();
    if (!FILEMAN.cachedList.first && imageMapPurge) imageMapPurge();
  }
  if (!FILEMAN.makingHeader && FILEMAN.cachedList.first) {
    while (FILEMAN.cachedList.first) FreeCached(FILEMAN.cachedList.first);
    return true;
  }
  return false;
}
