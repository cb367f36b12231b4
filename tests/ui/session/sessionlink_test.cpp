// Hosting, joining, the lobby's pump, the start of a shared mission and the
// lobby path, with several machines in this process: each machine is a
// session record of its own on the in-memory session hub of the headless
// backend (or on an in-memory lobby room), and each runs on a thread of its
// own, taking turns: only the machine whose turn it is runs, and a machine's
// waits hand the turn on. The manual clock moves a millisecond each round.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "general/commsession.h"
#include "general/gamestate.h"
#include "general/sessionmsg.h"
#include "general/settings.h"
#include "platform/headless.h"
#include "platform/lobby.h"
#include "platform/netfaults.h"
#include "platform/os.h"
#include "platform/session.h"
#include "platform/sessionbackend.h"
#include "ui/session/lobbypath.h"
#include "ui/debrief/rosterops.h"
#include "ui/session/sessionlink.h"
#include "ui/session/sessionstart.h"

namespace {

// ---------------------------------------------------------------------------
// Turns: machines on threads, one at a time.

class Turns {
 public:
  // Runs every body on its own thread, in turns; returns when all are done.
  void Run(const std::vector<std::function<void()>>& bodies) {
    {
      // The turn table is set up before a thread exists, so each thread finds its own entry and
      // machine 0 goes first. The inner scope gives the mutex back before the threads start.
      std::lock_guard<std::mutex> l(m_);
      done_.assign(bodies.size(), false);
      turn_ = 0;
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bodies.size(); ++i)
      threads.emplace_back([this, i, &bodies] {
        // Each thread keeps its own index, because Idle is a static function without arguments and
        // has no other way to tell which machine is waiting.
        me_ = static_cast<int>(i);
        {
          // The lock covers the wait for the first turn and is gone before the body runs. What
          // keeps the bodies apart is turn_, not the mutex; a body that still held m_ would block
          // itself at its first Idle.
          std::unique_lock<std::mutex> l(m_);
          cv_.wait(l, [&] { return turn_ == me_; });
        }
        bodies[i]();
        // The body is marked done before the turn is passed. Pass looks at the present machine
        // last, so in the other order the last body would hand the turn to itself and turn_ would
        // stay on a finished thread.
        std::lock_guard<std::mutex> l(m_);
        done_[i] = true;
        Pass();
        me_ = -1;
      });
    // The threads hold `bodies` by reference, so the vector has to outlive them; joining here sees
    // to that.
    for (std::thread& t : threads) t.join();
  }

  // The test's wait step: the turn goes to the next machine.
  static void Idle() {
    // The main test thread has me_ at -1 and no turn to hand on, so it sleeps instead. A WaitFor
    // called directly in a test, outside Together, takes this way.
    Turns& t = Current();
    if (me_ < 0) {
      os::Sleep(1);
      return;
    }
    // Passing the turn and starting to wait happen under one lock, so a turn that comes straight
    // back is not missed. With a single body left, Pass picks the same machine again and the wait
    // ends at once, a millisecond later on the clock.
    std::unique_lock<std::mutex> l(t.m_);
    t.Pass();
    t.cv_.wait(l, [&] { return t.turn_ == me_; });
  }

  // One object serves every test, since the idle hook is a plain function and needs a fixed place
  // to find the turns. Runs therefore must not overlap.
  static Turns& Current() {
    static Turns turns;
    return turns;
  }

 private:
  // With the lock held.
  void Pass() {
    // Looks for the next unfinished machine after turn_, wrapping round, with the present one
    // tried last. With three machines and turn_ at 2, k = 1 gives 0; as 0 <= 2 a round is complete
    // and the clock moves. From 0 to 1 it stands still, so the machines of one round see the same
    // time.
    const int n = static_cast<int>(done_.size());
    for (int k = 1; k <= n; ++k) {
      const int next = (turn_ + k) % n;
      if (!done_[next]) {
        if (next <= turn_) os::headless::AdvanceTime(1);
        turn_ = next;
        // All waiting threads are woken, because they share one condition variable and only the
        // one whose index matches may go on. Waking a single thread could pick the wrong one and
        // stall the run.
        cv_.notify_all();
        return;
      }
    }
    // Everybody is done. No machine has the index -1, and the next Run sets the turn to 0 again.
    turn_ = -1;
    cv_.notify_all();
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<bool> done_;
  int turn_ = -1;
  static thread_local int me_;
};
thread_local int Turns::me_ = -1;

// Returns when the last body has ended, so results the bodies write into the caller's locals can
// be read straight after the call.
void Together(const std::vector<std::function<void()>>& bodies) { Turns::Current().Run(bodies); }

// Waits `ms` of the clock, taking turns.
void WaitFor(std::uint64_t ms) {
  // The deadline passes only if the clock moves, which takes the wait step in the loop. A loop
  // that merely looked at the deadline would keep its turn for good.
  const SessionDeadline d(ms);
  while (!d.Passed()) SessionWaitStep();
}

// ---------------------------------------------------------------------------
// A machine.

struct Machine {
  // The fields below the session are what the calls on it take besides: Pump hands over settings,
  // mask, mission and timeChoice, Start the settings, record, mission and timeChoice.
  CommsSession s;
  SettingsRecord settings{};
  MissionRecord record{};
  std::int16_t mission = 0;
  // An index for SessionTimeLimit: 2 gives 180000. The refusal test sets 4, which lies outside the
  // table and gives -1.
  std::int32_t timeChoice = 2;
  // Pump lets the session code report changes here. A test that wants the bits of one particular
  // pump clears it first.
  std::uint32_t mask = 0;

  // The seed makes each machine's set-up recognisable after a start has spread it. Seed 2 puts 20
  // to 25 into the six bytes at offset 14 of pilot 0; ExpectAgreed later looks for the same bytes
  // in the row of player 2. Seeds above 25 would no longer fit a byte.
  explicit Machine(std::uint8_t setupSeed) {
    for (SessionPlayer& p : s.players) ClearSessionPlayer(p);
    s.linkClass = 1;
    std::uint8_t* setup = record.Pilot(MR_ROSTER, 0) + 14;
    for (int i = 0; i < 6; ++i) setup[i] = static_cast<std::uint8_t>(setupSeed * 10 + i);
    record.Set8(MR_AIRCRAFTTYPE, setupSeed % 8);
  }
  // The body runs before the member `s` is destroyed, so both calls still work on a live record.
  // Tests that drop a machine from the vector rely on this to take it off the session.
  ~Machine() {
    CloseSessionLink(s);
    ForgetSessionLink(s);
  }

