// An aircraft's engine heard as it passes: the whole program in-process on
// the headless backends flies a career mission; another aircraft of it,
// carried past the eye from its left to its right a little ahead, plays its
// engine loop at itself, and the flight screen's frame places the voice.
// The frames the digital output mixes meanwhile are read back: the engine
// is loudest where the aircraft is nearest, and sounds on the left while the
// aircraft is on the left, on the right once it has crossed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "3d/items.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "bfields/uidtable.h"
#include "general/maths.h"
#include "hardware/miles.h"
#include "movecode/flymodel.h"
#include "platform/audioheadless.h"
#include "ui/shellrun.h"

namespace {

constexpr int kPassFrames = 61;            // the frames of the pass, the middle one nearest
constexpr std::int32_t kAhead = 6000;      // how far ahead of the eye the aircraft crosses
constexpr std::int32_t kAbove = 2000;      // and above it, clear of the player's machine
constexpr std::int32_t kHalfPass = 60000;  // from this far left to this far right
constexpr std::uint32_t kFrameMs = 40;     // the output mixed after each frame

// The loudness of one frame's mix, per side.
struct Window {
  double left = 0, right = 0;
  double Both() const { return left + right; }
};

struct PassState {
  int frame = 0;
  int pass = -1;  // the pass's frame, -1 before it starts
  Item* other = nullptr;
  int voice = -1;
  std::vector<Window> windows;
} run;

// An aircraft of the mission that is not the player's.
Item* OtherAircraft() {
  const AirItem* player = TheFlightModel.aircraft;
  for (int uid = 1; uid < UIDTABLE_SIZE; ++uid) {
    Item* it = UIDTable[uid];
    if (it != nullptr && it->ClassCode() == ICC_AIR && it != player) return it;
  }
  return nullptr;
}

// The other aircraft at its place in frame i of the pass, as seen from the
// eye: kAhead along the eye's heading, and across it from left to right.
void PlaceForPass(Item& it, int i) {
  const double heading = static_cast<std::uint16_t>(-GameView.Heading) * (2 * M_PI / 65536.0);
  const double across = -kHalfPass + 2.0 * kHalfPass * i / (kPassFrames - 1);
  // Headings turn from +Z towards +X; the eye's right is a quarter turn on.
  const double fx = std::sin(heading), fz = std::cos(heading);
  const double rx = fz, rz = -fx;
  it.X = GameView.X + static_cast<std::int32_t>(kAhead * fx + across * rx);
  it.Y = GameView.Y + kAbove;
  it.Z = GameView.Z + static_cast<std::int32_t>(kAhead * fz + across * rz);
}

Window Loudness(const std::vector<std::int16_t>& mix) {
  Window w;
  const std::size_t frames = mix.size() / 2;
  if (frames == 0) return w;
  for (std::size_t i = 0; i < frames; ++i) {
    w.left += static_cast<double>(mix[2 * i]) * mix[2 * i];
    w.right += static_cast<double>(mix[2 * i + 1]) * mix[2 * i + 1];
  }
  w.left = std::sqrt(w.left / static_cast<double>(frames));
  w.right = std::sqrt(w.right / static_cast<double>(frames));
  return w;
}

bool Frame() {
  ++run.frame;
  FlightScreen* f = CurrentFlightScreen();
  const bool flying = f != nullptr && Launch.root == f;
  // What the last frame placed, mixed.
  if (run.pass > 0) {
    ail::headless::AdvanceDigital(kFrameMs);
    run.windows.push_back(Loudness(ail::headless::LastMix()));
  }
  if (flying && run.pass < 0 && run.frame > 5) {
    run.other = OtherAircraft();
    if (run.other == nullptr) {
      LaunchSheet(f, shellrun::NoSheet);
    } else {
      // Only the passing engine sounds: the player's own engine is stopped
      // (in every frame of the pass, as the flight's start restarts it).
      Sound.StopEngineSound();
      Sound.StopAllSamples();
      PlaceForPass(*run.other, 0);
      const auto* air = static_cast<const AirItem*>(run.other);
      run.voice = Sound.PlayLoopingSample(static_cast<FileNum>(air->type->engineSample), run.other, 128, 0);
      run.pass = 0;
    }
  } else if (flying && run.pass >= 0 && run.pass < kPassFrames) {
    Sound.StopEngineSound();
    PlaceForPass(*run.other, run.pass);
    ++run.pass;
  } else if (flying && run.pass >= kPassFrames) {
    LaunchSheet(f, shellrun::NoSheet);
  } else if (run.frame > 600 && Launch.builder == nullptr && Launch.root != nullptr) {
    LaunchSheet(Launch.root, shellrun::NoSheet);
  }
  ClockFrameStep(Clock);
  return DefaultFrame();
}

TEST(SoundPass, AnEnginePassingTheEyeIsLoudestNearAndPansFromLeftToRight) {
  ail::headless::Reset();
  run = PassState{};
  const int code = shellrun::Run(shellrun::CareerFlight, Frame);
  EXPECT_EQ(code, 0);

  ASSERT_NE(run.other, nullptr) << "the career mission has no other aircraft";
  ASSERT_GT(run.voice, 0) << "the engine loop found no voice";
  ASSERT_EQ(run.windows.size(), static_cast<std::size_t>(kPassFrames));
  // Loudest at the crossing, in the middle fifth of the pass, and many times
  // louder there than at either end.
  std::size_t loudest = 0;
  for (std::size_t i = 0; i < run.windows.size(); ++i)
    if (run.windows[i].Both() > run.windows[loudest].Both()) loudest = i;
  EXPECT_GE(loudest, run.windows.size() * 2 / 5);
  EXPECT_LE(loudest, run.windows.size() * 3 / 5);
  const double peak = run.windows[loudest].Both();
  ASSERT_GT(peak, 100.0) << "the passing engine is not heard";
  EXPECT_GT(peak, 4 * run.windows[2].Both()) << "no fall-off with distance on the left";
  EXPECT_GT(peak, 4 * run.windows[run.windows.size() - 3].Both()) << "no fall-off with distance on the right";
  // Off to the left the left side is the louder, off to the right the right.
  const std::size_t quarter = run.windows.size() / 4;
  for (std::size_t i = quarter; i < quarter * 2 - 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(run.windows[i].left, 1.5 * run.windows[i].right);
  }
  for (std::size_t i = quarter * 2 + 4; i < quarter * 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(run.windows[i].right, 1.5 * run.windows[i].left);
  }
}

}  // namespace
