// Engagement: the sighting reactions, entering and leaving combat, the
// run-in, the target picks and the time-acceleration test.
#include "ai/engage.h"

#include "3d/simlink.h"
#include "ai/aircraftlinks.h"
#include "ai/knownac.h"
#include "ai/manoeuvre.h"
#include "ai/messages.h"
#include "bfields/bfevents.h"
#include "bfields/persons.h"
#include "general/gameclock.h"
#include "hardware/miles.h"
#include "movecode/achandlers.h"
#include "movecode/automove.h"
#include "movecode/flymodel.h"
#include "movecode/impacts.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "text/textrefs.h"

namespace {

// Ranges (cm) of the sighting reactions.
constexpr std::int32_t kCloseRange = 50000;       // engage at once
constexpr std::int32_t kRunInNear = 100000;       // a run-in looks at closer aircraft up to here
constexpr std::int32_t kLongRange = 185196;       // beyond it a pilot weighs the odds first
constexpr std::int32_t kFriendFarRange = 250000;  // a friend this far off is reported
constexpr std::int32_t kHelpRange = 300000;       // a friend's fight is joined up to here
constexpr std::int32_t kFightNearby = 400000;     // a fight this close stops accelerated time

// Music of the sighting reactions.
constexpr std::uint16_t MUSIC_ENEMY_SIGHTED = 29451;
constexpr std::uint16_t MUSIC_FAR_CONTACT = 29452;
constexpr std::uint16_t MUSIC_UNARMED_SIGHTED = 29454;
constexpr std::uint16_t MUSIC_BOUNCED = 29456;
constexpr std::uint16_t MUSIC_ENGAGED_ENEMY_SIGHTED = 29463;
constexpr std::uint16_t MUSIC_FRIEND_SIGHTED = 29468;
constexpr std::uint16_t MUSIC_REENGAGE_LEADER = 29470;
constexpr std::int32_t kMusicVolume = 127;
constexpr std::int32_t kMusicFade = 500;

// Message kinds.
constexpr std::uint8_t MSG_ASSIGNED = 3;
constexpr std::uint8_t MSG_ALARM = 4;
constexpr std::uint8_t MSG_OPPONENT = 5;
constexpr std::uint8_t MSG_NOTICE = 6;
constexpr std::uint8_t MSG_SIGHTING = 7;

// Tally priorities the reactions raise.
constexpr std::int8_t TALLY_SEEN_FAR = 2;
constexpr std::int8_t TALLY_SEEN_BY_PLAYER = 3;
constexpr std::int8_t TALLY_ATTACKS_PLAYER = 4;
constexpr std::int8_t TALLY_ATTACKED_BY_PLAYER = 5;

// Waypoint actions an opponent may be on when the player's autopilot takes it on again.
constexpr std::uint8_t kActionReconnaissance = 6;
constexpr std::uint8_t kActionSpotting = 7;
constexpr std::uint8_t kActionBalloonAttack = 10;
constexpr std::uint8_t kActionStrafing = 13;

MusicRequestFn musicSink = nullptr;

// The leader of an aircraft's flight, when it is an aircraft.
AirItem* AirLeaderOf(const MobileItem& m) { return AsAir(LeaderOf(m)); }
AirItem* NextOf(const MobileItem& m) { return AsAir(m.next); }
bool FirstOfGroup(const MobileItem& m) { return m.slot == 0; }
bool Neutral(const MobileItem& m) { return m.Side() == 0 || m.Side() == 3; }
// Relies on the numeric order of the move codes: whatever ranks at or above MC_ESCORT_ATTACK
// counts as already committed to a target. A new move code has to be placed with this test in
// mind.
bool Engaging(const MobileItem& m) { return m.MoveCode() >= MC_ESCORT_ATTACK; }
bool InCombat(const MobileItem& m) { return m.MoveCode() == MC_COMBAT; }
// An aircraft without a type reads as kind 0, the kind that the group and wingman assignments
// leave out of fights.
std::uint8_t EngineKind(const MobileItem& m) { return m.type ? m.type->engineKind : 0; }
bool BeingChased(const MobileItem& m) { return (m.FightMood() & 2) != 0; }

// A null item, one that is not an aircraft and an aircraft without a tally are all passed over, so
// callers need no checks of their own.
void RaiseTally(Item* i, std::int8_t priority) {
  if (AirItem* a = AsAir(i); a && a->tally) AddToTally(*a->tally, 0, priority);
}

void Say(std::uint8_t kind, std::uint16_t text, Item* subject) {
  QueueMessage(ThePersons.messages, kind, text, subject);
}

// The range the sighting left in MoveTarget, or a fresh measurement.
std::int32_t RangeTo(const ItemPos& from, const ItemPos& to) {
  // RangeBearingToPoint leaves its result in the shared MoveTarget. The record is put back
  // afterwards because the sighting reactions still read the range of the sighted aircraft from
  // it.
  const MoveTargetRecord kept = MoveTarget;
  RangeBearingToPoint(from, to.X, to.Y, to.Z);
  const std::int32_t range = MoveTarget.targetRange;
  MoveTarget = kept;
  return range;
}

// Each member of the aircraft's group: its own flight from the aircraft on,
// then each flight after along the flight leader's nextFlight; startFlight
// runs as each flight's pass begins.
template <typename Start, typename Member>
void ForEachFlightMember(AirItem& a, Start startFlight, Member member) {
  // AirLeaderOf gives null for an aircraft that leads itself, so a flight leader becomes its own
  // head here.
  AirItem* head = AirLeaderOf(a) ? AirLeaderOf(a) : &a;
  // The count runs over members of all flights together, so kGroupLimit bounds the whole walk and
  // not each flight.
  int n = 0;
  MobileItem* start = &a;
  for (AirItem* flight = head; flight && n < kGroupLimit; flight = flight->nextFlight) {
    startFlight();
    for (MobileItem* m = start; m && n < kGroupLimit; m = m->next, ++n)
      if (AirItem* air = AsAir(m)) member(*air);
    // Only the first pass begins at the aircraft itself; later flights are walked from their
    // leader. Members ahead of the aircraft in its own flight are therefore not visited.
    start = flight->nextFlight;
    if (flight->nextFlight == head) break;  // flights linked round in a ring
  }
}
template <typename F>
void ForEachInGroup(AirItem& a, F f) {
  ForEachFlightMember(
      a, [] {}, f);
}

// The candidates after t in its flight: along next, then from the flight's
// leader (t itself when it has none) round to t, which is the last.
template <typename Accept>
AirItem* NextInFlight(AirItem& t, Accept accept) {
  AirItem* first = AirLeaderOf(t) ? AirLeaderOf(t) : &t;
  // In a flight L, A, B with t = A the candidates come as B, L, A. An aircraft alone in its flight
  // is its own only candidate, so Any returns t itself while Unattacked returns null if t has an
  // attacker.
  AirItem* c = NextOf(t) ? NextOf(t) : first;
  for (int n = 0; c && n < kGroupLimit; ++n) {
    if (accept(*c)) return c;
    if (c == &t) return nullptr;
    c = NextOf(*c) ? NextOf(*c) : first;
  }
  return nullptr;
}

// The flights after t's in its air group: along nextFlight from t's flight
// leader, then from the group's first flight round to t's own, the last.
template <typename Accept>
AirItem* NextFlight(AirItem& t, Accept accept) {
  // Candidates are flight leaders, so a test such as Unattacked looks at the leader alone and says
  // nothing of its wingmen.
  AirItem* own = AirLeaderOf(t) ? AirLeaderOf(t) : &t;
  AirItem* first = GroupLeaderOf(*own) ? GroupLeaderOf(*own) : own;
  AirItem* c = own->nextFlight ? own->nextFlight : first;
  for (int n = 0; c && n < kGroupLimit; ++n) {
    if (accept(*c)) return c;
    if (c == own) return nullptr;
    c = c->nextFlight ? c->nextFlight : first;
  }
  return nullptr;
}

bool Any(const AirItem&) { return true; }
bool Unattacked(const AirItem& a) { return a.attacker == nullptr; }

// Whether a pilot of the character weighs the odds and turns away.
bool DeclinesFarEnemy(const AirItem& o, const AirItem& r) {
  // Without a type there are no ceilings to compare, and the pilot does not decline. In the cases
  // below equal strength is accepted: only a stronger group opposite turns characters 0 and 1
  // away, and characters outside 0 to 2 decline every time.
  if (!o.type) return false;
  switch (o.Character()) {
    case 0:
      return r.Y > o.type->combatCeiling || GroupStrength(r) > GroupStrength(o);
    case 1:
      return r.Y > o.type->ceiling || GroupStrength(r) > GroupStrength(o);
    case 2:
      return r.Y > o.type->ceiling;
    default:
      return true;
  }
}

// The message when the player's autopilot takes on the same opponent again.
std::uint16_t OpponentText(const AirItem& t) {
  // The waypoint's action decides the text first; without a waypoint, or with another action, the
  // engine kind picks between the two general texts.
  if (const WaypointItem* w = CurrentWaypoint(t)) {
    switch (w->action) {
      case kActionReconnaissance:
        return TEXT_ENEMYISRECONN;
      case kActionSpotting:
        return TEXT_ENEMYISSPOTTER;
      case kActionBalloonAttack:
        return TEXT_THREATTOBALLOON;
      case kActionStrafing:
        return TEXT_ENEMYONGROUNDATTK;
      default:
        break;
    }
  }
  return EngineKind(t) == 0 ? TEXT_ENEMYISBOMBER : TEXT_GM_ENEMYACCLOSE;
}

// The player's aircraft flown by the autopilot.
bool PlayerOnAutopilot(const AirItem& a) { return IsPlayerAircraft(&a) && TheFlightModel.mode == FLIGHT_AUTOMATIC; }

}  // namespace

