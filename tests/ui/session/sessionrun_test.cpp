// Whole multiplayer sessions between real processes, headless, as players
// meet them: three skyduel --headless runs over UDP on 127.0.0.1 go from the
// main menu's head-to-head button through the connection sheet, the session
// list and the name pop-up into the session sheet (one hosts, two join), chat,
// change the settings and start; the same on a line with loss and jitter; a
// joiner killed in the lobby and the host leaving it; a joiner turned back
// from a game under way. And three runs that skyduel-lobby launches, which
// meet, chat and start, and whose host's leaving (from the lobby, or after a
// flight left by Escape, by his button or by closing the program) ends the
// others with their results printed by the server.
//
// Each run writes its session log (SKYDUEL_SESSION_LOG); the scripts meet
// each other through those logs (waitfile), and the test reads them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "general/commsession.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "ui/session/sessionlog.h"
#include "ui/session/sessionrunkit.h"

namespace {

using namespace runkit;

// Three machines in the session sheet by the connection sheets: the host
// "ann" (1), then "bob" (2) and "cat" (3), each joining once the one before
// is in. The scripts go on with `host`, `bob` and `cat` after that.
struct Three {
  Home ann, bob, cat;
  Script a, b, c;
  explicit Three(const fs::path& dir) : ann(dir / "ann"), bob(dir / "bob"), cat(dir / "cat") {
    HostSession(a, "ann");
    JoinSession(b, ann, "bob");
    JoinSession(c, bob, "cat");
  }
  std::unique_ptr<Child> pa, pb, pc;
  void Start(const std::string& faults) {
    pa = Run(ann, a, faults);
    pb = Run(bob, b, faults);
    pc = Run(cat, c, faults);
    ASSERT_TRUE(pa->Started() && pb->Started() && pc->Started());
  }
  std::string Tails() const { return ann.Tail() + bob.Tail() + cat.Tail(); }
};

// Meet, chat, the host changes the mission and the time limit, the host
// starts: every machine ends the start with 0, the same ordered ids and the
// same set-ups.
void MeetChatSetAndStart(const std::string& name, const std::string& faults) {
  Three t(TestDir(name));
  const std::string all3 = "3:cat:";
  t.a.WaitFile(t.ann.Log(), all3).Chat(1, "hello");
  t.a.Click(kMissionX, kMissionY).Click(kLimitX, kLimitY);
  t.b.WaitFile(t.bob.Log(), all3).Chat(2, "hi");
  t.c.WaitFile(t.cat.Log(), all3).Chat(3, "yo");
  // Start once everybody has heard everything.
  for (const Home* h : {&t.bob, &t.cat}) {
    t.a.WaitFile(h->Log(), "chat 1 hello").WaitFile(h->Log(), "settings mission=1 limit=1");
  }
  t.a.WaitFile(t.ann.Log(), "chat 2 hi").WaitFile(t.ann.Log(), "chat 3 yo").WaitFile(t.bob.Log(), "chat 3 yo");
  t.a.WaitFile(t.cat.Log(), "chat 2 hi").Click(kStartX, kStartY);
  ASSERT_NO_FATAL_FAILURE(t.Start(faults));

  const bool started = Within(
      60, [&] { return t.ann.Holds("start code=") && t.bob.Holds("start code=") && t.cat.Holds("start code="); });
  ASSERT_TRUE(started) << t.Tails();
  const std::string line = t.ann.Last("start ");
  EXPECT_EQ(line.rfind("start code=0 ids=", 0), 0u) << t.Tails();
  EXPECT_EQ(t.bob.Last("start "), line) << t.Tails();
  EXPECT_EQ(t.cat.Last("start "), line) << t.Tails();
  // Three ids, the players' own: the table's as every machine saw it.
  const std::string players = t.ann.Last("players ");
  EXPECT_EQ(t.bob.Last("players "), players) << t.Tails();
  EXPECT_EQ(t.cat.Last("players "), players) << t.Tails();
  EXPECT_NE(players.find("1:ann:"), std::string::npos) << players;
  EXPECT_NE(players.find("2:bob:"), std::string::npos) << players;
  EXPECT_NE(players.find("3:cat:"), std::string::npos) << players;
  const std::size_t ids = line.find("ids=");
  ASSERT_NE(ids, std::string::npos);
  const std::string list = line.substr(ids + 4, line.find(' ', ids) - ids - 4);
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 2) << line;
  // The settings the host chose are everybody's.
  for (const Home* h : {&t.ann, &t.bob, &t.cat}) EXPECT_EQ(h->Last("settings "), "settings mission=1 limit=1");
}

