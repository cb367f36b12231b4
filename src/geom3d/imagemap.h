// The image-map cache: textures and colour strips, one data file each
// (0x9700 + n), loaded on demand through the file manager and kept until a
// flight ends or memory runs short.
//
// An image map is one size byte, log2 width << 4 | log2 height, then
// width x height palette indices row by row, top row first.
#pragma once

#include <cstdint>

#include "files/fileman.h"

inline constexpr int IMAGE_MAP_SLOTS = 512;
inline constexpr FileNum IMAGE_MAP_FILE_BASE = 0x9700;
inline constexpr int IMAGE_MAP_DAY_NIGHT = 172;  // the frame's day and night palettes

struct ImageMapCache {
  FileBlock** slots = nullptr;  // IMAGE_MAP_SLOTS handles; null where not loaded
  std::uint16_t slotCount = 0;
  std::uint16_t loopCounter = 0;
  std::uint8_t wanted[128] = {};  // bit n: image map n is wanted

  ImageMapCache() = default;
  ImageMapCache(const ImageMapCache&) = delete;
  ImageMapCache& operator=(const ImageMapCache&) = delete;
  ~ImageMapCache();
};

// The one cache, built (ImageMapCacheInit) and registered as the file
// manager's image-map purge hook on first use. It is made after the file
// manager, so it is gone before the file manager at exit.
ImageMapCache& ImageMaps();

void ImageMapCacheInit(ImageMapCache& cache, int slots = IMAGE_MAP_SLOTS);
// Closes every loaded map and frees the slots (the destructor's work).
void ImageMapCacheClose(ImageMapCache& cache);
// The data of image map n (the size byte first), loaded when not yet held. n
// must lie in 0 to 511; a file shorter than its size byte says is fatal.
const std::uint8_t* GetImageMap(ImageMapCache& cache, int n, bool raw = false);
// Marks image map |n| wanted.
void WantImageMap(ImageMapCache& cache, int n);
// False when already loaded; otherwise opens the file and marks it wanted.
bool LoadImageMap(ImageMapCache& cache, int n, bool raw = false);
void LoadWantedImageMaps(ImageMapCache& cache);
void FreeImageMap(ImageMapCache& cache, int n);
// Frees every wanted map and clears the wanted map; nothing while a shape is
// being drawn (the shape table's unload-allowed flag is clear).
void FreeImageMaps(ImageMapCache& cache);
bool ImageMapLoaded(const ImageMapCache& cache, int n);
bool ImageMapWanted(const ImageMapCache& cache, int n);

// The shape table's unload-allowed flag (null: always allowed) and the 3-D
// frame's hook that forgets its cached day and night palettes.
void SetImageMapUnloadFlag(const std::uint8_t* unloadAllowed);
void SetImageMapFreedHook(void (*forgetDayNight)());
