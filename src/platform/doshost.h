// The doshost service: the DOS protected-mode machine that the VESA/VGA
// build of the hardware module runs on, in the shape of the calls it makes:
// DPMI functions (0100h, 0300h, 0800h, 0801h), the VESA BIOS behind real-mode
// interrupt 0x10, the VGA ports, and flat 32-bit linear memory with the BIOS
// data area (the timer tick count at 0x46C).
//
// The machine is emulated: conventional memory (1 MB) and the video memory
// are buffers of this process; the BIOS and the VGA keep their registers here
// and the picture on show is the video memory from the display start.
//
// Two backends: "emulated" runs the machine on real time (the timer ticks at
// 18.2 Hz and the display retraces at 70 Hz); "headless" runs it on a manual
// clock that only the machine's own operations advance, with a scriptable
// BIOS and VGA (doshostheadless.h). The headless one is chosen only when
// asked for.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// The DPMI real-mode register structure, as function 0300h takes it.
#pragma pack(push, 1)
struct RealModeRegs {
  std::uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  std::uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegs) == 50);

// Byte and word halves of the register image.
inline std::uint16_t Low16(std::uint32_t r) { return static_cast<std::uint16_t>(r); }
inline std::uint8_t Low8(std::uint32_t r) { return static_cast<std::uint8_t>(r); }
inline void SetLow16(std::uint32_t& r, std::uint16_t v) { r = (r & 0xFFFF0000u) | v; }
inline void SetLow8(std::uint32_t& r, std::uint8_t v) { r = (r & 0xFFFFFF00u) | v; }
inline void SetHigh8(std::uint32_t& r, std::uint8_t v) { r = (r & 0xFFFF00FFu) | (static_cast<std::uint32_t>(v) << 8); }

// Start-up: "headless" when asked for, else "emulated". Each start brings up a
// fresh machine (memory cleared, no mode set, nothing mapped). Returns false
// with a reason when the backend cannot start; never falls back.
bool Start(bool headless, std::string* why);
void Stop();
const char* BackendName();  // "" before Start

// DPMI services. Each returns true with the carry flag clear.
// 0100h: allocate a DOS memory block of bx paragraphs; ax the real-mode
// segment, dx its selector (in the flat model the same base).
bool AllocateDosMemory(std::uint16_t bx, std::uint16_t* ax, std::uint16_t* dx);
// 0300h: simulate a real-mode interrupt: bl the interrupt, bh the flags, cx the
// words to copy from the protected-mode stack, regs the register image.
bool SimulateRealModeInterrupt(std::uint8_t bl, std::uint8_t bh, std::uint16_t cx, RealModeRegs& regs);
// 0800h: map the physical range at bx:cx of si:di bytes; bx:cx receives the
// linear address (left as it was when the call fails).
bool PhysicalAddressMapping(std::uint16_t& bx, std::uint16_t& cx, std::uint16_t si, std::uint16_t di);
// 0801h: free the mapping whose linear address is bx:cx.
bool FreePhysicalAddressMapping(std::uint16_t bx, std::uint16_t cx);

// Port I/O. A word written to an index port goes to it (low byte) and to the
// data port after it (high byte), as on the bus.
std::uint8_t inp(std::uint16_t port);
void outp(std::uint16_t port, std::uint8_t value);
void outpw(std::uint16_t port, std::uint16_t value);

// Linear memory. A reach into an address nothing backs reads 0 and writes
// nothing (the machine counts it as a fault).
std::uint8_t PeekByte(std::uint32_t linear);
void PokeByte(std::uint32_t linear, std::uint8_t value);
std::uint16_t PeekWord(std::uint32_t linear);
std::uint32_t PeekLong(std::uint32_t linear);
void PokeLong(std::uint32_t linear, std::uint32_t value);

inline constexpr std::uint32_t BIOS_TICK_COUNT = 0x46C;  // 32-bit, 18.2 a second
inline constexpr std::uint32_t BIOS_MIDNIGHT_FLAG = 0x470;
inline constexpr std::uint32_t TICKS_PER_DAY = 0x1800B0;  // the count goes back to 0 at midnight

// VGA ports.
inline constexpr std::uint16_t VGA_INPUT_STATUS = 0x3DA;  // bit 3: vertical retrace
inline constexpr std::uint16_t VGA_CRTC_INDEX = 0x3D4;
inline constexpr std::uint16_t VGA_CRTC_DATA = 0x3D5;
inline constexpr std::uint16_t VGA_DAC_WRITE_INDEX = 0x3C8;
inline constexpr std::uint16_t VGA_DAC_DATA = 0x3C9;
inline constexpr std::uint8_t CRTC_START_HIGH = 0x0C;
inline constexpr std::uint8_t CRTC_START_LOW = 0x0D;

}  // namespace dos
