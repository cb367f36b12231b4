// The movie layer on real Smacker files from the data kit's writer, decoded
// by the movie service (through the decoder program the build made), timed by
// the headless clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "hardware/movies.h"
#include "platform/audiobackend.h"
#include "platform/headless.h"
#include "platform/movie.h"
#include "sound/moviepalette.h"
#include "sound/soundfixture.h"

namespace {

constexpr int kFrames = 3;

// Frame i: colour 10 + i everywhere but a stripe of colour 200 down the left edge.
soundkit::Movie TestMovie(bool sound) {
  soundkit::Movie m;
  m.width = 320;
  m.height = 200;
  m.msPerFrame = 100;
  const std::array<std::uint8_t, 768> pal = TestMoviePalette();
  for (int f = 0; f < kFrames; ++f) {
    std::vector<std::uint8_t> px(320 * 200, static_cast<std::uint8_t>(10 + f));
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 4; ++x) px[static_cast<std::size_t>(y * 320 + x)] = 200;
    m.frames.push_back(px);
    m.palettes.push_back(pal);
  }
  if (sound) {
    m.audioRate = 22050;
    m.audio.assign(22050 * kFrames / 10, 3000);
  }
  return m;
}

class MovieTest : public SoundTest {
 protected:
  void Open(int width, int height, int bpp = 1) {
    pixels_.assign(static_cast<std::size_t>(width * height * bpp), 0xEE);
    window_.origin = pixels_.data();
    window_.pitch = static_cast<std::uint16_t>(width * bpp);
    window_.width = static_cast<std::int16_t>(width);
    window_.height = static_cast<std::int16_t>(height);
    window_.bytesPerPixel = static_cast<std::uint16_t>(bpp);
    window_.bufferingMode = 1;
    window_.paletteSlot = &palette_;
    window_.paletteChangedSlot = &changed_;
    window_.head = nullptr;
  }
  void SetUp() override {
    SoundTest::SetUp();
    smk::internal::SetMovieDecoder(SKYDUEL_MOVIE_DECODER);
  }
  void TearDown() override {
    smk::internal::SetMovieDecoder("");
    smk::internal::SetMovieDecoderTimeout(0);
    delete palette_;
    SoundTest::TearDown();
  }
  std::uint8_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * window_.pitch + x]; }
  void StartWith(bool sound) {
    File(0xC801, soundkit::SmackerFile(TestMovie(sound)));
    File(0xC802, "not a movie at all");
    Start();
  }

  std::vector<std::uint8_t> pixels_;
  WindowNode window_;
  Palette* palette_ = nullptr;
  std::uint8_t changed_ = 0;
};

TEST_F(MovieTest, A320By200MovieSitsCentredIn640By480AndItsPaletteArrives) {
  StartWith(false);
  Open(640, 480);
  smk::Smack* m = OpenMovie(window_, 0xC801);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Width, 320u);
  EXPECT_EQ(m->Frames, static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(ShowMovieFrame(window_, m), 1u);
  for (int x : {0, 100, 639}) EXPECT_EQ(Pixel(x, 139), 0xEE) << x;
  EXPECT_EQ(Pixel(0, 140), 200);  // the movie starts at the left edge
  EXPECT_EQ(Pixel(4, 140), 10);
  EXPECT_EQ(Pixel(319, 339), 10);
  EXPECT_EQ(Pixel(320, 140), 0xEE);
  EXPECT_EQ(Pixel(0, 340), 0xEE);
  ASSERT_NE(palette_, nullptr);
  EXPECT_EQ(changed_, 1);
  // Stored with 6 bits a component, widened again on the way out.
  EXPECT_NEAR(palette_->rgb[3 * 200], 200, 4);
  EXPECT_NEAR(palette_->rgb[3 * 200 + 1], 55, 4);
  CloseMovie(window_, m);
}

TEST_F(MovieTest, FramesFollowInTurnAndTheNumberWrapsAfterTheLast) {
  StartWith(false);
  Open(320, 200);
  smk::Smack* m = OpenMovie(window_, 0xC801);
  ASSERT_NE(m, nullptr);
  std::vector<std::uint32_t> numbers;
  std::vector<int> colours;
  for (int i = 0; i < kFrames + 1; ++i) {
    numbers.push_back(ShowMovieFrame(window_, m));
    colours.push_back(Pixel(100, 100));
  }
  EXPECT_EQ(numbers, std::vector<std::uint32_t>({1, 2, 0, 1}));
  EXPECT_EQ(colours, std::vector<int>({10, 11, 12, 10}));
  // Each frame waited for its time on the movie's clock.
  EXPECT_GE(os::headless::Now(), 300u);
  CloseMovie(window_, m);
}

