// The pursuit, the dive and the gun attack of the flight-model path, and the
// group tests the manoeuvres and the route check share.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;

// Holds a pitch: the pitch becomes the target pitch and the pursuit's
// controls fly toward it.
void PitchHold(AirItem& a, std::uint16_t pitch);
// The elevator and aileron demands of a pursuit that wants the pitch to
// change by pitchDifference.
void PursuitControls(AirItem& a, std::int16_t pitchDifference);
// Measures the target and pursues it.
void Pursue(AirItem& a, std::int32_t limit);
// Lead pursuit of a point with the target's geometry measured, keeping clear
// of the ground. The limit is not used.
void PursuePoint(AirItem& a, std::int32_t limit, const std::int32_t point[3]);
void DiveAtTarget(AirItem& a);
void DiveAtLeadPoint(AirItem& a);

inline constexpr int ATTACK_SIMPLE_PATH = 0;
inline constexpr int ATTACK_FLIGHT_PATH = 1;
// The gun attack after a manoeuvre step; path is one of the two above.
void AttackCheck(AirItem& a, int path);
// One burst.
void FireGuns(AirItem& a);

// False while the aircraft is not its group's first and some aircraft of the
// group still fights in a kind other than looking round, top cover and the
// ways home.
bool GroupFightOver(const AirItem& a);
// False while some aircraft of the group fights in a kind other than top
// cover within 400000 of the aircraft.
bool GroupNearby(const AirItem& a);

// The gun attack: at most this far it runs, and the aim point is fired at
// only when nearer than the second.
inline constexpr std::int32_t GUN_ATTACK_RANGE = 20000;
inline constexpr std::int32_t GUN_FIRE_RANGE = 15000;
// Hundredths between two bursts of a computer pilot's guns.
inline constexpr std::int16_t AI_GUN_INTERVAL = 12;

// The ground height (cm) the pursuit keeps clear of; tests give a ground of
// their own (null restores the landscape's).
using PursuitGroundFn = std::int32_t (*)(const Item& item);
void SetPursuitGroundSource(PursuitGroundFn fn);
// Weapon store n (0-3) of an aircraft with its world position, null when it
// has none; tests give stores of their own (null restores the shapes').
using GunStoreFn = std::uint8_t* (*)(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z);
void SetGunStoreSource(GunStoreFn fn);
