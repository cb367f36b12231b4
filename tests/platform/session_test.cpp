// The session service in one process: the in-memory hub of the headless
// backend (deterministic, on the manual clock) and the ENet loopback provider
// between interfaces of this process; the fault list and the wire
// decoder's refusals.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/netfaults.h"
#include "platform/os.h"
#include "platform/session.h"
#include "platform/sessionbackend.h"
#include "platform/sessionwire.h"

namespace {

using dp::DPID;

// Each test its own application, so that sessions of tests running at the
// same time on this machine never meet.
dp::GUID TestApplication() {
  // The fixture calls this when it is constructed, so one test's machines share the value and the
  // next test gets another.
  dp::GUID g = dp::internal::NewInstanceGuid();
  return g;
}

// One interface stands for one computer in the session. own holds the ids of its players in
// creation order, and destroying the object releases the interface, which is how tests make a
// machine leave without calling Close.
struct Machine {
  dp::DirectPlay* dp = nullptr;
  std::vector<DPID> own;
  ~Machine() {
    if (dp != nullptr) dp->Release();
  }
};

// The callback is a plain function pointer, so the lambda captures nothing and reaches the vector
// through the context argument. The order of the enumeration is kept, because tests compare the
// lists of two machines element by element.
std::vector<DPID> Players(dp::DirectPlay* dp) {
  std::vector<DPID> ids;
  EXPECT_EQ(dp->EnumPlayers(
                nullptr,
                [](DPID id, std::uint32_t, const dp::DPNAME*, std::uint32_t, void* c) {
                  static_cast<std::vector<DPID>*>(c)->push_back(id);
                  return dp::DPENUMRET_OK;
                },
                &ids, 0),
            dp::DP_OK);
  return ids;
}

struct Message {
  DPID from;
  std::vector<std::uint8_t> bytes;
};

// Everything queued for `to` (system messages included), in order.
std::vector<Message> Drain(dp::DirectPlay* dp, DPID to) {
  // Draining consumes the queue, so a second call returns just what arrived since. Tests use this
  // to clear old system messages before the step they examine.
  std::vector<Message> out;
  for (;;) {
    std::uint8_t buffer[dp::DP_MAXMESSAGE];
    // Receive writes to these and to length, so they are set afresh on each pass; otherwise the
    // second pass would start with the size of the first message as its buffer length.
    DPID from = 0, dest = to;
    std::uint32_t length = sizeof buffer;
    const dp::HRESULT r = dp->Receive(&from, &dest, dp::DPRECEIVE_TOPLAYER, buffer, &length);
    if (r == dp::DPERR_NOMESSAGES) return out;
    EXPECT_EQ(r, dp::DP_OK);
    // An unexpected error is reported once and ends the loop, which would otherwise repeat it
    // without end.
    if (r != dp::DP_OK) return out;
    out.push_back({from, std::vector<std::uint8_t>(buffer, buffer + length)});
  }
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The lowest byte comes first: 01 02 00 00 gives 1 + 2 * 256 = 513. The top byte is widened to
  // unsigned before its shift, since 0x80 << 24 does not fit a signed int. The caller must make
  // sure that four bytes follow `at`.
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                    static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// This is a plain class, not a gtest fixture, so that the hub tests and the ENet tests can both
// inherit it beside ::testing::Test and run the same helpers. A test that changes provider_ or
// enumWait_ must do so before it makes or searches with the machines concerned.
class SessionFixture {
 protected:
  dp::GUID app_ = TestApplication();
  const dp::GUID* provider_ = &dp::DPSPGUID_LOOPBACK;
  // Passed to EnumSessions as its wait. Zero suits the in-memory hub; the ENet fixture raises it
  // because answers have to travel through sockets.
  std::uint32_t enumWait_ = 0;

  std::unique_ptr<Machine> NewMachine() {
    auto m = std::make_unique<Machine>();
    EXPECT_EQ(dp::DirectPlayCreate(provider_, &m->dp, nullptr), dp::DP_OK);
    return m;
  }

  // A null name is passed on as a null DPNAME, which makes a nameless player. The id is recorded
  // when it is not 0, so after a failed creation own stays shorter, and tests check its size
  // before indexing it.
  DPID AddPlayer(Machine& m, const char* name) {
    dp::DPNAME n{16, 0, name, nullptr};
    DPID id = 0;
    EXPECT_EQ(m.dp->CreatePlayer(&id, name != nullptr ? &n : nullptr, nullptr, nullptr, 0, 0), dp::DP_OK);
    if (id != 0) m.own.push_back(id);
    return id;
  }

  // A host as the game makes one: a nameless reply player, then its own.
  std::unique_ptr<Machine> Host(std::uint32_t maxPlayers = 9, const char* name = "Host") {
    // The name serves both the session and the host's second player. After this, own[0] is the
    // nameless reply player and own[1] the named one; tests rely on that order when they address
    // the host.
    auto m = NewMachine();
    dp::DPSESSIONDESC2 d{};
    d.dwSize = 80;
    d.guidApplication = app_;
    d.dwMaxPlayers = maxPlayers;
    d.dwFlags = dp::DPSESSION_KEEPALIVE;
    std::strncpy(d.sessionName, name, dp::DP_MAXNAME);
    EXPECT_EQ(m->dp->Open(&d, dp::DPOPEN_CREATE), dp::DP_OK);
    AddPlayer(*m, nullptr);
    AddPlayer(*m, name);
    return m;
  }

  // Finds the session by name as the join sheet does.
  bool Find(Machine& m, const char* name, dp::DPSESSIONDESC2& out) {
    struct Ctx {
      const char* name;
      dp::DPSESSIONDESC2* out;
      bool found;
      bool timedOut;
    } ctx{name, &out, false, false};
    // The description asks for sessions of app_, so the application filter is the provider's work,
    // while the name is compared in the callback.
    dp::DPSESSIONDESC2 d{};
    d.dwSize = 80;
    d.guidApplication = app_;
    // The result is not checked, because having no session to list is a normal answer here and
    // shows up as found staying false.
    m.dp->EnumSessions(
        &d, enumWait_,
        [](const dp::DPSESSIONDESC2* s, std::uint32_t*, std::uint32_t flags, void* c) {
          auto* x = static_cast<Ctx*>(c);
          // A null session is the closing notice. Cancelling at this point ends the enumeration
          // instead of asking for another round.
          if (s == nullptr) {
            x->timedOut = (flags & dp::DPESC_TIMEDOUT) != 0;
            return dp::DPENUMRET_CANCEL;
          }
          // The first match is kept, and the callback still returns OK so that the enumeration
          // goes on to its notice. Without a match `out` is left untouched.
          if (std::strcmp(s->sessionName, x->name) == 0 && !x->found) {
            *x->out = *s;
            x->found = true;
          }
          return dp::DPENUMRET_OK;
        },
        &ctx, 0);
    EXPECT_TRUE(ctx.timedOut);  // the notice comes last
    return ctx.found;
  }

  // Joining takes two steps, as Open needs the description that the search filled in. The two
  // failures can be told apart: DPERR_NOSESSIONS means the name was not listed, while a full or
  // closed session is listed and then refused by Open.
  dp::HRESULT Join(Machine& m, const char* name) {
    dp::DPSESSIONDESC2 d{};
    if (!Find(m, name, d)) return dp::DPERR_NOSESSIONS;
    return m.dp->Open(&d, dp::DPOPEN_JOIN);
  }

  // The machine is returned even if the join or the player creation failed; the failure is
  // recorded, and own is then empty.
  std::unique_ptr<Machine> Client(const char* session = "Host", const char* name = "Client") {
    auto m = NewMachine();
    EXPECT_EQ(Join(*m, session), dp::DP_OK);
    AddPlayer(*m, name);
    return m;
  }

  // A host whose game is under way closes its session to joiners: a new
  // machine is refused at once, those in it go on, the list tells, and the
  // session opens again. Only the host may change it.
  void CheckJoinDisabled(const std::function<bool(const std::function<bool()>&)>& within) {
    // `within` decides how long a condition may take to come true. The hub passes one that
    // evaluates it once, the ENet fixture one that repeats it for up to three seconds, so the
    // conditions given to it must bear being run again.
    auto host = Host();
    auto a = Client("Host", "Alpha");
    ASSERT_EQ(a->own.size(), 1u);
    dp::DPSESSIONDESC2 d{};
    d.dwSize = 80;
    d.dwFlags = dp::DPSESSION_KEEPALIVE | dp::DPSESSION_JOINDISABLED;
    // The same description that the host uses successfully below is refused here, so the refusal
    // is due to the caller and not to the contents.
    EXPECT_EQ(a->dp->SetSessionDesc(&d, 0), dp::DPERR_INVALIDPARAMS);
    EXPECT_EQ(host->dp->SetSessionDesc(nullptr, 0), dp::DPERR_INVALIDPARAMS);
    auto idle = NewMachine();
    // This machine has opened no session, which gives a different error from a client that is in
    // one.
    EXPECT_EQ(idle->dp->SetSessionDesc(&d, 0), dp::DPERR_INVALIDOBJECT);

    ASSERT_EQ(host->dp->SetSessionDesc(&d, 0), dp::DP_OK);
    dp::DPSESSIONDESC2 listed{};
    // Each evaluation searches again and overwrites `listed`. A closed session must still appear
    // in the list, with the flag set.
    EXPECT_TRUE(within([&] { return Find(*idle, "Host", listed) && (listed.dwFlags & dp::DPSESSION_JOINDISABLED); }));
    auto late = NewMachine();
    EXPECT_EQ(Join(*late, "Host"), dp::DPERR_NOCONNECTION);
    // The host's two players and Alpha: the refused machine has left no player behind.
    EXPECT_EQ(Players(host->dp).size(), 3u);
    ASSERT_EQ(a->dp->Send(a->own[0], host->own[1], dp::DPSEND_GUARANTEED, "still", 5), dp::DP_OK);
    // The host's queue also holds the notice of Alpha's creation, so the sender is compared rather
    // than counting messages.
    EXPECT_TRUE(within([&] {
      for (const Message& m : Drain(host->dp, host->own[1]))
        if (m.from == a->own[0]) return true;
      return false;
    }));

    d.dwFlags = dp::DPSESSION_KEEPALIVE;
    ASSERT_EQ(host->dp->SetSessionDesc(&d, 0), dp::DP_OK);
    // The idle machine must see the flag cleared before the new join is tried, which also gives
    // the change time to take effect on a real line.
    EXPECT_TRUE(within([&] { return Find(*idle, "Host", listed) && !(listed.dwFlags & dp::DPSESSION_JOINDISABLED); }));
    auto again = NewMachine();
    EXPECT_EQ(Join(*again, "Host"), dp::DP_OK);
  }
};

class HubTest : public ::testing::Test, public SessionFixture {
 protected:
  // The service has to run before a machine is made, since the headless backend is what turns the
  // loopback provider into the in-memory hub.
  void SetUp() override {
    os::Options options;
    options.headless = true;
    std::string why;
    ASSERT_TRUE(os::Start(options, &why)) << why;
    os::headless::Reset();
    os::headless::SetIdleStep(0);
  }
  // Machines are locals of the test body, so they are released before this runs, even when an
  // ASSERT leaves the test early. The fault override is not tied to the fixture and would
  // otherwise carry over into the next test.
  void TearDown() override {
    dp::internal::OverrideSessionFaultsForTests(nullptr);
    os::Stop();
    os::headless::Reset();
  }
};

TEST(SessionProviders, ListsLoopbackThenUdpAndRefusesOthers) {
  std::vector<std::string> names;
  ASSERT_EQ(dp::DirectPlayEnumerate(
                [](const dp::GUID*, const char* name, std::uint32_t, std::uint32_t, void* c) {
                  static_cast<std::vector<std::string>*>(c)->push_back(name);
                  return dp::DPENUMRET_OK;
                },
                &names),
            dp::DP_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"Loopback", "UDP"}));
  dp::GUID other{1, 2, 3, {4}};
  // The pointer starts as a non-null dummy, so finding it null below proves that the failed call
  // cleared it.
  dp::DirectPlay* p = reinterpret_cast<dp::DirectPlay*>(1);
  EXPECT_EQ(dp::DirectPlayCreate(&other, &p, nullptr), dp::DPERR_UNAVAILABLE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(HubTest, EnumSessionsGivesOnlyThisApplicationsSessionsThenTheNotice) {
  auto none = NewMachine();
  dp::DPSESSIONDESC2 d{};
  d.guidApplication = app_;
  int calls = 0;
  // Every call is counted, the notice included, so with no session to show the count is 1 rather
  // than 0.
  auto count = [](const dp::DPSESSIONDESC2* s, std::uint32_t*, std::uint32_t, void* c) {
    ++*static_cast<int*>(c);
    return s != nullptr ? dp::DPENUMRET_OK : dp::DPENUMRET_CANCEL;
  };
  EXPECT_EQ(none->dp->EnumSessions(&d, 0, count, &calls, 0), dp::DPERR_NOSESSIONS);
  EXPECT_EQ(calls, 1);  // the notice alone

  auto host = Host(9, "Albatros");
  dp::GUID otherApp = app_;
  // Flipping the lowest bit makes an application id that differs in one field and is certain to
  // differ.
  otherApp.Data1 ^= 1;
  // Host reads app_, so the other id is swapped in for one call and swapped out again before the
  // searches.
  std::swap(otherApp, app_);
  auto foreign = Host(9, "Foreign");
  std::swap(otherApp, app_);

  dp::DPSESSIONDESC2 found{};
  EXPECT_TRUE(Find(*none, "Albatros", found));
  EXPECT_FALSE(Find(*none, "Foreign", found));
  // The failed search for the foreign session left `found` alone, so these are still the values of
  // Albatros. The current count of 2 includes the nameless reply player.
  EXPECT_EQ(found.dwMaxPlayers, 9u);
  EXPECT_EQ(found.dwCurrentPlayers, 2u);
}

TEST_F(HubTest, IdsComeFromTheHostAndTheListIsTheSameEverywhere) {
  auto host = Host();
  auto a = Client("Host", "Alpha");
  auto b = Client("Host", "Bravo");
  const std::vector<DPID> list = Players(host->dp);
  // Two players of the host, then Alpha and Bravo. The position in the list follows the order of
  // creation, which the checks on list[2] and list[3] depend on.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(Players(a->dp), list);
  EXPECT_EQ(Players(b->dp), list);
  for (DPID id : list) EXPECT_NE(id, 0u);
  EXPECT_EQ(list[2], a->own[0]);
  EXPECT_EQ(list[3], b->own[0]);

  // The host and Alpha heard of Bravo: a create message with id and name.
  std::vector<Message> heard = Drain(a->dp, a->own[0]);
  // Players that were there before Alpha's own are not announced to it, so Bravo's arrival is the
  // single message.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].from, dp::DPID_SYSMSG);
  ASSERT_EQ(heard[0].bytes.size(), dp::DPSYS_CREATEPLAYER_SIZE);
  EXPECT_EQ(U32(heard[0].bytes, 0), dp::DPSYS_CREATEPLAYER);
  // The message starts with its type in bytes 0 to 3, then the id in 4 to 7, and the name begins
  // at byte 8.
  EXPECT_EQ(U32(heard[0].bytes, 4), b->own[0]);
  EXPECT_STREQ(reinterpret_cast<const char*>(heard[0].bytes.data() + 8), "Bravo");
  EXPECT_EQ(Drain(host->dp, host->own[1]).size(), 2u);  // Alpha and Bravo
  EXPECT_TRUE(Drain(b->dp, b->own[0]).empty());         // its own creation is not news

  dp::DPCAPS caps{};
  caps.dwSize = 40;
  EXPECT_EQ(a->dp->GetCaps(&caps, 0), dp::DP_OK);
  EXPECT_EQ(caps.dwMaxBufferSize, dp::DP_MAXMESSAGE);
}

TEST_F(HubTest, AFullSessionRefusesTheNextJoinAndCreatesNoPlayer) {
  // Nine named players, the host's nameless reply player not counted: the
  // game's ninth joiner gets into the session (and the game tells him it has
  // no number for him); a tenth is refused by the session.
  auto host = Host();
  std::vector<std::unique_ptr<Machine>> clients;
  // The clients are named P2 to P9. With the host's named player that makes 9, the limit, while
  // the list shows 10 because the reply player appears there too.
  for (int i = 0; i < 8; ++i) clients.push_back(Client("Host", ("P" + std::to_string(i + 2)).c_str()));
  for (const auto& c : clients) EXPECT_EQ(c->own.size(), 1u);
  EXPECT_EQ(Players(host->dp).size(), 10u);
  auto late = NewMachine();
  // The refusal already comes at Open, before the late machine could ask for a player.
  EXPECT_EQ(Join(*late, "Host"), dp::DPERR_NOCONNECTION);
  EXPECT_EQ(Players(host->dp).size(), 10u);

  // A joined machine that asks for one named player too many is told no (id 0 on the wire).
  dp::DPNAME name{16, 0, "Extra", nullptr};
  DPID extra = 0;
  EXPECT_EQ(clients[0]->dp->CreatePlayer(&extra, &name, nullptr, nullptr, 0, 0), dp::DPERR_CANTCREATEPLAYER);
  EXPECT_EQ(extra, 0u);
  DPID hostExtra = 0;
  // The host is bound by the same limit as its clients, although it is the one that hands out the
  // ids.
  EXPECT_EQ(host->dp->CreatePlayer(&hostExtra, &name, nullptr, nullptr, 0, 0), dp::DPERR_CANTCREATEPLAYER);

  // Once one leaves there is room again.
  clients.pop_back();
  // Dropping the last client destroyed its Machine, whose release took its player out of the
  // session and freed a place.
  auto again = NewMachine();
  EXPECT_EQ(Join(*again, "Host"), dp::DP_OK);
}

TEST_F(HubTest, AClosedSessionRefusesNewMachinesAndKeepsItsOwn) {
  // One evaluation is enough, since the hub has a change in place by the time the call that made
  // it returns.
  CheckJoinDisabled([](const std::function<bool()>& done) { return done(); });
}

TEST_F(HubTest, ReceivePeeksFiltersCutsAndReportsNoMessages) {
  auto host = Host();
  auto a = Client("Host", "Alpha");
  // Alpha's arrival is waiting in the queue; without this the check for an empty queue below would
  // receive it.
  Drain(host->dp, host->own[1]);
  const DPID me = host->own[1];
  std::uint8_t buffer[64];
  DPID from = 0, to = me;
  std::uint32_t length = sizeof buffer;
  EXPECT_EQ(host->dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, buffer, &length), dp::DPERR_NOMESSAGES);

  const char first[] = "0123456789abcdef";
  // Destination 0 addresses all other players. The length is 17, sixteen characters and the
  // terminating zero.
  ASSERT_EQ(a->dp->Send(a->own[0], 0, dp::DPSEND_GUARANTEED, first, sizeof first), dp::DP_OK);
  ASSERT_EQ(a->dp->Send(a->own[0], me, 0, "x", 1), dp::DP_OK);

  // Peek leaves it, and gives the sender and the length.
  from = 0;
  // The address variables are outputs as well, so they are set again before a call that depends on
  // them.
  to = me;
  length = sizeof buffer;
  ASSERT_EQ(host->dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER | dp::DPRECEIVE_PEEK, buffer, &length), dp::DP_OK);
  EXPECT_EQ(from, a->own[0]);
  EXPECT_EQ(length, sizeof first);
  // From another player: nothing, and the message stays.
  from = host->own[0];
  length = sizeof buffer;
  EXPECT_EQ(host->dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER | dp::DPRECEIVE_FROMPLAYER, buffer, &length),
            dp::DPERR_NOMESSAGES);
  // A short buffer takes the first bytes, the length says how many; the rest is gone.
  from = 0;
  length = 4;
  std::memset(buffer, 0, sizeof buffer);
  ASSERT_EQ(host->dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, buffer, &length), dp::DP_OK);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(buffer, "0123", 4), 0);
  // The buffer was zeroed first, so a zero here shows that nothing was written past the four bytes
  // offered.
  EXPECT_EQ(buffer[4], 0);
  // The next message is the single 'x', not the remaining 13 of the 17 bytes: a message that was
  // cut counts as received.
  length = sizeof buffer;
  ASSERT_EQ(host->dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, buffer, &length), dp::DP_OK);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(buffer[0], 'x');
  // The nameless reply player got the message to all as well, and only that.
  const std::vector<Message> reply = Drain(host->dp, host->own[0]);
  // The 'x' was addressed to the other player of the same machine, so queues belong to players and
  // not to machines. The notice of Alpha's arrival was taken by the earlier drain for own[1] and
  // is not delivered a second time here.
  ASSERT_EQ(reply.size(), 1u);  // (a system message is taken once, and was)
  EXPECT_EQ(reply[0].bytes.size(), sizeof first);

  // Receiving for a player of another machine is refused.
  to = a->own[0];
  length = sizeof buffer;
  EXPECT_EQ(host->dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, buffer, &length), dp::DPERR_INVALIDPLAYER);
}

