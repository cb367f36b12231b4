// Engagement: entering combat, target choice and the group's reactions.
#include "ai/engage.h"

#include "ai/manoeuvre.h"
#include "ai/messages.h"
#include "hardware/miles.h"
#include "movecode/automove.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/moveprim.h"

namespace {

constexpr std::uint8_t MC_COMBAT = 57;
// A group is never longer than this; walks stop there on broken links.
constexpr int kGroupLimit = 1024;

AirItem* AsAir(Item* m) { return m && IsAirItem(*m) ? static_cast<AirItem*>(m) : nullptr; }
const AirItem* AsAir(const Item* m) { return m && IsAirItem(*m) ? static_cast<const AirItem*>(m) : nullptr; }
MobileItem* LeaderOf(const MobileItem& m) { return m.leader != &m ? m.leader : nullptr; }
AirItem* GroupLeaderOf(const AirItem& a) { return a.groupLeader != &a ? a.groupLeader : nullptr; }
bool PlayerGroup(const AirItem& a) { return a.tally && a.tally->priority == TALLY_PLAYER_GROUP; }

// Each member of the aircraft's group: its own flight from the aircraft on,
// then each flight after along the flight leader's nextFlight.
template <typename F>
void ForEachInGroup(AirItem& a, F f) {
  AirItem* head = AsAir(LeaderOf(a)) ? AsAir(LeaderOf(a)) : &a;
  int n = 0;
  MobileItem* start = &a;
  for (AirItem* flight = head; flight && n < kGroupLimit; flight = flight->nextFlight) {
    for (MobileItem* m = start; m && n < kGroupLimit; m = m->next, ++n)
      if (AirItem* air = AsAir(m)) f(*air);
    start = flight->nextFlight;
    if (flight->nextFlight == head) break;  // flights linked round in a ring
  }
}

}  // namespace

void EndCombat(AirItem& a) {
  a.SetMoveCode(MC_ROUTE);
  if (AirItem* t = AsAir(a.target); t && t->attacker == &a) t->attacker = nullptr;
  a.target = nullptr;
  if (PlayerGroup(a)) Sound.ReleaseSequences(-1);
}

void EndGroupCombat(AirItem& a) {
  const std::uint8_t movecode = a.MoveCode();
  ForEachInGroup(a, [&](AirItem& m) {
    if (a.MoveCode() == MC_COMBAT) {
      if (m.MoveCode() == MC_COMBAT && m.ManoeuvreKind() <= 2) EndCombat(m);
    } else if (m.MoveCode() == movecode) {
      EndCombat(m);
    }
  });
}

void EngageGroup(AirItem& a) {
  const std::uint8_t movecode = a.MoveCode();
  ForEachInGroup(a, [&](AirItem& m) {
    if (m.MoveCode() == movecode && !AircraftDamaged(m) && m.type && m.type->engineKind != 0) Engage(m, m.target);
  });
}

bool SameAirGroup(const Item* a, const Item* b) {
  auto reduce = [](const Item* i) -> const Item* {
    const AirItem* air = AsAir(i);
    if (!air) return i;
    if (const AirItem* l = AsAir(LeaderOf(*air))) air = l;
    if (const AirItem* g = GroupLeaderOf(*air)) return g;
    return air;
  };
  return reduce(a) == reduce(b);
}

void Engage(AirItem&, Item*) {}
bool FriendlySighting(AirItem&, AirItem&) { return false; }
bool EnemySighting(AirItem&, AirItem&) { return false; }
bool FarSighting(AirItem&, AirItem&) { return false; }
bool RunInSighting(AirItem&, AirItem&) { return false; }
bool JoinLeaderFight(AirItem&) { return false; }
void AssignRunIn(AirItem&, Item*) {}
AirItem* AssignWingmanTarget(AirItem&, AirItem*) { return nullptr; }
AirItem* AssignFlightTargets(AirItem&, AirItem*) { return nullptr; }
AirItem* ChooseTargetByRole(AirItem&, AirItem&) { return nullptr; }
AirItem* ChooseTargetByDuty(AirItem&, AirItem&) { return nullptr; }
void ReleaseFormation(AirItem&) {}
bool AccelerationAllowed() { return true; }
void PlayerGroupMusic(AirItem&, int) {}
