// A stand-in for one of FFmpeg's libraries built against other headers: its
// version call answers a major version one below the one the decoder was
// built with, and it has none of the library's other calls.
extern "C" {
#include <libavformat/version_major.h>

__attribute__((visibility("default"))) unsigned avformat_version() {
  return static_cast<unsigned>(LIBAVFORMAT_VERSION_MAJOR - 1) << 16 | 100;
}
}
