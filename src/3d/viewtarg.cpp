// What the View follows: enemy and friendly aircraft, the ground targets and
// waypoints of the viewed item's route, and the items of radio messages; how
// a new target turns a plain view into its padlock form, and how the target
// is dropped.
#include "3d/animdata.h"
#include "3d/viewsel.h"
#include "bfields/uidtable.h"

using namespace viewsel;

namespace {

// Routes come from battlefield files: a walk stops after as many waypoints as
// there can be UIDs, so a route that loops back on itself cannot hang it.
constexpr int ROUTE_LIMIT = UIDTABLE_SIZE;

// A waypoint whose target has this shape offers no ground target; CandidateOf passes over it.
constexpr std::uint16_t IMPACT_SHAPE = 231;

bool Destroyed(const ItemPos& item) { return item.ItemFlag(1); }  // item flag bit 13

// The waypoint the item's route link holds.
WaypointItem* RouteOf(const Item* item) {
  // Gives null for no item and for a class that holds no route link, so callers can treat "no
  // route" and "no item" alike. The class is tested first because the link lives in different
  // types.
  if (!item) return nullptr;
  const std::uint8_t c = item->ClassCode();
  ItemPos* w = nullptr;
  if (c == ICC_TRANSIENT)
    w = static_cast<const TransientItem*>(item)->waypoint;
  else if (IsMobile(*item))
    w = static_cast<const MobileItem*>(item)->waypoint;
  return static_cast<WaypointItem*>(w);
}

// Follows the previous links back to the start of the route. On a looped route the step limit ends
// the walk, and the waypoint reached by then is returned.
WaypointItem* FirstOfRoute(WaypointItem* w) {
  for (int n = 0; w && w->previous && n < ROUTE_LIMIT; ++n) w = w->previous;
  return w;
}

// Which sides an aircraft search takes.
struct SideTest {
  int own;
  bool friendly;
  // Sides 1 and 2 are enemies of each other only: for own side 1, an aircraft of side 0 or 3 is
  // not taken.
  bool Takes(int side) const {
    if (friendly) return side == own;
    if (own == 1) return side == 2;
    if (own == 2) return side == 1;
    return side != own;  // sides 0 and 3 count every other side as the enemy
  }
};

// In a multiplayer game every search becomes a friend search, so even an enemy key fills the
// friend fields and sets target kind 2. With no viewed item the own side counts as 0.
SideTest SearchSides(const View& v, bool friendly) {
  return {v.viewedItem ? SideOf(*v.viewedItem) : 0, friendly || Multiplayer()};
}

// A null item means nothing qualified; range and bearing then carry no meaning.
struct Found {
  Item* item = nullptr;
  std::int32_t range = 0;
  std::uint16_t bearing = 0;
};

// The nearest qualifying aircraft farther than `beyond`, other than `skip`.
Found Nearest(const View& v, const SideTest& sides, const Item* skip, std::int64_t beyond) {
  // Ranges are measured from the viewed item. The lower limit is exclusive, so callers pass -1 to
  // let range 0 qualify, or the present target's range to step outward.
  Found best;
  const Item* viewed = v.viewedItem;
  if (!viewed) return best;
  const bool pyramid = OptionBit(4);
  for (MobileItem* a = AircraftList(); a; a = a->listLink) {
    if (a == viewed || a == skip || Destroyed(*a)) continue;
    if (!sides.Takes(a->movecode >> 6)) continue;
    std::int32_t range;
    std::uint16_t heading, pitch;
    RangeBetween(viewed->X, viewed->Y, viewed->Z, a->X, a->Y, a->Z, range, heading, pitch);
    if (range >= v.maxTargetRange || range <= beyond) continue;
    if (pyramid && !InViewPyramid(v, *a)) continue;
    // The strict comparison keeps the earlier aircraft in the list when two are equally far.
    if (!best.item || range < best.range) best = {a, range, heading};
  }
  return best;
}

Item* NearestOnSide(View& v, const SideTest& sides) {
  // On success the shared range, bearing and in-view fields describe the find. On failure only
  // noTarget is set, and the older values stay.
  const Found f = Nearest(v, sides, nullptr, -1);
  if (!f.item) {
    v.noTarget = 1;
    return nullptr;
  }
  v.targetRange = f.range;
  v.targetBearing = f.bearing;
  // With option bit 4 off no pyramid test is made, and the target simply counts as in view.
  v.targetInView = OptionBit(4) ? (InViewPyramid(v, *f.item) ? 1 : 0) : 1;
  return f.item;
}

void SelectAircraft(View& v, bool friendly) {
  const SideTest sides = SearchSides(v, friendly);
  v.current.ViewTarg = sides.friendly ? 2 : 1;
  // References let one body serve both kinds: what is assigned below lands in the friend or the
  // enemy fields of the view.
  Item*& remembered = sides.friendly ? v.friendTarget : v.enemyTarget;
  std::int32_t& range = sides.friendly ? v.friendRange : v.enemyRange;
  if (!remembered) {
    range = 0;
    remembered = NearestOnSide(v, sides);
    // A remembered aircraft that still stands is taken up again without a search; only a repeated
    // key or its destruction moves on to another.
    if (remembered) range = v.targetRange;
  } else if (v.keyAgain || Destroyed(*remembered)) {
    std::int32_t now = 0;
    std::uint16_t h, p;
    if (v.viewedItem)
      RangeBetween(v.viewedItem->X, v.viewedItem->Y, v.viewedItem->Z, remembered->X, remembered->Y, remembered->Z, now,
                   h, p);
    // Steps outward by range. With aircraft at 1000, 3000 and 7000, the one at 3000 leads to 7000;
    // from there nothing is farther, and the search below wraps round to 1000.
    const Found next = Nearest(v, sides, remembered, now);
    if (next.item) {
      remembered = next.item;
      range = next.range;
      v.targetRange = next.range;
      v.targetBearing = next.bearing;
    } else {
      range = 0;
      remembered = NearestOnSide(v, sides);
      if (remembered) range = v.targetRange;
    }
    v.current.targetChanged = 1;
  }
  if (remembered) {
    // The target must be set before AttachTarget, which runs a padlock camera and then tests it.
    v.target = remembered;
    if (!AttachTarget(v)) ClearTarget(v);
  } else {
    ClearTarget(v);
  }
  // Cleared on every path, so one repeated key press steps only once.
  v.keyAgain = 0;
}

void FirstAircraft(View& v, bool friendly) {
  const SideTest sides = SearchSides(v, friendly);
  // Searches afresh whatever was remembered, and overwrites the memory only when something is
  // found.
  Item* found = NearestOnSide(v, sides);
  if (!found) {
    ClearTarget(v);
    return;
  }
  (sides.friendly ? v.friendTarget : v.enemyTarget) = found;
  (sides.friendly ? v.friendRange : v.enemyRange) = v.targetRange;
  v.target = found;
  v.current.targetChanged = 1;
  const std::uint8_t kind = sides.friendly ? 2 : 1;
  // A view already showing this kind just has its target swapped; only a change of kind needs
  // attaching.
  if (v.current.ViewTarg != kind) {
    v.current.ViewTarg = kind;
    if (!AttachTarget(v)) ClearTarget(v);
  }
}

// A ground target of a waypoint: the item to show, where it is, and how far.
struct GroundCandidate {
  Item* base = nullptr;  // the target item, or the part of a column
  bool standIn = false;  // shown at a member: the first embedded item stands in
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t range = 0;
  std::uint16_t bearing = 0;
};

bool CandidateOf(const View& v, const WaypointItem& w, GroundCandidate& out) {
  Item* t = w.target;
  if (!t || t->shape == IMPACT_SHAPE || !v.viewedItem) return false;
  if (t->ClassCode() == ICC_BFITEM) {
    const MobileItem* part = static_cast<const MobileItem*>(t);
    // A column is represented by its first part not destroyed, from the target onward. The test
    // after the loop also catches a walk that ended at the step limit on a destroyed part.
    for (int n = 0; part && Destroyed(*part) && n < ROUTE_LIMIT; ++n) part = part->next;
    if (!part || Destroyed(*part)) return false;
    out.base = const_cast<MobileItem*>(part);
    out.standIn = false;
    out.x = part->X;
    out.y = part->Y;
    out.z = part->Z;
  } else {
    std::int32_t ox = 0, oy = 0, oz = 0;
    if (!NthTargetPoint(*t, 0, ox, oy, oz)) return false;
    out.base = t;
    // A zero offset means the point is the item's own position, so the item can be shown directly.
    out.standIn = ox != 0 || oy != 0 || oz != 0;
    // Added in 64 bits because signed 32-bit overflow is undefined; the cast then cuts the sum
    // back to 32 bits.
    out.x = static_cast<std::int32_t>(static_cast<std::int64_t>(t->X) + ox);
    out.y = static_cast<std::int32_t>(static_cast<std::int64_t>(t->Y) + oy);
    out.z = static_cast<std::int32_t>(static_cast<std::int64_t>(t->Z) + oz);
  }
  // The range is to the point shown (a member's, for a group).
  std::uint16_t pitch;
  RangeBetween(v.viewedItem->X, v.viewedItem->Y, v.viewedItem->Z, out.x, out.y, out.z, out.range, out.bearing, pitch);
  return true;
}

bool NearestGround(const View& v, WaypointItem* from, const Item* skip, GroundCandidate& best) {
  bool found = false;
  int n = 0;
  for (WaypointItem* w = from; w && n < ROUTE_LIMIT; w = w->next, ++n) {
    GroundCandidate c;
    // Skipping compares the base, not the point shown, so a group is passed over as a whole. The
    // best candidate is left untouched when nothing qualifies.
    if (!CandidateOf(v, *w, c) || c.base == skip || c.range >= v.maxTargetRange) continue;
    if (!found || c.range < best.range) {
      best = c;
      found = true;
    }
  }
  return found;
}

void RememberGround(View& v, const GroundCandidate& c) {
  v.groundTargetBase = c.base;
  if (c.standIn) {
    Item& s = v.embedded[0];
    s.X = c.x;
    s.Y = c.y;
    s.Z = c.z;
    v.groundTarget = &s;
  } else {
    v.groundTarget = c.base;
  }
  v.targetRange = c.range;
  v.targetBearing = c.bearing;
}

void FirstGroundSearch(View& v) {
  GroundCandidate c;
  // A failed search leaves the remembered ground target as it was.
  if (!NearestGround(v, RouteOf(v.viewedItem), nullptr, c)) {
    v.noTarget = 1;
    return;
  }
  RememberGround(v, c);
  v.current.targetChanged = 1;
}

}  // namespace