TEST_F(HubTest, SendRefusesWhatCannotBeDelivered) {
  auto host = Host();
  auto a = Client();
  // One byte more than the limit, so the same buffer serves both the largest message allowed and
  // the first one refused.
  std::vector<std::uint8_t> big(dp::DP_MAXMESSAGE + 1, 7);
  struct Case {
    const char* what;
    DPID from, to;
    const void* data;
    std::uint32_t length;
    dp::HRESULT want;
  } cases[] = {
      {"to all", a->own[0], 0, "hi", 2, dp::DP_OK},
      {"to one", a->own[0], host->own[1], "hi", 2, dp::DP_OK},
      {"largest", a->own[0], 0, big.data(), dp::DP_MAXMESSAGE, dp::DP_OK},
      {"too big", a->own[0], 0, big.data(), dp::DP_MAXMESSAGE + 1, dp::DPERR_SENDTOOBIG},
      {"from another machine's player", host->own[1], 0, "hi", 2, dp::DPERR_INVALIDPLAYER},
      {"to nobody", a->own[0], 0x7777, "hi", 2, dp::DPERR_INVALIDPLAYER},
      {"to itself", a->own[0], a->own[0], "hi", 2, dp::DPERR_INVALIDPLAYER},
      {"null data", a->own[0], 0, nullptr, 2, dp::DPERR_INVALIDPARAMS},
  };
  // All cases are sent through Alpha's interface, which makes the host's player a foreign sender.
  // The text in `what` names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(a->dp->Send(c.from, c.to, 0, c.data, c.length), c.want) << c.what;
  auto closed = NewMachine();
  EXPECT_EQ(closed->dp->Send(1, 0, 0, "hi", 2), dp::DPERR_INVALIDOBJECT);
}

