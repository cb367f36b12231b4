// The landscape writer of the data kit: the eight block files of the two
// regions, the colour-map patterns of both display depths, the cloud images
// and the day and night palettes, from the sources in data/landscape/.
//
//   mkland <source directory> <manifest> <data set> [<stamp>]
//
// The manifest names every file it writes (as "external" lines) and its
// directory lists give their paths, so the names live in one place.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "landart.h"
#include "landgen.h"
#include "landsrc.h"
#include "manifest.h"
#include "writers.h"

namespace {

// Block files by stream direction 0 to 3, regions A and B.
constexpr std::uint16_t REGION_A_FILES[4] = {0x8C08, 0x8C05, 0x8C06, 0x8C07};
constexpr std::uint16_t REGION_B_FILES[4] = {0x8C04, 0x8C01, 0x8C02, 0x8C03};
constexpr std::uint16_t PATTERNS_8 = 0x9600, PATTERNS_HI = 0xA000;
constexpr std::uint16_t CLOUD_TEXTURE = 0x9709, CLOUD_HEIGHTS = 0x97AB, DAY_NIGHT = 0x97AC, CLOUD_TEXTURE_HI = 0x97AD;

int Fail(const std::string& text) {
  std::fprintf(stderr, "mkland: %s\n", text.c_str());
  return 1;
}

class Outputs {
 public:
  Outputs(const mkdata::Manifest& m, const mkdata::DirPaths& dirs, const std::string& out) {
    for (const mkdata::Entry& e : m.entries) {
      const int dir = e.file >> 8;
      if (e.writer != "external" || !dirs.known[dir]) continue;
      const std::string rel = dirs.path[dir].empty() ? e.name : dirs.path[dir] + "/" + e.name;
      paths_[e.file] = (std::filesystem::path(out) / rel).string();
    }
  }
  // The path of a file the manifest leaves to this writer, or "".
  std::string Path(std::uint16_t file) const {
    const auto it = paths_.find(file);
    return it == paths_.end() ? std::string() : it->second;
  }

 private:
  std::map<std::uint16_t, std::string> paths_;
};

bool Write(const Outputs& outs, std::uint16_t file, const std::vector<std::uint8_t>& bytes, std::string* why) {
  const std::string path = outs.Path(file);
  if (path.empty()) {
    char text[80];
    std::snprintf(text, sizeof text, "the manifest has no external line for %04X", file);
    *why = text;
    return false;
  }
  return mkdata::WriteFileAtomic(path, std::string(bytes.begin(), bytes.end()), why);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: mkland <source directory> <manifest> <data set> [<stamp>]\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  const std::string sources = argv[1];
  std::string why;

  mkland::ArtSource art;
  {
    std::ifstream in(sources + "/art.txt");
    if (!in) return Fail("cannot read " + sources + "/art.txt");
    if (!mkland::ReadArtSource(in, sources, art, &why)) return Fail(sources + "/art.txt: " + why);
  }
  mkland::LandSource land;
  {
    std::ifstream in(sources + "/land.txt");
    if (!in) return Fail("cannot read " + sources + "/land.txt");
    if (!mkland::ReadLandSource(in, land, &why)) return Fail(sources + "/land.txt: " + why);
  }
  mkdata::Manifest manifest;
  mkdata::DirPaths dirs;
  if (!mkdata::ReadManifest(argv[2], manifest, &why) || !mkdata::ResolveDirectories(manifest, dirs, &why))
    return Fail(why);
  const Outputs outs(manifest, dirs, argv[3]);

  // Patterns and image maps.
  std::vector<std::vector<std::uint8_t>> patterns;
  for (int n = mkland::FIRST_PATTERN; n <= mkland::LAST_PATTERN; n++) {
    patterns.push_back(mkland::PatternFile(art, n, false));
    if (!Write(outs, static_cast<std::uint16_t>(PATTERNS_8 + n), patterns.back(), &why) ||
        !Write(outs, static_cast<std::uint16_t>(PATTERNS_HI + n), mkland::PatternFile(art, n, true), &why))
      return Fail(why);
  }
  if (!Write(outs, CLOUD_TEXTURE, mkland::CloudTexture(art, false), &why) ||
      !Write(outs, CLOUD_TEXTURE_HI, mkland::CloudTexture(art, true), &why) ||
      !Write(outs, CLOUD_HEIGHTS, mkland::CloudHeights(art), &why) ||
      !Write(outs, DAY_NIGHT, mkland::DayNightPalettes(art), &why))
    return Fail(why);
  std::printf("mkland: patterns 3 to 23 of both depths and image maps 9, 171, 172, 173 written\n");
  std::fflush(stdout);

  const mkland::BlockCheck check = mkland::DecoderCheck(patterns);

  // Region A: one block everywhere, so one file serves all four orders.
  std::string uniform;
  if (!mkland::BuildUniformBlock(land, check, uniform, &why)) return Fail("region A: " + why);
  std::set<std::string> written;
  for (std::uint16_t f : REGION_A_FILES) {
    const std::string path = outs.Path(f);
    if (path.empty()) return Fail("the manifest has no external line for a block file of region A");
    if (written.insert(path).second && !mkland::WriteUniformFile(path, uniform, &why)) return Fail(why);
  }
  std::printf("mkland: region A: one block, %zu file(s)\n", written.size());
  std::fflush(stdout);

  // Region B, block by block.
  mkland::RegionBlocks blocks;
  const auto progress = [](int done, const mkland::RegionBlocks& b) {
    constexpr int total = mkland::REGION_BLOCKS * mkland::REGION_BLOCKS;
    if (done % (mkland::REGION_BLOCKS * 16) == 0 || done == total) {
      std::printf("mkland: region B: %5d/%d blocks, %d land-use maps encoded\n", done, total, b.colourParts);
      std::fflush(stdout);
    }
  };
  if (!mkland::BuildRegion(land, mkland::REGION_B, check, blocks, progress, &why)) return Fail("region B " + why);
  for (int d = 0; d < 4; d++) {
    const std::string path = outs.Path(REGION_B_FILES[d]);
    if (path.empty()) return Fail("the manifest has no external line for a block file of region B");
    if (!mkland::WriteRegionFile(path, blocks, d, &why)) return Fail(why);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("mkland: region B: %zu distinct blocks, %d land-use maps (%d simplified), largest %d bytes; %.1f s\n",
              blocks.distinct.size(), blocks.colourParts, blocks.simplified, blocks.largest, seconds);

  if (argc == 5 && !mkdata::WriteFileAtomic(argv[4], "", &why)) return Fail(why);
  return 0;
}
