// The landscape generator's sources: the input is a land source and an art
// source (split at a line "%%"). An accepted land source is drawn for the
// blocks round its origin; an accepted art source draws its first pattern.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzzdir.h"
#include "landart.h"
#include "landsrc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::SplitParts(data, size, 2);
  std::string why;
  mkland::LandSource land;
  std::istringstream landText(parts[0]);
  if (mkland::ReadLandSource(landText, land, &why)) {
    std::vector<std::uint8_t> ops;
    std::uint8_t heights[mkland::GRID * mkland::GRID];
    for (int b = 55; b <= 56; b++) {
      const mkland::BlockPlan plan = mkland::PlanBlock(land, mkland::REGION_B, b, b);
      mkland::BlockLandUse(plan, ops);
      mkland::BlockHeights(land, plan, heights);
      for (std::uint8_t h : heights)
        if (h == 0) std::abort();  // land never reads as no terrain
    }
  } else if (why.empty()) {
    std::abort();  // a refused source says why
  }
  if (parts.size() > 1) {
    mkland::ArtSource art;
    std::istringstream artText(parts[1]);
    why.clear();
    if (mkland::ReadArtSource(artText, SKYDUEL_SOURCE_DIR "/data/landscape", art, &why)) {
      const std::vector<std::uint8_t> p = mkland::PatternFile(art, 6, false);
      for (std::size_t i = 1; i < p.size(); i++)
        if (p[i] < 16 || p[i] == 0xFE) std::abort();
    } else if (why.empty()) {
      std::abort();
    }
  }
  return 0;
}
