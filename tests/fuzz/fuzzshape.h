// The shape targets' common start: a fresh file manager, shape table and
// image-map cache, shape 1 (the fuzzed input) and its members loaded, and an
// aircraft item on it with its animation data.
#pragma once

#include "3d/animdata.h"
#include "3d/imagemap.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "files/fileman.h"

namespace fuzz {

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
