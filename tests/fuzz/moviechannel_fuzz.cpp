// The movie service's reader of its decoder's messages: the input stands for
// all that a decoder sends (moviewire.h), read by the service as a movie it
// plays twice round in 8 and in 16 bits with its sound switched off and on.
// The service's requests go nowhere.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "platform/audio.h"
#include "platform/movie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::Game();
  static ail::HDIGDRIVER driver = [] {
    ail::HDIGDRIVER d = nullptr;
    ail::PCMWAVEFORMAT f{ail::WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16};
    ail::AIL_waveOutOpen(&d, nullptr, 0, &f);
    smk::SmackSoundUseMSS(d);
    return d;
  }();
  (void)driver;
  const int in = memfd_create("decoder", MFD_CLOEXEC);
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in < 0 || out < 0) __builtin_trap();
  for (std::size_t at = 0; at < size;) {
    const ssize_t n = ::write(in, data + at, size - at);
    if (n <= 0) __builtin_trap();
    at += static_cast<std::size_t>(n);
  }
  ::lseek(in, 0, SEEK_SET);
  smk::Smack* m = smk::internal::SmackOpenOnChannel(in, out, smk::SMACKTRACKS | smk::SMACKNEEDVOLUME);
  if (m == nullptr) return 0;
  const std::uint32_t frames = m->Frames > 64 ? 64 : m->Frames;
  for (std::uint32_t bpp = 1; bpp <= 2; ++bpp) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(m->Width) * bpp * m->Height);
    for (std::uint32_t i = 0; i < 2 * frames; ++i) {
      smk::SmackToBuffer(m, 0, 0, m->Width * bpp, m->Height, buffer.data(), bpp == 2 ? smk::SMACKBUFFER565 : 0);
      smk::SmackDoFrame(m);
      smk::SmackNextFrame(m);
      if (i == frames) smk::SmackSoundOnOff(m, 0);
      if (i == frames + 1) smk::SmackSoundOnOff(m, 1);
    }
  }
  smk::SmackClose(m);
  return 0;
}
