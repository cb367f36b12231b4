// The game-port service's common part: the emulated port. At each write the
// backend says what is plugged in; the reads that follow play it out.
#include "platform/gameport.h"

#include <cstring>

#include "platform/gameportbackend.h"
#include "platform/os.h"
#include "platform/registry.h"

namespace gameport {

namespace internal {
namespace {
const platform::BackendEntry<Backend> kBackends[] = {
    {"sdl", &SdlPortBackend},
    {"headless", &HeadlessPortBackend},
};
}  // namespace

Backend* CurrentPortBackend() { return platform::FollowOsBackend(kBackends); }

// Counts the headless control reads.
std::uint64_t writes = 0, reads = 0, readsWithInterrupts = 0;
// A depth, not a flag: nested disables need as many enables before reads count as interruptible
// again.
int interruptsOff = 0;
}  // namespace internal

namespace {
// The device as sampled at the last write; reads replay this copy and never ask the backend, so a
// change in the stick shows only after another write.
internal::PortDevice device;
bool fired = false;
std::uint64_t sinceWrite = 0;

// Pressed buttons pull their line low: pressed 0x01 gives 0xE0. Bits above the fourth button are
// dropped.
std::uint8_t ButtonLines(std::uint8_t pressed) { return static_cast<std::uint8_t>((~pressed & 0x0F) << 4); }

// Each pulse lasts six reads, three with the clock low and then three with it high, its data bits
// steady throughout. Read 9 is in pulse 1 with the clock high.
std::uint8_t PadRead(std::uint64_t n) {
  const std::uint64_t period = 2 * internal::kPadHalfPeriod;
  const std::uint64_t pulse = n / period;
  if (pulse >= device.pulses.size()) return 0xF0;  // clock and data lines idle high
  const bool clockHigh = n % period >= static_cast<std::uint64_t>(internal::kPadHalfPeriod);
  return static_cast<std::uint8_t>((clockHigh ? 0x10 : 0) | (device.pulses[pulse] & 7) << 5);
}
}  // namespace

void outp(std::uint16_t port, std::uint8_t) {
  if (port != GAMEPORT) return;
  ++internal::writes;
  internal::Backend* b = internal::CurrentPortBackend();
  // Starts from defaults so that nothing from the previous sample survives, and the port reads as
  // unplugged when there is no backend.
  device = internal::PortDevice{};
  if (b != nullptr) b->Sample(device);
  fired = true;
  sinceWrite = 0;
}

std::uint8_t inp(std::uint16_t port) {
  if (port != GAMEPORT) return 0xFF;
  ++internal::reads;
  if (internal::interruptsOff == 0) ++internal::readsWithInterrupts;
  // The first read after a write is number 0, so a line length of 3 reads high on reads 0 to 2.
  const std::uint64_t n = sinceWrite++;
  switch (device.kind) {
    case internal::PortDevice::None:
      return 0xF0;
    case internal::PortDevice::Raw:
      return n < device.bytes.size() ? device.bytes[n] : device.idle;
    case internal::PortDevice::Pad:
      return fired ? PadRead(n) : 0xF0;
    case internal::PortDevice::Analogue: {
      std::uint8_t v = ButtonLines(device.buttons);
      if (fired)
        for (int i = 0; i < 4; ++i)
          if (n < device.lineReads[i]) v = static_cast<std::uint8_t>(v | 1u << i);
      return v;
    }
  }
  return 0xFF;
}

void DisableInterrupts() { ++internal::interruptsOff; }
void EnableInterrupts() {
  if (internal::interruptsOff > 0) --internal::interruptsOff;
}

const char* BackendName() {
  internal::Backend* b = internal::CurrentPortBackend();
  return b != nullptr ? b->Name() : "";
}

// Lays the fields out as 48 bits, lowest bit first, then cuts them into threes: bit k goes to
// pulses[k / 3], bit k % 3. The top bit of x is s[18], so it lands in pulses[6], bit 0. Positions
// no field covers (5 to 8, 29, 46 and 47) stay 0.
std::vector<std::uint8_t> EncodeStickFrame(const StickFrame& f) {
  bool s[48] = {};
  auto put = [&](int at, int bits, unsigned v) {
    for (int i = 0; i < bits; ++i) s[at + i] = (v >> i) & 1;
  };
  put(0, 4, ~f.buttons & 0x0F);
  put(4, 1, ~(f.buttons >> 4) & 1);
  put(9, 10, f.x);
  put(19, 10, f.y);
  put(30, 6, f.throttle);
  put(36, 6, f.rudder);
  put(42, 4, f.hat);
  std::vector<std::uint8_t> pulses(16);
  for (int p = 0; p < 16; ++p) pulses[p] = static_cast<std::uint8_t>(s[3 * p] | s[3 * p + 1] << 1 | s[3 * p + 2] << 2);
  return pulses;
}

}  // namespace gameport
