// Kills, scores and revival of a multiplayer flight: the kill messages this
// machine queues for the others and what theirs do here, the players' score
// counters, downed aircraft coming back, the SUICIDE key and the players who
// leave. Nothing here does anything in a single-player game.
#include "movecode/netplay.h"

#include <cstdio>
#include <optional>

#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "ai/messages.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/winerror.h"
#include "hardware/miles.h"
#include "input/keytests.h"
#include "movecode/achandlers.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/simframe.h"
#include "movecode/transients.h"

namespace {

constexpr const char* kNetKillsPath = "C:movecode\\winmove";

// Death types of the kill messages.
constexpr int kDeathCollision = 1;
constexpr int kDeathDestroyed = 4;
constexpr int kDeathCrash = 5;
constexpr int kDeathBackInPlay = 7;
constexpr int kDeathExplosion = 8;
constexpr int kDeathRevived = 9;
constexpr int kDeathShotDown = 10;
constexpr int kDeathDestroyedAgain = 11;
constexpr int kDeathWreck = 12;
constexpr int kDeathBurningWreck = 14;
constexpr int kDeathBlast = 15;
constexpr int kDeathHit = 50;
constexpr int kDeathNotice = 51;

// The numbered texts the message panel resolves for kind n + 10 (player n).
constexpr std::uint16_t kTextShotDown = 0;  // the subject shot down by player n
constexpr std::uint16_t kTextYouCrashed = 1;
constexpr std::uint16_t kTextYouCollided = 2;
constexpr std::uint16_t kTextCrashed = 3;
constexpr std::uint16_t kTextCollided = 4;  // player n collided with the subject
constexpr std::uint16_t kTextKilledBy = 5;
constexpr std::uint16_t kTextKilled = 6;
constexpr std::uint16_t kTextYouDied = 8;
constexpr std::uint16_t kTextDied = 9;
constexpr std::uint16_t kTextCheated = 10;
constexpr int kPlayerKinds = 10;

// Score counters of a SessionPlayer, and of each side in the session's
// side totals (the own side's four, then the other side's).
constexpr int kKills = 0, kDeaths = 1, kLosses = 2, kTeamKills = 3;
constexpr int kOtherSide = 4;
constexpr std::uint8_t kTeamMatch = 2;

constexpr int kNoKillsState = 17;  // a mission-end state in which no kill goes out
constexpr std::uint32_t kReviveDelay = 500;
constexpr std::uint8_t kStateBits = 0x18;  // bits 3-4 of an animation block's first byte
constexpr int kAircraftStateByte = 113;
constexpr std::uint8_t kAircraftStateBit = 0x01;
constexpr std::int16_t kFullThrottle = 100;

// Wrecks: the shapes of a shot-down aircraft, the wreck transients a
// revived aircraft leaves behind, and the parked aircraft of a player who
// left.
constexpr std::uint16_t kShapeDownedWreck = 231;
constexpr std::uint16_t kShortWreck = 42;
constexpr std::uint16_t kLongWreck = 150;
constexpr std::int32_t kWreckNone = 2;
constexpr std::int32_t kParkHeight = 609600;
constexpr std::uint16_t kShapeParked = 231;

// The data of kill message 50: the kind and count in data 1's high nibble,
// the member in data 3 (255 the item itself).
constexpr std::uint8_t kHitItself = 255;

bool Multiplayer() { return Session.multiplayer != 0; }
bool ValidNumber(int n) { return n >= 1 && n <= NET_PLAYERS; }
std::uint32_t Bit(int n) { return 1u << (n - 1); }
bool Down(int n) { return ValidNumber(n) && (Net.downMask & Bit(n)) != 0; }
bool IsOwn(const Item* item) { return item && item == PlayerAircraft(); }
bool TeamMatch() { return Session.gameType == kTeamMatch; }

void Message(int number, std::uint16_t text, Item* subject) {
  if (ValidNumber(number))
    QueueMessage(ThePersons.messages, static_cast<std::uint8_t>(number + kPlayerKinds), text, subject);
}

void Count(std::int16_t& counter) { counter = static_cast<std::int16_t>(counter + 1); }
// The first of the four side totals of player n's side.
int SideTotals(int number) { return NetSameTeam(number) ? 0 : kOtherSide; }

// A 12-bit UID from the first two data bytes.
std::uint16_t DataUid(const std::uint8_t data[3]) {
  return static_cast<std::uint16_t>(((data[0] & 0x0F) << 8) | data[1]);
}
Item* ItemOfUid(std::uint16_t uid) { return uid != 0 ? ItemFromUID(uid) : nullptr; }
AirItem* AircraftOfUid(std::uint16_t uid) {
  Item* item = ItemOfUid(uid);
  return item && item->ClassCode() == ICC_AIR ? static_cast<AirItem*>(item) : nullptr;
}
// What a hit may land on: world items with a shape and animation data (not
// waypoints, the View or records still being built).
bool Hittable(const Item& item) {
  const std::uint8_t c = item.ClassCode();
  return (c >= ICC_PLAIN && c <= ICC_MOBILE) || c == ICC_BFITEM || c == ICC_AIR;
}

// The victim's last attacker: the UID word its hits leave in its animation data.
std::uint16_t LastAttacker(const Item& victim) {
  if (!victim.AnimData || AnimDataBytes(victim.AnimData) < AIR_ATTACKER_WORD + 2) return 0;
  return static_cast<std::uint16_t>(
      (victim.AnimData[AIR_ATTACKER_WORD] | (victim.AnimData[AIR_ATTACKER_WORD + 1] << 8)) & 0x0FFF);
}

void ClearAircraftStateBit(Item& a) {
  if (a.AnimData && AnimDataBytes(a.AnimData) > kAircraftStateByte)
    a.AnimData[kAircraftStateByte] = static_cast<std::uint8_t>(a.AnimData[kAircraftStateByte] & ~kAircraftStateBit);
}

// The launches go into the world the steps move.
World* EffectWorld() {
  World* w = SimulatedWorld();
  return w ? w : MoveWorld;
}
void Explosion(Item& at) {
  if (World* w = EffectWorld()) LaunchExplosion(Transients, at, *w);
}
void AircraftExplosion(Item& at) {
  if (World* w = EffectWorld()) LaunchWreckage(Transients, at, *w);
}
void WreckTransient(Item& at, std::uint16_t shape) {
  if (World* w = EffectWorld()) LaunchSmokeColumn(Transients, at, shape, *w);
}

void (*reviveHook)() = nullptr;
void (*killLog)(const char*) = nullptr;

// While a hit the frame carries is applied, what it sets off is the frame's
// own on every machine: nothing goes out for it, and its sender is "the
// player" of it, so every machine judges it as his machine would.
struct FrameHitScope {
  bool saved = Net.applyingNetHit;
  Item* savedShooter = Net.netHitShooter;
  explicit FrameHitScope(AirItem& shooter) {
    Net.applyingNetHit = true;
    Net.netHitShooter = &shooter;
  }
  ~FrameHitScope() {
    Net.applyingNetHit = saved;
    Net.netHitShooter = savedShooter;
  }
  FrameHitScope(const FrameHitScope&) = delete;
  FrameHitScope& operator=(const FrameHitScope&) = delete;
};

// The shot of a hit another machine found: a transient of the weapon's shape
// at the target, fired by the sender's aircraft, for the time of the hit.
struct FrameShot {
  TransientItem item{};
  FrameShot(std::uint16_t shape, const Item& at, AirItem& shooter) {
    item.SetClassCode(ICC_TRANSIENT);
    item.shape = shape;
    item.X = at.X;
    item.Y = at.Y;
    item.Z = at.Z;
    item.launcher = &shooter;
    ++TransientPopulation;
  }
  ~FrameShot() { --TransientPopulation; }
  FrameShot(const FrameShot&) = delete;
  FrameShot& operator=(const FrameShot&) = delete;
};

void ApplyHit(AirItem& sender, const std::uint8_t data[3]) {
  Item* target = ItemOfUid(DataUid(data));
  World* world = EffectWorld();
  if (!target || !Hittable(*target) || !world) return;
  const int kind = (data[0] >> 4) & 3;
  const int count = ((data[0] >> 6) & 3) + 1;
  const bool aircraft = target->ClassCode() == ICC_AIR;
  const int member = aircraft || data[2] == kHitItself ? -1 : data[2];
  const FrameHitScope scope(sender);
  if (kind == NETHIT_COLLISION) {
    if (!aircraft) NetGroundHit(Transients, *target, *world, member);
    return;
  }
  if (kind != NETHIT_BULLET && kind != NETHIT_BOMB) return;
  const std::uint16_t shape = kind == NETHIT_BULLET ? GUN_BULLET_SHAPE : SHAPE_HIT_BLAST;
  for (int i = 0; i < count; ++i) {
    FrameShot shot(shape, *target, sender);
    HitItem(Transients, *target, shot.item, *world, member);
  }
}

void ApplyCollision(int sender, AirItem& a, const std::uint8_t data[3]) {
  AirItem* other = AircraftOfUid(DataUid(data));
  if (!other || other == &a) return;
  const FrameHitScope scope(a);
  const bool mine = IsOwn(other);
  // The sender's machine told its player when it sent the message.
  if (mine)
    Message(sender, kTextYouCollided, &a);
  else if (sender != NetOwnNumber())
    Message(sender, kTextCollided, other);
  // Both are down before the collision destroys them, so that their loss is
  // counted as a collision and not as shot down.
  QueueNetEvent(a, 0, kDeathCollision);
  QueueNetEvent(*other, 0, kDeathCollision);
  NetCollision(Transients, a, *other);
  if (mine) {
    NetOwnSharedCollided();
    Net.reviveTime = Clock.gameTime + kReviveDelay;
  }
}

void ApplyShotDown(AirItem& a, int sender, const std::uint8_t data[3]) {
  AirItem* victim = AircraftOfUid(DataUid(data));
  if (!victim) return;
  if (IsOwn(victim)) {
    Message(sender, kTextKilledBy, &a);
    QueueNetEvent(*victim, a.UID(), kDeathShotDown);
    Net.reviveTime = Clock.gameTime + kReviveDelay;
  } else {
    Message(sender, kTextShotDown, victim);
    QueueNetEvent(*victim, a.UID(), kDeathShotDown);
  }
}

}  // namespace

