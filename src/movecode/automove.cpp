// Route following and waypoint actions.
#include "movecode/automove.h"

#include <cstdlib>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "3d/simlink.h"
#include "ai/aircraftlinks.h"
#include "ai/engage.h"
#include "ai/manoeuvre.h"
#include "ai/steer.h"
#include "bfields/bfevents.h"
#include "bfields/persons.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "general/winerror.h"
#include "hardware/miles.h"
#include "movecode/achandlers.h"
#include "movecode/flymodel.h"
#include "movecode/formation.h"
#include "movecode/handlers.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/stepmath.h"
#include "text/textref.h"

// Moves aircraft along their routes and carries out what a waypoint asks on arrival. WaypointStep
// chooses between flying to the item's own waypoint and following a leader; both set a point in
// the shared MoveTarget, measure range and bearing to it, then adjust speed, turn and climb.
// Arrival leads through ArriveAtWaypoint and ApplyWaypointAction to ApplyAction, run for the group
// members on the same leg. PlayerRouteCheck makes the arrival test for an aircraft under the
// player's control. Since each measurement overwrites MoveTarget, a value needed later has to be
// copied before the next one.
#define AUTOMOVE_SRC "C:movecode\\automove"

namespace {

constexpr int kNullWaypointLine = 2641;

// Without a waypoint an aircraft steers for a point this far above its home, 800 metres in the
// centimetres used for ranges here, and has arrived within twice that distance.
constexpr std::int32_t kHomeHeight = 80000;
constexpr std::int32_t kHomeArrival = 160000;
constexpr std::int32_t kNear = 185196;    // 1 nautical mile in cm
constexpr std::int32_t kMiddle = 370392;  // 2
constexpr std::int32_t kFar = 925980;     // 5
constexpr std::int32_t kFormationFar = 50000;
// Between this and kSlotTurning a follower turns with its leader's roll; farther out it banks for
// itself, and closer in it matches the leader.
constexpr std::int32_t kSlotBanked = 5000;
constexpr std::int32_t kSlotTurning = 1000;
constexpr std::int32_t kLowFormation = 30480;

// Angles have 65536 units to the turn, so 3641 is 20 degrees. They are stored unsigned, and
// Signed16 or Abs16 is needed before comparing one that may be negative.
constexpr std::int32_t kHardAngle = 3641;  // 20 degrees
constexpr std::int32_t kHardWingAngle = 2549;
constexpr std::int32_t kBankedLead = 10923;  // 30 degrees
constexpr std::int32_t kTurningLead = 5461;  // 15 degrees
constexpr std::int32_t kLevelRoll = 909;     // 5 degrees
constexpr std::int32_t kSameHeading = 1820;  // 10 degrees
constexpr std::int32_t kOffCourse = 5461;    // 30 degrees

constexpr std::int32_t kLoopReserve = 180000;
constexpr std::int32_t kLoiterReserve = 360000;
constexpr int kFewRounds = 20;
constexpr std::uint16_t kWaitTimer = 18000;
constexpr std::uint16_t kWaitDescending = 1000;
constexpr std::uint16_t kGroundWait = 2000;

// A waypoint with this bit in its UID word gives the player no message on arrival.
constexpr std::uint16_t kWaypointQuiet = 0x2000;
constexpr std::uint16_t kWaypointUidFirst = 256, kWaypointUidLast = 511;
constexpr std::uint8_t MC_TAKE_OFF = 4;
constexpr std::uint8_t MC_GROUND = 3;
constexpr std::uint8_t MC_CONVOY = 5;
constexpr std::uint8_t MC_ESCORT = 55;
constexpr std::uint8_t KIND_GOING_HOME = 2;
constexpr std::int32_t kRouteHintSpeed = 300;
constexpr std::int32_t kEscortReach = 50000;
constexpr std::int32_t kCombatReach = 10000;
constexpr std::int32_t kRouteSlack = 50000;
constexpr std::uint8_t kLastAttackAction = 13;
constexpr std::int32_t kRegroupRange = 400000;
constexpr std::int16_t kVanishedY = -50;

// Texts and music.
constexpr std::uint16_t LIST_WPACTIONS0 = 0x2900;
constexpr std::uint16_t TEXT_WPACNOACTIONNO = 656;
constexpr std::uint16_t TEXT_CHARGESBOMBING = 603;
constexpr std::uint16_t TEXT_AMMOOUTOF = 637;
constexpr std::uint16_t TEXT_OBJECTIVESIGHTED = 639;
constexpr std::uint16_t TEXT_OBJECTIVEDESTROYED = 640;
constexpr std::uint16_t TEXT_LEADERGOINGHOME = 627;
constexpr std::uint16_t TEXT_SQUADRONREGROUPED = 1014;
constexpr FileNum MUSIC_TARGET_DESTROYED = 29465;
constexpr FileNum MUSIC_OUT_OF_AMMO = 29466;
constexpr FileNum MUSIC_OBJECTIVE = 29467;
constexpr FileNum MUSIC_BREAK_OFF = 29447;
constexpr std::int32_t kMusicVolume = 127, kMusicFade = 500;

// Jumps that land on jumps at once may nest this deep.
constexpr int kJumpDepth = 16;
// Counts the nested arrivals in JumpToWaypoint and is back at 0 when the outermost jump returns.
int jumpDepth = 0;

std::int32_t LandscapePointGround(std::int32_t x, std::int32_t y, std::int32_t z) { return PointGroundHeight(x, y, z); }
// Replaced through SetRouteGroundSource. Null restores this default there, so the pointer can be
// called without a test; the three sources below work the same way.
PointGroundFn groundSource = LandscapePointGround;

// Tries launcher numbers 0 to 3 and takes the first that exists. Null means the item has none,
// which StoreRounds reads as no rounds.
std::uint8_t* LandscapeFirstLauncher(Item& item) {
  for (int n = 0; n < 4; ++n) {
    std::int32_t x = 0, y = 0, z = 0;
    if (std::uint8_t* store = FindWeaponLauncher(item, n, x, y, z)) return store;
  }
  return nullptr;
}
FirstLauncherFn launcherSource = LandscapeFirstLauncher;

TextListEntryFn listSource = TextSystemListEntry;

std::uint16_t TextSystemUidText(int uid) { return UIDTextRef(TEXTSYSTEM, uid); }
UidTextFn uidTextSource = TextSystemUidText;

// A link can hold an unresolved reference instead of an address, so a null test alone would let it
// be followed.
bool Linked(const ItemPos* p) { return p && !IsUnresolved(p); }

Item* TargetOf(const WaypointItem& w) { return Linked(w.target) ? w.target : nullptr; }

bool FirstOfGroup(const MobileItem& item) { return item.slot == 0; }

// Measures into local variables and leaves MoveTarget as it was, so it can be called between
// setting a point and using it.
std::int32_t RangeTo(const ItemPos& from, std::int32_t x, std::int32_t y, std::int32_t z) {
  std::int32_t range = 0;
  std::uint16_t heading = 0, pitch = 0;
  Maths.RangeHeadingPitch(x - from.X, y - from.Y, z - from.Z, range, heading, pitch);
  return range;
}

void Music(FileNum music) { Sound.ChangeMusic(music, kMusicVolume, kMusicFade); }

void Message(std::uint8_t kind, std::uint16_t text, Item* subject) {
  QueueMessage(ThePersons.messages, kind, text, subject);
}

// The group walk: the item, the rest of its flight along `next`, then the
// flights after it along the flight leader's `nextFlight`. Ground movers
// have no flights.
MobileItem* NextInGroup(MobileItem& member) {
  if (!IsAirItem(member)) return nullptr;
  if (member.next) return member.next;
  // At the end of a flight the walk goes back to that flight's leader for the link to the next
  // one. Flights A1, A2 and B1, B2 are visited as A1, A2, B1, B2.
  AirItem* head = AsAir(LeaderOf(member) ? LeaderOf(member) : &member);
  return head ? head->nextFlight : nullptr;
}

// Visits at most kGroupLimit members. The ring test catches links that lead back to the start; the
// limit also ends a ring that never returns there. The next member is found after f has run, so f
// must leave the links usable.
template <typename F>
void ForEachInGroup(MobileItem& item, F f) {
  int n = 0;
  for (MobileItem* m = &item; m && n < kGroupLimit; m = NextInGroup(*m), ++n) {
    if (n > 0 && m == &item) break;  // flights linked round in a ring
    f(*m);
  }
}

// Timers let a distant item coast between course corrections. Within one nautical mile the timer
// is left alone unless nearToo is set, so a follower near its leader corrects at every step.
void SetTimerByRange(MobileItem& item, std::int32_t range, bool nearToo) {
  if (range > kFar)
    SetMoveTimer(item, 2000);
  else if (range > kMiddle)
    SetMoveTimer(item, 3000);
  else if (nearToo || range > kNear)
    SetMoveTimer(item, 500);
}

// The item halts where it is: route following has nowhere to send it.
void Halt(MobileItem& item) { item.SetMoveCode(MC_HALTED); }

// The steering point; false when the item has neither a waypoint nor a home.
bool SteerPoint(MobileItem& item) {
  const WaypointItem* w = CurrentWaypoint(item);
  std::int32_t x = 0, y = 0, z = 0;
  bool added = false;
  if (w) {
    x = w->X;
    y = w->Y;
    z = w->Z;
    MoveTarget.arrivalRange = static_cast<std::int32_t>(w->arrivalRange);
    const AirItem* a = IsAirItem(item) ? static_cast<const AirItem*>(&item) : nullptr;
    if (const Item* t = TargetOf(*w)) {
      x += t->X;
      y += t->Y;
      z += t->Z;
      added = true;
    } else if (a && a->groupTarget) {
      const Item* g = a->groupTarget;
      const AirItem* ga = IsAirItem(*g) ? static_cast<const AirItem*>(g) : nullptr;
      const Item* p = ga && ga->target ? ga->target : g;
      x += p->X;
      y += p->Y;
      z += p->Z;
      added = true;
    }
  } else {
    const AirItem* a = IsAirItem(item) ? static_cast<const AirItem*>(&item) : nullptr;
    if (!a || !a->home) {
      // With nowhere to go the point is the item's own position. The false result tells the caller
      // not to steer by it.
      SetPoint(item.X, item.Y, item.Z);
      MoveTarget.arrivalRange = 0;
      return false;
    }
    x = a->home->X;
    y = a->home->Y + kHomeHeight;
    z = a->home->Z;
    MoveTarget.arrivalRange = kHomeArrival;
    added = true;
  }
  // For a point measured from another item, zero or less means a height above the ground. A sum of
  // -3000 over ground at 1200 becomes 4200.
  if (added && y <= 0) y = groundSource(x, y, z) - y;
  SetPoint(x, y, z);
  return true;
}

// Leaves the absolute position in MoveTarget and may rewrite the waypoint's own Y. A waypoint
// placed by another waypoint is resolved through that one first, and the depth limit turns a
// circular chain into a fatal error instead of endless recursion.
std::int32_t* WaypointPositionAt(WaypointItem* w, int depth) {
  if (!w) FatalError(Error, AUTOMOVE_SRC "%i ", kNullWaypointLine);
  if (depth > WAYPOINT_TARGET_DEPTH) {
    FATAL_MSG(AUTOMOVE_SRC, "Waypoint %d is placed relative to a loop of waypoints", w->UID());
  }
  std::int32_t x = w->X, y = w->Y, z = w->Z;
  if (Item* t = TargetOf(*w)) {
    std::int32_t rx = t->X, ry = t->Y, rz = t->Z;
    const std::uint16_t uid = t->UID();
    // The UID range shows that the target is itself a waypoint, which is what permits the cast
    // below.
    if (uid >= kWaypointUidFirst && uid <= kWaypointUidLast) {
      WaypointPositionAt(static_cast<WaypointItem*>(static_cast<ItemPos*>(t)), depth + 1);
      rx = MoveTarget.targetX;
      ry = MoveTarget.targetY;
      rz = MoveTarget.targetZ;
    }
    // A reference standing on the ground (Y 0) is the ground under it, at
    // every read, so that a height resolved once reads the same again.
    if (ry == 0) {
      ry = groundSource(rx, ry, rz);
      // The negative sign is used up at the first read: -3000 becomes 3000 above the reference,
      // and later reads find it positive.
      if (w->Y < 0) w->Y = -w->Y;
    }
    x = rx + w->X;
    y = ry + w->Y;
    z = rz + w->Z;
  } else if (w->Y <= 0) {
    const std::int32_t ground = groundSource(w->X, w->Y, w->Z);
    // The resolved height is stored, so ground at 1200 turns -3000 into 4200 once and later calls
    // skip this branch. A ground height of 0 leaves the waypoint unresolved, to be tried again at
    // the next call.
    if (ground != 0) {
      w->Y = ground - w->Y;
      y = w->Y;
    }
  }
  // The waypoint's own radius, whatever the waypoints it is placed by hold.
  MoveTarget.arrivalRange = static_cast<std::int32_t>(w->arrivalRange);
  return SetPoint(x, y, z);
}

// An attack waypoint (actions 8 to 13) that hands the player's flight back
// to him while the automatic flight flies it: arriving there restores the
// stick and real time.
bool HandsBackAtAttack(const AirItem& item) {
  const WaypointItem* w = CurrentWaypoint(item);
  return w && w->action >= WPA_BOMB && w->action <= kLastAttackAction && TheFlightModel.mode == FLIGHT_AUTOMATIC &&
         InPlayerGroup(&item);
}

// Flying for the item's own waypoint: measure it, climb, speed and turn toward
// it, then arrive or wait on the move timer while far.
void FlyOwnRoute(AirItem& item) {
  // While the timer runs, the steering is skipped and the aircraft moves on with the velocity it
  // has.
  if (CountDownMoveTimer(item) == 0) {
    CurrentWaypointTarget(item);
    // Finding no point halts the item, and steering on would move it by a point it cannot use.
    if (item.MoveCode() == MC_HALTED) return;
    // An attack waypoint often lies on its target (a balloon, a hangar):
    // arriving within the speed rule would hand the player his aircraft
    // inside it, and the first step in real time is a collision. The
    // automatic flight arrives where the player's own flying would (the
    // route check's radius), short of the target.
    if (HandsBackAtAttack(item)) MoveTarget.arrivalRange += kRouteSlack;
    const std::int32_t ty = MoveTarget.targetY;
    RangeBearingToPoint(item, MoveTarget.targetX, ty, MoveTarget.targetZ);
    const bool far = MoveTarget.targetRange > kNear;
    // The steepest pitch allowed at this altitude, and also the pitch used for climbing far from
    // the waypoint.
    const std::int32_t m = ClimbRateAtAltitude(item) + static_cast<std::int32_t>(item.type->climbPitch);
    if (Signed16(MoveTarget.targetPitch) > m) {
      MoveTarget.targetPitch = static_cast<std::uint16_t>(m);
      // Takes the height still to gain off the range: 200000 away and 50000 below leaves 150000
      // for the decisions that follow.
      MoveTarget.targetRange -= ty - item.Y;
    }
    // The pitch is compared unsigned here. With a limit of 1820 a climb of 500 is raised to 1820,
    // while a descent of -500 reads as 65036 and stays a descent.
    if (far && static_cast<std::int32_t>(MoveTarget.targetPitch) < m) {
      MoveTarget.targetPitch = static_cast<std::uint16_t>(m);
    }
    // Every term moves the item: all of them run.
    bool settled = far;
    settled = WaypointSpeed(item) && settled;
    settled = BankedTurnToBearing(item) && settled;
    settled = ClimbToward(item) && settled;
    VelocityFromHeading(item);
    // The timer is set when speed, turn and climb have settled and the point is still outside the
    // arrival radius. Otherwise arrival is tested, and the next step steers again.
    if (settled && MoveTarget.targetRange > MoveTarget.arrivalRange) {
      MoveTarget.targetRange -= MoveTarget.arrivalRange;
      SetTimerByRange(item, MoveTarget.targetRange, true);
    } else if (WaypointReached(item)) {
      ArriveAtWaypoint(item);
    }
  }
  MoveAndCollide(item);
  UpdateFlightState(item);
}

// The leader of the flight comes first; a flight leader, who has none, follows the leader of the
// group.
MobileItem* FormationLeader(const AirItem& item) { return LeaderOf(item) ? LeaderOf(item) : GroupLeaderOf(item); }

bool SameLeg(const MobileItem* other, const MobileItem& item) {
  return other && other->MoveCode() == item.MoveCode() && other->waypoint == item.waypoint;
}

// Looks at the starting waypoint too, so callers pass the one after the current. The count ends
// the search on a route linked into a ring.
WaypointItem* ForwardToAction(WaypointItem* from, std::uint8_t action) {
  int n = 0;
  for (WaypointItem* w = from; w && n < kGroupLimit; w = w->next, ++n)
    if (w->action == action) return w;
  return nullptr;
}

bool ShortOrDamaged(const AirItem& a, std::int32_t reserve) { return FuelShort(a, reserve) || AircraftDamaged(a); }

// Actions, each on one member; each answers the action the following
// members take.
std::uint8_t ActionLoop(MobileItem& item, WaypointItem* w) {
  const AirItem* a = AsAir(&item);
  const WaypointItem* next = w ? w->next : nullptr;
  const bool late = next && next->time != 0 && Clock.missionTime > next->time;
  // Leaves the loop when late, short of fuel, damaged or low on rounds. An item without a launcher
  // counts as having none. The answer 0 makes the members after it simply advance, so the group
  // leaves together and does not decide one by one.
  if (late || (a && ShortOrDamaged(*a, kLoopReserve)) || FirstLauncherRounds(item) < kFewRounds) {
    NextWaypoint(item);
    return 0;
  }
  int n = 0;
  for (WaypointItem* p = w ? w->previous : nullptr; p && n < kGroupLimit; p = p->previous, ++n) {
    // Goes back to the nearest earlier loop mark. If the route has none, the item moves on to the
    // next waypoint.
    if (p->action == WPA_LOOP_BACK || p->action == WPA_LOOP) {
      item.waypoint = p;
      return WPA_LOOP;
    }
  }
  NextWaypoint(item);
  return WPA_LOOP;
}

void ActionLoiter(MobileItem& item) {
  if (const AirItem* a = AsAir(&item); a && ShortOrDamaged(*a, kLoiterReserve)) {
    NextWaypoint(item);
    return;
  }
  // The wait is shortened from 18000 to 1000 while the aircraft is descending, so its height is
  // looked at again soon.
  if (item.ClassCode() > ICC_AIR) SetMoveTimer(item, item.velocityY >= 0 ? kWaitTimer : kWaitDescending);
}

std::uint8_t ActionLoopEnd(MobileItem& item) {
  std::uint8_t result = WPA_LOOP_END;
  const AirItem* a = AsAir(&item);
  if (a && (ShortOrDamaged(*a, kLoopReserve) || FirstLauncherRounds(item) < kFewRounds)) {
    WaypointItem* w = CurrentWaypoint(item);
    // Jumps ahead to the next loop waypoint; the call to NextWaypoint at the end then steps past
    // it. The changed answer sends the following members the same way without testing their own
    // fuel.
    if (WaypointItem* loop = ForwardToAction(w ? w->next : nullptr, WPA_LOOP)) {
      item.waypoint = loop;
      result = WPA_SKIP_TO_LOOP;
    }
  }
  NextWaypoint(item);
  return result;
}

void ActionSkipToLoop(MobileItem& item) {
  WaypointItem* w = CurrentWaypoint(item);
  if (WaypointItem* loop = ForwardToAction(w ? w->next : nullptr, WPA_LOOP)) item.waypoint = loop;
  NextWaypoint(item);
}

// While the target stands, aircraft return to the previous waypoint and so fly the approach again,
// and ground movers wait on a timer. Without a target the route goes on, which keeps an item from
// waiting for nothing.
void ActionRepeatUntilDestroyed(MobileItem& item, WaypointItem* w) {
  const Item* t = w ? TargetOf(*w) : nullptr;
  if (!t || Destroyed(*t)) {
    NextWaypoint(item);
  } else if (IsAirItem(item)) {
    if (w->previous) item.waypoint = w->previous;
  } else if (item.MoveCode() == MC_GROUND || item.MoveCode() == MC_CONVOY) {
    SetMoveTimer(item, kGroundWait);
  }
}

void ActionEndRoute(MobileItem& item) {
  // A cleared waypoint makes SteerPoint choose the home of the aircraft from now on.
  item.waypoint = nullptr;
  if (InPlayerGroup(&item)) RestoreManualFlight();
  if (AirItem* a = AsAir(&item); a && FirstOfGroup(item)) a->groupLeader = nullptr;
}

void ActionAttack(MobileItem& item, WaypointItem* w, std::uint8_t attack) {
  AirItem* a = AsAir(&item);
  if (!a) return;  // attacks are flown by aircraft
  Item* target = w ? TargetOf(*w) : nullptr;
  // Finds the aircraft whose progress decides the attack: from the member to its flight leader,
  // then to the group leader if that flight is not the first.
  AirItem* f = AsAir(LeaderOf(*a)) ? AsAir(LeaderOf(*a)) : a;
  if (!FirstOfGroup(*f) && GroupLeaderOf(*f)) f = GroupLeaderOf(*f);
  AirItem* g = GroupLeaderOf(*f);
  if (g) {
    // While the leader is still at this waypoint the others hold. Once he has left it, the attack
    // is over for them too: they take the next waypoint, and a bombing run is ended.
    if (g->waypoint == w) {
      if (IsPlayerAircraft(a)) Message(7, TEXT_CHARGESBOMBING, target);
      if (a->FlightSlot() == 0) SetMoveTimer(*a, a->velocityY < 0 ? kWaitDescending : kWaitTimer);
    } else {
      if (IsPlayerAircraft(a) && a->MoveCode() != MC_BOMBING) {
        const bool gone = target && Destroyed(*target);
        Music(gone ? MUSIC_TARGET_DESTROYED : MUSIC_OUT_OF_AMMO);
        Message(7, gone ? TEXT_OBJECTIVEDESTROYED : TEXT_AMMOOUTOF, target);
      }
      NextWaypoint(*a);
      if (a->MoveCode() == MC_BOMBING) EndCombat(*a);
    }
    return;
  }
  // The leading aircraft does not start an attack on a target that is already damaged or
  // destroyed.
  if (target && (target->DamageLevel() != 0 || Destroyed(*target))) {
    NextWaypoint(*a);
    if (a->MoveCode() == MC_BOMBING) EndCombat(*a);
    return;
  }
  a->SetMoveCode(attack);
  if (InPlayerGroup(a)) RestoreManualFlight();
}

void ActionLand(MobileItem& item) {
  const AirItem* a = AsAir(&item);
  // Only an aircraft with a home has somewhere to land.
  if (a && a->home)
    item.SetMoveCode(MC_LANDING);
  else
    Halt(item);
}

void PointAtTarget(MobileItem& item) {
  if (!SteerPoint(item)) return;
  RangeBearingToPoint(item, MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ);
  item.Heading = MoveTarget.targetBearing;
  item.Pitch = MoveTarget.targetPitch;
}

void JumpToWaypoint(MobileItem& item) {
  // Kept to recognise the end of the route, where NextWaypoint leaves the waypoint as it is.
  // Arriving there again would repeat the same jump.
  const ItemPos* before = item.waypoint;
  NextWaypoint(item);
  if (SteerPoint(item)) {
    item.X = MoveTarget.targetX;
    item.Y = MoveTarget.targetY;
    item.Z = MoveTarget.targetZ;
  }
  if (const WaypointItem* w = CurrentWaypoint(item); w && w->speed != 0)
    item.speed = static_cast<std::int16_t>(w->speed);
  // A jump that goes nowhere (the route's last waypoint), or a run of jumps
  // deeper than a route could hold, arrives no further.
  if (item.waypoint != before && jumpDepth < kJumpDepth) {
    ++jumpDepth;
    ArriveAtWaypoint(item);
    --jumpDepth;
  }
  // Done after the nested arrival, which may have moved the item and changed its waypoint, so that
  // the aircraft ends level and facing the point it flies to next.
  item.Roll = 0;
  PointAtTarget(item);
}

// The returned action replaces the one given to the next member of the group. Most cases return it
// unchanged; the loop cases and WPA_FIRST_ONLY use the result to let the first member decide for
// the others.
std::uint8_t ApplyAction(MobileItem& item, WaypointItem* w, std::uint8_t action) {
  switch (action) {
    case 0:
    case 1:
    case 2:
    case WPA_LOOP_BACK:
    case 18:
    case 19:
      NextWaypoint(item);
      break;
    case WPA_END_ROUTE:
      ActionEndRoute(item);
      break;
    case WPA_LOOP:
      return ActionLoop(item, w);
    case 6:
    case 7:
      ActionLoiter(item);
      break;
    case WPA_BOMB:
    case 9:
    case 11:
      ActionAttack(item, w, MC_BOMBING);
      break;
    case WPA_GROUND_ATTACK:
    case 12:
    case 13:
      ActionAttack(item, w, MC_GROUND_ATTACK);
      break;
    case WPA_LOOP_END:
      return ActionLoopEnd(item);
    case WPA_UNTIL_DESTROYED:
      ActionRepeatUntilDestroyed(item, w);
      break;
    case WPA_FIRST_ONLY:
      NextWaypoint(item);
      return WPA_NOTHING;
    case WPA_VANISH:
    case 20:
      item.SetMoveCode(MC_HALTED);
      item.Y = kVanishedY;
      break;
    case WPA_JUMP:
      JumpToWaypoint(item);
      break;
    case WPA_SKIP_TO_LOOP:
      ActionSkipToLoop(item);
      break;
    case WPA_LAND:
      ActionLand(item);
      break;
    default:
      break;  // 22, 24, 26 and above
  }
  return action;
}

}  // namespace

