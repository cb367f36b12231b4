// Control of the headless game port: the device a test plugs in, and counts
// of what the plug-ins did with the port.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gameport.h"
#include "platform/gameportbackend.h"

namespace gameport::headless {

// Nothing plugged in; counts cleared.
void Reset();
// An analogue stick: reads each line stays high after a write (kLineNever:
// the line never falls), buttons 1-4 in bits 0-3, 1 = pressed.
void SetAnalogue(const std::uint32_t lineReads[4], std::uint8_t buttons);
// A digital pad sending these pulses after each write.
void SetPad(const std::vector<std::uint8_t>& pulses);
// Exactly these bytes after each write, then `idle` for ever.
void SetRaw(const std::vector<std::uint8_t>& bytes, std::uint8_t idle);
void Unplug();
std::uint64_t Writes();
std::uint64_t Reads();
// Reads made while interrupts were enabled.
std::uint64_t ReadsWithInterrupts();

}  // namespace gameport::headless