// The mission-end state stands as the killer of most types; the wire has no
// place for it.
void NetSendKill(Item* victim, int, int type, Item* killer, int value) {
  if (!Multiplayer() || MissionEndState == kNoKillsState || Net.applyingNetHit) return;
  if (!IsOwn(victim) && !IsOwn(killer) && type != kDeathHit && type != kDeathNotice) return;
  NetKillEntry e;
  e.deathType = type;
  e.victimUid = victim ? victim->UID() : 0;
  const int own = NetOwnNumber();
  switch (type) {
    case kDeathCollision:
      // Without the other aircraft there is nobody to name.
      if (!killer) return;
      Message(NetPlayerOfUid(killer->UID()), kTextYouCollided, killer);
      e.victimUid = killer->UID();
      break;
    case kDeathDestroyed:
      Message(own, kTextYouCrashed, victim);
      break;
    case kDeathCrash:
      Message(own, kTextYouDied, victim);
      break;
    case kDeathBackInPlay:
    case kDeathExplosion:
    case kDeathRevived:
    case kDeathWreck:
    case kDeathBurningWreck:
    case kDeathBlast:
    case kDeathNotice:
      break;
    case kDeathShotDown:
      if (!victim) return;
      break;
    case kDeathDestroyedAgain:
      if (victim && Down(NetPlayerOfUid(victim->UID()))) return;
      Message(own, kTextYouCrashed, victim);
      break;
    case kDeathHit:
      if (!killer) return;
      e.victimUid = killer->UID();
      e.data1High = static_cast<std::uint8_t>(NETHIT_BULLET << 4);
      e.value = value < 0 || value >= kHitItself ? kHitItself : static_cast<std::uint8_t>(value);
      break;
    default:
      FATAL_MSG(kNetKillsPath, "invalid sendkill message, deathtype=%d", type);
  }
  AddCollisionEntry(e);
}

