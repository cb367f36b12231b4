// Outside tools read and write our sound formats the same way we do: sox for
// WAVE and Creative Voice files, ffprobe for our Smacker movies, fluidsynth
// for the standard MIDI file our music compiler also writes. A tool that is
// not installed skips its check (scripts/deps.sh --test installs them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "picture.h"
#include "platform/audiobackend.h"
#include "sound/soundfixture.h"

namespace {

bool Have(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

class ToolsTest : public SoundTest {
 protected:
  std::string Path(const std::string& name) { return root_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    std::string why;
    ASSERT_TRUE(mkdata::WriteFileAtomic(Path(name), bytes, &why)) << why;
  }
};

TEST_F(ToolsTest, SoxFilesCarryTheSameSamplesAsOurs) {
  if (!Have("sox")) GTEST_SKIP() << "sox is not installed";
  std::vector<std::int16_t> pcm;
  int rate = 0;
  std::string why;
  ASSERT_TRUE(soundkit::SynthSample("gun freq=140 shots=3 gap=0.05 seconds=0.2 seed=4", pcm, &rate, &why)) << why;
  Write("ours.wav", soundkit::WaveFile(pcm, rate, 1));
  Write("ours.voc", soundkit::VocFile(pcm, rate));
  ASSERT_EQ(std::system(("sox " + Path("ours.wav") + " " + Path("sox.wav")).c_str()), 0);
  ASSERT_EQ(std::system(("sox " + Path("ours.wav") + " -b 16 " + Path("sox16.voc")).c_str()), 0);
  ASSERT_EQ(std::system(("sox -D " + Path("ours.wav") + " -b 8 -e unsigned " + Path("sox8.voc")).c_str()), 0);
  // sox reads our voice file back to the same 8-bit samples.
  ASSERT_EQ(std::system(("sox " + Path("ours.voc") + " -b 8 -e unsigned " + Path("back.raw")).c_str()), 0);

  const std::string ourWav = ReadFile(Path("ours.wav")), soxWav = ReadFile(Path("sox.wav"));
  const std::string sox16 = ReadFile(Path("sox16.voc")), sox8 = ReadFile(Path("sox8.voc"));
  const std::string ourVoc = ReadFile(Path("ours.voc")), back = ReadFile(Path("back.raw"));
  ail::internal::Pcm a, b, c, d, e;
  ASSERT_TRUE(ail::internal::ParseWave(Bytes(ourWav), ourWav.size(), &a));
  ASSERT_TRUE(ail::internal::ParseWave(Bytes(soxWav), soxWav.size(), &b));
  ASSERT_TRUE(ail::internal::ParseVoc(Bytes(sox16), sox16.size(), &c));
  ASSERT_TRUE(ail::internal::ParseVoc(Bytes(sox8), sox8.size(), &d));
  ASSERT_TRUE(ail::internal::ParseVoc(Bytes(ourVoc), ourVoc.size(), &e));
  // The samples we read from sox's files are the ones sox itself reads from
  // them, and ours. (sox's 16-bit voice block claims 4 samples fewer than it
  // writes; sox, FFmpeg and we all stop where the block says.)
  ASSERT_EQ(std::system(("sox " + Path("sox16.voc") + " -t raw -e signed -b 16 " + Path("sox16.raw")).c_str()), 0);
  const std::string sox16raw = ReadFile(Path("sox16.raw"));
  EXPECT_EQ(c.bytes, sox16raw.size());
  EXPECT_EQ(std::memcmp(c.data, sox16raw.data(), std::min<std::size_t>(c.bytes, sox16raw.size())), 0);
  for (const ail::internal::Pcm* p : {&b, &c}) {
    EXPECT_EQ(p->rate, a.rate);
    EXPECT_EQ(p->bits, 16);
    ASSERT_LE(p->bytes, a.bytes);
    EXPECT_GE(p->bytes + 8, a.bytes);
    EXPECT_EQ(std::memcmp(p->data, a.data, p->bytes), 0);
  }
  EXPECT_EQ(b.bytes, a.bytes);
  EXPECT_EQ(d.bits, 8);
  EXPECT_NEAR(static_cast<double>(d.rate), static_cast<double>(a.rate), 120.0);
  ASSERT_EQ(d.bytes, e.bytes);
  ASSERT_EQ(back.size(), e.bytes);
  int worst = 0;
  for (std::uint32_t i = 0; i < e.bytes; ++i) {
    worst = std::max(worst, std::abs(d.data[i] - e.data[i]));
    worst = std::max(worst, std::abs(static_cast<std::uint8_t>(back[i]) - e.data[i]));
  }
  EXPECT_LE(worst, 1);  // rounding of the 16 to 8 bit step at most
}

TEST_F(ToolsTest, FfprobeReadsOurMovieWithItsSizeAndFrames) {
  if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  const std::string source = ReadFile(std::string(SKYDUEL_SOURCE_DIR) + "/data/movies/intro.movie");
  soundkit::Movie movie;
  std::string why;
  ASSERT_TRUE(soundkit::RenderMovie(source, movie, &why)) << why;
  const std::string out = Output(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,width,height,nb_read_frames,sample_rate -of compact=p=0 " +
      std::string(SKYDUEL_MOVIE_DIR) + "/intro.smk");
  const std::string frames = std::to_string(movie.frames.size());
  const std::string size = "width=" + std::to_string(movie.width) + "|height=" + std::to_string(movie.height);
  EXPECT_NE(out.find("codec_type=video|" + size), std::string::npos) << out;
  EXPECT_NE(out.find("nb_read_frames=" + frames), std::string::npos) << out;
  EXPECT_NE(out.find("sample_rate=22050"), std::string::npos) << out;
}

// A movie source may take the screen's own palette (so that it plays in a
// window of a front-end screen without changing its colours), tint the
// movie's ramp, or set its card colours; bad values are refused by name.
TEST_F(ToolsTest, MovieSourcesTakeTheScreensPaletteAndRefuseBadCommands) {
  const std::string table = std::string(SKYDUEL_SOURCE_DIR) + "/data/graphics/palette.txt";
  std::ifstream pf(table);
  mkgfx::Rgb screen{};
  std::string why;
  ASSERT_TRUE(mkgfx::ReadPalette(pf, screen, &why)) << why;

  soundkit::Movie m;
  ASSERT_TRUE(soundkit::RenderMovie("size 320 200\npalette " + table + "\ncard 2 20 A\n", m, &why)) << why;
  ASSERT_FALSE(m.palettes.empty());
  int off = 0;
  for (int i = 0; i < 768; ++i) off += m.palettes.front()[i] != screen[i];
  EXPECT_EQ(off, 0) << "the movie's palette is not the screen's";

  // A red tint: the top of the movie's ramp is red.
  soundkit::Movie red;
  ASSERT_TRUE(soundkit::RenderMovie("size 320 200\ntint 255 0 0\ncard 2 20 A\nfade 4\n", red, &why)) << why;
  ASSERT_FALSE(red.palettes.empty());
  const auto& first = red.palettes.front();
  EXPECT_GT(first[3 * 63], 200);
  EXPECT_LT(first[3 * 63 + 1], 30);
  // The fade after the card ends darker than the tinted card.
  int before = 0, after = 0;
  for (int i = 0; i < 768; ++i) before += first[i], after += red.palettes.back()[i];
  EXPECT_LT(after, before);

  struct Bad {
    const char* line;
    const char* says;
  };
  const Bad bad[] = {
      {"tint 300 0 0", "tint wants three values 0 to 255"},
      {"tint 1 2", "tint wants three values 0 to 255"},
      {"palette", "palette wants a palette table"},
      {"palette /no/such/table.txt", "cannot open palette table"},
      {"ink 250 0 0", "ink wants a ground, a text colour and a step"},
  };
  for (const Bad& b : bad) {
    soundkit::Movie out;
    std::string said;
    EXPECT_FALSE(soundkit::RenderMovie(std::string("size 320 200\n") + b.line + "\ncard 2 20 A\n", out, &said))
        << b.line;
    EXPECT_NE(said.find(b.says), std::string::npos) << b.line << ": " << said;
  }
}

TEST_F(ToolsTest, FluidsynthPlaysTheStandardMidiFileOfOurMusic) {
  const char* font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!Have("fluidsynth") || !std::ifstream(font)) GTEST_SKIP() << "fluidsynth or its soundfont is not installed";
  const std::string source = ReadFile(std::string(SKYDUEL_SOURCE_DIR) + "/data/music/layer1.notes");
  std::vector<soundkit::MidiSequence> seqs;
  std::string why;
  ASSERT_TRUE(soundkit::CompileNotes(source, seqs, &why)) << why;
  Write("tune.mid", soundkit::SmfFile(seqs[0]));
  const std::string cmd =
      "fluidsynth -ni -q -r 22050 -F " + Path("tune.wav") + " " + font + " " + Path("tune.mid") + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string wav = ReadFile(Path("tune.wav"));
  ail::internal::Pcm p;
  ASSERT_TRUE(ail::internal::ParseWave(Bytes(wav), wav.size(), &p));
  // One pass of the 16-beat tune at 104 a minute: about 9 seconds of sound.
  const double seconds = static_cast<double>(p.bytes) / (p.rate * p.channels * p.bits / 8);
  EXPECT_GT(seconds, 8.5);
  int peak = 0;
  for (std::uint32_t i = 0; i + 1 < p.bytes; i += 2)
    peak = std::max(peak, std::abs(static_cast<std::int16_t>(p.data[i] | p.data[i + 1] << 8)));
  EXPECT_GT(peak, 1000);
}

}  // namespace
