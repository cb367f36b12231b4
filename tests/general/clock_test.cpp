#include "general/gameclock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// As the timer thread does it: one millisecond at a time.
void Tick(GameClock& clock, std::uint32_t ms) {
  for (std::uint32_t i = 0; i < ms; ++i) TimerAddMillisecond(clock);
}

std::int32_t StepCountOf(const GameClock& clock) { return static_cast<std::int16_t>(clock.stepPosition << 1) >> 1; }

TEST(GameClock, StartsWithItsDefaults) {
  GameClock clock;
  clock.missionTime = 99;
  clock.stepLength = 5;
  Tick(clock, 12);
  ClockReset(clock);
  EXPECT_EQ(clock.now.load(), 0u);
  EXPECT_EQ(clock.missionTime, 0u);
  EXPECT_EQ(clock.stepLength, 3u);
  EXPECT_EQ(clock.baseStepLength, 3u);
  EXPECT_EQ(clock.pace, 60);
  EXPECT_EQ(clock.sunHeading, 0x8000);
  EXPECT_EQ(clock.sunPitch, 0x2000);
}

TEST(GameClock, RealTimeFrameCountsWholeHundredthsAndCapsStalls) {
  // (ms × 6553) >> 16 rounds down, so 200 ms is 19 hundredths; what is not
  // counted stays for the next frame unless the frame was a stall.
  const struct {
    std::uint32_t ms;
    std::uint16_t delta;
    std::uint32_t kept;  // ms left between last and now
    std::uint16_t gap;
  } cases[] = {{0, 0, 0, 0},       {10, 0, 10, 0},     {11, 1, 1, 1},     {15, 1, 5, 1},
               {200, 19, 10, 19},  {210, 20, 10, 20},  {220, 20, 0, 21},  {500, 20, 0, 49},
               {1010, 20, 0, 100}, {1011, 11, 0, 101}, {3000, 11, 0, 299}};
  for (const auto& c : cases) {
    GameClock clock;
    clock.missionTime = 1000;
    Tick(clock, c.ms);
    EXPECT_FALSE(ClockFrameStep(clock));
    EXPECT_EQ(clock.frameDelta, c.delta) << c.ms << " ms";
    EXPECT_EQ(clock.missionTime, 1000u + c.delta) << c.ms << " ms";
    EXPECT_EQ(ElapsedMillis(clock), c.kept) << c.ms << " ms";
    EXPECT_EQ(clock.frameGap, c.gap) << c.ms << " ms";
    EXPECT_EQ(clock.frameCount, 1u);
  }
}

TEST(GameClock, LongGapsDoNotOverflow) {
  GameClock clock;
  clock.last = 5;
  clock.now = 5 + 4000000000u;  // about 46 days since the last frame
  ClockFrameStep(clock);
  EXPECT_EQ(clock.frameDelta, 11);
  EXPECT_EQ(clock.last, clock.now.load());
  EXPECT_EQ(clock.frameGap, 0xFFFF);
}

TEST(GameClock, StallsClearTheStepPosition) {
  // A stall of 21 to 100 hundredths clears the whole word; a longer one keeps
  // the "another step due" bit.
  const struct {
    std::uint32_t ms;
    std::uint16_t position;
  } cases[] = {{500, 0}, {3000, STEP_DUE}};
  for (const auto& c : cases) {
    GameClock clock;
    clock.stepPosition = STEP_DUE | 7;
    Tick(clock, c.ms);
    ClockFrameStep(clock);
    EXPECT_EQ(clock.stepPosition, c.position) << c.ms << " ms";
    EXPECT_EQ(clock.last, clock.now.load()) << c.ms << " ms";
  }
}

TEST(GameClock, StepsFollowRealTimeAndFlagWhenBehind) {
  GameClock clock;
  const struct {
    std::uint32_t ms;  // ticks before this try
    bool stepped;
    std::uint32_t gameTime;
    std::int32_t count;
    bool due;
  } tries[] = {
      {0, true, 3, 3, false},    // position 0 is due at once
      {0, false, 3, 3, false},   //
      {29, false, 3, 3, false},  // 2 hundredths: not yet
      {1, true, 6, 6, false},    // 3 hundredths
      {100, true, 9, 9, true},   // 13 hundredths: three steps behind
      {0, true, 12, 12, true},   //
      {0, true, 15, 15, false},  // caught up
      {0, false, 15, 15, false},
  };
  for (const auto& t : tries) {
    Tick(clock, t.ms);
    EXPECT_EQ(ClockTryStep(clock), t.stepped) << "game time " << t.gameTime;
    EXPECT_EQ(clock.gameTime, t.gameTime);
    EXPECT_EQ(StepCountOf(clock), t.count);
    EXPECT_EQ((clock.stepPosition & STEP_DUE) != 0, t.due) << "game time " << t.gameTime;
  }
  EXPECT_EQ(clock.stepGap, 130u);
  EXPECT_EQ(ClockLag(clock), 130 - (15 - 3) * 10);

  // The frame moves last on by 12 hundredths and the position with it.
  ClockFrameStep(clock);
  EXPECT_EQ(clock.frameDelta, 12);
  EXPECT_EQ(StepCountOf(clock), 3);
  EXPECT_FALSE(ClockTryStep(clock));
  EXPECT_EQ(ClockLag(clock), 10);
}

