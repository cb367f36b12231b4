// The small pieces every simulation step shares: the step's length in
// hundredths, 16-bit angle words read as signed and written back, the
// rounded fixed-point product, and the point the movement steps aim at.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "general/gameclock.h"
#include "movecode/moveprim.h"

inline std::int32_t Dt() { return static_cast<std::int32_t>(Clock.stepLength); }
inline std::int32_t Signed16(std::uint16_t a) { return static_cast<std::int16_t>(a); }
inline std::int32_t Abs16(std::uint16_t a) { return std::abs(Signed16(a)); }
// a x b / 32768, rounded.
inline std::int32_t Fix15(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b + 0x4000) >> 15);
}
// A signed angle as the unsigned word the steering takes.
constexpr std::uint16_t Angle(std::int32_t v) { return static_cast<std::uint16_t>(v); }

// MoveTarget's point set to (x, y, z); the three words as one array.
inline std::int32_t* SetPoint(std::int32_t x, std::int32_t y, std::int32_t z) {
  MoveTarget.targetX = x;
  MoveTarget.targetY = y;
  MoveTarget.targetZ = z;
  return &MoveTarget.targetX;
}
