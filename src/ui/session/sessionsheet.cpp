/*
 * Builds the multiplayer session screen and answers its buttons: the player table with its chat
 * line, the host's choices and the panel of settings. MakeSessionSheet first brings MissionRec and
 * Settings into line with Session, then adds the items. The draw callbacks read those three
 * globals afresh each time, since an item holds little more than a row number, a flag number or a
 * pointer into a player's record. The button handlers change the globals and tell the other
 * machines through the replaceable table `calls`, whose entries are tested for null at each use
 * here. RegisterSessionScreens hands the builder to the front end, the after-flight screens and
 * the lobby start.
 */
#include "ui/session/sessionsheet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "general/commsession.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/settings.h"
#include "general/settingsfile.h"
#include "graphics/wrapper.h"
#include "hardware/miles.h"
#include "hardware/screenrec.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/session/nettransport.h"
#include "ui/session/connectsheets.h"
#include "ui/frontend/frontend.h"
#include "ui/session/lobbypath.h"
#include "ui/frontend/mainmenu.h"
#include "ui/squadron/markings.h"
#include "ui/prefs/prefsdialog.h"
#include "ui/session/sessionlink.h"
#include "ui/session/sessionstart.h"
#include "ui/session/sessiontext.h"
#include "ui/session/sessiontick.h"

// ---------------------------------------------------------------------------
// The mission table.

const MissionEntry& MultiplayerMission(std::int32_t choice) {
  // A choice outside the table gives mission 0, so the returned reference is valid for any number.
  if (choice < 0 || choice >= MULTIPLAYER_MISSIONS) choice = 0;
  return *MultiplayerMissionTable[choice];
}

// ---------------------------------------------------------------------------
// The calls of the session.

namespace {

bool SendSettings(CommsSession& session, SettingsRecord& settings, std::int32_t mission, std::int32_t limit,
                  bool start) {
  return SendGameSettings(session, settings, mission, limit, start);
}

SessionScreenCalls calls = DefaultSessionScreenCalls();

}  // namespace

// Returns a fresh table by value: a caller can replace single entries in it and install the result
// with SetSessionScreenCalls.
SessionScreenCalls DefaultSessionScreenCalls() {
  SessionScreenCalls c;
  c.initSession = InitSession;
  c.enumerateProviders = EnumerateServiceProviders;
  c.selectProvider = SelectServiceProvider;
  c.enumerateSessions = EnumerateSessions;
  c.setHostConnection = SetHostConnection;
  c.setJoinConnection = SetJoinConnection;
  c.hostOrJoin = HostOrJoinSession;
  c.closeSession = CloseSessionLink;
  c.pump = PumpSessionMessages;
  c.startGame = StartSessionGame;
  c.leaveSession = LeaveSession;
  c.reportGameResult = ReportLobbyResult;
  c.lobbySetup = WireplaySessionSetup;
  c.setChatLine = SetChatLine;
  c.sendChatLine = SendChatLine;
  c.copyOwnName = CopyOwnPlayerName;
  c.sendMarkingsState = SendMarkingsState;
  c.sendPrefsState = SendPrefsState;
  c.sendGameSettings = SendSettings;
  return c;
}
// This is the live table, not a copy: a change made through the reference counts from the next
// call on.
SessionScreenCalls& CurrentSessionScreenCalls() { return calls; }
void SetSessionScreenCalls(const SessionScreenCalls& c) { calls = c; }

// ---------------------------------------------------------------------------
// Drawing.

namespace {

constexpr std::uint16_t kTextFlags = 0x8054;
constexpr std::uint16_t kCellFlags = 0x8050;
constexpr std::uint16_t kPanelFlags = 0x8040;
constexpr std::uint8_t kPlainColour = 14;
constexpr std::uint8_t kPanelColour = 15;
constexpr std::uint8_t kSideOneColour = 1;
constexpr std::uint8_t kSideZeroColour = 10;
constexpr std::uint8_t kGroupPlay = 2;

// An unchecked downcast, valid only for a sheet made by MakeSessionSheet.
SessionSheet* Of(Sheet* sheet) { return static_cast<SessionSheet*>(sheet); }

// Prints a text into the item's box; a text that is not printed is freed
// when temporary, so that nothing stays on the temporary page.
void Print(Sheet* sheet, const SheetItem* item, std::uint16_t flags, TextRef text, FileNum font, std::uint8_t colour) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (sheet->window == nullptr || hooks.printText == nullptr) {
    FreeTempString(TEXTSYSTEM, text);
    return;
  }
  hooks.printText(*sheet->window, item->x, item->y, item->width, item->height, flags, text, font, colour);
}