// Returns the clock to real time together with the controls, so the player does not take over at
// the fixed step of the automatic flight.
void RestoreManualFlight() {
  SetClockFixedStep(Clock, 0);
  ToggleFlightMode(TheFlightModel, FLIGHT_MANUAL);
}

// Gives null both for no waypoint and for an unresolved one, so callers need a single test.
WaypointItem* CurrentWaypoint(const MobileItem& item) {
  return Linked(item.waypoint) ? static_cast<WaypointItem*>(item.waypoint) : nullptr;
}

void SetRouteGroundSource(PointGroundFn fn) { groundSource = fn ? fn : LandscapePointGround; }
void SetRouteLauncherSource(FirstLauncherFn fn) { launcherSource = fn ? fn : LandscapeFirstLauncher; }
void SetRouteTextSource(TextListEntryFn fn) { listSource = fn ? fn : TextSystemListEntry; }
void SetRouteUidTextSource(UidTextFn fn) { uidTextSource = fn ? fn : TextSystemUidText; }

std::int32_t* WaypointPosition(WaypointItem* waypoint) { return WaypointPositionAt(waypoint, 0); }

// The result points into MoveTarget, and the next steering or measuring call overwrites it. Use or
// copy the coordinates at once.
std::int32_t* CurrentWaypointPosition(MobileItem& item) {
  if (WaypointItem* w = CurrentWaypoint(item)) return WaypointPosition(w);
  SteerPoint(item);
  return &MoveTarget.targetX;
}

