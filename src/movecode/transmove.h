// The motion of transient items. Each step every transient runs the handler
// of its movecode (20 to 54): it counts its life down, moves ballistically,
// follows an item or stays put, steps its shape's frames, emits smoke,
// sparks and debris, meets the ground and, for bullets and bombs, items,
// and kills itself when it is done. What only shapes a look or a sound
// draws from the simulation's own generator (SimEffects).
#pragma once

#include <cstdint>

#include "3d/simlink.h"

struct World;

inline constexpr int BULLET_SHAPE_MAX = 200;
inline constexpr int TRANSITE_BAD_BULLET_LINE = 3380;
// A smoke column goes once the transient list holds this many.
inline constexpr int SMOKE_COLUMN_CROWD = 64;
// A delayed blast nearer the eye than this is heard (and may burst); a
// farther one lights the sky instead.
inline constexpr std::int32_t DELAYED_BLAST_HEARD = 110000;

// The fall of anything loose in the air (transients, falling wrecks): gravity
// of 2 a step, drag (horizontal a, vertical b, each by its own fraction of
// the speed; 0 = none), then the move along the path.
void Fall(RotItem& item, std::int16_t& velocityY, std::int16_t& horizontalSpeed, int horizontalDrag, int verticalDrag);
// One step along the heading by the horizontal speed, up by the vertical
// speed; the pitch follows the path.
void MoveAlongPath(RotItem& item, std::int16_t velocityY, std::int16_t horizontalSpeed);

// Fall and MoveAlongPath of a transient.
void TransientBallistics(TransientManager& m, TransientItem& t, int horizontalDrag, int verticalDrag);
// One step along the heading by the horizontal speed, up by the vertical
// speed; the pitch follows the path.
void TransientMove(TransientManager& m, TransientItem& t);

// The step of one transient by its movecode, with the manager given.
void MoveTransient(TransientManager& m, TransientItem& t, World& world);

// What the handlers read of the landscape and the shapes: the ground under
// an item, the flags byte of a shape's header, the item a moving transient
// hits (with the point and member), gun n of an item with its position,
// member n of an item (its shape, position and animation byte). A null
// member keeps the landscape's own; tests give their own.
struct TransientMotionSource {
  std::int32_t (*ground)(const Item& item) = nullptr;
  int (*headerFlags)(int shape) = nullptr;
  Item* (*collision)(Item& item, std::int32_t point[3], std::int32_t& member) = nullptr;
  std::uint8_t* (*gun)(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) = nullptr;
  std::uint8_t* (*member)(const Item& item, int n, std::uint16_t& shape, std::int32_t pos[3]) = nullptr;
};
void SetTransientMotionSource(const TransientMotionSource& source);

// The animation counter of a transient (0 without animation data).
int TransientCounter(const TransientItem& t);
void SetTransientCounter(TransientItem& t, int value);
