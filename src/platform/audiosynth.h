// Inside the sdl audio backend: the General MIDI synthesiser the sequencer's
// channel messages play on (FluidSynth over a soundfont, the library opened
// with the first synthesiser), kept apart so tests can render with it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ail::internal {

class MusicSynth {
 public:
  // The whole font is read at once. (FluidSynth can keep only the samples of
  // the presets in use, but then a sample whose loop runs past its own end is
  // played differently, and music would not sound as it was voiced.)
  // nullptr when the synthesiser cannot be made or the font not loaded.
  static std::unique_ptr<MusicSynth> Open(const std::string& font, int rate, std::string* why);
  // How many synthesisers exist now.
  static int Alive();
  ~MusicSynth();
  MusicSynth(const MusicSynth&) = delete;
  MusicSynth& operator=(const MusicSynth&) = delete;

  // One channel message (status 0x80 to 0xE0) on channel 0 to kSynthChannels - 1.
  void Event(int status, int channel, int data1, int data2);
  // `frames` frames of interleaved 16-bit stereo.
  void Render(std::int16_t* out, int frames);

 private:
  struct Impl;
  explicit MusicSynth(Impl* impl) : impl_(impl) {}
  Impl* impl_;
};

// Whether FluidSynth's library is open: from the first synthesiser on.
bool FluidSynthOpen();

// The soundfont music plays on: SKYDUEL_SOUNDFONT when set, else the first
// of Debian's General MIDI fonts that is installed; empty when none is.
std::string MusicSoundFont();

}  // namespace ail::internal
