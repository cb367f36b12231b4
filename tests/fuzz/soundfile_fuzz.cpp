// Sample files: the input is given to a sample handle as a RIFF WAVE or
// Creative Voice file (the readers pick), played at three rates with a loop,
// mixed, and given again as raw 8 and 16-bit data.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "platform/audio.h"
#include "platform/audioheadless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  static ail::HDIGDRIVER driver = [] {
    ail::HDIGDRIVER d = nullptr;
    ail::PCMWAVEFORMAT f{ail::WAVE_FORMAT_PCM, 2, 11025, 44100, 4, 16};
    ail::AIL_waveOutOpen(&d, nullptr, 0, &f);
    return d;
  }();
  if (driver == nullptr) return 0;
  // A copy of exactly the input's bytes: a read past it is a finding.
  std::vector<std::uint8_t> file(data, data + size);
  ail::HSAMPLE s = ail::AIL_allocate_sample_handle(driver);
  if (ail::AIL_set_sample_file(s, file.data(), static_cast<ail::S32>(file.size())) != 0) {
    for (ail::S32 rate : {4000, 11025, 44100}) {
      ail::AIL_set_sample_playback_rate(s, rate);
      ail::AIL_set_sample_loop_count(s, 2);
      ail::AIL_start_sample(s);
      ail::headless::AdvanceDigital(40);
      (void)ail::AIL_sample_position(s);
    }
  }
  for (ail::S32 type : {ail::DIG_F_MONO_8, ail::DIG_F_STEREO_16}) {
    ail::AIL_init_sample(s);
    ail::AIL_set_sample_address(s, file.data(), static_cast<ail::U32>(file.size()));
    ail::AIL_set_sample_type(s, type, 0);
    ail::AIL_start_sample(s);
    ail::headless::AdvanceDigital(20);
  }
  ail::AIL_end_sample(s);
  ail::AIL_release_sample_handle(s);
  return 0;
}