std::int32_t* CurrentWaypointTarget(MobileItem& item) {
  // An aircraft flown by a human is not halted for lack of a route.
  if (!SteerPoint(item) && !IsHumanAircraft(&item)) Halt(item);
  return &MoveTarget.targetX;
}

void WaypointStep(MobileItem& mobile, World&, bool engageOnSight) {
  AirItem* item = AsAir(&mobile);
  if (!item) return;  // routes of ground movers are their own steps
  // Sharing both move code and waypoint with a leader means flying in his formation. An aircraft
  // that is to engage on sight follows in any case, provided it has a leader.
  const bool follow = SameLeg(GroupLeaderOf(*item), *item) || SameLeg(LeaderOf(*item), *item) || engageOnSight ||
                      item->MoveCode() == MC_ROUTE_ENGAGE;
  if (follow && FormationLeader(*item)) {
    FollowLeaderStep(*item);
    return;
  }
  FlyOwnRoute(*item);
}

void FollowLeaderStep(AirItem& item) {
  MobileItem* l = FormationLeader(item);
  if (!l) {
    FlyOwnRoute(item);  // nobody to follow
    return;
  }
  const AirItem* la = AsAir(l);
  // Hard flying by the leader, more than 20 degrees of roll or pitch or a large wing angle, breaks
  // the formed-up state. At a fixed clock step the formation is kept regardless.
  const bool hard =
      Abs16(l->Roll) > kHardAngle || Abs16(l->Pitch) > kHardAngle ||
      (la && (Signed16(la->rightWingAngle) > kHardWingAngle || Signed16(la->leftWingAngle) > kHardWingAngle));
  if (hard && !Clock.fixedStep) item.SetFormedUp(false);
  if (item.FormedUp()) {
    HoldFormationStep(item);
    return;
  }
  if (CountDownMoveTimer(item) != 0) {
    MoveAndCollide(item);
    UpdateFlightState(item);
    return;
  }
  if (MobileItem* leader = LeaderOf(item)) leader->SetSlowDownRequest(true);
  if (AirItem* groupLeader = GroupLeaderOf(item)) groupLeader->SetSlowDownRequest(true);

  FormationPosition(item);
  RangeBearingToPoint(item, MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ);
  // Copied now because MoveTarget may be changed further on, while the choice of turn, the timer
  // and the engage test need this first measurement.
  const std::int32_t range = MoveTarget.targetRange;
  bool settled = range > kFormationFar;
  settled = FormationSpeed(item) && settled;
  settled = ClimbToward(item) && settled;
  // A steep upward pitch close to the ground is levelled. The test takes more than a quarter turn,
  // within 30480 cm of the ground.
  if (Signed16(MoveTarget.targetPitch) > 0x4000 && item.Y < groundSource(item.X, item.Y, item.Z) + kLowFormation) {
    MoveTarget.targetPitch = 0;
  }
  const std::int32_t leadRoll = Abs16(l->Roll);
  if (range > kSlotBanked || leadRoll > kBankedLead) {
    settled = BankedTurnToBearing(item) && settled;
    VelocityFromHeading(item);
  } else if (range > kSlotTurning || leadRoll > kTurningLead) {
    TurnToBearing(item);
    item.Roll = l->Roll;
    VelocityFromHeading(item);
  } else {
    MatchLeader(item, *l);
  }
  if (settled) SetTimerByRange(item, range, false);
  MoveAndCollide(item);
  UpdateFlightState(item);

  // The radius for joining grows with the surplus of speed: 30 faster than the leader gives 300,
  // and equal speed gives the minimum of 100. A slower follower gets a negative radius.
  std::int32_t arrival = 10 * (item.speed - l->speed);
  if (arrival >= 0 && arrival < 100) arrival = 100;
  MoveTarget.arrivalRange = arrival;
  if (WaypointReached(item) && Abs16(item.Roll) < kLevelRoll &&
      std::abs(Signed16(static_cast<std::uint16_t>(item.Heading - l->Heading))) <= kSameHeading) {
    item.SetFormedUp(true);
  }

  // Back near the leader, the aircraft returns to plain route flying and the leader is told of the
  // target it had noticed.
  if (item.target && item.MoveCode() == MC_ROUTE_ENGAGE && range < kFormationFar) {
    item.SetMoveCode(MC_ROUTE);
    const Item* t = item.target;
    // The sighting reads its range from the measurement, so measure it there.
    RangeBearingToPoint(item, t->X, t->Y, t->Z);
    if (MoveTarget.targetRange < kFar) {
      AirItem* sighter = AsAir(l);
      if (AirItem* enemy = AsAir(item.target); sighter && enemy) EnemySighting(*sighter, *enemy);
    }
  }
}

