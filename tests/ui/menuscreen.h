// The main menu as the X server shows it, for the tests that run the whole
// program on the sdl backend at 1280 x 1024 with --scale integer: the menu
// picture decoded by the game's own reader, and the screen read back at the
// centre of each of the 640 x 480 mode's pixels.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "graphics/drawfixture.h"
#include "graphics/lbm.h"
#include "graphics/wrapper.h"
#include "platform/os.h"
#include "shell/winmain.h"
#include "xscreen.h"

namespace menuscreen {

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 640 x 480 picture decoded by the game's own reader, as RGB.
struct Picture {
  std::vector<std::uint32_t> rgb;
  bool Load(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> file = ReadFile(path);
    if (file.empty()) return false;
    MemoryWindow m(640, 480);
    ScreenRecord head;
    m.w.head = &head;
    head.pictureCache = {-1, 1000000, 0};
    LoadILBM(m.w, file.data(), static_cast<std::int32_t>(file.size()));
    rgb.resize(m.pixels.size());
    for (std::size_t i = 0; i < m.pixels.size(); ++i) {
      const std::uint8_t* c = &m.palette.rgb[3 * m.pixels[i]];
      rgb[i] = static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
    }
    return true;
  }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * 640 + x)]; }
};

// A file of a directory of the data set, found by its file number as the
// file manager finds it (the slot's name in the directory's DIR.DIR).
inline std::vector<std::uint8_t> DataFile(const char* directory, std::uint16_t file) {
  const std::filesystem::path dir = std::filesystem::path(SKYDUEL_SAMPLE_DATA_DIR) / directory;
  const std::vector<std::uint8_t> list = ReadFile(dir / "DIR.DIR");
  const std::size_t slot = 16u * (file & 0xFFu);
  if (list.size() < slot + 16 || list[slot] == 0) return {};
  std::string name(reinterpret_cast<const char*>(&list[slot]), 16);
  name.resize(name.find('\0') == std::string::npos ? 16 : name.find('\0'));
  return ReadFile(dir / name);
}

// A picture of the front end's directory by its file number, of any size,
// decoded by the game's own reader: palette indices and the picture's colours.
struct FrontPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> index;
  std::uint8_t rgb[768] = {};
  bool Load(std::uint16_t file) { return (file >> 8) == 0x65 && Load("FRONT", file); }
  // A picture of any directory of the data set, by its name there.
  bool Load(const char* directory, std::uint16_t file) {
    const std::vector<std::uint8_t> bytes = DataFile(directory, file);
    if (bytes.size() < 24) return false;
    width = bytes[20] << 8 | bytes[21];
    height = bytes[22] << 8 | bytes[23];
    MemoryWindow m(width, height);
    ScreenRecord head;
    m.w.head = &head;
    head.pictureCache = {-1, 1000000, 0};
    LoadILBM(m.w, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    index = m.pixels;
    std::copy(std::begin(m.palette.rgb), std::end(m.palette.rgb), rgb);
    return true;
  }
  std::uint32_t Colour(int i) const {
    return static_cast<std::uint32_t>(rgb[3 * i]) << 16 | static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 |
           rgb[3 * i + 2];
  }
  int IndexAt(int x, int y) const { return index[static_cast<std::size_t>(y * width + x)]; }
  std::uint32_t At(int x, int y) const { return Colour(IndexAt(x, y)); }
};

// The X server's screen: with --scale integer on 1280 x 1024 the 640 x 480
// picture is doubled and sits 32 rows down.
constexpr int kScale = 2, kLeft = 0, kTop = 32;

struct Screenshot {
  std::vector<std::uint32_t> rgb;  // mode pixels, read at each one's centre
  bool Take() {
    std::vector<std::uint32_t> window;
    if (!xscreen::Read(kLeft, kTop, 640 * kScale, 480 * kScale, &window)) return false;
    rgb.resize(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        rgb[static_cast<std::size_t>(y * 640 + x)] =
            window[static_cast<std::size_t>((y * kScale + 1) * 640 * kScale + x * kScale + 1)];
    return true;
  }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * 640 + x)]; }
};

// The menu's picture shows (sampled where no button lies).
inline bool ShowsMenu(const Screenshot& s, const Picture& menu) {
  return s.At(600, 20) == menu.At(600, 20) && s.At(20, 20) == menu.At(20, 20) && s.At(600, 460) == menu.At(600, 460);
}

