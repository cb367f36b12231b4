// The renderer's texture cache: up to 1024 images converted to texture
// surfaces on first use, found again by image number (or address and first
// texels), made room for by reusing a same-size surface or by evicting from
// the end of the table; entries still referenced by an unflushed batch are
// never touched.
#include <cstring>

#include "general/winerror.h"
#include "hardware/win3d.h"
#include "hardware/win3dint.h"

namespace {

// The slot is an index into kSlotValue, which in turn picks one of the renderer's substitute
// values. Image numbers are signed because negative ones occur in the table.
struct Substitution {
  std::int16_t number;
  std::int8_t slot;
};

// Searched in this order; image 0 with slot -1 ends it.
constexpr Substitution kSubstitutions[] = {
    {26, 0},  {43, 0}, {53, 0},  {27, 1},  {44, 1},  {54, 1}, {28, 2},  {45, 2},   {55, 2},   {29, 3},  {46, 3},
    {56, 3},  {30, 4}, {47, 4},  {57, 4},  {61, 0},  {70, 0}, {79, 0},  {62, 1},   {71, 1},   {80, 1},  {63, 2},
    {72, 2},  {81, 2}, {64, 3},  {73, 3},  {82, 3},  {65, 4}, {74, 4},  {83, 4},   {92, 0},   {187, 0}, {97, 1},
    {188, 1}, {98, 2}, {189, 2}, {175, 3}, {190, 3}, {95, 4}, {191, 4}, {-278, 5}, {-279, 5}, {0, -1}};

// Which of the six stored values each slot takes.
constexpr int kSlotValue[6] = {4, 0, 2, 1, 3, 5};

// A lone entry has both links null, so only the comparison with the oldest pointer tells it from
// an unlinked one.
bool Linked(const Renderer3D& r, const TextureCacheEntry& e) {
  return e.older != nullptr || e.newer != nullptr || r.oldest == &e;
}

// Needs the guard: an entry outside the list has null links, and unlinking it would overwrite both
// ends of the list and lose every entry.
void Unlink(Renderer3D& r, TextureCacheEntry& e) {
  if (!Linked(r, e)) return;
  if (e.older != nullptr)
    e.older->newer = e.newer;
  else
    r.oldest = e.newer;
  if (e.newer != nullptr)
    e.newer->older = e.older;
  else
    r.newest = e.older;
  e.older = e.newer = nullptr;
}

// Unlinking first makes this work alike for a new entry and for one already in the list.
// LoadTexture calls it on each hit, which keeps the list in order of last use.
void MakeNewest(Renderer3D& r, TextureCacheEntry& e) {
  Unlink(r, e);
  e.older = r.newest;
  e.newer = nullptr;
  if (r.newest != nullptr) r.newest->newer = &e;
  r.newest = &e;
  if (r.oldest == nullptr) r.oldest = &e;
}

// Leaves the list, the budget and the count to the caller. The pointers are nulled so that a
// second call does nothing.
void ReleaseEntry(TextureCacheEntry& e) {
  if (e.texture != nullptr) {
    e.texture->Unload();
    e.texture->Release();
  }
  if (e.surface != nullptr) e.surface->Release();
  e.texture = nullptr;
  e.surface = nullptr;
}

// Texture costs are counted at the depth of the back buffer, or at 2 bytes when it can't be asked.
std::uint32_t BackBytesPerPixel(DisplayContext& dc) {
  dd::DDPIXELFORMAT f{};
  f.dwSize = sizeof f;
  if (dc.back == nullptr || dd::FAILED(dc.back->GetPixelFormat(&f))) return 2;
  return f.dwRGBBitCount / 8;
}

// Width and height are those of the surface. With step 2 they are already halved, and every second
// texel of every second row is taken.
struct Image {
  const std::uint8_t* data;  // first texel used
  std::uint32_t width, height, step;
};

// Starting from the chosen format's description carries its pixel format over, so chosenFormat
// must not be negative; LoadTexture checks that first.
dd::DDSURFACEDESC TextureDesc(const Renderer3D& r, std::uint32_t width, std::uint32_t height, dd::DWORD caps) {
  dd::DDSURFACEDESC d = r.formats[r.chosenFormat].desc;
  d.dwSize = sizeof d;
  d.dwFlags = dd::DDSD_CAPS | dd::DDSD_HEIGHT | dd::DDSD_WIDTH | dd::DDSD_PIXELFORMAT;
  d.dwWidth = width;
  d.dwHeight = height;
  d.ddsCaps.dwCaps = caps;
  return d;
}

// Converts the image into the entry's surface (made first when `fresh`).
void Upload(Renderer3D& r, DisplayContext& dc, TextureCacheEntry& e, const Image& image, bool fresh) {
  const bool palettized = FormatPalettized(r);
  if (fresh) {
    e.surface = nullptr;
    e.texture = nullptr;
    dd::DDSURFACEDESC d = TextureDesc(r, image.width, image.height, dd::DDSCAPS_TEXTURE | dd::DDSCAPS_VIDEOMEMORY);
    if (dc.directDraw != nullptr && dd::SUCCEEDED(dc.directDraw->CreateSurface(&d, &e.surface, nullptr))) {
      if (palettized && r.texturePalette != nullptr) e.surface->SetPalette(r.texturePalette);
      d3d::QueryTexture(e.surface, &e.texture);
    }
  }
  e.width = static_cast<std::uint16_t>(image.width);
  e.height = static_cast<std::uint16_t>(image.height);
  // Vertex coordinates are 16.16 fixed point in source texels, so the scale undoes the halving: a
  // 256-wide image at step 2 gives 128 * 2 * 65536, and a coordinate of 128 * 65536 becomes 0.5.
  e.uScale = static_cast<float>(image.width * image.step) * 65536.0f;
  e.vScale = static_cast<float>(image.height * image.step) * 65536.0f;

  // The texels are written to a surface in system memory, and Load then copies them into the
  // entry's own in video memory.
  dd::DDSURFACEDESC sd = TextureDesc(r, image.width, image.height, dd::DDSCAPS_TEXTURE | dd::DDSCAPS_SYSTEMMEMORY);
  dd::DirectDrawSurface* staging = nullptr;
  d3d::Direct3DTexture* stagingTexture = nullptr;
  if (dc.directDraw == nullptr || dd::FAILED(dc.directDraw->CreateSurface(&sd, &staging, nullptr))) return;
  if (palettized && r.texturePalette != nullptr) staging->SetPalette(r.texturePalette);
  d3d::QueryTexture(staging, &stagingTexture);
  dd::DDSURFACEDESC lock{};
  lock.dwSize = sizeof lock;
  if (dd::SUCCEEDED(staging->Lock(nullptr, &lock, dd::DDLOCK_WAIT, nullptr))) {
    const std::uint8_t* src = image.data;
    for (std::uint32_t y = 0; y < image.height; ++y) {
      // The pitch can be larger than the row's texels, so rows are found by pitch and not by
      // width.
      std::uint8_t* row = static_cast<std::uint8_t*>(lock.lpSurface) + static_cast<std::ptrdiff_t>(y) * lock.lPitch;
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const std::uint8_t index = src[x * image.step];
        if (palettized) {
          // 254 is the transparent index of the art; the colour key is 0.
          row[x] = index == 0 ? 254 : index == 254 ? 0 : index;
        } else {
          const std::uint16_t texel = r.texelTable != nullptr ? r.texelTable[index] : 0;
          std::memcpy(row + 2 * x, &texel, 2);
        }
      }
      // At step 2 the width is half the source row, so 4 * width skips two source rows: for a
      // 256-wide image, 4 * 128 = 512 bytes.
      src += image.step == 2 ? 4 * image.width : image.width;
    }
    staging->Unlock(nullptr);
  }
  if (e.texture != nullptr && stagingTexture != nullptr) {
    if (!fresh) e.texture->Unload();
    e.texture->Load(stagingTexture);
  }
  if (stagingTexture != nullptr) stagingTexture->Release();
  staging->Release();
  e.handle = 0;
  if (e.texture != nullptr && r.device != nullptr) e.texture->GetHandle(r.device, &e.handle);
}

