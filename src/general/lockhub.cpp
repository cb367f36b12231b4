#include "general/lockhub.h"

#include <cstring>

namespace lockhub {

namespace {

constexpr std::uint8_t kNoPacket = lockwire::EVENT_NO_PACKET;

void EmptySlot(std::uint8_t* slot) {
  std::memset(slot, 0, lockwire::SLOT_BYTES);
  slot[lockwire::SLOT_EVENT] = kNoPacket;
}

// True while `now` is before `deadline` on a clock that may wrap.
bool Before(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) < 0; }

}  // namespace

bool HubMerge::Start(const Seat* seats, int count, int frameSlots, int period) {
  *this = HubMerge{};
  if (seats == nullptr || count < 1 || count > lockwire::FRAME_SLOTS || frameSlots < count ||
      frameSlots > lockwire::FRAME_SLOTS || period < 1 || period > 255)
    return false;
  std::uint32_t numbers = 0;
  for (int i = 0; i < count; ++i) {
    const Seat& s = seats[i];
    if (s.id == 0 || s.number < 1 || s.number > lockwire::FRAME_SLOTS || (numbers & (1u << (s.number - 1))) != 0)
      return false;
    for (int j = 0; j < i; ++j) {
      if (seats[j].id == s.id) return false;
    }
    numbers |= 1u << (s.number - 1);
  }
  for (int i = 0; i < count; ++i) seats_[i] = seats[i];
  count_ = count;
  frameSlots_ = frameSlots;
  interval_ = 3u * static_cast<std::uint32_t>(period) + 1u;
  active_ = pending_ = numbers;
  ClearSlots();
  for (auto& b : next_) b[lockwire::PACKET_EVENT] = kNoPacket;
  restart_ = true;
  return true;
}

void HubMerge::ClearSlots() {
  for (auto& s : slots_) EmptySlot(s);
}

int HubMerge::Find(std::uint32_t senderId) const {
  if (senderId == 0) return -1;
  for (int i = 0; i < count_; ++i) {
    if (seats_[i].id == senderId) return i;
  }
  return -1;
}

HubMerge::Outcome HubMerge::Take(std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length) {
  const int i = Find(senderId);
  if (i < 0 || bytes == nullptr || length != lockwire::PACKET_BYTES) {
    ++refused_;
    return REFUSED;
  }
  // The pending bit is the player's, found through the slot's number: the
  // slot index is not the player number once the table is in another order.
  if ((pending_ & Bit(i)) == 0) {
    if (heldCount_[i] == kHeld) return DROPPED;
    std::memcpy(held_[i][heldCount_[i]++], bytes, lockwire::PACKET_BYTES);
    return HELD;
  }
  return Apply(i, bytes);
}

HubMerge::Outcome HubMerge::Apply(int i, const std::uint8_t* packet) {
  const std::uint32_t bit = Bit(i);
  const std::uint8_t sequence = packet[0];
  if (packet[lockwire::PACKET_EVENT] == lockwire::EVENT_LEAVE) {
    slots_[i][lockwire::SLOT_EVENT] = lockwire::EVENT_LEAVE;
    pending_ &= ~bit;
    return LEFT;
  }
  if (sequence == hubFrame_) {
    std::memcpy(slots_[i], packet + 1, lockwire::SLOT_BYTES);
    pending_ &= ~bit;
    return TAKEN;
  }
  if (sequence == static_cast<std::uint8_t>(hubFrame_ + 1)) {
    // Early: it waits for the next frame in the player's buffer.
    std::memcpy(next_[i], packet, lockwire::PACKET_BYTES);
    pending_ &= ~bit;
    return BUFFERED;
  }
  // Further ahead: a player whose machine came out of the start a frame or
  // more ahead of the hub. Dropped, his packets would never be merged again
  // (moving his sequence on only takes him further ahead) and his game would
  // end; so each waits among the held packets for its own frame.
  if (FarAhead(sequence)) {
    if (heldCount_[i] == kHeld) return DROPPED;
    std::memcpy(held_[i][heldCount_[i]++], packet, lockwire::PACKET_BYTES);
    return HELD;
  }
  return DROPPED;  // the player stays pending
}

