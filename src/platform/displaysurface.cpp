// The display service's surfaces and palettes: lock and unlock, blits,
// flips, attached surfaces, colour keys and palette entries, over the CPU
// frame buffers the common part makes (display.cpp).
#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "platform/displaybackend.h"
#include "platform/displaysurface.h"

namespace dd {

using internal::Device;
using internal::PaletteData;
using internal::SurfaceData;
using namespace surface;

// ---------------------------------------------------------------------------
// Surfaces

DirectDrawSurface::DirectDrawSurface(internal::SurfaceData* data) : data_(data) {}
DirectDrawSurface::~DirectDrawSurface() = default;

// A chain's back buffer keeps no count of its own: it reports 1 and leaves refs alone, just as
// Release does, so calls on it cannot unbalance the front's count.
ULONG DirectDrawSurface::AddRef() {
  if (data_->front != nullptr) return 1;
  return ++data_->refs;
}

// The record is reached through a local because DestroySurface may take this object with it;
// nothing of the surface is read after that call, and the 0 is a constant.
ULONG DirectDrawSurface::Release() {
  SurfaceData* s = data_;
  if (s->front != nullptr) return 1;  // a chain's back buffer goes with its front
  if (--s->refs > 0) return s->refs;
  Device::DestroySurface(s);
  return 0;
}

// Hands out a pointer straight into the surface's memory, so writes land at once and nothing is
// copied back by Unlock. The rectangle moves the pointer only; the description still covers the
// whole surface. With a pitch of 1280 at 16 bits, left 10 and top 2 give an offset of 2 * 1280 +
// 10 * 2 = 2580 bytes.
HRESULT DirectDrawSurface::Lock(const RECT* rect, DDSURFACEDESC* desc, DWORD, void*) {
  SurfaceData* s = data_;
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (rect != nullptr && !RectInside(*rect, *s)) return DDERR_INVALIDRECT;
  s->device->FlushIfDue();
  // A count rather than a flag, so locks may nest. Flip refuses while either buffer's count is
  // above zero.
  ++s->locks;
  FillDesc(*s, desc);
  std::uint8_t* p = s->memory.get();
  if (rect != nullptr) p += rect->top * s->pitch + rect->left * s->BytesPerPixel();
  desc->lpSurface = p;
  desc->dwFlags |= DDSD_LPSURFACE;
  return DD_OK;
}

// Undoes one Lock. A change of the visible surface goes through the throttle, since programs that
// draw by lock and unlock may do so many times for one picture; a blit or flip counts as a
// finished frame instead.
HRESULT DirectDrawSurface::Unlock(void*) {
  SurfaceData* s = data_;
  if (s->locks == 0) return DDERR_NOTLOCKED;
  --s->locks;
  if (s->device->visible == s)
    s->device->VisibleChanged(true);
  else
    s->device->FlushIfDue();
  return DD_OK;
}

// Either fills the target rectangle or copies the source rectangle into it, stretching when the
// sizes differ. A null rectangle stands for the whole surface. Each check comes before the first
// write, so a refused blit leaves the target as it was.
HRESULT DirectDrawSurface::Blt(const RECT* destRect, DirectDrawSurface* source, const RECT* sourceRect, DWORD flags,
                               const DDBLTFX* fx) {
  SurfaceData* d = data_;
  const RECT dr = destRect != nullptr ? *destRect : WholeOf(*d);
  if (!RectInside(dr, *d)) return DDERR_INVALIDRECT;
  const int bpp = d->BytesPerPixel();
  const int dw = dr.right - dr.left;
  const int dh = dr.bottom - dr.top;

  if ((flags & DDBLT_COLORFILL) != 0) {
    if (fx == nullptr || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    for (int y = 0; y < dh; ++y) {
      std::uint8_t* row = d->memory.get() + (dr.top + y) * d->pitch + dr.left * bpp;
      // The fill colour is a raw pixel value in the target's own format, a palette index at 8
      // bits; no conversion takes place.
      for (int x = 0; x < dw; ++x) WritePixel(row + x * bpp, bpp, fx->dwFillColor);
    }
  } else {
    if (source == nullptr) return DDERR_INVALIDPARAMS;
    SurfaceData* s = source->data_;
    // Pixels are moved as raw values, so both surfaces need the same pixel size.
    if (s->format.dwRGBBitCount != d->format.dwRGBBitCount) return DDERR_INVALIDPIXELFORMAT;
    const RECT sr = sourceRect != nullptr ? *sourceRect : WholeOf(*s);
    if (!RectInside(sr, *s)) return DDERR_INVALIDRECT;
    const bool keyed = (flags & DDBLT_KEYSRC) != 0;
    if (keyed && !s->hasKey) return DDERR_NOCOLORKEY;
    const int sw = sr.right - sr.left;
    const int sh = sr.bottom - sr.top;
    // Rows are taken from a copy so that a blit within one surface may overlap.
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(sw * bpp) * static_cast<std::size_t>(sh));
    for (int y = 0; y < sh; ++y)
      std::memcpy(copy.data() + static_cast<std::size_t>(y * sw * bpp),
                  s->memory.get() + (sr.top + y) * s->pitch + sr.left * bpp, static_cast<std::size_t>(sw * bpp));
    for (int y = 0; y < dh; ++y) {
      // Nearest sampling, rounded down: 2 source rows over 4 target rows are read as 0, 0, 1, 1.
      // As y stays below dh, sy stays below sh. The division sits inside the loop, so an empty
      // target never divides by zero.
      const int sy = static_cast<int>(static_cast<std::int64_t>(y) * sh / dh);
      const std::uint8_t* from = copy.data() + static_cast<std::size_t>(sy * sw * bpp);
      std::uint8_t* to = d->memory.get() + (dr.top + y) * d->pitch + dr.left * bpp;
      // Whole rows can be copied when no pixel is skipped or stretched sideways. Heights may still
      // differ, because the source row has been chosen already.
      if (!keyed && sw == dw) {
        std::memcpy(to, from, static_cast<std::size_t>(dw * bpp));
        continue;
      }
      for (int x = 0; x < dw; ++x) {
        const int sx = static_cast<int>(static_cast<std::int64_t>(x) * sw / dw);
        const DWORD v = ReadPixel(from + sx * bpp, bpp);
        // The key is a range with both ends included, compared with the raw pixel value. A match
        // leaves the target pixel untouched.
        if (keyed && v >= s->key.dwColorSpaceLowValue && v <= s->key.dwColorSpaceHighValue) continue;
        WritePixel(to + x * bpp, bpp, v);
      }
    }
  }
  if (d->device->visible == d)
    d->device->Show(internal::PresentKind::Frame);
  else
    d->device->FlushIfDue();
  return DD_OK;
}

// Swaps only the memory of the two records. Objects, palettes and colour keys stay where they are,
// so the caller's front pointer still means the visible surface after the flip.
HRESULT DirectDrawSurface::Flip(DirectDrawSurface* target, DWORD) {
  SurfaceData* s = data_;
  if (s->back == nullptr) return DDERR_NOTFLIPPABLE;
  if (target != nullptr && target->data_ != s->back) return DDERR_INVALIDPARAMS;
  // A pointer given out by Lock would belong to the other surface after the swap, so neither
  // buffer may be locked.
  if (s->locks != 0 || s->back->locks != 0) return DDERR_SURFACEBUSY;
  // The two buffers change places: what was drawn is shown, and the picture
  // shown so far becomes the one to draw on.
  s->memory.swap(s->back->memory);
  if (s->device->visible == s) s->device->Show(internal::PresentKind::Frame);
  return DD_OK;
}

HRESULT DirectDrawSurface::GetAttachedSurface(const DDSCAPS* caps, DirectDrawSurface** out) {
  if (caps == nullptr || out == nullptr || caps->dwCaps == 0) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  SurfaceData* s = data_;
  const DWORD want = caps->dwCaps;
  // A candidate must have every capability bit asked for, and the back buffer is tried before the
  // z-buffer. It is returned without AddRef, which would change nothing on a back buffer.
  if (s->back != nullptr && (s->back->caps & want) == want) {
    *out = s->back->object;
    return DD_OK;
  }
  if (s->zbuffer != nullptr && (s->zbuffer->caps & want) == want) {
    // Unlike the back buffer, the z-buffer is counted: the caller owns this reference and has to
    // release it.
    s->zbuffer->object->AddRef();
    *out = s->zbuffer->object;
    return DD_OK;
  }
  return DDERR_NOTFOUND;
}

HRESULT DirectDrawSurface::AddAttachedSurface(DirectDrawSurface* zbuffer) {
  if (zbuffer == nullptr) return DDERR_INVALIDPARAMS;
  SurfaceData* s = data_;
  SurfaceData* z = zbuffer->data_;
  if (s->zbuffer != nullptr) return DDERR_SURFACEALREADYATTACHED;
  // The z-buffer must match the surface in size, and neither a surface itself nor a chain's back
  // buffer will do. Release does nothing on a back buffer, so the reference taken below could not
  // be given back.
  if (z == s || (z->caps & DDSCAPS_ZBUFFER) == 0 || (s->caps & DDSCAPS_ZBUFFER) != 0 || z->width != s->width ||
      z->height != s->height || z->front != nullptr)
    return DDERR_CANNOTATTACHSURFACE;
  ++z->refs;
  s->zbuffer = z;
  return DD_OK;
}

HRESULT DirectDrawSurface::DeleteAttachedSurface(DWORD, DirectDrawSurface* zbuffer) {
  SurfaceData* s = data_;
  if (s->zbuffer == nullptr || (zbuffer != nullptr && zbuffer->data_ != s->zbuffer)) return DDERR_NOTFOUND;
  SurfaceData* z = s->zbuffer;
  // The link is cleared before the release, which may destroy the z-buffer if the attachment held
  // its last reference.
  s->zbuffer = nullptr;
  z->object->Release();
  return DD_OK;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  FillDesc(*data_, desc);
  return DD_OK;
}

HRESULT DirectDrawSurface::GetPixelFormat(DDPIXELFORMAT* format) {
  if (format == nullptr) return DDERR_INVALIDPARAMS;
  *format = data_->format;
  return DD_OK;
}

HRESULT DirectDrawSurface::GetCaps(DDSCAPS* caps) {
  if (caps == nullptr) return DDERR_INVALIDPARAMS;
  caps->dwCaps = data_->caps;
  return DD_OK;
}

HRESULT DirectDrawSurface::SetPalette(DirectDrawPalette* palette) {
  SurfaceData* s = data_;
  if (palette != nullptr && (s->format.dwFlags & DDPF_PALETTEINDEXED8) == 0) return DDERR_INVALIDPIXELFORMAT;
  PaletteData* p = palette != nullptr ? palette->data_ : nullptr;
  // The new palette is counted before the old one is let go. Setting the palette that is already
  // attached with a count of 1 thus goes to 2 and back to 1, where the other order would drop it
  // to 0 first.
  if (p != nullptr) ++p->refs;
  if (s->palette != nullptr) Device::ReleasePalette(s->palette);
  s->palette = p;
  if (s->device->visible == s) s->device->VisibleChanged(false);
  return DD_OK;
}

HRESULT DirectDrawSurface::GetPalette(DirectDrawPalette** out) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (data_->palette == nullptr) return DDERR_NOTFOUND;
  // The caller receives a reference of its own, separate from the one the surface holds.
  ++data_->palette->refs;
  *out = data_->palette->object;
  return DD_OK;
}

