// A stranger against real processes on 127.0.0.1: the hostile peer program
// breaks one rule at a time against sessionpeer machines (the session
// service) and against whole skyduel --headless runs (the game's session),
// and each test checks that the honest machines go on, still hear each
// other, and that their players and numbering did not change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "general/sessionmsg.h"
#include "platform/sessionnode.h"
#include "platform/peerlines.h"
#include "ui/session/sessionrunkit.h"

namespace {

using namespace runkit;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif

// A program of the tests with its input on a pipe (sessionpeer ends when it
// closes) and its output and errors in files of its own. Killed and reaped
// on every path out of the test.
class Proc {
 public:
  Proc(const fs::path& dir, const std::string& program, const std::vector<std::string>& args) : dir_(dir) {
    fs::create_directories(dir);
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = args;
    all.insert(all.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    stdin_ = in[1];
  }
  ~Proc() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      if (!Within(3, [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
  }
  bool Started() const { return pid_ > 0; }
  std::string Out() const { return Slurp(dir_ / "out.txt"); }
  std::string Err() const { return Slurp(dir_ / "err.txt"); }
  // The first output line that starts with `word`, within `seconds` ("" when
  // none came).
  std::string Line(const std::string& word, double seconds) const {
    std::string found;
    Within(seconds, [&] {
      std::istringstream in(Out());
      for (std::string l; std::getline(in, l);)
        if (l.rfind(word, 0) == 0) {
          found = l;
          return true;
        }
      return false;
    });
    return found;
  }
  // Every output line that starts with `word`.
  std::vector<std::string> Lines(const std::string& word) const {
    std::vector<std::string> all;
    std::istringstream in(Out());
    for (std::string l; std::getline(in, l);)
      if (l.rfind(word, 0) == 0) all.push_back(l);
    return all;
  }
  bool Ended(double seconds) {
    if (pid_ <= 0) return true;
    if (!Within(seconds, [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) return false;
    pid_ = -1;
    return true;
  }
  std::string Tail() const { return "\n" + dir_.string() + ":\n" + Out() + Err(); }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

using peerlines::Words;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A session of sessionpeer machines of an application of its own (so that
// other tests' sessions are not found), and the hostile peer against it.
struct Machines {
  fs::path dir;
  std::string app;
  explicit Machines(const std::string& name) : dir(TestDir(name)) {
    fs::remove_all(dir);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(std::random_device{}()));
    app = hex;
  }
  std::unique_ptr<Proc> Peer(const std::string& role, const std::string& name, int players,
                             const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{role, app, "s" + app, name, std::to_string(players), "1", "0"};
    args.insert(args.end(), more.begin(), more.end());
    return std::make_unique<Proc>(dir / name, SKYDUEL_SESSIONPEER, args);
  }
  std::unique_ptr<Proc> Foe(const std::string& tag, const std::vector<std::string>& args) {
    std::vector<std::string> all{args[0], "loopback", app};
    all.insert(all.end(), args.begin() + 1, args.end());
    return std::make_unique<Proc>(dir / tag, SKYDUEL_HOSTILEPEER, all);
  }
};

// ---------------------------------------------------------------------------
// The session service: sessionpeer machines.

// Sixty-three connections that never say Hello and two hundred forged
// connect datagrams from one socket: the host drops them within seconds,
// and an honest joiner gets in.
TEST(HostilePeer, SilentPeersAndForgedConnectsGiveTheirSlotsBack) {
  Machines m("silent");
  auto host = m.Peer("host", "Host", 3);
  ASSERT_TRUE(host->Started());
  ASSERT_NE(host->Line("JOINED", 10), "") << host->Tail();
  auto silent = m.Foe("silentfoe", {"silent", "63"});
  auto forged = m.Foe("forgedfoe", {"forge", "200"});
  ASSERT_EQ(silent->Line("CONNECTED", 15), "CONNECTED 63") << silent->Tail();
  ASSERT_EQ(forged->Line("FORGED", 15), "FORGED 200") << forged->Tail();
  auto join = m.Peer("join", "Join", 3);
  const std::string joined = join->Line("JOINED", 20);
  ASSERT_NE(joined, "") << join->Tail() << host->Tail();
  const std::string list = host->Line("PLAYERS", 10);
  EXPECT_EQ(join->Line("PLAYERS", 10), list) << join->Tail();
  EXPECT_EQ(Words(list).size(), 3u) << list;
  EXPECT_EQ(Words(list).back(), Words(joined)[0]);
  // Every silent connection was closed by the host.
  EXPECT_EQ(silent->Line("DROPPED", 20), "DROPPED 63") << silent->Tail();
}

// A stranger asks the host to remove the host's player, the reply player and
// the joiner's; only its own removal is done, and everybody sees only that.
TEST(HostilePeer, AMachineCannotRemoveAnotherMachinesPlayers) {
  Machines m("destroy");
  auto host = m.Peer("host", "Host", 4);
  ASSERT_NE(host->Line("JOINED", 10), "") << host->Tail();
  auto join = m.Peer("join", "Join", 4);
  ASSERT_NE(join->Line("JOINED", 20), "") << join->Tail();
  auto foe = m.Foe("foe", {"destroy", "4"});
  const std::string own = foe->Line("OWN", 20);
  ASSERT_NE(own, "") << foe->Tail() << host->Tail();
  const std::string ownId = Words(own)[0];
  ASSERT_TRUE(foe->Ended(20)) << foe->Tail();
  EXPECT_EQ(foe->Lines("DEL"), std::vector<std::string>{"DEL " + ownId}) << foe->Tail();
  for (Proc* p : {host.get(), join.get()}) {
    EXPECT_EQ(p->Line("GONE", 10), "GONE " + ownId) << p->Tail();
    const std::vector<std::string> list = Words(p->Line("PLAYERS", 1));
    EXPECT_EQ(list.size(), 4u) << p->Tail();
  }
  EXPECT_EQ(host->Line("PLAYERS", 1), join->Line("PLAYERS", 1));
}

// One machine asks for 61 nameless players: it gets its two, every request
// is answered, and a joiner after it still gets in.
TEST(HostilePeer, OneMachineCannotFillTheSessionWithPlayers) {
  Machines m("create");
  const int fill = static_cast<int>(dp::internal::kPlayersPerMachine);
  // The reply player, the host's, the stranger's two and the joiner.
  auto host = m.Peer("host", "Host", 4 + fill - 1);
  ASSERT_NE(host->Line("JOINED", 10), "") << host->Tail();
  auto foe = m.Foe("foe", {"create", "61"});
  EXPECT_EQ(foe->Line("CREATED", 20), "CREATED " + std::to_string(fill) + " ANSWERED 61") << foe->Tail();
  auto join = m.Peer("join", "Join", 4 + fill - 1);
  const std::string joined = join->Line("JOINED", 20);
  ASSERT_NE(joined, "") << join->Tail() << host->Tail();
  const std::string list = host->Line("PLAYERS", 10);
  EXPECT_EQ(join->Line("PLAYERS", 10), list);
  EXPECT_EQ(Words(list).back(), Words(joined)[0]);
}

// A host player that does not take its messages while ten machines send it
// a hundred guaranteed messages and then more plain ones than its inbox
// holds: every guaranteed one waits for it, in order; plain ones gave way.
TEST(HostilePeer, AFullInboxKeepsEveryGuaranteedMessage) {
  Machines m("inbox");
  const fs::path go = m.dir / "go";
  constexpr int kMachines = 10, kGuaranteed = 100;
  const int plain = static_cast<int>(dp::internal::kInboxLimit) + 600;
  auto host = m.Peer("host", "Host", 2 + kMachines, {go.string()});
  ASSERT_NE(host->Line("JOINED", 10), "") << host->Tail();
  auto foe = m.Foe("foe", {"flood", std::to_string(kMachines), std::to_string(kGuaranteed), std::to_string(plain)});
  const std::string ids = foe->Line("IDS", 30);
  ASSERT_NE(ids, "") << foe->Tail();
  ASSERT_NE(foe->Line("FLOODED", 30), "") << foe->Tail();
  ASSERT_TRUE(foe->Ended(20)) << foe->Tail();
  std::ofstream(go) << "go";
  const std::string held = host->Line("HELD", 20);
  ASSERT_NE(held, "") << host->Tail();
  std::string want = "HELD";
  for (int n = 0; n < kGuaranteed; ++n) want += " " + Words(ids)[0] + ":" + std::to_string(n);
  // The inbox was full: the plain ones that stayed are what the guaranteed
  // ones left of it.
  want += " plain=" + std::to_string(dp::internal::kInboxLimit - kGuaranteed);
  EXPECT_EQ(held, want) << host->Tail();
}

// ---------------------------------------------------------------------------
// The game's session: skyduel --headless machines over UDP.

// The machines of one game, the hostile peer finding them as the game does
// (SKYDUEL_SESSION_HOSTS); `Tails` all they wrote.
struct Game {
  fs::path dir;
  std::vector<const Home*> homes;
  std::vector<const Proc*> foes;
  explicit Game(const std::string& name) : dir(TestDir(name)) {
    fs::remove_all(dir);
    setenv("SKYDUEL_SESSION_HOSTS", "127.0.0.1", 1);
  }
  std::unique_ptr<Proc> Foe(const std::string& tag, const std::vector<std::string>& args) {
    auto p = std::make_unique<Proc>(dir / tag, SKYDUEL_HOSTILEPEER, args);
    foes.push_back(p.get());
    return p;
  }
  std::string Tails() const {
    std::string all;
    for (const Home* h : homes) all += h->Tail();
    for (const Proc* f : foes) all += f->Tail();
    return all;
  }
};

// The process's resident memory in kB, from /proc (0 when it cannot be read).
long ResidentKb(pid_t pid) {
  std::istringstream in(Slurp("/proc/" + std::to_string(pid) + "/status"));
  for (std::string l; std::getline(in, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
  return 0;
}

// A stranger in the session sheet with the longest name and chat line the
// message holds, neither with a blank: the host and the joiner draw them (cut
// to their fields), go on, and hear each other's chat.
TEST(HostileGame, AStrangersLongWordsDoNotEndTheOthers) {
  Game g("longwords");
  Home ann(g.dir / "ann"), bob(g.dir / "bob");
  g.homes = {&ann, &bob};
  const std::string name(SESSIONPLAYER_NAME_BYTES - 1, 'W'), chat(SESSIONPLAYER_CHAT_BYTES - 1, 'M');
  Script a, b;
  HostSession(a, "ann").WaitFile(ann.Log(), "3:" + name).WaitFile(ann.Log(), "chat 3 " + chat).Chat(1, "hello");
  JoinSession(b, ann, "bob").WaitFile(bob.Log(), "3:" + name).WaitFile(bob.Log(), "chat 1 hello").Chat(2, "hi");
  auto pa = runkit::Run(ann, a, ""), pb = runkit::Run(bob, b, "");
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("2:bob:") && bob.Holds("2:bob:"); })) << g.Tails();
  auto foe = g.Foe("foe", {"game", std::to_string(name.size()), std::to_string(chat.size()), "20", "0"});
  ASSERT_EQ(foe->Line("NUMBER", 20), "NUMBER 3") << g.Tails();
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("chat 2 hi") && bob.Holds("chat 1 hello"); })) << g.Tails();
  EXPECT_TRUE(pa->Running()) << g.Tails();
  EXPECT_TRUE(pb->Running()) << g.Tails();
  const std::string players = ann.Last("players ");
  EXPECT_EQ(bob.Last("players "), players);
  EXPECT_EQ(players.rfind("players 1:ann:", 0), 0u) << players;
  EXPECT_NE(players.find(" 3:" + name + ":"), std::string::npos) << players;
  for (const Home* h : {&ann, &bob}) EXPECT_TRUE(h->Holds("chat 3 " + chat + "\n")) << h->Tail();
}

// A joiner takes number 3 and says nothing of itself; cat joins as 4; then
// the stranger goes. Every machine moves cat up to 3 as the host does, and
// cat's chat reaches the others under that number.
TEST(HostileGame, AJoinerThatVanishesUnannouncedLeavesTheNumberingInStep) {
  Game g("vanish");
  Home ann(g.dir / "ann"), bob(g.dir / "bob"), cat(g.dir / "cat");
  g.homes = {&ann, &bob, &cat};
  const fs::path gone = g.dir / "gone";
  Script a, b, c;
  HostSession(a, "ann");
  JoinSession(b, ann, "bob");
  const fs::path foeOut = g.dir / "foe" / "out.txt";
  // cat looks for the session once the stranger holds its number.
  c.WaitFile(foeOut, "NUMBER");
  JoinSession(c, ann, "cat").WaitFile(cat.Log(), "left number=3").Chat(3, "yo");
  auto pa = runkit::Run(ann, a, ""), pb = runkit::Run(bob, b, "");
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("2:bob:") && bob.Holds("2:bob:"); })) << g.Tails();
  auto foe = g.Foe("foe", {"vanish", gone.string()});
  ASSERT_EQ(foe->Line("NUMBER", 20), "NUMBER 3") << g.Tails();
  auto pc = runkit::Run(cat, c, "");
  ASSERT_TRUE(Within(60, [&] { return ann.Holds(" 4:cat:") && bob.Holds(" 4:cat:"); })) << g.Tails();
  std::ofstream(gone) << "go";
  ASSERT_TRUE(Within(40, [&] { return ann.Holds("chat 3 yo") && bob.Holds("chat 3 yo"); })) << g.Tails();
  const std::string players = ann.Last("players ");
  EXPECT_NE(players.find(" 3:cat:"), std::string::npos) << players;
  EXPECT_EQ(bob.Last("players "), players) << g.Tails();
  EXPECT_EQ(cat.Last("players "), players) << g.Tails();
  for (Child* p : {pa.get(), pb.get(), pc.get()}) EXPECT_TRUE(p->Running()) << g.Tails();
}

