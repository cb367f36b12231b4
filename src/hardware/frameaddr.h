// Frame-buffer addresses as the windows keep them: a window's origin may lie
// outside its frame buffer (an aligned or offset window), so origins are
// moved and compared as plain numbers, never by pointer arithmetic.
#pragma once

#include <cstdint>

inline std::uint8_t* OffsetAddress(std::uint8_t* address, std::intptr_t bytes) {
  return reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(address) +
                                         static_cast<std::uintptr_t>(bytes));
}

inline std::intptr_t AddressDifference(const std::uint8_t* a, const std::uint8_t* b) {
  return static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(a) - reinterpret_cast<std::uintptr_t>(b));
}