  int Pump() { return PumpSessionMessages(s, settings, mask, mission, timeChoice); }
  // Pumps once per turn until the time is up. The wait step after each pump lets the other
  // machines run and answer.
  void PumpFor(std::uint64_t ms) {
    const SessionDeadline d(ms);
    while (!d.Passed()) {
      Pump();
      SessionWaitStep();
    }
  }
  int Start() { return StartSessionGame(s, settings, record, mission, timeChoice); }
  // A client: pumps until the host's start arrives, then starts as the
  // session sheet does (again while the answer is 3 to 5 and the start
  // flag stays).
  int StartWhenAsked(std::uint64_t ms = 60000) {
    // The answer is whatever Start returns, after a single try; -1 means that no start arrived
    // within `ms`. The long default costs little real time, since the deadline runs on the manual
    // clock.
    const SessionDeadline d(ms);
    while (!d.Passed()) {
      Pump();
      if (s.startReceived) return Start();
      SessionWaitStep();
    }
    return -1;
  }
  // Rows count from 0 and player numbers from 1, so player 3 is in row 2.
  std::string Name(int row) const { return s.players[row].name; }
};

using Machines = std::vector<std::unique_ptr<Machine>>;

// The common first half of hosting and joining. Selecting by the name "Loopback" keeps the machine
// on the in-memory hub; the connection kind is left to the caller, who has to set it before
// HostOrJoinSession.
bool Connect(Machine& m) {
  InitSession(m.s);
  SessionNameSlot slots[SESSION_PROVIDER_SLOTS];
  int count = 0;
  bool changed = false;
  EnumerateServiceProviders(m.s, slots, count, changed);
  return count >= 1 && SelectServiceProvider(m.s, "Loopback");
}

// A host gives no session name. Joiners find the session under the host's player name, which is
// why the tests pass kNames[0] or "Albatros" to Join.
int Host(Machine& m, const char* name) {
  if (!Connect(m)) return -1;
  SetHostConnection(m.s);
  return HostOrJoinSession(m.s, name, nullptr);
}

// The joiner asks while the host's sheet pumps.
int Join(Machine& host, Machine& joiner, const char* name, const char* session) {
  // Plain variables are enough for the two bodies: one runs at a time, and the turn changes hands
  // under the mutex, so the host sees what the joiner wrote. The code stays -1 if the joiner does
  // not even connect.
  int code = -1;
  bool done = false;
  Together({[&] {
              while (!done) {
                // The host has to keep pumping, because the joiner waits inside HostOrJoinSession
                // for the number that the host's pump hands out.
                host.Pump();
                SessionWaitStep();
              }
            },
            [&] {
              if (Connect(joiner)) {
                SetJoinConnection(joiner.s);
                code = HostOrJoinSession(joiner.s, name, session);
              }
              // Set after a failed connection or join too; otherwise the host's loop would have no
              // end and Together would not return.
              done = true;
            }});
  return code;
}

// Everybody's sheet pumps for a while.
void PumpAll(Machines& ms, std::uint64_t ms_ = 500) {
  std::vector<std::function<void()>> bodies;
  // The capture refers to the element of `ms` itself, not to a loop copy, so it stays valid while
  // Together runs. The vector must not change until then.
  for (auto& m : ms) bodies.push_back([&m, ms_] { m->PumpFor(ms_); });
  Together(bodies);
}

// Entry 0 is the host, entry i the i-th joiner. The table holds eight players, so the ninth name
// is for the one who is turned away.
const char* kNames[] = {"Albatros", "Pfalz",    "Fokker",  "Halberstadt", "Roland",
                        "Siemens",  "Hannover", "Rumpler", "Junkers"};

// Sets up the headless platform and the turn-taking for each test. Meet fills `machines` with a
// host and its joiners; Together then runs them against each other, and TearDown takes everything
// down in the reverse sense, machines first.
class SessionLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::Options options;
    options.headless = true;
    std::string why;
    ASSERT_TRUE(os::Start(options, &why)) << why;
    os::headless::Reset();
    os::headless::SetIdleStep(0);
    // From here on a waiting session call gives the turn away. Without the hook a machine waiting
    // for an answer would keep its turn, and the machine that should answer would not run.
    SetSessionIdle(Turns::Idle);
  }
  void TearDown() override {
    // The machines go first: their destructors close the links, which should happen while the idle
    // hook and the platform are still there.
    machines.clear();
    SetSessionIdle(nullptr);
    // The override outlives a test, and the jitter test points it at a local plan. Clearing it
    // here keeps those faults out of the tests that follow.
    dp::internal::OverrideSessionFaultsForTests(nullptr);
    os::Stop();
    os::headless::Reset();
  }

  // A host and `joiners` players, each joined in turn and announced.
  void Meet(int joiners) {
    // Seeds follow player numbers: the host has 1 and joiner i has i + 1, as ExpectAgreed expects.
    // A failed assertion leaves only this helper, not the test that called it.
    machines.push_back(std::make_unique<Machine>(1));
    ASSERT_EQ(Host(*machines[0], kNames[0]), SESSION_OPEN);
    for (int i = 1; i <= joiners; ++i) {
      machines.push_back(std::make_unique<Machine>(static_cast<std::uint8_t>(i + 1)));
      ASSERT_EQ(Join(*machines[0], *machines[i], kNames[i], kNames[0]), SESSION_OPEN) << kNames[i];
    }
    // Each joiner knows its number when Join returns, but the rows of those who came later still
    // have to reach it. This pump brings the tables level.
    PumpAll(machines);
  }

  // machines[0] is the host, and after Meet machines[i] is player i + 1. A test that removes a
  // machine rebuilds the vector to keep that order.
  Machines machines;
};

// ---------------------------------------------------------------------------

TEST_F(SessionLinkTest, HostAndTwoJoinsAreNumberedInOrderAndSeeTheSameTable) {
  Meet(2);
  for (std::size_t i = 0; i < machines.size(); ++i) {
    const CommsSession& s = machines[i]->s;
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(s.ownNumber, static_cast<int>(i) + 1);
    EXPECT_EQ(s.host, i == 0 ? 1 : 0);
    EXPECT_EQ(s.active, 1);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(machines[i]->Name(row), kNames[row]);
      EXPECT_EQ(s.players[row].state, PLAYER_PRESENT);
    }
    EXPECT_EQ(s.players[3].state, PLAYER_EMPTY);
    EXPECT_EQ(s.idTable[0], machines[0]->s.ownId);  // everybody knows the host
  }
  // The number the next joiner would get: host and two joiners hold 1 to 3. The full id table is
  // checked on the host; of the clients the test asks only that they know the host's id.
  EXPECT_EQ(machines[0]->s.nextPlayerNumber, 4);
  EXPECT_EQ(machines[0]->s.idTable[1], machines[1]->s.ownId);
  EXPECT_EQ(machines[0]->s.idTable[2], machines[2]->s.ownId);

  // A chat line reaches the others' rows.
  SendChatLine(machines[2]->s, "Horrido!");
  PumpAll(machines, 200);
  EXPECT_STREQ(machines[0]->s.players[2].chat, "Horrido!");
  EXPECT_STREQ(machines[1]->s.players[2].chat, "Horrido!");
}

TEST_F(SessionLinkTest, JoinFailuresHaveTheirCodes) {
  machines.push_back(std::make_unique<Machine>(1));
  Machine& m = *machines[0];
  ASSERT_TRUE(Connect(m));
  SetJoinConnection(m.s);
  // Each call fails for one reason. The last one here has valid names but nothing is hosted yet,
  // which gives another code than a wrong name does once a session exists, further down.
  EXPECT_EQ(HostOrJoinSession(m.s, "", "x"), SESSION_NO_NAME);
  EXPECT_EQ(HostOrJoinSession(m.s, "Pfalz", ""), SESSION_NO_SESSION_NAME);
  EXPECT_EQ(HostOrJoinSession(m.s, "Pfalz", "Nobody"), SESSION_NOT_FOUND);  // no session at all
  m.s.connectionKind = 2;
  EXPECT_EQ(HostOrJoinSession(m.s, "Pfalz", "x"), SESSION_BAD_KIND);
  EXPECT_EQ(m.s.active, 0);

  machines.push_back(std::make_unique<Machine>(2));
  ASSERT_EQ(Host(*machines[1], "Albatros"), SESSION_OPEN);
  // Puts the join kind back after the 2 set above; otherwise the next call would meet the bad kind
  // again and not the name comparison.
  SetJoinConnection(m.s);
  EXPECT_EQ(HostOrJoinSession(m.s, "Pfalz", "Albatro"), SESSION_JOIN_FAILED);  // names match whole
  EXPECT_EQ(m.s.active, 0);
}

