// Screen grabs: palette windows as IFF PBM pictures, 16-bit windows as 24-bit
// TGA pictures, numbered 00 .. 99 after the name of data file 0x3301.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/wrapper.h"

inline constexpr std::uint16_t GRAB_NAME_FILE = 0x3301;
extern std::uint16_t GrabCounter;

// ByteRun1 of one row, appended to `out`.
void PackByteRun1(const std::uint8_t* row, int width, std::vector<std::uint8_t>& out);
// The name of grab `number` with the given extension ("LBM" or "TGA"); the
// grabs' directory and its name list (slot 1 "GRAB00.LBM") are made when
// missing. "" (with the reason in *why) when they can be neither read nor made.
std::string GrabName(int number, const char* extension, std::string* why = nullptr);
// Each grab reads the window at its own depth: a PBM grab of a 16-bit window
// is written as TGA, and a TGA grab of an 8-bit one through the palette.
// False, with the path and the system's reason in *why, when the grab could
// not be written; the counter advances all the same.
bool GrabScreenPBM(WindowNode& window, std::string* why = nullptr);
bool GrabScreenTGA(WindowNode& window, std::string* why = nullptr);
