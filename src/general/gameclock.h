// The game clock: turns the 1 ms timer into the mission time (hundredths,
// advanced once per UI frame) and the fixed simulation step that the
// simulation poll takes as often as real time allows; it also keeps the sun's
// direction for the time of day.
//
// The timer thread only ever adds 1 to `now`; every other field belongs to
// the window's thread.
#pragma once

#include <atomic>
#include <cstdint>

// Bits of the step position: a signed 15-bit count of hundredths relative to
// `last`, and a flag raised when, after a step, another one is already due.
inline constexpr std::uint16_t STEP_COUNT_MASK = 0x7FFF;
inline constexpr std::uint16_t STEP_DUE = 0x8000;

struct GameClock {
  std::uint32_t last = 0;              // ms up to which frames have been counted
  std::atomic<std::uint32_t> now = 0;  // ms, counted by the timer thread
  std::int32_t pace = 60;              // fixed step: taken off per elapsed hundredth
  std::int32_t accumulator = 0;        // fixed step: balance of real against stepped time
  std::uint16_t stepPosition = 0;
  std::uint32_t gameTime = 0;        // hundredths: the sum of the steps taken
  std::uint32_t stepLength = 3;      // hundredths per simulation step
  std::uint32_t baseStepLength = 3;  // the step length of normal play
  std::uint8_t paused = 0;
  std::uint8_t fixedStep = 0;
  std::uint32_t stepGap = 0;          // ms between last and now at the last step
  std::uint16_t frameDelta = 0;       // hundredths the last frame added to missionTime
  std::uint16_t frameGap = 0;         // hundredths between last and now at the last frame
  std::uint16_t lastPresentTime = 0;  // ElapsedHundredths at the last present
  std::uint32_t frameCount = 0;
  std::uint16_t sunHeading = 0x8000;
  std::uint16_t sunPitch = 0x2000;
  std::uint16_t sunDayAngle = 0;  // 0 at sunrise, 0x8000 at sunset
  std::int32_t sunX = 0;
  std::int32_t sunY = 0;
  std::int32_t sunZ = 0;
  std::uint32_t missionTime = 0;  // hundredths: what events, simulation and time-outs read
};

extern GameClock Clock;

// The timer callback's whole work.
inline void TimerAddMillisecond(GameClock& clock) { clock.now.fetch_add(1, std::memory_order_relaxed); }

std::uint32_t ElapsedHundredths(const GameClock& clock);
std::uint32_t ElapsedMillis(const GameClock& clock);

// Takes one simulation step when one is due; true when it did. None is due
// while paused.
bool ClockTryStep(GameClock& clock);
// Milliseconds by which real time runs ahead of the simulation's previous
// position; 0 while paused.
std::int32_t ClockLag(const GameClock& clock);
// The steps start afresh from now: a step is due at once, and no phase of
// the steps or frames before (a load's, the last flight's) is carried on.
void ClockRestartSteps(GameClock& clock);
// Once per UI frame, after the present. The result is unused by callers.
bool ClockFrameStep(GameClock& clock);

// Paused and fixed step exclude each other; setting either clears the other
// and the accumulator.
void SetClockPaused(GameClock& clock, std::uint8_t value);
void SetClockFixedStep(GameClock& clock, std::uint8_t value);

// Sun direction from the mission time of day, with the mission's sunrise and
// sunset (seconds since midnight) and its sun height value. A day of no
// length (sunset == sunrise) keeps the sun at its noon angle.
void SunFromTimeOfDay(GameClock& clock, std::int32_t sunrise, std::int32_t sunset, std::int32_t sunHeight);

// Back to the state of a fresh start (tests, and a new game).
void ClockReset(GameClock& clock);
