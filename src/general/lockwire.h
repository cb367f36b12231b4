// The lock step's wire: the 12-byte packet every player sends the hub once
// per exchange, the merged frame the hub sends back (a frame number and one
// 11-byte slot per player), and the event bytes they carry. Plain bytes and
// arithmetic only: the game, the hub inside it and skyduel-lobby share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lockwire {

inline constexpr std::size_t PACKET_BYTES = 12;
inline constexpr std::size_t SLOT_BYTES = 11;  // a packet without its sequence byte
inline constexpr int FRAME_SLOTS = 8;
inline constexpr std::size_t FRAME_BYTES = 1 + FRAME_SLOTS * SLOT_BYTES;  // 89
// A frame of n slots (the lobby's frames carry as many slots as players).
constexpr std::size_t FrameBytes(int slots) { return 1 + static_cast<std::size_t>(slots) * SLOT_BYTES; }
// The event byte's place: in a packet, and in a slot.
inline constexpr std::size_t PACKET_EVENT = 8;
inline constexpr std::size_t SLOT_EVENT = PACKET_EVENT - 1;

// Event bytes (the top two bits are the class: 0 a collision start with its
// counter, 1 a collision follow-up with the object's shape, 2 damage, 3 the
// rest).
inline constexpr std::uint8_t EVENT_FOLLOWUP_53 = 64 + 53;
inline constexpr std::uint8_t EVENT_DAMAGE = 128;
inline constexpr std::uint8_t EVENT_KILL = 192;  // + the death type
inline constexpr std::uint8_t EVENT_PHASE1 = 200;
inline constexpr std::uint8_t EVENT_NO_PACKET = 205;  // written by the hub
inline constexpr std::uint8_t EVENT_NO_PACKET2 = 208;
inline constexpr std::uint8_t EVENT_LEAVE = 224;
inline constexpr std::uint8_t EVENT_SLOW = 232;
inline constexpr std::uint8_t EVENT_FAST = 240;
inline constexpr std::uint8_t EVENT_PHASE2 = 241;
inline constexpr std::uint8_t EVENT_NONE = 255;

constexpr int EventClass(std::uint8_t event) { return event >> 6; }
constexpr bool IsNoPacket(std::uint8_t event) { return event == EVENT_NO_PACKET || event == EVENT_NO_PACKET2; }

// ---------------------------------------------------------------------------
// The per-machine side of the lock step: building the own packet, reading
// frames, decoding held frames and the lag and handshake arithmetic. Pure
// state and numbers; the world (aircraft, UIDs, tables) stays the caller's,
// which gets told what to do.

inline constexpr int RING = 32;  // frames held
inline constexpr std::uint32_t NEEDED_MIN = 2;
inline constexpr std::uint32_t NEEDED_MAX = 30;  // leaves the ring of 32 room
// The own packets not yet answered by a decoded frame: the frames held (up
// to NEEDED_MAX) and, beyond them, the packets on their way to the hub and
// the frames on their way back, which after a slow start can be another ten
// or more. Kept on this machine alone (sequence numbers stay within half
// their byte of each other).
inline constexpr int CONTROLS_RING = 64;
inline constexpr std::uint32_t NEEDED_START = 20;
inline constexpr std::uint32_t LAG_DISTANCE_START = 15;
inline constexpr int MAX_SHIFT = 15;
inline constexpr std::uint8_t OWN_MISSES_SKIP = 66;           // own sequence moves on by one
inline constexpr std::uint8_t OWN_MISSES_END = 133;           // the game ends
inline constexpr std::uint8_t REMOTE_MISSES_MAX = 132;        // one more and the player is removed
inline constexpr std::uint8_t EVENT_COLLISION_FOLLOWUP = 64;  // + the object's shape
inline constexpr int COLLISION_OBJECTS = 4;
inline constexpr int RESEND_QUEUE = 64;       // events re-sent, oldest first
inline constexpr int COLLISION_UNIT = 32;     // collision start offsets, cm
inline constexpr int COLLISION_REACH = 4095;  // cm per axis
inline constexpr int FOLLOWUP_UNIT = 64;      // first two follow-up differences
inline constexpr int FOLLOWUP_REACH = 8191;
inline constexpr int FOLLOWUP_HEADING_UNIT = 8;
inline constexpr int FOLLOWUP_HEADING_BELOW = 512;
inline constexpr int FOLLOWUP_SHAPE = 53;

