// The forms layer drawing through the shell's hooks on the headless display:
// items filled, framed, highlighted by remap and restored, a sheet's
// background picture, and the grab key's grab read back as a picture.
#include <filesystem>
#include <memory>

#include "../files/filefixture.h"
#include "general/gameclock.h"
#include "shell/winmain.h"
#include "graphics/draw2d.h"
#include "graphics/grab.h"
#include "graphics/lbm.h"
#include "hardware/hardpub.h"
#include "input/keytests.h"
#include "platform/displayheadless.h"
#include "ui/forms/forms.h"

namespace {

constexpr FileNum kSky = 0x6620;  // 640 x 480, rows 0 to 299 in colours 208 to 222

class FormsDrawing : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
    dd::headless::Reset();
    ClockReset(Clock);
    SetPresentHooks({});
    HiColour.tag = -2;
    GrabCounter = 0;
    ResetFormsForTests();
    SetShellFormsHooks();
    screen = std::make_unique<ScreenRecord>();
    Screen = screen.get();
    InitDirectDraw(*screen);
    ASSERT_TRUE(InitScreenMode(*screen, GetSet{}));
    MakeWindow(window, *screen, {0, SCREEN_LOGICAL_WIDTH, 0, SCREEN_LOGICAL_HEIGHT}, 1);
    sheetStore = std::make_unique<Sheet>();
    sheet = sheetStore.get();
    sheet->window = &window;
    sheet->background = kSky;
  }
  void TearDown() override {
    sheetStore.reset();
    ResetFormsForTests();
    FreeWindow(window);
    if (screen != nullptr) screen->next = nullptr;
    screen.reset();
    Screen = nullptr;
    dd::headless::Reset();
    FilesTest::TearDown();
  }

  std::uint8_t At(int x, int y) const {
    return *OffsetPixel(window.origin, static_cast<std::intptr_t>(y) * window.pitch + x);
  }
  static const std::uint8_t* OffsetPixel(const std::uint8_t* p, std::intptr_t by) {
    return reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(by));
  }
  std::vector<std::uint8_t> Frame() const {
    std::vector<std::uint8_t> f;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) f.push_back(At(x, y));
    return f;
  }

  std::unique_ptr<ScreenRecord> screen;
  WindowNode window;
  // Made once the file system runs: the first sheet loads the shared key tables.
  std::unique_ptr<Sheet> sheetStore;
  Sheet* sheet = nullptr;
};

TEST_F(FormsDrawing, TheBackgroundComesThroughItsHookWithThePicturesColours) {
  DrawSheet(sheet);
  // The sky's rows run up its ramp from the top; its palette is the screen's.
  for (int y : {0, 150, 299})
    for (int x : {0, 320, 639}) {
      EXPECT_GE(At(x, y), 208) << x << "," << y;
      EXPECT_LE(At(x, y), 222) << x << "," << y;
    }
  EXPECT_GE(At(320, 400), 81);
  EXPECT_LE(At(320, 400), 88);
  ASSERT_NE(screen->palette, nullptr);
  EXPECT_NE(screen->paletteChanged, 0);
}

