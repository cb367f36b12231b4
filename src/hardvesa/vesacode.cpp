// The module's code block and the calls through it. The block keeps the
// marker layout that a binder checks (the bytes before slot 0's entry, the
// distance from it to the real-code marker); each slot entry is a jump to its
// body, and the calls below follow the entries as they stand in the block.
#include <array>

#include "hardvesa/vesapub.h"

namespace vesa {

namespace {

// The block's instructions.
constexpr std::uint8_t kRet = 0xC3;
constexpr std::uint8_t kFill = 0x90;
constexpr std::uint8_t kJump = 0xE9;                      // + 32-bit displacement from the end of the jump
constexpr std::uint8_t kExtend0 = 0x0F, kExtend1 = 0xB7;  // + argument number: keep its low 16 bits
constexpr std::uint8_t kBody = 0xCD;                      // + body number: the slot's work

constexpr std::size_t kEntrySizes[kSlotCount] = {8, 8, 8, 8, 20, 8};
constexpr char kHead[] = "TOVAKLIBHEADCODE";
constexpr char kReal[] = "TOVAKLIBREALCODE";
constexpr char kExit[] = "TOVAKLIBEXITOVER";
constexpr std::size_t kBodySize = 3;
constexpr std::size_t kBodiesOffset = kRealOffset + 16 + 2;
constexpr std::size_t kExitOffset = kBodiesOffset + kSlotCount * kBodySize;
constexpr std::size_t kBlockSize = kExitOffset + 17;

constexpr std::size_t EntryOffset(std::size_t n) {
  std::size_t at = kSlot0Offset;
  for (std::size_t i = 0; i < n; ++i) at += kEntrySizes[i];
  return at;
}
static_assert(EntryOffset(kSlotCount) == kRealOffset, "the entries fill the 60 bytes");

constexpr std::array<std::uint8_t, kBlockSize> BuildBlock() {
  std::array<std::uint8_t, kBlockSize> b{};
  for (std::size_t i = 0; i < 16; ++i) b[kHeadOffset + i] = static_cast<std::uint8_t>(kHead[i]);
  b[16] = 0;
  b[17] = kRet;
  b[18] = kFill;
  b[19] = kFill;
  for (std::size_t n = 0; n < kSlotCount; ++n) {
    std::size_t at = EntryOffset(n);
    if (n == 4) {  // x and y are 16-bit
      for (std::uint8_t arg = 0; arg < 2; ++arg) {
        b[at++] = kExtend0;
        b[at++] = kExtend1;
        b[at++] = arg;
        b[at++] = kFill;
        b[at++] = kFill;
        b[at++] = kFill;
      }
    }
    const std::size_t body = kBodiesOffset + n * kBodySize;
    const std::uint32_t displacement = static_cast<std::uint32_t>(body - (at + 5));
    b[at++] = kJump;
    for (int i = 0; i < 4; ++i) b[at++] = static_cast<std::uint8_t>(displacement >> (8 * i));
    while (at < EntryOffset(n + 1)) b[at++] = kFill;
  }
  for (std::size_t i = 0; i < 16; ++i) b[kRealOffset + i] = static_cast<std::uint8_t>(kReal[i]);
  b[kRealOffset + 16] = 0;
  b[kRealOffset + 17] = kRet;
  for (std::size_t n = 0; n < kSlotCount; ++n) {
    b[kBodiesOffset + n * kBodySize] = kBody;
    b[kBodiesOffset + n * kBodySize + 1] = static_cast<std::uint8_t>(n);
    b[kBodiesOffset + n * kBodySize + 2] = kRet;
  }
  for (std::size_t i = 0; i < 16; ++i) b[kExitOffset + i] = static_cast<std::uint8_t>(kExit[i]);
  b[kExitOffset + 16] = 0;
  return b;
}

constexpr std::array<std::uint8_t, kBlockSize> kBlock = BuildBlock();

std::uint32_t RunBody(std::uint8_t body, ScreenRecord& s, const std::uint32_t a[3]) {
  switch (body) {
    case 0:
      HwClearScreenPointer(s);
      return 0;
    case 1:
      HwSetupScreen(s);
      return 0;
    case 2:
      HwPresent(s);
      return 0;
    case 3:
      HwUploadPalette(s);
      return 0;
    case 4:
      return HwPlotPixel(s, static_cast<std::uint16_t>(a[0]), static_cast<std::uint16_t>(a[1]), a[2]);
    default:
      return HwCopyRect(s, a[0], static_cast<std::int32_t>(a[1]), static_cast<std::int32_t>(a[2])) ? 1 : 0;
  }
}

std::uint32_t Call(std::size_t n, ScreenRecord& s, std::uint32_t a0 = 0, std::uint32_t a1 = 0, std::uint32_t a2 = 0) {
  const std::uint32_t args[3] = {a0, a1, a2};
  std::uint32_t result = 0;
  CallSlot(kBlock.data(), kBlock.size(), n, s, args, &result);
  return result;
}

void ClearSlot(ScreenRecord& s) { Call(0, s); }
void SetupSlot(ScreenRecord& s) { Call(1, s); }
void PresentSlot(ScreenRecord& s) { Call(2, s); }
void PaletteSlot(ScreenRecord& s) { Call(3, s); }
std::uint32_t PlotSlot(ScreenRecord& s, std::uint32_t x, std::uint32_t y, std::uint32_t colour) {
  return Call(4, s, x, y, colour);
}
bool CopySlot(ScreenRecord& s, std::uint32_t destination, std::int32_t width, std::int32_t rows) {
  return Call(5, s, destination, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows)) != 0;
}

const SlotTable kSlots = {&ClearSlot, &SetupSlot, &PresentSlot, &PaletteSlot, &PlotSlot, &CopySlot};

}  // namespace

const std::uint8_t* CodeBlock() { return kBlock.data(); }
std::size_t CodeBlockSize() { return kBlock.size(); }
std::size_t SlotEntryOffset(std::size_t n) { return EntryOffset(n < kSlotCount ? n : kSlotCount); }
const SlotTable& Slots() { return kSlots; }

bool CallSlot(const std::uint8_t* block, std::size_t size, std::size_t n, ScreenRecord& s, const std::uint32_t args[3],
              std::uint32_t* result) {
  if (block == nullptr || n >= kSlotCount) return false;
  std::uint32_t a[3] = {args[0], args[1], args[2]};
  std::size_t pc = EntryOffset(n);
  // Every step moves on or ends, and a jump may be taken once per byte of
  // the block at most, so a bad block cannot keep this going.
  for (std::size_t steps = 0; steps <= size; ++steps) {
    if (pc >= size) return false;
    const std::uint8_t op = block[pc];
    if (op == kFill) {
      ++pc;
    } else if (op == kExtend0) {
      if (pc + 2 >= size || block[pc + 1] != kExtend1 || block[pc + 2] > 2) return false;
      a[block[pc + 2]] &= 0xFFFF;
      pc += 3;
    } else if (op == kJump) {
      if (pc + 5 > size) return false;
      std::uint32_t d = 0;
      for (int i = 0; i < 4; ++i) d |= static_cast<std::uint32_t>(block[pc + 1 + i]) << (8 * i);
      pc = pc + 5 + static_cast<std::size_t>(static_cast<std::int32_t>(d));
    } else if (op == kBody) {
      if (pc + 1 >= size || block[pc + 1] >= kSlotCount) return false;
      const std::uint32_t r = RunBody(block[pc + 1], s, a);
      if (result != nullptr) *result = r;
      return true;
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace vesa
