// The six slots of the VESA/VGA hardware module: mode set-up with two or
// three display pages in one linear frame buffer, the present, the palette
// upload and the two calls on the page on display.
#include "hardvesa/vesapub.h"

#include "platform/doshost.h"

namespace vesa {

namespace {

// Real-mode interrupt 0x10 through the DPMI host, with the register image
// here and the real-mode stack at the top of the work area. The host's own
// success flag says nothing about the BIOS and is not looked at.
dos::RealModeRegs Vesa(const ScreenRecord& s, std::uint16_t ax, std::uint16_t bx, std::uint16_t cx = 0,
                       std::uint16_t dx = 0) {
  dos::RealModeRegs r{};
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  const std::uint16_t segment = static_cast<std::uint16_t>(s.deviceWorkBuffer >> 4);
  r.ss = r.es = r.ds = r.fs = r.gs = segment;
  r.sp = DEVICE_WORK_BUFFER_SIZE;
  dos::SimulateRealModeInterrupt(0x10, 0, 0, r);
  return r;
}

void WaitRetrace() {
  while ((dos::inp(dos::VGA_INPUT_STATUS) & 0x08) == 0) {
  }
}

std::uint8_t ReadCrtc(std::uint8_t index) {
  dos::outp(dos::VGA_CRTC_INDEX, index);
  return dos::inp(dos::VGA_CRTC_DATA);
}

std::uint32_t Ticks() { return dos::PeekLong(dos::BIOS_TICK_COUNT); }

// Ticks from `from` to `now`. The count goes back to 0 at midnight, so a
// smaller count means the day turned over in between.
std::uint32_t TicksSince(std::uint32_t from, std::uint32_t now) {
  if (now >= from) return now - from;
  return from < dos::TICKS_PER_DAY ? now + (dos::TICKS_PER_DAY - from) : now;
}

// How many display-start calls of one kind fit in the ticks after the next
// one begins: count starts at `count` and goes up by 8 a call. The wait ends
// once 4 or more ticks have passed, so a call spanning a tick or the midnight
// reset cannot hang it; the bounds only matter on a stopped timer, and lie
// far beyond the threshold's counts.
constexpr std::uint32_t kMaxPolls = 1u << 24;
constexpr std::uint32_t kMaxCalls = 1u << 16;

std::uint32_t CountStartCalls(const ScreenRecord& s, std::uint8_t bl, std::uint32_t count) {
  const std::uint32_t t = Ticks();
  for (std::uint32_t polls = 0; Ticks() == t && polls < kMaxPolls; ++polls) {
  }
  for (std::uint32_t calls = 0; TicksSince(t, Ticks()) < 4 && calls < kMaxCalls; ++calls) {
    count += 8;
    const std::uint16_t v = static_cast<std::uint16_t>(count & 0xFF);
    Vesa(s, 0x4F07, bl, v, v);
  }
  return count;
}

// Can the pages be shown by writing the CRTC start address high byte alone?
// Each step must find the BIOS's display start where the CRTC keeps it.
bool ProbeCrtc(const ScreenRecord& s, std::uint8_t* v) {
  const std::uint16_t line = s.page1Line, column = s.page1Column;
  Vesa(s, 0x4F07, 0x80, 0, 0);
  WaitRetrace();
  if (ReadCrtc(dos::CRTC_START_HIGH) != 0 || ReadCrtc(dos::CRTC_START_LOW) != 0) return false;
  Vesa(s, 0x4F07, 0x80, column, line);
  WaitRetrace();
  if (ReadCrtc(dos::CRTC_START_LOW) != 0) return false;
  const std::uint8_t high = ReadCrtc(dos::CRTC_START_HIGH);
  if (high == 0) return false;
  Vesa(s, 0x4F07, 0x80, static_cast<std::uint16_t>(2 * column), static_cast<std::uint16_t>(2 * line));
  WaitRetrace();
  if (ReadCrtc(dos::CRTC_START_LOW) != 0) return false;
  if (ReadCrtc(dos::CRTC_START_HIGH) != 2 * high) return false;  // so high is below 128
  dos::outpw(dos::VGA_CRTC_INDEX, dos::CRTC_START_LOW);
  dos::outpw(dos::VGA_CRTC_INDEX, static_cast<std::uint16_t>(high << 8 | dos::CRTC_START_HIGH));
  WaitRetrace();
  const dos::RealModeRegs r = Vesa(s, 0x4F07, 0x01);
  if (dos::Low16(r.edx) != line || dos::Low16(r.ecx) != column) return false;
  *v = high;
  return true;
}

// The page on display: the one drawn before the current one.
std::uint32_t ShownPage(const ScreenRecord& s) {
  if (s.currentPage == 0) return s.origin + static_cast<std::uint32_t>(s.bufferingMode - 1) * s.pageSize;
  return s.origin - s.pageSize;
}

}  // namespace

const char* HardpubIdentity() { return "TOVAKLIBC:hardware\\hardpubSep 25 1997"; }

void HwSetupScreen(ScreenRecord& s) {
  Vesa(s, 0x4F02, s.modeWord);

  // The wide scan line holds three pages side by side.
  const std::uint16_t callerPitch = s.pitch;
  s.pageSize = callerPitch;
  const std::uint16_t rounded = static_cast<std::uint16_t>((callerPitch + 63) & 0xFFC0);
  s.pitch = static_cast<std::uint16_t>(3 * rounded);
  if (s.bufferingMode == 3) {
    const dos::RealModeRegs r = Vesa(s, 0x4F06, 2, s.pitch);
    if (dos::Low16(r.eax) != 0x004F || dos::Low16(r.ecx) != s.pitch) s.bufferingMode = 2;
  }
  const bool threePages = s.bufferingMode == 3;
  if (!threePages) {
    s.bufferingMode = 2;
    s.pitch = static_cast<std::uint16_t>(s.width * s.bytesPerPixel);
    s.page1Line = s.height;
    s.page1Column = 0;
    s.modeWord = 0;
    s.pageSize = static_cast<std::uint32_t>(s.pitch) * s.height;
    Vesa(s, 0x4F06, 2, s.pitch);
  } else {
    // Each page starts on a 1024-byte boundary, so that the CRTC start
    // address of every page has a low byte of 0.
    s.pageSize = static_cast<std::uint32_t>(rounded) * 4;
    s.modeWord = 1;
    while (s.pageSize % 1024 != 0) s.pageSize += s.pitch;
    s.page1Column = static_cast<std::uint16_t>(static_cast<std::uint16_t>(s.pageSize) / s.bytesPerPixel);
    s.page1Line = 0;
  }

  // Which display-start call returns at once and which waits for the retrace.
  const std::uint32_t c1 = CountStartCalls(s, 0x00, 80);
  const std::uint32_t c2 = CountStartCalls(s, 0x80, 0);
  const bool fast1 = c1 > kStartCallThreshold, fast2 = c2 > kStartCallThreshold;
  bool probe = false;
  if (!threePages) {
    s.modeWord = !fast1 ? StartPlain : !fast2 ? StartInRetrace : StartThenWait;
  } else {
    s.modeWord = fast1 ? StartPlain : fast2 ? StartInRetrace : StartPlain;
    probe = !fast1 && !fast2;
    s.page1Line = static_cast<std::uint16_t>(s.page1Column / s.pitch);
    s.page1Column = static_cast<std::uint16_t>(s.page1Column % s.pitch);
  }
  std::uint8_t v = 0;
  if (probe && ProbeCrtc(s, &v)) {
    s.page1Line = 0;
    s.page1Column = static_cast<std::uint16_t>(v * 256);
  }

  Vesa(s, 0x4F07, 0, 0, 0);

  const std::uint32_t size = threePages ? static_cast<std::uint32_t>(s.pitch) * s.height + 2 * s.pageSize
                                        : 2 * (static_cast<std::uint32_t>(s.height) + 5) * s.pitch;
  std::uint16_t bx = static_cast<std::uint16_t>(s.frameBuffer >> 16);
  std::uint16_t cx = static_cast<std::uint16_t>(s.frameBuffer);
  dos::PhysicalAddressMapping(bx, cx, static_cast<std::uint16_t>(size >> 16), static_cast<std::uint16_t>(size));
  s.frameBuffer = static_cast<std::uint32_t>(bx) << 16 | cx;

  s.currentPage = 1;
  s.origin = s.frameBuffer + s.pageSize;
}

void HwPresent(ScreenRecord& s) {
  const std::uint16_t k = s.currentPage;
  s.origin += s.pageSize;
  s.currentPage = static_cast<std::uint16_t>(s.currentPage + 1);
  if (s.currentPage >= s.bufferingMode) {
    s.currentPage = 0;
    s.origin = s.frameBuffer;
  }
  if (s.page1Line == 0) {
    const std::uint16_t address = static_cast<std::uint16_t>(s.page1Column * k);
    dos::outpw(dos::VGA_CRTC_INDEX, static_cast<std::uint16_t>((address & 0xFF00) | dos::CRTC_START_HIGH));
    dos::outpw(dos::VGA_CRTC_INDEX, dos::CRTC_START_LOW);
  } else {
    Vesa(s, 0x4F07, static_cast<std::uint8_t>(s.modeWord), static_cast<std::uint16_t>(s.page1Column * k),
         static_cast<std::uint16_t>(s.page1Line * k));
    if (s.modeWord == StartThenWait) WaitRetrace();
  }
}

void HwUploadPalette(ScreenRecord& s) {
  if (s.palette == 0) return;
  WaitRetrace();
  dos::outp(dos::VGA_DAC_WRITE_INDEX, 0);
  for (std::uint32_t i = 0; i < 768; ++i)
    dos::outp(dos::VGA_DAC_DATA, static_cast<std::uint8_t>(dos::PeekByte(s.palette + i) >> 2));
}

std::uint32_t HwPlotPixel(ScreenRecord& s, std::uint16_t x, std::uint16_t y, std::uint32_t colour) {
  const std::uint32_t at =
      ShownPage(s) + static_cast<std::uint32_t>(y) * s.pitch + static_cast<std::uint32_t>(x) * s.bytesPerPixel;
  const std::uint8_t old = dos::PeekByte(at);
  dos::PokeByte(at, static_cast<std::uint8_t>(colour));
  return old;
}

bool HwCopyRect(ScreenRecord& s, std::uint32_t destination, std::int32_t width, std::int32_t rows) {
  std::uint32_t from = ShownPage(s) + (destination - s.origin);
  const std::int32_t words = width / 4;
  for (std::int32_t row = 0; row < rows; ++row) {
    for (std::int32_t i = 0; i < words; ++i) {
      const std::uint32_t off = static_cast<std::uint32_t>(i) * 4;
      dos::PokeLong(destination + off, dos::PeekLong(from + off));
    }
    destination += s.pitch;
    from += s.pitch;
  }
  return true;
}

void HwClearScreenPointer(ScreenRecord& s) {
  dos::FreePhysicalAddressMapping(static_cast<std::uint16_t>(s.frameBuffer >> 16),
                                  static_cast<std::uint16_t>(s.frameBuffer));
  s.origin = 0;
}

}  // namespace vesa