// Valid only for items made by AddValue. In the table the value is a row; in the settings panel it
// is the number of a flag.
std::int32_t RowOf(const SheetItem* item) { return static_cast<const SessionValueItem*>(item)->value; }
const SessionPlayer* RowPlayer(std::int32_t row) {
  if (row < 0 || row >= SESSION_MAXPLAYERS) return nullptr;
  return &Session.players[row];
}

// A player's colour: his side's in group play while he is present.
std::uint8_t PlayerColour(const SessionPlayer& p) {
  if (Session.gameType == kGroupPlay && p.state == PLAYER_PRESENT)
    return p.side == 1 ? kSideOneColour : kSideZeroColour;
  return kPlainColour;
}

std::int32_t OwnSide() {
  // With own number 0 the row is -1 and RowPlayer gives null; the side is then taken as 1.
  const SessionPlayer* own = RowPlayer(Session.ownNumber - 1);
  return own != nullptr ? own->side : 1;
}

// Counter k (1 to 4) of the row's player; the column of counter 3 counts
// group play as game type 2, those of counters 1 and 2 any game type but 0.
void DrawCounter(Sheet* sheet, SheetItem* item, int k, bool group) {
  const SessionPlayer* p = RowPlayer(RowOf(item));
  // A row without a name is left before its background is restored, so nothing at all is drawn
  // there.
  if (p == nullptr || p->name[0] == 0) return;
  RestoreItemBackground(sheet, item);
  const std::int32_t count = p->counters[k - 1];
  if (!group) {
    Print(sheet, item, kCellFlags, NumberText(TEXTSYSTEM, count, 1, 0), SESSIONSHEET_FONT, kPlainColour);
    return;
  }
  static constexpr TextRef kTexts[4] = {TEXT_SESSIONCOUNT_KILLS, TEXT_SESSIONCOUNT_LOST, TEXT_SESSIONCOUNT_OTHER,
                                        TEXT_SESSIONCOUNT_TEAM};
  const std::uint8_t colour = p->side == 1 ? kSideOneColour : kSideZeroColour;
  // sideTotals holds four totals of the own side, then four of the other, seen from this machine's
  // player. Counter 3 of an opponent reads entry 4 + 3 - 1 = 6, that of a team mate entry 2.
  const std::int32_t total = p->side == OwnSide() ? Session.sideTotals[k - 1] : Session.sideTotals[4 + k - 1];
  const TextRef text =
      SnipN2(TEXTSYSTEM, kTexts[k - 1], NumberText(TEXTSYSTEM, count, 1, 0), NumberText(TEXTSYSTEM, total, 1, 0));
  Print(sheet, item, kCellFlags, text, SESSIONSHEET_FONT, colour);
}

}  // namespace

// The field's text pointer leads into the player's record, so a name or chat line changed there
// shows at the next draw without being copied. While another sheet is the current one, only the
// background is restored.
void DrawPlayerText(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  if (Launch.current != sheet) return;
  auto* field = static_cast<SessionRowField*>(item);
  const SessionPlayer* p = RowPlayer(field->row);
  if (p == nullptr || field->text == nullptr || field->text[0] == 0) return;
  // What a player typed is shown as typed, and as outside text: another
  // machine's long word is cut, not fatal.
  if (sheet->window == nullptr) return;
  PrintPeerText(*sheet->window, item->x, item->y, item->width, item->height, kTextFlags, field->text, SESSIONSHEET_FONT,
                PlayerColour(*p));
}

