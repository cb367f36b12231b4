// The 3-D frame, its stages, the palette of the time of day and the preload
// list.
#include "3d/3dcode.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "3d/animdata.h"
#include "3d/drawtree.h"
#include "3d/ground.h"
#include "geom3d/imagemap.h"
#include "3d/items.h"
#include "3d/landdraw.h"
#include "3d/landscap.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "H/shapeops.h"
#include "bfields/uidbands.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "graphics/draw2d.h"
#include "graphics/polygon.h"
#include "graphics/span.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "hardware/win3d.h"

// Draws one frame of the 3-D world: shapes and landscape go into a draw tree, and the tree is then
// walked onto the surface. Init3D must come first, as it makes the tree and the landscape's work
// buffer. In a frame SetEye copies the eye, builds its matrices and empties the tree, after which
// CullPoint and InsertShape turn items into nodes. Nodes keep pointers to items, so the shadow and
// sky items live until DrawTreeToScreen is done. LendShapeScene copies the frame's state to the
// shape interpreter and is called again after each change. The palette of the time of day is
// rebuilt only when its step, the cloud side or a request calls for it.
Scene3D Scene;

namespace {

FrameHooks frameHooks;

// ---------------------------------------------------------------------------
// Small helpers.

bool HwMode() { return Settings.displayDepth != 8; }
bool OptionBit(int n) { return ((Settings.optionBits32 >> n) & 1) != 0; }

void Poll() { LandPoll(); }
void PointerPoll() {
  // The hook is optional; with none set the poll does nothing.
  const PresentHooks& h = CurrentPresentHooks();
  if (h.updatePointerFromDevices) h.updatePointerFromDevices(0);
}

// Without a Screen this reads scene.window, so the window must be set before the call.
// DrawWorldFrame therefore picks its own record from its parameter.
ScreenRecord& Scr(const Scene3D& scene) { return Screen ? *Screen : *scene.window->head; }

// Classes whose record carries angles (the draw node then rotates the shape
// by them).
bool HasAngles(std::uint8_t code) {
  // ICC_VIEW lies inside the range from ICC_HPR to ICC_AIR and has to be taken out by name.
  return code == ICC_HEADING || code == ICC_HP || (code >= ICC_HPR && code <= ICC_AIR && code != ICC_VIEW);
}

// The frame's part of what the interpreter reads; the view matrix is lent
// afresh whenever the frame changes it.
void LendShapeScene(Scene3D& scene) {
  // The matrix is copied by value, so a change to *scene.viewMatrix reaches the interpreter only
  // after another call. With no matrix, as in Init3D, the last view stays in place. The last step
  // points the tree at this record.
  ShapeScene& s = scene.shapes;
  if (scene.viewMatrix) s.view = *scene.viewMatrix;
  s.skyX = scene.skyX;
  s.skyY = scene.skyY;
  s.skyZ = scene.skyZ;
  s.eyeX = scene.eyeX;
  s.eyeY = scene.eyeY;
  s.eyeZ = scene.eyeZ;
  s.sixteenBit = HwMode();
  s.optionFlags = Settings.optionBits16;
  s.hitBoxEnlargement = Settings.optionValue46;  // the collision test's box scale too
  s.spanDepthShift = s.sixteenBit ? 1 : 0;
  s.poll = &Poll;
  s.paused = Clock.paused != 0;
  s.cockpitView = InCockpit(GameView);
  s.windHeading = MissionRec.U16(MR_WINDHEADING);
  s.windStrength = MissionRec.I16(MR_WINDSPEED);
  s.fixedStep = static_cast<std::int32_t>(Clock.stepLength);
  s.player = PlayerAircraft();
  s.viewHeading = scene.eyeHeading;
  s.hooks = frameHooks.animHooks;
  if (scene.drawTree) scene.drawTree->scene = &s;
}

// A copy of `bytes` of an animation block for a node, never reading past
// the block (a shape may need more than an item was given).
std::uint8_t* CopyPart(const std::uint8_t* from, std::size_t available, int bytes) {
  // The caller owns the result, which is null for a part of no bytes. The copy is the lesser of
  // the two sizes: with 40 bytes available and 77 wanted, 77 are allocated and 40 copied.
  if (bytes <= 0) return nullptr;
  std::uint8_t* block = AllocAnimData(static_cast<std::size_t>(bytes));
  if (from && available > 0)
    std::memcpy(block, from, available < static_cast<std::size_t>(bytes) ? available : static_cast<std::size_t>(bytes));
  return block;
}

// The animation data a node copies: the item's own, or, for an item the
// simulation gave none, a block of the frame's own made for its shape and
// dropped once the node has its copy. The item itself is never given one:
// its block (and what is made in it, weapon stores and all) is the world's.
class NodeAnim {
 public:
  // data is borrowed from the item when it has a block, and own then stays null, so the destructor
  // never frees the world's data. The object must outlive each use of data.
  explicit NodeAnim(const Item& item) : data(item.AnimData) {
    if (!data) {
      Item scratch{};
      ItemBaseInit(scratch);
      scratch.shape = item.shape;
      NewAnimData(scratch, 0, AnimRandom::Effects);
      own = data = scratch.AnimData;
      // Ownership has passed to own; the scratch item must not keep a second pointer to the block.
      scratch.AnimData = nullptr;
    }
    bytes = AnimDataBytes(data);
  }
  ~NodeAnim() { FreeAnimData(own); }
  NodeAnim(const NodeAnim&) = delete;
  NodeAnim& operator=(const NodeAnim&) = delete;

  std::uint8_t* data = nullptr;
  std::size_t bytes = 0;

