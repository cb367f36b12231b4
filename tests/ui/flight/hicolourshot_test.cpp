// The player's own machine in the outside view as a player sees it, in an
// 8-bit and in a 16-bit flight of the same mission, on skyduel --headless:
// Scramble!, the first aircraft, First Flight (on the aerodrome), the
// outside view and a grab (8 bits: LBM through its palette; 16 bits: TGA,
// drawn by the software 3-D device). The machine is drawn over its shadow in
// both depths; in 16 bits the Z buffer decides what shows, so a machine
// standing lower than the shadow it casts shows as a dark block there and
// not in 8 bits, where the shadow is drawn first.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/headlessrun.h"
#include "ui/iffgrab.h"

namespace {

using namespace headlessrun;

constexpr int kMenuX = 300, kScrambleY = 64, kQuitY = 280;
std::string ClickAt(int pass, int x, int y, int w, int h) { return Click(pass, (x + w / 2) / 40, (y + h / 2) / 40); }

// The display panel's way to the primary driver's 640 x 480 16-bit mode:
// the preferences, the display button, the mode field, the 3-D driver's row,
// the first 16-bit mode, the confirmation's Accept, the panel's Accept and
// the dialog's close (as a player clicks them, in logical units).
std::string ChooseSixteenBits(int pass) {
  return Click(pass, kMenuX, 28) + ClickAt(pass + 60, 22680, 3480, 2760, 1200) +
         ClickAt(pass + 120, 18400 + 400, 2560 + 1200, 5600, 720) +
         ClickAt(pass + 180, 12000, 2560 + 2400, 12800, 800) + ClickAt(pass + 240, 18400, 2560 + 400, 6400, 720) +
         ClickAt(pass + 280, 18400, 2560 + 7200, 3200, 1600) + ClickAt(pass + 340, 18400, 2560 + 7200, 3200, 800) +
         ClickAt(pass + 400, 23920, 8760, 1000, 1440);
}

constexpr int kF2 = 0x71, kF2Scan = 0x3C, kF12 = 0x7B, kF12Scan = 0x58, kEsc = 0x1B, kEscScan = 0x01;

// The quick-flight list's rows (window pixels): First Flight starts on the
// aerodrome, Follow the Leader in the air.
constexpr int kFirstFlightY = 168, kFollowTheLeaderY = 204;

// From the menu: Scramble!, the first aircraft, the mission; the outside
// view, a grab once the camera has come round, the exit key, the screens
// after the flight and QUIT.
std::string FlyOutsideAndGrab(int pass, int mission) {
  return Click(pass, kMenuX, kScrambleY) + Click(pass + 60, 300, 118) + Click(pass + 120, 400, mission) +
         Key(pass + 180, kF2, kF2Scan) + Key(pass + 240, kF12, kF12Scan) + Key(pass + 300, kEsc, kEscScan) +
         ContinueAfterFlight(pass + 400) + Click(pass + 520, kMenuX, kQuitY);
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A grab as red, green and blue per pixel, from the 16-bit window's TGA
// (top-down, 24-bit) or the 8-bit window's LBM ("PBM ", rows packed) and its
// palette.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }

  bool LoadTga(const std::vector<std::uint8_t>& f) {
    iffgrab::TgaGrab g;
    if (!g.Read(f)) return false;
    width = g.width;
    height = g.height;
    rgb.resize(g.bgr.size());
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      rgb[i] = g.bgr[i + 2];
      rgb[i + 1] = g.bgr[i + 1];
      rgb[i + 2] = g.bgr[i];
    }
    return true;
  }

  bool LoadLbm(const std::vector<std::uint8_t>& d) {
    iffgrab::Grab g;
    if (!g.Read(d) || g.palette.empty()) return false;
    width = g.width;
    height = g.height;
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        std::memcpy(&rgb[(static_cast<std::size_t>(y) * width + x) * 3], &g.palette[3 * g.At(x, y)], 3);
    return true;
  }
};

// Of the lower half of the view's middle half (where the outside view shows
// the machine on the ground), the share of near-black pixels: the wheels,
// struts and propeller in a few, the shadow's colour where it covers the
// machine in many.
double DarkShare(const Picture& p) {
  int n = 0, dark = 0;
  for (int y = p.height / 2; y < p.height; ++y)
    for (int x = p.width / 4; x < 3 * p.width / 4; ++x) {
      const std::uint8_t* c = p.At(x, y);
      ++n;
      dark += c[0] < 48 && c[1] < 48 && c[2] < 48;
    }
  return n == 0 ? 1.0 : static_cast<double>(dark) / n;
}

// The share of pixels of the same region that are neither ground nor sky:
// led by red or blue, or greyish (the machine's paint, wood and canvas).
double MachineShare(const Picture& p) {
  int n = 0, machine = 0;
  for (int y = p.height / 2; y < p.height; ++y)
    for (int x = p.width / 4; x < 3 * p.width / 4; ++x) {
      const std::uint8_t* c = p.At(x, y);
      ++n;
      machine += !(c[1] > c[0] && c[1] > c[2]);
    }
  return n == 0 ? 0.0 : static_cast<double>(machine) / n;
}

