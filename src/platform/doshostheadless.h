// Control of the headless doshost: how the scripted BIOS and VGA answer, how
// long each operation takes on the manual clock, and what the machine saw.
// Deterministic: time passes only by the costs of the machine's operations,
// and the retrace bit changes at every read of the input status port.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/doshostbackend.h"

namespace dos::headless {

using internal::BiosCall;
using internal::Mapping;
using internal::PortWrite;

// Costs in 1/65536 of a timer tick (dos::internal::kSubticksPerTick a tick).
struct Costs {
  std::uint32_t setDisplayStart;           // 4F07h with BL 0
  std::uint32_t setDisplayStartInRetrace;  // 4F07h with BL 0x80
  std::uint32_t biosCall;                  // any other DPMI or BIOS call
  std::uint32_t port;
  std::uint32_t memory;
};
// A card whose plain set returns at once and whose set in retrace waits for
// one (70 a second, about 4 a tick).
Costs DefaultCosts();

// Default costs and hardware: 4 MB of video memory at physical 0xE0000000,
// tick count 0, the BIOS's own answers, the display start in the CRTC; and
// every record forgotten. The running machine keeps its memory (a Start
// brings up a fresh one from these settings).
void Reset();
void SetCosts(const Costs& costs);
// Takes effect at the next Start.
void SetStartTick(std::uint32_t tick);
void SetVideoMemory(std::uint32_t physical, std::uint32_t bytes);
// Live.
void RefuseModeSet(bool refuse);
void QueueScanLineAnswer(std::uint16_t ax, std::uint16_t cx);
void SetMaxScanLineBytes(std::uint32_t bytes);
void SetDisplayStartInCrtc(bool inCrtc);
// Moves the manual clock on without any operation.
void AdvanceSubticks(std::uint64_t subticks);
std::uint64_t Now();

// Records of the running machine (empty before Start). Calls and port writes
// keep the newest kRecordLimit; ClearRecords forgets them and the mode sets.
const std::vector<std::uint16_t>& ModeSets();  // BX of each 4F02h
std::vector<BiosCall> BiosCalls();
std::uint64_t BiosCallCount();
std::vector<PortWrite> PortWrites();
void ClearRecords();
std::uint64_t Faults();  // reaches into memory nothing backs, bad real-mode stacks
std::vector<Mapping> Mappings();
std::uint8_t Crtc(std::uint8_t index);
const std::uint8_t* Dac();     // 768 six-bit components
std::uint32_t DisplayStart();  // bytes into the video memory
std::uint32_t ScanLineBytes();
std::uint16_t CurrentMode();  // 0: text
std::uint8_t* VideoMemory();
std::uint32_t VideoMemorySize();

// The picture on show: the mode's width by height from the display start,
// one scan line apart, as rows without padding.
struct Shown {
  std::uint32_t width = 0, height = 0, bytesPerPixel = 0;
  std::vector<std::uint8_t> pixels;
};
Shown ShownPicture();

}  // namespace dos::headless
