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
    if (from == 0) {
      std::uint32_t ids[8];
      const int n = lobby::ReadServerIds(text.data(), static_cast<std::uint32_t>(text.size()), ids);
      if (n < 1) Fail("a bad id list");
      roomIds.assign(ids, ids + n);
    } else if (text.rfind("HI ", 0) == 0) {
      if (seen.count(from) != 0) Fail("a second greeting from " + std::to_string(from));
      seen[from] = text.substr(3);
    } else if (text == "BYE") {
      ++byes;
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
