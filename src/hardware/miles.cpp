// The sound layer: drivers, sample slots and voices, the engine and speed
// sounds. The music half (slots, requests and triggers) is in music.cpp.
#include "hardware/miles.h"

#include <algorithm>
#include <cstring>

#include "general/commsession.h"
#include "general/maths.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "platform/movie.h"
#include "platform/os.h"

// The program's single sound object. InitSound opens the drivers, the various play calls meet in
// Play, which picks a voice and hands it to StartVoice, and UpdateSound runs the frame. Voice 0
// belongs to the engine and the voices from 1 up are shared by the other sounds. A zero
// Settings.sampleVolume is the common sign that samples are off.
SoundObject Sound;

namespace {

// The way to the eye, the items' positions and the shake. Entries may be null, and each use tests
// for that first.
SoundWorldHooks worldHooks;

constexpr FileNum kOverspeedSample = 0x7443;
constexpr FileNum kIdleSample = 0x7446;
constexpr FileNum kSpeedBurstA = 0x743C;
constexpr FileNum kSpeedBurstB = 0x743D;

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The size is tested first so that a short file is not read past its end. Twelve bytes are the
// RIFF header, after which the chunks begin.
bool IsRiff(const std::uint8_t* p, std::int32_t size) { return size >= 12 && std::memcmp(p, "RIFF", 4) == 0; }
bool IsVoc(const std::uint8_t* p, std::int32_t size) {
  return size >= 20 && std::memcmp(p, "Creative Voice File", 19) == 0;
}

// The rate of a RIFF file: its "fmt " chunk's, when that is one of the
// first four chunks; else 11025.
std::int32_t RiffRate(const std::uint8_t* p, std::int32_t size) {
  // Kept in 64 bits, because a damaged length of nearly 4 GB added to it would overflow 32.
  std::int64_t at = 12;
  for (int chunk = 0; chunk < 4 && at + 8 <= size; ++chunk) {
    const std::uint32_t length = static_cast<std::uint32_t>(p[at + 4] | p[at + 5] << 8 | p[at + 6] << 16) |
                                 static_cast<std::uint32_t>(p[at + 7]) << 24;
    if (std::memcmp(p + at, "fmt ", 4) == 0) {
      // The rate ends 16 bytes into the chunk: 8 of header, 2 of format, 2 of channel count and 4
      // of rate. The bytes 11 2B 00 00 give 0x2B11, which is 11025.
      if (at + 16 > size) break;
      return static_cast<std::int32_t>(p[at + 12] | p[at + 13] << 8 | p[at + 14] << 16 |
                                       static_cast<std::uint32_t>(p[at + 15]) << 24);
    }
    // RIFF chunks are padded to an even length, so a chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + static_cast<std::int64_t>(length) + (length & 1);
  }
  return 11025;
}

}  // namespace

void SetSoundWorldHooks(const SoundWorldHooks& hooks) { worldHooks = hooks; }

void SoundFatal(int line) {
  // The sound system is shut down before the error is reported. The number passed in is only text
  // for the message.
  ail::AIL_shutdown();
  FatalError(Error, "C:hardware\\miles%i ", line);
}

// File numbers in the directory count from 1 and slots from 0. Number 0 becomes -1 and is refused
// together with numbers past the last slot, so a result of 0 or more is a valid index.
int SoundObject::SampleSlotOf(FileNum sound) {
  if (DirectoryOf(sound) != SOUND_SAMPLE_DIR) return -1;
  const int slot = (sound & FILENUMMASK) - 1;
  return slot >= 0 && slot < SAMPLE_SLOTS ? slot : -1;
}

int SoundObject::MusicSlotOf(FileNum sound) {
  if (DirectoryOf(sound) != SOUND_MUSIC_DIR) return -1;
  const int slot = (sound & FILENUMMASK) - 1;
  return slot >= 0 && slot < MUSIC_SLOTS ? slot : -1;
}

// Sound must not draw on the simulation's generator.
std::uint16_t SoundObject::Random16() { return random.Next(); }

// ---- drivers ---------------------------------------------------------------