void DrawPlayerState(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  const SessionPlayer* p = RowPlayer(RowOf(item));
  // The state is used as an index into the text list, so a value outside the known states draws
  // only the background.
  if (p == nullptr || p->state < PLAYER_EMPTY || p->state > PLAYER_SETUP) return;
  Print(sheet, item, kCellFlags, TextListText(TEXTSYSTEM, LIST_SESSIONPLAYERSTATE, p->state), SESSIONSHEET_FONT,
        PlayerColour(*p));
}

void DrawPlayerCounter1(Sheet* sheet, SheetItem* item) { DrawCounter(sheet, item, 1, Session.gameType != 0); }
void DrawPlayerCounter2(Sheet* sheet, SheetItem* item) { DrawCounter(sheet, item, 2, Session.gameType != 0); }
void DrawPlayerCounter3(Sheet* sheet, SheetItem* item) { DrawCounter(sheet, item, 3, Session.gameType == kGroupPlay); }
void DrawPlayerCounter4(Sheet* sheet, SheetItem* item) {
  // BuildRows adds this column only in group play. This branch serves a sheet whose game type
  // changed after it was built: the cells of named rows are wiped and nothing is printed.
  if (Session.gameType != kGroupPlay) {
    const SessionPlayer* p = RowPlayer(RowOf(item));
    if (p != nullptr && p->name[0] != 0) RestoreItemBackground(sheet, item);
    return;
  }
  DrawCounter(sheet, item, 4, true);
}

void DrawColumnHeader(Sheet* sheet, SheetItem* item) {
  Print(sheet, item, kCellFlags, static_cast<SessionLabelItem*>(item)->text, SESSIONSHEET_FONT, kPlainColour);
}

void DrawSessionTitle(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  Print(sheet, item, kCellFlags, static_cast<SessionLabelItem*>(item)->text, SESSIONSHEET_TITLE_FONT, 0);
}

// The picture shows the button; under a child sheet it is drawn dark.
void DrawSessionButton(Sheet* sheet, SheetItem* item) {
  if (Launch.current == sheet)
    RestoreItemBackground(sheet, item);
  else
    DrawItemDark(sheet, item);
}

void DrawMissionChoice(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  // The mission shown comes from the mission record, not from Session.careerPosition; the button
  // and the build keep the two alike. A choice outside the table leaves the line blank.
  std::int32_t choice = MissionRec.I16(MR_CAREERPOSITION);
  if (choice < 0 || choice >= MULTIPLAYER_MISSIONS) return;
  const TextRef line = Session.gameType == 0 ? TEXT_SESSIONMISSION : TEXT_SESSIONMISSIONSIDES;
  Print(sheet, item, kPanelFlags, SnipN1(TEXTSYSTEM, line, TextListText(TEXTSYSTEM, LIST_SESSIONMISSION, choice)),
        SESSIONSHEET_FONT, kPanelColour);
}

void DrawTimeLimit(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  const std::int32_t choice = Settings.timeLimit;
  if (choice < 0 || choice >= SETTINGS_TIMELIMITS) return;
  Print(sheet, item, kPanelFlags,
        SnipN1(TEXTSYSTEM, TEXT_SESSIONTIMELIMIT, TextListText(TEXTSYSTEM, LIST_SESSIONTIMELIMIT, choice)),
        SESSIONSHEET_FONT, kPanelColour);
}

void DrawRealismFlag(Sheet* sheet, SheetItem* item) {
  // The item's value is the bit number and also the index into both text lists. For n = 3 and
  // flags 0x08 the bit is set, and entry 3 of the "on" list is printed.
  const std::int32_t n = RowOf(item);
  const bool on = ((Settings.realismFlags >> n) & 1u) != 0;
  Print(sheet, item, kPanelFlags, TextListText(TEXTSYSTEM, on ? LIST_SESSIONREALISM_ON : LIST_SESSIONREALISM_OFF, n),
        SESSIONSHEET_FONT, kPanelColour);
}

void DrawOptionFlag(Sheet* sheet, SheetItem* item) {
  const std::int32_t n = RowOf(item);
  // Works as in DrawRealismFlag, on the option bits. The panel asks for bits up to 16, which a
  // 16-bit field could not hold.
  const bool on = ((Settings.optionBits32 >> n) & 1u) != 0;
  Print(sheet, item, kPanelFlags, TextListText(TEXTSYSTEM, on ? LIST_SESSIONOPTION_ON : LIST_SESSIONOPTION_OFF, n),
        SESSIONSHEET_FONT, kPanelColour);
}

