// A small lobby game for the process tests: skyduel-lobby launches copies of
// it as it launches the game (--lobby ADDRESS ... -W OWN HOST COUNT). Each
// copy takes its id, asks the server for its id list until the whole room is
// in, greets everybody and waits for everybody's greeting (its own comes back
// too); the host checks the server's list against the greetings. Then frames
// and the hub's control messages go to the server, a last round makes sure
// nobody leaves early, and the result goes in.
// Exit 0 when all went as it should; 3 with a reason on standard error.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/lobby.h"
#include "platform/os.h"

namespace {

constexpr std::uint64_t kWaitMs = 20000;

std::string own, host;
int count = 0;
std::uint16_t ownId = 0;
std::map<std::uint16_t, std::string> seen;  // greetings by sender
std::vector<std::uint32_t> roomIds;         // the server's last id list
int byes = 0;
int readies = 0;
bool go = false;
bool exchanging = false;                        // merged frames may come from the server
std::vector<std::vector<std::uint8_t>> frames;  // merged frames received

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "lobbypeer %s: %s\n", own.c_str(), why.c_str());
  lobby::wpStop();
  std::exit(3);
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

void Send(const void* data, std::size_t size, std::int32_t target) {
  const std::uint64_t until = os::GetTickCount64() + kWaitMs;
  while (lobby::wpSendData(data, static_cast<std::uint32_t>(size), target) != 0) {
    if (os::GetTickCount64() > until) Fail("cannot send");
    Pause();
  }
}

void SendText(const std::string& text) { Send(text.data(), text.size(), lobby::WP_TO_ALL); }

// One message taken into the game's state; every data message freed.
void Absorb(int code, const lobby::WPRECV& r) {
  if (code == lobby::WP_OWNID) {
    ownId = static_cast<std::uint16_t>(r.value);
  } else if (code == lobby::WP_LEFT) {
    if (byes < count) Fail("player " + std::to_string(r.value) + " left before the end");
  } else if (code == lobby::WP_DATA) {
    const std::string text(static_cast<const char*>(r.data), r.length);
    const auto from = static_cast<std::uint16_t>(r.from >> 16);
    lobby::wpFree(r.data);
    if (from == 0 && text.size() == 1 + 11 * static_cast<std::size_t>(count)) {
      // A merged frame (an id list of the room is never that long); one that
      // a packet sent before the exchange set going is not counted.
      if (exchanging) frames.emplace_back(text.begin(), text.end());
    } else if (from == 0) {
      std::uint32_t ids[8];
      const int n = lobby::ReadServerIds(text.data(), static_cast<std::uint32_t>(text.size()), ids);
      if (n < 1) Fail("a bad id list");
      roomIds.assign(ids, ids + n);
    } else if (text.rfind("HI ", 0) == 0) {
      if (seen.count(from) != 0) Fail("a second greeting from " + std::to_string(from));
      seen[from] = text.substr(3);
    } else if (text == "BYE") {
      ++byes;
    } else if (text == "READY") {
      ++readies;
    } else if (text == "GO") {
      go = true;
    }
  }
}

