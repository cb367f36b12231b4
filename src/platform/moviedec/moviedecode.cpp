// The movie decoder (moviedecode.h): FFmpeg opens and decodes the file, this
// converts its frames, palettes and sound for the movie service.
#include "platform/moviedec/moviedecode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/moviedec/movielib.h"

namespace smk::decoder {

using U32 = std::uint32_t;

// Holds one open movie from Open to Close. Next runs DecodeVideoFrame, which pulls packets until a
// video frame is ready and passes sound through PushSound to the caller's sink; TakePalette then
// compares the frame's palette with the last one kept here. A Picture points into frame and
// lastPalette, so the following Next overwrites what it shows.
struct Movie {
  const internal::Av* av = nullptr;  // held from Open to Close
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwrContext* resampler = nullptr;
  int videoStream = -1;
  int audioStream = -1;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* sound = nullptr;
  U32 width = 0, height = 0;
  std::uint8_t lastPalette[768] = {};
  bool havePalette = false;
  int outChannels = 1;
  // While one Next runs: whether the sound is wanted, and where it goes.
  bool soundOn = false;
  bool soundFailed = false;
  SoundSink sink = nullptr;
  void* context = nullptr;
  std::vector<std::int16_t> pcm;
};

namespace {

// The caller owns the context returned. Open gives up on the movie when this fails for video, but
// goes on without sound when it fails for audio.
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

void PushSound(Movie& p) {
  if (!p.soundOn || p.sink == nullptr) return;
  const AVFrame* f = p.sound;
  // Made from the first sound frame, which carries the real sample format and layout, then kept.
  // Input and output rates are equal, so only format and channel count change.
  if (p.resampler == nullptr) {
    // Zeroed: the copy frees what its target held, and stack garbage is not
    // a layout.
    AVChannelLayout out{}, in{};
    p.av->av_channel_layout_default(&out, p.outChannels);
    if (p.av->av_channel_layout_copy(&in, &f->ch_layout) < 0) return;
    const int made = p.av->swr_alloc_set_opts2(&p.resampler, &out, AV_SAMPLE_FMT_S16, f->sample_rate, &in,
                                               static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    p.av->av_channel_layout_uninit(&in);
    if (made < 0 || p.av->swr_init(p.resampler) < 0) {
      // swr_free also nulls the pointer, so a later Next that asks for sound tries again.
      p.av->swr_free(&p.resampler);
      p.soundOn = false;
      p.soundFailed = true;
      return;
    }
  }
  // Room is counted per channel with 32 spare: 1000 stereo samples give (1000 + 32) * 2 = 2064
  // values. swr_convert gets the same 1032 as its limit.
  p.pcm.assign(static_cast<std::size_t>(f->nb_samples + 32) * p.outChannels, 0);
  std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(p.pcm.data())};
  const int got = p.av->swr_convert(p.resampler, out, f->nb_samples + 32,
                                    const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
  if (got > 0) p.sink(p.context, p.pcm.data(), static_cast<std::size_t>(got));
}

// The palette of the frame just decoded, and whether it is a new one.
void TakePalette(Movie& p, Picture* out) {
  // For 8-bit frames data[1] holds 256 native-endian words with alpha on top: 0xFFFF8040 becomes
  // 255, 128, 64.
  const auto* pal = reinterpret_cast<const std::uint32_t*>(p.frame->data[1]);
  if (pal == nullptr) return;
  std::uint8_t rgb[768];
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(pal[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(pal[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(pal[i]);
  }
  // Without havePalette, an all-black first palette would match the zeroed lastPalette and not
  // count as new.
  out->newPalette = !p.havePalette || std::memcmp(rgb, p.lastPalette, 768) != 0;
  std::memcpy(p.lastPalette, rgb, 768);
  out->palette = p.lastPalette;
  p.havePalette = true;
}

// The next video frame into p.frame, decoding the sound met on the way.
bool DecodeVideoFrame(Movie& p) {
  // The decoder is asked before the file is read, since a packet may yield no frame or several.
  // EAGAIN means it needs another packet; any other error ends the search.
  for (;;) {
    int r = p.av->avcodec_receive_frame(p.video, p.frame);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN)) return false;
    r = p.av->av_read_frame(p.format, p.packet);
    if (r < 0) {
      // Draining may release several frames: this call returns one, and later calls get the rest
      // from the receive at the top of the loop.
      p.av->avcodec_send_packet(p.video, nullptr);  // drain what the decoder holds
      if (p.av->avcodec_receive_frame(p.video, p.frame) == 0) return true;
      return false;
    }
    if (p.packet->stream_index == p.videoStream) {
      p.av->avcodec_send_packet(p.video, p.packet);
    } else if (p.packet->stream_index == p.audioStream && p.audio != nullptr && p.soundOn) {
      // One packet can hold several sound frames; emptying the decoder also leaves it ready for
      // the next send.
      if (p.av->avcodec_send_packet(p.audio, p.packet) == 0)
        while (p.av->avcodec_receive_frame(p.audio, p.sound) == 0) PushSound(p);
    }
    // Each packet read holds a reference, so packets of unused streams must be released too.
    p.av->av_packet_unref(p.packet);
  }
}

// Also takes a half-built Movie from Open. ReleaseAv must come last, because it may unload the
// code that the calls above run.
void Free(Movie* p) {
  const internal::Av* av = p->av;
  av->swr_free(&p->resampler);
  av->av_frame_free(&p->frame);
  av->av_frame_free(&p->sound);
  av->av_packet_free(&p->packet);
  if (p->video) av->avcodec_free_context(&p->video);
  if (p->audio) av->avcodec_free_context(&p->audio);
  if (p->format) av->avformat_close_input(&p->format);
  delete p;
  internal::ReleaseAv();  // the last movie closes the libraries
}

}  // namespace

Movie* Open(const std::string& url, bool wantSound, wire::Opened* info, Result* result, std::string* why) {
  *result = Result::kNoMovie;
  const internal::Av* av = internal::AcquireAv(why);
  if (av == nullptr) {
    *result = Result::kNoLibrary;
    return nullptr;
  }
  av->av_log_set_level(AV_LOG_QUIET);
  auto* p = new Movie;
  p->av = av;
  // Once p exists, each failure must leave through here, or the library reference from AcquireAv
  // would be kept.
  auto fail = [&]() -> Movie* {
    Free(p);
    return nullptr;
  };
  // Only ever a local file, never another of FFmpeg's protocols.
  AVDictionary* options = nullptr;
  av->av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = av->avformat_open_input(&p->format, url.c_str(), nullptr, &options);
  // Freed before the result is checked, because entries the open did not use remain in the
  // dictionary either way.
  av->av_dict_free(&options);
  if (opened < 0) return fail();
  if (av->avformat_find_stream_info(p->format, nullptr) < 0) return fail();
  p->videoStream = av->av_find_best_stream(p->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (p->videoStream < 0) return fail();
  AVStream* vs = p->format->streams[p->videoStream];
  p->video = OpenDecoder(*av, vs);
  if (p->video == nullptr || vs->codecpar->width <= 0 || vs->codecpar->height <= 0) return fail();
  wire::Opened o;
  if (wantSound) {
    p->audioStream = av->av_find_best_stream(p->format, AVMEDIA_TYPE_AUDIO, -1, p->videoStream, nullptr, 0);
    if (p->audioStream >= 0) p->audio = OpenDecoder(*av, p->format->streams[p->audioStream]);
    if (p->audio != nullptr) {
      // Mono stays mono; anything wider is mixed to two channels, so six become 2.
      p->outChannels = p->audio->ch_layout.nb_channels >= 2 ? 2 : 1;
      o.channels = static_cast<U32>(p->outChannels);
      o.sampleRate = static_cast<U32>(p->audio->sample_rate);
    }
  }
  p->packet = av->av_packet_alloc();
  p->frame = av->av_frame_alloc();
  p->sound = av->av_frame_alloc();
  if (p->packet == nullptr || p->frame == nullptr || p->sound == nullptr) return fail();

  p->width = o.width = static_cast<U32>(vs->codecpar->width);
  p->height = o.height = static_cast<U32>(vs->codecpar->height);
  // With no frame count in the file, the duration in time base ticks stands in, which equals the
  // count when a tick lasts one frame. An unset duration is negative and ends as 1 frame.
  std::int64_t frames = vs->nb_frames > 0 ? vs->nb_frames : vs->duration;
  o.frames = frames > 0 ? static_cast<U32>(frames) : 1;
  const AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
  // Rounded down, at least 1: 30000/1001 frames a second gives 33 ms. With no known rate it is 100
  // ms.
  o.msPerFrame = rate.num > 0 ? static_cast<U32>(std::max<std::int64_t>(1, 1000LL * rate.den / rate.num)) : 100;
  *info = o;
  *result = Result::kMovie;
  return p;
}

void Close(Movie* m) {
  if (m != nullptr) Free(m);
}

void Next(Movie* m, bool soundOn, SoundSink sink, void* context, Picture* out) {
  Movie& p = *m;
  *out = Picture{};
  p.soundOn = soundOn;
  p.soundFailed = false;
  p.sink = sink;
  p.context = context;
  out->decoded = DecodeVideoFrame(p);
  out->soundFailed = p.soundFailed;
  // The sink and its context are lent for this call only.
  p.sink = nullptr;
  if (!out->decoded) return;
  TakePalette(p, out);
  const AVFrame* f = p.frame;
  // A frame in another format still counts as decoded, but leaves pixels false.
  if (f->format != AV_PIX_FMT_PAL8 || f->data[0] == nullptr) return;
  out->pixels = true;
  // A frame may differ in size from what Open reported: 640x100 in a 320x200 movie gives 320x100.
  // Rows still step by the frame's own linesize.
  out->width = std::min<U32>(p.width, f->width > 0 ? static_cast<U32>(f->width) : 0);
  out->height = std::min<U32>(p.height, f->height > 0 ? static_cast<U32>(f->height) : 0);
  out->data = f->data[0];
  out->linesize = f->linesize[0];
}

void Rewind(Movie* m) {
  Movie& p = *m;
  p.av->av_seek_frame(p.format, p.videoStream, 0, AVSEEK_FLAG_BACKWARD);
  // Flushing drops frames from the old position and ends the drained state; without it, a movie
  // played to its end would give no more frames.
  p.av->avcodec_flush_buffers(p.video);
  if (p.audio != nullptr) p.av->avcodec_flush_buffers(p.audio);
}

}  // namespace smk::decoder
