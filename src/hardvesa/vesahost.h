// The caller's side of the module on the DOS machine: what the module needs
// filled in before set-up (the mode number and the frame buffer's physical
// address from the BIOS's mode information, the mode's size, a work area and
// a palette in conventional memory).
#pragma once

#include <cstdint>
#include <string>

#include "hardvesa/vesapub.h"

namespace vesa {

// Fills the record for VESA mode `mode` (linear frame buffer) with `pages`
// display pages; the palette, a grey ramp, goes into conventional memory too.
// False when the host has no conventional memory left or the BIOS does not
// know the mode.
bool PrepareScreenRecord(std::uint16_t mode, std::uint16_t pages, ScreenRecord* s);

// What a set-up record holds, in one line for the person who ran the program:
// "640 x 480, 8 bits, three pages, pitch 1920 bytes, display start through
// the CRTC".
std::string DescribeSetup(const ScreenRecord& s);

}  // namespace vesa
