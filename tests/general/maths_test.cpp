/*
 * Checks the integer maths object Maths and its lookup tables against floating-point results and
 * hand-worked values. It covers 16-bit angles, distance estimates, decimal parsing, splitting
 * seconds since 1900 into dates, and a table-driven random generator. A full turn is 65536 units,
 * with 0 along +Z and 0x4000 along +X, so the angle tests take their expected values from
 * TrueAngle and measure errors across the wrap with AngleError. The calendar tests count days from
 * 1 January 1900, once by closed formula and once by stepping a date forward. The random tests
 * change the state held in the shared Maths object, so they run under a fixture that resets it
 * before and after.
 */
#include "general/maths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr std::int32_t I32MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t I32MAX = std::numeric_limits<std::int32_t>::max();

// The true angle of (x, z) from +Z toward +X, in 16-bit units.
double TrueAngle(double x, double z) {
  // With x passed first, atan2 measures from +Z rather than from +X. For (100, 0) it gives PI / 2,
  // which scales to 16384 = 0x4000; (-100, 0) gives -16384, and adding a full turn makes it 49152
  // = 0xC000.
  const double a = std::atan2(x, z) * 32768 / PI;
  return a < 0 ? a + 65536 : a;
}

// Distance between two 16-bit angles, across the wrap.
double AngleError(double got, double want) {
  // The two ways round the circle add up to 65536, so the shorter one is the error: 65535 against
  // 1 differs by 65534 directly but by only 2 across zero.
  double d = std::fabs(got - want);
  return d > 32768 ? 65536 - d : d;
}

TEST(MathsTables, SineAndArcTanFollowTheirRules) {
  // 1280 entries are a full turn of 1024 plus a quarter, so the cosine of an entry can be read 256
  // entries further on without wrapping. The cast drops the fraction toward zero, unlike the
  // arctangent entries below, which are rounded to nearest.
  for (int i = 0; i < 1280; ++i)
    ASSERT_EQ(SineTable[i], static_cast<std::int16_t>(32767 * std::sin(i * 2 * PI / 1024))) << "sine entry " << i;
  // The index is a ratio in 256ths, so entries 0 to 256 cover the slopes 0 to 1, an eighth of a
  // turn. Entry 1 is 40.74 units, rounded to 41.
  for (int i = 0; i <= 256; ++i)
    ASSERT_EQ(ArcTanTable[i], std::lround(std::atan(i / 256.0) * 32768 / PI)) << "arctangent entry " << i;
  // One entry past slope 1 repeats 8192, so reading the neighbour of entry 256 still gives an
  // eighth of a turn.
  EXPECT_EQ(ArcTanTable[257], 8192);
}

TEST(MathsTables, QuarterTableHitsItsValuesAndRises) {
  const struct {
    int i;
    std::int16_t value;
  } anchors[] = {{0, 0},      {1, 1},       {2, 3},       {3, 4},       {4, 6},      {5, 7},
                 {6, 9},      {7, 10},      {64, 105},    {128, 256},   {192, 622},  {240, 2745},
                 {250, 8258}, {252, 13766}, {253, 20650}, {254, 32767}, {255, 32767}};
  for (const auto& a : anchors) EXPECT_EQ(QuarterTable[a.i], a.value) << "entry " << a.i;
  // The strict rise is tested only up to entry 254, because entries 254 and 255 both hold the cap
  // of 32767.
  for (int i = 1; i < 255; ++i) EXPECT_LT(QuarterTable[i - 1], QuarterTable[i]) << "entry " << i;
}

TEST(MathsAngles, SinCosAtTheQuarters) {
  // A table step spans 64 units (65536 / 1024). 0x403F lies in step 256 just as 0x4000 does, so
  // both give the same pair.
  const struct {
    std::uint16_t angle;
    std::int16_t sine, cosine;
  } cases[] = {{0, 0, 32767},
               {0x4000, 32767, 0},
               {0x8000, 0, -32767},
               {0xC000, -32767, 0},
               {0x403F, 32767, 0}};  // no interpolation within a table step
  for (const auto& c : cases) {
    std::int16_t s, co;
    Maths.SinCos(c.angle, s, co);
    EXPECT_EQ(s, c.sine) << std::hex << c.angle;
    EXPECT_EQ(co, c.cosine) << std::hex << c.angle;
  }
}

