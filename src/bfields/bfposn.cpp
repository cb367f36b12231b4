// Waypoints, positions and forward references.
//
// A reference to an item not yet loaded waits in a tree keyed by the UID it
// waits for. The walks over the tree are loops with their own stacks: a long
// chain of references never deepens the call stack.
#include "bfields/bfposn.h"

#include <vector>

#include "3d/ground.h"
#include "3d/simlink.h"
#include "3d/world.h"
#include "bfields/bfreader.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/maths.h"
#include "movecode/formation.h"
#include "movecode/moveprim.h"

namespace {

ForwardRef* forwardRefs = nullptr;
// The node being resolved, out of the tree: a fatal error in its resolution
// leaves it here for ClearForwardRefs.
ForwardRef* resolving = nullptr;
PositionGroundFn groundSource = nullptr;
Item* unfinished = nullptr;

constexpr std::uint16_t NO_UID = 4095;

bool Set(std::int32_t v) { return v != BF_UNSET; }

// A waypoint description that only names an existing waypoint by its UID.
bool IsReference(const WaypointDesc& d) {
  return !d.setUID.Empty() && !d.events && d.position.Empty() && d.hours.Empty() && d.mins.Empty() && d.secs.Empty() &&
         d.vel.Empty() && d.wpact.Empty() && d.target.Empty() && d.range.Empty();
}

bool IsWaypoint(const ItemPos& item) { return item.ClassCode() == ICC_WAYPOINT; }
bool IsMobile(const ItemPos& item) { return item.ClassCode() >= ICC_MOBILE; }

ItemPos* FromUID(std::uint16_t uid) { return ItemFromUID(uid); }

// A waypoint whose target has not been loaded or placed yet (its own
// position counts from the target's).
bool WaypointTargetPending(const ItemPos& item) {
  if (!IsWaypoint(item)) return false;
  const auto& w = static_cast<const WaypointItem&>(item);
  return w.target && (IsUnresolved(w.target) || PositionPending(*w.target));
}

// Differences and sums of positions wrap as the 32-bit words they are.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

void FreeRef(ForwardRef* ref) {
  delete ref->position;
  delete ref;
}

// The link to the first node with the key on the search path from *link,
// or the null link where it would hang.
ForwardRef** FindKey(ForwardRef** link, std::uint16_t uid) {
  while (*link && (*link)->uid != uid) link = uid < (*link)->uid ? &(*link)->left : &(*link)->right;
  return link;
}

// Unhooks the node at *link from the tree.
void Unlink(ForwardRef** link) {
  ForwardRef* node = *link;
  if (!node->left) {
    *link = node->right;
  } else if (!node->right) {
    *link = node->left;
  } else {
    // The smallest key of the right subtree takes the node's place: it is
    // not below the node's key, and nothing else in that subtree is below it.
    ForwardRef** s = &node->right;
    while ((*s)->left) s = &(*s)->left;
    ForwardRef* successor = *s;
    *s = successor->right;
    successor->left = node->left;
    successor->right = node->right;
    *link = successor;
  }
  node->left = node->right = nullptr;
}

// Whether the node waiting for item can be resolved now.
bool CanResolve(const ForwardRef& ref, const ItemPos& item) {
  switch (ref.kind) {
    case FR_POSITION:
    case FR_POSITION_ADD:
      return !PositionPending(item) && !WaypointTargetPending(item);
    case FR_AIR_ATTITUDE:
    case FR_MOBILE_ATTITUDE:
    case FR_AIR_FORMATION:
    case FR_MOBILE_FORMATION: {
      if (ref.target == &item) {
        const auto& m = static_cast<const MobileItem&>(item);
        return !(IsMobile(item) && m.waypoint && IsUnresolved(m.waypoint));
      }
      if (IsWaypoint(item)) return !PositionPending(item) && !WaypointTargetPending(item);
      if (item.ClassCode() == ICC_PLAIN) return !PositionPending(item);
      if (IsMobile(item)) return static_cast<const RotItem&>(item).Pitch != PITCH_PENDING;
      return true;
    }
    default:
      return true;
  }
}

// The place a waypoint or item stands, for what is measured from it.
void WorldPoint(const ItemPos& item, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (IsWaypoint(item)) {
    WaypointPosition(static_cast<const WaypointItem&>(item), x, y, z);
    return;
  }
  x = item.X;
  y = item.Y;
  z = item.Z;
}

// A height above the ground (Y below 0) becomes a height above sea level.
// True when the item stands on the ground.
bool GroundConvert(ItemPos& item) {
  if (item.Y >= 0 || IsWaypoint(item)) return false;
  const std::int64_t above = -static_cast<std::int64_t>(item.Y);
  item.Y = 0;  // the ground is looked up from sea level
  const Item& at = static_cast<const Item&>(item);
  item.Y = Wrap((groundSource ? groundSource(at) : ItemGroundHeight(at)) + above);
  return above <= ON_GROUND_HEIGHT;
}

// Heading and pitch from the item toward a point (the differences wrap as
// the 32-bit words they are, whatever a file put there).
void FacePoint(RotItem& item, std::int32_t x, std::int32_t y, std::int32_t z) {
  std::int32_t range = 0;
  Maths.RangeHeadingPitch(Wrap(static_cast<std::int64_t>(x) - item.X), Wrap(static_cast<std::int64_t>(y) - item.Y),
                          Wrap(static_cast<std::int64_t>(z) - item.Z), range, item.Heading, item.Pitch);
}

// The point a mobile heads for first: its waypoint, or the waypoint's
// target when toTarget is asked and one is given. False when that is not
// known yet (queued on the UID it waits for).
bool RouteAttitude(Persons& persons, MobileItem& m, ForwardRefKind kind, bool toTarget) {
  if (m.waypoint && IsUnresolved(m.waypoint)) {
    QueueForwardRef(persons, &m, m.UID(), kind);
    return false;
  }
  if (!m.waypoint) {
    // No route: the attitude given, else level.
    if (m.Pitch == PITCH_PENDING) m.Pitch = 0;
    return true;
  }
  auto& w = *static_cast<WaypointItem*>(m.waypoint);
  if (PositionPending(w) || WaypointTargetPending(w)) {
    QueueForwardRef(persons, &m, w.UID(), kind);
    return false;
  }
  std::int32_t x = 0, y = 0, z = 0;
  if (toTarget && w.target) {
    x = w.target->X;
    y = w.target->Y;
    z = w.target->Z;
  } else {
    WorldPoint(w, x, y, z);
  }
  FacePoint(m, x, y, z);
  return true;
}

// Ends a member's placement: waits for the leader's final position, or enters the world.
void FinishPlacement(Persons& persons, MobileItem& m, const MobileItem& leader) {
  if (PositionPending(leader)) {
    if (leader.UID() == 0) BFLoadFatal(BF_LINE_ZERO_SOURCE);  // "Asked for zero UID source"
    // The member keeps only its offset from the leader; the leader's final
    // place is added when it is known.
    m.X = Wrap(static_cast<std::int64_t>(m.X) - leader.X);
    m.Y = Wrap(static_cast<std::int64_t>(m.Y) - leader.Y);
    m.Z = Wrap(static_cast<std::int64_t>(m.Z) - leader.Z);
    MarkPositionPending(m);
    QueueForwardRef(persons, &m, leader.UID(), FR_POSITION_ADD);
    return;
  }
  AddToWorld(persons, m);
}

void Resolve(Persons& persons, ForwardRef& ref, ItemPos& item) {
  switch (ref.kind) {
    case FR_LINK:
      ref.store(ref.target, reinterpret_cast<Item*>(&item));
      return;
    case FR_AIR_ATTITUDE:
      SetAttitudeFromFormation(persons, *static_cast<AirItem*>(ref.target));
      return;
    case FR_MOBILE_ATTITUDE:
      SetAttitudeFromRoute(persons, *static_cast<MobileItem*>(ref.target));
      return;
    case FR_AIR_FORMATION:
      PlaceAircraftInFormation(persons, *static_cast<AirItem*>(ref.target));
      return;
    case FR_MOBILE_FORMATION:
      PlaceInFormation(persons, *static_cast<MobileItem*>(ref.target));
      return;
    default:
      break;
  }
  auto& target = *static_cast<ItemPos*>(ref.target);
  std::int32_t x = 0, y = 0, z = 0;
  if (ref.position) {
    const std::uint16_t r = ref.position->EvalPosition(x, y, z);
    if (r == ref.uid) BFLoadFatal(BF_LINE_RECURSIVE);  // "Forward reference fixup gone recursive!"
    if (r != 0 && r != NO_UID) {
      QueueForwardRef(persons, &target, r, static_cast<ForwardRefKind>(ref.kind), ref.position);
      ref.position = nullptr;
      return;
    }
    if (r == NO_UID) x = y = z = 0;
  } else {
    WorldPoint(item, x, y, z);
  }
  ClearPositionPending(target);
  target.X = Wrap(static_cast<std::int64_t>(target.X) + x);
  target.Y = Wrap(static_cast<std::int64_t>(target.Y) + y);
  target.Z = Wrap(static_cast<std::int64_t>(target.Z) + z);
  // A deferred height above the ground is measured where the item ends up.
  if (ref.position) GroundConvert(target);
  if (ref.kind == FR_POSITION_ADD && !IsWaypoint(target)) AddToWorld(persons, static_cast<Item&>(target));
}

}  // namespace