TEST_F(SessionLinkTest, APlayerWhoLeavesIsRenumberedAwayAndTheNextJoinTakesTheFreedNumber) {
  Meet(3);
  // Kept to show that the leaver's departure changes a player's number but not the id: the same id
  // moves from entry 3 of the host's table to entry 2.
  const std::uint32_t fourth = machines[3]->s.ownId;
  LeaveSession(machines[2]->s);
  EXPECT_EQ(machines[2]->s.active, 0);
  // The vector is rebuilt without player 3, so that an index is again the number less one. The
  // assignment destroys the machine that left, the one element not moved out.
  Machines left;
  left.push_back(std::move(machines[0]));
  left.push_back(std::move(machines[1]));
  left.push_back(std::move(machines[3]));
  machines = std::move(left);
  PumpAll(machines);
  for (auto& m : machines) {
    SCOPED_TRACE(m->Name(m->s.ownNumber - 1));
    EXPECT_EQ(m->Name(0), "Albatros");
    EXPECT_EQ(m->Name(1), "Pfalz");
    EXPECT_EQ(m->Name(2), "Halberstadt");
    EXPECT_EQ(m->s.players[3].state, PLAYER_EMPTY);
  }
  // Formerly player 4. Rows and numbers close up, so number 4 is free again and Roland gets it
  // below.
  EXPECT_EQ(machines[2]->s.ownNumber, 3);
  EXPECT_EQ(machines[0]->s.idTable[2], fourth);
  EXPECT_EQ(machines[0]->s.nextPlayerNumber, 4);

  machines.push_back(std::make_unique<Machine>(9));
  ASSERT_EQ(Join(*machines[0], *machines[3], "Roland", "Albatros"), SESSION_OPEN);
  EXPECT_EQ(machines[3]->s.ownNumber, 4);
  PumpAll(machines);
  for (auto& m : machines) EXPECT_EQ(m->Name(3), "Roland");
}

TEST_F(SessionLinkTest, ANinthJoinIsAnsweredFullAndGetsCodeThree) {
  // Host and seven joiners fill all eight rows, leaving the host's next number at 9. The refused
  // join must leave that number as it is.
  Meet(7);
  EXPECT_EQ(machines[7]->s.ownNumber, 8);
  machines.push_back(std::make_unique<Machine>(9));
  EXPECT_EQ(Join(*machines[0], *machines[8], kNames[8], kNames[0]), SESSION_NOT_FOUND);
  EXPECT_EQ(machines[8]->s.active, 0);
  EXPECT_EQ(machines[0]->s.nextPlayerNumber, 9);
  // The refused machine has no session, so it is taken out before PumpAll would pump it with the
  // others.
  machines.pop_back();
  PumpAll(machines, 200);
  for (auto& m : machines) EXPECT_EQ(m->s.players[7].state, PLAYER_PRESENT);
}

TEST_F(SessionLinkTest, TheHostLeavingEndsTheSessionAndAClientCannotPretendToBeIt) {
  Meet(2);
  // Player 3 claims to be the host leaving, then to remove player 2.
  for (std::uint32_t number : {1u, 2u}) {
    // The id is the sender's true one and only the player number is false, so the receivers have
    // to compare the two to turn the message down.
    const MessageBytes spoof = WriteLeave(machines[2]->s.ownId, number, nullptr);
    ASSERT_TRUE(SendSessionMessage(machines[2]->s, spoof.bytes, spoof.length));
  }
  int results[2] = {-1, -1};
  Together({[&] {
              results[0] = machines[0]->Pump();
              WaitFor(100);
              // Keeps the higher of the two answers, so that a leave reported by the first pump is
              // not covered by a quiet second one.
              results[0] = std::max(results[0], machines[0]->Pump());
            },
            [&] {
              results[1] = machines[1]->Pump();
              WaitFor(100);
              results[1] = std::max(results[1], machines[1]->Pump());
            }});
  EXPECT_EQ(results[0], PUMP_GO_ON);
  EXPECT_EQ(results[1], PUMP_GO_ON);
  EXPECT_EQ(machines[1]->s.ownNumber, 2);
  EXPECT_EQ(machines[0]->Name(1), "Pfalz");

  LeaveSession(machines[0]->s);
  int client = PUMP_GO_ON;
  // A single body may still use Together: each wait step comes back to it and moves the clock by a
  // millisecond, so the deadline ends the loop if the host's leave does not arrive.
  Together({[&] {
    const SessionDeadline d(1000);
    while (client == PUMP_GO_ON && !d.Passed()) {
      client = machines[1]->Pump();
      SessionWaitStep();
    }
  }});
  EXPECT_EQ(client, PUMP_HOST_LEFT);
}

TEST_F(SessionLinkTest, ASystemMessageCostsOneFalseReceive) {
  Meet(1);
  // A third machine of the session service joins without a word: the
  // others hear of its player from the service.
  dp::DirectPlay* raw = nullptr;
  ASSERT_EQ(dp::DirectPlayCreate(&dp::DPSPGUID_LOOPBACK, &raw, nullptr), dp::DP_OK);
  dp::DPSESSIONDESC2 desc{};
  std::memcpy(&desc.guidApplication, SessionApplicationGuid, 16);
  // The callback copies the first session found into `desc`, which is at once the search pattern
  // and the result, and then stops the enumeration. At a timeout it is called without a
  // description, hence the check for null.
  ASSERT_EQ(raw->EnumSessions(
                &desc, 0,
                [](const dp::DPSESSIONDESC2* d, std::uint32_t*, std::uint32_t, void* c) {
                  if (d != nullptr) *static_cast<dp::DPSESSIONDESC2*>(c) = *d;
                  return dp::DPENUMRET_CANCEL;
                },
                &desc, 0),
            dp::DP_OK);
  ASSERT_EQ(raw->Open(&desc, dp::DPOPEN_JOIN), dp::DP_OK);
  dp::DPID id = 0;
  // The player is created before the chat is sent, so the service's notice stands ahead of the
  // chat line in the host's queue.
  ASSERT_EQ(raw->CreatePlayer(&id, nullptr, nullptr, nullptr, 0, 0), dp::DP_OK);
  SendChatLine(machines[1]->s, "after");
  WaitFor(10);

  std::uint8_t buffer[512];
  std::uint32_t length = sizeof buffer, sender = 0;
  // False here does not mean that the queue is empty: the notice was taken and dropped, and the
  // chat line is still behind it. A caller that stops at the first false leaves that line for its
  // next pass.
  EXPECT_FALSE(ReceiveSessionMessageFrom(machines[0]->s, buffer, length, sender));  // the service's notice
  // The length goes in as capacity and comes out as the size received, so it is set again before
  // each call.
  length = sizeof buffer;
  ASSERT_TRUE(ReceiveSessionMessageFrom(machines[0]->s, buffer, length, sender));
  EXPECT_EQ(SessionMessageId(buffer, length), PID_CHAT);
  EXPECT_EQ(length, SESSIONMESSAGE_SIZE);
  EXPECT_EQ(sender, machines[1]->s.ownId);
  raw->Release();
}