void CopyLeaderMotion(MobileItem& item, const MobileItem& leader) {
  item.velocityX = leader.velocityX;
  item.velocityY = leader.velocityY;
  item.velocityZ = leader.velocityZ;
  item.horizontalSpeed = leader.horizontalSpeed;
  item.speed = leader.speed;
  item.Heading = leader.Heading;
  item.Pitch = leader.Pitch;
  item.Roll = leader.Roll;
}

void HoldFormationStep(AirItem& item) {
  MobileItem* l = FormationLeader(item);
  if (!l) return;
  CopyLeaderMotion(item, *l);
  if (const AirItem* la = AsAir(l)) {
    item.fmPitch = la->fmPitch;
    item.aoa = la->aoa;
    item.aileron = la->aileron;
    item.elevator = la->elevator;
    item.rudder = la->rudder;
  }
  // With the leader level, the copied velocity keeps the gap unchanged. In a bank the slot swings
  // round with his roll, so the position is set directly.
  if (l->Roll == 0) {
    MoveAndCollide(item);
  } else {
    FormationPosition(item);
    item.X = MoveTarget.targetX;
    item.Y = MoveTarget.targetY;
    item.Z = MoveTarget.targetZ;
  }
  UpdateFlightState(item);
  item.uidWord = static_cast<std::uint16_t>(item.uidWord | ITEM_MOVED);
}