void SoundObject::InitSound() {
  // Either driver being open counts as started. CloseSound clears both, which allows a new start.
  if (digital != nullptr || midi != nullptr) return;
  ail::AIL_startup();
  movieVolume = 64;
  Settings.movieVolume = 64;

  ail::MIDIOUTCAPS caps{};
  const ail::U32 result = ail::midiOutGetDevCaps(0, &caps, sizeof caps);
  ail::S32 device = 0;
  midiViaMapper = 0;
  // Device 0 is used only if it answers and has at least 20 voices; otherwise the mapper chooses
  // the device.
  if (result != ail::MMSYSERR_NOERROR || caps.wVoices < 20) {
    device = ail::MIDI_MAPPER;
    midiViaMapper = 768;
  }
  // A failed open does not stop the start: the music volume goes to 0 and samples are still set
  // up.
  if (ail::AIL_midiOutOpen(&midi, nullptr, device) != 0) {
    midi = nullptr;
    Settings.musicVolume = 0;
  }
  // Reports the failed query even if the mapper opened after all, and then the start goes on.
  if (result != ail::MMSYSERR_NOERROR) {
    const char* text = "Undefined Error Code";
    switch (result) {
      case ail::MMSYSERR_BADDEVICEID:
        text = "Your midi device cannot be identified.";
        break;
      case ail::MMSYSERR_INVALPARAM:
        text = "The specified pointer or structure is invalid.";
        break;
      case ail::MMSYSERR_NODRIVER:
        text = "The driver is not installed.";
        break;
      case ail::MMSYSERR_NOMEM:
        text = "The system is unable to load mapper string description.";
        break;
      default:
        break;
    }
    os::MessageBox(nullptr, text, "MIDI", os::MB_OK);
  }

  for (MusicSlot& m : music) {
    for (ail::HSEQUENCE& h : m.handles) h = nullptr;
    m.file.Close();
    m.size = m.sequenceCount = 0;
  }
  // Slots 0 to 3 get kind 0, 4 to 6 kind 2, 7 and 8 kind 1, and the rest kind 3.
  for (int i = 0; i < MUSIC_SLOTS; ++i) music[i].kind = i <= 3 ? 0 : i <= 6 ? 2 : i <= 8 ? 1 : 3;
  OpenDigitalOutput(11025, SOUND_VOICES, false);
  // OpenDigitalOutput hands the driver to the movie player only for mono output, so this stereo
  // one is passed on here.
  smk::SmackSoundUseMSS(digital);
  for (int i = 0; i < SAMPLE_SLOTS; ++i) {
    samples[i].file.Close();
    samples[i].size = 0;
    samples[i].format = 0;
    samples[i].rate = 11025;
    // The slot number acts as a priority. A sound in slot 10 may take over a voice only once that
    // voice's age has reached 80, while slot 0 may take one at any age.
    samples[i].minimumAge = 8 * i;
    // 128 is full strength, since Play multiplies by this and shifts right by 7.
    samples[i].volume = 128;
  }
  ResetMusicState();
  musicStarted = 0;
  ResetEngineSound();
  engineLevel = 7800;
  // Runs after the defaults are set, because the file replaces only the volumes it lists.
  ReadVolumeFile();
}

// The volume list: a count, then one number per slot; CR and LF end numbers.
void SoundObject::ReadVolumeFile() {
  // The text "3 128 64 200" sets slots 0, 1 and 2. Without the file each slot keeps 128.
  if (!FILEMAN.FileExists(SOUND_VOLUME_FILE)) return;
  FileBlock block(SOUND_VOLUME_FILE);
  const char* cursor = static_cast<const char*>(block.Data());
  std::int32_t left = block.Size();
  auto skip = [&] {
    while (left > 0 && (*cursor < '0' || *cursor > '9')) ++cursor, --left;
  };
  skip();
  std::uint32_t count = Maths.ParseDecimalCounted(cursor, left);
  // A count past the slots reads only as many numbers as there are slots.
  if (count > SAMPLE_SLOTS) count = SAMPLE_SLOTS;
  for (std::uint32_t i = 0; i < count; ++i) {
    skip();
    // A list shorter than its count leaves the remaining slots at their defaults.
    if (left <= 0) break;
    const std::uint32_t v = Maths.ParseDecimalCounted(cursor, left);
    samples[i].volume = static_cast<std::int32_t>(std::min<std::uint32_t>(v, 65535));
  }
}

// Closes the open driver, if there is one, and opens another in the wanted format with its own
// voices. Playing samples are lost. The parameter voices hides the member array, hence the this->
// in front of the latter.
bool SoundObject::OpenDigitalOutput(std::int32_t rate, std::int32_t voices, bool mono) {
  if (digital != nullptr) {
    for (int i = 0; i < voiceCount; ++i) {
      // The handles belong to the driver, so they are ended and released before it is closed.
      ail::AIL_end_sample(this->voices[i].handle);
      ail::AIL_release_sample_handle(this->voices[i].handle);
      this->voices[i] = Voice{};
    }
    voiceCount = 0;
    // The movie player must not keep a driver that is about to go.
    smk::SmackSoundUseMSS(nullptr);
    ail::AIL_waveOutClose(digital);
    digital = nullptr;
  }
  const int channels = mono ? 1 : 2;
  ail::PCMWAVEFORMAT f{};
  f.wFormatTag = ail::WAVE_FORMAT_PCM;
  f.nChannels = static_cast<std::uint16_t>(channels);
  f.nSamplesPerSec = static_cast<ail::U32>(rate);
  // Samples are 16 bits, 2 bytes a channel: stereo at 11025 makes blocks of 4 bytes and 44100
  // bytes a second.
  f.nBlockAlign = static_cast<std::uint16_t>(2 * channels);
  f.nAvgBytesPerSec = static_cast<ail::U32>(rate) * 2u * static_cast<ail::U32>(channels);
  f.wBitsPerSample = 16;
  if (Session.multiplayer != 0) ail::AIL_set_preference(ail::DIG_MIXER_CHANNELS, 4);
  if (ail::AIL_waveOutOpen(&digital, nullptr, 0, &f) != 0) {
    digital = nullptr;
    // Play and the engine code test this setting, so clearing it switches samples off along with
    // the driver.
    Settings.sampleVolume = 0;
    return false;
  }
  if (mono) smk::SmackSoundUseMSS(digital);
  voices = Clamp(voices, 0, SOUND_VOICES);
  while (voiceCount < voices) {
    ail::HSAMPLE h = ail::AIL_allocate_sample_handle(digital);
    // Running out of handles is no error; the game goes on with the voices it got.
    if (h == nullptr) break;
    ail::AIL_init_sample(h);
    this->voices[voiceCount] = Voice{};
    this->voices[voiceCount].handle = h;
    ++voiceCount;
  }
  return voices == 0 || voiceCount > 0;
}

