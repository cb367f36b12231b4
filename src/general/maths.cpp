#include "general/maths.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

MathsObject Maths = {0, 0};

namespace {

// The sine and arctangent tables are built by the compiler. The series below
// run only at compile time; the routines themselves use integers alone.
constexpr double PI = 3.14159265358979323846;

// Taylor series, good to the last bit for |x| <= pi/4.
constexpr double SeriesSin(double x) {
  double term = x, sum = x;
  for (int n = 1; n < 14; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr double SeriesCos(double x) {
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 14; ++n) {
    term *= -x * x / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

// sin(r * pi / 512) for r = 0..256: the quarter turn of table steps, folded
// onto the octant where the series is exact, so that r = 256 gives exactly 1.
constexpr double QuarterSin(int r) {
  if (r <= 128) return SeriesSin(r * PI / 512);
  return SeriesCos((256 - r) * PI / 512);
}

// 32767 * sin(i * 2pi / 1024), truncated toward zero.
constexpr std::int16_t SineEntry(int i) {
  const int q = (i / 256) % 4, r = i % 256;
  double s = 0;
  switch (q) {
    case 0:
      s = QuarterSin(r);
      break;
    case 1:
      s = QuarterSin(256 - r);
      break;
    case 2:
      s = -QuarterSin(r);
      break;
    default:
      s = -QuarterSin(256 - r);
      break;
  }
  return static_cast<std::int16_t>(32767 * s);  // conversion truncates toward zero
}

constexpr auto MakeSineTable() {
  std::array<std::int16_t, 1280> t{};
  for (int i = 0; i < 1280; ++i) t[i] = SineEntry(i);
  return t;
}

// atan(x) for 0 <= x <= 1: above tan(pi/8) it is moved next to 1 by
// atan(x) = pi/4 + atan((x - 1) / (x + 1)), where the series converges fast.
constexpr double SeriesAtan(double x) {
  double base = 0;
  if (x > 0.41421356) {
    base = PI / 4;
    x = (x - 1) / (x + 1);
  }
  double power = x, sum = 0;
  for (int n = 0; n < 40; ++n) {
    sum += (n % 2 ? -power : power) / (2 * n + 1);
    power *= x * x;
  }
  return base + sum;
}

// round(atan(i / 256) * 32768 / pi) for i = 0..256; entry 257 repeats 256 so
// that interpolation may read one past.
constexpr auto MakeArcTanTable() {
  std::array<std::uint16_t, 258> t{};
  for (int i = 0; i <= 256; ++i) t[i] = static_cast<std::uint16_t>(SeriesAtan(i / 256.0) * 32768 / PI + 0.5);
  t[257] = t[256];
  return t;
}

constexpr auto SineData = MakeSineTable();
constexpr auto ArcTanData = MakeArcTanTable();
static_assert(SineData[0] == 0 && SineData[256] == 32767 && SineData[512] == 0 && SineData[768] == -32767 &&
              SineData[1024] == 0 && SineData[1279] == SineData[255]);
static_assert(ArcTanData[0] == 0 && ArcTanData[256] == 8192 && ArcTanData[257] == 8192);

}  // namespace

constinit const std::array<std::int16_t, 1280> SineTable = SineData;
constinit const std::array<std::uint16_t, 258> ArcTanTable = ArcTanData;

// Tangent-shaped: about 256 * tan(i * 90 / 256 degrees), its top end pinned at
// 32767. These values are the program's own data, not a formula.
constinit const std::array<std::int16_t, 256> QuarterTable = {
    0,     1,     3,     4,     6,    7,    9,    10,   11,   13,   14,   16,   17,   19,   20,   22,   23,   25,
    26,    28,    29,    31,    32,   34,   35,   37,   39,   40,   42,   43,   45,   46,   48,   50,   51,   53,
    55,    56,    58,    60,    61,   63,   65,   66,   68,   70,   72,   73,   75,   77,   79,   80,   82,   84,
    86,    88,    90,    92,    93,   95,   97,   99,   101,  103,  105,  107,  109,  111,  112,  114,  116,  118,
    120,   122,   124,   126,   128,  130,  132,  134,  136,  138,  140,  142,  144,  146,  148,  150,  153,  155,
    157,   159,   161,   163,   166,  168,  170,  173,  175,  177,  180,  182,  184,  187,  189,  192,  194,  197,
    199,   202,   204,   207,   210,  212,  215,  218,  220,  223,  226,  229,  232,  235,  238,  241,  244,  247,
    250,   253,   256,   259,   262,  266,  269,  272,  276,  279,  283,  286,  290,  293,  297,  301,  305,  309,
    312,   316,   320,   325,   329,  333,  337,  342,  346,  351,  355,  360,  365,  369,  374,  379,  384,  390,
    395,   400,   406,   411,   417,  423,  429,  435,  441,  447,  454,  461,  467,  474,  481,  488,  496,  503,
    511,   519,   527,   536,   544,  553,  562,  571,  581,  591,  601,  611,  622,  634,  646,  658,  671,  684,
    697,   711,   726,   741,   757,  773,  790,  807,  825,  844,  863,  884,  905,  927,  950,  974,  1000, 1026,
    1054,  1083,  1114,  1146,  1180, 1216, 1255, 1295, 1338, 1384, 1432, 1484, 1540, 1600, 1664, 1733, 1808, 1890,
    1979,  2076,  2183,  2302,  2433, 2580, 2745, 2966, 3218, 3509, 3848, 4250, 4731, 5319, 6054, 6998, 8258, 10461,
    13766, 20650, 32767, 32767,
};

namespace {

constexpr std::array<std::int32_t, 12> MonthTable = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr RandomTable InitialRandomTable = {
    23, 54, {899,   456,   143,   65000, 7543,  19837, 34509, 34,    23056, 4582,  19003, 37032, 18954, 274,
             4873,  59341, 40087, 39024, 2984,  19823, 30182, 39261, 21998, 453,   58191, 53195, 1984,  24219,
             23652, 49735, 27428, 19824, 35674, 58778, 21127, 45420, 56109, 46663, 9415,  45778, 12944, 24972,
             23459, 43876, 1435,  27684, 17698, 55536, 32475, 9577,  59072, 5701,  11770, 19560, 13950}};

RandomTable Random = InitialRandomTable;

std::int32_t Saturate(std::int64_t v) {
  constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t bottom = std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v > top ? top : v < bottom ? bottom : v);
}

// Lifts the angle a of the first octant (from the larger axis toward the
// smaller) into the vector's own quadrant.
std::uint16_t PlaceOctant(std::int64_t x, std::int64_t z, std::uint32_t a, bool xLarger) {
  if (xLarger) a = 0x4000 - a;
  std::uint32_t angle;
  if (x >= 0)
    angle = z >= 0 ? a : 0x8000 - a;
  else
    angle = z < 0 ? 0x8000 + a : 0x10000 - a;
  return static_cast<std::uint16_t>(angle);
}

// 64-bit inside: the range routines pass on values past 32 bits.
std::uint16_t ArcTanCoarse64(std::int64_t x, std::int64_t z) {
  const std::int64_t ax = std::llabs(x), az = std::llabs(z);
  if (ax == 0 && az == 0) return 0;
  const bool xLarger = ax > az;
  const std::int64_t ratio = xLarger ? az * 256 / ax : ax * 256 / az;
  return PlaceOctant(x, z, ArcTanTable[ratio], xLarger);
}

std::uint16_t ArcTanFine64(std::int64_t x, std::int64_t z) {
  const std::int64_t ax = std::llabs(x), az = std::llabs(z);
  if (ax == 0 && az == 0) return 0;
  const bool xLarger = ax > az;
  const std::int64_t ratio = xLarger ? az * 65536 / ax : ax * 65536 / az;
  const std::int64_t i = ratio >> 8, f = ratio & 255;
  const std::int32_t lo = ArcTanTable[i], hi = ArcTanTable[i + 1];
  const std::uint32_t a = static_cast<std::uint32_t>(lo + (((hi - lo) * f) >> 8));
  return PlaceOctant(x, z, a, xLarger);
}

std::int64_t Length2D64(std::int64_t x, std::int64_t y) {
  const std::int64_t ax = std::llabs(x), ay = std::llabs(y);
  const std::int64_t k = ((ax > ay ? ax : ay) >> 15) + 1;
  // Both quotients are below 32768, so they fit the short routine.
  return k * Maths.Distance2DShort(static_cast<std::uint16_t>(ax / k), static_cast<std::uint16_t>(ay / k));
}

// a / sine or b / cosine, in 1.15, through whichever of the two is larger in
// magnitude: that one is never below 23170, so there is no division by 0.
std::int64_t DivideOut(std::int64_t a, std::int64_t b, std::int16_t sine, std::int16_t cosine) {
  if (std::abs(sine) > std::abs(cosine)) return a * 32768 / sine;
  return b * 32768 / cosine;
}

}  // namespace

void MathsObject::SinCos(std::uint16_t angle, std::int16_t& sine, std::int16_t& cosine) const {
  const int i = angle >> 6;
  sine = SineTable[i];
  cosine = SineTable[i + 256];
}

void MathsObject::SinCosFine(std::uint16_t angle, std::int16_t& sine, std::int16_t& cosine) const {
  std::int16_t s, c;
  SinCos(angle, s, c);
  const std::int32_t f = angle & 63;
  // 25 / 262144 is one 65536th of a turn in radians, near enough.
  cosine = static_cast<std::int16_t>(c - (s * f * 25) / 262144);
  sine = static_cast<std::int16_t>(s + (c * f * 25) / 262144);
}

std::uint16_t MathsObject::ArcTan2Coarse(std::int32_t x, std::int32_t z) const { return ArcTanCoarse64(x, z); }

std::uint16_t MathsObject::ArcTan2(std::int32_t x, std::int32_t z) const { return ArcTanFine64(x, z); }

std::int16_t MathsObject::QuarterTableValue(std::uint16_t angle) const {
  const int i = (angle >> 6) & 255;
  if (angle & 0x4000) {
    // At i = 0 the mirror would read entry 256, one past the table: the
    // tangent there is at its pole, which the table's last entry stands for.
    return static_cast<std::int16_t>(-QuarterTable[i == 0 ? 255 : 256 - i]);
  }
  return QuarterTable[i];
}

std::int32_t MathsObject::Distance3D(std::int32_t x, std::int32_t y, std::int32_t z) const {
  std::int64_t l = std::llabs(x), m = std::llabs(y), s = std::llabs(z);
  if (m > l) std::swap(l, m);
  if (s > l) std::swap(l, s);
  if (s > m) std::swap(m, s);
  const std::int64_t d = m >> 2;
  return Saturate(l + d + (d >> 2) + (d >> 3) + (s >> 2));
}

std::int32_t MathsObject::Distance2DShort(std::uint16_t x, std::uint16_t y) const {
  const std::int32_t b = x > y ? x : y, a = x > y ? y : x;
  if (a == 0) return b;
  // A linear stand-in for atan(a / b), exact at 0 and 45 degrees.
  std::int16_t s, c;
  SinCos(static_cast<std::uint16_t>(a * 8192 / b), s, c);
  return static_cast<std::int32_t>(((std::int64_t{a} * s + 0x4000) >> 15) + ((std::int64_t{b} * c + 0x4000) >> 15));
}

std::int32_t MathsObject::Distance2D(std::int32_t x, std::int32_t y) const { return Saturate(Length2D64(x, y)); }

void MathsObject::RangeHeadingPitch(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& range,
                                    std::uint16_t& heading, std::uint16_t& pitch) const {
  range = Distance3D(x, y, z);
  heading = ArcTanCoarse64(x, z);
  pitch = ArcTanCoarse64(y, Length2D64(x, z));
}

void MathsObject::RangeHeadingPitchExact(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& range,
                                         std::uint16_t& heading, std::uint16_t& pitch) const {
  std::int16_t s, c;
  heading = ArcTanFine64(x, z);
  SinCosFine(heading, s, c);
  const std::int64_t horizontal = DivideOut(x, z, s, c);
  pitch = ArcTanFine64(y, horizontal);
  SinCosFine(pitch, s, c);
  range = Saturate(DivideOut(y, horizontal, s, c));
}

std::uint32_t MathsObject::ParseDecimal(const char*& cursor) const {
  std::uint32_t value = 0;
  while (*cursor >= '0' && *cursor <= '9') value = value * 10 + static_cast<std::uint32_t>(*cursor++ - '0');
  return value;
}

std::uint32_t MathsObject::ParseDecimalCounted(const char*& cursor, std::int32_t& counter) const {
  std::uint32_t value = 0;
  while (counter > 0 && *cursor >= '0' && *cursor <= '9') {
    value = value * 10 + static_cast<std::uint32_t>(*cursor++ - '0');
    --counter;
  }
  return value;
}

void MathsObject::MonthOfYear(std::int32_t dayOfYear, bool leap, std::int32_t& month, std::int32_t& daysBefore) const {
  month = 0;
  daysBefore = 0;
  for (; month < 11; ++month) {
    const std::int32_t length = MonthTable[month] + (month == 1 && leap ? 1 : 0);
    if (dayOfYear <= length) break;
    dayOfYear -= length;
    daysBefore += length;
  }
}

void MathsObject::YearFromDay(std::uint32_t day, std::int32_t& year, std::uint32_t& firstDay, bool& leap) const {
  // 1900 stands alone (no leap day); from 1901 on, cycles of 1461 days end in
  // their leap year (1904, 1908, ...), which holds up to 2099.
  if (day < 365) {
    year = 0;
    firstDay = 0;
    leap = false;
    return;
  }
  const std::uint32_t n = day - 365, cycle = n / 1461;
  std::uint32_t term = (n % 1461) / 365;
  if (term > 3) term = 3;
  year = static_cast<std::int32_t>(1 + 4 * cycle + term);
  firstDay = 365 + 1461 * cycle + 365 * term;
  leap = term == 3;
}

void MathsObject::DateFromSeconds(std::uint32_t seconds, std::int32_t& dayOfMonth, std::int32_t& month,
                                  std::int32_t& year) const {
  const std::uint32_t n = seconds / 86400;
  std::uint32_t firstDay;
  bool leap;
  YearFromDay(n, year, firstDay, leap);
  const std::int32_t dayOfYear = static_cast<std::int32_t>(n - firstDay + 1);
  std::int32_t daysBefore;
  MonthOfYear(dayOfYear, leap, month, daysBefore);
  dayOfMonth = dayOfYear - daysBefore;
}

void MathsObject::HoursMinutes(std::uint32_t seconds, std::int32_t& hours, std::int32_t& minutes) const {
  hours = static_cast<std::int32_t>(seconds / 3600);
  minutes = static_cast<std::int32_t>((seconds - seconds / 3600 * 3600) / 60);
}

std::uint16_t MathsObject::GetRandomWord(int index) const {
  if (index < 0 || index >= RANDOM_TABLE_SIZE) return 0;
  return Random.value[index];
}

bool MathsObject::SetRandomWord(int index, std::uint16_t value) {
  if (index < 0 || index >= RANDOM_TABLE_SIZE) return false;
  Random.value[index] = value;
  return true;
}

RandomTable MathsObject::GetRandomTable() const { return Random; }

bool MathsObject::SetRandomTable(const RandomTable& table) {
  if (table.j >= RANDOM_TABLE_SIZE || table.k >= RANDOM_TABLE_SIZE) return false;
  Random = table;
  return true;
}

void MathsObject::ResetRandom() {
  Random = InitialRandomTable;
  count = 0;
}

std::uint16_t MathsObject::RandomNext() {
  const std::uint16_t a = Random.value[Random.j];
  Random.j = static_cast<std::uint16_t>(Random.j + 1 > 54 ? 0 : Random.j + 1);
  const std::uint16_t b = Random.value[Random.k];
  const std::uint16_t sum = static_cast<std::uint16_t>(a + b);
  Random.value[Random.k] = sum;
  Random.k = static_cast<std::uint16_t>(Random.k + 1 > 54 ? 0 : Random.k + 1);
  ++count;
  return sum;
}