TEST_F(MovieTest, SkippedFramesSwitchTheSoundOffForTheRestOfTheMovie) {
  StartWith(true);
  Open(320, 200);
  smk::Smack* m = OpenMovie(window_, 0xC801);
  ASSERT_NE(m, nullptr);
  ail::DigitalDriver* d = ail::internal::OpenDigitalDriver();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->streams.size(), 1u);
  ShowMovieFrame(window_, m);
  EXPECT_FALSE(MovieSoundOff());
  EXPECT_GT(ail::internal::StreamQueued(d->streams[0]), 0u);  // the first frame's sound is queued
  os::headless::AdvanceTime(450);                             // the program stalls for four frames' time
  ShowMovieFrame(window_, m);
  EXPECT_TRUE(MovieSoundOff());
  EXPECT_TRUE(d->streams.empty());
  ShowMovieFrame(window_, m);  // on time again: the sound stays off
  ShowMovieFrame(window_, m);
  EXPECT_TRUE(MovieSoundOff());
  EXPECT_TRUE(d->streams.empty());
  CloseMovie(window_, m);
}

TEST_F(MovieTest, ClosingRestoresGameOutputWithTheSettingsSampleVolume) {
  StartWith(true);
  Settings.sampleVolume = 77;
  Open(320, 200);
  smk::Smack* m = OpenMovie(window_, 0xC801);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ail::AIL_digital_rate(Sound.digital), 22050);
  EXPECT_EQ(ail::AIL_digital_channels(Sound.digital), 1);
  ShowMovieFrame(window_, m);
  CloseMovie(window_, m);
  EXPECT_EQ(ail::AIL_digital_rate(Sound.digital), 11025);
  EXPECT_EQ(ail::AIL_digital_channels(Sound.digital), 2);
  EXPECT_EQ(ail::AIL_digital_master_volume(Sound.digital), 77);
  EXPECT_EQ(Sound.voiceCount, SOUND_VOICES);
}

TEST_F(MovieTest, AMovieThatCannotBeOpenedIsNoMovieAndGameSoundStays) {
  StartWith(false);
  Open(640, 480);
  for (FileNum file : {0xC802, 0xC8F0}) {  // not a movie; no such file
    smk::Smack* m = OpenMovie(window_, file);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(ail::AIL_digital_rate(Sound.digital), 11025);
    EXPECT_EQ(ail::AIL_digital_channels(Sound.digital), 2);
    EXPECT_EQ(Sound.voiceCount, SOUND_VOICES);
    EXPECT_EQ(ShowMovieFrame(window_, m), 0u);  // the playing screen's "end"
    EXPECT_FALSE(MovieWait(m));
    CloseMovie(window_, m);
  }
  EXPECT_EQ(Pixel(0, 140), 0xEE);
}

TEST_F(MovieTest, AMovieLargerThanTheWindowShowsNothing) {
  StartWith(false);
  Open(300, 480);
  smk::Smack* m = OpenMovie(window_, 0xC801);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ShowMovieFrame(window_, m), 0u);
  for (std::uint8_t p : pixels_) ASSERT_EQ(p, 0xEE);
  CloseMovie(window_, m);
  EXPECT_EQ(ail::AIL_digital_rate(Sound.digital), 11025);
}

TEST_F(MovieTest, SixteenBitWindowsGetTheColoursOfThePalette) {
  StartWith(false);
  Open(320, 200, 2);
  smk::Smack* m = OpenMovie(window_, 0xC801);
  ASSERT_NE(m, nullptr);
  ShowMovieFrame(window_, m);
  const std::uint8_t* rgb = m->Palette + 3 * 10;
  const std::uint16_t want = static_cast<std::uint16_t>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | (rgb[2] >> 3));
  const std::size_t at = static_cast<std::size_t>(100) * window_.pitch + 2 * 100;
  EXPECT_EQ(pixels_[at] | pixels_[at + 1] << 8, want);
  CloseMovie(window_, m);
}

TEST_F(MovieTest, FlippingDisplaysGetTheFrameThroughTheFrameBuffer) {
  StartWith(false);
  Open(640, 480);
  window_.bufferingMode = 2;
  smk::Smack* m = OpenMovie(window_, 0xC801);
  ASSERT_NE(m, nullptr);
  ShowMovieFrame(window_, m);
  EXPECT_EQ(Pixel(4, 140), 10);
  EXPECT_EQ(Pixel(4, 139), 0xEE);
  std::fill(pixels_.begin(), pixels_.end(), 0xEE);  // the other buffer, after a flip
  ShowMovieFrame(window_, m);
  EXPECT_NE(Pixel(4, 140), 0xEE);
  CloseMovie(window_, m);
}

// FFmpeg is the decoder's: the game process never maps it, and each movie's
// decoder is gone (reaped) when the movie closes.
class MovieProcessTest : public MovieTest {
 protected:
  // Whether this process has any of FFmpeg's libraries mapped.
  static bool FfmpegMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
      for (const char* lib : {"libavcodec", "libavformat", "libavutil", "libswresample"})
        if (line.find(lib) != std::string::npos) return true;
    return false;
  }
  // The test movie opened as the game would without sound.
  static smk::Smack* OpenQuiet() { return smk::SmackOpen(FILEMAN.FileNameFromNumber(0xC801), 0, 0); }
  // 0 while a child runs, -1 when none is left (running or a zombie).
  static int Children() {
    int status = 0;
    const pid_t r = waitpid(-1, &status, WNOHANG);
    if (r > 0) ADD_FAILURE() << "a child was left to reap: " << r;
    return r < 0 && errno == ECHILD ? -1 : 0;
  }
};

