// The data kit's sound, music and movie writers: RIFF WAVE files of our own
// synthesised samples, XMIDI (and standard MIDI) files compiled from note
// sources, and movies written as Smacker files from title cards and simple
// animations. Tests make their fixtures with the same writers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace soundkit {

// ---- samples -------------------------------------------------------------
// A RIFF WAVE file of 16-bit PCM (8-bit when bits is 8; the samples are then
// scaled down). `before` chunks (tag, body) come ahead of "fmt ".
struct Chunk {
  std::string tag;
  std::string body;
};
std::string WaveFile(const std::vector<std::int16_t>& pcm, int rate, int channels, int bits = 16,
                     const std::vector<Chunk>& before = {});
// A Creative Voice file of 8-bit mono PCM in one sound block.
std::string VocFile(const std::vector<std::int16_t>& pcm, int rate);

// A sample source: one line "<kind> [key=value]..." (see sounds/README in the
// data set). Kinds: engine, sputter, whine, gun, flak, explosion, wind,
// buffet, hit, click, whistle (glide=, decay=), crackle.
bool SynthSample(const std::string& source, std::vector<std::int16_t>& pcm, int* rate, std::string* why);

// ---- music -----------------------------------------------------------------
struct MidiEvent {
  std::uint32_t tick = 0;  // 120 a second
  std::uint8_t status = 0, data1 = 0, data2 = 0;
  std::uint32_t duration = 0;  // note-on: ticks held
};
using MidiSequence = std::vector<MidiEvent>;

// XMIDI: FORM XDIR with the count, then CAT XMID of one FORM XMID a sequence.
std::string XmidiFile(const std::vector<MidiSequence>& sequences);
// A standard MIDI file (format 0) of one sequence, note-offs for durations.
std::string SmfFile(const MidiSequence& sequence);
// A note source (music/README in the data set) into its sequences.
bool CompileNotes(const std::string& text, std::vector<MidiSequence>& out, std::string* why);

// ---- movies ------------------------------------------------------------------
struct Movie {
  int width = 320, height = 200;  // multiples of 4
  int msPerFrame = 100;
  std::vector<std::vector<std::uint8_t>> frames;  // width x height palette indices
  // The palette of each frame (8-bit RGB, stored as 6 bits); a frame whose
  // palette equals the one before carries none.
  std::vector<std::array<std::uint8_t, 768>> palettes;
  int audioRate = 0;                // 0: no sound
  std::vector<std::int16_t> audio;  // mono, spread evenly over the frames
};
std::string SmackerFile(const Movie& movie);
// A movie source (movies/README in the data set) rendered into frames.
bool RenderMovie(const std::string& text, Movie& out, std::string* why, const std::string& dir = {});
// The 8-bit value a stored 6-bit palette entry decodes to.
inline std::uint8_t Palette6To8(std::uint8_t v6) { return static_cast<std::uint8_t>((v6 * 255 + 31) / 63); }

}  // namespace soundkit