void NetKillMessageHook(CommsSession&, Item* victim, World*, int type, Item* other, int value) {
  NetSendKill(victim, MissionEndState, type, other, value);
}

void SendKillMessage(AirItem& aircraft, int endState, int deathType, Item* other, int weapon) {
  NetSendKill(&aircraft, endState, deathType, other, weapon);
}

void QueueNetEvent(Item& victim, std::uint16_t killerUid, int type) {
  if (!Multiplayer()) return;
  const int v = NetPlayerOfUid(victim.UID());
  if (v != 0 && v == NetOwnNumber()) NetOwnSharedDown();
  if (v == 0 || Down(v)) return;
  Net.downMask |= Bit(v);
  SessionPlayer& vp = Session.players[v - 1];
  const bool team = TeamMatch();
  const int vSide = SideTotals(v);
  if (type == kDeathCrash) {
    Count(vp.counters[kDeaths]);
    if (team) ++Session.sideTotals[vSide + kDeaths];
  } else if (type != kDeathShotDown) {
    Count(vp.counters[kLosses]);
    if (team) ++Session.sideTotals[vSide + kLosses];
  }
  Net.reviveTime = Clock.gameTime + kReviveDelay;
  if (type != kDeathShotDown) return;

  Count(vp.counters[kDeaths]);
  if (team) ++Session.sideTotals[vSide + kDeaths];
  const std::uint16_t named = killerUid & 0x0FFF;
  const std::uint16_t killer = named != 0 ? named : LastAttacker(victim);
  if (killer == 0) {
    NetSendKill(&victim, MissionEndState, kDeathCrash, nullptr, -1);
    return;
  }
  const int k = NetPlayerOfUid(killer);
  if (k == 0) return;
  SessionPlayer& kp = Session.players[k - 1];
  if (!team) {
    Count(kp.counters[kKills]);
  } else if (kp.side == vp.side) {
    ++Session.sideTotals[vSide + kTeamKills];
    Count(kp.counters[kTeamKills]);
  } else {
    ++Session.sideTotals[SideTotals(k) + kKills];
    Count(kp.counters[kKills]);
  }
  if (k == NetOwnNumber()) {
    Message(v, kTextKilled, &victim);
    NetSendKill(&victim, MissionEndState, kDeathShotDown, PlayerAircraft(), -1);
  }
}

