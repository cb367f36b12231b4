// The lock step of a multiplayer flight: the lists of a mission's start, the
// handshake, the exchange of packets and merged frames in the simulation's
// poll, the hosting machine's hub, and what a decoded frame does to the world.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "3d/animdata.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "ai/messages.h"
#include "bfields/bfevents.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/winerror.h"
#include "hardware/miles.h"
#include "movecode/achandlers.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/netplay.h"
#include "movecode/simframe.h"
#include "movecode/transients.h"
#include "movecode/worldhash.h"

NetPlay Net;

namespace {

using lockwire::EVENT_KILL;
using lockwire::EVENT_LEAVE;
using lockwire::EVENT_PHASE1;
using lockwire::EVENT_PHASE2;
using lockwire::NetControls;
using lockwire::NetFrame;
using lockwire::PACKET_BYTES;
using lockwire::SlotKind;
using lockwire::Verdict;

#define WINMOVE_PATH "C:movecode\\winmove"
#define WINMOVE_FATAL_AT(line) (ErrorBreak(Error), FatalError(Error, WINMOVE_PATH "%i ", line))

constexpr std::uint32_t kRandomListSendMs = 10000;
constexpr std::uint32_t kListWaitMs = 20000;
constexpr std::uint32_t kSyncWaitMs = 20000;
constexpr std::uint32_t kPhase1Ms = 30000, kPhase1LobbyMs = 60000, kPhase2Ms = 10000;
constexpr std::uint32_t kHeldFramesMs = 5000;
constexpr int kDrawsPerStep = 256;
constexpr int kMessagePlayerLeft = 7;
constexpr std::uint32_t kFollowUpLife = 50;
constexpr int kBufferBytes = 1024;

NetTransport transport{};
void (*endHook)() = nullptr;

bool Lobby() { return Session.lobbyLaunch != 0; }
// Without a transport (a test's load, a tool) there is nobody to exchange
// the start with: the lists are made and kept, nothing waits.
bool Linked() { return transport.nowMs != nullptr; }

// ---- Time --------------------------------------------------------------------

std::uint64_t NowMs() { return transport.nowMs ? transport.nowMs() : 0; }
void WaitStep() {
  if (transport.waitStep) transport.waitStep();
}

struct Deadline {
  std::uint64_t end;
  explicit Deadline(std::uint64_t ms) : end(NowMs() + ms) {}
  // With no clock to wait by, every wait is over at once.
  bool Passed() const { return transport.nowMs == nullptr || NowMs() >= end; }
};

// ---- Players, slots and ids --------------------------------------------------

std::uint32_t IdOf(int number) { return number >= 1 && number <= NET_PLAYERS ? Session.idTable[number - 1] : 0; }
std::uint32_t HostId() { return Session.idTable[0]; }

// The slot table: the players' ids in the exchange's order (the host's
// sorted ids, or the lobby server's order).
void BuildSlotTable() {
  std::memset(Net.slotId, 0, sizeof Net.slotId);
  Net.slotCount = std::clamp(Session.orderedIdCount, 0, NET_PLAYERS);
  for (int k = 0; k < Net.slotCount; ++k) Net.slotId[k] = Session.orderedIds[k];
  lockwire::LockStep& s = Net.lock;
  for (int n = 1; n <= NET_PLAYERS; ++n) {
    s.slotOfNumber[n - 1] = -1;
    const std::uint32_t id = IdOf(n);
    for (int k = 0; k < Net.slotCount && id != 0; ++k)
      if (Net.slotId[k] == id) s.slotOfNumber[n - 1] = k;
  }
  s.ownNumber = std::clamp(Session.ownNumber, 1, NET_PLAYERS);
}

int NumberOfSlot(int k) {
  for (int n = 1; n <= NET_PLAYERS; ++n)
    if (Net.lock.slotOfNumber[n - 1] == k) return n;
  return 0;
}

AirItem* AircraftOfUid(std::uint16_t uid) {
  if (uid == 0) return nullptr;
  Item* item = ItemFromUID(uid);
  if (!item || item->ClassCode() != ICC_AIR) return nullptr;
  return static_cast<AirItem*>(item);
}

// ---- Messages of the transport -----------------------------------------------

bool SendToAll(const std::uint8_t* bytes, std::size_t length) {
  return transport.sendToAll && transport.sendToAll(bytes, length);
}

// The next message of player `id` for this machine; a PID_SYNC is counted
// (it can come early, from a player that is already past this wait) and not
// returned.
bool ReceiveFrom(std::uint32_t id, std::uint8_t* buffer, std::size_t& length) {
  std::uint32_t sender = 0;
  length = kBufferBytes;
  if (!transport.receiveToMe || !transport.receiveToMe(buffer, length, sender)) return false;
  if (length >= 4 && SessionMessageId(buffer, static_cast<std::uint32_t>(length)) == PID_SYNC) {
    TakeSync(Session, sender);
    return false;
  }
  return sender == id;
}

// Takes every waiting message for this machine, counting the syncs.
void DrainMessages() {
  std::uint8_t buffer[kBufferBytes];
  std::size_t length = 0;
  for (int i = 0; i < 4096; ++i) {
    std::uint32_t sender = 0;
    length = sizeof buffer;
    if (!transport.receiveToMe || !transport.receiveToMe(buffer, length, sender)) return;
    if (length >= 4 && SessionMessageId(buffer, static_cast<std::uint32_t>(length)) == PID_SYNC)
      TakeSync(Session, sender);
  }
}

bool ReceiveFromTransport(NetFrame& frame) {
  std::uint8_t buffer[kBufferBytes];
  for (;;) {
    std::size_t length = sizeof buffer;
    if (!transport.receiveFrame || !transport.receiveFrame(buffer, length)) return false;
    // Over the lobby a frame carries the players' slots only; the host's
    // frames all eight. Anything else is not a frame: taken and dropped.
    const int slots = Lobby() ? Net.slotCount : lockwire::FRAME_SLOTS;
    if (lockwire::ReadFrame(buffer, length, slots, frame)) return true;
  }
}

// The hub's next frame, taken from the line before its step is due: it
// tells that this machine runs behind the hub. And the spell behind the hub
// under way: the step it began at and the steps run since.
struct EarlyFrame {
  bool held = false;
  NetFrame frame;
  std::uint32_t behindFrom = 0, behindSteps = 0;
} early;

bool ReceiveFrame(NetFrame& frame) {
  if (early.held) {
    frame = early.frame;
    early.held = false;
    return true;
  }
  return ReceiveFromTransport(frame);
}

// True when the hub's next frame is already here.
bool FrameWaiting() {
  if (!early.held) early.held = ReceiveFromTransport(early.frame);
  return early.held;
}

void SendPacket(const std::uint8_t packet[PACKET_BYTES]) {
  if (transport.sendToHub) transport.sendToHub(packet, PACKET_BYTES);
}

void SendEventPacket(std::uint8_t event) {
  std::uint8_t packet[PACKET_BYTES];
  lockwire::WriteEventPacket(Net.lock, event, static_cast<std::uint8_t>(Session.ownId & 0xFF), packet);
  SendPacket(packet);
}

void StopHub() {
  if (Lobby()) {
    if (transport.stopLobbyHub) transport.stopLobbyHub();
  } else if (Session.host) {
    HubStep(true);
  }
}

// ---- The shared draws ------------------------------------------------------------

// Every machine makes up the step's draws to the same count, so that the
// generator stands alike everywhere whatever each machine drew for itself.
// The count is made up before the frame is decoded: what the frame and the
// shared stages draw then starts from the same state on every machine,
// and the draws only the own aircraft makes (its weapons, its flight) come
// last in the step.
void MakeUpDraws() {
  const std::uint32_t drawn = Maths.count;
  if (drawn > static_cast<std::uint32_t>(kDrawsPerStep))
    FATAL_MSG(WINMOVE_PATH, "too many random numbers in one step (%u)", static_cast<unsigned>(drawn));
  for (std::uint32_t i = drawn; i < static_cast<std::uint32_t>(kDrawsPerStep); ++i) Maths.RandomNext();
  Maths.count = 0;
}

// Why this machine's game ended, on its log (a player's run, and the runs of
// the tests, tell one end from another by it).
void EndGameFor(const char* why) {
  if (Net.ended) return;
  Net.ended = true;
  std::fprintf(stderr, "the multiplayer game ends at step %u: %s\n", static_cast<unsigned>(Net.stepsSimulated), why);
  EndMultiplayerGame();
}

// ---- Movement ------------------------------------------------------------------

std::uint16_t Angle(std::uint16_t a, std::int32_t d) { return static_cast<std::uint16_t>(a + d); }

// A network move leaves the flight model's attitude with the record's, and
// no rates the model did not fly.
void AttitudeFollows(AirItem& a, std::int32_t turn) {
  a.fmHeading = a.Heading;
  a.fmRoll = a.Roll;
  a.fmPitch = a.Pitch;
  a.turnRate = turn;
  a.aoa = 0;
  a.peakAoa = 0;
}

void MoveBy(AirItem& a, const NetControls& v) {
  a.X += v.x;
  a.Y += v.y;
  a.Z += v.z;
  a.Heading = Angle(a.Heading, v.heading);
  a.Pitch = Angle(a.Pitch, v.pitch);
  a.Roll = Angle(a.Roll, v.roll);
  a.speed = static_cast<std::int16_t>(a.speed + v.speed);
  AttitudeFollows(a, v.heading);
}

void ApplyMovement(AirItem& a, const NetControls& v) {
  World* world = SimulatedWorld();
  const std::uint16_t before = SectorOfItem(a);
  MoveBy(a, v);
  if (world && SectorOfItem(a) != before) {
    RemoveItemFromSector(*world, a, before);
    AddItemToSector(*world, a);
  }
}

// ---- The own packet --------------------------------------------------------------

int SlotOfUid(std::uint16_t uid) {
  const int n = NetPlayerOfUid(uid);
  return n == 0 ? -1 : Net.lock.slotOfNumber[n - 1];
}

void BuildAndSend(lockwire::LagFlag lag) {
  lockwire::EventInputs in;
  in.lag = lag;
  if (Net.killCount > 0) {
    const NetKillEntry& k = Net.kills[Net.killRead];
    in.collisionHead.present = true;
    in.collisionHead.deathType = k.deathType;
    in.collisionHead.killerUid = k.victimUid;
    in.collisionHead.victimUid = k.victimUid;
    in.collisionHead.value = k.value;
    in.collisionHead.data1High = k.data1High;
  }
  if (Net.damageCount > 0) {
    const NetDamageEntry& d = Net.damage[Net.damageRead];
    in.damageHead.present = true;
    in.damageHead.slot = SlotOfUid(d.uid);
    in.damageHead.value1 = d.value1;
    in.damageHead.value2 = d.value2;
  }
  // Positions and differences against the own aircraft as the other
  // machines keep it.
  const AirItem& own = ThePersons.playerWorkCopy;
  if (Net.pendingObject.present) {
    in.followUp.field = own.horizontalSpeed - Net.pendingObject.horizontalSpeed;
    in.followUp.vertical = own.velocityY - Net.pendingObject.velocityY;
    in.followUp.heading = static_cast<std::int16_t>(own.Heading - Net.pendingObject.heading);
    in.followUp.shape = Net.pendingObject.shape;
  }
  for (int k = 0; k < lockwire::COLLISION_OBJECTS; ++k) {
    const NetCollisionObject& o = Net.objects[k];
    in.objects[k].present = o.present;
    in.objects[k].dx = o.x - own.X;
    in.objects[k].dy = o.y - own.Y;
    in.objects[k].dz = o.z - own.Z;
  }

  std::uint8_t packet[PACKET_BYTES];
  const lockwire::BuiltPacket b = lockwire::BuildFramePacket(Net.lock, in, packet);
  const lockwire::EventChoice& c = b.choice;
  if (c.tookCollisionEntry) {
    NetKillEntry k;
    TakeCollisionEntry(k);
  }
  if (c.tookDamageEntry) {
    NetDamageEntry d;
    TakeDamageEntry(d);
  }
  if (c.tookObject >= 0) {
    const NetCollisionObject o = Net.objects[c.tookObject];
    Net.objects[c.tookObject] = NetCollisionObject{};
    if (c.rememberObject) Net.pendingObject = o;
  }
  if (c.forgetPendingObject) Net.pendingObject = NetCollisionObject{};
  SendPacket(packet);
  if (b.verdict == Verdict::EndGame) EndGameFor("no room for the own packet's entry");
}

// ---- The own aircraft's shared state -------------------------------------------------

namespace {

// The own aircraft's part damage, movecode, status byte, destroyed flag,
// shape and smoke as every other machine's copy of it holds them. The own
// flight breaks its own wings by overspeed or load at once, and the damage
// goes out as its damage entry: every copy, the shared state here too, takes
// it when the frame brings it back. At its crash or its collision the own
// flight marks itself destroyed, takes its damage from the wreck's shape,
// ends its smoke (the smoke bit and the trail number of its animation data),
// becomes a wreck and falls as one, and nothing goes out for any of that: the
// other machines' copies keep their status, shape, smoke and movecode, and
// change them only by the kill messages their frames bring (a collision's
// message destroys the copy of an aircraft that is not yet a wreck). A shared
// smoke trail lives while its aircraft's smoke bit stands: on the crashed
// player's machine it ended at the crash, elsewhere it smoked
// on (seen in a run of eight: one machine without the trail and its puffs).
// So from the frames' decoding to the end of the shared stages the record
// shows the shared values (the sighting passes over a badly damaged observer
// and never sees a destroyed one, a wingman follows a leader on his leg
// only); what the frames and the stages change, the own flight takes over
// afterwards, but for the movecode: the frames' changes of it (a kill
// message's) the own flight takes over, while what the stages make of it
// (the sighting's reactions, which the computer's pilots also have to the
// players' copies) stays in the shared copy. Taken over, a reaction flew a
// player in his climb back as a computer pilot, released with no message to
// the others.
// The values of the own aircraft that its own flight and every machine's
// copy of it keep apart.
struct AircraftValues {
  std::uint32_t damage = 0;
  std::uint8_t movecode = 0;
  std::uint8_t status = 0;
  std::uint16_t destroyed = 0;  // ITEM_DESTROYED or 0
  std::int16_t shape = 0;
  std::uint8_t trail = 0;  // the smoke-trail number
  std::uint8_t smoke = 0;  // the smoke bit (AIR_SMOKE_FLAG) or 0
};

struct OwnShared {
  const AirItem* aircraft = nullptr;  // whose values these are
  AircraftValues shared;              // as every other machine's copy has them
  AircraftValues local;               // the own flight's, while the shared ones show
  bool down = false;                  // counted down by the others, as their frames left him
  bool collided = false;              // a frame's collision message named it
  std::uint8_t stagesMovecode = 0;    // as the frames left it, entering the stages
  bool shown = false;
};
OwnShared ownShared;

AirItem* OwnSharedAircraft() {
  AirItem* own = TheFlightModel.aircraft;
  constexpr std::size_t kBytes = std::max(AIR_PART_DAMAGE + 4, AIR_SMOKE_FLAG_BYTE + 1);
  if (!own || own == &ThePersons.playerWorkCopy || !own->AnimData || AnimDataBytes(own->AnimData) < kBytes)
    return nullptr;
  return own;
}

AircraftValues ValuesOf(const AirItem& a) {
  AircraftValues v;
  v.damage = PartDamageWord(a);
  v.movecode = a.movecode;
  v.status = a.statusByte;
  v.destroyed = static_cast<std::uint16_t>(a.uidWord & ITEM_DESTROYED);
  v.shape = a.shape;
  v.trail = a.AnimData[AIR_TRAIL_NUMBER];
  v.smoke = static_cast<std::uint8_t>(a.AnimData[AIR_SMOKE_FLAG_BYTE] & AIR_SMOKE_FLAG);
  return v;
}

void Show(AirItem& a, const AircraftValues& v) {
  WriteDamageWord(a, v.damage);
  a.movecode = v.movecode;
  a.statusByte = v.status;
  a.uidWord = static_cast<std::uint16_t>((a.uidWord & ~ITEM_DESTROYED) | v.destroyed);
  a.shape = v.shape;
  a.AnimData[AIR_TRAIL_NUMBER] = v.trail;
  a.AnimData[AIR_SMOKE_FLAG_BYTE] =
      static_cast<std::uint8_t>((a.AnimData[AIR_SMOKE_FLAG_BYTE] & ~AIR_SMOKE_FLAG) | v.smoke);
}

void ShowSharedState() {
  if (ownShared.shown) return;
  AirItem* own = OwnSharedAircraft();
  if (!own) return;
  // An aircraft not seen before starts as it is.
  if (ownShared.aircraft != own) {
    ownShared.aircraft = own;
    ownShared.shared = ValuesOf(*own);
    ownShared.down = false;
  }
  ownShared.local = ValuesOf(*own);
  Show(*own, ownShared.shared);
  ownShared.stagesMovecode = own->movecode;
  ownShared.shown = true;
}

// The bits of `local` that the shared stages left alone, with theirs where
// they changed them (`before` is what the stages started from).
template <typename Word>
Word TakeOverChanges(Word local, Word before, Word after, Word bits) {
  const Word changed = static_cast<Word>((before ^ after) & bits);
  return static_cast<Word>((local & ~changed) | (after & changed));
}

constexpr std::uint8_t kFallingWreck = 7;         // the movecode of a falling wreck
constexpr std::uint32_t kStructureLost = 0x3FFF;  // parts 0-12 at level 3

bool WreckShape(std::int16_t shape) {
  return shape == SHAPE_EXPLODED_WRECK || shape == SHAPE_BURNT_OUT || shape == SHAPE_WRECK_AIRCRAFT;
}

// Another player's collision message named the own aircraft: its own flight
// becomes a falling wreck, as the collision made of every copy, unless it is
// down already (falling, burnt out or climbing back after its own crash).
// The takeover above misses it when the shared copy was a wreck before the
// message or already had the falling wreck's movecode: the flight was
// locked but flew on by its route, never crashed and never sent its loss.
void CollidedFlight(const AircraftValues& local, AircraftValues& flown) {
  TheFlightModel.mode = FLIGHT_LOCKED;
  const int code = local.movecode & 0x3F;
  if (code == kFallingWreck || code == MC_RESPAWN || local.shape == SHAPE_BURNT_OUT) return;
  flown.movecode = static_cast<std::uint8_t>((local.movecode & 0xC0) | kFallingWreck);
  if (!WreckShape(flown.shape)) flown.shape = static_cast<std::int16_t>(SHAPE_EXPLODED_WRECK);
  flown.destroyed = ITEM_DESTROYED;
  flown.smoke = 0;
  flown.trail = 0;
  // Every structural part lost, as the collision's destruction leaves them.
  flown.damage |= kStructureLost;
  Sound.StopEngineSound();
}

void ShowOwnState() {
  if (!ownShared.shown) return;
  ownShared.shown = false;
  AirItem* own = OwnSharedAircraft();
  if (!own || own != ownShared.aircraft) return;
  const AircraftValues& before = ownShared.shared;
  const AircraftValues after = ValuesOf(*own);
  const AircraftValues& local = ownShared.local;
  AircraftValues flown = local;
  // The damage word changes a part (two bits) at a time.
  for (int bit = 0; bit < 32; bit += 2) {
    const std::uint32_t part = 3u << bit;
    if ((after.damage & part) != (before.damage & part)) flown.damage = (flown.damage & ~part) | (after.damage & part);
  }
  if (ownShared.stagesMovecode != before.movecode) flown.movecode = ownShared.stagesMovecode;
  if (after.shape != before.shape) flown.shape = after.shape;
  flown.status = TakeOverChanges<std::uint8_t>(local.status, before.status, after.status, 0xFF);
  flown.destroyed = TakeOverChanges<std::uint16_t>(local.destroyed, before.destroyed, after.destroyed, ITEM_DESTROYED);
  flown.trail = TakeOverChanges<std::uint8_t>(local.trail, before.trail, after.trail, 0xFF);
  flown.smoke = TakeOverChanges<std::uint8_t>(local.smoke, before.smoke, after.smoke, AIR_SMOKE_FLAG);
  ownShared.shared = after;
  if (ownShared.collided) {
    ownShared.collided = false;
    CollidedFlight(local, flown);
  }
  Show(*own, flown);
}

// The frames are decoded: what they left of the movecode is theirs.
void FramesDone() {
  AirItem* own = OwnSharedAircraft();
  if (ownShared.shown && own == ownShared.aircraft) ownShared.stagesMovecode = own->movecode;
}

// The own losses, revival and return to play as every other machine applies
// them to its copy when the frame brings them (the wreck's shape, the smoke
// ended, the damage repaired, the status cleared, the respawn movecode and
// route following). The own flight did its own part when it sent them: only
// the shared values change.
void OwnKillShared(int type) {
  AirItem* own = OwnSharedAircraft();
  if (!own || !ownShared.shown || own != ownShared.aircraft) return;
  OwnKillOnSharedCopy(*own, type, ownShared.down);
  ownShared.shared = ValuesOf(*own);
  ownShared.stagesMovecode = own->movecode;
}

}  // namespace

// ---- A decoded frame -----------------------------------------------------------------

std::uint32_t AircraftMask() {
  std::uint32_t mask = 0;
  for (int n = 1; n <= NET_PLAYERS; ++n)
    if (NetAircraftOf(n)) mask |= 1u << (n - 1);
  return mask;
}

bool IsHitMessage(int type) { return type == 1 || type == 50; }

// A slot's damage entry (event 128): the aircraft of the player in slot
// `damageSlot` (-1 none) takes it.
void ApplyFrameDamage(const NetControls& v, int damageSlot) {
  const int target = damageSlot >= 0 ? NumberOfSlot(damageSlot) : 0;
  AirItem* victim = target ? NetAircraftOf(target) : nullptr;
  const int level = v.data[1], part = v.data[2];
  World* world = SimulatedWorld();
  // A level or part no aircraft has is a peer's invention: ignored.
  if (victim && world && level >= 1 && level <= 3 && part <= 20 && part % 2 == 0)
    NetworkPartDamage(Transients, *victim, *world, level, part);
}

void ApplyOutcome(int n, const lockwire::SlotOutcome& o) {
  AirItem* a = NetAircraftOf(n);
  if (!a) return;
  NetCollisionRecord& r = Net.records[n - 1];
  switch (o.kind) {
    case SlotKind::Own: {
      MoveBy(ThePersons.playerWorkCopy, o.values);
      // The own hits every machine applies with this frame, this one too.
      const std::uint8_t event = o.values.event;
      // So is the own damage entry (a wing the own flight broke): every
      // other machine damages its copy with this frame, and this one its
      // shared state, or the shared stages would see a whole aircraft here
      // and a broken one there (the gunners let go of it on one machine
      // alone).
      if (lockwire::EventClass(event) == 2)
        ApplyFrameDamage(o.values, o.values.data[0] < lockwire::FRAME_SLOTS ? o.values.data[0] : -1);
      else if (event >= EVENT_KILL && IsHitMessage(event - EVENT_KILL))
        ApplyKillMessage(n, event - EVENT_KILL, o.values.data);
      else if (event >= EVENT_KILL)
        OwnKillShared(event - EVENT_KILL);
      return;
    }
    case SlotKind::Move:
      ApplyMovement(*a, o.values);
      return;
    case SlotKind::CollisionStart:
      ApplyMovement(*a, o.values);
      r.savedHorizontalSpeed = a->horizontalSpeed;
      r.savedVelocityY = a->velocityY;
      r.savedHeading = a->Heading;
      r.pending = true;
      r.x = a->X + o.offset[0];
      r.y = a->Y + o.offset[1];
      r.z = a->Z + o.offset[2];
      return;
    case SlotKind::CollisionFollowUp: {
      ApplyMovement(*a, o.values);
      if (!r.pending) return;
      r.horizontalSpeed = static_cast<std::int16_t>(r.savedHorizontalSpeed - o.offset[0]);
      r.velocityY = static_cast<std::int16_t>(r.savedVelocityY - o.offset[1]);
      r.heading = static_cast<std::uint16_t>(r.savedHeading - o.offset[2]);
      r.life = kFollowUpLife;
      r.shape = static_cast<std::uint16_t>(o.shape);
      r.pending = false;
      World* world = SimulatedWorld();
      if (world && r.shape == lockwire::FOLLOWUP_SHAPE) {
        RemoteBullet b;
        b.x = r.x;
        b.y = r.y;
        b.z = r.z;
        b.heading = r.heading;
        b.horizontalSpeed = r.horizontalSpeed;
        b.verticalSpeed = r.velocityY;
        b.life = r.life;
        LaunchRemoteBullet(Transients, *a, b, *world);
      }
      return;
    }
    case SlotKind::Damage:
      ApplyMovement(*a, o.values);
      ApplyFrameDamage(o.values, o.damageSlot);
      return;
    case SlotKind::Kill:
      ApplyMovement(*a, o.values);
      ApplyKillMessage(n, o.killType, o.values.data);
      return;
    case SlotKind::Removed:
      QueueMessage(ThePersons.messages, static_cast<std::uint8_t>(n + 10), kMessagePlayerLeft, nullptr);
      NetPlayerLeft(n);
      return;
    default:
      return;
  }
}

// The outcome of a slot as every machine sees it: its own player's answer
// and the others' view of it alike.
void DigestOutcome(WorldHasher& h, int n, const lockwire::SlotOutcome& o) {
  using lockwire::SlotKind;
  h.U8(static_cast<std::uint8_t>(n));
  switch (o.kind) {
    case SlotKind::Skipped:
    case SlotKind::Nothing:
      h.U8(0);
      return;
    case SlotKind::OwnMiss:
    case SlotKind::Miss:
      h.U8(1);
      return;
    case SlotKind::Removed:
      h.U8(2);
      return;
    default:
      break;
  }
  const NetControls& v = o.values;
  h.U8(3);
  for (std::int32_t x : {v.x, v.y, v.z, v.heading, v.pitch, v.roll, v.speed}) h.I32(x);
  h.U8(v.event);
  for (std::uint8_t b : v.data) h.U8(b);
}

void DecodeDueFrames() {
  WorldHasher digest;
  struct Keep {
    WorldHasher& digest;
    ~Keep() { Net.stepFrames = digest.Value(); }
  } keep{digest};
  const Deadline held(kHeldFramesMs);
  while (Net.lock.got >= Net.lock.needed && Net.lock.got > 0) {
    if (held.Passed())
      FATAL_MSG(WINMOVE_PATH, "timeout in processloop got=%d needed=%d", static_cast<int>(Net.lock.got),
                static_cast<int>(Net.lock.needed));
    lockwire::DecodedFrame d;
    if (!lockwire::DecodeHeldFrame(Net.lock, AircraftMask(), d)) break;
    for (int n = 1; n <= NET_PLAYERS; ++n) {
      DigestOutcome(digest, n, d.byNumber[n - 1]);
      ApplyOutcome(n, d.byNumber[n - 1]);
    }
    if (d.verdict == Verdict::EndGame) {
      EndGameFor("the own packets went unanswered too long");
      return;
    }
  }
}

int ActivePlayers() {
  int n = 0;
  for (std::uint32_t m = Net.lock.activeMask; m; m &= m - 1) ++n;
  return n;
}

// ---- The handshake ------------------------------------------------------------------

void StartLockStepOfMission() {
  lockwire::LockStep& s = Net.lock;
  lockwire::StartLockStep(s);
  BuildSlotTable();
  Net.wreckOnRevive = 2;
  Net.restartFrameTimeout = true;
  Maths.count = 0;
  s.activeMask = 0;
  for (int n = 1; n <= NET_PLAYERS; ++n)
    if (Net.allocation.aircraftUid[n - 1] != 0 && s.slotOfNumber[n - 1] >= 0) s.activeMask |= 1u << (n - 1);
  MissionEndState = 0;
  Net.downMask = 0;
  for (NetCollisionObject& o : Net.objects) o = NetCollisionObject{};
  Net.pendingObject = NetCollisionObject{};
  for (NetCollisionRecord& r : Net.records) r = NetCollisionRecord{};
  Net.stepsSimulated = 0;
  Net.stepInPeriod = 0;
  Net.ended = false;
  ResetSharedPhysicsModel();
  NetResetSharedScratch();
  if (Session.host && !Lobby()) {
    lockhub::Seat seats[NET_PLAYERS];
    int count = 0;
    for (int k = 0; k < Net.slotCount; ++k) {
      const int n = NumberOfSlot(k);
      if (n == 0 || (s.activeMask & (1u << (n - 1))) == 0) continue;
      seats[count++] = lockhub::Seat{Net.slotId[k], n};
    }
    Net.hubRunning = Net.hub.Start(seats, count, lockwire::FRAME_SLOTS, std::max<int>(1, Session.linkClass));
  }
  SendEventPacket(EVENT_PHASE1);
  early.behindSteps = 0;
  NetFrame stale;
  while (ReceiveFrame(stale)) {
  }
  while (ClockTryStep(Clock)) {
  }
  ClockFrameStep(Clock);
  ClockFrameStep(Clock);
}

// Waits for the next frame (the host merges meanwhile); false on time-out.
bool AwaitFrame(NetFrame& frame, const Deadline& deadline) {
  for (;;) {
    if (Session.host && !Lobby()) HubStep(false);
    if (ReceiveFrame(frame)) return true;
    if (deadline.Passed()) return false;
    WaitStep();
  }
}

void Handshake() {
  lockwire::LockStep& s = Net.lock;
  if (!s.phase1Done) {
    const Deadline deadline(Lobby() ? kPhase1LobbyMs : kPhase1Ms);
    while (!s.phase1Done) {
      SendEventPacket(EVENT_PHASE1);
      NetFrame frame;
      if (!AwaitFrame(frame, deadline)) {
        EndGameFor("no frame in the handshake's first phase");
        return;
      }
      lockwire::Phase1Step(s, frame);
    }
  }
  if (!s.phase2Done) {
    const Deadline deadline(kPhase2Ms);
    std::uint8_t lastFrame = 0;
    while (!s.phase2Done) {
      // Each phase-2 packet carries the lag its sender would take now; the
      // host's, in the frame that ends the phase, is everybody's: each
      // machine's own count of attempts may differ, and with it the step
      // each frame would be applied before.
      std::uint8_t packet[PACKET_BYTES];
      lockwire::WriteEventPacket(s, EVENT_PHASE2, 0, packet);
      const std::uint32_t attempts =
          std::max<std::uint32_t>(lockwire::NEEDED_MIN, static_cast<std::uint8_t>(s.sequence - s.syncOffset));
      packet[lockwire::PACKET_EVENT + 1] = static_cast<std::uint8_t>(std::min(attempts + 10, lockwire::NEEDED_MAX));
      SendPacket(packet);
      NetFrame frame;
      if (!AwaitFrame(frame, deadline)) {
        EndGameFor("no frame in the handshake's second phase");
        return;
      }
      lastFrame = frame.number;
      if (!lockwire::Phase2Step(s, frame, static_cast<std::uint32_t>(std::max(0, Session.inputDelay)))) continue;
      const int hostSlot = s.slotOfNumber[0];
      if (hostSlot >= 0 && hostSlot < lockwire::FRAME_SLOTS) {
        const std::uint8_t* slot = frame.slots[hostSlot];
        const std::uint8_t needed = slot[lockwire::SLOT_EVENT + 1];
        if (slot[lockwire::SLOT_EVENT] == EVENT_PHASE2 && needed >= lockwire::NEEDED_MIN &&
            needed <= lockwire::NEEDED_MAX)
          s.needed = needed;
      }
    }
    // How far ahead of the frames this machine numbers its packets (the
    // primer included): the runs' logs compare the machines by it.
    std::fprintf(stderr, "the lock step starts after frame %u: the own packets lead it by %u, %u frames held\n",
                 static_cast<unsigned>(lastFrame),
                 static_cast<unsigned>(static_cast<std::uint8_t>(s.sequence - lastFrame)),
                 static_cast<unsigned>(s.needed));
    while (ClockTryStep(Clock)) {
    }
    ClockFrameStep(Clock);
    ClockFrameStep(Clock);
    // The game's time starts again at 0 once the start is over (the
    // in-flight screen's start), and the limit counts from there.
    Net.timeLimitEnd = static_cast<std::uint32_t>(std::max(0, Session.timeLimitHundredths));
    Net.restartFrameTimeout = true;
  }
}

// A mission-start list to every player, retried until the send goes; the
// time-out is fatal.
template <typename Fail>
void SendListToAll(const std::uint8_t* bytes, std::size_t length, std::uint32_t ms, Fail fail) {
  const Deadline deadline(ms);
  while (!SendToAll(bytes, length)) {
    if (deadline.Passed()) fail();
    WaitStep();
  }
}

// The host's messages until `take` accepts one; what it does not take is
// skipped. The time-out is fatal.
template <typename Take, typename Fail>
void ReceiveListFromHost(Take take, Fail fail) {
  const Deadline deadline(kListWaitMs);
  for (;;) {
    std::uint8_t bytes[kBufferBytes];
    std::size_t length = 0;
    if (ReceiveFrom(HostId(), bytes, length) && take(bytes, length)) return;
    if (deadline.Passed()) fail();
    WaitStep();
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void SetNetTransport(const NetTransport& t) {
  transport = t;
  early = EarlyFrame{};  // a frame of the line before belongs to nobody now
}
const NetTransport& CurrentNetTransport() { return transport; }
void SetNetEndHook(void (*hook)()) { endHook = hook; }

bool NetRunning() { return Session.multiplayer != 0; }

int NetPlayerOfUid(std::uint16_t uid) {
  if (uid == 0) return 0;
  for (int n = 1; n <= NET_PLAYERS; ++n)
    if (Net.allocation.aircraftUid[n - 1] == (uid & 0x0FFF)) return n;
  return 0;
}

AirItem* NetAircraftOf(int number) {
  if (number < 1 || number > NET_PLAYERS) return nullptr;
  return AircraftOfUid(static_cast<std::uint16_t>(Net.allocation.aircraftUid[number - 1]));
}

int NetOwnNumber() { return Session.ownNumber; }

// ---- Mission start ----------------------------------------------------------------

void ExchangeRndList() {
  if (!NetRunning()) return;
  if (!Linked()) {
    Net.lock.needInit = true;
    Net.lock.phase1Done = Net.lock.phase2Done = false;
    Maths.count = 0;
    return;
  }
  if (Session.host) StopHub();
  lockwire::LockStep& s = Net.lock;
  s.needInit = true;
  s.phase1Done = s.phase2Done = false;
  Maths.count = 0;
  Net.leaveSent = false;
  if (Session.host) {
    Net.hubRunning = false;
    const RandomTable t = Maths.GetRandomTable();
    lockwire::RandomList list;
    std::copy(t.value, t.value + RANDOM_TABLE_SIZE, list.values);
    list.j = t.j;
    list.k = t.k;
    std::uint8_t bytes[lockwire::RANDOM_LIST_BYTES];
    lockwire::WriteRandomList(list, bytes);
    SendListToAll(bytes, sizeof bytes, kRandomListSendMs, [] { FATAL_MSG(WINMOVE_PATH, "RndList Send Failed"); });
  } else {
    // A list that does not fit the generator is skipped, not loaded.
    ReceiveListFromHost(
        [](const std::uint8_t* bytes, std::size_t length) {
          lockwire::RandomList list;
          if (!lockwire::ReadRandomList(bytes, length, list)) return false;
          RandomTable t{};
          t.j = list.j;
          t.k = list.k;
          std::copy(list.values, list.values + RANDOM_TABLE_SIZE, t.value);
          Maths.SetRandomTable(t);
          return true;
        },
        [] { WINMOVE_FATAL_AT(2173); });
  }
  Maths.count = 0;
  if (!Lobby()) SendSync();
}

namespace {

// Player n flies the aircraft of roster place n - 1, as the loader made it:
// the roster's flights are a stride apart, so the places past the first
// flight's stride are the next flights' (after the leader's own flight, its
// `nextFlight` chain), each flight's aircraft its `next` chain.
const AirItem* AircraftOfPlace(const AirItem& leader, int place) {
  const int stride = std::max<int>(1, MissionRec.I16(MR_FLIGHTSTRIDE));
  const AirItem* flight = &leader;
  for (int f = place / stride; f > 0 && flight; --f) flight = flight->nextFlight;
  const MobileItem* a = flight;
  for (int k = place % stride; k > 0 && a; --k) a = a->next && a->next->ClassCode() == ICC_AIR ? a->next : nullptr;
  return static_cast<const AirItem*>(a);
}

}  // namespace

void SendAllocationList() {
  if (!NetRunning()) return;
  lockwire::AllocationList& list = Net.allocation;
  list = lockwire::AllocationList{};
  AirItem* own = TheFlightModel.aircraft;
  const int players = std::clamp<int>(Session.playersInGame, 0, NET_PLAYERS);
  if (Session.host) {
    if (!own || own->slot != 0) WINMOVE_FATAL_AT(2225);
    for (int n = 1; n <= players; ++n) {
      const AirItem* a = AircraftOfPlace(*own, n - 1);
      if (!a) break;
      list.aircraftUid[n - 1] = a->UID();
      list.playerId[n - 1] = static_cast<std::int32_t>(IdOf(n));
    }
    std::uint8_t bytes[lockwire::ALLOCATION_LIST_BYTES];
    lockwire::WriteAllocationList(list, bytes);
    if (Linked())
      SendListToAll(bytes, sizeof bytes, kListWaitMs,
                    [] { FATAL_MSG(WINMOVE_PATH, "Timeout sending allocation packet"); });
  } else if (Linked()) {
    // A list that names no aircraft of this world is skipped like one that
    // cannot be read.
    ReceiveListFromHost(
        [&list](const std::uint8_t* bytes, std::size_t length) {
          lockwire::AllocationList got;
          if (!lockwire::ReadAllocationList(bytes, length, got)) return false;
          for (int n = 1; n <= NET_PLAYERS; ++n)
            if (got.aircraftUid[n - 1] != 0 && !AircraftOfUid(static_cast<std::uint16_t>(got.aircraftUid[n - 1])))
              return false;
          list = got;
          return true;
        },
        [] { FATAL_MSG(WINMOVE_PATH, "Timeout receiving allocation packet"); });
    // The host's list and this machine's load must give this player the
    // same aircraft.
    const int ownNumber = std::clamp(Session.ownNumber, 1, NET_PLAYERS);
    AirItem* mine = AircraftOfUid(static_cast<std::uint16_t>(list.aircraftUid[ownNumber - 1]));
    if (!mine || !own || mine->UID() != own->UID())
      FATAL_MSG(WINMOVE_PATH, "Could not get UNIQUEID from Allocation List");
    SetFlightMode(TheFlightModel, mine, true);
    ResetView(GameView, mine);
    MakeAircraftAnimData(*mine);
    ThePersons.playerAircraft = mine;
    own = mine;
  }
  // The copy every other machine moves, starting where the own aircraft is.
  if (own) {
    ThePersons.playerWorkCopy = *own;
    ThePersons.playerWorkCopy.AnimData = nullptr;
    ThePersons.playerWork = &ThePersons.playerWorkCopy;
  }
  for (int n = 1; n <= NET_PLAYERS; ++n) {
    const AirItem* a = NetAircraftOf(n);
    Net.playerShape[n - 1] = a ? a->shape : 0;
  }
  if (!Lobby()) DrainMessages();
  if (Lobby()) {
    NetFrame stale;
    while (ReceiveFrame(stale)) {
    }
  }
  Maths.count = 0;
  lockwire::StartLockStep(Net.lock);
  Net.lock.needInit = true;
  Net.killRead = Net.killCount = 0;
  Net.damageRead = Net.damageCount = 0;
  if (!Lobby()) SendSync();
}

bool SendSync() {
  if (!NetRunning() || Lobby() || !Linked()) return false;
  if (!transport.sendSync || !transport.sendSync()) FATAL_MSG(WINMOVE_PATH, "Error sending PID_SYNC message");
  const int own = std::clamp(Session.ownNumber, 1, NET_PLAYERS);
  if (transport.progress) transport.progress(static_cast<std::uint32_t>(own));
  const int players = std::clamp<int>(Session.playersInGame, 0, NET_PLAYERS);
  std::uint32_t others = 0;
  for (int n = 1; n <= players; ++n)
    if (n != own) others |= 1u << (n - 1);
  const Deadline deadline(kSyncWaitMs);
  std::uint32_t shown = Session.syncMask;
  for (;;) {
    std::uint8_t bytes[kBufferBytes];
    std::size_t length = 0;
    // Only the players' own messages: the hub's frames wait for the flight.
    for (int n = 1; n <= players; ++n) {
      if (n == own || (Session.syncMask & (1u << (n - 1))) != 0) continue;
      length = sizeof bytes;
      if (transport.receiveFromPlayer && transport.receiveFromPlayer(IdOf(n), bytes, length) && length >= 4 &&
          SessionMessageId(bytes, static_cast<std::uint32_t>(length)) == PID_SYNC)
        TakeSync(Session, IdOf(n));
    }
    const std::uint32_t fresh = Session.syncMask & ~shown;
    for (int n = 1; n <= players; ++n)
      if ((fresh & (1u << (n - 1))) && transport.progress) transport.progress(static_cast<std::uint32_t>(n));
    shown = Session.syncMask;
    if ((Session.syncMask & others) == others) {
      Session.syncMask = 0;
      return true;
    }
    if (deadline.Passed()) {
      Session.syncMask = 0;
      return false;
    }
    WaitStep();
  }
}

// ---- Queues ----------------------------------------------------------------------

void AddCollisionObject(TransientItem& t) {
  if (!NetRunning()) return;
  for (NetCollisionObject& o : Net.objects) {
    if (o.present) continue;
    o.present = true;
    o.x = t.X;
    o.y = t.Y;
    o.z = t.Z;
    o.horizontalSpeed = t.horizontalSpeed;
    o.velocityY = t.velocityY;
    o.heading = t.Heading;
    o.shape = t.shape;
    // Its five damage bits: the copies the others launch do the damage.
    t.SetDamageLevel(0);
    return;
  }
}

bool TakeCollisionObject(NetCollisionObject& out) {
  for (NetCollisionObject& o : Net.objects) {
    if (!o.present) continue;
    out = o;
    o = NetCollisionObject{};
    return true;
  }
  return false;
}

void AddCollisionEntry(const NetKillEntry& entry) {
  if (Net.killCount >= NET_TABLE) FATAL_MSG(WINMOVE_PATH, "Collision Table Full");
  char line[64];
  std::snprintf(line, sizeof line, "killsent %u type=%d uid=%u", static_cast<unsigned>(Net.stepsSimulated),
                entry.deathType, static_cast<unsigned>(entry.victimUid));
  NetKillLogLine(line);
  Net.kills[(Net.killRead + Net.killCount) % NET_TABLE] = entry;
  ++Net.killCount;
}

bool TakeCollisionEntry(NetKillEntry& out) {
  if (Net.killCount == 0) return false;
  out = Net.kills[Net.killRead];
  Net.killRead = (Net.killRead + 1) % NET_TABLE;
  --Net.killCount;
  return true;
}

void AddDamageEntry(AirItem* aircraft, int value1, int value2) {
  if (!NetRunning() || !aircraft || Net.applyingNetHit) return;
  if (Net.damageCount >= NET_TABLE) FATAL_MSG(WINMOVE_PATH, "Damage table full");
  NetDamageEntry& d = Net.damage[(Net.damageRead + Net.damageCount) % NET_TABLE];
  d.uid = aircraft->UID();
  d.value1 = static_cast<std::uint8_t>(value1);
  d.value2 = static_cast<std::uint8_t>(value2);
  ++Net.damageCount;
}

bool TakeDamageEntry(NetDamageEntry& out) {
  if (Net.damageCount == 0) return false;
  out = Net.damage[Net.damageRead];
  Net.damageRead = (Net.damageRead + 1) % NET_TABLE;
  --Net.damageCount;
  return true;
}

void QueueNetHit(NetHitKind kind, Item& target, int member) {
  if (!NetRunning() || Net.applyingNetHit) return;
  const std::uint8_t value = member < 0 || member > 254 ? 255 : static_cast<std::uint8_t>(member);
  // A repeat of the newest entry not yet sent adds to its count.
  if (Net.killCount > 0) {
    NetKillEntry& last = Net.kills[(Net.killRead + Net.killCount - 1) % NET_TABLE];
    const int lastKind = (last.data1High >> 4) & 3, lastCount = (last.data1High >> 6) & 3;
    if (last.deathType == 50 && last.victimUid == target.UID() && last.value == value && lastKind == kind &&
        lastCount < 3) {
      last.data1High = static_cast<std::uint8_t>((kind << 4) | ((lastCount + 1) << 6));
      return;
    }
  }
  NetKillEntry e;
  e.deathType = 50;
  e.victimUid = target.UID();
  e.data1High = static_cast<std::uint8_t>(kind << 4);
  e.value = value;
  AddCollisionEntry(e);
}

// The collision table's and damage table's old entry points.
void AddDamageEntry(CommsSession&, AirItem& a, int level, int part) { AddDamageEntry(&a, level, part); }
void AddCollisionObject(CommsSession&, TransientItem& t) { AddCollisionObject(t); }

// ---- Movement accumulation -----------------------------------------------------

namespace {

std::int32_t Wrapped(std::int32_t total, bool add) {
  if (add && total > 32767) return total - 65536;
  if (!add && total < -32767) return total + 65536;
  return total;
}

}  // namespace

void AccumulateMovement(AirItem& a, bool add) {
  if (!NetRunning()) return;
  NetControls& acc = Net.lock.accumulator;
  const std::int32_t k = add ? 1 : -1;
  acc.x += k * a.X;
  acc.y += k * a.Y;
  acc.z += k * a.Z;
  acc.heading = Wrapped(acc.heading + k * static_cast<std::int32_t>(a.Heading), add);
  acc.pitch = Wrapped(acc.pitch + k * static_cast<std::int32_t>(a.Pitch), add);
  acc.roll = Wrapped(acc.roll + k * static_cast<std::int32_t>(a.Roll), add);
  acc.speed = Wrapped(acc.speed + k * static_cast<std::int32_t>(a.speed), add);
}

void AccumulateMovement(CommsSession&, AirItem& a, bool add) { AccumulateMovement(a, add); }

void AddToStateSums(const MobileItem& item) {
  if (item.ClassCode() == ICC_AIR) AccumulateMovement(const_cast<AirItem&>(static_cast<const AirItem&>(item)), true);
}
void SubtractFromStateSums(const MobileItem& item) {
  if (item.ClassCode() == ICC_AIR) AccumulateMovement(const_cast<AirItem&>(static_cast<const AirItem&>(item)), false);
}

void NetMoveAircraft(MobileItem& item, World&) {
  if (item.ClassCode() != ICC_AIR) return;
  AirItem& a = static_cast<AirItem&>(item);
  VelocityFromHeading(a);
  MoveByVelocity(a);
}

void MoveNetworkAircraft(MobileItem& item, World& world) { NetMoveAircraft(item, world); }

// ---- The shared stages ----------------------------------------------------------

namespace {

bool sharedStages = false;
// The steering scratch (MoveTarget) and the looks' and sounds' generator
// (SimEffects) as the last shared stages left them. Between them each machine
// uses both for itself: its own flight draws its strain creaks and its crash
// sound, its bar turns bearings to the messages' places; the shared stages
// read and draw on from what they left, so they start from these copies on
// every machine.
MoveTargetRecord sharedMoveTarget{};
LocalRandom sharedEffects{};

// Everything of a player's aircraft that its own machine's flight model
// writes: in the shared stages the record shows the work copy's values, as
// every other machine's copy of it (moved by the frames alone) holds them.
// A formation led by a player copies its controls and wing angles, a pilot
// reads its speed and attitude; none of it may be this machine's own flying.
void SwapKinematics(AirItem& a, AirItem& b) {
  using std::swap;
  swap(a.X, b.X);
  swap(a.Y, b.Y);
  swap(a.Z, b.Z);
  swap(a.Heading, b.Heading);
  swap(a.Pitch, b.Pitch);
  swap(a.Roll, b.Roll);
  swap(a.velocityX, b.velocityX);
  swap(a.velocityY, b.velocityY);
  swap(a.velocityZ, b.velocityZ);
  swap(a.horizontalSpeed, b.horizontalSpeed);
  swap(a.speed, b.speed);
  swap(a.fmHeading, b.fmHeading);
  swap(a.fmRoll, b.fmRoll);
  swap(a.fmPitch, b.fmPitch);
  swap(a.turnRate, b.turnRate);
  swap(a.aoa, b.aoa);
  swap(a.peakAoa, b.peakAoa);
  swap(a.buffetTimer, b.buffetTimer);
  swap(a.jolt, b.jolt);
  swap(a.fuelReserve, b.fuelReserve);
  swap(a.fuel, b.fuel);
  swap(a.cgArm, b.cgArm);
  swap(a.engineSpeed, b.engineSpeed);
  swap(a.throttle, b.throttle);
  swap(a.extraLoad, b.extraLoad);
  swap(a.weight, b.weight);
  swap(a.rightWingAngle, b.rightWingAngle);
  swap(a.leftWingAngle, b.leftWingAngle);
  swap(a.slipAngle, b.slipAngle);
  swap(a.pitchRateAverage, b.pitchRateAverage);
  swap(a.yawRateAverage, b.yawRateAverage);
  swap(a.rollRateAverage, b.rollRateAverage);
  swap(a.bankAngle, b.bankAngle);
  swap(a.depth, b.depth);
  swap(a.loadFactor, b.loadFactor);
  swap(a.trimThrottle, b.trimThrottle);
  swap(a.trimHold, b.trimHold);
  swap(a.contact, b.contact);
  swap(a.speedIndicator, b.speedIndicator);
  swap(a.lastVelocityX, b.lastVelocityX);
  swap(a.lastVelocityY, b.lastVelocityY);
  swap(a.lastVelocityZ, b.lastVelocityZ);
  swap(a.sinkRate, b.sinkRate);
  swap(a.speedCm, b.speedCm);
  swap(a.pitchRate, b.pitchRate);
  swap(a.yawRate, b.yawRate);
  swap(a.rollRate, b.rollRate);
  swap(a.speedMm, b.speedMm);
  swap(a.aileron, b.aileron);
  swap(a.elevator, b.elevator);
  swap(a.rudder, b.rudder);
  swap(a.elevatorRaw, b.elevatorRaw);
}

void SwapOwn() {
  AirItem* own = TheFlightModel.aircraft;
  if (!own || own == &ThePersons.playerWorkCopy) return;
  World* world = SimulatedWorld();
  const std::uint16_t before = SectorOfItem(*own);
  SwapKinematics(*own, ThePersons.playerWorkCopy);
  if (world && SectorOfItem(*own) != before) {
    RemoveItemFromSector(*world, *own, before);
    AddItemToSector(*world, *own);
  }
}

// Takes the item out of its sector's list; false when it is not in it.
bool TakeFromSector(World& world, Item& item) {
  for (Item** p = &world.sectors[SectorOfItem(item) % SECTOR_COUNT]; *p != nullptr; p = &(*p)->NextInSector) {
    if (*p != &item) continue;
    *p = item.NextInSector;
    item.NextInSector = nullptr;
    return true;
  }
  return false;
}

// The players' aircraft first in their sectors' lists, player 1 ahead of 2
// and so on. A sector keeps its items in the order they came in, and the
// shared stages meet them in that order; the own aircraft comes and goes
// from its sector by its own flight and by the swaps with its work copy, a
// player's copy elsewhere by the frames, so the lists of one world stood in
// other orders on each machine.
void PlayersAheadInTheirSectors() {
  World* world = SimulatedWorld();
  if (!world) return;
  for (int n = NET_PLAYERS; n >= 1; --n) {
    AirItem* a = NetAircraftOf(n);
    if (a && TakeFromSector(*world, *a)) AddItemToSector(*world, *a);
  }
}

// The own flight's mode, movecode and mission-end state, on the session log
// each time one of them changes: what a run's log tells of a pilot who
// stopped answering his keys.
std::uint32_t lastOwnFlight = 0xFFFFFFFF;  // as last logged; a new lock step logs afresh
void LogOwnFlight() {
  std::uint32_t& last = lastOwnFlight;
  const AirItem* own = TheFlightModel.aircraft;
  const std::uint32_t now = (static_cast<std::uint32_t>(TheFlightModel.mode & 0xFF) << 16) |
                            (static_cast<std::uint32_t>(own ? own->movecode & 0x3F : 0xFF) << 8) |
                            static_cast<std::uint8_t>(MissionEndState);
  if (now == last) return;
  last = now;
  char line[80];
  std::snprintf(line, sizeof line, "own %u mode=%d movecode=%d end=%d", static_cast<unsigned>(Net.stepsSimulated),
                static_cast<int>(TheFlightModel.mode), own ? own->movecode & 0x3F : -1,
                static_cast<int>(MissionEndState));
  NetKillLogLine(line);
}

void RestoreSharedScratch() {
  MoveTarget = sharedMoveTarget;
  SimEffects = sharedEffects;
}

}  // namespace

void NetSharedStagesBegin() {
  if (!NetRunning() || sharedStages) return;
  SwapOwn();
  PlayersAheadInTheirSectors();
  // Afresh after the frames too: the own machine launches no copy of its own
  // bullets, so what the frames drew is not alike everywhere.
  RestoreSharedScratch();
  ShowSharedState();
  FramesDone();
  sharedStages = true;
}

void NetSharedStagesEnd() {
  if (!sharedStages) return;
  SwapOwn();
  ShowOwnState();
  sharedMoveTarget = MoveTarget;
  sharedEffects = SimEffects;
  sharedStages = false;
}

void NetResetSharedScratch() {
  sharedMoveTarget = MoveTargetRecord{};
  sharedEffects = LocalRandom{};
  ownShared = OwnShared{};
  lastOwnFlight = 0xFFFFFFFF;
}

bool NetSharedStagesActive() { return sharedStages; }

void NetOwnSharedDown() {
  if (ownShared.shown) ownShared.down = true;
}

void NetOwnSharedCollided() {
  if (ownShared.shown) ownShared.collided = true;
}

void NetStartMissionTime(std::uint32_t missionTime) { Net.missionTimeStart = missionTime; }

// ---- The exchange --------------------------------------------------------------

void EndMultiplayerGame() {
  Net.lock.phase1Done = Net.lock.phase2Done = true;
  Net.lock.needInit = false;
  if (endHook) endHook();
  MissionEndState = 16;
}

void HubStep(bool restart) {
  if (restart) {
    Net.hub.Restart();
    return;
  }
  if (!Net.hubRunning || !Net.hub.Started()) return;
  std::uint8_t buffer[kBufferBytes];
  for (int k = 0; k < Net.slotCount; ++k) {
    const std::uint32_t id = Net.slotId[k];
    for (int i = 0; i < 64; ++i) {
      std::size_t length = sizeof buffer;
      if (!transport.hubReceive || !transport.hubReceive(id, buffer, length)) break;
      Net.hub.Take(id, buffer, length);
    }
  }
  const std::vector<std::uint8_t> frame = Net.hub.Due(static_cast<std::uint32_t>(NowMs() / 10));
  if (!frame.empty() && transport.hubSend) transport.hubSend(frame.data(), frame.size());
}

void SendLeave() {
  if (!NetRunning()) return;
  if (Lobby() || !Session.host) {
    SendEventPacket(EVENT_LEAVE);
    return;
  }
  const std::vector<std::uint8_t> frame = Net.hub.LeaveFrame(Net.lock.sequence);
  if (transport.hubSend) transport.hubSend(frame.data(), frame.size());
}

void LockStepPoll() {
  lockwire::LockStep& s = Net.lock;
  if (s.needInit) StartLockStepOfMission();
  if (!s.phase1Done || !s.phase2Done) {
    Handshake();
    Session.framePending = 0;
    return;
  }
  if (MissionEndState == 16 && Net.leaveSent) return;

  const std::uint8_t period = static_cast<std::uint8_t>(std::max<int>(1, Session.linkClass));
  if (!Session.host && Clock.gameTime >= Net.timeLimitEnd && Session.timeLimitHundredths > 0 && !Net.leaveSent) {
    MissionEndState = 16;
    SendLeave();
    Net.leaveSent = true;
  }
  std::uint8_t& stepInPeriod = Net.stepInPeriod;
  if (stepInPeriod < period) ++stepInPeriod;
  if (Session.host && !Lobby()) HubStep(false);
  if (Net.restartFrameTimeout) {
    Net.restartFrameTimeout = false;
    Net.frameDeadlineMs = NowMs() + static_cast<std::uint64_t>(3 * period + 500) * 10;
  }
  lockwire::LagFlag lag = lockwire::LagFlag::None;
  if (stepInPeriod == period) {
    NetFrame frame;
    if (!ReceiveFrame(frame)) {
      if (NowMs() >= Net.frameDeadlineMs) {
        EndGameFor("no frame from the hub in time");
        return;
      }
      Session.framePending = 1;
      return;
    }
    const lockwire::Arrival arrival = lockwire::ReceiveFrame(s, frame);
    lag = arrival.lag;
    Net.restartFrameTimeout = true;
    if (arrival.verdict == Verdict::EndGame) {
      EndGameFor("the frames held are full");
      return;
    }
  }
  Session.framePending = 0;
  MakeUpDraws();
  // What the frames set off (the others' bullets, the explosions of their
  // losses) looks alike on every machine that launches it.
  RestoreSharedScratch();
  // The frames' hits and revivals of the own aircraft land in its shared
  // state, as in every other machine's copy.
  ShowSharedState();
  {
    // Every machine applies the frames alike: what they launch is shared
    // (but for the copies of the others' shots, see LaunchRemoteBullet).
    const SharedLaunches shared;
    DecodeDueFrames();
  }
  if (ActivePlayers() < 2) {
    StopHub();
    EndGameFor("fewer than two players are left");
  }
  for (int n = 1; n <= NET_PLAYERS; ++n) {
    if ((s.activeMask & (1u << (n - 1))) == 0) continue;
    if (AirItem* a = NetAircraftOf(n)) a->uidWord = static_cast<std::uint16_t>(a->uidWord | ITEM_NETWORK_STEP);
  }
  // Game and mission time are the steps' own: every machine runs step n at
  // the same time, however long it waited for its frames.
  ++Net.stepsSimulated;
  Clock.gameTime = Net.stepsSimulated * Clock.stepLength;
  Clock.missionTime = Net.missionTimeStart + Net.stepsSimulated * Clock.stepLength;
  SimulateFrame();
  ShowOwnState();
  LogOwnFlight();
  // The battlefield's events follow the steps, alike on every machine.
  if (World* world = SimulatedWorld()) {
    const SharedLaunches shared;
    TriggerBattlefieldEvents(ThePersons, *world, nullptr, NetAircraftOf(1));
  }
  if (stepInPeriod == period) {
    stepInPeriod = 0;
    BuildAndSend(lag);
  }
  // The steps wait for the clock, which never runs faster than the time it
  // keeps: a machine that fell behind the hub (its frames held up on the
  // line, then all there at once) would stay as far behind, and every packet
  // it sends would reach the hub after that packet's frame had gone out.
  // While the hub's next frame is already here the next step runs at once,
  // without its clock step, until this machine is back in the hub's pace.
  // The session log tells each spell behind the hub: where it began and how
  // many steps ran at once.
  const bool behind = MissionEndState != 16 && FrameWaiting();
  if (behind) Session.framePending = 1;
  if (behind && early.behindSteps++ == 0) early.behindFrom = Net.stepsSimulated;
  if (!behind && early.behindSteps > 0) {
    char line[64];
    std::snprintf(line, sizeof line, "behind %u steps=%u", static_cast<unsigned>(early.behindFrom),
                  static_cast<unsigned>(early.behindSteps));
    NetKillLogLine(line);
    early.behindSteps = 0;
  }
}
