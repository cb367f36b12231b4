// The session sheet and the connection sheets on the sample data set, with
// the session's calls replaced by fakes that record what the sheets ask of
// them: the rows by player, the colours of group play, the own chat line's
// limit, the buttons a client and a lobby game leave dark, the mission and
// time-limit buttons, the pilot's own name, the per-frame member's answers
// to the pump and to the start; then the providers, the session list and
// the name pop-up's close codes through the whole chain from the main menu,
// and the same chain once on the in-memory session service.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/datafixture.h"
#include "general/commsession.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/settings.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/session/connectsheets.h"
#include "ui/flight/flightscreen.h"
#include "ui/frontend/frontend.h"
#include "ui/frontend/mainmenu.h"
#include "ui/squadron/markings.h"
#include "ui/session/sessionlink.h"
#include "ui/session/sessionsheet.h"
#include "ui/session/sessiontick.h"

namespace {

// What the sheets printed: the box, the flags, the text as it read, the
// font and the colour.
struct Printed {
  std::int32_t x, y, w, h;
  std::uint16_t flags;
  std::string text;
  FileNum font;
  std::uint8_t colour;
};
std::vector<Printed> printed;

// What the fakes were asked.
struct Asked {
  std::vector<std::string> chat, chatStored;
  std::vector<std::int32_t> settingsMission, settingsLimit;
  std::vector<int> markings, prefs;
  int pumpResult = 0;
  std::uint32_t pumpMask = 0;
  int pumpGameType = -1;  // a new game type from the host (-1 none)
  int startResult = 0;
  int starts = 0;
  int leaves = 0;
  int reports = 0;
  int closes = 0;
  int inits = 0;
  std::vector<std::string> providers = {"Loopback", "UDP"};
  bool selectResult = true;
  int providerPolls = 0;
  std::vector<std::string> sessions;
  int sessionPolls = 0;
  int hostOrJoinResult = 0;
  std::string hostOrJoinName, hostOrJoinSession;
  int hosts = 0, joins = 0;
} asked;

void FillSlots(SessionNameTable slots, int n, const std::vector<std::string>& names, int& count, bool& changed,
               int& polls) {
  for (int i = 0; i < n; ++i) slots[i][0] = 0;
  for (int i = 0; i < n && i < static_cast<int>(names.size()); ++i)
    std::strncpy(slots[i], names[static_cast<std::size_t>(i)].c_str(), SESSION_NAME_CHARS);
  changed = count != static_cast<int>(names.size()) || polls == 0;
  count = static_cast<int>(names.size());
  ++polls;
}

SessionScreenCalls Fakes() {
  SessionScreenCalls c;
  c.initSession = [](CommsSession&) { ++asked.inits; };
  c.enumerateProviders = [](CommsSession&, SessionNameTable slots, int& count, bool& changed) {
    static int known = -1;
    if (asked.providerPolls == 0) known = -1;
    count = known;
    FillSlots(slots, 19, asked.providers, count, changed, asked.providerPolls);
    known = count;
  };
  c.selectProvider = [](CommsSession&, const char*) { return asked.selectResult; };
  c.enumerateSessions = [](CommsSession& s, SessionNameTable slots, int& count, bool& changed) {
    if (s.sessionListRequest != 1) return;
    count = -1;
    FillSlots(slots, 49, asked.sessions, count, changed, asked.sessionPolls);
  };
  c.setHostConnection = [](CommsSession& s) {
    s.connectionKind = SESSION_CONNECT_HOST;
    ++asked.hosts;
  };
  c.setJoinConnection = [](CommsSession& s) {
    s.connectionKind = SESSION_CONNECT_JOIN;
    ++asked.joins;
  };
  c.hostOrJoin = [](CommsSession&, const char* own, const char* session) {
    asked.hostOrJoinName = own;
    asked.hostOrJoinSession = session;
    return asked.hostOrJoinResult;
  };
  c.closeSession = [](CommsSession& s) {
    s.active = 0;
    ++asked.closes;
  };
  c.pump = [](CommsSession& s, SettingsRecord&, std::uint32_t& mask, std::int16_t&, std::int32_t&) {
    mask |= asked.pumpMask;
    if (asked.pumpGameType >= 0) s.gameType = static_cast<std::uint8_t>(asked.pumpGameType);
    return asked.pumpResult;
  };
  c.startGame = [](CommsSession&, SettingsRecord&, MissionRecord&, std::int16_t, std::int32_t) {
    ++asked.starts;
    return asked.startResult;
  };
  c.leaveSession = [](CommsSession& s) {
    ++asked.leaves;
    s.active = 0;
  };
  c.reportGameResult = [](CommsSession&) { ++asked.reports; };
  c.setChatLine = [](CommsSession& s, const char* text) {
    asked.chatStored.push_back(text);
    std::strncpy(s.players[s.ownNumber - 1].chat, text, SESSIONPLAYER_CHAT_BYTES - 1);
  };
  c.sendChatLine = [](CommsSession& s, const char* text) {
    asked.chat.push_back(text);
    std::strncpy(s.players[s.ownNumber - 1].chat, text, SESSIONPLAYER_CHAT_BYTES - 1);
  };
  c.copyOwnName = [](const CommsSession& s, char* out, std::size_t size) {
    std::memset(out, 0, size);
    if (s.ownNumber >= 1 && s.ownNumber <= 8) std::strncpy(out, s.players[s.ownNumber - 1].name, size - 1);
  };
  c.sendMarkingsState = [](CommsSession&, const MissionRecord&, int state) { asked.markings.push_back(state); };
  c.sendPrefsState = [](CommsSession&, int state) { asked.prefs.push_back(state); };
  c.sendGameSettings = [](CommsSession&, SettingsRecord& settings, std::int32_t mission, std::int32_t, bool) {
    asked.settingsMission.push_back(mission);
    asked.settingsLimit.push_back(settings.timeLimit);
    return true;
  };
  return c;
}

void RecordPrint(WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
                 UITextRef text, FileNum font, std::uint8_t colour) {
  printed.push_back({x, y, w, h, flags, TextNow(text), font, colour});
  FreeTempString(TEXTSYSTEM, text);
}

class SessionScreensTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("sessionsheet", 0));
    savedScreen_ = Screen;
    Screen = &screen;
    asked = Asked{};
    printed.clear();
    SessionChangeMask = {};
    SetSessionScreenCalls(Fakes());
    CurrentFormsHooks().printText = RecordPrint;
    ConstructCommsSession();
    GameMode = GM_MULTIPLAYER;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_MULTIPLAYER]);
  }
  void TearDown() override {
    UITest::TearDown();
    SetSessionScreenCalls(DefaultSessionScreenCalls());
    // The interface a real selection made goes (an unknown name only releases it).
    SelectServiceProvider(Session, "");
    FreePlayerNameText(TEXTSYSTEM, MissionRec);
    ConstructCommsSession();
    GameMode = 0;
    Screen = savedScreen_;
    CloseData();
  }

  // A session of `names` (player 1 the host) seen from player `own`.
  void Meet(std::vector<const char*> names, int own, std::uint8_t gameType = 0, bool lobby = false) {
    Session.active = 1;
    Session.multiplayer = 1;
    Session.ownNumber = own;
    Session.host = own == 1;
    Session.gameType = gameType;
    Session.lobbyLaunch = lobby;
    for (std::size_t i = 0; i < names.size(); ++i) {
      SessionPlayer& p = Session.players[i];
      std::strncpy(p.name, names[i], sizeof p.name - 1);
      p.state = PLAYER_PRESENT;
      Session.idTable[i] = static_cast<std::uint32_t>(100 + i);
    }
    Session.ownId = 100 + static_cast<std::uint32_t>(own - 1);
  }
  SessionSheet* Open() {
    Launch.builder = MakeSessionSheet;
    Frame();
    return static_cast<SessionSheet*>(Launch.root);
  }
  // Everything printed inside a rectangle's top line.
  std::vector<Printed> PrintedAt(std::int32_t x, std::int32_t y) const {
    std::vector<Printed> out;
    for (const Printed& p : printed)
      if (p.x == x && p.y == y) out.push_back(p);
    return out;
  }
  std::string TextAt(std::int32_t x, std::int32_t y) const {
    const auto at = PrintedAt(x, y);
    return at.empty() ? std::string("<none>") : at.back().text;
  }
  // Redraws the whole sheet and records what it printed.
  void Redraw(Sheet* s) {
    printed.clear();
    SheetItemMessage(s, 5);
    Frame();
  }
  static std::int32_t RowY(int i) { return 11680 + 680 * i; }
  void Type(Sheet* s, const std::string& text) {
    for (char c : text) {
      KeyTests.lastkeyasciicode = static_cast<std::uint8_t>(c);
      ASSERT_NE(s->events, nullptr);
      ASSERT_NE(s->events->entries[HOTKEY_ASCIICODE].handler, nullptr);
      s->events->entries[HOTKEY_ASCIICODE].handler(s, 0);
    }
  }

  ScreenRecord* savedScreen_ = nullptr;
};

