// skyduel-movies: the game's movie decoder, started by the movie service for
// each movie it opens, so that FFmpeg never loads into the game itself.
//
//   skyduel-movies MOVIE_FD CHANNEL_FD
//
// MOVIE_FD is the movie file, opened by the game; CHANNEL_FD the socket that
// carries the service's messages (platform/moviedec/moviewire.h).
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/moviedec/moviedecode.h"

namespace {

int Descriptor(const char* arg) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(arg, &end, 10);
  if (errno != 0 || end == arg || *end != '\0' || v < 0 || v > 1 << 20) return -1;
  struct stat st{};
  if (fstat(static_cast<int>(v), &st) != 0) return -1;
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  const int movie = argc == 3 ? Descriptor(argv[1]) : -1;
  const int channel = argc == 3 ? Descriptor(argv[2]) : -1;
  if (movie < 0 || channel < 0) {
    std::fprintf(stderr, "usage: skyduel-movies MOVIE_FD CHANNEL_FD (started by skyduel)\n");
    return 2;
  }
  // A service that has gone is a failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);
  return smk::decoder::Serve(movie, channel);
}