HRESULT DirectDrawSurface::SetColorKey(DWORD flags, const DDCOLORKEY* key) {
  if ((flags & DDCKEY_SRCBLT) == 0) return DDERR_UNSUPPORTED;
  // A null key switches keyed blits off; Blt and GetColorKey then answer DDERR_NOCOLORKEY whatever
  // values the old key left behind.
  data_->hasKey = key != nullptr;
  if (key != nullptr) data_->key = *key;
  return DD_OK;
}

HRESULT DirectDrawSurface::GetColorKey(DWORD flags, DDCOLORKEY* key) {
  if ((flags & DDCKEY_SRCBLT) == 0 || key == nullptr) return DDERR_INVALIDPARAMS;
  if (!data_->hasKey) return DDERR_NOCOLORKEY;
  *key = data_->key;
  return DD_OK;
}

// The pixels live in ordinary memory owned by the record, so there is no loss to report and
// nothing to restore.
HRESULT DirectDrawSurface::IsLost() { return DD_OK; }
HRESULT DirectDrawSurface::Restore() { return DD_OK; }

// ---------------------------------------------------------------------------
// Palettes

DirectDrawPalette::DirectDrawPalette(internal::PaletteData* data) : data_(data) {}
DirectDrawPalette::~DirectDrawPalette() = default;