// ---------------------------------------------------------------------------
// The rows.

TEST_F(SessionScreensTest, EachRowShowsItsPlayerAndEmptySlotsShowOnlyTheirState) {
  Meet({"Alder", "Birch", "Cedar"}, 2);
  std::strcpy(Session.players[0].chat, "Off we go");
  Session.players[2].counters[0] = 3;  // counter 1
  Session.players[2].counters[2] = 1;  // counter 3
  Session.players[1].state = PLAYER_MARKINGS;
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->background, SESSIONSHEET_PICTURE);
  Redraw(s);

  EXPECT_EQ(TextAt(400, RowY(0)), "Alder");
  EXPECT_EQ(TextAt(400, RowY(1)), "Birch");
  EXPECT_EQ(TextAt(400, RowY(2)), "Cedar");
  EXPECT_EQ(TextAt(7200, RowY(0)), "Off we go");
  EXPECT_EQ(TextAt(5600, RowY(0)), ListText(LIST_SESSIONPLAYERSTATE, PLAYER_PRESENT));
  EXPECT_EQ(TextAt(5600, RowY(1)), ListText(LIST_SESSIONPLAYERSTATE, PLAYER_MARKINGS));
  EXPECT_EQ(TextAt(21600, RowY(2)), "3");
  EXPECT_EQ(TextAt(20000, RowY(2)), "1");
  EXPECT_EQ(TextAt(23600, RowY(2)), "0");
  for (int i = 3; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TextAt(5600, RowY(i)), ListText(LIST_SESSIONPLAYERSTATE, PLAYER_EMPTY));
    for (std::int32_t x : {400, 7200, 20000, 21600, 23600}) EXPECT_TRUE(PrintedAt(x, RowY(i)).empty()) << x;
  }
  // An ordinary game: no counter-4 column, plain colour everywhere.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s->rowItems[i][ROWITEM_COUNTER4], nullptr);
  EXPECT_TRUE(PrintedAt(18000, 10960).empty());
  for (const Printed& p : printed) {
    if (p.y >= RowY(0)) {
      EXPECT_EQ(p.colour, 14) << p.text;
    }
  }

  // Only the own row's chat line is edited (24 characters); the records name the items.
  auto* own = static_cast<SessionRowField*>(s->rowItems[1][ROWITEM_CHAT]);
  EXPECT_EQ(s->ownChat, own);
  EXPECT_EQ(own->size, SESSIONSHEET_CHAT_FIELD);
  EXPECT_EQ(static_cast<SessionRowField*>(s->rowItems[0][ROWITEM_CHAT])->size, 0);
  EXPECT_EQ(Session.players[1].rowItems[ROWITEM_CHAT], 1 * SESSIONPLAYER_ROW_ITEMS + ROWITEM_CHAT);
  EXPECT_EQ(Session.players[1].rowItems[ROWITEM_COUNTER4], -1);
  // The markings button holds the focus.
  EXPECT_EQ(s->focus, s->markingsButton);
}

