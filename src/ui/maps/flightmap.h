// The in-flight map: the area round the player with the route and, while
// live, the flight going on at speed beneath it.
#pragma once

#include <cstdint>

#include "graphics/wrapper.h"
#include "ui/forms/forms.h"
#include "ui/maps/mapproj.h"

struct WindowNode;
struct AirItem;
struct WaypointItem;

// The map at a position over the parent window (the flight's); *live 0 for
// the live map, anything else for the still map. The flight attaches it.
// The flight tells the next map whether the key that opens it is still
// down: that key's repeats and release then close nothing.
void SetFlightMapOpeningKeyHeld(bool held);
Sheet* MakeFlightMapSheet(ScreenXY position, WindowNode* parent, const std::uint8_t* live);

inline constexpr int FLIGHTMAP_BUFFERS = 3;
inline constexpr std::int32_t FLIGHTMAP_SCALE = 5803;
inline constexpr std::int32_t FLIGHTMAP_SMALLSCALE = 25600;
// The sector used when no waypoint is left ahead.
inline constexpr int FLIGHTMAP_NO_WAYPOINT_SECTOR = 5;

struct FlightMapSheet : Sheet {
  ~FlightMapSheet() override;  // frees the window
  SheetItem* backgroundItem = nullptr;
  RouteMarker markers[ROUTE_MARKERS];   // the route, rebuilt each live frame
  RouteMarker snapshot[ROUTE_MARKERS];  // x, z and flags as at opening
  std::int32_t playerX = 0, playerY = 0;
  SheetItem* labelItems[ROUTE_MARKERS] = {};
  std::int32_t bufferIndex = 0;
  // Per display buffer, one item per marker that erases its old label.
  SheetItem* trailItems[FLIGHTMAP_BUFFERS][ROUTE_MARKERS] = {};
  SheetItem* playerIconItem = nullptr;
  SheetItem* routeLayerItem = nullptr;
  // Per display buffer, the item that redraws the map under the icon.
  SheetItem* eraseItems[FLIGHTMAP_BUFFERS] = {};
  std::int32_t viewX = 0, viewY = 0;
  std::int32_t mapHeight = 0, mapWidth = 0;
  std::int16_t markerCount = 0;
  std::int16_t snapshotCount = 0;
  // The markers that have label and trail items: no pass ever counts more.
  std::int16_t itemMarkers = 0;
  std::int32_t scale = FLIGHTMAP_SCALE;
  std::int32_t openingX = 0, openingZ = 0;
  const MapArea* area = &MAP_AREA2;  // the map shown
  bool live = false;
  bool smallArea = false;  // game mode 3: the fixed screen of the small area
  bool closing = false;    // the close has been asked for
  // The letter keys that close the map: the one that opened it still held,
  // ready for a press, or pressed (the map closes as it comes up).
  enum class CloseKey : std::uint8_t { Held, Ready, Pressed };
  CloseKey closeKey = CloseKey::Ready;
  WindowNode ownWindow{};
  bool hasOwnWindow = false;
};

// The area the map shows: the mission's, unless the player lies outside it
// and inside the other one (a battlefield laid out over the other area):
// a map that cannot show the own aircraft is of no use in flight.
const MapArea& FlightMapArea(std::int16_t mapWord, const AirItem* player);
// The heading sector (0 to 7) of a heading from the player: 0 holds the
// headings round 0, which point up the map.
int FlightMapSector(std::uint16_t heading);
// The first waypoint from the player's current one that the maps show (none
// past the route's end).
WaypointItem* NextShownWaypoint(const AirItem* player);
// The sector of the next shown waypoint as seen from the player, or
// FLIGHTMAP_NO_WAYPOINT_SECTOR without one.
int FlightMapSectorOf(const AirItem* player);
// Where the view stands for a player at map point (px, py) and a sector,
// before the clamps.
void FlightMapViewForSector(int sector, std::int32_t px, std::int32_t py, std::int32_t& viewX, std::int32_t& viewY);
// The mission clock's hours and minutes for a mission time in hundredths;
// the hours go on past a day.
void MissionClockTime(std::uint32_t missionHundredths, std::int32_t& hours, std::int32_t& minutes);
// The end of a route segment moved onto the screen's inner edge for each
// edge bit (1 left, 2 right, 4 top, 8 bottom), in that order; an edge along
// whose axis the two points do not differ is left alone.
void ClipRouteSegment(std::int32_t ax, std::int32_t ay, std::int32_t& bx, std::int32_t& by, std::uint16_t bits);

// The live map's every-frame items (exposed for the tests).
void StepFlightMapSimulation(Sheet* sheet, SheetItem* item);
void UpdateFlightMapRoute(Sheet* sheet, SheetItem* item);
