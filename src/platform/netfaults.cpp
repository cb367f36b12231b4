// Network faults: the parser of SKYDUEL_NETFAULTS and the per-packet draw.
#include "platform/netfaults.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace net {

namespace {

// A whole unsigned decimal number that fits `max`; nothing else.
bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t& out) {
  // The largest 64-bit number has 20 digits; leading zeros count towards the length too.
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value never passes max or wraps. With max 100 and value 10, a
    // digit 0 gives 100 and passes, while a digit 1 is refused because 99 / 10 is 9. max must be
    // at least 9, or max - digit could wrap.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// Also small enough for the 32-bit delayMs and jitterMs it is narrowed to.
constexpr std::uint64_t kMaxMs = 24ull * 3600 * 1000;  // a day: more is a typo

// splitmix64: small, fast and the same everywhere.
std::uint64_t Next(std::uint64_t& state) {
  // The state moves on by a fixed step and only the copy is mixed, so the n-th draw depends on
  // nothing but the seed and n.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

bool ParseNetFaults(const std::string& text, FaultPlan& out, std::string* why) {
  // Starts from the defaults, not from what out holds, and replaces out only once every word has
  // passed. A repeated key overrides the earlier one, but each cut is added.
  FaultPlan plan;
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ' || c == ',' || c == '\t') {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\t') ++end;
    const std::string word = text.substr(pos, end - pos);
    pos = end;
    const std::size_t eq = word.find('=');
    // Blanks end a word, so "loss = 5" fails here at "loss".
    if (eq == std::string::npos) return fail("\"" + word + "\" has no value");
    const std::string key = word.substr(0, eq);
    const std::string value = word.substr(eq + 1);
    std::uint64_t n = 0;
    if (key == "loss") {
      if (!ParseNumber(value, 100, n)) return fail("loss wants a percentage 0-100, not \"" + value + "\"");
      plan.lossPercent = static_cast<std::uint32_t>(n);
    } else if (key == "delay") {
      if (!ParseNumber(value, kMaxMs, n)) return fail("delay wants milliseconds, not \"" + value + "\"");
      plan.delayMs = static_cast<std::uint32_t>(n);
    } else if (key == "jitter") {
      if (!ParseNumber(value, kMaxMs, n)) return fail("jitter wants milliseconds, not \"" + value + "\"");
      plan.jitterMs = static_cast<std::uint32_t>(n);
    } else if (key == "seed") {
      if (!ParseNumber(value, UINT64_MAX, n)) return fail("seed wants a number, not \"" + value + "\"");
      plan.seed = n;
    } else if (key == "cut") {
      const std::size_t dash = value.find('-');
      std::uint64_t from = 0, to = 0;
      // Equal ends are accepted, but such a cut drops nothing, since Admit leaves out the end
      // itself.
      if (dash == std::string::npos || !ParseNumber(value.substr(0, dash), UINT64_MAX, from) ||
          !ParseNumber(value.substr(dash + 1), UINT64_MAX, to) || to < from)
        return fail("cut wants FROM-TO milliseconds, not \"" + value + "\"");
      plan.cuts.push_back({from, to});
    } else {
      return fail("unknown word \"" + key + "\"");
    }
  }
  out = plan;
  return true;
}

const FaultPlan& EnvironmentNetFaults() {
  static FaultPlan plan;
  static std::once_flag once;
  // The variable is read at the first call only; later changes to it have no effect. A malformed
  // one leaves plan at its defaults, without faults.
  std::call_once(once, [] {
    const char* text = std::getenv("SKYDUEL_NETFAULTS");
    if (text == nullptr) return;
    std::string why;
    if (!ParseNetFaults(text, plan, &why))
      std::fprintf(stderr, "skyduel: SKYDUEL_NETFAULTS ignored: %s\n", why.c_str());
  });
  return plan;
}

// The line draws from its own state, so two lines made from one plan give the same sequence.
FaultLine::FaultLine(const FaultPlan& plan) : plan_(plan), state_(plan.seed) {}

bool FaultLine::Admit(std::uint64_t nowMs, std::uint64_t& leaveAtMs) {
  leaveAtMs = nowMs;
  if (!plan_.Any()) return true;
  if (!started_) {
    started_ = true;
    startMs_ = nowMs;
  }
  // Cuts count from the first packet: if that came at 5000, cut=1000-2000 drops packets from 6000
  // to 6999. nowMs must not go below startMs_, or the difference wraps.
  const std::uint64_t since = nowMs - startMs_;
  for (const FaultPlan::Cut& cut : plan_.cuts)
    if (since >= cut.fromMs && since < cut.toMs) return false;
  // Both draws are made for every packet so that one seed gives one sequence
  // whatever the plan's mix.
  const std::uint64_t lossDraw = Next(state_) % 100;
  const std::uint64_t jitterDraw = Next(state_);
  // lossDraw is 0 to 99, so 0 percent drops nothing and 100 drops everything.
  if (lossDraw < plan_.lossPercent) return false;
  // The + 1 makes the upper end reachable: delay=100 jitter=20 holds a packet 100 to 120 ms.
  leaveAtMs = nowMs + plan_.delayMs + (plan_.jitterMs != 0 ? jitterDraw % (plan_.jitterMs + 1ull) : 0);
  return true;
}

bool RateBudget::Take(std::uint64_t nowMs) {
  if (!started_) {
    started_ = true;
    at_ = nowMs;
  }
  // No timer refills the bucket; each call adds what the time since the last one earned. A clock
  // that stands still or goes back adds nothing.
  if (nowMs > at_) {
    // At 20 a second, 50 ms earn one message and 25 ms earn half of one, which the double keeps. A
    // long silence earns no more than burst_.
    tokens_ = std::min<double>(burst_, tokens_ + static_cast<double>(nowMs - at_) * perSecond_ / 1000.0);
    at_ = nowMs;
  }
  // A refused call costs nothing and keeps its refill, so a sender over its rate recovers even
  // while it goes on trying.
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

}  // namespace net
