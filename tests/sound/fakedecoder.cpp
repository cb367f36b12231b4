// Decoders that go wrong, for the movie service's tests: started in place of
// skyduel-movies (through a script that passes the way to go wrong first),
// each answers like the real one up to its fault. The movies they claim are
// 320 x 200 with 3 frames of colour 10 + the frame's number.
//
//   fakedecoder MODE MOVIE_FD CHANNEL_FD
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/moviedec/moviewire.h"

namespace {

using smk::wire::Got;

int channel = 4;

void Send(std::uint32_t type, const std::vector<std::uint8_t>& body) {
  smk::wire::Write(channel, -1, type, body.data(), body.size());
}

void SendRaw(const std::vector<std::uint8_t>& bytes) { (void)!::write(channel, bytes.data(), bytes.size()); }

bool Request(std::uint32_t want) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> body;
  return smk::wire::Read(channel, -1, &type, &body) == Got::kMessage && type == want;
}

std::vector<std::uint8_t> Frame(int number, std::uint32_t width = 320, std::uint32_t height = 200) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, static_cast<std::uint8_t>(10 + number));
  std::uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
  const std::uint8_t flags = smk::wire::kFrameDecoded | smk::wire::kFramePixels |
                             (number == 0 ? smk::wire::kFramePalette : 0);
  return smk::wire::MakeFrame(flags, width, height, palette, pixels.data(), width);
}

void Opened(std::uint32_t channels = 0) {
  smk::wire::Opened o{320, 200, 3, 100, channels != 0 ? 22050u : 0u, channels};
  Send(smk::wire::kOpened, smk::wire::MakeOpened(o));
}

// Stays until the service ends it.
[[noreturn]] void Hang() {
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  channel = std::atoi(argv[3]);
  if (mode == "exit") return 3;
  if (mode == "crash") ::abort();
  if (!Request(smk::wire::kOpen)) return 1;
  if (mode == "silent") Hang();
  if (mode == "garbage") {
    SendRaw({'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e', ' ', 'm', 'e', 's', 's', 'a', 'g', 'e'});
    Hang();
  }
  if (mode == "huge") {
    SendRaw({16, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});  // a head announcing 2 GB
    Hang();
  }
  if (mode == "no-library") {
    Send(smk::wire::kRefused, smk::wire::MakeRefused(smk::wire::kNoLibrary, "cannot open libavfake.so.0\n\x1b[2J"));
    return 0;
  }
  if (mode == "zero-size") {
    Send(smk::wire::kOpened, smk::wire::MakeOpened({0, 200, 3, 100, 0, 0}));
    Hang();
  }
  if (mode == "sound-unasked") {
    Opened(1);  // the service asked for no sound
    Hang();
  }
  Opened(mode == "odd-sound" || mode == "sound-flood" ? 1 : 0);
  if (!Request(smk::wire::kNext)) return 1;
  if (mode == "wide-frame") {
    Send(smk::wire::kFrame, Frame(0, 321, 200));
    Hang();
  }
  if (mode == "truncated") {
    std::vector<std::uint8_t> head(8), frame = Frame(0);
    const std::uint32_t n = static_cast<std::uint32_t>(frame.size());
    head = {smk::wire::kFrame, 0, 0, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n >> 16), 0};
    SendRaw(head);
    frame.resize(frame.size() / 2);
    SendRaw(frame);
    return 0;
  }
  if (mode == "odd-sound") {
    Send(smk::wire::kSound, {1, 2, 3});
    Hang();
  }
  if (mode == "sound-flood") {
    // Sound for ever, never the frame.
    std::vector<std::uint8_t> sound(smk::wire::kMaxSoundBytes, 0);
    for (;;) Send(smk::wire::kSound, sound);
  }
  Send(smk::wire::kFrame, Frame(0));
  // The first frame was good; the second goes wrong.
  if (!Request(smk::wire::kNext)) return 1;
  if (mode == "dies-later") return 4;
  if (mode == "stalls-later") Hang();
  if (mode == "wide-later") {
    Send(smk::wire::kFrame, Frame(1, 320, 201));
    Hang();
  }
  return 1;
}
