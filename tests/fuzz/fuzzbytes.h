// Little-endian values taken off the front of a fuzz input; past its end
// every byte reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct ByteReader {
  const std::uint8_t* p;
  std::size_t n;
  std::uint32_t Take(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes && n > 0; ++i, --n) v |= std::uint32_t(*p++) << (8 * i);
    return v;
  }
};

}  // namespace fuzz