TEST_F(SessionLinkTest, AMessageLongerThanTheCapacityIsDeliveredCut) {
  Meet(1);
  SendChatLine(machines[1]->s, "a long line");
  WaitFor(10);
  std::uint8_t buffer[64];
  // The fill makes an overrun visible. With a capacity of 16 the bytes 0 to 15 may change, and
  // byte 16 must still be 0xAA. The rest of the message is lost, yet the call answers true.
  std::memset(buffer, 0xAA, sizeof buffer);
  std::uint32_t length = 16, sender = 0;
  ASSERT_TRUE(ReceiveSessionMessageFrom(machines[0]->s, buffer, length, sender));
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(SessionMessageId(buffer, length), PID_CHAT);
  EXPECT_EQ(buffer[16], 0xAA);
}

TEST_F(SessionLinkTest, WhatAHostilePlayerSendsChangesNothingElsewhere) {
  Meet(2);
  Machine& evil = *machines[2];
  const std::uint32_t id = evil.s.ownId;
  // A copy of the sender's row with a telltale chat text. Wherever this text turned up, the
  // comparison of the whole records at the end would fail.
  SessionPlayer row = evil.s.players[2];
  std::strcpy(row.chat, "I am somebody else");
  std::vector<std::vector<std::uint8_t>> sent;
  // Brings a message to exactly the wanted length: 196 cuts the last byte of a 197-byte message,
  // 198 adds a zero. Bad lengths can thus be tried on contents that are otherwise in order.
  auto add = [&](const MessageBytes& m, std::uint32_t length) {
    std::vector<std::uint8_t> bytes(m.bytes, m.bytes + m.length);
    bytes.resize(length, 0);
    sent.push_back(bytes);
  };
  // 0, 9 and 255 lie outside the player numbers 1 to 8, while 1 and 2 belong to others; the sender
  // is player 3.
  for (std::uint32_t number : {0u, 9u, 255u, 1u, 2u}) add(WriteChat(id, number, row), 197);
  add(WritePlayerInfo(id, 2, row), 197);              // another player's row
  add(WriteMarkings(id, 1, 1, 0, 2), 197);            // the host's state
  add(WriteStart(id, 1), 197);                        // a start in the host's name
  add(WriteLeave(id, 1, nullptr), 197);               // the host's leave
  add(WriteChat(id, 3, row), 196);                    // one byte short
  add(WriteChat(id, 3, row), 198);                    // one byte long
  add(WriteChat(machines[1]->s.ownId, 2, row), 197);  // in another's id
  add(WriteSettingsMessage(SettingsMessageFrom(PID_SETTINGS, id, 1, evil.settings, 1, 3, 2)), 36);
  // Last, what he may say: his own chat line. It arrives after the rest.
  SessionPlayer own = evil.s.players[2];
  std::strcpy(own.chat, "legit");
  add(WriteChat(id, 3, own), 197);
  for (const auto& bytes : sent)
    ASSERT_TRUE(SendSessionMessage(evil.s, bytes.data(), static_cast<std::uint32_t>(bytes.size())));

  CommsSession hostBefore = machines[0]->s;
  CommsSession clientBefore = machines[1]->s;
  // What is expected is the state from before with the one permitted change, the chat line in row
  // 2. Comparing whole records also catches a change in a field the test does not name.
  std::strcpy(hostBefore.players[2].chat, "legit");
  std::strcpy(clientBefore.players[2].chat, "legit");
  const SettingsRecord settingsBefore = machines[1]->settings;
  int results[2] = {-1, -1};
  Together({[&] {
              WaitFor(100);
              // One pump has to work through all fourteen messages. The permitted line was sent
              // last, so its presence shows that the others had been dealt with by then.
              results[0] = machines[0]->Pump();
            },
            [&] {
              WaitFor(100);
              results[1] = machines[1]->Pump();
            }});
  EXPECT_EQ(results[0], PUMP_GO_ON);
  EXPECT_EQ(results[1], PUMP_GO_ON);
  EXPECT_TRUE(machines[0]->s == hostBefore);
  EXPECT_TRUE(machines[1]->s == clientBefore);
  EXPECT_EQ(std::memcmp(&machines[1]->settings, &settingsBefore, sizeof settingsBefore), 0);
}

TEST_F(SessionLinkTest, AClientTakesTheHostsBattlefieldBroadcastWholeOrGivesUp) {
  Meet(2);
  // The broadcast goes beyond 512 bytes; the other client's imitation of
  // it is not taken.
  std::vector<std::uint8_t> broadcast(600, 0);
  const std::uint32_t tag = BATTLEFIELD_BROADCAST_TAG;
  std::memcpy(broadcast.data(), &tag, 4);
  for (std::size_t i = 8; i < 596; ++i) broadcast[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> fake = broadcast;
  // The imitation differs in one byte, 0xFF where the host's has 9, and is sent first. A client
  // that took the first broadcast to arrive would fail the comparison below.
  fake[9] = 0xFF;
  ASSERT_TRUE(SendSessionMessage(machines[2]->s, fake.data(), static_cast<std::uint32_t>(fake.size())));
  EXPECT_FALSE(SendBattlefieldBroadcast(machines[1]->s, broadcast.data(), 600));  // clients do not send it
  ASSERT_TRUE(SendBattlefieldBroadcast(machines[0]->s, broadcast.data(), 600));
  std::uint8_t got[1024];
  std::uint32_t length = 0;
  int r = -1;
  Together({[&] { r = WaitForBattlefieldBroadcast(machines[1]->s, got, sizeof got, length); }});
  EXPECT_EQ(r, START_OK);
  ASSERT_EQ(length, 600u);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 600), broadcast);

  // Nothing further is queued, so this wait runs until it gives up. It moves the manual clock past
  // 60000 ms without taking that long.
  Together({[&] { r = WaitForBattlefieldBroadcast(machines[1]->s, got, sizeof got, length); }});
  EXPECT_EQ(r, START_FAILED);
  EXPECT_GE(SessionClockMs(), 60000u);
}

// ---------------------------------------------------------------------------
// The start.

