#include "graphics/grab.h"

#include <cstdio>
#include <cstring>

#include "files/fileman.h"
#include "hardware/frameaddr.h"
#include "platform/osfile.h"

std::uint16_t GrabCounter = 0;

namespace {

void Put16be(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(static_cast<std::uint8_t>(x >> 8));
  v.push_back(static_cast<std::uint8_t>(x));
}
void Put32be(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16be(v, x >> 16);
  Put16be(v, x & 0xFFFF);
}
void Put16le(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void PutTag(std::vector<std::uint8_t>& v, const char* t) { v.insert(v.end(), t, t + 4); }

int NextNumber() {
  const int n = GrabCounter;
  GrabCounter = static_cast<std::uint16_t>(GrabCounter + 1 >= 100 ? 0 : GrabCounter + 1);
  return n;
}

// The real place of a game path and the system's reason for the failed
// call, for the notice; always false.
bool Failure(const std::string& gamePath, std::string* why) {
  if (why != nullptr) {
    const std::string reason = os::LastFileError();
    const std::string real = os::MapPath(gamePath.c_str());
    *why = (real.empty() ? gamePath : real) + ": " + reason;
  }
  return false;
}

// Written beside the target and renamed over it; false (with the reason)
// when the grab could not be written.
bool WriteWhole(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* why) {
  const std::string temp = name.substr(0, name.size() - 3) + "TMP";
  std::FILE* f = os::FileOpen(temp.c_str(), "wb");
  if (f == nullptr) return Failure(temp, why);
  const bool written = os::FileWrite(f, bytes.data(), bytes.size()) == bytes.size();
  const bool closed = os::FileClose(f);
  if (written && closed && os::RenameFile(temp.c_str(), name.c_str())) return true;
  Failure(name, why);
  os::DeleteFile(temp.c_str());
  return false;
}

// The grabs' directory lives in the user's data directory, which nothing
// fills in advance: on a fresh machine it and its name list are made here.
// False (with the reason) when there is no list and none can be made: the
// name of a grab cannot be known then.
bool EnsureGrabDirectory(std::string* why) {
  FILEMAN.builtInCounter++;  // the built-in list names slot 0 DIR.DIR without reading it
  const std::string list = FILEMAN.FileNameFromNumber(static_cast<FileNum>(GRAB_NAME_FILE & 0xFF00));
  FILEMAN.builtInCounter--;
  if (std::FILE* f = os::FileOpen(list.c_str(), "rb")) {
    os::FileClose(f);
    return true;
  }
  const std::size_t name = list.size() - std::strlen("DIR.DIR");
  if (list.size() < std::strlen("DIR.DIR") || name < 2) {
    if (why != nullptr) *why = list + ": not a directory list";
    return false;
  }
  const std::string dir = list.substr(0, name - 1);
  if (!os::MakeDirectory(dir.c_str())) return Failure(dir, why);
  std::vector<std::uint8_t> slots(32, 0);
  std::memcpy(slots.data(), "DIR.DIR", 7);
  std::memcpy(slots.data() + 16, "GRAB00.LBM", 10);
  return WriteWhole(list, slots, why);
}

// The next grab's file: its name taken (the counter advances even when the
// grab then cannot be written) and the bytes written.
bool WriteGrab(const char* extension, const std::vector<std::uint8_t>& bytes, std::string* why) {
  const std::string name = GrabName(NextNumber(), extension, why);
  return !name.empty() && WriteWhole(name, bytes, why);
}

}  // namespace

void PackByteRun1(const std::uint8_t* row, int w, std::vector<std::uint8_t>& out) {
  int i = 0;
  while (i < w) {
    if (i + 1 < w && row[i] == row[i + 1]) {
      int k = 1;
      while (i + k < w && k < 127 && row[i + k] == row[i]) ++k;
      out.push_back(static_cast<std::uint8_t>(257 - k));
      out.push_back(row[i]);
      i += k;
      continue;
    }
    int k = 1;
    while (k < 127 && i + k < w - 2 && !(row[i + k] == row[i + k - 1] && row[i + k] == row[i + k + 1])) ++k;
    out.push_back(static_cast<std::uint8_t>(k - 1));
    out.insert(out.end(), row + i, row + i + k);
    i += k;
  }
}

std::string GrabName(int number, const char* extension, std::string* why) {
  if (!EnsureGrabDirectory(why)) return {};
  const char* path = FILEMAN.FileNameFromNumber(GRAB_NAME_FILE);
  if (path == nullptr) {
    if (why != nullptr) *why = "the data set names no screen grab file";
    return {};
  }
  std::string name = path;
  const std::size_t zero = name.rfind('0');
  const std::size_t dot = name.rfind('.');
  // A name without the two digits or the extension is not a grab name.
  if (zero == std::string::npos || zero == 0 || dot == std::string::npos) {
    if (why != nullptr) *why = name + ": not a numbered grab name";
    return {};
  }
  name[zero] = static_cast<char>('0' + number % 10);
  name[zero - 1] = static_cast<char>('0' + number / 10 % 10);
  name.resize(dot + 1);
  name += extension;
  return name;
}

namespace {

// Row r of the window's rectangle.
const std::uint8_t* GrabRow(const WindowNode& w, int r) {
  return OffsetAddress(
      w.origin, static_cast<std::intptr_t>(w.y + r) * w.pitch + static_cast<std::intptr_t>(w.x) * w.bytesPerPixel);
}

}  // namespace

namespace {

bool NothingToGrab(std::string* why) {
  if (why != nullptr) *why = "no picture on the screen";
  return false;
}

}  // namespace

bool GrabScreenPBM(WindowNode& window, std::string* why) {
  // A palette picture cannot hold a 16-bit window's colours: it is grabbed as TGA.
  if (window.bytesPerPixel != 1) return GrabScreenTGA(window, why);
  const int w = window.width, h = window.height;
  if (window.origin == nullptr || w <= 0 || h <= 0) return NothingToGrab(why);
  std::vector<std::uint8_t> body;
  body.reserve(static_cast<std::size_t>(w) * h * 2);
  for (int r = 0; r < h; ++r) PackByteRun1(GrabRow(window, r), w, body);
  // Chunks are padded to an even length; the pad counts in the form's size,
  // never in the chunk's own.
  const std::size_t pad = body.size() & 1;
  std::vector<std::uint8_t> f;
  PutTag(f, "FORM");
  Put32be(f, static_cast<std::uint32_t>(816 + body.size() + pad));
  PutTag(f, "PBM ");
  PutTag(f, "BMHD");
  Put32be(f, 20);
  Put16be(f, w);
  Put16be(f, h);
  Put16be(f, 0);
  Put16be(f, 0);
  f.insert(f.end(), {8, 0, 1, 0});
  Put16be(f, 255);
  f.insert(f.end(), {1, 1});
  Put16be(f, w);
  Put16be(f, h);
  PutTag(f, "CMAP");
  Put32be(f, 768);
  const Palette* pal = window.paletteSlot != nullptr ? *window.paletteSlot : nullptr;
  if (pal != nullptr)
    f.insert(f.end(), pal->rgb, pal->rgb + 768);
  else
    f.resize(f.size() + 768, 0);
  PutTag(f, "BODY");
  Put32be(f, static_cast<std::uint32_t>(body.size()));
  f.insert(f.end(), body.begin(), body.end());
  if (pad != 0) f.push_back(0);
  return WriteGrab("LBM", f, why);
}

// Each pixel is read at the window's depth: 16-bit pixels as 5:6:5, 8-bit
// ones through the palette.
bool GrabScreenTGA(WindowNode& window, std::string* why) {
  const int w = window.width, h = window.height;
  const int bpp = window.bytesPerPixel;
  if (window.origin == nullptr || w <= 0 || h <= 0 || (bpp != 1 && bpp != 2)) return NothingToGrab(why);
  const Palette* pal = window.paletteSlot != nullptr ? *window.paletteSlot : nullptr;
  std::vector<std::uint8_t> f = {0, 0, 2, 0, 0, 0, 0, 0};
  Put16le(f, 0);
  Put16le(f, 0);
  Put16le(f, w);
  Put16le(f, h);
  f.push_back(24);
  f.push_back(0x20);
  f.reserve(f.size() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* line = GrabRow(window, r);
    for (int i = 0; i < w; ++i) {
      if (bpp == 1) {
        const std::uint8_t* c = pal != nullptr ? pal->rgb + 3 * line[i] : nullptr;
        f.push_back(c != nullptr ? c[2] : 0);
        f.push_back(c != nullptr ? c[1] : 0);
        f.push_back(c != nullptr ? c[0] : 0);
        continue;
      }
      std::uint16_t p;
      std::memcpy(&p, line + 2 * i, 2);
      f.push_back(static_cast<std::uint8_t>((p & 0x1F) << 3));
      f.push_back(static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2));
      f.push_back(static_cast<std::uint8_t>((p >> 11) << 3));
    }
  }
  return WriteGrab("TGA", f, why);
}