// In group play the counter-4 column exists, counters show the side's
// totals, and a present player's name takes his side's colour. Each field
// takes its own row's colour, also when its text is another row's name.
TEST_F(SessionScreensTest, GroupPlayColoursEachRowBySideAndShowsTheSideTotals) {
  Meet({"Alder", "Birch", "Cedar"}, 1, 2);
  Session.players[0].side = 1;
  Session.players[1].side = 0;
  Session.players[2].side = 0;
  Session.players[2].state = PLAYER_PREFS;
  std::strcpy(Session.players[1].chat, "Alder");
  Session.players[1].counters[0] = 2;
  Session.players[1].counters[3] = 1;
  Session.sideTotals[0] = 5;      // counter 1, own side
  Session.sideTotals[4 + 0] = 7;  // counter 1, other side
  Session.sideTotals[3] = 4;      // counter 4, own side
  Session.sideTotals[4 + 3] = 9;  // counter 4, other side
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  Redraw(s);
  for (int i = 0; i < 8; ++i) EXPECT_NE(s->rowItems[i][ROWITEM_COUNTER4], nullptr);
  EXPECT_EQ(TextAt(18000, 10960), TextNow(TEXT_SESSIONHEAD_TEAM));

  ASSERT_FALSE(PrintedAt(400, RowY(0)).empty());
  EXPECT_EQ(PrintedAt(400, RowY(0)).back().colour, 1);
  EXPECT_EQ(PrintedAt(400, RowY(1)).back().colour, 10);
  EXPECT_EQ(PrintedAt(7200, RowY(1)).back().text, "Alder");
  EXPECT_EQ(PrintedAt(7200, RowY(1)).back().colour, 10);
  // Not present: no side colour.
  EXPECT_EQ(PrintedAt(400, RowY(2)).back().colour, 14);
  // The other side's totals beside player 2's counts; his side's colour.
  EXPECT_EQ(TextAt(21600, RowY(1)), "2/7");
  EXPECT_EQ(PrintedAt(21600, RowY(1)).back().colour, 10);
  EXPECT_EQ(TextAt(18000, RowY(1)), "1/9");
  EXPECT_EQ(TextAt(21600, RowY(0)), "0/5");
}

// ---------------------------------------------------------------------------
// The buttons.

TEST_F(SessionScreensTest, ButtonsAreDarkWhereThePlayerMayNotUseThem) {
  struct Case {
    const char* what;
    int own;
    bool lobby;
    bool start, choices;
    ItemCallback leave;
  };
  const Case cases[] = {
      {"host", 1, false, true, true, SessionLeaveButton},
      {"client", 2, false, false, false, SessionLeaveButton},
      {"lobby host", 1, true, true, false, SessionQuitButton},
      {"lobby client", 3, true, false, false, SessionQuitButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConstructCommsSession();
    Meet({"Alder", "Birch", "Cedar"}, c.own, 0, c.lobby);
    SessionSheet* s = Open();
    ASSERT_NE(s, nullptr);
    auto focusable = [s](const SheetItem* b) {
      for (SheetItem* it = s->focusable; it != nullptr; it = it->link2)
        if (it == b) return true;
      return false;
    };
    auto active = [&](const SheetItem* b) { return b->activate != nullptr && focusable(b) && b->draw != DrawItemDark; };
    EXPECT_EQ(active(s->startButton), c.start);
    EXPECT_EQ(active(s->missionButton), c.choices);
    EXPECT_EQ(active(s->timeLimitButton), c.choices);
    if (!c.start) {
      EXPECT_EQ(s->startButton->draw, DrawItemDark);
    }
    EXPECT_TRUE(active(s->prefsButton));
    EXPECT_TRUE(active(s->markingsButton));
    EXPECT_EQ(s->leaveButton->activate, c.leave);
    // The lobby's game keeps its choices even when the member is called.
    if (c.lobby) {
      const std::int16_t before = MissionRec.I16(MR_CAREERPOSITION);
      MissionChoiceButton(s, s->missionButton);
      TimeLimitButton(s, s->timeLimitButton);
      EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), before);
      EXPECT_TRUE(asked.settingsMission.empty());
    }
    CloseAllSheets();
  }
}