// Passing null returns music requests to Sound.
void SetMusicRequestSink(MusicRequestFn fn) { musicSink = fn; }

// Only the first of a group or the player's own aircraft gets through, so members reacting to the
// same sighting don't each ask for music. Whether the group is the player's is left to the caller.
void PlayerGroupMusic(AirItem& a, int n) {
  if (!FirstOfGroup(a) && !IsPlayerAircraft(&a)) return;
  if (musicSink)
    musicSink(n);
  else
    Sound.ChangeMusic(static_cast<FileNum>(n), kMusicVolume, kMusicFade);
}

// The target's attacker link is cleared only if it names this aircraft, since another may have
// taken the place. That frees the target for picks that ask for an unattacked one.
void EndCombat(AirItem& a) {
  a.SetMoveCode(MC_ROUTE);
  if (AirItem* t = AsAir(a.target); t && t->attacker == &a) t->attacker = nullptr;
  a.target = nullptr;
  if (PlayerGroup(a)) Sound.ReleaseSequences(-1);
}

void EndGroupCombat(AirItem& a) {
  // Kept before the walk because the aircraft is itself the first member visited, and EndCombat
  // changes its move code to MC_ROUTE.
  const std::uint8_t movecode = a.MoveCode();
  // Whether a fights is asked once a flight, as each flight's pass begins.
  bool fighting = false;
  ForEachFlightMember(
      a, [&] { fighting = InCombat(a); },
      [&](AirItem& m) {
        // If the aircraft fights with a manoeuvre up to MANOEUVRE_TOPCOVER, its own flight is
        // filtered by manoeuvre; by the next flight it has left combat, and members there are
        // matched on the kept move code alone. With a higher manoeuvre it stays in combat and the
        // filter holds for every flight.
        if (fighting) {
          if (InCombat(m) && m.ManoeuvreKind() <= MANOEUVRE_TOPCOVER) EndCombat(m);
        } else if (m.MoveCode() == movecode) {
          EndCombat(m);
        }
      });
}