void QueueNetEvent(CommsSession&, Item& item, int killerUid, int type) {
  QueueNetEvent(item, static_cast<std::uint16_t>(killerUid), type);
}

namespace {

// What a loss changes of the aircraft itself, alike on every machine's copy.
void LostState(AirItem& a, int type) {
  ResetAircraftAnim(&a);
  ClearAircraftStateBit(a);
  const bool again = type == kDeathDestroyedAgain && a.shape == SHAPE_EXPLODED_WRECK;
  a.shape = again ? SHAPE_BURNT_OUT : SHAPE_EXPLODED_WRECK;
}

// What a repair changes of the aircraft itself, alike on every machine's copy.
void RepairedState(AirItem& a) {
  if (a.AnimData && AnimDataBytes(a.AnimData) >= AIR_PART_DAMAGE + 4)
    for (int i = 0; i < 4; ++i) a.AnimData[AIR_PART_DAMAGE + i] = 0;
  ClearAircraftStateBit(a);
  ResetAircraftAnim(&a);
  const int n = NetPlayerOfUid(a.UID());
  if (n != 0 && Net.playerShape[n - 1] != 0) a.shape = Net.playerShape[n - 1];
  a.uidWord = static_cast<std::uint16_t>(a.uidWord & ~ITEM_DESTROYED);
  a.pilotKilled = 0;
  a.statusByte = static_cast<std::uint8_t>(a.statusByte & 0x80);
  if (a.AnimData && AnimDataBytes(a.AnimData) > 0)
    a.AnimData[0] = static_cast<std::uint8_t>(a.AnimData[0] & ~kStateBits);
  // Its smoke ends with the repair too: a revived aircraft no longer trails
  // the smoke of its last life, and a hit in the new one can start a trail
  // again (one is launched only while the bit is clear).
  if (a.AnimData && AnimDataBytes(a.AnimData) > AIR_SMOKE_FLAG_BYTE)
    a.AnimData[AIR_SMOKE_FLAG_BYTE] = static_cast<std::uint8_t>(a.AnimData[AIR_SMOKE_FLAG_BYTE] & ~AIR_SMOKE_FLAG);
}

}  // namespace

void KillEffect(AirItem& a, int type) {
  // An exploded wreck burns out and throws its wreckage; an aircraft blows up
  // before it turns into the wreck.
  const bool again = type == kDeathDestroyedAgain && a.shape == SHAPE_EXPLODED_WRECK;
  if (!again) Explosion(a);
  LostState(a, type);
  if (again) AircraftExplosion(a);
}

