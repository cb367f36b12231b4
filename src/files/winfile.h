// CD stream files: up to four large files (the landscape's) kept open for
// sector reads, read either at once or as streamed requests answered once the
// drive has been walked up to them, with read-ahead to keep the drive busy and
// "CDRX" notices to the CD-access monitor on the clipboard channel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "files/fileman.h"

inline constexpr int CDSTREAM_SLOTS = 4;
inline constexpr std::int32_t CDSTREAM_SIZE = 0x3100000;  // taken for every open stream
inline constexpr std::int32_t CD_SECTOR = 2048;
inline constexpr std::int32_t CD_SECTOR_BUFFER = 3 * CD_SECTOR;
inline constexpr std::uint32_t CD_PENDING = 0x80000000u;  // a streamed request is outstanding

struct CDStreamSlot {
  FileNum file = INVALIDFILENUM;
  std::int32_t start = 0;
  std::int32_t size = 0;
  std::FILE* handle = nullptr;
};

struct CDStreamState {
  CDStreamSlot slots[CDSTREAM_SLOTS];
  FileNum currentFile = INVALIDFILENUM;
  int currentSlot = 0;
  std::int32_t currentStart = 0;
  std::int32_t currentSize = 0;  // 0 while none is selected
  std::FILE* currentHandle = nullptr;
  std::uint32_t pending = 0;          // offset, CD_PENDING while a request is outstanding
  std::int32_t readPosition = -1;     // -1: unknown
  std::int32_t seekDelay = 0;         // frames
  std::int32_t readAheadCounter = 0;  // frames
  std::uint16_t sectorReads = 0;
};

extern CDStreamState CDStreams;

enum CDReadMode { CDREAD_IMMEDIATE = 0, CDREAD_STREAMED = 1 };

// Opens the set (only the slots whose file changes), resets the stream state
// and posts "CDRX6" with '1' when the first file is 0x8C08, else '2'.
// INVALIDFILENUM leaves a slot empty. A file that does not open is fatal.
void OpenCDStreamSet(const FileNum files[CDSTREAM_SLOTS]);
void CloseCDStreams();
// Makes the slot holding `file` current (fatal when none does).
void SelectCDStream(FileNum file);
// A buffer of `size` bytes at `offset` of `file` (free it with FreeBlockMemory),
// or nullptr while a streamed request waits. A failed read is fatal.
void* ReadCDStreamBlock(FileNum file, std::int32_t size, std::int32_t offset, int mode);
// Once per frame while the landscape streams: seek delay and read-ahead.
void CDStreamTick();
// One read at `offset` in whole sectors through the sector buffer, in parts of
// three sectors; false when the file could not give `size` bytes.
bool ReadCDSectors(std::FILE* handle, std::int32_t offset, void* destination, std::int32_t size);

void PostCDSeekNotice(std::int32_t offset);
// One notice on the clipboard channel (at most 31 characters).
void PostClipboardNotice(const char* text);
// Tests and tools may watch the notices here as well (nullptr: none).
void SetNoticeWatcher(void (*watch)(const char* text));

// For tests: every stream closed and the state as at load.
void ResetCDStreams();
