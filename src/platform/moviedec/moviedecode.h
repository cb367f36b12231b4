// The movie decoder's work, in the process of skyduel-movies (and of its tests
// and fuzz target): FFmpeg's libavformat and libavcodec open one movie file and
// decode it frame by frame into 8-bit pixels with the movie's palette, and its
// sound into 16-bit samples (one channel or two) at the movie's own rate.
// Serve answers the movie service's messages (moviewire.h) on a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/moviedec/moviewire.h"

namespace smk::decoder {

struct Movie;

enum class Result {
  kMovie,      // opened
  kNoMovie,    // not a file FFmpeg can play as a movie
  kNoLibrary,  // FFmpeg's libraries cannot be loaded: *why says what is wrong
};

// Opens `url` (only FFmpeg's "file" protocol is allowed); the sound decoder
// only when wantSound. nullptr unless kMovie.
Movie* Open(const std::string& url, bool wantSound, wire::Opened* info, Result* result, std::string* why);
void Close(Movie* m);

// Where the sound met while decoding goes: samples of info.channels channels.
using SoundSink = void (*)(void* context, const std::int16_t* samples, std::size_t frames);

// One video frame decoded. The pointers stay valid until the next call.
struct Picture {
  bool decoded = false;      // false: the movie had no more frames
  bool soundFailed = false;  // the sound could not be converted: it stopped
  bool pixels = false;       // 8-bit pixels came (a frame of another format has none)
  bool newPalette = false;   // the palette differs from the last frame's (or is the first)
  std::uint32_t width = 0, height = 0;  // of the pixels, at most the movie's size
  const std::uint8_t* data = nullptr;
  std::ptrdiff_t linesize = 0;
  const std::uint8_t* palette = nullptr;  // 768 bytes of red, green, blue
};

// Decodes the next video frame; sound decoded on the way goes to sink while
// soundOn (and stops for good if it cannot be converted).
void Next(Movie* m, bool soundOn, SoundSink sink, void* context, Picture* out);
// Back to the first frame.
void Rewind(Movie* m);

// The program's work: the movie is open on movieFd, the service's messages
// come on channelFd. Answers until the service closes the channel (0) or
// sends what it should not (1).
int Serve(int movieFd, int channelFd);

}  // namespace smk::decoder
