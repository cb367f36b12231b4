// Movie files: the input is opened by the movie decoder's own code (what
// skyduel-movies runs), in this process, and every frame it gives is decoded
// twice round (the movie is rewound after its last frame), with its sound.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "platform/moviedec/moviedecode.h"
#include "platform/moviedec/movielib.h"

namespace {

void Drop(void*, const std::int16_t*, std::size_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::Game().data;
  // FFmpeg's libraries stay open for the whole run rather than being opened
  // and closed again for each input.
  static const bool held = smk::internal::AcquireAv(nullptr) != nullptr;
  (void)held;
  fuzz::PutFile(root + "/MOVIE.SMK", data, size);
  smk::wire::Opened info;
  smk::decoder::Result result;
  std::string why;
  smk::decoder::Movie* m = smk::decoder::Open("file:" + root + "/MOVIE.SMK", true, &info, &result, &why);
  if (m == nullptr) return 0;
  const std::uint32_t frames = info.frames > 64 ? 64 : info.frames;
  for (int round = 0; round < 2; ++round) {
    for (std::uint32_t i = 0; i < frames; ++i) {
      smk::decoder::Picture pic;
      smk::decoder::Next(m, true, &Drop, nullptr, &pic);
      if (!pic.decoded) break;
      // What the service would be sent: its checks must pass.
      if (pic.pixels) {
        const std::vector<std::uint8_t> body =
            smk::wire::MakeFrame(smk::wire::kFrameDecoded | smk::wire::kFramePixels, pic.width, pic.height,
                                 nullptr, pic.data, pic.linesize);
        smk::wire::Frame f;
        if (!smk::wire::ParseFrame(body, info.width, info.height, &f)) __builtin_trap();
      }
    }
    smk::decoder::Rewind(m);
  }
  smk::decoder::Close(m);
  return 0;
}