// Events as SDL reports them for the program's window (thread-safe), each
// given 50 ms to be taken; window 0 stands for whichever has the focus.
inline void PushEvent(const SDL_Event& e) {
  SDL_Event copy = e;
  SDL_PushEvent(&copy);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
// A key pressed and let go.
// The 1024 x 768 mode at scale 1 in the middle of the 1280 x 1024 X screen.
struct WideShot {
  static constexpr int kLeft = 128, kTop = 128, kWidth = 1024, kHeight = 768;
  std::vector<std::uint32_t> rgb;
  bool Take() { return xscreen::Read(kLeft, kTop, kWidth, kHeight, &rgb); }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * kWidth + x)]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }
};
// Logical units to pixels of the 1024 x 768 mode.
constexpr int Wide(int units) { return units / 25; }

// The pointer moved to, and a click at, a pixel of the 1024 x 768 mode.
inline void PushWideMove(int x, int y) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = WideShot::kLeft + x;
  m.motion.y = WideShot::kTop + y;
  PushEvent(m);
}
inline void PushWideClick(int x, int y) {
  PushWideMove(x, y);
  for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
    SDL_Event b{};
    b.type = type;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = WideShot::kLeft + x;
    b.button.y = WideShot::kTop + y;
    PushEvent(b);
  }
}

// The 1024 x 768 screen once two reads a moment apart agree (at most 20
// tries), and a shot of it kept as a PPM file.
inline WideShot Settled() {
  WideShot s;
  for (int i = 0; i < 20; ++i) {
    WideShot again;
    if (s.Take() && (std::this_thread::sleep_for(std::chrono::milliseconds(200)), again.Take()) && again.rgb == s.rgb)
      break;
  }
  return s;
}
inline void SavePPM(const WideShot& s, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 " << WideShot::kWidth << " " << WideShot::kHeight << " 255\n";
  for (std::uint32_t c : s.rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

inline void PushKey(SDL_Scancode code, SDL_Keycode sym, Uint32 window = 0) {
  for (Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    PushEvent(e);
  }
}
// A key typed with the left shift held about it when `shifted`.
inline void PushTypedKey(SDL_Scancode code, SDL_Keycode sym, bool shifted) {
  auto shift = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    e.key.keysym.sym = SDLK_LSHIFT;
    PushEvent(e);
  };
  if (shifted) shift(SDL_KEYDOWN);
  PushKey(code, sym);
  if (shifted) shift(SDL_KEYUP);
}
// The pointer moved to a pixel of the 640 x 480 mode and the left button
// clicked there.
inline void PushClick(int modeX, int modeY, Uint32 window = 0) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.windowID = window;
  m.motion.x = kLeft + modeX * kScale;
  m.motion.y = kTop + modeY * kScale;
  PushEvent(m);
  for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
    SDL_Event b{};
    b.type = type;
    b.button.windowID = window;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = kLeft + modeX * kScale;
    b.button.y = kTop + modeY * kScale;
    PushEvent(b);
  }
}

// Clicks through the intro until the menu's picture shows (at most 60 s, and
// not once the game has ended); whether it did.
inline bool WaitForMenu(const Picture& menu, const std::atomic<bool>& done) {
  for (int i = 0; i < 300 && !done; ++i) {
    PushClick(20, 470);  // skips the intro; nothing on the menu
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Screenshot s;
    if (s.Take() && ShowsMenu(s, menu)) return true;
  }
  return false;
}

// The X screen is the one these tests are laid out for; else why not.
inline bool ScreenFits(std::string* why) {
  int width = 0, height = 0;
  if (std::getenv("DISPLAY") == nullptr || !xscreen::Size(&width, &height)) {
    *why = "no X display";
    return false;
  }
  if (width == 1280 && height == 1024) return true;
  *why = "the X screen is " + std::to_string(width) + "x" + std::to_string(height);
  return false;
}

inline std::filesystem::path MenuPicture() {
  return std::filesystem::path(SKYDUEL_SAMPLE_DATA_DIR) / "FRONT" / "MENU.LBM";
}

// The sdl backend started on the sample data set, scaled by whole
// multiples, and the shell as at load: WinMain may run.
inline bool StartGame(std::string* why) {
  os::Options options;
  options.dataDir = SKYDUEL_SAMPLE_DATA_DIR;
  options.scale = "integer";
  if (!os::Start(options, why)) return false;
  ResetShellForTests();
  return true;
}

// WinMain with a second thread as the player; once the player is done and
// the game has not ended, the window is closed, so that every run ends.
inline int PlayWinMain(const std::function<void(const std::atomic<bool>& done)>& player) {
  // Nothing a player thread pushed after an earlier run had ended (a click
  // on QUIT repeated until the game closed) reaches this run.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  std::atomic<bool> done{false};
  std::thread t([&] {
    player(done);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    while (!done) {
      SDL_PushEvent(&quit);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  const int code = WinMain("", os::SW_SHOWNORMAL);
  done = true;
  t.join();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  return code;
}

}  // namespace menuscreen
