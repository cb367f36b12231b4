// A small generator for everything that must leave the simulation's shared
// generator (Maths.RandomNext) alone: drawing, sound and effects keep one of
// their own, so that what a machine shows or plays never changes the order of
// the shared draws that every machine of a multiplayer game must repeat.
#pragma once

#include <cstdint>

struct LocalRandom {
  static constexpr std::uint32_t kDefaultSeed = 0x2545F491u;
  std::uint32_t state = kDefaultSeed;

  // A zero seed would stick at zero: it takes the default instead.
  void Seed(std::uint32_t seed) { state = seed != 0 ? seed : kDefaultSeed; }
  // A 32-bit xorshift, 16 bits of it handed out.
  std::uint16_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<std::uint16_t>(state >> 8);
  }
};
