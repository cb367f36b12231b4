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

// The sentinel of a link the battlefield loader has not resolved yet (a
// waypoint or target named by a later record). Nothing dereferences it.
extern Item UnresolvedLinkMark;
inline Item* const UNRESOLVED_LINK = &UnresolvedLinkMark;
inline bool IsUnresolved(const ItemPos* p) { return p == UNRESOLVED_LINK; }

// Mobiles: ground vehicles and columns (class code 0x50 once complete) and
// the base of aircraft.
struct MobileItem : RotItem {
  std::int16_t velocityX, velocityY, velocityZ;  // dm/s, Y up
  std::int16_t horizontalSpeed;                  // dm/s along the heading
  std::int16_t speed;                            // dm/s
  MobileItem* listLink;                          // next on the aircraft or mobile list
  ItemPos* waypoint;                             // current waypoint; null = none, UNRESOLVED_LINK while loading
  std::uint8_t movecode;                         // bits 0-5 the movecode, bits 6-7 the side
  std::uint8_t slot;   // aircraft: bits 0-4 the flight in the group, 5-7 the place in the flight
  MobileItem* leader;  // aircraft: flight leader; column: the item in front
  MobileItem* next;    // aircraft: next of the flight; column: the item behind
  const AircraftType* type;
  std::uint8_t formation;  // bits 0-6 the formation, bit 7 formed up
  std::uint8_t mood;       // bit 0 slow down, bits 1-5 duty x 2, bits 6-7 fight mood
  std::uint16_t moveTimer;
  void* profile;

  std::uint8_t MoveCode() const { return movecode & 0x3F; }
  // The side stays whatever the movecode becomes.
  void SetMoveCode(std::uint8_t code) { movecode = static_cast<std::uint8_t>((movecode & 0xC0) | (code & 0x3F)); }
  std::uint8_t Side() const { return movecode >> 6; }
  std::uint8_t FlightSlot() const { return slot >> 5; }  // 0 = the flight leader
  std::uint8_t WingSlot() const { return slot & 0x1F; }  // 0 = the group's first flight
  // The formation number is a signed 7-bit value.
  int FormationNumber() const {
    const int n = formation & 0x7F;
    return n >= 64 ? n - 128 : n;
  }
  bool FormedUp() const { return (formation & 0x80) != 0; }
  void SetFormedUp(bool on) { formation = static_cast<std::uint8_t>(on ? (formation | 0x80) : (formation & 0x7F)); }
  bool SlowDownRequest() const { return (mood & 1) != 0; }
  void SetSlowDownRequest(bool on) { mood = static_cast<std::uint8_t>(on ? (mood | 1) : (mood & ~1)); }
  std::uint8_t DutyValue() const { return (mood >> 1) & 0x1F; }
  std::uint8_t FightMood() const { return mood >> 6; }
  void SetFightMood(std::uint8_t m) { mood = static_cast<std::uint8_t>((mood & 0x3F) | ((m & 3) << 6)); }
};

// A waypoint of a route (class code 1). Its position is relative to its
// target for UIDs 256 to 511, and a Y of 0 or less is a height above the
// ground (WaypointPosition resolves both).
struct WaypointItem : ItemPos {
  WaypointItem* next;  // null at the last of the route
  WaypointItem* previous;
  std::uint16_t speed;         // dm/s for the leg ending here; 0 = the type's cruise speed
  std::uint32_t time;          // mission time in hundredths; 0 = none
  std::uint8_t action;         // 0-26
  std::uint32_t arrivalRange;  // cm; 0 = judged by the speed
  Item* target;                // null for none; UNRESOLVED_LINK while loading
};

// Bullets, bombs, debris, smoke and explosions (class code 0x40).
struct TransientItem : RotItem {
  std::int16_t velocityX, velocityY, velocityZ;
  std::int16_t horizontalSpeed;
  std::int16_t speed;
  MobileItem* listLink;   // stays null
  ItemPos* waypoint;      // stays null
  std::uint8_t movecode;  // a transient movecode 20-54, or 1 once killed
  Item* launcher;         // the item it came from, or the item it follows
  Item* other;
  std::int32_t life;  // hundredths left
  TransientItem* transientLink;
  TransientItem* killLink;
  std::int16_t extra;
  // In a multiplayer game: this machine's alone (its own shots and drops,
  // the copies of the others' shots, what its drawing launched, and what
  // these launched), not alike on the other machines. Always false in a
  // game of one.
  bool own = false;

