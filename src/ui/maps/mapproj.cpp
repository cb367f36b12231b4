/*
 * Converts between world centimetres, map units and screen units, and builds what the map screens
 * draw from them: route markers, the view over the picture, label and box positions. World values
 * are cut to whole metres, scaled in 64 bits and saturated back to 32. BuildRouteMarkers works
 * through the one shared projection, so the origins must be set before it runs, and markers built
 * earlier do not follow a later change.
 */
#include "ui/maps/mapproj.h"

#include "3d/simlink.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "graphics/draw2d.h"
#include "graphics/lbm.h"
#include "graphics/wrapper.h"
#include "movecode/flymodel.h"

RouteMarker RouteMarkers[ROUTE_MARKERS];

namespace {
MapProjection sharedProjection;

constexpr std::int64_t kMetresAcross = 11884;
constexpr std::int64_t kSmallWest = 243466, kSmallNorth = 278400, kSmallDepth = 8955;
constexpr std::int64_t kScreenW = 25600, kScreenH = 19200;

// Saturates rather than wraps, so an out-of-range point keeps its side of the map.
std::int32_t Narrow(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}
}  // namespace

const MapArea& MissionMapArea(std::int16_t mapWord) { return mapWord == 1 ? MAP_AREA1 : MAP_AREA2; }

MapProjection& SharedMapProjection() { return sharedProjection; }

// With origin 179569 and scale 5803, 19145300 cm is 191453 m, 11884 m past the origin, and gives
// 5803 units.
std::int32_t MapFromWorld(std::int32_t worldCm, std::int32_t origin, std::int32_t scale) {
  const std::int64_t metres = worldCm / 100;
  return Narrow((metres - origin) * scale / kMetresAcross);
}

std::int32_t WorldMetresFromMap(std::int32_t map, std::int32_t origin, std::int32_t scale) {
  if (scale == 0) return origin;
  return Narrow(std::int64_t{map} * kMetresAcross / scale + origin);
}

// The map must be at least 25600 by 19200, or the later steps undo the earlier ones. On a 53720 by
// 51160 map viewX ends in 0 to 28120 and viewY in 19200 to 51160, which keeps both offsets in
// DrawMapPicture within 16 bits.
void ClampMapView(std::int32_t& viewX, std::int32_t& viewY, std::int32_t mapWidth, std::int32_t mapHeight) {
  if (viewX > 32767) viewX = 32767;
  if (viewX < 0) viewX = 0;
  if (viewX + 25600 > mapWidth) viewX = mapWidth - 25600;
  if (mapHeight - viewY > 32767) viewY = mapHeight - 32767;
  if (viewY - 19200 < 0) viewY = 19200;
  if (viewY > mapHeight) viewY = mapHeight;
}

void SmallAreaScreenFromWorld(std::int32_t worldXcm, std::int32_t worldZcm, std::int32_t& sx, std::int32_t& sy) {
  const std::int64_t x = worldXcm / 100, z = worldZcm / 100;
  sx = Narrow((x - kSmallWest) * kScreenW / kMetresAcross);
  sy = Narrow((kSmallNorth - z) * kScreenH / kSmallDepth);
}

// The divisions truncate before the step to centimetres: (12800, 9600) gives 249408 m and 273923
// m.
void SmallAreaWorldFromScreen(std::int32_t sx, std::int32_t sy, std::int32_t& worldXcm, std::int32_t& worldZcm) {
  const std::int64_t x = kSmallWest + std::int64_t{sx} * kMetresAcross / kScreenW;
  const std::int64_t z = kSmallNorth - std::int64_t{sy} * kSmallDepth / kScreenH;
  worldXcm = Narrow(x * 100);
  worldZcm = Narrow(z * 100);
}

namespace {
// A waypoint whose UID word has this bit is not shown on the maps.
constexpr std::uint16_t kHiddenWaypoint = 0x2000;

WaypointItem* AsWaypoint(ItemPos* p) {
  if (p == nullptr || IsUnresolved(p)) return nullptr;
  return static_cast<WaypointItem*>(p);
}
const Item* WaypointTarget(const WaypointItem& w) {
  if (w.target == nullptr || IsUnresolved(w.target)) return nullptr;
  return w.target;
}
}  // namespace