// One exchange's movement of the own aircraft and its event, as remembered
// for the answer (and as decoded from a slot).
struct NetControls {
  std::int32_t x = 0, y = 0, z = 0;               // cm
  std::int32_t pitch = 0, heading = 0, roll = 0;  // 16-bit angle units
  std::int32_t speed = 0;
  std::uint8_t event = EVENT_NONE;
  std::uint8_t data[3] = {0, 0, 0};
};

struct NetFrame {
  std::uint8_t number = 0;
  std::uint8_t slots[FRAME_SLOTS][SLOT_BYTES] = {};
};

// A sign-and-magnitude byte: bit 7 the sign, bits 0-6 the magnitude; a zero
// magnitude never carries the sign.
std::uint8_t SignMagnitude(std::int64_t magnitudeSigned);
std::int32_t ReadSignMagnitude(std::uint8_t byte, int shift);

// The smallest shift that brings all seven deltas below 128, or -1 when even
// 15 does not.
int ChooseShift(const NetControls& deltas);
// Bytes 0-7 of a packet (sequence, shift and speed nibble, six deltas) and
// the event bytes of `deltas`. False when no shift fits: the packet is still
// written (shift 15, magnitudes held at 127) but the game must end.
bool WritePacket(const NetControls& deltas, std::uint8_t sequence, std::uint8_t out[PACKET_BYTES]);
// The speed delta a packet carries at `shift`: signed, held to -8..7; what it
// leaves out comes back through the answer's accounting.
int SpeedNibble(std::int32_t speed, int shift);
// The values of a slot (bytes 1-11 of a packet).
NetControls ReadSlot(const std::uint8_t slot[SLOT_BYTES]);

// A packet as received: exactly 12 bytes.
bool ReadPacket(const std::uint8_t* bytes, std::size_t length, std::uint8_t out[PACKET_BYTES]);
// A merged frame of `slotCount` slots (8 for the host's frames, the room's
// player count for the lobby's): exactly 11 x slotCount + 1 bytes. Slots the
// frame does not carry read as "no packet".
bool ReadFrame(const std::uint8_t* bytes, std::size_t length, int slotCount, NetFrame& out);

// ---- The event of a packet -------------------------------------------------

enum class LagFlag : std::uint8_t { None, Fast, Slow };

struct PendingEvent {
  std::uint8_t event = EVENT_NONE;
  std::uint8_t data[3] = {0, 0, 0};
};

// What the choice looks at, as plain values. UIDs are the 12-bit ones.
struct EventInputs {
  bool resendWaiting = false;  // the oldest event to send again
  PendingEvent resend;
  LagFlag lag = LagFlag::None;
  struct Kill {
    bool present = false;
    int deathType = 0;
    std::uint16_t victimUid = 0, killerUid = 0;
    std::uint8_t value = 0;
    std::uint8_t data1High = 0;  // a hit (50): the high nibble of data 1 (its kind and count)
  } collisionHead;
  struct Damage {
    bool present = false;
    int slot = -1;  // the frame slot of the player whose aircraft it names; -1 none
    std::uint8_t value1 = 0, value2 = 0;
  } damageHead;
  bool collisionPending = false;
  std::uint8_t collisionCounter = 0;  // 0-63
  struct FollowUp {
    std::int32_t field = 0, vertical = 0, heading = 0;  // sender minus object
    int shape = 0;
  } followUp;
  struct Object {
    bool present = false;
    std::int32_t dx = 0, dy = 0, dz = 0;  // object minus own aircraft, cm
  } objects[COLLISION_OBJECTS];
};

// The event, its data and what the caller must take out of its tables.
struct EventChoice {
  PendingEvent chosen;
  bool tookResend = false;
  bool tookCollisionEntry = false;
  bool tookDamageEntry = false;
  int tookObject = -1;                // collision object slot taken and cleared
  bool rememberObject = false;        // the taken object becomes the pending one
  bool forgetPendingObject = false;   // the pending one is done with
  bool collisionPending = false;      // new flag
  std::uint8_t collisionCounter = 0;  // new counter
};