// Gives the movie player a mono driver at 22050 with no voices of ours. Play can start nothing
// until DigitalForGame has reopened the game's output.
bool SoundObject::DigitalForMovie() {
  if (digital == nullptr) return false;
  if (voiceCount > 0 && ail::AIL_sample_status(voices[0].handle) == ail::SMP_PLAYING)
    ail::AIL_end_sample(voices[0].handle);
  if (!OpenDigitalOutput(22050, 0, true)) return false;
  ail::AIL_set_digital_master_volume(digital, 127);
  return true;
}

bool SoundObject::DigitalForGame() {
  if (digital == nullptr) return false;
  if (!OpenDigitalOutput(11025, SOUND_VOICES, false)) return false;
  // The driver is new, so the player's volume has to be sent to it again.
  ail::AIL_set_digital_master_volume(digital, Settings.sampleVolume);
  return true;
}

// A negative volume leaves that setting as it is. The music part also covers loading and releasing
// the sequences, unless noMusicChange is set.
void SoundObject::SetVolumes(std::int32_t digitalVolume, std::int32_t musicVolume, std::int32_t engine,
                             std::int32_t movie, bool noMusicChange) {
  if (digital != nullptr) {
    if (digitalVolume > 0) ail::AIL_set_digital_master_volume(digital, digitalVolume);
    if (digitalVolume >= 0) Settings.sampleVolume = static_cast<std::uint16_t>(Clamp(digitalVolume, 0, 127));
    // Scaled by slot 0's listed volume, where 128 is full: 7800 with a volume of 64 becomes 3900.
    // The product is taken in 64 bits so that it cannot overflow.
    if (engine >= 0)
      engineLevel = static_cast<std::int32_t>((static_cast<std::int64_t>(engine) * samples[0].volume) >> 7);
    if (movie >= 0) {
      movieVolume = Clamp(movie, 0, 127);
      Settings.movieVolume = static_cast<std::uint16_t>(movieVolume);
    }
  } else {
    Settings.sampleVolume = 0;
  }
  if (midi == nullptr || Session.multiplayer != 0) {
    Settings.musicVolume = 0;
  } else if (musicVolume >= 0) {
    musicVolume = Clamp(musicVolume, 0, 127);
    if (!noMusicChange && musicVolume == 0) {
      ReleaseSequences(-1);
      Settings.musicVolume = 0;
    } else {
      Settings.musicVolume = static_cast<std::uint16_t>(musicVolume);
      if (!noMusicChange && musicVolume > 0) LoadSequence(0x731A);
    }
  }
  // Sent after the branches above, so the driver gets whichever value they settled on.
  if (midi != nullptr) ail::AIL_set_XMIDI_master_volume(midi, Settings.musicVolume);
}

void SoundObject::CloseSound() {
  // This frees the drivers and their handles, so below they are only forgotten, not released one
  // by one. The files are closed afterwards, when no voice can be reading them.
  ail::AIL_shutdown();
  digital = nullptr;
  midi = nullptr;
  voiceCount = 0;
  for (Voice& v : voices) v = Voice{};
  for (MusicSlot& m : music) {
    m.file.Close();
    for (ail::HSEQUENCE& h : m.handles) h = nullptr;
  }
  for (SampleSlot& s : samples) s.file.Close();
  smk::SmackSoundUseMSS(nullptr);
  musicStarted = 0;
  ResetMusicState();
}

// ---- samples -----------------------------------------------------------------

bool SoundObject::LoadSample(int slot) {
  // The slot must be in range; callers get it from SampleSlotOf. False can mean "not in this
  // frame" as well as "no such file", so a later call may succeed.
  SampleSlot& s = samples[slot];
  if (s.file.IsOpen()) return true;
  const FileNum file = MakeFileNum(SOUND_SAMPLE_DIR, slot + 1);
  // One uncached sample file a frame: the frame has read from disc already.
  if (FILEMAN.readThisFrame != 0 && !FileBlockCached(file)) return false;
  if (!FILEMAN.FileExists(file)) return false;
  s.file = FileBlock(file);
  s.size = s.file.Size();
  const std::uint8_t* p = s.file.Bytes();
  if (IsRiff(p, s.size)) {
    s.format = 0;
    s.rate = RiffRate(p, s.size);
  } else if (IsVoc(p, s.size)) {
    s.format = 0;
    // A first value only; StartVoice replaces it with the rate the sound library finds in the
    // file.
    s.rate = 11025;
  } else {
    // Anything without a known header is taken as raw samples, which StartVoice plays as 16-bit
    // mono.
    s.format = 1;
    s.rate = 44100;
  }
  return true;
}

