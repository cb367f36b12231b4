// The movie service's common part: the decoder program skyduel-movies
// (moviedec/) opens and decodes the file with FFmpeg in a process of its own,
// so that the game never loads FFmpeg or what FFmpeg brings in; this keeps the
// frame count, the timing, the palette and the sound stream. The file is
// opened here and handed to the decoder as a descriptor; frames, palettes and
// sound come back over a socket (moviewire.h) and are checked like any other
// outside input: a decoder that cannot start, dies, stalls or sends what it
// should not ends the movie (or there is none) and the game goes on.
#include "platform/movie.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audiobackend.h"
#include "platform/moviebackend.h"
#include "platform/moviedec/moviewire.h"
#include "platform/os.h"
#include "platform/osfile.h"
#include "platform/registry.h"

extern char** environ;

namespace smk {

struct Player {
  internal::Backend* backend = nullptr;
  // The decoder: its socket (one descriptor each way, the same one but in
  // the fuzz target) and its process (-1: none of ours).
  int fromDecoder = -1, toDecoder = -1;
  pid_t pid = -1;
  bool broken = false;  // the decoder failed: no more frames come
  U32 sampleRate = 0;
  U32 channels = 0;  // of the movie's sound as the decoder gives it; 0: none
  // The frame decoded ahead (frame FrameNum): its 8-bit pixels.
  std::vector<std::uint8_t> pixels;
  U32 pixelsWidth = 0, pixelsHeight = 0;
  bool havePixels = false;
  // Where frames go.
  std::uint8_t* buffer = nullptr;
  U32 left = 0, top = 0, pitch = 0, destHeight = 0, bufferFlags = 0;
  // Timing.
  std::uint64_t start = 0;
  bool started = false;
  U32 done = 0;  // frames done since the start
  U32 skipped = 0;
  std::uint8_t lastPalette[768] = {};
  bool ahead = false;  // frame FrameNum has been decoded ahead
  // Sound.
  ail::HDIGDRIVER driver = nullptr;
  ail::Stream* stream = nullptr;
  bool soundOn = false;
  U32 volume = 32768, pan = 32768;
};

namespace {

ail::HDIGDRIVER movieDriver = nullptr;
std::string decoderOption;     // set by tests; "" the usual place
int decoderTimeoutMs = 5000;   // for each answer (twice that for the first)
bool told = false;             // the log heard why movies cannot play
// The most sound one frame's answer may bring (over 20 seconds of it).
constexpr std::size_t kMaxSoundAFrame = 4u << 20;

const platform::BackendEntry<internal::Backend> kBackends[] = {
    {"headless", &internal::HeadlessMovieBackend},
    {"sdl", &internal::SdlMovieBackend},
};

internal::Backend* Chosen() { return platform::FollowOsBackend(kBackends); }

void Tell(const std::string& why) {
  if (told) return;
  told = true;
  std::fprintf(stderr, "skyduel: movies cannot play: %s\n", why.c_str());
}

std::string ExecutableDir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// Beside the running program; a program run from inside the build tree (a
// test) that has none beside it takes the build's.
std::string DecoderPath() {
  if (!decoderOption.empty()) return decoderOption;
  const std::string dir = ExecutableDir();
  if (dir.empty()) return {};  // never one found from the working directory
  const std::string beside = dir + "/skyduel-movies";
#ifdef SKYDUEL_BUILD_BIN_DIR
  const std::string build = SKYDUEL_BUILD_BIN_DIR;
  if (::access(beside.c_str(), X_OK) != 0 && (dir == build || dir.rfind(build + "/", 0) == 0))
    return build + "/skyduel-movies";
#endif
  return beside;
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Ends the decoder: its socket closed (an honest one exits on that), a short
// wait, then killed. Reaped either way; answers how it ended ("" unknown).
std::string EndDecoder(Player& p, bool kill) {
  if (p.fromDecoder >= 0) ::close(p.fromDecoder);
  if (p.toDecoder >= 0 && p.toDecoder != p.fromDecoder) ::close(p.toDecoder);
  p.fromDecoder = p.toDecoder = -1;
  if (p.pid < 0) return {};
  const pid_t pid = p.pid;
  p.pid = -1;
  int status = 0;
  if (!kill) {
    const std::int64_t until = wire::NowMs() + 1000;
    for (;;) {
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) return Describe(status);
      if (r < 0 && errno != EINTR) return {};  // reaped elsewhere
      if (wire::NowMs() >= until) break;
      ::poll(nullptr, 0, 2);
    }
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return {};
  return Describe(status);
}

// The decoder failed: it is ended, the log hears why (once), and no more frames come.
void Broken(Player& p, const std::string& what) {
  const std::string how = EndDecoder(p, true);
  p.broken = true;
  p.ahead = false;
  Tell("skyduel-movies " + what + (how.empty() ? std::string() : " (" + how + ")"));
}

std::string Failure(wire::Got g) {
  switch (g) {
    case wire::Got::kClosed:
      return "ended";
    case wire::Got::kTimeout:
      return "stopped answering";
    default:
      return "sent a broken message";
  }
}

void ApplyVolume(Player& p) {
  if (p.stream == nullptr) return;
  const ail::S32 v = static_cast<ail::S32>(std::min<U32>(p.volume, 65536) * 127 / 32768);
  const ail::S32 pan = static_cast<ail::S32>(std::min<U32>(p.pan, 65536) * 127 / 65536);
  ail::internal::SetStreamVolumePan(p.stream, std::min(v, 127), pan);
}

void WritePixels(Smack& s, Player& p) {
  if (p.buffer == nullptr || !p.havePixels) return;
  const bool wide = (p.bufferFlags & SMACKBUFFER565) != 0;
  const U32 bpp = wide ? 2 : 1;
  const U32 w = p.pixelsWidth;
  for (U32 y = 0; y < s.Height && p.top + y < p.destHeight && y < p.pixelsHeight; ++y) {
    const std::uint8_t* src = p.pixels.data() + static_cast<std::size_t>(y) * w;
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

// The sound of the frame being decoded, as the decoder sends it.
bool TakeSound(Player& p, const std::vector<std::uint8_t>& body, std::size_t* total) {
  // Sound comes only while it was asked for, in whole sample frames.
  if (p.channels == 0 || !p.soundOn || !wire::SoundFits(body.size(), p.channels)) return false;
  *total += body.size();
  if (*total > kMaxSoundAFrame) return false;
  std::vector<std::int16_t> pcm(body.size() / 2);
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(body[2 * i] | body[2 * i + 1] << 8));
  ail::internal::PushStream(p.stream, pcm.data(), pcm.size() / p.channels);
  return true;
}

// Asks for the next frame (frame FrameNum, decoded ahead) with the sound met
// on the way, and takes its palette; the decoder is broken on any failure.
void DecodeAhead(Smack& s, Player& p) {
  s.NewPalette = 0;
  p.ahead = false;
  if (p.broken) return;
  const std::int64_t deadline = wire::NowMs() + decoderTimeoutMs;
  const std::uint8_t soundOn = p.soundOn ? 1 : 0;
  if (!wire::Write(p.toDecoder, deadline, wire::kNext, &soundOn, 1)) return Broken(p, "stopped taking requests");
  std::uint32_t type = 0;
  std::vector<std::uint8_t> body;
  std::size_t sound = 0;
  for (;;) {
    const wire::Got g = wire::Read(p.fromDecoder, deadline, &type, &body);
    if (g != wire::Got::kMessage) return Broken(p, Failure(g));
    if (type == wire::kSound) {
      if (!TakeSound(p, body, &sound)) return Broken(p, "sent sound that does not fit");
      continue;
    }
    wire::Frame f;
    if (type != wire::kFrame || !wire::ParseFrame(body, s.Width, s.Height, &f))
      return Broken(p, "sent a broken frame");
    if ((f.flags & wire::kFrameSoundFailed) != 0) p.soundOn = false;
    if ((f.flags & wire::kFrameDecoded) == 0) return;  // the movie has no more
    p.ahead = true;
    if ((f.flags & wire::kFramePalette) != 0) {
      std::memcpy(p.lastPalette, f.palette, 768);
      std::memcpy(s.Palette, f.palette, 768);
      s.NewPalette = 1;
    }
    p.havePixels = (f.flags & wire::kFramePixels) != 0;
    p.pixelsWidth = f.width;
    p.pixelsHeight = f.height;
    if (p.havePixels) p.pixels.assign(f.pixels, f.pixels + static_cast<std::size_t>(f.width) * f.height);
    return;
  }
}

std::uint64_t DueTime(const Smack& s, const Player& p, U32 frames) {
  return p.start + static_cast<std::uint64_t>(frames) * s.MSPerFrame;
}

// Starts the decoder on the open movie file: its socket in *channel.
bool StartDecoder(int movie, int* channel, pid_t* pid) {
  const std::string path = DecoderPath();
  if (path.empty()) {
    Tell("the program's own directory is unknown, so skyduel-movies is not found");
    return false;
  }
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    Tell(std::string("no socket for skyduel-movies: ") + std::strerror(errno));
    return false;
  }
  // The decoder's two descriptors become its 3 and 4; moved out of the way
  // first, so that neither is overwritten before it is placed.
  const int movieFd = ::fcntl(movie, F_DUPFD_CLOEXEC, 10);
  const int theirs = ::fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
  ::close(sv[1]);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, movieFd, 3);
  posix_spawn_file_actions_adddup2(&actions, theirs, 4);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  // Nothing else of the game's reaches it, whether close-on-exec or not.
  posix_spawn_file_actions_addclosefrom_np(&actions, 5);
#endif
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char arg0[] = "skyduel-movies", arg1[] = "3", arg2[] = "4";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  int err = movieFd < 0 || theirs < 0 ? EMFILE : 0;
  if (err == 0) err = ::posix_spawn(pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (movieFd >= 0) ::close(movieFd);
  if (theirs >= 0) ::close(theirs);
  if (err != 0) {
    ::close(sv[0]);
    Tell("cannot start " + path + ": " + std::strerror(err));
    return false;
  }
  *channel = sv[0];
  return true;
}

// The movie on a decoder that is running: asks it to open the movie, then
// for the first frame. Ends the decoder on any refusal.
Smack* OpenOnDecoder(Player* p, U32 flags) {
  auto fail = [&]() -> Smack* {
    EndDecoder(*p, false);
    delete p;
    return nullptr;
  };
  const std::uint8_t wantSound = (flags & SMACKTRACKS) != 0 && movieDriver != nullptr ? 1 : 0;
  // The first answer comes after FFmpeg has loaded: it has longer.
  const std::int64_t deadline = wire::NowMs() + 2 * static_cast<std::int64_t>(decoderTimeoutMs);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> body;
  // A decoder that has already gone fails the request: its end of file says so.
  wire::Write(p->toDecoder, deadline, wire::kOpen, &wantSound, 1);
  const wire::Got g = wire::Read(p->fromDecoder, deadline, &type, &body);
  if (g != wire::Got::kMessage) {
    Broken(*p, g == wire::Got::kClosed ? "ended before it answered" : Failure(g));
    return fail();
  }
  wire::Opened o;
  if (type == wire::kRefused) {
    wire::Refusal why = wire::kNoMovie;
    std::string text;
    if (!wire::ParseRefused(body, &why, &text)) {
      Broken(*p, "sent a broken refusal");
    } else if (why == wire::kNoLibrary) {
      Tell(text);
    }
    return fail();  // no movie in that file: nothing to tell
  }
  if (type != wire::kOpened || !wire::ParseOpened(body, &o) || (o.channels != 0 && wantSound == 0)) {
    Broken(*p, "sent a broken answer");
    return fail();
  }
  p->sampleRate = o.sampleRate;
  p->channels = o.channels;
  if (o.channels != 0) {
    p->driver = movieDriver;
    p->stream = ail::internal::OpenStream(movieDriver, o.sampleRate, static_cast<int>(o.channels));
    p->soundOn = p->stream != nullptr;
  }
  Smack* s = new Smack{};
  s->Version = 2;
  s->Width = o.width;
  s->Height = o.height;
  s->Frames = o.frames;
  s->MSPerFrame = o.msPerFrame;
  s->player = p;
  ApplyVolume(*p);
  DecodeAhead(*s, *p);
  if (!p->ahead) {  // no frame in it at all
    SmackClose(s);
    return nullptr;
  }
  return s;
}

}  // namespace

std::uint8_t SmackSoundUseMSS(ail::HDIGDRIVER driver) {
  movieDriver = driver;
  return 1;
}

Smack* SmackOpen(const char* path, U32 flags, U32) {
  internal::Backend* b = Chosen();
  if (b == nullptr || path == nullptr) return nullptr;
  // The name comes from the data's directory lists; only a plain file opens.
  const std::string native = os::MapPath(path);
  if (native.empty()) return nullptr;
  const int movie = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (movie < 0) return nullptr;
  struct stat st{};
  if (::fstat(movie, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(movie);
    return nullptr;
  }
  int channel = -1;
  pid_t pid = -1;
  const bool started = StartDecoder(movie, &channel, &pid);
  ::close(movie);
  if (!started) return nullptr;
  auto* p = new Player;
  p->backend = b;
  p->fromDecoder = p->toDecoder = channel;
  p->pid = pid;
  return OpenOnDecoder(p, flags);
}

void SmackClose(Smack* s) {
  if (s == nullptr) return;
  Player* p = s->player;
  ail::internal::CloseStream(p->driver, p->stream);
  EndDecoder(*p, false);
  delete p;
  delete s;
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
    if (!p.broken) {
      const std::int64_t deadline = wire::NowMs() + decoderTimeoutMs;
      if (!wire::Write(p.toDecoder, deadline, wire::kRewind, nullptr, 0)) Broken(p, "stopped taking requests");
    }
  }
  DecodeAhead(*s, p);
  // A decoder that failed ends the movie: the frame number wraps at once.
  if (p.broken) s->FrameNum = 0;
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
  } else if (p.stream == nullptr && p.channels != 0 && p.driver != nullptr) {
    p.stream = ail::internal::OpenStream(p.driver, p.sampleRate, static_cast<int>(p.channels));
    ApplyVolume(p);
  }
  p.soundOn = p.stream != nullptr;
  return p.soundOn ? 1 : 0;
}

namespace internal {

void SetMovieDecoder(const std::string& path) {
  decoderOption = path;
  told = false;  // another decoder may fail for another reason
}

void SetMovieDecoderTimeout(int ms) { decoderTimeoutMs = ms > 0 ? ms : 5000; }

Smack* SmackOpenOnChannel(int fromDecoder, int toDecoder, U32 flags) {
  internal::Backend* b = Chosen();
  if (b == nullptr) {
    ::close(fromDecoder);
    if (toDecoder != fromDecoder) ::close(toDecoder);
    return nullptr;
  }
  auto* p = new Player;
  p->backend = b;
  p->fromDecoder = fromDecoder;
  p->toDecoder = toDecoder;
  return OpenOnDecoder(p, flags);
}

}  // namespace internal

}  // namespace smk
