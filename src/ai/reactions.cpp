// The AI's reactions to hits and losses: turning on a shooter, mending the
// formation links after a loss, a column losing a vehicle, and the player's
// flight called to a ground target the player hit.
#include "ai/reactions.h"

#include "3d/simlink.h"
#include "ai/aircraftlinks.h"
#include "ai/engage.h"
#include "ai/messages.h"
#include "bfields/persons.h"
#include "bfields/bfroutes.h"
#include "bfields/uidtable.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "movecode/automove.h"
#include "movecode/flymodel.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "text/textrefs.h"

namespace {

// A hit that is not answered: a draw above this (4096 in 65536 answer).
constexpr std::uint16_t kShrugOffDraw = 4095;
constexpr std::uint8_t MSG_ALARM = 4;
constexpr std::uint8_t MSG_LEADER_LOST = 8;

// Towed vehicles: they stop when what pulls them is gone.
constexpr std::uint16_t kTowedShapeFirst = 83;
constexpr std::uint16_t kTowedShapeLast = 86;

// The ground-attack waypoint put in front of the player's route.
constexpr std::int32_t kAttackPointHeight = 400000;
constexpr std::uint8_t kActionStrafing = 13;
constexpr std::uint32_t kAttackRange = 250000;
constexpr std::uint16_t kNoArrivalMessages = 0x2000;

bool Damaged(const Item& i) { return i.DamageLevel() != 0 || Destroyed(i); }
bool IsMobile(const Item& i) {
  const std::uint8_t c = i.ClassCode();
  return c == ICC_MOBILE || c == ICC_BFITEM || c == ICC_AIR;
}
// A waypoint where an Item is asked for, as the UID table keeps them.
Item* AsItem(WaypointItem* w) { return static_cast<Item*>(static_cast<ItemPos*>(w)); }
bool Towed(const Item& i) { return i.shape >= kTowedShapeFirst && i.shape <= kTowedShapeLast; }

// The waypoint fields of the ground attack, links left as they are.
void MakeAttackWaypoint(WaypointItem& w, Item* target) {
  w.uidWord = kNoArrivalMessages;
  w.SetClassCode(ICC_WAYPOINT);
  w.statusByte = 0;
  w.X = 0;
  w.Y = kAttackPointHeight;
  w.Z = 0;
  w.speed = 0;
  w.time = 0;
  w.action = kActionStrafing;
  w.arrivalRange = kAttackRange;
  w.target = target;
}

}  // namespace

bool BeingShotAt(AirItem& v, Item* s) {
  AirItem* shooter = AsAir(s);
  if (!shooter || Destroyed(v)) return false;
  if (v.MoveCode() == MC_COMBAT) {
    if (AirItem* t = AsAir(v.target); t && t->attacker == &v && Maths.RandomNext() > kShrugOffDraw) return false;
  }
  if (v.Side() == shooter->Side() && Maths.RandomNext() > kShrugOffDraw) return false;
  if (IsPlayerAircraft(&v)) {
    QueueMessage(ThePersons.messages, MSG_ALARM, TEXT_TAKINGHITS, s);
    RestoreManualFlight();
  }
  Engage(v, s);
  return true;
}