// ---------------------------------------------------------------------------

void viewsel::TargetPosition(const ItemPos& t, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (t.ClassCode() == ICC_WAYPOINT) {
    WaypointPosition(static_cast<const WaypointItem&>(t), x, y, z);
    return;
  }
  x = t.X;
  y = t.Y;
  z = t.Z;
}

bool viewsel::IsMobile(const Item& item) {
  // RouteOf and SideOf rely on this test before casting to MobileItem, so the class range must
  // match the types derived from it.
  const std::uint8_t c = item.ClassCode();
  return c == ICC_MOBILE || (c >= ICC_BFITEM && c <= ICC_AIR);
}

int viewsel::SideOf(const Item& item) {
  // For example, a movecode of 0x80 gives side 2.
  return IsMobile(item) ? static_cast<const MobileItem&>(item).movecode >> 6 : 0;
}

void SelectEnemyTarget(View& v) { SelectAircraft(v, false); }
void SelectFriendTarget(View& v) { SelectAircraft(v, true); }
void FirstEnemyTarget(View& v) { FirstAircraft(v, false); }
void FirstFriendTarget(View& v) { FirstAircraft(v, true); }

void SelectGroundTarget(View& v) {
  v.current.ViewTarg = 3;
  if (!v.groundTarget) {
    FirstGroundSearch(v);
  } else if (v.target == v.groundTarget) {
    WaypointItem* route = RouteOf(v.viewedItem);
    GroundCandidate c;
    // Looks from the current waypoint onward first, then over the route from its start, which
    // brings in targets already passed. If both fail the present target stays.
    if (NearestGround(v, route, v.groundTargetBase, c) ||
        NearestGround(v, FirstOfRoute(route), v.groundTargetBase, c)) {
      RememberGround(v, c);
      v.current.targetChanged = 1;
    }
  }
  v.target = v.groundTarget;
  AttachTarget(v);
}

