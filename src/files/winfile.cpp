// CD stream files.
#include "files/winfile.h"

#include <cstring>

#include "general/settings.h"
#include "general/winerror.h"
#include "platform/os.h"
#include "platform/osfile.h"

// Hands out blocks of long-open stream files, pacing streamed reads by a tracked drive position.
// OpenCDStreamSet fills the slots, SelectCDStream copies one slot into the current fields, and
// ReadCDStreamBlock either reads at once or records a request and returns null until a later call
// can deliver it. CDStreamTick moves the same read position and seek delay between requests. All
// state sits in CDStreams, so a set must be open before a block is requested.
CDStreamState CDStreams;

namespace {

constexpr const char* WINFILE_SRC = "C:files\\winfile";
constexpr int NOTICE_BLOCK = 32;

// Aligned like the sector it holds, so the drive reads straight into it.
alignas(CD_SECTOR) std::uint8_t sectorBuffer[CD_SECTOR_BUFFER];

// Called with the text of each notice once the clipboard is closed again; null when nobody
// listens.
void (*noticeWatcher)(const char*) = nullptr;

std::int32_t ReadThroughLimit() { return Settings.streamTuning[0]; }
std::int32_t ReadAheadStep() { return Settings.streamTuning[1]; }
std::int32_t ReadAheadInterval() { return Settings.streamTuning[2]; }
std::int32_t SeekDelay() { return Settings.streamTuning[3]; }

// Leaves the slots and the sectorReads count alone. A null currentHandle idles CDStreamTick, and a
// currentSize of 0 makes ReadCDStreamBlock treat its next request as immediate unless
// SelectCDStream runs first.
void ResetState() {
  CDStreamState& s = CDStreams;
  s.currentFile = INVALIDFILENUM;
  s.currentSlot = 0;
  s.currentStart = 0;
  s.currentSize = 0;
  s.currentHandle = nullptr;
  s.pending = 0;
  s.readPosition = -1;
  s.seekDelay = 0;
  s.readAheadCounter = 0;
}

// Data the program needs: a failed read is fatal and names the file, so stale
// sector bytes never become landscape.
void* ReadNeeded(std::int32_t size, std::int32_t offset) {
  CDStreamState& s = CDStreams;
  if (size <= 0) FATAL_MSG(WINFILE_SRC, "CD stream read of %d bytes", size);
  void* buffer = AllocBlockMemory(static_cast<std::size_t>(size));
  ASSERT_FATAL(buffer != nullptr, "C:files\\winfile");
  if (!ReadCDSectors(s.currentHandle, s.currentStart + offset, buffer, size)) {
    FreeBlockMemory(buffer);
    FATAL_MSG(WINFILE_SRC, "CD stream read failed (%x=%s) at %d, %d bytes", s.currentFile,
              FILEMAN.FileNameFromNumber(s.currentFile), offset, size);
  }
  // The buffer now belongs to the caller, who frees it with FreeBlockMemory.
  return buffer;
}

}  // namespace

void SetNoticeWatcher(void (*watch)(const char*)) { noticeWatcher = watch; }

void PostClipboardNotice(const char* text) {
  // The notice channel stands in for the clipboard; the display window is the
  // owner there, and the channel does not look at the owner.
  os::OpenClipboard(nullptr);
  os::EmptyClipboard();
  os::SetClipboardText(text, NOTICE_BLOCK);
  os::CloseClipboard();
  if (noticeWatcher) noticeWatcher(text);
}

// Sends nothing in mode 0. The digit after CDRX comes from the slot, so slot 1 at offset 4096
// gives "CDRX04096".
void PostCDSeekNotice(std::int32_t offset) {
  if (FILEMAN.seekNoticeMode == 0) return;
  static constexpr char AREA[CDSTREAM_SLOTS] = {'3', '0', '1', '2'};
  char text[NOTICE_BLOCK];
  std::snprintf(text, sizeof text, "CDRX%c%d", AREA[CDStreams.currentSlot & 3], offset);
  PostClipboardNotice(text);
}

