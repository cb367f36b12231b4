// Transient items: bullets, bombs, debris, smoke, fire, dust and explosions.
// The manager launches them onto the transient list and into the world's
// sectors, kills them when their life ends (and the shortest-lived beyond
// 128 alive at the end of every step) and frees the killed ones once per
// drawn frame. Every visual effect of the simulation and of the frame's
// animation goes through the launches here; their motion and impacts live
// beside them.
//
// In a multiplayer game every machine steps the world alike, but not every
// transient is alike on every machine: the own aircraft's shots and bombs
// (no machine launches a copy of its own), the copies of the others' shots
// the frames bring, what the drawing launches round what this machine's eye
// sees, and everything these launch in turn. Those are the machine's own:
// the shared stages neither step nor count them (they step after them, on a
// generator of their own), the cap culls them apart, and what they and the
// drawing's launches write into an item of the shared world lands in an
// overlay of this machine's instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "3d/3dcom.h"
#include "3d/simlink.h"

struct World;

// Transient records allocated and not yet killed or freed (the temporary
// hit items count while they exist); emitters thin their smoke by it. In a
// multiplayer game the shared ones alone.
extern std::int32_t TransientPopulation;

inline constexpr int TRANSIENT_CAP = 128;
inline constexpr int TRANSIENT_SHAPE_MAX = 300;
inline constexpr std::uint8_t TRANSIENT_DEAD = 1;  // the movecode of a killed transient
inline constexpr int SMOKE_TRAILS_MAX = 6;
inline constexpr const char* TRANSITE_SRC = "C:3d\\transite";
inline constexpr int TRANSITE_BAD_SHAPE_LINE = 2813;

// Bytes of an aircraft's animation data the launches use: the smoke-trail
// number (just before the smoke bit's byte) and the launches' call counter.
inline constexpr int AIR_TRAIL_NUMBER = 93;
inline constexpr int AIR_SMOKE_FLAG_BYTE = 94;
inline constexpr std::uint8_t AIR_SMOKE_FLAG = 0x04;
// The animation counter: the word after the flags byte.
inline constexpr int ANIM_COUNTER = 1;

// The script-set fields of the manager: battlefield globals 94, 48 and 95.
std::int32_t& RemoteFire();
std::int32_t& PendingHitUID();
std::int32_t& PendingHitKind();

// Mission start: empty lists and counts; the smoke-trail numbers start again.
void ResetTransientManager(TransientManager& m);

// The basic launch: a transient at the launcher's position (null: at 0),
// on the transient list but in no sector yet; null when no record could be
// had. A shape outside 0..300 is fatal.
TransientItem* LaunchTransient(TransientManager& m, Item* launcher, int shape, std::int32_t life, int movecode);
// Also the source's attitude, velocity and horizontal speed.
TransientItem* LaunchTransientFrom(TransientManager& m, Item& source, int shape, std::int32_t life, int movecode);
// Also the item it follows.
TransientItem* LaunchAttached(TransientManager& m, Item& item, Item* other, int shape, std::int32_t life, int movecode);
struct TransientMotion {
  std::int32_t x = 0, y = 0, z = 0;
  std::uint16_t heading = 0, pitch = 0, roll = 0;
  std::int16_t velocityX = 0, velocityY = 0, velocityZ = 0;
  std::int16_t horizontalSpeed = 0, speed = 0;
};
// Every field given, put into the world; a marker life above 0 also
// launches a marker that fires again from the marker launcher.
TransientItem* LaunchTransientFull(TransientManager& m, Item* launcher, int shape, std::int32_t life, int movecode,
                                   const TransientMotion& motion, int side, std::int32_t markerLife,
                                   Item* markerLauncher, int member, World& world);
void LinkToWorld(TransientManager& m, TransientItem& t, World& world);
// Counted once however often it is called; the item stays in its sector
// and on the list, with movecode 1, until the next purge.
void KillTransient(TransientManager& m, TransientItem& t);
// At the end of every simulation step: kills the shortest-lived above 128
// alive (the shared ones and the own ones apart; bombs and linked blasts,
// whose ends change the world, are spared). So the cap falls alike on every
// machine and in every view, whatever the pace of the drawn frames.
void CullTransients(TransientManager& m);
// Once per drawn frame, after the drawing (whose walks run steps and hold
// transients meanwhile): the cull, then every killed transient freed.
void PurgeTransients(TransientManager& m, World& world);
// The transients on the list from head; in a multiplayer game the shared
// live ones alone.
int CountTransients(const TransientItem* head);