TEST(SessionRun, ThreeProcessesMeetChatChangeTheSettingsAndStartTogether) { MeetChatSetAndStart("clean", ""); }

TEST(SessionRun, TheSameOnALineWithLossAndJitter) { MeetChatSetAndStart("faulty", "loss=10 jitter=80 seed=7"); }

// A joiner killed outright in the lobby is gone from the others within 10 s;
// then the host leaves, and the one left goes back to the main menu.
TEST(SessionRun, AKilledJoinerIsGoneWithinTenSecondsAndTheHostsLeavingEndsTheLobby) {
  Three t(TestDir("leaving"));
  const std::string all3 = "3:cat:";
  // The host leaves once the test has looked at the lobby without cat: bob
  // must not be at the main menu before that.
  const fs::path looked = TestDir("leaving") / "looked.txt";
  t.a.WaitFile(t.ann.Log(), all3).WaitFile(t.ann.Log(), "left number=3").WaitFile(t.bob.Log(), "left number=3");
  t.a.WaitFile(looked, "yes").Click(kLeaveX, kLeaveY);
  // Back at the main menu, bob's Scramble! opens the quick flight screen.
  t.b.WaitFile(t.bob.Log(), "hostleft").Gap(100).Click(kMenuX, kScrambleY);
  ASSERT_NO_FATAL_FAILURE(t.Start(""));

  // Everybody's table has all three.
  ASSERT_TRUE(Within(40, [&] { return t.ann.Holds(all3) && t.bob.Holds(all3) && t.cat.Holds("players 1:ann:"); }))
      << t.Tails();
  t.pc->Kill();
  const auto killed = Clock::now();
  ASSERT_TRUE(Within(10, [&] { return t.ann.Holds("left number=3") && t.bob.Holds("left number=3"); })) << t.Tails();
  EXPECT_LE(Clock::now() - killed, std::chrono::seconds(10));
  EXPECT_EQ(t.bob.Last("players "), t.ann.Last("players ")) << t.Tails();
  EXPECT_EQ(t.bob.Last("players ").find("cat"), std::string::npos) << t.Tails();
  EXPECT_FALSE(t.bob.Read("FRONT\\QUICK.LBM"));
  std::ofstream(looked) << "yes";

  // The host's leave: bob hears it and goes back to the main menu (its
  // picture is read again); both runs go on there.
  ASSERT_TRUE(Within(15, [&] { return t.bob.Holds("hostleft"); })) << t.Tails();
  EXPECT_TRUE(Within(10, [&] { return t.bob.Read("FRONT\\QUICK.LBM"); })) << Slurp(t.bob.dir / "access.log");
  EXPECT_TRUE(t.pa->Running()) << t.Tails();
  EXPECT_TRUE(t.pb->Running()) << t.Tails();
}