void EngageGroup(AirItem& a) {
  // Read once, up front: Engage moves the first member to MC_COMBAT, and comparing with the live
  // code would then miss the rest. Each member engages the target it already holds.
  const std::uint8_t movecode = a.MoveCode();
  ForEachInGroup(a, [&](AirItem& m) {
    if (m.MoveCode() == movecode && !IsBadlyDamaged(m) && EngineKind(m) != 0) Engage(m, m.target);
  });
}

void ReleaseFormation(AirItem& a) {
  ForEachInGroup(a, [](AirItem& m) { m.SetFormedUp(false); });
}

// Both items are reduced to the head of their group, through flight leader and then group leader,
// and the heads compared. Items that are not aircraft stand for themselves, so two nulls count as
// the same.
bool SameAirGroup(const Item* a, const Item* b) {
  auto reduce = [](const Item* i) -> const Item* {
    const AirItem* air = AsAir(i);
    if (!air) return i;
    if (const AirItem* l = AirLeaderOf(*air)) air = l;
    if (const AirItem* g = GroupLeaderOf(*air)) return g;
    return air;
  };
  return reduce(a) == reduce(b);
}

void Engage(AirItem& a, Item* t) {
  Item* old = a.target;
  // Must come before the target is replaced, while the old link can still be followed. When the
  // same target is engaged again, the link is set anew further down.
  if (AirItem* o = AsAir(old); o && o->attacker == &a) o->attacker = nullptr;

  AirItem* ta = AsAir(t);
  if (ta && PlayerOnAutopilot(a)) {
    if (t == old) {
      if (FirstOfGroup(*ta) && ta->tally && ta->tally->texts[TALLY_TEXT_TARGET] != 0)
        PlayerGroupMusic(a, MUSIC_REENGAGE_LEADER);
      Say(MSG_OPPONENT, OpponentText(*ta), t);
    } else {
      Say(MSG_NOTICE, TEXT_GM_ENEMYACCLOSE, t);
    }
  }

  a.SetFormedUp(false);
  a.moveTimer = 0;
  a.target = t;
  a.SetMoveCode(MC_COMBAT);
  // An attacker that has since turned to another target is stale and gets replaced; one still on t
  // keeps its place. Human aircraft are not entered as attackers here.
  if (ta && !(ta->attacker && ta->attacker->target == t) && !IsHumanAircraft(&a)) ta->attacker = &a;
  a.SetManoeuvreKind(MANOEUVRE_SELECT);

  RestoreManualFlight();

  if (ta) {
    if (PlayerGroup(a) && !PlayerGroup(*ta)) {
      RaiseTally(ta, TALLY_ATTACKED_BY_PLAYER);
    } else if (!PlayerGroup(a) && PlayerGroup(*ta)) {
      const AirItem* player = PlayerAircraft();
      if (player && a.Side() != player->Side()) RaiseTally(&a, TALLY_ATTACKS_PLAYER);
    }
  }
}

