// The audio service: a digital driver with sample handles, a MIDI driver with
// XMIDI sequences, in the shape of the sound-library calls the game code was
// written against; each call here stands for one call there.
//
// The digital driver mixes its samples (RIFF WAVE, Creative Voice or raw PCM
// in the caller's memory) into one output of the driver's rate and channels.
// The MIDI driver plays XMIDI sequences through our own sequencer (120 ticks
// a second, note durations, FOR/NEXT loops, callback triggers), which drives
// a synthesiser. Trigger callbacks run on the sequencer's thread, inside
// AIL_lock: what they share with the game thread is guarded by that lock.
//
// Controller 107 is our layer mark: on a channel, a value below 64 lets the
// channel sound, 64 and above keeps it silent while its events still run, so
// that layers that play in lock step can be brought forward and back.
//
// Two backends: "sdl" (SDL2 audio, a synthesiser over a General MIDI
// soundfont; no soundfont means silent music, not a failure) and "headless"
// (records every call; mixing and the sequencer advance only by the test's
// clock, audioheadless.h). The backend follows the os service's.
#pragma once

#include <cstdint>

namespace ail {

using S32 = std::int32_t;
using U32 = std::uint32_t;

struct DigitalDriver;
struct Sample;
struct MidiDriver;
struct Sequence;
using HDIGDRIVER = DigitalDriver*;
using HSAMPLE = Sample*;
using HMDIDRIVER = MidiDriver*;
using HSEQUENCE = Sequence*;

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

struct PCMWAVEFORMAT {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  U32 nSamplesPerSec;
  U32 nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
};

// Sample and sequence states.
inline constexpr U32 SMP_FREE = 0x0001;
inline constexpr U32 SMP_DONE = 0x0002;
inline constexpr U32 SMP_PLAYING = 0x0004;
inline constexpr U32 SMP_STOPPED = 0x0008;
inline constexpr U32 SEQ_FREE = 0x0001;
inline constexpr U32 SEQ_DONE = 0x0002;
inline constexpr U32 SEQ_PLAYING = 0x0004;
inline constexpr U32 SEQ_STOPPED = 0x0008;

// Raw sample formats (AIL_set_sample_type).
inline constexpr S32 DIG_F_MONO_8 = 0;
inline constexpr S32 DIG_F_MONO_16 = 1;
inline constexpr S32 DIG_F_STEREO_8 = 2;
inline constexpr S32 DIG_F_STEREO_16 = 3;

// Preferences the game sets.
inline constexpr U32 DIG_MIXER_CHANNELS = 0;

// Multimedia results of the MIDI capability query and the opens.
inline constexpr U32 MMSYSERR_NOERROR = 0;
inline constexpr U32 MMSYSERR_ERROR = 1;
inline constexpr U32 MMSYSERR_BADDEVICEID = 2;
inline constexpr U32 MMSYSERR_NODRIVER = 6;
inline constexpr U32 MMSYSERR_NOMEM = 7;
inline constexpr U32 MMSYSERR_INVALPARAM = 11;
inline constexpr S32 MIDI_MAPPER = -1;

struct MIDIOUTCAPS {
  std::uint16_t wMid;
  std::uint16_t wPid;
  U32 vDriverVersion;
  char szPname[32];
  std::uint16_t wTechnology;
  std::uint16_t wVoices;
  std::uint16_t wNotes;
  std::uint16_t wChannelMask;
  U32 dwSupport;
};

using AILTRIGGERCB = void (*)(HSEQUENCE seq, S32 channel, S32 value);
using AILSEQUENCECB = void (*)(HSEQUENCE seq);

// Library.
S32 AIL_startup();
void AIL_shutdown();
void AIL_set_preference(U32 number, S32 value);
// The lock that the mixer and the sequencer take; it nests.
void AIL_lock();
void AIL_unlock();

// Digital driver. 0 when it opened (device 0 is the default output).
S32 AIL_waveOutOpen(HDIGDRIVER* driver, void* unused, S32 device, const PCMWAVEFORMAT* format);
void AIL_waveOutClose(HDIGDRIVER driver);
void AIL_set_digital_master_volume(HDIGDRIVER driver, S32 volume);  // 0 to 127
S32 AIL_digital_master_volume(HDIGDRIVER driver);
// The driver's output rate and channels.
S32 AIL_digital_rate(HDIGDRIVER driver);
S32 AIL_digital_channels(HDIGDRIVER driver);

// Samples. Sample memory stays the caller's and must outlive its playing.
HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER driver);  // nullptr when none is left
void AIL_release_sample_handle(HSAMPLE s);
void AIL_init_sample(HSAMPLE s);
// A RIFF WAVE or Creative Voice file of `size` bytes: format, rate and data
// from its header, every length checked against the size. 0 when the file
// cannot be read (the sample is then left empty).
S32 AIL_set_sample_file(HSAMPLE s, const void* file, S32 size);
// Raw PCM at the given address (then AIL_set_sample_type).
void AIL_set_sample_address(HSAMPLE s, const void* data, U32 bytes);
void AIL_set_sample_type(HSAMPLE s, S32 format, U32 flags);
void AIL_set_sample_playback_rate(HSAMPLE s, S32 rate);
S32 AIL_sample_playback_rate(HSAMPLE s);
void AIL_set_sample_volume(HSAMPLE s, S32 volume);  // 0 to 127
S32 AIL_sample_volume(HSAMPLE s);
void AIL_set_sample_pan(HSAMPLE s, S32 pan);  // 0 left, 64 centre, 127 right
S32 AIL_sample_pan(HSAMPLE s);
void AIL_set_sample_loop_count(HSAMPLE s, S32 count);  // 0: endless
S32 AIL_sample_loop_count(HSAMPLE s);
void AIL_start_sample(HSAMPLE s);
void AIL_stop_sample(HSAMPLE s);
void AIL_resume_sample(HSAMPLE s);
void AIL_end_sample(HSAMPLE s);
U32 AIL_sample_status(HSAMPLE s);
// Bytes of sample data played in the current pass, and in all.
U32 AIL_sample_position(HSAMPLE s);
U32 AIL_sample_size(HSAMPLE s);