TEST_F(SessionScreensTest, TheMissionButtonWrapsToTheOtherGameTypeAndTheTimeLimitToTheFirst) {
  Meet({"Alder", "Birch"}, 1);
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  for (std::int16_t expected : {1, 2}) {
    MissionChoiceButton(s, s->missionButton);
    EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), expected);
    EXPECT_EQ(Session.careerPosition, expected);
    EXPECT_EQ(Session.gameType, 0);
    EXPECT_EQ(Launch.builder, nullptr);
  }
  MissionChoiceButton(s, s->missionButton);
  EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), 0);
  EXPECT_EQ(Session.gameType, 2);
  EXPECT_EQ(Launch.builder, MakeSessionSheet);
  EXPECT_EQ(asked.settingsMission, (std::vector<std::int32_t>{1, 2, 0}));
  // The rebuilt sheet has the column of group play; three more presses go back.
  Frame();
  s = static_cast<SessionSheet*>(Launch.root);
  EXPECT_NE(s->rowItems[0][ROWITEM_COUNTER4], nullptr);
  for (int k = 0; k < 3; ++k) {
    MissionChoiceButton(s, s->missionButton);
    Frame();
    s = static_cast<SessionSheet*>(Launch.root);
  }
  EXPECT_EQ(Session.gameType, 0);
  EXPECT_EQ(s->rowItems[0][ROWITEM_COUNTER4], nullptr);

  Session.timeLimit = 0;
  Settings.timeLimit = 0;
  asked.settingsLimit.clear();
  for (int k = 0; k < 4; ++k) TimeLimitButton(s, s->timeLimitButton);
  EXPECT_EQ(int{Settings.timeLimit}, 0);
  EXPECT_EQ(Session.timeLimit, 0);
  EXPECT_EQ(asked.settingsLimit, (std::vector<std::int32_t>{1, 2, 3, 0}));
}

// The own row takes at most 24 characters; sent, the line goes out whole
// and the own field starts empty again; space never presses a button here.
TEST_F(SessionScreensTest, TheOwnChatLineTakesTwentyFourCharactersAndEmptiesWhenSent) {
  Meet({"Alder", "Birch"}, 2);
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->events, nullptr);
  EXPECT_EQ(s->events->entries[HOTKEY_SPACEBAR].handler, nullptr);
  SessionRowField* chat = s->ownChat;
  ASSERT_NE(chat, nullptr);
  ChatEntryEnter(s, chat);
  ASSERT_NO_FATAL_FAILURE(Type(s, "abcdefghijklmnopqrstuvwxyz0123"));
  SendChatEntry(s, chat);
  ASSERT_EQ(asked.chat.size(), 1u);
  EXPECT_EQ(asked.chat[0], "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(asked.chat[0].size(), 24u);
  // Editing again, on an empty line (only the cursor mark stands in it).
  EXPECT_GE(chat->cursor, 0);
  EXPECT_EQ(std::string(Session.players[1].chat), std::string(1, TEXT_CURSOR_MARK));
  ASSERT_NO_FATAL_FAILURE(Type(s, "hi"));
  ChatEntryLeave(s, chat);
  EXPECT_EQ(asked.chatStored, std::vector<std::string>{"hi"});
  EXPECT_EQ(std::string(Session.players[1].chat), "hi");
  EXPECT_EQ(s->events->entries[HOTKEY_SPACEBAR].handler, nullptr);
  // A sheet that goes while the line is typed leaves no cursor mark behind.
  ChatEntryEnter(s, chat);
  CloseAllSheets();
  EXPECT_EQ(std::string(Session.players[1].chat), "hi");
}

// Every machine's pilot bears its own player's name, whole up to the
// twenty characters a session's name has.
TEST_F(SessionScreensTest, ThePilotBearsTheOwnNameNotTheHosts) {
  Meet({"Alder", "Twenty-character-nam"}, 2);
  ASSERT_EQ(std::strlen(Session.players[1].name), 20u);
  MissionRec.Set16(MR_PLAYERPILOT, 0);
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  const char* name = reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME);
  EXPECT_STREQ(name, "Twenty-character-nam");
  const TextRef ref = MissionRec.U16(MR_PLAYERNAMEREF);
  ASSERT_NE(ref, 0);
  EXPECT_EQ(TextNow(ref), "Twenty-character-nam");
  EXPECT_EQ(Get16At(MissionRec.Pilot(MR_ROSTER, 0), PR_NAME), ref);

  // The markings button: the announcement, the slots, the name again, the screen.
  MissionRec.Set16(MR_PLAYERPILOT, 5);
  SessionMarkingsButton(s, s->markingsButton);
  EXPECT_EQ(asked.markings, std::vector<int>{1});
  EXPECT_EQ(MissionRec.I16(MR_PLAYERPILOT), 0);
  EXPECT_EQ(MissionRec.I16(MR_PLAYERPILOTTO), 0);
  EXPECT_EQ(Launch.builder, MakeMarkingsSheet);
  EXPECT_EQ(TextNow(MissionRec.U16(MR_PLAYERNAMEREF)), "Twenty-character-nam");
  Launch.builder = nullptr;
}

