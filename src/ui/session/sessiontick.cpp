/*
 * Each tick moves the last change mask into `previous`, lets the pump hook fill a new one and acts
 * on its result: a player who left rebuilds the sheet, while a host who left ends the session and
 * the tick at once. Otherwise the rows named in either mask are redrawn, and a client that has
 * received the start runs the same StartGame as the host's button. Both go on to the flight screen
 * when the result is 0. The network work goes through hooks that may be null, and Session,
 * Settings and MissionRec carry the state between the steps.
 */
#include "ui/session/sessiontick.h"

#include "general/commsession.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/settings.h"
#include "hardware/screenrec.h"
#include "ui/flight/flightscreen.h"
#include "ui/frontend/mainmenu.h"
#include "ui/session/sessionsheet.h"
#include "ui/forms/uitools.h"

SessionChangeMasks SessionChangeMask;

namespace {

// Start results.
constexpr int kStarted = 0;
constexpr int kTooFew = 4;
constexpr int kNoSession = 5;
constexpr int kFailed = 6;
constexpr int kPumpPlayerLeft = 2;
constexpr int kPumpHostLeft = 3;

SessionSheet* Of(Sheet* sheet) { return static_cast<SessionSheet*>(sheet); }

// The rows of a mask marked for redraw: the whole sheet for bit 28.
void RedrawFromMask(SessionSheet* s, std::uint32_t mask) {
  if (mask == 0) return;
  if (mask & SESSION_CHANGE_ALL) {
    SheetItemMessage(s, 5);
    return;
  }
  static constexpr int kOrder[] = {ROWITEM_STATE,    ROWITEM_CHAT,     ROWITEM_NAME,    ROWITEM_COUNTER1,
                                   ROWITEM_COUNTER2, ROWITEM_COUNTER4, ROWITEM_COUNTER3};
  for (int i = 0; i < SESSIONSHEET_ROWS; ++i) {
    // Row i answers to bit i + 1, so a mask of 0x6 redraws rows 0 and 1.
    if ((mask & (1u << (i + 1))) == 0) continue;
    for (int k : kOrder)
      if (SheetItem* item = s->rowItems[i][k]) SheetItemMessage(s, 2, item);
  }
}

// The four words of the set-up that every start clears.
void ClearSetupWords() {
  for (int at : {MR_WIND2, MR_WINDX, MR_WINDZ, MR_WINDHEADING}) MissionRec.Set16(at, 0);
}

// The mission number is read before SetupMission, so the hook gets the choice as it stood,
// whatever the set-up does to the record. Without a hook the record is still set up, and the
// result is kNoSession.
int StartGame() {
  SessionScreenCalls& calls = CurrentSessionScreenCalls();
  const std::int16_t mission = MissionRec.I16(MR_CAREERPOSITION);
  SetupMission(MissionRec, MultiplayerMission(mission));
  if (calls.startGame == nullptr) return kNoSession;
  return calls.startGame(Session, Settings, MissionRec, mission, Settings.timeLimit);
}

}  // namespace

void OpenSessionResultPopup(Sheet* sheet, int code) {
  // One pop-up at a time: a second result is dropped while a child is open.
  if (sheet->child != nullptr) return;
  Sheet* popup = MakeTextPopupSheet(SESSIONRESULT_POPUP_AT, Screen, code);
  if (popup != nullptr && !ChildSheet(sheet, popup)) delete popup;
}

void SessionSheetTick(Sheet* sheet, SheetItem*) {
  SessionSheet* s = Of(sheet);
  SessionScreenCalls& calls = CurrentSessionScreenCalls();
  // Keeping the old mask draws each change on two passes, the one that reported it and the next.
  SessionChangeMask.previous = SessionChangeMask.now;
  SessionChangeMask.now = 0;
  const std::uint8_t gameType = Session.gameType;

  int r = 1;
  if (calls.pump != nullptr) {
    std::int16_t mission = MissionRec.I16(MR_CAREERPOSITION);
    std::int32_t limit = Settings.timeLimit;
    r = calls.pump(Session, Settings, SessionChangeMask.now, mission, limit);
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(mission));
    // A limit outside the choices leaves the setting alone; unchecked, -1 would be stored as
    // 65535.
    if (limit >= 0 && limit < SETTINGS_TIMELIMITS) Settings.timeLimit = static_cast<std::uint16_t>(limit);
  }
  if (r == kPumpPlayerLeft) {
    LaunchSheet(sheet, MakeSessionSheet);
  } else if (r == kPumpHostLeft) {
    if (calls.leaveSession != nullptr) calls.leaveSession(Session);
    if (Session.lobbyLaunch) {
      if (calls.reportGameResult != nullptr) calls.reportGameResult(Session);
      LaunchSheet(sheet, NoSheet);
    } else {
      LaunchSheet(sheet, MakeMainMenu);
    }
    // The session is over: nothing of it is started or shown again.
    return;
  }

  // This must come before the start check below, or a flag left from the finished game would start
  // another one.
  if (Session.afterGame) {
    Session.startReceived = 0;
    Session.afterGame = 0;
  }
  RedrawFromMask(s, SessionChangeMask.now);
  RedrawFromMask(s, SessionChangeMask.previous);

  if (Session.startReceived && !Session.host) {
    const int code = StartGame();
    // A start that cannot go on leaves the pump free again, so that the
    // client hears the host (a new start, or his leaving).
    if (code == kTooFew || code == kNoSession || code == kFailed) Session.startReceived = 0;
    // Too few players or no session stay silent on a client; the host's button shows every result
    // but success.
    if (code == kFailed) OpenSessionResultPopup(sheet, code);
    ClearSetupWords();
    ClearDeadWorld(DeadWorld);
    if (code == kStarted) LaunchSheet(sheet, NewFlightScreen);
  }
  // Compared with the type read before the pump ran, so a change made during this tick rebuilds
  // the sheet.
  if (Session.gameType != gameType) LaunchSheet(sheet, MakeSessionSheet);
}

void SessionStartButton(Sheet* sheet, SheetItem*) {
  const int code = StartGame();
  if (code == kFailed) Session.startReceived = 0;
  ClearSetupWords();
  if (code == kStarted) {
    ClearDeadWorld(DeadWorld);
    LaunchSheet(sheet, NewFlightScreen);
    return;
  }
  OpenSessionResultPopup(sheet, code);
}

void SessionLeaveButton(Sheet* sheet, SheetItem*) {
  // Counters 1 and 2 of both sides start again; those of 3 and 4 stay.
  for (int k : {0, 1, 4, 5}) Session.sideTotals[k] = 0;
  SessionScreenCalls& calls = CurrentSessionScreenCalls();
  if (calls.leaveSession != nullptr) calls.leaveSession(Session);
  LaunchSheet(sheet, StartMainMenu);
}

void SessionQuitButton(Sheet* sheet, SheetItem*) {
  SessionScreenCalls& calls = CurrentSessionScreenCalls();
  if (calls.leaveSession != nullptr) calls.leaveSession(Session);
  LaunchSheet(sheet, NoSheet);
}
