// The movie messages (moviewire.h): framing, bodies and their checks.
#include "platform/moviedec/moviewire.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace smk::wire {

namespace {

// Lowest byte first, whatever the host's own order: 768 (0x300) goes out as 00 03 00 00.
// Single-byte stores need no alignment, which MakeFrame relies on for its offsets 1 and 5.
void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened before its shift; otherwise it would become a signed int, and a top byte
  // of 0x80 or more would be shifted into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Waits until fd is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, std::int64_t deadline) {
  for (;;) {
    int wait = -1;
    // The time left is worked out anew on each turn, so interrupted or sliced waits do not push
    // the deadline back.
    if (deadline >= 0) {
      const std::int64_t left = deadline - NowMs();
      if (left <= 0) return false;
      // poll takes its wait as an int, so a far deadline is waited for in slices: with 90000 ms
      // left, 60000 first and then the rest. A slice that runs out gives r == 0 and the loop goes
      // on.
      wait = left > 60000 ? 60000 : static_cast<int>(left);
    }
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, wait);
    if (r > 0) return true;  // ready, or hung up / in error: the read or write says which
    if (r < 0 && errno != EINTR) return false;
  }
}

// Reads exactly n bytes: kMessage when all came, kClosed at end of file
// before the first byte (when atStart), kBad at end of file part way.
Got ReadAll(int fd, std::int64_t deadline, std::uint8_t* to, std::size_t n, bool atStart) {
  std::size_t have = 0;
  // A stream may deliver one message in several pieces. With n == 0, an empty body, nothing is
  // read and the answer is kMessage.
  while (have < n) {
    if (!WaitFor(fd, POLLIN, deadline)) return Got::kTimeout;
    const ssize_t r = ::read(fd, to + have, n - have);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A peer that closed without reading what it was sent resets the socket:
    // that too is its end.
    if (r < 0 && errno != ECONNRESET) return Got::kBad;
    // Here r is 0 (end of file) or the error was a reset. Only an end between two messages is a
    // normal close: a peer that stops after 3 of the 8 head bytes gives kBad.
    if (r <= 0) return atStart && have == 0 ? Got::kClosed : Got::kBad;
    have += static_cast<std::size_t>(r);
  }
  return Got::kMessage;
}

