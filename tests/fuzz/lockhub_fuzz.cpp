// The lock step's hub, fed arbitrary senders, bytes and clock steps. The
// first bytes choose the table: its size (1-8), the frame's slots and the
// period; the slots' player numbers are a rotation of 1..n, so that they are
// not in slot order. Then each event is one byte: its low three bits a slot
// (the slot's id, or an id outside the table when the bit 3 is set), its
// high bits 0-9 a packet of the length in the next byte, 10-11 a clock step,
// 12 a restart, 13 the player gone, 14 a leave frame, 15 the hub re-started.
// Every frame must have the right size, its number must run on by one, and
// pending bits must only ever be active ones.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "general/lockhub.h"

namespace {

lockhub::HubMerge hub;
std::vector<lockhub::Seat> seats;
int frameSlots = 8, period = 1;

void StartHub(const std::uint8_t* data, std::size_t size) {
  const int n = 1 + (size > 0 ? data[0] % 8 : 0);
  frameSlots = n + (size > 1 ? data[1] % (9 - n) : 0);
  period = 1 + (size > 2 ? data[2] % 4 : 0);
  const int turn = size > 3 ? data[3] % n : 0;
  seats.clear();
  for (int i = 0; i < n; ++i)
    seats.push_back(lockhub::Seat{0x1000u + static_cast<std::uint32_t>(i) * 7, (i + turn) % n + 1});
  if (!hub.Start(seats.data(), n, frameSlots, period)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartHub(data, size);
  std::size_t at = size < 4 ? size : 4;
  std::uint32_t now = 0;
  int expected = 0;
  while (at < size) {
    const std::uint8_t op = data[at++];
    const int slot = op & 7;
    const bool stranger = (op & 8) != 0;
    const std::uint32_t id = stranger || slot >= static_cast<int>(seats.size())
                                 ? 0x9000u + static_cast<std::uint32_t>(op)
                                 : seats[static_cast<std::size_t>(slot)].id;
    const int kind = op >> 4;
    if (kind <= 9) {
      const std::size_t n = at < size ? data[at++] : 0;
      const std::size_t take = n <= size - at ? n : size - at;
      const lockhub::HubMerge before = hub;
      const lockhub::HubMerge::Outcome o = hub.Take(id, data + at, take);
      if (o == lockhub::HubMerge::REFUSED &&
          (hub.PendingMask() != before.PendingMask() || hub.HubFrame() != before.HubFrame()))
        std::abort();
      at += take;
    } else if (kind <= 11) {
      now += static_cast<std::uint32_t>(op & 31);
    } else if (kind == 12) {
      hub.Restart();
    } else if (kind == 13) {
      hub.Gone(id);
    } else if (kind == 14) {
      const std::vector<std::uint8_t> f = hub.LeaveFrame(op);
      if (f.size() != lockwire::FrameBytes(frameSlots) || f[0] != op) std::abort();
    } else {
      StartHub(data + at, size - at);
      expected = 0;
    }
    const std::vector<std::uint8_t> f = hub.Due(now);
    if (!f.empty()) {
      if (f.size() != lockwire::FrameBytes(frameSlots) || f[0] != static_cast<std::uint8_t>(expected)) std::abort();
      expected = (expected + 1) & 255;
    }
    if ((hub.PendingMask() & ~hub.ActiveMask()) != 0) std::abort();
  }
  return 0;
}