void DrawSettingsByte(Sheet* sheet, SheetItem* item) {
  const std::int32_t value = Settings.optionValue46;
  // SETTINGS_MAXCHOICE is itself a valid value, unlike SETTINGS_TIMELIMITS, which is a count.
  if (value < 0 || value > SETTINGS_MAXCHOICE) return;
  Print(sheet, item, kPanelFlags, TextListText(TEXTSYSTEM, LIST_SESSIONTARGETSIZE, value), SESSIONSHEET_FONT,
        kPanelColour);
}

// ---------------------------------------------------------------------------
// Buttons and the chat line.

namespace {

// The player name into the record: a bounded copy of the own name, and its
// permanent text named by the record and by the pilot of `slot`.
void TakeOwnName(int slot) {
  // The buffer starts zeroed and is copied whole, so a name shorter than the last one leaves no
  // old characters in the record, and a missing copyOwnName gives an empty name.
  char name[MR_PLAYERNAME_SIZE] = {};
  if (calls.copyOwnName != nullptr) calls.copyOwnName(Session, name, sizeof name);
  name[sizeof name - 1] = 0;
  std::memcpy(MissionRec.bytes + MR_PLAYERNAME, name, sizeof name);
  // The old name's text is freed through the record, so this must come before MR_PLAYERNAMEREF is
  // overwritten with the new reference.
  FreePlayerNameText(TEXTSYSTEM, MissionRec);
  TextRef page = TextPermMIN;
  const TextRef ref = AllocPermText(TEXTSYSTEM, TypedText(TEXTSYSTEM, name), page);
  MissionRec.Set16(MR_PLAYERNAMEREF, ref);
  // The pilot shares the record's text reference. A slot outside the roster names no pilot, and
  // only the record gets the name.
  if (slot >= 0 && slot < ROSTER_PILOTS) Put16At(MissionRec.Pilot(MR_ROSTER, slot), PR_NAME, ref);
}

// Event 32 presses nothing on this sheet (the text entry gives it back to
// the focus item whenever it ends).
void UnassignSpace(Sheet* sheet) {
  if (sheet->events != nullptr) SetEventHandler(sheet, HOTKEY_SPACEBAR, nullptr, 0);
}

// Reads the choices back from MissionRec and Settings, so a handler must store its new choice
// there before calling this. The last argument, false, says that the game does not start.
void SendSettingsNow() {
  if (calls.sendGameSettings != nullptr)
    calls.sendGameSettings(Session, Settings, MissionRec.I16(MR_CAREERPOSITION), Settings.timeLimit, false);
}

}  // namespace

void SessionMarkingsButton(Sheet* sheet, SheetItem*) {
  // The others are told before the markings sheet is launched. Both pilot fields are then set to
  // 0, and TakeOwnName(0) names that same roster pilot.
  if (calls.sendMarkingsState != nullptr) calls.sendMarkingsState(Session, MissionRec, 1);
  MissionRec.Set16(MR_PLAYERPILOT, 0);
  MissionRec.Set16(MR_PLAYERPILOTTO, 0);
  TakeOwnName(0);
  LaunchSheet(sheet, MakeMarkingsSheet);
}

void SessionPrefsButton(Sheet* sheet, SheetItem*) {
  SessionSheet* s = Of(sheet);
  // One child sheet at a time: while one is open, a second press neither sends the state nor
  // builds a dialog.
  if (s->child != nullptr) return;
  if (calls.sendPrefsState != nullptr) calls.sendPrefsState(Session, 1);
  SheetItemMessage(sheet, 9);
  Sheet* dialog = MakePreferencesDialog(ScreenXY{0, 0}, sheet->window, &s->prefsResult);
  if (dialog == nullptr) {
    SheetItemMessage(sheet, 5);
    return;
  }
  // When the dialog cannot be attached it still belongs to this function, which must delete it.
  // Once attached it is left to the sheet.
  if (!ChildSheet(sheet, dialog)) {
    delete dialog;
    SheetItemMessage(sheet, 5);
  }
}

