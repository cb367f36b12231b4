// What the 3-D world reads of the flight simulation, and the hooks the
// simulation registers. The records below carry the fields that the world,
// the frame and the animation code read, with the widths the simulation
// gives them; the simulation completes them with the rest of its fields
// (their layout in memory is its own, only widths and signedness are fixed).
// The hooks' defaults do the least a world without a running simulation needs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "3d/items.h"

struct AircraftType;
struct AirItem;
struct CommsSession;
struct World;

// Mobiles: ground vehicles and columns (class code 0x50 once complete) and
// the base of aircraft.
struct MobileItem : RotItem {
  std::int16_t velocityX, velocityY, velocityZ;  // dm/s, Y up
  std::int16_t horizontalSpeed;                  // dm/s along the heading
  std::int16_t speed;                            // dm/s
  MobileItem* listLink;                          // next on the aircraft or mobile list
  ItemPos* waypoint;                             // current waypoint; null = none
  std::uint8_t movecode;                         // bits 0-5 the movecode, bits 6-7 the side
  std::uint8_t slot;
  MobileItem* leader;  // aircraft: flight leader; column: the item in front
  MobileItem* next;    // aircraft: next of the flight; column: the item behind
  const AircraftType* type;
  std::uint8_t formation;
  std::uint8_t mood;
  std::uint16_t moveTimer;
  void* profile;
};

// A waypoint of a route (class code 1). Its position is relative to its
// target for UIDs 256 to 511, and a Y of 0 or less is a height above the
// ground (WaypointPosition resolves both).
struct WaypointItem : ItemPos {
  WaypointItem* next;  // null at the last of the route
  WaypointItem* previous;
  std::uint16_t speed;
  std::uint32_t time;
  std::uint8_t action;
  std::uint32_t arrivalRange;
  Item* target;  // the item the waypoint refers to; null for none
};

// Bullets, bombs, debris, smoke and explosions (class code 0x40).
struct TransientItem : RotItem {
  std::int16_t velocityX, velocityY, velocityZ;
  std::int16_t horizontalSpeed;
  std::int16_t speed;
  MobileItem* listLink;  // stays null
  ItemPos* waypoint;     // stays null
  std::uint8_t movecode;
  Item* launcher;  // the item it came from, or the item it follows
  Item* other;
  std::int32_t life;  // hundredths left
  TransientItem* transientLink;
  TransientItem* killLink;
  std::int16_t extra;
};

// Aircraft (class code 0x60). Only the fields the world reads so far.
struct AirItem : MobileItem {
  std::int16_t extraLoad;    // N of bombs carried: the kind-16 launcher result lands here
  std::int32_t loadFactor;   // tenths of g: above 60 the screen tints
  std::uint8_t pilotKilled;  // the view darkens while it is set
};

// The constant aircraft-type record: the leading fields in their order, then
// the ones the world reads whose place the simulation fixes.
#pragma pack(push, 1)
struct AircraftType {
  std::int16_t emptyWeight;
  std::int32_t fuelCapacity;
  std::int16_t nameText;
  std::int16_t shape;
  std::int16_t fuelFlow;
  std::uint16_t cruiseFuelFlow;
  std::uint16_t maxLevelSpeed;
  std::uint16_t slowSpeed;
  std::uint16_t cruiseSpeed;
  std::uint16_t climbSpeed;
  std::uint16_t climbPitch;
  std::uint16_t zeroThrustSpeed;
  std::uint16_t acceleration;
  // Pass 0 for view modes other than 0, pass 0 for mode 0, pass 1 for other
  // modes, pass 1 for mode 0 (words 28, 30, 32 and 34 of the record).
  std::int16_t cockpitShapes[4];
  std::uint8_t engineKind;
  // Placed by the simulation among its further fields.
  std::uint16_t engineSpeedTop, engineSpeedRated, engineSpeedIdle;
  std::uint16_t engineSample;
  std::int16_t shadowShape;
};
#pragma pack(pop)
static_assert(offsetof(AircraftType, cockpitShapes) == 28, "the cockpit shapes are words 28 to 34");

// The transient-item manager. Init3D clears these two fields when a
// mission's 3-D screen opens; the simulation completes the record.
struct TransientManager {
  std::uint16_t clearedWord;
  std::uint8_t clearedByte;
};
extern TransientManager Transients;

struct SimLinkHooks {
  // Empties the manager: no live transients, an empty dead list.
  void (*transientManagerReset)(TransientManager& manager);
  // The player's aircraft during a flight; null outside one.
  AirItem* (*playerAircraft)();
  // The head of the simulation's aircraft list (linked through listLink).
  MobileItem* (*aircraftList)();
  // The world position of a waypoint.
  void (*waypointPosition)(const WaypointItem& waypoint, std::int32_t& x, std::int32_t& y, std::int32_t& z);
  // Queues a kill event for the other players of a multiplayer game.
  void (*sendKillMessage)(CommsSession& session, Item* victim, World* world, int deathType, Item* other, int value);
  // The World of the flight or preview; null when none is set up.
  World* (*currentWorld)();
  // The World the simulation steps, which the collision search walks; null
  // when none.
  World* (*simulationWorld)();
};
// The defaults: a manager with no transients to empty, and no player aircraft.
SimLinkHooks DefaultSimLinkHooks();
void SetSimLinkHooks(const SimLinkHooks& hooks);

void TransientManagerReset(TransientManager& manager);
AirItem* PlayerAircraft();
MobileItem* AircraftList();
void WaypointPosition(const WaypointItem& waypoint, std::int32_t& x, std::int32_t& y, std::int32_t& z);
void SendKillMessage(CommsSession& session, Item* victim, World* world, int deathType, Item* other, int value);
World* CurrentWorld();
World* SimulationWorld();