// The saved set-up goes back into the first pilot once; the choices come
// from the session.
TEST_F(SessionScreensTest, TheBuildTakesTheSavedSetUpAndTheSessionsChoices) {
  Meet({"Alder", "Birch"}, 2);
  const std::uint8_t setup[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(Session.savedSetup, setup, sizeof setup);
  Session.savedSetupValid = 1;
  Session.timeLimit = 3;
  Session.careerPosition = 2;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(std::memcmp(MissionRec.Pilot(MR_ROSTER, 0) + PR_PAINT, setup, 6), 0);
  EXPECT_EQ(Session.savedSetupValid, 0);
  EXPECT_EQ(int{Settings.timeLimit}, 3);
  EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), 2);
}

// ---------------------------------------------------------------------------
// The per-frame member.

TEST_F(SessionScreensTest, ThePumpsAnswersRebuildTheSheetOrLeaveTheSession) {
  struct Case {
    const char* what;
    int pump;
    bool lobby;
    int gameType;  // from the host's settings, -1 unchanged
    SheetBuilder next;
    int leaves, reports;
  };
  const Case cases[] = {
      {"nothing", 0, false, -1, nullptr, 0, 0},
      {"no session", 1, false, -1, nullptr, 0, 0},
      {"a player left", 2, false, -1, MakeSessionSheet, 0, 0},
      {"the host left", 3, false, -1, MakeMainMenu, 1, 0},
      {"the lobby's host left", 3, true, -1, NoSheet, 1, 1},
      {"another game type", 0, false, 2, MakeSessionSheet, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConstructCommsSession();
    Meet({"Alder", "Birch"}, 2, 0, c.lobby);
    SessionSheet* s = Open();
    ASSERT_NE(s, nullptr);
    asked.pumpResult = c.pump;
    asked.pumpGameType = c.gameType;
    asked.leaves = asked.reports = 0;
    SessionSheetTick(s, nullptr);
    EXPECT_EQ(Launch.builder, c.next);
    EXPECT_EQ(asked.leaves, c.leaves);
    EXPECT_EQ(asked.reports, c.reports);
    asked.pumpResult = 0;
    asked.pumpGameType = -1;
    CloseAllSheets();
  }
}

// The member runs after the rows are drawn: a row marked in one frame is
// drawn in the next, and marked once more from the previous frame's mask.
TEST_F(SessionScreensTest, ARowThatChangedIsRedrawnInTheTwoFramesAfter) {
  Meet({"Alder", "Birch", "Cedar"}, 1);
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  Frame();
  asked.pumpMask = 1u << 3;  // player 3
  printed.clear();
  Frame();
  asked.pumpMask = 0;
  EXPECT_EQ(SessionChangeMask.now, 1u << 3);
  EXPECT_TRUE(PrintedAt(400, RowY(2)).empty());
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    printed.clear();
    Frame();
    EXPECT_EQ(!PrintedAt(400, RowY(2)).empty(), frame < 3);
    EXPECT_EQ(!PrintedAt(5600, RowY(2)).empty(), frame < 3);
    EXPECT_TRUE(PrintedAt(400, RowY(1)).empty());
  }
}

// A client whose start cannot go on hears the host again: 4 and 5 free the
// pump as 6 does, and only 6 shows its pop-up; 0 starts the flight.
TEST_F(SessionScreensTest, AClientStartThatFailsFreesThePump) {
  struct Case {
    int code;
    bool popup;
    bool flight;
  };
  for (const Case& c : {Case{0, false, true}, Case{4, false, false}, Case{5, false, false}, Case{6, true, false}}) {
    SCOPED_TRACE(c.code);
    ConstructCommsSession();
    Meet({"Alder", "Birch"}, 2);
    Session.careerPosition = 1;
    SessionSheet* s = Open();
    ASSERT_NE(s, nullptr);
    Session.startReceived = 1;
    MissionRec.Set16(MR_WINDHEADING, 0x1234);
    asked.startResult = c.code;
    asked.starts = 0;
    SessionSheetTick(s, nullptr);
    EXPECT_EQ(asked.starts, 1);
    EXPECT_EQ(Session.startReceived, c.code == 0 ? 1 : 0);
    EXPECT_EQ(Launch.builder == NewFlightScreen, c.flight);
    EXPECT_EQ(MissionRec.U16(MR_WINDHEADING), 0);
    EXPECT_EQ(MissionRec.U16(MR_MISSIONFILE), MultiplayerMissionTable[1]->battlefield);
    if (c.flight) {
      // The flight itself is not flown here.
      Launch.builder = nullptr;
    } else {
      Frame();
      EXPECT_EQ(s->child != nullptr, c.popup);
      // A failed start is not tried again by itself.
      asked.starts = 0;
      SessionSheetTick(s, nullptr);
      EXPECT_EQ(asked.starts, 0);
    }
    CloseAllSheets();
  }
}

