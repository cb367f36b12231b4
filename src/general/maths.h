// Integer maths shared by the 3D frame and the simulation: sine and cosine,
// arctangent, fast distance estimates, range with heading and pitch, the
// calendar of mission dates, two small decimal readers and the game's one
// random generator. No floating point here: these run many times a frame and
// must give the same answer on every machine of a multiplayer game.
//
// Angles are 16-bit, 65536 to a turn (0x4000 a right angle), measured from +Z
// toward +X. Sines and cosines are 1.15 fixed point (32767 stands for 1).
#pragma once

#include <array>
#include <cstdint>

// Sine of table step i (1024 to a turn, 1280 entries so that the cosine of
// step i is entry i + 256), arctangent of i / 256 in angle units (257 repeats
// 256), and the quarter table of tangent shape.
extern const std::array<std::int16_t, 1280> SineTable;
extern const std::array<std::uint16_t, 258> ArcTanTable;
extern const std::array<std::int16_t, 256> QuarterTable;

// The generator's whole state. The multiplayer start copies it from the host
// to every player, so it is kept as one byte-exact record.
struct RandomTable {
  std::uint16_t j;
  std::uint16_t k;
  std::uint16_t value[55];
};
static_assert(sizeof(RandomTable) == 114, "RandomTable is exchanged byte for byte");

inline constexpr int RANDOM_TABLE_SIZE = 55;

// The routines carry no state but the counter of random numbers drawn.
struct MathsObject {
  std::uint16_t count;  // random numbers drawn
  std::uint16_t spare;

  void SinCos(std::uint16_t angle, std::int16_t& sine, std::int16_t& cosine) const;
  // As SinCos, interpolated inside the 64-angle table step.
  void SinCosFine(std::uint16_t angle, std::int16_t& sine, std::int16_t& cosine) const;

  // Angle of (x, z); the zero vector gives 0.
  std::uint16_t ArcTan2Coarse(std::int32_t x, std::int32_t z) const;
  std::uint16_t ArcTan2(std::int32_t x, std::int32_t z) const;

  // A tangent-shaped, odd-symmetric value of the angle's quarter turn.
  std::int16_t QuarterTableValue(std::uint16_t angle) const;

  // Estimates within a few per cent; results past INT32_MAX saturate.
  std::int32_t Distance3D(std::int32_t x, std::int32_t y, std::int32_t z) const;
  std::int32_t Distance2DShort(std::uint16_t x, std::uint16_t y) const;
  std::int32_t Distance2D(std::int32_t x, std::int32_t y) const;

  void RangeHeadingPitch(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& range, std::uint16_t& heading,
                         std::uint16_t& pitch) const;
  // Range divided out through sine and cosine; the zero vector gives range,
  // heading and pitch 0.
  void RangeHeadingPitchExact(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& range,
                              std::uint16_t& heading, std::uint16_t& pitch) const;

  // Reads the digits at the cursor and leaves it on the first non-digit.
  // The value wraps modulo 2^32 on overflow.
  std::uint32_t ParseDecimal(const char*& cursor) const;
  // As ParseDecimal, counting each digit off the counter; it reads no digit
  // once the counter is down to 0, so a counter of the bytes left keeps the
  // scan inside its buffer.
  std::uint32_t ParseDecimalCounted(const char*& cursor, std::int32_t& counter) const;

  // Calendar of seconds since 00:00 on 1 January 1900, correct from 1900 to
  // 2099 (1900 is no leap year; 1904, 1908, ... are). Years count from 1900.
  // dayOfYear is 1-based; month is 0-based; daysBefore is the days of the
  // months before it. A day past the year's end stays in December.
  void MonthOfYear(std::int32_t dayOfYear, bool leap, std::int32_t& month, std::int32_t& daysBefore) const;
  // day is 0-based from 1 January 1900.
  void YearFromDay(std::uint32_t day, std::int32_t& year, std::uint32_t& firstDay, bool& leap) const;
  void DateFromSeconds(std::uint32_t seconds, std::int32_t& dayOfMonth, std::int32_t& month, std::int32_t& year) const;
  void HoursMinutes(std::uint32_t seconds, std::int32_t& hours, std::int32_t& minutes) const;

  // One of the 55 values; an index outside 0-54 reads 0 and writes nothing.
  std::uint16_t GetRandomWord(int index) const;
  bool SetRandomWord(int index, std::uint16_t value);
  // The whole table with its two indices. A table whose j or k lies outside
  // 0-54 is refused and the generator is left as it was.
  RandomTable GetRandomTable() const;
  bool SetRandomTable(const RandomTable& table);
  // Back to the table of a fresh start, counter 0.
  void ResetRandom();
  std::uint16_t RandomNext();
};

extern MathsObject Maths;