bool HubMerge::FarAhead(std::uint8_t sequence) const {
  const auto ahead = static_cast<std::int8_t>(sequence - hubFrame_);
  return ahead >= 2 && ahead <= kHeld;
}

std::vector<std::uint8_t> HubMerge::Due(std::uint32_t now) {
  if (count_ == 0) return {};
  if (restart_) {
    restart_ = false;
    deadline_ = now + interval_;
  }
  if (Before(now, deadline_)) return {};
  deadline_ += interval_;
  std::vector<std::uint8_t> frame(lockwire::FrameBytes(frameSlots_));
  frame[0] = hubFrame_;
  for (int i = 0; i < frameSlots_; ++i) {
    std::uint8_t* out = frame.data() + 1 + static_cast<std::size_t>(i) * lockwire::SLOT_BYTES;
    if (i < count_)
      std::memcpy(out, slots_[i], lockwire::SLOT_BYTES);
    else
      EmptySlot(out);
  }
  pending_ = active_;
  hubFrame_ = static_cast<std::uint8_t>(hubFrame_ + 1);
  ClearSlots();
  // The merge of the buffered packets. The test compares a buffered packet's
  // number with HubFrame: a packet buffered while the previous frame was
  // assembled was numbered one ahead of it, which is this frame. It needs
  // nothing but the hub's own count, so the hosting machine and
  // skyduel-lobby (which has no sequence of its own) merge alike. It runs as
  // the frame begins, and the player is then no longer pending: its next
  // early packet waits its turn instead of replacing this one in the buffer,
  // so a player that runs a frame ahead loses nothing.
  for (int i = 0; i < count_; ++i) {
    std::uint8_t* buffered = next_[i];
    if (buffered[lockwire::PACKET_EVENT] == kNoPacket) continue;
    if (buffered[0] == hubFrame_) {
      std::memcpy(slots_[i], buffered + 1, lockwire::SLOT_BYTES);
      pending_ &= ~Bit(i);
    }
    buffered[lockwire::PACKET_EVENT] = kNoPacket;
  }
  // The packets that waited for their turn, oldest first, while the player
  // is pending; the rest wait on.
  for (int i = 0; i < count_; ++i) {
    int k = 0;
    while (k < heldCount_[i] && (pending_ & Bit(i)) != 0 && !FarAhead(held_[i][k][0])) Apply(i, held_[i][k++]);
    for (int j = k; j < heldCount_[i]; ++j) std::memcpy(held_[i][j - k], held_[i][j], lockwire::PACKET_BYTES);
    heldCount_[i] -= k;
  }
  return frame;
}

std::vector<std::uint8_t> HubMerge::LeaveFrame(std::uint8_t sequence) const {
  std::vector<std::uint8_t> frame(lockwire::FrameBytes(frameSlots_ > 0 ? frameSlots_ : lockwire::FRAME_SLOTS));
  frame[0] = sequence;
  const int slots = static_cast<int>((frame.size() - 1) / lockwire::SLOT_BYTES);
  for (int i = 0; i < slots; ++i) {
    std::uint8_t* out = frame.data() + 1 + static_cast<std::size_t>(i) * lockwire::SLOT_BYTES;
    EmptySlot(out);
    if (i < count_ && (active_ & Bit(i)) != 0) out[lockwire::SLOT_EVENT] = lockwire::EVENT_LEAVE;
  }
  return frame;
}

void HubMerge::Gone(std::uint32_t senderId) {
  const int i = Find(senderId);
  if (i < 0) return;
  active_ &= ~Bit(i);
  pending_ &= ~Bit(i);
  heldCount_[i] = 0;
  next_[i][lockwire::PACKET_EVENT] = kNoPacket;
  seats_[i].id = 0;  // never matches a sender again (Find refuses id 0)
}

}  // namespace lockhub