// A game the online lobby launched meets first, then plays the intro, then
// shows the session sheet.
TEST_F(SessionScreensTest, ALobbyLaunchMeetsThenShowsTheIntroThenTheSheet) {
  static int meetings = 0;
  meetings = 0;
  SessionScreenCalls c = Fakes();
  c.lobbySetup = [](CommsSession&) { ++meetings; };
  SetSessionScreenCalls(c);
  Sheet* first = StartLobbySession();
  EXPECT_EQ(meetings, 1);
  auto* video = dynamic_cast<VideoSheet*>(first);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->movie, FIL_INTRO_MOVIE);
  EXPECT_EQ(video->next, MakeSessionSheet);
  delete first;
}

// The first frame after a shared flight clears the finished start's flags,
// so that a client does not start again by itself.
TEST_F(SessionScreensTest, TheFirstFrameAfterAFlightClearsTheFinishedStart) {
  Meet({"Alder", "Birch"}, 2);
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  Session.afterGame = 1;
  Session.startReceived = 1;
  SessionSheetTick(s, nullptr);
  EXPECT_EQ(Session.afterGame, 0);
  EXPECT_EQ(Session.startReceived, 0);
  EXPECT_EQ(asked.starts, 0);
  EXPECT_EQ(Launch.builder, nullptr);
}

// After a shared flight the choice of screen builds the session sheet, and
// the markings screen of a session announces through the session's call.
TEST_F(SessionScreensTest, TheRegisteredScreensLeadBackToTheSheet) {
  const AfterFlightBuilders saved = AfterFlightBuilderTable();
  RegisterSessionScreens();
  Meet({"Alder", "Birch"}, 2);
  Sheet* after = ChooseScreenAfterFlight();
  EXPECT_NE(dynamic_cast<SessionSheet*>(after), nullptr);
  delete after;
  SendMarkingsState(Session, 0);
  EXPECT_EQ(asked.markings, std::vector<int>{0});
  SetAfterFlightBuilders(saved);
  SetSessionSheetBuilder(nullptr);
  SetMarkingsStateSender(nullptr);
}

TEST_F(SessionScreensTest, TheHostsStartShowsWhyItFailedAndStaysInTheLobby) {
  for (int code : {0, 3, 4, 5, 6}) {
    SCOPED_TRACE(code);
    ConstructCommsSession();
    Meet({"Alder", "Birch"}, 1);
    SessionSheet* s = Open();
    ASSERT_NE(s, nullptr);
    asked.startResult = code;
    SessionStartButton(s, s->startButton);
    EXPECT_EQ(Launch.builder == NewFlightScreen, code == 0);
    if (code == 0) {
      Launch.builder = nullptr;
    } else {
      Frame();
      EXPECT_EQ(Launch.root, s);
      EXPECT_NE(s->child, nullptr);
    }
    CloseAllSheets();
  }
}

TEST_F(SessionScreensTest, LeavingClearsTheFirstTwoCountersTotalsAndGoesToTheMenu) {
  Meet({"Alder", "Birch"}, 2);
  for (int k = 0; k < 8; ++k) Session.sideTotals[k] = k + 1;
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  SessionLeaveButton(s, s->leaveButton);
  EXPECT_EQ(asked.leaves, 1);
  EXPECT_EQ(Launch.builder, StartMainMenu);
  const std::int32_t expected[8] = {0, 0, 3, 4, 0, 0, 7, 8};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Session.sideTotals[k], expected[k]) << k;
  Launch.builder = nullptr;
  SessionQuitButton(s, s->leaveButton);
  EXPECT_EQ(asked.leaves, 2);
  EXPECT_EQ(Launch.builder, NoSheet);
  Launch.builder = nullptr;
}

TEST_F(SessionScreensTest, ThePreferencesHoldTheSheetUntilTheyClose) {
  Meet({"Alder", "Birch"}, 2);
  SessionSheet* s = Open();
  ASSERT_NE(s, nullptr);
  SessionPrefsButton(s, s->prefsButton);
  EXPECT_EQ(asked.prefs, std::vector<int>{1});
  Frame();
  ASSERT_NE(s->child, nullptr);
  // While it is open the sheet is not drawn: its member pumps nothing.
  asked.pumpMask = 1u << 1;
  SessionChangeMask = {};
  Frame();
  EXPECT_EQ(SessionChangeMask.now, 0u);
}

// ---------------------------------------------------------------------------
// The connection sheets.