TEST(MathsAngles, SinCosFineFollowsTheCurveBetweenSteps) {
  int worst = 0;
  for (int a = 0; a < 65536; ++a) {
    std::int16_t s, c, coarseS, coarseC;
    Maths.SinCosFine(static_cast<std::uint16_t>(a), s, c);
    // On a multiple of 64 the angle falls exactly on a table entry, so the fine version must agree
    // with SinCos to the last bit; between entries only closeness to the curve is required.
    if (a % 64 == 0) {
      Maths.SinCos(static_cast<std::uint16_t>(a), coarseS, coarseC);
      ASSERT_EQ(s, coarseS);
      ASSERT_EQ(c, coarseC);
    }
    const double r = a * 2 * PI / 65536;
    // Casting to int drops the fraction of the error, so the final bound of 4 admits any
    // difference below 5.
    const int es = static_cast<int>(std::fabs(s - 32767 * std::sin(r)));
    const int ec = static_cast<int>(std::fabs(c - 32767 * std::cos(r)));
    worst = std::max(worst, std::max(es, ec));
  }
  EXPECT_LE(worst, 4);
}

TEST(MathsAngles, ArcTan2CoarseOfTheAxesAndDiagonals) {
  // Both versions must be exact here, because these ratios fall on table entries. (0, 0) has no
  // direction and is defined as 0. (1, 256) reads arctangent entry 1, which is 41. The magnitude
  // of I32MIN does not fit a signed 32-bit value, so those rows fail if the code simply negates
  // its input.
  const struct {
    std::int32_t x, z;
    std::uint16_t angle;
  } cases[] = {{0, 100, 0},        {100, 0, 0x4000},    {0, -100, 0x8000},    {-100, 0, 0xC000},
               {100, 100, 0x2000}, {100, -100, 0x6000}, {-100, -100, 0xA000}, {-100, 100, 0xE000},
               {0, 0, 0},          {1, 256, 41},        {I32MIN, 0, 0xC000},  {0, I32MIN, 0x8000}};
  for (const auto& c : cases) {
    EXPECT_EQ(Maths.ArcTan2Coarse(c.x, c.z), c.angle) << c.x << "," << c.z;
    EXPECT_EQ(Maths.ArcTan2(c.x, c.z), c.angle) << c.x << "," << c.z;
  }
}

TEST(MathsAngles, ArcTan2IsCloseAndCoarseWithinATableStep) {
  // Scaling this by 256 gives 2^33, more than 32 bits hold, so the large rows check that the ratio
  // survives big coordinates.
  const std::int32_t big = 1 << 25;
  const struct {
    std::int32_t x, z;
  } cases[] = {{1, 3},         {3, 1},         {-7, 1000},    {1000, -7},      {-500, -501},         {12345, -6789},
               {big, big - 1}, {big, big / 3}, {-big, 12345}, {big / 7, -big}, {I32MAX, I32MAX / 5}, {-I32MAX, I32MIN}};
  for (const auto& c : cases) {
    const double want = TrueAngle(c.x, c.z);
    EXPECT_LE(AngleError(Maths.ArcTan2(c.x, c.z), want), 2.0) << c.x << "," << c.z;
    // Neighbouring arctangent entries lie up to 41 units apart, widest near slope 0, so a lookup
    // without interpolation can be off by about one such step.
    EXPECT_LE(AngleError(Maths.ArcTan2Coarse(c.x, c.z), want), 42.0) << c.x << "," << c.z;
  }
}

// In the second quarter the index runs backwards and the sign turns negative. For 0x4000 | (64 <<
// 6) the entry is 256 - 64 = 192, whose 622 comes back as -622; step 254 mirrors to entry 2 and
// gives -3. The second half turn repeats the first, so 0x8000 | (128 << 6) gives 256 just as
// 0x2000 does.
TEST(MathsAngles, QuarterTableValueMirrorsIntoTheSecondQuarter) {
  const struct {
    std::uint16_t angle;
    std::int16_t value;
  } cases[] = {{0, 0},
               {64 << 6, 105},
               {0x2000, 256},
               {0x3FFF, 32767},
               {0x4000 | (64 << 6), -622},
               {0x6000, -256},
               {0x4000 | (254 << 6), -3},
               {0x8000, 0},
               {0x8000 | (128 << 6), 256},
               // Straight up the pole: the mirror's entry 256 lies past the table.
               {0x4000, -32767},
               {0xC000, -32767}};
  for (const auto& c : cases) EXPECT_EQ(Maths.QuarterTableValue(c.angle), c.value) << std::hex << c.angle;
}

