/*
 * Builds the notice that lists the squadron's dead or wounded pilots and sends the player on from
 * it. MakeCasualtySheet adds the continue button first, then reads the outcome bits to choose the
 * list and takes the pictures and texts from CasualtyTextsOf. Each item carries its own text or
 * value together with the callback that prints it, so drawing needs no second look at the pilot
 * lists. LeaveCasualtySheet reads the same outcome bits again to tell whether to go back to the
 * flight set-up or on with the career.
 */
#include "ui/debrief/casualty.h"

#include <new>

#include "general/gamestate.h"
#include "general/outcomeflags.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/squadron/flightsetup.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/uigen.h"
#include "ui/career/videowin.h"

namespace {

constexpr std::uint16_t kFontList = 26119;
constexpr std::uint16_t kFontPlain = 26114;
constexpr std::uint8_t kColourList = 15;
constexpr std::uint8_t kColourFooter = 14;
constexpr std::uint16_t kPrintHeading = 0;
constexpr std::uint16_t kPrintBody = 0x10;
constexpr std::uint16_t kPrintName = 0x8044;
constexpr std::uint16_t kPrintDays = 0x8010;
constexpr std::uint16_t kPrintFooter = 0x8000;

constexpr std::int16_t kNameX = 6400;
constexpr std::int16_t kDaysX = 10800;
constexpr std::int16_t kColumnWidth = 4400;
constexpr std::int16_t kLineHeight = 560;
constexpr std::int16_t kDeadFirstY = 5200;
// One line height below the dead list's first row (5200 + 560), which leaves the row at 5200 for
// the heading of the days column.
constexpr std::int16_t kWoundedFirstY = 5760;

// Marks a dead pilot's record. The dead list ends at the first entry without it, and the wounded
// list passes over entries that have it.
constexpr std::int16_t kDeadStatus = -1;

// The game modes share some texts: 0 and 3 have one wounded heading, 1 and 2 another, and 8 and 9
// differ in their picture alone.
constexpr CasualtyTexts kMode0{26004, TEXT_CASUALTY_DEAD_HEAD0, TEXT_CASUALTY_DEAD_BODY0, TEXT_CASUALTY_WOUNDED_HEAD03,
                               TEXT_CASUALTY_WOUNDED_BODY0};
constexpr CasualtyTexts kMode1{26005, TEXT_CASUALTY_DEAD_HEAD1, TEXT_CASUALTY_DEAD_BODY1, TEXT_CASUALTY_WOUNDED_HEAD12,
                               TEXT_CASUALTY_WOUNDED_BODY1};
constexpr CasualtyTexts kMode2{26006, TEXT_CASUALTY_DEAD_HEAD2, TEXT_CASUALTY_DEAD_BODY2, TEXT_CASUALTY_WOUNDED_HEAD12,
                               TEXT_CASUALTY_WOUNDED_BODY2};
constexpr CasualtyTexts kMode3{26004, TEXT_CASUALTY_DEAD_HEAD3, TEXT_CASUALTY_DEAD_BODY3, TEXT_CASUALTY_WOUNDED_HEAD03,
                               TEXT_CASUALTY_WOUNDED_BODY3};
constexpr CasualtyTexts kMode8{26004, TEXT_CASUALTY_DEAD_HEAD8, TEXT_CASUALTY_DEAD_BODY8, TEXT_CASUALTY_WOUNDED_HEAD8,
                               TEXT_CASUALTY_WOUNDED_BODY8};
constexpr CasualtyTexts kMode9{26006, TEXT_CASUALTY_DEAD_HEAD8, TEXT_CASUALTY_DEAD_BODY8, TEXT_CASUALTY_WOUNDED_HEAD8,
                               TEXT_CASUALTY_WOUNDED_BODY8};

// The cast back to signed matters: a stored 0xFFFF must read as -1 to match kDeadStatus.
std::int16_t Status(int list, int entry) {
  return static_cast<std::int16_t>(MissionRec.U16(list + PILOTRECORD_SIZE * entry + PR_STATE));
}
TextRef Name(int list, int entry) { return MissionRec.U16(list + PILOTRECORD_SIZE * entry + PR_NAME); }

// The cast holds because AddText creates the item and sets this callback on it; the callback must
// not be given to a plain SheetItem.
void DrawHeading(Sheet* sheet, SheetItem* item) {
  SetModeColoursNotice(sheet);
  PrintItemTextRef(sheet, item, kPrintHeading, static_cast<CasualtyTextItem*>(item)->text);
}

void DrawBody(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kFontList);
  SetSheetColour(sheet, kColourList);
  PrintItemTextRef(sheet, item, kPrintBody, static_cast<CasualtyTextItem*>(item)->text);
}