TEST_F(HubTest, DestroyPlayerWorksOnRemotePlayersAndEveryoneHearsOfIt) {
  auto host = Host();
  auto a = Client("Host", "Alpha");
  auto b = Client("Host", "Bravo");
  // The arrival notices are cleared, so that whatever is heard later comes from the removals.
  for (Machine* m : {host.get(), a.get(), b.get()}) Drain(m->dp, m->own.back());
  // The host removes Alpha's player (the lobby's removal).
  ASSERT_EQ(host->dp->DestroyPlayer(a->own[0]), dp::DP_OK);
  // Four players less one. The removed player's own machine must drop it from its list too.
  for (Machine* m : {host.get(), a.get(), b.get()}) EXPECT_EQ(Players(m->dp).size(), 3u);
  const std::vector<Message> heard = Drain(b->dp, b->own[0]);
  ASSERT_EQ(heard.size(), 1u);
  ASSERT_EQ(heard[0].bytes.size(), dp::DPSYS_DESTROYPLAYER_SIZE);
  EXPECT_EQ(U32(heard[0].bytes, 0), dp::DPSYS_DESTROYPLAYER);
  EXPECT_EQ(U32(heard[0].bytes, 4), a->own[0]);
  // Alpha's machine is still in the session but has no player left, hence an invalid player and
  // not an invalid object.
  EXPECT_EQ(a->dp->Send(a->own[0], 0, 0, "hi", 2), dp::DPERR_INVALIDPLAYER);
  // A client removes its own players only: the host's stays everywhere.
  EXPECT_EQ(b->dp->DestroyPlayer(host->own[0]), dp::DPERR_INVALIDPLAYER);
  // The refused removal must not have taken effect on the asking machine alone, so the two lists
  // are compared as well as the count.
  EXPECT_EQ(Players(host->dp), Players(b->dp));
  EXPECT_EQ(Players(host->dp).size(), 3u);
  ASSERT_EQ(b->dp->DestroyPlayer(b->own[0]), dp::DP_OK);
  EXPECT_EQ(Players(host->dp), Players(b->dp));
  EXPECT_EQ(Players(host->dp).size(), 2u);
  EXPECT_EQ(b->dp->DestroyPlayer(0x7777), dp::DPERR_INVALIDPLAYER);
}