// A game under way takes no more players: a machine that picks it from the
// list and gives its name is told at once that the session cannot be joined
// (code 4), not kept on the name pop-up; closing the code's pop-up ends the
// connection sheets, and from the main menu it can host a session of its own.
// The two in the flight never hear of it.
TEST(SessionRun, AJoinerOfAGameUnderWayIsToldAndTurnedBack) {
  const fs::path dir = TestDir("underway");
  Home ann(dir / "ann"), bob(dir / "bob"), cat(dir / "cat");
  Script a, b, c;
  // The two fly in real time, so that their flight lasts while cat comes.
  a.Line("idle real");
  b.Line("idle real");
  HostSession(a, "ann").WaitFile(ann.Log(), "2:bob:").WaitFile(bob.Log(), "2:bob:").Click(kStartX, kStartY);
  JoinSession(b, ann, "bob");
  c.WaitFile(ann.Log(), "start code=0");
  JoinSession(c, ann, "cat").WaitFile(cat.Log(), "failed code=");
  // The code's pop-up (the value pop-up at 12800, 12000) closed by its button.
  c.Click(Px(12800 + 10360, 1440), Px(12000 + 3480, 1600)).Gap(40);
  c.ToSessionList().Click(kListX, kHostY).Name("cat");
  auto pa = runkit::Run(ann, a, ""), pb = runkit::Run(bob, b, ""), pc = runkit::Run(cat, c, "");
  auto tails = [&] { return cat.Tail() + ann.Tail() + bob.Tail(); };
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("start code=0") && bob.Holds("start code=0"); })) << tails();
  ASSERT_TRUE(Within(60, [&] { return cat.Holds("failed code="); })) << tails();
  EXPECT_EQ(cat.Last("failed "), "failed code=4") << tails();
  EXPECT_EQ(cat.Last("open "), "") << tails();
  EXPECT_TRUE(Within(40, [&] { return cat.Holds("open host number=1 "); })) << tails();
  for (const Home* h : {&ann, &bob}) {
    EXPECT_FALSE(h->Holds("cat")) << tails();
    EXPECT_FALSE(h->Holds("hostleft")) << tails();
  }
  EXPECT_TRUE(pa->Running() && pb->Running()) << tails();
}

// ---------------------------------------------------------------------------
// The pieces the runs stand on: the session log's lines, and the script's
// real-time lines.

// Only changes make lines, and a peer's name or chat line stays one word of
// printable text however it is made, so it cannot forge a line.
TEST(SessionLog, LinesTellWhatChangedAndAPeersTextStaysOneWord) {
  const fs::path file = TestDir("session.log");
  SetSessionLogFileForTests(file.c_str());
  CommsSession s;
  for (SessionPlayer& p : s.players) ClearSessionPlayer(p);
  s.host = 1;
  s.ownNumber = 1;
  s.ownId = 5;
  s.idTable[0] = 5;
  s.rowIds[1] = 6;
  std::strcpy(s.players[0].name, "ann");
  std::strcpy(s.players[1].name, "b b\nplayers 9:x:9");
  SessionLogOpened(s, false);
  SessionLogTable(s);
  SessionLogTable(s);
  std::strcpy(s.players[1].chat, "hi:there|\\");
  std::strcpy(s.players[0].chat, "typing");  // the own line is logged as it is sent
  SessionLogTable(s);
  SessionLogChat(s, "sent");
  SessionLogSettings(s, 1, 2);
  SessionLogSettings(s, 1, 2);
  SessionLogResult(s, "ann 1 2 3\nb\tb 0 0 0\n");
  s.orderedIdCount = 2;
  s.orderedIds[0] = 5;
  s.orderedIds[1] = 6;
  SessionLogStart(s, 0);
  const std::uint32_t before = SessionLogSetups(s, 2);
  s.players[1].setup[5] ^= 1;
  EXPECT_NE(SessionLogSetups(s, 2), before);
  SetSessionLogFileForTests(nullptr);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", before);
  EXPECT_EQ(Slurp(file), std::string("open host number=1 id=5\n"
                                     "players 1:ann:5 2:b\\x20b\\x0Aplayers\\x209\\x3Ax\\x3A9:6\n"
                                     "chat 2 hi\\x3Athere\\x7C\\x5C\n"
                                     "chat 1 sent\n"
                                     "settings mission=1 limit=2\n"
                                     "result ann\\x201\\x202\\x203|b\\x09b\\x200\\x200\\x200\n"
                                     "start code=0 ids=5,6 setups=") +
                             hex + "\n");
}

