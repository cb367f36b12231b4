// The base the home frame's pages share: a window over the frame's, hot-spots
// that are active or inert, and the focus.
//
// A page of the frame's right-hand column is a background picture with
// invisible hot-spots over it. It is built with a position, the frame's
// window and a pointer to the frame's state byte. An active hot-spot either
// stores a flow state and closes the page with close code 7 (the frame then
// acts on the state), or runs an activation of its own (a step that stores
// a tab code and leaves the page open). An inert hot-spot is drawn dark and
// does nothing.
//
// The tabs the frame shows in its main area share two small pieces: the
// parent-closed handler that closes a tab with its frame, and a text item.
#pragma once

#include <cstddef>
#include <cstdint>

#include "general/gamestate.h"
#include "graphics/wrapper.h"
#include "ui/forms/forms.h"

// Every page of the column is this size, in logical units.
inline constexpr std::int16_t HOTSPOT_PAGE_WIDTH = 4920;
inline constexpr std::int16_t HOTSPOT_PAGE_HEIGHT = 10760;
// The close code with which a page leaves (the frame redraws under it).
inline constexpr int HOTSPOT_CLOSE_CODE = 7;

class HotSpotPage : public Sheet {
 public:
  // The page's rectangle is (position, 4920 x 10760); its own window lies
  // over that rectangle of `parent` with its origin at the page's top-left
  // corner, so that hot-spots are placed relative to the page. Without a
  // parent window the page has no window (it is then never drawn).
  HotSpotPage(ScreenXY position, WindowNode* parent, std::uint8_t* state, std::uint16_t picture);
  ~HotSpotPage() override;

  // Stores a value in the frame's state byte; the page stays open (a tab code).
  void Store(std::uint8_t value);
  // Stores a flow state and closes the page with close code 7.
  void StoreAndClose(std::uint8_t flow);

  std::uint8_t* state = nullptr;  // the frame's state byte
  WindowNode ownWindow{};
  bool hasOwnWindow = false;
};

// A hot-spot: a rectangle of the page and the flow state it stores.
struct HotSpot : SheetItem {
  std::uint8_t flow = 0;
  bool active = false;
};

// Options of AddHotSpot.
inline constexpr int HOTSPOT_FOCUS = 0x01;  // the page's focus item (a later one replaces it)
// Drawn as the bare background only while the page is the sheet that takes
// input; otherwise darkened (the home page's hot-spots).
inline constexpr int HOTSPOT_DARK_UNLESS_CURRENT = 0x02;

// Adds a hot-spot to the page, in the order of the calls.
// Active: drawn and focusable (with the focus option also the focus item);
// drawn by restoring the background under it, drawn selected with
// DrawItemPlain; activation `activate`, or when none, StoreFlowAndClose.
// Inert: drawn only, with DrawItemDark, and no activation.
HotSpot* AddHotSpot(HotSpotPage* page, bool active, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height, std::uint8_t flow, int options = 0, ItemCallback activate = nullptr);

// The activation of a hot-spot that leads on: its flow state stored, the page
// closed with close code 7.
void StoreFlowAndClose(Sheet* page, SheetItem* item);
// Draw callbacks of active hot-spots.
void DrawHotSpot(Sheet* page, SheetItem* item);
void DrawHotSpotDarkUnlessCurrent(Sheet* page, SheetItem* item);

// The parent-closed handler of every tab of the frame: the tab closes with
// its frame (close code 0).
void CloseTabWithParent(Sheet* tab, Sheet* parent);

// A text item of a tab: the item and the text its draw callback prints.
struct TabTextItem : SheetItem {
  TextRef text = 0;
};
TabTextItem* AddTabText(Sheet* tab, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                        TextRef text, ItemCallback draw);

// Prints a text (a Snip0 text, or a built one, freed when temporary) into a
// box of the sheet's window in the window's current font and colour,
// clipped to the window; a sheet without a window prints nothing.
void PrintTabTextRef(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint16_t flags, TextRef text);
// The same into the item's own rectangle.
void PrintItemTextRef(Sheet* sheet, SheetItem* item, std::uint16_t flags, TextRef text);

// The font and colour of the sheet's window (no window: nothing).
void SetSheetFont(Sheet* sheet, std::uint16_t font);
void SetSheetColour(Sheet* sheet, std::uint8_t colour);
void SetSheetColourRange(Sheet* sheet, std::uint8_t colour, int range);

// Prints a text that came from outside the program (a battlefield's title or
// comment, at most `size` bytes, ended by the first NUL or by the size) into
// a box of the sheet's window, in its current font and colour. Such a text
// never ends the program: what does not fit is cut.
void PrintOutsideText(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::uint16_t flags, const char* text, std::size_t size);

// What the print functions above are about to print, for a test to watch:
// the sheet, the box, the print flags and the text (a TextRef, or 0 with the
// outside text's characters). None by default.
using TabPrintObserver = void (*)(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                  std::uint16_t flags, TextRef text, const char* outside);
void SetTabPrintObserver(TabPrintObserver observer);

// Takes the set-up variant of the record's current mission entry by the
// record's variant selector (+2643), as SetUpVariantBySelector (ui/career/uigen.h)
// does: the entry's variant at selector mod count, the remainder taken
// non-negative. An entry without variants (or no entry) leaves the set-up
// variant zero.
void TakeVariantBySelector(MissionRecord& record);
