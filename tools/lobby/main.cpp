// skyduel-lobby: a console lobby server for skyduel. It keeps one room of
// players who come by themselves (they connect with --lobby HOST:PORT) or
// whom it launches, relays their data, merges their frame packets into
// frames, answers their requests, tells them of leavers, prints each
// player's result and ends when the room is empty after a game.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lobby/lobbyserver.h"
#include "platform/os.h"

namespace {

// Written by the handler and polled once per pass of main's loop, 0 meaning that no signal has
// come. A volatile sig_atomic_t is what C++ lets a handler store to, so all printing and stopping
// of children is left to the loop.
volatile sig_atomic_t stopSignal = 0;

void OnSignal(int sig) { stopSignal = sig; }

const char kUsage[] =
    "usage: skyduel-lobby [--port N] [--players N] [--period N] [--launch PROGRAM [--names A,B,...]] [-- ARGS...]\n"
    "  --port N         the UDP port to listen on (0, the default: one the system picks; it is printed)\n"
    "  --players N      the room's size, 1 to 8 (default 2)\n"
    "  --period N       the games' exchange period in steps, 1 to 255 (default 2): the merged\n"
    "                   frames go out every 3 x N + 1 hundredths of a second\n"
    "  --launch PROGRAM start N copies of PROGRAM on this machine, each with\n"
    "                   --lobby 127.0.0.1:PORT ARGS... -W OWN HOST N (player 1 is the host)\n"
    "  --names A,B,...  the launched players' names (default Pilot1, Pilot2, ...)\n"
    "  -- ARGS...       arguments for the launched program\n";

// The digits-only test comes before strtoul, which would take a sign or leading blanks and turn
// "-1" into a huge value. At most six characters means the conversion cannot overflow: "65536"
// passes as text and then fails hi = 65535. A null text, from an option that ends the command
// line, is refused before out is touched.
bool Number(const char* text, unsigned long lo, unsigned long hi, unsigned long& out) {
  if (text == nullptr || *text == '\0' || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 6)
    return false;
  out = std::strtoul(text, nullptr, 10);
  return out >= lo && out <= hi;
}

// Returns 2, the exit status of a refused command line or a failed start, so that main can say
// `return Fail(...)`. Status 1 is kept for a stop by signal or a failed child.
int Fail(const std::string& why) {
  std::fprintf(stderr, "skyduel-lobby: %s\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long port = 0, players = 2, period = lobbyserver::kDefaultPeriod;
  std::string program, namesText;
  std::vector<std::string> extra;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Null when the option is the last argument; the options that take a value test for that
    // before using it.
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--port") {
      if (!Number(next, 0, 65535, port)) return Fail("--port takes 0 to 65535");
      ++i;
    } else if (a == "--players") {
      if (!Number(next, 1, 8, players)) return Fail("--players takes 1 to 8");
      ++i;
    } else if (a == "--period") {
      if (!Number(next, 1, 255, period)) return Fail("--period takes 1 to 255");
      ++i;
    } else if (a == "--launch") {
      if (next == nullptr || *next == '\0') return Fail("--launch needs a program");
      program = next;
      ++i;
    } else if (a == "--names") {
      if (next == nullptr) return Fail("--names needs a list");
      namesText = next;
      ++i;
    } else if (a == "--") {
      // Nothing after "--" is parsed here, so the launched program may have options with the same
      // names as these.
      extra.assign(argv + i + 1, argv + argc);
      break;
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown argument " + a);
    }
  }

  std::vector<std::string> names;
  if (!program.empty()) {
    std::size_t from = 0;
    // The last name ends at size(), so from becomes size() + 1 and the loop stops. "A,B" gives "A"
    // (from = 2), then "B" (from = 4 > 3). "A," gives "A" and an empty name, which counts as a
    // second one.
    while (!namesText.empty() && from <= namesText.size()) {
      const std::size_t comma = std::min(namesText.find(',', from), namesText.size());
      names.push_back(namesText.substr(from, comma - from));
      from = comma + 1;
    }
    if (names.empty()) {
      for (unsigned long k = 1; k <= players; ++k) names.push_back("Pilot" + std::to_string(k));
    }
    // Seats are matched to names by index, so the counts must agree. With --players left at 2,
    // three names are refused.
    if (names.size() != players) return Fail("--names must give one name per player");
    for (const std::string& n : names) {
      if (!lobbyserver::ValidName(n)) return Fail("a player name is 1 to 20 characters without blanks: " + n);
    }
  } else if (!namesText.empty() || !extra.empty()) {
    return Fail("--names and program arguments go with --launch");
  }