TEST(GameClock, AFrameAheadOfTheStepsLeavesThemDue) {
  // Steps run behind: the frame takes the position below zero, so the next
  // tries catch up at once.
  GameClock clock;
  clock.stepPosition = 2;
  Tick(clock, 80);
  ClockFrameStep(clock);
  EXPECT_EQ(StepCountOf(clock), 2 - 7);
  EXPECT_TRUE(ClockTryStep(clock));
  EXPECT_EQ(StepCountOf(clock), -2);
  EXPECT_TRUE(ClockTryStep(clock));
  EXPECT_EQ(StepCountOf(clock), 1);
  EXPECT_TRUE(ClockTryStep(clock));  // 1 hundredth past last: still due
  EXPECT_EQ(StepCountOf(clock), 4);
  EXPECT_FALSE(ClockTryStep(clock));
}

TEST(GameClock, PausedTimeStandsStill) {
  GameClock clock;
  clock.missionTime = 500;
  SetClockFixedStep(clock, 1);
  clock.accumulator = -40;
  SetClockPaused(clock, 1);
  EXPECT_EQ(clock.fixedStep, 0);
  EXPECT_EQ(clock.accumulator, 0);
  for (std::uint32_t ms : {15u, 500u, 3000u}) {
    Tick(clock, ms);
    EXPECT_EQ(ClockLag(clock), 0);
    EXPECT_FALSE(ClockTryStep(clock));
    ClockFrameStep(clock);
    EXPECT_EQ(clock.frameDelta, 0);
    EXPECT_EQ(clock.missionTime, 500u);
    EXPECT_EQ(clock.gameTime, 0u);
  }
  // Whole hundredths are consumed, the rest is kept.
  EXPECT_EQ(ElapsedMillis(clock), 5u);

  SetClockPaused(clock, 0);
  Tick(clock, 26);
  ClockFrameStep(clock);
  EXPECT_EQ(clock.missionTime, 503u);
  EXPECT_TRUE(ClockTryStep(clock));
}

TEST(GameClock, FixedStepAddsOneStepPerFrameAndPacesRealTime) {
  GameClock clock;
  SetClockPaused(clock, 1);
  SetClockFixedStep(clock, 1);
  EXPECT_EQ(clock.paused, 0);

  // One hundredth of real time is paid for by 20 frames of 3: pace 60.
  Tick(clock, 11);
  EXPECT_TRUE(ClockFrameStep(clock));
  EXPECT_EQ(clock.missionTime, 3u);
  EXPECT_EQ(clock.accumulator, -57);
  EXPECT_EQ(clock.last, 10u);
  EXPECT_EQ(StepCountOf(clock), -1);
  EXPECT_TRUE(ClockTryStep(clock));  // a step is due at once

  // While the balance is negative real time is not taken off.
  Tick(clock, 10);
  EXPECT_TRUE(ClockFrameStep(clock));
  EXPECT_EQ(clock.missionTime, 6u);
  EXPECT_EQ(clock.accumulator, -54);
  EXPECT_EQ(clock.last, 10u);

  // Paid back: the balance turns and the frame reports not behind.
  clock.accumulator = -3;
  EXPECT_FALSE(ClockFrameStep(clock));
  EXPECT_EQ(clock.accumulator, 0);
  EXPECT_EQ(clock.frameGap, 1);

  // A long gap jumps to now and starts the balance again.
  Tick(clock, 2000);
  EXPECT_FALSE(ClockFrameStep(clock));
  EXPECT_EQ(clock.last, clock.now.load());
  EXPECT_EQ(clock.accumulator, 0);
  EXPECT_EQ(clock.frameGap, 201);
  EXPECT_EQ(clock.missionTime, 12u);
}

TEST(GameClock, SunDayAngleRunsFromSunriseToSunset) {
  const std::int32_t six = 6 * 3600, eighteen = 18 * 3600;
  const struct {
    std::uint32_t seconds;  // time of day
    std::int32_t sunrise, sunset;
    std::uint16_t angle;
  } cases[] = {{12 * 3600, six, eighteen, 0x4000}, {six, six, eighteen, 0},           {eighteen, six, eighteen, 0x8000},
               {9 * 3600, six, eighteen, 0x2000},  {5 * 3600, six, eighteen, 0xF556},  // before sunrise: below 0
               {12 * 3600, six, six, 0x4000}};                                         // a day of no length
  for (const auto& c : cases) {
    GameClock clock;
    clock.missionTime = c.seconds * 100;
    SunFromTimeOfDay(clock, c.sunrise, c.sunset, 0);
    EXPECT_EQ(clock.sunDayAngle, c.angle) << c.seconds << " s";
  }
}

TEST(GameClock, SunDirectionFromTheDayAngle) {
  GameClock clock;
  clock.missionTime = 12 * 3600 * 100;
  SunFromTimeOfDay(clock, 6 * 3600, 18 * 3600, 1000);
  EXPECT_EQ(clock.sunY, 9 * 32767);
  EXPECT_EQ(clock.sunX, 0);
  EXPECT_EQ(clock.sunZ, -1000);
  EXPECT_EQ(clock.sunHeading, 0x8000);  // straight along -Z
  EXPECT_NEAR(clock.sunPitch, 0x4000, 42);

  clock.missionTime = 6 * 3600 * 100;
  SunFromTimeOfDay(clock, 6 * 3600, 18 * 3600, 0);
  EXPECT_EQ(clock.sunX, 9 * 32767);
  EXPECT_EQ(clock.sunY, 0);
  EXPECT_EQ(clock.sunHeading, 0x4000);
  EXPECT_EQ(clock.sunPitch, 0);
}

}  // namespace