void WaitUntil(const char* what, const std::function<bool()>& done) {
  const std::uint64_t until = os::GetTickCount64() + kWaitMs;
  while (!done()) {
    lobby::WPRECV r;
    const int code = lobby::wpRecv(&r);
    if (code == lobby::WP_DATA || code == lobby::WP_LEFT || code == lobby::WP_OWNID) {
      Absorb(code, r);
    } else if (code != lobby::WP_NOTHING && code != lobby::WP_CONNECTING) {
      Fail("lobby code " + std::to_string(code) + " while waiting for " + what + ": " + lobby::LastError());
    } else {
      if (os::GetTickCount64() > until) Fail(std::string("time-out waiting for ") + what);
      Pause();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  os::Options options;
  const std::string rest = os::TakeOptions(argc, argv, options);
  options.headless = true;
  std::string why;
  if (!options.error.empty() || !os::Start(options, &why)) {
    std::fprintf(stderr, "lobbypeer: %s%s\n", options.error.c_str(), why.c_str());
    return 3;
  }
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (std::strcmp(argv[i], "-W") == 0 && i + 3 < argc) {
      own = argv[i + 1];
      host = argv[i + 2];
      count = std::atoi(argv[i + 3]);
    }
  }
  if (own.empty() || count < 1 || count > 8) {
    std::fprintf(stderr, "lobbypeer: no -W OWN HOST COUNT in \"%s\"\n", rest.c_str());
    return 3;
  }
  if (lobby::wpStart() != 0) Fail("wpStart failed");
  lobby::wpSetDataMode(1);
  lobby::wpSetRemoteDataMode(0);
  lobby::wpSetRemoteCredit(1);
  WaitUntil("the own id", [] { return ownId != 0; });

  // Data reaches those in the room: wait until everybody is.
  const std::uint8_t ask[3] = {5, 0x88, 0};
  while (static_cast<int>(roomIds.size()) < count) {
    roomIds.clear();
    Send(ask, sizeof ask, lobby::WP_TO_SERVER);
    WaitUntil("the id list", [] { return !roomIds.empty(); });
    if (static_cast<int>(roomIds.size()) < count) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  SendText("HI " + own);
  WaitUntil("the greetings", [] { return static_cast<int>(seen.size()) == count; });
  if (seen.count(ownId) == 0 || seen[ownId] != own) Fail("the own greeting did not come back");
  if (own == host) {
    for (std::uint32_t id : roomIds) {
      if (seen.count(static_cast<std::uint16_t>(id)) == 0) Fail("an id nobody greeted with");
    }
  }

  // The frame channel and the hub's stop and reset.
  for (int f = 0; f < 10; ++f) {
    const std::uint8_t frame[12] = {static_cast<std::uint8_t>(f), 0, static_cast<std::uint8_t>(ownId & 0xFF)};
    lobby::wpSendData(frame, sizeof frame, lobby::WP_TO_FRAMES);
  }
  const std::uint8_t stop[3] = {5, 0, 0}, reset[3] = {5, 2, 0};
  Send(stop, sizeof stop, lobby::WP_TO_SERVER);
  Send(reset, sizeof reset, lobby::WP_TO_SERVER);

  // The lock step through the hub. Everybody is past its own stop and reset
  // before the host resets the hub for the game; its GO comes after the reset
  // on the same ordered channel.
  exchanging = true;
  SendText("READY");
  WaitUntil("the others' readiness", [] { return readies == count; });
  if (own == host) {
    Send(reset, sizeof reset, lobby::WP_TO_SERVER);
    SendText("GO");
  }
  WaitUntil("the start of the exchange", [] { return go; });
  int slot = -1;
  for (int k = 0; k < static_cast<int>(roomIds.size()); ++k) {
    if (roomIds[static_cast<std::size_t>(k)] == ownId) slot = k;
  }
  if (slot < 0) Fail("not in the id list");
  const auto mark = static_cast<std::uint8_t>(ownId & 0x7F);
  auto packet = [&](std::uint8_t sequence) {
    const std::uint8_t p[12] = {sequence, mark, mark, mark, mark, mark, mark, mark, 255, 0, 0, 0};
    lobby::wpSendData(p, sizeof p, lobby::WP_TO_FRAMES);
  };
  std::map<std::uint8_t, int> marksSeen;  // slot marks found in the frames, by mark
  int ownSeen = 0;
  std::size_t used = 0;
  std::uint64_t lastSend = 0;
  const std::uint64_t until = os::GetTickCount64() + 8000;
  while (os::GetTickCount64() < until && (ownSeen < 5 || static_cast<int>(marksSeen.size()) < count)) {
    lobby::WPRECV r;
    const int code = lobby::wpRecv(&r);
    if (code == lobby::WP_DATA || code == lobby::WP_LEFT) {
      Absorb(code, r);
    } else if (code != lobby::WP_NOTHING) {
      Fail("lobby code " + std::to_string(code) + " in the exchange");
    }
    for (; used < frames.size(); ++used) {
      const std::vector<std::uint8_t>& f = frames[used];
      for (int k = 0; k < count; ++k) {
        const std::uint8_t* s = f.data() + 1 + 11 * k;
        if (s[7] == 255) ++marksSeen[s[0]];
        if (s[7] == 255 && k == slot && s[0] != mark) Fail("another's packet in the own slot");
        if (s[7] == 255 && k == slot) ++ownSeen;
        if (s[7] != 255 && s[7] != 205) Fail("slot event " + std::to_string(s[7]));
      }
      // As the game does, a little ahead of the frames: the packet for the
      // frame after next waits in the hub's buffer if it comes early.
      packet(static_cast<std::uint8_t>(f[0] + 2));
      lastSend = os::GetTickCount64();
    }
    // The first packet starts the pace; one lost on the way is sent again.
    if (os::GetTickCount64() - lastSend > 300) {
      packet(frames.empty() ? 0 : static_cast<std::uint8_t>(frames.back()[0] + 2));
      lastSend = os::GetTickCount64();
    }
    if (code == lobby::WP_NOTHING) Pause();
  }
  if (ownSeen < 5)
    Fail("own packets in " + std::to_string(ownSeen) + " of " + std::to_string(frames.size()) + " frames");
  if (static_cast<int>(marksSeen.size()) < count) Fail("packets of " + std::to_string(marksSeen.size()) + " players");

  // Nobody leaves before everybody is done.
  SendText("BYE");
  WaitUntil("the goodbyes", [] { return byes == count; });

  std::string result;
  for (auto& [id, name] : seen) result += name + " " + std::to_string(id) + " 0 0\n";
  if (lobby::wpSetResult(result.c_str()) != 0) Fail("wpSetResult failed");
  lobby::wpStop();
  std::printf("lobbypeer %s: done\n", own.c_str());
  std::fflush(stdout);
  os::Stop();
  return 0;
}
