// The movie layer on real Smacker files from the data kit's writer, decoded
// by the movie service, timed by the headless clock.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "hardware/movies.h"
#include "platform/audiobackend.h"
#include "platform/headless.h"
#include "platform/movielib.h"
#include "sound/soundfixture.h"

namespace {

constexpr int kFrames = 3;

// Frame i: colour 10 + i everywhere but a stripe of colour 200 down the left edge.
soundkit::Movie TestMovie(bool sound) {
  soundkit::Movie m;
  m.width = 320;
  m.height = 200;
  m.msPerFrame = 100;
  std::array<std::uint8_t, 768> pal{};
  for (int c = 0; c < 256; ++c) {
    pal[3 * c] = static_cast<std::uint8_t>(c);
    pal[3 * c + 1] = static_cast<std::uint8_t>(255 - c);
    pal[3 * c + 2] = static_cast<std::uint8_t>(c / 2);
  }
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
  void TearDown() override {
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

// FFmpeg's libraries are opened by the first movie and closed with the last.
class MovieLibraryTest : public MovieTest {
 protected:
  void TearDown() override {
    for (int lib = 0; lib < smk::internal::kAvLibs; ++lib)
      smk::internal::SetAvLibraryFile(static_cast<smk::internal::AvLib>(lib), "");
    MovieTest::TearDown();
  }
  // Whether the dynamic linker has libavformat mapped in this process.
  static bool FormatLoaded() {
    void* h = dlopen(smk::internal::AvLibraryFile(smk::internal::kAvFormat).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
  }
};

TEST_F(MovieLibraryTest, TheLibrariesAreLoadedOnlyWhileAMovieIsOpen) {
  StartWith(false);
  Open(640, 480);
  ASSERT_FALSE(smk::internal::AvOpen());
  EXPECT_FALSE(FormatLoaded()) << "the program itself links libavformat";
  smk::Smack* a = OpenMovie(window_, 0xC801);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(FormatLoaded());
  smk::Smack* b = OpenMovie(window_, 0xC801);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ShowMovieFrame(window_, b), 1u);
  CloseMovie(window_, a);
  EXPECT_TRUE(smk::internal::AvOpen());  // b still plays
  EXPECT_EQ(ShowMovieFrame(window_, b), 2u);
  EXPECT_EQ(Pixel(4, 140), 11);
  CloseMovie(window_, b);
  EXPECT_FALSE(smk::internal::AvOpen());
  EXPECT_FALSE(FormatLoaded());
  // A file that is no movie gives the libraries back too.
  EXPECT_EQ(OpenMovie(window_, 0xC802), nullptr);
  EXPECT_FALSE(smk::internal::AvOpen());
  EXPECT_FALSE(FormatLoaded());
  // And they come back for the next movie.
  smk::Smack* c = OpenMovie(window_, 0xC801);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ShowMovieFrame(window_, c), 1u);
  CloseMovie(window_, c);
  EXPECT_FALSE(FormatLoaded());
}

TEST_F(MovieLibraryTest, AMissingOrOtherVersionLibraryRefusesMoviesAndTheLogHearsOnce) {
  using smk::internal::AvLib;
  struct Case {
    AvLib lib;
    std::string file;
    std::string said;  // in the log line
  } cases[] = {
      {smk::internal::kAvFormat, "libavformat-not-installed.so.0", "cannot open libavformat-not-installed.so.0"},
      {smk::internal::kAvUtil, "libavutil-not-installed.so.0", "cannot open libavutil-not-installed.so.0"},
      {smk::internal::kAvFormat, SKYDUEL_FAKE_AV,
       "is libavformat " + std::to_string(LIBAVFORMAT_VERSION_MAJOR - 1) + ", the game needs"},
      // A library without the version call is not the library.
      {smk::internal::kAvCodec, smk::internal::AvLibraryFile(smk::internal::kAvUtil), "has no avcodec_version"},
  };
  StartWith(false);
  Open(640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    smk::internal::SetAvLibraryFile(c.lib, c.file);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(OpenMovie(window_, 0xC801), nullptr);
      EXPECT_FALSE(smk::internal::AvOpen());
      EXPECT_EQ(ail::AIL_digital_rate(Sound.digital), 11025);  // game sound stays
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "skyduel: movies cannot play: ";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said more than once:\n" << log;
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_FALSE(FormatLoaded());
    smk::internal::SetAvLibraryFile(c.lib, "");
    smk::Smack* m = OpenMovie(window_, 0xC801);
    ASSERT_NE(m, nullptr);
    CloseMovie(window_, m);
  }
}

}  // namespace
