// The movecodes of computer-flown aircraft besides the route: take-off,
// re-entry climb, crippled flight, the simplified fight, rolling to a stop,
// tumbling wrecks, bombing runs, ground attacks, running in on an enemy and
// landing. The handlers themselves are declared with the others in
// handlers.h; this header has what they share with the rest of the game.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;
struct World;

// Take-off and climb.
inline constexpr std::int32_t TAKEOFF_ROTATE_SPEED = 201;  // dm/s: the nose lifts from here
inline constexpr std::uint16_t TAKEOFF_ROTATE_PITCH = 1092;
inline constexpr std::uint16_t TAKEOFF_CLIMB_PITCH = 2367;
inline constexpr std::int32_t TAKEOFF_CLIMB_SPEED = 224;
inline constexpr std::int32_t TAKEOFF_CLEAR_HEIGHT = 21336;  // cm above the ground: the route takes over

// Movecodes these handlers hand items to.
inline constexpr std::uint8_t MC_RESPAWN = 8;
inline constexpr std::uint8_t MC_CRIPPLED = 9;
inline constexpr std::uint8_t MC_SIMPLE_COMBAT = 11;
inline constexpr std::uint8_t MC_GROUND_ROLL = 12;
inline constexpr std::uint8_t MC_TUMBLE = 13;
inline constexpr std::uint8_t MC_ESCORT_ATTACK = 55;

// Ground attack states (low four bits of the phase).
inline constexpr std::uint8_t ATTACK_GUNS = 1;
inline constexpr std::uint8_t ATTACK_BOMBS = 2;
inline constexpr std::uint8_t ATTACK_BOMBS_GONE = 3;

// Kind of the weapon stores that hold bombs.
inline constexpr int LAUNCHER_BOMB_RACK = 16;

// Death type of an aircraft that burnt out on the ground.
inline constexpr int DEATH_BURNT_OUT = 12;
// Samples and music.
inline constexpr std::uint16_t MUSIC_RUN_IN_UNSEEN = 29443;
inline constexpr std::uint16_t MUSIC_RUN_IN_ABOVE = 29442;
inline constexpr std::uint16_t MUSIC_RUN_IN_BELOW = 29444;

// The follower's take-off: climbs out behind its leader without turning.
void TakeOffFollowStep(AirItem& item);

// The point the aircraft steers for to meet its target: the target's
// position, moved by the aircraft's character when the attack-offset option
// is on. Writes MoveTarget's point and answers it.
std::int32_t* InterceptPoint(AirItem& item);

// A new manoeuvre kind for the simplified fight, from one draw of the shared
// generator; the character bits stay.
void ChooseRandomManoeuvre(AirItem& item);

// What the handlers read of the world and how they release weapons; tests
// put their own here. A null member restores the game's.
struct AircraftHandlerSources {
  // The ground height (cm) under an item.
  std::int32_t (*groundUnder)(const Item& item);
  // Ground contact: 0 in the air, else the slope's pitch and roll.
  int (*contact)(Item& item, std::uint16_t& pitch, std::uint16_t& roll);
  // Weapon store n of an item of a kind (-1 any), with its world position;
  // null when it has none.
  std::uint8_t* (*launcher)(Item& item, int n, int kind, std::int32_t& x, std::int32_t& y, std::int32_t& z);
  // The offset of a group's n-th member with launchers; false without one.
  bool (*memberPoint)(const Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z);
  // One bomb from every loaded rack: the count of the last rack that dropped.
  int (*dropBombs)(AirItem& aircraft, World& world);
  // One bomb, falling, from a rack at a point.
  void (*launchBomb)(AirItem& aircraft, std::int32_t x, std::int32_t y, std::int32_t z, World& world);
  // One bullet from a gun at a point.
  void (*launchBullet)(AirItem& aircraft, std::int32_t x, std::int32_t y, std::int32_t z, World& world);
  // A fire on a wreck, and the dust behind a wreck on the ground.
  void (*launchFire)(Item& item, World& world);
  void (*launchPuff)(Item& item, World& world);
  // Makes a re-entering aircraft whole again.
  void (*repair)(AirItem& aircraft);
  // The player's key that releases a re-entering aircraft.
  bool (*releaseKey)();
};
void SetAircraftHandlerSources(const AircraftHandlerSources& sources);
