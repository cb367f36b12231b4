// Hits and what they do: the strength test and destroy effects of ground
// objects, the part damage of aircraft, wrecks falling and burning out, the
// player's guns and bombs, the player's aircraft meeting the world, and the
// hits other players and battlefield scripts ask for.
#pragma once

#include <array>
#include <cstdint>

#include "3d/simlink.h"

struct World;

// The kind of destroy effect and hit sound of each shape 0 to 264 (kind 0
// beyond the table).
inline constexpr int HIT_EFFECT_SHAPES = 265;
extern const std::array<std::uint16_t, HIT_EFFECT_SHAPES> HitEffectKind;
int HitEffectKindOf(int shape);

// The parts of the part-damage word (each the bit position of its level).
inline constexpr int PART_LEFT_INNER_PANEL = 0;
inline constexpr int PART_LEFT_OUTER_PANEL = 2;
inline constexpr int PART_RIGHT_INNER_PANEL = 4;
inline constexpr int PART_RIGHT_OUTER_PANEL = 6;
inline constexpr int PART_TAIL = 8;
inline constexpr int PART_GEAR = 10;
inline constexpr int PART_ENGINE_TWO = 12;
inline constexpr int PART_NONE = 14;
inline constexpr int PART_PILOT = 16;
inline constexpr int PART_MOTOR = 18;
inline constexpr int PART_TANK = 20;
inline constexpr int PART_FIRST_INTERNAL = 16;

// Shapes of wrecks and of the temporary hit items.
inline constexpr std::uint16_t SHAPE_EXPLODED_WRECK = 149;
inline constexpr std::uint16_t SHAPE_BURNT_OUT = 42;
inline constexpr std::uint16_t SHAPE_HIT_BLAST = 56;
inline constexpr std::uint16_t FALLING_BOMB_SHAPE = 57;
inline constexpr std::uint16_t GUN_BULLET_SHAPE = 53;

// Bytes of an aircraft's animation data read and written here: the 3-D
// frame's weapon-state and gun-fire bytes and the last attacker's UID word.
inline constexpr int AIR_WEAPON_STATE = 91;
inline constexpr int AIR_GUN_FIRE = 92;
inline constexpr int AIR_ATTACKER_WORD = 77;

// The two words of a weapon store: the armed word (the low half of the
// 32-bit count) and the rounds (its high half).
inline constexpr int STORE_ARMED = 7;
inline constexpr int STORE_ROUND_COUNT = 9;

// Animation state of an item's (or member's) animation data: bits 3-4.
int AnimState(const std::uint8_t* anim);
void SetAnimState(std::uint8_t* anim, int state);
// The level (0-3) of one part of an aircraft; 0 without animation data.
int PartLevel(const Item& aircraft, int part);
// Sets flag `bit` of the mission's result (0-31) or outcome (32-63) flags.
void SetOutcomeFlag(int bit);
// Marks an item destroyed: its status byte from its shape's damage word and
// the destroyed flag; an item already marked stays as it is.
void MarkDestroyed(Item& item);

// A transient t hit item (member n, -1 the item itself).
void HitItem(TransientManager& m, Item& item, TransientItem& t, World& world, int member);
// In a multiplayer game nothing goes out from here: a hit that travels went
// out before it was applied, and every other hit happens alike everywhere.
void HitGroundItem(TransientManager& m, Item& item, TransientItem& t, World& world, int member, bool explosive);
void HitAircraft(TransientManager& m, AirItem& a, World& world, bool allParts, Item* shooter);
void SetPartDamage(TransientManager& m, AirItem& a, World& world, int part, int level, bool internal, bool keepMovecode,
                   bool randomDebris, bool fromPlayer);
void PartHitEffect(TransientManager& m, AirItem& a, int part, int level, World& world);
// Damage the flight itself does (a wing torn off by the load or the speed,
// the ground's blows): raised to at least `level` through the damage routine,
// so that the debris flies, the break sounds, the aircraft is lost and, for
// the model's own aircraft (fromPlayer), the other machines of a multiplayer
// game hear of it. The caller sets the movecode that follows.
void FlightPartDamage(AirItem& a, int part, int level, bool fromPlayer);
// position null: at the item.
void DestroyAircraft(TransientManager& m, Item& item, World& world, int member, const std::int32_t* position,
                     bool explode);
void FallingWreckStep(AirItem& a);
void PlayerWeapons(TransientManager& m, AirItem* a, World& world);
void PlayerCollisions(TransientManager& m);
void NetworkPartDamage(TransientManager& m, AirItem& a, World& world, int level, int part);
void NetCollision(TransientManager& m, AirItem& a, AirItem& b);
void NetGroundHit(TransientManager& m, Item& item, World& world, int member);
void ApplyScriptedHit(TransientManager& m, World& world);

// The shared generator the hits draw from; tests script it (null restores
// the shared one).
using ImpactRandomFn = std::uint16_t (*)();
void SetImpactRandomSource(ImpactRandomFn fn);

// What the hits read of the shapes and the world: a shape's header, a
// member's shape and part, whether every member is gone, an item's weapon
// store, the ground under an item and the collision search. Tests give
// their own; null members restore the shapes' and the world's.
struct ShapeHeader;
struct ImpactSources {
  const ShapeHeader* (*header)(int shape);
  std::uint8_t* (*member)(const Item& item, int n, std::uint16_t& shape, std::int32_t pos[3]);
  int (*allMembersDestroyed)(const Item& item);
  std::uint8_t* (*launcher)(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z);
  std::int32_t (*groundHeight)(const Item& item);
  Item* (*collision)(Item& item, std::int32_t point[3], std::int32_t& member);
  std::uint16_t (*uidText)(int uid);
};
void SetImpactSources(const ImpactSources& sources);

// Any component of the damage words at level 2 or 3.
bool IsBadlyDamaged(const Item& aircraft);

// Lock-step calls (movecode/netplay.h): in a single-player game they do
// nothing.
void AddDamageEntry(CommsSession& session, AirItem& a, int level, int part);
void QueueNetEvent(CommsSession& session, Item& item, int killerUid, int type);
void AddCollisionObject(CommsSession& session, TransientItem& bullet);
void ReviveAircraft(AirItem& a, bool broadcast);
