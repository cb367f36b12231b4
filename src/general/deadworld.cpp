#include "general/deadworld.h"

#include <cstring>

#include "general/recordio.h"
#include "general/winerror.h"

#define DEADWORLD_PATH "C:general\\savegame"

DeadWorldData DeadWorld;

namespace {

DeadWorldHooks hooks;

// Where a field of `length` bytes at `at` lies: at, or the start of the next block.
DeadWorldCursor Place(DeadWorldCursor at, int length) {
  if (at.offset + length >= DEADWORLD_BLOCKSIZE) {
    ++at.block;
    at.offset = 0;
  }
  return at;
}

bool Readable(const DeadWorldData& data, const DeadWorldCursor& at) {
  return at.block >= 0 && at.block < DEADWORLD_BLOCKS && data.blocks[at.block] != nullptr;
}

struct EntryHead {
  std::uint16_t uid = 0, cls = 0, length = 0;
};

// The words of the stream are little-endian.
bool Take16(const DeadWorldData& data, std::uint16_t& v, DeadWorldCursor& at) {
  std::uint8_t b[2];
  if (!TakeDeadWorld(data, b, 2, at)) return false;
  v = Get16At(b, 0);
  return true;
}
void Append16(DeadWorldData& data, std::uint16_t v, DeadWorldCursor& at) {
  std::uint8_t b[2];
  Put16At(b, 0, v);
  AppendDeadWorld(data, b, 2, at);
}

bool TakeHead(const DeadWorldData& data, EntryHead& h, DeadWorldCursor& at) {
  return Take16(data, h.uid, at) && h.uid != 0 && Take16(data, h.cls, at) && Take16(data, h.length, at);
}

}  // namespace

DeadWorldData::~DeadWorldData() { FreeDeadWorldBlocks(*this); }

void SetDeadWorldHooks(const DeadWorldHooks& h) { hooks = h; }

void FreeDeadWorldBlocks(DeadWorldData& data) {
  for (std::uint8_t*& b : data.blocks) {
    delete[] b;
    b = nullptr;
  }
}

void ClearDeadWorld(DeadWorldData& data) {
  FreeDeadWorldBlocks(data);
  data.blocks[0] = new std::uint8_t[DEADWORLD_BLOCKSIZE]();
}

bool AppendDeadWorld(DeadWorldData& data, const void* bytes, int length, DeadWorldCursor& at) {
  if (length < 0 || length > DEADWORLD_MAXFIELD) return false;
  const DeadWorldCursor p = Place(at, length);
  if (p.block >= DEADWORLD_BLOCKS) FatalError(Error, DEADWORLD_PATH "%i ", 309);
  std::uint8_t*& b = data.blocks[p.block];
  if (!b) b = new std::uint8_t[DEADWORLD_BLOCKSIZE]();
  if (length) std::memcpy(b + p.offset, bytes, static_cast<std::size_t>(length));
  at = {p.block, p.offset + length};
  return true;
}

bool TakeDeadWorld(const DeadWorldData& data, void* bytes, int length, DeadWorldCursor& at) {
  if (length < 0 || length > DEADWORLD_MAXFIELD) return false;
  const DeadWorldCursor p = Place(at, length);
  if (!Readable(data, p)) return false;
  if (length) std::memcpy(bytes, data.blocks[p.block] + p.offset, static_cast<std::size_t>(length));
  at = {p.block, p.offset + length};
  return true;
}

bool SkipDeadWorld(const DeadWorldData& data, int length, DeadWorldCursor& at) {
  if (length < 0 || length > DEADWORLD_MAXFIELD) return false;
  const DeadWorldCursor p = Place(at, length);
  if (!Readable(data, p)) return false;
  at = {p.block, p.offset + length};
  return true;
}

