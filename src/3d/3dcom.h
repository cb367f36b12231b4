// The shape interpreter: draws one shape for one node of the draw tree by
// running its byte-coded program (the instruction set is H/shapeops.h).
// Points are rotated into a fixed buffer in view space, polygons go to the
// polygon object as they come; nothing is queued and nothing is allocated.
#pragma once

#include <cstdint>

#include "geom3d/transform.h"

struct Item;
struct WindowNode;
struct ScreenRecord;
struct ShapeHeader;

inline constexpr int SHAPE_POINTS = 300;
inline constexpr int ANIM_BYTES = 27;
inline constexpr int ANIM_CLEARED = 25;  // bytes 0-24 are cleared before every shape
inline constexpr int SUBROUTINE_DEPTH_MAX = 32;
inline constexpr std::int16_t SHADE_NONE = static_cast<std::int16_t>(0xF000);
inline constexpr std::uint8_t DAMAGE_ALTERNATIVE = 0xFF;

struct ShapePoint {
  std::int32_t x, y, z;
  std::int32_t sx, sy;
  std::uint16_t e;
  std::int16_t shade;  // 0 to 256; negative: none
  std::int16_t u, v;
};

// What the interpreter reads of a draw-tree node. The tree fills it when the
// node is inserted; drawing may raise the exponent and shift the position.
struct ShapeNode {
  std::int32_t x, y, z;  // view position of the shape's centre
  std::uint16_t exponent;
  std::int32_t depth;  // the tree's key
  Item* item;
  std::uint8_t* anim;  // copy of the item's animation data, or null
  std::uint16_t shape;
};

// What drawing starts in the world: launches go to the simulation through
// these (null: nothing happens), sounds to the sound layer.
// What goes to the 3-D renderer goes through the hardware module's
// forwarders of the window's screen instead.
enum class AnimLaunch : std::uint8_t {
  Fragments,
  GroundScatter,
  FallingPiece,
  Explosion,
  DelayedBlasts,
  Puff,
  TrailPiece
};
struct AnimHooks {
  void (*launch)(AnimLaunch kind, Item& item, std::int32_t arg, const std::int32_t* position);
  // Null: the sound layer plays it (unlessPlaying: not again while the item plays it).
  void (*playSample)(Item& item, int sample, int volume, int loops, bool unlessPlaying);
  // A sinking item's next height and shape: the simulation moves it (null:
  // it stays where it is). Drawing never moves an item itself.
  void (*sink)(Item& item, std::int32_t y, std::uint16_t shape);
};

// What the 3-D frame lends the interpreter for a frame.
struct ShapeScene {
  Matrix3 view{};                             // world to view
  std::int32_t skyX = 0, skyY = 0, skyZ = 0;  // the light source
  std::int32_t eyeX = 0, eyeY = 0, eyeZ = 0;
  bool sixteenBit = false;  // the display is not 8-bit
  bool inspection = false;  // draw bounding boxes
  std::uint16_t optionFlags = 0;
  std::uint8_t spanDepthShift = 0;  // the settings' pixel size
  void (*poll)() = nullptr;         // the simulation's poll between sub-programs
  // Read by the animation set-up.
  bool paused = false;  // the game clock's pause
  bool cockpitView = false;
  std::uint16_t windHeading = 0;
  std::int16_t windStrength = 0;
  std::int32_t fixedStep = 1;  // the game clock's fixed step
  Item* player = nullptr;      // the player's aircraft, or null
  // The eye's heading as the View keeps it (the world heading negated): with
  // the player's heading added it is where the view looks from the nose.
  std::uint16_t viewHeading = 0;
  const AnimHooks* hooks = nullptr;
  std::uint8_t hitBoxEnlargement = 0;  // the settings' value: boxes x 1.5 at 1, x 2 at 2
};

struct ShapeInterpreter;
using ShapeHandler = void (*)(ShapeInterpreter& in, const std::uint8_t*& ip, int op);

struct ShapeInterpreter {
  Matrix3 lightMatrix{};
  std::uint8_t centreInView = 0;
  ShapeHandler dispatch[112] = {};        // each run checks the program's steering as it goes
  ShapeHandler provenDispatch[112] = {};  // for programs the load pass proved
  std::uint8_t* anim = nullptr;           // ANIM_BYTES
  std::int32_t fogNear = 0, fogFar = 0;
  std::int32_t nodeDepth = 0;
  const Matrix3* matrix = nullptr;
  ShapeNode* node = nullptr;
  WindowNode* window = nullptr;
  std::uint8_t colour = 0;
  std::uint16_t shadeRange = 0;
  std::uint16_t texture = 255;
  std::uint16_t classShift = 0;
  std::int32_t clock = 0;
  std::int32_t clockTenths = 0;
  void* trailLists[7] = {};
  ShapePoint points[SHAPE_POINTS] = {};
  std::int32_t light[3] = {};
  std::uint8_t savedRenderMode = 1;
  std::uint8_t savedRenderOption = 0;
  std::uint8_t ownOrTransient = 0;
  std::uint8_t type5Mark = 0;
  Matrix3 ownMatrix{};  // the set-up's replacement of the node's rotation

  // Per shape: where its instructions lie and how deep the calls go.
  const ShapeScene* scene = nullptr;
  const std::uint8_t* codeStart = nullptr;
  const std::uint8_t* codeEnd = nullptr;
  int depth = 0;
  std::uint8_t lightFlag = 0;

  ShapeInterpreter();
  ~ShapeInterpreter();
  ShapeInterpreter(const ShapeInterpreter&) = delete;
  ShapeInterpreter& operator=(const ShapeInterpreter&) = delete;
};

extern ShapeInterpreter ShapeInterp;

// Adds the frame's elapsed time to the animation clock; past the largest
// positive value it starts again from the excess.
void AdvanceAnimClock(ShapeInterpreter& in, std::int32_t elapsed);
// The angle of rotating points for a clock value.
std::uint16_t RotorAngle(std::int32_t clock);
// The haze factor 0-255 of a depth between the near and far distances.
int FogFactor(std::int32_t depth, std::int32_t fogNear, std::int32_t fogFar);
// The light direction towards the sky from an item at P (world units),
// before rotation: 256 x the unit vector. A light that cannot be measured
// (the item at the source) comes from straight above.
void LightDirection(std::int32_t dx, std::int32_t dy, std::int32_t dz, std::int32_t out[3]);

// The screen whose renderer takes the shape's hand-overs (null: none, as
// for a window of its own), and the render mode and option through it.
ScreenRecord* ShapeScreen(const ShapeInterpreter& in);
std::uint8_t ShapeRenderMode(const ShapeInterpreter& in, std::uint8_t mode);
std::uint8_t ShapeRenderOption(const ShapeInterpreter& in, std::uint8_t option);

void SetShapeAnimation(ShapeInterpreter& in, ShapeNode& node);
void RunShapeProgram(ShapeInterpreter& in, ShapeNode& node);
void DrawShape(ShapeInterpreter& in, const ShapeScene& scene, WindowNode& window, ShapeNode& node,
               const Matrix3& matrix);

inline constexpr const char* COM3D_SRC = "C:3d\\3dcom";