TEST_F(HubTest, AClosingClientIsDestroyedAndAClosingHostEndsTheSession) {
  auto host = Host();
  auto a = Client("Host", "Alpha");
  auto b = Client("Host", "Bravo");
  for (Machine* m : {host.get(), a.get(), b.get()}) Drain(m->dp, m->own.back());
  const DPID alpha = a->own[0];
  ASSERT_EQ(a->dp->Close(), dp::DP_OK);
  std::vector<Message> heard = Drain(b->dp, b->own[0]);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(U32(heard[0].bytes, 4), alpha);
  // Four less Alpha's player; the host's two and Bravo stay.
  EXPECT_EQ(Players(host->dp).size(), 3u);

  ASSERT_EQ(host->dp->Close(), dp::DP_OK);
  heard = Drain(b->dp, b->own[0]);
  ASSERT_EQ(heard.size(), 3u);  // the host's two players, then the session
  EXPECT_EQ(U32(heard[0].bytes, 0), dp::DPSYS_DESTROYPLAYER);
  EXPECT_EQ(U32(heard[1].bytes, 0), dp::DPSYS_DESTROYPLAYER);
  ASSERT_EQ(heard[2].bytes.size(), dp::DPSYS_SESSIONLOST_SIZE);
  EXPECT_EQ(U32(heard[2].bytes, 0), dp::DPSYS_SESSIONLOST);
  // Once the session is lost the interface behaves as one that has none open, so the object is
  // refused before the player is looked at.
  EXPECT_EQ(b->dp->Send(b->own[0], 0, 0, "hi", 2), dp::DPERR_INVALIDOBJECT);
  // The host's players are gone from the list, but the machine's own player remains in it.
  EXPECT_EQ(Players(b->dp), (std::vector<DPID>{b->own[0]}));
}