bool SoundObject::VoicePlays(int v) const {
  return voices[v].slot >= 0 && ail::AIL_sample_status(voices[v].handle) == ail::SMP_PLAYING;
}

// Clears the bookkeeping only. A sample that may still be sounding must be ended by the caller
// first.
void SoundObject::FreeVoice(int v) {
  Voice& voice = voices[v];
  voice.slot = -1;
  voice.sound = 0;
  voice.item = nullptr;
  voice.flags = 0;
}

// Takes a volume times 256 and returns a plain one, weakened by the distance from the eye; pan may
// be null. The extra 8 bits keep precision through the division.
std::int32_t SoundObject::PositionVolume(std::int32_t volume256, const SoundPosition& at, std::int32_t* pan) const {
  SoundPosition eye{};
  std::uint16_t eyeHeading = 0;
  // Without a view there is no distance or side, so the sound is centred at its own volume.
  if (worldHooks.eye == nullptr || !worldHooks.eye(&eye, &eyeHeading)) {
    if (pan != nullptr) *pan = 64;
    return volume256 >> 8;
  }
  std::int32_t range = 0;
  std::uint16_t heading = 0, pitch = 0;
  Maths.RangeHeadingPitch(static_cast<std::int32_t>(static_cast<std::int64_t>(at.x) - eye.x),
                          static_cast<std::int32_t>(static_cast<std::int64_t>(at.y) - eye.y),
                          static_cast<std::int32_t>(static_cast<std::int64_t>(at.z) - eye.z), range, heading, pitch);
  // The 16-bit difference wraps the short way round: heading 0x0100 seen from 0xFF00 is 0x0200 to
  // the right, not almost a full turn to the left.
  std::int32_t bearing = static_cast<std::int16_t>(static_cast<std::uint16_t>(heading - eyeHeading));
  // So close to the eye the direction would swing wildly, so the sound is centred.
  if (range < 100) bearing = 0;
  // Stereo cannot tell behind from in front, so bearings behind are mirrored forward on the same
  // side: 0x6000 becomes 0x1FFF and -0x6000 becomes -0x2000.
  if (bearing > 0x3FFF)
    bearing = 0x7FFF - bearing;
  else if (bearing < -0x3FFF)
    bearing = -bearing - 0x8000;
  std::uint64_t v = volume256 < 0 ? 0 : static_cast<std::uint64_t>(volume256);
  const std::uint64_t r = range < 0 ? 0 : static_cast<std::uint64_t>(range);
  // Full volume at range 0 and a quarter at 20000: 127 * 256 = 32512 becomes 8128, which ends as
  // 31. Beyond 45535 fixed steps of 1/8, 1/32 and 1/128 take over, and from 159001 on there is
  // silence.
  if (r <= 45535)
    v = v * 400000000ull / ((r + 20000) * (r + 20000));
  else if (r < 71001)
    v >>= 3;
  else if (r < 92015)
    v >>= 5;
  else if (r < 159001)
    v >>= 7;
  else
    v = 0;
  // Pan runs from 1 through 64 in the centre to 127: 0x3FFF / 256 is 63, added to 64.
  if (pan != nullptr) *pan = bearing < -0x3FFF ? 1 : std::min(bearing, 0x3FFF) / 256 + 64;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(v >> 8, 0x7FFFFFFF));
}

// Loads a voice with the slot's sample and starts it. The slot's file must be open. Item, flags,
// age and base volume are left to the caller, and Play sets them afterwards.
void SoundObject::StartVoice(int v, int slot, std::int32_t volume, std::int32_t pan, std::int32_t loops) {
  Voice& voice = voices[v];
  SampleSlot& s = samples[slot];
  ail::AIL_end_sample(voice.handle);
  // Resets the handle so that nothing of the previous sound's settings carries over.
  ail::AIL_init_sample(voice.handle);
  if (s.format == 0) {
    if (ail::AIL_set_sample_file(voice.handle, s.file.Data(), s.size) == 0) SoundFatal(2437);
    // A RIFF file plays at the slot's rate; a voice file at its own.
    if (IsRiff(s.file.Bytes(), s.size))
      ail::AIL_set_sample_playback_rate(voice.handle, s.rate);
    else
      s.rate = ail::AIL_sample_playback_rate(voice.handle);
  } else {
    ail::AIL_set_sample_address(voice.handle, s.file.Data(), static_cast<ail::U32>(s.size));
    ail::AIL_set_sample_type(voice.handle, ail::DIG_F_MONO_16, 0);
    ail::AIL_set_sample_playback_rate(voice.handle, s.rate);
  }
  ail::AIL_set_sample_pan(voice.handle, pan);
  ail::AIL_set_sample_volume(voice.handle, Clamp(volume, 0, 127));
  ail::AIL_set_sample_loop_count(voice.handle, loops);
  ail::AIL_start_sample(voice.handle);
  voice.slot = static_cast<std::int16_t>(slot);
  voice.sound = MakeFileNum(SOUND_SAMPLE_DIR, slot + 1);
  voice.pan = pan;
}