// Kept in the working directory (the build tree under ctest) for a look.
void SavePpm(const Picture& p, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 " << p.width << ' ' << p.height << " 255\n";
  out.write(reinterpret_cast<const char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
}

// Of the view's middle (the machine in the air, a few metres ahead of the
// outside view's eye), the share of pixels whose colour stands apart from the
// sky's, taken from the top rows: a machine washed out by the haze has
// almost none.
double DistinctFromSky(const Picture& p) {
  std::map<std::uint32_t, int> top;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* c = p.At(x, y);
      ++top[static_cast<std::uint32_t>(c[0] << 16 | c[1] << 8 | c[2])];
    }
  std::uint32_t sky = 0;
  int most = 0;
  for (const auto& [c, n] : top)
    if (n > most) most = n, sky = c;
  int n = 0, distinct = 0;
  for (int y = p.height / 6; y < 2 * p.height / 3; ++y)
    for (int x = p.width / 4; x < 3 * p.width / 4; ++x) {
      const std::uint8_t* c = p.At(x, y);
      ++n;
      distinct += std::abs(c[0] - static_cast<int>(sky >> 16)) + std::abs(c[1] - static_cast<int>((sky >> 8) & 0xFF)) +
                      std::abs(c[2] - static_cast<int>(sky & 0xFF)) >
                  90;
    }
  return n == 0 ? 0.0 : static_cast<double>(distinct) / n;
}

struct Shot {
  Picture picture;
  std::string trail;
};

Shot FlyAndGrab(bool sixteen, int mission) {
  fs::remove_all(UserDir());
  const std::string script =
      "0 end 0\n" + Click(5, 100, 100) +
      (sixteen ? ChooseSixteenBits(60) + FlyOutsideAndGrab(520, mission) : FlyOutsideAndGrab(60, mission));
  const Outcome r = Skyduel(script, "", 120);
  Shot s;
  s.trail = r.err + "\nread:" + r.Trail({"FRONT", ".bf", "GRABS"});
  EXPECT_EQ(r.code, 0) << s.trail;
  const std::string grabs = UserDir() + "/GRABS/";
  const bool loaded =
      sixteen ? s.picture.LoadTga(Bytes(grabs + "GRAB00.TGA")) : s.picture.LoadLbm(Bytes(grabs + "GRAB00.LBM"));
  EXPECT_TRUE(loaded) << "no grab of the flight:" << s.trail;
  return s;
}

TEST(HiColourShot, TheOwnMachineInTheOutsideViewShowsItsColoursInBothDepths) {
  const Shot eight = FlyAndGrab(false, kFirstFlightY);
  const Shot sixteen = FlyAndGrab(true, kFirstFlightY);
  if (HasFailure()) return;
  ASSERT_EQ(eight.picture.width, 640);
  ASSERT_EQ(sixteen.picture.width, 640);
  SavePpm(eight.picture, "hicolourshot8.ppm");
  SavePpm(sixteen.picture, "hicolourshot16.ppm");

  // The machine is in the picture, in its paint rather than the ground's
  // green, in both depths alike.
  const double machine8 = MachineShare(eight.picture), machine16 = MachineShare(sixteen.picture);
  EXPECT_GT(machine8, 0.05) << "the 8-bit outside view shows no machine";
  EXPECT_GT(machine16, 0.05) << "the 16-bit outside view shows no machine";
  // Near-black only in its small dark parts: the shadow stays under it.
  const double dark8 = DarkShare(eight.picture), dark16 = DarkShare(sixteen.picture);
  RecordProperty("machine8", std::to_string(machine8));
  RecordProperty("machine16", std::to_string(machine16));
  RecordProperty("dark8", std::to_string(dark8));
  RecordProperty("dark16", std::to_string(dark16));
  // (Measured: 0.0001 in both depths; a machine under its shadow, 0.021 in
  // 16 bits.)
  EXPECT_LT(dark8, 0.005) << "the 8-bit machine is covered by something dark";
  EXPECT_LT(dark16, 0.005) << "the 16-bit machine is covered by something dark";
  EXPECT_LT(dark16, dark8 + 0.003) << "the 16-bit machine is darker than the 8-bit one";
}

TEST(HiColourShot, InTheAirTheOwnMachineIsNotWashedOutInEitherDepth) {
  const Shot eight = FlyAndGrab(false, kFollowTheLeaderY);
  const Shot sixteen = FlyAndGrab(true, kFollowTheLeaderY);
  if (HasFailure()) return;
  SavePpm(eight.picture, "hicolourshotair8.ppm");
  SavePpm(sixteen.picture, "hicolourshotair16.ppm");
  // (Measured: 0.066 in 8 bits, 0.072 in 16.)
  const double distinct8 = DistinctFromSky(eight.picture), distinct16 = DistinctFromSky(sixteen.picture);
  RecordProperty("distinct8", std::to_string(distinct8));
  RecordProperty("distinct16", std::to_string(distinct16));
  EXPECT_GT(distinct8, 0.03) << "the 8-bit machine is lost in the haze";
  EXPECT_GT(distinct16, 0.03) << "the 16-bit machine is lost in the haze";
}

}  // namespace
