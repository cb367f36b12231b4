// The multiplayer flight: the lock step's state beside the session object
// (general/commsession.h), the lists every machine takes at a mission's start,
// the queues of kill messages and damage that the packets carry, the copies
// of the player's bullets waiting to go out as collision starts, and the
// downed, revived and departed players.
//
// Everything here does nothing in a single-player game. The transport is the
// screens' (the session service or the online lobby): they give it through
// SetNetTransport, so the simulation never includes a screen's header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "general/lockhub.h"
#include "general/lockwire.h"

struct AirItem;
struct Item;
struct MobileItem;
struct TransientItem;
struct World;
struct CommsSession;

// ---------------------------------------------------------------------------
// The transport of the flight. Every member may be null (then it does
// nothing and reports nothing sent or received).
struct NetTransport {
  // The own 12-byte packet to the hub, not guaranteed.
  bool (*sendToHub)(const std::uint8_t* bytes, std::size_t length);
  // One merged frame from the hub for this machine, taken; false when none
  // waits. `length` is the buffer's size in and the message's length out.
  bool (*receiveFrame)(std::uint8_t* buffer, std::size_t& length);
  // The hosting machine's hub: the next message from player `id` addressed
  // to the hub, taken (false when none).
  bool (*hubReceive)(std::uint32_t id, std::uint8_t* buffer, std::size_t& length);
  // The hub's frame (or the host's leave frame) to every player, guaranteed.
  bool (*hubSend)(const std::uint8_t* bytes, std::size_t length);
  // A mission-start message to every player, guaranteed.
  bool (*sendToAll)(const std::uint8_t* bytes, std::size_t length);
  // The next message addressed to this player, of anybody but the hub
  // (false when none); its sender comes back. The hub's frames stay queued.
  bool (*receiveToMe)(std::uint8_t* buffer, std::size_t& length, std::uint32_t& sender);
  // The same, only when it comes from player `id` (others stay queued).
  bool (*receiveFromPlayer)(std::uint32_t id, std::uint8_t* buffer, std::size_t& length);
  // PID_SYNC to every player (false: it could not be sent).
  bool (*sendSync)();
  // Milliseconds of the session's clock, and one pass of a wait (the window
  // kept alive, real time given up).
  std::uint64_t (*nowMs)();
  void (*waitStep)();
  // The progress bar of player n on the session sheet.
  void (*progress)(std::uint32_t number);
  // The online lobby's hub stopped and started again (its control messages).
  void (*stopLobbyHub)();
};
void SetNetTransport(const NetTransport& transport);
const NetTransport& CurrentNetTransport();
// Run when the game ends for this machine (the in-flight screen's end
// countdown goes to 0).
void SetNetEndHook(void (*hook)());

// ---------------------------------------------------------------------------
// The record.

inline constexpr int NET_PLAYERS = 8;
inline constexpr int NET_TABLE = 32;  // queued kill messages and damage entries

// A transient that hit something and waits to go out as a collision start:
// the values sent, copied when it was stored (the transient may be freed
// before the packet is built).
struct NetCollisionObject {
  bool present = false;
  std::int32_t x = 0, y = 0, z = 0;
  std::int16_t horizontalSpeed = 0, velocityY = 0;
  std::uint16_t heading = 0;
  std::uint16_t shape = 0;
};

// A kill message waiting to be sent. UIDs are the 12-bit ones, 0 none.
struct NetKillEntry {
  int deathType = 0;
  std::uint16_t victimUid = 0;  // type 1: the other aircraft; 10: the victim; 50: the target
  std::uint8_t data1High = 0;   // type 50: the high nibble of data 1 (the hit's kind and count)
  std::uint8_t value = 0;       // type 50: data 3
};

struct NetDamageEntry {
  std::uint16_t uid = 0;
  std::uint8_t value1 = 0, value2 = 0;
};

// What the other machines keep of a player's collision start until its
// follow-up arrives.
struct NetCollisionRecord {
  bool pending = false;
  std::int32_t x = 0, y = 0, z = 0;
  std::int16_t horizontalSpeed = 0, velocityY = 0;
  std::uint16_t heading = 0;
  std::int32_t life = 0;
  std::uint16_t shape = 0;
  // The player's aircraft as it was when the start arrived.
  std::int16_t savedHorizontalSpeed = 0, savedVelocityY = 0;
  std::uint16_t savedHeading = 0;
};