// Whether a transient launched now is the machine's own (only ever in a
// multiplayer game): everything launched outside the shared stages, the
// frames' decoding and the battlefield's events, and in them what an own
// launch or an own transient's step launches.
bool LaunchesOwnTransients();
// While one lives, launches are shared ones (the frames' decoding and the
// battlefield's events, which every machine runs alike).
class SharedLaunches {
 public:
  SharedLaunches();
  ~SharedLaunches();
  SharedLaunches(const SharedLaunches&) = delete;
  SharedLaunches& operator=(const SharedLaunches&) = delete;
};
// While one lives, launches are own ones, and the looks' draws come from the
// own transients' generator, so that the shared one stands alike on every
// machine (nested ones share the outermost's generator).
class OwnLaunches {
 public:
  OwnLaunches();
  ~OwnLaunches();
  OwnLaunches(const OwnLaunches&) = delete;
  OwnLaunches& operator=(const OwnLaunches&) = delete;

 private:
  bool engaged_ = false;  // a multiplayer game's: undone as it was done
};
// While one lives over an item of the shared world, in a multiplayer game,
// what is written into the item's animation data (a frame launch's marks, an
// own transient's counter on its launcher) goes to this machine's overlay of
// the item: the item shows the overlay's bytes meanwhile and its own again
// afterwards. Nothing in a game of one, or over an own transient.
class OwnWrites {
 public:
  explicit OwnWrites(Item* item);
  ~OwnWrites();
  OwnWrites(const OwnWrites&) = delete;
  OwnWrites& operator=(const OwnWrites&) = delete;

 private:
  Item* item_ = nullptr;
  std::vector<std::uint8_t> shared_;  // the item's own bytes, given back afterwards
};
// The overlays kept (tests).
std::size_t OwnOverlayCount();
void AssignSmokeTrail(TransientManager& m, AirItem& aircraft);

// The launches; each answers the last transient launched (null when none).
TransientItem* LaunchGroundScatter(TransientManager& m, Item& item, std::int32_t x, std::int32_t z, World& world,
                                   int count);
// shapeOverride 0: the blast shape, pulled toward the viewer.
TransientItem* LaunchExplosion(TransientManager& m, Item& item, World& world, int shapeOverride = 0);
TransientItem* LaunchFragments(TransientManager& m, Item& item, int shape, World& world);
// mode bit 7: a side puff at the item; else behind it (1: faster).
TransientItem* LaunchPuff(TransientManager& m, Item& item, World& world, int mode);
TransientItem* LaunchTrailPiece(TransientManager& m, Item& item, std::int32_t x, std::int32_t y, std::int32_t z,
                                World& world);
TransientItem* LaunchSmokeColumn(TransientManager& m, Item& item, int shape, World& world);
TransientItem* LaunchBullet(TransientManager& m, Item& shooter, int shape, std::int32_t x, std::int32_t y,
                            std::int32_t z, World& world);
