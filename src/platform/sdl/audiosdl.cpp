// The sdl audio backend: one SDL2 audio device that our mixer's samples and
// a synthesiser over a General MIDI soundfont share. Many systems (and SDL's
// disk writer) give a program one output at a time, so the digital driver's
// output, at whatever rate and channels the game opened it with, is
// converted to the device's format and added to the music there. The
// soundfont is SKYDUEL_SOUNDFONT when set, else the first of Debian's
// General MIDI fonts that is installed; without one the music is silent but
// the sequencer (and so every trigger) still runs. The synthesiser and its
// font (many megabytes) are made with the first message that needs them,
// when music first starts, not when the driver opens.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiobackend.h"
#include "platform/audiosynth.h"

namespace ail {

namespace {

constexpr int kOutputRate = 44100;  // the device's, and the synthesiser's
constexpr int kOutputChannels = 2;

bool AudioUp() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

struct Music {
  std::string font;  // empty: no music
  // Made once, by the first message that needs it; the audio callback reads
  // the pointer without the lock.
  std::mutex making;
  bool tried = false;
  std::unique_ptr<internal::MusicSynth> owned;
  std::atomic<internal::MusicSynth*> synth{nullptr};
  MidiDriver* driver = nullptr;
  std::uint64_t remainder = 0;  // frames * 120 not yet a whole tick
  // Without an audio device a thread keeps the sequencer's time.
  std::thread clock;
  std::atomic<bool> stop{false};
};

// Renders `frames` frames of music into `out`, moving the sequencer on one
// tick at each tick's boundary so that its time is the device's.
void RenderMusic(Music& m, std::int16_t* out, int frames) {
  while (frames > 0) {
    const std::uint64_t perTick = kOutputRate;  // frames * 120 per tick
    std::uint64_t need = (perTick - m.remainder + internal::kSequencerHz - 1) / internal::kSequencerHz;
    if (need == 0) need = 1;
    const int chunk = static_cast<int>(need < static_cast<std::uint64_t>(frames) ? need : frames);
    if (internal::MusicSynth* synth = m.synth.load(std::memory_order_acquire))
      synth->Render(out, chunk);
    else
      std::memset(out, 0, static_cast<std::size_t>(chunk) * 2 * kOutputChannels);
    out += chunk * kOutputChannels;
    frames -= chunk;
    m.remainder += static_cast<std::uint64_t>(chunk) * internal::kSequencerHz;
    if (m.remainder >= perTick) {
      m.remainder -= perTick;
      internal::AdvanceSequencer(m.driver, 1);
    }
  }
}

// The one device and what feeds it. The callback reads the fields under the
// device's lock, so they change only while the device is locked.
struct Output {
  SDL_AudioDeviceID device = 0;
  DigitalDriver* digital = nullptr;
  SDL_AudioStream* convert = nullptr;  // the digital driver's format to the device's
  Music* music = nullptr;
  std::vector<std::int16_t> mixed, converted;
};
Output output;

// Adds the digital driver's output, converted, to `frames` device frames.
void AddDigital(Output& o, std::int16_t* out, int frames) {
  DigitalDriver* d = o.digital;
  const int want = frames * 2 * kOutputChannels;
  const int ask = static_cast<int>(static_cast<std::int64_t>(frames) * d->rate / kOutputRate) + 16;
  while (SDL_AudioStreamAvailable(o.convert) < want) {
    o.mixed.resize(static_cast<std::size_t>(ask) * static_cast<std::size_t>(d->channels));
    internal::MixDigital(d, o.mixed.data(), ask);
    if (SDL_AudioStreamPut(o.convert, o.mixed.data(), ask * 2 * d->channels) != 0) return;
  }
  o.converted.resize(static_cast<std::size_t>(frames) * kOutputChannels);
  const int got = SDL_AudioStreamGet(o.convert, o.converted.data(), want);
  for (int i = 0; i < got / 2; ++i)
    out[i] = static_cast<std::int16_t>(
        std::clamp<std::int32_t>(out[i] + o.converted[static_cast<std::size_t>(i)], -32768, 32767));
}

void OutputCallback(void* user, Uint8* stream, int len) {
  auto* o = static_cast<Output*>(user);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const int frames = len / (2 * kOutputChannels);
  if (o->music != nullptr)
    RenderMusic(*o->music, out, frames);
  else
    std::memset(stream, 0, static_cast<std::size_t>(len));
  if (o->digital != nullptr && o->convert != nullptr) AddDigital(*o, out, frames);
}

// Opens the device for its first user; false (with SDL's reason) when it
// cannot be opened.
bool DeviceUp(std::string* why) {
  if (output.device != 0) return true;
  if (!AudioUp()) {
    *why = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = kOutputChannels;
  want.samples = 1024;
  want.callback = OutputCallback;
  want.userdata = &output;
  SDL_AudioSpec have{};
  output.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (output.device == 0) {
    *why = SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(output.device, 0);
  return true;
}

// Closes the device once neither the samples nor the music use it.
void DeviceDownWhenUnused() {
  if (output.device == 0 || output.digital != nullptr || output.music != nullptr) return;
  SDL_CloseAudioDevice(output.device);
  output.device = 0;
}

internal::MusicSynth* MakeSynth(Music& m) {
  std::lock_guard<std::mutex> hold(m.making);
  if (!m.tried) {
    m.tried = true;
    std::string why;
    if (!m.font.empty()) m.owned = internal::MusicSynth::Open(m.font, kOutputRate, &why);
    m.synth.store(m.owned.get(), std::memory_order_release);
  }
  return m.synth.load(std::memory_order_acquire);
}

class SdlAudio final : public internal::Backend {
 public:
  const char* Name() const override { return "sdl"; }

  bool OpenDigital(DigitalDriver* d, std::string* why) override {
    if (!DeviceUp(why)) return false;
    SDL_AudioStream* convert =
        SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(d->channels), static_cast<int>(d->rate), AUDIO_S16SYS,
                           kOutputChannels, kOutputRate);
    if (convert == nullptr) {
      *why = SDL_GetError();
      DeviceDownWhenUnused();
      return false;
    }
    SDL_LockAudioDevice(output.device);
    if (output.convert != nullptr) SDL_FreeAudioStream(output.convert);
    output.convert = convert;
    output.digital = d;
    SDL_UnlockAudioDevice(output.device);
    d->native = &output;
    return true;
  }

  void CloseDigital(DigitalDriver* d) override {
    if (d->native == nullptr) return;
    // Once the device is unlocked again the callback no longer mixes `d`.
    SDL_LockAudioDevice(output.device);
    if (output.digital == d) {
      output.digital = nullptr;
      SDL_FreeAudioStream(output.convert);
      output.convert = nullptr;
    }
    SDL_UnlockAudioDevice(output.device);
    DeviceDownWhenUnused();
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
    std::string why;
    if (DeviceUp(&why)) {
      SDL_LockAudioDevice(output.device);
      output.music = m;
      SDL_UnlockAudioDevice(output.device);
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
    if (output.music == m) {
      SDL_LockAudioDevice(output.device);
      output.music = nullptr;
      SDL_UnlockAudioDevice(output.device);
      DeviceDownWhenUnused();
    }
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