// Puts the aircraft on the run-in and enters it as the target's attacker unless a current one is
// there. A null target is accepted: the aircraft still changes to MC_ESCORT_ATTACK, but holds no
// target.
void AssignRunIn(AirItem& a, Item* t) {
  a.target = t;
  a.SetFormedUp(false);
  a.SetMoveCode(MC_ESCORT_ATTACK);
  a.moveTimer = 0;
  if (AirItem* ta = AsAir(t)) {
    if (!(ta->attacker && ta->attacker->target == t)) ta->attacker = &a;
    if (IsPlayerAircraft(&a)) Say(MSG_ASSIGNED, TEXT_GM_ASSIGNEDAC, t);
  }
  a.SetManoeuvreKind(MANOEUVRE_SELECT);
}

// Picks relative to t, the target chosen just before: roles 0 and 1 get none, role 2 the next
// unattacked aircraft of t's flight, role 3 simply the next, and higher roles t itself.
AirItem* ChooseTargetByRole(AirItem& w, AirItem& t) {
  const std::uint8_t role = w.Role();
  if (role <= 1) return nullptr;
  if (role == 2) return NextInFlight(t, Unattacked);
  if (role == 3) return NextInFlight(t, Any);
  return &t;
}

AirItem* ChooseTargetByDuty(AirItem& f, AirItem& t) {
  switch (f.Duty()) {
    case 3:
      return NextFlight(t, Unattacked);
    case 4:
      return NextFlight(t, Any);
    case 5:
      // Duty 5 prefers a free aircraft in t's own flight and moves to another flight only when
      // each one there is attacked.
      if (AirItem* m = NextInFlight(t, Unattacked)) return m;
      return NextFlight(t, Any);
    case 6:
    case 7:
      return &t;
    default:
      return nullptr;
  }
}

AirItem* AssignWingmanTarget(AirItem& w, AirItem* t) {
  w.SetFormedUp(false);
  // A wingman that can't take part hands t on unchanged, so the next one picks from the same
  // place.
  if (IsBadlyDamaged(w) || EngineKind(w) == 0 || Engaging(w)) return t;
  AirItem* p = t ? ChooseTargetByRole(w, *t) : nullptr;
  AssignRunIn(w, p);
  // The pick becomes the starting point for the next wingman. As AssignRunIn has entered an
  // attacker on it, a following role 2 pick passes over it.
  return p ? p : t;
}

AirItem* AssignFlightTargets(AirItem& f, AirItem* t) {
  f.SetFormedUp(false);
  if (Engaging(f) || f.Duty() == 0) return t;
  AirItem* p = t ? ChooseTargetByDuty(f, *t) : nullptr;
  // A leader that is damaged or has engine kind 0 gets no run-in itself, but its pick still serves
  // as the starting point for its wingmen.
  if (!IsBadlyDamaged(f) && EngineKind(f) != 0) AssignRunIn(f, p);
  AirItem* q = p;
  int n = 0;
  for (AirItem* w = NextOf(f); w && n < kGroupLimit; w = NextOf(*w), ++n) q = AssignWingmanTarget(*w, q);
  // Returns the leader's pick and not the last wingman's, so the next flight chooses relative to a
  // flight-level target.
  return p ? p : t;
}

