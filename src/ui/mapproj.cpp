/*
 * Converts between world centimetres, map units and screen units, and holds the route markers and
 * the projection that the maps share. World positions are first cut to whole metres; products are
 * formed in 64 bits and Narrow saturates the results to 32 bits.
 */
#include "ui/mapproj.h"

RouteMarker RouteMarkers[ROUTE_MARKERS];

namespace {
MapProjection sharedProjection;

constexpr std::int64_t kMetresAcross = 11884;
constexpr std::int64_t kSmallWest = 243466, kSmallNorth = 278400, kSmallDepth = 8955;
constexpr std::int64_t kScreenW = 25600, kScreenH = 19200;

std::int32_t Narrow(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}
}  // namespace

const MapArea& MissionMapArea(std::int16_t mapWord) { return mapWord == 1 ? MAP_AREA1 : MAP_AREA2; }

MapProjection& SharedMapProjection() { return sharedProjection; }

// With origin 0 and scale 25600, a position of 594200 cm is 5942 m and gives 5942 * 25600 / 11884
// = 12800.
std::int32_t MapFromWorld(std::int32_t worldCm, std::int32_t origin, std::int32_t scale) {
  const std::int64_t metres = worldCm / 100;
  return Narrow((metres - origin) * scale / kMetresAcross);
}

// The inverse of MapFromWorld, except that the result is in metres. A scale of 0 returns the
// origin instead of dividing by it.
std::int32_t WorldMetresFromMap(std::int32_t map, std::int32_t origin, std::int32_t scale) {
  if (scale == 0) return origin;
  return Narrow(std::int64_t{map} * kMetresAcross / scale + origin);
}

// viewX is the left edge and viewY the top edge, with y growing up the map. Later limits override
// earlier ones.
void ClampMapView(std::int32_t& viewX, std::int32_t& viewY, std::int32_t mapWidth, std::int32_t mapHeight) {
  if (viewX > 32767) viewX = 32767;
  if (viewX < 0) viewX = 0;
  if (viewX + 25600 > mapWidth) viewX = mapWidth - 25600;
  if (mapHeight - viewY > 32767) viewY = mapHeight - 32767;
  if (viewY - 19200 < 0) viewY = 19200;
  if (viewY > mapHeight) viewY = mapHeight;
}

// North is at the top, so sy grows as z falls.
void SmallAreaScreenFromWorld(std::int32_t worldXcm, std::int32_t worldZcm, std::int32_t& sx, std::int32_t& sy) {
  const std::int64_t x = worldXcm / 100, z = worldZcm / 100;
  sx = Narrow((x - kSmallWest) * kScreenW / kMetresAcross);
  sy = Narrow((kSmallNorth - z) * kScreenH / kSmallDepth);
}

void SmallAreaWorldFromScreen(std::int32_t sx, std::int32_t sy, std::int32_t& worldXcm, std::int32_t& worldZcm) {
  const std::int64_t x = kSmallWest + std::int64_t{sx} * kMetresAcross / kScreenW;
  const std::int64_t z = kSmallNorth - std::int64_t{sy} * kSmallDepth / kScreenH;
  worldXcm = Narrow(x * 100);
  worldZcm = Narrow(z * 100);
}

int BuildRouteMarkers(RouteMarker* markers, bool inFlight) {
  if (!inFlight)
    for (int i = 0; i < ROUTE_MARKERS; ++i) markers[i].flags = MARKER_EMPTY;
  return 1;
}

// Centres a label 400 wide and 560 high directly above the point.
void PlaceMarkerLabel(int, std::int32_t sx, std::int32_t sy, std::int32_t& labelX, std::int32_t& labelY) {
  labelX = sx - 200;
  labelY = sy - 560;
}

void DrawMapPicture(WindowNode*, const MapArea&, std::int32_t, std::int32_t) {}