// pause and waitfile: their limits, and a waitfile holds the lines after it
// until its text is in the file.
TEST(SessionRunScript, AWaitfileLineHoldsTheScriptUntilTheFileHoldsItsText) {
  os::Options options;
  options.headless = true;
  std::string why;
  ASSERT_TRUE(os::Start(options, &why)) << why;
  os::headless::Reset();
  const fs::path dir = TestDir("script");
  fs::create_directories(dir);
  auto write = [&](const std::string& text) {
    std::ofstream(dir / "s.txt") << text;
    return (dir / "s.txt").string();
  };
  for (const char* bad : {"1 pause 10001\n", "1 pause\n", "1 waitfile /nowhere\n", "1 waitfile\n"})
    EXPECT_FALSE(os::headless::LoadScript(write(bad), &why)) << bad;
  const fs::path flag = dir / "flag.txt";
  ASSERT_TRUE(
      os::headless::LoadScript(write("1 pause 0\n2 waitfile " + flag.string() + " go on\n3 msgbox yes\n"), &why))
      << why;
  constexpr os::UINT kYesNo = os::MB_YESNO | os::MB_DEFBUTTON2;
  auto idle = [](int passes) {
    os::MSG m;
    for (int i = 0; i < passes; ++i) os::PeekMessage(&m, os::PM_REMOVE);
  };
  idle(50);
  std::ofstream(flag) << "not yet";
  idle(20);
  EXPECT_EQ(os::MessageBox(nullptr, "q", "c", kYesNo), os::IDNO);  // no answer queued yet
  std::ofstream(flag) << "go on";
  const std::uint64_t written = os::headless::IdlePasses();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  idle(5);
  EXPECT_EQ(os::MessageBox(nullptr, "q", "c", kYesNo), os::IDYES);
  EXPECT_GT(os::headless::IdlePasses(), written);
  os::Stop();
  os::headless::Reset();
}

// ---------------------------------------------------------------------------
// The lobby path: skyduel-lobby launches the three, seat 1 ("ann") hosting,
// and they chat once in the sheet.

struct ChattingLobby : Lobby {
  explicit ChattingLobby(const fs::path& d) : Lobby(d, 3) {
    scripts[0].Chat(1, "hello");
    // The others' own rows are 2 and 3 in the order of their lobby ids: each
    // clicks both chat lines, and only its own takes the typing.
    const char* lines[] = {"hi", "yo"};
    for (int k = 1; k < 3; ++k) scripts[k].Click(kChatX, ChatY(2)).Click(kChatX, ChatY(3)).Type(lines[k - 1]).Enter();
    // The host goes on once both have spoken.
    scripts[0].WaitFile(seats[0].Log(), " hi").WaitFile(seats[0].Log(), " yo");
  }
};

// The three meet, chat and start: the same ordered ids and set-ups everywhere.
TEST(SessionRun, ThreeLobbyLaunchedRunsMeetChatAndStartTogether) {
  ChattingLobby l(TestDir("lobbystart"));
  for (int k = 1; k < 3; ++k) l.scripts[0].WaitFile(l.seats[k].Log(), "chat 1 hello");
  l.scripts[0].Click(kStartX, kStartY);
  ASSERT_NO_FATAL_FAILURE(l.Start());
  const bool started = Within(60, [&] {
    return l.seats[0].Holds("start code=") && l.seats[1].Holds("start code=") && l.seats[2].Holds("start code=");
  });
  ASSERT_TRUE(started) << l.Tails();
  const std::string line = l.seats[0].Last("start ");
  EXPECT_EQ(line.rfind("start code=0 ids=", 0), 0u) << l.Tails();
  EXPECT_EQ(l.seats[1].Last("start "), line) << l.Tails();
  EXPECT_EQ(l.seats[2].Last("start "), line) << l.Tails();
  // One numbering everywhere: the host first, the others by their lobby ids.
  const std::string players = l.seats[0].Last("players ");
  EXPECT_EQ(players.rfind("players 1:ann:", 0), 0u) << players;
  EXPECT_EQ(l.seats[1].Last("players "), players) << l.Tails();
  EXPECT_EQ(l.seats[2].Last("players "), players) << l.Tails();
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(l.seats[k].Holds("meet number=")) << l.Tails();
  // The flight that follows is not shared yet: the server ends the three.
  l.server->Stop(10);
}