TEST_F(FormsDrawing, AnItemIsFilledFramedHighlightedByRemapAndRestored) {
  DrawSheet(sheet);
  const std::vector<std::uint8_t> picture = Frame();
  // Logical (4000, 4000, 2000, 2000) is pixels 100 to 149 at 40 units a pixel.
  SheetItem* item = AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE, new SheetItem(4000, 4000, 2000, 2000));
  SetItemDrawSelected(SetItemDraw(item, RestoreItemBackground), DrawItemPlain);

  CurrentFormsHooks().fillRect(window, item->x, item->y, item->width, item->height, 5);
  int filled = 0;
  for (int y = 95; y < 155; ++y)
    for (int x = 95; x < 155; ++x) filled += At(x, y) == 5;
  EXPECT_EQ(filled, 50 * 50);
  EXPECT_EQ(At(100, 100), 5);
  EXPECT_EQ(At(149, 149), 5);
  EXPECT_NE(At(150, 149), 5);

  DrawItemFrame(sheet, item, 9);
  EXPECT_EQ(At(100, 100), 9);
  EXPECT_EQ(At(149, 120), 9);
  EXPECT_EQ(At(120, 149), 9);
  EXPECT_EQ(At(120, 120), 5);

  // Highlighted: the background comes back, and the sky's ramp from the
  // remap base moves onto the ramp of colour 16.
  SetRemapBase(window, 208);
  SelectItem(sheet, item);
  DrawSheetItem(sheet, item);
  for (int y = 100; y < 150; ++y)
    for (int x = 100; x < 150; ++x)
      ASSERT_EQ(At(x, y), picture[static_cast<std::size_t>(y * 640 + x)] - 208 + 16) << x << "," << y;
  EXPECT_EQ(At(99, 120), picture[120 * 640 + 99]);
  EXPECT_EQ(At(150, 120), picture[120 * 640 + 150]);

  // Losing the focus draws it plain again: the picture as it was.
  DeselectItem(sheet, item);
  DrawSheetItem(sheet, item);
  EXPECT_EQ(Frame(), picture);
}

TEST_F(FormsDrawing, AnItemPartlyOutsideItsSheetRestoresOnlyWhatLiesInside) {
  DrawSheet(sheet);
  const std::vector<std::uint8_t> picture = Frame();
  WindowNode quarter;
  MakeWindow(quarter, *screen, {0, 12800, 0, 9600}, 1);  // the top-left quarter
  sheet->window = &quarter;
  ClearWindow(window, 3);
  SheetItem item(12000, 9000, 4000, 4000);  // pixels 300 to 399, 225 to 324
  RestoreItemBackground(sheet, &item);
  for (const auto& p : {std::pair{300, 225}, {319, 239}, {310, 230}})
    EXPECT_EQ(At(p.first, p.second), picture[static_cast<std::size_t>(p.second * 640 + p.first)]);
  EXPECT_EQ(At(320, 239), 3);  // outside the sheet's window: untouched
  EXPECT_EQ(At(319, 240), 3);
  EXPECT_EQ(At(299, 225), 3);
  FreeWindow(quarter);
  sheet->window = &window;
}

TEST_F(FormsDrawing, TheGrabKeyWritesAGrabThatReadsBackEqual) {
  DrawSheet(sheet);
  SetColour(window, 7);
  window.FillRect(4000, 4000, 2000, 2000);
  const std::vector<std::uint8_t> shown = Frame();
  // F12 is the grab key of the shared key-event table.
  Launch.root = Launch.current = sheet;
  SetEventMode(KeyTests);
  ASSERT_TRUE(PostInputEvent(KeyTests, UIKeyNoMouse{88, KEYSH_norm, KEYHIT}));
  DispatchInput();
  Launch.root = Launch.current = nullptr;
  ASSERT_TRUE(std::filesystem::is_regular_file(user_ + "/GRABS/GRAB00.LBM"));
  EXPECT_EQ(GrabCounter, 1);

  ClearWindow(window, 0);
  screen->pictureCache.lastFile = -1;
  LoadPicture(window, 0x3301);  // the grabs' first slot: GRAB00.LBM
  EXPECT_EQ(Frame(), shown);
}

TEST_F(FormsDrawing, StartUpSetsTheScreenPalette) {
  // Start-up makes its own screen record.
  FreeWindow(window);
  window.head = nullptr;
  screen->next = nullptr;
  screen.reset();
  Screen = nullptr;
  ResetShellForTests();
  GetSet gs;
  StartUp(gs);
  ASSERT_NE(Screen, nullptr);
  ASSERT_NE(Screen->palette, nullptr);
  // Colour 15 (the pointer's) is the light end of the grey ramp; 0 stays black.
  EXPECT_EQ(Screen->palette->rgb[15 * 3], 252);
  EXPECT_EQ(Screen->palette->rgb[0], 0);
  EXPECT_EQ(Screen->paletteChanged, 1);
  ShutDown(gs);
  EXPECT_EQ(Screen, nullptr);
}

}  // namespace
