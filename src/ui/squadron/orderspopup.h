// The orders pop-ups: the orders of a flight (flight set-up) or of a pilot
// (roster), chosen from a list with a description of the focused entry.
#pragma once

#include <cstdint>

#include "input/keytests.h"
#include "ui/forms/forms.h"

struct WindowNode;

// Position and size in logical units within the parent window; `described`
// is the entry described first, `index` the flight or the roster slot the
// choice is written to. None when memory is exhausted; the caller opens it
// as its child.
Sheet* MakeFlightChoicePopup(ScreenXY position, ScreenXY size, WindowNode* parent, std::int16_t described,
                             std::int16_t index);
Sheet* MakeRosterChoicePopup(ScreenXY position, ScreenXY size, WindowNode* parent, std::int16_t described,
                             std::int16_t index);

inline constexpr std::uint16_t ORDERS_BACKGROUND = 25955;
inline constexpr int FLIGHT_ORDERS_ENTRIES = 6;
inline constexpr int PILOT_ORDERS_ENTRIES = 5;

// An entry of the list, with the order it stands for.
struct OrdersEntry : SheetItem {
  std::int16_t order = 0;
};

// Both pop-ups: they differ in their lists and in the field a choice goes to.
struct OrdersPopup : Sheet {
  ~OrdersPopup() override;
  SheetItem* description = nullptr;
  std::int16_t described = 0;  // the order whose description is shown
  std::int16_t index = 0;      // the flight (0 to 2) or the roster slot (0 to 23)
  bool forFlight = false;      // flight orders, else a pilot's
  WindowNode ownWindow{};
  bool hasOwnWindow = false;
};

// An entry's activation: the order goes to its flight or pilot of the
// working copy and the pop-up closes, redrawing its parent.
void ChooseOrders(Sheet* sheet, SheetItem* item);
// An entry's gain of focus: it becomes the described order.
int ShowOrdersText(Sheet* sheet, SheetItem* item);