// Common path of the play calls: checks, volume and pan, choice of voice, start. Returns a voice
// from 1 up, -1 if the sound is refused or inaudible, or 0 when this frame's budget is spent; 0 is
// never a voice started here, as that one is the engine's.
int SoundObject::Play(FileNum sound, const Item* item, const SoundPosition* at, std::int32_t volume,
                      std::int32_t bearing, std::int32_t loops, bool held, bool refuse, FileNum low, FileNum high,
                      bool anyItem) {
  if (Settings.sampleVolume == 0 || digital == nullptr) return -1;
  if (sampleBudget <= 0) return 0;
  const int slot = SampleSlotOf(sound);
  if (slot < 0) return -1;
  if (!LoadSample(slot)) return -1;
  SampleSlot& s = samples[slot];

  // A volume of 127 with a slot volume of 128 stays 127; with 64 it becomes 63.
  const std::int32_t requested = static_cast<std::int32_t>((static_cast<std::int64_t>(volume) * s.volume) >> 7);
  std::int32_t pan = 64;
  std::int32_t v;
  SoundPosition where{};
  bool follows = false;
  // The item's position wins, then the fixed one. Without either the volume is used as it is and
  // the sound does not follow anything.
  if (item != nullptr && worldHooks.itemPosition != nullptr && worldHooks.itemPosition(item, &where)) {
    v = PositionVolume(requested * 256, where, &pan);
    follows = true;
  } else if (at != nullptr) {
    where = *at;
    v = PositionVolume(requested * 256, where, &pan);
    follows = true;
  } else {
    v = requested;
    // A bearing below -49999 means "no direction" and keeps the centre; PlaySampleUnlessPlaying
    // passes -50000 for this.
    if (bearing >= -49999) {
      const std::int32_t b = bearing;
      pan = b < -0x3FFF ? 1 : std::min(b, 0x3FFF) / 256 + 64;
    }
  }
  // A sound that cannot be heard must not take a voice from one that can.
  if (v <= 0) return -1;

  int freeVoice = -1;
  for (int i = 1; i < voiceCount; ++i) {
    Voice& voice = voices[i];
    // Age counts these scans, one for each play request that gets here, and not time or frames.
    ++voice.age;
    if (voice.slot >= 0 && ail::AIL_sample_status(voice.handle) != ail::SMP_PLAYING) FreeVoice(i);
    if (voice.slot < 0) {
      if (freeVoice < 0) freeVoice = i;
      continue;
    }
    // With anyItem set, only voices without an item are compared.
    const bool sameItem = anyItem ? voice.item == nullptr : voice.item == item;
    if (refuse) {
      if (sameItem && voice.sound >= low && voice.sound <= high) return -1;
    } else if ((voice.flags & VOICE_HELD) != 0 && voice.sound == sound && voice.item == item) {
      // A held sound asked for again gets its loops renewed and goes on without a break, at no
      // cost to the budget.
      ail::AIL_set_sample_loop_count(voice.handle, loops);
      return i;  // already playing
    }
  }
  if (freeVoice < 0) {
    int oldest = -1;
    for (int i = 1; i < voiceCount; ++i)
      if (oldest < 0 || voices[i].age > voices[oldest].age) oldest = i;
    // With no free voice the oldest is taken over, but only if it has reached this slot's minimum
    // age. Otherwise the new sound is dropped.
    if (oldest < 0 || voices[oldest].age < s.minimumAge) return -1;
    ail::AIL_end_sample(voices[oldest].handle);
    FreeVoice(oldest);
    freeVoice = oldest;
  }

  // Sounds in these slots are played twice and held, so a repeated request extends the running
  // voice instead of starting another.
  if (slot >= 65 && slot <= 74 && loops == 1) {
    loops = 2;
    held = true;
  }
  StartVoice(freeVoice, slot, v, pan, loops);
  Voice& voice = voices[freeVoice];
  // Quieter sounds start older and so give way sooner: volume 127 adds 0 and volume 15 adds 112 >>
  // 4 = 7.
  voice.age = s.minimumAge + ((127 - Clamp(v, 0, 127)) >> 4);
  // The volume before distance is applied. UpdateSound works from it anew each frame, so the
  // weakening does not pile up.
  voice.baseVolume = requested * 256;
  voice.item = follows && item != nullptr ? item : nullptr;
  voice.position = where;
  voice.flags = static_cast<std::uint8_t>((follows ? VOICE_FOLLOWS : 0) | (held ? VOICE_HELD : 0));
  --sampleBudget;
  return freeVoice;
}

int SoundObject::PlaySampleAt(FileNum sound, const Item* item, std::int32_t volume) {
  return Play(sound, item, nullptr, volume, 0, 1, false, false, 0, 0, false);
}

int SoundObject::PlaySampleAtPosition(FileNum sound, const SoundPosition& at, std::int32_t volume) {
  return Play(sound, nullptr, &at, volume, 0, 1, false, false, 0, 0, false);
}

int SoundObject::PlaySample(FileNum sound, std::int32_t volume, std::int32_t bearing) {
  return Play(sound, nullptr, nullptr, volume, bearing, 1, false, false, 0, 0, false);
}

