// Shape files: the input holds up to four shapes (parts split at "%%" lines),
// numbered 1 to 4. Shape 1 goes through the load pass, then through every
// walk of the animation code over the data the pass accepted: member lists,
// launcher lists, weapon stores and target points.
#include <cstdint>

#include "3d/animdata.h"
#include "geom3d/imagemap.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "fuzz/fuzzdata.h"
#include "fuzz/fuzzshape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    fuzz::PutDataSet({{0x6F, "SHAPES", {"DIR.DIR", "S1", "S2", "S3", "S4"}}, {0x97, "IMAGES", {"DIR.DIR"}}});
    return true;
  }();
  (void)once;
  fuzz::PutShapeParts(data, size);
  static AirItem item;
  fuzz::Refused([] {
    fuzz::LoadShapeOne(item);
    std::int32_t x = 0, y = 0, z = 0;
    for (int i = 0; i < 5; ++i) {
      FindWeaponLauncher(item, i, x, y, z);
      FindWeaponLauncher(item, i, x, y, z, 16);
      ContactPointPosition(item, i, x, y, z);
      NthTargetPoint(item, i, x, y, z);
      GetLauncherPos(1, i);
      std::uint16_t shape = 0;
      std::int32_t pos[3];
      MemberPosition(item, i, shape, pos);
    }
    AllMembersDestroyed(item);
    LauncherCount(1);
    MakeAircraftAnimData(item);
    ReplenishStores(item);
  });
  FreeAnimData(item.AnimData);
  item.AnimData = nullptr;
  ShapeTableClose(Shapes());
  ImageMapCacheClose(ImageMaps());
  return 0;
}