bool WriteAll(int fd, std::int64_t deadline, const std::uint8_t* from, std::size_t n) {
  // Taken for a socket until send says otherwise; the answer is kept for the rest of the call.
  bool socket = true;
  while (n > 0) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    // A peer that has gone must not end this process with SIGPIPE.
    ssize_t r = socket ? ::send(fd, from, n, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(fd, from, n);
    // Nothing was written by the failed send, so the same bytes are tried again with write, which
    // also works on a pipe.
    if (r < 0 && socket && errno == ENOTSOCK) {
      socket = false;
      continue;
    }
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    // A send that does not block may take only part of the bytes; the rest waits for room under
    // the same deadline.
    from += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

std::int64_t NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

Got Read(int fd, std::int64_t deadline, std::uint32_t* type, std::vector<std::uint8_t>* body) {
  std::uint8_t head[kHeadSize];
  // One deadline covers head and body together. The outputs count only with kMessage: *type is
  // already set when the body fails.
  Got g = ReadAll(fd, deadline, head, kHeadSize, true);
  if (g != Got::kMessage) return g;
  *type = Get32(head);
  const std::uint32_t length = Get32(head + 4);
  // Checked before the resize, so that a head cannot make this end allocate up to 4 GiB. The body
  // stays unread, so the stream is out of step and no further message can be read from it.
  if (length > kMaxBody) return Got::kBad;
  body->resize(length);
  g = ReadAll(fd, deadline, body->data(), length, false);
  return g == Got::kClosed ? Got::kBad : g;
}

bool Write(int fd, std::int64_t deadline, std::uint32_t type, const std::uint8_t* body, std::size_t size) {
  // Refused before any byte leaves, so the stream stays in step. A failure further down may leave
  // half a message sent.
  if (size > kMaxBody) return false;
  std::uint8_t head[kHeadSize];
  Put32(head, type);
  Put32(head + 4, static_cast<std::uint32_t>(size));
  // A message without a body is its head alone, and body may then be null.
  return WriteAll(fd, deadline, head, kHeadSize) && (size == 0 || WriteAll(fd, deadline, body, size));
}

std::vector<std::uint8_t> MakeOpened(const Opened& o) {
  std::vector<std::uint8_t> b(kOpenedSize);
  // This order is the wire order, which ParseOpened reads back at offsets 0 to 20; six values of 4
  // bytes fill kOpenedSize.
  const std::uint32_t v[] = {o.width, o.height, o.frames, o.msPerFrame, o.sampleRate, o.channels};
  for (int i = 0; i < 6; ++i) Put32(b.data() + 4 * i, v[i]);
  return b;
}

bool ParseOpened(const std::vector<std::uint8_t>& body, Opened* o) {
  if (body.size() != kOpenedSize) return false;
  const std::uint8_t* p = body.data();
  // Filled apart from *o, which stays untouched when a check fails.
  Opened r;
  r.width = Get32(p);
  r.height = Get32(p + 4);
  r.frames = Get32(p + 8);
  r.msPerFrame = Get32(p + 12);
  r.sampleRate = Get32(p + 16);
  r.channels = Get32(p + 20);
  // Both side and area must fit: 16384 x 1024 is exactly kMaxPixels and passes, 16384 x 1025 does
  // not.
  if (r.width == 0 || r.height == 0 || r.width > kMaxSide || r.height > kMaxSide ||
      static_cast<std::uint64_t>(r.width) * r.height > kMaxPixels)
    return false;
  if (r.frames == 0) return false;
  if (r.channels > 2) return false;
  // Without sound the rate is not checked, so it means nothing when channels is 0.
  if (r.channels != 0 && (r.sampleRate == 0 || r.sampleRate > kMaxSampleRate)) return false;
  *o = r;
  return true;
}

std::vector<std::uint8_t> MakeRefused(Refusal why, const std::string& text) {
  // A reason of 1500 bytes is cut to 1024, the most ParseRefused takes after the code byte.
  const std::size_t n = std::min<std::size_t>(text.size(), kMaxRefusalText);
  std::vector<std::uint8_t> b(1 + n);
  b[0] = why;
  if (n > 0) std::memcpy(b.data() + 1, text.data(), n);
  return b;
}

bool ParseRefused(const std::vector<std::uint8_t>& body, Refusal* why, std::string* text) {
  if (body.empty() || body.size() > 1 + kMaxRefusalText) return false;
  if (body[0] != kNoMovie && body[0] != kNoLibrary) return false;
  *why = static_cast<Refusal>(body[0]);
  // It goes to the log: printable characters only.
  text->clear();
  for (std::size_t i = 1; i < body.size(); ++i) {
    const std::uint8_t c = body[i];
    // Replaced byte by byte, so a two-byte UTF-8 letter becomes two question marks.
    text->push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  return true;
}

std::vector<std::uint8_t> MakeFrame(std::uint8_t flags, std::uint32_t width, std::uint32_t height,
                                    const std::uint8_t* palette, const std::uint8_t* pixels, std::ptrdiff_t linesize) {
  // ParseFrame refuses a size without pixels. Zero height also skips the row loop, so pixels may
  // be null here.
  if ((flags & kFramePixels) == 0) width = height = 0;
  // A 320 x 200 picture with a palette takes 9 + 768 + 64000 = 64777 bytes.
  std::size_t size = kFrameHeadSize + ((flags & kFramePalette) != 0 ? kPaletteSize : 0) +
                     static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> b(size);
  b[0] = flags;
  Put32(b.data() + 1, width);
  Put32(b.data() + 5, height);
  std::uint8_t* at = b.data() + kFrameHeadSize;
  if ((flags & kFramePalette) != 0) {
    std::memcpy(at, palette, kPaletteSize);
    at += kPaletteSize;
  }
  // Rows are packed without their padding: at width 320 and linesize 384, row 2 is read from
  // offset 768 and lands 640 bytes into the pixels. The signed offset also allows a negative
  // linesize.
  for (std::uint32_t y = 0; y < height; ++y, at += width)
    std::memcpy(at, pixels + static_cast<std::ptrdiff_t>(y) * linesize, width);
  return b;
}

bool ParseFrame(const std::vector<std::uint8_t>& body, std::uint32_t maxWidth, std::uint32_t maxHeight, Frame* f) {
  // The flags and both sizes lie in these 9 bytes, so they may be read only after this check.
  if (body.size() < kFrameHeadSize) return false;
  Frame r;
  r.flags = body[0];
  if ((r.flags & ~(kFrameDecoded | kFramePixels | kFramePalette | kFrameSoundFailed)) != 0) return false;
  // Pixels and a palette come only with a frame.
  if ((r.flags & kFrameDecoded) == 0 && (r.flags & (kFramePixels | kFramePalette)) != 0) return false;
  r.width = Get32(body.data() + 1);
  r.height = Get32(body.data() + 5);
  if ((r.flags & kFramePixels) == 0 && (r.width != 0 || r.height != 0)) return false;
  // Bounds the product below by the movie's own picture; a smaller picture passes.
  if (r.width > maxWidth || r.height > maxHeight) return false;
  const std::size_t want = kFrameHeadSize + ((r.flags & kFramePalette) != 0 ? kPaletteSize : 0) +
                           static_cast<std::size_t>(r.width) * r.height;
  // An exact match guarantees that the pointers set below have all their bytes behind them.
  if (body.size() != want) return false;
  const std::uint8_t* at = body.data() + kFrameHeadSize;
  if ((r.flags & kFramePalette) != 0) {
    // Reading another message into the same vector makes this pointer and the pixels' invalid.
    r.palette = at;
    at += kPaletteSize;
  }
  if ((r.flags & kFramePixels) != 0) r.pixels = at;
  *f = r;
  return true;
}

bool SoundFits(std::size_t bytes, std::uint32_t channels) {
  // The channel test comes first and keeps the remainder from dividing by zero. In stereo a frame
  // is 4 bytes: 4096 bytes fit, 4098 do not.
  return channels >= 1 && channels <= 2 && bytes > 0 && bytes <= kMaxSoundBytes && bytes % (2 * channels) == 0;
}

}  // namespace smk::wire
