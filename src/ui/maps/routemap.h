// The route map before a flight: the mission's area with the player's route,
// place names, item icons by category and a scale bar.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/world.h"
#include "ui/forms/forms.h"
#include "ui/maps/mapproj.h"

struct Persons;

inline constexpr int ROUTEMAP_NAMES = 130;                  // name items at most
inline constexpr std::uint16_t ROUTEMAP_NAME_FIRST = 1600;  // the UIDs that have a name on the map
inline constexpr std::uint16_t ROUTEMAP_NAME_END = 2560;
inline constexpr int ROUTEMAP_ICONS = 20;       // category icons at most
inline constexpr int ROUTEMAP_CATEGORIES = 11;  // category 0 is none

// One category of the category button: a UID band, its icon.
struct RouteCategory {
  std::uint16_t first, end;  // UIDs first up to end, end not included
  int icon;
};
// Category c (1 to 11) is entry c - 1.
extern const RouteCategory RouteCategories[ROUTEMAP_CATEGORIES];

// An item of the route map with a value of its own: a UID, a slot or marker
// index, or the icon of a button.
struct RouteMapItem : SheetItem {
  std::int32_t data = 0;
};

class RouteMapSheet : public Sheet {
 public:
  ~RouteMapSheet() override;

  World world{};
  std::int16_t category = 0;
  std::int16_t categoryShown = 0;
  RouteMapItem* labelItems[ROUTE_MARKERS] = {};
  RouteMapItem* nameItems[ROUTEMAP_NAMES] = {};
  RouteMapItem* categoryIcons[ROUTEMAP_ICONS] = {};
  SheetItem* routeLayerItem = nullptr;
  SheetItem* backgroundItem = nullptr;
  std::int16_t markerCount = 1;
  std::int32_t viewX = 0, viewY = 0;
  std::int32_t boxWidth = 0, boxHeight = 0;
  std::int32_t mapHeight = 0, mapWidth = 0;
  std::int16_t fitCentre = 0;
  std::int16_t fitPass = 0;
  std::int16_t nameCount = 0;  // name items made
  std::int16_t mapWord = 0;    // the mission's map area
};

// The root sheet; null when it cannot be had.
Sheet* MakeRouteMapSheet();

// The UID each category icon shows, 0 = empty; shared with the item pop-up.
extern std::uint16_t RouteCategorySlots[ROUTEMAP_ICONS];

// How the route map loads the mission's battlefields into its world: the
// battlefield loader unless a test gives its own (null restores it).
using RouteMapLoader = void (*)(Persons& persons, World& world);
void SetRouteMapLoader(RouteMapLoader loader);

// The steps of the sheet, in the order construction and the clicks run them.
void FitRouteMapView(RouteMapSheet& sheet);
void PlaceRouteLabels(RouteMapSheet& sheet);
void PlaceItemNames(RouteMapSheet& sheet);
void ScanRouteCategory(RouteMapSheet& sheet);
void NextRouteCategory(Sheet* sheet, SheetItem* item);
void ClickRouteLabel(Sheet* sheet, SheetItem* item);
void ClickCategoryIcon(Sheet* sheet, SheetItem* item);
void RouteMapContinue(Sheet* sheet, SheetItem* item);

// Moves B towards A onto the screen edges named by the bits (1 left, 2 right,
// 4 top, 8 bottom, in that order), with the right and bottom lines given and
// the coordinate B takes on them. A bit whose axis difference is 0 is skipped.
void ClipToEdges(std::int32_t ax, std::int32_t ay, std::int32_t& bx, std::int32_t& by, std::uint16_t bits,
                 std::int32_t right, std::int32_t rightAt, std::int32_t bottom, std::int32_t bottomAt);

// One line of the route layer; icons when both ends get a waypoint mark.
struct RouteSegment {
  std::int32_t ax, ay, bx, by;
  bool icons;
};
// The lines the route layer draws between markers, in order, and the
// heading line from the player's aircraft (false when there is none).
std::vector<RouteSegment> RouteLayerSegments(const RouteMapSheet& sheet);
bool RouteHeadingLine(const RouteMapSheet& sheet, RouteSegment& line);
