// The formation pictures of the flight set-up sheet: the squadron formation
// places the leaders of the three flights (with their pictures and arrows),
// then each flight's formation type places its wingmen inside the box under
// its picture's title band. All in 32-bit integers, the points from the
// fixed-point sine and cosine.
#include <cstdint>

#include "general/gamestate.h"
#include "general/maths.h"
#include "movecode/formation.h"
#include "ui/squadron/flightsetup.h"

namespace {

// The area the three leaders fill, and the box each flight's aircraft fill.
constexpr std::int32_t kAreaLeft = 600, kAreaTop = 2400, kAreaWidth = 15920, kAreaHeight = 10360;
constexpr std::int32_t kFlightWidth = 3800, kFlightHeight = 2920;
// A picture and its arrows from the top-left corner of its flight's box.
constexpr std::int32_t kPictureDX = -80, kPictureDY = -680;
constexpr std::int32_t kNextArrowDX = 4360, kPreviousArrowDX = 4000, kArrowDY = -480;

// The extent of a set of points together with the leader's point (0, 0):
// left of and above the leader (L, T), and the width and height.
struct Extent {
  std::int32_t left = 0, right = 0, bottom = 0, top = 0;
  void Add(std::int32_t x, std::int32_t y) {
    if (x > 0) {
      if (x > right) right = x;
    } else if (x < left) {
      left = x;
    }
    if (y > 0) {
      if (y > top) top = y;
    } else if (y < bottom) {
      bottom = y;
    }
  }
  std::int32_t L() const { return -left; }
  std::int32_t T() const { return top; }
  std::int32_t W() const { return right - left; }
  std::int32_t H() const { return top - bottom; }
};

// A squadron element's point: the sine and cosine are cut to 11 bits first so
// that distances of a kilometre stay within 32 bits, and the point is kept in
// steps of 16.
void SquadronPoint(const FormationSlot& e, std::int32_t& x, std::int32_t& y) {
  std::int16_t s = 0, c = 0;
  Maths.SinCosFine(e.bearing, s, c);
  x = (((s / 16) * e.distance + 0x4000) >> 15) * 16;
  y = (((c / 16) * e.distance + 0x4000) >> 15) * 16;
}

// A flight element's point: the rounded 1.15 product.
void FlightPoint(const FormationSlot& e, std::int32_t& x, std::int32_t& y) {
  std::int16_t s = 0, c = 0;
  Maths.SinCosFine(e.bearing, s, c);
  x = (s * e.distance + 0x4000) >> 15;
  y = (c * e.distance + 0x4000) >> 15;
}

void MoveItem(SheetItem* item, std::int32_t x, std::int32_t y) {
  if (item == nullptr) return;
  item->x = static_cast<std::int16_t>(x);
  item->y = static_cast<std::int16_t>(y);
}

// A flight's picture and arrows for the top-left corner of its box.
void PlaceFlightFrame(FlightSetupSheet* sheet, int flight, std::int32_t x, std::int32_t y) {
  MoveItem(sheet->pictures[flight], x + kPictureDX, y + kPictureDY);
  MoveItem(sheet->nextArrows[flight], x + kNextArrowDX, y + kArrowDY);
  MoveItem(sheet->previousArrows[flight], x + kPreviousArrowDX, y + kArrowDY);
}

}  // namespace

void RelayoutFlights(FlightSetupSheet* sheet) {
  if (sheet == nullptr) return;
  const WingFormation& q = *WingFormationTable[FormationIndex(sheet->squadronFormation)];
  Extent box;
  for (int k = 1; k < SETUP_FLIGHTS; ++k) {
    std::int32_t x = 0, y = 0;
    SquadronPoint(q.slots[k], x, y);
    box.Add(x, y);
  }
  const std::int32_t w = box.W(), h = box.H();
  // An axis on which all three leaders stand in one line is centred.
  const std::int32_t cx = w == 0 ? kAreaLeft + kAreaWidth / 2 : box.L() * kAreaWidth / w + kAreaLeft;
  const std::int32_t cy = h == 0 ? kAreaTop + kAreaHeight / 2 : box.T() * kAreaHeight / h + kAreaTop;
  MoveItem(sheet->icons[0], cx, cy);
  PlaceFlightFrame(sheet, 0, cx, cy);

  // The leader of flight k is the icon of the first row of its block.
  const int rows = UsableRosterRows(MissionRec.I16(MR_WORKFLIGHTBLOCK + FB_ROWS));
  for (int k = 1; k < SETUP_FLIGHTS; ++k) {
    std::int32_t x = 0, y = 0;
    SquadronPoint(q.slots[k], x, y);
    const std::int32_t px = w == 0 ? cx : cx + x * kAreaWidth / w;
    const std::int32_t py = h == 0 ? cy : cy - y * kAreaHeight / h;
    const int leader = k * rows;
    if (leader < SETUP_ICONS) MoveItem(sheet->icons[leader], px, py);
    PlaceFlightFrame(sheet, k, px, py);
  }

  for (int f = 0; f < SETUP_FLIGHTS; ++f) {
    sheet->layoutFlight = static_cast<std::int16_t>(f);
    FitFlightFormation(sheet, f);
  }
}

void FitFlightFormation(FlightSetupSheet* sheet, int flight) {
  if (sheet == nullptr || flight < 0 || flight >= SETUP_FLIGHTS) return;
  const int type = MissionRec.I16(MR_WORKFLIGHTBLOCK + FB_FORMATIONS + 2 * flight);
  const FlightFormation& f = *FlightFormationTable[FormationIndex(type)];
  constexpr int kWingmen = SETUP_ICONS_PER_FLIGHT - 1;
  std::int32_t px[kWingmen], py[kWingmen];
  Extent box;
  for (int j = 0; j < kWingmen; ++j) {
    FlightPoint(f.slots[j], px[j], py[j]);
    box.Add(px[j], py[j]);
  }
  const std::int32_t w = box.W(), h = box.H();
  SheetItem* leader = sheet->icons[SETUP_ICONS_PER_FLIGHT * flight];
  if (leader == nullptr) return;
  // A formation with all its aircraft on one line (none of the arrows'
  // choices, but the table has one) is centred on that axis.
  const std::int32_t ox = w == 0 ? leader->x + kFlightWidth / 2 : box.L() * kFlightWidth / w + leader->x;
  const std::int32_t oy = h == 0 ? leader->y + kFlightHeight / 2 : box.T() * kFlightHeight / h + leader->y;
  MoveItem(leader, ox, oy);
  SheetItemMessage(sheet, 2, leader);
  for (int j = 0; j < kWingmen; ++j) {
    SheetItem* icon = sheet->icons[SETUP_ICONS_PER_FLIGHT * flight + j + 1];
    if (icon == nullptr) continue;
    MoveItem(icon, w == 0 ? ox : ox + px[j] * kFlightWidth / w, h == 0 ? oy : oy - py[j] * kFlightHeight / h);
    SheetItemMessage(sheet, 2, icon);
  }
}
