// The doshost service's common part: the emulated DOS machine. Memory, the
// DPMI functions, the VESA BIOS and the VGA registers live here; a backend
// only says how time passes and when the display is in retrace.
#include "platform/doshost.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/doshostbackend.h"
#include "platform/registry.h"

namespace dos {

using internal::Backend;
using internal::Cost;
using internal::Machine;
using internal::Mapping;

namespace {

// Start looks its backend up here by name, so these strings must stay equal to the two it chooses
// between.
const platform::BackendEntry<Backend> kBackends[] = {
    {"emulated", &internal::EmulatedDosBackend},
    {"headless", &internal::HeadlessDosBackend},
};

// Null while the service is stopped. The DPMI, port and memory calls test it first and then fail,
// return a default or do nothing.
std::unique_ptr<Machine> machine;
const char* runningName = "";

struct VesaMode {
  std::uint16_t number;
  std::uint16_t width, height;
  std::uint8_t bits;
};

const VesaMode kModes[] = {
    {0x101, 640, 480, 8},  {0x103, 800, 600, 8},  {0x105, 1024, 768, 8},
    {0x111, 640, 480, 16}, {0x114, 800, 600, 16}, {0x117, 1024, 768, 16},
};

// Expects the bare mode number: callers mask with 0x1FF first, so that 0xC101, which carries flag
// bits, finds 0x101.
const VesaMode* FindMode(std::uint16_t number) {
  for (const VesaMode& m : kModes)
    if (m.number == number) return &m;
  return nullptr;
}

// Appends to a bounded log. At the limit the oldest record goes first, so a long run keeps its
// latest entries without growing.
template <typename T>
void Keep(std::deque<T>& records, const T& r) {
  if (records.size() >= internal::kRecordLimit) records.pop_front();
  records.push_back(r);
}

// The BIOS data area's tick count as the timer interrupt would have left it.
void RefreshTickCount(Machine& m) {
  // The count is derived from the backend's clock on demand and wraps at the end of the day.
  // Starting 2 ticks before midnight, 5 ticks later it reads 3 and the midnight flag is set.
  const std::uint64_t total = static_cast<std::uint64_t>(m.startTick) + m.backend->Now() / internal::kSubticksPerTick;
  const std::uint32_t count = static_cast<std::uint32_t>(total % TICKS_PER_DAY);
  for (int i = 0; i < 4; ++i) m.conventional[BIOS_TICK_COUNT + i] = static_cast<std::uint8_t>(count >> (8 * i));
  if (total >= TICKS_PER_DAY) m.conventional[BIOS_MIDNIGHT_FLAG] = 1;
}

// The host memory behind linear bytes [linear, linear + size), or null.
std::uint8_t* Resolve(Machine& m, std::uint32_t linear, std::uint32_t size) {
  // Summed in 64 bits, so a range near the top of the address space cannot wrap round and pass as
  // a low one.
  const std::uint64_t end = static_cast<std::uint64_t>(linear) + size;
  if (end <= internal::kConventionalBytes) {
    // The tick count is brought up to date only when the range touches its bytes or the midnight
    // flag, which spares the machine a running timer.
    if (linear < BIOS_MIDNIGHT_FLAG + 1 && end > BIOS_TICK_COUNT) RefreshTickCount(m);
    return m.conventional.data() + linear;
  }
  for (const Mapping& map : m.mappings) {
    // The range must lie wholly within one mapping; one that runs across two neighbours is not
    // found.
    if (linear < map.linear || end > static_cast<std::uint64_t>(map.linear) + map.size) continue;
    // Turns the linear address into an offset in video memory. For a mapping that starts 0x1000
    // bytes into the frame buffer, an access 0x10 bytes into the mapping gives 0x1010.
    const std::uint64_t at = static_cast<std::uint64_t>(map.physical - m.frameBufferPhysical) + (linear - map.linear);
    if (at + size > m.video.size()) return nullptr;
    return m.video.data() + at;
  }
  return nullptr;
}

// The way in for the Peek and Poke functions. Time is charged before the address is resolved, so a
// read of the tick count includes its own cost. A bad address adds to the fault count and gives
// null, which the callers turn into a zero or a dropped write.
std::uint8_t* Access(std::uint32_t linear, std::uint32_t size) {
  if (!machine) return nullptr;
  machine->backend->Spend(Cost::Memory);
  std::uint8_t* p = Resolve(*machine, linear, size);
  if (p == nullptr) ++machine->faults;
  return p;
}

// ---------------------------------------------------------------------------
// The VESA BIOS

constexpr std::uint16_t kVesaOk = 0x004F;
// The low byte 0x4F says the function is supported; the high byte is the status, 0 for success.
constexpr std::uint16_t kVesaFailed = 0x014F;
constexpr std::uint16_t kVesaRefused = 0x024F;

void SetDisplayStartBytes(Machine& m, std::uint32_t offset) {
  if (m.backend->MachineSetup().displayStartInCrtc) {
    // The CRTC counts in units of 4 bytes, so the lowest two bits of the offset are dropped.
    // Offset 307200 becomes 0x12C00: 1 in the extension, 0x2C in the high register and 0x00 in the
    // low one. Machine::DisplayStart puts the parts together again.
    const std::uint32_t address = offset / 4;
    m.crtc[CRTC_START_HIGH] = static_cast<std::uint8_t>(address >> 8);
    m.crtc[CRTC_START_LOW] = static_cast<std::uint8_t>(address);
    m.startExtension = address >> 16;
  } else {
    m.biosStart = offset;
  }
}

// Writes the 256-byte mode description to the caller's buffer at ES:DI. On an unknown mode, or a
// buffer that runs past conventional memory, only AX changes.
void ModeInformation(Machine& m, RealModeRegs& r) {
  const VesaMode* mode = FindMode(Low16(r.ecx) & 0x1FF);
  // Segment times 16 plus offset: 0x2000:0x0010 is linear 0x20010.
  const std::uint32_t at = (static_cast<std::uint32_t>(r.es) << 4) + Low16(r.edi);
  if (mode == nullptr || at + 256 > internal::kConventionalBytes) {
    SetLow16(r.eax, kVesaFailed);
    return;
  }
  std::uint8_t* b = m.conventional.data() + at;
  // Clearing the block first makes each field that is not filled in below read as zero.
  std::memset(b, 0, 256);
  const std::uint32_t bpp = mode->bits / 8u;
  auto put16 = [b](int off, std::uint32_t v) {
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(0x00, 0x009B | 0x0080);  // supported, colour, graphics, linear frame buffer
  put16(0x10, mode->width * bpp);
  put16(0x12, mode->width);
  put16(0x14, mode->height);
  b[0x18] = 1;
  b[0x19] = mode->bits;
  b[0x1A] = 1;
  b[0x1B] = mode->bits == 8 ? 4 : 6;  // packed pixel, direct colour
  // Size and position of red, green and blue in turn: 5 bits at 11, 6 bits at 5 and 5 bits at 0.
  if (mode->bits == 16) {
    b[0x1F] = 5;
    b[0x20] = 11;
    b[0x21] = 6;
    b[0x22] = 5;
    b[0x23] = 5;
    b[0x24] = 0;
  }
  // The frame buffer's physical address in two halves, the form in which PhysicalAddressMapping
  // takes it back.
  put16(0x28, m.frameBufferPhysical & 0xFFFF);
  put16(0x2A, m.frameBufferPhysical >> 16);
  SetLow16(r.eax, kVesaOk);
}

void SetMode(Machine& m, RealModeRegs& r) {
  const std::uint16_t bx = Low16(r.ebx);
  // Recorded before any check and with its flag bits, so refused requests appear in the list too.
  m.modeSets.push_back(bx);
  const VesaMode* mode = FindMode(bx & 0x1FF);
  const std::uint32_t bpp = mode != nullptr ? mode->bits / 8u : 1;
  // One full screen must fit in video memory: 1024 x 768 at 16 bits takes 1572864 bytes, so a
  // machine with 1 MB refuses it. A refusal leaves the current mode in place.
  if (mode == nullptr || m.backend->MachineSetup().refuseModeSet ||
      static_cast<std::uint64_t>(mode->width) * bpp * mode->height > m.video.size()) {
    SetLow16(r.eax, kVesaFailed);
    return;
  }
  m.mode = mode->number;
  m.width = mode->width;
  m.height = mode->height;
  m.bytesPerPixel = bpp;
  // A new mode starts with lines exactly as long as the screen is wide and the picture at offset
  // 0. Both forms of the display start are cleared, as DisplayStart reads one or the other
  // depending on the setup.
  m.scanLineBytes = mode->width * bpp;
  m.biosStart = 0;
  m.crtc[CRTC_START_HIGH] = m.crtc[CRTC_START_LOW] = 0;
  m.startExtension = 0;
  // Bit 15 of the mode number asks for the video memory to be kept.
  if ((bx & 0x8000) == 0) std::fill(m.video.begin(), m.video.end(), 0);
  SetLow16(r.eax, kVesaOk);
}

// BL selects the action: 0 sets the length in pixels, 2 sets it in bytes, 1 reads it and 3 reports
// the limits. Without a VESA mode there is no pixel size to divide by, so the call fails.
void ScanLineLength(Machine& m, RealModeRegs& r) {
  if (m.mode == 0) {
    SetLow16(r.eax, kVesaFailed);
    return;
  }
  const std::uint8_t bl = Low8(r.ebx);
  internal::Setup& setup = m.backend->MachineSetup();
  const std::uint32_t cx = Low16(r.ecx);
  std::uint16_t status = kVesaOk;
  if (bl == 0 || bl == 2) {
    // Answers queued in the setup take the place of the calculation, one per set request and in
    // order. A successful one sets the length to its cx in pixels without the limits below, so
    // that cx must not be zero: the replies divide by the length.
    if (!setup.scanLineAnswers.empty()) {
      const internal::ScanLineAnswer a = setup.scanLineAnswers.front();
      setup.scanLineAnswers.pop_front();
      status = a.ax;
      if (a.ax == kVesaOk) m.scanLineBytes = a.cx * m.bytesPerPixel;
    } else {
      // 800 pixels at 16 bits become 1600 bytes. The length must cover the visible width, stay
      // within the machine's maximum and leave room in video memory for all lines of the mode.
      const std::uint32_t bytes = bl == 0 ? cx * m.bytesPerPixel : cx;
      if (bytes < m.width * m.bytesPerPixel || bytes > setup.maxScanLineBytes ||
          static_cast<std::uint64_t>(bytes) * m.height > m.video.size()) {
        status = kVesaRefused;
      } else {
        // Whole pixels only, as the hardware counts them.
        m.scanLineBytes = bytes / m.bytesPerPixel * m.bytesPerPixel;
      }
    }
  } else if (bl == 3) {
    // Returns on its own because it reports the maximum, while the shared ending reports the
    // length in force.
    const std::uint32_t most = setup.maxScanLineBytes;
    SetLow16(r.ebx, static_cast<std::uint16_t>(most));
    SetLow16(r.ecx, static_cast<std::uint16_t>(most / m.bytesPerPixel));
    SetLow16(r.edx, static_cast<std::uint16_t>(m.video.size() / most));
    SetLow16(r.eax, kVesaOk);
    return;
  } else if (bl != 1) {
    SetLow16(r.eax, kVesaFailed);
    return;
  }
  SetLow16(r.eax, status);
  // After a refusal BX, CX and DX keep the caller's values; only AX tells of it.
  if (status != kVesaOk) return;
  // The length in force: bytes, pixels and how many such lines the memory holds.
  SetLow16(r.ebx, static_cast<std::uint16_t>(m.scanLineBytes));
  SetLow16(r.ecx, static_cast<std::uint16_t>(m.scanLineBytes / m.bytesPerPixel));
  SetLow16(r.edx, static_cast<std::uint16_t>(m.video.size() / m.scanLineBytes));
}

// BL 1 reads the start; 0 and 0x80 set it. The latter two store the same value here and differ in
// the time that SimulateRealModeInterrupt has already charged.
void DisplayStartCall(Machine& m, RealModeRegs& r) {
  const std::uint8_t bl = Low8(r.ebx);
  if (m.mode == 0 || (bl != 0 && bl != 1 && bl != 0x80)) {
    SetLow16(r.eax, kVesaFailed);
    return;
  }
  if (bl == 1) {
    const std::uint32_t start = m.DisplayStart();
    SetHigh8(r.ebx, 0);
    SetLow16(r.edx, static_cast<std::uint16_t>(start / m.scanLineBytes));
    SetLow16(r.ecx, static_cast<std::uint16_t>(start % m.scanLineBytes / m.bytesPerPixel));
  } else {
    const std::uint64_t offset = static_cast<std::uint64_t>(Low16(r.edx)) * m.scanLineBytes +
                                 static_cast<std::uint64_t>(Low16(r.ecx)) * m.bytesPerPixel;
    // Only the first byte shown has to lie in video memory; the rest of the screen is not checked.
    if (offset >= m.video.size()) {
      SetLow16(r.eax, kVesaFailed);
      return;
    }
    SetDisplayStartBytes(m, static_cast<std::uint32_t>(offset));
  }
  SetLow16(r.eax, kVesaOk);
}

// AH 0x4F selects the VESA functions, AL which one. Of the other calls only AX 3 has an effect,
// and the mode 0 it leaves makes the scan line and display start functions fail until a mode is
// set.
void VideoInterrupt(Machine& m, RealModeRegs& r) {
  const std::uint16_t ax = Low16(r.eax);
  if ((ax >> 8) != 0x4F) {
    if (ax == 0x0003) m.mode = 0;  // back to text
    return;
  }
  switch (ax & 0xFF) {
    case 0x01:
      ModeInformation(m, r);
      break;
    case 0x02:
      SetMode(m, r);
      break;
    case 0x06:
      ScanLineLength(m, r);
      break;
    case 0x07:
      DisplayStartCall(m, r);
      break;
    default:
      SetLow16(r.eax, kVesaFailed);
      break;
  }
}

}  // namespace

namespace internal {

// With the start held in the CRTC it is rebuilt from the registers at each call, so port writes to
// them move the picture just as the BIOS function does.
std::uint32_t Machine::DisplayStart() const {
  if (!backend->MachineSetup().displayStartInCrtc) return biosStart;
  const std::uint32_t address =
      (startExtension << 16) | (static_cast<std::uint32_t>(crtc[CRTC_START_HIGH]) << 8) | crtc[CRTC_START_LOW];
  return address * 4;
}

// A borrowed pointer, null while stopped and no longer valid after Stop or another Start.
Machine* CurrentMachine() { return machine.get(); }

}  // namespace internal

// Stops a running machine before anything else, so a failed Start leaves the service stopped
// rather than the old machine in force.
bool Start(bool headless, std::string* why) {
  Stop();
  const char* name = headless ? "headless" : "emulated";
  Backend* b = platform::FindBackend(kBackends, name);
  if (b == nullptr) {
    if (why != nullptr) *why = std::string("no doshost backend \"") + name + "\"";
    return false;
  }
  const internal::Setup& setup = b->MachineSetup();
  // The video memory must be 1 byte to 64 MB long, end no higher than 4 GB and begin above
  // conventional memory. Resolve and the mapping call rely on the two areas being apart.
  if (setup.videoMemory == 0 || setup.videoMemory > (64u << 20) ||
      static_cast<std::uint64_t>(setup.frameBufferPhysical) + setup.videoMemory > 0x100000000ull ||
      setup.frameBufferPhysical < internal::kConventionalBytes) {
    if (why != nullptr) *why = "the video memory lies outside the physical address space";
    return false;
  }
  auto m = std::make_unique<Machine>();
  m->backend = b;
  m->conventional.assign(internal::kConventionalBytes, 0);
  m->video.assign(setup.videoMemory, 0);
  m->frameBufferPhysical = setup.frameBufferPhysical;
  m->startTick = setup.startTick % TICKS_PER_DAY;
  b->Begin();
  // The machine becomes current only once it is fully set up and the backend has begun, as the
  // tick count below needs the backend's clock.
  machine = std::move(m);
  runningName = name;
  RefreshTickCount(*machine);
  return true;
}

void Stop() {
  machine.reset();
  runningName = "";
}

const char* BackendName() { return runningName; }

// Hands out conventional memory from the bottom up, in paragraphs of 16 bytes: bx 0x100 is 4096
// bytes. The segment also serves as the selector in dx. On failure dx is left alone.
bool AllocateDosMemory(std::uint16_t bx, std::uint16_t* ax, std::uint16_t* dx) {
  if (!machine) return false;
  machine->backend->Spend(Cost::BiosCall);
  constexpr std::uint32_t kTop = 0xA000;  // 640 KB
  // Added in 32 bits, so a large bx cannot wrap past the limit. A block may end exactly at it.
  if (bx == 0 || machine->nextDosSegment + static_cast<std::uint32_t>(bx) > kTop) {
    if (ax != nullptr) *ax = 8;  // insufficient memory
    return false;
  }
  const std::uint16_t seg = machine->nextDosSegment;
  machine->nextDosSegment = static_cast<std::uint16_t>(seg + bx);
  if (ax != nullptr) *ax = seg;
  if (dx != nullptr) *dx = seg;
  return true;
}

bool SimulateRealModeInterrupt(std::uint8_t bl, std::uint8_t bh, std::uint16_t cx, RealModeRegs& regs) {
  (void)bh;
  if (!machine) return false;
  Machine& m = *machine;
  // The registers are changed in place, so the log needs this copy to show what went in beside
  // what came out.
  const RealModeRegs in = regs;
  const std::uint16_t ax = Low16(regs.eax);
  const bool start = bl == 0x10 && ax == 0x4F07;
  const std::uint8_t function = Low8(regs.ebx);
  // Time passes before the call takes effect. Setting the display start has costs of its own, and
  // the variant with BL 0x80 is charged as one that waits for retrace.
  m.backend->Spend(!start             ? Cost::BiosCall
                   : function == 0x80 ? Cost::SetDisplayStartInRetrace
                   : function == 0x00 ? Cost::SetDisplayStart
                                      : Cost::BiosCall);
  // The interrupt's return frame (and any words copied) goes on the given
  // real-mode stack, which must lie in conventional memory; 0:0 asks for
  // the host's own stack.
  bool ok = true;
  if (regs.ss != 0 || regs.sp != 0) {
    const std::uint32_t top = (static_cast<std::uint32_t>(regs.ss) << 4) + regs.sp;
    // 6 bytes for flags, CS and IP plus 2 for each copied word: cx 2 needs 10. The stack grows
    // down from top, so a top below that would run under address 0.
    const std::uint32_t need = 6u + 2u * cx;
    if (top < need || top > internal::kConventionalBytes) {
      ++m.faults;
      ok = false;
    } else {
      // Clearing these bytes stands for the frame being written: whatever the caller kept just
      // below its stack pointer is lost.
      std::memset(m.conventional.data() + top - need, 0, need);
    }
  }
  // Other interrupts are charged and logged but change no register, and still count as successful.
  if (ok && bl == 0x10) VideoInterrupt(m, regs);
  ++m.callCount;
  // Failed calls are logged as well. callCount goes on rising after the log has reached its limit.
  Keep(m.calls, internal::BiosCall{bl, in, regs});
  return ok;
}

// BX:CX carries the physical address in and the linear address out; SI:DI is the size in bytes. On
// failure BX and CX are unchanged.
bool PhysicalAddressMapping(std::uint16_t& bx, std::uint16_t& cx, std::uint16_t si, std::uint16_t di) {
  if (!machine) return false;
  Machine& m = *machine;
  m.backend->Spend(Cost::BiosCall);
  const std::uint32_t physical = (static_cast<std::uint32_t>(bx) << 16) | cx;
  const std::uint32_t size = (static_cast<std::uint32_t>(si) << 16) | di;
  // Only the video memory stands behind physical addresses above conventional memory.
  if (size == 0 || physical < m.frameBufferPhysical ||
      static_cast<std::uint64_t>(physical) + size > static_cast<std::uint64_t>(m.frameBufferPhysical) + m.video.size())
    return false;
  // Once no mapping is left the linear addresses start over, so a program that maps and frees in
  // turn gets the same address each time.
  if (m.mappings.empty()) m.nextLinear = 0x40000000u;
  const std::uint32_t linear = m.nextLinear;
  if (static_cast<std::uint64_t>(linear) + size > 0xFFFFFFFFull) return false;
  m.mappings.push_back(Mapping{linear, physical, size});
  // The next mapping starts on a 4 KB page boundary: a size of 0x1001 moves it on by 0x2000.
  m.nextLinear += (size + 0xFFFu) & ~0xFFFu;
  bx = static_cast<std::uint16_t>(linear >> 16);
  cx = static_cast<std::uint16_t>(linear);
  return true;
}

bool FreePhysicalAddressMapping(std::uint16_t bx, std::uint16_t cx) {
  if (!machine) return false;
  Machine& m = *machine;
  m.backend->Spend(Cost::BiosCall);
  const std::uint32_t linear = (static_cast<std::uint32_t>(bx) << 16) | cx;
  for (auto it = m.mappings.begin(); it != m.mappings.end(); ++it) {
    // Only the address that the mapping call returned matches; one from the middle of a mapping
    // frees nothing.
    if (it->linear == linear) {
      m.mappings.erase(it);
      return true;
    }
  }
  return false;
}

std::uint8_t inp(std::uint16_t port) {
  if (!machine) return 0xFF;
  Machine& m = *machine;
  m.backend->Spend(Cost::Port);
  switch (port) {
    case VGA_INPUT_STATUS: {
      // Asked after the port's cost is spent, so a loop that polls for retrace moves the time
      // forward by itself.
      const bool retrace = m.backend->InRetrace();
      // Bit 3 is vertical retrace and bit 0 display disabled; both are reported together.
      return static_cast<std::uint8_t>(retrace ? 0x09 : 0x00);
    }
    case VGA_CRTC_INDEX:
      return m.crtcIndex;
    case VGA_CRTC_DATA:
      return m.crtc[m.crtcIndex];
    case VGA_DAC_WRITE_INDEX:
      return m.dacIndex;
    default:
      return 0xFF;
  }
}

void outp(std::uint16_t port, std::uint8_t value) {
  if (!machine) return;
  Machine& m = *machine;
  m.backend->Spend(Cost::Port);
  Keep(m.portWrites, internal::PortWrite{port, value, 1});
  switch (port) {
    case VGA_CRTC_INDEX:
      m.crtcIndex = value;
      break;
    case VGA_CRTC_DATA:
      m.crtc[m.crtcIndex] = value;
      break;
    case VGA_DAC_WRITE_INDEX:
      m.dacIndex = value;
      m.dacComponent = 0;
      break;
    case VGA_DAC_DATA:
      // Colours arrive as three writes of 6 bits each, red, green and blue, and the index moves on
      // after the third. From index 5, the values 63, 0, 0 fill dac[15] to dac[17] and leave the
      // index at 6; after 255 it returns to 0.
      m.dac[m.dacIndex * 3 + m.dacComponent] = value & 0x3F;
      if (++m.dacComponent == 3) {
        m.dacComponent = 0;
        m.dacIndex = static_cast<std::uint8_t>(m.dacIndex + 1);
      }
      break;
    default:
      break;
  }
}

// A word write acts as two byte writes, the low byte to the port and the high byte to the next
// one. On the CRTC index port, 0x120C puts 0x12 into register 0x0C.
void outpw(std::uint16_t port, std::uint16_t value) {
  if (!machine) return;
  Machine& m = *machine;
  m.backend->Spend(Cost::Port);
  Keep(m.portWrites, internal::PortWrite{port, value, 2});
  const std::uint8_t low = static_cast<std::uint8_t>(value);
  const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
  if (port == VGA_CRTC_INDEX) {
    m.crtcIndex = low;
    m.crtc[low] = high;
  } else if (port == VGA_DAC_WRITE_INDEX) {
    m.dacIndex = low;
    m.dacComponent = 0;
    m.dac[m.dacIndex * 3] = high & 0x3F;
    // The high byte was the first colour component, so a following write to the data port
    // continues with the second.
    m.dacComponent = 1;
  }
}

std::uint8_t PeekByte(std::uint32_t linear) {
  const std::uint8_t* p = Access(linear, 1);
  return p != nullptr ? p[0] : 0;
}

void PokeByte(std::uint32_t linear, std::uint8_t value) {
  if (std::uint8_t* p = Access(linear, 1)) p[0] = value;
}

// Puts the bytes together low first, whatever the host's own order. A bad address also reads as 0;
// the fault count is what tells the two apart.
std::uint16_t PeekWord(std::uint32_t linear) {
  const std::uint8_t* p = Access(linear, 2);
  return p != nullptr ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : 0;
}

std::uint32_t PeekLong(std::uint32_t linear) {
  const std::uint8_t* p = Access(linear, 4);
  if (p == nullptr) return 0;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PokeLong(std::uint32_t linear, std::uint32_t value) {
  // All four bytes are resolved together, so a write that would run past the end of its memory
  // stores none of them.
  std::uint8_t* p = Access(linear, 4);
  if (p == nullptr) return;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace dos
