// The shape targets' common start: a fresh file manager, shape table and
// image-map cache, shape 1 (the fuzzed input) and its members loaded, and an
// aircraft item on it with its animation data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "3d/animdata.h"
#include "geom3d/imagemap.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "files/fileman.h"
#include "fuzz/fuzzdata.h"

namespace fuzz {

// The aircraft types' shapes lay out an aircraft's block; the rest are parts.
inline constexpr int SHAPES_DIRECTORY = 111;
inline constexpr int SHAPE_FILES = 255;

inline std::string PlainShapeBytes(int n) {
  const bool aircraft = n == 35 || n == 36 || (n >= 151 && n <= 169);
  std::string s(22, '\0');
  s += '\x0c';  // the program only returns
  s[0] = static_cast<char>(s.size());
  s[8] = static_cast<char>(aircraft ? 1 : 6);
  s[16] = 20;
  s[18] = 20;
  return s;
}

// Every shape file of the data set, each an empty program of its kind.
inline void PutPlainShapes() {
  static const bool done = [] {
    std::vector<std::string> names = {"DIR.DIR"};
    for (int n = 1; n <= SHAPE_FILES; ++n) {
      names.push_back("S" + std::to_string(n));
      PutFile(Game().data + "/SHAPES/S" + std::to_string(n), PlainShapeBytes(n));
    }
    PutDataSet({{SHAPES_DIRECTORY, "SHAPES", names}});
    return true;
  }();
  (void)done;
}

// The input's parts (split at "%%" lines) become shape files S1 to S4 of
// the data set; a shape without its part is no file at all.
inline void PutShapeParts(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = SplitParts(data, size, 4);
  for (int n = 1; n <= 4; ++n) {
    const std::string path = Game().data + "/SHAPES/S" + std::to_string(n);
    if (n <= static_cast<int>(parts.size())) {
      PutFile(path, parts[static_cast<std::size_t>(n - 1)]);
    } else {
      std::remove(path.c_str());
    }
  }
}

inline void LoadShapeOne(AirItem& item) {
  FILEMAN.FileManStart();
  ShapeTableInit(Shapes());
  ImageMapCacheInit(ImageMaps());
  LoadShape(Shapes(), 1);
  LoadWantedShapes(Shapes());
  item = AirItem{};
  ItemBaseInit(item);
  item.SetClassCode(ICC_AIR);
  item.shape = 1;
  NewAnimData(item, 3);
}

}  // namespace fuzz
