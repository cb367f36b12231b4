// The movie decoder's own work, in this process: FFmpeg's libraries opened by
// the first movie and closed with the last, refused when missing or of another
// version, and the frames, palettes and sound of a movie from the data kit's
// writer, round and round.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/moviedec/moviedecode.h"
#include "platform/moviedec/movielib.h"
#include "sound/moviepalette.h"
#include "soundkit.h"

namespace {

using smk::decoder::Picture;
using smk::decoder::Result;

constexpr int kFrames = 3;

// Frame i: colour 10 + i, one palette for all; sound of 0.3 s at 22050 Hz.
std::string MovieFile() {
  soundkit::Movie m;
  const std::array<std::uint8_t, 768> pal = TestMoviePalette();
  for (int f = 0; f < kFrames; ++f) {
    m.frames.emplace_back(320 * 200, static_cast<std::uint8_t>(10 + f));
    m.palettes.push_back(pal);
  }
  m.audioRate = 22050;
  m.audio.assign(22050 * kFrames / 10, 3000);
  // The test's private home (tests/common/testmain.cpp).
  const std::string path = std::string(std::getenv("HOME")) + "/movie.smk";
  std::ofstream(path, std::ios::binary) << soundkit::SmackerFile(m);
  return "file:" + path;
}

void CountSound(void* context, const std::int16_t* samples, std::size_t frames) {
  auto* got = static_cast<std::vector<std::int16_t>*>(context);
  got->insert(got->end(), samples, samples + frames);
}

class MovieDecoderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int lib = 0; lib < smk::internal::kAvLibs; ++lib)
      smk::internal::SetAvLibraryFile(static_cast<smk::internal::AvLib>(lib), "");
  }
  smk::decoder::Movie* Open(const std::string& url, bool sound = true) {
    return smk::decoder::Open(url, sound, &info_, &result_, &why_);
  }
  // Whether the dynamic linker has libavformat mapped in this process.
  static bool FormatLoaded() {
    void* h = dlopen(smk::internal::AvLibraryFile(smk::internal::kAvFormat).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
  }

  smk::wire::Opened info_;
  Result result_ = Result::kNoMovie;
  std::string why_;
};

TEST_F(MovieDecoderTest, FramesPalettesAndSoundComeInTurnAndAgainAfterTheRewind) {
  const std::string url = MovieFile();
  smk::decoder::Movie* m = Open(url);
  ASSERT_NE(m, nullptr) << why_;
  EXPECT_EQ(info_.width, 320u);
  EXPECT_EQ(info_.height, 200u);
  EXPECT_EQ(info_.frames, static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(info_.msPerFrame, 100u);
  EXPECT_EQ(info_.sampleRate, 22050u);
  EXPECT_EQ(info_.channels, 1u);
  std::vector<std::int16_t> sound;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int f = 0; f < kFrames; ++f) {
      Picture pic;
      smk::decoder::Next(m, true, &CountSound, &sound, &pic);
      ASSERT_TRUE(pic.decoded) << f;
      ASSERT_TRUE(pic.pixels);
      EXPECT_EQ(pic.width, 320u);
      EXPECT_EQ(pic.height, 200u);
      EXPECT_EQ(pic.data[0], 10 + f);
      EXPECT_EQ(pic.data[199 * pic.linesize + 319], 10 + f);
      // One palette for the whole movie: new only with the very first frame.
      EXPECT_EQ(pic.newPalette, round == 0 && f == 0) << f;
      ASSERT_NE(pic.palette, nullptr);
      EXPECT_NEAR(pic.palette[3 * 200 + 1], 55, 4);
    }
    Picture end;
    smk::decoder::Next(m, true, &CountSound, &sound, &end);
    EXPECT_FALSE(end.decoded);
    smk::decoder::Rewind(m);
  }
  // Twice the movie's sound; none of it lost or made up.
  EXPECT_EQ(sound.size(), 2u * 22050 * kFrames / 10);
  EXPECT_NEAR(sound[sound.size() / 3], 3000, 64);
  // With the sound off none comes.
  const std::size_t had = sound.size();
  Picture pic;
  smk::decoder::Next(m, false, &CountSound, &sound, &pic);
  EXPECT_TRUE(pic.decoded);
  EXPECT_EQ(sound.size(), had);
  smk::decoder::Close(m);
}

TEST_F(MovieDecoderTest, TheLibrariesAreLoadedOnlyWhileAMovieIsOpen) {
  const std::string url = MovieFile();
  ASSERT_FALSE(smk::internal::AvOpen());
  EXPECT_FALSE(FormatLoaded()) << "the test program itself links libavformat";
  smk::decoder::Movie* a = Open(url);
  ASSERT_NE(a, nullptr) << why_;
  EXPECT_TRUE(FormatLoaded());
  smk::decoder::Movie* b = Open(url, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(info_.channels, 0u);  // no sound asked for
  smk::decoder::Close(a);
  EXPECT_TRUE(smk::internal::AvOpen());  // b still plays
  Picture pic;
  smk::decoder::Next(b, false, nullptr, nullptr, &pic);
  EXPECT_TRUE(pic.decoded);
  smk::decoder::Close(b);
  EXPECT_FALSE(smk::internal::AvOpen());
  EXPECT_FALSE(FormatLoaded());
  // A file that is no movie gives the libraries back too.
  const std::string text = std::string(std::getenv("HOME")) + "/text.smk";
  std::ofstream(text) << "not a movie at all";
  for (const std::string& u : {"file:" + text, "file:" + text + ".missing"}) {
    EXPECT_EQ(Open(u), nullptr) << u;
    EXPECT_EQ(result_, Result::kNoMovie);
    EXPECT_FALSE(smk::internal::AvOpen());
  }
  EXPECT_FALSE(FormatLoaded());
  // Another protocol than the file is never opened.
  EXPECT_EQ(Open("pipe:0"), nullptr);
  EXPECT_EQ(result_, Result::kNoMovie);
}

TEST_F(MovieDecoderTest, AMissingOrOtherVersionLibraryRefusesMoviesAndSaysWhy) {
  using smk::internal::AvLib;
  struct Case {
    AvLib lib;
    std::string file;
    std::string said;
  } cases[] = {
      {smk::internal::kAvFormat, "libavformat-not-installed.so.0", "cannot open libavformat-not-installed.so.0"},
      {smk::internal::kAvUtil, "libavutil-not-installed.so.0", "cannot open libavutil-not-installed.so.0"},
      {smk::internal::kAvFormat, SKYDUEL_FAKE_AV,
       "is libavformat " + std::to_string(LIBAVFORMAT_VERSION_MAJOR - 1) + ", the game needs"},
      // A library without the version call is not the library.
      {smk::internal::kAvCodec, smk::internal::AvLibraryFile(smk::internal::kAvUtil), "has no avcodec_version"},
  };
  const std::string url = MovieFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    smk::internal::SetAvLibraryFile(c.lib, c.file);
    why_.clear();
    EXPECT_EQ(Open(url), nullptr);
    EXPECT_EQ(result_, Result::kNoLibrary);
    EXPECT_NE(why_.find(c.said), std::string::npos) << why_;
    EXPECT_FALSE(smk::internal::AvOpen());
    EXPECT_FALSE(FormatLoaded());
    smk::internal::SetAvLibraryFile(c.lib, "");
    smk::decoder::Movie* m = Open(url);
    ASSERT_NE(m, nullptr);
    smk::decoder::Close(m);
  }
}

}  // namespace
