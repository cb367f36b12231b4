// A 64-bit digest of the simulation's state, the same on every machine that
// ran the same steps: it is taken over the values of fields, little-endian,
// never over the bytes of a record (pointers and padding differ).
#pragma once

#include <cstdint>

struct Persons;

// In a multiplayer game every player's aircraft counts as the copy that all
// machines move alike (its position, attitude and speed: the dead-reckoned
// record, or on its own machine the loader's work copy), and what only one
// machine holds (its flight mode, its mission-end state) stays out.
std::uint64_t WorldHash(const Persons& persons);

// The digest's parts, each hashed on its own, for telling which part of two
// worlds differs: "clock", "random", "globals", "flight", "ac<UID>" for each
// aircraft, "mobiles", "ground". `part` is called once per part, in that order.
void WorldHashParts(const Persons& persons, void (*part)(const char* name, std::uint64_t hash, void* context),
                    void* context);

// The digest's writer: later parts of the simulation add their fields with it.
class WorldHasher {
 public:
  void U8(std::uint8_t v);
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325ull;
};
