// Inside the doshost service: the emulated machine that both backends share,
// and what a backend provides (its clock, the retrace, the time an operation
// takes, and how the BIOS and the video memory are set up).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/doshost.h"

namespace dos::internal {

// The machine's time runs in 1/65536 of a timer tick.
inline constexpr std::uint64_t kSubticksPerTick = 65536;

// What the machine did, for a backend to charge time for.
enum class Cost {
  SetDisplayStart,           // VESA 4F07h with BL 0
  SetDisplayStartInRetrace,  // VESA 4F07h with BL 0x80
  BiosCall,                  // any other real-mode interrupt
  Port,                      // one port access
  Memory,                    // one access to linear memory
};

struct ScanLineAnswer {
  std::uint16_t ax;  // 0x004F: the length becomes cx pixels; anything else: refused
  std::uint16_t cx;
};

// The hardware behind the calls. The emulated backend keeps the defaults.
struct Setup {
  std::uint32_t frameBufferPhysical = 0xE0000000u;
  std::uint32_t videoMemory = 4u << 20;
  std::uint32_t startTick = 0;  // the tick count when the machine starts
  bool refuseModeSet = false;   // 4F02h answers 0x014F
  std::uint32_t maxScanLineBytes = 8192;
  // Answers for the next 4F06h set calls, in order; then the BIOS's own.
  std::deque<ScanLineAnswer> scanLineAnswers;
  // The display start lives in CRTC registers 0x0C and 0x0D (in units of 4
  // bytes, higher bits in an extension the BIOS keeps); when false the BIOS
  // programs it elsewhere and those registers are plain storage.
  bool displayStartInCrtc = true;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // A fresh machine starts: the clock starts from 0.
  virtual void Begin() = 0;
  virtual std::uint64_t Now() = 0;  // subticks since Begin
  virtual void Spend(Cost cost) = 0;
  // A read of the input status port: is the display in vertical retrace?
  virtual bool InRetrace() = 0;
  virtual Setup& MachineSetup() = 0;
};

// The registry, an explicit table so that the linker keeps both backends.
Backend* EmulatedDosBackend();
Backend* HeadlessDosBackend();

struct Mapping {
  std::uint32_t linear, physical, size;
};

struct BiosCall {
  std::uint8_t interrupt;
  RealModeRegs in, out;
};

struct PortWrite {
  std::uint16_t port;
  std::uint16_t value;
  std::uint8_t width;  // 1 or 2 bytes
};

inline constexpr std::uint32_t kConventionalBytes = 0x100000;
inline constexpr std::size_t kRecordLimit = 16384;  // the newest records are kept

struct Machine {
  Backend* backend = nullptr;
  std::vector<std::uint8_t> conventional;
  std::vector<std::uint8_t> video;
  std::uint32_t frameBufferPhysical = 0;
  std::vector<Mapping> mappings;
  std::uint32_t nextLinear = 0x40000000u;
  std::uint16_t nextDosSegment = 0x1000;  // DOS blocks from 64 KB up to 640 KB
  std::uint32_t startTick = 0;

  // VESA: the current mode (0 while text mode 3 is up).
  std::uint16_t mode = 0;
  std::uint32_t width = 0, height = 0, bytesPerPixel = 1, scanLineBytes = 0;
  std::uint32_t biosStart = 0;  // bytes, when the start is not in the CRTC

  // VGA.
  std::uint8_t crtcIndex = 0;
  std::uint8_t crtc[256] = {};
  std::uint32_t startExtension = 0;  // start address bits 16 and up
  std::uint8_t dac[768] = {};        // 6-bit components
  std::uint8_t dacIndex = 0, dacComponent = 0;

  // Records for tests.
  std::vector<std::uint16_t> modeSets;
  std::deque<BiosCall> calls;
  std::uint64_t callCount = 0;
  std::deque<PortWrite> portWrites;
  std::uint64_t faults = 0;

  // Where the picture on show starts, in bytes into the video memory.
  std::uint32_t DisplayStart() const;
};

// The running machine, or null before Start.
Machine* CurrentMachine();

}  // namespace dos::internal