ForwardRef*& ForwardRefRoot(Persons&) { return forwardRefs; }

void ClearForwardRefs(Persons& persons) {
  if (resolving) FreeRef(resolving);
  resolving = nullptr;
  if (unfinished) DeleteItem(unfinished);
  unfinished = nullptr;
  std::vector<ForwardRef*> stack;
  if (ForwardRefRoot(persons)) stack.push_back(ForwardRefRoot(persons));
  ForwardRefRoot(persons) = nullptr;
  while (!stack.empty()) {
    ForwardRef* n = stack.back();
    stack.pop_back();
    if (n->left) stack.push_back(n->left);
    if (n->right) stack.push_back(n->right);
    FreeRef(n);
  }
}

std::uint16_t CreateWaypoint(Persons& persons, WaypointDesc& desc) {
  if (persons.previewOnly) return 0;
  ItemPos* before = desc.previous != NO_UID ? FromUID(desc.previous) : nullptr;
  if (IsReference(desc)) {
    const auto uid = static_cast<std::uint16_t>(desc.setUID.Eval() & 0xFFF);
    if (desc.previous != NO_UID) {
      ItemPos* referenced = FromUID(uid);
      if (!before || !referenced || !IsWaypoint(*before) || !IsWaypoint(*referenced))
        BFLoadFatal(BF_LINE_LINK_WAYPOINTS);  // "Can't link together unloaded waypoints"
      auto* r = static_cast<WaypointItem*>(referenced);
      static_cast<WaypointItem*>(before)->next = r;
      r->previous = static_cast<WaypointItem*>(before);
    }
    return uid;
  }
  if (before && !IsWaypoint(*before)) BFLoadFatal(BF_LINE_LINK_WAYPOINTS);
  auto* previous = static_cast<WaypointItem*>(before);

  auto* w = NewItemRecord<WaypointItem>();
  w->SetClassCode(ICC_WAYPOINT);
  AdoptWaypoint(persons, w);
  const std::int32_t setUID = desc.setUID.Eval();
  const std::uint16_t uid = Set(setUID) ? static_cast<std::uint16_t>(setUID & 0xFFF) : AllocateBandUID(persons, 256);
  w->SetUID(uid);
  if (desc.events) {
    w->uidWord |= 0x2000;
    CreateEventsFromDescs(persons, desc.events, reinterpret_cast<Item*>(w));
  } else {
    w->uidWord &= static_cast<std::uint16_t>(~0x4000);
  }
  std::uint32_t time = 0;
  const std::int32_t hours = desc.hours.Eval(), mins = desc.mins.Eval(), secs = desc.secs.Eval();
  if (Set(hours)) time += static_cast<std::uint32_t>(hours) * 360000u;
  if (Set(mins)) time += static_cast<std::uint32_t>(mins) * 6000u;
  if (Set(secs)) time += static_cast<std::uint32_t>(secs) * 100u;
  w->time = time;
  const std::int32_t speed = desc.vel.Eval();
  w->speed = static_cast<std::uint16_t>(Set(speed) ? speed : 0);

  SetItemPosition(persons, *w, desc.position, true);

  const std::int32_t target = desc.target.Eval();
  w->target = nullptr;
  if (Set(target)) LinkToUID(persons, w->target, static_cast<std::uint16_t>(target & 0xFFF));

  const std::int32_t range = desc.range.Eval();
  w->arrivalRange = 0;
  if (Set(range)) {
    if (!desc.rangePercent) {
      w->arrivalRange = static_cast<std::uint32_t>(range);
    } else if (previous && !PositionPending(*previous) && !PositionPending(*w)) {
      // A share of the leg from the previous waypoint. The first waypoint of
      // a route has no leg: its range stays 0, as does one whose leg is not
      // known while the file is read.
      std::int32_t px = 0, py = 0, pz = 0, x = 0, y = 0, z = 0;
      WorldPoint(*previous, px, py, pz);
      WorldPoint(*w, x, y, z);
      std::int32_t distance = 0;
      std::uint16_t heading = 0, pitch = 0;
      Maths.RangeHeadingPitch(Wrap(static_cast<std::int64_t>(x) - px), Wrap(static_cast<std::int64_t>(y) - py),
                              Wrap(static_cast<std::int64_t>(z) - pz), distance, heading, pitch);
      const std::int64_t r = distance <= 1000000 ? static_cast<std::int64_t>(distance) * range / 100
                                                 : static_cast<std::int64_t>(range) * (distance / 100);
      w->arrivalRange = static_cast<std::uint32_t>(r);
    }
  }
  const std::int32_t action = desc.wpact.Eval();
  w->action = static_cast<std::uint8_t>(Set(action) ? action : 0);

  AddToUIDTable(persons, w);
  if (previous) previous->next = w;
  w->previous = previous;
  w->next = nullptr;
  return uid;
}