TEST(MathsDistance, Distance3DEstimates) {
  // These values pin the estimate itself, not the true length. It is exact along one axis, but
  // three legs of 100 give 159 where the true length is 173.2, and two legs give 134 against
  // 141.4. Signs make no difference.
  const struct {
    std::int32_t x, y, z, length;
  } cases[] = {{100, 0, 0, 100},
               {0, 0, -100, 100},
               {100, 100, 100, 159},
               {-100, 100, -100, 159},
               {0, -100, 100, 134},
               {0, 0, 0, 0},
               {I32MIN, I32MIN, I32MIN, I32MAX}};  // beyond 32 bits: saturated
  for (const auto& c : cases) EXPECT_EQ(Maths.Distance3D(c.x, c.y, c.z), c.length) << c.x << "," << c.y << "," << c.z;
}

TEST(MathsDistance, Distance2DShortAndLongStayNearTheTrueLength) {
  EXPECT_EQ(Maths.Distance2DShort(0, 500), 500);
  EXPECT_EQ(Maths.Distance2DShort(500, 0), 500);
  EXPECT_EQ(Maths.Distance2DShort(0, 0), 0);
  // For (65535, 65535) the true length is about 92681, so the result has to be wider than the
  // 16-bit inputs.
  const struct {
    std::uint16_t x, y;
  } shorts[] = {{300, 400}, {400, 300}, {1, 1}, {100, 7}, {65535, 65535}, {65535, 1000}};
  for (const auto& c : shorts) {
    const double want = std::hypot(c.x, c.y);
    // The bound is three percent plus one unit; the extra unit leaves room for whole-number
    // results on tiny inputs such as (1, 1), whose length is 1.41.
    EXPECT_NEAR(Maths.Distance2DShort(c.x, c.y), want, want * 0.03 + 1) << c.x << "," << c.y;
  }
  const std::int32_t big = 1 << 25;
  const struct {
    std::int32_t x, y;
  } longs[] = {{0, 500},   {-300, 400},     {40000, -30000},    {big, big},
               {-big, 77}, {big / 3, -big}, {1 << 30, 1 << 29}, {I32MIN, 0}};
  for (const auto& c : longs) {
    const double want = std::hypot(static_cast<double>(c.x), static_cast<double>(c.y));
    EXPECT_NEAR(Maths.Distance2D(c.x, c.y), want, want * 0.03 + 1) << c.x << "," << c.y;
  }
}