// Traffic of three senders, one fast and two slow, with jitter on every line:
// each sender's messages arrive in order, and every machine sees the messages
// it shares with another in the same order.
void CheckOneOrder(const std::map<std::string, std::vector<std::pair<DPID, int>>>& seen) {
  for (const auto& [who, list] : seen) {
    // The last number seen is kept per sender, starting from -1 so that message 0 passes. The
    // comparison is strict, so a repeated message fails as well as one that came too early.
    std::map<DPID, int> last;
    for (const auto& [from, n] : list) {
      EXPECT_GT(n, last.count(from) != 0 ? last[from] : -1) << who << " got " << from << " out of order";
      last[from] = n;
    }
  }
  // A sender does not receive its own messages, so two machines' lists differ and are first cut
  // down to what both hold. If host saw f0 s1 f3 and slow saw f0 h2 f3, both shrink to f0 f3 and
  // agree. Pairs of sender and number must be unique for this to work.
  for (const auto& [p, lp] : seen)
    for (const auto& [q, lq] : seen) {
      std::vector<std::pair<DPID, int>> a, b;
      for (const auto& m : lp)
        if (std::find(lq.begin(), lq.end(), m) != lq.end()) a.push_back(m);
      for (const auto& m : lq)
        if (std::find(lp.begin(), lp.end(), m) != lp.end()) b.push_back(m);
      EXPECT_EQ(a, b) << p << " and " << q << " disagree on the order";
    }
}