void LinkFieldToUID(Persons& persons, void* field, LinkStoreFn store, std::uint16_t uid) {
  Item* item = ItemFromUID(uid);
  if (item) {
    store(field, item);
    return;
  }
  store(field, UNRESOLVED_LINK);
  QueueForwardRef(persons, field, uid, FR_LINK, nullptr, store);
}

bool SetItemPosition(Persons& persons, ItemPos& item, BFValue& position, bool addToWorld) {
  std::uint16_t r = NO_UID;
  if (position.HasExpr()) {
    std::int32_t x = 0, y = 0, z = 0;
    r = position.expr->EvalPosition(x, y, z);
    if (r == 0) {
      item.X = x;
      item.Y = y;
      item.Z = z;
    }
  }
  if (r != 0 && r != NO_UID) {
    item.X = item.Y = item.Z = 0;
    MarkPositionPending(item);
    const bool add = addToWorld && !IsWaypoint(item);  // waypoints are never in the sectors
    QueueForwardRef(persons, &item, r, add ? FR_POSITION_ADD : FR_POSITION, position.TakeExpr());
    return false;
  }
  if (addToWorld && !IsWaypoint(item)) AddToWorld(persons, static_cast<Item&>(item));
  return GroundConvert(item);
}

void PlaceInFormation(Persons& persons, MobileItem& m) {
  MobileItem* leader = m.leader;
  if (!leader) return;
  if (leader->Pitch == PITCH_PENDING) {
    QueueForwardRef(persons, &m, leader->UID(), FR_MOBILE_FORMATION);
    return;
  }
  // The flight-slot table serves columns as it serves flights.
  AirItem stand{};
  static_cast<MobileItem&>(stand) = m;
  const std::int32_t* p = FormationSlotPosition(stand, m.FormationNumber());
  m.X = p[0];
  m.Y = p[1];
  m.Z = p[2];
  const int f = FormationIndex(m.FormationNumber());
  if (f >= 9 && f <= 11) {
    m.Heading = MoveTarget.targetBearing;
    m.Pitch = 0;
  }
  FinishPlacement(persons, m, *leader);
}

