#include "ui/prefs/prefspanels.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "general/commsession.h"
#include "text/textref.h"
#include "text/textrefs.h"

namespace {

// What makes one panel differ from the others: its picture, title, the two
// lists its bit rows take their labels from (element 0 of a list labels bit
// firstBit: a list holds at most 19 values, fewer than the 24 bits), and its
// rows in order.
struct PanelLayout {
  std::uint16_t picture;
  UITextRef title;
  UITextRef setList, clearList;
  int firstBit;
  const PrefsRowLayout* rows;
  int rowCount;
};

constexpr PrefsRowLayout kPanelOneRows[] = {
    {PREFSROW_FLIGHTPARAM, 0, 2080, 2400, 8000, 2200, PREFSLOCK_HOST},
    {PREFSROW_FLIGHTPARAM, 2, 10520, 2400, 8400, 2200, PREFSLOCK_ALWAYS},
    {PREFSROW_FLIGHTPARAM, 4, 2080, 4680, 7600, 1760, PREFSLOCK_SOLO},
    {PREFSROW_FLIGHTPARAM, 6, 10520, 5120, 8000, 2000, PREFSLOCK_HOST},
    {PREFSROW_FLIGHTPARAM, 3, 2080, 7200, 7600, 2200, PREFSLOCK_HOST},
    {PREFSROW_FLIGHTPARAM, 1, 10400, 7200, 8800, 2000, PREFSLOCK_HOST},
    {PREFSROW_FLIGHTPARAM, 5, 2080, 9960, 8000, 2200, PREFSLOCK_HOST},
    {PREFSROW_FLIGHTPARAM, 7, 10360, 9440, 8400, 2200, PREFSLOCK_SOLO},
};

constexpr PrefsRowLayout kPanelTwoRows[] = {
    {PREFSROW_DIFFICULTY, 0, 2000, 2600, 8000, 2200, PREFSLOCK_HOST},
    {PREFSROW_DIFFICULTY, 5, 10640, 2400, 8000, 2400, PREFSLOCK_SOLO},
    {PREFSROW_DIFFICULTY, 1, 2000, 4960, 8000, 1760, PREFSLOCK_SOLO},
    {PREFSROW_DIFFICULTY, 6, 10640, 4960, 8800, 2200, PREFSLOCK_HOST},
    {PREFSROW_DIFFICULTY, 2, 2000, 6800, 8000, 2600, PREFSLOCK_HOST},
    {PREFSROW_DIFFICULTY, 7, 10640, 7480, 8000, 1800, PREFSLOCK_HOST},
    {PREFSROW_DIFFICULTY, 3, 2000, 9600, 8400, 2200, PREFSLOCK_SOLO},
    {PREFSROW_AUTOPILOTSKILL, 0, 10640, 9600, 8800, 2200, PREFSLOCK_SOLO},
    {PREFSROW_DIFFICULTY, 4, 2000, 12160, 8000, 2800, PREFSLOCK_HOST},
    {PREFSROW_TARGETSIZE, 0, 10640, 12000, 8800, 2800, PREFSLOCK_HOST},
};

constexpr PrefsRowLayout kPanelThreeRows[] = {
    {PREFSROW_DIFFICULTY, 9, 0, 2600, 9120, 2000, PREFSLOCK_HOST},
    {PREFSROW_DIFFICULTY, 10, 0, 4600, 9120, 2000, PREFSLOCK_ALWAYS},
    {PREFSROW_DIFFICULTY, 11, 0, 6600, 9120, 2000, PREFSLOCK_HOST},
    {PREFSROW_DIFFICULTY, 12, 0, 8600, 9120, 2000, PREFSLOCK_HOST},
    {PREFSROW_DIFFICULTY, 13, 0, 10600, 9120, 2000, PREFSLOCK_SOLO},
    {PREFSROW_DIFFICULTY, 15, 0, 12600, 9120, 2000, PREFSLOCK_HOST},
    {PREFSROW_DIFFICULTY, 18, 9040, 2600, 9120, 2000, PREFSLOCK_ALWAYS},
    {PREFSROW_DIFFICULTY, 19, 9040, 4600, 9120, 2000, PREFSLOCK_SOLO},
    {PREFSROW_DIFFICULTY, 20, 9040, 6600, 9600, 2000, PREFSLOCK_SOLO},
    {PREFSROW_DIFFICULTY, 14, 9040, 8600, 9120, 2000, PREFSLOCK_ALWAYS},
    {PREFSROW_DIFFICULTY, 17, 9040, 10600, 9120, 2000, PREFSLOCK_SOLO},
    {PREFSROW_DIFFICULTY, 16, 9040, 12600, 9120, 2400, PREFSLOCK_HOST},
};

constexpr PanelLayout kPanelOne{25985,
                                TEXT_FLIGHTPARAMS,
                                LIST_FD_ENABLED,
                                LIST_FD_DISABLED,
                                0,
                                kPanelOneRows,
                                static_cast<int>(std::size(kPanelOneRows))};
constexpr PanelLayout kPanelTwo{25984,
                                TEXT_GAMEDIFFICULTY,
                                LIST_GD_ENABLED,
                                LIST_GD_DISABLED_1,
                                0,
                                kPanelTwoRows,
                                static_cast<int>(std::size(kPanelTwoRows))};
// The extras panel's rows reach below the usual 12800, so its picture is the
// deeper one of the two that draw the same design (26627, 504 x 320, is the
// device choice pop-up's, whose window the device sheet holds to 12800).
constexpr PanelLayout kPanelThree{26632,
                                  TEXT_EXTRASWITCHES,
                                  LIST_GD_EXTRAS_ENABLED,
                                  LIST_GD_EXTRAS_DISABLED,
                                  9,
                                  kPanelThreeRows,
                                  static_cast<int>(std::size(kPanelThreeRows))};

// The title, cancel and accept boxes.
constexpr std::int16_t kTitleX = 0, kTitleY = 0, kTitleW = 20160, kTitleH = 1600;
constexpr std::int16_t kCancelX = 18200, kCancelY = 720, kCancelW = 1440, kCancelH = 1280;
constexpr std::int16_t kAcceptX = 16480, kAcceptY = 560, kAcceptW = 1360, kAcceptH = 1480;

// The highest value of the two small numbers; past it they wrap to 0.
constexpr int kValueMax = 2;

// Whether a row with this lock may be changed, from the session's flags.
bool RowEditable(PrefsRowLock lock, bool inSession, bool host) {
  switch (lock) {
    case PREFSLOCK_ALWAYS:
      return true;
    case PREFSLOCK_HOST:
      return !inSession || host;
    case PREFSLOCK_SOLO:
      return !inSession;
  }
  return false;
}

// The panel's window: the usual 12800 high, or where rows lie lower (the
// lowest rows of the difficulty and extras panels end near 15000) as deep as
// the pictures drawn for them, so that no row is cut off and the frame closes
// at the window's bottom.
std::int16_t PanelHeight(const PanelLayout& layout) {
  int bottom = PREFSPANEL_HEIGHT;
  for (int i = 0; i < layout.rowCount; ++i) bottom = std::max(bottom, layout.rows[i].y + layout.rows[i].h);
  return bottom > PREFSPANEL_HEIGHT ? PREFSPANEL_DEEP_HEIGHT : PREFSPANEL_HEIGHT;
}

class PrefsPanel : public PrefsSheet {
 public:
  PrefsPanel(ScreenXY position, WindowNode* parent, const PanelLayout& layout)
      : PrefsSheet(position, {PREFSPANEL_WIDTH, PanelHeight(layout)}, parent, layout.picture), layout(layout) {}