void ExpectAgreed(const Machines& ms, int count) {
  // The host's tables are the measure for every machine. All eight entries are compared, so
  // leftovers behind the last player would show as well.
  const CommsSession& host = ms[0]->s;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const CommsSession& s = ms[i]->s;
    SCOPED_TRACE(i);
    EXPECT_EQ(s.playerCount, count);
    EXPECT_EQ(s.orderedIdCount, count);
    EXPECT_EQ(std::vector<std::uint32_t>(s.idTable, s.idTable + 8),
              std::vector<std::uint32_t>(host.idTable, host.idTable + 8));
    EXPECT_EQ(std::vector<std::uint32_t>(s.orderedIds, s.orderedIds + 8),
              std::vector<std::uint32_t>(host.orderedIds, host.orderedIds + 8));
    // On the session hub the ordered ids rise. On the lobby path they follow the server's list
    // instead, so that test does not use this helper.
    EXPECT_TRUE(std::is_sorted(s.orderedIds, s.orderedIds + count));
    EXPECT_EQ(s.gameStarted, 1);
    EXPECT_EQ(s.idsKnown, 1);
    EXPECT_EQ(s.afterGame, 1);
    // The limit comes from the host's choice, whatever the client's own record says.
    EXPECT_EQ(s.timeLimitHundredths, SessionTimeLimit(ms[0]->timeChoice));
    // Pilot p carries player p+1's set-up on every machine.
    for (int p = 0; p < count; ++p) {
      // A roster row takes 20 bytes with the set-up at offset 14, so pilot 2 has it at MR_ROSTER +
      // 54, holding 30 to 35.
      const std::uint8_t* setup = ms[i]->record.bytes + MR_ROSTER + 20 * p + 14;
      for (int b = 0; b < 6; ++b) EXPECT_EQ(setup[b], (p + 1) * 10 + b) << "pilot " << p;
    }
    EXPECT_EQ(ms[i]->record.U16(MR_OWNSLOT), i);
    EXPECT_EQ(ms[i]->record.U16(MR_CHOSENSLOT), i);
    EXPECT_EQ(s.savedSetupValid, 1);
    // The start overwrites pilot 0 with player 1's set-up, so each machine keeps its own aside. On
    // player 2's machine pilot 0 held 20 to 25 before, holds 10 to 15 now, and the saved copy
    // begins with 20.
    EXPECT_EQ(s.savedSetup[0], (i + 1) * 10);
  }
}

TEST_F(SessionLinkTest, ThreePlayersStartTogetherWithAFastClientOnAJitteryLine) {
  net::FaultPlan faults;
  ASSERT_TRUE(net::ParseNetFaults("loss=10 jitter=80 seed=7", faults, nullptr));
  // Set before Meet, so that joining runs on the bad line as well as the start.
  dp::internal::OverrideSessionFaultsForTests(&faults);
  Meet(2);
  int results[3] = {-1, -1, -1};
  Together({[&] { results[0] = machines[0]->Start(); }, [&] { results[1] = machines[1]->StartWhenAsked(); },  // at once
            [&] {
              WaitFor(400);  // the slow one looks at its lobby late
              results[2] = machines[2]->StartWhenAsked();
            }});
  EXPECT_EQ(results[0], START_OK);
  EXPECT_EQ(results[1], START_OK);
  EXPECT_EQ(results[2], START_OK);
  ExpectAgreed(machines, 3);
}

TEST_F(SessionLinkTest, StartRefusalsAndATimeLimitChoiceOutsideTheTable) {
  machines.push_back(std::make_unique<Machine>(1));
  Machine& host = *machines[0];
  EXPECT_EQ(host.Start(), START_NO_SESSION);
  ASSERT_EQ(Host(host, "Albatros"), SESSION_OPEN);
  // The same call with a session but nobody else in it: the refusal changes from no session to too
  // few players.
  EXPECT_EQ(host.Start(), START_TOO_FEW);

  machines.push_back(std::make_unique<Machine>(2));
  ASSERT_EQ(Join(host, *machines[1], "Pfalz", "Albatros"), SESSION_OPEN);
  PumpAll(machines);
  // A player in the preferences holds the start back.
  SendPrefsState(machines[1]->s, 1);
  PumpAll(machines, 100);
  EXPECT_EQ(host.Start(), START_NOT_READY);
  SendPrefsState(machines[1]->s, 0);
  PumpAll(machines, 100);

  // Choice 4: the host refuses after the settings went; the client does
  // not take such settings, gives up after its wait and reads its lobby
  // again.
  host.timeChoice = 4;
  // Both sides have to run, because the client's failure comes from waiting for settings it can
  // accept. The cleared start flag afterwards means that it will not start again until the host
  // asks anew.
  int results[2] = {-1, -1};
  Together({[&] { results[0] = host.Start(); }, [&] { results[1] = machines[1]->StartWhenAsked(); }});
  EXPECT_EQ(results[0], START_FAILED);
  EXPECT_EQ(results[1], START_FAILED);
  EXPECT_EQ(machines[1]->s.startReceived, 0);
}

// From the call to start until the host is back in its lobby the session
// takes nobody: a joiner is refused at once with code 4 (nobody would give
// it a number meanwhile). A start that fails, and the lobby after the
// flight, take joiners again.
TEST_F(SessionLinkTest, AGameUnderWayRefusesJoinersUntilTheHostIsBackInTheLobby) {
  machines.push_back(std::make_unique<Machine>(1));
  Machine& host = *machines[0];
  ASSERT_EQ(Host(host, kNames[0]), SESSION_OPEN);
  // A start that fails at once must not leave the session closed; the join that follows would be
  // refused if it did.
  EXPECT_EQ(host.Start(), START_TOO_FEW);
  machines.push_back(std::make_unique<Machine>(2));
  ASSERT_EQ(Join(host, *machines[1], kNames[1], kNames[0]), SESSION_OPEN);
  PumpAll(machines);
  int results[2] = {-1, -1};
  Together({[&] { results[0] = host.Start(); }, [&] { results[1] = machines[1]->StartWhenAsked(); }});
  ASSERT_EQ(results[0], START_OK);
  ASSERT_EQ(results[1], START_OK);

  // The two are in the flight: nobody pumps a lobby.
  Machine late(3);
  ASSERT_TRUE(Connect(late));
  SetJoinConnection(late.s);
  // Called from the main thread with nobody pumping, so no host can answer. The refusal has to
  // come from the session itself, which was closed to joiners at the start.
  EXPECT_EQ(HostOrJoinSession(late.s, kNames[2], kNames[0]), SESSION_JOIN_FAILED);
  EXPECT_EQ(late.s.active, 0);

  // Back in the lobby, the host's first pass opens the session again.
  PumpAll(machines, 200);
  machines.push_back(std::make_unique<Machine>(3));
  ASSERT_EQ(Join(host, *machines[2], kNames[2], kNames[0]), SESSION_OPEN);
  EXPECT_EQ(machines[2]->s.ownNumber, 3);
}

TEST_F(SessionLinkTest, APlayerWhoseMachineIsGoneIsDroppedAtTheStartAndTheNextStartSucceeds) {
  Meet(2);
  // Only the link is closed and no leave is sent, so the other two still list player 3.
  CloseSessionLink(machines[2]->s);  // gone without a word
  // The host finds out by trying: this start fails, but it takes the silent player from the table,
  // which brings the next number from 4 back to 3. The client learns of it in the pump below.
  EXPECT_EQ(machines[0]->Start(), START_NOT_READY);
  EXPECT_EQ(machines[0]->s.nextPlayerNumber, 3);
  EXPECT_EQ(machines[0]->s.idTable[2], 0u);
  machines.pop_back();
  PumpAll(machines, 200);
  EXPECT_EQ(machines[1]->s.players[2].state, PLAYER_EMPTY);
  int results[2] = {-1, -1};
  Together({[&] { results[0] = machines[0]->Start(); }, [&] { results[1] = machines[1]->StartWhenAsked(); }});
  EXPECT_EQ(results[0], START_OK);
  EXPECT_EQ(results[1], START_OK);
  ExpectAgreed(machines, 2);
}