void FirstGroundTarget(View& v) { FirstGroundSearch(v); }

void SelectWaypointTarget(View& v) {
  v.current.ViewTarg = 4;
  if (!v.waypoint) v.waypoint = RouteOf(v.viewedItem);
  if (!v.waypoint) {
    v.target = nullptr;  // no route: no waypoint to show
  } else if (v.target == v.waypoint || v.keyAgain) {
    WaypointItem* next = v.waypoint->next;
    if (!next) next = FirstOfRoute(v.waypoint);
    v.waypoint = next;
    v.target = next;
    v.current.targetChanged = 1;
  } else {
    v.target = v.waypoint;
  }
  AttachTarget(v);
}

void FirstWaypoint(View& v) { v.waypoint = RouteOf(v.viewedItem); }

void SelectMessageTarget(View& v) {
  v.current.ViewTarg = 5;
  // Slot -1 makes the scan begin at slot 0, because the loop increments before it looks. Without a
  // remembered item the scan continues after the last slot used.
  if (v.messageItem) v.messageSlot = -1;
  if (v.messageSlot < -1 || v.messageSlot >= MESSAGE_ENTRIES) v.messageSlot = -1;
  for (int i = 0; i < MESSAGE_ENTRIES; ++i) {
    if (++v.messageSlot >= MESSAGE_ENTRIES) v.messageSlot = 0;
    Item* subject = MessageSubject(v.messageSlot);
    if (subject) {
      v.messageItem = subject;
      v.target = subject;
      v.current.targetChanged = 1;
      AttachTarget(v);
      return;
    }
  }
  // No message names an item: the bar says there is no target, as the other
  // searches that find none do.
  v.messageItem = nullptr;
  v.noTarget = 1;
  ClearTarget(v);
}