// The kinds of a hit that travels (the high nibble of kill message 50's
// data 1: bits 4-5 the kind, bits 6-7 the count less one).
enum NetHitKind : std::uint8_t { NETHIT_BULLET = 1, NETHIT_BOMB = 2, NETHIT_COLLISION = 3 };

struct NetPlay {
  lockwire::LockStep lock;
  lockhub::HubMerge hub;  // the hosting machine's merge
  bool hubRunning = false;

  // The allocation list: each player number's aircraft (12-bit UID, 0 none)
  // and session id; the id of the player in each slot of a frame.
  lockwire::AllocationList allocation;
  std::uint32_t slotId[NET_PLAYERS] = {};
  int slotCount = 0;

  NetCollisionObject objects[lockwire::COLLISION_OBJECTS];
  NetCollisionObject pendingObject;  // the collision start sent last
  NetKillEntry kills[NET_TABLE];
  int killRead = 0, killCount = 0;
  NetDamageEntry damage[NET_TABLE];
  int damageRead = 0, damageCount = 0;
  NetCollisionRecord records[NET_PLAYERS];

  std::uint32_t downMask = 0;      // bit n-1: player n's aircraft is down
  std::uint32_t reviveTime = 0;    // game time (hundredths) after which the own player may revive
  std::uint8_t reviveAllowed = 1;  // the SUICIDE key may revive
  std::int32_t wreckOnRevive = 2;  // 0 short wreck, 1 long wreck, 2 none
  std::uint16_t playerShape[NET_PLAYERS] = {};
  std::uint32_t leftPlayer = 0;
  std::uint32_t timeLimitEnd = 0;  // game time (from 0 at the start), hundredths
  std::uint32_t stepsSimulated = 0;
  // What the frames decoded before the last step gave each player (a
  // digest, for the hash log's "frames" part: machines that part ways there
  // did not apply the same frames before the same step).
  std::uint64_t stepFrames = 0;
  std::uint32_t missionTimeStart = 0;
  std::uint8_t stepInPeriod = 0;
  bool leaveSent = false;
  // The game ended on this machine (a lost line, the frames full): told once,
  // however many polls come before the flight has left.
  bool ended = false;
  // Hits found on this machine while a network hit is applied are the
  // frame's own: nothing goes out for them.
  bool applyingNetHit = false;
  Item* netHitShooter = nullptr;  // the sender's aircraft while his hit is applied
  bool restartFrameTimeout = true;
  std::uint64_t frameDeadlineMs = 0;
};
extern NetPlay Net;

// True while a multiplayer flight runs (the session's multiplayer flag).
bool NetRunning();

// The player number (1-8) whose aircraft has that 12-bit UID, 0 none.
int NetPlayerOfUid(std::uint16_t uid);
// The aircraft of player n (1-8), or null.
AirItem* NetAircraftOf(int number);
int NetOwnNumber();

// ---------------------------------------------------------------------------
// Mission start (the loader and the in-flight screen call them).

// The host's random generator to every player; a client takes it. The lock
// step starts afresh. Nothing in a single-player game.
void ExchangeRndList();
// Each player number's aircraft from the host; the own aircraft becomes the
// flight model's; the rings and queues are emptied.
void SendAllocationList();
// Every player says it is ready; false after 20 s (the mission starts anyway).
bool SendSync();

// ---------------------------------------------------------------------------
// The queues (Part of the session record's operations).

// A transient of the player's that hit something: its values wait in the
// first free slot (none free: nothing).
void AddCollisionObject(TransientItem& transient);
bool TakeCollisionObject(NetCollisionObject& out);
// A kill message; a full table is fatal ("Collision Table Full").
void AddCollisionEntry(const NetKillEntry& entry);
bool TakeCollisionEntry(NetKillEntry& out);
// Damage of the own aircraft for the others; nothing for no aircraft; a full
// table is fatal ("Damage table full").
void AddDamageEntry(AirItem* aircraft, int value1, int value2);
bool TakeDamageEntry(NetDamageEntry& out);
// A hit this machine's player found on anything but its own aircraft: it goes
// out as kill message 50 (a repeat of the last queued one on the same target
// and member adds to its count) and every machine applies it with its frame.
void QueueNetHit(NetHitKind kind, Item& target, int member);

// ---------------------------------------------------------------------------
// The lock step (lockstep.cpp).