TEST_F(SessionLinkTest, SyncIsCountedByTheLobbyReceiveAndReturnedByTheReceiveFromAPlayer) {
  Meet(1);
  int results[2] = {-1, -1};
  Together({[&] { results[0] = machines[0]->Start(); }, [&] { results[1] = machines[1]->StartWhenAsked(); }});
  ASSERT_EQ(results[0], START_OK);
  ASSERT_EQ(results[1], START_OK);
  CommsSession& host = machines[0]->s;
  CommsSession& client = machines[1]->s;
  const MessageBytes sync = WriteSync();
  std::uint8_t buffer[64];
  std::uint32_t length = sizeof buffer, sender = 0;
  while (ReceiveSessionMessageFrom(host, buffer, length, sender)) length = sizeof buffer;  // what is left
  // Cleared after the queue has been emptied, so that the bit checked below can only come from the
  // message sent next.
  host.syncMask = 0;

  ASSERT_TRUE(SendSessionMessage(client, sync.bytes, sync.length));
  WaitFor(10);
  length = sizeof buffer;
  // The lobby receive uses a sync up: it answers false and notes the sender as a bit, 1 << 1 for
  // player 2. Code that needs the message itself has to ask ReceiveFromPlayer.
  EXPECT_FALSE(ReceiveSessionMessageFrom(host, buffer, length, sender));
  EXPECT_EQ(host.syncMask, 1u << 1);  // player 2's entry

  ASSERT_TRUE(SendSessionMessage(client, sync.bytes, sync.length));
  WaitFor(10);
  length = sizeof buffer;
  // Asking for the wrong sender must not consume the message, or the next call, with the client's
  // id, would find nothing.
  EXPECT_FALSE(ReceiveFromPlayer(host, host.ownId, buffer, length));  // not from him: left queued
  length = sizeof buffer;
  ASSERT_TRUE(ReceiveFromPlayer(host, client.ownId, buffer, length));
  EXPECT_EQ(length, SYNCMESSAGE_SIZE);
  EXPECT_EQ(SessionMessageId(buffer, length), PID_SYNC);
}

// ---------------------------------------------------------------------------
// The lobby path, on an in-memory room.

class Room;

// One machine's connection to the room. What the room or a test puts into the inbox comes out of
// Recv in order; results, modes and the stop are merely noted for the test to look at.
class RoomPort : public LobbyPort {
 public:
  RoomPort(Room& room, std::uint16_t id) : room_(room), id_(id) {}
  void SetModes() override { modes = true; }
  int Recv(lobby::WPRECV* r) override;
  // Buffers are given back in the order they were received: only the oldest one is compared, and a
  // pointer that does not match is ignored.
  void Free(const void* data) override {
    if (!held_.empty() && held_.front().data() == data) held_.pop_front();
  }
  std::int16_t Send(const void* buffer, std::uint32_t length, std::int32_t target) override;
  std::int16_t SetResult(const char* text) override {
    result = text;
    return 0;
  }
  void Stop() override { stopped = true; }

  struct Item {
    int code;
    // For a WP_LEFT item this is the lobby id of the one who left; data items leave it 0 and use
    // `from` and `bytes`.
    std::uint32_t value;
    std::uint16_t from;
    std::vector<std::uint8_t> bytes;
  };
  std::deque<Item> inbox;
  bool modes = false, stopped = false, idGiven = false;
  std::string result;

 private:
  Room& room_;
  std::uint16_t id_;
  // Data handed out by Recv and not yet freed. Adding to the end of a deque does not move the
  // elements already in it, so the pointers given out stay valid.
  std::deque<std::vector<std::uint8_t>> held_;
};

// The lobby server: data to all is echoed to the sender too; the id list
// request is answered with `order` (after the `before` answers).
class Room {
 public:
  // Held by pointer because the sessions keep the raw address of their port; growing the vector
  // must not move the ports.
  std::vector<std::unique_ptr<RoomPort>> ports;
  std::vector<std::uint16_t> ids;
  std::vector<std::uint16_t> order;
  std::vector<std::vector<std::uint8_t>> before;
  // Lets a test check how often the server was asked for the list, not just that an answer came.
  int requests = 0;

  void ToAll(std::uint16_t from, const std::uint8_t* b, std::uint32_t n) {
    for (auto& p : ports) p->inbox.push_back({lobby::WP_DATA, 0, from, std::vector<std::uint8_t>(b, b + n)});
  }
  void Request(RoomPort& p) {
    ++requests;
    // These come ahead of the real reply in the inbox of the asking port, so the session has to
    // pass over them. The other ports get nothing.
    for (const auto& answer : before) p.inbox.push_back({lobby::WP_DATA, 0, 0, answer});
    // Two leading bytes, then each id as two bytes with the low one first: id 12 becomes 12, 0.
    std::vector<std::uint8_t> reply = {5, 0x88};
    for (std::uint16_t id : order) {
      reply.push_back(static_cast<std::uint8_t>(id));
      reply.push_back(static_cast<std::uint8_t>(id >> 8));
    }
    p.inbox.push_back({lobby::WP_DATA, 0, 0, reply});
  }
};

int RoomPort::Recv(lobby::WPRECV* r) {
  *r = {};
  // The first call on each port gives the own id, ahead of anything in the inbox, so a session
  // knows who it is before it sees any data.
  if (!idGiven) {
    idGiven = true;
    r->code = lobby::WP_OWNID;
    r->value = id_;
    return lobby::WP_OWNID;
  }
  if (inbox.empty()) return lobby::WP_NOTHING;
  Item item = std::move(inbox.front());
  inbox.pop_front();
  r->code = static_cast<std::uint32_t>(item.code);
  r->value = item.value;
  if (item.code == lobby::WP_DATA) {
    // The bytes move to held_ before their address is given out, since the item itself ends with
    // this call.
    held_.push_back(std::move(item.bytes));
    r->data = held_.back().data();
    r->length = static_cast<std::uint32_t>(held_.back().size());
    // The sender stands in the upper 16 bits: id 12 becomes 0xC0000.
    r->from = static_cast<std::uint32_t>(item.from) << 16;
  }
  return item.code;
}

std::int16_t RoomPort::Send(const void* buffer, std::uint32_t length, std::int32_t target) {
  // Empty messages and those above 1024 bytes are refused, and nothing reaches the room.
  if (length == 0 || length > 1024) return -1;
  // Whatever is sent to the server counts as a request for the id list; the bytes are not looked
  // at. Every other target means the whole room.
  if (target == lobby::WP_TO_SERVER) {
    room_.Request(*this);
    return 0;
  }
  room_.ToAll(id_, static_cast<const std::uint8_t*>(buffer), length);
  return 0;
}

// Adds the in-memory room to the session fixture. Launch fills in each record what a lobby start
// would bring and gives it a port; the tests then run TryWireplaySessionSetup on the machines in
// turns.
class LobbyPathTest : public SessionLinkTest {
 protected:
  // Machine i has lobby id ids[i]; the first is the host.
  void Launch(const std::vector<std::uint16_t>& ids, const std::vector<const char*>& names) {
    room.ids = ids;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      machines.push_back(std::make_unique<Machine>(static_cast<std::uint8_t>(i + 1)));
      CommsSession& s = machines[i]->s;
      s.lobbyLaunch = 1;
      s.linkClass = 2;
      std::strncpy(s.ownName, names[i], SESSION_NAME_CHARS);
      std::strncpy(s.hostName, names[0], SESSION_NAME_CHARS);
      // The number of players the set-up has to reckon with. The host waits for the others' calls
      // and gives up with a text when too few come.
      s.playerCount = static_cast<std::uint8_t>(ids.size());
      room.ports.push_back(std::make_unique<RoomPort>(room, ids[i]));
      SetSessionLobbyPort(s, room.ports.back().get());
    }
  }
  void TearDown() override {
    // The ports are taken away before the base class clears the machines, so the destructors work
    // on records without a lobby port.
    for (auto& m : machines) SetSessionLobbyPort(m->s, nullptr);
    SessionLinkTest::TearDown();
  }
  Room room;
};

