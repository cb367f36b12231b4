// The sample scene shared by the frame tests, the golden check and the
// frame-rate benchmark.
#include "samplescene.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "3d/3dcode.h"
#include "3d/animdata.h"
#include "geom3d/imagemap.h"
#include "3d/items.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "3d/shapes.h"
#include "3d/viewsel.h"
#include "files/fileman.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/settings.h"
#include "graphics/polygon.h"
#include "hardware/ddrwinit.h"
#include "hardware/hardpub.h"
#include "H/bftypes.h"

namespace sample {

// Builds a fixed world of aircraft and ground objects, opens the display, the caches and the 3-D
// state round it, and draws frames into a window whose pixels callers read back. The state it sets
// up is largely global (Screen, GameView, Clock, MissionRec, the landscape, the hooks), so only
// one scene can be open at a time, and active_ names it. Open has to succeed before the player is
// moved or a frame is drawn. Close undoes the set-up and runs from Open and the destructor too.
Scene* Scene::active_ = nullptr;

namespace {

// The player's plane type: the first plane's four cockpit shapes and the
// biplane's shadow.
AircraftType SampleType() {
  AircraftType t{};
  t.shape = SHAPE_CAMEL;
  t.cockpitShapes[0] = 1;
  t.cockpitShapes[1] = 2;
  t.cockpitShapes[2] = 3;
  t.cockpitShapes[3] = 4;
  t.shadowShape = SHAPE_SHADOW;
  return t;
}
// The three aircraft keep a pointer to this one object, so it has to outlive each scene.
const AircraftType kType = SampleType();

// The simulation's hook is a plain function without a context argument, so it finds the scene
// through active_.
AirItem* ThePlayer() { return Scene::ActivePlayer(); }

// The path flown by the benchmark's moving eye: ahead along +Z, weaving.
void PathPoint(int step, std::int32_t& x, std::int32_t& y, std::int32_t& z, std::uint16_t& heading) {
  // One wave in 16 points, peaking at 100 and -100. Moving the index on by 4 gives the same wave a
  // quarter period ahead.
  static const std::int16_t weave[16] = {0, 38, 71, 92, 100, 92, 71, 38, 0, -38, -71, -92, -100, -92, -71, -38};
  // The path repeats after 1024 steps: step 1024 is back at 0, and -1 becomes 1023.
  const int s = step & 1023;
  // Sideways the eye swings 4000 units each way over 128 steps, holding each value for 8 steps. At
  // step 8 the offset is 38 * 40 = 1520.
  x = ORIGIN_X + weave[(s / 8) & 15] * 40;
  y = 30000 + weave[(s / 16) & 15] * 20;
  z = ORIGIN_Z - 20000 + s * 150;
  // The quarter period lead turns the nose most where the path crosses the middle, and not at all
  // at the ends of a swing. Negative values wrap in 16 bits: -3000 becomes 62536.
  heading = static_cast<std::uint16_t>(weave[(s / 8 + 4) & 15] * 30);
}

}  // namespace

// The position is filled in before the item is filed in its sector. Its body lives in this source
// file, so other files can link only to the instantiations below it.
template <typename T>
T* PlaceItem(World& world, std::uint8_t code, std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
             std::uint16_t heading) {
  T* item = NewItemRecord<T>();
  ItemClass5Init(*item);
  item->SetClassCode(code);
  item->shape = shape;
  item->X = x;
  item->Y = y;
  item->Z = z;
  item->Heading = heading;
  AddItemToSector(world, *item);
  return item;
}
// A test that places another item type needs one more instantiation here.
template RotItem* PlaceItem<RotItem>(World&, std::uint8_t, std::uint16_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::uint16_t);
template AirItem* PlaceItem<AirItem>(World&, std::uint8_t, std::uint16_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::uint16_t);

// Null when no scene is open, and also while Open has not yet placed the player.
AirItem* Scene::ActivePlayer() { return active_ ? active_->player_ : nullptr; }

// Allocation comes first, because the cache's first entry is then read for its size. Its high four
// bits and low four bits are powers of two: 0x45 would give 16 << 5 = 512 samples to fill after
// it.
void FlatGround(std::int32_t x, std::int32_t z, std::uint8_t sample) {
  AllocAltDataCache(LANDSCAP);
  const int size = LANDSCAP.altData[0];
  std::memset(LANDSCAP.altData + 1, sample, static_cast<std::size_t>(1 << (size >> 4)) << (size & 15));
  LandLive = 1;
  // Rounds the point down to its block and steps back half a window, so the point lies in the
  // centre block. The X origin lies below the centre and the Z origin above it, hence the opposite
  // signs.
  LANDSTREAM.windowOriginX = (x & LAND_BLOCKMASK) - WINDOW_CENTRE * LAND_BLOCKSPAN;
  LANDSTREAM.windowOriginZ = (z & LAND_BLOCKMASK) + WINDOW_CENTRE * LAND_BLOCKSPAN;
  LANDSCAP.eyeX = x;
  LANDSCAP.eyeZ = z;
}

void ClearGround() { LandLive = 0; }

std::string SampleDataDir(const char* compiledIn) {
  if (const char* env = std::getenv("SKYDUEL_DATA")) return env;
  if (compiledIn && *compiledIn) return compiledIn;
  char exe[4096] = {};
  // readlink does not terminate its text, so the length it returns marks the end.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string(".");
  // Drops the program's name and one directory: /b/tests/prog becomes /b, giving /b/data. If the
  // link cannot be read, "." has no slash and the result is ./data.
  for (int up = 0; up < 2; ++up) {
    const std::size_t slash = dir.rfind('/');
    if (slash == std::string::npos) break;
    dir.erase(slash);
  }
  return dir + "/data";
}

Scene::~Scene() { Close(); }

bool Scene::Open(std::string* why, os::HWND window) {
  Close();
  SettingsDefaults(Settings);
  Settings.displayWidth = 640;
  Settings.displayDepth = 8;
  FILEMAN.Reset();
  GetSet gs;
  if (!FileSystemStart(gs)) {
    if (why) *why = "the data set's directory lists do not open";
    return false;
  }
  // Checked before the display is made, so that incomplete data is reported by name. The message
  // prints the number in decimal: 0x6F97 reads 28567.
  for (FileNum f : {FileNum{0x6F97}, FileNum{0x97AC}}) {
    if (!FILEMAN.FileExists(f)) {
      if (why) *why = "the data set has no file " + std::to_string(f) + " (build sample_data)";
      return false;
    }
  }
  ShapeTableInit(Shapes());
  ImageMapCacheInit(ImageMaps());

  // The scene owns this record; the global Screen only points at it until Close deletes it.
  screen_ = new ScreenRecord;
  screen_->display.window = window;
  Screen = screen_;
  // open_ is still false here, so the Close below releases the screen but skips the teardown of
  // the world and the View.
  if (!InitDirectDraw(*screen_) || !InitScreenMode(*screen_, GetSet{})) {
    if (why) *why = "no headless display";
    Close();
    return false;
  }
  MakeAlignedWindow(view_, *screen_, 2, 2, 1);

  // Set before the world is built, so that from here on Close takes the world down as well.
  active_ = this;
  open_ = true;
  WorldInit(world_);
  AddItems();
  SimLinkHooks links{};
  links.playerAircraft = &ThePlayer;
  SetSimLinkHooks(links);
  SetFrameHooks({});

  // The clock is reset before SetTimeOfDay writes its mission time.
  ClockReset(Clock);
  MissionRec.Set32(MR_DAWN, DAWN);
  MissionRec.Set32(MR_DUSK, DUSK);
  SetWeather(1);
  SetTimeOfDay(NOON);

  // The View follows the player, so the items must already be placed.
  InitView(GameView);
  ResetView(GameView, player_);
  // Inside this class plain Scene means sample::Scene; the leading colons pick the global 3-D
  // scene.
  Init3D(::Scene);
  ForcePaletteUpdate(::Scene, 0);
  SetEye(Eye::Outside);
  // The sample landscape when the data set has it, else flat ground.
  if (FILEMAN.FileExists(LANDSCAPE_FILE)) {
    LandStreamInit(LANDSTREAM);
    ResetLandStream(LANDSTREAM);
    FillStreamWindow(LANDSTREAM, player_->X, player_->Z, player_->Heading);
    LandLive = 1;
    streamed_ = true;
  } else {
    FlatGround(ORIGIN_X, ORIGIN_Z, GROUND_SAMPLE);
  }
  return true;
}

// Can be called repeatedly: with neither a screen nor an open world it returns at once.
void Scene::Close() {
  if (screen_ == nullptr && !open_) return;
  if (open_) {
    Close3D(::Scene);
    ClearPolyState(PolyObj);       // its blend table goes with the file manager below
    ResetView(GameView, nullptr);  // the View must not follow the items that go now
    DeleteAllItems(world_);
    WorldDone(world_);
    player_ = nullptr;
    DestroyView(GameView);
    // The scene's own hook leads to a player that is now gone, so the defaults go back in.
    SetSimLinkHooks(DefaultSimLinkHooks());
    SetFrameHooks({});
    ClearGround();
    ShapeTableClose(Shapes());
    ImageMapCacheClose(ImageMaps());
  }
  if (screen_ != nullptr) {
    // The polygon object must not draw into the window after it goes.
    if (PolyObj.target == &view_) PolyObj.target = nullptr;
    PolyObj.activeColumnLimits = nullptr;
    // A null head means the window was never made, as when the display failed to start.
    if (view_.head != nullptr) FreeWindow(view_);
    view_ = WindowNode{};
    screen_->next = nullptr;
    CloseDirectDraw(*screen_);
    if (Screen == screen_) Screen = nullptr;
    delete screen_;
    screen_ = nullptr;
  }
  FILEMAN.Reset();
  if (active_ == this) active_ = nullptr;
  open_ = false;
}

void Scene::AddItems() {
  // The player's biplane and two others ahead of it.
  player_ = PlaceItem<AirItem>(world_, ICC_AIR, SHAPE_CAMEL, ORIGIN_X, 30000, ORIGIN_Z - 20000);
  player_->type = &kType;
  MakeAircraftAnimData(*player_);
  AirItem* a = PlaceItem<AirItem>(world_, ICC_AIR, SHAPE_DR1, ORIGIN_X + 1500, 31000, ORIGIN_Z - 15000, 0x2000);
  a->type = &kType;
  MakeAircraftAnimData(*a);
  AirItem* b = PlaceItem<AirItem>(world_, ICC_AIR, SHAPE_SPAD, ORIGIN_X - 3000, 29000, ORIGIN_Z - 9000, 0xC000);
  b->type = &kType;
  MakeAircraftAnimData(*b);
  // The aerodrome and the ground objects round it stand on the ground.
  PlaceItem<RotItem>(world_, ICC_HPR, SHAPE_AERODROME, ORIGIN_X, 0, ORIGIN_Z);
  PlaceItem<RotItem>(world_, ICC_HPR, SHAPE_CHURCH, ORIGIN_X - 9000, 0, ORIGIN_Z + 6000, 0x4000);
  PlaceItem<RotItem>(world_, ICC_HPR, SHAPE_DEPOT, ORIGIN_X + 9000, 0, ORIGIN_Z + 3000);
  PlaceItem<RotItem>(world_, ICC_HPR, SHAPE_LORRY, ORIGIN_X + 2500, 0, ORIGIN_Z - 6000, 0x1000);
  PlaceItem<RotItem>(world_, ICC_HPR, SHAPE_AAGUN, ORIGIN_X - 2500, 0, ORIGIN_Z - 4000);
  // Six trees in a zigzag row, from 12000 to 3500 units left of the centre, with Z offsets
  // alternating between 12000 and 11100.
  for (int i = 0; i < 6; ++i)
    PlaceItem<RotItem>(world_, ICC_HPR, SHAPE_TREE, ORIGIN_X - 12000 + i * 1700, 0, ORIGIN_Z + 12000 - (i % 2) * 900);
  EnsureAnimData(world_);
}

void Scene::SetEye(Eye eye) {
  eye_ = eye;
  PlaceEye();
}

// Keeps the mission record and the clock in step. The clock counts hundredths, so noon, 43200, is
// stored as 4320000.
void Scene::SetTimeOfDay(std::uint32_t seconds) {
  MissionRec.Set32(MR_TIMEOFDAY, seconds);
  Clock.missionTime = seconds * 100;
}

void Scene::SetWeather(std::uint16_t word) { MissionRec.Set16(MR_WEATHER, word); }

// Needs an open scene. The player leaves its sector before the coordinates change and is filed
// again afterwards; changing them in place would leave it listed under its old position.
void Scene::FlyTo(int step) {
  std::int32_t x, y, z;
  std::uint16_t heading;
  PathPoint(step, x, y, z, heading);
  RemoveItem(world_, *player_);
  player_->X = x;
  player_->Y = y;
  player_->Z = z;
  player_->Heading = heading;
  AddItemToSector(world_, *player_);
}

// One hundredth is ten timer milliseconds, so 5 gives 50 timer calls. The game clock then steps
// once, even for 0.
void Scene::Tick(int hundredths) {
  for (int i = 0; i < hundredths * 10; ++i) TimerAddMillisecond(Clock);
  ClockFrameStep(Clock);
}

void Scene::Frame() {
  // The view's background, as the flight's screen leaves it for the frame.
  for (int y = view_.y; y <= view_.bottom; ++y)
    std::memset(view_.origin + static_cast<std::intptr_t>(y) * view_.pitch + view_.x, BACKGROUND,
                static_cast<std::size_t>(view_.width));
  DrawWorldFrame(::Scene, view_, world_, GameView);
}

void Scene::SettledFrame() {
  Frame();
  DecodeAllPending(LANDSTREAM);
  Frame();
}

// The View in the mode of the eye: the cockpit, outside behind the plane, or
// the satellite high above it. Its camera places the eye every frame.
void Scene::PlaceEye() {
  ViewSpec wanted{};
  wanted.ViewMode = eye_ == Eye::Cockpit ? 1 : eye_ == Eye::Outside ? 3 : 5;
  wanted.speed = 50;
  wanted.smoothing = 0;
  SetView(GameView, wanted);
}

// bottom and right are inclusive. Rows are copied without the padding that the pitch may add, so
// the result is packed.
std::vector<std::uint8_t> Scene::Pixels() const {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(view_.width) * static_cast<std::size_t>(view_.height));
  for (int y = view_.y; y <= view_.bottom; ++y) {
    const std::uint8_t* row = view_.origin + static_cast<std::intptr_t>(y) * view_.pitch;
    for (int x = view_.x; x <= view_.right; ++x) out.push_back(row[x]);
  }
  return out;
}

// The index y * w + x relies on Pixels being packed. The loop bound amounts to y < height, so 640
// x 480 gives 320 x 240, or 76800 bytes.
std::vector<std::uint8_t> Scene::Grab320() const {
  const std::vector<std::uint8_t> all = Pixels();
  std::vector<std::uint8_t> out;
  const int w = view_.width;
  for (int y = 0; y + 1 < view_.height + 1; y += 2)
    for (int x = 0; x < w; x += 2) out.push_back(all[static_cast<std::size_t>(y * w + x)]);
  return out;
}

// Without a screen or palette the result is 768 zeros, so callers can count on the length.
std::vector<std::uint8_t> Scene::PaletteBytes() const {
  if (screen_ == nullptr || screen_->palette == nullptr) return std::vector<std::uint8_t>(768, 0);
  return std::vector<std::uint8_t>(screen_->palette->rgb, screen_->palette->rgb + 768);
}

}  // namespace sample
