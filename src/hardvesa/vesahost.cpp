/*
 * Builds the screen record that the set-up slot starts from, and puts the finished record into
 * words. The BIOS writes its mode information into a conventional-memory work block, from which
 * the fields are read back. The host must be running first, and the description only makes sense
 * after set-up, which rewrites the pitch, page count and modeWord.
 */
#include "hardvesa/vesahost.h"

#include "platform/doshost.h"

namespace vesa {

namespace {

constexpr std::uint16_t kLinearFrameBuffer = 0x4000;

// Memory comes in 16-byte paragraphs, rounded up: 768 bytes take 48. A real-mode segment times 16
// is the linear address.
bool DosBlock(std::uint32_t bytes, std::uint32_t* linear) {
  std::uint16_t segment = 0, selector = 0;
  if (!dos::AllocateDosMemory(static_cast<std::uint16_t>((bytes + 15) / 16), &segment, &selector)) return false;
  *linear = static_cast<std::uint32_t>(segment) << 4;
  return true;
}

}  // namespace

std::string DescribeSetup(const ScreenRecord& s) {
  static const char* const counts[] = {"no", "one", "two", "three", "four"};
  const unsigned pages = s.bufferingMode;
  std::string line =
      std::to_string(s.width) + " x " + std::to_string(s.height) + ", " + std::to_string(8u * s.bytesPerPixel) +
      " bits, " + (pages < 5 ? std::string(counts[pages]) : std::to_string(pages)) + (pages == 1 ? " page" : " pages") +
      ", pitch " + std::to_string(s.pitch) + " bytes, display start ";
  // HwPresent makes the same page1Line test first, because modeWord plays no part on the CRTC
  // path.
  line += s.page1Line == 0               ? "through the CRTC"
          : s.modeWord == StartInRetrace ? "set in retrace"
          : s.modeWord == StartThenWait  ? "set, then a retrace wait"
                                         : "set";
  return line;
}

bool PrepareScreenRecord(std::uint16_t mode, std::uint16_t pages, ScreenRecord* s) {
  *s = ScreenRecord{};
  if (!DosBlock(DEVICE_WORK_BUFFER_SIZE, &s->deviceWorkBuffer) || !DosBlock(768, &s->palette)) return false;
  // The mode information block goes to the bottom of the work area; the
  // real-mode stack is at its top.
  dos::RealModeRegs r{};
  r.eax = 0x4F01;
  r.ecx = mode;
  r.es = r.ds = r.fs = r.gs = r.ss = static_cast<std::uint16_t>(s->deviceWorkBuffer >> 4);
  r.edi = 0;
  r.sp = DEVICE_WORK_BUFFER_SIZE;
  dos::SimulateRealModeInterrupt(0x10, 0, 0, r);
  if (dos::Low16(r.eax) != 0x004F) return false;
  const std::uint32_t info = s->deviceWorkBuffer;
  s->pitch = dos::PeekWord(info + 0x10);
  s->width = dos::PeekWord(info + 0x12);
  s->height = dos::PeekWord(info + 0x14);
  // Rounds up to whole bytes: 15 bits take 2.
  s->bytesPerPixel = static_cast<std::uint16_t>((dos::PeekByte(info + 0x19) + 7) / 8);
  // Still a physical address; HwSetupScreen replaces it with the mapped one.
  s->frameBuffer = dos::PeekLong(info + 0x28);
  s->modeWord = static_cast<std::uint16_t>(mode | kLinearFrameBuffer);
  s->bufferingMode = pages;
  // Three equal bytes a colour: bytes 300 to 302 are all 100.
  for (std::uint32_t i = 0; i < 768; ++i) dos::PokeByte(s->palette + i, static_cast<std::uint8_t>(i / 3));
  return true;
}

}  // namespace vesa