void PackDeadWorld(DeadWorldData& data) {
  ClearDeadWorld(data);
  DeadWorldCursor at;
  for (int uid = 0; uid <= DEADWORLD_MAXUID && hooks.findItem; ++uid) {
    DeadWorldItem item;
    if (!hooks.findItem(uid, item) || !item.uidWord || !item.classByte || !item.damageByte) continue;
    if (*item.classByte == DEADWORLD_CLASS_WAYPOINT || *item.classByte == DEADWORLD_CLASS_AIRITEM) continue;
    if (!item.animData || item.animSize < 0) continue;
    // A field never spans blocks, so larger animation data cannot be kept.
    if (item.animSize > DEADWORLD_MAXFIELD) continue;
    bool changed = (*item.damageByte & 0x1F) != 0;
    for (int i = 0; i < item.animSize && !changed; ++i) changed = item.animData[i] != 0;
    if (!changed) continue;
    Append16(data, *item.uidWord, at);
    Append16(data, static_cast<std::uint16_t>(*item.classByte | *item.damageByte << 8), at);
    Append16(data, static_cast<std::uint16_t>(item.animSize), at);
    AppendDeadWorld(data, item.animData, item.animSize, at);
  }
  Append16(data, 0, at);
}

void UnpackDeadWorld(const DeadWorldData& data) {
  if (!data.blocks[0]) return;
  DeadWorldCursor at;
  for (;;) {
    std::uint16_t uidWord = 0;
    if (!Take16(data, uidWord, at) || uidWord == 0) return;
    DeadWorldItem item;
    const bool found =
        hooks.findItem && hooks.findItem(uidWord & 0xFFF, item) && item.uidWord && item.classByte && item.damageByte;
    std::uint16_t cls = 0, length = 0;
    if (!Take16(data, cls, at)) return;
    if (found) {
      *item.uidWord = uidWord;
      *item.classByte = static_cast<std::uint8_t>(cls);
      *item.damageByte = static_cast<std::uint8_t>(cls >> 8);
    }
    if (!Take16(data, length, at)) return;
    if (found && !item.animData && hooks.newAnimData && !hooks.newAnimData(uidWord & 0xFFF, item))
      item.animData = nullptr;
    if (found && item.animData && item.animSize == length) {
      if (!TakeDeadWorld(data, item.animData, length, at)) return;
    } else if (!SkipDeadWorld(data, length, at)) {
      return;
    }
  }
}

void AgeDeadWorld(DeadWorldData& data, std::uint32_t now) {
  const std::uint32_t then = data.time;
  data.time = now;
  if (!data.blocks[0]) return;
  std::int64_t elapsed[4];
  for (int u = 0; u < 4; ++u) {
    elapsed[u] = static_cast<std::int64_t>(now / DEADWORLD_UNITS[u]) - then / DEADWORLD_UNITS[u];
    if (elapsed[u] < 0) elapsed[u] = 0;  // the calendar went back: nothing ages
  }

  DeadWorldCursor read, write;
  std::uint8_t buffer[DEADWORLD_MAXFIELD];
  EntryHead h;
  for (;;) {
    DeadWorldCursor next = read;
    if (!TakeHead(data, h, next)) break;
    int count = (h.cls >> 8) & 0x1F;
    const int unit = (h.cls >> 13) & 3;
    if (h.length > DEADWORLD_MAXFIELD) break;
    if (count != 0 && elapsed[unit] >= count) {
      if (!SkipDeadWorld(data, h.length, next)) break;
      read = next;
      continue;
    }
    if (!TakeDeadWorld(data, buffer, h.length, next)) break;
    read = next;
    if (count != 0) {
      count -= static_cast<int>(elapsed[unit]);
      h.cls = static_cast<std::uint16_t>((h.cls & ~0x1F00) | count << 8);
    }
    // The entry and an end mark after it must fit; the write position never
    // passes the read position, so this fails only for a stream that never ended.
    DeadWorldCursor probe = write;
    for (int len : {2, 2, 2, static_cast<int>(h.length), 2}) probe = Place(probe, len), probe.offset += len;
    if (probe.block >= DEADWORLD_BLOCKS) break;
    Append16(data, h.uid, write);
    Append16(data, h.cls, write);
    Append16(data, h.length, write);
    AppendDeadWorld(data, buffer, h.length, write);
  }
  Append16(data, 0, write);
  for (int b = write.block + 1; b < DEADWORLD_BLOCKS; ++b) {
    delete[] data.blocks[b];
    data.blocks[b] = nullptr;
  }
}
