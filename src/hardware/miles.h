// The sound layer: the digital and MIDI drivers, 140 sample slots, the
// voices that play them, the engine and speed sounds, and the music slots
// with their trigger-driven switches. One global SoundObject holds it all.
//
// A sound number is a data file number: samples in directory 0x74, music in
// 0x73; its slot is the low byte minus 1. Numbers outside a directory's slots
// play nothing.
//
// The layer sits below the 3-D code: it learns where the listener (the
// View's eye) and the world items are through SoundWorldHooks, which the
// 3-D frame sets; items are only pointers to it. Without hooks every sound
// plays centred and unscaled.
//
// The music files (music/manifest in the data set) follow one convention:
//  - slot 0 (0x7301) is the base layer and carries the callback triggers
//    (controller 119): 126 opens and 127 closes each bar-mark section, and
//    a theme's cue comes as a value of 51 to 99 right after the theme's own
//    awaited value (99 + theme slot - 4);
//  - controller 107 is the game's to send: 32 brings a layer's channels
//    forward, 96 keeps them silent while they go on in lock step; the files
//    themselves leave it alone;
//  - cue values pick a sequence of the theme file: 51-57 give 0-6, 58-63
//    0-5, 64-67 0-3, 68-79 0-11, 80-99 0-19; an index the file does not
//    have plays its sequence 0.
#pragma once

#include <cstdint>

#include "general/localrandom.h"
#include "files/fileman.h"
#include "platform/audio.h"

struct Item;

struct SoundPosition {
  std::int32_t x, y, z;
};

struct SoundWorldHooks {
  // The listener's position and heading; false when there is no eye.
  bool (*eye)(SoundPosition* at, std::uint16_t* heading) = nullptr;
  // Where an item is now; false when it cannot say.
  bool (*itemPosition)(const Item* item, SoundPosition* at) = nullptr;
  // The View's second shake counter (bits 4 to 6 of its crash-and-shake flags).
  void (*setSpeedShake)(int value) = nullptr;
};
void SetSoundWorldHooks(const SoundWorldHooks& hooks);

// What the engine sound needs of an aircraft type.
struct EngineSoundType {
  FileNum engineSample;  // the loop sample of its engine
  std::uint8_t engineKind;
  std::int32_t idleSpeed, ratedSpeed, topSpeed;
};

inline constexpr int SOUND_SAMPLE_DIR = 0x74;
inline constexpr int SOUND_MUSIC_DIR = 0x73;
inline constexpr int SAMPLE_SLOTS = 140;
inline constexpr int SOUND_VOICES = 16;
inline constexpr int MUSIC_SLOTS = 35;
inline constexpr int MUSIC_SEQUENCES = 16;
inline constexpr FileNum SOUND_VOLUME_FILE = 0x7465;

// Engine state bits.
inline constexpr std::uint8_t ENGINE_DAMAGED = 1;
inline constexpr std::uint8_t ENGINE_SPUTTERING = 2;
inline constexpr std::uint8_t ENGINE_BY_RATE = 4;
inline constexpr std::uint8_t ENGINE_STOPPED = 8;

// Voice flags.
inline constexpr std::uint8_t VOICE_FOLLOWS = 1;
inline constexpr std::uint8_t VOICE_HELD = 2;

// Music flag bits.
inline constexpr std::uint8_t MUSIC_CHANGING = 0x01;
inline constexpr std::uint8_t MUSIC_LAYER_SWITCH = 0x02;
inline constexpr std::uint8_t MUSIC_THEME_READY = 0x04;
inline constexpr std::uint8_t MUSIC_STINGER = 0x08;
inline constexpr std::uint8_t MUSIC_FADE_WATCH = 0x10;
inline constexpr std::uint8_t MUSIC_CUE_WATCH = 0x20;
inline constexpr std::uint8_t MUSIC_CUE_CAPTURED = 0x40;
inline constexpr std::uint8_t MUSIC_AWAITED_SEEN = 0x80;

struct SampleSlot {
  FileBlock file;
  std::int32_t size = 0;
  std::uint8_t format = 0;  // 0 RIFF or Creative Voice, 1 raw
  std::int32_t rate = 11025;
  std::int32_t minimumAge = 0;
  std::int32_t volume = 128;
};

struct Voice {
  ail::HSAMPLE handle = nullptr;
  std::int32_t age = 0;
  std::int16_t slot = -1;
  FileNum sound = 0;
  std::int32_t baseVolume = 0;  // x 256
  std::int32_t pan = 64;
  const Item* item = nullptr;
  SoundPosition position{};
  std::uint8_t flags = 0;
};

struct MusicSlot {
  ail::HSEQUENCE handles[MUSIC_SEQUENCES] = {};
  FileBlock file;
  std::int32_t size = 0;
  std::int32_t sequenceCount = 0;
  std::uint8_t kind = 0;
};