// Stays at the last waypoint when there is no next one; clearing the link is left to the
// end-of-route action.
void NextWaypoint(MobileItem& item) {
  if (WaypointItem* w = CurrentWaypoint(item); w && w->next) item.waypoint = w->next;
}

void ArriveAtWaypoint(MobileItem& item) {
  WaypointItem* w = CurrentWaypoint(item);
  // The events name their trigger by its head: a waypoint goes as the item it heads.
  if (w && MoveWorld)
    TriggerBattlefieldEvents(ThePersons, *MoveWorld, static_cast<Item*>(static_cast<ItemPos*>(w)), &item);
  // Read again because the events just triggered may have changed the route.
  w = CurrentWaypoint(item);
  ApplyWaypointAction(item, item.MoveCode(), w, w ? w->action : WPA_LAND);
  if (!InPlayerGroup(&item)) return;
  // Looks at the waypoint that is current after the action, so the player hears of an objective
  // when it becomes his next destination.
  const WaypointItem* now = CurrentWaypoint(item);
  if (!now || !TargetOf(*now)) return;
  switch (now->action) {
    case WPA_BOMB:
    case WPA_GROUND_ATTACK:
    case 11:
    case 12:
    case 13:
      Message(7, TEXT_OBJECTIVESIGHTED, now->target);
      Music(MUSIC_OBJECTIVE);
      break;
    default:
      break;
  }
}

