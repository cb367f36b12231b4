// The session sheet: the lobby of a multiplayer game. Eight rows, one per
// player slot, with the player's name, state, chat line and counters; the
// settings the host chose; the own chat line; the markings, preferences,
// mission and time-limit buttons; start (host only) and leave.
//
// The sheet keeps nothing of its own between builds: every build reads the
// session, the mission record and the settings afresh and writes the row
// items of each player anew. Its per-frame member, the start and the ways
// out are in sessiontick.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "general/commsession.h"
#include "general/missions.h"
#include "general/gamestate.h"
#include "general/sessionmsg.h"
#include "ui/forms/forms.h"
#include "ui/forms/uitools.h"

struct SettingsRecord;

// The pictures, fonts and print flags of the sheet.
inline constexpr std::uint16_t SESSIONSHEET_PICTURE = 26630;
inline constexpr FileNum SESSIONSHEET_FONT = 26119;
inline constexpr FileNum SESSIONSHEET_TITLE_FONT = 26114;
inline constexpr std::uint8_t SESSIONSHEET_REMAP_BASE = 224;
inline constexpr int SESSIONSHEET_ROWS = SESSION_MAXPLAYERS;
// The own chat line's field: 24 typed characters (the cursor mark and the
// terminator take the other two bytes).
inline constexpr std::int16_t SESSIONSHEET_CHAT_FIELD = 26;
// The per-frame item's rectangle (it draws nothing itself).
inline constexpr std::int16_t SESSIONSHEET_TICK_X = 400, SESSIONSHEET_TICK_Y = 10960;
inline constexpr std::int16_t SESSIONSHEET_TICK_W = 5200, SESSIONSHEET_TICK_H = 720;

// The row items in the order the players' records keep them.
enum SessionRowItem : int {
  ROWITEM_NAME = 0,
  ROWITEM_STATE,
  ROWITEM_COUNTER1,
  ROWITEM_COUNTER2,
  ROWITEM_COUNTER4,  // group play only
  ROWITEM_COUNTER3,
  ROWITEM_CHAT,
};
static_assert(SESSIONPLAYER_ROW_ITEMS == 7);

// A name or chat-line field of a row. It knows its row, so that its colour
// is its own player's.
struct SessionRowField : TextField {
  std::int32_t row = 0;
};
// A state or counter item of a row (the row index), or a settings line (a
// flag number).
struct SessionValueItem : SheetItem {
  std::int32_t value = 0;
};
// A column header or the title.
struct SessionLabelItem : SheetItem {
  UITextRef text = 0;
};

struct SessionSheet : Sheet {
  SessionSheet();
  ~SessionSheet() override;
  SheetItem* missionText = nullptr;    // the settings line of the mission choice
  SheetItem* timeLimitText = nullptr;  // the settings line of the time-limit choice
  std::uint8_t prefsResult = 0;        // the preferences dialog's close code
  SessionRowField* ownChat = nullptr;  // the own chat line
  // Row i's items, in the order of SessionRowItem (none where a row has no
  // such item). The players' records name them by index: row x 7 + item.
  SheetItem* rowItems[SESSIONSHEET_ROWS][SESSIONPLAYER_ROW_ITEMS] = {};
  // The buttons, for the tests and the tick.
  SheetItem* leaveButton = nullptr;
  SheetItem* startButton = nullptr;
  SheetItem* prefsButton = nullptr;
  SheetItem* markingsButton = nullptr;
  SheetItem* missionButton = nullptr;
  SheetItem* timeLimitButton = nullptr;
};

// The builder; none when the sheet cannot be allocated.
Sheet* MakeSessionSheet();

// The three missions of the mission choice are MultiplayerMissionTable's
// (general/missions.h). The entry of a mission choice; a choice outside 0 to 2 takes the first.
const MissionEntry& MultiplayerMission(std::int32_t choice);

