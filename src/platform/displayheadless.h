// Control of the headless display: which drivers, modes and memory the tests
// offer the program, and what it presented. Deterministic: the refresh
// throttle reads the os service's manual clock (os::headless::Now).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/displaybackend.h"

namespace dd::headless {

using Driver = internal::DriverInfo;
using Mode = internal::ModeInfo;
using Device3D = internal::Device3DInfo;

// The standard list (the one primary driver the sdl backend offers too), a
// desktop of 1024 x 768 x 32, and nothing presented. Objects still alive keep
// the drivers they were made on.
void Reset();
// The first entry must be the primary driver (primary = true, no GUID).
void SetDrivers(const std::vector<Driver>& drivers);
void SetDesktop(DWORD width, DWORD height, DWORD bits);
Driver StandardPrimary();

struct Presented {
  int width = 0, height = 0, bits = 0;
  std::vector<std::uint8_t> pixels;  // rows of width x bytes per pixel, no padding
  PALETTEENTRY palette[256] = {};    // with 8 bits; all black when none was attached
};

// Presents of a frame (flip, blit to the primary) and refreshes (an unlock or
// palette change of the primary shown without a present).
int FramePresents();
int Refreshes();
// SetEntries calls on any palette object.
int PaletteSets();
// SetDisplayMode and desktop restores seen by the backend.
int ModeSets();
const Presented& LastPresented();
// The colour of a pixel of the last picture as 0xRRGGBB (16-bit pixels widened).
std::uint32_t PresentedRGB(int x, int y);

}  // namespace dd::headless