void OwnKillOnSharedCopy(AirItem& a, int type, bool& down) {
  switch (type) {
    case kDeathDestroyed:
    case kDeathDestroyedAgain:
      if (down) break;
      down = true;
      LostState(a, type);
      break;
    case kDeathCrash:
      down = true;
      break;
    case kDeathBackInPlay:
      a.SetMoveCode(0);
      RepairedState(a);
      down = !down;
      break;
    case kDeathRevived:
      if (a.MoveCode() == MC_RESPAWN) break;
      a.SetMoveCode(MC_RESPAWN);
      RepairedState(a);
      break;
    case kDeathWreck:
    case kDeathBurningWreck:
      a.shape = kShapeDownedWreck;
      break;
    default:
      break;
  }
}

void ReviveAircraft(AirItem& a, bool broadcast) {
  if (!Multiplayer() || a.MoveCode() == MC_RESPAWN) return;
  ResetDownedAircraft(a);
  // Kill message 9 names no aircraft: the others revive the sender's. Only
  // the own aircraft's revival is this machine's to tell.
  if (broadcast && IsOwn(&a)) {
    NetKillEntry e;
    e.deathType = kDeathRevived;
    e.victimUid = a.UID();
    AddCollisionEntry(e);
  }
}

void ResetDownedAircraft(AirItem& a) {
  MarkAircraftDown(a);
  RepairAircraft(a);
}

void MarkAircraftDown(AirItem& a) {
  a.SetMoveCode(MC_RESPAWN);
  if (IsOwn(&a)) TheFlightModel.mode = FLIGHT_LOCKED;
  // A press from before the revival does not release the climb at once.
  KeyPressed(KeyTests, RESURRECTKEY);
}

void RepairAircraft(Item& item) {
  if (item.ClassCode() != ICC_AIR) FATAL_MSG(kNetKillsPath, "Repair ac not aircraftsize");
  AirItem& a = static_cast<AirItem&>(item);
  const bool own = IsOwn(&a);
  if (own) {
    ReplenishStores(a);
    Transients.burstTime = 0;
    Transients.gunJammed = 0;
  }
  if (Net.wreckOnRevive == 0 || Net.wreckOnRevive == 1)
    WreckTransient(a, Net.wreckOnRevive == 0 ? kShortWreck : kLongWreck);
  Net.wreckOnRevive = kWreckNone;
  RepairedState(a);
  for (std::uint8_t& tint : GameView.SceneTint) tint = 0;
  Net.pendingObject = NetCollisionObject{};
  Net.lock.collisionPending = false;
  for (NetCollisionRecord& r : Net.records) r = NetCollisionRecord{};
  if (own) {
    a.throttle = kFullThrottle;
    // The engine sound of this machine's player runs again.
    Sound.engineState = static_cast<std::uint8_t>(Sound.engineState & ~(ENGINE_DAMAGED | ENGINE_STOPPED));
  }
}

void SetNetReviveHook(void (*hook)()) { reviveHook = hook; }
void SetNetKillLog(void (*log)(const char* line)) { killLog = log; }
void NetKillLogLine(const char* line) {
  if (killLog) killLog(line);
}

void SuicidePlayer() {
  View& v = GameView;
  // The key is also a step of the hidden sequence of the View.
  if (v.hiddenMode == 0 && v.sequenceState == 1) {
    v.sequenceState = 3;
    return;
  }
  if (v.hiddenMode != 0 && v.sequenceState == 3) {
    v.sequenceState = 1;
    return;
  }
  if (!Multiplayer()) return;
  AirItem* own = PlayerAircraft();
  if (!own || !Down(NetOwnNumber()) || Clock.gameTime <= Net.reviveTime || Net.reviveAllowed == 0) return;
  Explosion(*own);
  NetSendKill(own, MissionEndState, kDeathBlast, nullptr, -1);
  ReviveAircraft(*own, true);
  MissionEndState = 0;
  if (reviveHook) reviveHook();
  v.crashState = 0;
  v.crashFlags = 0;
  ResetView(v, own);
  Net.reviveAllowed = 0;
}

bool NetInFlight() {
  const int own = NetOwnNumber();
  return Multiplayer() && ValidNumber(own) && Session.players[own - 1].state == PLAYER_SETUP;
}

