// The maps' information pop-ups: a waypoint of the route map, an item of the
// maps, a waypoint marker of the marker map.
//
// Each pop-up is a child sheet whose own window covers the parent's screen.
// Its first item covers the whole screen, is the focus and closes the pop-up
// on any activation; its second is the 10000 x 8000 information box, drawn
// over the map below, which stays visible around it.
#pragma once

#include <cstdint>
#include <vector>

#include "files/fileman.h"
#include "graphics/wrapper.h"
#include "ui/forms/forms.h"

// The information box's size in logical units.
inline constexpr std::int16_t INFOBOX_WIDTH = 10000;
inline constexpr std::int16_t INFOBOX_HEIGHT = 8000;
// The close code with which a pop-up leaves (the parent redraws under it).
inline constexpr int INFOBOX_CLOSE_CODE = 7;

// The sheet of every pop-up here: the sheet and its own window.
class MapInfoSheet : public Sheet {
 public:
  // The own window lies over the parent's full screen with its origin at the
  // top-left; without a parent window the pop-up has none (it draws nothing).
  explicit MapInfoSheet(WindowNode* parent);
  ~MapInfoSheet() override;

  WindowNode ownWindow{};
  bool hasOwnWindow = false;
};
using WaypointInfoSheet = MapInfoSheet;
using MapItemInfoSheet = MapInfoSheet;
using MarkerInfoSheet = MapInfoSheet;

// The information box: a marker index or an item's UID.
struct InfoBoxItem : SheetItem {
  std::uint16_t data = 0;
};

// The route map's waypoint pop-up for marker index 1 to 9 at a position (the
// panel's top-left) over the parent window; attach with ChildSheet.
Sheet* MakeWaypointInfoSheet(ScreenXY position, WindowNode* parent, int marker);
// An item's pop-up (a 10000 x 8000 box the caller kept on screen).
Sheet* MakeMapItemInfoSheet(ScreenXY position, WindowNode* parent, std::uint16_t uid);
// A waypoint marker's pop-up, index 0 or 1, on the marker map.
Sheet* MakeMarkerInfoSheet(ScreenXY position, WindowNode* parent, int index);

// The activation of the close-anywhere item: the pop-up closes with code 7.
void CloseInfoSheet(Sheet* sheet, SheetItem* item);

// The draw callbacks of the three information boxes.
void DrawWaypointInfo(Sheet* sheet, SheetItem* item);
void DrawMapItemInfo(Sheet* sheet, SheetItem* item);
void DrawMarkerInfo(Sheet* sheet, SheetItem* item);

// The ten paper map sheets, each a rectangle in world metres of 56362 x 38012
// from its (x, z) corner. The numbers (1 to 10) of those that hold the point
// strictly inside, in order; a point on an edge lies on none.
inline constexpr int PAPER_MAP_SHEETS = 10;
inline constexpr std::int32_t PAPER_SHEET_WIDTH = 56362;
inline constexpr std::int32_t PAPER_SHEET_HEIGHT = 38012;
std::vector<int> PaperSheetsHolding(std::int32_t xMetres, std::int32_t zMetres);

// The altitude divisor of the locale numbers: 0 or below counts as 100, so
// that heights then read in metres.
std::int32_t LocaleAltitudeDivisor();
// A waypoint's height (cm) as the pop-up shows it: in the locale's units,
// raised to the next multiple of 100 above it; 0 for a negative height.
std::int32_t WaypointAltitudeFigure(std::int32_t heightCm);
// A marker's height (cm) in the locale's units, truncating.
std::int32_t MarkerHeightFigure(std::int32_t heightCm);
// The element of the damage-state list for a damage level: 0 none, 1 for 1
// to 5, 2 from 6.
int DamageStateElement(int damage);
// The information box's picture for the band of an item's UID, or 0xFFFF.
FileNum InfoBoxPicture(std::uint16_t band);
