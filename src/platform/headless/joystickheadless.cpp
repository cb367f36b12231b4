// The headless joystick service: sticks that a test plugs in.
#include "platform/joystickheadless.h"

#include <vector>

namespace joy {

namespace {
// A slot's index in `sticks` is its id, so unplugging only clears `present`; erasing the slot
// would renumber the sticks after it.
struct Plugged {
  internal::Stick stick;
  bool present = true;
  int failReads = 0;
  std::uint64_t reads = 0;
  std::uint32_t lastFlags = 0;
};
std::vector<Plugged> sticks;

// The pointer leads into the vector, so a later Plug or Reset can leave it dangling; use it at
// once and don't store it.
Plugged* Find(unsigned id) { return id < sticks.size() && sticks[id].present ? &sticks[id] : nullptr; }

class HeadlessJoystick final : public internal::Backend {
 public:
  const char* Name() const override { return "headless"; }
  unsigned Count() override {
    // Ids stay where they were plugged; trailing unplugged ones do not count.
    unsigned n = static_cast<unsigned>(sticks.size());
    while (n > 0 && !sticks[n - 1].present) --n;
    // With ids 0 to 2 plugged, unplugging 1 still gives 3, and Read then fails for 1; unplugging 2
    // as well gives 1.
    return n;
  }
  bool Read(unsigned id, internal::Stick& out, std::uint32_t flags) override {
    Plugged* p = Find(id);
    if (p == nullptr) return false;
    // Zero flags mark a capability read, which is neither counted nor made to fail.
    if (flags != 0) {
      // Counting comes before the failure check, so a read that is made to fail still shows in
      // PositionReads and LastFlags.
      ++p->reads;
      p->lastFlags = flags;
      if (p->failReads > 0) {
        --p->failReads;
        return false;
      }
    }
    out = p->stick;
    return true;
  }
};
}  // namespace

namespace internal {
Backend* HeadlessJoystickBackend() {
  static HeadlessJoystick instance;
  return &instance;
}
}  // namespace internal

namespace headless {
void Reset() { sticks.clear(); }
unsigned Plug(const Stick& stick) {
  Plugged p;
  p.stick = stick;
  sticks.push_back(p);
  return static_cast<unsigned>(sticks.size() - 1);
}
void Unplug(unsigned id) {
  if (Plugged* p = Find(id)) p->present = false;
}
void SetAxes(unsigned id, std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t r) {
  if (Plugged* p = Find(id)) {
    p->stick.position[0] = x;
    p->stick.position[1] = y;
    p->stick.position[2] = z;
    p->stick.position[3] = r;
  }
}
void SetButtons(unsigned id, std::uint32_t bits) {
  if (Plugged* p = Find(id)) p->stick.buttonBits = bits;
}
void SetPov(unsigned id, std::uint32_t hundredths) {
  if (Plugged* p = Find(id)) p->stick.povAngle = hundredths;
}
void FailReads(unsigned id, int count) {
  if (Plugged* p = Find(id)) p->failReads = count;
}
// This skips Find, so the counts of an unplugged stick can still be read until Reset.
std::uint64_t PositionReads(unsigned id) { return id < sticks.size() ? sticks[id].reads : 0; }
std::uint32_t LastFlags(unsigned id) { return id < sticks.size() ? sticks[id].lastFlags : 0; }
}  // namespace headless

}  // namespace joy
