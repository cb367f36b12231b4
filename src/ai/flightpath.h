// The pursuit, the dive and the gun attack of the flight-model path, and the
// group tests the manoeuvres and the route check share.
#pragma once

#include <cstdint>

struct AirItem;

void PitchHold(AirItem& a, std::uint16_t pitch);
void PursuitControls(AirItem& a, std::int16_t pitchDifference);
void Pursue(AirItem& a, std::int32_t limit);
void PursuePoint(AirItem& a, std::int32_t limit, const std::int32_t point[3]);
void DiveAtTarget(AirItem& a);
void DiveAtLeadPoint(AirItem& a);

inline constexpr int ATTACK_SIMPLE_PATH = 0;
inline constexpr int ATTACK_FLIGHT_PATH = 1;
// The gun attack after a manoeuvre step; path is one of the two above.
void AttackCheck(AirItem& a, int path);
// One burst.
void FireGuns(AirItem& a);

bool GroupFightOver(const AirItem& a);
bool GroupNearby(const AirItem& a);