TEST_F(HubTest, OneOrderForAllTrafficWithAFastAndASlowSender) {
  net::FaultPlan faults;
  faults.jitterMs = 40;
  faults.seed = 7;
  // The plan is in place before the first machine is made, so the joins and all the traffic run on
  // jittery lines.
  dp::internal::OverrideSessionFaultsForTests(&faults);
  auto host = Host();
  auto fast = Client("Host", "Fast");
  auto slow = Client("Host", "Slow");
  std::map<std::string, std::vector<std::pair<DPID, int>>> seen;
  struct Who {
    const char* name;
    Machine* m;
  } all[] = {{"host", host.get()}, {"fast", fast.get()}, {"slow", slow.get()}};
  // One counter serves all senders. Numbers therefore never repeat and rise for any one sender,
  // which is what CheckOneOrder needs.
  int sent = 0;
  for (int step = 0; step < 200; ++step) {
    std::uint8_t msg[8];
    auto send = [&](Machine& m) {
      const int n = sent++;
      std::memcpy(msg, &n, 4);
      std::memcpy(msg + 4, "seq!", 4);
      // Guaranteed and plain alike: with no loss every one arrives.
      EXPECT_EQ(m.dp->Send(m.own.back(), 0, n % 3 == 0 ? 0 : dp::DPSEND_GUARANTEED, msg, 8), dp::DP_OK);
    };
    send(*fast);
    // Over 200 steps the slow sender gets 20 turns (0, 10, ... 190) and the host 8 (0, 25, ...
    // 175).
    if (step % 10 == 0) send(*slow);
    if (step % 25 == 0) send(*host);
    // The wait is on the manual clock, so the jitter plays out the same way on a busy computer.
    os::Sleep(1);
    // Draining during the run records the order of arrival step by step. Sender 0 marks system
    // messages, which are left out.
    for (const Who& w : all)
      for (const Message& m : Drain(w.m->dp, w.m->own.back()))
        if (m.from != 0 && m.bytes.size() == 8) seen[w.name].push_back({m.from, static_cast<int>(U32(m.bytes, 0))});
  }
  // The longest path is 2 * 40 = 80 ms, so three rounds of 100 ms leave nothing under way when the
  // counts are checked.
  for (int round = 0; round < 3; ++round) {  // two hops, each held up to 40 ms
    os::Sleep(100);
    for (const Who& w : all)
      for (const Message& m : Drain(w.m->dp, w.m->own.back()))
        if (m.from != 0 && m.bytes.size() == 8) seen[w.name].push_back({m.from, static_cast<int>(U32(m.bytes, 0))});
  }
  // Each machine hears the other two and not itself: the host gets 200 from fast and 20 from slow,
  // while fast gets just 20 + 8.
  EXPECT_EQ(seen["host"].size(), 200u + 20u);
  EXPECT_EQ(seen["slow"].size(), 200u + 8u);
  EXPECT_EQ(seen["fast"].size(), 20u + 8u);
  CheckOneOrder(seen);
}

// The ENet loopback provider between interfaces of this process (the os
// backend is not started, so Loopback is ENet on 127.0.0.1).
class EnetLoopbackTest : public ::testing::Test, public SessionFixture {
 protected:
  // Stopping first matters because a running headless backend would put the hub behind the same
  // loopback provider.
  void SetUp() override {
    os::Stop();
    enumWait_ = 300;
  }
  void TearDown() override { dp::internal::OverrideSessionFaultsForTests(nullptr); }

