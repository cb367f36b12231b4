// A machine of a session for the process tests: hosts or joins a Loopback
// session, waits for the others, sends its messages to all and takes
// everyone's, and tells the test on standard output:
//   JOINED <own id>
//   PLAYERS <id> <id> ...          once the session has all its players
//   ORDER <from>:<n> ...           every data message taken, in order
//   GONE <id>                      a player was destroyed (from then on)
//   HELD <from>:<n> ... plain=K    with HOLD_FILE: what waited for it
// It ends when standard input closes, or after a minute at most.
//
//   sessionpeer host|join APP SESSION NAME PLAYERS COUNT INTERVAL_MS [HOLD_FILE]
// APP is the application GUID's first word in hex (the rest is fixed),
// PLAYERS the session's player count to wait for (the host's nameless reply
// player included), COUNT the messages to send, INTERVAL_MS the pause
// between two. With HOLD_FILE it takes nothing once all are there until that
// file exists, then takes what waited (until nothing more comes for a
// second) and tells it, before it goes on as without.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMagic = 0x534D4B53;  // "SKMS"

std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool StdinClosed() {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char c;
  return read(0, &c, 1) <= 0;
}

int Fail(const char* what, int code) {
  std::printf("FAIL %s %d\n", what, code);
  std::fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8 && argc != 9) {
    std::fprintf(stderr, "usage: sessionpeer host|join APP SESSION NAME PLAYERS COUNT INTERVAL_MS [HOLD_FILE]\n");
    return 2;
  }
  const bool host = std::strcmp(argv[1], "host") == 0;
  dp::GUID app{static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16)), 0x5445, 0x5354, {'p', 'e', 'e', 'r'}};
  const char* session = argv[3];
  const char* name = argv[4];
  const unsigned players = static_cast<unsigned>(std::atoi(argv[5]));
  const unsigned count = static_cast<unsigned>(std::atoi(argv[6]));
  const int interval = std::atoi(argv[7]);
  const char* hold = argc == 9 ? argv[8] : nullptr;
  const auto end = Clock::now() + std::chrono::seconds(60);

  dp::DirectPlay* play = nullptr;
  if (dp::DirectPlayCreate(&dp::DPSPGUID_LOOPBACK, &play, nullptr) != dp::DP_OK) return Fail("create", 0);
  dp::DPSESSIONDESC2 desc{};
  desc.dwSize = 80;
  desc.guidApplication = app;
  dp::HRESULT r = 0;
  if (host) {
    desc.dwMaxPlayers = 9;
    desc.dwFlags = dp::DPSESSION_KEEPALIVE;
    std::strncpy(desc.sessionName, session, dp::DP_MAXNAME);
    if ((r = play->Open(&desc, dp::DPOPEN_CREATE)) != dp::DP_OK) return Fail("open", r);
    dp::DPID reply = 0;
    if ((r = play->CreatePlayer(&reply, nullptr, nullptr, nullptr, 0, 0)) != dp::DP_OK) return Fail("reply", r);
  } else {
    struct Ctx {
      const char* name;
      dp::DPSESSIONDESC2* desc;
      bool found;
    } ctx{session, &desc, false};
    while (!ctx.found && Clock::now() < end - std::chrono::seconds(45)) {
      play->EnumSessions(
          &desc, 1000,
          [](const dp::DPSESSIONDESC2* s, std::uint32_t*, std::uint32_t, void* c) {
            auto* x = static_cast<Ctx*>(c);
            if (s == nullptr) return dp::DPENUMRET_CANCEL;
            if (std::strcmp(s->sessionName, x->name) != 0) return dp::DPENUMRET_OK;
            *x->desc = *s;
            x->found = true;
            return dp::DPENUMRET_CANCEL;
          },
          &ctx, 0);
    }
    if (!ctx.found) return Fail("enumerate", 0);
    if ((r = play->Open(&desc, dp::DPOPEN_JOIN)) != dp::DP_OK) return Fail("join", r);
  }
  dp::DPNAME n{16, 0, name, nullptr};
  dp::DPID own = 0;
  if ((r = play->CreatePlayer(&own, &n, nullptr, nullptr, 0, 0)) != dp::DP_OK) return Fail("player", r);
  std::printf("JOINED %u\n", own);
  std::fflush(stdout);

  auto list = [&] {
    std::vector<dp::DPID> ids;
    play->EnumPlayers(
        nullptr,
        [](dp::DPID id, std::uint32_t, const dp::DPNAME*, std::uint32_t, void* c) {
          static_cast<std::vector<dp::DPID>*>(c)->push_back(id);
          return dp::DPENUMRET_OK;
        },
        &ids, 0);
    return ids;
  };
  std::vector<dp::DPID> ids = list();
  while (ids.size() < players && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ids = list();
  }
  if (ids.size() != players) return Fail("players", static_cast<int>(ids.size()));
  std::string line = "PLAYERS";
  for (dp::DPID id : ids) line += " " + std::to_string(id);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);

  if (hold != nullptr) {
    while (access(hold, F_OK) != 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string held = "HELD";
    unsigned plain = 0;
    for (auto quiet = Clock::now() + std::chrono::seconds(1); Clock::now() < quiet;) {
      std::uint8_t buffer[dp::DP_MAXMESSAGE];
      dp::DPID from = 0, to = own;
      std::uint32_t length = sizeof buffer;
      if (play->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, buffer, &length) != dp::DP_OK) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      quiet = Clock::now() + std::chrono::seconds(1);
      if (from == dp::DPID_SYSMSG) continue;
      if (length == 12 && U32(buffer) == kMagic)
        held += " " + std::to_string(from) + ":" + std::to_string(U32(buffer + 4));
      else
        ++plain;
    }
    std::printf("%s plain=%u\n", held.c_str(), plain);
    std::fflush(stdout);
  }

  // Send and take until every other named player has said it is done.
  const unsigned speakers = players - 1;  // all but the host's reply player
  unsigned sent = 0, done = 0;
  bool announcedDone = false;
  auto nextSend = Clock::now();
  std::string order;
  bool orderShown = false;
  for (;;) {
    if (Clock::now() >= end || StdinClosed()) break;
    if (!orderShown && announcedDone && done + 1 >= speakers) {
      std::printf("ORDER%s\n", order.c_str());
      std::fflush(stdout);
      orderShown = true;
    }
    if (!announcedDone && Clock::now() >= nextSend) {
      std::uint8_t msg[12];
      PutU32(msg, kMagic);
      PutU32(msg + 4, sent);
      PutU32(msg + 8, sent + 1 >= count ? 1 : 0);
      r = play->Send(own, 0, dp::DPSEND_GUARANTEED, msg, sizeof msg);
      if (r == dp::DP_OK) {
        announcedDone = ++sent >= count;
        nextSend = Clock::now() + std::chrono::milliseconds(interval);
      } else if (r != dp::DPERR_BUSY) {
        return Fail("send", r);
      }
    }
    std::uint8_t buffer[dp::DP_MAXMESSAGE];
    dp::DPID from = 0, to = own;
    std::uint32_t length = sizeof buffer;
    r = play->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, buffer, &length);
    if (r == dp::DPERR_NOMESSAGES) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (r != dp::DP_OK) return Fail("receive", r);
    if (from == dp::DPID_SYSMSG) {
      if (length >= 8 && U32(buffer) == dp::DPSYS_DESTROYPLAYER) {
        std::printf("GONE %u\n", U32(buffer + 4));
        std::fflush(stdout);
      }
      continue;
    }
    if (length != 12 || U32(buffer) != kMagic) continue;
    order += " " + std::to_string(from) + ":" + std::to_string(U32(buffer + 4));
    if (U32(buffer + 8) != 0) ++done;
  }
  play->Close();
  play->Release();
  return 0;
}
