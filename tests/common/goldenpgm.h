// Golden pictures: 8-bit frames kept as binary PGM (one grey level per
// palette index), compared byte for byte. A mismatch writes NAME.actual.pgm
// into $SKYDUEL_GOLDEN_OUT, else the working directory (the build tree under
// ctest); SKYDUEL_REGENERATE_GOLDEN=1 writes the expectation anew instead.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace golden {

inline bool Regenerating() {
  const char* r = std::getenv("SKYDUEL_REGENERATE_GOLDEN");
  return r != nullptr && std::string(r) == "1";
}

inline std::string OutputPath(const std::string& name, const char* kind) {
  const char* dir = std::getenv("SKYDUEL_GOLDEN_OUT");
  return std::string(dir && *dir ? dir : ".") + "/" + name + "." + kind + ".pgm";
}

inline bool WritePgm(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(out);
}

inline bool ReadPgm(const std::string& path, int width, int height, std::vector<std::uint8_t>& pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P5" || w != width || h != height || max != 255) return false;
  in.get();
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size())));
}

// "" when the picture matches (or was regenerated); else what differs, with
// the actual picture written beside the build.
inline std::string Check(const std::string& goldenPath, const std::string& name, int width, int height,
                         const std::vector<std::uint8_t>& pixels) {
  if (Regenerating()) return WritePgm(goldenPath, width, height, pixels) ? "" : "cannot write " + goldenPath;
  std::vector<std::uint8_t> want;
  const bool read = ReadPgm(goldenPath, width, height, want);
  std::size_t differ = 0;
  if (read)
    for (std::size_t i = 0; i < want.size() && i < pixels.size(); ++i) differ += want[i] != pixels[i];
  if (read && differ == 0) return "";
  const std::string actual = OutputPath(name, "actual");
  WritePgm(actual, width, height, pixels);
  return (read ? std::to_string(differ) + " pixels differ from " : "no picture at ") + goldenPath + "; got " + actual;
}

}  // namespace golden