  const PanelLayout& layout;
};

struct TitleItem : SheetItem {
  UITextRef text = 0;
};

void DrawTitle(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  PrintInBox(sheet, item->x, item->y, item->width, item->height, PREFSPANEL_TITLE_PRINT,
             static_cast<TitleItem*>(item)->text, PREFSPANEL_TITLE_FONT, PREFSPANEL_TITLE_COLOUR);
}

void Cancel(Sheet* sheet, SheetItem*) { CloseSheet(sheet, 7); }

void Accept(Sheet* sheet, SheetItem*) {
  CommitSettingsWorkCopy();
  CloseSheet(sheet, 7);
}

UITextRef BitLabel(const PanelLayout& layout, bool set, int bit) {
  return TextListText(TEXTSYSTEM, set ? layout.setList : layout.clearList, bit - layout.firstBit);
}

// The row's label: element b of the set or clear list for a bit row, element
// v of the value's own list for a value row.
UITextRef RowLabel(const PrefsPanel* panel, const PrefsOptionRow* row) {
  const SettingsRecord& s = SettingsWorkCopy;
  switch (row->kind) {
    case PREFSROW_FLIGHTPARAM: {
      const bool set = ((FlightParams(s) >> row->bit) & 1u) != 0;
      return BitLabel(panel->layout, set, row->bit);
    }
    case PREFSROW_DIFFICULTY: {
      const bool set = ((GameDifficulty(s) >> row->bit) & 1u) != 0;
      return BitLabel(panel->layout, set, row->bit);
    }
    case PREFSROW_AUTOPILOTSKILL:
      return TextListText(TEXTSYSTEM, LISTAUTOPILOTSKILL, s.optionValue49);
    case PREFSROW_TARGETSIZE:
      return TextListText(TEXTSYSTEM, LISTTARGETSIZE, s.optionValue46);
  }
  return 0;
}

void PrintRowLabel(Sheet* sheet, SheetItem* item, FileNum font, std::uint8_t colour) {
  // The label is a temporary text that the printer frees: make it only when
  // it will be printed.
  if (sheet->window == nullptr || CurrentFormsHooks().printText == nullptr) return;
  auto* row = static_cast<PrefsOptionRow*>(item);
  PrintInBox(sheet, item->x + PREFSPANEL_LABEL_INDENT, item->y, item->width - PREFSPANEL_LABEL_INDENT, item->height,
             PREFSPANEL_ROW_PRINT, RowLabel(static_cast<PrefsPanel*>(sheet), row), font, colour);
}

void DrawRow(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  PrintRowLabel(sheet, item, PREFSPANEL_ROW_FONT, PREFSPANEL_ROW_COLOUR);
}

void DrawRowSelected(Sheet* sheet, SheetItem* item) {
  DrawItemPlain(sheet, item);
  PrintRowLabel(sheet, item, PREFSPANEL_ROW_FONT_SELECTED, PREFSPANEL_ROW_COLOUR_SELECTED);
}

void DrawLockedRow(Sheet* sheet, SheetItem* item) {
  DrawItemDark(sheet, item);
  PrintRowLabel(sheet, item, PREFSPANEL_ROW_FONT, PREFSPANEL_ROW_COLOUR_LOCKED);
}

// The next of the values 0, 1, 2; anything else starts again at 0.
template <class T>
T NextValue(T v) {
  const int next = static_cast<int>(v) + 1;
  return static_cast<T>(next < 0 || next > kValueMax ? 0 : next);
}

void ChangeRow(Sheet* sheet, SheetItem* item) {
  auto* row = static_cast<PrefsOptionRow*>(item);
  SettingsRecord& s = SettingsWorkCopy;
  switch (row->kind) {
    case PREFSROW_FLIGHTPARAM:
      FlipFlightParam(s, row->bit);
      break;
    case PREFSROW_DIFFICULTY:
      FlipGameDifficulty(s, row->bit);
      break;
    case PREFSROW_AUTOPILOTSKILL:
      // The fields are read and written by value: the autopilot's skill lies
      // at an odd offset of the packed record.
      s.optionValue49 = NextValue(s.optionValue49);
      break;
    case PREFSROW_TARGETSIZE:
      s.optionValue46 = NextValue(s.optionValue46);
      break;
  }
  SheetItemMessage(sheet, 4);
}

// A button whose art is in the panel's picture.
void AddButton(Sheet* panel, int placement, SheetItem* button, std::int16_t x, std::int16_t y, std::int16_t w,
               std::int16_t h, ItemCallback action) {
  SheetItemInit(button, x, y, w, h);
  button->draw = DrawPictureButton;
  button->drawSelected = DrawPictureButtonSelected;
  button->activate = action;
  AddSheetItem(panel, placement, button);
}

Sheet* MakePanel(const PanelLayout& layout, ScreenXY position, WindowNode* parent) {
  auto* panel = new (std::nothrow) PrefsPanel(position, parent, layout);
  if (panel == nullptr) return nullptr;

  auto* title = new (std::nothrow) TitleItem;
  auto* cancel = new (std::nothrow) SheetItem;
  auto* accept = new (std::nothrow) SheetItem;
  if (title == nullptr || cancel == nullptr || accept == nullptr) {
    delete title;
    delete cancel;
    delete accept;
    delete panel;
    return nullptr;
  }
  title->text = layout.title;
  AddSheetItem(panel, PLACE_DRAWN, SetItemDraw(SheetItemInit(title, kTitleX, kTitleY, kTitleW, kTitleH), DrawTitle));
  AddButton(panel, PLACE_FOCUS | PLACE_FOCUSABLE | PLACE_DRAWN, cancel, kCancelX, kCancelY, kCancelW, kCancelH, Cancel);
  AddButton(panel, PLACE_FOCUSABLE | PLACE_DRAWN, accept, kAcceptX, kAcceptY, kAcceptW, kAcceptH, Accept);

  const bool inSession = Session.multiplayer != 0;
  const bool host = Session.host != 0;
  for (int i = 0; i < layout.rowCount; ++i) {
    const PrefsRowLayout& r = layout.rows[i];
    auto* row = new (std::nothrow) PrefsOptionRow;
    if (row == nullptr) {
      delete panel;  // frees the items added so far
      return nullptr;
    }
    SheetItemInit(row, r.x, r.y, r.w, r.h);
    row->bit = r.bit;
    row->kind = r.kind;
    row->locked = !RowEditable(r.lock, inSession, host);
    if (row->locked) {
      row->draw = DrawLockedRow;
      AddSheetItem(panel, PLACE_DRAWN, row);
    } else {
      row->draw = DrawRow;
      row->drawSelected = DrawRowSelected;
      row->activate = ChangeRow;
      AddSheetItem(panel, PLACE_FOCUSABLE | PLACE_DRAWN, row);
    }
  }
  return panel;
}

}  // namespace

Sheet* MakePrefsPanelOne(ScreenXY position, WindowNode* parent) { return MakePanel(kPanelOne, position, parent); }
Sheet* MakePrefsPanelTwo(ScreenXY position, WindowNode* parent) { return MakePanel(kPanelTwo, position, parent); }
Sheet* MakePrefsPanelThree(ScreenXY position, WindowNode* parent) { return MakePanel(kPanelThree, position, parent); }