TEST(MathsDistance, RangeHeadingPitchBothWays) {
  const std::int32_t big = 1 << 25;
  const struct {
    std::int32_t x, y, z;
  } cases[] = {{0, 0, 1000},      {1000, 0, 0},         {0, 1000, 0},         {0, -1000, 0},
               {-300, 200, -400}, {5000, -12000, 7000}, {big, big / 2, -big}, {-big, -big, 3}};
  for (const auto& c : cases) {
    const double horizontal = std::hypot(static_cast<double>(c.x), static_cast<double>(c.z));
    // One factor is cast first so the square is formed in double; as a 32-bit product, big / 2
    // squared would overflow.
    const double length = std::sqrt(horizontal * horizontal + static_cast<double>(c.y) * c.y);
    // Pitch uses the same helper with height as the sideways leg, so level is 0, straight up is
    // 0x4000 and straight down is 0xC000.
    const double heading = TrueAngle(c.x, c.z), pitch = TrueAngle(c.y, horizontal);
    std::int32_t range;
    std::uint16_t h, p;
    Maths.RangeHeadingPitchExact(c.x, c.y, c.z, range, h, p);
    EXPECT_NEAR(range, length, length * 0.002 + 1) << c.x << "," << c.y << "," << c.z;
    EXPECT_LE(AngleError(h, heading), 2.0) << c.x << "," << c.y << "," << c.z;
    EXPECT_LE(AngleError(p, pitch), 3.0) << c.x << "," << c.y << "," << c.z;

    Maths.RangeHeadingPitch(c.x, c.y, c.z, range, h, p);
    // The quick version must return exactly the Distance3D estimate as its range. Its angles get
    // wider bounds than the exact version: 42 units for heading and 100, about half a degree, for
    // pitch.
    EXPECT_EQ(range, Maths.Distance3D(c.x, c.y, c.z));
    EXPECT_LE(AngleError(h, heading), 42.0) << c.x << "," << c.y << "," << c.z;
    EXPECT_LE(AngleError(p, pitch), 100.0) << c.x << "," << c.y << "," << c.z;
  }
  // The outputs start away from zero so that the checks below prove the call wrote all three, even
  // for a zero vector.
  std::int32_t range = -1;
  std::uint16_t h = 1, p = 1;
  Maths.RangeHeadingPitchExact(0, 0, 0, range, h, p);
  EXPECT_EQ(range, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(p, 0);
}

TEST(MathsText, ParseDecimalStopsAtTheFirstNonDigit) {
  // No sign is accepted, so "-5" consumes nothing and yields 0. A value past 32 bits wraps but its
  // digits are still consumed: 4294967296 comes out as 0 after ten characters.
  const struct {
    const char* text;
    std::uint32_t value;
    int consumed;
  } cases[] = {{"123abc", 123, 3},    {"", 0, 0},  {"x12", 0, 0}, {"007 ", 7, 3}, {"4294967295", 4294967295u, 10},
               {"4294967296", 0, 10}, {"-5", 0, 0}};
  for (const auto& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(Maths.ParseDecimal(p), c.value) << c.text;
    EXPECT_EQ(p - c.text, c.consumed) << c.text;
  }
}

TEST(MathsText, ParseDecimalCountedReadsNoMoreThanTheCount) {
  // The counter limits how many digits may be read and comes back reduced by the number taken:
  // "12345" with 3 allowed gives 123 and leaves 0. A count of zero or less reads nothing and is
  // left as it was.
  const struct {
    const char* text;
    std::int32_t counter;
    std::uint32_t value;
    std::int32_t counterAfter;
  } cases[] = {{"12345", 10, 12345, 5}, {"12x", 5, 12, 3}, {"12345", 3, 123, 0}, {"9", 0, 0, 0}, {"9", -2, 0, -2}};
  for (const auto& c : cases) {
    const char* p = c.text;
    std::int32_t counter = c.counter;
    EXPECT_EQ(Maths.ParseDecimalCounted(p, counter), c.value) << c.text << "/" << c.counter;
    EXPECT_EQ(counter, c.counterAfter) << c.text << "/" << c.counter;
    EXPECT_EQ(p - c.text, c.counter - c.counterAfter) << c.text << "/" << c.counter;
  }
}

// Days since 1 January 1900 of a civil date, by the usual era arithmetic.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day comes last. January and February belong to the
  // year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for 1 January 1900: the March year is 1899, so era 4, year 299 and day 306 of it,
  // giving 584388 + 109513 - 719468 + 25567 = 0.
  return era * 146097 + doe - 719468 - (-25567);  // 1970-01-01 is day 25567 after 1900-01-01
}

struct Civil {
  int year, month, day;  // full year, 1-12, 1-31
};