 private:
  std::uint8_t* own = nullptr;
};

// x, y and z are scaled by the exponent e2: one world unit is 1 << (16 - e2) of them. At e2 = 10
// that is 64, so z = 6400 gives a depth of 100.
struct ViewPos {
  std::int32_t x, y, z;
  int e2;
  std::int32_t depth;  // world units
};

// The view position of a world point and the cull of a shape of `size`
// there; false when it is too near, behind, beyond the fog or outside the
// view's 90-degree pyramid.
bool CullPoint(const Scene3D& scene, std::int32_t px, std::int32_t py, std::int32_t pz, std::int32_t size,
               ViewPos& out) {
  // The difference is taken in 64 bits and then narrowed, so points far apart wrap round instead
  // of overflowing a signed 32-bit subtraction.
  std::int32_t x = static_cast<std::int32_t>(static_cast<std::int64_t>(px) - scene.eyeX);
  std::int32_t y = static_cast<std::int32_t>(static_cast<std::int64_t>(py) - scene.eyeY);
  std::int32_t z = static_cast<std::int32_t>(static_cast<std::int64_t>(pz) - scene.eyeZ);
  const int e = Trans3D.TransformPoint(*scene.viewMatrix, x, y, z);
  // Dividing by four while adding 2 to the exponent leaves the position's value the same, but for
  // the bits shifted out, and gives the coordinates two bits of headroom.
  x >>= 2;
  y >>= 2;
  z >>= 2;
  const int e2 = e + 2;
  // This is one world unit in the scaled units: e2 = 10 gives 65536 >> 10 = 64.
  const std::int64_t nearLimit = e2 >= 31 ? 0 : (std::int64_t{0x10000} >> e2);
  if (static_cast<std::int64_t>(z) + size < nearLimit) return false;
  // The far limit is read from LANDSCAP.fogFar at this moment, which is how a FarLift held by the
  // caller lets a distant shape through.
  const std::int32_t depth = PolyShift(z, 16 - e2);
  if (depth > LANDSCAP.fogFar) return false;
  const int up = 16 - e2;
  // Brings the size to the units of x, y and z: at e2 = 10 a size of 10 becomes 640. The cap of 40
  // keeps the shift count within the 64-bit type.
  const std::int64_t s = up >= 0 ? (static_cast<std::int64_t>(size) << (up > 40 ? 40 : up)) : (size >> -up);
  // Widened before the sign is changed, since the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  const std::int64_t ax = x < 0 ? -static_cast<std::int64_t>(x) : x;
  const std::int64_t ay = y < 0 ? -static_cast<std::int64_t>(y) : y;
  // The pyramid's sides are |x| = z and |y| = z, widened here by the size. With z = 6400 and s =
  // 640, an x of 7000 leaves 6360 and is kept, while 7100 leaves 6460 and is culled. out is
  // written only on success.
  if (ax - s > z || ay - s > z) return false;
  out = {x, y, z, e2, depth};
  return true;
}

// One shape node: angles by class code, the animation copy from the cursor.
void InsertShape(Scene3D& scene, Item& item, std::uint16_t shape, const ViewPos& v, std::int32_t bias,
                 const std::uint8_t* anim, std::size_t animLeft, int type) {
  DrawNode* n = NewDrawNode(*scene.drawTree, type);
  // With no node to be had the shape is simply left out of this frame; nothing has been allocated
  // for it yet.
  if (!n) return;
  std::uint16_t h = 0, p = 0, r = 0;
  ItemAngles(item, h, p, r);
  n->type = static_cast<std::uint16_t>(type);
  n->heading = static_cast<std::int16_t>(h);
  n->pitch = static_cast<std::int16_t>(p);
  n->roll = static_cast<std::int16_t>(r);
  n->land = nullptr;
  n->shape.x = v.x;
  n->shape.y = v.y;
  n->shape.z = v.z;
  n->shape.exponent = static_cast<std::uint16_t>(v.e2);
  // The bias makes the stored depth smaller than the true one: a depth of 5000 with a bias of 320
  // is stored as 4680. DrawItem and DrawGroupItem choose it by the shape's size, the shadow uses a
  // fixed 100.
  n->shape.depth = static_cast<std::int32_t>(static_cast<std::int64_t>(v.depth) - bias);
  // The node keeps the item's address, not a copy, so the item must stay alive until the tree has
  // been walked or reset.
  n->shape.item = &item;
  n->shape.shape = shape;
  // A node may still hold the block of an earlier use; it is released before the pointer is
  // overwritten. A null anim then gives a size of 0, and the node gets no block.
  FreeAnimData(n->shape.anim);
  n->shape.anim = CopyPart(anim, animLeft, anim ? AnimDataSize(shape) : 0);
  InsertDrawNode(*scene.drawTree, *n);
}

int NodeTypeFor(const Item& item) { return HasAngles(item.ClassCode()) ? DN_SHAPE_HPR : DN_SHAPE; }

// The item's far distance lifted while `lift` is set.
struct FarLift {
  // Changes the global far distance for as long as the object lives, so it must enclose the
  // CullPoint call it is meant for. The destructor puts the old value back on every way out of the
  // scope, a continue included.
  explicit FarLift(bool lift) : saved(LANDSCAP.fogFar), on(lift) {
    if (on) LANDSCAP.fogFar = FAR_UNLIMITED;
  }
  ~FarLift() {
    if (on) LANDSCAP.fogFar = saved;
  }
  FarLift(const FarLift&) = delete;
  FarLift& operator=(const FarLift&) = delete;
  std::int32_t saved;
  bool on;
};

// Next charges the time since the last reading to the stage named, so it is called when that stage
// ends, not when it begins. scene.timing must not be switched on in mid-frame: start would still
// be at the clock's epoch, and the first stage would be charged with the whole reading.
class StageClock {
 public:
  explicit StageClock(Scene3D& s) : scene(s) {
    if (scene.timing) start = std::chrono::steady_clock::now();
  }
  void Next(FrameStage stage) {
    if (!scene.timing) return;
    const auto now = std::chrono::steady_clock::now();
    scene.stageNanos[stage] +=
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count());
    start = now;
  }

 private:
  Scene3D& scene;
  std::chrono::steady_clock::time_point start{};
};

// Runs when the image map is freed, so that the pointer cached in the global Scene does not
// outlive the data. The next palette build then fetches the map again.
void ForgetDayNight() { Scene.dayNightPalettes = nullptr; }

// The polygon object's blend table is the landscape's auxiliary file 2: one
// open block, shared with the landscape decoder.
const std::uint8_t* LandscapeFile(int n, std::int32_t* size) { return GetLandscapeFile(LANDSTREAM, n, size); }

// The four palettes of image map 172; fatal for a file too short to hold them.
const std::uint8_t* DayNightPalettes(Scene3D& scene) {
  // The pointer is cached only after the size check, so a cached pointer implies a map of at least
  // DAY_NIGHT_MIN_BYTES. A short map is given back before the fatal message.
  if (scene.dayNightPalettes) return scene.dayNightPalettes;
  ImageMapCache& cache = ImageMaps();
  const std::uint8_t* data = GetImageMap(cache, IMAGE_MAP_DAY_NIGHT, true);
  const std::int32_t size = cache.slots[IMAGE_MAP_DAY_NIGHT]->Size();
  if (size < DAY_NIGHT_MIN_BYTES) {
    FreeImageMap(cache, IMAGE_MAP_DAY_NIGHT);
    FATAL_MSG(CODE3D_SRC, "Day and night palettes (image map %d) hold %d bytes, %d needed", IMAGE_MAP_DAY_NIGHT,
              static_cast<int>(size), DAY_NIGHT_MIN_BYTES);
  }
  SetImageMapFreedHook(&ForgetDayNight);
  scene.dayNightPalettes = data;
  return data;
}

// Writes into GameView's array in place, the same array that Init3D hands to the renderer, so its
// address must not change.
void SetTint(const std::uint8_t t[3]) { std::memcpy(GameView.SceneTint, t, 3); }

constexpr std::uint8_t TINT_DAY[3] = {48, 48, 48};
constexpr std::uint8_t TINT_NIGHT[3] = {96, 96, 110};
constexpr std::uint8_t TINT_DUSK[3] = {65, 57, 30};
constexpr std::uint8_t TINT_HAZE[3] = {130, 130, 130};