TEST_F(MovieProcessTest, TheGameNeverMapsFfmpegWhileItsMoviesPlayAndNoDecoderOutlivesItsMovie) {
  StartWith(true);
  Open(640, 480);
  EXPECT_FALSE(FfmpegMapped()) << "the program itself links FFmpeg";
  smk::Smack* a = OpenMovie(window_, 0xC801);
  ASSERT_NE(a, nullptr);
  smk::Smack* b = OpenQuiet();  // a second one at once
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Children(), 0);
  EXPECT_EQ(ShowMovieFrame(window_, a), 1u);
  EXPECT_EQ(Pixel(4, 140), 10);
  EXPECT_FALSE(FfmpegMapped());
  smk::SmackClose(b);
  EXPECT_EQ(ShowMovieFrame(window_, a), 2u);  // a still plays
  EXPECT_EQ(Pixel(4, 140), 11);
  EXPECT_FALSE(FfmpegMapped());
  CloseMovie(window_, a);
  EXPECT_EQ(Children(), -1);
  // A file that is no movie leaves no decoder behind either.
  EXPECT_EQ(OpenMovie(window_, 0xC802), nullptr);
  EXPECT_EQ(Children(), -1);
  // And the next movie gets a decoder of its own.
  smk::Smack* c = OpenMovie(window_, 0xC801);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ShowMovieFrame(window_, c), 1u);
  CloseMovie(window_, c);
  EXPECT_EQ(Children(), -1);
  EXPECT_FALSE(FfmpegMapped());
}

// Decoders that go wrong (fakedecoder.cpp): refused or ended cleanly, the log
// told once, the game's sound back, nothing left running.
TEST_F(MovieProcessTest, ADecoderThatFailsRefusesOrEndsTheMovieAndTheLogHearsOnce) {
  struct Case {
    std::string mode;  // "" no decoder at all
    bool quiet;        // opened without sound (else as the game opens it, with)
    bool opens;        // its first frame came before the fault
    std::string said;  // in the log line
  } cases[] = {
      {"", false, false, "cannot start "},
      {"exit", false, false, "skyduel-movies ended before it answered (exit status 3)"},
      {"crash", false, false, "(signal 6)"},
      {"silent", false, false, "skyduel-movies stopped answering"},
      {"garbage", false, false, "skyduel-movies sent a broken message"},
      {"huge", false, false, "skyduel-movies sent a broken message"},
      {"no-library", false, false, "movies cannot play: cannot open libavfake.so.0??[2J\n"},
      {"zero-size", false, false, "sent a broken answer"},
      {"sound-unasked", true, false, "sent a broken answer"},
      {"wide-frame", false, false, "sent a broken frame"},
      {"truncated", false, false, "sent a broken message"},
      {"odd-sound", false, false, "sent sound that does not fit"},
      {"sound-flood", false, false, "sent sound that does not fit"},
      {"dies-later", false, true, "skyduel-movies ended (exit status 4)"},
      {"stalls-later", false, true, "skyduel-movies stopped answering"},
      {"wide-later", false, true, "sent a broken frame"},
  };
  StartWith(true);
  Open(640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Only the decoders that stall wait for the time-out; the others keep
    // the usual one, so that a loaded machine cannot turn them into stalls.
    const bool stalls = c.mode == "silent" || c.mode == "stalls-later";
    smk::internal::SetMovieDecoderTimeout(stalls ? 300 : 0);
    const std::string path = root_ + "/decoder-" + (c.mode.empty() ? "none" : c.mode);
    if (!c.mode.empty()) {
      std::ofstream(path) << "#!/bin/sh\nexec '" << SKYDUEL_FAKE_DECODER << "' " << c.mode << " \"$@\"\n";
      ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    smk::internal::SetMovieDecoder(path);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
      smk::Smack* m = c.quiet ? OpenQuiet() : OpenMovie(window_, 0xC801);
      if (!c.opens) {
        EXPECT_EQ(m, nullptr);
      } else {
        ASSERT_NE(m, nullptr);
        std::fill(pixels_.begin(), pixels_.end(), 0xEE);
        EXPECT_EQ(ShowMovieFrame(window_, m), 0u);  // the first frame, and the end
        EXPECT_EQ(Pixel(100, 200), 10);
        EXPECT_EQ(ShowMovieFrame(window_, m), 0u);
        CloseMovie(window_, m);
      }
      EXPECT_EQ(ail::AIL_digital_rate(Sound.digital), 11025);  // game sound stays
      EXPECT_EQ(Children(), -1);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "skyduel: movies cannot play: ";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said more than once:\n" << log;
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
  }
  // The real decoder again: movies play.
  smk::internal::SetMovieDecoder(SKYDUEL_MOVIE_DECODER);
  smk::Smack* m = OpenMovie(window_, 0xC801);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ShowMovieFrame(window_, m), 1u);
  CloseMovie(window_, m);
}

}  // namespace
