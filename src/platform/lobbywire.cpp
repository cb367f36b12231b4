// Encoding and checked decoding of the lobby's packets.
#include "platform/lobbywire.h"

#include <cstring>

namespace lobbywire {

namespace {

// Low byte first whatever the machine's own order: 0x0102 goes out as 02 01, and Get16 puts it
// together again the same way.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The layout that four of the kinds share: kind, 16-bit word, payload. With a size of 0 the
// pointer is never touched, so WELCOME and LEFT can pass null.
Bytes WithPayload(std::uint8_t kind, std::uint16_t word, const void* data, std::size_t size) {
  Bytes b;
  b.reserve(3 + size);
  b.push_back(kind);
  Put16(b, word);
  if (size != 0) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    b.insert(b.end(), p, p + size);
  }
  return b;
}

bool TextByte(std::uint8_t c) { return c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F); }

}  // namespace

Bytes EncodeHello(std::uint8_t seat) { return Bytes{HELLO, kVersion, seat}; }

Bytes EncodeSend(std::int16_t target, const void* data, std::size_t size) {
  // The cast keeps the bits of a negative target: -3 travels as FD FF, and DecodeFromClient casts
  // it back to signed.
  return WithPayload(SEND, static_cast<std::uint16_t>(target), data, size);
}

Bytes EncodeResult(const char* text, std::size_t size) {
  Bytes b;
  b.reserve(1 + size);
  b.push_back(RESULT);
  // The text goes without a terminator, its length being the packet's less one. Nothing is checked
  // here; DecodeFromClient refuses what is too long or not plain text.
  b.insert(b.end(), text, text + size);
  return b;
}

Bytes EncodeWelcome(std::uint16_t id) { return WithPayload(WELCOME, id, nullptr, 0); }

Bytes EncodeData(std::uint16_t sender, const void* data, std::size_t size) {
  return WithPayload(DATA, sender, data, size);
}

Bytes EncodeLeft(std::uint16_t id) { return WithPayload(LEFT, id, nullptr, 0); }

Packet DecodeFromClient(const std::uint8_t* bytes, std::size_t size) {
  // The kind stays 0 until every check has passed, so each early return below is a refusal.
  Packet p;
  if (bytes == nullptr || size == 0) return p;
  switch (bytes[0]) {
    case HELLO:
      if (size != 3 || bytes[1] != kVersion || bytes[2] > kMaxPlayers) return p;
      p.version = bytes[1];
      p.seat = bytes[2];
      break;
    case SEND: {
      // The lower bound comes first, as size - 3 is unsigned and would wrap on a shorter packet.
      // Sizes 4 to 1027 pass.
      if (size < 4 || size - 3 > kMaxData) return p;
      const auto target = static_cast<std::int16_t>(Get16(bytes + 1));
      if (target != TARGET_ALL && target != TARGET_SERVER && target != TARGET_FRAMES) return p;
      p.target = target;
      p.data = bytes + 3;
      p.size = size - 3;
      break;
    }
    case RESULT:
      // The size is at least 1 here, so this cannot wrap; a lone kind byte is an empty text.
      if (size - 1 > kMaxResult) return p;
      for (std::size_t i = 1; i < size; ++i) {
        if (!TextByte(bytes[i])) return p;
      }
      p.data = bytes + 1;
      p.size = size - 1;
      break;
    default:
      return p;
  }
  p.kind = bytes[0];
  return p;
}

Packet DecodeFromServer(const std::uint8_t* bytes, std::size_t size) {
  Packet p;
  if (bytes == nullptr || size < 3) return p;
  switch (bytes[0]) {
    case WELCOME:
      // An id of 0 passes here, unlike in LEFT, because it carries the refusal.
      if (size != 3) return p;
      p.id = Get16(bytes + 1);
      break;
    case DATA:
      if (size < 4 || size - 3 > kMaxData) return p;
      p.id = Get16(bytes + 1);
      p.data = bytes + 3;
      p.size = size - 3;
      break;
    case LEFT:
      if (size != 3) return p;
      p.id = Get16(bytes + 1);
      if (p.id == 0) return p;
      break;
    default:
      return p;
  }
  p.kind = bytes[0];
  return p;
}

bool IsIdListRequest(const std::uint8_t* data, std::size_t size) {
  // The third byte may hold any value, but it must be there.
  return data != nullptr && size == 3 && data[0] == kIdListTag0 && data[1] == kIdListTag1;
}

Bytes EncodeIdList(const std::uint16_t* ids, std::size_t count) {
  // Ids 1 and 2 give 05 88 01 00 02 00; a count of 0 gives the tags alone.
  Bytes b{kIdListTag0, kIdListTag1};
  for (std::size_t i = 0; i < count; ++i) Put16(b, ids[i]);
  return b;
}

}  // namespace lobbywire