struct MusicState {
  std::uint8_t flags = 0;
  std::uint8_t section = 0;
  std::int32_t awaited = 0;
  std::int32_t captured = 0;
  ail::HSEQUENCE current = nullptr, layerA = nullptr, layerB = nullptr;
  std::int32_t layerVolume = 0, layerFade = 0;
  ail::HSEQUENCE theme = nullptr;
  std::int32_t themeVolume = 0, themeFade = 0;
  ail::HSEQUENCE stinger = nullptr;
  std::int32_t stingerVolume = 0, stingerFade = 0;
  ail::HSEQUENCE ending = nullptr;
  std::uint8_t pieceFlags = 0;
  std::int32_t currentPiece = -1;
  std::int32_t pieceSlot = -1;
  std::int32_t pieceVolume = 0, pieceFade = 0;
  std::uint8_t release = 0;
};

struct SoundObject {
  ail::HDIGDRIVER digital = nullptr;
  ail::HMDIDRIVER midi = nullptr;
  std::uint8_t musicStarted = 0;
  std::int32_t sampleBudget = 0;
  std::int32_t midiViaMapper = 0;  // 0: MIDI device 0; 768: the mapper
  std::uint8_t engineState = 0;
  std::int32_t engineDamage = 0;
  std::uint8_t engineKind = 0;
  std::int32_t engineLevel = 7800;
  std::int32_t movieVolume = 64;
  FileNum engineSample = 0;
  std::uint16_t sampleRotation = 0;
  std::int32_t engineRate = 0, engineVolume = 0;
  std::int32_t overspeedVolume = 0, overspeedRate = 0;
  FileNum otherEngineSample = 0;
  std::int32_t speedHold = 0;
  // Beside the record's own fields: what the algorithms keep between calls.
  std::int32_t voiceCount = 0;
  std::uint8_t speedHeld = 0;
  std::int32_t sputterVoiceEnd = -1;  // bytes into the sputter after which a new pick may come
  std::uint8_t sputtering = 0;
  LocalRandom random;  // the layer's own generator
  SampleSlot samples[SAMPLE_SLOTS];
  Voice voices[SOUND_VOICES];
  MusicSlot music[MUSIC_SLOTS];
  MusicState state;

  // Start-up and the drivers.
  void InitSound();
  bool OpenDigitalOutput(std::int32_t rate, std::int32_t voices, bool mono);
  bool DigitalForMovie();
  bool DigitalForGame();
  void SetVolumes(std::int32_t digital, std::int32_t music, std::int32_t engine, std::int32_t movie,
                  bool noMusicChange);
  void CloseSound();

  // Samples. The play calls answer the voice, -1 when nothing plays, 0 when
  // the frame's budget is used up.
  int PlaySampleAt(FileNum sound, const Item* item, std::int32_t volume);
  int PlaySampleAtPosition(FileNum sound, const SoundPosition& at, std::int32_t volume);
  int PlaySample(FileNum sound, std::int32_t volume, std::int32_t bearing);
  int PlayLoopingSample(FileNum sound, const Item* item, std::int32_t volume, std::int32_t loops);
  int PlaySampleUnlessPlayingAt(FileNum sound, const Item* item, std::int32_t volume, FileNum low, FileNum high);
  int PlaySampleUnlessPlaying(FileNum sound, std::int32_t volume);
  void UpdateSpeedSample(FileNum sound, const Item* item, std::int32_t speed);
  void ReleaseSpeedSample();
  void StopSample(FileNum sound, const Item* item);
  void StopVoice(int voice);
  void StopAllSamples();
  void DetachSoundObject(const Item* item);
  void FreeSampleFile(FileNum sound);
  void FreeAllSamples();

  // Engine.
  void SetEngineDamage(const EngineSoundType& type, std::int32_t level);
  void UpdateEngineSound(const EngineSoundType& type, std::int32_t speed, std::int32_t throttle);
  void StopEngineSound();
  void ResetEngineSound();

  // Music.
  void LoadSequence(FileNum sound);
  void StartMusicLayers(std::int32_t volume);
  void ChangeMusic(FileNum sound, std::int32_t volume, std::int32_t fadeMillis);
  void StartMusic(std::int32_t sequence, std::int32_t volume, std::int32_t fadeMillis);
  void ReleaseSequences(int keepSlot);
  void FadeOutAllMusic();
  void XMidiTrigger(std::int32_t value);

  // Once per UI frame.
  void UpdateSound();

  // The volume (x 256 in, plain out) and pan of a sound at a position.
  std::int32_t PositionVolume(std::int32_t volume256, const SoundPosition& at, std::int32_t* pan) const;
  // Sample slot of a sound number, -1 when it names none.
  static int SampleSlotOf(FileNum sound);
  static int MusicSlotOf(FileNum sound);

 private:
  bool LoadSample(int slot);
  int Play(FileNum sound, const Item* item, const SoundPosition* at, std::int32_t volume, std::int32_t bearing,
           std::int32_t loops, bool held, bool refuse, FileNum low, FileNum high, bool anyItem);
  void StartVoice(int voice, int slot, std::int32_t volume, std::int32_t pan, std::int32_t loops);
  bool VoicePlays(int voice) const;
  void FreeVoice(int voice);
  void ReadVolumeFile();
  void RefreshEngine();
  void EngineLoop(FileNum sample, std::int32_t rate, std::int32_t volume);
  void UpdateMusic();
  void RecomputeChanging();
  void ResetMusicState();
  std::uint16_t Random16();
};

extern SoundObject Sound;

// The module's fatal errors: the library shut down, then the source position.
[[noreturn]] void SoundFatal(int line);