// The caller must have made sure of a free table slot and of budget for the cost, as the unsigned
// subtraction would wrap. The links are cleared because the slot may have served before.
TextureCacheEntry& NewEntry(Renderer3D& r, DisplayContext& dc, const Image& image, std::int16_t number,
                            const std::uint8_t* address, std::uint32_t identity, std::uint16_t fullResolution,
                            std::uint32_t cost) {
  r.textureBudget -= cost;
  TextureCacheEntry& e = r.textures[r.textureCount];
  e.older = e.newer = nullptr;
  e.number = number;
  e.address = address;
  e.identity = identity;
  e.flags = 0;
  e.fullResolution = fullResolution;
  Upload(r, dc, e, image, true);
  ++r.textureCount;
  MakeNewest(r, e);
  SetTextureColourKey(r, 0, e);
  return e;
}

}  // namespace

// Returns null without an image or format, or when an entry in use blocks eviction;
// SubmitTexturedPolygon then flushes its batches and calls once more.
TextureCacheEntry* LoadTexture(Renderer3D& r, std::int16_t number, const std::uint8_t* address, DisplayContext& dc) {
  if (address == nullptr || r.chosenFormat < 0) return nullptr;
  // The high four bits are the log2 of the width, the low four that of the height: 0x87 is 256 by
  // 128. The texels follow directly.
  const std::uint8_t header = address[0];
  std::uint32_t width = 1u << (header >> 4), height = 1u << (header & 15);
  std::uint32_t identity;
  std::memcpy(&identity, address + 1, 4);
  const std::int32_t substitute = SubstituteImage(r, number);
  Image image{address + 1, width, height, 1};
  std::uint16_t fullResolution;
  // Substitute 2 in a 256-high image passes, as 3 * 64 = 192, and takes the 64 rows from row 128
  // on.
  if (r.batchMode == 1) {
    // A band lies inside the image or is not taken.
    if (substitute >= 0 && (static_cast<std::uint32_t>(substitute) + 1) * 64 <= height) {
      image.data += static_cast<std::size_t>(substitute) * 64 * width;
      image.height = 64;
    }
    if (image.width > 256 || image.height > 256) image.step = 2;
    fullResolution = 1;
  } else {
    image.step = 2;
    fullResolution = 0;
  }
  if (image.step == 2) {
    image.width = image.width > 1 ? image.width / 2 : 1;
    image.height = image.height > 1 ? image.height / 2 : 1;
  }

  for (int i = 0; i < r.textureCount; ++i) {
    TextureCacheEntry& e = r.textures[i];
    // Unnumbered images (-1) also compare their first four texels, since other art may since have
    // been put at the same address. Numbered ones compare the resolution, so a change of batch
    // mode misses.
    const bool hit = number == -1 ? e.number == -1 && e.address == address && e.identity == identity
                                  : e.number == number && e.fullResolution == fullResolution;
    if (hit) {
      MakeNewest(r, e);
      SetTextureColourKey(r, 0, e);
      return &e;
    }
  }

  const std::uint32_t bytesPerPixel = BackBytesPerPixel(dc);
  const std::uint32_t cost = image.width * image.height * bytesPerPixel;
  if (r.textureBudget > cost && r.textureCount < TEXTURE_CACHE_SIZE)
    return &NewEntry(r, dc, image, number, address, identity, fullResolution, cost);

  // Reuse the oldest free surface of the same size.
  TextureCacheEntry* e = r.oldest;
  // The budget stays as it is, because the new image takes over a surface of equal size.
  for (int steps = 0; e != nullptr && steps < r.textureCount; ++steps, e = e->newer) {
    if (e->flags != 0 || e->width != image.width || e->height != image.height) continue;
    Upload(r, dc, *e, image, false);
    e->number = number;
    e->address = address;
    e->identity = identity;
    e->fullResolution = fullResolution;
    MakeNewest(r, *e);
    SetTextureColourKey(r, 0, *e);
    return e;
  }

  // Evict from the end of the table until the cost is freed.
  std::uint32_t freed = 0;
  // Taking the last entry keeps the table dense, so no entry moves and pointers to the others stay
  // good. A cost of 32768 needs four 64 by 64 entries at 2 bytes per texel.
  while (freed < cost) {
    if (r.textureCount <= 0) FatalError(Error, "C:hardware\\win3d%i ", 5381);  // "No textures to discard"
    TextureCacheEntry& last = r.textures[r.textureCount - 1];
    // What was evicted before this entry is really gone, so its bytes are credited before giving
    // up.
    if (last.flags != 0) {
      r.textureBudget += freed;
      return nullptr;  // in use by a batch: the caller flushes and asks again
    }
    --r.textureCount;
    freed += static_cast<std::uint32_t>(last.width) * last.height * bytesPerPixel;
    ReleaseEntry(last);
    // Without this the list would still point at a slot that NewEntry is about to fill.
    Unlink(r, last);
  }
  r.textureBudget += freed;
  if (r.textureBudget < cost) FatalError(Error, "C:hardware\\win3d%i ", 5415);  // "Can't fit texture in vid RAM"
  return &NewEntry(r, dc, image, number, address, identity, fullResolution, cost);
}