// The members of the sheet's items.
void DrawPlayerText(Sheet* sheet, SheetItem* item);
void DrawPlayerState(Sheet* sheet, SheetItem* item);
void DrawPlayerCounter1(Sheet* sheet, SheetItem* item);
void DrawPlayerCounter2(Sheet* sheet, SheetItem* item);
void DrawPlayerCounter3(Sheet* sheet, SheetItem* item);
void DrawPlayerCounter4(Sheet* sheet, SheetItem* item);
void DrawColumnHeader(Sheet* sheet, SheetItem* item);
void DrawSessionTitle(Sheet* sheet, SheetItem* item);
void DrawSessionButton(Sheet* sheet, SheetItem* item);
void DrawMissionChoice(Sheet* sheet, SheetItem* item);
void DrawTimeLimit(Sheet* sheet, SheetItem* item);
void DrawRealismFlag(Sheet* sheet, SheetItem* item);
void DrawOptionFlag(Sheet* sheet, SheetItem* item);
void DrawSettingsByte(Sheet* sheet, SheetItem* item);
void SessionMarkingsButton(Sheet* sheet, SheetItem* item);
void SessionPrefsButton(Sheet* sheet, SheetItem* item);
void MissionChoiceButton(Sheet* sheet, SheetItem* item);
void TimeLimitButton(Sheet* sheet, SheetItem* item);
void SendChatEntry(Sheet* sheet, SheetItem* item);
int ChatEntryEnter(Sheet* sheet, SheetItem* item);
void ChatEntryLeave(Sheet* sheet, SheetItem* item);

// ---------------------------------------------------------------------------
// What the multiplayer screens call of the session. The defaults are the
// session layer's own operations (sessionlink.h, sessionstart.h,
// lobbypath.h); tests put fakes in their place. A member left empty does
// nothing (and answers as a session that is not active).
using SessionNameTable = char (*)[SESSION_NAME_CHARS + 1];
struct SessionScreenCalls {
  // The connection sheets.
  void (*initSession)(CommsSession& session) = nullptr;
  // The providers' names into the 19 slots given; their count; whether it changed.
  void (*enumerateProviders)(CommsSession& session, SessionNameTable slots, int& count, bool& changed) = nullptr;
  bool (*selectProvider)(CommsSession& session, const char* name) = nullptr;
  // The open sessions into the 49 slots given, while the session-list request is 1.
  void (*enumerateSessions)(CommsSession& session, SessionNameTable slots, int& count, bool& changed) = nullptr;
  void (*setHostConnection)(CommsSession& session) = nullptr;
  void (*setJoinConnection)(CommsSession& session) = nullptr;
  // 0 when the session is open, else a code 1 to 9.
  int (*hostOrJoin)(CommsSession& session, const char* ownName, const char* sessionName) = nullptr;
  void (*closeSession)(CommsSession& session) = nullptr;
  // The lobby: 0 nothing to do, 1 no session, 2 a player left, 3 the host left.
  int (*pump)(CommsSession& session, SettingsRecord& settings, std::uint32_t& changeMask, std::int16_t& missionChoice,
              std::int32_t& timeLimitChoice) = nullptr;
  // The start: 0 or a code 3 to 6.
  int (*startGame)(CommsSession& session, SettingsRecord& settings, MissionRecord& record, std::int16_t missionChoice,
                   std::int32_t timeLimitChoice) = nullptr;
  void (*leaveSession)(CommsSession& session) = nullptr;
  void (*reportGameResult)(CommsSession& session) = nullptr;
  // The online lobby's meeting, before the session sheet of a lobby launch.
  void (*lobbySetup)(CommsSession& session) = nullptr;
  // The own row's chat line: stored, or stored and sent to everybody.
  void (*setChatLine)(CommsSession& session, const char* text) = nullptr;
  void (*sendChatLine)(CommsSession& session, const char* text) = nullptr;
  void (*copyOwnName)(const CommsSession& session, char* destination, std::size_t size) = nullptr;
  // Entering (1) or leaving (0) the markings screen and the preferences.
  void (*sendMarkingsState)(CommsSession& session, const MissionRecord& record, int entering) = nullptr;
  void (*sendPrefsState)(CommsSession& session, int entering) = nullptr;
  bool (*sendGameSettings)(CommsSession& session, SettingsRecord& settings, std::int32_t missionChoice,
                           std::int32_t timeLimitChoice, bool start) = nullptr;
};
// The calls in use, and the session layer's own.
SessionScreenCalls& CurrentSessionScreenCalls();
SessionScreenCalls DefaultSessionScreenCalls();
void SetSessionScreenCalls(const SessionScreenCalls& calls);

// The screens that lead to and from the session sheet that lie below it:
// the main menu's head-to-head button, the first sheet of a lobby launch,
// the markings screen's way back, the screen after a shared flight, the
// preferences' and markings' announcements. The shell calls it at start.
void RegisterSessionScreens();
// The first root sheet of a game the online lobby launched: its meeting,
// the settings and volumes, the intro, then the session sheet.
Sheet* StartLobbySession();