// Copies through sectorBuffer, so the destination needs room for size bytes only. After a false
// return it may already hold the earlier parts.
bool ReadCDSectors(std::FILE* handle, std::int32_t offset, void* destination, std::int32_t size) {
  CDStreams.sectorReads++;
  if (!handle || offset < 0 || size < 0 || !os::FileSeek(handle, offset)) return false;
  auto* out = static_cast<std::uint8_t*>(destination);
  while (size > 0) {
    // Larger requests go in parts of the buffer's three sectors.
    const std::int32_t part = size < CD_SECTOR_BUFFER ? size : CD_SECTOR_BUFFER;
    // Rounded up to full sectors: a request of three and a half sectors reads three, then one, and
    // copies half of the last.
    const std::int32_t whole = (part + CD_SECTOR - 1) / CD_SECTOR * CD_SECTOR;
    const std::size_t got = os::FileRead(handle, sectorBuffer, static_cast<std::size_t>(whole));
    // A short read is accepted as long as it covers the wanted bytes, as when the file ends inside
    // the final sector.
    if (got < static_cast<std::size_t>(part)) return false;
    std::memcpy(out, sectorBuffer, static_cast<std::size_t>(part));
    out += part;
    size -= part;
    if (size > 0 && got != static_cast<std::size_t>(whole)) return false;
  }
  return true;
}

void OpenCDStreamSet(const FileNum files[CDSTREAM_SLOTS]) {
  for (int i = 0; i < CDSTREAM_SLOTS; i++) {
    CDStreamSlot& slot = CDStreams.slots[i];
    // A slot that already has the right file open keeps its handle.
    if (slot.file == files[i] && (slot.handle || files[i] == INVALIDFILENUM)) continue;
    if (slot.handle) os::FileClose(slot.handle);
    slot = CDStreamSlot();
    if (files[i] == INVALIDFILENUM) continue;
    const char* path = FILEMAN.FileNameFromNumber(files[i]);
    std::FILE* f = os::FileOpen(path, "rb");
    if (!f) FATAL_MSG(WINFILE_SRC, "CD stream file does not exist (%x=%s)", files[i], path);
    os::FileUnbuffered(f);
    slot.file = files[i];
    slot.start = 0;
    slot.size = CDSTREAM_SIZE;
    slot.handle = f;
  }
  // The current fields may still hold a handle closed in the loop, so a stream has to be selected
  // anew.
  ResetState();
  PostClipboardNotice(files[0] == 0x8C08 ? "CDRX61" : "CDRX62");
}

void CloseCDStreams() {
  for (CDStreamSlot& slot : CDStreams.slots) {
    if (slot.handle) os::FileClose(slot.handle);
    slot = CDStreamSlot();
  }
  ResetState();
}

void ResetCDStreams() {
  CloseCDStreams();
  CDStreams.sectorReads = 0;
  noticeWatcher = nullptr;
}

// Fatal unless a slot has the file open. Any outstanding request and seek delay are dropped, and
// readPosition -1 marks the position as unknown.
void SelectCDStream(FileNum file) {
  CDStreamState& s = CDStreams;
  int found = -1;
  for (int i = 0; i < CDSTREAM_SLOTS && found < 0; i++) {
    if (file != INVALIDFILENUM && s.slots[i].file == file && s.slots[i].handle) found = i;
  }
  ASSERT_FATAL(found >= 0, "C:files\\winfile");
  const CDStreamSlot& slot = s.slots[found];
  s.currentSlot = found;
  s.currentFile = slot.file;
  s.currentStart = slot.start;
  s.currentSize = slot.size;
  s.currentHandle = slot.handle;
  s.pending = 0;
  s.seekDelay = 0;
  s.readPosition = -1;
}