int SoundObject::PlayLoopingSample(FileNum sound, const Item* item, std::int32_t volume, std::int32_t loops) {
  return Play(sound, item, nullptr, volume, 0, loops, true, false, 0, 0, false);
}

// Refuses while the same item already has any sound numbered from low to high, not just this one.
int SoundObject::PlaySampleUnlessPlayingAt(FileNum sound, const Item* item, std::int32_t volume, FileNum low,
                                           FileNum high) {
  return Play(sound, item, nullptr, volume, 0, 1, false, true, low, high, false);
}

int SoundObject::PlaySampleUnlessPlaying(FileNum sound, std::int32_t volume) {
  return Play(sound, nullptr, nullptr, volume, -50000, 1, false, true, sound, sound, true);
}

// Keeps one looping sample running whose volume and rate rise with speed. A burst sounds first if
// the last spell is long enough past. The budget is set to 1 for the inner play calls so they can
// get through, and the saved value is put back at the end.
void SoundObject::UpdateSpeedSample(FileNum sound, const Item* item, std::int32_t speed) {
  if (sampleBudget <= 0 || Settings.sampleVolume == 0 || digital == nullptr) return;
  --sampleBudget;  // every call spends one unit, whatever it starts
  const std::int32_t budget = sampleBudget;
  // After a spell ReleaseSpeedSample has to count speedHold down from 100 before a new burst can
  // sound, so short breaks do not repeat it.
  if (!speedHeld && speedHold <= 0) {
    sampleBudget = 1;
    PlaySampleAt((Random16() & 1) != 0 ? kSpeedBurstB : kSpeedBurstA, item, 127);
    if (worldHooks.setSpeedShake != nullptr) worldHooks.setSpeedShake(5);
  }
  speedHold = 100;
  // Speed 300 gives 7500, so volume 29 and rate 13525. From speed 600 on the level stays at 15000,
  // which is volume 58 and rate 16025.
  const std::int32_t level = std::min<std::int32_t>(15000, std::max<std::int32_t>(25 * speed, 0));
  const std::int32_t volume = level / 256;
  const std::int32_t rate = level / 3 + 11025;
  int voice = -1;
  for (int i = 1; i < voiceCount && voice < 0; ++i)
    if (voices[i].sound == sound && voices[i].item == item && VoicePlays(i)) voice = i;
  if (voice > 0) {
    ail::AIL_set_sample_volume(voices[voice].handle, volume);
  } else {
    sampleBudget = 1;
    voice = PlayLoopingSample(sound, item, volume, 2);
  }
  // Comes after the start, because StartVoice sets the file's own rate.
  if (voice > 0) ail::AIL_set_sample_playback_rate(voices[voice].handle, rate);
  sampleBudget = budget;
  speedHeld = 1;
}

void SoundObject::ReleaseSpeedSample() {
  speedHeld = 0;
  if (speedHold > 0) --speedHold;
}

// A number out of range, such as Play's -1, is ignored. Voice 0 is the engine, so Play's 0 for a
// spent budget must not be passed on to this.
void SoundObject::StopVoice(int v) {
  if (v < 0 || v >= voiceCount) return;
  ail::AIL_end_sample(voices[v].handle);
  FreeVoice(v);
  if (v == 0) {
    engineState = 0;
    sputtering = 0;
  }
}

// A null item stops the sound wherever it plays; otherwise only that item's voices stop.
void SoundObject::StopSample(FileNum sound, const Item* item) {
  const int slot = SampleSlotOf(sound);
  if (slot < 0 || slot >= 99) return;
  for (int i = 0; i < voiceCount; ++i)
    if (voices[i].slot == slot && (item == nullptr || voices[i].item == item)) StopVoice(i);
}

void SoundObject::StopAllSamples() {
  for (int i = 0; i < voiceCount; ++i) StopVoice(i);
}

// Call this while the item still exists: its position is read a last time and the sound plays on
// from there. Dropping the held flag stops a later request from extending the voice.
void SoundObject::DetachSoundObject(const Item* item) {
  if (item == nullptr) return;
  for (int i = 0; i < voiceCount; ++i) {
    Voice& v = voices[i];
    if (v.item != item) continue;
    if (worldHooks.itemPosition != nullptr) worldHooks.itemPosition(item, &v.position);
    v.item = nullptr;
    v.flags = static_cast<std::uint8_t>(v.flags & ~VOICE_HELD);
  }
}

void SoundObject::FreeSampleFile(FileNum sound) {
  const int slot = SampleSlotOf(sound);
  if (slot < 0) return;
  // A voice must not go on reading a file given back to the cache.
  for (int i = 0; i < voiceCount; ++i)
    if (voices[i].slot == slot) {
      ail::AIL_end_sample(voices[i].handle);
      FreeVoice(i);
    }
  samples[slot].file.Close();
}

void SoundObject::FreeAllSamples() {
  for (int slot = 0; slot < SAMPLE_SLOTS; ++slot) FreeSampleFile(MakeFileNum(SOUND_SAMPLE_DIR, slot + 1));
}

// ---- engine --------------------------------------------------------------------

