// The session service between real processes on 127.0.0.1 over a bad line
// (loss and jitter): three sessionpeer programs host and join, agree on the
// player ids, exchange messages from a fast and a slow sender and see them in
// one order; a peer killed outright is gone from the others within 10 s.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/peerlines.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A child with its standard input and output on pipes. Killed and reaped on
// every path out of the test.
class Peer {
 public:
  Peer(const std::vector<std::string>& args, const std::string& faults) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("SKYDUEL_NETFAULTS=", 0) != 0) env.push_back(*e);
    env.push_back("SKYDUEL_NETFAULTS=" + faults);
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = args;
    all.insert(all.begin(), SKYDUEL_SESSIONPEER);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, SKYDUEL_SESSIONPEER, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Peer() {
    if (stdin_ >= 0) close(stdin_);  // a peer ends when its input closes
    if (pid_ > 0) {
      const auto end = Clock::now() + std::chrono::seconds(3);
      while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > end) {
          kill(pid_, SIGKILL);
          waitpid(pid_, nullptr, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (stdout_ >= 0) close(stdout_);
  }
  bool Started() const { return pid_ > 0; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // The next line that starts with `word`, or "" when none comes in time.
  std::string Line(const std::string& word, Clock::time_point deadline) {
    for (;;) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (line.rfind("FAIL", 0) == 0) ADD_FAILURE() << "peer: " << line;
        if (line.rfind(word, 0) == 0) return line;
        continue;
      }
      const auto now = Clock::now();
      if (now >= deadline) return {};
      pollfd p{stdout_, POLLIN, 0};
      const int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
      if (poll(&p, 1, wait + 1) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(stdout_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffer_;
};

using peerlines::Words;

TEST(SessionProcesses, ThreeMachinesAgreeOnIdsAndOrderAndAKilledOneIsGoneWithinTenSeconds) {
  const std::string faults = "loss=10 jitter=80";
  char app[16];
  std::snprintf(app, sizeof app, "%x", static_cast<unsigned>(std::random_device{}()));
  const std::string session = std::string("proc") + app;
  // The host, a fast client and a slow one; four players with the reply player.
  Peer host({"host", app, session, "Host", "4", "10", "30"}, faults);
  ASSERT_TRUE(host.Started());
  const auto start = Clock::now();
  ASSERT_NE(host.Line("JOINED", start + std::chrono::seconds(10)), "");
  Peer fast({"join", app, session, "Fast", "4", "40", "0"}, faults);
  ASSERT_TRUE(fast.Started());
  const std::string fastJoined = fast.Line("JOINED", start + std::chrono::seconds(20));
  ASSERT_NE(fastJoined, "");
  Peer slow({"join", app, session, "Slow", "4", "8", "60"}, faults);
  ASSERT_TRUE(slow.Started());
  const std::string slowJoined = slow.Line("JOINED", start + std::chrono::seconds(20));
  ASSERT_NE(slowJoined, "");

  // One list everywhere, with ids from the host.
  const auto deadline = start + std::chrono::seconds(30);
  const std::string list = host.Line("PLAYERS", deadline);
  ASSERT_NE(list, "");
  EXPECT_EQ(fast.Line("PLAYERS", deadline), list);
  EXPECT_EQ(slow.Line("PLAYERS", deadline), list);
  const std::vector<std::string> ids = Words(list);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[2], Words(fastJoined)[0]);
  EXPECT_EQ(ids[3], Words(slowJoined)[0]);

  // Every message, FIFO per sender and in one order on all three.
  std::map<std::string, std::vector<std::string>> order;
  order["host"] = Words(host.Line("ORDER", deadline));
  order["fast"] = Words(fast.Line("ORDER", deadline));
  order["slow"] = Words(slow.Line("ORDER", deadline));
  EXPECT_EQ(order["host"].size(), 40u + 8u);
  EXPECT_EQ(order["fast"].size(), 10u + 8u);
  EXPECT_EQ(order["slow"].size(), 10u + 40u);
  for (const auto& [who, list] : order) {
    std::map<std::string, int> next;
    for (const std::string& m : list) {
      const std::string from = m.substr(0, m.find(':'));
      const int n = std::stoi(m.substr(m.find(':') + 1));
      EXPECT_EQ(n, next[from]) << who << " took " << m << " out of turn";
      next[from] = n + 1;
    }
  }
  for (const auto& [p, lp] : order)
    for (const auto& [q, lq] : order) {
      std::vector<std::string> a, b;
      for (const std::string& m : lp)
        if (std::find(lq.begin(), lq.end(), m) != lq.end()) a.push_back(m);
      for (const std::string& m : lq)
        if (std::find(lp.begin(), lp.end(), m) != lp.end()) b.push_back(m);
      EXPECT_EQ(a, b) << p << " and " << q << " disagree on the order";
    }

  // Killed without a word: the others drop it within 10 s.
  const std::string slowId = ids[3];
  slow.Kill();
  const auto killedAt = Clock::now();
  EXPECT_EQ(host.Line("GONE " + slowId, killedAt + std::chrono::seconds(10)), "GONE " + slowId);
  EXPECT_EQ(fast.Line("GONE " + slowId, killedAt + std::chrono::seconds(10)), "GONE " + slowId);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killedAt).count();
  EXPECT_LT(took, 10000);
  RecordProperty("removal_ms", static_cast<int>(took));
}

}  // namespace
