// Control of the headless joystick service: sticks that a test plugs in and
// moves. Ids are given in order of plugging; reads are counted.
#pragma once

#include <cstdint>

#include "platform/joystickbackend.h"

namespace joy::headless {

using internal::Stick;

// No sticks, no counts, no failures.
void Reset();
// Plugs a stick in under the next id; returns the id.
unsigned Plug(const Stick& stick);
void Unplug(unsigned id);
// Live state of a plugged stick (X, Y, Z, R in 0-65535).
void SetAxes(unsigned id, std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t r);
void SetButtons(unsigned id, std::uint32_t bits);
void SetPov(unsigned id, std::uint32_t hundredths);
// The next `count` position reads of the id fail (JOYERR_UNPLUGGED).
void FailReads(unsigned id, int count);
// joyGetPosEx calls that reached the stick, and which flags the last one asked for.
std::uint64_t PositionReads(unsigned id);
std::uint32_t LastFlags(unsigned id);

}  // namespace joy::headless