// A stranger with no number tells the joiner, and only him, what only the
// host may say (a number of his own, the host's name and chat line, the
// host's leave, the start) and what only the joiner may say of himself,
// in their names and numbers, among garbage. The joiner believes none of
// it: nothing starts, nobody leaves or is renamed, and the host and the
// joiner hear each other's chat under the numbers they had.
TEST(HostileGame, AStrangerAtTheJoinerChangesNothing) {
  Game g("atjoiner");
  Home ann(g.dir / "ann"), bob(g.dir / "bob");
  g.homes = {&ann, &bob};
  const fs::path foeOut = g.dir / "foe" / "out.txt";
  Script a, b;
  HostSession(a, "ann").WaitFile(foeOut, "SENT").Chat(1, "hello");
  JoinSession(b, ann, "bob").WaitFile(foeOut, "SENT").Chat(2, "hi");
  auto pa = runkit::Run(ann, a, ""), pb = runkit::Run(bob, b, "");
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("2:bob:") && bob.Holds("2:bob:"); })) << g.Tails();
  const std::string before = ann.Last("players ");
  auto foe = g.Foe("foe", {"joiner", "6"});
  ASSERT_EQ(foe->Line("HOST", 20).rfind("HOST ", 0), 0u) << g.Tails();
  ASSERT_FALSE(foe->Line("SENT", 20).empty()) << g.Tails();
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("chat 2 hi") && bob.Holds("chat 1 hello"); })) << g.Tails();
  for (Child* p : {pa.get(), pb.get()}) EXPECT_TRUE(p->Running()) << g.Tails();
  EXPECT_EQ(ann.Last("players "), before) << g.Tails();
  EXPECT_EQ(bob.Last("players "), before) << g.Tails();
  for (const Home* h : {&ann, &bob}) {
    for (const char* word : {"forged", "start code", "left number="})
      EXPECT_FALSE(h->Holds(word)) << word << '\n' << h->Tail();
  }
}

