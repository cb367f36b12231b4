// The sdl audio backend: SDL2 audio devices fed by our mixer, and a
// synthesiser over a General MIDI soundfont for the sequencer's messages.
// The soundfont is SKYDUEL_SOUNDFONT when set, else the first of Debian's
// General MIDI fonts that is installed; without one the music is silent but
// the sequencer (and so every trigger) still runs.
#include <SDL.h>
#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/audiobackend.h"

namespace ail {

namespace {

constexpr int kMusicRate = 44100;

bool AudioUp() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

std::string SoundFont() {
  const char* chosen = std::getenv("SKYDUEL_SOUNDFONT");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  for (const char* f : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"}) {
    if (std::FILE* file = std::fopen(f, "rb")) {
      std::fclose(file);
      return f;
    }
  }
  return "";
}

void DigitalCallback(void* user, Uint8* stream, int len) {
  auto* d = static_cast<DigitalDriver*>(user);
  internal::MixDigital(d, reinterpret_cast<std::int16_t*>(stream), len / (2 * d->channels));
}

struct Music {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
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
    if (m->synth != nullptr)
      fluid_synth_write_s16(m->synth, chunk, out, 0, 2, out, 1, 2);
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
    const std::string font = SoundFont();
    if (!font.empty()) {
      fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
      fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
      fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
      m->settings = new_fluid_settings();
      fluid_settings_setint(m->settings, "synth.midi-channels", internal::kSynthChannels);
      fluid_settings_setnum(m->settings, "synth.sample-rate", kMusicRate);
      fluid_settings_setnum(m->settings, "synth.gain", 0.4);
      m->synth = new_fluid_synth(m->settings);
      if (m->synth != nullptr && fluid_synth_sfload(m->synth, font.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(m->synth);
        m->synth = nullptr;
      }
      if (m->synth != nullptr)
        for (int c = 9; c < internal::kSynthChannels; c += 16) {
          fluid_synth_set_channel_type(m->synth, c, CHANNEL_TYPE_DRUM);
          fluid_synth_program_change(m->synth, c, 0);
        }
    }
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
    if (m->synth != nullptr) delete_fluid_synth(m->synth);
    if (m->settings != nullptr) delete_fluid_settings(m->settings);
    delete m;
    driver->native = nullptr;
  }

  void Synth(MidiDriver* driver, int status, int channel, int data1, int data2) override {
    auto* m = static_cast<Music*>(driver->native);
    if (m == nullptr || m->synth == nullptr) return;
    switch (status & 0xF0) {
      case 0x80:
        fluid_synth_noteoff(m->synth, channel, data1);
        break;
      case 0x90:
        fluid_synth_noteon(m->synth, channel, data1, data2);
        break;
      case 0xA0:
        fluid_synth_key_pressure(m->synth, channel, data1, data2);
        break;
      case 0xB0:
        fluid_synth_cc(m->synth, channel, data1, data2);
        break;
      case 0xC0:
        fluid_synth_program_change(m->synth, channel, data1);
        break;
      case 0xD0:
        fluid_synth_channel_pressure(m->synth, channel, data1);
        break;
      case 0xE0:
        fluid_synth_pitch_bend(m->synth, channel, data1 | data2 << 7);
        break;
      default:
        break;
    }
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
