// Ground movers: a vehicle driving toward its waypoint (movecode 3) and the
// members of a column (movecode 5), which copy the one in front while it is
// on their leg and otherwise drive their own route over the terrain, read
// from a small cache of ground slopes along their path.
#pragma once

#include <cstdint>

struct MobileItem;

// One vertical speed (dm/s) per 4096-cm grid line crossed along the mover's
// path to the edge of its 131072-cm block, built when its velocity or block
// changes, so that a mover reads one byte a step instead of the ground.
struct GroundProfile {
  std::int16_t keyX;  // the X velocity it was built for; PROFILE_INVALID = none
  std::int16_t keyZ;
  std::int32_t x;  // where it starts, then where the last grid line was crossed
  std::int32_t z;
  std::int32_t index;  // the entry of the present cell
  std::int8_t entries[64];
};
static_assert(sizeof(GroundProfile) == 80, "a ground profile is 80 bytes");

inline constexpr std::int16_t PROFILE_INVALID = -32768;
inline constexpr std::int8_t PROFILE_END = -128;
inline constexpr int PROFILE_ENTRIES = 64;
inline constexpr std::int32_t PROFILE_CELL = 4096;     // cm between grid lines
inline constexpr std::int32_t PROFILE_BLOCK = 131072;  // cm: a profile ends at its block's edge
inline constexpr std::int8_t PROFILE_CLIMB_LIMIT = 120;
// Ground heights that mean no terrain data under the point.
inline constexpr std::int32_t NO_TERRAIN_LOW = 0;
inline constexpr std::int32_t NO_TERRAIN_HIGH = 30480;

// The vertical speed for the mover's present cell; keeps its profile (made
// on first use) up to date.
std::int16_t GroundProfileSpeed(MobileItem& item);
// Fills the profile from the mover's position along its velocity.
void BuildGroundProfile(GroundProfile& profile, const MobileItem& item);
// The mover's profile, null when it has none yet.
GroundProfile* ProfileOf(const MobileItem& item);
// Frees a mover's profile with the mover.
void FreeGroundProfile(MobileItem& item);

// The ground heights the profiles read; tests give their own (null restores
// the landscape's).
using ProfileGroundFn = std::int32_t (*)(std::int32_t x, std::int32_t y, std::int32_t z);
void SetProfileGroundSource(ProfileGroundFn fn);