void MissionChoiceButton(Sheet* sheet, SheetItem*) {
  // BuildButtons already makes this button dark in a session started by the lobby; the test here
  // keeps the choice fixed however the handler is reached.
  if (Session.lobbyLaunch) return;
  std::int32_t choice = MissionRec.I16(MR_CAREERPOSITION) + 1;
  // Past the last mission the choice goes back to 0 and the game type flips between 0 and group
  // play, so repeated presses run through the missions once for each type. The sheet is launched
  // anew because the group column and its header are added only when a sheet is built.
  if (choice < 0 || choice >= MULTIPLAYER_MISSIONS) {
    choice = 0;
    Session.gameType = Session.gameType == 0 ? kGroupPlay : 0;
    LaunchSheet(sheet, MakeSessionSheet);
  }
  MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(choice));
  // MakeSessionSheet copies this value back into the mission record, so without the store here a
  // rebuilt sheet would return to the old mission.
  Session.careerPosition = choice;
  SendSettingsNow();
  SheetItemMessage(sheet, 5);
}

void TimeLimitButton(Sheet* sheet, SheetItem*) {
  if (Session.lobbyLaunch) return;
  std::int32_t choice = Settings.timeLimit + 1;
  if (choice < 0 || choice >= SETTINGS_TIMELIMITS) choice = 0;
  Settings.timeLimit = static_cast<std::uint16_t>(choice);
  SheetItemMessage(sheet, 2, Of(sheet)->timeLimitText);
  // Kept in step with Settings because MakeSessionSheet lays the session's limit over the one in
  // Settings; a limit stored only in Settings would be lost at the next build.
  Session.timeLimit = choice;
  SendSettingsNow();
}

int ChatEntryEnter(Sheet* sheet, SheetItem* item) {
  const int answer = SelectItem(sheet, item);
  BeginTextEntry(sheet, static_cast<TextField*>(item));
  return answer;
}

void ChatEntryLeave(Sheet* sheet, SheetItem* item) {
  auto* field = static_cast<TextField*>(item);
  DeselectItem(sheet, item);
  // The entry ends before the text is read, so that the cursor mark is not taken as part of the
  // line. Ending it also gives event 32 back to the focus item, hence UnassignSpace after it.
  EndTextEntry(sheet, field);
  UnassignSpace(sheet);
  // The field is the chat line itself: the session copies from a copy.
  const std::string line(field->text);
  if (calls.setChatLine != nullptr) calls.setChatLine(Session, line.c_str());
}

void SendChatEntry(Sheet* sheet, SheetItem* item) {
  auto* field = static_cast<TextField*>(item);
  // Ending the entry takes the cursor mark out of the text before it is copied and sent. The field
  // is then emptied, text and length together, and entry starts again so that the player can type
  // the next line at once.
  EndTextEntry(sheet, field);
  const std::string line(field->text);
  if (calls.sendChatLine != nullptr) calls.sendChatLine(Session, line.c_str());
  field->text[0] = 0;
  field->length = 0;
  BeginTextEntry(sheet, field);
}

// ---------------------------------------------------------------------------
// The build.

SessionSheet::SessionSheet() = default;

SessionSheet::~SessionSheet() {
  // A line being typed keeps no cursor mark in the player's record.
  if (ownChat != nullptr && ownChat->cursor >= 0) EndTextEntry(this, ownChat);
  // The links are item numbers of this sheet. At -1 the player records, which outlive it, point to
  // no item.
  for (SessionPlayer& p : Session.players)
    for (std::int32_t& link : p.rowItems) link = -1;
}

