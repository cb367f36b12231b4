// What the display service's surfaces share with its common part.
#pragma once

#include "platform/display.h"
#include "platform/displaybackend.h"

namespace dd {
namespace surface {

using internal::SurfaceData;

void FillDesc(const SurfaceData& s, DDSURFACEDESC* d);
bool RectInside(const RECT& r, const SurfaceData& s);
RECT WholeOf(const SurfaceData& s);
DWORD ReadPixel(const std::uint8_t* p, int bpp);
void WritePixel(std::uint8_t* p, int bpp, DWORD v);

}  // namespace surface
}  // namespace dd
