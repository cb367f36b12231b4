// The marker map of game mode 3: the fixed area with its places, items, war
// events and the patrol's two waypoint markers, carried by the player.
//
// The screen commits the mission and loads the war situation into a world of
// its own (with the mission battlefield number 0), shows one fixed screen of
// the small area, and writes every drop of a marker straight into the
// mission record, so there is no accept or cancel.
#pragma once

#include <cstdint>

#include "3d/world.h"
#include "ui/forms/forms.h"

// The root sheet; null when it cannot be had.
Sheet* MakeMarkerMapSheet();

// One of the two patrol waypoints of the mission record (26 bytes each at
// MR_OBJECTIVE1 and MR_OBJECTIVE2).
struct WaypointMarker {
  std::uint16_t uid = 0;             // the target it is snapped to; 0 a free point
  std::int32_t x = 0, y = 0, z = 0;  // world position, centimetres
  std::int32_t mapX = 0, mapY = 0;   // its point on the marker map
  std::int16_t slot = -1;            // the war-event slot of its target; -1 none
};
inline constexpr int WAYPOINT_MARKERS = 2;
inline constexpr int WAYPOINTMARKER_SIZE = 26;
WaypointMarker ReadWaypointMarker(int index);
// Writes the fields; the two reserved bytes are left as they are.
void WriteWaypointMarker(int index, const WaypointMarker& marker);

// An item of the map with its data word: the UID of a label or icon, the
// index of a waypoint marker.
struct MarkerMapItem : SheetItem {
  std::uint32_t data = 0;
};

struct MarkerMapSheet : Sheet {
  MarkerMapSheet();
  ~MarkerMapSheet() override;

  World world{};
  std::int32_t homeX = 0, homeY = 0;  // the screen point of UID 3122
  bool homeSet = false;               // false when the war situation has no UID 3122
  SheetItem* continueItem = nullptr;
  MarkerMapItem* markerItem[WAYPOINT_MARKERS] = {};
  SheetItem* routeItem = nullptr;
  // The mission battlefield number the map found, given back when it closes.
  std::uint16_t missionBattlefield = 0;
};

// The UID whose item is the patrol's home point, and the one never shown.
inline constexpr std::uint16_t HOME_POINT_UID = 3122;
inline constexpr std::uint16_t HIDDEN_UID = 3123;
inline constexpr std::uint16_t MARKER_MAP_PICTURE = 25906;
// The pointer images: the plain pointer and the one carrying a marker.
inline constexpr std::uint16_t POINTER_PLAIN = 1;
inline constexpr std::uint16_t POINTER_CARRYING = 27;

// The image an icon of the UID shows, plain or highlighted (0: nothing is
// drawn). A damaged item of band 2816 shows the wreck, and nothing at all
// while plain when it is on the destroyed-target list.
int MarkerMapIcon(std::uint16_t uid, bool selected);

// The corners of the patrol lines in drawing order: home, marker 0, marker 1
// and home again, or only the two markers when there is no home point.
// Returns the number of points (4 or 2).
int PatrolLinePoints(const MarkerMapSheet& sheet, ScreenXY points[4]);

// The item callbacks. A marker is idle (activate PickUpMarker) or held
// (activate CarryMarker, lose-focus DropMarker); events 27 and 12 of the
// forms layer carry and drop the held item.
void PickUpMarker(Sheet* sheet, SheetItem* item);
void CarryMarker(Sheet* sheet, SheetItem* item);
void DropMarker(Sheet* sheet, SheetItem* item);
void ShowMapItemInfo(Sheet* sheet, SheetItem* item);
void LeaveMarkerMap(Sheet* sheet, SheetItem* item);

// What fills the map's world: the mission load unless a tool or a test gives
// its own (null restores it). The items must be in the world's sectors and
// the UID table, as a battlefield load leaves them.
using MarkerMapLoader = void (*)(World& world);
void SetMarkerMapLoader(MarkerMapLoader loader);