// Also prints the heading of the days column, since a value item can hold any TextRef. The plain
// font is put back for whatever is drawn next.
void DrawName(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kFontList);
  SetSheetColour(sheet, kColourList);
  PrintItemTextRef(sheet, item, kPrintName, static_cast<TextRef>(static_cast<CasualtyValueItem*>(item)->value));
  SetSheetFont(sheet, kFontPlain);
}

void DrawDays(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kFontList);
  SetSheetColour(sheet, kColourList);
  PrintItemTextRef(sheet, item, kPrintDays, NumberText(TEXTSYSTEM, static_cast<CasualtyValueItem*>(item)->value, 1, 2));
  SetSheetFont(sheet, kFontPlain);
}

// The count is read from the record at each drawing, not stored in the item.
void DrawFooter(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kFontList);
  SetSheetColour(sheet, kColourFooter);
  const TextRef count = NumberText(TEXTSYSTEM, MissionRec.I16(MR_CASUALTYLIMIT), 1, 2);
  PrintItemTextRef(sheet, item, kPrintFooter, SnipN1(TEXTSYSTEM, TEXT_CASUALTY_REPLACEMENTS, count));
  SetSheetFont(sheet, kFontPlain);
}

// Text and callback are filled in before the item joins the sheet, so the sheet does not hold a
// half-made item.
CasualtyTextItem* AddText(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, TextRef text,
                          ItemCallback draw) {
  auto* item = SheetItemInit(new CasualtyTextItem, x, y, w, h);
  item->text = text;
  item->draw = draw;
  AddSheetItem(sheet, PLACE_DRAWN, item);
  return item;
}

CasualtyValueItem* AddValue(Sheet* sheet, std::int16_t x, std::int16_t y, std::int32_t value, ItemCallback draw) {
  auto* item = SheetItemInit(new CasualtyValueItem, x, y, kColumnWidth, kLineHeight);
  item->value = value;
  item->draw = draw;
  AddSheetItem(sheet, PLACE_DRAWN, item);
  return item;
}

// The picture, the heading (not when opened from the flight set-up) and the body.
void AddNotice(CasualtySheet* sheet, const CasualtyTexts& texts, bool fromSetup, TextRef heading, TextRef body) {
  sheet->background = PictureIfPresent(texts.picture);
  if (!fromSetup) sheet->heading = AddText(sheet, 800, 800, 9600, 8000, heading, DrawHeading);
  sheet->body = AddText(sheet, 4480, 4120, 11360, 8720, body, DrawBody);
}

void AddDeadList(CasualtySheet* sheet) {
  // nameCount is both the row and the array index, so the loop's second condition keeps names
  // within its 18 places although the list has 20 entries. The third name stands at 5200 + 2 * 560
  // = 6320.
  for (int e = 0; e < CASUALTY_LIST_ENTRIES && sheet->nameCount < CASUALTY_MAX_DEAD; ++e) {
    if (Status(MR_DEAD, e) != kDeadStatus) break;
    const auto y = static_cast<std::int16_t>(kDeadFirstY + kLineHeight * sheet->nameCount);
    sheet->names[sheet->nameCount++] = AddValue(sheet, kNameX, y, Name(MR_DEAD, e), DrawName);
  }
}

