// The sample scene: a World of sample items (biplanes, the aerodrome group,
// ground objects) over flat sample ground, on the sample data set, drawn by
// the 3-D frame into the headless display at 640 x 480 x 8, with the View in
// a chosen mode, a mission time and weather, and a manual clock. The frame
// tests, the golden check and the frame-rate benchmark share it.
//
// The caller starts the headless backend with the file roots pointing at the
// sample data set before Open (tests: EnterHeadlessWorld and
// os::SetFileRoots; the benchmark: os::Start with headless set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "3d/simlink.h"
#include "3d/world.h"
#include "graphics/wrapper.h"
#include "platform/os.h"

struct AirItem;
struct RotItem;

namespace sample {

// The eye's placement, by the View's modes.
enum class Eye { Cockpit, Outside, Satellite };

// The middle of the scene: inside landscape region B.
inline constexpr std::int32_t ORIGIN_X = 0x2800000;
inline constexpr std::int32_t ORIGIN_Z = 0x0F00000;
inline constexpr std::int32_t GROUND_SAMPLE = 8;  // the flat ground: 8 x 128 units
inline constexpr std::uint32_t DAWN = 18000;      // seconds of the day
inline constexpr std::uint32_t DUSK = 75600;
inline constexpr std::uint32_t NOON = 43200;
inline constexpr std::uint8_t BACKGROUND = 223;
inline constexpr std::uint16_t LANDSCAPE_FILE =
    0x8C01;  // the first block file of region B  // the 3-D view's background colour

// Flat ground of `sample` x 128 units round (x, z) in the landscape's
// height cache, streamed as if a flight ran with its window there.
void FlatGround(std::int32_t x, std::int32_t z, std::uint8_t sample);
// Stops pretending a flight streams: the height cache stays allocated.
void ClearGround();

// A new item of class `code` (RotItem or AirItem) in its sector of the world.
template <typename T>
T* PlaceItem(World& world, std::uint8_t code, std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
             std::uint16_t heading = 0);

class Scene {
 public:
  Scene() = default;
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The screen record (640 x 480 x 8), the view window, the file manager on
  // the data set, the shape and image-map caches, the 3-D set-up and the
  // items. False, with the reason, when something is missing. On the sdl
  // backend `window` is the window the display shows its frames in.
  bool Open(std::string* why, os::HWND window = nullptr);
  void Close();

  void SetEye(Eye eye);
  // Seconds of the day; the weather word of the mission record.
  void SetTimeOfDay(std::uint32_t seconds);
  void SetWeather(std::uint16_t word);
  // The player's aircraft moves along the fixed path to its place at `step`.
  void FlyTo(int step);
  // Adds hundredths to the manual clock and steps the game clock once.
  void Tick(int hundredths);
  void Frame();
  // A frame, every tile it asked for decoded, and the frame again: the
  // picture then depends on the eye alone, not on the frames before.
  void SettledFrame();

  // The view window's pixels, row by row (640 x 480).
  std::vector<std::uint8_t> Pixels() const;
  // Every second pixel of every second row: the 320 x 240 grab.
  std::vector<std::uint8_t> Grab320() const;
  ScreenRecord& Record() { return *screen_; }
  // The screen palette (768 bytes, red, green, blue).
  std::vector<std::uint8_t> PaletteBytes() const;

  WindowNode& Window() { return view_; }
  World& TheWorld() { return world_; }
  AirItem* Player() { return player_; }
  bool Streamed() const { return streamed_; }
  int Width() const { return 640; }
  int Height() const { return 480; }
  // The player's aircraft of the open scene (the simulation's hook).
  static AirItem* ActivePlayer();

 private:
  void AddItems();
  void PlaceEye();

  bool open_ = false;
  bool streamed_ = false;  // the ground is the sample landscape, streamed
  ScreenRecord* screen_ = nullptr;
  WindowNode view_;
  World world_{};
  AirItem* player_ = nullptr;
  Eye eye_ = Eye::Outside;
  static Scene* active_;
};

// Where the sample data set is: $SKYDUEL_DATA, else the build's compiled-in
// path, else "data" beside the program's build directory.
std::string SampleDataDir(const char* compiledIn);

}  // namespace sample