// The old move code and waypoint are passed in because the actions change both during the walk.
// Members on another leg are passed over.
void ApplyWaypointAction(MobileItem& item, std::uint8_t movecode, WaypointItem* w, std::uint8_t action) {
  ForEachInGroup(item, [&](MobileItem& m) {
    if (m.MoveCode() != movecode || CurrentWaypoint(m) != w) return;
    if (w && !(w->uidWord & kWaypointQuiet) && IsPlayerAircraft(&m)) {
      const std::uint16_t text = WaypointText(*w);
      CurrentWaypointPosition(m);
      QueueMessageAt(ThePersons.messages, 2, text, MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ);
    }
    action = ApplyAction(m, w, action);
  });
}

// Adds the reserve to the time for the last measured range, so MoveTarget.targetRange must be
// current. A range of 4900000 at cruise speed 490 gives 100000; with a reserve of 180000 and a
// flow of 144, less than 40320000 of fuel is short. The products use 64 bits because they can pass
// the 32-bit range.
bool FuelShort(const AirItem& a, std::int32_t reserve) {
  if (!a.home) return false;
  const std::int64_t speed = a.type->cruiseSpeed;
  const std::int64_t toHome = speed > 0 ? static_cast<std::int64_t>(MoveTarget.targetRange) * 10 / speed : 0;
  return static_cast<std::int64_t>(a.fuel) + a.fuelReserve < (toHome + reserve) * a.type->cruiseFuelFlow;
}

