// Music as a player hears it on the sdl backend: the whole program (WinMain)
// on a virtual X display with SDL's disk audio driver, which writes what the
// one output device plays into a file in the build tree
// (tests/ui/musicshot.raw, 44100 Hz 16-bit stereo). From the main menu the
// preferences dialog and its sound panel open in silence; a click on the
// music slider's bar sets a new music level, which plays the menu's piece.
// Needs an X display (ctest runs it under xvfb-run at 1280 x 1024) and a
// General MIDI soundfont.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ui/menuscreen.h"
#include "platform/audiosynth.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uintmax_t kBytesPerSecond = 44100 * 4;

// Where the player clicks, in pixels of the 640 x 480 mode: Preferences on
// the menu, the dialog's sound button, and the music slider's bar left of
// its thumb (a page down from the level it shows).
constexpr int kPrefsX = 320, kPrefsY = 28;
constexpr int kSoundX = 547, kSoundY = 104;
constexpr int kMusicBarX = 150, kMusicBarY = 366;

std::uintmax_t Written(const fs::path& p) {
  std::error_code ec;
  const std::uintmax_t n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

// The RMS of each half second of the capture's bytes [from, to).
std::vector<double> HalfSecondRms(const std::vector<std::int16_t>& all, std::uintmax_t from, std::uintmax_t to) {
  std::vector<double> out;
  const std::size_t window = kBytesPerSecond / 2 / 2;  // 16-bit values in half a second
  const std::size_t begin = static_cast<std::size_t>(from / 2),
                    end = std::min(all.size(), static_cast<std::size_t>(to / 2));
  for (std::size_t at = begin; at + window <= end; at += window) {
    double sum = 0;
    for (std::size_t i = at; i < at + window; ++i) sum += static_cast<double>(all[i]) * all[i];
    out.push_back(std::sqrt(sum / static_cast<double>(window)));
  }
  return out;
}

TEST(MusicShot, TheSoundPanelsMusicSliderPlaysMusicWhereTheMenuWasSilent) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  if (ail::internal::MusicSoundFont().empty()) GTEST_SKIP() << "no General MIDI soundfont";
  const fs::path capture = fs::current_path() / "musicshot.raw";
  fs::remove(capture);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  menuscreen::Picture menu;
  ASSERT_TRUE(menu.Load(menuscreen::MenuPicture()));
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;

  bool menuSeen = false;
  std::uintmax_t atMenu = 0, panelOpen = 0, afterSlider = 0;
  const int code = menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    menuSeen = menuscreen::WaitForMenu(menu, done);
    if (!menuSeen || done) return;
    std::this_thread::sleep_for(1500ms);  // the intro's sound has gone
    atMenu = Written(capture);
    menuscreen::PushClick(kPrefsX, kPrefsY);
    std::this_thread::sleep_for(1000ms);
    menuscreen::PushClick(kSoundX, kSoundY);
    std::this_thread::sleep_for(1500ms);
    panelOpen = Written(capture);
    menuscreen::PushClick(kMusicBarX, kMusicBarY);
    std::this_thread::sleep_for(5000ms);
    afterSlider = Written(capture);
  });
  os::Stop();
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(menuSeen) << "the menu's picture never showed";

  std::ifstream in(capture, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> all(bytes.size() / 2);
  std::memcpy(all.data(), bytes.data(), all.size() * 2);
  ASSERT_GT(panelOpen, atMenu + kBytesPerSecond) << "the device wrote nothing while the menu showed";
  ASSERT_GT(afterSlider, panelOpen + 3 * kBytesPerSecond) << "the device wrote nothing after the slider";

  // The menu and the panel: loaded music, none playing.
  for (double rms : HalfSecondRms(all, atMenu, panelOpen)) EXPECT_LT(rms, 10.0);
  // From a second after the click on: the piece plays on and on.
  const std::vector<double> after = HalfSecondRms(all, panelOpen + kBytesPerSecond, afterSlider);
  int sounding = 0;
  for (double rms : after) sounding += rms > 25.0;
  EXPECT_GE(sounding, static_cast<int>(after.size()) / 2) << "the slider's new level played no music";
}

}  // namespace
