// The headless display backend: configurable drivers, a picture kept in
// memory, and counts of what the program did.
#include "platform/displayheadless.h"

#include <cstring>

#include "platform/headless.h"

namespace dd {

namespace {

// Presents each picture by copying it into one shared record, next to the drivers, the desktop and
// the counters, so a test can look at it after the caller's buffer has changed. Counters go up in
// the backend's methods and are read through the headless functions. Reset and SetDrivers detach
// the devices before they replace what the record holds, and that order should be kept.
struct HeadlessState {
  std::vector<internal::DriverInfo> drivers{internal::StandardPrimaryDriver(internal::kStandardVideoMemory)};
  internal::DesktopMode desktop{1024, 768, 32};
  headless::Presented last;
  int frames = 0;
  int refreshes = 0;
  int paletteSets = 0;
  int modeSets = 0;
};

HeadlessState state;

class HeadlessDisplay final : public internal::Backend {
 public:
  const char* Name() const override { return "headless"; }
  std::vector<internal::DriverInfo> Drivers() override { return state.drivers; }
  internal::DesktopMode Desktop() override { return state.desktop; }
  std::uint64_t NowMillis() override { return os::headless::Now(); }
  void ModeSet(os::HWND, const internal::ModeInfo*) override { ++state.modeSets; }
  void PaletteEntriesSet() override { ++state.paletteSets; }

  void Present(os::HWND, const internal::Picture& p, internal::PresentKind kind) override {
    if (kind == internal::PresentKind::Frame)
      ++state.frames;
    else
      ++state.refreshes;
    headless::Presented& out = state.last;
    out.width = p.width;
    out.height = p.height;
    out.bits = p.bits;
    // Bytes of visible pixels in one row, without padding: 640 pixels at 16 bits make 1280.
    const std::size_t row = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.bits / 8);
    out.pixels.resize(row * static_cast<std::size_t>(p.height));
    // Copied row by row because the source rows lie pitch bytes apart, while the kept picture is
    // packed with no gap between rows.
    for (int y = 0; y < p.height; ++y)
      std::memcpy(out.pixels.data() + row * static_cast<std::size_t>(y),
                  p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch, row);
    // Without a palette the kept one is zeroed, so that colours of an earlier picture do not
    // linger.
    if (p.palette != nullptr)
      std::memcpy(out.palette, p.palette, sizeof out.palette);
    else
      std::memset(out.palette, 0, sizeof out.palette);
  }
};

}  // namespace

namespace internal {
Backend* HeadlessDisplayBackend() {
  static HeadlessDisplay backend;
  return &backend;
}
}  // namespace internal

namespace headless {

void Reset() {
  internal::DetachDevices();
  state = HeadlessState{};
}

void SetDrivers(const std::vector<Driver>& drivers) {
  internal::DetachDevices();
  state.drivers = drivers;
}

void SetDesktop(DWORD width, DWORD height, DWORD bits) { state.desktop = {width, height, bits}; }

Driver StandardPrimary() { return internal::StandardPrimaryDriver(internal::kStandardVideoMemory); }

int FramePresents() { return state.frames; }
int Refreshes() { return state.refreshes; }
int PaletteSets() { return state.paletteSets; }
int ModeSets() { return state.modeSets; }
const Presented& LastPresented() { return state.last; }

std::uint32_t PresentedRGB(int x, int y) {
  const Presented& p = state.last;
  // A point outside the picture answers 0, which is also the value of black.
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
  // The index uses the width and not a pitch, which holds because Present packs the rows.
  const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x);
  if (p.bits == 8) {
    const PALETTEENTRY& e = p.palette[p.pixels[at]];
    return static_cast<std::uint32_t>(e.peRed << 16 | e.peGreen << 8 | e.peBlue);
  }
  const std::uint32_t v = static_cast<std::uint32_t>(p.pixels[at * 2] | p.pixels[at * 2 + 1] << 8);
  // The pixel's two bytes, low one first, hold 5 bits of red, 6 of green and 5 of blue.
  const std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  // Each channel is widened to 8 bits by repeating its top bits below, so full intensity stays
  // full: red 31 gives 248 | 7 = 255, and green 63 gives 252 | 3 = 255. A plain shift would stop
  // at 248 and 252.
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

}  // namespace headless
}  // namespace dd