  // Handlers are in place before any child exists, so a signal during the launch is remembered and
  // the first pass of the loop stops the children. Sa_flags stays 0: without SA_RESTART a signal
  // also cuts short a wait.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Writing to a closed pipe then fails with an error instead of ending the server.
  signal(SIGPIPE, SIG_IGN);

  lobbyserver::Server server;
  std::string why;
  // The port must be open before the launch, since the children are given server.Port(), which is
  // known only now when port is 0.
  if (!server.Open(static_cast<std::uint16_t>(port), static_cast<int>(players), names, &why, static_cast<int>(period)))
    return Fail(why);
  std::printf("skyduel-lobby: port %u, room of %lu\n", server.Port(), players);
  // Stdout to a pipe or file is fully buffered; a script waiting for the port would see nothing
  // without this.
  std::fflush(stdout);

  std::vector<int> pids;
  if (!program.empty()) {
    if (!lobbyserver::Launch(program, names, server.Port(), extra, pids, &why)) return Fail(why);
    for (std::size_t k = 0; k < pids.size(); ++k) std::printf("launched player %zu (%s)\n", k + 1, names[k].c_str());
    std::fflush(stdout);
  }
  // Parallel to pids. Once an entry is false its pid is neither waited for nor signalled again, as
  // the system may give the number to another process.
  std::vector<bool> running(pids.size(), true);
  bool childFailed = false;
  std::uint64_t emptySince = 0;

  auto alive = [&] {
    std::size_t n = 0;
    for (bool r : running) n += r ? 1 : 0;
    return n;
  };
  // WNOHANG makes waitpid return 0 for a child still running, so the network is not held up.
  auto reap = [&] {
    for (std::size_t k = 0; k < pids.size(); ++k) {
      int status = 0;
      if (!running[k] || waitpid(pids[k], &status, WNOHANG) != pids[k]) continue;
      running[k] = false;
      if (WIFEXITED(status)) {
        std::printf("player %zu exited with status %d\n", k + 1, WEXITSTATUS(status));
        childFailed = childFailed || WEXITSTATUS(status) != 0;
      } else {
        std::printf("player %zu ended by signal %d\n", k + 1, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        childFailed = true;
      }
      std::fflush(stdout);
    }
  };
  // Asks with SIGTERM, polls for up to 3 s, then kills and waits for the rest. The network is not
  // served meanwhile. Without children it returns at once.
  auto stopChildren = [&] {
    for (std::size_t k = 0; k < pids.size(); ++k)
      if (running[k]) kill(pids[k], SIGTERM);
    const std::uint64_t until = os::GetTickCount64() + 3000;
    while (alive() != 0 && os::GetTickCount64() < until) {
      reap();
      usleep(20000);
    }
    for (std::size_t k = 0; k < pids.size(); ++k) {
      if (!running[k]) continue;
      kill(pids[k], SIGKILL);
      waitpid(pids[k], nullptr, 0);
      running[k] = false;
      childFailed = true;
    }
  };

  for (;;) {
    std::vector<std::string> results;
    // The wait of up to 20 ms paces the loop, and so bounds how late an exit or a signal is
    // noticed.
    server.Service(20, results);
    for (const std::string& line : results) std::printf("%s\n", line.c_str());
    if (!results.empty()) std::fflush(stdout);
    reap();
    if (stopSignal != 0) {
      stopChildren();
      std::printf("skyduel-lobby: stopped by signal %d\n", static_cast<int>(stopSignal));
      return 1;
    }
    const lobbyserver::Room& room = server.TheRoom();
    const bool empty = room.Ids().empty();
    // A launch is over when its programs have ended and nobody is left;
    // otherwise the room ends once everybody who played has gone.
    const bool over = !pids.empty() ? (alive() == 0 && empty) : room.EmptyAfterGame();
    if (over) break;
    // EmptyAfterGame needs an earlier admission, so programs still starting up do not set off this
    // count.
    if (!pids.empty() && room.EmptyAfterGame()) {
      // Everybody has left: programs that linger after their game are ended.
      if (emptySince == 0) emptySince = os::GetTickCount64();
      // No break here: with all children ended, the next pass finds alive() == 0 and leaves the
      // loop by the usual way.
      if (os::GetTickCount64() - emptySince > 10000) stopChildren();
    } else {
      emptySince = 0;
    }
  }
  std::printf("skyduel-lobby: the room is empty\n");
  return childFailed ? 1 : 0;
}
