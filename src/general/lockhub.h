// The hub of the lock step: it collects every player's 12-byte packet into
// the frame being assembled and sends that frame at a fixed pace, whatever
// has arrived. One implementation serves the hosting machine (frames of 8
// slots) and skyduel-lobby (frames of as many slots as players). Plain bytes
// and arithmetic: the caller brings the packets and the clock and sends what
// Due() gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "general/lockwire.h"

namespace lockhub {

// One slot of the slot table: the sender's id (non-zero) and its player
// number (1-8). The pending and active masks are kept by player number, the
// frame by slot.
struct Seat {
  std::uint32_t id = 0;
  int number = 0;
  bool operator==(const Seat&) const = default;
};

class HubMerge {
 public:
  // What Take did with a packet.
  enum Outcome {
    TAKEN,     // it went into the frame being assembled
    BUFFERED,  // numbered one ahead: it waits in the player's next-frame buffer
    LEFT,      // the player leaves (event 224)
    HELD,      // the player is not pending, or it is numbered 2 to kHeld ahead: it waits its turn
    DROPPED,   // an older number, one too far ahead, or too many held
    REFUSED,   // not 12 bytes, or not from an id of the slot table, or no table
  };
  // Packets a player may have waiting for its turn.
  static constexpr int kHeld = 8;

  // Starts the merge over a slot table of `count` seats (1-8, ids non-zero and
  // distinct, numbers 1-8 and distinct) with frames of `frameSlots` slots
  // (count to 8; slots past the table carry no packet) and the exchange
  // period (1-255 steps). Frame 0 is assembled next, every player is pending,
  // the pace is re-armed. False, and no table, when any of it is out of range.
  bool Start(const Seat* seats, int count, int frameSlots, int period);
  bool Started() const { return count_ > 0; }

  // One message from a sender addressed to the hub. A pending player's
  // packet is looked at at once; one from a player whose packet for this
  // frame is in, or buffered, waits (in order) until the next frame begins,
  // as it would in the sender's queue, and is looked at then.
  Outcome Take(std::uint32_t senderId, const std::uint8_t* bytes, std::size_t length);

  // The pace: re-armed on the next Due (the hub's restart).
  void Restart() { restart_ = true; }
  // `now` in hundredths of a second (it may wrap). When the frame is due:
  // the frame's bytes (FrameBytes(frameSlots)), the next frame begins; else
  // nothing.
  std::vector<std::uint8_t> Due(std::uint32_t now);

  // The hosting machine's leave: a frame numbered `sequence` in which every
  // active player's slot carries 224. The state is not touched.
  std::vector<std::uint8_t> LeaveFrame(std::uint8_t sequence) const;

  // The player of that id is gone from the game: no longer active nor
  // pending, its packets are refused, its slot carries no packet.
  void Gone(std::uint32_t senderId);

  std::uint8_t HubFrame() const { return hubFrame_; }
  std::uint32_t PendingMask() const { return pending_; }
  std::uint32_t ActiveMask() const { return active_; }
  int SlotCount() const { return count_; }
  int FrameSlots() const { return frameSlots_; }
  std::uint32_t Interval() const { return interval_; }
  // Slot i of the frame being assembled (11 bytes), the player's next-frame
  // buffer (a whole packet; event byte 205 when empty) and its packets held.
  const std::uint8_t* Slot(int i) const { return slots_[i]; }
  const std::uint8_t* NextBuffer(int i) const { return next_[i]; }
  int Held(int i) const { return heldCount_[i]; }
  std::uint64_t Refused() const { return refused_; }

  bool operator==(const HubMerge&) const = default;

 private:
  int Find(std::uint32_t senderId) const;
  Outcome Apply(int slot, const std::uint8_t* packet);
  // Numbered 2 to kHeld frames after the one being assembled.
  bool FarAhead(std::uint8_t sequence) const;
  std::uint32_t Bit(int slot) const { return 1u << (seats_[slot].number - 1); }
  void ClearSlots();

  Seat seats_[lockwire::FRAME_SLOTS] = {};
  int count_ = 0;
  int frameSlots_ = 0;
  std::uint32_t interval_ = 4;
  std::uint8_t hubFrame_ = 0;
  std::uint32_t active_ = 0, pending_ = 0;
  std::uint8_t slots_[lockwire::FRAME_SLOTS][lockwire::SLOT_BYTES] = {};
  std::uint8_t next_[lockwire::FRAME_SLOTS][lockwire::PACKET_BYTES] = {};
  std::uint8_t held_[lockwire::FRAME_SLOTS][kHeld][lockwire::PACKET_BYTES] = {};
  int heldCount_[lockwire::FRAME_SLOTS] = {};
  bool restart_ = true;
  std::uint32_t deadline_ = 0;
  std::uint64_t refused_ = 0;
};

}  // namespace lockhub
