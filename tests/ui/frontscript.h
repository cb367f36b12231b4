// The pieces of a headless script that plays the front end as a player does,
// for the tests that go from the main menu through a career: places on the
// screen, keys, typing, and the grabs and files the run leaves behind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "headlessrun.h"
#include "iffgrab.h"

namespace frontscript {

namespace fs = std::filesystem;
using headlessrun::Click;
using headlessrun::Home;
using headlessrun::Key;
using headlessrun::Slurp;
using headlessrun::UserDir;

// Window pixels of the 640 x 480 mode are 1/40 of the logical units: the
// middle of a rectangle.
constexpr int Px(int at, int size) { return (at + size / 2) / 40; }

struct Spot {
  int x, y;
};
// A key by its virtual-key and scan codes.
struct Vk {
  int vk, scan;
};
// A box of the screen in pixels.
struct Box {
  int x, y, w, h;
};
inline constexpr Vk kShift{0x10, 0x2A}, kEsc{0x1B, 0x01}, kGrab{0x7B, 0x58};

// The game kinds' accept; on the new-game page (at 20640, 0) the name, the
// first description and start, and the tab area that takes the typing.
inline constexpr Spot kKindAccept{Px(21560, 3800), Px(8760, 3800)};
inline constexpr int kNewGamePage = 20640;
inline constexpr Spot kName{Px(kNewGamePage + 2920, 1520), Px(6440, 1440)};
inline constexpr Spot kFirstDescription{Px(kNewGamePage + 920, 1360), Px(7920, 1560)};
inline constexpr Spot kStart{Px(kNewGamePage + 400, 4000), Px(400, 3760)};
inline constexpr Spot kNameTab{Px(560, 16480), Px(5440, 11360)};
// The pages at 20680, 0: the report's continue, the save page's save, the
// save tab's pointer area beside its rows, the game menu's save-and-quit. A
// point on a movie.
inline constexpr int kPage = 20680;
inline constexpr Spot kReportContinue{Px(kPage + 3160, 1400), Px(8920, 1480)};
inline constexpr Spot kSavePageSave{kPage / 40 + 96, 206};
inline constexpr Spot kSaveTabAside{148 + 300, 169 + 100};
inline constexpr Spot kGameMenuQuit{kPage / 40 + 90, 172};
inline constexpr Spot kMovie{320, 240};

inline std::string Line(int pass, const std::string& what) { return std::to_string(pass) + ' ' + what + '\n'; }
inline std::string At(int pass, const Spot& s) { return Click(pass, s.x, s.y); }
inline std::string Hold(int pass, const Vk& k, bool down) {
  return Line(pass,
              std::string("key ") + (down ? "DOWN " : "UP ") + std::to_string(k.vk) + ' ' + std::to_string(k.scan));
}
inline std::string Press(int pass, const Vk& k) { return Key(pass, k.vk, k.scan); }
inline std::string Move(int pass, const Spot& s) {
  return Line(pass, "mouse MOVE " + std::to_string(s.x) + ' ' + std::to_string(s.y));
}
// Waits until the run's access log names `text`.
inline std::string WaitFor(int pass, const std::string& text) {
  return Line(pass, "waitfile " + Home() + "/access.log " + text);
}

// Text typed key by key from `pass` on, ten passes a key: letters (capitals
// with shift), the full stop and the blank. Returns the pass after it.
inline int Type(std::string& script, int pass, const char* text) {
  // The scan codes of the letters' keys, a to z.
  static constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                          0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (const char* c = text; *c != 0; ++c, pass += 10) {
    Vk k{0x20, 0x39};
    const bool capital = *c >= 'A' && *c <= 'Z';
    if (*c == '.')
      k = {0xBE, 0x34};
    else if (capital || (*c >= 'a' && *c <= 'z'))
      k = {(*c & ~0x20), kLetterScan[(*c & ~0x20) - 'A']};
    if (capital) script += Hold(pass - 2, kShift, true);
    script += Press(pass, k);
    if (capital) script += Hold(pass + 3, kShift, false);
  }
  return pass;
}

// A file of the front end's directory by its number: the directory's
// DIR.DIR names it in the slot of its low byte.
inline const fs::path kFront = fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / "FRONT";
inline std::string FrontFile(std::uint16_t file) {
  const std::string list = Slurp((kFront / "DIR.DIR").string());
  const std::size_t slot = 16u * (file & 0xFFu);
  if ((file >> 8) != 0x65 || list.size() < slot + 16 || list[slot] == 0) return {};
  const std::string name = list.substr(slot, 16);
  return name.substr(0, name.find('\0'));
}

inline std::vector<std::uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// The screen grabs the run wrote (F12), in the order they were taken.
inline std::vector<iffgrab::Grab> Grabs() {
  std::vector<fs::path> names;
  const fs::path dir = fs::path(UserDir()) / "GRABS";
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".LBM") names.push_back(e.path());
  std::sort(names.begin(), names.end());
  std::vector<iffgrab::Grab> grabs;
  for (const fs::path& n : names) {
    iffgrab::Grab g;
    if (g.Read(Bytes(n))) grabs.push_back(std::move(g));
  }
  return grabs;
}

}  // namespace frontscript
