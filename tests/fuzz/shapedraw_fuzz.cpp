// Shape programs drawn: the input holds up to four shapes (parts split at
// "%%" lines), numbered 1 to 4. Shape 1 goes through the load pass and is
// then drawn into a small 8-bit window, intact and destroyed, near and far,
// with a smoke trail, the inspection box and the translucency option.
#include <cstdint>
#include <vector>

#include "3d/3dcom.h"
#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "geom3d/imagemap.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "fuzz/fuzzdata.h"
#include "fuzz/fuzzshape.h"
#include "graphics/polygon.h"
#include "hardware/screenrec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every image map exists (one pixel each), so that what is drawn is the
  // shape's doing and not a missing texture's.
  static const bool once = [] {
    // Image map n is file 0x9700 + n: 1 to 255 in IMAGES, 257 to 511 in
    // IMAGES2 (whose slot 0, image 256, is its list).
    std::vector<std::string> images = {"DIR.DIR"}, keyed = {"DIR.DIR"};
    for (int n = 1; n <= 255; ++n) images.push_back("I" + std::to_string(n));
    for (int n = 257; n <= 511; ++n) keyed.push_back("I" + std::to_string(n));
    fuzz::PutDataSet(
        {{0x6F, "SHAPES", {"DIR.DIR", "S1", "S2", "S3", "S4"}}, {0x97, "IMAGES", images}, {0x98, "IMAGES2", keyed}});
    for (int n = 1; n <= 511; ++n)
      if (n != 256)
        fuzz::PutFile(fuzz::Game().data + (n < 256 ? "/IMAGES/I" : "/IMAGES2/I") + std::to_string(n),
                      std::string("\0\7", 2));
    return true;
  }();
  (void)once;
  fuzz::PutShapeParts(data, size);
  static std::vector<std::uint8_t> pixels(32 * 24);
  static WindowNode window;
  window.origin = pixels.data() + 12 * 32 + 16;
  window.bytesPerPixel = 1;
  window.pitch = 32;
  window.x = -16;
  window.width = 32;
  window.right = 15;
  window.y = -12;
  window.height = 24;
  window.bottom = 11;
  window.unitsX = window.unitsY = 40;
  static AirItem item;
  static ShapeScene scene;
  fuzz::Refused([] {
    fuzz::LoadShapeOne(item);
    SetPolyWindow(PolyObj, window);
    // No polygon left from the input before: one that a refusal cut off in
    // the middle of its clip is not there to be drawn again (in the game a
    // fatal error ends the program).
    SetPolyColour(PolyObj, 0);
    Trans3D.SetProjectionScale(window.width);
    Transform3D::MakeRotationMatrix(0, 0, 0, scene.view);
    scene.player = &item;
    // A trail for the trail opcode, when the shape's data has a slot.
    if (AnimDataBytes(item.AnimData) > AIR_TRAIL_SLOT) item.AnimData[AIR_TRAIL_SLOT] = 1;
    for (int i = 0; i < 5; ++i) PushTrailPoint(ShapeInterp, 1, item);
    for (int pass = 0; pass < 4; ++pass) {
      scene.sixteenBit = pass & 1;
      scene.inspection = pass == 1;
      scene.optionFlags = pass == 3 ? 0x8404 : 0;
      scene.hitBoxEnlargement = static_cast<std::uint8_t>(pass % 3);
      if (item.AnimData) item.AnimData[0] = pass >= 2 ? 0x18 : 0;
      ShapeNode node{0, 0, (pass >= 2 ? 4000 : 40) << 16, 0, pass >= 2 ? 500000 : 1000, &item, nullptr, 1};
      DrawShape(ShapeInterp, scene, window, node, scene.view);
    }
  });
  for (int s = 0; s < TRAIL_SLOTS; ++s) FreeTrailList(ShapeInterp, s);
  FreeAnimData(item.AnimData);
  item.AnimData = nullptr;
  SetPolyCulling(PolyObj, 1);
  ShapeTableClose(Shapes());
  ImageMapCacheClose(ImageMaps());
  return 0;
}