int BuildRouteMarkers(RouteMarker* markers, bool inFlight) {
  // In flight, slots past the returned count keep their old contents, so readers must go by the
  // count.
  if (!inFlight)
    for (int i = 0; i < ROUTE_MARKERS; ++i) markers[i].flags = MARKER_EMPTY;
  const MapProjection& p = SharedMapProjection();
  const AirItem* player = TheFlightModel.aircraft;

  // Marker 0 stands on the start item; without one, on the player's aircraft.
  RouteMarker& start = markers[0];
  start.uid = MissionRec.U16(MR_MISSIONWORD);
  const Item* startItem = ItemFromUID(start.uid);
  const ItemPos* at = startItem;
  if (at == nullptr) at = player;
  start.x = at != nullptr ? MapFromWorld(at->X, p.originX, p.scale) : 0;
  start.z = at != nullptr ? MapFromWorld(at->Z, p.originZ, p.scale) : 0;
  if (!inFlight) {
    start.flags = 0;
    start.action = 1;
  }
  int count = 1;
  if (player == nullptr) return count;

  WaypointItem* w = AsWaypoint(player->waypoint);
  if (inFlight) {
    // From the first waypoint of the chain; a looped chain stops where it began.
    WaypointItem* first = w;
    while (w != nullptr) {
      WaypointItem* prev = w->previous;
      if (prev == nullptr || prev == first) break;
      w = prev;
    }
  }
  for (; w != nullptr && count < ROUTE_MARKERS; w = w->next) {
    // A hidden waypoint takes no slot, so the shown ones are numbered without gaps.
    if (w->uidWord & kHiddenWaypoint) continue;
    RouteMarker& m = markers[count];
    std::int64_t x = 0, y = 0, z = 0;
    m.uid = 0;
    // With a resolved target the waypoint's own coordinates are an offset from it; without one
    // they count as absolute.
    if (const Item* t = WaypointTarget(*w)) {
      x = t->X, y = t->Y, z = t->Z;
      m.uid = static_cast<std::uint16_t>(t->uidWord & 0x0FFF);
    }
    x += w->X, y += w->Y, z += w->Z;
    m.x = MapFromWorld(Narrow(x), p.originX, p.scale);
    m.z = MapFromWorld(Narrow(z), p.originZ, p.scale);
    // A foot is 30.48 cm: 304800 cm gives 10000 ft.
    m.y = inFlight ? Narrow(y * 100 / 3048) : Narrow(y);
    if (!inFlight) m.action = w->action;
    m.flags = 0;
    ++count;
  }
  return count;
}

void PlaceMarkerLabel(int index, std::int32_t sx, std::int32_t sy, std::int32_t& labelX, std::int32_t& labelY) {
  // A full turn is 65536, so index 8 wraps round to the direction of index 0.
  const auto angle = static_cast<std::uint16_t>(static_cast<std::uint32_t>(index) * 8192u);
  std::int16_t s = 0, c = 0;
  Maths.SinCosFine(angle, s, c);
  labelX = sx + ((s * 400 + 16384) >> 15) - 200;
  labelY = sy + ((16384 - c * 280) >> 15) - 280;
}

void DrawMapPicture(WindowNode* window, const MapArea& area, std::int32_t viewX, std::int32_t viewY) {
  if (window == nullptr) return;
  ClearWindow(*window, 0);
  if (window->unitsX <= 0 || window->unitsY <= 0) return;
  WindowNode picture{};
  MakeOffsetWindow(picture, *window, static_cast<std::int16_t>(viewX), static_cast<std::int16_t>(area.height - viewY),
                   1);
  LoadPicture(picture, area.picture);
  FreeWindow(picture);
}

// At x = 20000 the box would end at 30000, so it opens at 10000. A box that would just touch the
// edge, at x = 15600, flips too.
ScreenXY InfoBoxPosition(std::int32_t x, std::int32_t y) {
  const std::int32_t px = x + 10000 < 25600 ? x : x - 10000;
  const std::int32_t py = y + 8000 < 19200 ? y : y - 8000;
  return ScreenXY{static_cast<std::int16_t>(px), static_cast<std::int16_t>(py)};
}
