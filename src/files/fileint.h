// What the file manager's own modules share: the block header, its lists,
// the directory-list translations and the check that names its failed test.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "general/winerror.h"

inline constexpr const char* FILEMAN_SRC = "C:files\\fileman";

// A failed consistency check: the text is the check itself, then the reason,
// so that the message says both what was tested and why it matters.
#define FILE_CHECK(cond, reason)                                 \
  do {                                                           \
    if (!(cond)) FATAL_MSG(FILEMAN_SRC, "%s", #cond " " reason); \
  } while (0)

struct BlockLink {
  FileBlockHeader* next = nullptr;
  FileBlockHeader* prev = nullptr;
};

struct FileBlockHeader {
  FileNum file = 0;
  std::int32_t offset = 0;  // 0 for a whole file
  BlockLink dirLink;        // the directory's open or cached list
  BlockLink globalLink;     // FILEMAN's open or cached list
  std::int32_t size = 0;
  void* data = nullptr;                // nullptr while it is being loaded
  bool whole = false;                  // the whole file, not a part of it
  MyTrans trans = nullptr;             // the translation its data went through (null: the file's own bytes)
  FileBlockHeader* keyNext = nullptr;  // next cached block with the same (file, offset) hash
};

// Intrusive list operations on one of the two links.
template <BlockLink FileBlockHeader::*L>
void ListUnlink(BlockList& list, FileBlockHeader* h) {
  BlockLink& link = h->*L;
  if (link.prev)
    (link.prev->*L).next = link.next;
  else
    list.first = link.next;
  if (link.next)
    (link.next->*L).prev = link.prev;
  else
    list.last = link.prev;
  link = {};
}

// Inserts h before `before` (at the end when before is nullptr).
template <BlockLink FileBlockHeader::*L>
void ListInsertBefore(BlockList& list, FileBlockHeader* before, FileBlockHeader* h) {
  BlockLink& link = h->*L;
  link.next = before;
  link.prev = before ? (before->*L).prev : list.last;
  if (link.prev)
    (link.prev->*L).next = h;
  else
    list.first = h;
  if (before)
    (before->*L).prev = h;
  else
    list.last = h;
}

// Directory-list translations: the parser (fills the directory entries and
// compacts the steps) and the compaction alone (a list re-read for its steps).
void ParseDirList(void** data, std::int32_t* size);
void CompactDirList(void** data, std::int32_t* size);
// DIR.DIR: the text form is rewritten into 16-byte slots.
void TranslateDirDir(void** data, std::int32_t* size);

// Frees every block (open ones too) and forgets the allocation hooks' state.
void ResetFileBlocks();