TEST(MathsCalendar, DatesOfTheCivilCalendar) {
  const Civil cases[] = {{1900, 1, 1},   {1900, 12, 31}, {1901, 1, 1},   {1903, 12, 31}, {1904, 1, 1}, {1904, 2, 29},
                         {1904, 3, 1},   {1916, 1, 1},   {1916, 2, 29},  {1916, 3, 1},   {1916, 5, 1}, {1917, 4, 14},
                         {1918, 11, 11}, {2000, 2, 29},  {2000, 12, 31}, {2036, 2, 7}};
  for (const auto& c : cases) {
    const std::int64_t n = DaysFromCivil(c.year, c.month, c.day);
    for (std::int64_t into : {0, 86399}) {  // any second of the day
      const std::int64_t seconds = n * 86400 + into;
      // The range ends during 7 February 2036. That day's start, 49710 * 86400 = 4294944000, still
      // fits, but its last second does not and is skipped.
      if (seconds > std::numeric_limits<std::uint32_t>::max()) continue;
      std::int32_t day, month, year;
      Maths.DateFromSeconds(static_cast<std::uint32_t>(seconds), day, month, year);
      // DateFromSeconds counts years from 1900 and months from 0, but days from 1.
      EXPECT_EQ(year, c.year - 1900) << c.year << "-" << c.month << "-" << c.day;
      EXPECT_EQ(month, c.month - 1) << c.year << "-" << c.month << "-" << c.day;
      EXPECT_EQ(day, c.day) << c.year << "-" << c.month << "-" << c.day;
    }
  }
  // The mission years' starts as the mission set-up gives them.
  EXPECT_EQ(DaysFromCivil(1917, 1, 1) * 86400, 536457600);
  EXPECT_EQ(DaysFromCivil(1913, 1, 1) * 86400, 410227200);
}