void SoundObject::ResetEngineSound() {
  engineState = 0;
  engineDamage = 0;
  // While this is 0, UpdateSound returns before it looks after the engine or the following voices.
  // UpdateEngineSound gives it a value.
  engineRate = 0;
  engineVolume = 0;
  overspeedVolume = overspeedRate = 0;
  sputtering = 0;
  speedHold = 0;
  speedHeld = 0;
}

void SoundObject::StopEngineSound() {
  if (Settings.sampleVolume == 0) return;
  if (voiceCount > 0) StopVoice(0);
  StopSample(kOverspeedSample, nullptr);
  // Must follow StopVoice(0), which clears engineState. The stopped bit then keeps RefreshEngine
  // from starting the loop again.
  engineState = ENGINE_DAMAGED | ENGINE_STOPPED;
}

void SoundObject::SetEngineDamage(const EngineSoundType& type, std::int32_t level) {
  if (level > 16) level = 16;
  if (level == engineDamage) return;
  if (level >= 1) {
    engineState |= ENGINE_DAMAGED;
    engineKind = type.engineKind;
    // The running loop is allowed to play to its end instead of being cut off.
    if (voiceCount > 0) ail::AIL_set_sample_loop_count(voices[0].handle, 1);
  } else {
    engineState |= ENGINE_STOPPED;
  }
  engineDamage = level;
}

// Works out which engine sample should play, and its rate and volume, but leaves the playing to
// RefreshEngine. Above type.idleSpeed an undamaged engine is heard through its rate, otherwise
// through the volume of the idle sample.
void SoundObject::UpdateEngineSound(const EngineSoundType& type, std::int32_t s, std::int32_t t) {
  // With engineLevel 7800 the cap is 3900, so t 1000 gives 3900 / 256 = 15 and t 400 gives 3200 /
  // 256 = 12.
  std::int32_t throttle = std::min<std::int32_t>(engineLevel / 2, std::max<std::int32_t>(8 * t, 0)) / 256;
  if (throttle < 1) throttle = 1;
  engineKind = type.engineKind;
  if (s > type.idleSpeed && (engineState & ENGINE_DAMAGED) == 0) {
    engineState |= ENGINE_BY_RATE;
    engineSample = type.engineSample;
    otherEngineSample = kIdleSample;
    engineVolume = std::max(1, engineLevel);
    // At the rated speed the rate is 11025 or 12025; 100 below it, 10325 or 11425.
    engineRate = type.engineKind == 2 ? 11025 - 7 * (type.ratedSpeed - s) : 12025 - 6 * (type.ratedSpeed - s);
    const std::int32_t middle = (type.ratedSpeed + type.topSpeed) / 2;
    if (s > middle) {
      const std::int32_t half = (type.topSpeed - type.ratedSpeed) / 2;
      const std::int64_t over = static_cast<std::int64_t>(s - middle) * engineLevel;
      // With a rated speed of 400 and a top speed of 600, middle is 500 and half is 100, so s 550
      // gives half of engineLevel. Equal speeds make half zero, hence the test before dividing.
      overspeedVolume = static_cast<std::int32_t>(half != 0 ? over / half : over);
      overspeedRate = (s - middle) * 4 + 11025;
    } else {
      overspeedVolume = 0;
    }
    // Also ends the voice if it is still playing the idle sample.
    FreeSampleFile(kIdleSample);
  } else {
    engineState = static_cast<std::uint8_t>(engineState & ~ENGINE_BY_RATE);
    engineSample = kIdleSample;
    otherEngineSample = type.engineSample;
    engineRate = 11025;
    engineVolume = throttle;
    overspeedVolume = 0;
  }
}

void SoundObject::EngineLoop(FileNum sample, std::int32_t rate, std::int32_t volume) {
  const int slot = SampleSlotOf(sample);
  if (voiceCount == 0 || slot < 0 || !LoadSample(slot)) return;
  // Zero loops means endless. The rate is set after this call, which would otherwise replace it
  // with the file's own.
  StartVoice(0, slot, volume, 64, 0);
  ail::AIL_set_sample_playback_rate(voices[0].handle, Clamp(rate, 4001, 44099));
}