// Builds the palette of (index, step) in the scene's buffer, screen order.
void BuildBlendedPalette(Scene3D& scene, std::int32_t index, std::int32_t step, bool night, bool haze) {
  // The palettes begin one byte into the map and follow each other at 768 bytes, 256 colours of
  // three bytes each.
  const std::uint8_t* p = DayNightPalettes(scene) + 1;
  // A full step of 16 is the start of the next palette: index 3 with step 16 becomes index 0 with
  // step 0.
  if (step >= 16) {
    step = 0;
    index = (index + 1) & 3;
  }
  if (step < 0) step = 0;
  const std::int32_t next = (index + 1) & 3;
  const std::uint8_t* cur = p + 768 * index;
  const std::uint8_t* nxt = p + 768 * next;
  std::uint8_t stored[768];
  // A weighted mean in sixteenths: with step 4, values of 100 and 20 give (1200 + 80) / 16 = 80.
  // Colour 255 is left out because the next line sets it on its own, to black by day and to the
  // current palette's colour 250 by night.
  for (int i = 0; i < 255 * 3; ++i) stored[i] = static_cast<std::uint8_t>((cur[i] * (16 - step) + nxt[i] * step) / 16);
  for (int k = 0; k < 3; ++k) stored[255 * 3 + k] = night ? cur[250 * 3 + k] : 0;
  // Bit 0 asks for a single flash: colours 208 to 223 move a sixteenth of the way to colour 250,
  // so 0 towards 160 gives 10. The bit is then cleared and the cache reset, which makes the next
  // SetDayNightPalette build the palette again without the flash.
  if (scene.flashBits & 1) {
    for (int c = 208; c <= 223; ++c)
      for (int k = 0; k < 3; ++k)
        stored[c * 3 + k] = static_cast<std::uint8_t>((15 * stored[c * 3 + k] + stored[250 * 3 + k]) / 16);
    scene.blendStep = -1;
    scene.cachedMinute = MINUTE_RECOMPUTE;
    scene.flashBits = static_cast<std::uint8_t>(scene.flashBits & ~1);
  }
  if (haze) {
    // Copied out first, because the loop below changes colour 201 itself and the later colours
    // must still blend towards its old value.
    std::uint8_t h[3] = {stored[201 * 3], stored[201 * 3 + 1], stored[201 * 3 + 2]};
    for (int c = 16; c <= 255; ++c)
      for (int k = 0; k < 3; ++k) {
        const int v = stored[c * 3 + k];
        // Colours 224 to 240 go 15/16 of the way to the haze and the others 3/4. With v = 40 and a
        // haze of 200 the results are 190 and 160. Colours 0 to 15 keep their values.
        stored[c * 3 + k] = static_cast<std::uint8_t>(c >= 224 && c <= 240 ? (v + 15 * h[k]) / 16 : (v + 3 * h[k]) / 4);
      }
  }
  // A stored triple (a, b, c) is the screen's (b, c, a).
  for (int c = 0; c < 256; ++c) {
    scene.blended[c * 3 + 0] = stored[c * 3 + 1];
    scene.blended[c * 3 + 1] = stored[c * 3 + 2];
    scene.blended[c * 3 + 2] = stored[c * 3 + 0];
  }
}

// The preload list's reader: numbers separated by any byte below '0'; a 0,
// or the end of the text, ends it.
struct ListCursor {
  const char* at;
  const char* end;
  // The cast to unsigned matters: a byte of 0x80 or more would be negative as a signed char and be
  // skipped as a separator. Running out of text gives the same 0 as a written 0, so the caller has
  // one test for the end.
  std::uint32_t Next() {
    while (at < end && static_cast<unsigned char>(*at) < '0') ++at;
    if (at >= end) return 0;
    std::int32_t left = static_cast<std::int32_t>(end - at);
    return Maths.ParseDecimalCounted(at, left);
  }
};

}  // namespace

// The hooks are copied. A new animHooks reaches the interpreter at the next LendShapeScene, and a
// new updateCamera at the next DrawWorldFrame.
void SetFrameHooks(const FrameHooks& hooks) { frameHooks = hooks; }

// ---------------------------------------------------------------------------
// Set-up and tear-down.

void Init3D(Scene3D& scene) {
  scene.initialised = 1;
  ClearPolyState(PolyObj);
  SetLandscapeFileSource(&LandscapeFile);
  // The tree and the work buffer are made only when absent, so calling Init3D again does not leak
  // them. Close3D sets both to null, which lets a later Init3D make them afresh.
  if (!scene.drawTree) {
    scene.drawTree = new DrawTree;
    NewDrawTree(*scene.drawTree, DRAW_POOL_SIZE, DRAW_POOL_SIZE);
  }
  SetLandDrawTree(LANDSCAP, scene.drawTree);
  AllocAltDataCache(LANDSCAP);
  if (Screen) BuildRampTable(*Screen);
  // A step of -1 matches no real step, and MINUTE_RECOMPUTE asks for a palette even outside the
  // dawn and dusk periods, so the first frame builds one.
  scene.blendStep = -1;
  scene.cachedMinute = MINUTE_RECOMPUTE;
  scene.paletteIndex = 0;
  scene.dayNightPalettes = nullptr;
  if (!scene.landWork) scene.landWork = new std::uint8_t[LAND_WORK_BYTES];
  SetLandWorkBuffer(LANDSCAP, scene.landWork, scene.landWork + LAND_WORK_BYTES);
  ShapeInterp.lightFlag = 0;
  // The renderer lights polygons from the interpreter's light flag, the
  // View's hidden mode and the scene tint.
  BindRendererScene(&ShapeInterp.lightFlag, &GameView.hiddenMode, GameView.SceneTint);
  if (Screen) ForceTextureUpload(*Screen);
  GameView.hiddenMode = 0;
  GameView.sequenceState = 0;
  Transients.clearedWord = 0;
  Transients.clearedByte = 0;
  // Last, since the tree must exist by now for its scene pointer to be set.
  LendShapeScene(scene);
}

void Close3D(Scene3D& scene) {
  scene.initialised = 0;
  if (scene.window) {
    // Needs a window, which a scene that never drew a frame does not have.
    std::int8_t level = 0;
    SwapShadeLevel(*scene.window, &level);
  }
  CloseLandStream(LANDSTREAM);
  ClearPolyState(PolyObj);
  SetLandscapeFileSource(nullptr);
  if (scene.drawTree) {
    DeleteDrawTree(*scene.drawTree);
    delete scene.drawTree;
    scene.drawTree = nullptr;
  }
  // The landscape holds its own pointers to the tree and the work buffer; both are cleared here so
  // that it keeps none to freed memory.
  SetLandDrawTree(LANDSCAP, nullptr);
  delete[] scene.landWork;
  scene.landWork = nullptr;
  SetLandWorkBuffer(LANDSCAP, nullptr, nullptr);
  // This block goes back through free, whereas landWork came from new[] in Init3D and needs
  // delete[]. The two must not be swapped.
  if (LANDSCAP.altData) {
    std::free(LANDSCAP.altData);
    LANDSCAP.altData = nullptr;
  }
  FreeEyeMatrices(scene);
  FreeFrameItems(scene);
  scene.dayNightPalettes = nullptr;
}

// ---------------------------------------------------------------------------
// The eye.

