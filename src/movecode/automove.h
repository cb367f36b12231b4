// Route following: waypoint positions, flying a route, keeping formation,
// the waypoint actions and the player's group commands.
#pragma once

#include <cstdint>

#include "ai/messages.h"

struct AirItem;
struct Item;
struct MobileItem;
struct WaypointItem;

// Waypoint actions (the action byte of a waypoint).
inline constexpr std::uint8_t WPA_END_ROUTE = 3;
inline constexpr std::uint8_t WPA_LOOP_BACK = 4;
inline constexpr std::uint8_t WPA_LOOP = 5;
inline constexpr std::uint8_t WPA_BOMB = 8;
inline constexpr std::uint8_t WPA_GROUND_ATTACK = 10;
inline constexpr std::uint8_t WPA_LOOP_END = 14;
inline constexpr std::uint8_t WPA_UNTIL_DESTROYED = 15;
inline constexpr std::uint8_t WPA_FIRST_ONLY = 16;
inline constexpr std::uint8_t WPA_VANISH = 17;
inline constexpr std::uint8_t WPA_JUMP = 21;
inline constexpr std::uint8_t WPA_SKIP_TO_LOOP = 23;
inline constexpr std::uint8_t WPA_NOTHING = 24;
inline constexpr std::uint8_t WPA_LAND = 25;

// Movecodes route following hands items over to.
inline constexpr std::uint8_t MC_ROUTE = 0;
inline constexpr std::uint8_t MC_HALTED = 1;
inline constexpr std::uint8_t MC_ROUTE_ENGAGE = 6;
inline constexpr std::uint8_t MC_BOMBING = 14;
inline constexpr std::uint8_t MC_GROUND_ATTACK = 16;
inline constexpr std::uint8_t MC_LANDING = 56;
inline constexpr std::uint8_t MC_COMBAT = 57;

// A chain of waypoints each placed relative to the next may be this deep.
inline constexpr int WAYPOINT_TARGET_DEPTH = 16;

// Positions. Each writes MoveTarget's point and arrival range and answers
// the point (MoveTarget's three coordinates).
//
// The world position of a waypoint: relative to its target, and a height of
// 0 or less resolved against the ground once and for all. A null waypoint,
// and a chain of relative waypoints deeper than WAYPOINT_TARGET_DEPTH, are
// fatal.
std::int32_t* WaypointPosition(WaypointItem* waypoint);
// The position of the item's current waypoint, for the views and the map.
// Without a waypoint: the point above home an aircraft heads for, else the
// item's own position (nothing is fatal, nothing changes).
std::int32_t* CurrentWaypointPosition(MobileItem& item);
// The point the item steers for: its waypoint (moved by the waypoint's or
// the group's target), else 80000 above home. An item with neither stops
// where it is (movecode 1) unless a person flies it (IsHumanAircraft); the point is then its
// own position.
std::int32_t* CurrentWaypointTarget(MobileItem& item);

// The item's waypoint; null when it has none or the link is not resolved.
WaypointItem* CurrentWaypoint(const MobileItem& item);

// Steps.
void FollowLeaderStep(AirItem& item);
void HoldFormationStep(AirItem& item);
// The leader's velocity, speeds and attitude, taken over by a member that
// moves as its leader does (a held formation, a column on its leader's leg).
void CopyLeaderMotion(MobileItem& item, const MobileItem& leader);

// Waypoint events.
void NextWaypoint(MobileItem& item);
void ArriveAtWaypoint(MobileItem& item);
void ApplyWaypointAction(MobileItem& item, std::uint8_t movecode, WaypointItem* waypoint, std::uint8_t action);
bool FuelShort(const AirItem& aircraft, std::int32_t reserve);
void SetGroupWaypoint(AirItem& aircraft, AirItem* firstFlight, WaypointItem* waypoint);
// The text the player reads on arriving at a waypoint.
std::uint16_t WaypointText(const WaypointItem& waypoint);

// Rounds left in a weapon store: the high half of its 32-bit count.
int StoreRounds(const std::uint8_t* store);
// The rounds of the first of the item's weapon launchers 0 to 3; 0 without one.
int FirstLauncherRounds(Item& item);

// The clock back to real time and the player's aircraft under manual control.
void RestoreManualFlight();

// Once a step of manual flight: the player's aircraft against its route.
void PlayerRouteCheck(AirItem& aircraft);

// The sources route following reads the world through; tests put their own
// here (null restores the landscape's, the shapes' and the text system's).
using PointGroundFn = std::int32_t (*)(std::int32_t x, std::int32_t y, std::int32_t z);
void SetRouteGroundSource(PointGroundFn fn);
using FirstLauncherFn = std::uint8_t* (*)(Item& item);
void SetRouteLauncherSource(FirstLauncherFn fn);
void SetRouteTextSource(TextListEntryFn fn);
using UidTextFn = std::uint16_t (*)(int uid);
void SetRouteUidTextSource(UidTextFn fn);