// Brings voice 0 in line with what UpdateEngineSound asked for. A damaged engine mixes random
// sputters with its normal loop; a sound one is restarted only when needed and otherwise just
// adjusted.
void SoundObject::RefreshEngine() {
  if (voiceCount == 0 || (engineState & ENGINE_STOPPED) != 0) return;
  Voice& v = voices[0];
  if ((engineState & ENGINE_DAMAGED) != 0) {
    const std::uint32_t played = ail::AIL_sample_position(v.handle);
    // A sputter counts as running until its play position reaches the chosen cut-off, and until
    // then nothing new is picked.
    const bool sputterOn = sputtering != 0 && VoicePlays(0) && static_cast<std::int64_t>(played) < sputterVoiceEnd;
    if (sputterOn) return;
    const std::int32_t spread = engineDamage + (engineKind == 2 ? 4 : 5);
    // Scales a 16-bit random number to 0 up to spread - 1. Kind 2 with damage 3 has a spread of 7,
    // so 1, 2 and 3 out of 0 to 6 give a sputter and the others none.
    const std::int32_t idx = static_cast<std::int32_t>((static_cast<std::int64_t>(spread) * Random16()) >> 16);
    FileNum sputter = 0;
    if (engineKind == 2 && idx >= 1 && idx <= 3) sputter = static_cast<FileNum>(0x7406 + idx);
    if (engineKind != 2 && idx >= 1 && idx <= 4) sputter = static_cast<FileNum>(0x7402 + idx);
    const int slot = SampleSlotOf(sputter);
    if (slot >= 0 && LoadSample(slot)) {
      StartVoice(0, slot, Clamp(engineLevel, 1, 127), 64, 1);
      const std::int32_t k = 2 + static_cast<std::int32_t>(Random16() % 5);
      // Leaves off the last part, so that sputters do not come evenly: 6000 bytes with k 3 end at
      // 4000.
      sputterVoiceEnd = samples[slot].size - samples[slot].size / k;
      // Without a new sputter the normal loop returns, but only if a sputter has just ended or the
      // voice is silent; a running loop is left alone.
      sputtering = 1;
    } else if (sputtering != 0 || !VoicePlays(0)) {
      sputtering = 0;
      std::int32_t throttle = std::max(1, engineVolume);
      EngineLoop(engineSample != 0 ? engineSample : kIdleSample, 11025, throttle);
    }
    return;
  }
  const int slot = SampleSlotOf(engineSample);
  if (slot < 0) return;
  // If the sample could not be loaded in this frame, the same test fails again in the next one,
  // which repeats the attempt.
  if (v.slot != slot || !samples[slot].file.IsOpen() || !VoicePlays(0)) {
    EngineLoop(engineSample, engineRate, engineVolume);
  } else if ((engineState & ENGINE_BY_RATE) != 0) {
    if (engineRate >= 4001 && engineRate <= 44099) ail::AIL_set_sample_playback_rate(v.handle, engineRate);
  } else {
    ail::AIL_set_sample_volume(v.handle, Clamp(engineVolume, 0, 127));
  }
  if (overspeedVolume > 0) {
    const std::int32_t vol = Clamp(overspeedVolume, 0, 127);
    bool playing = false;
    for (int i = 1; i < voiceCount; ++i)
      if (voices[i].sound == kOverspeedSample && VoicePlays(i)) {
        ail::AIL_set_sample_volume(voices[i].handle, vol);
        ail::AIL_set_sample_playback_rate(voices[i].handle, Clamp(overspeedRate, 4001, 44099));
        playing = true;
      }
    if (!playing && vol > 0) {
      const std::int32_t saved = sampleBudget;
      // Lets the overspeed loop try for a voice even when the frame's budget is spent; the old
      // value is put back, so it costs the other sounds nothing.
      sampleBudget = std::max(sampleBudget, 1);
      const int o = PlayLoopingSample(kOverspeedSample, nullptr, vol, 3);
      sampleBudget = saved;
      if (o > 0) ail::AIL_set_sample_playback_rate(voices[o].handle, Clamp(overspeedRate, 4001, 44099));
    }
  }
}

// ---- the frame -------------------------------------------------------------------

void SoundObject::UpdateSound() {
  // Music comes first, since the early return below must not hold it up.
  UpdateMusic();
  // At most a third of the voices can be started in a frame: with 16 voices, 5. Set before the
  // return so that play calls work while the engine is silent.
  sampleBudget = voiceCount / 3;
  if (engineRate == 0 || Settings.sampleVolume == 0 || digital == nullptr) return;
  RefreshEngine();
  for (int i = 1; i < voiceCount; ++i) {
    Voice& v = voices[i];
    // Voices without a position need no update; Play frees them once they have ended.
    if (v.slot < 0 || (v.flags & VOICE_FOLLOWS) == 0) continue;
    if (!VoicePlays(i)) {
      FreeVoice(i);
      continue;
    }
    // A voice without an item keeps its last position but is still heard relative to the moving
    // eye.
    if (v.item != nullptr && worldHooks.itemPosition != nullptr) worldHooks.itemPosition(v.item, &v.position);
    std::int32_t pan = 64;
    const std::int32_t volume = PositionVolume(v.baseVolume, v.position, &pan);
    // Out of hearing the voice is given up, and coming nearer does not bring it back without a new
    // request.
    if (volume <= 0) {
      ail::AIL_end_sample(v.handle);
      FreeVoice(i);
      continue;
    }
    ail::AIL_set_sample_pan(v.handle, pan);
    ail::AIL_set_sample_volume(v.handle, Clamp(volume, 0, 127));
    v.pan = pan;
  }
  // One slot is looked at each frame, and its file is given back to the cache if no voice is
  // playing it. All slots have had their turn after SAMPLE_SLOTS frames.
  bool used = false;
  for (int i = 0; i < voiceCount; ++i)
    if (voices[i].slot == sampleRotation && VoicePlays(i)) used = true;
  if (!used) FreeSampleFile(MakeFileNum(SOUND_SAMPLE_DIR, sampleRotation + 1));
  sampleRotation = static_cast<std::uint16_t>((sampleRotation + 1) % SAMPLE_SLOTS);
}