void PlaceAircraftInFormation(Persons& persons, AirItem& a) {
  AirItem* g = a.groupLeader;
  if (!g) return;
  if (g->Pitch == PITCH_PENDING) {
    QueueForwardRef(persons, &a, g->UID(), FR_AIR_FORMATION);
    return;
  }
  const bool grounded = (a.leader && a.leader->MoveCode() == 4) || g->MoveCode() == 4;
  const std::int32_t* p = nullptr;
  if (grounded) {
    if (a.type) a.Pitch = a.type->tailDownAngle;
    a.speed = 0;
    a.SetMoveCode(4);
    p = EscortPosition(a);
  } else {
    p = FormationPosition(a);
  }
  a.X = p[0];
  a.Y = p[1];
  a.Z = p[2];
  const int f = FormationIndex(a.FormationNumber());
  if (!grounded && a.FlightSlot() != 0 && f >= 9 && f <= 11) {
    a.Heading = MoveTarget.targetBearing;
    a.Pitch = 0;
  }
  FinishPlacement(persons, a, *g);
}

void SetAttitudeFromRoute(Persons& persons, MobileItem& m) {
  if (m.slot != 0 && m.leader) {
    const MobileItem& l = *m.leader;
    if (l.Pitch == PITCH_PENDING) {
      QueueForwardRef(persons, &m, l.UID(), FR_MOBILE_ATTITUDE);
      return;
    }
    m.Heading = l.Heading;
    m.Pitch = l.Pitch;
    return;
  }
  RouteAttitude(persons, m, FR_MOBILE_ATTITUDE, false);
}