// A bullet another player fired, as the network carries it.
struct RemoteBullet {
  std::int32_t x = 0, y = 0, z = 0;
  std::uint16_t heading = 0;
  std::int16_t horizontalSpeed = 0, verticalSpeed = 0;
  std::int32_t life = 50;
};
TransientItem* LaunchRemoteBullet(TransientManager& m, Item& shooter, const RemoteBullet& values, World& world);
TransientItem* LaunchBurst(TransientManager& m, Item& item, World& world);
TransientItem* LaunchDebrisBurst(TransientManager& m, Item& item, World& world);
TransientItem* LaunchFire(TransientManager& m, Item& item, World& world);
TransientItem* LaunchFallingPiece(TransientManager& m, Item& item, World& world);
TransientItem* LaunchDelayedBlasts(TransientManager& m, Item& item, World& world);
TransientItem* LaunchFlames(TransientManager& m, Item& item, World& world);
TransientItem* LaunchDebrisCloud(TransientManager& m, Item& item, World& world);
TransientItem* LaunchGroundHit(TransientManager& m, Item& item, World& world);
TransientItem* LaunchSparks(TransientManager& m, RotItem& item, World& world);
TransientItem* LaunchSmallExplosion(TransientManager& m, Item& item, World& world);
TransientItem* LaunchDebris14(TransientManager& m, Item& item, World& world);
TransientItem* LaunchWreckage(TransientManager& m, Item& item, World& world);
// part: the bit position of the part in the part-damage word.
TransientItem* LaunchPartDebris(TransientManager& m, AirItem& aircraft, int part, bool random, World& world);
TransientItem* LaunchSmokeTrail(TransientManager& m, AirItem& aircraft, World& world);
TransientItem* LaunchBigFire(TransientManager& m, Item& item, World& world);
TransientItem* LaunchCrater(TransientManager& m, Item& item, bool fromLauncher, World& world);
TransientItem* LaunchAttachedBlast(TransientManager& m, Item& item, World& world);
TransientItem* LaunchAttachedFlame(TransientManager& m, Item& item, World& world);
TransientItem* LaunchAttachedSmoke(TransientManager& m, Item& item, World& world);
// One bomb, falling (released) or hanging from its rack until it drops.
TransientItem* LaunchBomb(TransientManager& m, AirItem& aircraft, std::int32_t x, std::int32_t y, std::int32_t z,
                          bool released, World& world);
TransientItem* LaunchGroundBlast(TransientManager& m, Item& item, World& world);
TransientItem* LaunchImpactPuff(TransientManager& m, Item& item, World& world);
TransientItem* LaunchRing16(TransientManager& m, Item& item, World& world);
// member: the member of other that the blast destroys when it ends.
TransientItem* LaunchLinkedBlast(TransientManager& m, Item& item, Item* other, int member, World& world);
TransientItem* LaunchSplinters(TransientManager& m, Item& item, World& world);
TransientItem* LaunchSplinters142(TransientManager& m, Item& item, World& world);
TransientItem* LaunchScatterField(TransientManager& m, Item& item, int shape, World& world);
TransientItem* LaunchMines(TransientManager& m, Item& item, int shape, World& world);
// A marker from a transient: when its life ends, the item fires again from
// its weapon launcher `member`, life - 1 more times.
TransientItem* LaunchMarker(TransientManager& m, TransientItem& from, int side, std::int32_t life, Item* item,
                            int member, World& world);
// What a marker's animation data hold: the item that fires and its launcher.
Item* MarkerItem(const TransientItem& marker);
int MarkerMember(const TransientItem& marker);

// The bomb racks (weapon launchers 0-3 of kind 16). One bomb from every
// loaded rack; answers the bomb count of the last rack that dropped, 0 when
// none did.
int DropBombs(TransientManager& m, AirItem& aircraft, World& world);
// Every bomb at once, falling; answers the bombs dropped.
int DropAllBombs(TransientManager& m, AirItem& aircraft, World& world);
// The aircraft type's gun samples loop at the aircraft.
void GunSound(TransientManager& m, AirItem& aircraft);

// What the launches read of the shapes and the land: a transient's new
// animation data, a 16-bit word of a shape's header (word 1 the size, 3 the
// type, 4-6 the half sizes), a bomb rack n of an item with its position, the
// ground height under an item. A null member keeps the world's own; tests
// give their own.
struct TransientShapeSource {
  int (*newAnimData)(Item& item) = nullptr;
  int (*headerWord)(int shape, int word) = nullptr;
  std::uint8_t* (*rack)(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) = nullptr;
  std::int32_t (*ground)(const Item& item) = nullptr;
};
void SetTransientShapeSource(const TransientShapeSource& source);

// What the frame's animation launches, into the program's one manager and
// the current world (else the one the simulation steps).
void FrameLaunch(AnimLaunch kind, Item& item, std::int32_t arg, const std::int32_t* position);
// The animation hooks the simulation registers with the frame: its launches
// land here; sinking items stay where they are, since a sink asked for while
// drawing would move the world by the frame rate and the view (the world must
// be the same on every machine and in every view).
const AnimHooks& SimAnimHooks();