  // Waits (real time, bounded) until `done`.
  template <typename Done>
  static bool Within(int ms, Done done) {
    // The condition is tried before the clock is looked at, so it runs at least once. The limit is
    // checked between tries, so a condition that itself takes time, such as a session search, can
    // overrun it. A condition must not rely on being called a fixed number of times.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

TEST_F(EnetLoopbackTest, HostAndClientsAgreeOnIdsAndOrderAndHearTheHostLeave) {
  auto host = Host(9, "EnetHost");
  auto a = Client("EnetHost", "Alpha");
  auto b = Client("EnetHost", "Bravo");
  ASSERT_EQ(a->own.size(), 1u);
  ASSERT_EQ(b->own.size(), 1u);
  const std::vector<DPID> list = Players(host->dp);
  ASSERT_EQ(list.size(), 4u);
  // The host's list is complete at once, but the clients learn of the latest player over the line,
  // so their lists are given time to match it.
  EXPECT_TRUE(Within(3000, [&] { return Players(a->dp) == list && Players(b->dp) == list; }));

  std::map<std::string, std::vector<std::pair<DPID, int>>> seen;
  // Results gather in `seen` across calls, because a drained message is gone from its queue by the
  // next try.
  auto collect = [&](const char* name, Machine& m) {
    for (const Message& msg : Drain(m.dp, m.own.back()))
      if (msg.from != 0 && msg.bytes.size() == 8) seen[name].push_back({msg.from, static_cast<int>(U32(msg.bytes, 0))});
  };
  int n = 0;
  for (int i = 0; i < 60; ++i) {
    std::uint8_t msg[8] = {};
    // Alpha sends three times per round, so its traffic is faster than that of the others. In 60
    // rounds Alpha sends 180, Bravo 60 and the host 60.
    for (Machine* m : {a.get(), a.get(), a.get(), b.get(), host.get()}) {
      const int k = n++;
      std::memcpy(msg, &k, 4);
      ASSERT_EQ(m->dp->Send(m->own.back(), 0, dp::DPSEND_GUARANTEED, msg, 8), dp::DP_OK);
    }
  }
  EXPECT_TRUE(Within(5000, [&] {
    collect("host", *host);
    collect("a", *a);
    collect("b", *b);
    // The totals leave out a machine's own messages: 180 + 60 = 240 for the host and for Bravo, 60
    // + 60 = 120 for Alpha.
    return seen["host"].size() == 240 && seen["a"].size() == 120 && seen["b"].size() == 240;
  }));
  CheckOneOrder(seen);

  // The host's close reaches the clients as a lost session.
  host.reset();
  // Notices of destroyed players may come before this one, so the size is used to pick out the
  // lost session.
  EXPECT_TRUE(Within(3000, [&] {
    for (const Message& m : Drain(b->dp, b->own[0]))
      if (m.from == 0 && m.bytes.size() == dp::DPSYS_SESSIONLOST_SIZE) return true;
    return false;
  }));
}

TEST_F(EnetLoopbackTest, UdpFindsSessionsAtTheNamedHosts) {
  provider_ = &dp::DPSPGUID_UDP;
  // The blanks around the address are part of the test: they must not spoil it.
  setenv("SKYDUEL_SESSION_HOSTS", " 127.0.0.1 ", 1);
  auto host = Host(9, "UdpHost");
  auto a = Client("UdpHost", "Alpha");
  // Cleared before the first ASSERT, which could leave the test early and pass the variable on to
  // later ones.
  unsetenv("SKYDUEL_SESSION_HOSTS");
  ASSERT_EQ(a->own.size(), 1u);
  ASSERT_EQ(a->dp->Send(a->own[0], host->own[1], dp::DPSEND_GUARANTEED, "hello", 5), dp::DP_OK);
  std::vector<Message> got;
  EXPECT_TRUE(Within(3000, [&] {
    // Matches are added up over the tries and the wait ends with the first, after which exactly
    // one is expected.
    for (const Message& m : Drain(host->dp, host->own[1]))
      if (m.from == a->own[0]) got.push_back(m);
    return !got.empty();
  }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::string(got[0].bytes.begin(), got[0].bytes.end()), "hello");
  dp::DPCAPS caps{};
  EXPECT_EQ(a->dp->GetCaps(&caps, 0), dp::DP_OK);
  EXPECT_LT(caps.dwLatency, 1000u);
}

TEST_F(EnetLoopbackTest, AClosedSessionRefusesNewMachinesAndKeepsItsOwn) {
  // Every change has to cross a socket, so each condition is retried for up to three seconds.
  CheckJoinDisabled([](const std::function<bool()>& done) { return Within(3000, done); });
}

TEST_F(EnetLoopbackTest, SendNeverBlocks) {
  auto host = Host(9, "FloodHost");
  auto a = Client("FloodHost", "Alpha");
  ASSERT_EQ(a->own.size(), 1u);
  // A flood answers ok or busy at once, whatever the line takes.
  std::vector<std::uint8_t> big(dp::DP_MAXMESSAGE, 1);
  // The clock covers the whole flood of 6000 of the largest messages; a single call that waited
  // for the line would show in the total.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 6000; ++i) {
    const dp::HRESULT r = a->dp->Send(a->own[0], 0, dp::DPSEND_GUARANTEED, big.data(), dp::DP_MAXMESSAGE);
    // ASSERT ends the flood at the first other answer, instead of reporting it thousands of times.
    ASSERT_TRUE(r == dp::DP_OK || r == dp::DPERR_BUSY) << r;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(EnetLoopbackTest, PlainMessagesMayBeLostButNeverReordered) {
  net::FaultPlan faults;
  faults.lossPercent = 20;
  faults.jitterMs = 30;
  dp::internal::OverrideSessionFaultsForTests(&faults);
  enumWait_ = 3000;  // the queries may be lost (and a loaded machine is slow to answer)
  auto host = Host(9, "LossyHost");
  auto a = Client("LossyHost", "Alpha");
  ASSERT_EQ(a->own.size(), 1u);
  for (int k = 0; k < 100; ++k) {
    std::uint8_t msg[8] = {};
    std::memcpy(msg, &k, 4);
    // The numbers ending in 9 are guaranteed, ten in all. The last one sent, 99, is among them, so
    // its arrival can mark the end of the traffic.
    ASSERT_EQ(a->dp->Send(a->own[0], 0, k % 10 == 9 ? dp::DPSEND_GUARANTEED : 0, msg, 8), dp::DP_OK);
    // A short pause after every tenth message spreads the traffic over time rather than sending it
    // in one burst.
    if (k % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<int> got;
  // The result is ignored on purpose, as the checks below say more exactly what is missing. Since
  // order is kept, nothing sent earlier can still follow once 99 has come.
  Within(10000, [&] {
    for (const Message& m : Drain(host->dp, host->own[1]))
      if (m.from == a->own[0]) got.push_back(static_cast<int>(U32(m.bytes, 0)));
    return !got.empty() && got.back() == 99;
  });
  ASSERT_FALSE(got.empty());
  // is_sorted accepts equal neighbours, so repeats need the check after it; in a sorted list they
  // stand side by side.
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());  // no duplicates
  for (int k = 9; k < 100; k += 10) EXPECT_NE(std::find(got.begin(), got.end(), k), got.end()) << "guaranteed " << k;
}

TEST(NetFaults, ParsesItsWordsAndRefusesTheRest) {
  // The numbers are the values expected after parsing, and `cuts` is how many cut ranges the plan
  // holds. For refused texts they are not looked at.
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t loss, delay, jitter;
    std::size_t cuts;
  } cases[] = {
      {"", true, 0, 0, 0, 0},
      {"loss=10 jitter=80", true, 10, 0, 80, 0},
      {"loss=100,delay=5,,seed=9", true, 100, 5, 0, 0},
      {"cut=100-200 cut=300-300", true, 0, 0, 0, 2},
      {"loss=101", false, 0, 0, 0, 0},
      {"loss=-1", false, 0, 0, 0, 0},
      {"loss=", false, 0, 0, 0, 0},
      {"loss", false, 0, 0, 0, 0},
      {"delay=5ms", false, 0, 0, 0, 0},
      {"jitter=99999999999999999999999", false, 0, 0, 0, 0},
      {"cut=200-100", false, 0, 0, 0, 0},
      {"cut=100", false, 0, 0, 0, 0},
      {"speed=3", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    net::FaultPlan plan;
    // The value also tests the accepted texts: an empty text must give a loss of 0, so parsing
    // starts from a fresh plan and does not add to the one passed in.
    plan.lossPercent = 55;  // a refused text leaves it as it was
    std::string why;
    EXPECT_EQ(net::ParseNetFaults(c.text, plan, &why), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(plan.lossPercent, c.loss) << c.text;
      EXPECT_EQ(plan.delayMs, c.delay) << c.text;
      EXPECT_EQ(plan.jitterMs, c.jitter) << c.text;
      EXPECT_EQ(plan.cuts.size(), c.cuts) << c.text;
    } else {
      EXPECT_EQ(plan.lossPercent, 55u) << c.text;
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

TEST(NetFaults, TheLineLosesHoldsAndCutsAsPlanned) {
  net::FaultPlan plan;
  ASSERT_TRUE(net::ParseNetFaults("loss=25 delay=10 jitter=5 seed=3 cut=1000-2000", plan, nullptr));
  // Two lines from one plan are fed the same times, so any difference between them would mean that
  // the outcome depends on something besides the plan.
  net::FaultLine line(plan), twin(plan);
  int lost = 0;
  for (std::uint64_t t = 0; t < 1000; ++t) {
    std::uint64_t at = 0, twinAt = 0;
    const bool ok = line.Admit(t, at);
    EXPECT_EQ(twin.Admit(t, twinAt), ok);  // one seed, one sequence
    if (!ok) {
      ++lost;
      continue;
    }
    // A packet let through at t = 100 comes out between 110 and 115: the fixed delay of 10 plus a
    // jitter of 0 to 5.
    EXPECT_GE(at, t + 10);
    EXPECT_LE(at, t + 15);
    EXPECT_EQ(at, twinAt);
  }
  // A loss of 25 percent over 1000 packets gives about 250; the bounds leave room for chance but
  // catch a rate that is clearly wrong.
  EXPECT_GT(lost, 180);
  EXPECT_LT(lost, 320);
  std::uint64_t at = 0;
  // The steps of 37 run from 1000, the first moment of the cut, to 1999, the last one before its
  // end.
  for (std::uint64_t t = 1000; t < 2000; t += 37) EXPECT_FALSE(line.Admit(t, at)) << t;
  // A plan with nothing set lets the packet through at the very time it was offered.
  net::FaultLine clean{net::FaultPlan{}};
  EXPECT_TRUE(clean.Admit(42, at));
  EXPECT_EQ(at, 42u);
}

TEST(SessionWire, RefusesMalformedPackets) {
  using dp::wire::Bytes;
  // The cases below patch bytes by position. In a player add, byte 0 is the kind, bytes 1 to 4 the
  // id with the lowest first, byte 5 the length of the name, and the name starts at byte 6. A
  // change to the encoding has to be followed in these positions.
  const Bytes add = dp::wire::EncodePlayerAdd(5, "Name");
  const Bytes data = dp::wire::EncodeData(true, 5, 0, "abc", 3);
  const Bytes welcome = dp::wire::EncodeWelcome(0, 9, 0, {{5, "A"}, {6, "B"}});
  // The helpers take the packet by value, so each case damages a copy and the good packet stays
  // intact for the others.
  auto with = [](Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  auto cut = [](Bytes b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  auto plus = [](Bytes b, std::uint8_t v) {
    b.push_back(v);
    return b;
  };
  std::vector<std::uint8_t> tooLong = data;
  // The three payload bytes are taken off and one more than the limit is put on, so the header
  // stays valid and the size alone is at fault.
  tooLong.resize(data.size() - 3 + dp::DP_MAXMESSAGE + 1);
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
  } cases[] = {
      {"player add", add, true},
      {"data", data, true},
      {"welcome", welcome, true},
      {"empty", {}, false},
      {"unknown kind", with(add, 0, 99), false},
      {"short", cut(add, 1), false},
      {"trailing byte", plus(add, 0), false},
      {"zero id", with(add, 1, 0), false},
      {"name longer than its bytes", with(add, 5, 10), false},
      {"name over 20", with(plus(add, 'x'), 5, 21), false},
      {"zero inside a name", with(add, 7, 0), false},
      {"data from 0", with(data, 2, 0), false},
      {"data flags unknown", with(data, 1, 2), false},
      {"data payload over the limit", tooLong, false},
      {"welcome count over its players", with(welcome, 10, 3), false},
      {"welcome same id twice", with(welcome, 17, 5), false},
      {"welcome bad result", with(welcome, 1, 7), false},
  };
  // The undamaged packets come first in the table, which shows that the refusals after them are
  // due to the damage.
  for (const Case& c : cases) {
    dp::wire::Packet p;
    EXPECT_EQ(dp::wire::DecodePacket(c.bytes.data(), c.bytes.size(), p), c.ok) << c.what;
  }
  dp::wire::SessionInfo info;
  info.name = "Session";
  info.maxPlayers = 9;
  const Bytes answer = dp::wire::EncodeAnswer(info);
  dp::wire::SessionInfo back;
  EXPECT_TRUE(dp::wire::DecodeAnswer(answer.data(), answer.size(), back));
  EXPECT_EQ(back.name, "Session");
  // The buffer is whole and just the stated size is one short, so the decoder has to go by the
  // size it is given.
  EXPECT_FALSE(dp::wire::DecodeAnswer(answer.data(), answer.size() - 1, back));
  // The patched copy is a temporary that lives until the end of the full expression, so its data
  // pointer is still valid during the call.
  EXPECT_FALSE(dp::wire::DecodeAnswer(with(answer, 37, 200).data(), answer.size(), back));  // 200 players
}

TEST(SessionHosts, ParsesHostsAndPortsAndSkipsTheMalformed) {
  // Of the eight items three survive. The empty one, the port 0, the port above 65535, the missing
  // host and the port that is no number are dropped, without stopping the items after them.
  const auto list = dp::internal::ParseSessionHosts(" alpha ,beta:4000,,gamma:0,delta:70000,:5,eps:x,10.0.0.1:28701");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].host, "alpha");
  // Port 0 stands for no port given, and it cannot be confused with a written one because gamma:0
  // is dropped.
  EXPECT_EQ(list[0].port, 0);
  EXPECT_EQ(list[1].host, "beta");
  EXPECT_EQ(list[1].port, 4000);
  EXPECT_EQ(list[2].host, "10.0.0.1");
  EXPECT_EQ(list[2].port, 28701);
}

}  // namespace