TEST_F(LobbyPathTest, LobbyIdsSevenTwelveAndFiveAreNumberedOneThreeAndTwoEverywhere) {
  Launch({7, 12, 5}, {"Boelcke", "Immelmann", "Voss"});
  // Success is a null pointer, so the texts start as empty strings; a set-up that did not run
  // cannot pass for one that succeeded.
  const char* why[3] = {"", "", ""};
  Together({[&] { why[0] = TryWireplaySessionSetup(machines[0]->s); },
            [&] { why[1] = TryWireplaySessionSetup(machines[1]->s); },
            [&] { why[2] = TryWireplaySessionSetup(machines[2]->s); }});
  // The host comes first and the rest follow by rising lobby id: 7 is player 1, 5 is player 2 and
  // 12 is player 3. Machine 1 runs before machine 2, so numbering by order of call would give 12
  // the 2.
  const int expectedNumber[3] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CommsSession& s = machines[i]->s;
    EXPECT_EQ(why[i], nullptr) << why[i];
    EXPECT_EQ(s.ownNumber, expectedNumber[i]);
    EXPECT_EQ(s.host, i == 0 ? 1 : 0);
    EXPECT_EQ(s.idTable[0], 7u);
    EXPECT_EQ(s.idTable[1], 5u);
    EXPECT_EQ(s.idTable[2], 12u);
    EXPECT_EQ(machines[i]->Name(0), "Boelcke");
    EXPECT_EQ(machines[i]->Name(1), "Voss");
    EXPECT_EQ(machines[i]->Name(2), "Immelmann");
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.gameStarted, 1);
    EXPECT_EQ(s.inputDelay, 2);
    EXPECT_TRUE(room.ports[i]->modes);
  }
  EXPECT_EQ(machines[0]->s.nextPlayerNumber, 4);

  // The meeting's pump, then a start: the ordered ids are the server's
  // order; its answers of odd length and of twenty ids are not taken.
  room.order = {12, 7, 5};
  // The first answer has half an id at its end; the second gets twenty ids below, more than the
  // eight places. Both come before the good one, so the start must go on reading after them.
  room.before = {{5, 0x88, 12, 0, 7}, {5, 0x88}};
  for (int i = 0; i < 20; ++i) room.before[1].insert(room.before[1].end(), {7, 0});
  PumpAll(machines);
  int results[3] = {-1, -1, -1};
  Together({[&] { results[0] = machines[0]->Start(); }, [&] { results[1] = machines[1]->StartWhenAsked(); },
            [&] { results[2] = machines[2]->StartWhenAsked(); }});
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i], START_OK);
    EXPECT_EQ(machines[i]->s.orderedIdCount, 3);
    EXPECT_EQ(std::vector<std::uint32_t>(machines[i]->s.orderedIds, machines[i]->s.orderedIds + 3),
              (std::vector<std::uint32_t>{12, 7, 5}));
  }
  // One machine asks for the whole group. The server's reply goes to that port alone, so the other
  // two must have got the order through the session.
  EXPECT_EQ(room.requests, 1);
}

TEST_F(LobbyPathTest, APlayerWhoLeavesTheLobbyIsRemovedAndTheRowsMoveUp) {
  Launch({7, 12, 5}, {"Boelcke", "Immelmann", "Voss"});
  Together({[&] { TryWireplaySessionSetup(machines[0]->s); }, [&] { TryWireplaySessionSetup(machines[1]->s); },
            [&] { TryWireplaySessionSetup(machines[2]->s); }});
  PumpAll(machines, 200);
  // Id 5 is machine 2, player 2. Only the two who stay hear of it, and Immelmann moves from row 2
  // to row 1.
  for (int i : {0, 1}) room.ports[i]->inbox.push_back({lobby::WP_LEFT, 5, 0, {}});
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    Machine& m = *machines[i];
    m.mask = 0;
    EXPECT_EQ(m.Pump(), PUMP_PLAYER_LEFT);
    EXPECT_NE(m.mask & SESSION_CHANGE_ALL, 0u);
    EXPECT_EQ(m.Name(0), "Boelcke");
    EXPECT_EQ(m.Name(1), "Immelmann");
    EXPECT_EQ(m.s.players[2].state, PLAYER_EMPTY);
    EXPECT_EQ(m.s.idTable[1], 12u);
    EXPECT_EQ(m.s.idTable[2], 0u);
  }
  EXPECT_EQ(machines[1]->s.ownNumber, 2);
  EXPECT_EQ(machines[0]->s.nextPlayerNumber, 3);
}

TEST_F(LobbyPathTest, ALateJoinerIsEnumeratedAsSuchAndAsksForTheNextNumber) {
  Launch({7, 12}, {"Boelcke", "Immelmann"});
  Together({[&] { TryWireplaySessionSetup(machines[0]->s); }, [&] { TryWireplaySessionSetup(machines[1]->s); }});
  PumpAll(machines, 200);

  // Launched later by the lobby into the same game.
  machines.push_back(std::make_unique<Machine>(3));
  CommsSession& late = machines[2]->s;
  late.lobbyLaunch = 1;
  std::strcpy(late.ownName, "Wolff");
  std::strcpy(late.hostName, "Boelcke");
  late.playerCount = 2;
  // Id 3 is lower than both ids in the game, yet the newcomer becomes player 3: a late joiner
  // takes the next free number, and nobody already there is renumbered.
  room.ports.push_back(std::make_unique<RoomPort>(room, 3));
  SetSessionLobbyPort(late, room.ports.back().get());
  const char* why = "";
  bool done = false;
  Together({[&] {
              // Only the host is needed for the number. The other client hears of the newcomer in
              // the pump further down.
              while (!done) {
                machines[0]->Pump();
                SessionWaitStep();
              }
            },
            [&] {
              why = TryWireplaySessionSetup(late);
              done = true;
            }});
  EXPECT_EQ(why, nullptr) << why;
  EXPECT_EQ(late.ownNumber, 3);
  EXPECT_EQ(late.idTable[0], 7u);
  EXPECT_EQ(machines[0]->s.idTable[2], 3u);
  EXPECT_EQ(machines[0]->s.nextPlayerNumber, 4);
  PumpAll(machines, 300);
  for (auto& m : machines) {
    EXPECT_EQ(m->Name(0), "Boelcke");
    EXPECT_EQ(m->Name(1), "Immelmann");
    EXPECT_EQ(m->Name(2), "Wolff");
  }
}