// Expects MoveTarget to hold the range of the sighting. The result tells whether the aircraft
// reacted by taking up the enemy; false means a neutral or a declined one.
bool EnemySighting(AirItem& o, AirItem& r) {
  if (Neutral(r)) return false;
  const std::int32_t range = MoveTarget.targetRange;

  if (PlayerGroup(o)) {
    int music = MUSIC_UNARMED_SIGHTED;
    if (r.target)
      music = MUSIC_ENGAGED_ENEMY_SIGHTED;
    else if (EngineKind(r) != 0)
      music = MUSIC_ENEMY_SIGHTED;
    PlayerGroupMusic(o, music);
  }

  World* world = MoveWorld ? MoveWorld : SimulationWorld();
  if (world) TriggerBattlefieldEvents(ThePersons, *world, &r, &o);

  // Beyond close range a wingman acts alone only while its leader has no target and is not in
  // combat. Otherwise the sighting is passed on as a message and the checks below still apply.
  if (range > kCloseRange && o.IsWingman() && !FirstOfGroup(o)) {
    AirItem* l = AirLeaderOf(o) ? AirLeaderOf(o) : GroupLeaderOf(o);
    if (l && !l->target && !InCombat(*l)) {
      o.target = &r;
      o.SetMoveCode(MC_ROUTE_ENGAGE);
      o.SetFormedUp(false);
      return true;
    }
    QueueMessageForPlayer(ThePersons.messages, o, MSG_SIGHTING, TEXT_UNFRIENDLYSIGHTED, &r);
  }

  if (range > kLongRange) {
    // The target is noted before the odds are weighed, so it stays set even when the pilot
    // declines. An aircraft in combat keeps the target it has.
    if (!InCombat(o)) o.target = &r;
    if (o.MoveCode() == MC_ROUTE_ENGAGE) return true;
    if (DeclinesFarEnemy(o, r)) {
      QueueMessageForUnit(ThePersons.messages, o, MSG_SIGHTING, TEXT_UNFRIENDLYSIGHTED, &r);
      return false;
    }
  }

  if (range < kCloseRange) {
    // Taken before Engage, which changes the move code the test depends on.
    const bool bounced = o.MoveCode() < MC_ESCORT_ATTACK;
    Engage(o, &r);
    if (bounced && PlayerGroup(o)) {
      Say(MSG_ALARM, TEXT_BOUNCED, &r);
      PlayerGroupMusic(o, MUSIC_BOUNCED);
    }
    ReleaseFormation(o);
    return true;
  }

  // An aircraft with a leader commits only itself; handing out targets to wingmen and other
  // flights is left to leaders.
  if (AirLeaderOf(o)) {
    AssignRunIn(o, &r);
    return true;
  }
  AirItem* p = &r;
  // A formed-up enemy is traded for its flight leader, and the first of a group goes on to the
  // group leader. The wingmen's picks then start from the head of the formation.
  if (p->FormedUp() && AirLeaderOf(*p)) p = AirLeaderOf(*p);
  if (FirstOfGroup(o) && p->FormedUp() && GroupLeaderOf(*p)) p = GroupLeaderOf(*p);
  AssignRunIn(o, p);
  AirItem* q = p;
  int n = 0;
  for (AirItem* w = NextOf(o); w && n < kGroupLimit; w = NextOf(*w), ++n) q = AssignWingmanTarget(*w, q);
  if (FirstOfGroup(o) && !AirLeaderOf(*p)) {
    // The flights start again from the leader's target, not from where the wingmen's picks ended.
    // The walk stops at o in case the flights are linked in a ring.
    q = p;
    n = 0;
    for (AirItem* f = o.nextFlight; f && f != &o && n < kGroupLimit; f = f->nextFlight, ++n)
      q = AssignFlightTargets(*f, q);
  }
  return true;
}