void AddWoundedList(CasualtySheet* sheet) {
  sheet->daysHeading = AddValue(sheet, kDaysX, kDeadFirstY, TEXT_CASUALTY_DAYS, DrawName);
  sheet->footer = SheetItemInit(new SheetItem, 6400, 12800, 8000, 1200);
  sheet->footer->draw = DrawFooter;
  AddSheetItem(sheet, PLACE_DRAWN, sheet->footer);
  for (int e = 0; e < CASUALTY_WOUNDED_SHOWN; ++e) {
    // Skipping does not use up a row: with entries 0 and 2 shown and entry 1 dead, the rows are
    // 5760 and 6320. Twelve entries at most keep days within bounds and the last row, at 11920,
    // above the footer at 12800.
    if (Status(MR_WOUNDED, e) == kDeadStatus) continue;
    const auto y = static_cast<std::int16_t>(kWoundedFirstY + kLineHeight * sheet->nameCount);
    // The days go in before nameCount is raised on the next line, so a pilot's days and name share
    // one index and one row.
    sheet->days[sheet->nameCount] = AddValue(sheet, kDaysX, y, Status(MR_WOUNDED, e), DrawDays);
    sheet->names[sheet->nameCount++] = AddValue(sheet, kNameX, y, Name(MR_WOUNDED, e), DrawName);
  }
}

}  // namespace

const CasualtyTexts* CasualtyTextsOf(std::uint8_t gameMode) {
  switch (gameMode) {
    case GM_CAREER0:
      return &kMode0;
    case GM_CAREER1:
      return &kMode1;
    case GM_CAREER2:
      return &kMode2;
    case GM_CAREER3:
      return &kMode3;
    case GM_CAMPAIGN8:
      return &kMode8;
    case GM_CAMPAIGN9:
      return &kMode9;
    default:
      return nullptr;
  }
}

// The flight set-up's bit is tested before the array is cleared. Clearing also removes the dead
// and wounded bits that chose the list. In a mode outside the careers and campaigns the button
// does nothing.
void LeaveCasualtySheet(Sheet* sheet, SheetItem*) {
  OutcomeFlags outcome = OutcomeArray(MissionRec);
  if (outcome.Test(OB_FROM_FLIGHT_SETUP)) {
    outcome.ClearAll();
    LaunchSheet(sheet, ReopenFlightSetupSheet);
    return;
  }
  switch (GameMode) {
    case GM_CAREER0:
    case GM_CAREER1:
    case GM_CAREER2:
    case GM_CAREER3:
      LaunchSheet(sheet, PlayMissionVideo);
      break;
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      LaunchSheet(sheet, MakeHomeFrame);
      break;
    default:
      break;
  }
}

// The button is added before the early return below, so a notice without texts can still be left.
Sheet* MakeCasualtySheet() {
  auto* sheet = new (std::nothrow) CasualtySheet;
  if (sheet == nullptr) return nullptr;
  auto* button = SheetItemInit(new SheetItem, 21080, 760, 4080, 3920);
  button->activate = LeaveCasualtySheet;
  button->draw = RestoreItemBackground;
  button->drawSelected = DrawItemPlain;
  AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS, button);
  sheet->continueButton = button;

  const CasualtyTexts* texts = CasualtyTextsOf(GameMode);
  if (texts == nullptr) return sheet;
  OutcomeFlags outcome = OutcomeArray(MissionRec);
  const bool fromSetup = outcome.Test(OB_FROM_FLIGHT_SETUP);
  // The dead come first: with both bits set, the wounded are not listed.
  if (outcome.Test(OB_SHOW_DEAD)) {
    AddNotice(sheet, *texts, fromSetup, texts->deadHeading, texts->deadBody);
    AddDeadList(sheet);
  } else if (outcome.Test(OB_SHOW_WOUNDED)) {
    AddNotice(sheet, *texts, fromSetup, texts->woundedHeading, texts->woundedBody);
    AddWoundedList(sheet);
  }
  return sheet;
}