ULONG DirectDrawPalette::AddRef() { return ++data_->refs; }

ULONG DirectDrawPalette::Release() {
  // Worked out beforehand, because the record may be gone once ReleasePalette returns.
  const ULONG left = data_->refs - 1;
  Device::ReleasePalette(data_);
  return left;
}

HRESULT DirectDrawPalette::GetCaps(DWORD* caps) {
  if (caps == nullptr) return DDERR_INVALIDPARAMS;
  *caps = data_->caps;
  return DD_OK;
}

HRESULT DirectDrawPalette::GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* out) {
  // Testing start first keeps 256 - start from wrapping below zero. Start 250 allows a count of 6
  // but not 7, and start 256 allows only 0.
  if (out == nullptr || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  std::memcpy(out, data_->entries + start, count * sizeof(PALETTEENTRY));
  return DD_OK;
}

HRESULT DirectDrawPalette::SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* entries) {
  if (entries == nullptr || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  std::memcpy(data_->entries + start, entries, count * sizeof(PALETTEENTRY));
  Device* d = data_->device;
  d->backend->PaletteEntriesSet();
  // Recolouring matters to the screen only if the visible surface uses this very palette. The
  // change is passed on without the throttle that Unlock asks for.
  if (d->visible != nullptr && d->visible->palette == data_) d->VisibleChanged(false);
  return DD_OK;
}

}  // namespace dd