namespace {

// `text` is used in place and must outlive the sheet. A size of 0 marks a field that is only
// shown: its length stays 0 and the text is not touched. With a size of 40 the length is at most
// 39 and byte 39 is set to NUL. The cursor at -1 means that no entry is under way, which the
// sheet's destructor tests.
SessionRowField* AddRowField(SessionSheet* s, std::int32_t row, std::int16_t x, std::int16_t width, char* text,
                             std::int16_t size, int placement) {
  auto* f = new SessionRowField;
  SheetItemInit(f, x, static_cast<std::int16_t>(11680 + 680 * row), width, 720);
  f->row = row;
  f->text = text;
  f->size = size;
  f->cursor = -1;
  f->length = static_cast<std::int16_t>(strnlen(text, size > 0 ? static_cast<std::size_t>(size - 1) : 0));
  if (size > 0) text[size - 1] = 0;
  f->draw = f->drawSelected = DrawPlayerText;
  f->loseFocus = FinishTextEntry;
  AddSheetItem(s, placement, f);
  return f;
}

// What `value` means is up to the draw callback: a row number for the table's cells, a bit number
// for the flags of the panel.
SessionValueItem* AddValue(Sheet* s, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::int32_t value,
                           ItemCallback draw) {
  auto* v = SetItemDraw(SheetItemInit(new SessionValueItem, x, y, w, h), draw);
  v->value = value;
  return AddSheetItem(s, PLACE_DRAWN, v);
}

SessionLabelItem* AddLabel(Sheet* s, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, UITextRef text,
                           ItemCallback draw) {
  auto* l = SetItemDraw(SheetItemInit(new SessionLabelItem, x, y, w, h), draw);
  l->text = text;
  return AddSheetItem(s, PLACE_DRAWN, l);
}

// An active button is drawn and focusable; a dark one only drawn, and does nothing.
SheetItem* AddButton(Sheet* s, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, bool active,
                     ItemCallback activate, int placement = PLACE_DRAWN | PLACE_FOCUSABLE) {
  auto* b = SheetItemInit(new SheetItem, x, y, w, h);
  if (active) {
    b->draw = DrawSessionButton;
    b->drawSelected = DrawItemPlain;
    b->activate = activate;
    return AddSheetItem(s, placement, b);
  }
  b->draw = DrawItemDark;
  return AddSheetItem(s, PLACE_DRAWN, b);
}

void BuildRows(SessionSheet* s) {
  const bool group = Session.gameType == kGroupPlay;
  // Player numbers count from 1 and rows from 0. With own number 0 no row matches, and every chat
  // cell is only shown.
  const std::int32_t own = Session.ownNumber - 1;
  for (std::int32_t i = 0; i < SESSIONSHEET_ROWS; ++i) {
    SessionPlayer& p = Session.players[i];
    const auto y = static_cast<std::int16_t>(11680 + 680 * i);
    SheetItem** items = s->rowItems[i];
    items[ROWITEM_NAME] = AddRowField(s, i, 400, 5200, p.name, 0, PLACE_DRAWN);
    items[ROWITEM_STATE] = AddValue(s, 5600, y, 1600, 720, i, DrawPlayerState);
    if (i == own) {
      SessionRowField* chat =
          AddRowField(s, i, 7200, 10800, p.chat, SESSIONSHEET_CHAT_FIELD, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS);
      // The own chat cell edits the player's record directly. These handlers send the line on
      // activation and replace the loseFocus that AddRowField set, so that leaving the field also
      // passes the line to the session.
      chat->activate = SendChatEntry;
      chat->gainFocus = ChatEntryEnter;
      chat->loseFocus = ChatEntryLeave;
      s->ownChat = chat;
      items[ROWITEM_CHAT] = chat;
    } else {
      items[ROWITEM_CHAT] = AddRowField(s, i, 7200, 10800, p.chat, 0, PLACE_DRAWN);
    }
    items[ROWITEM_COUNTER3] = AddValue(s, 20000, y, 1600, 720, i, DrawPlayerCounter3);
    if (group) items[ROWITEM_COUNTER4] = AddValue(s, 18000, y, 2000, 720, i, DrawPlayerCounter4);
    items[ROWITEM_COUNTER1] = AddValue(s, 21600, y, 2000, 720, i, DrawPlayerCounter1);
    items[ROWITEM_COUNTER2] = AddValue(s, 23600, y, 1600, 720, i, DrawPlayerCounter2);
    // Records each cell as row times items per row plus column, so a division gives back both
    // parts; with 7 items a row, item 3 of row 2 would be 17. A cell that was not made, such as
    // counter 4 outside group play, is recorded as -1.
    for (int k = 0; k < SESSIONPLAYER_ROW_ITEMS; ++k)
      p.rowItems[k] = items[k] != nullptr ? i * SESSIONPLAYER_ROW_ITEMS + k : -1;
  }
}

void BuildHeaders(SessionSheet* s) {
  const bool group = Session.gameType == kGroupPlay;
  // The places and widths repeat those of the columns in BuildRows, so a column must be moved in
  // both. The headers start at 10960 and are 720 high, ending at 11680 where row 0 begins.
  struct Head {
    std::int16_t x, w;
    UITextRef text;
    bool groupOnly;
  };
  static constexpr Head kHeads[] = {
      {400, 5200, TEXT_SESSIONHEAD_NAME, false},   {5600, 1600, TEXT_SESSIONHEAD_STATE, false},
      {7200, 10800, TEXT_SESSIONHEAD_CHAT, false}, {20000, 1600, TEXT_SESSIONHEAD_OTHER, false},
      {18000, 2000, TEXT_SESSIONHEAD_TEAM, true},  {21600, 2000, TEXT_SESSIONHEAD_KILLS, false},
      {23600, 1600, TEXT_SESSIONHEAD_LOST, false},
  };
  for (const Head& h : kHeads)
    if (!h.groupOnly || group) AddLabel(s, h.x, 10960, h.w, 720, h.text, DrawColumnHeader);
  AddLabel(s, 800, 400, 18880, 960, TEXT_SESSIONTITLE, DrawSessionTitle);
}

void BuildButtons(SessionSheet* s) {
  const bool lobby = Session.lobbyLaunch != 0;
  const bool host = Session.host != 0;
  // The host may start the game in either kind of session, but chooses mission and time limit only
  // outside a lobby launch. On a client all three buttons are dark. A lobby launch also gives the
  // leave button a handler of its own.
  const bool chooser = host && !lobby;
  s->leaveButton = AddButton(s, 23560, 9040, 1640, 1560, true, lobby ? SessionQuitButton : SessionLeaveButton);
  s->startButton = AddButton(s, 21080, 400, 4040, 3880, host, SessionStartButton);
  s->prefsButton = AddButton(s, 23680, 4880, 1280, 1600, true, SessionPrefsButton);
  s->markingsButton =
      AddButton(s, 21080, 4760, 1400, 1840, true, SessionMarkingsButton, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS);
  s->missionButton = AddButton(s, 21000, 6760, 1760, 1800, chooser, MissionChoiceButton);
  s->timeLimitButton = AddButton(s, 23640, 7000, 1440, 1440, chooser, TimeLimitButton);
}

// Two columns of nine lines: what the host chose and the flags it plays with.
void BuildSettingsPanel(SessionSheet* s) {
  // The order must match kDraw below, which is indexed by the kind. `flag` is a bit number for
  // REALISM and OPTION; the other kinds do not read it.
  enum Kind { MISSION, LIMIT, REALISM, OPTION, BYTE46 };
  struct Line {
    Kind kind;
    std::int32_t flag;
  };
  static constexpr Line kFirst[9] = {{MISSION, 0}, {LIMIT, 0},   {REALISM, 0}, {OPTION, 11}, {REALISM, 3},
                                     {REALISM, 5}, {OPTION, 12}, {REALISM, 6}, {REALISM, 1}};
  static constexpr Line kSecond[9] = {{OPTION, 0},  {OPTION, 15}, {OPTION, 2}, {OPTION, 9}, {OPTION, 4},
                                      {OPTION, 16}, {OPTION, 6},  {OPTION, 7}, {BYTE46, 0}};
  auto add = [s](const Line& line, std::int16_t x, int k) {
    static constexpr ItemCallback kDraw[] = {DrawMissionChoice, DrawTimeLimit, DrawRealismFlag, DrawOptionFlag,
                                             DrawSettingsByte};
    SheetItem* item = AddValue(s, x, static_cast<std::int16_t>(1360 + 800 * k), 9440, 800, line.flag, kDraw[line.kind]);
    // Both lines are remembered for later redraws: TimeLimitButton names timeLimitText when the
    // limit changes.
    if (line.kind == MISSION) s->missionText = item;
    if (line.kind == LIMIT) s->timeLimitText = item;
  };
  for (int k = 0; k < 9; ++k) {
    add(kFirst[k], 800, k);
    add(kSecond[k], 10400, k);
  }
}

}  // namespace

