// Inside the movie decoder (skyduel-movies): FFmpeg's libraries, opened with
// dlopen for the first movie and closed again when the last one closes. The
// calls the decoder makes are resolved into a table; the types and constants
// come from the headers, and each library's major version must be the
// headers' or no movie opens.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <string>

namespace smk::internal {

// The libraries, in the order they are opened (each needs only those before it).
enum AvLib { kAvUtil, kSwResample, kAvCodec, kAvFormat, kAvLibs };

// Every call the decoder makes, with the library it comes from.
#define SKYDUEL_AV_CALLS(X)                  \
  X(kAvUtil, av_log_set_level)               \
  X(kAvUtil, av_channel_layout_default)      \
  X(kAvUtil, av_channel_layout_copy)         \
  X(kAvUtil, av_channel_layout_uninit)       \
  X(kAvUtil, av_dict_set)                    \
  X(kAvUtil, av_dict_free)                   \
  X(kAvUtil, av_frame_alloc)                 \
  X(kAvUtil, av_frame_free)                  \
  X(kSwResample, swr_alloc_set_opts2)        \
  X(kSwResample, swr_init)                   \
  X(kSwResample, swr_convert)                \
  X(kSwResample, swr_free)                   \
  X(kAvCodec, avcodec_find_decoder)          \
  X(kAvCodec, avcodec_alloc_context3)        \
  X(kAvCodec, avcodec_parameters_to_context) \
  X(kAvCodec, avcodec_open2)                 \
  X(kAvCodec, avcodec_free_context)          \
  X(kAvCodec, avcodec_send_packet)           \
  X(kAvCodec, avcodec_receive_frame)         \
  X(kAvCodec, avcodec_flush_buffers)         \
  X(kAvCodec, av_packet_alloc)               \
  X(kAvCodec, av_packet_free)                \
  X(kAvCodec, av_packet_unref)               \
  X(kAvFormat, avformat_open_input)          \
  X(kAvFormat, avformat_find_stream_info)    \
  X(kAvFormat, av_find_best_stream)          \
  X(kAvFormat, av_read_frame)                \
  X(kAvFormat, av_seek_frame)                \
  X(kAvFormat, avformat_close_input)

struct Av {
#define SKYDUEL_AV_FIELD(lib, name) decltype(&::name) name = nullptr;
  SKYDUEL_AV_CALLS(SKYDUEL_AV_FIELD)
#undef SKYDUEL_AV_FIELD
};

// Opens the libraries for one more user (the first opens them): nullptr when
// one is missing, has another major version than the headers or lacks a call,
// with the reason in *why. Each non-null answer is given back with ReleaseAv;
// the last one closes the libraries.
const Av* AcquireAv(std::string* why);
void ReleaseAv();

// For tests: whether the libraries are open now, and the file each library is
// opened from (an empty name puts the usual one back).
bool AvOpen();
void SetAvLibraryFile(AvLib lib, const std::string& file);
// The usual file of a library: its soname with the headers' major version.
std::string AvLibraryFile(AvLib lib);

}  // namespace smk::internal