// Image 27 has slot 1, kSlotValue[1] is 0, so it gets substitutes[0]. An unlisted image gives -1,
// meaning no band.
std::int32_t SubstituteImage(const Renderer3D& r, std::int16_t number) {
  if (r.batchMode == 0) return -1;
  for (const Substitution& s : kSubstitutions) {
    if (s.number == 0 && s.slot == -1) break;
    if (s.number == number) return r.substitutes[kSlotValue[s.slot]];
  }
  return -1;
}

void SetSubstituteImages(Renderer3D& r, const std::uint8_t bytes[6]) {
  for (int i = 0; i < 6; ++i) r.substitutes[i] = bytes[i];
}

std::uint8_t TextureBlendFlag(const Renderer3D& r, std::int16_t key) {
  return FormatPalettized(r) && key == -277 ? 127 : 0;
}

// The key is a palette index, so other formats are left alone. LoadTexture passes 0, the index to
// which Upload moves the transparent texels.
void SetTextureColourKey(Renderer3D& r, std::uint32_t value, TextureCacheEntry& entry) {
  if (!FormatPalettized(r) || entry.surface == nullptr) return;
  const dd::DDCOLORKEY key{value, value};
  entry.surface->SetColorKey(dd::DDCKEY_SRCBLT, &key);
}

// Ignores the in-use marks, so batches that refer to textures must be flushed beforehand.
void ReleaseAllTextures(Renderer3D& r) {
  const int bytes = TexelBytes(r);
  if (bytes <= 1) return;  // palettised textures follow the palette object
  std::uint32_t freed = 0;
  for (int i = r.textureCount - 1; i >= 0; --i) {
    TextureCacheEntry& e = r.textures[i];
    freed += static_cast<std::uint32_t>(e.width) * e.height * static_cast<std::uint32_t>(bytes);
    ReleaseEntry(e);
    Unlink(r, e);
    e.flags = 0;
    --r.textureCount;
  }
  r.textureBudget += freed;
}

// Call it once no batch refers to the textures; until then the mark keeps LoadTexture from reusing
// or evicting them.
void ClearTextureMarks(Renderer3D& r) {
  for (int i = 0; i < r.textureCount; ++i) r.textures[i].flags &= static_cast<std::uint16_t>(~TEXTURE_IN_USE);
}