void SetAttitudeFromFormation(Persons& persons, AirItem& a) {
  if (a.slot != 0 && a.groupLeader) {
    const AirItem& g = *a.groupLeader;
    if (g.Pitch == PITCH_PENDING) {
      QueueForwardRef(persons, &a, g.UID(), FR_AIR_ATTITUDE);
      return;
    }
    a.Heading = g.Heading;
    a.Pitch = g.Pitch;
  } else if (!RouteAttitude(persons, a, FR_AIR_ATTITUDE, true)) {
    return;  // the resolution comes back here
  }
  a.fmPitch = a.speed >= 1 ? a.Pitch : 0;
  a.fmHeading = a.Heading;
}

void QueueForwardRef(Persons& persons, void* target, std::uint16_t uid, ForwardRefKind kind, BFExpr* position,
                     LinkStoreFn store) {
  // A resolution that waits again for the key it was resolved on, with the
  // same item and the same work, has made no progress: the item the key
  // names is not the one waited for (an item that leads itself, or a leader
  // whose UID another item took), and resolving it again would go round for
  // ever. The node being resolved still holds what it owns, for ClearForwardRefs.
  if (resolving && resolving->uid == uid && resolving->target == target && resolving->kind == kind)
    BFLoadFatal(BF_LINE_RECURSIVE);  // "Forward reference fixup gone recursive!"
  auto* ref = new ForwardRef{};
  ref->kind = kind;
  ref->target = target;
  ref->store = store;
  ref->position = position;
  ref->uid = uid;
  ForwardRef** link = &ForwardRefRoot(persons);
  while (*link) link = uid < (*link)->uid ? &(*link)->left : &(*link)->right;
  *link = ref;
}

bool ResolveRefsTo(Persons& persons, ItemPos& item) {
  const std::uint16_t uid = item.UID();
  bool resolved = false;
  for (;;) {
    ForwardRef** link = FindKey(&ForwardRefRoot(persons), uid);
    while (*link && !CanResolve(**link, item)) link = FindKey(&(*link)->right, uid);
    if (!*link) return resolved;
    ForwardRef* ref = *link;
    // Out of the tree first: the resolution may queue new references.
    Unlink(link);
    resolving = ref;
    Resolve(persons, *ref, item);
    resolving = nullptr;
    FreeRef(ref);
    resolved = true;
  }
}

bool HasUnresolvedRefs(Persons& persons) {
  std::vector<ForwardRef*> stack;
  bool again = true;
  while (again) {
    again = false;
    stack.clear();
    if (ForwardRefRoot(persons)) stack.push_back(ForwardRefRoot(persons));
    while (!stack.empty()) {
      ForwardRef* n = stack.back();
      stack.pop_back();
      ItemPos* item = FromUID(n->uid);
      if (item && ResolveRefsTo(persons, *item)) {
        again = true;
        break;
      }
      if (n->right) stack.push_back(n->right);
      if (n->left) stack.push_back(n->left);
    }
  }
  return ForwardRefRoot(persons) != nullptr;
}

std::uint16_t FirstUnresolvedUID(Persons& persons) {
  return ForwardRefRoot(persons) ? ForwardRefRoot(persons)->uid : NO_UID;
}

void AddToWorld(Persons& persons, Item& item) {
  World* world = persons.world;
  if (!world) return;
  AddItemToSector(*world, item);
  if (&item == unfinished) unfinished = nullptr;
}

void HoldUnfinishedItem(Item* item) { unfinished = item; }
void ReleaseUnfinishedItem() { unfinished = nullptr; }

void SetPositionGroundSource(PositionGroundFn fn) { groundSource = fn; }