void SetGroupWaypoint(AirItem&, AirItem* firstFlight, WaypointItem* waypoint) {
  int n = 0;
  for (AirItem* flight = firstFlight; flight && n < kGroupLimit; flight = flight->nextFlight) {
    for (MobileItem* m = flight; m && n < kGroupLimit; m = m->next, ++n) m->waypoint = waypoint;
  }
}

std::uint16_t WaypointText(const WaypointItem& w) {
  std::uint16_t text = 0;
  if (w.action != 0)
    text = listSource(LIST_WPACTIONS0, w.action);
  else if (const Item* t = TargetOf(w))
    text = uidTextSource(t->UID());
  return text ? text : TEXT_WPACNOACTIONNO;
}

// Reads the count from bytes 9 and 10, low byte first: 0x2C and 0x01 are 300 rounds.
int StoreRounds(const std::uint8_t* store) { return store ? store[9] | (store[10] << 8) : 0; }

int FirstLauncherRounds(Item& item) { return StoreRounds(launcherSource(item)); }

// Chooses a point and a radius by move code, then makes one shared test: inside the radius the
// aircraft arrives or engages, and far outside on a wrong heading the player gets a hint. The
// cases that return early have changed the state themselves or have nothing to measure.
void PlayerRouteCheck(AirItem& a) {
  if (TheFlightModel.mode == FLIGHT_LOCKED) return;
  std::int32_t range = 0, x = 0, y = 0, z = 0;
  bool formationSlot = false;
  const std::uint8_t code = a.MoveCode();
  if (code == MC_ESCORT) {
    if (a.target) {
      range = kEscortReach;
      const Item* t = a.target;
      x = t->X;
      y = t->Y;
      z = t->Z;
      // Beyond reach the point to fly for is the interception, not where the target is now.
      if (RangeTo(a, x, y, z) > range) {
        InterceptPoint(a);
        x = MoveTarget.targetX;
        y = MoveTarget.targetY;
        z = MoveTarget.targetZ;
      }
    } else if (FirstOfGroup(a)) {
      a.SetMoveCode(MC_ROUTE);
      return;
    } else {
      formationSlot = true;
    }
  } else if (code == MC_COMBAT) {
    AirItem* g = GroupLeaderOf(a);
    // In combat a follower takes over its leader's move code, or his decision to go home, before
    // its own target is looked at.
    if (!FirstOfGroup(a) && g) {
      if (g->MoveCode() != MC_COMBAT) {
        a.SetMoveCode(g->MoveCode());
      } else if (g->ManoeuvreKind() == KIND_GOING_HOME && a.ManoeuvreKind() != KIND_GOING_HOME) {
        QueueMessage(ThePersons.messages, 8, TEXT_LEADERGOINGHOME, nullptr);
        a.SetManoeuvreKind(KIND_GOING_HOME);
        DropTarget(a);
      }
    }
    if (!a.target) {
      if (FirstOfGroup(a)) {
        bool fighting = false, allBreaking = true;
        ForEachInGroup(a, [&](MobileItem& m) {
          const AirItem* ma = AsAir(&m);
          if (!ma || ma->MoveCode() != MC_COMBAT) return;
          const std::uint8_t k = ma->ManoeuvreKind();
          // A member within kRegroupRange that is not going home keeps the fight open. Without one
          // the combat ends for the group; with one, the leader goes home if the fighting members
          // are all in the kinds listed below.
          if (k != KIND_GOING_HOME && ma != &a && RangeTo(a, ma->X, ma->Y, ma->Z) < kRegroupRange) fighting = true;
          if (k != 1 && k != 2 && k != 12 && k != 13 && k != 24 && k != 25) allBreaking = false;
        });
        if (!fighting) {
          EndGroupCombat(a);
          QueueMessage(ThePersons.messages, 8, TEXT_SQUADRONREGROUPED, nullptr);
        } else if (allBreaking) {
          a.SetManoeuvreKind(KIND_GOING_HOME);
        }
      }
      return;
    }
    range = kCombatReach;
    x = a.target->X;
    y = a.target->Y;
    z = a.target->Z;
  } else if (code == MC_TAKE_OFF) {
    if (a.speed > kRouteHintSpeed) a.SetMoveCode(MC_ROUTE);
    return;
  } else if (CurrentWaypoint(a) && FormationLeader(a)) {
    formationSlot = true;
  } else {
    if (!SteerPoint(a)) return;  // nowhere to go: no test
    x = MoveTarget.targetX;
    y = MoveTarget.targetY;
    z = MoveTarget.targetZ;
    // The player is allowed 50000 more than the waypoint's own radius. A radius of 100000 means
    // arrival inside 150000 and a hint beyond 200000.
    range = MoveTarget.arrivalRange + kRouteSlack;
    if (code == MC_GROUND && a.speed > kRouteHintSpeed) a.SetMoveCode(MC_ROUTE);
  }
  if (formationSlot) {
    FormationPosition(a);
    x = MoveTarget.targetX;
    y = MoveTarget.targetY;
    z = MoveTarget.targetZ;
    // A radius of 0 rules out arrival, since a range is not below it. A follower gets the hint and
    // leaves arriving to the leader.
    range = 0;
  }
  RangeBearingToPoint(a, x, y, z);
  // Read again because the choice above may have put the aircraft on its route.
  const std::uint8_t now = a.MoveCode();
  if (MoveTarget.targetRange < range) {
    if (now < MC_ESCORT)
      ArriveAtWaypoint(a);
    else if (now == MC_ESCORT)
      EngageGroup(a);
  }
  if (MoveTarget.targetRange > range + kRouteSlack &&
      Abs16(static_cast<std::uint16_t>(MoveTarget.targetBearing - a.Heading)) > kOffCourse) {
    QueueMessageAt(ThePersons.messages, 1, 0, x, y, z);
  }
}

