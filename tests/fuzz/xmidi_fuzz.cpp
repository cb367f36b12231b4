// XMIDI files: the input is read as an XMIDI file; each of its first four
// sequences is initialised, started and run through the sequencer for two
// seconds of music, with a trigger callback that changes the volume and
// sends layer marks as the music layer does.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "platform/audio.h"
#include "platform/audioheadless.h"

namespace {

ail::HMDIDRIVER midi = nullptr;

void OnTrigger(ail::HSEQUENCE seq, ail::S32 channel, ail::S32 value) {
  ail::AIL_send_channel_voice_message(midi, seq, 0xB0 + channel, 107, value < 64 ? 32 : 96);
  ail::AIL_set_sequence_volume(seq, value, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  static const bool opened = [] { return ail::AIL_midiOutOpen(&midi, nullptr, 0) == 0; }();
  if (!opened) return 0;
  std::vector<std::uint8_t> file(data, data + size);
  ail::HSEQUENCE seq = ail::AIL_allocate_sequence_handle(midi);
  ail::AIL_register_trigger_callback(seq, OnTrigger);
  for (int index = 0; index < 4; ++index) {
    if (ail::AIL_init_sequence(seq, file.data(), static_cast<ail::S32>(file.size()), index) == 0) continue;
    ail::AIL_start_sequence(seq);
    ail::headless::AdvanceMusic(2000);
    ail::AIL_end_sequence(seq);
  }
  ail::AIL_release_sequence_handle(seq);
  ail::headless::ClearSynthEvents();
  ail::headless::ClearCalls();
  return 0;
}
