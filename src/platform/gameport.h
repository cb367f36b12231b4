// The game-port service: the PC game port at I/O port 0x201 as the game-port
// plug-ins read it directly.
//   - Writing any value fires the four axis one-shots.
//   - Reading gives bits 0-3, the axis lines of stick A X, A Y, B X and B Y
//     (1 while the one-shot runs), and bits 4-7, the four buttons (0 =
//     pressed). One-shot lengths are counted in reads of the port.
//   - A digital pad sends its state after a write as a clocked serial stream:
//     the clock on bit 4, three data lines on bits 5-7.
//
// The port is emulated. Two backends, following the os service's: "sdl"
// drives it from the first SDL2 joystick (as an analogue stick, or as a
// digital stick when SKYDUEL_GAMEPORT=pad); "headless" from what a test
// plugs in (gameportheadless.h).
#pragma once

#include <cstdint>
#include <vector>

namespace gameport {

inline constexpr std::uint16_t GAMEPORT = 0x201;

std::uint8_t inp(std::uint16_t port);  // other ports read 0xFF
void outp(std::uint16_t port, std::uint8_t value);
// The sampling of a plug-in runs with interrupts off on the machines the
// plug-ins were written for; here nothing interleaves with a read, and the
// pair only keeps count.
void DisableInterrupts();
void EnableInterrupts();

const char* BackendName();  // "" before os::Start

// A 16-pulse frame of a digital stick (bits as the stick sends them; the
// buttons are sent inverted, 1 = pressed here): the three data bits of each
// pulse, pulse 1 first, bit 0 of each value on port bit 5.
struct StickFrame {
  std::uint8_t buttons = 0;                // buttons 1-5 in bits 0-4
  std::uint16_t x = 512, y = 512;          // 10 bits
  std::uint8_t throttle = 0, rudder = 32;  // 6 bits
  std::uint8_t hat = 0;                    // 4 bits, 0 centred
};
std::vector<std::uint8_t> EncodeStickFrame(const StickFrame& f);

}  // namespace gameport
