/*
 * Gives a preference sheet its own window inside a parent's, and paints button states and text for
 * such sheets.
 */
#include "ui/prefs/prefs.h"

#include "graphics/wrapper.h"

PrefsSheet::PrefsSheet(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint16_t picture) {
  background = picture;
  if (parent != nullptr) {
    // Values go across first, then down: 25600 x 19200 at (0, 0) passes {0, 25600, 0, 19200}.
    MakeCornerWindow(ownWindow, *parent, LogicalRect{position.x, size.x, position.y, size.y});
    hasOwnWindow = true;
    window = &ownWindow;
  } else {
    window = nullptr;
  }
}

PrefsSheet::~PrefsSheet() {
  if (hasOwnWindow) FreeWindow(ownWindow);
  // The base destructor runs next, so it must not find a pointer to the freed window.
  window = nullptr;
}

void DrawPictureButton(Sheet* sheet, SheetItem* item) {
  // A sheet without a child is never greyed, even when it is not the current one.
  if (Launch.current == sheet || sheet->child == nullptr)
    RestoreItemBackground(sheet, item);
  else
    FillItem(sheet, item, 48);
}

void DrawPictureButtonSelected(Sheet* sheet, SheetItem* item) { FillItem(sheet, item, 16); }

void PrintInBox(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
                UITextRef text, FileNum font, std::uint8_t colour) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (sheet->window == nullptr || hooks.printText == nullptr) return;
  hooks.printText(*sheet->window, x, y, w, h, flags, text, font, colour);
}
