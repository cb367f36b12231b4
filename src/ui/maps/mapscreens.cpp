#include "ui/maps/mapscreens.h"

#include "ui/maps/flightmap.h"
#include "ui/flight/flightscreen.h"
#include "ui/career/homeframe.h"
#include "ui/maps/markermap.h"
#include "ui/maps/routemap.h"

namespace {
// The flight's map keys open the map at the top-left of the flight's window.
Sheet* FlightMap(Sheet* flight, std::uint8_t* mapMode) {
  return MakeFlightMapSheet(ScreenXY{0, 0}, flight->window, mapMode);
}
}  // namespace

void RegisterMapScreens() {
  // The home frame's map state: the marker map in game mode 3, else the route map.
  HomeFrameBuilderTable().routeMapSheet = MakeRouteMapSheet;
  HomeFrameBuilderTable().markerMapSheet = MakeMarkerMapSheet;
  // The flight keeps a map builder it was given before (a test's own).
  FlightChildBuilders& flight = FlightChildBuilderTable();
  if (flight.flightMap == nullptr) flight.flightMap = FlightMap;
}