void AircraftLost(AirItem& a) {
  if (Session.multiplayer) return;
  if (IsPlayerAircraft(&a)) RestoreManualFlight();
  AirItem* n = AsAir(a.next) ? AsAir(a.next) : a.nextFlight;
  if (n == &a) n = nullptr;
  if (a.slot == 0 && !IsPlayerAircraft(&a) && n) {
    const std::uint16_t text = IsPlayerAircraft(n) ? TEXT_ASSUMELEAD : TEXT_LEADERKILLED;
    QueueMessageAt(ThePersons.messages, MSG_LEADER_LOST, text, MoveTarget.targetX, MoveTarget.targetY,
                   MoveTarget.targetZ);
  }
  if (n) {
    n->slot = a.slot;
    if (n->leader == &a) n->leader = nullptr;
    if (n->groupLeader == &a) n->groupLeader = nullptr;
    if (!n->nextFlight && a.nextFlight != n) n->nextFlight = a.nextFlight;
  }
  int count = 0;
  for (MobileItem* m = AircraftListHead(); m && count < kGroupLimit * 8; m = m->listLink, ++count) {
    AirItem* x = AsAir(m);
    if (!x) continue;
    if (n) {
      if (x->leader == &a) {
        x->leader = n;
        x->SetFormedUp(false);
      }
      if (x->groupLeader == &a) {
        x->groupLeader = n;
        x->SetFormedUp(false);
      }
      if (x->next == &a) x->next = n;
      if (x->nextFlight == &a) x->nextFlight = n;
    }
    if (x->target == &a) x->target = nullptr;
    if (x->attacker == &a) x->attacker = nullptr;
  }
}

void DetachDestroyedMobile(Item& item) {
  if (Session.multiplayer || !IsMobile(item)) return;
  auto& m = static_cast<MobileItem&>(item);
  m.SetMoveCode(MC_HALTED);
  if (MobileItem* l = LeaderOf(m)) {
    int n = 0;
    for (MobileItem* p = l; p && n < kGroupLimit; p = p->next, ++n) {
      if (p->next != &m) continue;
      p->next = m.next;
      if (p->next && Towed(*p->next)) {
        int k = 0;
        for (MobileItem* q = p->next; q && k < kGroupLimit; q = q->next, ++k) q->SetMoveCode(MC_HALTED);
      }
      break;
    }
  } else if (MobileItem* head = m.next; head && head != &m) {
    head->slot = m.slot;
    head->leader = nullptr;
    int n = 0;
    for (MobileItem* q = head; q && n < kGroupLimit; q = q->next, ++n) {
      if (q->leader == &m) q->leader = head;
      if (Towed(*q)) q->SetMoveCode(MC_HALTED);
    }
  }
  m.leader = nullptr;
}

void JoinPlayersGroundAttack(Item& hit) {
  // In a multiplayer game a player's hit is applied on every machine, and
  // "the player" here is each machine's own: the leaders of flights alone
  // would turn their flights' routes onto the target. The players' flights
  // keep their routes, as they do after a loss.
  if (Session.multiplayer) return;
  AirItem* p = PlayerAircraft();
  if (!p || LeaderOf(*p) || !p->next || p->MoveCode() == MC_GROUND_ATTACK) return;
  Item* q = &hit;
  if (IsMobile(hit)) {
    if (MobileItem* l = LeaderOf(static_cast<MobileItem&>(hit))) q = l;
  }
  WaypointItem* current = CurrentWaypoint(*p);
  if (!current) return;
  if (current->target != q) {
    auto* w = NewItemRecord<WaypointItem>();
    AdoptWaypoint(ThePersons, w);
    WaypointItem* attack = w;
    if (current->previous) {
      MakeAttackWaypoint(*w, q);
      w->previous = current->previous;
      w->next = current;
      current->previous->next = w;
      current->previous = w;
    } else {
      // The first of a route is what the route and the flights hold: it
      // becomes the attack, and the route goes on at a copy of it.
      *w = *current;
      w->previous = current;
      if (w->next) w->next->previous = w;
      // The route's UID names the copy, where the route goes on.
      const std::uint16_t uid = w->UID();
      if (uid && static_cast<ItemPos*>(ItemFromUID(uid)) == current) SetItemUID(uid, AsItem(w));
      MakeAttackWaypoint(*current, q);
      current->next = w;
      attack = current;
    }
    p->SetMoveCode(MC_GROUND_ATTACK);
    int n = 0;
    for (MobileItem* m = p; m && n < kGroupLimit; m = m->next, ++n)
      if (m->waypoint == current) m->waypoint = attack;
  } else if (Damaged(*q) && IsMobile(*q)) {
    if (MobileItem* next = static_cast<MobileItem*>(q)->next) current->target = next;
  }
}
