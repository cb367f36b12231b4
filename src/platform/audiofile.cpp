// Readers of the sound files: RIFF WAVE, Creative Voice and XMIDI. Every
// length and offset comes from the file, so each is checked against the
// bytes actually there before anything is read.
#include <cstring>

#include "platform/audiobackend.h"

namespace ail::internal {

namespace {

// The readers do no bounds checks, so callers must have proved that the two, three or four bytes
// are there.
U32 Le16(const std::uint8_t* p) { return static_cast<U32>(p[0] | p[1] << 8); }
U32 Le24(const std::uint8_t* p) { return Le16(p) | static_cast<U32>(p[2]) << 16; }
// The top byte is widened to unsigned before the shift, since a value of 0x80 or more moved up 24
// bits would not fit a signed int.
U32 Le32(const std::uint8_t* p) { return Le24(p) | static_cast<U32>(p[3]) << 24; }
U32 Be32(const std::uint8_t* p) {
  return static_cast<U32>(p[0]) << 24 | static_cast<U32>(p[1]) << 16 | static_cast<U32>(p[2]) << 8 | p[3];
}

bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Both parsers pass through here before they divide by the frame size, which the channel and bit
// checks keep from being zero. A file in which no sound data was found fails on the null pointer.
bool PlausiblePcm(const Pcm& p) {
  return p.data != nullptr && (p.channels == 1 || p.channels == 2) && (p.bits == 8 || p.bits == 16) && p.rate >= 1000 &&
         p.rate <= 192000;
}

}  // namespace

bool ParseWave(const std::uint8_t* file, std::size_t size, Pcm* out) {
  if (file == nullptr || size < 12 || !Tag(file, "RIFF") || !Tag(file + 8, "WAVE")) return false;
  // The RIFF length may claim less or more than is there: trust what is there.
  std::size_t end = size;
  // Summed in 64 bits, because a claimed length near 0xFFFFFFFF plus 8 would wrap to a tiny number
  // in 32.
  const std::uint64_t claimed = static_cast<std::uint64_t>(Le32(file + 4)) + 8;
  if (claimed < end) end = static_cast<std::size_t>(claimed);
  Pcm p;
  bool haveFormat = false;
  std::size_t at = 12;
  // The condition guarantees a whole chunk header and keeps end - body from going below zero.
  while (at + 8 <= end) {
    const std::uint8_t* chunk = file + at;
    const std::uint64_t length = Le32(chunk + 4);
    const std::size_t body = at + 8;
    const std::size_t avail = end - body;
    if (Tag(chunk, "fmt ")) {
      // The 16 bytes cover every field read below, the last being the bit depth at chunk + 22.
      if (length < 16 || length > avail) return false;
      if (Le16(chunk + 8) != WAVE_FORMAT_PCM) return false;
      p.channels = static_cast<int>(Le16(chunk + 10));
      p.rate = Le32(chunk + 12);
      p.bits = static_cast<int>(Le16(chunk + 22));
      haveFormat = true;
    } else if (Tag(chunk, "data")) {
      if (!haveFormat) return false;
      // A data chunk cut short by the file's end plays what is there.
      p.data = file + body;
      p.bytes = static_cast<U32>(length < avail ? length : avail);
      break;
    }
    // Chunks are padded to even length: a body at 20 with 5 bytes puts the next chunk at 26. The
    // sum is at least 8 past the old position, so the walk must end.
    const std::uint64_t next = body + length + (length & 1);
    if (next > end) break;
    at = static_cast<std::size_t>(next);
  }
  if (!PlausiblePcm(p)) return false;
  // Drops a trailing partial frame: 16-bit stereo has 4-byte frames, so 1003 bytes become 1000.
  const U32 frame = static_cast<U32>(p.channels * p.bits / 8);
  p.bytes -= p.bytes % frame;
  *out = p;
  return true;
}

bool ParseVoc(const std::uint8_t* file, std::size_t size, Pcm* out) {
  static const char kMagic[] = "Creative Voice File\x1A";
  if (file == nullptr || size < 26 || std::memcmp(file, kMagic, 20) != 0) return false;
  // The header itself says where the first block starts; an offset inside the 26 header bytes is
  // refused.
  std::size_t at = Le16(file + 20);
  if (at < 26 || at > size) return false;
  Pcm p;
  int extendedChannels = 0;
  U32 extendedRate = 0;
  while (at + 1 <= size) {
    const std::uint8_t type = file[at];
    // The terminator is a single byte without a length, so it is tested before the four-byte block
    // header is required.
    if (type == 0 || at + 4 > size) break;
    const std::size_t length = Le24(file + at + 1);
    const std::size_t body = at + 4;
    // Unlike a WAVE data chunk, a block that runs past the end fails the whole file.
    if (length > size - body) return false;
    const std::uint8_t* b = file + body;
    if (type == 1) {  // sound data: time constant, codec, 8-bit unsigned samples
      if (length < 2 || b[1] != 0) return false;
      // An earlier extended block overrides this block's own time constant and implied mono.
      if (extendedChannels != 0) {
        p.channels = extendedChannels;
        p.rate = extendedRate;
      } else {
        p.channels = 1;
        // A time constant of 165 gives 1000000 / 91 = 10989 Hz. The byte is at most 255, so the
        // divisor is at least 1.
        p.rate = 1000000u / (256u - b[0]);
      }
      p.bits = 8;
      p.data = b + 2;
      p.bytes = static_cast<U32>(length - 2);
      break;
    }
    if (type == 8) {  // extended: the time constant and channels of the next sound block
      if (length < 4) return false;
      const U32 tc = Le16(b);
      extendedChannels = b[3] != 0 ? 2 : 1;
      // The constant covers all channels together: 59136 in stereo gives 256000000 / (2 * 6400) =
      // 20000 Hz. As tc has 16 bits, the divisor cannot be zero.
      extendedRate = 256000000u / (static_cast<U32>(extendedChannels) * (65536u - tc));
    } else if (type == 9) {  // new format: rate, bits, channels, codec
      if (length < 12) return false;
      const U32 codec = Le16(b + 6);
      p.rate = Le32(b);
      p.bits = b[4];
      p.channels = b[5];
      if (!((codec == 0 && p.bits == 8) || (codec == 4 && p.bits == 16))) return false;
      p.data = b + 12;
      p.bytes = static_cast<U32>(length - 12);
      break;
    }
    at = body + length;
  }
  if (!PlausiblePcm(p)) return false;
  const U32 frame = static_cast<U32>(p.channels * p.bits / 8);
  p.bytes -= p.bytes % frame;
  *out = p;
  return true;
}

namespace {

// An IFF chunk inside [at, end): its tag, body and length (bodies are padded to even).
struct Chunk {
  const std::uint8_t* tag;
  // Offsets count from the start of the file, not from the enclosing chunk.
  std::size_t body, length;
};

// Compares by subtraction so that no sum can wrap, and leaves the output untouched on failure. A
// start beyond the end is a normal way for a walk to finish.
bool ReadChunk(const std::uint8_t* file, std::size_t at, std::size_t end, Chunk* c) {
  if (at > end || end - at < 8) return false;
  const std::uint64_t length = Be32(file + at + 4);
  if (length > end - at - 8) return false;
  *c = {file + at, at + 8, static_cast<std::size_t>(length)};
  return true;
}

// May land one past the end when a last odd chunk lacks its pad byte; ReadChunk then refuses it.
std::size_t After(const Chunk& c) { return c.body + c.length + (c.length & 1); }

// The EVNT chunk of one "FORM XMID" whose body is [at, end).
bool EventsOfForm(const std::uint8_t* file, std::size_t at, std::size_t end, const std::uint8_t** events,
                  std::size_t* length) {
  Chunk c;
  while (ReadChunk(file, at, end, &c)) {
    if (Tag(c.tag, "EVNT")) {
      *events = file + c.body;
      *length = c.length;
      return true;
    }
    at = After(c);
  }
  return false;
}

// The top chunk: a lone FORM XMID, or FORM XDIR with its count, then CAT XMID.
bool Directory(const std::uint8_t* file, std::size_t size, int* count, std::size_t* catBody, std::size_t* catEnd) {
  Chunk form;
  if (file == nullptr || !ReadChunk(file, 0, size, &form) || !Tag(form.tag, "FORM") || form.length < 4) return false;
  // The range handed back is the whole file, so XmidiFindEvents walks over this one form just as
  // it would over a catalogue's.
  if (Tag(file + form.body, "XMID")) {
    *count = 1;
    *catBody = 0;
    *catEnd = size;
    return true;
  }
  if (!Tag(file + form.body, "XDIR")) return false;
  Chunk info;
  // INFO has to be the first chunk after the four-byte form type.
  if (!ReadChunk(file, form.body + 4, form.body + form.length, &info) || !Tag(info.tag, "INFO") || info.length < 2)
    return false;
  *count = static_cast<int>(Le16(file + info.body));
  Chunk cat;
  if (!ReadChunk(file, After(form), size, &cat) || !Tag(cat.tag, "CAT ") || cat.length < 4 ||
      !Tag(file + cat.body, "XMID"))
    return false;
  *catBody = cat.body + 4;
  *catEnd = cat.body + cat.length;
  return *count > 0;
}

}  // namespace

bool XmidiSequenceCount(const std::uint8_t* file, std::size_t size, int* count) {
  std::size_t body, end;
  return Directory(file, size, count, &body, &end);
}

bool XmidiFindEvents(const std::uint8_t* file, std::size_t size, int index, const std::uint8_t** events,
                     std::size_t* length) {
  int count = 0;
  std::size_t at, end;
  // The count comes from INFO and is not compared with the forms present, so an index below it can
  // still find nothing.
  if (!Directory(file, size, &count, &at, &end) || index < 0 || index >= count) return false;
  Chunk c;
  int n = 0;
  while (ReadChunk(file, at, end, &c)) {
    // Only XMID forms advance the index; other chunks are stepped over.
    if (Tag(c.tag, "FORM") && c.length >= 4 && Tag(file + c.body, "XMID")) {
      if (n == index) return EventsOfForm(file, c.body + 4, c.body + c.length, events, length);
      ++n;
    }
    at = After(c);
  }
  return false;
}

// On success the list ends with a 0xFF event; on failure it is empty.
bool XmidiReadEvents(const std::uint8_t* data, std::size_t length, std::vector<XmiEvent>* out, std::string* why) {
  out->clear();
  std::size_t at = 0;
  U32 delay = 0;
  auto fail = [&](const char* text) {
    if (why != nullptr) *why = std::string(text) + " at byte " + std::to_string(at);
    out->clear();
    return false;
  };
  // Seven bits a byte, high bit meaning more follows: 0x81 0x48 gives 1 * 128 + 72 = 200. A fourth
  // byte that still asks for more is an error.
  auto vlq = [&](U32* v) {
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      if (at >= length) return false;
      const std::uint8_t b = data[at++];
      *v = *v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  while (at < length) {
    const std::uint8_t b = data[at];
    // So 0x7F 0x7F 0x02 waits 256 ticks. Since low bytes are intervals, each message must carry
    // its own status byte.
    if (b < 0x80) {  // an interval: consecutive bytes below 0x80 add up
      delay += b;
      ++at;
      continue;
    }
    ++at;
    XmiEvent e;
    e.delay = delay;
    e.status = b;
    if (b == 0xFF) {
      if (at >= length) return fail("cut meta event");
      const std::uint8_t type = data[at++];
      U32 len;
      if (!vlq(&len) || len > length - at) return fail("bad meta length");
      at += len;
      if (type == 0x2F) {
        out->push_back(e);
        return true;
      }
      // The delay is not reset for a skipped event: 60 ticks, a tempo event and 60 more give the
      // next note a delay of 120.
      continue;  // tempo and text mean nothing here: the clock is fixed
    }
    if (b == 0xF0 || b == 0xF7) {
      U32 len;
      if (!vlq(&len) || len > length - at) return fail("bad sysex length");
      at += len;
      continue;
    }
    if (b >= 0xF0) return fail("unknown status");
    const int kind = b & 0xF0;
    const int bytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (length - at < static_cast<std::size_t>(bytes)) return fail("cut channel message");
    e.data1 = data[at++] & 0x7F;
    if (bytes == 2) e.data2 = data[at++] & 0x7F;
    if (kind == 0x90) {
      // The duration follows both data bytes, and only note-ons have one.
      if (!vlq(&e.duration)) return fail("bad note duration");
    }
    if (out->size() >= kMaxXmiEvents) return fail("too many events");
    out->push_back(e);
    delay = 0;
  }
  // Data without an end-of-track event gets one here, keeping any trailing interval as its delay.
  XmiEvent end;
  end.delay = delay;
  end.status = 0xFF;
  out->push_back(end);
  return true;
}

}  // namespace ail::internal
