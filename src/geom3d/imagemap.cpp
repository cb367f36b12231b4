// The image-map cache.
#include "geom3d/imagemap.h"

#include <cstdlib>
#include <memory>

#include "general/winerror.h"

namespace {

const std::uint8_t* unloadFlag = nullptr;
void (*dayNightFreed)() = nullptr;

constexpr const char* kImageMapPath = "C:3d\\imagemap";

bool InRange(const ImageMapCache& cache, int n) { return cache.slots != nullptr && n >= 0 && n < cache.slotCount; }

void CheckNumber(const ImageMapCache& cache, int n) {
  if (!InRange(cache, n)) FATAL_MSG(kImageMapPath, "Image map %i out of range (0 to %i)", n, cache.slotCount - 1);
}

void SetWanted(ImageMapCache& cache, int n, bool on) {
  if (n < 0 || n >= IMAGE_MAP_SLOTS) return;  // only numbers below 512 may be marked
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << (n & 7));
  if (on)
    cache.wanted[n >> 3] |= bit;
  else
    cache.wanted[n >> 3] &= static_cast<std::uint8_t>(~bit);
}

// The size byte promises 1 << (high nibble) by 1 << (low nibble) texels; a
// file that holds fewer would let every texture fetch read past its end.
void CheckLength(ImageMapCache& cache, int n) {
  FileBlock* block = cache.slots[n];
  const std::int64_t size = block->Size();
  std::int64_t needed = 1;
  if (size >= 1) {
    const std::uint8_t h = block->Bytes()[0];
    needed = 1 + (std::int64_t{1} << (h >> 4)) * (std::int64_t{1} << (h & 15));
  }
  if (size >= needed) return;
  const FileNum file = block->File();
  FreeImageMap(cache, n);
  FATAL_MSG(kImageMapPath, "Image map %i (file %x) holds %lli bytes, its size byte needs %lli", n,
            static_cast<unsigned>(file), static_cast<long long>(size), static_cast<long long>(needed));
}

void PurgeImageMaps() { FreeImageMaps(ImageMaps()); }

// A reset of the file manager frees every block under the cache: a slot whose
// block is gone is forgotten, and the map is loaded again when next asked.
void ForgetIfFreed(ImageMapCache& cache, int n) {
  FileBlock* block = cache.slots[n];
  if (block == nullptr || FileBlockLive(*block)) return;
  cache.slots[n] = nullptr;
  delete block;  // an inert handle: nothing goes back to the file manager
}

}  // namespace

ImageMapCache::~ImageMapCache() { ImageMapCacheClose(*this); }

ImageMapCache& ImageMaps() {
  static ImageMapCache cache;
  if (cache.slots == nullptr) {
    ImageMapCacheInit(cache, IMAGE_MAP_SLOTS);
    SetImageMapPurgeHook(&PurgeImageMaps);
  }
  return cache;
}

void ImageMapCacheInit(ImageMapCache& cache, int slots) {
  ImageMapCacheClose(cache);
  if (slots < 0) slots = 0;
  if (slots > IMAGE_MAP_SLOTS) slots = IMAGE_MAP_SLOTS;
  for (std::uint8_t& b : cache.wanted) b = 0;
  cache.slotCount = static_cast<std::uint16_t>(slots);
  cache.slots = new FileBlock*[IMAGE_MAP_SLOTS]();
  for (cache.loopCounter = 0; cache.loopCounter < cache.slotCount; ++cache.loopCounter)
    cache.slots[cache.loopCounter] = nullptr;
}

void ImageMapCacheClose(ImageMapCache& cache) {
  if (cache.slots == nullptr) return;
  for (int n = 0; n < cache.slotCount; ++n) FreeImageMap(cache, n);
  delete[] cache.slots;
  cache.slots = nullptr;
  cache.slotCount = 0;
}

const std::uint8_t* GetImageMap(ImageMapCache& cache, int n, bool raw) {
  CheckNumber(cache, n);
  ForgetIfFreed(cache, n);
  if (cache.slots[n] == nullptr) LoadImageMap(cache, n, raw);
  return cache.slots[n]->Bytes();
}

void WantImageMap(ImageMapCache& cache, int n) { SetWanted(cache, n < 0 ? -n : n, true); }

bool LoadImageMap(ImageMapCache& cache, int n, bool /*raw: both ways the file's bytes*/) {
  CheckNumber(cache, n);
  ForgetIfFreed(cache, n);
  if (cache.slots[n] != nullptr) return false;
  // Opened before it takes its slot: a purge during the load must not free it.
  // Held until it has its slot, so a fatal open (which unwinds in tests)
  // leaves nothing behind.
  auto block = std::make_unique<FileBlock>();
  OpenFileBlock(*block, static_cast<FileNum>(IMAGE_MAP_FILE_BASE + n), nullptr, WHOLEFILE, 0);
  cache.slots[n] = block.release();
  SetWanted(cache, n, true);
  CheckLength(cache, n);
  return true;
}

void LoadWantedImageMaps(ImageMapCache& cache) {
  for (int n = 0; n < cache.slotCount; ++n)
    if (ImageMapWanted(cache, n)) LoadImageMap(cache, n);
}

void FreeImageMap(ImageMapCache& cache, int n) {
  if (!InRange(cache, n) || cache.slots[n] == nullptr) return;
  FileBlock* block = cache.slots[n];
  cache.slots[n] = nullptr;
  CloseFileBlock(*block);  // stays in the file manager's cache
  delete block;
}

void FreeImageMaps(ImageMapCache& cache) {
  // A shape program being drawn reads its image maps: a purge then leaves them.
  if (unloadFlag != nullptr && *unloadFlag == 0) return;
  for (int n = 0; n < IMAGE_MAP_SLOTS; ++n) {
    if (!ImageMapWanted(cache, n)) continue;
    SetWanted(cache, n, false);
    FreeImageMap(cache, n);
  }
  if (dayNightFreed != nullptr) dayNightFreed();
}

bool ImageMapLoaded(const ImageMapCache& cache, int n) {
  return InRange(cache, n) && cache.slots[n] != nullptr && FileBlockLive(*cache.slots[n]);
}

bool ImageMapWanted(const ImageMapCache& cache, int n) {
  return n >= 0 && n < IMAGE_MAP_SLOTS && (cache.wanted[n >> 3] & (1u << (n & 7))) != 0;
}

void SetImageMapUnloadFlag(const std::uint8_t* unloadAllowed) { unloadFlag = unloadAllowed; }
void SetImageMapFreedHook(void (*forgetDayNight)()) { dayNightFreed = forgetDayNight; }