void MakeEyeMatrices(Scene3D& scene, const Item& eye) {
  // The previous set is released first, so a frame that left its matrices behind does not leak
  // them. cockpitMatrix is only zeroed here; DrawWorldFrame fills it when the eye is in the
  // cockpit.
  FreeEyeMatrices(scene);
  scene.viewMatrix = new Matrix3{};
  scene.inverseViewMatrix = new Matrix3{};
  scene.cockpitMatrix = new Matrix3{};
  // The cast is unchecked: the eye must really be a RotItem or derived from one, as a View is
  // here, or the angles are read from beyond the object.
  const RotItem& r = static_cast<const RotItem&>(eye);
  scene.eyeHeading = r.Heading;
  scene.eyePitch = r.Pitch;
  scene.eyeRoll = r.Roll;
  Transform3D::MakeRotationMatrix(r.Heading, r.Pitch, r.Roll, *scene.viewMatrix);
  Transform3D::MakeInverseMatrix(r.Heading, r.Pitch, r.Roll, *scene.inverseViewMatrix);
}

void FreeEyeMatrices(Scene3D& scene) {
  delete scene.viewMatrix;
  delete scene.inverseViewMatrix;
  delete scene.cockpitMatrix;
  // The nulls make a second call harmless and tell LendShapeScene and DrawCockpit that there is no
  // view. CullPoint makes no such test, so no item may be drawn until the matrices are made again.
  scene.viewMatrix = scene.inverseViewMatrix = scene.cockpitMatrix = nullptr;
}

void SetEye(Scene3D& scene, World& world, const Item& eye) {
  // Call once a frame, after the camera has moved: position and angles are copied here, and a
  // later change to the eye is not seen by the cull. Each call also advances the animation clock
  // by the frame's delta. The matrices come before LendShapeScene, which copies the view.
  LoadBlendTable(PolyObj);
  scene.world = &world;
  scene.eyeX = eye.X;
  scene.eyeY = eye.Y;
  scene.eyeZ = eye.Z;
  MakeEyeMatrices(scene, eye);
  if (scene.drawTree) ResetDrawTree(*scene.drawTree);
  AdvanceAnimClock(ShapeInterp, Clock.frameDelta);
  LendShapeScene(scene);
}

void FreeFrameItems(Scene3D& scene) {
  // Only after the tree has been walked, since its nodes point at these two items.
  DeleteItem(scene.shadowItem);
  DeleteItem(scene.skyItem);
  scene.shadowItem = scene.skyItem = nullptr;
}

void DrawTreeToScreen(Scene3D& scene) {
  ScreenRecord& s = Scr(scene);
  LockFrameSurface(s, true, 4, 6);
  std::int16_t one = 1;
  SwapSpanDepth(*scene.window, &one);
  // Lent again just before the walk, so the interpreter gets the sky position and view matrix as
  // they stand now, not as they were at SetEye.
  LendShapeScene(scene);
  WalkDrawTree(*scene.drawTree, *scene.window);
  UnlockFrameSurface(s, 4, 6);
}

// ---------------------------------------------------------------------------
// Items.

// Drawing leaves the world as it was: an item standing on the ground (Y 0 or
// less) is drawn at its absolute height, which is not stored in it, and an
// item without animation data is drawn from the frame's own block.
void DrawItem(Scene3D& scene, Item& item) {
  std::int32_t standing = 0;
  if (!StandingHeight(item, standing)) return;
  const ShapeHeader* h = GetShapeHeader(item.shape);
  const std::int32_t size = static_cast<std::int32_t>(h->radius) * 16;
  ViewPos v{};
  if (!CullPoint(scene, item.X, standing, item.Z, size, v)) return;
  // A transient's depth is lessened by a fixed 1000, that of other items by their own size: a
  // radius of 20 gives 320.
  const std::int32_t bias = item.ClassCode() == ICC_TRANSIENT ? 1000 : size;
  // Made after the cull, so an item out of view costs no scratch block. It lives to the end of the
  // function, past the copy made in InsertShape.
  const NodeAnim anim(item);
  InsertShape(scene, item, item.shape, v, bias, anim.data, anim.bytes, NodeTypeFor(item));
}

void DrawGroupItem(Scene3D& scene, Item& item) {
  std::int32_t standing = 0;
  if (!StandingHeight(item, standing)) return;
  std::int32_t x = static_cast<std::int32_t>(static_cast<std::int64_t>(item.X) - scene.eyeX);
  std::int32_t y = static_cast<std::int32_t>(static_cast<std::int64_t>(standing) - scene.eyeY);
  std::int32_t z = static_cast<std::int32_t>(static_cast<std::int64_t>(item.Z) - scene.eyeZ);
  const int e = Trans3D.TransformPoint(*scene.viewMatrix, x, y, z);
  // The depth of the group's own origin chooses the level of detail for the whole group; each
  // member is culled later at its own position.
  const std::int32_t d = PolyShift(z, 16 - e);

  const std::uint16_t groupShape = item.shape;
  const ShapeHeader* h = GetShapeHeader(groupShape);
  const std::uint8_t* code = HeaderBytes(h) + h->mainOffset;
  const std::uint8_t* codeEnd = HeaderBytes(h) + ShapeLength(h) - SHAPE_HEADER_AT;
  // The level records: the last whose range holds d names the first member
  // drawn. The first level's minimum is lowered here only, never in the shape.
  const std::uint8_t* from = nullptr;
  bool first = true;
  // A level record is 11 bytes: the opcode in the upper seven bits of the first, a signed 16-bit
  // offset, then the low and high bounds as 32-bit numbers, lowest byte first. The length test
  // comes before the read, so a record cut off by the end is not touched.
  while (code + 11 <= codeEnd && (code[0] >> 1) == shapeops::drawbetween) {
    const std::uint8_t* ops = code + 1;
    const std::int16_t offset = static_cast<std::int16_t>(ops[0] | (ops[1] << 8));
    std::int32_t low =
        static_cast<std::int32_t>(ops[2] | (ops[3] << 8) | (ops[4] << 16) | (static_cast<std::uint32_t>(ops[5]) << 24));
    const std::int32_t high =
        static_cast<std::int32_t>(ops[6] | (ops[7] << 8) | (ops[8] << 16) | (static_cast<std::uint32_t>(ops[9]) << 24));
    // With a low bound of 0 the first level also takes depths down to -7000, so a group whose
    // origin is a little behind the eye can still show members in front of it.
    if (first) low = static_cast<std::int32_t>(static_cast<std::int64_t>(low) - 7000);
    first = false;
    // The offset counts from the byte after the opcode. The low bound belongs to the range and the
    // high one does not, so levels that meet at 5000 do not both match there. Where ranges
    // overlap, the later record wins.
    if (low <= d && d < high) from = ops + offset;
    code += 11;
  }
  // No level covers this distance, so nothing of the group is drawn.
  if (!from) return;

  // Every member, drawn or skipped, moves the animation cursor over its part.
  const NodeAnim block(item);
  const std::uint8_t* anim = block.data;
  const std::uint8_t* animEnd = anim + block.bytes;
  const int type = NodeTypeFor(item);
  const std::uint8_t* cursor = code;
  for (;;) {
    if (cursor >= codeEnd) break;
    std::uint16_t shape = 0;
    std::int32_t ox = 0, oy = 0, oz = 0;
    if (NextGroupMember(cursor, shape, ox, oy, oz, d) == 0) break;
    const int partBytes = AnimDataSize(shape);
    // NextGroupMember has already moved the cursor past the member just read. A member that begins
    // at from therefore leaves the cursor beyond it and is drawn, while the one that ends exactly
    // at from is skipped.
    if (cursor > from) {
      const ShapeHeader* mh = GetShapeHeader(shape);
      const std::int32_t size = static_cast<std::int32_t>(mh->radius) * 16;
      ViewPos v{};
      if (CullPoint(scene, static_cast<std::int32_t>(static_cast<std::int64_t>(item.X) + ox),
                    static_cast<std::int32_t>(static_cast<std::int64_t>(standing) + oy),
                    static_cast<std::int32_t>(static_cast<std::int64_t>(item.Z) + oz), size, v)) {
        // The parts may need more bytes than the block has; once they are used up the remaining
        // members are given no animation data.
        const std::size_t left = anim < animEnd ? static_cast<std::size_t>(animEnd - anim) : 0;
        InsertShape(scene, item, shape, v, size, left ? anim : nullptr, left, type);
      }
    }
    // Outside the test on purpose: a member skipped or culled still owns its part, and leaving it
    // out would give each later member its neighbour's data.
    anim += partBytes;
  }
}