TEST_F(LobbyPathTest, TheHostCountsOnlyWholeCallsAndAClientThatHearsNothingTimesOut) {
  Launch({7, 12}, {"Boelcke", "Immelmann"});
  // Noise first: a short call, a long one and another message.
  MessageBytes call = WriteCallHost(12);
  // One byte less than a whole call, and below one byte more. If either counted, the host would
  // have its second player and would not time out.
  room.ToAll(12, call.bytes, 196);
  std::vector<std::uint8_t> longer(call.bytes, call.bytes + 197);
  longer.push_back(0);
  room.ToAll(12, longer.data(), 198);
  const MessageBytes chat = WritePlayerEnum(12, "Immelmann");
  room.ToAll(12, chat.bytes, chat.length);
  room.ports[1]->inbox.clear();
  const char* why = "";
  Together({[&] { why = TryWireplaySessionSetup(machines[0]->s); }});
  EXPECT_STREQ(why, "Timeout waiting for players");

  const char* clientWhy = "";
  room.ports.resize(2);
  Together({[&] { clientWhy = TryWireplaySessionSetup(machines[1]->s); }});
  EXPECT_STREQ(clientWhy, "Timeout waiting for host enumeration");
}

TEST_F(LobbyPathTest, TheResultHasALinePerPlayerInEitherGrammar) {
  Launch({7}, {"Boelcke"});
  CommsSession& s = machines[0]->s;
  s.playerCount = 3;
  const char* names[3] = {"Voss", "Boelcke", "Richthofen"};
  for (int i = 0; i < 3; ++i) std::strcpy(s.players[i].name, names[i]);
  // Without side totals a line shows the counters in the order 2, 0, 1: Voss with 1, 2, 3, 4 reads
  // "3 1 2". Game type 2 prints 2, 3, 0, 1, each over its side total, so 3/12 4/13 1/10 2/11. The
  // own player's line leads and comes again at its place in the table, which makes four lines for
  // three players.
  const std::int16_t counters[3][4] = {{1, 2, 3, 4}, {0, -1, 5, 0}, {7, 0, 0, 1}};
  for (int i = 0; i < 3; ++i) std::memcpy(s.players[i].counters, counters[i], sizeof counters[i]);
  for (int c = 0; c < 4; ++c) s.sideTotals[c] = 10 + c;

  struct Case {
    std::uint8_t gameType;
    const char* text;
  } cases[] = {
      {0, "Boelcke 5 0 -1\nVoss 3 1 2\nBoelcke 5 0 -1\nRichthofen 0 7 0\n"},
      {2,
       "Boelcke 5/12 0/13 0/10 -1/11\nVoss 3/12 4/13 1/10 2/11\nBoelcke 5/12 0/13 0/10 -1/11\n"
       "Richthofen 0/12 1/13 7/10 0/11\n"},
  };
  for (const Case& c : cases) {
    s.gameType = c.gameType;
    // Cleared for each case, so that the second report has to stop the port itself.
    room.ports[0]->stopped = false;
    ReportLobbyResult(s);
    EXPECT_EQ(room.ports[0]->result, c.text) << "game type " << int(c.gameType);
    EXPECT_TRUE(room.ports[0]->stopped);
  }
}

TEST_F(SessionLinkTest, ProvidersAndOpenSessionsFillTheSheetsSlots) {
  machines.push_back(std::make_unique<Machine>(1));
  Machine& m = *machines[0];
  InitSession(m.s);
  SessionNameSlot providers[SESSION_PROVIDER_SLOTS];
  int count = -1;
  bool changed = false;
  EnumerateServiceProviders(m.s, providers, count, changed);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(changed);
  EXPECT_STREQ(providers[0], "Loopback");
  EXPECT_STREQ(providers[1], "UDP");
  EXPECT_STREQ(providers[2], "");
  EnumerateServiceProviders(m.s, providers, count, changed);
  EXPECT_FALSE(changed);
  // Part of a name or a name not in the list selects nothing, and the interface stays null until a
  // selection succeeds.
  EXPECT_FALSE(SelectServiceProvider(m.s, "Loop"));
  EXPECT_FALSE(SelectServiceProvider(m.s, "SkyWireplay"));
  EXPECT_EQ(SessionInterface(m.s), nullptr);
  ASSERT_TRUE(SelectServiceProvider(m.s, "Loopback"));
  EXPECT_NE(SessionInterface(m.s), nullptr);

  for (const char* name : {"Albatros", "Pfalz D.IIIa Jasta 12"}) {  // the second's name is cut to 20
    machines.push_back(std::make_unique<Machine>(2));
    ASSERT_EQ(Host(*machines.back(), name), SESSION_OPEN);
  }
  SessionNameSlot sessions[SESSION_LIST_SLOTS];
  std::strcpy(sessions[0], "untouched");
  m.s.sessionListRequest = 0;
  EnumerateSessions(m.s, sessions, count, changed);
  EXPECT_STREQ(sessions[0], "untouched");  // only while the list asks
  // The same call now fills the list. A further call with nothing new answers that nothing
  // changed, so a sheet need not redraw.
  m.s.sessionListRequest = 1;
  EnumerateSessions(m.s, sessions, count, changed);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(changed);
  EXPECT_STREQ(sessions[0], "Albatros");
  EXPECT_STREQ(sessions[1], "Pfalz D.IIIa Jasta 1");
  EnumerateSessions(m.s, sessions, count, changed);
  EXPECT_FALSE(changed);

  // The listed name is the one to join by.
  machines.push_back(std::make_unique<Machine>(3));
  EXPECT_EQ(Join(*machines[2], *machines[3], "Roland", sessions[1]), SESSION_OPEN);
}

TEST_F(SessionLinkTest, TheOwnBarGrowsBySixAndStartsAgainOnReset) {
  machines.push_back(std::make_unique<Machine>(1));
  CommsSession& s = machines[0]->s;
  s.ownNumber = 2;
  // A reset for the own row clears the bar and takes the first step at once, hence 6 and not 0.
  DrawSessionProgress(s, true, 2);
  EXPECT_EQ(SessionProgress(s), 6);
  DrawSessionProgress(s, false, 1);  // another row: drawn, not grown
  EXPECT_EQ(SessionProgress(s), 6);
  // Seven more steps would make 6 + 42 = 48; the bar stops at 36.
  for (int i = 0; i < 7; ++i) DrawSessionProgress(s, false, 2);
  EXPECT_EQ(SessionProgress(s), 36);  // the full bar
  // A reset drawn for another row clears the own bar without growing it.
  DrawSessionProgress(s, true, 1);
  EXPECT_EQ(SessionProgress(s), 0);
}

TEST(SessionLinkRules, SideAndTimeLimitTables) {
  CommsSession s;
  for (SessionPlayer& p : s.players) ClearSessionPlayer(p);
  // Choices 2, 3 and 7 give side 0; the rest, 255 among them, fall to side 1.
  const struct {
    std::uint8_t choice;
    int side;
  } sides[] = {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 0}, {255, 1}};
  for (const auto& c : sides) {
    s.players[2].markings = c.choice;
    EXPECT_EQ(PlayerSideOf(s, 3), c.side) << int(c.choice);
  }
  // Player numbers outside 1 to 8 have no row to look at and get side 1.
  EXPECT_EQ(PlayerSideOf(s, 0), 1);
  EXPECT_EQ(PlayerSideOf(s, 9), 1);
  // The table has four entries. An index on either side of it gives -1, which is what makes the
  // host refuse choice 4 at the start.
  const std::int32_t limits[][2] = {{0, 30000}, {1, 60000}, {2, 180000}, {3, 360000}, {4, -1}, {-1, -1}};
  for (const auto& l : limits) EXPECT_EQ(SessionTimeLimit(l[0]), l[1]) << l[0];
}

}  // namespace
