// Group members, launchers and animation data.
//
// A group shape's program lists member shapes with their offsets; a shape's
// launcher list names where it fires from, where it touches the ground and
// where it emits smoke; every drawn item has an animation-data block laid out
// by its shape: damage state, weapon stores and the values the animation
// set-up copies for the interpreter.
#pragma once

#include <cstdint>

#include "3d/items.h"

struct ShapeHeader;

inline constexpr std::uint8_t LAUNCHER_CONTACT = 0x30;
inline constexpr std::uint8_t LAUNCHER_EMITTER = 0x40;
inline constexpr int LAUNCHER_STORES = 4;
inline constexpr int WEAPON_STORE_SIZE = 17;
inline constexpr int AIRCRAFT_ANIM_SIZE = 114;
inline constexpr int SINGLE_AIRCRAFT_ANIM_SIZE = 96;
inline constexpr int KIND_ANY = -1;  // FindWeaponLauncher: 0 means any kind as well

// The random source of a type-7 part: the shared generator when the
// simulation makes the data, the frame's own when drawing does.
enum class AnimRandom : std::uint8_t { Shared, Effects };
std::uint16_t EffectsRandom();
void SeedEffectsRandom(std::uint32_t seed);

// The ammunition maximum of a weapon kind, or -1 for a kind the table lacks
// (kind 16's count is the one given when the data is made).
int LauncherKindMaximum(int kind);

// From the cursor (an instruction of a group program): follows drawbetween
// levels for `range`, and at a member returns flags x 2 + 1 (bit 7 the vital
// bit) with the cursor after it; 0 at any other instruction.
int NextGroupMember(const std::uint8_t*& cursor, std::uint16_t& shape, std::int32_t& x, std::int32_t& y,
                    std::int32_t& z, std::int32_t range);

int AnimDataSize(int shape);
// Makes the item's block anew for its shape, with `count` as the launcher
// counter of kind-16 stores; returns its size.
int NewAnimData(Item& item, int count, AnimRandom random = AnimRandom::Shared);
void InitItemAnimData(Item& item, AnimRandom random = AnimRandom::Shared);
// Writes the part of `shape` at the cursor, which moves past it; returns the kind-16 result.
int InitAnimData(std::uint8_t*& cursor, int shape, AnimRandom random = AnimRandom::Shared);
// Fills the weapon stores of a part (of `partBytes` bytes) from the launcher
// list and the state's launcher count; returns the kind-16 result.
int InitLaunchers(std::uint8_t* part, int partBytes, int shape);

int LauncherCount(int shape);
// The operands of launcher n (kind, x, y, z), or null.
const std::uint8_t* GetLauncherPos(int shape, int n);
// The world position of a launcher of the item (its position without one),
// plus the member offset when given.
void LauncherWorldPosition(const Item& item, const std::uint8_t* launcher, int classShift, std::int32_t& x,
                           std::int32_t& y, std::int32_t& z, const std::int32_t* memberOffset = nullptr);
void ContactPointPosition(const Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z);
// The weapon store of launcher n of the item (of one kind, or any for -1 and
// 0), with its world position; null when none.
std::uint8_t* FindWeaponLauncher(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z,
                                 int kind = KIND_ANY);
// The offset of the item's n-th target point.
bool NthTargetPoint(const Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z);
inline bool GroupMemberLauncherCount(const Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  return NthTargetPoint(item, n, x, y, z);
}
// Member n's shape, world position and part (n = -1 or a single shape: the item itself).
std::uint8_t* MemberPosition(const Item& item, int n, std::uint16_t& shape, std::int32_t pos[3]);
int AllMembersDestroyed(const Item& item);
bool NearestMemberOfKind(const Item& item, const std::int32_t point[3], std::int32_t pos[3], std::uint16_t& heading);
void ReplenishStores(Item& item);
std::uint8_t* CopyAnimData(int shape, const std::uint8_t*& cursor);
void MakeAircraftAnimData(Item& item);

// Heading, pitch and roll by class code (0 where the class has none).
void ItemAngles(const Item& item, std::uint16_t& heading, std::uint16_t& pitch, std::uint16_t& roll);
// 0, 2 or 4 by the draw class.
int ClassShift(const ShapeHeader& header);

inline constexpr const char* ANIMDATA_SRC = "C:3d\\3dcom";