void DrawSectorItems(Scene3D& scene) {
  ItemPos at{};
  at.X = scene.eyeX;
  at.Y = scene.eyeY;
  at.Z = scene.eyeZ;
  std::uint16_t c = 0, r = 0;
  SectorCoords(at, c, r);
  const bool inCockpit = InCockpit(GameView);
  const Item* own = PlayerAircraft();
  // The eye's sector and its eight neighbours are searched, whichever way the eye looks; the view
  // test comes later, in CullPoint.
  for (int dc = -1; dc <= 1; ++dc) {
    for (int dr = -1; dr <= 1; ++dr) {
      const std::uint16_t index = SectorIndex(static_cast<std::uint16_t>(c + dc), static_cast<std::uint16_t>(r + dr));
      for (Item* item = SectorHead(*scene.world, index); item; item = item->NextInSector) {
        // Items of UID band 768 are shown only while option bit 30 is set.
        if (!OptionBit(30) && UIDBandOf(item->UID()) == 768) continue;
        if (!InViewRange(*scene.world, *item, GameView)) continue;
        const std::int32_t dx = static_cast<std::int32_t>(static_cast<std::int64_t>(item->X) - GameView.X);
        // A Y of 0 marks an item standing on the ground, not its real height, so the height
        // difference is left out of the range.
        const std::int32_t dy =
            item->Y == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::int64_t>(item->Y) - GameView.Y);
        const std::int32_t dz = static_cast<std::int32_t>(static_cast<std::int64_t>(item->Z) - GameView.Z);
        std::int32_t range = 0;
        std::uint16_t heading = 0, pitch = 0;
        Maths.RangeHeadingPitch(dx, dy, dz, range, heading, pitch);
        if (range > SECTOR_ITEM_RANGE) continue;
        // Aircraft are not cut off at the fog distance, only by SECTOR_ITEM_RANGE above. The lift
        // ends with this pass of the loop.
        FarLift lift(item->ClassCode() == ICC_AIR);
        const int cls = ShapeClass(*GetShapeHeader(item->shape));
        // Classes up to 2 are single shapes and SHAPE_CLASS_GROUP is a set of members; an item of
        // another class is not drawn. In the cockpit the player's own aircraft is left out, as
        // DrawCockpit draws its cockpit shape.
        if (cls <= 2) {
          if (inCockpit && item == own) continue;
          DrawItem(scene, *item);
        } else if (cls == SHAPE_CLASS_GROUP) {
          DrawGroupItem(scene, *item);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Shadow, sky, cockpit, sight, markers.

void DrawShadowItem(Scene3D& scene, Item& shadow, const std::uint8_t* aircraftAnim) {
  const ShapeHeader* h = GetShapeHeader(shadow.shape);
  const std::int32_t size = static_cast<std::int32_t>(h->radius) * 16;
  ViewPos v{};
  if (!CullPoint(scene, shadow.X, shadow.Y, shadow.Z, size, v)) return;
  const int bytes = AnimDataSize(shadow.shape);
  // The shadow shape has a small block of its own: byte 0 takes bits 0x18 of the aircraft's byte
  // 0, and bytes 1 and 2 take its bytes 75 and 76. Each is read only if the aircraft's block is
  // long enough; otherwise it stays 0.
  std::uint8_t part[8] = {};
  const std::size_t have = AnimDataBytes(aircraftAnim);
  if (have > 0) part[0] = static_cast<std::uint8_t>(aircraftAnim[0] & 0x18);
  if (have > 76) {
    part[1] = aircraftAnim[75];
    part[2] = aircraftAnim[76];
  }
  // The local array may be passed because InsertShape copies it. Its size goes along, so a shape
  // that wants more than 8 bytes does not read past it.
  InsertShape(scene, shadow, shadow.shape, v, 100, bytes > 0 ? part : nullptr, sizeof part, DN_SHADOW);
}

void DrawPlayerShadow(Scene3D& scene, const View& eye) {
  if (InCockpit(eye) || eye.current.ViewMode == 9) return;
  AirItem* ac = PlayerAircraft();
  if (!ac || !ac->type) return;
  // No shadow while both bits of 0x18 are set in the aircraft's first animation byte; one of them
  // alone does not hide it.
  if (ac->AnimData && AnimDataBytes(ac->AnimData) > 0 && (ac->AnimData[0] & 0x18) == 0x18) return;
  if (eye.Y >= LANDSCAP.missionCloudHeight) return;
  RotItem* shadow = NewItemRecord<RotItem>();
  ItemClass5Init(*shadow);
  shadow->shape = static_cast<std::uint16_t>(ac->type->shadowShape);
  shadow->X = ac->X;
  shadow->Z = ac->Z;
  // The shadow lies 16 units above the ground under the aircraft, and takes its pitch and roll
  // from the slope there, not from the aircraft.
  shadow->Y = static_cast<std::int32_t>(static_cast<std::int64_t>(TriangleGroundHeight(GROUND, ac->X, ac->Z)) + 16);
  std::uint16_t pitch = 0, roll = 0;
  SlopeUnderItem(*shadow, ac->Heading, pitch, roll);
  shadow->Heading = ac->Heading;
  shadow->Pitch = pitch;
  shadow->Roll = static_cast<std::uint16_t>(-roll);
  DrawShadowItem(scene, *shadow, ac->AnimData);
  // The scene takes over the new item, since the node points at it, and FreeFrameItems deletes it
  // after the walk.
  DeleteItem(scene.shadowItem);
  scene.shadowItem = shadow;
}

void DrawSkyShape(Scene3D& scene, const View& eye) {
  // Set and lent before the early returns, so the interpreter has the sky's position even when no
  // sky shape is drawn.
  scene.skyX = eye.X;
  scene.skyY = eye.Y;
  scene.skyZ = eye.Z;
  ShapeInterp.centreInView = 0;
  LendShapeScene(scene);
  if (eye.Y <= LANDSCAP.missionCloudHeight) return;
  // Above the cloud top as the cloud pass draws it.
  const std::int64_t top = static_cast<std::int64_t>(CloudTopHeight(eye.X, eye.Y, eye.Z)) + 6666;
  // Being above the mission's cloud height is not enough: the eye must be more than 6666 units
  // above the cloud top at its position.
  if (eye.Y <= top) return;
  Item* sky = NewItemRecord<Item>();
  ItemBaseInit(*sky);
  sky->shape = SKY_SHAPE;
  // The shape is placed at the eye itself, so it moves along and is never approached.
  sky->X = eye.X;
  sky->Y = eye.Y;
  sky->Z = eye.Z;
  NewAnimData(*sky, 0, AnimRandom::Effects);
  // Palettes 1 and 3 are those the blend starts from after dusk and after dawn. The bits go into
  // the sky item's own block, which DrawItem then copies to the node.
  if ((scene.paletteIndex == 1 || scene.paletteIndex == 3) && AnimDataBytes(sky->AnimData) > 0)
    sky->AnimData[0] = static_cast<std::uint8_t>(sky->AnimData[0] | 0x18);
  {
    FarLift lift(true);
    DrawItem(scene, *sky);
  }
  DeleteItem(scene.skyItem);
  scene.skyItem = sky;
}

void DrawCockpit(Scene3D& scene, const View& eye, int pass, std::uint16_t h, std::uint16_t p, std::uint16_t r) {
  AirItem* ac = PlayerAircraft();
  if (!ac || !ac->type || !scene.viewMatrix) return;
  ScreenRecord& s = Scr(scene);
  // The view matrix is overwritten in place below, and pass 1 runs before the world is drawn, so
  // the world's view must be put back at the end.
  const Matrix3 saved = *scene.viewMatrix;
  LockFrameSurface(s, true, 4, 6);
  const bool modeZero = eye.current.ViewMode == 0;
  // The four cockpit shapes by index: 0 and 1 for pass 0, 2 and 3 for pass 1, the odd one of each
  // pair for ViewMode 0.
  const int which = (pass == 0 ? 0 : 2) + (modeZero ? 1 : 0);
  const std::uint16_t shape = static_cast<std::uint16_t>(ac->type->cockpitShapes[which]);
  // Outside ViewMode 0 the cockpit's rotation is in this matrix and the node is a plain DN_SHAPE;
  // in ViewMode 0 the node is a DN_SHAPE_HPR and carries the angles.
  if (!modeZero && scene.cockpitMatrix) *scene.viewMatrix = *scene.cockpitMatrix;
  LendShapeScene(scene);
  // Emptying the tree loses nothing: pass 1 comes before the world's nodes are inserted, pass 0
  // after they have been drawn.
  ResetDrawTree(*scene.drawTree);
  const bool hw = HwMode();
  if (hw) {
    SetRenderFlag(s, 1);
    SetBatchMode(s, 1);
    SetRenderMode(s, 0);
  }
  RotItem* item = NewItemRecord<RotItem>();
  ItemClass5Init(*item);
  item->X = eye.X;
  item->Y = eye.Y;
  item->Z = eye.Z;
  item->Heading = h;
  item->Pitch = p;
  item->Roll = r;
  item->shape = shape;
  item->AnimData = ac->AnimData;  // lent, not copied

  const bool changed =
      SetPolyTriple(PolyObj, static_cast<std::int16_t>(scene.eyeHeading + h),
                    static_cast<std::int16_t>(scene.eyePitch + p), static_cast<std::int16_t>(scene.eyeRoll + r));
  // Pass 1 only prepares the column limits, so with unchanged angles the table of an earlier frame
  // still holds and the drawing is skipped. Pass 0 draws each time.
  if (pass != 1 || changed) {
    if (pass == 0) PolyObj.clip3D = 1;
    const std::size_t have = AnimDataBytes(ac->AnimData);
    // Done before the node copies the block, so the new heading shows in this very frame. A
    // heading of 0x1234 is stored as 0x34 and 0x12. The request is cleared even if the block is
    // too short for it.
    if (scene.cockpitReset) {
      if (have >= 103) {
        ac->AnimData[101] = static_cast<std::uint8_t>(ac->Heading & 0xFF);
        ac->AnimData[102] = static_cast<std::uint8_t>(ac->Heading >> 8);
      }
      scene.cockpitReset = 0;
    }
    // The cockpit sits at the eye, so the point to transform is the origin.
    std::int32_t x = 0, y = 0, z = 0;
    const int e = Trans3D.TransformPoint(*scene.viewMatrix, x, y, z);
    DrawNode* n = NewDrawNode(*scene.drawTree, modeZero ? DN_SHAPE_HPR : DN_SHAPE);
    if (n) {
      n->type = modeZero ? DN_SHAPE_HPR : DN_SHAPE;
      n->heading = static_cast<std::int16_t>(h);
      n->pitch = static_cast<std::int16_t>(p);
      n->roll = static_cast<std::int16_t>(r);
      n->land = nullptr;
      n->shape.x = x;
      n->shape.y = y;
      n->shape.z = z;
      n->shape.exponent = static_cast<std::uint16_t>(e);
      n->shape.depth = PolyShift(z, 16 - e);
      n->shape.item = item;
      n->shape.shape = shape;
      FreeAnimData(n->shape.anim);
      const int bytes = AnimDataSize(shape);
      n->shape.anim = CopyPart(ac->AnimData, have, bytes);
      // Changes the node's copy only; the aircraft's own block is left as it is.
      if (!OptionBit(28) && n->shape.anim && bytes > 76) n->shape.anim[76] |= 3;
      InsertDrawNode(*scene.drawTree, *n);
    }
    Poll();
    DrawTreeToScreen(scene);
    Poll();
    // Turns the shape just drawn into the column limits that DrawWorldFrame makes active for the
    // software drawing of the world.
    if (pass == 1) BuildPolyEdgeTable(PolyObj);
    if (pass == 0) PolyObj.clip3D = 0;
  }

  ResetDrawTree(*scene.drawTree);
  if (hw) {
    SetRenderMode(s, 0);
    SetRenderFlag(s, 1);
  }
  UnlockFrameSurface(s, 4, 6);
  *scene.viewMatrix = saved;
  LendShapeScene(scene);
  // Must come before DeleteItem, or the aircraft's animation data would be released along with the
  // item.
  item->AnimData = nullptr;  // given back
  DeleteItem(item);
}

void DrawGunSight(Scene3D& scene) {
  if (!HwMode()) {
    WindowNode& w = *scene.window;
    SetColour(w, 4);
    w.DrawLine(0, -640, 0, 640);
    w.DrawLine(-640, 0, 640, 0);
  } else {
    DrawSight(Scr(scene), 1.0f, 1.0f, 4);
  }
}

void DrawItemMarkers(Scene3D& scene) {
  EdgeMarker markers[MAX_ITEM_MARKERS];
  int n = ListOffscreenMarkers(GameView, *scene.window, markers, MAX_ITEM_MARKERS);
  // Keeps the loop within the array if the count returned is larger.
  if (n > MAX_ITEM_MARKERS) n = MAX_ITEM_MARKERS;
  for (int i = 0; i < n; ++i) {
    const int half = markers[i].size / 2;
    // The radius is two and a half times the half size and at least 2: a size of 10 gives 5 * 40 /
    // 16 = 12, a size of 1 gives 2.
    const int radius = half * 40 / 16 > 2 ? half * 40 / 16 : 2;
    scene.window->DrawCircle(0, half, radius, markers[i].x, markers[i].y);
  }
  // The tracked target's markers are kept up to date, and drawn nowhere.
  TargetEdgeMarker(GameView, *scene.window, markers, MAX_ITEM_MARKERS);
}

// ---------------------------------------------------------------------------
// The palette of the time of day.

void SetDayNightPalette(Scene3D& scene, std::uint32_t missionTime) {
  // Mission time is in hundredths of a second; t is in seconds, like dawn and dusk.
  const std::int32_t t = static_cast<std::int32_t>(missionTime / 100);
  const std::int32_t minute = t / 60;
  // Passing the cloud height either way forces a rebuild, because the haze applies only below it.
  // At exactly that height the flag keeps its value.
  if (LANDSCAP.cloudHeight < scene.eyeY && !scene.aboveCloud) {
    scene.aboveCloud = 1;
    scene.blendStep = -1;
    scene.cachedMinute = MINUTE_RECOMPUTE;
  } else if (scene.eyeY < LANDSCAP.cloudHeight && scene.aboveCloud) {
    scene.aboveCloud = 0;
    scene.blendStep = -1;
    scene.cachedMinute = MINUTE_RECOMPUTE;
  }
  const bool weather = MissionRec.U16(MR_WEATHER) >= 2 && !scene.aboveCloud;
  const std::uint16_t fogBase = weather ? 1000 : 0;
  // Normally the work below is done once per mission minute.
  if (minute == scene.cachedMinute) return;

  ScreenRecord& s = Scr(scene);
  bool changed = false;
  bool night = false;
  const std::uint8_t* tint = TINT_DAY;
  if (scene.cachedMinute == MINUTE_FORCE_DAY || scene.cachedMinute == MINUTE_DAY_FROZEN) {
    scene.paletteIndex = 0;
    scene.blendStep = 0;
    SetFogLevel(s, fogBase);
    changed = true;
  } else {
    const std::int32_t dawn = static_cast<std::int32_t>(MissionRec.U32(MR_DAWN));
    const std::int32_t dusk = static_cast<std::int32_t>(MissionRec.U32(MR_DUSK));
    SunFromTimeOfDay(Clock, dawn, dusk, 0);
    const std::int64_t fromDawn = static_cast<std::int64_t>(t) - dawn;
    const std::int64_t fromDusk = static_cast<std::int64_t>(t) - dusk;
    // Each period runs 1800 seconds either side of the event and blends in 16 steps: 900 seconds
    // before gives 16 - 8 = 8 with the first index, 900 after gives 8 with the second. Dawn goes
    // through palettes 2, 3 and 0, dusk through 0, 1 and 2. Nothing is rebuilt while the step
    // stays the same.
    auto window = [&](std::int64_t from, std::int32_t before, std::int32_t after) {
      const std::int32_t index = from < 0 ? before : after;
      const std::int32_t step = static_cast<std::int32_t>((from < 0 ? 16 : 0) + from * 16 / 1800);
      if (step != scene.blendStep) {
        scene.paletteIndex = index;
        scene.blendStep = step;
        changed = true;
        SetFogLevel(s, static_cast<std::uint16_t>(index + fogBase));
      }
    };
    if (fromDawn >= -1800 && fromDawn <= 1800) {
      window(fromDawn, 2, 3);
      if (changed) {
        // Dawn counts as night until step 9 of palette 3, about 1013 seconds after the event. Dusk
        // turns to night at step 8 of palette 1, 900 seconds after.
        night = !(scene.blendStep > 8 && scene.paletteIndex == 3);
        tint = night ? TINT_NIGHT : TINT_DAY;
      }
    } else if (fromDusk >= -1800 && fromDusk <= 1800) {
      window(fromDusk, 0, 1);
      if (changed) {
        night = scene.blendStep > 7 && scene.paletteIndex == 1;
        tint = night ? TINT_NIGHT : (scene.paletteIndex == 1 ? TINT_DUSK : TINT_DAY);
      }
    }
    // Reached on a forced rebuild outside both periods; inside them a step of -1 already made the
    // change. In other minutes outside them the last palette simply stays.
    if (!changed && scene.cachedMinute == MINUTE_RECOMPUTE) {
      scene.blendStep = 0;
      if (t > dawn + 1800 && t < dusk - 1800) {
        scene.paletteIndex = 0;
        night = false;
        tint = TINT_DAY;
      } else {
        scene.paletteIndex = 2;
        night = true;
        tint = TINT_NIGHT;
      }
      SetFogLevel(s, static_cast<std::uint16_t>(scene.paletteIndex + fogBase));
      changed = true;
    }
    // Stored before the build, because a flash in BuildBlendedPalette sets MINUTE_RECOMPUTE and
    // that must not be overwritten.
    scene.cachedMinute = minute;
  }

  if (!changed || scene.cachedMinute == MINUTE_DAY_FROZEN) return;
  // Carried into the scene as well, not just inside the build, since DrawSkyShape reads
  // paletteIndex.
  if (scene.blendStep >= 16) {
    scene.blendStep = 0;
    scene.paletteIndex = (scene.paletteIndex + 1) & 3;
  }
  BuildBlendedPalette(scene, scene.paletteIndex, scene.blendStep, night, weather);
  SetTint(weather ? TINT_HAZE : tint);
  SetPalette(*scene.window, scene.blended, 768);
  MarkPaletteChanged(*scene.window);
  // The forced day palette is built once; in the frozen state the function returns before the
  // build.
  if (scene.cachedMinute == MINUTE_FORCE_DAY) scene.cachedMinute = MINUTE_DAY_FROZEN;
}

void ForcePaletteUpdate(Scene3D& scene, int freeze) {
  scene.blendStep = -1;
  // A freeze other than 0 asks for the plain day palette, which is then held; 0 returns to the
  // time of day.
  scene.cachedMinute = freeze == 0 ? MINUTE_RECOMPUTE : MINUTE_FORCE_DAY;
}

// The request waits until DrawCockpit next really draws, as a skipped pass 1 leaves it set.
void RequestCockpitReset(Scene3D& scene) { scene.cockpitReset = 1; }

std::int32_t RangeFraction(const std::int32_t* value, const std::int32_t* low, const std::int32_t* high) {
  // These two tests also guard the division: past them low < value < high, so the span is above 0
  // even if the caller's bounds were equal or reversed. With bounds 0 and 1000 a value of 250
  // gives 64000 / 1000 = 64.
  if (*value <= *low) return 0;
  if (*value >= *high) return 255;
  const std::int64_t over = static_cast<std::int64_t>(*value) - *low;
  const std::int64_t span = static_cast<std::int64_t>(*high) - *low;
  std::int64_t f;
  if (over < 0x7FFFFF) {
    f = (over << 8) / span;
  } else {
    // For large distances the span is divided instead of the distance multiplied: 0x1000000 over a
    // span of 0x2000000 gives 0x1000000 / 0x20000 = 128.
    const std::int64_t d = span >> 8;
    f = d == 0 ? 255 : over / d;
  }
  const std::int16_t r = static_cast<std::int16_t>(f > 0x7FFF ? 0x7FFF : f);
  if (r < 0) return 0;
  return r > 255 ? 255 : r;
}

// ---------------------------------------------------------------------------
// The preload list.

void PreloadFiles() {
  FileBlock list;
  OpenFileBlock(list, PRELOAD_LIST_FILE, nullptr, WHOLEFILE, 0);
  const char* text = static_cast<const char*>(list.Data());
  ListCursor in{text, text + list.Size()};
  for (std::uint32_t n = in.Next(); n != 0;) {
    const FileNum file = static_cast<FileNum>(n);
    // A file some part of the program holds open (a shape the mission loaded)
    // is in memory already, and may not be opened twice.
    if (FileBlockOpen(file)) {
      // The next number has to be read here too, or the loop would meet the same open file for
      // ever.
      n = in.Next();
      continue;
    }
    FileBlock block;
    // The bits above DIRNUMSH name the file's directory; files of directory 0x6F are opened with
    // the shape loader's callback, the rest without one.
    OpenFileBlock(block, file, (file >> DIRNUMSH) == 0x6F ? ShapeLoadCallback : nullptr, WHOLEFILE, 0);
    n = in.Next();
    // Released once the next number is read: it stays in the cache.
    CloseFileBlock(block);
  }
  CloseFileBlock(list);
}

// ---------------------------------------------------------------------------
// The frames.

void DrawWorldFrame(Scene3D& scene, WindowNode& window, World& world, View& eye) {
  StageClock clock(scene);
  ScreenRecord& s = Screen ? *Screen : *window.head;
  const bool hw = HwMode();
  // 1-2
  SetProjection(s, window);
  HwBeginScene(s);
  ++scene.frameCounter;
  Poll();
  Poll();
  Poll();
  // 3
  if (frameHooks.updateCamera)
    frameHooks.updateCamera(eye);
  else
    UpdateCamera(eye);
  const bool inCockpit = InCockpit(eye);
  // 4
  scene.window = &window;
  // The projection, the polygon window and the eye must all be set before the first shape, which
  // in software mode is the cockpit just below.
  Trans3D.SetProjectionScale(window);
  SetPolyWindow(PolyObj, window);
  SetPolyCulling(PolyObj, 1);
  SetEye(scene, world, eye);
  PointerPoll();
  PolyObj.activeColumnLimits = nullptr;
  // 5
  std::uint16_t h = 0, p = 0, r = 0;
  if (inCockpit) {
    GetEyeAngles(eye, h, p, r);
    std::uint16_t ch = 0, cp = 0, cr = 0;
    GetCockpitAngles(eye, ch, cp, cr);
    scene.cockpitHeading = ch;
    scene.cockpitPitch = cp;
    scene.cockpitRoll = cr;
    Transform3D::MakeRotationMatrix(ch, cp, cr, *scene.cockpitMatrix);
    // In software mode the cockpit's outline is worked out first and limits the columns the world
    // is drawn in, until the limits are lifted before pass 0. In the other modes the cockpit is
    // just drawn over the world.
    if (!hw) {
      DrawCockpit(scene, eye, 1, h, p, r);
      PolyObj.activeColumnLimits = PolyObj.columnLimits;
    }
  }
  // 6
  SetDayNightPalette(scene, Clock.missionTime);
  PointerPoll();
  clock.Next(STAGE_SETUP);
  // 7-9
  DrawSectorItems(scene);
  DrawPlayerShadow(scene, eye);
  Poll();
  clock.Next(STAGE_ITEMS);
  // 10
  SetTilesInUse(LANDSTREAM, true);
  LockFrameSurface(s, true, 4, 6);
  DrawLandscape(LANDSCAP, window, *scene.viewMatrix, scene.eyeX, scene.eyeY, scene.eyeZ, scene.eyeHeading,
                scene.eyePitch);
  UnlockFrameSurface(s, 4, 6);
  PointerPoll();
  // 11
  DecodePendingTiles(LANDSTREAM);
  Poll();
  clock.Next(STAGE_LANDSCAPE);
  // 12
  DrawSkyShape(scene, eye);
  PointerPoll();
  // 13
  DrawTreeToScreen(scene);
  // The walk was the last use of the nodes, so the items behind them can go now.
  FreeFrameItems(scene);
  SetTilesInUse(LANDSTREAM, false);
  ResetLandWorkBuffer(LANDSCAP);
  PointerPoll();
  clock.Next(STAGE_TREE);
  // 14
  if (inCockpit) {
    PolyObj.activeColumnLimits = nullptr;
    DrawCockpit(scene, eye, 0, h, p, r);
    PointerPoll();
  }
  // 15-17
  if (eye.current.ViewMode == 9) DrawGunSight(scene);
  HwEndScene(s);
  DrawItemMarkers(scene);
  // 18
  if (LANDSCAP.inCloud) {
    // Inside cloud, tiles round the eye are fetched and decoded ahead, after the scene has ended.
    PrefetchTiles(LANDSCAP, LANDSTREAM, eye.X, eye.Z, true);
    DecodePendingTiles(LANDSTREAM);
  }
  // 19
  FreeEyeMatrices(scene);
  clock.Next(STAGE_OVERLAY);
}

void DrawPreviewFrame(Scene3D& scene, WindowNode& window, World& world, View& eye, void* /*extra*/) {
  // Every stage behaves as in the software 8-bit mode meanwhile.
  struct DepthOverride {
    // The member's initialiser runs before the constructor's body, so the real depth is saved
    // before 8 replaces it. The destructor restores it when the function ends.
    std::uint16_t saved = Settings.displayDepth;
    DepthOverride() { Settings.displayDepth = 8; }
    ~DepthOverride() { Settings.displayDepth = saved; }
  } depth;
  scene.window = &window;
  Trans3D.SetProjectionScale(window);
  SetPolyWindow(PolyObj, window);
  SetPolyCulling(PolyObj, 1);
  PolyObj.activeColumnLimits = nullptr;
  // The camera is not updated here, so the caller must pass an eye already in position. With no
  // shadow or sky made, there are no frame items to free afterwards.
  SetEye(scene, world, eye);
  DrawSectorItems(scene);
  DrawTreeToScreen(scene);
  FreeEyeMatrices(scene);
}
