// The 3-D frame's own data files: the input is the preload list (0xC909),
// whose listed files are opened in turn, and the day and night palettes
// (image map 172), from which the palette of a dawn, a dusk and a day is
// mixed into a small window's screen palette.
#include <cstdint>
#include <string>
#include <vector>

#include "3d/3dcode.h"
#include "geom3d/imagemap.h"
#include "3d/shapes.h"
#include "fuzz/fuzzdata.h"
#include "general/gamestate.h"
#include "graphics/wrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    std::vector<std::string> images(173, "UNUSED.IMP");
    images[0] = "DIR.DIR";
    images[172] = "DAYNIGHT.PAL";
    std::vector<std::string> lists(10, "UNUSED.LST");
    lists[0] = "DIR.DIR";
    lists[9] = "PRELOAD.LST";
    fuzz::PutDataSet({{0x97, "IMAGES", images}, {0xC9, "LISTS", lists}});
    return true;
  }();
  (void)once;
  fuzz::PutFile(fuzz::Game().data + "/IMAGES/DAYNIGHT.PAL", data, size);
  fuzz::PutFile(fuzz::Game().data + "/LISTS/PRELOAD.LST", data, size);

  static ScreenRecord screen;
  static WindowNode window;
  window.head = &screen;
  window.paletteSlot = &screen.palette;
  window.paletteChangedSlot = &screen.paletteChanged;
  MissionRec.Set32(MR_DAWN, 18000);
  MissionRec.Set32(MR_DUSK, 75600);
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    ShapeTableInit(Shapes());
    ImageMapCacheInit(ImageMaps());
    PreloadFiles();
  });
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    ImageMapCacheInit(ImageMaps());
    Scene.window = &window;
    for (std::uint32_t t : {18000u, 76000u, 43200u}) {
      ForcePaletteUpdate(Scene, 0);
      Scene.flashBits = 1;
      SetDayNightPalette(Scene, t * 100);
    }
  });
  Scene.window = nullptr;
  Scene.dayNightPalettes = nullptr;
  ShapeTableClose(Shapes());
  ImageMapCacheClose(ImageMaps());
  return 0;
}