class ConnectionChainTest : public SessionScreensTest {
 protected:
  // The main menu with the chain opened by its multiplayer button.
  MainMenuSheet* OpenChain() {
    Launch.builder = MakeMainMenu;
    Frame();
    auto* menu = static_cast<MainMenuSheet*>(Launch.root);
    MultiplayerButton(menu, nullptr);
    Frame();
    Frame();
    return menu;
  }
  ConnectionSheet* Connection(MainMenuSheet* menu) { return dynamic_cast<ConnectionSheet*>(menu->child); }
  SessionListSheet* List(MainMenuSheet* menu) {
    ConnectionSheet* c = Connection(menu);
    return c != nullptr ? dynamic_cast<SessionListSheet*>(c->child) : nullptr;
  }
  PlayerNameSheet* NameSheet(MainMenuSheet* menu) {
    SessionListSheet* l = List(menu);
    return l != nullptr ? dynamic_cast<PlayerNameSheet*>(l->child) : nullptr;
  }
  // Chooses the provider of row `row` and selects it.
  void Select(ConnectionSheet* c, int row) {
    ASSERT_NE(c->list, nullptr);
    ListRow* r = c->list->rows[static_cast<std::size_t>(row)];
    r->activate(c, r);
    SelectProviderButton(c, nullptr);
    Frame();
  }
  // The chain has gone and a fresh main menu stands (the old one went with it).
  void ExpectBackAtMenu() {
    auto* root = dynamic_cast<MainMenuSheet*>(Launch.root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->child, nullptr);
    EXPECT_EQ(Launch.builder, nullptr);
  }
  std::vector<std::string> RowTexts(Sheet* s, const ListBox* list) {
    std::vector<std::string> out;
    for (const ListRow* r : list->rows) {
      std::string text;
      for (const Printed& p : printed)
        if (p.y == r->y && p.x == r->x) text = p.text;
      out.push_back(text);
    }
    (void)s;
    return out;
  }
};

TEST_F(ConnectionChainTest, TheProvidersAreListedAndTheListScrollsOnlyPastSixRows) {
  Settings.timeLimit = 3;
  MissionRec.Set16(MR_CAREERPOSITION, 2);
  MainMenuSheet* menu = OpenChain();
  EXPECT_EQ(asked.inits, 1);
  EXPECT_EQ(int{Settings.timeLimit}, 0);
  EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), 0);
  ConnectionSheet* c = Connection(menu);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->background, CONNECTIONSHEET_PICTURE);
  EXPECT_EQ(c->list->count, 6);
  printed.clear();
  SheetItemMessage(c, 5);
  Frame();
  EXPECT_EQ(RowTexts(c, c->list), (std::vector<std::string>{"Loopback", "UDP", "", "", "", ""}));

  // Eight providers: the list takes them all and scrolls.
  asked.providers = {"A", "B", "C", "D", "E", "F", "G", "H"};
  Frame();
  EXPECT_EQ(c->list->count, 8);
  ScrollListBox(c, c->list, 2);
  printed.clear();
  SheetItemMessage(c, 5);
  Frame();
  EXPECT_EQ(RowTexts(c, c->list), (std::vector<std::string>{"C", "D", "E", "F", "G", "H"}));
}

TEST_F(ConnectionChainTest, AProviderThatCannotBeSelectedEndsTheChainAfterItsPopup) {
  MainMenuSheet* menu = OpenChain();
  ConnectionSheet* c = Connection(menu);
  ASSERT_NE(c, nullptr);
  asked.selectResult = false;
  ASSERT_NO_FATAL_FAILURE(Select(c, 0));
  ASSERT_NE(c->child, nullptr);
  EXPECT_EQ(List(menu), nullptr);
  CloseSheet(c->child, 7);
  Frame();
  ExpectBackAtMenu();
}

TEST_F(ConnectionChainTest, TheBackButtonsEndTheChainWithTwentySix) {
  MainMenuSheet* menu = OpenChain();
  ConnectionSheet* c = Connection(menu);
  ASSERT_NE(c, nullptr);
  ASSERT_NO_FATAL_FAILURE(Select(c, 0));
  EXPECT_STREQ(SessionNames.chosenProvider, "Loopback");
  EXPECT_EQ(Session.chosenProvider, -1);  // the fakes keep no provider list
  SessionListSheet* l = List(menu);
  ASSERT_NE(l, nullptr);
  SessionListBackButton(l, nullptr);
  Frame();
  EXPECT_EQ(asked.closes, 1);
  ExpectBackAtMenu();
}

// The list is enumerated only after join was pressed with no session
// chosen, once a press; a chosen session opens the name pop-up.
TEST_F(ConnectionChainTest, JoinWithNoSessionChosenEnumeratesOncePerPress) {
  MainMenuSheet* menu = OpenChain();
  ASSERT_NO_FATAL_FAILURE(Select(Connection(menu), 0));
  SessionListSheet* l = List(menu);
  ASSERT_NE(l, nullptr);
  asked.sessions = {"Alder", "Birch"};
  Frame();
  Frame();
  EXPECT_EQ(asked.sessionPolls, 0);
  JoinSessionButton(l, nullptr);
  EXPECT_EQ(NameSheet(menu), nullptr);
  Frame();
  Frame();
  EXPECT_EQ(asked.sessionPolls, 1);
  EXPECT_EQ(Session.sessionListRequest, 0);
  JoinSessionButton(l, nullptr);
  Frame();
  EXPECT_EQ(asked.sessionPolls, 2);
  printed.clear();
  SheetItemMessage(l, 5);
  Frame();
  EXPECT_EQ(RowTexts(l, l->list), (std::vector<std::string>{"Alder", "Birch", "", "", "", ""}));

  ListRow* row = l->list->rows[1];
  row->activate(l, row);
  EXPECT_STREQ(SessionNames.chosenSession, "Birch");
  JoinSessionButton(l, nullptr);
  Frame();
  EXPECT_EQ(asked.joins, 1);
  EXPECT_NE(NameSheet(menu), nullptr);
}