void NetPlayerLeft(int number) {
  if (!ValidNumber(number) || !NetInFlight()) return;
  Net.leftPlayer = static_cast<std::uint32_t>(number);
  Net.lock.activeMask &= ~Bit(number);
  if (Session.playersInGame > 0) --Session.playersInGame;
  const int slot = Net.lock.slotOfNumber[number - 1];
  if (Net.hubRunning && slot >= 0 && slot < NET_PLAYERS) Net.hub.Gone(Net.slotId[slot]);
  AirItem* a = NetAircraftOf(number);
  if (!a) return;
  a->Y = kParkHeight;
  if (a->AnimData && AnimDataBytes(a->AnimData) > 0)
    a->AnimData[0] = static_cast<std::uint8_t>(a->AnimData[0] | kStateBits);
  a->shape = kShapeParked;
  a->uidWord = static_cast<std::uint16_t>(a->uidWord | ITEM_DESTROYED);
  if (IsOwn(a)) TheFlightModel.mode = FLIGHT_LOCKED;
}

bool NetSessionLeft(int number) {
  if (!NetInFlight()) return false;
  // The frames may have removed him already; then he is counted out.
  if (ValidNumber(number) && (Net.lock.activeMask & Bit(number)) != 0) NetPlayerLeft(number);
  return true;
}

void ApplyKillMessage(int sender, int type, const std::uint8_t data[3]) {
  if (!Multiplayer() || !data) return;
  // A hit is applied with its frame by every machine, its sender's too: what
  // it launches is shared. The sender's other messages (its losses, its
  // revival) it carried out itself when it sent them, and its frame applies
  // them nowhere else: what they launch on the others is each one's own.
  const SharedLaunches shared;
  std::optional<OwnLaunches> own;
  if (type != kDeathCollision && type != kDeathHit) own.emplace();
  AirItem* a = NetAircraftOf(sender);
  if (!a || a->ClassCode() != ICC_AIR) return;
  if (killLog) {
    char line[80];
    std::snprintf(line, sizeof line, "kill %u from=%d type=%d data=%02X%02X%02X",
                  static_cast<unsigned>(Net.stepsSimulated), sender, type, data[0], data[1], data[2]);
    killLog(line);
  }
  switch (type) {
    case kDeathCollision:
      ApplyCollision(sender, *a, data);
      break;
    case kDeathDestroyed:
    case kDeathDestroyedAgain:
      if (Down(sender)) break;
      Message(sender, kTextCrashed, a);
      QueueNetEvent(*a, 0, kDeathDestroyedAgain);
      KillEffect(*a, type);
      break;
    case kDeathCrash:
      if (Down(sender)) break;
      Message(sender, kTextDied, a);
      QueueNetEvent(*a, 0, kDeathCrash);
      break;
    case kDeathBackInPlay:
      a->SetMoveCode(0);
      RepairAircraft(*a);
      Net.downMask ^= Bit(sender);
      break;
    case kDeathExplosion:
      AircraftExplosion(*a);
      break;
    case kDeathRevived:
      ReviveAircraft(*a, false);
      break;
    case kDeathShotDown:
      ApplyShotDown(*a, sender, data);
      break;
    case kDeathWreck:
      a->shape = kShapeDownedWreck;
      WreckTransient(*a, kShortWreck);
      AircraftExplosion(*a);
      break;
    case kDeathBurningWreck:
      a->shape = kShapeDownedWreck;
      Explosion(*a);
      WreckTransient(*a, kLongWreck);
      break;
    case kDeathBlast:
      Explosion(*a);
      break;
    case kDeathHit:
      ApplyHit(*a, data);
      break;
    case kDeathNotice:
      Message(sender, kTextCheated, a);
      break;
    default:
      // A type no machine sends: ignored.
      break;
  }
}

int NetPlayerSide(int number) {
  if (!ValidNumber(number)) return 1;
  const std::uint8_t choice = Session.players[number - 1].markings;
  return choice == 2 || choice == 3 || choice == 7 ? 0 : 1;
}

bool NetSameTeam(int number) {
  const int own = NetOwnNumber();
  if (!ValidNumber(number) || !ValidNumber(own)) return false;
  return Session.players[number - 1].side == Session.players[own - 1].side;
}