// Null means not ready yet: the caller repeats the same request on later calls.
void* ReadCDStreamBlock(FileNum file, std::int32_t size, std::int32_t offset, int mode) {
  CDStreamState& s = CDStreams;
  s.readAheadCounter = 0;
  // Offsets past the end wrap round: with a size of 1000, offset 1000 becomes 0. A block
  // straddling the end goes negative (950 with 100 bytes gives -50) and is fatal below.
  if (static_cast<std::int64_t>(offset) + size > s.currentSize) {
    offset -= s.currentSize;
    mode = CDREAD_IMMEDIATE;
  }
  if (offset < 0 || size <= 0) {
    FATAL_MSG(WINFILE_SRC, "CD stream request outside the stream (%x at %d, %d bytes)", file, offset, size);
  }

  // Ticks advance readPosition too, so a streamed offset they have passed also counts as a
  // backward seek.
  if (file != s.currentFile || (mode == CDREAD_STREAMED && offset < s.readPosition)) {
    SelectCDStream(file);
    if (FILEMAN.seekNoticeMode != 0 && mode == CDREAD_STREAMED) {
      PostCDSeekNotice(offset);
      s.pending = static_cast<std::uint32_t>(offset);
      s.readPosition = offset;
      s.seekDelay = SeekDelay();
      return nullptr;
    }
    if (FILEMAN.seekNoticeMode == 0) s.readPosition = -1;
  }

  if (s.seekDelay > 0) {
    s.seekDelay--;
    return nullptr;
  }

  if (mode == CDREAD_IMMEDIATE) {
    void* buffer = ReadNeeded(size, offset);
    s.readPosition = offset + size;
    // Stored without the CD_PENDING flag, which cancels any outstanding streamed request.
    s.pending = static_cast<std::uint32_t>(offset + size);
    s.seekDelay = 0;
    return buffer;
  }

  if (s.pending & CD_PENDING) {
    const std::int32_t pendingOffset = static_cast<std::int32_t>(s.pending & ~CD_PENDING);
    // A different block asked for while one is outstanding replaces it: the
    // outstanding block must never be handed out as another one.
    if (offset == pendingOffset) {
      const std::int64_t gap = static_cast<std::int64_t>(pendingOffset) - s.readPosition;
      // With a limit of 100 and a gap of 250, two calls walk the gap down to 150 and 50, and the
      // third reads the block.
      if (gap <= ReadThroughLimit()) {
        void* buffer = ReadNeeded(size, pendingOffset);
        s.readPosition = pendingOffset + size;
        s.pending = static_cast<std::uint32_t>(s.readPosition);
        return buffer;
      }
      // Walk the drive forward one read-through step, one sector read per call.
      s.readPosition += ReadThroughLimit();
      std::uint8_t sector[CD_SECTOR];
      ReadCDSectors(s.currentHandle, s.currentStart + s.readPosition, sector, CD_SECTOR);
      return nullptr;
    }
  }

  s.pending = static_cast<std::uint32_t>(offset) | CD_PENDING;
  if (static_cast<std::int64_t>(offset) + size >= s.currentSize) {
    FATAL_MSG(WINFILE_SRC, "Streamed request past the end of CD stream %x (%d, %d bytes)", file, offset, size);
  }
  // From an unknown position the gap becomes 0, so repeating the request delivers the block.
  if (s.readPosition == -1) s.readPosition = offset;
  return nullptr;
}

// Shares seekDelay with ReadCDStreamBlock, so ticks and requests both shorten the wait.
void CDStreamTick() {
  CDStreamState& s = CDStreams;
  if (!s.currentHandle) return;  // no stream is current: nothing to keep busy
  if (s.seekDelay > 0) {
    s.seekDelay--;
    return;
  }
  // Every block request zeroes this counter, so read-ahead starts only after a quiet spell; an
  // interval of 3 skips three ticks and acts on the fourth.
  if (s.readAheadCounter++ < ReadAheadInterval()) return;
  if (s.readPosition < s.currentSize) {
    s.readAheadCounter = 0;
    s.readPosition += ReadAheadStep();
    // Only keeps the drive turning: what it reads is not used, nor its failure.
    std::uint8_t bytes[4];
    ReadCDSectors(s.currentHandle, s.currentStart + s.readPosition, bytes, 4);
  } else {
    // Past the end, the position drops back 0x100000 bytes and the seek is announced and waited
    // out like any other.
    s.readPosition -= 0x100000;
    PostCDSeekNotice(s.readPosition);
    s.seekDelay = SeekDelay();
  }
}
