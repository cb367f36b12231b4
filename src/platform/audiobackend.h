// Inside the audio service: the sample file readers, the XMIDI reader and
// sequencer, the records behind the handles, and what a backend provides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace ail::internal {

// PCM found in a sample file: the data lies inside the file's memory.
struct Pcm {
  const std::uint8_t* data = nullptr;
  U32 bytes = 0;
  U32 rate = 0;
  int channels = 0;  // 1 or 2
  int bits = 0;      // 8 (unsigned) or 16 (signed)
};

// RIFF WAVE (PCM, 8 or 16 bits, mono or stereo; chunks in any order) and
// Creative Voice (its first sound block; 8-bit blocks, new-format blocks of
// 8 or 16 bits). False for anything else or for a length past the end.
bool ParseWave(const std::uint8_t* file, std::size_t size, Pcm* out);
bool ParseVoc(const std::uint8_t* file, std::size_t size, Pcm* out);

// XMIDI: the sequence count of a file ("FORM XDIR" with its INFO chunk, or a
// lone "FORM XMID" that holds one), and the event data of sequence `index`.
bool XmidiSequenceCount(const std::uint8_t* file, std::size_t size, int* count);
bool XmidiFindEvents(const std::uint8_t* file, std::size_t size, int index, const std::uint8_t** events,
                     std::size_t* length);

// One event of a sequence, delay in ticks (120 a second) before it.
struct XmiEvent {
  U32 delay = 0;
  std::uint8_t status = 0;  // 0x80..0xEF channel messages; 0xFF end of the sequence
  std::uint8_t data1 = 0, data2 = 0;
  U32 duration = 0;  // note-on: ticks until its note-off
};
inline constexpr std::size_t kMaxXmiEvents = 1u << 20;
// Reads an event stream (intervals, channel messages with note durations,
// sysex and meta events skipped, an end-of-track meta or the data's end).
bool XmidiReadEvents(const std::uint8_t* data, std::size_t length, std::vector<XmiEvent>* out, std::string* why);

inline constexpr int kSequencerHz = 120;
inline constexpr int kMaxSequences = 16;  // per MIDI driver; each has 16 synth channels
inline constexpr int kSynthChannels = kMaxSequences * 16;
inline constexpr int kMaxSamples = 32;  // per digital driver
inline constexpr int kLayerController = 107;

class Backend;
struct SequenceNote {
  std::uint8_t channel, key;
  U32 left;
};

}  // namespace ail::internal

namespace ail {

struct Sample {
  DigitalDriver* driver = nullptr;
  int id = 0;
  bool allocated = false;
  U32 status = SMP_DONE;
  internal::Pcm pcm;
  S32 rate = 11025;
  S32 volume = 127;
  S32 pan = 64;
  S32 loops = 1;
  S32 loopsLeft = 1;
  std::uint64_t position = 0;  // frames, 16.16
  U32 bytesPlayed = 0;
};

// A stream of 16-bit PCM pushed by the movie player.
struct Stream {
  U32 rate = 22050;
  int channels = 1;
  S32 volume = 127;
  S32 pan = 64;
  std::vector<std::int16_t> queue;  // interleaved frames
  std::size_t head = 0;             // frames consumed from the front
  std::uint64_t fraction = 0;       // 16.16 position inside the front frame
};

struct DigitalDriver {
  internal::Backend* backend = nullptr;
  void* native = nullptr;  // the backend's own device
  U32 rate = 11025;
  int channels = 2;
  S32 master = 127;
  Sample samples[internal::kMaxSamples];
  std::vector<Stream*> streams;
};

struct Sequence {
  MidiDriver* driver = nullptr;
  int id = 0;
  bool allocated = false;
  U32 status = SEQ_DONE;
  std::vector<internal::XmiEvent> events;
  std::size_t next = 0;
  U32 wait = 0;
  std::vector<internal::SequenceNote> notes;
  struct Loop {
    std::size_t at;
    int count;             // 0: endless
    std::uint64_t jumped;  // the tick of the last jump back (+1; 0: none yet)
  };
  Loop loops[4] = {};
  int loopDepth = 0;
  std::uint64_t ticks = 0;          // since the start
  std::int64_t volume = 127 << 16;  // 16.16
  std::int64_t target = 127 << 16;
  std::int64_t step = 0;  // per tick while fading
  std::uint8_t channelVolume[16] = {};
  std::uint8_t layer[16] = {};
  std::uint8_t sentVolume[16] = {};
  AILTRIGGERCB trigger = nullptr;
  AILSEQUENCECB callback = nullptr;
};

struct MidiDriver {
  internal::Backend* backend = nullptr;
  void* native = nullptr;
  S32 device = 0;
  S32 master = 127;
  Sequence sequences[internal::kMaxSequences];
};

}  // namespace ail

namespace ail::internal {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // Digital output. The backend calls MixDigital on its own thread, or
  // when the test's clock advances.
  virtual bool OpenDigital(DigitalDriver* d, std::string* why) = 0;
  virtual void CloseDigital(DigitalDriver* d) = 0;
  // MIDI: the device's capabilities (an MMSYSERR_* result), the synthesiser
  // behind an opened driver, and its events on channels 0 to kSynthChannels - 1.
  virtual U32 MidiCaps(S32 device, MIDIOUTCAPS* caps) = 0;
  virtual bool OpenMidi(MidiDriver* m) = 0;
  virtual void CloseMidi(MidiDriver* m) = 0;
  virtual void Synth(MidiDriver* m, int status, int channel, int data1, int data2) = 0;
  // Every call the game makes, for the headless record.
  virtual void Record(const std::string& line) { (void)line; }
};

Backend* SdlAudioBackend();
Backend* HeadlessAudioBackend();

// Mixes `frames` frames of the driver's output into `out` (interleaved
// 16-bit, the driver's channels), advancing the playing samples. Takes the lock.
void MixDigital(DigitalDriver* d, std::int16_t* out, int frames);
// Runs the driver's sequences `ticks` ticks on. Takes the lock; trigger
// callbacks run inside it on the calling thread.
void AdvanceSequencer(MidiDriver* m, int ticks);
// The digital and MIDI drivers open now (nullptr when none): the headless
// clock and the movie player use them.
DigitalDriver* OpenDigitalDriver();
MidiDriver* OpenMidiDriver();

// Streams, for the movie player's sound.
Stream* OpenStream(HDIGDRIVER d, U32 rate, int channels);
void PushStream(Stream* s, const std::int16_t* frames, std::size_t count);
void SetStreamVolumePan(Stream* s, S32 volume, S32 pan);
std::size_t StreamQueued(Stream* s);  // frames not yet played
void CloseStream(HDIGDRIVER d, Stream* s);

}  // namespace ail::internal