// MIDI. The capability query answers MMSYSERR_* (device 0 or MIDI_MAPPER).
U32 midiOutGetDevCaps(S32 device, MIDIOUTCAPS* caps, U32 size);
S32 AIL_midiOutOpen(HMDIDRIVER* driver, void* unused, S32 device);  // 0 when it opened
void AIL_midiOutClose(HMDIDRIVER driver);
void AIL_set_XMIDI_master_volume(HMDIDRIVER driver, S32 volume);  // 0 to 127
S32 AIL_XMIDI_master_volume(HMDIDRIVER driver);

HSEQUENCE AIL_allocate_sequence_handle(HMDIDRIVER driver);  // nullptr when none is left
void AIL_release_sequence_handle(HSEQUENCE seq);
// Sequence `index` of an XMIDI file of `size` bytes (read at once; the memory
// stays the caller's). 1 when it was found and read, 0 when not (the handle
// is then empty).
S32 AIL_init_sequence(HSEQUENCE seq, const void* file, S32 size, S32 index);
void AIL_start_sequence(HSEQUENCE seq);
void AIL_stop_sequence(HSEQUENCE seq);
void AIL_resume_sequence(HSEQUENCE seq);
void AIL_end_sequence(HSEQUENCE seq);
U32 AIL_sequence_status(HSEQUENCE seq);
// Volume 0 to 127, reached linearly over ms milliseconds (0: at once).
void AIL_set_sequence_volume(HSEQUENCE seq, S32 volume, S32 ms);
S32 AIL_sequence_volume(HSEQUENCE seq);
void AIL_send_channel_voice_message(HMDIDRIVER driver, HSEQUENCE seq, S32 status, S32 data1, S32 data2);
AILTRIGGERCB AIL_register_trigger_callback(HSEQUENCE seq, AILTRIGGERCB callback);
AILSEQUENCECB AIL_register_sequence_callback(HSEQUENCE seq, AILSEQUENCECB callback);

}  // namespace ail