void TogglePadlock(View& v) {
  if (v.current.ViewTarg == 1) {
    ClearTarget(v);
    return;
  }
  // Without this a pending repeat would step to another enemy instead of resuming the remembered
  // one.
  v.keyAgain = 0;
  SelectEnemyTarget(v);
}

bool AttachTarget(View& v) {
  // Plain modes 1 and 3 become padlock modes 0 and 2, and the new camera runs at once. Other modes
  // keep their set-up and report success without looking at the target.
  if (v.current.ViewMode == 1) {
    SetupViewMode(v, 0);
    PadlockCamera(v);
    return v.target != nullptr;
  }
  if (v.current.ViewMode == 3) {
    SetupViewMode(v, 2);
    OutsidePadlockCamera(v);
    return v.target != nullptr;
  }
  return true;
}

void ClearTarget(View& v) {
  v.current.ViewTarg = 0;
  v.target = nullptr;
  // Undoes AttachTarget's change: modes 0 and 1 end as 1, modes 2 to 4 as 3, and higher ones stay.
  // SetView receives a reference to the view's own current settings, so writing those inside it
  // also changes its argument.
  const std::uint8_t m = v.current.ViewMode;
  if (m <= 1)
    v.current.ViewMode = 1;
  else if (m <= 4)
    v.current.ViewMode = 3;
  SetView(v, v.current);
}
