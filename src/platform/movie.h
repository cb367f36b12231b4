// The movie service: open, decode and time movies, in the shape of the
// movie-library calls the game code was written against; each call here
// stands for one call there. Decoding is FFmpeg's (libavformat and
// libavcodec play our movie files), in a program of its own, skyduel-movies,
// found beside the game's executable and started for each movie; frames come
// out as 8-bit pixels with the movie's palette, or as 5:6:5 pixels for 16-bit
// screens, and the sound goes to the audio service's digital driver named by
// SmackSoundUseMSS. Without the decoder (or FFmpeg) no movie opens, and the
// log says why once.
//
// Frame numbers run 0 to Frames - 1; the step after the last frame wraps to
// 0 (a player takes that as the end). Timing follows a clock of the backend:
// "sdl" real time, "headless" the os service's manual clock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio.h"

namespace smk {

using U32 = std::uint32_t;

struct Player;

struct Smack {
  U32 Version;
  U32 Width;
  U32 Height;
  U32 Frames;
  U32 MSPerFrame;
  U32 NewPalette;             // the frame just done brought a palette
  std::uint8_t Palette[772];  // 256 triples of 8-bit red, green, blue
  U32 FrameNum;               // the frame the next SmackDoFrame decodes
  Player* player;
};

struct SmackSum {
  U32 TotalTime;
  U32 MS100PerFrame;
  U32 TotalFrames;
  U32 SkippedFrames;  // frames done more than a frame's time late
  U32 SoundSkips;
};

// SmackOpen flags: the audio tracks to play, and the volume option.
inline constexpr U32 SMACKTRACK1 = 0x02000;
inline constexpr U32 SMACKTRACKS = 0xFE000;
inline constexpr U32 SMACKNEEDVOLUME = 0x00040;
// SmackToBuffer flag: write 16-bit 5:6:5 pixels through the palette.
inline constexpr U32 SMACKBUFFER565 = 0x80000000u;

// Hands the digital driver that movie sound plays on (nullptr: none).
std::uint8_t SmackSoundUseMSS(ail::HDIGDRIVER driver);
// nullptr when the file cannot be opened or holds no video we can decode.
Smack* SmackOpen(const char* path, U32 flags, U32 extraBuffer);
void SmackClose(Smack* s);
// Volume 0 to 65536 (32768 as recorded), pan 0 to 65536 (32768 centre).
void SmackVolumePan(Smack* s, U32 trackFlags, U32 volume, U32 pan);
// Where SmackDoFrame writes: rows of `pitch` bytes, at most destHeight rows.
void SmackToBuffer(Smack* s, U32 left, U32 top, U32 pitch, U32 destHeight, void* buffer, U32 flags);
// Decodes frame FrameNum into the buffer; 0 when it was decoded.
U32 SmackDoFrame(Smack* s);
void SmackNextFrame(Smack* s);
// 1 while the next frame is not yet due.
U32 SmackWait(Smack* s);
void SmackSummary(Smack* s, SmackSum* sum);
// Sound on (1) or off (0) for the rest of the movie; answers the new state.
U32 SmackSoundOnOff(Smack* s, U32 on);

}  // namespace smk

namespace smk::internal {

// For tests: the decoder program to start ("" puts back the one beside the
// executable), and how long each of its answers may take in milliseconds (0
// puts back 5 seconds; the first answer has twice as long).
void SetMovieDecoder(const std::string& path);
void SetMovieDecoderTimeout(int ms);
// A movie on a decoder that is already there: its messages are read from
// fromDecoder, the requests written to toDecoder (both closed with the movie).
Smack* SmackOpenOnChannel(int fromDecoder, int toDecoder, U32 flags);

}  // namespace smk::internal