  std::uint8_t MoveCode() const { return movecode & 0x3F; }
  void SetMoveCode(std::uint8_t code) { movecode = static_cast<std::uint8_t>((movecode & 0xC0) | (code & 0x3F)); }
};

struct ScoreTally;

// Aircraft (class code 0x60).
struct AirItem : MobileItem {
  Item* target;  // what this pilot attacks; null = none
  Item* home;    // whose position is the home point
  AirItem* attacker;
  std::uint8_t morale;     // default 120
  std::uint8_t skillByte;  // bits 0-3 skill, 4-6 duty, bit 7 a wingman
  std::uint8_t manoeuvre;  // bits 2-7 the manoeuvre kind, bits 0-1 character
  std::uint8_t phase;      // bits 0-3 phase, bit 4 simplified flight, bits 5-7 role
  std::uint16_t buffetTimer;
  std::int16_t wantBank;
  std::int16_t pitchErr, rollErr;
  std::uint16_t wantHeading;
  std::int16_t jolt;
  ScoreTally* tally;  // the air group's; priority 9 marks the player's group
  std::int16_t gunTimer;
  std::uint8_t rosterSlot;  // slot as made, for the assessment
  AirItem* nextFlight;
  AirItem* groupLeader;
  std::int32_t fuelReserve;
  std::int32_t fuel;  // 100000 units weigh 1 N
  std::int16_t cgArm;
  std::int16_t engineSpeed;
  std::int16_t throttle;   // 0-100
  std::int16_t extraLoad;  // N of bombs carried: the kind-16 launcher result lands here
  std::int16_t weight;     // N
  std::uint16_t fmPitch;
  std::uint16_t aoa;
  std::uint16_t rightWingAngle, leftWingAngle;
  std::uint16_t peakAoa;
  std::uint16_t slipAngle;
  std::int32_t turnRate;
  std::int32_t pitchRateAverage, yawRateAverage, rollRateAverage;
  Item* groupTarget;
  std::uint16_t fmRoll;
  std::uint16_t bankAngle;
  std::uint16_t fmHeading;
  std::int32_t depth;
  std::int32_t loadFactor;  // tenths of g: above 60 the screen tints
  std::int16_t trimThrottle, trimHold;
  std::uint8_t contact;      // bit 7 on the ground, bits 0-6 the parked marker
  std::uint8_t pilotKilled;  // the view darkens while it is set
  std::int16_t speedIndicator;
  std::int16_t lastVelocityX, lastVelocityY, lastVelocityZ;
  std::int16_t sinkRate;
  std::int16_t speedCm;
  std::int16_t pitchRate, yawRate, rollRate;
  std::int32_t speedMm;
  std::int16_t aileron, elevator, rudder;  // -32767..32767
  std::int16_t elevatorRaw;

  std::uint8_t Skill() const { return skillByte & 0x0F; }
  std::uint8_t Duty() const { return (skillByte >> 4) & 7; }
  bool IsWingman() const { return (skillByte & 0x80) != 0; }
  std::uint8_t ManoeuvreKind() const { return manoeuvre >> 2; }
  void SetManoeuvreKind(std::uint8_t k) { manoeuvre = static_cast<std::uint8_t>((manoeuvre & 3) | (k << 2)); }
  std::uint8_t Character() const { return manoeuvre & 3; }
  std::uint8_t Phase() const { return phase & 0x0F; }
  void SetPhase(std::uint8_t p) { phase = static_cast<std::uint8_t>((phase & 0xF0) | (p & 0x0F)); }
  bool Simplified() const { return (phase & 0x10) != 0; }
  std::uint8_t Role() const { return phase >> 5; }
  bool OnGround() const { return (contact & 0x80) != 0; }
};

