// The maps' shared geometry: the map areas, the projection between world and
// map coordinates, the view window over a map picture, the route markers
// built from the player's route and the place of a marker's label.
//
// Map coordinates are logical units on the map picture: x grows with world
// X, y with world Z (up the picture); the picture's bottom-left is (0, 0).
// A map point (mx, my) shows on screen at (mx - viewX, viewY - my).
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "input/keytests.h"

struct WindowNode;

// A map area: its origin in metres, its scale (units per 11884 m), its
// picture and the picture's size in units.
struct MapArea {
  std::int32_t originX, originZ, scale;
  FileNum picture;
  std::int32_t width, height;
};
inline constexpr MapArea MAP_AREA1{179569, 238551, 5803, 26029, 52440, 40280};
inline constexpr MapArea MAP_AREA2{367002, 103547, 5803, 26030, 53720, 51160};
inline constexpr MapArea MAP_SMALLAREA{243466, 269445, 25600, 25906, 25600, 19200};
// The area of the mission's map word: 1 the first area, anything else the second.
const MapArea& MissionMapArea(std::int16_t mapWord);

// The projection shared by the route map, its waypoint pop-up and the
// in-flight map: origins in metres and the scale.
struct MapProjection {
  std::int32_t originX = 0, originZ = 0, scale = 5803;
};
MapProjection& SharedMapProjection();

// World centimetres to map units along one axis: metres = cm / 100, then
// (metres - origin) x scale / 11884, in 64 bits, truncating toward zero.
std::int32_t MapFromWorld(std::int32_t worldCm, std::int32_t origin, std::int32_t scale);
// Map units to world metres along one axis: map x 11884 / scale + origin.
std::int32_t WorldMetresFromMap(std::int32_t map, std::int32_t origin, std::int32_t scale);

// The view clamps of every map sheet, in their order.
void ClampMapView(std::int32_t& viewX, std::int32_t& viewY, std::int32_t mapWidth, std::int32_t mapHeight);

// The fixed screen of game mode 3 (the marker map, and the in-flight map in
// that mode): west edge 243466 m, 11884 m across 25600 units; north edge
// 278400 m, 8955 m down 19200 units. Screen coordinates (y down), in 64 bits.
void SmallAreaScreenFromWorld(std::int32_t worldXcm, std::int32_t worldZcm, std::int32_t& sx, std::int32_t& sy);
// The inverse, to whole metres then centimetres (X 243466 + sx 11884 / 25600,
// Z 278400 - sy 8955 / 19200).
void SmallAreaWorldFromScreen(std::int32_t sx, std::int32_t sy, std::int32_t& worldXcm, std::int32_t& worldZcm);

// One marker of the player's route: marker 0 is the mission's start item,
// markers 1 to 9 waypoints.
inline constexpr int ROUTE_MARKERS = 10;
inline constexpr std::uint16_t MARKER_EMPTY = 16;  // flags of an empty slot
inline constexpr std::uint16_t MARKER_OFFLEFT = 1, MARKER_OFFRIGHT = 2, MARKER_OFFTOP = 4, MARKER_OFFBOTTOM = 8;
inline constexpr std::uint16_t MARKER_HIDDEN = 0x20;
struct RouteMarker {
  std::uint16_t uid = 0;                // the item it stands on (12 bits), 0 none
  std::int32_t x = 0;                   // map x
  std::int32_t y = 0;                   // height: cm on the route map, feet on the in-flight map
  std::int32_t z = 0;                   // map y
  std::uint8_t action = 0;              // the waypoint's action code (route map)
  std::int32_t labelX = 0, labelY = 0;  // screen top-left of the label (route map)
  std::uint16_t flags = MARKER_EMPTY;
};
// The route map's markers, read by its waypoint pop-up by index.
extern RouteMarker RouteMarkers[ROUTE_MARKERS];

// Builds the marker list from the player's route through the shared
// projection: the route map's variant (every slot emptied first, from the
// current waypoint, heights in cm, actions) or the in-flight variant (from
// the chain's first waypoint, heights in feet). Marker 0 stands on the
// player's aircraft when the start item is not there. Returns the count, 1 to 10.
int BuildRouteMarkers(RouteMarker* markers, bool inFlight);

// The label's top-left for marker index i at screen point (sx, sy): centred
// on an ellipse of 400 by 280 units round it, 45 degrees a step from straight up.
void PlaceMarkerLabel(int index, std::int32_t sx, std::int32_t sy, std::int32_t& labelX, std::int32_t& labelY);

// Clears the window to colour 0 and draws the area's picture so that picture
// point (viewX, height - viewY) lands on the window's top-left.
void DrawMapPicture(WindowNode* window, const MapArea& area, std::int32_t viewX, std::int32_t viewY);

// Where a 10000 x 8000 information box opens for an icon whose top-left is
// (x, y): its corner on the icon, flipped left or up when it would leave the
// 25600 x 19200 screen. The route map and the marker map both use it.
ScreenXY InfoBoxPosition(std::int32_t x, std::int32_t y);
