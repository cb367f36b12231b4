/*
 * Edits the paint of the squadron's pilots and the aircraft type, with a turning model to show the
 * result. The current pilot's six paint values live in the sheet's choices; they are loaded from
 * the working roster, stored back there when he is left with a yes, and reach the squadron's own
 * roster only through KeepMarkings. Which pilot and group are shown is kept in the file-wide
 * pilots, while the model is turned through flags of GameView. Questions do not wait for their
 * answer: Ask opens a box and returns, and QuestionClosed carries out what was asked once the box
 * closes.
 */
#include "ui/squadron/markings.h"

#include <algorithm>
#include <new>

#include "3d/viewsel.h"
#include "general/commsession.h"
#include "general/gamestate.h"
#include "general/settings.h"
#include "movecode/actypes.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/hotspotpage.h"
#include "ui/squadron/modelpreview.h"
#include "ui/career/uigen.h"
#include "ui/forms/uitools.h"

// The paint questions and the group names belong to the squadron's texts.
// Each name below stands in only while the data set has no text of that
// name: the screen's code always names the data set's own (::NAME), which
// qualified lookup prefers, and falls back to no text.
namespace markings_texts {
inline constexpr TextRef TEXT_PAINTSURE1 = 0;
inline constexpr TextRef TEXT_PAINTSURENONAME = 0;
inline constexpr TextRef TEXT_PAINTSUREALL = 0;
inline constexpr TextRef TEXT_PAINTSURESTAFFEL = 0;
inline constexpr TextRef TEXT_PAINTSUREFLIGHT = 0;
inline constexpr TextRef TEXT_PAINTSUREJASTA = 0;
inline constexpr TextRef TEXT_PAINTSURESQUADRON = 0;
inline constexpr TextRef TEXT_JASTA = 0;
inline constexpr TextRef TEXT_SQUADRON = 0;
}  // namespace markings_texts
using namespace markings_texts;

