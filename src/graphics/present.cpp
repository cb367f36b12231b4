// The frame present: it waits for the frame's earliest moment, shows the
// picture with the pointer in it, uploads a changed palette, takes the new
// drawing address and holds the frame for the game clock's base step.
#include <utility>

#include "general/gameclock.h"
#include "general/winerror.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "platform/os.h"

#define WRAPPER_PATH "C:graphics\\wrapper"

namespace {

PresentHooks hooks;

std::uint64_t SteadyMillis() { return os::GetTickCount64(); }

// One millisecond given up per poll: a real sleep with a timer thread, and
// on a manual clock the step that lets the wait end.
void YieldProcessor() { os::Sleep(1); }

void Poll(ScreenRecord& s) {
  if (s.movie != nullptr && hooks.movieWait != nullptr) hooks.movieWait(s, s.movie);
  if (hooks.updatePointerFromDevices != nullptr) hooks.updatePointerFromDevices(0);
  (hooks.idle != nullptr ? hooks.idle : YieldProcessor)();
}

// Waits while the elapsed hundredths are below `until`. The timer is taken
// for dead when the game clock has stood still for TIMER_DEAD_MILLIS of real
// time, however fast the polls come.
void WaitFor(ScreenRecord& s, std::uint32_t until) {
  std::uint64_t (*wall)() = hooks.wallMillis != nullptr ? hooks.wallMillis : SteadyMillis;
  std::uint32_t seen = Clock.now.load(std::memory_order_relaxed);
  std::uint64_t since = wall();
  while ((ElapsedHundredths(Clock) & 0xFFFF) < until) {
    const std::uint32_t now = Clock.now.load(std::memory_order_relaxed);
    if (now != seen) {
      seen = now;
      since = wall();
    } else if (wall() - since >= TIMER_DEAD_MILLIS) {
      FATAL_MSG(WRAPPER_PATH, "Timer interrupts have died!");
    }
    Poll(s);
  }
}

}  // namespace

void SetPresentHooks(const PresentHooks& h) { hooks = h; }
const PresentHooks& CurrentPresentHooks() { return hooks; }

void PresentFrame(ScreenRecord& s) {
  std::uint8_t* old = s.origin;
  const std::uint16_t image = s.currentPointerImage;
  const std::uint8_t* codes = hooks.pointerImageData != nullptr ? hooks.pointerImageData(s, image) : nullptr;
  const bool pointer = codes != nullptr && hooks.placePointer != nullptr && hooks.drawPointer != nullptr;

  WaitFor(s, 2);

  // With flip buffering the two buffers alternate, and so do the pointer's
  // saved backgrounds: record 1 then holds what lies under the pointer drawn
  // into the buffer that comes back to be drawn on.
  const bool flip = s.bufferingMode == BufferFlip;
  if (flip) std::swap(s.pointerSaves[0].current, s.pointerSaves[1].current);
  if (pointer) {
    std::int32_t x = 0, y = 0;
    if (hooks.pointerPosition != nullptr) hooks.pointerPosition(&x, &y);
    hooks.placePointer(s, 0, image, x, y);
    hooks.drawPointer(s, codes, 0);
  }
  Hardware().present(s);
  if (s.paletteChanged != 0) Hardware().uploadPalette(s);
  RebaseWindows(s, old, s.origin);
  s.paletteChanged = 0;
  LockFrameSurface(s, true, 0, 0);
  UnlockFrameSurface(s, 0, 0);
  if (pointer && hooks.restorePointer != nullptr) hooks.restorePointer(s, flip ? 1 : 0);

  Clock.lastPresentTime = static_cast<std::uint16_t>(ElapsedHundredths(Clock));
  WaitFor(s, Clock.baseStepLength);
}
