// Level ground at one height under every ground source the flight reads
// (the model's height under an aircraft, terrain contact and settling, the
// ground under an item), for the golden flights, the flight fuzz target and
// the flight step benchmark.
#pragma once

#include <cstdint>

#include "3d/items.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"

namespace flatground {

inline constexpr std::int32_t GROUND_Y = 2000;  // cm

inline std::int32_t Under(const Item&, std::uint16_t, std::uint16_t) { return GROUND_Y; }
inline std::int32_t AtPoint(std::int32_t, std::int32_t, std::int32_t) { return GROUND_Y; }
inline int Contact(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
  pitch = roll = 0;
  return item.Y <= GROUND_Y ? 1 : 0;
}
inline void Settle(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
  pitch = roll = 0;
  item.Y = GROUND_Y;
}
inline std::uint16_t NoShapeDamage(std::uint16_t) { return 0; }

// Puts the flat ground under every flight source; Leave gives them back to
// the landscape.
inline void Use() {
  SetFlightGroundSource(Under);
  SetTerrainContactSource(Contact);
  SetFlightGroundSources({Contact, Settle, Under, NoShapeDamage});
  SetGroundUnderSource(Under);
}
inline void Leave() {
  SetFlightGroundSource(nullptr);
  SetTerrainContactSource(nullptr);
  SetFlightGroundSources({});
  SetGroundUnderSource(nullptr);
}

}  // namespace flatground
