// Shared by the text system's modules only.
#pragma once

#include <cstdint>

// The module path that fatal errors of the text system name.
#define TEXT_SRC "C:text\\textref"

// Page files are little-endian.
inline std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