TEST(MathsCalendar, EveryDayOfTheSecondsRangeMatchesTheCivilCalendar) {
  // A running civil date, stepped a day at a time, over all 49710 days that
  // 32-bit seconds reach.
  int year = 1900, month = 1, day = 1;
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (std::uint32_t n = 0; n <= 0xFFFFFFFFu / 86400; ++n) {
    std::int32_t d, m, y;
    Maths.DateFromSeconds(n * 86400, d, m, y);
    ASSERT_EQ(y, year - 1900) << "day " << n;
    ASSERT_EQ(m, month - 1) << "day " << n;
    ASSERT_EQ(d, day) << "day " << n;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // The comparison adds a 29th day in leap-year Februaries. 1900 is not a leap year, so day 59
    // has to be 1 March.
    if (++day > lengths[month - 1] + (month == 2 && leap)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

TEST(MathsCalendar, YearFromDayAndMonthOfYear) {
  // Days count from 0 here. 1900 has 365 days, so year 4 starts at 4 * 365 = 1460; being a leap
  // year it still holds day 1825, and year 5 starts at 1826.
  const struct {
    std::uint32_t day;
    std::int32_t year;
    std::uint32_t firstDay;
    bool leap;
  } years[] = {{0, 0, 0, false},       {364, 0, 0, false},     {365, 1, 365, false},
               {1095, 3, 1095, false}, {1460, 4, 1460, true},  {1825, 4, 1460, true},
               {1826, 5, 1826, false}, {5843, 16, 5843, true}, {6209, 17, 6209, false}};
  for (const auto& c : years) {
    std::int32_t year;
    std::uint32_t firstDay;
    bool leap;
    Maths.YearFromDay(c.day, year, firstDay, leap);
    EXPECT_EQ(year, c.year) << "day " << c.day;
    EXPECT_EQ(firstDay, c.firstDay) << "day " << c.day;
    EXPECT_EQ(leap, c.leap) << "day " << c.day;
  }
  // The day of the year counts from 1 while the month counts from 0. Day 60 is 1 March in a common
  // year, with 59 days before the month, but 29 February in a leap year, with 31 before it.
  const struct {
    std::int32_t dayOfYear;
    bool leap;
    std::int32_t month, daysBefore;
  } months[] = {{1, false, 0, 0},     {31, false, 0, 0},    {32, false, 1, 31}, {59, false, 1, 31},
                {60, false, 2, 59},   {60, true, 1, 31},    {61, true, 2, 60},  {365, false, 11, 334},
                {366, true, 11, 335}, {400, false, 11, 334}};  // past the end: December, never past the table
  for (const auto& c : months) {
    std::int32_t month, daysBefore;
    Maths.MonthOfYear(c.dayOfYear, c.leap, month, daysBefore);
    EXPECT_EQ(month, c.month) << c.dayOfYear << (c.leap ? " leap" : "");
    EXPECT_EQ(daysBefore, c.daysBefore) << c.dayOfYear << (c.leap ? " leap" : "");
  }
}

TEST(MathsCalendar, HoursMinutes) {
  // Hours are not wrapped at 24, and leftover seconds are dropped: 90061 is 25 hours, 1 minute and
  // 1 second.
  const struct {
    std::uint32_t seconds;
    std::int32_t hours, minutes;
  } cases[] = {{0, 0, 0}, {59, 0, 0}, {3599, 0, 59}, {3600, 1, 0}, {43800, 12, 10}, {90061, 25, 1}};
  for (const auto& c : cases) {
    std::int32_t h, m;
    Maths.HoursMinutes(c.seconds, h, m);
    EXPECT_EQ(h, c.hours) << c.seconds;
    EXPECT_EQ(m, c.minutes) << c.seconds;
  }
}

// The generator lives in the shared Maths object, so resetting in SetUp gives known first values,
// and resetting in TearDown keeps these draws from reaching later tests.
class MathsRandom : public ::testing::Test {
 protected:
  void SetUp() override { Maths.ResetRandom(); }
  void TearDown() override { Maths.ResetRandom(); }
};

TEST_F(MathsRandom, FirstValuesAndTheirStore) {
  // value[23] + value[54], value[24] + value[0], value[25] + value[1].
  EXPECT_EQ(Maths.RandomNext(), 14403);
  // The sum is also written back over the second addend, value 54, so later draws build on it.
  EXPECT_EQ(Maths.GetRandomWord(54), 14403);
  EXPECT_EQ(Maths.RandomNext(), static_cast<std::uint16_t>(58191 + 899));
  EXPECT_EQ(Maths.RandomNext(), static_cast<std::uint16_t>(53195 + 456));
  EXPECT_EQ(Maths.count, 3);
}

TEST_F(MathsRandom, FiftyFiveDrawsReplaceEveryValueOnce) {
  const RandomTable start = Maths.GetRandomTable();
  for (int i = 0; i < RANDOM_TABLE_SIZE; ++i) Maths.RandomNext();
  const RandomTable after = Maths.GetRandomTable();
  EXPECT_EQ(after.j, start.j);
  EXPECT_EQ(after.k, start.k);
  // After 55 draws both indices are back where they began and each slot has been overwritten once.
  // A slot keeps its old value only if its addend was 0, which does not happen from this starting
  // table.
  for (int i = 0; i < RANDOM_TABLE_SIZE; ++i) EXPECT_NE(after.value[i], start.value[i]) << "value " << i;
}

TEST_F(MathsRandom, RestoringATableReplaysTheSequence) {
  // Drawing first moves j and k off their starting places, so the replay works only if the restore
  // brings back the indices as well as the values.
  for (int i = 0; i < 17; ++i) Maths.RandomNext();
  const RandomTable saved = Maths.GetRandomTable();
  std::uint16_t first[200];
  for (auto& v : first) v = Maths.RandomNext();
  ASSERT_TRUE(Maths.SetRandomTable(saved));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(Maths.RandomNext(), first[i]) << "draw " << i;

  // Word by word, as the multiplayer start copies the values.
  Maths.ResetRandom();
  for (int i = 0; i < 17; ++i) Maths.RandomNext();
  // Only the values are copied this way. The 17 draws after the reset are what put the indices
  // where the saved table had them; otherwise the next draw would add a different pair.
  for (int i = 0; i < RANDOM_TABLE_SIZE; ++i) ASSERT_TRUE(Maths.SetRandomWord(i, saved.value[i]));
  EXPECT_EQ(Maths.RandomNext(), first[0]);
}

TEST_F(MathsRandom, OutOfRangeIndicesAreRefused) {
  const RandomTable before = Maths.GetRandomTable();
  for (int index : {-1, 55, 1000}) {
    EXPECT_FALSE(Maths.SetRandomWord(index, 7)) << index;
    EXPECT_EQ(Maths.GetRandomWord(index), 0) << index;
  }
  RandomTable bad = before;
  // Valid indices are 0 to 54, so 55 is the first one refused.
  bad.j = 55;
  EXPECT_FALSE(Maths.SetRandomTable(bad));
  bad = before;
  bad.k = 0xFFFF;
  EXPECT_FALSE(Maths.SetRandomTable(bad));
  const RandomTable after = Maths.GetRandomTable();
  // Building the strings with an explicit length compares the whole structure, zero bytes
  // included, so a refused call must not have changed any of it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after), sizeof after),
            std::string(reinterpret_cast<const char*>(&before), sizeof before));
  EXPECT_EQ(Maths.RandomNext(), 14403);
}

}  // namespace