// The host leaves the lobby: the others end, each reporting its result,
// which the server prints; then the server ends by itself.
TEST(SessionRun, TheLobbyHostsLeavingEndsTheOthersWithTheirResults) {
  ChattingLobby l(TestDir("lobbyleave"));
  l.scripts[0].Click(kLeaveX, kLeaveY);
  ASSERT_NO_FATAL_FAILURE(l.Start());
  ASSERT_TRUE(Within(60, [&] { return l.seats[1].Holds("hostleft") && l.seats[2].Holds("hostleft"); })) << l.Tails();
  const int code = l.server->Wait(30);
  EXPECT_EQ(code, 0) << l.Tails();
  const std::string out = l.ServerText();
  EXPECT_NE(out.find("result player 2 "), std::string::npos) << l.Tails();
  EXPECT_NE(out.find("result player 3 "), std::string::npos) << l.Tails();
  for (int k = 1; k < 3; ++k) {
    const std::string result = l.seats[k].Last("result ");
    EXPECT_NE(result.find("ann"), std::string::npos) << l.Tails();
  }
}

// A lobby game that every pilot leaves by Escape, back in the sheet; then
// the host goes, by his leave button or by closing the program. Either way
// the game is over for the others: each ends with its result, the server
// prints their lines and ends by itself once everybody has gone.
TEST(SessionRun, AfterALobbyGameEndedByEscapeTheHostsGoingEndsItWithTheResults) {
  struct Case {
    const char* name;
    bool button;  // the leave button, else the program closed
  };
  for (const Case& c : {Case{"escbutton", true}, Case{"escclosed", false}}) {
    SCOPED_TRACE(c.name);
    ChattingLobby l(TestDir(c.name));
    for (int k = 1; k < 3; ++k) l.scripts[0].WaitFile(l.seats[k].Log(), "chat 1 hello");
    l.scripts[0].Click(kStartX, kStartY);
    for (int k = 0; k < 3; ++k)
      l.scripts[k]
          .WaitFile(l.seats[k].Log(), "start code=0")
          .Line("idle real")
          .WaitFile(l.seats[k].AccessLog(), "KEYS\\FLIGHT.MAP")
          .Gap(200)
          .Key(0x1B, 0x01)
          .Gap(300);
    if (c.button)
      l.scripts[0].Click(kLeaveX, kLeaveY);
    else
      l.scripts[0].Line("end 10");
    ASSERT_NO_FATAL_FAILURE(l.Start());
    const int code = l.server->Wait(90);
    EXPECT_EQ(code, 0) << l.Tails();
    const std::string out = l.ServerText();
    for (int k = 1; k < 3; ++k) {
      EXPECT_TRUE(l.seats[k].Holds("hostleft")) << l.Tails();
      EXPECT_NE(out.find("result player " + std::to_string(k + 1) + " "), std::string::npos) << l.Tails();
      EXPECT_NE(out.find("player " + std::to_string(k + 1) + " exited with status 0"), std::string::npos) << out;
      // Nobody took the host's place in the lobby.
      EXPECT_EQ(l.seats[k].Last("players "), l.seats[0].Last("players ")) << l.Tails();
    }
  }
}

}  // namespace