// Returns false on every path: joining a friend's fight shows only in the changes made to o.
bool FriendlySighting(AirItem& o, AirItem& r) {
  if (Neutral(r)) return false;
  const std::int32_t range = MoveTarget.targetRange;
  AirItem* q = AsAir(r.target);
  // Only a friend whose opponent has no attacker entered is considered here; other friends go on
  // to the far-range report.
  if (Engaging(r) && q && !q->attacker) {
    if (PlayerGroup(o) && !PlayerGroup(r)) QueueMessage(ThePersons.messages, MSG_SIGHTING, TEXT_DOGFIGHTSIGHTED, &r);
    if (!o.target && o.MoveCode() < MC_ESCORT_ATTACK) o.target = q;
    const bool sameLeader = AirLeaderOf(r) == AirLeaderOf(o);
    const bool wingOfOurs = AirLeaderOf(r) == &o || sameLeader;
    if (range <= kHelpRange) {
      // Up to kLongRange the formation is merely released. From there to kHelpRange being chased
      // or belonging to the same flight is enough to help; beyond it both are needed.
      if (range <= kLongRange) {
        ReleaseFormation(o);
        return false;
      }
      if (BeingChased(r) || wingOfOurs) EnemySighting(o, *q);
    } else if (BeingChased(r) && wingOfOurs) {
      EnemySighting(o, *q);
    }
    return false;
  }
  if (range > kFriendFarRange && PlayerGroup(o) && !PlayerGroup(r)) {
    RaiseTally(&r, TALLY_SEEN_BY_PLAYER);
    QueueMessage(ThePersons.messages, MSG_SIGHTING, TEXT_FRIENDLYSIGHTED, &r);
    PlayerGroupMusic(o, MUSIC_FRIEND_SIGHTED);
  }
  return false;
}

bool FarSighting(AirItem& o, AirItem& r) {
  if (Neutral(r)) return false;
  if (!o.target && r.Side() != o.Side()) o.target = &r;
  if (PlayerGroup(o) && !PlayerGroup(r)) {
    QueueMessage(ThePersons.messages, MSG_SIGHTING, TEXT_UNKNOWNSIGHTED, &o);
    PlayerGroupMusic(o, MUSIC_FAR_CONTACT);
    RaiseTally(&r, TALLY_SEEN_BY_PLAYER);
  } else if (!PlayerGroup(o) && !PlayerGroup(r)) {
    RaiseTally(&r, TALLY_SEEN_FAR);
  }
  return false;
}

bool RunInSighting(AirItem& o, AirItem& r) {
  // Limited to aircraft without a leader and to enemies nobody has been entered against, so a
  // run-in is not diverted to a target already taken.
  if (Neutral(r) || AirLeaderOf(o) || r.attacker) return false;
  const std::int32_t range = MoveTarget.targetRange;
  if (range < kCloseRange) return EnemySighting(o, r);
  if (range < kRunInNear) {
    // With a sighting at 80000, a current target at 90000 is kept and one at 120000 is given up.
    // RangeTo restores MoveTarget, so EnemySighting still reads 80000.
    if (!o.target || RangeTo(o, *o.target) > kRunInNear) return EnemySighting(o, r);
  }
  return false;
}

// Takes the first unattacked member in range of the flight the leader's target belongs to, which
// need not be the nearest. MoveTarget is overwritten by the measuring and not restored.
bool JoinLeaderFight(AirItem& o) {
  AirItem* l = AirLeaderOf(o);
  AirItem* t = l ? AsAir(l->target) : nullptr;
  if (!t) return false;
  AirItem* first = AirLeaderOf(*t) ? AirLeaderOf(*t) : t;
  int n = 0;
  for (AirItem* m = first; m && n < kGroupLimit; m = NextOf(*m), ++n) {
    if (m->attacker) continue;
    RangeBearingToPoint(o, m->X, m->Y, m->Z);
    if (MoveTarget.targetRange < kHelpRange) {
      Engage(o, m);
      return true;
    }
  }
  return false;
}

bool AccelerationAllowed() {
  AirItem* player = PlayerAircraft();
  if (!player) return false;
  if (!CurrentWaypoint(*player)) {
    Say(MSG_NOTICE, TEXT_ENTERLANDING, player->home);
    return false;
  }
  if (AircraftDamaged(*player)) return false;
  for (AirItem* x : KnownAC.slots) {
    // The target is required here because the message below names it when the fighter is on the
    // player's side.
    if (!x || x == player || !InCombat(*x) || !x->target) continue;
    if (RangeTo(*player, *x) >= kFightNearby) continue;
    // Names the opponent in either case: a friend's target, or the fighter itself when it is on
    // another side.
    Say(MSG_NOTICE, 0, x->Side() == player->Side() ? x->target : x);
    return false;
  }
  return true;
}