// The constant aircraft-type record, byte-packed in its order.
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
  std::uint8_t engineKind;  // 0 does not fight; 1 and 2 fighting kinds
  std::int16_t span;
  std::int16_t aileronSpan;
  std::uint16_t aileronThrow;
  std::int16_t wingArea;
  std::int16_t bodyDragArea;
  std::uint16_t dihedral;
  std::uint8_t aileronDrag;
  std::int16_t tailFigure;
  std::uint16_t tailDownAngle;
  std::int16_t tailArea;
  std::int16_t tailLiftFactor;
  std::int16_t tailDragFactor;
  std::int16_t finFactor;
  std::int16_t finDragFactor;
  std::int16_t tailAspect;
  std::int16_t finArea;
  std::uint16_t autoRollRate;
  std::uint16_t autoPitchRate;
  std::uint16_t diveEngineSpeed;
  std::uint16_t windmillSpeed;
  std::uint16_t fullEngineSpeed;
  std::int16_t torqueFactor;
  std::uint16_t idleEngineSpeed;
  std::uint16_t structuralSpeed;
  std::int32_t ceiling;
  std::int32_t combatCeiling;
  std::uint16_t gunSample;
  std::uint16_t secondGunSample;  // 0xFFFF = none
  std::uint16_t engineSample;
  std::int16_t pitchInertia, yawInertia, rollInertia;
  std::int16_t slipstreamFactor;
  std::int16_t gyroFactor;
  std::int16_t wingMoment;
  std::int16_t momentFactor;
  std::int16_t fullTankArm;
  std::int16_t liftArm;
  std::int16_t tailArm;
  std::uint16_t incidence;
  std::uint16_t tailIncidence;
  std::uint16_t liftTable[37];
  std::int16_t stallAngle;
  std::int16_t dragTable[19];
  std::int16_t thrustTable[11];
  // Ours: the shadow drawn under the player's aircraft.
  std::int16_t shadowShape;
};
#pragma pack(pop)
static_assert(offsetof(AircraftType, cockpitShapes) == 28, "the cockpit shapes are words 28 to 34");
static_assert(offsetof(AircraftType, engineKind) == 36, "the engine kind follows the cockpit shapes");

// The transient-item manager: one object for the program's run. Init3D
// clears the two cleared fields when a mission's 3-D screen opens; the
// simulation launches, kills and frees transients through the rest. The
// script-set values (bursts without the key, the pending scripted hit) are
// battlefield globals of the simulation and live there.
struct TransientManager {
  TransientItem* killList = nullptr;  // killed since the last purge, oldest first
  std::int32_t liveCount = 0;         // launched and not yet killed (the shared ones)
  std::int32_t ownLiveCount = 0;      // the same of the own ones (a multiplayer game)
  std::uint16_t gunInterval = 12;     // hundredths between two bursts of the player's guns
  std::int32_t scatterBox[4] = {};    // minimum X, minimum Z, maximum X, maximum Z
  std::uint8_t smokeTrails = 0;       // aircraft given a smoke-trail number (at most 6)
  std::uint32_t burstTime = 0;        // hundredths of the player's current burst
  std::uint8_t gunJammed = 0;
  std::uint16_t clearedWord = 0;
  std::uint8_t clearedByte = 0;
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
  // The item that message queue entry i (0 = the newest) is about, or null
  // when the entry is free or about nothing.
  Item* (*messageSubject)(int entry);
};
// The defaults: a manager with no transients to empty, and no player aircraft.
SimLinkHooks DefaultSimLinkHooks();
void SetSimLinkHooks(const SimLinkHooks& hooks);
// The hooks in force, for a caller that changes only some of them.
SimLinkHooks CurrentSimLinkHooks();

void TransientManagerReset(TransientManager& manager);
AirItem* PlayerAircraft();
MobileItem* AircraftList();
void WaypointPosition(const WaypointItem& waypoint, std::int32_t& x, std::int32_t& y, std::int32_t& z);
void SendKillMessage(CommsSession& session, Item* victim, World* world, int deathType, Item* other, int value);
World* CurrentWorld();
World* SimulationWorld();
inline constexpr int MESSAGE_ENTRIES = 5;
Item* MessageSubject(int entry);
