// The lock step's packets and frames, and one machine's side of the
// exchange: what it sends, what it does with a merged frame, the lag and the
// start-up handshake's arithmetic.
#include "general/lockwire.h"

#include "general/recordio.h"

#include <cstring>

namespace lockwire {

namespace {

std::int64_t Magnitude(std::int32_t v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

// The value scaled down by `shift`, the magnitude truncated, the sign kept.
std::int64_t Scaled(std::int32_t v, int shift) {
  const std::int64_t m = Magnitude(v) >> shift;
  return v < 0 ? -m : m;
}

// 32-bit sums that wrap instead of overflowing: an answer can carry anything.
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

int Count(std::uint32_t mask) {
  int n = 0;
  for (; mask != 0; mask &= mask - 1) ++n;
  return n;
}

// Events of an unanswered own packet that must go out again: damage and the
// messages of class 3. Collision starts and follow-ups belong to their
// exchange and are not repeated.
bool Resendable(std::uint8_t event) {
  const int c = EventClass(event);
  return c == 2 || (c == 3 && event != EVENT_NONE);
}

void PutUid(std::uint16_t uid, std::uint8_t data[3]) {
  data[0] = static_cast<std::uint8_t>((uid >> 8) & 0x0F);
  data[1] = static_cast<std::uint8_t>(uid & 0xFF);
}

bool Fits(std::int32_t v, std::int64_t reach) { return Magnitude(v) <= reach; }

bool SlotOf(const LockStep& s, int number, int& slot) {
  slot = s.slotOfNumber[number - 1];
  return slot >= 0 && slot < FRAME_SLOTS;
}

bool PushEntry(LockStep& s, const NetControls& entry, std::uint8_t sequence) {
  if (s.controlsHeld >= CONTROLS_RING) return false;
  s.controls[s.controlsNext] = entry;
  s.controlsSequence[s.controlsNext] = sequence;
  s.controlsNext = (s.controlsNext + 1) % CONTROLS_RING;
  ++s.controlsHeld;
  return true;
}

void PushResend(LockStep& s, const NetControls& entry) {
  if (!Resendable(entry.event) || s.resendCount >= RESEND_QUEUE) return;
  PendingEvent& p = s.resend[(s.resendRead + s.resendCount) % RESEND_QUEUE];
  p.event = entry.event;
  std::memcpy(p.data, entry.data, sizeof p.data);
  ++s.resendCount;
}

void CountMiss(std::uint8_t& count) {
  if (count < 255) ++count;
}

bool AllCarry(const LockStep& s, const NetFrame& frame, std::uint8_t event) {
  bool any = false;
  for (int n = 1; n <= FRAME_SLOTS; ++n) {
    if ((s.activeMask & (1u << (n - 1))) == 0) continue;
    int k;
    if (!SlotOf(s, n, k) || frame.slots[k][SLOT_EVENT] != event) return false;
    any = true;
  }
  return any;
}

// The share of the accumulator the next packet carries. One scale serves a
// packet's seven values: a large position difference (a copy that fell
// behind, a jump) would round the turns and the speed to that scale, and the
// copy every machine flies on by its attitude and speed would drift further
// each packet, the next position difference larger still, until the copy
// swings wider than any packet reaches. So when the positions need a coarser
// scale than the rest, they go out alone in one packet and the turns and
// speed, at their own scale with as much of the positions as fits it, in the
// next; the rest waits in the accumulator. What is sent, its rounding and its
// misses are accounted as before: every machine applies the same packets.
NetControls PacketShare(LockStep& s) {
  NetControls all = s.accumulator;
  NetControls turns = all;
  turns.x = turns.y = turns.z = 0;
  const int fine = ChooseShift(turns);
  const int coarse = ChooseShift(all);
  if (fine < 0 || coarse == fine) return all;
  const bool positions = s.positionsNext;
  s.positionsNext = !positions;
  if (positions) return NetControls{all.x, all.y, all.z};
  const std::int32_t reach = (std::int32_t{128} << fine) - 1;
  auto clamp = [reach](std::int32_t v) { return v > reach ? reach : v < -reach ? -reach : v; };
  all.x = clamp(all.x), all.y = clamp(all.y), all.z = clamp(all.z);
  return all;
}

}  // namespace

std::uint8_t SignMagnitude(std::int64_t v) {
  std::int64_t m = v < 0 ? -v : v;
  if (m > 127) m = 127;
  if (m == 0) return 0;
  return static_cast<std::uint8_t>(m | (v < 0 ? 0x80 : 0));
}

std::int32_t ReadSignMagnitude(std::uint8_t byte, int shift) {
  const std::int32_t v = static_cast<std::int32_t>(byte & 0x7F) << (shift & 15);
  return (byte & 0x80) != 0 ? -v : v;
}

int ChooseShift(const NetControls& d) {
  const std::int32_t values[7] = {d.x, d.y, d.z, d.pitch, d.heading, d.roll, d.speed};
  for (int s = 0; s <= MAX_SHIFT; ++s) {
    bool fits = true;
    for (std::int32_t v : values) fits = fits && (Magnitude(v) >> s) < 128;
    if (fits) return s;
  }
  return -1;
}

int SpeedNibble(std::int32_t speed, int shift) {
  const std::int64_t v = Scaled(speed, shift);
  return static_cast<int>(v < -8 ? -8 : v > 7 ? 7 : v);
}

bool WritePacket(const NetControls& d, std::uint8_t sequence, std::uint8_t out[PACKET_BYTES]) {
  int s = ChooseShift(d);
  const bool fits = s >= 0;
  if (!fits) s = MAX_SHIFT;
  out[0] = sequence;
  out[1] = static_cast<std::uint8_t>(s | ((SpeedNibble(d.speed, s) & 0x0F) << 4));
  out[2] = SignMagnitude(Scaled(d.x, s));
  out[3] = SignMagnitude(Scaled(d.y, s));
  out[4] = SignMagnitude(Scaled(d.z, s));
  out[5] = SignMagnitude(Scaled(d.heading, s));
  out[6] = SignMagnitude(Scaled(d.pitch, s));
  out[7] = SignMagnitude(Scaled(d.roll, s));
  out[PACKET_EVENT] = d.event;
  std::memcpy(out + PACKET_EVENT + 1, d.data, 3);
  return fits;
}

NetControls ReadSlot(const std::uint8_t slot[SLOT_BYTES]) {
  NetControls v;
  const int s = slot[0] & 0x0F;
  int nibble = slot[0] >> 4;
  if (nibble >= 8) nibble -= 16;
  v.speed = nibble * (1 << s);
  v.x = ReadSignMagnitude(slot[1], s);
  v.y = ReadSignMagnitude(slot[2], s);
  v.z = ReadSignMagnitude(slot[3], s);
  v.heading = ReadSignMagnitude(slot[4], s);
  v.pitch = ReadSignMagnitude(slot[5], s);
  v.roll = ReadSignMagnitude(slot[6], s);
  v.event = slot[SLOT_EVENT];
  std::memcpy(v.data, slot + SLOT_EVENT + 1, 3);
  return v;
}

bool ReadPacket(const std::uint8_t* bytes, std::size_t length, std::uint8_t out[PACKET_BYTES]) {
  if (bytes == nullptr || length != PACKET_BYTES) return false;
  std::memcpy(out, bytes, PACKET_BYTES);
  return true;
}

bool ReadFrame(const std::uint8_t* bytes, std::size_t length, int slotCount, NetFrame& out) {
  if (bytes == nullptr || slotCount < 1 || slotCount > FRAME_SLOTS || length != FrameBytes(slotCount)) return false;
  out = NetFrame{};
  out.number = bytes[0];
  for (int k = 0; k < FRAME_SLOTS; ++k) {
    if (k < slotCount)
      std::memcpy(out.slots[k], bytes + 1 + k * SLOT_BYTES, SLOT_BYTES);
    else
      out.slots[k][SLOT_EVENT] = EVENT_NO_PACKET;
  }
  return true;
}

// ---- The event of a packet -------------------------------------------------

EventChoice ChooseEvent(const EventInputs& in) {
  EventChoice c;
  c.collisionPending = in.collisionPending;
  c.collisionCounter = in.collisionCounter & 63;
  PendingEvent& e = c.chosen;

  if (in.resendWaiting && Resendable(in.resend.event)) {
    e = in.resend;
    c.tookResend = true;
    return c;
  }
  if (in.lag == LagFlag::Fast) {
    e.event = EVENT_FAST;
    return c;
  }
  if (in.collisionHead.present) {
    const EventInputs::Kill& k = in.collisionHead;
    c.tookCollisionEntry = true;
    e.event = static_cast<std::uint8_t>(EVENT_KILL + k.deathType);
    if (k.deathType == 1) PutUid(k.killerUid, e.data);
    if (k.deathType == 10 || k.deathType == 50) PutUid(k.victimUid, e.data);
    if (k.deathType == 50) {
      e.data[0] = static_cast<std::uint8_t>(e.data[0] | (k.data1High & 0xF0));
      e.data[2] = k.value;
    }
    return c;
  }
  if (in.damageHead.present) {
    c.tookDamageEntry = true;
    // An entry that names no player's aircraft has no slot to send: it is
    // dropped and the choice goes on.
    if (in.damageHead.slot >= 0 && in.damageHead.slot < FRAME_SLOTS) {
      e.event = EVENT_DAMAGE;
      e.data[0] = static_cast<std::uint8_t>(in.damageHead.slot);
      e.data[1] = in.damageHead.value1;
      e.data[2] = in.damageHead.value2;
      return c;
    }
  }
  if (in.collisionPending) {
    const EventInputs::FollowUp& f = in.followUp;
    if (f.shape == FOLLOWUP_SHAPE && Fits(f.field, FOLLOWUP_REACH) && Fits(f.vertical, FOLLOWUP_REACH) &&
        Magnitude(f.heading) < FOLLOWUP_HEADING_BELOW) {
      e.event = static_cast<std::uint8_t>(EVENT_COLLISION_FOLLOWUP + FOLLOWUP_SHAPE);
      e.data[0] = SignMagnitude(f.field / FOLLOWUP_UNIT);
      e.data[1] = SignMagnitude(f.vertical / FOLLOWUP_UNIT);
      e.data[2] = SignMagnitude(f.heading / FOLLOWUP_HEADING_UNIT);
    }
    c.collisionCounter = static_cast<std::uint8_t>((c.collisionCounter + 1) & 63);
    c.collisionPending = false;
    c.forgetPendingObject = true;
    return c;
  }
  for (int k = 0; k < COLLISION_OBJECTS; ++k) {
    const EventInputs::Object& o = in.objects[k];
    if (!o.present) continue;
    c.tookObject = k;
    if (Fits(o.dx, COLLISION_REACH) && Fits(o.dy, COLLISION_REACH) && Fits(o.dz, COLLISION_REACH)) {
      e.event = c.collisionCounter;
      e.data[0] = SignMagnitude(o.dx / COLLISION_UNIT);
      e.data[1] = SignMagnitude(o.dy / COLLISION_UNIT);
      e.data[2] = SignMagnitude(o.dz / COLLISION_UNIT);
      c.collisionPending = true;
      c.rememberObject = true;
    }
    return c;
  }
  if (in.lag == LagFlag::Slow) e.event = EVENT_SLOW;
  return c;
}

// ---- One machine's lock step -----------------------------------------------

void StartLockStep(LockStep& s) {
  s.sequence = 0;
  s.needed = NEEDED_START;
  s.got = 0;
  s.frameRead = s.frameWrite = 0;
  s.controlsOldest = s.controlsNext = s.controlsHeld = 0;
  s.accumulator = NetControls{};
  s.resendRead = s.resendCount = 0;
  std::memset(s.missCount, 0, sizeof s.missCount);
  s.slowCount = s.fastCount = 0;
  s.lagHoldoff = 0;
  s.lagDistance = LAG_DISTANCE_START;
  s.syncOffset = 0;
  s.needInit = false;
  s.phase1Done = s.phase2Done = false;
  s.framePending = false;
  s.handshakeFrames = 0;
  s.phase1Merged = false;
  s.collisionCounter = 0;
  s.collisionPending = false;
  s.positionsNext = true;
}

bool PushEmptyEntry(LockStep& s) { return PushEntry(s, NetControls{}, s.sequence); }

BuiltPacket BuildFramePacket(LockStep& s, EventInputs in, std::uint8_t out[PACKET_BYTES]) {
  BuiltPacket b;
  // An event left in the accumulator waits behind the ones already queued.
  PushResend(s, s.accumulator);
  in.resendWaiting = s.resendCount > 0;
  if (in.resendWaiting) in.resend = s.resend[s.resendRead];
  in.collisionCounter = s.collisionCounter;
  in.collisionPending = s.collisionPending;

  NetControls entry = PacketShare(s);
  entry.event = EVENT_NONE;
  std::memset(entry.data, 0, sizeof entry.data);
  const std::uint8_t sequence = s.sequence;
  const bool fits = WritePacket(entry, sequence, out);
  ++s.sequence;

  b.choice = ChooseEvent(in);
  entry.event = b.choice.chosen.event;
  std::memcpy(entry.data, b.choice.chosen.data, sizeof entry.data);
  out[PACKET_EVENT] = entry.event;
  std::memcpy(out + PACKET_EVENT + 1, entry.data, 3);
  if (b.choice.tookResend) {
    s.resendRead = (s.resendRead + 1) % RESEND_QUEUE;
    --s.resendCount;
  }
  s.collisionCounter = b.choice.collisionCounter;
  s.collisionPending = b.choice.collisionPending;

  // A full ring would lose the oldest unanswered entry and with it the
  // accounting that keeps every machine's copy of this aircraft the same.
  const bool held = PushEntry(s, entry, sequence);
  // What did not go out stays to be sent.
  NetControls& a = s.accumulator;
  a.x = Sub(a.x, entry.x), a.y = Sub(a.y, entry.y), a.z = Sub(a.z, entry.z);
  a.heading = Sub(a.heading, entry.heading), a.pitch = Sub(a.pitch, entry.pitch), a.roll = Sub(a.roll, entry.roll);
  a.speed = Sub(a.speed, entry.speed);
  a.event = EVENT_NONE;
  std::memset(a.data, 0, sizeof a.data);
  if (!fits || !held) b.verdict = Verdict::EndGame;
  return b;
}

LagFlag LagOfFrame(LockStep& s, std::uint8_t r) {
  const std::uint32_t d = static_cast<std::uint8_t>(s.sequence - r);
  const std::uint64_t q = (static_cast<std::uint64_t>(s.needed) * 100) >> 2;
  s.lagDistance = d;
  if (d > q * 3 / 100) return LagFlag::Fast;
  if (d < q * 2 / 100) return LagFlag::Slow;
  return LagFlag::None;
}

bool StoreNetFrame(LockStep& s, const NetFrame& frame) {
  if (s.got >= static_cast<std::uint32_t>(RING)) return false;
  NetFrame& f = s.frames[s.frameWrite];
  f = NetFrame{};
  f.number = frame.number;
  for (int k = 0; k < FRAME_SLOTS; ++k) f.slots[k][SLOT_EVENT] = EVENT_NO_PACKET;
  for (int n = 1; n <= FRAME_SLOTS; ++n) {
    int k;
    if ((s.activeMask & (1u << (n - 1))) != 0 && SlotOf(s, n, k)) std::memcpy(f.slots[k], frame.slots[k], SLOT_BYTES);
  }
  s.frameWrite = (s.frameWrite + 1) % RING;
  return true;
}

Arrival ReceiveFrame(LockStep& s, const NetFrame& frame) {
  Arrival a;
  if (frame.number != s.sequence) a.lag = LagOfFrame(s, frame.number);
  if (!StoreNetFrame(s, frame)) {
    a.verdict = Verdict::EndGame;
    return a;
  }
  ++s.got;
  return a;
}

namespace {

// The oldest entry went unanswered: its movement and event go out again.
void ReturnOldestEntry(LockStep& s) {
  const NetControls& e = s.controls[s.controlsOldest];
  NetControls& a = s.accumulator;
  a.x = Add(a.x, e.x), a.y = Add(a.y, e.y), a.z = Add(a.z, e.z);
  a.pitch = Add(a.pitch, e.pitch), a.heading = Add(a.heading, e.heading), a.roll = Add(a.roll, e.roll);
  a.speed = Add(a.speed, e.speed);
  PushResend(s, e);
  s.controlsOldest = (s.controlsOldest + 1) % CONTROLS_RING;
  --s.controlsHeld;
}

}  // namespace

SlotOutcome DecodeOwnSlot(LockStep& s, const std::uint8_t slot[SLOT_BYTES], Verdict& verdict) {
  return DecodeOwnSlot(s, slot, verdict, s.controlsHeld > 0 ? s.controlsSequence[s.controlsOldest] : s.sequence);
}

SlotOutcome DecodeOwnSlot(LockStep& s, const std::uint8_t slot[SLOT_BYTES], Verdict& verdict, int frame) {
  SlotOutcome o;
  const std::uint8_t event = slot[SLOT_EVENT];
  std::uint8_t& misses = s.missCount[s.ownNumber - 1];
  // A frame answers the packet of its own number. Entries of packets before
  // it had their frames go by without them (the hub had moved on when they
  // came): they go out again. Paired by order instead, one such packet would
  // leave every later answer matched with the entry after its own, and the
  // difference between what was sent and what the others applied would be
  // sent again and again, each time larger.
  const auto number = static_cast<std::uint8_t>(frame);
  while (s.controlsHeld > 0 && static_cast<std::int8_t>(number - s.controlsSequence[s.controlsOldest]) > 0)
    ReturnOldestEntry(s);
  const bool answers = s.controlsHeld > 0 && s.controlsSequence[s.controlsOldest] == number;
  if (IsNoPacket(event)) {
    // Not merged: the entry's movement and event go out again.
    o.kind = SlotKind::OwnMiss;
    if (answers) ReturnOldestEntry(s);
    CountMiss(misses);
    if (misses == OWN_MISSES_SKIP) {
      ++s.sequence;
      if (!PushEntry(s, NetControls{}, static_cast<std::uint8_t>(s.sequence - 1))) verdict = Verdict::EndGame;
    }
    if (misses >= OWN_MISSES_END) verdict = Verdict::EndGame;
    return o;
  }
  if (event == EVENT_PHASE2) {
    o.kind = SlotKind::Nothing;
    return o;
  }
  // The answer: what the others applied replaces what was sent, and the
  // difference stays to be sent. An answer with no entry (a hub's invention,
  // or a packet given up as missed, whose movement went back to be sent) was
  // sent as nothing.
  o.kind = SlotKind::Own;
  o.values = ReadSlot(slot);
  NetControls sent;
  if (answers) {
    sent = s.controls[s.controlsOldest];
    s.controlsOldest = (s.controlsOldest + 1) % CONTROLS_RING;
    --s.controlsHeld;
  }
  NetControls& a = s.accumulator;
  const NetControls& v = o.values;
  a.x = Add(a.x, Sub(sent.x, v.x)), a.y = Add(a.y, Sub(sent.y, v.y)), a.z = Add(a.z, Sub(sent.z, v.z));
  a.pitch = Add(a.pitch, Sub(sent.pitch, v.pitch)), a.heading = Add(a.heading, Sub(sent.heading, v.heading));
  a.roll = Add(a.roll, Sub(sent.roll, v.roll)), a.speed = Add(a.speed, Sub(sent.speed, v.speed));
  misses = 0;
  if (event == EVENT_SLOW) ++s.slowCount;
  if (event == EVENT_FAST) ++s.fastCount;
  return o;
}

SlotOutcome DecodeRemoteSlot(LockStep& s, int number, const std::uint8_t slot[SLOT_BYTES]) {
  SlotOutcome o;
  o.values = ReadSlot(slot);
  const std::uint8_t event = o.values.event;
  const std::uint8_t* data = o.values.data;
  std::uint8_t& misses = s.missCount[number - 1];
  // Any packet of his shows the player is there: he is removed after as many
  // frames in a row without one as end the game on his own machine, so that
  // both happen at the same frame (a count in total would remove a player
  // whose line loses a packet now and then, while he flies on alone).
  if (!IsNoPacket(event)) misses = 0;
  switch (EventClass(event)) {
    case 0:
      o.kind = SlotKind::CollisionStart;
      for (int i = 0; i < 3; ++i) o.offset[i] = ReadSignMagnitude(data[i], 5);
      return o;
    case 1:
      o.kind = SlotKind::CollisionFollowUp;
      o.offset[0] = ReadSignMagnitude(data[0], 6);
      o.offset[1] = ReadSignMagnitude(data[1], 6);
      o.offset[2] = ReadSignMagnitude(data[2], 3);
      o.shape = event & 63;
      return o;
    case 2:
      o.kind = SlotKind::Damage;
      o.damageSlot = data[0] < FRAME_SLOTS ? data[0] : -1;
      return o;
    default:
      break;
  }
  switch (event) {
    case EVENT_NONE:
      o.kind = SlotKind::Move;
      return o;
    case EVENT_PHASE2:
      o.kind = SlotKind::Nothing;
      return o;
    case EVENT_NO_PACKET:
    case EVENT_NO_PACKET2:
      CountMiss(misses);
      o.kind = misses > REMOTE_MISSES_MAX ? SlotKind::Removed : SlotKind::Miss;
      return o;
    case EVENT_LEAVE:
      o.kind = SlotKind::Removed;
      return o;
    case EVENT_FAST:
    case EVENT_SLOW:
      o.kind = SlotKind::Move;
      ++(event == EVENT_FAST ? s.fastCount : s.slowCount);
      misses = 0;
      return o;
    default:
      o.kind = SlotKind::Kill;
      o.killType = event - EVENT_KILL;
      o.uid = static_cast<std::uint16_t>(((data[0] & 0x0F) << 8) | data[1]);
      o.value = data[2];
      misses = 0;
      return o;
  }
}

bool LagControl(LockStep& s) {
  // Decided from the frame every machine decodes alike, and held off for a
  // count of decoded frames from a value they share, so that all machines
  // keep the same lag.
  if (s.lagHoldoff != 0) {
    s.fastCount = s.slowCount = 0;
    --s.lagHoldoff;
    return false;
  }
  if (s.fastCount > 0) {
    if (s.needed >= NEEDED_MAX) return false;
    ++s.needed;
  } else if (s.slowCount > 0 && s.slowCount == Count(s.activeMask)) {
    if (s.needed <= NEEDED_MIN) return false;
    --s.needed;
  } else {
    return false;
  }
  s.lagHoldoff = s.needed + 1;
  return true;
}

bool DecodeHeldFrame(LockStep& s, std::uint32_t aircraftMask, DecodedFrame& out) {
  out = DecodedFrame{};
  if (s.got == 0 || s.got < s.needed) return false;
  s.fastCount = s.slowCount = 0;
  const NetFrame& frame = s.frames[s.frameRead];
  const std::uint32_t active = s.activeMask;
  for (int n = 1; n <= FRAME_SLOTS; ++n) {
    const std::uint32_t bit = 1u << (n - 1);
    int k;
    if ((active & bit) == 0 || (aircraftMask & bit) == 0 || !SlotOf(s, n, k)) continue;
    SlotOutcome& o = out.byNumber[n - 1];
    if (n == s.ownNumber) {
      o = DecodeOwnSlot(s, frame.slots[k], out.verdict, frame.number);
    } else {
      o = DecodeRemoteSlot(s, n, frame.slots[k]);
      if (o.kind == SlotKind::Removed) {
        out.removed |= bit;
        s.activeMask &= ~bit;
      }
    }
  }
  s.frameRead = (s.frameRead + 1) % RING;
  --s.got;
  out.lagChanged = LagControl(s);
  return true;
}

// ---- The handshake -----------------------------------------------------------

bool Phase1Step(LockStep& s, const NetFrame& frame) {
  if (++s.handshakeFrames == 1) return false;  // may be older than this start
  if (AllCarry(s, frame, EVENT_PHASE1)) {
    s.syncOffset = s.sequence;
    s.phase1Done = true;
    s.framePending = true;
    ++s.sequence;
    return true;
  }
  int own;
  const bool merged = SlotOf(s, s.ownNumber, own) && frame.slots[own][SLOT_EVENT] == EVENT_PHASE1;
  if (!merged) {
    const std::uint8_t r = frame.number;
    if (r > s.sequence) {
      if (s.syncOffset == 0)
        s.sequence = r;
      else
        --s.syncOffset;
    } else if (s.syncOffset != 0) {
      --s.syncOffset;
    } else if (!s.phase1Merged) {
      ++s.sequence;
      s.syncOffset = static_cast<std::uint8_t>(s.sequence - r);
    }
    // An empty slot right after a merged one is a packet the line lost, not
    // a late one: stepping over it would put every later packet a frame
    // ahead of the hub, for good. A second empty slot in a row is lateness.
  }
  s.phase1Merged = merged;
  ++s.sequence;
  return false;
}

bool Phase2Step(LockStep& s, const NetFrame& frame, std::uint32_t primeCount) {
  if (!AllCarry(s, frame, EVENT_PHASE2)) {
    ++s.sequence;
    return false;
  }
  std::uint32_t attempts = static_cast<std::uint8_t>(s.sequence - s.syncOffset);
  if (attempts < NEEDED_MIN) attempts = NEEDED_MIN;
  s.needed = attempts + 10 > NEEDED_MAX ? NEEDED_MAX : attempts + 10;
  s.syncOffset = 0;
  s.phase2Done = true;
  s.framePending = true;
  ++s.sequence;
  // The primer: exchanges in flight that were never sent (their slots come
  // back empty). No more than a ring of frames holds, so that the frames
  // held keep their room in the entries.
  for (std::uint32_t i = 0; i < primeCount && s.controlsHeld < RING && PushEmptyEntry(s); ++i) ++s.sequence;
  return true;
}

void WriteEventPacket(const LockStep& s, std::uint8_t event, std::uint8_t idLowByte, std::uint8_t out[PACKET_BYTES]) {
  std::memset(out, 0, PACKET_BYTES);
  out[0] = s.sequence;
  if (event == EVENT_PHASE1) out[2] = idLowByte;
  out[PACKET_EVENT] = event;
}

// ---------------------------------------------------------------------------
// The lists of a mission's start.

void WriteRandomList(const RandomList& list, std::uint8_t out[RANDOM_LIST_BYTES]) {
  for (int i = 0; i < RANDOM_LIST_WORDS; ++i) Put16At(out, 2 * i, list.values[i]);
  Put16At(out, 2 * RANDOM_LIST_WORDS, list.j);
  Put16At(out, 2 * RANDOM_LIST_WORDS + 2, list.k);
}

bool ReadRandomList(const std::uint8_t* bytes, std::size_t length, RandomList& out) {
  if (bytes == nullptr || length != RANDOM_LIST_BYTES) return false;
  RandomList list;
  for (int i = 0; i < RANDOM_LIST_WORDS; ++i) list.values[i] = Get16At(bytes, 2 * i);
  list.j = Get16At(bytes, 2 * RANDOM_LIST_WORDS);
  list.k = Get16At(bytes, 2 * RANDOM_LIST_WORDS + 2);
  // An index past the table would read and write outside it at every draw.
  if (list.j >= RANDOM_LIST_WORDS || list.k >= RANDOM_LIST_WORDS) return false;
  out = list;
  return true;
}

void WriteAllocationList(const AllocationList& list, std::uint8_t out[ALLOCATION_LIST_BYTES]) {
  for (int i = 0; i < FRAME_SLOTS; ++i) {
    Put32At(out, 4 * i, static_cast<std::uint32_t>(list.aircraftUid[i]));
    Put32At(out, 4 * (FRAME_SLOTS + i), static_cast<std::uint32_t>(list.playerId[i]));
  }
}

bool ReadAllocationList(const std::uint8_t* bytes, std::size_t length, AllocationList& out) {
  if (bytes == nullptr || length != ALLOCATION_LIST_BYTES) return false;
  AllocationList list;
  for (int i = 0; i < FRAME_SLOTS; ++i) {
    list.aircraftUid[i] = static_cast<std::int32_t>(Get32At(bytes, 4 * i));
    list.playerId[i] = static_cast<std::int32_t>(Get32At(bytes, 4 * (FRAME_SLOTS + i)));
  }
  for (int i = 0; i < FRAME_SLOTS; ++i) {
    const std::int32_t uid = list.aircraftUid[i];
    if (uid < 0 || uid > 0xFFF) return false;
    if (uid == 0) continue;
    // Two players flying one aircraft, or an aircraft nobody's id can steer.
    if (list.playerId[i] == 0) return false;
    for (int k = 0; k < i; ++k)
      if (list.aircraftUid[k] == uid || (list.aircraftUid[k] != 0 && list.playerId[k] == list.playerId[i]))
        return false;
  }
  out = list;
  return true;
}

}  // namespace lockwire