// The name pop-up: a name of twelve characters goes whole to the session
// (a thirteenth is not taken); 0 ends the chain with 27 and the session
// sheet follows; any other code shows the code, closes the session and
// ends the chain with 26.
TEST_F(ConnectionChainTest, TheNamePopupsCodesCloseTheWholeChain) {
  struct Case {
    const char* typed;
    int result;
    std::uint8_t code;
  };
  for (const Case& c : {Case{"Twelve-chars!", 0, SESSION_CHAIN_JOINED}, Case{"", 5, SESSION_CHAIN_NOT},
                        Case{"Alder", 3, SESSION_CHAIN_NOT}}) {
    SCOPED_TRACE(c.typed);
    asked = Asked{};
    GameMode = 0;
    MainMenuSheet* menu = OpenChain();
    ASSERT_NO_FATAL_FAILURE(Select(Connection(menu), 0));
    SessionListSheet* l = List(menu);
    ASSERT_NE(l, nullptr);
    HostSessionButton(l, nullptr);
    Frame();
    EXPECT_EQ(Session.sessionListRequest, 2);
    EXPECT_EQ(asked.hosts, 1);
    PlayerNameSheet* n = NameSheet(menu);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->background, PLAYERNAMESHEET_PICTURE);
    EXPECT_EQ(n->events->entries[HOTKEY_SPACEBAR].handler != nullptr, true);  // typing: a blank
    ASSERT_NO_FATAL_FAILURE(Type(n, c.typed));
    asked.hostOrJoinResult = c.result;
    PlayerNameAccept(n, nullptr);
    EXPECT_EQ(asked.hostOrJoinName, std::string(c.typed).substr(0, 12));
    EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), 1);
    Frame();
    if (c.result != 0) {
      // The code's pop-up, then the close.
      ASSERT_NE(n->child, nullptr);
      EXPECT_EQ(asked.closes, 0);
      CloseSheet(n->child, 7);
      Frame();
      EXPECT_EQ(asked.closes, 1);
    }
    // The chain closed in one pass and the menu's answer is built.
    if (c.code == SESSION_CHAIN_JOINED) {
      EXPECT_EQ(GameMode, GM_MULTIPLAYER);
      EXPECT_NE(dynamic_cast<SessionSheet*>(Launch.root), nullptr);
    } else {
      ExpectBackAtMenu();
    }
    CloseAllSheets();
  }
}

TEST_F(ConnectionChainTest, CancellingTheNameClosesTheSession) {
  MainMenuSheet* menu = OpenChain();
  ASSERT_NO_FATAL_FAILURE(Select(Connection(menu), 0));
  HostSessionButton(List(menu), nullptr);
  Frame();
  PlayerNameSheet* n = NameSheet(menu);
  ASSERT_NE(n, nullptr);
  PlayerNameCancel(n, nullptr);
  Frame();
  EXPECT_EQ(asked.closes, 1);
  ExpectBackAtMenu();
}

// The same chain on the session layer itself over the in-memory service:
// the real providers, a hosted session and the sheet with the own row.
TEST_F(ConnectionChainTest, HostingOnTheInMemoryServiceReachesTheSessionSheet) {
  SetSessionScreenCalls(DefaultSessionScreenCalls());
  MainMenuSheet* menu = OpenChain();
  ConnectionSheet* c = Connection(menu);
  ASSERT_NE(c, nullptr);
  printed.clear();
  SheetItemMessage(c, 5);
  Frame();
  const std::vector<std::string> rows = RowTexts(c, c->list);
  ASSERT_NE(std::find(rows.begin(), rows.end(), "Loopback"), rows.end());
  const int loopback = static_cast<int>(std::find(rows.begin(), rows.end(), "Loopback") - rows.begin());
  ASSERT_NO_FATAL_FAILURE(Select(c, loopback));
  SessionListSheet* l = List(menu);
  ASSERT_NE(l, nullptr);
  HostSessionButton(l, nullptr);
  Frame();
  PlayerNameSheet* n = NameSheet(menu);
  ASSERT_NE(n, nullptr);
  ASSERT_NO_FATAL_FAILURE(Type(n, "Alder"));
  PlayerNameAccept(n, nullptr);
  Frame();
  auto* s = dynamic_cast<SessionSheet*>(Launch.root);
  ASSERT_NE(s, nullptr);
  // The provider chosen stayed selected while the session opened.
  ASSERT_GE(Session.selectedProvider, 0);
  EXPECT_EQ(Session.providers[static_cast<std::size_t>(Session.selectedProvider)].name, "Loopback");
  EXPECT_EQ(Session.ownNumber, 1);
  EXPECT_STREQ(Session.players[0].name, "Alder");
  printed.clear();
  SheetItemMessage(s, 5);
  Frame();
  EXPECT_EQ(TextAt(400, RowY(0)), "Alder");
  SessionLeaveButton(s, s->leaveButton);
  Frame();
  EXPECT_EQ(Session.active, 0);
}

}  // namespace