EventChoice ChooseEvent(const EventInputs& in);

// ---- One machine's lock step -----------------------------------------------

// What the caller must do after a step.
enum class Verdict : std::uint8_t { GoOn, EndGame };

struct LockStep {
  std::uint8_t sequence = 0;
  std::uint32_t needed = NEEDED_START;
  std::uint32_t got = 0;
  NetFrame frames[RING];
  int frameRead = 0, frameWrite = 0;
  NetControls controls[CONTROLS_RING];
  std::uint8_t controlsSequence[CONTROLS_RING] = {};  // the packet each entry went out in
  int controlsOldest = 0, controlsNext = 0, controlsHeld = 0;
  NetControls accumulator;
  PendingEvent resend[RESEND_QUEUE];  // events of missed own slots, oldest first
  int resendRead = 0, resendCount = 0;
  std::uint8_t missCount[FRAME_SLOTS] = {};  // by player number - 1
  std::uint8_t slowCount = 0, fastCount = 0;
  std::uint32_t lagHoldoff = 0, lagDistance = LAG_DISTANCE_START, syncOffset = 0;
  bool needInit = true, phase1Done = false, phase2Done = false, framePending = false;
  std::uint32_t handshakeFrames = 0;  // frames seen in phase 1
  bool phase1Merged = false;          // the own slot of the last phase-1 frame carried 200
  std::uint8_t collisionCounter = 0;
  bool collisionPending = false;
  // A movement whose positions need a coarser scale than its turns and speed
  // goes out in two packets, the positions alone, then the rest: this one
  // says which comes next.
  bool positionsNext = true;
  // Who plays: bit n-1 for player number n; each number's slot in a frame
  // (-1 none) and the own number.
  std::uint32_t activeMask = 0;
  int slotOfNumber[FRAME_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int ownNumber = 1;
};

// The rings, queues and accumulator emptied and the counters of a new
// lock step set (`activeMask` and the slots are the caller's).
void StartLockStep(LockStep& s);
// An empty entry (zero deltas, no event) at the controls' write position;
// false when the ring is full.
bool PushEmptyEntry(LockStep& s);

// Building the own packet: the accumulator written at `sequence` (which then
// advances), the event chosen from `in` (its resend, counter and pending
// fields are taken from the state; an event left in the accumulator joins
// the re-send queue), the entry stored and the accumulator cleared. The caller sends `out` and applies `choice`'s
// takes.
struct BuiltPacket {
  Verdict verdict = Verdict::GoOn;
  EventChoice choice;
};
BuiltPacket BuildFramePacket(LockStep& s, EventInputs in, std::uint8_t out[PACKET_BYTES]);

// A frame arrived: the lag flag of this poll, then the frame held. EndGame
// when the ring is full (the caller has not been decoding).
struct Arrival {
  Verdict verdict = Verdict::GoOn;
  LagFlag lag = LagFlag::None;
};
Arrival ReceiveFrame(LockStep& s, const NetFrame& frame);
// The lag flag of a frame numbered r; sets LagDistance.
LagFlag LagOfFrame(LockStep& s, std::uint8_t r);
// StoreNetFrame: the frame number and the active players' slots.
bool StoreNetFrame(LockStep& s, const NetFrame& frame);

enum class SlotKind : std::uint8_t {
  Skipped,            // not active, no slot, or no aircraft
  Nothing,            // 241
  Own,                // own slot answered: move the work copy by `values`
  OwnMiss,            // own packet missing: its entry went back to be sent
  Move,               // remote: movement only (255, 232, 240)
  CollisionStart,     // move; save a copy; record := position + offsets
  CollisionFollowUp,  // move; complete a pending record with differences
  Damage,             // move; damage slot `damageSlot` (-1: a bad slot, ignore)
  Kill,               // move; the kill message `killType`
  Miss,               // remote packet missing
  Removed,            // remote player leaves (224 or too many misses)
};

struct SlotOutcome {
  SlotKind kind = SlotKind::Skipped;
  NetControls values;                  // the decoded movement and event bytes
  std::int32_t offset[3] = {0, 0, 0};  // collision start (cm) or follow-up differences
  int shape = 0;                       // follow-up
  int damageSlot = -1;                 // damage
  int killType = 0;                    // kill
  std::uint16_t uid = 0;
  std::uint8_t value = 0;
};

struct DecodedFrame {
  Verdict verdict = Verdict::GoOn;
  SlotOutcome byNumber[FRAME_SLOTS];  // player number - 1
  std::uint32_t removed = 0;          // numbers removed in this frame (bits)
  bool lagChanged = false;
};

// One turn of the decode loop (Got >= Needed): the held frame at FrameRead,
// every active player in number order, then the lag control of that frame.
// `aircraftMask`: the numbers whose aircraft exists and is an aircraft.
// False when nothing is due.
bool DecodeHeldFrame(LockStep& s, std::uint32_t aircraftMask, DecodedFrame& out);
// The decode of one slot for player number n (the pieces of DecodeHeldFrame).
// `frame` is the number of the frame the slot came in: it answers the entry
// of the packet of that sequence; entries of older packets went unanswered.
// Without it the oldest entry is the one answered.
SlotOutcome DecodeOwnSlot(LockStep& s, const std::uint8_t slot[SLOT_BYTES], Verdict& verdict, int frame);
SlotOutcome DecodeOwnSlot(LockStep& s, const std::uint8_t slot[SLOT_BYTES], Verdict& verdict);
SlotOutcome DecodeRemoteSlot(LockStep& s, int number, const std::uint8_t slot[SLOT_BYTES]);
// The lag control after one decoded frame: one lengthening when any slot
// said fast, one shortening when every player said slow, within 2 to 30,
// then none for Needed + 1 decoded frames. True when Needed changed.
bool LagControl(LockStep& s);

// The handshake. Phase 1: one received frame; true when the phase is done.
bool Phase1Step(LockStep& s, const NetFrame& frame);
// Phase 2: one received frame; when every player carries 241, Needed is set,
// the primer entries are put in flight, and true.
bool Phase2Step(LockStep& s, const NetFrame& frame, std::uint32_t primeCount);
// The packets sent outside the exchange: the handshake's (200 with the low
// byte of the own id, 241) and the leave (224), at the current sequence.
void WriteEventPacket(const LockStep& s, std::uint8_t event, std::uint8_t idLowByte, std::uint8_t out[PACKET_BYTES]);

// ---------------------------------------------------------------------------
// The lists of a mission's start, sent once from the host.

// The random list: the whole state of the shared random generator, its 55
// table words and then its two indices, 16-bit words little-endian.
inline constexpr std::size_t RANDOM_LIST_BYTES = 114;
inline constexpr int RANDOM_LIST_WORDS = 55;
struct RandomList {
  std::uint16_t values[RANDOM_LIST_WORDS] = {};
  std::uint16_t j = 0, k = 0;
};
void WriteRandomList(const RandomList& list, std::uint8_t out[RANDOM_LIST_BYTES]);
// False, and the list untouched, unless the message is exactly 114 bytes with
// both indices within 0-54.
bool ReadRandomList(const std::uint8_t* bytes, std::size_t length, RandomList& out);

// The allocation list: each player number's aircraft UID (12 bits, 0 none),
// then each player number's session id, 32-bit words little-endian.
inline constexpr std::size_t ALLOCATION_LIST_BYTES = 64;
struct AllocationList {
  std::int32_t aircraftUid[FRAME_SLOTS] = {};
  std::int32_t playerId[FRAME_SLOTS] = {};
  bool operator==(const AllocationList&) const = default;
};
void WriteAllocationList(const AllocationList& list, std::uint8_t out[ALLOCATION_LIST_BYTES]);
// False, and the list untouched, unless the message is exactly 64 bytes, every
// UID lies within 0-4095, no UID but 0 names two players, and every player
// with an aircraft has a non-zero id of his own.
bool ReadAllocationList(const std::uint8_t* bytes, std::size_t length, AllocationList& out);

}  // namespace lockwire
