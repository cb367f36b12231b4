// The headless doshost: the emulated machine on a manual clock that only its
// own operations advance, with the BIOS and VGA answers a test scripts.
#include "platform/doshostheadless.h"

#include <algorithm>

namespace dos {

namespace internal {
namespace {

// Supplies the emulated machine with a clock counted in subticks, which moves when an operation is
// charged through Spend or a test calls AdvanceSubticks. One instance holds the clock, the costs
// and the setup, and the headless setters write straight into it. The functions that report
// results look instead at the current machine, and answer with zero, null or something empty when
// there is none.
class HeadlessDos final : public Backend {
 public:
  const char* Name() const override { return "headless"; }
  void Begin() override {
    // Only the clock and the retrace phase start afresh; costs and setup stay, so what a test set
    // beforehand still holds.
    now_ = 0;
    retrace_ = false;
  }
  std::uint64_t Now() override { return now_; }
  void Spend(Cost cost) override {
    switch (cost) {
      case Cost::SetDisplayStart:
        now_ += costs.setDisplayStart;
        break;
      case Cost::SetDisplayStartInRetrace:
        now_ += costs.setDisplayStartInRetrace;
        break;
      case Cost::BiosCall:
        now_ += costs.biosCall;
        break;
      case Cost::Port:
        now_ += costs.port;
        break;
      case Cost::Memory:
        now_ += costs.memory;
        break;
    }
  }
  bool InRetrace() override {
    // Flips at each look, so the first answer after Begin is true and the next false. A loop
    // waiting for either state therefore ends within two looks, although looking does not move the
    // clock.
    retrace_ = !retrace_;
    return retrace_;
  }
  Setup& MachineSetup() override { return setup; }

  void Advance(std::uint64_t subticks) { now_ += subticks; }

  headless::Costs costs = headless::DefaultCosts();
  Setup setup;

 private:
  std::uint64_t now_ = 0;
  bool retrace_ = false;
};

HeadlessDos& Instance() {
  // Built at first use, and shared by the backend pointer and the test functions, so both work on
  // the same clock and setup.
  static HeadlessDos instance;
  return instance;
}

}  // namespace

Backend* HeadlessDosBackend() { return &Instance(); }

}  // namespace internal

namespace headless {

namespace {

using internal::Instance;

internal::Machine* Running() { return internal::CurrentMachine(); }

// ModeSets returns a reference, so it needs an empty list that outlives the call.
const std::vector<std::uint16_t> kNoModeSets;

}  // namespace

Costs DefaultCosts() {
  constexpr std::uint32_t tick = static_cast<std::uint32_t>(internal::kSubticksPerTick);
  // Multiplying before dividing keeps precision: with a tick of 4096, tick * 10 / 38 is 40960 / 38
  // = 1077. The product is formed in 32 bits, so a tick above 429496729 would wrap.
  return Costs{tick / 4096, tick * 10 / 38, tick / 4096, 16, 64};
}

// The clock and retrace phase are left alone, as Begin restarts those.
void Reset() {
  Instance().costs = DefaultCosts();
  Instance().setup = internal::Setup{};
  ClearRecords();
}

void SetCosts(const Costs& costs) { Instance().costs = costs; }
void SetStartTick(std::uint32_t tick) { Instance().setup.startTick = tick; }
void SetVideoMemory(std::uint32_t physical, std::uint32_t bytes) {
  Instance().setup.frameBufferPhysical = physical;
  Instance().setup.videoMemory = bytes;
}
void RefuseModeSet(bool refuse) { Instance().setup.refuseModeSet = refuse; }
void QueueScanLineAnswer(std::uint16_t ax, std::uint16_t cx) { Instance().setup.scanLineAnswers.push_back({ax, cx}); }
void SetMaxScanLineBytes(std::uint32_t bytes) { Instance().setup.maxScanLineBytes = bytes; }
void SetDisplayStartInCrtc(bool inCrtc) { Instance().setup.displayStartInCrtc = inCrtc; }
void AdvanceSubticks(std::uint64_t subticks) { Instance().Advance(subticks); }
std::uint64_t Now() { return Instance().Now(); }

// Refers to the machine's live list, which grows with later mode sets and is emptied by
// ClearRecords; BiosCalls and PortWrites return copies instead.
const std::vector<std::uint16_t>& ModeSets() { return Running() != nullptr ? Running()->modeSets : kNoModeSets; }

std::vector<BiosCall> BiosCalls() {
  if (Running() == nullptr) return {};
  return {Running()->calls.begin(), Running()->calls.end()};
}

std::uint64_t BiosCallCount() { return Running() != nullptr ? Running()->callCount : 0; }

std::vector<PortWrite> PortWrites() {
  if (Running() == nullptr) return {};
  return {Running()->portWrites.begin(), Running()->portWrites.end()};
}

// The fault count and the mappings are not cleared here.
void ClearRecords() {
  if (internal::Machine* m = Running()) {
    m->modeSets.clear();
    m->calls.clear();
    m->callCount = 0;
    m->portWrites.clear();
  }
}

std::uint64_t Faults() { return Running() != nullptr ? Running()->faults : 0; }

std::vector<Mapping> Mappings() {
  if (Running() == nullptr) return {};
  return Running()->mappings;
}

std::uint8_t Crtc(std::uint8_t index) { return Running() != nullptr ? Running()->crtc[index] : 0; }

// Without a machine this points to 768 zero bytes, so a caller can read a palette without a null
// check.
const std::uint8_t* Dac() {
  static const std::uint8_t none[768] = {};
  return Running() != nullptr ? Running()->dac : none;
}

std::uint32_t DisplayStart() { return Running() != nullptr ? Running()->DisplayStart() : 0; }
std::uint32_t ScanLineBytes() { return Running() != nullptr ? Running()->scanLineBytes : 0; }
std::uint16_t CurrentMode() { return Running() != nullptr ? Running()->mode : 0; }
// A writable pointer into the machine's own memory, or null without a machine; VideoMemorySize
// gives its bounds.
std::uint8_t* VideoMemory() { return Running() != nullptr ? Running()->video.data() : nullptr; }
std::uint32_t VideoMemorySize() {
  return Running() != nullptr ? static_cast<std::uint32_t>(Running()->video.size()) : 0;
}

Shown ShownPicture() {
  Shown s;
  internal::Machine* m = Running();
  // Mode 0 counts as no picture, and the caller gets a default Shown.
  if (m == nullptr || m->mode == 0) return s;
  s.width = m->width;
  s.height = m->height;
  s.bytesPerPixel = m->bytesPerPixel;
  const std::size_t row = static_cast<std::size_t>(m->width) * m->bytesPerPixel;
  // Zero-filled first, so whatever lies beyond the end of video memory shows as 0.
  s.pixels.assign(row * m->height, 0);
  const std::size_t start = m->DisplayStart();
  for (std::uint32_t y = 0; y < m->height; ++y) {
    // Rows start scanLineBytes apart, which may be more than the visible width: with a start of
    // 2048 and 1024 bytes a line, row 2 begins at 4096.
    const std::size_t from = start + static_cast<std::size_t>(y) * m->scanLineBytes;
    // Must come before the subtraction below, which would wrap for an offset past the end.
    if (from >= m->video.size()) break;
    // A row that crosses the end of memory is copied only as far as it goes.
    const std::size_t n = std::min(row, m->video.size() - from);
    std::copy_n(m->video.begin() + static_cast<std::ptrdiff_t>(from), n,
                s.pixels.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  return s;
}

}  // namespace headless
}  // namespace dos
