// Sighting and the known-aircraft table: every aircraft of the mission sits
// in one of the table's first 100 slots, and each simulation frame the
// aircraft at the cursor looks round at all the others.
#include "ai/knownac.h"

#include <cstdlib>

#include "3d/landscap.h"
#include "3d/simlink.h"
#include "ai/aircraftlinks.h"
#include "ai/engage.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "movecode/achandlers.h"
#include "movecode/automove.h"
#include "movecode/flymodel.h"
#include "movecode/impacts.h"
#include "movecode/moveprim.h"

KnownACTable KnownAC{};

namespace {

// Option flag: an enemy sighting brings the clock back to real time and the
// player's aircraft under manual control.
constexpr std::uint32_t kOptionSightingStopsTime = 1u << 3;

SightingReactions reactions = DefaultSightingReactions();

// A follower holding its place in the formation: its leader looks for it.
bool FormedUpFollower(const MobileItem& m) { return LeaderOf(m) && m.FormedUp(); }

bool InCombatWithTarget(const AirItem& a) { return a.MoveCode() == MC_COMBAT && a.target; }

// The magnitude of a difference of two angles, 0 to 32768.
std::int64_t AngleMagnitude(std::int32_t difference) {
  return std::abs(static_cast<std::int32_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(difference))));
}

bool BelowCloud(const Item& item) { return item.Y < LANDSCAP.cloudHeight; }

// A chance times a 16-bit fraction.
std::int64_t Scale(std::int64_t chance, std::int64_t fraction) { return (chance * fraction) >> 16; }

std::int64_t RangeFactor(std::int64_t r) {
  if (r < 100000) return 65536 - r * 3277 / 100000;
  if (r < 300000) return 62250 - (r - 100000) * 59000 / 200000;
  return 3277 - (r - 300000) * 3277 / 200000;
}

// The formed-up aircraft that follow one without a break.
int FormedUpRun(const MobileItem& first) {
  int n = 0;
  for (const MobileItem* m = first.next; m && m->FormedUp() && n < kGroupLimit; m = m->next) ++n;
  return n;
}

// Picks a free slot for a new aircraft: down from a drawn slot, then down
// from the last; -1 when all are taken.
int FreeSlotFrom(int start) {
  for (int i = start; i >= 0; --i)
    if (!KnownAC.slots[i]) return i;
  for (int i = KNOWN_AC_FILLED - 1; i >= 0; --i)
    if (!KnownAC.slots[i]) return i;
  return -1;
}

int DrawSlot() { return (static_cast<std::int32_t>(Maths.RandomNext()) * 100) >> 16; }

[[noreturn]] void Fatal(int line) {
  ErrorBreak(Error);
  FatalError(Error, "%s%i ", MSGAI_SRC, line);
}

// Hands a spotted aircraft to its reaction; true when the step ends.
bool React(AirItem& o, AirItem& r) {
  if (r.Side() != o.Side() && o.target != &r && (Settings.optionFlags & kOptionSightingStopsTime)) {
    RestoreManualFlight();
  }
  if (MoveTarget.targetRange > FAR_SIGHTING_RANGE) return reactions.farSighting(o, r);
  if (r.Side() == o.Side()) return reactions.friendlySighting(o, r);
  if (r.Side() == 0 || r.Side() == 3) return false;
  if (o.MoveCode() == MC_ESCORT_ATTACK) {
    reactions.runInSighting(o, r);
    return false;
  }
  return reactions.enemySighting(o, r);
}

}  // namespace

SightingReactions DefaultSightingReactions() {
  return {FarSighting, FriendlySighting, EnemySighting, RunInSighting, JoinLeaderFight};
}

void SetSightingReactions(const SightingReactions& r) { reactions = r; }

void ClearKnownAC() {
  for (AirItem*& slot : KnownAC.slots) slot = nullptr;
}

void AddKnownAC(AirItem& aircraft) {
  if (RemoveKnownAC(aircraft)) Fatal(MSGAI_ADDED_TWICE_LINE);
  const int slot = FreeSlotFrom(DrawSlot());
  if (slot < 0) Fatal(MSGAI_TABLE_FULL_LINE);
  KnownAC.slots[slot] = &aircraft;
}

bool RemoveKnownAC(AirItem& aircraft) {
  for (int i = KNOWN_AC_SLOTS - 1; i >= 0; --i) {
    if (KnownAC.slots[i] == &aircraft) {
      KnownAC.slots[i] = nullptr;
      return true;
    }
  }
  return false;
}

