// The VESA/VGA build of the hardware library module, for the DOS
// protected-mode machine of the doshost service. It offers the same six jump
// slots between the same marker texts as the program's own build, on this
// build's screen record: one linear frame buffer holding two or three display
// pages, shown through the VESA display start or the CRTC start address.
//
// Addresses are the machine's 32-bit linear addresses, kept as 32-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesa {

// The fields of the screen record that this build reads and writes; in place
// of the window-system fields, the VESA mode word, the frame buffer, the page
// size and the display start of page 1.
#pragma pack(push, 1)
struct ScreenRecord {
  std::uint32_t origin;  // pixel address: first pixel of the page being drawn
  std::uint16_t bytesPerPixel;
  std::uint16_t pitch;             // bytes from one scan line to the next
  std::uint16_t width, height;     // pixels
  std::uint16_t bufferingMode;     // number of display pages, 2 or 3
  std::uint16_t currentPage;       // the page being drawn
  std::uint32_t deviceWorkBuffer;  // 5120 bytes below 1 MB on a 16-byte boundary
  std::uint32_t palette;           // 256 RGB triples of 8 bits; 0: none
  // Before set-up the VESA mode number; after it the display-start method:
  // 0, 0x80 or 0x100 (see HwPresent).
  std::uint16_t modeWord;
  std::uint32_t frameBuffer;  // physical before set-up, mapped linear after it
  std::uint32_t pageSize;
  std::uint16_t page1Line;    // 0: pages are shown through the CRTC directly
  std::uint16_t page1Column;  // with line 0, page 1's CRTC start address
};
#pragma pack(pop)
static_assert(sizeof(ScreenRecord) == 38);
static_assert(offsetof(ScreenRecord, modeWord) == 24);
static_assert(offsetof(ScreenRecord, frameBuffer) == 26);
static_assert(offsetof(ScreenRecord, page1Column) == 36);

inline constexpr std::uint16_t DEVICE_WORK_BUFFER_SIZE = 5120;

// Display-start methods (the mode word after set-up).
inline constexpr std::uint16_t StartPlain = 0;         // set display start
inline constexpr std::uint16_t StartInRetrace = 0x80;  // set display start in retrace
inline constexpr std::uint16_t StartThenWait = 0x100;  // set display start, then wait for retrace

// The counts of the display-start timing above or below which a call is taken
// as returning at once or as waiting for the retrace.
inline constexpr std::uint32_t kStartCallThreshold = 500;

// "TOVAKLIB", the module's source path and its build date.
const char* HardpubIdentity();

// The six slots.
void HwClearScreenPointer(ScreenRecord& s);
void HwSetupScreen(ScreenRecord& s);
void HwPresent(ScreenRecord& s);
void HwUploadPalette(ScreenRecord& s);
std::uint32_t HwPlotPixel(ScreenRecord& s, std::uint16_t x, std::uint16_t y, std::uint32_t colour);
bool HwCopyRect(ScreenRecord& s, std::uint32_t destination, std::int32_t width, std::int32_t rows);

// The module's code block: the head marker (a zero byte, a return and two
// filler bytes after it), the six slot entries, the real-code marker 60
// bytes after slot 0's entry, the slot bodies and the exit marker. Each entry
// is a jump to its body in 8 bytes; slot 4's takes 20, for it first takes the
// low 16 bits of its x and y arguments.
inline constexpr std::size_t kSlotCount = 6;
inline constexpr std::size_t kHeadOffset = 0;
inline constexpr std::size_t kSlot0Offset = 20;
inline constexpr std::size_t kRealOffset = kSlot0Offset + 60;
const std::uint8_t* CodeBlock();
std::size_t CodeBlockSize();
// Offset of slot n's entry in the block.
std::size_t SlotEntryOffset(std::size_t n);

// Runs slot n of a block as its entry leads: the entry's argument steps, then
// its jump to the body. Arguments after the record are 32-bit; the result is
// the body's, zero-extended (true is 1). Returns false, running nothing, when
// the entry or the body it leads to is not well formed.
bool CallSlot(const std::uint8_t* block, std::size_t size, std::size_t n, ScreenRecord& s, const std::uint32_t args[3],
              std::uint32_t* result);

// The slots through this module's block, as a binder would call them.
struct SlotTable {
  void (*clearScreenPointer)(ScreenRecord& s);
  void (*setupScreen)(ScreenRecord& s);
  void (*present)(ScreenRecord& s);
  void (*uploadPalette)(ScreenRecord& s);
  std::uint32_t (*plotPixel)(ScreenRecord& s, std::uint32_t x, std::uint32_t y, std::uint32_t colour);
  bool (*copyRect)(ScreenRecord& s, std::uint32_t destination, std::int32_t width, std::int32_t rows);
};
const SlotTable& Slots();

}  // namespace vesa
