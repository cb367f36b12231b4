// The emulated doshost on real time: the timer ticks 1193182 / 65536 times a
// second, the display retraces 70 times a second, and a display-start set in
// retrace waits for the next one, as on a real card.
#include <chrono>
#include <thread>

#include "platform/doshostbackend.h"

namespace dos::internal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kTimerHz = 1193182;  // subticks a second (65536 a tick)
constexpr std::int64_t kFrameNs = 1000000000 / 70;
constexpr std::int64_t kRetraceNs = kFrameNs / 20;  // the last twentieth of a frame

class EmulatedDos final : public Backend {
 public:
  const char* Name() const override { return "emulated"; }
  void Begin() override { begin_ = Clock::now(); }
  std::uint64_t Now() override {
    const auto ns = static_cast<unsigned __int128>(Elapsed());
    return static_cast<std::uint64_t>(ns * kTimerHz / 1000000000u);
  }
  void Spend(Cost cost) override {
    if (cost != Cost::SetDisplayStartInRetrace) return;  // real calls take real time
    const std::int64_t ns = Elapsed();
    const std::int64_t frame = ns / kFrameNs;
    const std::int64_t next = frame * kFrameNs + (kFrameNs - kRetraceNs);
    const std::int64_t until = next > ns ? next : next + kFrameNs;
    std::this_thread::sleep_until(begin_ + std::chrono::nanoseconds(until));
  }
  bool InRetrace() override { return Elapsed() % kFrameNs >= kFrameNs - kRetraceNs; }
  Setup& MachineSetup() override { return setup_; }

 private:
  std::int64_t Elapsed() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin_).count();
  }

  Clock::time_point begin_ = Clock::now();
  Setup setup_;
};

}  // namespace

Backend* EmulatedDosBackend() {
  static EmulatedDos instance;
  return &instance;
}

}  // namespace dos::internal