namespace {

constexpr FileNum kFontTitle = 26119;
constexpr std::uint8_t kColourTitle = 15;
constexpr std::uint16_t kPrintGroup = 0x8050;
constexpr std::uint16_t kPrintPilot = 0x8044;
constexpr TextRef kFirstBuiltText = 0xC100;
constexpr std::uint8_t kSelectedFill = 240;
constexpr ScreenXY kQuestionAt{13520, 0};
constexpr ScreenXY kPreviewAt{0, 5520};
constexpr ScreenXY kPreviewSize{19200, 13200};
// Paint values run from 0 to 7 and wrap at both ends.
constexpr std::int32_t kPaintValues = 8;

// The input event the hold buttons' release arrives as, and the keyboard
// events of the model's turning.
constexpr int kReleaseEvent = HOTKEY_LEFTMOUSERLS;
constexpr int kFirstTurnKey = HOTKEY_U2;  // 13 to 16 set, 17 to 20 clear

// Null until SetSessionSheetBuilder is called; a session's Accept then sends its data but launches
// no other sheet.
SheetBuilder sessionSheetBuilder = nullptr;
MarkingsStateSender markingsStateSender = nullptr;
// Outlives the sheet and is set afresh by MakeMarkingsSheet. The next pilot is only a target while
// a question is open; current stays on the pilot being edited until SwitchPilot.
MarkingsPilots pilots{};

// StaffelSide and FlightSide choose between two sets of titles, questions and box pictures. A mode
// in neither set gets no group title and cannot apply paint to a group.
bool StaffelSide(std::uint8_t mode) { return mode == GM_CAREER0 || mode == GM_CAREER3 || mode == GM_CAMPAIGN8; }
bool FlightSide(std::uint8_t mode) { return mode == GM_CAREER1 || mode == GM_CAREER2 || mode == GM_CAMPAIGN9; }
bool SavedKind(std::uint8_t mode) { return StaffelSide(mode) || FlightSide(mode); }
bool Session6() { return GameMode == GM_MULTIPLAYER; }

// The pointer leads straight into the record, so writing through it changes the working roster.
// The index is not checked here and must already lie within the roster; RosterIndex brings it
// there.
std::uint8_t* WorkPilot(MissionRecord& record, int pilot) { return record.Pilot(MR_WORKROSTER, pilot); }
const std::uint8_t* WorkPilot(const MissionRecord& record, int pilot) {
  return record.bytes + MR_WORKROSTER + PILOTRECORD_SIZE * pilot;
}
// Roster indices stay within the 24 entries whatever the state holds.
int RosterIndex(int pilot) { return pilot < 0 ? 0 : pilot >= ROSTER_PILOTS ? ROSTER_PILOTS - 1 : pilot; }

// The cast holds because these callbacks are installed only on a MarkingsSheet and its items.
MarkingsSheet* Markings(Sheet* sheet) { return static_cast<MarkingsSheet*>(sheet); }

// ---------------------------------------------------------------------------
// Items.

// A button of the screen: the background under it while the screen takes
// input, a dark fill while a box is over it; filled when selected.
void DrawButton(Sheet* sheet, SheetItem* item) {
  if (Launch.current == sheet)
    RestoreItemBackground(sheet, item);
  else
    DrawItemDark(sheet, item);
}
void DrawButtonSelected(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  FillItem(sheet, item, kSelectedFill);
}

SheetItem* AddButton(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, ItemCallback act,
                     SheetItem* item = nullptr, int placement = PLACE_FOCUSABLE) {
  // A caller with data of its own passes a derived item, which its callback casts back to the same
  // type; without one a plain item is made.
  if (item == nullptr) item = new SheetItem;
  SetItemActivate(SetItemDrawSelected(SetItemDraw(SheetItemInit(item, x, y, w, h), DrawButton), DrawButtonSelected),
                  act);
  return AddSheetItem(sheet, placement, item);
}

// A button that only shows, dark (the session's inert navigation).
void AddDarkItem(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  AddSheetItem(sheet, PLACE_DRAWN, SetItemDraw(SheetItemInit(new SheetItem, x, y, w, h), DrawItemDark));
}

// A paint button: row 0 is the top row (all six), rows 1 to 6 the pilot's
// bytes 14 to 19; step +1 up, -1 down, 0 back to the stored value.
struct PaintButton : SheetItem {
  std::int8_t row = 0;
  std::int8_t step = 0;
};

// A hold button turns the model while it is held.
struct HoldButton : SheetItem {
  std::uint8_t flag = 0;
  std::uint8_t opposite = 0;
};

// The screen's choice index of pilot byte 13 + row (rows 1 to 6).
int ChoiceOfRow(int row) {
  // The choices follow the order of PAINT_CHOICE_BYTE, which need not be the order of the rows, so
  // the row's byte is looked up there. Row 1 looks for PR_PAINT itself, row 6 for PR_PAINT + 5.
  for (int i = 0; i < PAINT_CHOICES; ++i)
    if (PAINT_CHOICE_BYTE[i] == PR_PAINT - 1 + row) return i;
  // A byte missing from the table still yields a usable index.
  return 0;
}

// Steps one value around the circle: 7 up gives 0, and 0 down gives 7. A step of 0 would count as
// down, so ChangePaint deals with resets before calling this.
std::int32_t Stepped(std::int32_t value, int step) {
  if (step > 0) return value >= kPaintValues - 1 ? 0 : value + 1;
  return value <= 0 ? kPaintValues - 1 : value - 1;
}

// Touches only the sheet's choices. The working roster keeps the stored values, which is what lets
// a reset bring them back and PaintChoicesMatch notice the edit.
void ChangePaint(Sheet* sheet, SheetItem* item) {
  MarkingsSheet* m = Markings(sheet);
  const PaintButton* b = static_cast<PaintButton*>(item);
  const int current = RosterIndex(pilots.current);
  if (b->row == 0) {
    if (b->step == 0) {
      LoadPaintChoices(MissionRec, current, m->choices);
    } else {
      // The top row starts from the value of row 1 and gives the result to all six: with row 1 at
      // 3, a step up sets every choice to 4, whatever the others held.
      const std::int32_t value = Stepped(m->choices[ChoiceOfRow(1)], b->step);
      for (std::int32_t& c : m->choices) c = value;
    }
    return;
  }
  const int i = ChoiceOfRow(b->row);
  if (b->step == 0)
    m->choices[i] = WorkPilot(MissionRec, current)[PAINT_CHOICE_BYTE[i]];
  else
    m->choices[i] = Stepped(m->choices[i], b->step);
}

void AddPaintButton(Sheet* sheet, std::int16_t y, std::int16_t h, int row, int step) {
  auto* b = new PaintButton;
  b->row = static_cast<std::int8_t>(row);
  b->step = static_cast<std::int8_t>(step);
  AddButton(sheet, 24600, y, 600, h, ChangePaint, b);
}

// Turning the model: the hold buttons and the keys 13 to 20.
void ReleaseTurn(Sheet* sheet, std::int32_t flag) {
  // Ends the turn and gives the release event its standard handler back; otherwise later releases
  // of the mouse button would still come here with this flag.
  ClearViewFlags(GameView, static_cast<std::uint8_t>(flag));
  const EventEntry& standard = DefaultEventTable().entries[kReleaseEvent];
  SetEventHandler(sheet, kReleaseEvent, standard.handler, standard.parameter);
}
void ReleaseHold(Sheet* sheet, SheetItem* item) { ReleaseTurn(sheet, static_cast<HoldButton*>(item)->flag); }
// While the button is held, the sheet's release event is borrowed for ReleaseTurn, with the
// button's flag as parameter. The button's alternate action, ReleaseHold, ends in the same
// function, so either way the turn stops and the event is restored.
void StartHold(Sheet* sheet, SheetItem* item) {
  const HoldButton* b = static_cast<HoldButton*>(item);
  // The opposite flag goes first, so that the two directions of one axis are not set together.
  ClearViewFlags(GameView, b->opposite);
  SetViewFlags(GameView, b->flag);
  SetEventHandler(sheet, kReleaseEvent, ReleaseTurn, b->flag);
}
void AddHoldButton(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::uint8_t flag,
                   std::uint8_t opposite) {
  auto* b = new HoldButton;
  b->flag = flag;
  b->opposite = opposite;
  SetItemAltAction(AddButton(sheet, x, y, w, h, StartHold, b), ReleaseHold);
}

// A key's parameter: the flag it sets in the low byte, the one it clears above.
void TurnKey(Sheet*, std::int32_t parameter) {
  // With the parameter 0x1020, the shift gives 0x10 to clear and the cast to a byte leaves 0x20 to
  // set.
  ClearViewFlags(GameView, static_cast<std::uint8_t>(parameter >> 8));
  SetViewFlags(GameView, static_cast<std::uint8_t>(parameter));
}
// Unlike ReleaseTurn this leaves the release event alone, since a key never borrowed it.
void TurnKeyUp(Sheet*, std::int32_t flag) { ClearViewFlags(GameView, static_cast<std::uint8_t>(flag)); }

void ResetTurning(Sheet*, SheetItem*) { ResetViewOffsets(GameView); }

void ShowPreviewType(const MarkingsSheet* m) {
  SetViewItemShape(GameView, static_cast<std::uint16_t>(AircraftTypeOf(m->previewType).shape));
}

// Changes the type shown and the sheet's previewType only; the record's aircraft type is written
// in KeepMarkings, so leaving with a no keeps the old one.
void NextAircraftType(Sheet* sheet, SheetItem*) {
  MarkingsSheet* m = Markings(sheet);
  m->previewType = NextPreviewType(m->previewType, GameMode);
  ShowPreviewType(m);
}

// ---------------------------------------------------------------------------
// Texts.

void DrawGroupTitle(Sheet* sheet, SheetItem* item) {
  TextRef text = 0;
  const std::uint8_t mode = GameMode;
  // The squadron group is named by a single text of its own, the other groups by an entry of the
  // flight list with the group as index.
  if (pilots.group == MARKINGS_SQUADRON_GROUP) {
    const TextRef name = StaffelSide(mode) ? ::TEXT_JASTA : FlightSide(mode) ? ::TEXT_SQUADRON : 0;
    if (name != 0) text = Snip0Text(TEXTSYSTEM, name);
  } else if (StaffelSide(mode)) {
    text = TextListText(TEXTSYSTEM, LIST_STAFFEL, pilots.group);
  } else if (FlightSide(mode)) {
    text = TextListText(TEXTSYSTEM, LIST_FLIGHT, pilots.group);
  }
  if (text == 0) return;
  SetSheetFont(sheet, kFontTitle);
  SetSheetColour(sheet, kColourTitle);
  PrintItemTextRef(sheet, item, kPrintGroup, text);
}

// The pilot's name as it can be printed: a built name as it stands, a name of
// the text pages as a copy.
TextRef PrintableName(TextRef name) {
  if (name == 0) return 0;
  return name >= kFirstBuiltText ? name : Snip0Text(TEXTSYSTEM, name);
}

// A pilot's record in the working roster begins with the reference of his name, two bytes wide.
TextRef CurrentPilotName() { return MissionRec.U16(MR_WORKROSTER + PILOTRECORD_SIZE * RosterIndex(pilots.current)); }

void DrawPilotName(Sheet* sheet, SheetItem* item) {
  const TextRef name = PrintableName(CurrentPilotName());
  if (name == 0) return;
  SetSheetFont(sheet, kFontTitle);
  SetSheetColour(sheet, kColourTitle);
  PrintItemTextRef(sheet, item, kPrintPilot, name);
}

// ---------------------------------------------------------------------------
// Questions.

WindowNode* QuestionWindow(Sheet* sheet) {
  if (Screen != nullptr) return Screen;
  return sheet->window;
}

// Opens a yes/no box over the screen for the question; false when none opened.
bool Ask(MarkingsSheet* m, MarkingsQuestion question, TextRef text, FileNum picture) {
  // Cleared before the box can write to it, so a box that closes without an answer counts as a no.
  m->answer = 0;
  Sheet* box = MakeMessageBox(kQuestionAt, QuestionWindow(m), &m->answer, text, picture, 0);
  if (box == nullptr) return false;
  // The model preview is normally a child already, so the box then has to be added as a further
  // child; ChildSheet serves only when there is none.
  const bool taken = m->child == nullptr ? ChildSheet(m, box) : NextChildSheet(m, box);
  // A box the sheet did not take has no other owner and is deleted here.
  if (!taken) {
    delete box;
    return false;
  }
  // Set only once the box is attached, so a failed attempt leaves no pending question behind for
  // QuestionClosed.
  m->question = question;
  m->box = box;
  return true;
}

void SwitchPilot(MarkingsSheet* m) {
  // From here on the choices belong to the new pilot. The old pilot's edits are overwritten by the
  // load, so whoever wants them kept must store them before calling this.
  pilots.current = static_cast<std::int16_t>(RosterIndex(pilots.next));
  LoadPaintChoices(MissionRec, pilots.current, m->choices);
  SheetItemMessage(m, 5);
}

// The question asked before leaving a changed pilot, as a temporary text (0
// when the data set has none). It names him; a pilot without a name (a
// career started without one typed) is named by his flight instead, so that
// the question never reads with a gap where the name should be.
TextRef SwitchQuestion(TextSystem& ts, int pilot) {
  if (::TEXT_PAINTSURE1 == 0) return 0;
  const TextRef name = PrintableName(CurrentPilotName());
  const char* spelt = name != 0 ? TextOfRef(ts, name) : nullptr;
  // A name that exists but spells nothing counts as no name, which is why the text is looked at
  // and not just its reference.
  if (spelt != nullptr && *spelt != 0) return SnipN1(ts, ::TEXT_PAINTSURE1, name);
  // The name will not go into the question, so its reference is released here.
  if (name != 0) FreeTempString(ts, name);
  if (::TEXT_PAINTSURENONAME == 0) return SnipN1(ts, ::TEXT_PAINTSURE1, TempString(ts, ""));
  // The flight follows from the place in the roster: with a stride of 4, pilot 9 is in flight 2,
  // and pilot 23 would be in 5 but is held to 3, the last list entry used.
  const int flight = std::min(pilot / MarkingsFlightStride(MissionRec), 3);
  const TextRef flights = StaffelSide(GameMode) ? LIST_STAFFEL : LIST_FLIGHT;
  return SnipN1(ts, ::TEXT_PAINTSURENONAME, TextListText(ts, flights, flight));
}

// The switch to pilots.next: at once when nothing changed, else after asking.
void GoToNextPilot(MarkingsSheet* m) {
  const int current = RosterIndex(pilots.current);
  if (PaintChoicesMatch(MissionRec, current, m->choices)) {
    SwitchPilot(m);
    return;
  }
  TextSystem& ts = TEXTSYSTEM;
  // One question text is held at a time: the previous one is freed before a new one is made, and
  // the destructor frees the last.
  if (m->questionText != 0) FreePermText(ts, m->questionText);
  m->questionText = 0;
  const TextRef question = SwitchQuestion(ts, current);
  // The question is built as a temporary text, but the box goes on showing it after this function
  // has returned, so it is copied into a permanent one.
  if (question != 0) m->questionText = AllocPermText(ts, question, m->textPage);
  // When no box opens the switch goes ahead unasked, and the edits of the pilot being left are not
  // stored.
  if (!Ask(m, MarkingsQuestion::SwitchPilot, m->questionText, MARKINGS_BOX_STAFFEL)) SwitchPilot(m);
}

void NavigatePilot(Sheet* sheet, bool forward) {
  // In a session the pilot chosen when the sheet was built stays the one edited.
  if (Session6()) return;
  const int n = MarkingsFlightStride(MissionRec);
  // Only the target is set. The current pilot must remain until the question is answered, because
  // a yes stores the choices under his index.
  pilots.next = static_cast<std::int16_t>(forward ? NextMarkingsPilot(pilots.current, pilots.group, n)
                                                  : PreviousMarkingsPilot(pilots.current, pilots.group, n));
  GoToNextPilot(Markings(sheet));
}
void NextPilot(Sheet* sheet, SheetItem*) { NavigatePilot(sheet, true); }
void PreviousPilot(Sheet* sheet, SheetItem*) { NavigatePilot(sheet, false); }

void NavigateGroup(Sheet* sheet, bool forward) {
  if (Session6()) return;
  const int n = MarkingsFlightStride(MissionRec);
  // The group changes before the answer is known; this holds because a yes and a no both go on to
  // the new pilot and differ only in whether the edits are stored.
  pilots.group =
      static_cast<std::int16_t>(forward ? NextMarkingsGroup(pilots.group) : PreviousMarkingsGroup(pilots.group));
  pilots.next = static_cast<std::int16_t>(FirstPilotOfGroup(pilots.group, n));
  GoToNextPilot(Markings(sheet));
}
void NextGroup(Sheet* sheet, SheetItem*) { NavigateGroup(sheet, true); }
void PreviousGroup(Sheet* sheet, SheetItem*) { NavigateGroup(sheet, false); }

// The apply button shows normally for the first pilot of a flight.
void DrawApplyButton(Sheet* sheet, SheetItem* item) {
  // The paint handed on is that of a flight's first pilot, whose index is a multiple of the
  // stride: with a stride of 6 the button is normal for pilots 0, 6 and 12 and dark for pilot 7.
  if (pilots.current % MarkingsFlightStride(MissionRec) == 0)
    DrawButton(sheet, item);
  else
    DrawItemDark(sheet, item);
}

void ApplyToGroup(Sheet* sheet, SheetItem*) {
  if (!SavedKind(GameMode)) return;
  MarkingsSheet* m = Markings(sheet);
  SheetItemMessage(m, 5);
  const bool squadron = pilots.group == MARKINGS_SQUADRON_GROUP;
  TextRef text = 0;
  FileNum picture = MARKINGS_BOX_STAFFEL;
  if (StaffelSide(GameMode)) {
    text = squadron ? ::TEXT_PAINTSUREJASTA : ::TEXT_PAINTSURESTAFFEL;
  } else {
    text = squadron ? ::TEXT_PAINTSURESQUADRON : ::TEXT_PAINTSUREFLIGHT;
    picture = GameMode == GM_CAREER1 ? MARKINGS_BOX_FLIGHT : MARKINGS_BOX_SQUADRON;
  }
  // The group asked about is the one applied, the whole squadron included.
  m->questionGroup = pilots.group;
  // Nothing is copied yet; QuestionClosed does it on a yes, using questionGroup.
  Ask(m, MarkingsQuestion::ApplyToGroup, text, picture);
}

// Storing an accepted screen into the squadron.
void KeepMarkings(MarkingsSheet* m) {
  // The order matters: the choices must be in the working roster before it is copied over the
  // squadron's, or the current pilot's latest edits would be left out.
  StorePaintChoices(MissionRec, RosterIndex(pilots.current), m->choices);
  // The destination comes first, the reverse of the copy made in MakeMarkingsSheet.
  CopySquadronPilots(MissionRec.bytes + MR_ROSTER, MissionRec.bytes + MR_WORKROSTER);
  MissionRec.Set8(MR_AIRCRAFTTYPE, m->previewType);
}

void Accept(Sheet* sheet, SheetItem*) {
  MarkingsSheet* m = Markings(sheet);
  // A session asks nothing: the markings are kept at once, then the state and the settings are
  // sent before the next sheet is launched.
  if (Session6()) {
    KeepMarkings(m);
    SendMarkingsState(Session, 0);
    SendGameSettings(Session, Settings, MissionRec.I16(MR_CAREERPOSITION), Settings.timeLimit, false);
    if (sessionSheetBuilder != nullptr) LaunchSheet(sheet, sessionSheetBuilder);
    return;
  }
  // Changes can sit in three places: pilots already stored in the working roster, the current
  // pilot's choices not yet stored, and the aircraft type. Only when all three are unchanged does
  // the page close without a question.
  if (!WorkingPaintChanged(MissionRec) && PaintChoicesMatch(MissionRec, RosterIndex(pilots.current), m->choices) &&
      m->previewType == MissionRec.U8(MR_AIRCRAFTTYPE)) {
    LeavePage(sheet);
    return;
  }
  SheetItemMessage(m, 5);
  FileNum picture = 0;
  if (StaffelSide(GameMode)) picture = MARKINGS_BOX_STAFFEL;
  if (GameMode == GM_CAREER1) picture = MARKINGS_BOX_FLIGHT;
  if (GameMode == GM_CAREER2 || GameMode == GM_CAMPAIGN9) picture = MARKINGS_BOX_SQUADRON;
  // Modes without a box picture ask nothing, and the sheet stays open with its choices.
  if (picture == 0) return;
  Ask(m, MarkingsQuestion::Accept, ::TEXT_PAINTSUREALL, picture);
}

void QuestionClosed(Sheet* sheet, Sheet* closing) {
  MarkingsSheet* m = Markings(sheet);
  // Runs for the preview as well as for the boxes. The pointer is dropped so that the destructor
  // does not try to close a preview that is already going.
  if (closing == m->preview) m->preview = nullptr;
  if (closing != m->box) return;
  // Box and question are cleared before the answer is acted on, so that a sheet destroyed after
  // LeavePage does not reach for the closed box.
  m->box = nullptr;
  const MarkingsQuestion question = m->question;
  m->question = MarkingsQuestion::None;
  const bool yes = m->answer == 1;
  switch (question) {
    case MarkingsQuestion::None:
      return;
    case MarkingsQuestion::SwitchPilot:
      // A no drops the edits simply by not storing them; SwitchPilot then loads the next pilot
      // over them.
      if (yes) StorePaintChoices(MissionRec, RosterIndex(pilots.current), m->choices);
      SwitchPilot(m);
      return;
    case MarkingsQuestion::ApplyToGroup:
      if (yes) {
        // ApplyPaintToGroup reads the working roster and not the choices, so edits to the group's
        // first pilot must be stored before it runs.
        StorePaintChoices(MissionRec, RosterIndex(pilots.current), m->choices);
        ApplyPaintToGroup(MissionRec, m->questionGroup, MarkingsFlightStride(MissionRec));
      }
      SheetItemMessage(m, 5);
      return;
    case MarkingsQuestion::Accept:
      // On a no the squadron's roster is left as it was; the working roster keeps its changes
      // until the next MakeMarkingsSheet copies over it.
      if (yes) KeepMarkings(m);
      LeavePage(m);
      return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The rules.

MarkingsPilots& MarkingsPilotState() { return pilots; }

// The result serves as a divisor in this code, so the recorded stride passes through
// UsableFlightStride first.
int MarkingsFlightStride(const MissionRecord& record) { return UsableFlightStride(record.I16(MR_FLIGHTSTRIDE)); }

int NextMarkingsPilot(int current, int group, int n) {
  if (group == MARKINGS_SQUADRON_GROUP) return current >= 2 * n ? 0 : current + 1;
  // Within a flight the step wraps at its end: with n = 6, pilot 7 goes to 8 and pilot 11 back to
  // 6.
  return (current + 1) % n == 0 ? current + 1 - n : current + 1;
}

int PreviousMarkingsPilot(int current, int group, int n) {
  if (group == MARKINGS_SQUADRON_GROUP) return current == 0 ? 2 * n : current - 1;
  // The same circle backwards: with n = 6, pilot 6 goes to 11.
  return current % n == 0 ? current + n - 1 : current - 1;
}

int NextMarkingsGroup(int group) { return group >= MARKINGS_SQUADRON_GROUP ? 0 : group + 1; }
int PreviousMarkingsGroup(int group) { return group <= 0 ? MARKINGS_SQUADRON_GROUP : group - 1; }
// With n = 6, group 2 starts at pilot 12. The remainder keeps the start within three flights for
// higher group numbers too.
int FirstPilotOfGroup(int group, int n) { return (group % 3) * n; }

// Looks up the successor of a type: the row is the present type, the column comes from the mode.
// In modes 0 to 3 type 0 gives 1 and 1 gives 0 again, while in mode 6 the steps 0, 1, 5, 4, 3, 2,
// 7, 6 pass through all eight before returning to 0.
std::uint8_t NextPreviewType(std::uint8_t type, std::uint8_t mode) {
  // Columns: modes 0 to 3, mode 6, modes 8 and 9, the others.
  static constexpr std::uint8_t kNext[8][4] = {{1, 1, 1, 1}, {0, 5, 5, 5}, {3, 7, 7, 3}, {2, 2, 2, 2},
                                               {5, 3, 6, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}, {0, 6, 0, 0}};
  // The table has no row for types above 7; they stay as they are.
  if (type > 7) return type;
  const int column = mode <= GM_CAREER3                               ? 0
                     : mode == GM_MULTIPLAYER                         ? 1
                     : (mode == GM_CAMPAIGN8 || mode == GM_CAMPAIGN9) ? 2
                                                                      : 3;
  return kNext[type][column];
}

// The destination needs room for PAINT_CHOICES values. Entry i comes from the byte
// PAINT_CHOICE_BYTE[i] names, and StorePaintChoices and PaintChoicesMatch must use the same
// mapping.
void LoadPaintChoices(const MissionRecord& record, int pilot, std::int32_t* choices) {
  const std::uint8_t* p = WorkPilot(record, RosterIndex(pilot));
  for (int i = 0; i < PAINT_CHOICES; ++i) choices[i] = p[PAINT_CHOICE_BYTE[i]];
}

void StorePaintChoices(MissionRecord& record, int pilot, const std::int32_t* choices) {
  std::uint8_t* p = WorkPilot(record, RosterIndex(pilot));
  // Each choice is cut to one byte; values from 0 to 7 pass unchanged.
  for (int i = 0; i < PAINT_CHOICES; ++i) p[PAINT_CHOICE_BYTE[i]] = static_cast<std::uint8_t>(choices[i]);
}

bool PaintChoicesMatch(const MissionRecord& record, int pilot, const std::int32_t* choices) {
  const std::uint8_t* p = WorkPilot(record, RosterIndex(pilot));
  for (int i = 0; i < PAINT_CHOICES; ++i)
    if (p[PAINT_CHOICE_BYTE[i]] != choices[i]) return false;
  return true;
}

// Copies the six paint bytes of the first pilot in the range to the others and leaves the rest of
// their records alone. With n = 6, group 1 copies pilot 6 to 7 through 11, and the squadron group
// copies pilot 0 to 1 through 17.
void ApplyPaintToGroup(MissionRecord& record, int group, int n) {
  n = UsableFlightStride(n);
  int first = 0, last = 3 * n - 1;
  if (group != MARKINGS_SQUADRON_GROUP) {
    first = (group % 3) * n;
    last = first + n - 1;
  }
  // A large stride could run past the roster: with n = 10 the squadron's last index would be 29
  // and is held to 23.
  if (last >= ROSTER_PILOTS) last = ROSTER_PILOTS - 1;
  const std::uint8_t* from = WorkPilot(record, first);
  for (int pilot = first + 1; pilot <= last; ++pilot)
    for (int b = 0; b < PAINT_CHOICES; ++b) WorkPilot(record, pilot)[PR_PAINT + b] = from[PR_PAINT + b];
}

// Compares the paint bytes alone, at the same offset in both rosters, for all 24 entries; other
// differences between the two do not count as a change.
bool WorkingPaintChanged(const MissionRecord& record) {
  for (int pilot = 0; pilot < ROSTER_PILOTS; ++pilot)
    for (int b = 0; b < PAINT_CHOICES; ++b) {
      const int at = PILOTRECORD_SIZE * pilot + PR_PAINT + b;
      if (record.U8(MR_WORKROSTER + at) != record.U8(MR_ROSTER + at)) return true;
    }
  return false;
}

void SetMarkingsStateSender(MarkingsStateSender sender) { markingsStateSender = sender; }

void SendMarkingsState(CommsSession& session, int state) {
  // Does nothing outside a multiplayer session or while no sender has been set.
  if (!session.multiplayer || markingsStateSender == nullptr) return;
  markingsStateSender(session, state);
}

void SetSessionSheetBuilder(SheetBuilder builder) { sessionSheetBuilder = builder; }

// ---------------------------------------------------------------------------
// The screen.

MarkingsSheet::~MarkingsSheet() {
  // The children go with the screen; the forms layer tells only the first of
  // them. A box still open answers into nothing, and the preview, which
  // shows the screen's choices, closes.
  childClosed = nullptr;
  // The box holds the address of this sheet's answer, which is about to disappear.
  if (box != nullptr) static_cast<DialogSheet*>(box)->result = nullptr;
  if (auto* p = static_cast<ModelPreviewWindow*>(preview)) {
    // The preview reads the choices through a pointer into this sheet, so the link is cut before
    // it is closed.
    p->choices = nullptr;
    preview = nullptr;
    CloseSheet(p, 0);
  }
  if (questionText != 0) FreePermText(TEXTSYSTEM, questionText);
  questionText = 0;
}

Sheet* MakeMarkingsSheet() {
  // Every visit starts from the squadron's saved pilots, which also discards whatever an abandoned
  // visit left in the working roster.
  CopySquadronPilots(MissionRec.bytes + MR_WORKROSTER, MissionRec.bytes + MR_ROSTER);
  auto* m = new (std::nothrow) MarkingsSheet;
  if (m == nullptr) return nullptr;
  const bool session = Session6();
  m->background = session ? MARKINGS_SESSION_PICTURE : MissionRec.U16(MR_PICTURE_MARKINGS);
  if (m->window == nullptr) m->window = Screen;
  pilots.group = 0;
  pilots.current = static_cast<std::int16_t>(RosterIndex(MissionRec.I16(MR_PLAYERPILOT)));
  pilots.next = pilots.current;

  // The key table is copied first, so that the turning handlers set below are not overwritten by
  // it.
  CopyEventTable(m, MARKINGS_KEY_EVENTS);
  // Keys 13 to 16 turn the model (setting one flag of an axis, clearing the
  // other), 17 to 20 stop it.
  static constexpr std::uint8_t kSet[4] = {0x20, 0x10, 2, 1};
  static constexpr std::uint8_t kClear[4] = {0x10, 0x20, 1, 2};
  for (int k = 0; k < 4; ++k) {
    // For k = 0 the parameter is 0x20 | 0x10 << 8 = 0x1020, the form TurnKey takes apart: key 13
    // sets 0x20 and clears 0x10, and key 17 clears 0x20 again.
    SetEventHandler(m, kFirstTurnKey + k, TurnKey, kSet[k] | (kClear[k] << 8));
    SetEventHandler(m, kFirstTurnKey + 4 + k, TurnKeyUp, kSet[k]);
  }
  m->previewType = MissionRec.U8(MR_AIRCRAFTTYPE);
  // Set before any child is attached, so the closing of the preview or of a box always reaches
  // QuestionClosed.
  m->childClosed = QuestionClosed;
  LoadPaintChoices(MissionRec, pilots.current, m->choices);

  AddButton(m, 23800, 2520, 1360, 1480, Accept, nullptr, PLACE_FOCUS);
  AddSheetItem(m, PLACE_DRAWN, SetItemDraw(SheetItemInit(new SheetItem, 12760, 360, 6120, 720), DrawGroupTitle));
  struct Nav {
    std::int16_t x, y, w, h;
    ItemCallback act;
  };
  const Nav nav[] = {{15240, 1200, 1520, 2080, ApplyToGroup},
                     {19640, 3360, 440, 920, NextPilot},
                     {19040, 3360, 440, 920, PreviousPilot},
                     {19640, 280, 440, 920, NextGroup},
                     {19040, 280, 440, 920, PreviousGroup}};
  for (const Nav& b : nav) {
    // In a session the same places are filled with dark items that have no action. Otherwise the
    // apply button replaces the drawing AddButton gave it, so that it can darken by pilot.
    if (session)
      AddDarkItem(m, b.x, b.y, b.w, b.h);
    else if (b.act == ApplyToGroup)
      SetItemDraw(AddButton(m, b.x, b.y, b.w, b.h, b.act), DrawApplyButton);
    else
      AddButton(m, b.x, b.y, b.w, b.h, b.act);
  }
  AddSheetItem(m, PLACE_DRAWN, SetItemDraw(SheetItemInit(new SheetItem, 12760, 3440, 6120, 720), DrawPilotName));
  // The top row (all six), then rows 1 to 6, each an up, a reset and a down.
  for (int row = 0; row <= PAINT_CHOICES; ++row) {
    // The pilot's rows lie 2040 apart: row 3 starts at 6560 + 2040 * 2 = 10640, with its reset at
    // 11320 and its down button at 11760.
    const std::int16_t y = static_cast<std::int16_t>(row == 0 ? 4560 : 6560 + 2040 * (row - 1));
    AddPaintButton(m, y, 640, row, 1);
    AddPaintButton(m, static_cast<std::int16_t>(y + 680), 400, row, 0);
    AddPaintButton(m, static_cast<std::int16_t>(y + 1120), 640, row, -1);
  }
  // Each pair of hold buttons uses the flags of one axis in opposite roles, as the keys do.
  AddHoldButton(m, 20160, 1480, 1280, 840, 0x20, 0x10);
  AddHoldButton(m, 22080, 1480, 1320, 840, 0x10, 0x20);
  AddHoldButton(m, 21480, 1440, 560, 120, 1, 2);
  AddHoldButton(m, 21680, 560, 840, 840, 2, 1);
  AddButton(m, 20240, 2440, 3080, 840, ResetTurning);
  AddButton(m, 23560, 520, 1840, 1680, NextAircraftType);

  WindowNode* screen = m->window;
  // The preview is given the choices themselves, already loaded above, so later edits need no
  // message to it. Without a preview the sheet is still built and usable.
  if (ModelPreviewWindow* preview = MakeModelPreview(screen, kPreviewAt, kPreviewSize, m->choices)) {
    if (ChildSheet(m, preview))
      m->preview = preview;
    else
      delete preview;
  }
  ShowPreviewType(m);
  SetViewDistance(GameView, 8, 65536);
  // The model turns from the start, with the flag key 15 sets; key 19 or a control for the
  // opposite direction clears it.
  SetViewFlags(GameView, 2);
  return m;
}
