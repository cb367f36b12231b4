// The 3-D frame: one picture of the world per UI frame. It moves the camera,
// builds the eye's matrices, chooses the palette for the time of day, puts
// the items of the nine sectors round the eye and the landscape into the
// draw tree, draws the tree, then the cockpit, the gun sight and the item
// markers. Between its stages it polls the simulation so that fixed steps go
// on inside a slow frame; the world may therefore move between stages, and
// each stage reads positions afresh.
//
// It also sets the 3-D machinery up and tears it down for a mission, draws
// the reduced frame of the front end's aircraft preview, and warms the file
// cache from the preload list when a mission starts.
#pragma once

#include <cstdint>

#include "3d/3dcom.h"
#include "geom3d/transform.h"
#include "files/fileman.h"

struct WindowNode;
struct DrawTree;
struct World;
struct Item;
struct View;

inline constexpr FileNum PRELOAD_LIST_FILE = 0xC909;
inline constexpr std::int32_t SECTOR_ITEM_RANGE = 400000;
inline constexpr std::int32_t FAR_UNLIMITED = 0x7FFFFFFF;
inline constexpr int LAND_WORK_BYTES = 67584;  // the landscape's vertex buffer
inline constexpr int DAY_NIGHT_PALETTES = 4;   // day, dusk, night, dawn
inline constexpr int DAY_NIGHT_MIN_BYTES = 1 + DAY_NIGHT_PALETTES * 768;
inline constexpr int SKY_SHAPE = 146;
inline constexpr int MAX_ITEM_MARKERS = 32;

// The cached minute's special values.
inline constexpr std::int32_t MINUTE_RECOMPUTE = -1;
inline constexpr std::int32_t MINUTE_FORCE_DAY = -2;
inline constexpr std::int32_t MINUTE_DAY_FROZEN = -3;

// Stages of DrawWorldFrame, for the frame-rate figures.
enum FrameStage : int {
  STAGE_SETUP,      // projection, camera, eye, cockpit mask, palette
  STAGE_ITEMS,      // the sector walk and the shadow
  STAGE_LANDSCAPE,  // landscape into the tree, tile decoding
  STAGE_TREE,       // sky shape, the tree drawn
  STAGE_OVERLAY,    // cockpit, sight, markers, prefetch
  STAGE_COUNT
};

struct Scene3D {
  WindowNode* window = nullptr;
  DrawTree* drawTree = nullptr;
  std::int32_t eyeX = 0, eyeY = 0, eyeZ = 0;
  std::uint16_t eyeHeading = 0, eyePitch = 0, eyeRoll = 0;
  std::uint16_t cockpitHeading = 0, cockpitPitch = 0, cockpitRoll = 0;
  std::int32_t blendStep = -1;  // 0-16 between the current and the next palette; -1 undecided
  std::int32_t paletteIndex = 0;
  std::int32_t cachedMinute = MINUTE_RECOMPUTE;
  std::uint8_t aboveCloud = 0;
  std::uint8_t cockpitReset = 0;
  std::uint8_t initialised = 0;
  std::uint8_t flashBits = 0;                      // bit 0: lighten colours 208-223 at the next rebuild
  const std::uint8_t* dayNightPalettes = nullptr;  // image map 172: a byte, then the four palettes
  std::int32_t skyX = 0, skyY = 0, skyZ = 0;       // where the sky shape stood this frame
  World* world = nullptr;
  Matrix3* viewMatrix = nullptr;
  Matrix3* inverseViewMatrix = nullptr;
  Matrix3* cockpitMatrix = nullptr;
  std::uint8_t frameCounter = 0;

  // The palette of the time of day is mixed here, never in the cached file.
  std::uint8_t blended[768] = {};
  std::uint8_t* landWork = nullptr;  // LAND_WORK_BYTES, lent to the landscape
  // The shadow and the sky shape: their nodes name them until the tree is drawn.
  Item* shadowItem = nullptr;
  Item* skyItem = nullptr;
  // What the shape interpreter and the draw tree read of the frame.
  ShapeScene shapes;
  // Sums of the stages' times, counted only while timing is on.
  bool timing = false;
  std::uint64_t stageNanos[STAGE_COUNT] = {};
};

extern Scene3D Scene;

// What the frame calls of parts that may stand in for the usual ones: the
// camera update (UpdateCamera by default; a fixed eye for tests and tools)
// and the simulation's animation hooks (none by default).
struct FrameHooks {
  void (*updateCamera)(View& view) = nullptr;
  const AnimHooks* animHooks = nullptr;
};
void SetFrameHooks(const FrameHooks& hooks);

void Init3D(Scene3D& scene);
void Close3D(Scene3D& scene);
void DrawWorldFrame(Scene3D& scene, WindowNode& window, World& world, View& eye);
void DrawPreviewFrame(Scene3D& scene, WindowNode& window, World& world, View& eye, void* extra);

void SetEye(Scene3D& scene, World& world, const Item& eye);
void MakeEyeMatrices(Scene3D& scene, const Item& eye);
void FreeEyeMatrices(Scene3D& scene);
void DrawTreeToScreen(Scene3D& scene);
// Deletes the frame's shadow and sky-shape items once the tree is drawn.
void FreeFrameItems(Scene3D& scene);

// The stages.
void DrawSectorItems(Scene3D& scene);
void DrawItem(Scene3D& scene, Item& item);
void DrawGroupItem(Scene3D& scene, Item& item);
void DrawShadowItem(Scene3D& scene, Item& shadow, const std::uint8_t* aircraftAnim);
void DrawPlayerShadow(Scene3D& scene, const View& eye);
void DrawSkyShape(Scene3D& scene, const View& eye);
void DrawCockpit(Scene3D& scene, const View& eye, int pass, std::uint16_t h, std::uint16_t p, std::uint16_t r);
void DrawGunSight(Scene3D& scene);
void DrawItemMarkers(Scene3D& scene);

// missionTime: the time of day in hundredths of a second.
void SetDayNightPalette(Scene3D& scene, std::uint32_t missionTime);
// freeze 0: the next frame takes the palette from the time of day again;
// otherwise the next frame installs the day palette once and keeps it.
void ForcePaletteUpdate(Scene3D& scene, int freeze);
void RequestCockpitReset(Scene3D& scene);
// 0 at or below low, 255 at or above high, else 256ths of the way between.
std::int32_t RangeFraction(const std::int32_t* value, const std::int32_t* low, const std::int32_t* high);
// Opens and releases every file of the preload list once, so that they wait
// in the file manager's cache.
void PreloadFiles();

inline constexpr const char* CODE3D_SRC = "C:3d\\3dcode";
