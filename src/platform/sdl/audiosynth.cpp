// The music synthesiser of the sdl audio backend (audiosynth.h): FluidSynth
// with the settings the game's music was voiced for. FluidSynth (with the
// sound-file libraries it brings) is opened with dlopen when the first
// synthesiser is made, that is when music first starts; its types and
// constants come from its headers. Once open it stays: the GLib types its
// instrument library registers do not survive the library being unloaded
// (opening it again would hang in the type registration).
#include <dlfcn.h>
#include <fluidsynth.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/audiobackend.h"
#include "platform/audiosynth.h"

namespace ail::internal {

namespace {

// The library's soname; its major version (fluid_version) must be the headers'.
constexpr const char* kFluidSynth = "libfluidsynth.so.3";

// Both the fields of Fluid and the lookups in OpenFluid are generated from this list, so a
// function called through the table must be named here; one missing from the library makes
// OpenFluid fail.
#define SKYDUEL_FLUID_CALLS(X)   \
  X(fluid_version)               \
  X(fluid_set_log_function)      \
  X(new_fluid_settings)          \
  X(delete_fluid_settings)       \
  X(fluid_settings_setint)       \
  X(fluid_settings_setnum)       \
  X(new_fluid_synth)             \
  X(delete_fluid_synth)          \
  X(fluid_synth_sfload)          \
  X(fluid_synth_set_channel_type) \
  X(fluid_synth_noteoff)         \
  X(fluid_synth_noteon)          \
  X(fluid_synth_key_pressure)    \
  X(fluid_synth_cc)              \
  X(fluid_synth_program_change)  \
  X(fluid_synth_channel_pressure) \
  X(fluid_synth_pitch_bend)      \
  X(fluid_synth_write_s16)

// One pointer per listed function, typed by decltype from the FluidSynth headers. Naming a
// function only inside decltype creates no link dependency on the library.
struct Fluid {
#define SKYDUEL_FLUID_FIELD(name) decltype(&::name) name = nullptr;
  SKYDUEL_FLUID_CALLS(SKYDUEL_FLUID_FIELD)
#undef SKYDUEL_FLUID_FIELD
};

// Guards library and fluid while they are set up. A non-null library means fluid is completely
// filled, for anyone holding the lock.
std::mutex libraryLock;
void* library = nullptr;
Fluid fluid;
std::atomic<int> alive{0};

// The table, nullptr (and *why) when FluidSynth cannot be opened.
const Fluid* OpenFluid(std::string* why) {
  std::lock_guard<std::mutex> hold(libraryLock);
  // After a failure library is null again, so the next call tries from the start instead of
  // remembering the error.
  if (library == nullptr) {
    library = dlopen(kFluidSynth, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* e = dlerror();
      *why = std::string("cannot open ") + kFluidSynth + (e != nullptr ? std::string(": ") + e : std::string());
      return nullptr;
    }
    // Resolved into a local table first, so the shared one is written only after every check has
    // passed.
    Fluid f;
    bool all = true;
// The flag lets only the first missing name write *why; later lookups still run but leave the
// message alone.
#define SKYDUEL_FLUID_RESOLVE(name)                                                           \
  f.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                      \
  if (f.name == nullptr && all) {                                                           \
    *why = std::string(kFluidSynth) + " has no " #name;                                     \
    all = false;                                                                            \
  }
    SKYDUEL_FLUID_CALLS(SKYDUEL_FLUID_RESOLVE)
#undef SKYDUEL_FLUID_RESOLVE
    int major = 0, minor = 0, micro = 0;
    // Called only when every name resolved, since the pointer could otherwise be null.
    if (all) f.fluid_version(&major, &minor, &micro);
    if (all && major != FLUIDSYNTH_VERSION_MAJOR) {
      *why = std::string(kFluidSynth) + " is FluidSynth " + std::to_string(major) + ", the game needs " +
             std::to_string(FLUIDSYNTH_VERSION_MAJOR);
      all = false;
    }
    if (!all) {
      dlclose(library);
      library = nullptr;
      return nullptr;
    }
    fluid = f;
  }
  // Callers keep this pointer and use it without the lock; that holds because the table is not
  // rewritten and the library not closed after a success.
  return &fluid;
}

}  // namespace

struct MusicSynth::Impl {
  const Fluid* f = nullptr;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  // The synthesiser goes before the settings it was made from. Null checks let this clean up an
  // Impl that Open left half built.
  ~Impl() {
    if (f == nullptr) return;
    if (synth != nullptr) f->delete_fluid_synth(synth);
    if (settings != nullptr) f->delete_fluid_settings(settings);
  }
};

int MusicSynth::Alive() { return alive.load(); }

std::unique_ptr<MusicSynth> MusicSynth::Open(const std::string& font, int rate, std::string* why) {
  auto impl = std::make_unique<Impl>();
  impl->f = OpenFluid(why);
  if (impl->f == nullptr) return nullptr;
  const Fluid& f = *impl->f;
  // A null handler silences that level; errors and panics keep FluidSynth's own handler.
  f.fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  f.fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  f.fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  impl->settings = f.new_fluid_settings();
  if (impl->settings == nullptr) {
    *why = "no synthesiser settings";
    return nullptr;
  }
  f.fluid_settings_setint(impl->settings, "synth.midi-channels", kSynthChannels);
  // Must be the rate at which the caller plays Render's frames, or pitch and tempo of envelopes
  // shift.
  f.fluid_settings_setnum(impl->settings, "synth.sample-rate", rate);
  f.fluid_settings_setnum(impl->settings, "synth.gain", 0.4);
  impl->synth = f.new_fluid_synth(impl->settings);
  if (impl->synth == nullptr) {
    *why = "cannot make the synthesiser";
    return nullptr;
  }
  if (f.fluid_synth_sfload(impl->synth, font.c_str(), 1) == FLUID_FAILED) {
    *why = "cannot load the soundfont " + font;
    return nullptr;
  }
  // Marks the tenth channel of each block of sixteen as drums: counting from 0, channel 9, then 25
  // if there are that many.
  for (int c = 9; c < kSynthChannels; c += 16) {
    f.fluid_synth_set_channel_type(impl->synth, c, CHANNEL_TYPE_DRUM);
    f.fluid_synth_program_change(impl->synth, c, 0);
  }
  // Counted only once nothing can fail, so that each increment is matched by the destructor's
  // decrement. The release hands the Impl to the MusicSynth, which deletes it.
  alive.fetch_add(1);
  return std::unique_ptr<MusicSynth>(new MusicSynth(impl.release()));
}

MusicSynth::~MusicSynth() {
  delete impl_;
  alive.fetch_sub(1);
}

// Only the high four bits of status choose the message; the channel comes from its own argument,
// so 0x93 with channel 20 plays on 20. System messages (0xF0 and up) are dropped.
void MusicSynth::Event(int status, int channel, int data1, int data2) {
  const Fluid& f = *impl_->f;
  fluid_synth_t* s = impl_->synth;
  switch (status & 0xF0) {
    case 0x80:
      f.fluid_synth_noteoff(s, channel, data1);
      break;
    case 0x90:
      f.fluid_synth_noteon(s, channel, data1, data2);
      break;
    case 0xA0:
      f.fluid_synth_key_pressure(s, channel, data1, data2);
      break;
    case 0xB0:
      f.fluid_synth_cc(s, channel, data1, data2);
      break;
    case 0xC0:
      f.fluid_synth_program_change(s, channel, data1);
      break;
    case 0xD0:
      f.fluid_synth_channel_pressure(s, channel, data1);
      break;
    case 0xE0:
      // Joins two 7-bit halves, low one first, into a 14-bit bend: data1 0 and data2 64 give 8192,
      // the centre.
      f.fluid_synth_pitch_bend(s, channel, data1 | data2 << 7);
      break;
    default:
      break;
  }
}

void MusicSynth::Render(std::int16_t* out, int frames) {
  // Both channels go into one interleaved buffer: left at 0, 2, 4 and right at 1, 3, 5, so out
  // must hold 2 * frames samples.
  impl_->f->fluid_synth_write_s16(impl_->synth, frames, out, 0, 2, out, 1, 2);
}

bool FluidSynthOpen() {
  std::lock_guard<std::mutex> hold(libraryLock);
  return library != nullptr;
}

std::string MusicSoundFont() {
  const char* chosen = std::getenv("SKYDUEL_SOUNDFONT");
  // Returned without checking that the file exists; a bad path shows up later, when Open fails to
  // load it.
  if (chosen != nullptr && *chosen != '\0') return chosen;
  // Order is preference: the first file that can be opened for reading wins.
  for (const char* f : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"}) {
    if (std::FILE* file = std::fopen(f, "rb")) {
      std::fclose(file);
      return f;
    }
  }
  return "";
}

}  // namespace ail::internal
