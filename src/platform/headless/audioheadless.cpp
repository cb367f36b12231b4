// The headless audio backend: a device that records what it is asked and
// mixes or sequences only when the test's clock says so.
#include "platform/audioheadless.h"

#include <cstring>

#include "platform/audiobackend.h"

namespace ail {

namespace {

// Keeps one shared record that the backend object fills as the audio layer calls it, and that the
// headless functions preset, read or clear. Device openings and capability queries answer from its
// flags, while MIDI events and call lines are appended to its lists. AdvanceDigital and
// AdvanceMusic fetch the open driver themselves and do nothing audible without one. Reset replaces
// the whole record, so faults, voices and the music remainder go with it.
struct HeadlessState {
  std::vector<std::string> calls;
  std::vector<headless::SynthEvent> synth;
  std::vector<std::int16_t> mix;
  U32 capsResult = MMSYSERR_NOERROR;
  int voices = 32;
  bool failMidi = false;
  bool failDigital = false;
  std::uint32_t musicRemainder = 0;  // ms * 120 not yet a whole tick
};

HeadlessState state;

class HeadlessAudio final : public internal::Backend {
 public:
  const char* Name() const override { return "headless"; }
  bool OpenDigital(DigitalDriver*, std::string* why) override {
    // The reason is written only on failure, and a caller that wants none may pass null.
    if (state.failDigital && why != nullptr) *why = "no digital output";
    return !state.failDigital;
  }
  void CloseDigital(DigitalDriver*) override {}
  U32 MidiCaps(S32, MIDIOUTCAPS* caps) override {
    // A scripted error returns before caps is touched, so the caller's structure keeps its old
    // contents.
    if (state.capsResult != MMSYSERR_NOERROR) return state.capsResult;
    std::strncpy(caps->szPname, "Headless synthesiser", sizeof caps->szPname - 1);
    caps->wVoices = static_cast<std::uint16_t>(state.voices);
    caps->wNotes = static_cast<std::uint16_t>(state.voices);
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
  }
  bool OpenMidi(MidiDriver*) override { return !state.failMidi; }
  void CloseMidi(MidiDriver*) override {}
  void Synth(MidiDriver*, int status, int channel, int data1, int data2) override {
    // Events past the 200000th are dropped, which bounds the memory of a long run and keeps the
    // earliest ones.
    if (state.synth.size() < 200000) state.synth.push_back({status, channel, data1, data2});
  }
  void Record(const std::string& line) override {
    if (state.calls.size() < 200000) state.calls.push_back(line);
  }
};

}  // namespace

namespace internal {
Backend* HeadlessAudioBackend() {
  static HeadlessAudio backend;
  return &backend;
}
}  // namespace internal

namespace headless {

void Reset() { state = HeadlessState{}; }
const std::vector<std::string>& Calls() { return state.calls; }
void ClearCalls() { state.calls.clear(); }
// A line shorter than the prefix does not match, and an empty prefix counts every line.
int CountCalls(const std::string& prefix) {
  int n = 0;
  for (const std::string& c : state.calls)
    if (c.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}
void SetMidiCaps(U32 result, int voices) {
  state.capsResult = result;
  state.voices = voices;
}
void FailMidiOpen(bool fail) { state.failMidi = fail; }
void FailDigitalOpen(bool fail) { state.failDigital = fail; }
const std::vector<SynthEvent>& SynthEvents() { return state.synth; }
void ClearSynthEvents() { state.synth.clear(); }

void AdvanceDigital(std::uint32_t ms) {
  DigitalDriver* d = internal::OpenDigitalDriver();
  // Cleared before the driver check, so LastMix is empty rather than stale when no driver is open.
  state.mix.clear();
  if (d == nullptr) return;
  // Widened to 64 bits so that rate times ms cannot overflow. The fraction of a frame is dropped:
  // 10 ms at 22050 Hz gives 220 frames.
  const int frames = static_cast<int>(static_cast<std::uint64_t>(d->rate) * ms / 1000);
  state.mix.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(d->channels), 0);
  if (frames > 0) internal::MixDigital(d, state.mix.data(), frames);
}
const std::vector<std::int16_t>& LastMix() { return state.mix; }

void AdvanceMusic(std::uint32_t ms) {
  MidiDriver* m = internal::OpenMidiDriver();
  if (m == nullptr) return;
  const std::uint64_t total = static_cast<std::uint64_t>(ms) * internal::kSequencerHz + state.musicRemainder;
  // Carrying the remainder keeps short steps from losing ticks. At 120 ticks a second, 10 ms makes
  // 1200: one tick and 200 left over. The fifth such call reaches 2000 and gives two ticks, so 50
  // ms makes six in all.
  state.musicRemainder = static_cast<std::uint32_t>(total % 1000);
  internal::AdvanceSequencer(m, static_cast<int>(total / 1000));
}

}  // namespace headless

}  // namespace ail
