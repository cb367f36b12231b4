// Movie files: the input is opened as a movie from the data directory and
// every frame it gives is decoded into a buffer of the movie's own size, in
// 8 and in 16 bits, twice round (the frame number wraps), with its sound.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "platform/audio.h"
#include "platform/movie.h"
#include "platform/movielib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::Game().data;
  static ail::HDIGDRIVER driver = [] {
    ail::HDIGDRIVER d = nullptr;
    ail::PCMWAVEFORMAT f{ail::WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16};
    ail::AIL_waveOutOpen(&d, nullptr, 0, &f);
    smk::SmackSoundUseMSS(d);
    // FFmpeg's libraries stay open for the whole run rather than being opened
    // and closed again for each input.
    smk::internal::AcquireAv();
    return d;
  }();
  (void)driver;
  fuzz::PutFile(root + "/MOVIE.SMK", data, size);
  smk::Smack* m = smk::SmackOpen("MOVIE.SMK", smk::SMACKTRACKS | smk::SMACKNEEDVOLUME, 320000);
  if (m == nullptr) return 0;
  const std::uint32_t frames = m->Frames > 64 ? 64 : m->Frames;
  for (std::uint32_t bpp = 1; bpp <= 2; ++bpp) {
    if (static_cast<std::uint64_t>(m->Width) * m->Height > (1u << 22)) break;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(m->Width) * bpp * m->Height);
    for (std::uint32_t i = 0; i < 2 * frames; ++i) {
      smk::SmackToBuffer(m, 0, 0, m->Width * bpp, m->Height, buffer.data(), bpp == 2 ? smk::SMACKBUFFER565 : 0);
      smk::SmackDoFrame(m);
      smk::SmackNextFrame(m);
    }
  }
  smk::SmackSoundOnOff(m, 0);
  smk::SmackClose(m);
  return 0;
}
