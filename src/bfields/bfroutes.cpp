// Routes and item status by UID.
//
// A route is kept by its first waypoint as it was when the route was read.
// Routes may share waypoints (a waypoint that names another route's
// waypoint joins the chains), two routes may start under one UID, and a
// chain may loop back on itself, so the waypoints to free are gathered first,
// each once, and only then freed.
#include "bfields/bfroutes.h"

#include <set>
#include <vector>

#include "3d/simlink.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"

namespace {

constexpr std::uint16_t kNoUID = 4095;

struct RouteEntry {
  RouteEntry* next;
  std::uint16_t firstUID;
  WaypointItem* first;  // the waypoint under firstUID when the route was read
};

RouteEntry* routes = nullptr;
std::vector<WaypointItem*> adopted;  // every waypoint made, in the order made

bool IsWaypoint(const ItemPos* item) { return item && !IsUnresolved(item) && item->ClassCode() == ICC_WAYPOINT; }

bool IsMobile(const ItemHead& item) {
  switch (item.ClassCode()) {
    case ICC_MOBILE:
    case ICC_BFITEM:
    case ICC_AIRSTAGE:
    case ICC_AIR:
      return true;
    default:
      return false;
  }
}

std::uint16_t StatusHalfword(const ItemHead& item) {
  return static_cast<std::uint16_t>(item.classByte | (item.statusByte << 8));
}

}  // namespace

void RegisterRoute(Persons& persons, std::uint16_t firstWaypointUID) {
  if (persons.previewOnly) return;
  Item* first = ItemFromUID(firstWaypointUID);
  auto* entry =
      new RouteEntry{routes, firstWaypointUID, IsWaypoint(first) ? reinterpret_cast<WaypointItem*>(first) : nullptr};
  routes = entry;
}

void AdoptWaypoint(Persons&, WaypointItem* waypoint) {
  if (waypoint) adopted.push_back(waypoint);
}

void DeleteRoutes(Persons&) {
  RouteEntry* list = routes;
  routes = nullptr;
  std::vector<WaypointItem*> adoptedList;
  adoptedList.swap(adopted);

  std::set<const WaypointItem*> seen;
  std::vector<WaypointItem*> doomed;
  auto take = [&](WaypointItem* w) {
    if (!seen.insert(w).second) return false;
    doomed.push_back(w);
    return true;
  };
  while (list) {
    RouteEntry* entry = list;
    list = entry->next;
    for (WaypointItem* w = entry->first; IsWaypoint(w) && take(w); w = w->next) {
    }
    delete entry;
  }
  for (WaypointItem* w : adoptedList) take(w);

  for (WaypointItem* w : doomed) {
    if (ItemFromUID(w->UID()) == reinterpret_cast<Item*>(w)) SetItemUID(w->UID(), nullptr);
    DeleteItem(w);
  }
}

int RouteCount(Persons&) {
  int n = 0;
  for (const RouteEntry* e = routes; e; e = e->next) ++n;
  return n;
}

std::uint16_t SetItemStatus(Persons&, std::uint16_t uid, std::uint16_t value) {
  Item* item = ItemFromUID(uid);
  if (!item) return 0;
  const std::uint16_t previous = StatusHalfword(*item);
  item->statusByte = static_cast<std::uint8_t>((item->statusByte & 0x80) | ((value >> 8) & 0x7F));
  return previous;
}

std::uint16_t GetItemStatus(Persons&, std::uint16_t uid) {
  const Item* item = ItemFromUID(uid);
  return item ? StatusHalfword(*item) : 0;
}

std::uint16_t GetItemGroupStatus(Persons&, std::uint16_t uid, std::uint16_t& firstUID, std::uint16_t& secondUID,
                                 std::int32_t& count) {
  Item* item = ItemFromUID(uid);
  if (!item) return 0;
  const ItemPos* w = nullptr;
  const Item* t = nullptr;
  std::int32_t undamaged = 0;
  if (IsMobile(*item)) {
    const auto* mobile = static_cast<const MobileItem*>(item);
    if (mobile->waypoint && !IsUnresolved(mobile->waypoint)) w = mobile->waypoint;
    if (IsWaypoint(w)) {
      t = static_cast<const WaypointItem*>(w)->target;
      if (t && IsUnresolved(t)) t = nullptr;
    }
    // A formation is a chain of distinct items; the bound keeps a damaged
    // chain from looping.
    int steps = 0;
    for (const MobileItem* m = mobile; m && steps < UIDTABLE_SIZE; m = m->next, ++steps)
      if (m->DamageLevel() == 0) ++undamaged;
  } else if (item->DamageLevel() == 0) {
    undamaged = 1;
  }
  count = undamaged;
  firstUID = w ? w->UID() : kNoUID;
  secondUID = t ? t->UID() : kNoUID;
  if (t) return StatusHalfword(*t);
  return w ? StatusHalfword(*w) : StatusHalfword(*item);
}