// For a few seconds a stranger asks for the records and chats as fast as
// the service takes it: the host answers a few requests, grows by little,
// says so once each, and a joiner after it gets in and is heard.
TEST(HostileGame, AFloodDrawsFewAnswersLittleMemoryAndOneLineEach) {
  Game g("flood");
  Home ann(g.dir / "ann"), bob(g.dir / "bob");
  g.homes = {&ann, &bob};
  const fs::path done = g.dir / "foe" / "out.txt";
  Script a, b;
  // The host's session clock (the answers' pace) follows real time, as a
  // player's does.
  a.Line("idle real");
  HostSession(a, "ann");
  // bob looks for the session once the stranger has gone, so that he takes
  // its number 2 whatever the pace of the stranger's leaving.
  b.WaitFile(done, "REPLIES").WaitFile(ann.Log(), "left number=2");
  JoinSession(b, ann, "bob").WaitFile(bob.Log(), "2:bob:").Chat(2, "hi");
  auto pa = runkit::Run(ann, a, "");
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("open host"); })) << g.Tails();
  constexpr int kSeconds = 4;
  auto foe = g.Foe("foe", {"game", "0", "0", std::to_string(kSeconds), "1"});
  ASSERT_EQ(foe->Line("NUMBER", 20), "NUMBER 2") << g.Tails();
  const long before = ResidentKb(pa->Pid());
  const std::string replies = foe->Line("REPLIES", 30);
  ASSERT_NE(replies, "") << g.Tails();
  const long after = ResidentKb(pa->Pid());
  const std::vector<std::string> w = Words(replies);  // k SENT m
  ASSERT_EQ(w.size(), 3u) << replies;
  EXPECT_GT(std::stol(w[2]), 1000) << "the stranger did not flood: " << replies;
  // One answer as it announced itself, a few at once, then one a second.
  EXPECT_LE(std::stol(w[0]), 1 + 4 + kSeconds + 1) << replies;
  ASSERT_GT(before, 0);
  // Under the address sanitizer every freed block waits in its quarantine
  // (256 MB), so the host's resident size says nothing of what it keeps;
  // the optimised build's run of this test (the test script runs it there) holds
  // it to the bound.
  if (!kAddressSanitized) {
    EXPECT_LT(after - before, 8 * 1024) << "resident kB " << before << " -> " << after;
  }
  auto pb = runkit::Run(bob, b, "");
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("chat 2 hi"); })) << g.Tails();
  EXPECT_TRUE(pa->Running());
  const std::string out = Slurp(ann.dir / "out.txt");
  EXPECT_EQ(Count(out, "asks for the players' records too often"), 1) << out;
  EXPECT_LE(Count(out, "messages a second; the rest are dropped"), 1) << out;
}

// The host types a chat line: what goes out is the line, never the typing
// field's cursor mark.
TEST(HostileGame, AChatLineGoesOutWithoutTheCursorMark) {
  Game g("cursor");
  Home ann(g.dir / "ann");
  g.homes = {&ann};
  Script a;
  HostSession(a, "ann").WaitFile(ann.Log(), "2:foe:").Chat(1, "hello");
  auto pa = runkit::Run(ann, a, "");
  ASSERT_TRUE(Within(60, [&] { return ann.Holds("open host"); })) << g.Tails();
  auto foe = g.Foe("foe", {"game", "0", "0", "30", "0"});
  ASSERT_EQ(foe->Line("NUMBER", 20), "NUMBER 2") << g.Tails();
  ASSERT_NE(foe->Line("CHAT 1 68656C6C6F", 40), "") << g.Tails();  // "hello"
  for (const std::string& line : foe->Lines("CHAT 1 ")) {
    const std::string hex = line.substr(std::strlen("CHAT 1 "));
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) EXPECT_NE(hex.substr(i, 2), "7F") << line;
  }
  EXPECT_TRUE(pa->Running());
}

}  // namespace