Sheet* MakeSessionSheet() {
  auto* s = new (std::nothrow) SessionSheet;
  if (s == nullptr) return nullptr;
  s->background = SESSIONSHEET_PICTURE;
  if (s->window == nullptr) s->window = Screen;
  if (Screen != nullptr) SetRemapBase(*Screen, SESSIONSHEET_REMAP_BASE);
  // The mission record is set up from the template only when coming from another mode, so a return
  // to this sheet keeps what the player has set. It must happen before the steps below, which
  // write into the same record.
  if (GameMode != GM_MULTIPLAYER) {
    GameMode = GM_MULTIPLAYER;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_MULTIPLAYER]);
  }
  BuildRows(s);
  // The event table must be in place first: UnassignSpace does nothing while the sheet has none.
  CopyEventTable(s, 0);
  UnassignSpace(s);
  // A saved set-up is used once: it goes over the paint and what follows it in roster pilot 0, and
  // the flag is cleared so that a later build does not undo newer choices.
  if (Session.savedSetupValid) {
    std::memcpy(MissionRec.Pilot(MR_ROSTER, 0) + PR_PAINT, Session.savedSetup, SESSION_SAVED_SETUP_BYTES);
    Session.savedSetupValid = 0;
  }
  // A limit in range from the session replaces the one in Settings; any other value leaves
  // Settings as it is.
  if (Session.timeLimit >= 0 && Session.timeLimit < SETTINGS_TIMELIMITS)
    Settings.timeLimit = static_cast<std::uint16_t>(Session.timeLimit);
  MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(Session.careerPosition & 0xFFFF));
  // Every machine's pilot bears its own player's name.
  TakeOwnName(MissionRec.I16(MR_PLAYERPILOT));

  // This item exists for its draw callback: placed as drawn every frame, it makes SessionSheetTick
  // run once a frame while the sheet is shown.
  auto* tick =
      SheetItemInit(new SheetItem, SESSIONSHEET_TICK_X, SESSIONSHEET_TICK_Y, SESSIONSHEET_TICK_W, SESSIONSHEET_TICK_H);
  tick->draw = SessionSheetTick;
  AddSheetItem(s, PLACE_DRAWN | PLACE_EVERY_FRAME, tick);
  BuildHeaders(s);
  BuildButtons(s);
  BuildSettingsPanel(s);
  SheetItemMessage(s, 5);
  return s;
}

