// Inside the game-port service: what is plugged into the port, as a backend
// reports it at each write (the moment the one-shots fire).
#pragma once

#include <cstdint>
#include <vector>

namespace gameport::internal {

inline constexpr std::uint32_t kLineNever = 0xFFFFFFFFu;  // a one-shot that never ends

struct PortDevice {
  enum Kind { None, Analogue, Pad, Raw } kind = None;
  // Analogue: reads each line stays high after a write, and buttons 1 = pressed.
  std::uint32_t lineReads[4] = {};
  std::uint8_t buttons = 0;
  // Pad: the data bits of each pulse (bit 0 on port bit 5).
  std::vector<std::uint8_t> pulses;
  // Raw: the bytes the reads after a write give, then `idle` for ever.
  std::vector<std::uint8_t> bytes;
  std::uint8_t idle = 0xFF;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual void Sample(PortDevice& out) = 0;
};

Backend* SdlPortBackend();
Backend* HeadlessPortBackend();

// Reads per half clock period of the emulated pad.
inline constexpr int kPadHalfPeriod = 3;

}  // namespace gameport::internal