void SightingStep(KnownACTable& table) {
  // A cursor from outside the table starts again at the first slot.
  if (table.cursor < 0 || table.cursor >= KNOWN_AC_SLOTS) table.cursor = 0;
  AirItem* const observer = table.slots[table.cursor];
  table.cursor = table.cursor == KNOWN_AC_SLOTS - 1 ? 0 : table.cursor + 1;
  if (!observer) return;
  AirItem& o = *observer;
  if (Destroyed(o) || FormedUpFollower(o) || IsBadlyDamaged(o) || !o.type || o.type->engineKind == 0 ||
      InCombatWithTarget(o))
    return;

  const int start = DrawSlot();
  if (const AirItem* leader = AsAir(LeaderOf(o)); leader && InCombatWithTarget(*leader)) {
    if (reactions.joinLeaderFight(o)) return;
  }
  for (int n = 0; n < KNOWN_AC_SLOTS; ++n) {
    const int i = (start - n + KNOWN_AC_SLOTS) % KNOWN_AC_SLOTS;
    AirItem* const r = table.slots[i];
    if (!r || r == &o || !SpotChance(o, *r)) continue;
    if (React(o, *r)) return;
  }
}

bool CanSee(AirItem& o, Item& other) {
  if (Destroyed(other)) return false;
  if (const AirItem* r = AsAir(&other)) {
    if (FormedUpFollower(*r)) return false;
    if (r->Side() == o.Side() && InCombatWithTarget(o)) return false;
    if (r->Side() != o.Side() && LeaderOf(*r) && InCombatWithTarget(*r)) return false;
    if (r->attacker && r->attacker->target == r && r->attacker->MoveCode() >= MC_ESCORT_ATTACK) return false;
  }
  const std::int64_t dx = std::int64_t{other.X} - o.X;
  const std::int64_t dz = std::int64_t{other.Z} - o.Z;
  if (std::abs(dx) <= SIGHTING_RANGE && std::abs(dz) <= SIGHTING_RANGE && BelowCloud(o) == BelowCloud(other)) {
    RangeBearingToPoint(o, other.X, other.Y, other.Z);
    if (MoveTarget.targetRange < SIGHTING_RANGE) return true;
  }
  if (o.target == &other) o.target = nullptr;
  return false;
}

std::int32_t SpotChanceValue(const AirItem& o, const AirItem& r) {
  const std::int64_t bearing = MoveTarget.targetBearing;
  const std::int64_t pitch = MoveTarget.targetPitch;
  std::int64_t chance = RangeFactor(MoveTarget.targetRange);
  if (!BelowCloud(o)) {
    const std::int64_t m = AngleMagnitude(static_cast<std::int32_t>(pitch - Clock.sunPitch)) +
                           AngleMagnitude(static_cast<std::int32_t>(bearing - Clock.sunHeading));
    if (m < 3641) chance = Scale(chance, m * 59000 / 3641 + 6553);
  }
  chance = Scale(chance, 65536 - AngleMagnitude(static_cast<std::int32_t>(bearing - o.Heading)) * 49100 / 32768);
  chance = Scale(chance, 65536 - AngleMagnitude(static_cast<std::int32_t>(pitch - o.Pitch - 1820)) * 32768 / 20389);
  const std::int64_t side = AngleMagnitude(static_cast<std::int32_t>(bearing - r.Heading));
  const std::int64_t plan = AngleMagnitude(static_cast<std::int32_t>(pitch - r.Pitch));
  chance = Scale(chance, 65536 - std::abs(side - 16384) - std::abs(plan - 16384));
  const std::int64_t n = GroupStrength(r);
  chance = Scale(chance, n <= 8 ? 49100 + 1300 * n : 59000 + 655 * (n - 8));
  chance = chance * (o.Skill() + 2) / 17;
  return static_cast<std::int32_t>(chance);
}

bool SpotChance(AirItem& o, AirItem& r) {
  if (!CanSee(o, r)) return false;
  if (o.target == &r) return true;
  const std::int32_t chance = SpotChanceValue(o, r);
  return static_cast<std::int32_t>(Maths.RandomNext()) <= chance;
}

int GroupStrength(const AirItem& a) {
  if (LeaderOf(a) && !a.FormedUp()) return 1;
  const AirItem* b = AsAir(LeaderOf(a));
  if (!b) b = &a;
  const AirItem* groupLeader = b->groupLeader != b ? b->groupLeader : nullptr;
  if (groupLeader && !b->FormedUp()) return 1 + FormedUpRun(*b);
  const AirItem* const first = groupLeader ? groupLeader : b;
  int total = 0;
  int flights = 0;
  for (const AirItem* f = first; f && flights < kGroupLimit; f = f->nextFlight, ++flights) {
    total += 1 + FormedUpRun(*f);
    // Flights linked round in a ring are counted once.
    if (!f->nextFlight || f->nextFlight == first || !f->nextFlight->FormedUp()) break;
  }
  return total;
}
