// The screen record's construction and tear-down.
#include "hardware/screenrec.h"

#include <new>

#include "hardware/ddrwinit.h"

// Builds and tears down the one display record. The slot pointers are aimed at fields of the
// record itself, so it must stay at one address, and windows that share the slots depend on its
// lifetime.
ScreenRecord* Screen = nullptr;

void PointerSaveInit(PointerSave& save) {
  save = PointerSave{};
  save.current = &save;
}

void ScreenRecordInit(ScreenRecord& s) {
  s.head = &s;
  s.next = nullptr;
  s.fontSlot = &s.currentFont;
  s.imageSetSlot = &s.pointerFile;
  s.rampTableSlot = s.rampTable;
  s.paletteChangedSlot = &s.paletteChanged;
  s.paletteSlot = &s.palette;
  for (PointerSave& save : s.pointerSaves) PointerSaveInit(save);
  s.deviceWorkBuffer = new (std::nothrow) std::uint8_t[DEVICE_WORK_BUFFER_SIZE]();
  s.origin = nullptr;
  s.movie = nullptr;
  s.currentFont = nullptr;
  s.pointerFile = nullptr;
  s.palette = nullptr;
  s.currentPointerImage = 1;
  s.pictureCache.lastFile = -1;
}

ScreenRecord::ScreenRecord() { ScreenRecordInit(*this); }

ScreenRecord::~ScreenRecord() {
  // The display is closed first, while the record's buffers still exist.
  CloseDirectDraw(*this);
  delete[] deviceWorkBuffer;
  delete palette;
  delete[] frameMemory;
}
