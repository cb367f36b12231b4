#include "general/gameclock.h"

#include "general/maths.h"

GameClock Clock;

namespace {

// The count is a signed 15-bit value: bit 14 is its sign.
std::int32_t StepCount(std::uint16_t position) { return static_cast<std::int16_t>(position << 1) >> 1; }

std::uint16_t WithStepCount(std::uint16_t position, std::int32_t count) {
  return static_cast<std::uint16_t>((position & STEP_DUE) | (static_cast<std::uint32_t>(count) & STEP_COUNT_MASK));
}

}  // namespace

std::uint32_t ElapsedHundredths(const GameClock& clock) {
  return (clock.now.load(std::memory_order_relaxed) - clock.last) / 10;
}

std::uint32_t ElapsedMillis(const GameClock& clock) { return clock.now.load(std::memory_order_relaxed) - clock.last; }

bool ClockTryStep(GameClock& clock) {
  // The simulation poll never steps a paused game; saying so here keeps game
  // time still even for a caller that does not look.
  if (clock.paused) return false;
  const std::uint32_t gap = ElapsedMillis(clock);
  const std::int64_t h = gap / 10;
  std::int32_t p = StepCount(clock.stepPosition);
  if (h < p) return false;
  p = StepCount(WithStepCount(clock.stepPosition, p + static_cast<std::int32_t>(clock.stepLength)));
  clock.gameTime += clock.stepLength;
  clock.stepPosition = WithStepCount(h >= p ? STEP_DUE : 0, p);
  clock.stepGap = gap;
  return true;
}

std::int32_t ClockLag(const GameClock& clock) {
  if (clock.paused) return 0;
  const std::int64_t behind = StepCount(clock.stepPosition) - static_cast<std::int64_t>(clock.stepLength);
  return static_cast<std::int32_t>(std::int64_t{ElapsedMillis(clock)} - behind * 10);
}

bool ClockFrameStep(GameClock& clock) {
  ++clock.frameCount;
  const std::uint32_t now = clock.now.load(std::memory_order_relaxed);
  // Whole hundredths of the gap, and those hundredths back in ms, so that the
  // remainder stays for the next frame. 64-bit: the gap may be long.
  const std::uint64_t gap = now - clock.last;
  const std::uint32_t h = static_cast<std::uint32_t>((gap * 6553) >> 16);
  const std::uint32_t m = static_cast<std::uint32_t>((std::uint64_t{h} << 16) / 6553);
  const std::uint16_t gap16 = static_cast<std::uint16_t>(h > 0xFFFF ? 0xFFFF : h);

  if (clock.fixedStep) {
    clock.frameDelta = static_cast<std::uint16_t>(clock.stepLength);
    clock.missionTime += clock.frameDelta;
    if (clock.accumulator >= 0) {
      clock.frameGap = 0;
      clock.last += m;
      clock.accumulator = static_cast<std::int32_t>(clock.accumulator - std::int64_t{clock.pace} * h);
    }
    clock.accumulator += clock.frameDelta;
    clock.stepPosition = WithStepCount(clock.stepPosition, -1);  // a step is due at once
    if (h > 100) {
      clock.frameGap = gap16;
      clock.last = now;
      clock.accumulator = 0;
      return false;
    }
    if (clock.accumulator >= 0) {
      clock.frameGap = gap16;
      return false;
    }
    return true;
  }

  if (clock.paused) {
    clock.frameDelta = 0;
    clock.frameGap = gap16;
    clock.last += m;
    return false;
  }

  // A stall is not caught up: it counts as 20 or 11 hundredths and the clock
  // jumps to now.
  clock.last += m;
  clock.frameGap = gap16;
  if (h > 100) {
    clock.last = now;
    clock.frameDelta = 11;
    clock.stepPosition &= STEP_DUE;
  } else if (h > 20) {
    clock.last = now;
    clock.frameDelta = 20;
    clock.stepPosition = 0;
  } else {
    clock.frameDelta = static_cast<std::uint16_t>(h);
  }
  const std::int32_t p = StepCount(clock.stepPosition);
  if (p > 0) clock.stepPosition = WithStepCount(clock.stepPosition, p - clock.frameDelta);
  clock.missionTime += clock.frameDelta;
  return false;
}

void SetClockPaused(GameClock& clock, std::uint8_t value) {
  clock.fixedStep = 0;
  clock.accumulator = 0;
  clock.paused = value;
}

void SetClockFixedStep(GameClock& clock, std::uint8_t value) {
  clock.paused = 0;
  clock.accumulator = 0;
  clock.fixedStep = value;
}

void SunFromTimeOfDay(GameClock& clock, std::int32_t sunrise, std::int32_t sunset, std::int32_t sunHeight) {
  const std::int64_t t = clock.missionTime / 100;
  const std::int64_t day = std::int64_t{sunset} - sunrise;
  // Before sunrise the angle wraps below 0: the sun is under the horizon.
  clock.sunDayAngle = day == 0 ? 0x4000 : static_cast<std::uint16_t>((t - sunrise) * 32768 / day);
  std::int16_t s, c;
  Maths.SinCosFine(clock.sunDayAngle, s, c);
  clock.sunY = static_cast<std::int32_t>((std::int64_t{s} * 0x48000) >> 15);
  clock.sunX = static_cast<std::int32_t>((std::int64_t{c} * 0x48000) >> 15);
  clock.sunZ = -sunHeight;
  std::int32_t range;
  Maths.RangeHeadingPitch(clock.sunX, clock.sunY, clock.sunZ, range, clock.sunHeading, clock.sunPitch);
}

void ClockRestartSteps(GameClock& clock) {
  clock.last = clock.now.load(std::memory_order_relaxed);
  clock.accumulator = 0;
  clock.stepPosition = 0;
  clock.stepGap = 0;
  clock.frameDelta = 0;
  clock.frameGap = 0;
}

void ClockReset(GameClock& clock) {
  clock.last = 0;
  clock.now.store(0, std::memory_order_relaxed);
  clock.pace = 60;
  clock.accumulator = 0;
  clock.stepPosition = 0;
  clock.gameTime = 0;
  clock.stepLength = 3;
  clock.baseStepLength = 3;
  clock.paused = 0;
  clock.fixedStep = 0;
  clock.stepGap = 0;
  clock.frameDelta = 0;
  clock.frameGap = 0;
  clock.lastPresentTime = 0;
  clock.frameCount = 0;
  clock.sunHeading = 0x8000;
  clock.sunPitch = 0x2000;
  clock.sunDayAngle = 0;
  clock.sunX = 0;
  clock.sunY = 0;
  clock.sunZ = 0;
  clock.missionTime = 0;
}