void GroupGoHome(AirItem& aircraft) {
  QueueMessage(ThePersons.messages, 8, TEXT_LEADERGOINGHOME, nullptr);
  AirItem* f = &aircraft;
  if (!FirstOfGroup(aircraft) && GroupLeaderOf(aircraft)) f = GroupLeaderOf(aircraft);
  WaypointItem* w = CurrentWaypoint(*f);
  int n = 0;
  while (w && w->action != WPA_END_ROUTE && w->next && n++ < kGroupLimit) w = w->next;
  // The search stops at the end-of-route waypoint or at the last one. If that is a loop, the group
  // is sent past it, or its waypoint is cleared when nothing follows.
  if (w && w->action == WPA_LOOP) w = w->next;
  AirItem* flight = AsAir(LeaderOf(*f)) ? AsAir(LeaderOf(*f)) : f;
  SetGroupWaypoint(*f, flight, w);
  // The group leader's own flights are set as well, because the first call starts from the flight
  // found for this aircraft.
  if (AirItem* g = GroupLeaderOf(*f)) SetGroupWaypoint(*g, AsAir(LeaderOf(*g)) ? AsAir(LeaderOf(*g)) : g, w);
}

void BreakOffAttack(AirItem& aircraft) {
  AirItem* f = FirstOfGroup(aircraft) || !GroupLeaderOf(aircraft) ? &aircraft : GroupLeaderOf(aircraft);
  if (f->MoveCode() == MC_COMBAT) {
    Music(MUSIC_BREAK_OFF);
    // Changes the leading aircraft alone. A follower in combat takes over this kind when
    // PlayerRouteCheck next looks at its leader.
    f->SetManoeuvreKind(KIND_GOING_HOME);
    DropTarget(*f);
  } else if (f->MoveCode() == MC_ESCORT) {
    EndGroupCombat(aircraft);
  }
}
