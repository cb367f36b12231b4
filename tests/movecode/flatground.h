// Level ground at one height under every ground source the flight reads
// (the model's height under an aircraft, terrain contact and settling, the
// ground under an item), for the golden flights, the flight fuzz target and
// the flight step benchmark; Level gives the same ground at another height
// (the dogfight's).
#pragma once

#include <cstdint>

#include "3d/items.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"

namespace flatground {

inline constexpr std::int32_t GROUND_Y = 2000;  // cm

inline std::uint16_t NoShapeDamage(std::uint16_t) { return 0; }

// Level ground at `Y` cm for each kind of ground source.
template <std::int32_t Y>
struct Level {
  static std::int32_t At(const Item&) { return Y; }
  static std::int32_t Under(const Item&, std::uint16_t, std::uint16_t) { return Y; }
  static std::int32_t AtPoint(std::int32_t, std::int32_t, std::int32_t) { return Y; }
  static int Contact(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
    pitch = roll = 0;
    return item.Y <= Y ? 1 : 0;
  }
  static void Settle(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
    pitch = roll = 0;
    item.Y = Y;
  }
  // Puts this ground under every flight source.
  static void Use() {
    SetFlightGroundSource(Under);
    SetTerrainContactSource(Contact);
    SetFlightGroundSources({Contact, Settle, Under, NoShapeDamage});
    SetGroundUnderSource(Under);
  }
};

inline constexpr auto AtPoint = &Level<GROUND_Y>::AtPoint;

// Puts the flat ground at GROUND_Y under every flight source; Leave gives
// them back to the landscape.
inline void Use() { Level<GROUND_Y>::Use(); }
inline void Leave() {
  SetFlightGroundSource(nullptr);
  SetTerrainContactSource(nullptr);
  SetFlightGroundSources({});
  SetGroundUnderSource(nullptr);
}

}  // namespace flatground
