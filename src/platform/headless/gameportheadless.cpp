// The headless game port: the device a test plugs in.
#include "platform/gameportheadless.h"

#include <cstring>

namespace gameport {

namespace internal {
// Holds a description of one plugged-in device and copies it out whenever the port layer samples
// it, so a change made by a test is seen at the next sample. The counters are shared with the port
// layer; here they are only cleared and reported.
extern std::uint64_t writes, reads, readsWithInterrupts;
extern int interruptsOff;
}  // namespace internal

namespace {
internal::PortDevice plugged;

class HeadlessPort final : public internal::Backend {
 public:
  const char* Name() const override { return "headless"; }
  void Sample(internal::PortDevice& out) override { out = plugged; }
};
}  // namespace

namespace internal {
Backend* HeadlessPortBackend() {
  static HeadlessPort instance;
  return &instance;
}
}  // namespace internal

namespace headless {
void Reset() {
  plugged = internal::PortDevice{};
  internal::writes = internal::reads = internal::readsWithInterrupts = 0;
  internal::interruptsOff = 0;
}
void SetAnalogue(const std::uint32_t lineReads[4], std::uint8_t buttons) {
  // Starting from a blank device keeps the fields of an earlier kind from leaking into the new
  // one.
  plugged = internal::PortDevice{};
  plugged.kind = internal::PortDevice::Analogue;
  // The array parameter is really a pointer, so the size comes from the member; the caller must
  // supply that many values.
  std::memcpy(plugged.lineReads, lineReads, sizeof plugged.lineReads);
  plugged.buttons = buttons;
}
void SetPad(const std::vector<std::uint8_t>& pulses) {
  plugged = internal::PortDevice{};
  plugged.kind = internal::PortDevice::Pad;
  plugged.pulses = pulses;
}
void SetRaw(const std::vector<std::uint8_t>& bytes, std::uint8_t idle) {
  plugged = internal::PortDevice{};
  plugged.kind = internal::PortDevice::Raw;
  plugged.bytes = bytes;
  plugged.idle = idle;
}
// Unlike Reset, this leaves the counts as they are.
void Unplug() { plugged = internal::PortDevice{}; }
std::uint64_t Writes() { return internal::writes; }
std::uint64_t Reads() { return internal::reads; }
std::uint64_t ReadsWithInterrupts() { return internal::readsWithInterrupts; }
}  // namespace headless

}  // namespace gameport
