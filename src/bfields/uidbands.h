// UID bands: the fixed ranges of unique item identifiers, and the band a UID
// lies in. The starts are those of H/uidbands.h; the battlefield loader hands
// out UIDs from the bands, and the 3-D world asks which band an item's UID
// belongs to.
#pragma once

#include <cstdint>

inline constexpr int UID_BANDS = 30;
inline constexpr std::uint16_t UID_NONE = 0xFFF;  // no item; also the band of no band

// The band starts in ascending order, then 0xFFFF closing the table. Band i
// covers its start up to the next start minus 1. The last two bands are
// unassigned (0) until the loader's first reset makes them 4095.
extern std::uint16_t UIDBandStarts[UID_BANDS + 1];

// The start of the band that holds the UID: the largest start not above it,
// as signed 16-bit values; 4095 when none. 4095 and above give 4095.
std::uint16_t UIDBandOf(std::uint16_t uid);
