// Network faults for tests: loss, delay, jitter and partitions applied to the
// packets a process sends, so that sessions and the lobby can be tried on a
// bad line between real processes on this machine.
//
// SKYDUEL_NETFAULTS holds the faults as words separated by spaces or
// commas:
//   loss=P        drop each packet with probability P percent (0-100)
//   delay=MS      hold each packet MS milliseconds before it leaves
//   jitter=MS     add 0..MS milliseconds more, drawn per packet
//   seed=N        the draws' seed (default 1), so a run can be repeated
//   cut=A-B       from A to B milliseconds after the first packet, nothing
//                 leaves (a partition); may be given more than once
// Packets held by delay and jitter keep the order in which they were sent
// per destination only where the transport asks for it (reliable traffic);
// plain packets may overtake each other as on a real line.
//
// Time is the os service's monotonic milliseconds (the manual clock when
// headless), never the wall clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

struct FaultPlan {
  std::uint32_t lossPercent = 0;  // 0-100
  std::uint32_t delayMs = 0;
  std::uint32_t jitterMs = 0;
  std::uint64_t seed = 1;
  struct Cut {
    std::uint64_t fromMs, toMs;
  };
  std::vector<Cut> cuts;
  bool Any() const { return lossPercent != 0 || delayMs != 0 || jitterMs != 0 || !cuts.empty(); }
};

// Parses a list of faults; false with the reason for a word it does not know
// or a value out of range (the plan is left as it was).
bool ParseNetFaults(const std::string& text, FaultPlan& out, std::string* why);

// The faults SKYDUEL_NETFAULTS asks for, or none. A malformed variable is
// reported once on standard error and ignored.
const FaultPlan& EnvironmentNetFaults();

// The decision for each packet as it is sent.
class FaultLine {
 public:
  explicit FaultLine(const FaultPlan& plan);
  // False: the packet is lost. True: it leaves at `leaveAtMs` (now or later).
  bool Admit(std::uint64_t nowMs, std::uint64_t& leaveAtMs);
  const FaultPlan& Plan() const { return plan_; }

 private:
  FaultPlan plan_;
  std::uint64_t state_;
  std::uint64_t startMs_ = 0;
  bool started_ = false;
};

// A per-sender budget of messages (a token bucket): a steady rate and a
// burst above it. Every reader of a peer's traffic bounds it with one.
class RateBudget {
 public:
  RateBudget(std::uint32_t perSecond, std::uint32_t burst) : perSecond_(perSecond), burst_(burst), tokens_(burst) {}
  // Takes one message at the time given; false when the sender is over.
  bool Take(std::uint64_t nowMs);

 private:
  std::uint32_t perSecond_, burst_;
  double tokens_;
  std::uint64_t at_ = 0;
  bool started_ = false;
};

}  // namespace net
