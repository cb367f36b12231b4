// The lock step's readers and one machine's accounting on arbitrary bytes.
// The input's first bytes set the game (players, own number, their slots,
// who is active); the rest is a run of operations: a frame of any length as
// the hub would send it, then the decode that is due; a packet of any length
// read as an answer and as another player's slot; the own packet built from
// arbitrary movement and tables; the handshake's steps. Whatever comes, the
// rings and counters stay within their ranges, and a packet that fits
// carries its movement to within its shift.
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "fuzz/fuzzbytes.h"
#include "general/lockwire.h"

namespace {

using namespace lockwire;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckState(const LockStep& s) {
  Check(s.got <= static_cast<std::uint32_t>(RING));
  Check(s.frameRead >= 0 && s.frameRead < RING && s.frameWrite >= 0 && s.frameWrite < RING);
  Check((s.frameRead + static_cast<int>(s.got)) % RING == s.frameWrite);
  Check(s.controlsHeld >= 0 && s.controlsHeld <= CONTROLS_RING);
  Check(s.controlsOldest >= 0 && s.controlsOldest < CONTROLS_RING && s.controlsNext >= 0 &&
        s.controlsNext < CONTROLS_RING);
  Check((s.controlsOldest + s.controlsHeld) % CONTROLS_RING == s.controlsNext);
  Check(s.resendCount >= 0 && s.resendCount <= RESEND_QUEUE && s.resendRead >= 0 && s.resendRead < RESEND_QUEUE);
  Check(s.needed >= NEEDED_MIN && s.needed <= NEEDED_MAX);
  Check(s.collisionCounter < 64);
}

// A packet that fits gives back each delta to within its shift, never with
// the other sign.
void CheckCarried(std::int32_t sent, std::int32_t got, int shift) {
  const std::int64_t a = sent, b = got;
  Check(a >= 0 ? (b >= 0 && b <= a && a - b < (std::int64_t{1} << shift))
               : (b <= 0 && b >= a && b - a < (std::int64_t{1} << shift)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The mission start's lists, read from the whole input: what is taken
  // writes back byte for byte.
  {
    RandomList random;
    if (ReadRandomList(data, size, random)) {
      std::uint8_t again[RANDOM_LIST_BYTES];
      WriteRandomList(random, again);
      Check(std::memcmp(again, data, size) == 0 && random.j < RANDOM_LIST_WORDS && random.k < RANDOM_LIST_WORDS);
    }
    AllocationList allocation;
    if (ReadAllocationList(data, size, allocation)) {
      std::uint8_t again[ALLOCATION_LIST_BYTES];
      WriteAllocationList(allocation, again);
      Check(std::memcmp(again, data, size) == 0);
      for (std::int32_t uid : allocation.aircraftUid) Check(uid >= 0 && uid <= 0xFFF);
    }
  }
  fuzz::ByteReader r{data, size};
  LockStep s;
  StartLockStep(s);
  const int players = 1 + static_cast<int>(r.Take(1) % FRAME_SLOTS);
  s.ownNumber = 1 + static_cast<int>(r.Take(1) % players);
  const int slotCount = players + static_cast<int>(r.Take(1) % (FRAME_SLOTS + 1 - players));
  for (int n = 0; n < players; ++n) s.slotOfNumber[n] = static_cast<int>(r.Take(1) % 10) - 1;
  s.activeMask = r.Take(1) & ((1u << players) - 1);
  const std::uint32_t aircraft = r.Take(1);

  for (int ops = 0; r.n > 0 && ops < 4096; ++ops) {
    const std::uint32_t op = r.Take(1) % 6;
    if (op == 0 || op == 3 || op == 4) {
      std::size_t length = r.Take(1) % 100;
      if (length > r.n) length = r.n;
      NetFrame frame;
      const bool read = ReadFrame(r.p, length, slotCount, frame);
      Check(read == (length == FrameBytes(slotCount)));
      r.p += length, r.n -= length;
      if (!read) continue;
      if (op == 3) {
        Phase1Step(s, frame);
      } else if (op == 4) {
        Phase2Step(s, frame, r.Take(1));
      } else if (ReceiveFrame(s, frame).verdict == Verdict::GoOn) {
        DecodedFrame d;
        for (int turns = 0; s.got >= s.needed; ++turns) {
          Check(turns < RING && DecodeHeldFrame(s, aircraft, d));
          for (const SlotOutcome& o : d.byNumber) Check(o.kind != SlotKind::Damage || o.damageSlot < FRAME_SLOTS);
        }
      }
    } else if (op == 1) {
      std::size_t length = r.Take(1) % 16;
      if (length > r.n) length = r.n;
      std::uint8_t packet[PACKET_BYTES];
      const bool read = ReadPacket(r.p, length, packet);
      Check(read == (length == PACKET_BYTES));
      r.p += length, r.n -= length;
      if (!read) continue;
      Verdict v = Verdict::GoOn;
      DecodeOwnSlot(s, packet + 1, v);
      const int number = 1 + static_cast<int>(packet[0] % FRAME_SLOTS);
      const SlotOutcome o = DecodeRemoteSlot(s, number, packet + 1);
      Check(o.damageSlot >= -1 && o.damageSlot < FRAME_SLOTS);
    } else if (op == 2) {
      NetControls& a = s.accumulator;
      std::int32_t* fields[7] = {&a.x, &a.y, &a.z, &a.pitch, &a.heading, &a.roll, &a.speed};
      const std::uint32_t wide = r.Take(1);
      for (int k = 0; k < 7; ++k)
        *fields[k] = static_cast<std::int32_t>(wide & (1u << k) ? r.Take(4) : std::int8_t(r.Take(1)));
      const NetControls sent = a;
      EventInputs in;
      const std::uint32_t flags = r.Take(1);
      in.lag = static_cast<LagFlag>(r.Take(1) % 3);
      in.collisionHead = {(flags & 1) != 0, static_cast<int>(r.Take(1) % 64), std::uint16_t(r.Take(2) & 0xFFF),
                          std::uint16_t(r.Take(2) & 0xFFF), std::uint8_t(r.Take(1))};
      in.damageHead = {(flags & 2) != 0, static_cast<int>(r.Take(1) % 10) - 1, std::uint8_t(r.Take(1)),
                       std::uint8_t(r.Take(1))};
      in.followUp = {static_cast<std::int32_t>(r.Take(2)) - 32768, static_cast<std::int32_t>(r.Take(2)) - 32768,
                     static_cast<std::int32_t>(r.Take(2) % 2048) - 1024, (flags & 4) != 0 ? FOLLOWUP_SHAPE : 7};
      for (int k = 0; k < COLLISION_OBJECTS; ++k)
        in.objects[k] = {(flags & (8u << k)) != 0, static_cast<std::int32_t>(r.Take(2)) - 32768,
                         static_cast<std::int32_t>(r.Take(2)) - 32768, static_cast<std::int32_t>(r.Take(2)) - 32768};
      std::uint8_t packet[PACKET_BYTES];
      const BuiltPacket b = BuildFramePacket(s, in, packet);
      Check(packet[PACKET_EVENT] == b.choice.chosen.event);
      // A packet may carry a share of the controls (the positions alone, or
      // the turns with as much of the positions as their scale reaches); what
      // it left waits in the accumulator. The share is what it must carry.
      const NetControls& left = s.accumulator;
      auto share = [](std::int32_t all, std::int32_t rest) {
        return static_cast<std::int32_t>(std::int64_t{all} - std::int64_t{rest});
      };
      NetControls carried{};
      carried.x = share(sent.x, left.x), carried.y = share(sent.y, left.y), carried.z = share(sent.z, left.z);
      carried.pitch = share(sent.pitch, left.pitch), carried.heading = share(sent.heading, left.heading);
      carried.roll = share(sent.roll, left.roll), carried.speed = share(sent.speed, left.speed);
      // A share never changes the sign of what waits, nor outgrows it.
      CheckCarried(sent.x, carried.x, 31);
      CheckCarried(sent.heading, carried.heading, 31);
      if (ChooseShift(carried) >= 0) {
        const NetControls got = ReadSlot(packet + 1);
        const int shift = packet[1] & 15;
        CheckCarried(carried.x, got.x, shift);
        CheckCarried(carried.y, got.y, shift);
        CheckCarried(carried.z, got.z, shift);
        CheckCarried(carried.pitch, got.pitch, shift);
        CheckCarried(carried.heading, got.heading, shift);
        CheckCarried(carried.roll, got.roll, shift);
        Check(got.speed >= -(8 << shift) && got.speed <= (7 << shift));
      } else {
        Check(b.verdict == Verdict::EndGame);
      }
    } else {
      LagOfFrame(s, static_cast<std::uint8_t>(r.Take(1)));
      Check(s.lagDistance < 256);
    }
    CheckState(s);
  }
  return 0;
}
