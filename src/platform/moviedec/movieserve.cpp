// The decoder's side of the movie messages (moviewire.h): one movie, opened
// through the descriptor the service handed over, decoded as it asks.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/moviedec/moviedecode.h"
#include "platform/moviedec/moviewire.h"

namespace smk::decoder {

namespace {

struct Sender {
  int fd;
  std::uint32_t channels;
  bool ok;
};

// Sound goes out as it is decoded, in messages of whole sample frames.
void SendSound(void* context, const std::int16_t* samples, std::size_t frames) {
  auto* s = static_cast<Sender*>(context);
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(s->channels);
  const std::size_t most = wire::kMaxSoundBytes / frameBytes;
  std::vector<std::uint8_t> bytes;
  while (s->ok && frames > 0) {
    const std::size_t n = frames < most ? frames : most;
    bytes.resize(n * frameBytes);
    for (std::size_t i = 0; i < n * s->channels; ++i) {
      const auto v = static_cast<std::uint16_t>(samples[i]);
      bytes[2 * i] = static_cast<std::uint8_t>(v);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    s->ok = wire::Write(s->fd, -1, wire::kSound, bytes.data(), bytes.size());
    samples += n * s->channels;
    frames -= n;
  }
}

bool Send(int fd, std::uint32_t type, const std::vector<std::uint8_t>& body) {
  return wire::Write(fd, -1, type, body.data(), body.size());
}

}  // namespace

int Serve(int movieFd, int channelFd) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> body;
  if (wire::Read(channelFd, -1, &type, &body) != wire::Got::kMessage || type != wire::kOpen || body.size() != 1)
    return 1;
  // FFmpeg opens the file again through the descriptor's name here: the
  // service never tells where the file is.
  const std::string url = "file:/dev/fd/" + std::to_string(movieFd);
  wire::Opened info;
  Result result = Result::kNoMovie;
  std::string why;
  Movie* m = Open(url, body[0] != 0, &info, &result, &why);
  if (m == nullptr) {
    const wire::Refusal r = result == Result::kNoLibrary ? wire::kNoLibrary : wire::kNoMovie;
    Send(channelFd, wire::kRefused, wire::MakeRefused(r, why));
    return 0;
  }
  if (!Send(channelFd, wire::kOpened, wire::MakeOpened(info))) {
    Close(m);
    return 0;
  }
  int status = 0;
  for (;;) {
    const wire::Got g = wire::Read(channelFd, -1, &type, &body);
    if (g == wire::Got::kClosed) break;  // the movie is closed
    if (g != wire::Got::kMessage) {
      status = 1;
      break;
    }
    if (type == wire::kRewind && body.empty()) {
      Rewind(m);
      continue;
    }
    if (type != wire::kNext || body.size() != 1) {
      status = 1;
      break;
    }
    Sender sender{channelFd, info.channels, true};
    Picture pic;
    Next(m, body[0] != 0 && info.channels != 0, &SendSound, &sender, &pic);
    std::uint8_t flags = 0;
    if (pic.decoded) flags |= wire::kFrameDecoded;
    if (pic.pixels) flags |= wire::kFramePixels;
    if (pic.newPalette) flags |= wire::kFramePalette;
    if (pic.soundFailed) flags |= wire::kFrameSoundFailed;
    if (!sender.ok ||
        !Send(channelFd, wire::kFrame, wire::MakeFrame(flags, pic.width, pic.height, pic.palette, pic.data, pic.linesize)))
      break;  // the service has gone
  }
  Close(m);
  return status;
}

}  // namespace smk::decoder