// ---------------------------------------------------------------------------
// Registration.

Sheet* StartLobbySession() {
  // The order matters: the volumes come from the settings just loaded, and the session's time
  // limit is laid over those settings only when MakeSessionSheet runs. The sheet returned is the
  // intro movie, which is handed MakeSessionSheet as the builder of what follows.
  if (calls.lobbySetup != nullptr) calls.lobbySetup(Session);
  LoadSettings();
  Sound.SetVolumes(Settings.sampleVolume, Settings.musicVolume, Settings.engineVolume, Settings.movieVolume, false);
  return MakeVideoSheet(FIL_INTRO_MOVIE, MakeSessionSheet);
}

// Run this before any of these screens can be opened. The markings sender looks up `calls` each
// time it is used, so a table installed later takes effect there too.
void RegisterSessionScreens() {
  InstallNetTransport();
  SetMultiplayerAction(MultiplayerButton);
  SetLobbyFrontEnd(StartLobbySession);
  SetSessionSheetBuilder(MakeSessionSheet);
  AfterFlightBuilderTable().sessionSheet = MakeSessionSheet;
  SetMarkingsStateSender([](CommsSession& session, int state) {
    if (calls.sendMarkingsState != nullptr) calls.sendMarkingsState(session, MissionRec, state);
  });
}
