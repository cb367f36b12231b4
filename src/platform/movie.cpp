// The movie service's common part: FFmpeg opens and decodes the file, this
// keeps the frame count, the timing, the palette and the sound stream. The
// FFmpeg libraries are opened with the first movie and closed with the last
// (movielib.h); without them no movie opens.
#include "platform/movie.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audiobackend.h"
#include "platform/moviebackend.h"
#include "platform/movielib.h"
#include "platform/os.h"
#include "platform/osfile.h"
#include "platform/registry.h"

namespace smk {

struct Player {
  internal::Backend* backend = nullptr;
  const internal::Av* av = nullptr;  // held from SmackOpen to SmackClose
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwrContext* resampler = nullptr;
  int videoStream = -1;
  int audioStream = -1;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* sound = nullptr;
  // Where frames go.
  std::uint8_t* buffer = nullptr;
  U32 left = 0, top = 0, pitch = 0, destHeight = 0, bufferFlags = 0;
  // Timing.
  std::uint64_t start = 0;
  bool started = false;
  U32 done = 0;  // frames done since the start
  U32 skipped = 0;
  std::uint8_t lastPalette[768] = {};
  bool havePalette = false;
  bool ahead = false;  // p.frame holds frame FrameNum, decoded ahead
  // Sound.
  ail::HDIGDRIVER driver = nullptr;
  ail::Stream* stream = nullptr;
  bool soundOn = false;
  U32 volume = 32768, pan = 32768;
  int outChannels = 1;
};

namespace {

ail::HDIGDRIVER movieDriver = nullptr;

const platform::BackendEntry<internal::Backend> kBackends[] = {
    {"headless", &internal::HeadlessMovieBackend},
    {"sdl", &internal::SdlMovieBackend},
};

internal::Backend* Chosen() { return platform::FollowOsBackend(kBackends); }

AVCodecContext* OpenDecoder(const internal::Av& av, AVStream* st) {
  const AVCodec* codec = av.avcodec_find_decoder(st->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  AVCodecContext* c = av.avcodec_alloc_context3(codec);
  if (c == nullptr) return nullptr;
  if (av.avcodec_parameters_to_context(c, st->codecpar) < 0 || av.avcodec_open2(c, codec, nullptr) < 0) {
    av.avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

void ApplyVolume(Player& p) {
  if (p.stream == nullptr) return;
  const ail::S32 v = static_cast<ail::S32>(std::min<U32>(p.volume, 65536) * 127 / 32768);
  const ail::S32 pan = static_cast<ail::S32>(std::min<U32>(p.pan, 65536) * 127 / 65536);
  ail::internal::SetStreamVolumePan(p.stream, std::min(v, 127), pan);
}

void PushSound(Player& p) {
  if (!p.soundOn || p.stream == nullptr) return;
  const AVFrame* f = p.sound;
  if (p.resampler == nullptr) {
    AVChannelLayout out, in;
    p.av->av_channel_layout_default(&out, p.outChannels);
    if (p.av->av_channel_layout_copy(&in, &f->ch_layout) < 0) return;
    const int made = p.av->swr_alloc_set_opts2(&p.resampler, &out, AV_SAMPLE_FMT_S16, f->sample_rate, &in,
                                         static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    p.av->av_channel_layout_uninit(&in);
    if (made < 0 || p.av->swr_init(p.resampler) < 0) {
      p.av->swr_free(&p.resampler);
      p.soundOn = false;
      return;
    }
  }
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(f->nb_samples + 32) * p.outChannels);
  std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(pcm.data())};
  const int got = p.av->swr_convert(p.resampler, out, f->nb_samples + 32, const_cast<const std::uint8_t**>(f->extended_data),
                              f->nb_samples);
  if (got > 0) ail::internal::PushStream(p.stream, pcm.data(), static_cast<std::size_t>(got));
}

// The palette of the frame decoded ahead: it is the next frame's.
void TakePalette(Smack& s, Player& p) {
  const auto* pal = reinterpret_cast<const std::uint32_t*>(p.frame->data[1]);
  s.NewPalette = 0;
  if (pal == nullptr) return;
  std::uint8_t rgb[768];
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(pal[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(pal[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(pal[i]);
  }
  s.NewPalette = (!p.havePalette || std::memcmp(rgb, p.lastPalette, 768) != 0) ? 1 : 0;
  std::memcpy(p.lastPalette, rgb, 768);
  std::memcpy(s.Palette, rgb, 768);
  p.havePalette = true;
}

void WritePixels(Smack& s, Player& p) {
  const AVFrame* f = p.frame;
  if (p.buffer == nullptr || f->format != AV_PIX_FMT_PAL8) return;
  const bool wide = (p.bufferFlags & SMACKBUFFER565) != 0;
  const U32 bpp = wide ? 2 : 1;
  const U32 w = std::min<U32>(s.Width, f->width > 0 ? static_cast<U32>(f->width) : 0);
  for (U32 y = 0; y < s.Height && p.top + y < p.destHeight && y < static_cast<U32>(f->height); ++y) {
    const std::uint8_t* src = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
    std::uint8_t* dst = p.buffer + static_cast<std::size_t>(p.top + y) * p.pitch + p.left * bpp;
    if (!wide) {
      std::memcpy(dst, src, w);
      continue;
    }
    for (U32 x = 0; x < w; ++x) {
      const std::uint8_t* c = p.lastPalette + 3 * src[x];
      const std::uint16_t v = static_cast<std::uint16_t>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
      dst[2 * x] = static_cast<std::uint8_t>(v);
      dst[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
}

// The next video frame into p.frame, decoding the sound met on the way.
bool DecodeVideoFrame(Player& p) {
  for (;;) {
    int r = p.av->avcodec_receive_frame(p.video, p.frame);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN)) return false;
    r = p.av->av_read_frame(p.format, p.packet);
    if (r < 0) {
      p.av->avcodec_send_packet(p.video, nullptr);  // drain what the decoder holds
      if (p.av->avcodec_receive_frame(p.video, p.frame) == 0) return true;
      return false;
    }
    if (p.packet->stream_index == p.videoStream) {
      p.av->avcodec_send_packet(p.video, p.packet);
    } else if (p.packet->stream_index == p.audioStream && p.audio != nullptr && p.soundOn) {
      if (p.av->avcodec_send_packet(p.audio, p.packet) == 0)
        while (p.av->avcodec_receive_frame(p.audio, p.sound) == 0) PushSound(p);
    }
    p.av->av_packet_unref(p.packet);
  }
}

void DecodeAhead(Smack& s, Player& p) {
  p.ahead = DecodeVideoFrame(p);
  if (p.ahead)
    TakePalette(s, p);
  else
    s.NewPalette = 0;
}

void Rewind(Player& p) {
  p.av->av_seek_frame(p.format, p.videoStream, 0, AVSEEK_FLAG_BACKWARD);
  p.av->avcodec_flush_buffers(p.video);
  if (p.audio != nullptr) p.av->avcodec_flush_buffers(p.audio);
}

std::uint64_t DueTime(const Smack& s, const Player& p, U32 frames) {
  return p.start + static_cast<std::uint64_t>(frames) * s.MSPerFrame;
}

}  // namespace

std::uint8_t SmackSoundUseMSS(ail::HDIGDRIVER driver) {
  movieDriver = driver;
  return 1;
}

Smack* SmackOpen(const char* path, U32 flags, U32) {
  internal::Backend* b = Chosen();
  if (b == nullptr || path == nullptr) return nullptr;
  const internal::Av* av = internal::AcquireAv();
  if (av == nullptr) return nullptr;  // no FFmpeg: the log was told
  av->av_log_set_level(AV_LOG_QUIET);
  auto* p = new Player;
  p->backend = b;
  p->av = av;
  auto fail = [&]() -> Smack* {
    if (p->video) av->avcodec_free_context(&p->video);
    if (p->audio) av->avcodec_free_context(&p->audio);
    if (p->format) av->avformat_close_input(&p->format);
    delete p;
    internal::ReleaseAv();
    return nullptr;
  };
  // The name comes from the data's directory lists: it is only ever a local
  // file, never another of FFmpeg's protocols.
  const std::string native = "file:" + os::MapPath(path);
  AVDictionary* options = nullptr;
  p->av->av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = p->av->avformat_open_input(&p->format, native.c_str(), nullptr, &options);
  p->av->av_dict_free(&options);
  if (opened < 0) return fail();
  if (p->av->avformat_find_stream_info(p->format, nullptr) < 0) return fail();
  p->videoStream = p->av->av_find_best_stream(p->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (p->videoStream < 0) return fail();
  AVStream* vs = p->format->streams[p->videoStream];
  p->video = OpenDecoder(*av, vs);
  if (p->video == nullptr || vs->codecpar->width <= 0 || vs->codecpar->height <= 0) return fail();
  if ((flags & SMACKTRACKS) != 0 && movieDriver != nullptr) {
    p->audioStream = p->av->av_find_best_stream(p->format, AVMEDIA_TYPE_AUDIO, -1, p->videoStream, nullptr, 0);
    if (p->audioStream >= 0) p->audio = OpenDecoder(*av, p->format->streams[p->audioStream]);
    if (p->audio != nullptr) {
      p->outChannels = p->audio->ch_layout.nb_channels >= 2 ? 2 : 1;
      p->driver = movieDriver;
      p->stream = ail::internal::OpenStream(movieDriver, static_cast<U32>(p->audio->sample_rate), p->outChannels);
      p->soundOn = p->stream != nullptr;
    }
  }
  p->packet = p->av->av_packet_alloc();
  p->frame = p->av->av_frame_alloc();
  p->sound = p->av->av_frame_alloc();

  Smack* s = new Smack{};
  s->Version = 2;
  s->Width = static_cast<U32>(vs->codecpar->width);
  s->Height = static_cast<U32>(vs->codecpar->height);
  std::int64_t frames = vs->nb_frames > 0 ? vs->nb_frames : vs->duration;
  s->Frames = frames > 0 ? static_cast<U32>(frames) : 1;
  const AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
  s->MSPerFrame = rate.num > 0 ? static_cast<U32>(std::max<std::int64_t>(1, 1000LL * rate.den / rate.num)) : 100;
  s->player = p;
  ApplyVolume(*p);
  DecodeAhead(*s, *p);
  if (!p->ahead) {  // no frame in it at all
    SmackClose(s);
    return nullptr;
  }
  return s;
}

void SmackClose(Smack* s) {
  if (s == nullptr) return;
  Player* p = s->player;
  ail::internal::CloseStream(p->driver, p->stream);
  p->av->swr_free(&p->resampler);
  p->av->av_frame_free(&p->frame);
  p->av->av_frame_free(&p->sound);
  p->av->av_packet_free(&p->packet);
  p->av->avcodec_free_context(&p->video);
  if (p->audio) p->av->avcodec_free_context(&p->audio);
  p->av->avformat_close_input(&p->format);
  delete p;
  delete s;
  internal::ReleaseAv();  // the last movie closes the libraries
}

void SmackVolumePan(Smack* s, U32, U32 volume, U32 pan) {
  if (s == nullptr) return;
  s->player->volume = volume;
  s->player->pan = pan;
  ApplyVolume(*s->player);
}

void SmackToBuffer(Smack* s, U32 left, U32 top, U32 pitch, U32 destHeight, void* buffer, U32 flags) {
  if (s == nullptr) return;
  Player& p = *s->player;
  p.buffer = static_cast<std::uint8_t*>(buffer);
  p.left = left;
  p.top = top;
  p.pitch = pitch;
  p.destHeight = destHeight;
  p.bufferFlags = flags;
  // A pitch too small for a row would write past each row.
  const U32 bpp = (flags & SMACKBUFFER565) != 0 ? 2 : 1;
  if (static_cast<std::uint64_t>(left + s->Width) * bpp > pitch) p.buffer = nullptr;
}

U32 SmackDoFrame(Smack* s) {
  if (s == nullptr) return 1;
  Player& p = *s->player;
  const std::uint64_t now = p.backend->NowMillis();
  if (!p.started) {
    p.started = true;
    p.start = now;
  } else if (now > DueTime(*s, p, p.done) + s->MSPerFrame) {
    ++p.skipped;
  }
  if (!p.ahead) return 1;
  WritePixels(*s, p);
  return 0;
}

void SmackNextFrame(Smack* s) {
  if (s == nullptr) return;
  Player& p = *s->player;
  ++p.done;
  if (++s->FrameNum >= s->Frames) {
    s->FrameNum = 0;
    Rewind(p);
  }
  DecodeAhead(*s, p);
}

U32 SmackWait(Smack* s) {
  if (s == nullptr) return 0;
  Player& p = *s->player;
  if (!p.started) return 0;
  return p.backend->NowMillis() < DueTime(*s, p, p.done) ? 1 : 0;
}

void SmackSummary(Smack* s, SmackSum* sum) {
  if (sum == nullptr) return;
  *sum = SmackSum{};
  if (s == nullptr) return;
  sum->TotalFrames = s->Frames;
  sum->MS100PerFrame = s->MSPerFrame * 100;
  sum->TotalTime = s->Frames * s->MSPerFrame;
  sum->SkippedFrames = s->player->skipped;
}

U32 SmackSoundOnOff(Smack* s, U32 on) {
  if (s == nullptr) return 0;
  Player& p = *s->player;
  if (on == 0) {
    // What is queued stops with the sound.
    ail::internal::CloseStream(p.driver, p.stream);
    p.stream = nullptr;
  } else if (p.stream == nullptr && p.audio != nullptr && p.driver != nullptr) {
    p.stream = ail::internal::OpenStream(p.driver, static_cast<U32>(p.audio->sample_rate), p.outChannels);
    ApplyVolume(p);
  }
  p.soundOn = p.stream != nullptr;
  return p.soundOn ? 1 : 0;
}

}  // namespace smk
