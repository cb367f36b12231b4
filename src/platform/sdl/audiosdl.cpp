// The sdl audio backend: SDL2 audio devices fed by our mixer, and a
// synthesiser over a General MIDI soundfont for the sequencer's messages.
// The soundfont is SKYDUEL_SOUNDFONT when set, else the first of Debian's
// General MIDI fonts that is installed; without one the music is silent but
// the sequencer (and so every trigger) still runs. The synthesiser and its
// font (many megabytes) are made with the first message that needs them,
// when music first starts, not when the driver opens.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audiobackend.h"
#include "platform/audiosynth.h"

namespace ail {

namespace {

constexpr int kMusicRate = 44100;

bool AudioUp() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void DigitalCallback(void* user, Uint8* stream, int len) {
  auto* d = static_cast<DigitalDriver*>(user);
  internal::MixDigital(d, reinterpret_cast<std::int16_t*>(stream), len / (2 * d->channels));
}

struct Music {
  std::string font;  // empty: no music
  // Made once, by the first message that needs it; the audio callback reads
  // the pointer without the lock.
  std::mutex making;
  bool tried = false;
  std::unique_ptr<internal::MusicSynth> owned;
  std::atomic<internal::MusicSynth*> synth{nullptr};
  SDL_AudioDeviceID device = 0;
  MidiDriver* driver = nullptr;
  std::uint64_t remainder = 0;  // frames * 120 not yet a whole tick
  // Without an audio device a thread keeps the sequencer's time.
  std::thread clock;
  std::atomic<bool> stop{false};
};

void MusicCallback(void* user, Uint8* stream, int len) {
  auto* m = static_cast<Music*>(user);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  int frames = len / 4;
  while (frames > 0) {
    // Render up to the next tick, then let the sequencer move on one tick.
    const std::uint64_t perTick = kMusicRate;  // frames * 120 per tick
    std::uint64_t need = (perTick - m->remainder + internal::kSequencerHz - 1) / internal::kSequencerHz;
    if (need == 0) need = 1;
    const int chunk = static_cast<int>(need < static_cast<std::uint64_t>(frames) ? need : frames);
    if (internal::MusicSynth* synth = m->synth.load(std::memory_order_acquire))
      synth->Render(out, chunk);
    else
      std::memset(out, 0, static_cast<std::size_t>(chunk) * 4);
    out += chunk * 2;
    frames -= chunk;
    m->remainder += static_cast<std::uint64_t>(chunk) * internal::kSequencerHz;
    if (m->remainder >= perTick) {
      m->remainder -= perTick;
      internal::AdvanceSequencer(m->driver, 1);
    }
  }
}

internal::MusicSynth* MakeSynth(Music& m) {
  std::lock_guard<std::mutex> hold(m.making);
  if (!m.tried) {
    m.tried = true;
    std::string why;
    if (!m.font.empty()) m.owned = internal::MusicSynth::Open(m.font, kMusicRate, &why);
    m.synth.store(m.owned.get(), std::memory_order_release);
  }
  return m.synth.load(std::memory_order_acquire);
}

class SdlAudio final : public internal::Backend {
 public:
  const char* Name() const override { return "sdl"; }

  bool OpenDigital(DigitalDriver* d, std::string* why) override {
    if (!AudioUp()) {
      *why = SDL_GetError();
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(d->rate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(d->channels);
    want.samples = 512;
    want.callback = DigitalCallback;
    want.userdata = d;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
      *why = SDL_GetError();
      return false;
    }
    d->native = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    SDL_PauseAudioDevice(id, 0);
    return true;
  }

  void CloseDigital(DigitalDriver* d) override {
    const auto id = static_cast<SDL_AudioDeviceID>(reinterpret_cast<std::uintptr_t>(d->native));
    if (id != 0) SDL_CloseAudioDevice(id);
    d->native = nullptr;
  }

  U32 MidiCaps(S32 device, MIDIOUTCAPS* caps) override {
    if (device != 0 && device != MIDI_MAPPER) return MMSYSERR_BADDEVICEID;
    std::strncpy(caps->szPname, "General MIDI synthesiser", sizeof caps->szPname - 1);
    caps->wVoices = 64;
    caps->wNotes = 64;
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
  }

  bool OpenMidi(MidiDriver* driver) override {
    auto* m = new Music;
    m->driver = driver;
    m->font = internal::MusicSoundFont();
    if (AudioUp()) {
      SDL_AudioSpec want{};
      want.freq = kMusicRate;
      want.format = AUDIO_S16SYS;
      want.channels = 2;
      want.samples = 1024;
      want.callback = MusicCallback;
      want.userdata = m;
      SDL_AudioSpec have{};
      m->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (m->device != 0) {
      SDL_PauseAudioDevice(m->device, 0);
    } else {
      m->clock = std::thread([m] {
        auto next = std::chrono::steady_clock::now();
        while (!m->stop.load()) {
          next += std::chrono::microseconds(1000000 / internal::kSequencerHz);
          std::this_thread::sleep_until(next);
          internal::AdvanceSequencer(m->driver, 1);
        }
      });
    }
    driver->native = m;
    return true;
  }

  void CloseMidi(MidiDriver* driver) override {
    auto* m = static_cast<Music*>(driver->native);
    if (m == nullptr) return;
    if (m->device != 0) SDL_CloseAudioDevice(m->device);
    m->stop.store(true);
    if (m->clock.joinable()) m->clock.join();
    delete m;
    driver->native = nullptr;
  }

  void Synth(MidiDriver* driver, int status, int channel, int data1, int data2) override {
    auto* m = static_cast<Music*>(driver->native);
    if (m == nullptr) return;
    internal::MusicSynth* synth = m->synth.load(std::memory_order_acquire);
    if (synth == nullptr) {
      if ((status & 0xF0) == 0x80) return;  // nothing sounds before the synthesiser is made
      synth = MakeSynth(*m);
      if (synth == nullptr) return;
    }
    synth->Event(status, channel, data1, data2);
  }
};

}  // namespace

namespace internal {
Backend* SdlAudioBackend() {
  static SdlAudio backend;
  return &backend;
}
}  // namespace internal

}  // namespace ail
