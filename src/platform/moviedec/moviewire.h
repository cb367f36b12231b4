// The messages between the movie service and skyduel-movies, its decoder
// program, over one stream socket. Each message is an 8-byte head (type and
// length of what follows, both 32-bit little-endian) and its body. The
// service asks, the decoder answers:
//
//   kOpen {u8 sound wanted}         -> kOpened {u32 width, height, frames,
//                                      ms a frame, sample rate, channels (0:
//                                      no sound)} or kRefused {u8 why, text}
//   kNext {u8 sound on}             -> kSound {s16 samples}*, then kFrame
//                                      {u8 flags, u32 width, height,
//                                      [768 palette bytes], width x height
//                                      pixels}
//   kRewind                         (no answer)
//
// Closing the socket ends the decoder. Both ends check every message against
// the limits below; the service takes a decoder's bytes as outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace smk::wire {

enum Type : std::uint32_t {
  kOpen = 1,
  kNext = 2,
  kRewind = 3,
  kOpened = 16,
  kRefused = 17,
  kSound = 18,
  kFrame = 19,
};

// kRefused: why no movie.
enum Refusal : std::uint8_t {
  kNoMovie = 0,    // the file is no movie the decoder can play (nothing to log)
  kNoLibrary = 1,  // FFmpeg cannot be loaded: the text says why
};

// kFrame flags.
inline constexpr std::uint8_t kFrameDecoded = 1;      // a frame came (else the movie had no more)
inline constexpr std::uint8_t kFramePixels = 2;       // its 8-bit pixels follow
inline constexpr std::uint8_t kFramePalette = 4;      // a palette other than the last one's follows
inline constexpr std::uint8_t kFrameSoundFailed = 8;  // the sound could not be converted: it stops

inline constexpr std::size_t kHeadSize = 8;
inline constexpr std::size_t kOpenedSize = 24;
inline constexpr std::size_t kFrameHeadSize = 9;
inline constexpr std::size_t kPaletteSize = 768;
// The largest movie picture, side and area, and the largest sound message.
inline constexpr std::uint32_t kMaxSide = 16384;
inline constexpr std::uint32_t kMaxPixels = 1u << 24;
inline constexpr std::uint32_t kMaxSoundBytes = 1u << 20;
inline constexpr std::uint32_t kMaxRefusalText = 1024;
inline constexpr std::uint32_t kMaxSampleRate = 768000;
// The largest body of any message.
inline constexpr std::uint32_t kMaxBody = kFrameHeadSize + kPaletteSize + kMaxPixels;

struct Opened {
  std::uint32_t width = 0, height = 0, frames = 0, msPerFrame = 0, sampleRate = 0, channels = 0;
};

struct Frame {
  std::uint8_t flags = 0;
  std::uint32_t width = 0, height = 0;
  const std::uint8_t* palette = nullptr;  // kPaletteSize bytes when kFramePalette
  const std::uint8_t* pixels = nullptr;   // width x height bytes when kFramePixels
};

// Reading and writing whole messages on a descriptor. Reads wait at most
// until the deadline (milliseconds of CLOCK_MONOTONIC; negative: for ever).
enum class Got { kMessage, kClosed, kTimeout, kBad };
std::int64_t NowMs();
Got Read(int fd, std::int64_t deadline, std::uint32_t* type, std::vector<std::uint8_t>* body);
bool Write(int fd, std::int64_t deadline, std::uint32_t type, const std::uint8_t* body, std::size_t size);

// Bodies, built and checked. A Parse refuses any body whose length or fields
// do not fit; a Frame's pointers point into the body given.
std::vector<std::uint8_t> MakeOpened(const Opened& o);
bool ParseOpened(const std::vector<std::uint8_t>& body, Opened* o);
std::vector<std::uint8_t> MakeRefused(Refusal why, const std::string& text);
bool ParseRefused(const std::vector<std::uint8_t>& body, Refusal* why, std::string* text);
// The pixels come as rows of `linesize` bytes (each row's first width bytes are sent).
std::vector<std::uint8_t> MakeFrame(std::uint8_t flags, std::uint32_t width, std::uint32_t height,
                                    const std::uint8_t* palette, const std::uint8_t* pixels, std::ptrdiff_t linesize);
// Also refuses a picture larger than maxWidth x maxHeight (the movie's size).
bool ParseFrame(const std::vector<std::uint8_t>& body, std::uint32_t maxWidth, std::uint32_t maxHeight, Frame* f);
// Sound bodies hold whole sample frames of `channels` 16-bit samples.
bool SoundFits(std::size_t bytes, std::uint32_t channels);

}  // namespace smk::wire