// The multiplayer branch of the poll.
void LockStepPoll();
// The hosting machine's merge step; with restart it only re-arms the pace.
void HubStep(bool restart);
// This player leaves the game.
void SendLeave();
// The game ends for this machine: the handshake is never run again, the end
// countdown is 0 and the mission-end state 16.
void EndMultiplayerGame();
// The shared stages of a step (sighting, mobiles, gunners, transients) see
// the own aircraft as every other machine keeps it: between these two calls
// the own aircraft's record holds the work copy's position, attitude and
// speed (and the work copy the flown ones). Nothing outside a multiplayer
// flight.
// The mission's time of day when its steps begin (the in-flight screen's,
// after the start): each step's game and mission time count from it.
void NetStartMissionTime(std::uint32_t missionTime);
// The shared stages also start from the steering scratch (MoveTarget) and
// the looks' generator (SimEffects) as the last shared stages left them (a
// new lock step: as they are made), whatever this machine did with them in
// between.
void NetSharedStagesBegin();
void NetSharedStagesEnd();
bool NetSharedStagesActive();
void NetResetSharedScratch();
// A frame's message counted the own player down (shot down, in a
// collision), as every other machine counts him with it: his own losses
// that follow change his shared state as they change the others' copies.
void NetOwnSharedDown();
// Another player's collision message named the own aircraft: after the
// shared stages its own flight falls as a wreck, whatever its shared copy
// already was.
void NetOwnSharedCollided();
// The movement accumulation of the own aircraft (add, or take away).
void AccumulateMovement(AirItem& aircraft, bool add);
// Dead reckoning of an aircraft the network drives: velocity from heading,
// pitch and speed, then one step of displacement.
void NetMoveAircraft(MobileItem& item, World& world);

// ---------------------------------------------------------------------------
// Kills, scores and revival (netkills.cpp).

// Kill message of death type `type` about `victim` (an aircraft, or null for
// a ground hit). Nothing in a single-player game, with mission-end state 17,
// or unless the victim or the killer is the own aircraft or the type is 50 or
// 51. `killer`: type 1 the other aircraft, type 50 the item hit; `value` type
// 50's member (-1 the item itself).
void NetSendKill(Item* victim, int endState, int type, Item* killer, int value);
// Records a death in the players' counters (and the sides' in a team match).
void QueueNetEvent(Item& victim, std::uint16_t killerUid, int type);
void KillEffect(AirItem& aircraft, int type);
// What the own machine's kill message of `type` changes of its aircraft on
// every other machine's copy (when the frame brings it), made to the shared
// state of the own aircraft: its loss, its revival, its return to play. The
// own flight did the rest when the message went out. `down`: whether the
// others count the own player down, as their copies' messages left it.
void OwnKillOnSharedCopy(AirItem& aircraft, int type, bool& down);
void ReviveAircraft(AirItem& aircraft, bool broadcast);
void ResetDownedAircraft(AirItem& aircraft);
void RepairAircraft(Item& aircraft);
void MarkAircraftDown(AirItem& aircraft);
// The SUICIDE key.
void SuicidePlayer();
// A player left the flight: his aircraft is parked high above the world.
void NetPlayerLeft(int number);
// A kill message from player `sender` (its slot's event 192 + type and its
// three data bytes), on a receiving machine.
void ApplyKillMessage(int sender, int type, const std::uint8_t data[3]);
// 0 when player n's markings choice is 2, 3 or 7, else 1; whether player n
// is on the own player's team.
int NetPlayerSide(int number);
bool NetSameTeam(int number);

// ---------------------------------------------------------------------------
// Kills, scores and revival: what the screens and the 3-D world call
// (netkills.cpp).

// The 3-D world's kill message (SimLinkHooks::sendKillMessage): NetSendKill
// with the mission-end state.
void NetKillMessageHook(CommsSession& session, Item* victim, World* world, int type, Item* other, int value);
// Run when the SUICIDE key brings the player back: the in-flight screen
// re-arms its end countdown (500). None by default.
void SetNetReviveHook(void (*hook)());
// A log of the flight's kill messages (the session log's): a line for each
// one this machine queues to send ("killsent STEP type=T uid=U") and each a
// frame makes it apply ("kill STEP from=N type=T data=HHHHHH"), STEP the
// steps simulated. None by default.
void SetNetKillLog(void (*log)(const char* line));
void NetKillLogLine(const char* line);
// True while this machine flies a multiplayer flight (its own player is in
// the game).
bool NetInFlight();
// The session says player n left: during a flight he leaves the lock step
// once, whether the frames or the session tell it first. False when no
// flight runs (nothing was done).
bool NetSessionLeft(int number);
