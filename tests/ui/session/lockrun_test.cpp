// The lock step between real processes: M skyduel --headless machines meet
// over UDP on 127.0.0.1 (or skyduel-lobby launches them), start the melee
// together and fly it in real time. Their melee is the session's own with
// more in it (lockfield/melee.bf): an enemy flight of scouts and a pair of
// two-seaters over the players, a column of lorries and a battery of guns on
// the ground below, so that a game of eight has computer aircraft too. The
// game's chase pilot (SKYDUEL_CHASE_PILOT) flies each one's fights: it turns
// onto the nearest other aircraft, a player or a computer's, and fires when
// its aim is close; in the ten-minute runs it also has its spells on the
// ground, passes at the lorries and guns with its guns firing. Scripted keys
// set the throttle, now and then throw it out of a turning circle, fire
// bursts over the second half of a fight, and fly the rest: in the shorter
// runs shallow dives with the guns on the ground, and once for every pilot
// a dive into the ground, after which he is brought back and flies on.
// After a set number of simulation steps every pilot leaves the flight and
// the run ends.
//
// Every machine writes its world hash log (SKYDUEL_HASH_LOG, with the parts
// of the world too: SKYDUEL_HASH_LOG_DETAIL=1). Machines that share one
// world agree on every step that all of them logged; where they do not, the
// failure names the first such step, the machines on each side and the parts
// of the world that differ. Their session logs show the kill messages each
// sent and applied: every crash and revival reached every other machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ui/session/sessionrunkit.h"

namespace {

using namespace runkit;

// ---------------------------------------------------------------------------
// The hash logs.

// Lines "<step> <16 hex>" (the world) and "<step> part <name> <16 hex>" (a
// part of it). A flight's steps only grow: a step that goes back, or comes
// again, starts the log's next flight.
struct HashLog {
  using Key = std::pair<int, std::uint32_t>;  // flight (from 1), step
  std::map<Key, std::string> world;
  std::map<Key, std::map<std::string, std::string>> parts;
  std::vector<std::string> unreadable;
};

bool IsHash(const std::string& word) {
  return word.size() == 16 && std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool IsStep(const std::string& word) {
  return !word.empty() && word.size() <= 9 &&
         std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); });
}

HashLog ReadHashLog(const fs::path& file) {
  HashLog log;
  std::istringstream in(Slurp(file));
  int flight = 1;
  std::uint32_t last = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    const bool whole = w.size() == 2 && IsStep(w[0]) && IsHash(w[1]);
    const bool part = w.size() >= 4 && IsStep(w[0]) && w[1] == "part" && IsHash(w.back());
    if (!whole && !part) {
      log.unreadable.push_back(line);
      continue;
    }
    const auto step = static_cast<std::uint32_t>(std::stoul(w[0]));
    std::string name;
    for (std::size_t i = 2; part && i + 1 < w.size(); ++i) name += (i > 2 ? " " : "") + w[i];
    const bool again = whole ? log.world.count({flight, step}) != 0 : log.parts[{flight, step}].count(name) != 0;
    if (step < last || again) ++flight;
    last = step;
    if (whole) {
      log.world[{flight, step}] = w[1];
    } else {
      log.parts[{flight, step}][name] = w.back();
    }
  }
  return log;
}

// The machines' names and their hashes, grouped by hash: "ann, cat: 01..;
// bob: 9a.." ("-" for a machine that has none).
std::string Sides(const std::vector<std::string>& names, const std::vector<const std::string*>& values) {
  std::map<std::string, std::string> by;
  for (std::size_t m = 0; m < names.size(); ++m) {
    std::string& who = by[values[m] != nullptr ? *values[m] : "-"];
    who += (who.empty() ? "" : ", ") + names[m];
  }
  std::string out;
  for (const auto& [value, who] : by) out += (out.empty() ? "" : "; ") + who + ": " + value;
  return out;
}

struct Comparison {
  int common = 0;          // steps every log has
  std::string divergence;  // empty when they all agree
};

// Every step present in all logs has one world hash on all machines; the
// first that has not is told with its differing parts.
Comparison Compare(const std::vector<std::string>& names, const std::vector<HashLog>& logs) {
  Comparison c;
  for (const auto& [key, hash] : logs[0].world) {
    std::vector<const std::string*> values;
    bool everywhere = true;
    for (const HashLog& log : logs) {
      const auto it = log.world.find(key);
      everywhere = everywhere && it != log.world.end();
      values.push_back(it != log.world.end() ? &it->second : nullptr);
    }
    if (!everywhere) continue;
    ++c.common;
    if (std::all_of(values.begin(), values.end(), [&](const std::string* v) { return *v == hash; })) continue;
    if (!c.divergence.empty()) continue;
    std::ostringstream out;
    out << "the world first differs at step " << key.second << " of flight " << key.first << ": "
        << Sides(names, values) << '\n';
    std::set<std::string> partNames;
    for (const HashLog& log : logs) {
      const auto it = log.parts.find(key);
      if (it == log.parts.end()) continue;
      for (const auto& [name, value] : it->second) partNames.insert(name);
    }
    if (partNames.empty()) out << "  (no part lines at that step: SKYDUEL_HASH_LOG_DETAIL wrote none)\n";
    int told = 0, differing = 0;
    for (const std::string& name : partNames) {
      std::vector<const std::string*> partValues;
      for (const HashLog& log : logs) {
        const std::string* value = nullptr;
        if (const auto it = log.parts.find(key); it != log.parts.end())
          if (const auto p = it->second.find(name); p != it->second.end()) value = &p->second;
        partValues.push_back(value);
      }
      const bool same = std::all_of(partValues.begin(), partValues.end(), [&](const std::string* v) {
        return v != nullptr && partValues[0] != nullptr && *v == *partValues[0];
      });
      if (same) continue;
      ++differing;
      if (told < 24) {
        ++told;
        out << "  part " << name << ": " << Sides(names, partValues) << '\n';
      }
    }
    if (differing > told) out << "  ... " << differing - told << " parts more differ\n";
    if (!partNames.empty() && differing == 0) out << "  (every part agrees: the difference is outside them)\n";
    c.divergence = out.str();
  }
  return c;
}

// ---------------------------------------------------------------------------
// Flying. The flight's key map (data/keys/flight.map): Escape leaves the
// flight, Space fires, the arrows move the stick (up: nose down), Z and X
// the rudder, 0 sets full throttle, 6 sixty percent and 1 ten, R releases a
// revived aircraft's climb back into play. VK and scan codes; an arrow's scan
// code carries the extended bit. K (SUICIDE) is not used: it only brings
// back a pilot that the others shot down, and a crash into the ground brings
// him back by itself.

struct FlightKey {
  int vk, scan;
};
constexpr FlightKey kExit{0x1B, 0x01}, kFire{0x20, 0x39}, kNoseDown{0x26, 0x148}, kNoseUp{0x28, 0x150},
    kRollLeft{0x25, 0x14B}, kRollRight{0x27, 0x14D}, kRudderLeft{'Z', 0x2C}, kRudderRight{'X', 0x2D},
    kFullThrottle{'0', 0x0B}, kCruiseThrottle{'6', 0x07}, kLowThrottle{'1', 0x02}, kRelease{'R', 0x13};

// A block's idle passes. In the flight a pass is a frame, some 20 ms on an
// idle machine and more on a loaded one, so a block lasts about 18 s: less
// than its 1000 steps (30 s), which the script then waits for, and near
// enough to them that the wait stays inside a waitfile's 30 s even at twice
// that frame rate. On a slow machine the blocks outlast their steps and the
// flight goes on for longer.
constexpr int kBlockPasses = 900;
constexpr int kStepsPerBlock = 1000;

// How far a machine's world has run, told to its script by the test (see
// StepRelay): a line "steps N " for every 100 steps.
fs::path StepsFileOf(const Home& h) { return h.dir / "steps.txt"; }
constexpr int kStepsPerLine = 100;

Script& Hold(Script& s, FlightKey key, int from, int passes) { return s.Hold(key.vk, key.scan, from, passes); }
// A key pressed (or let go) `from` passes into the block: a key pressed in one
// block and let go in the next stays down while the script waits between them.
void Press(Script& s, FlightKey key, int from) {
  s.text << s.at + from << " key DOWN " << key.vk << ' ' << key.scan << '\n';
}
void LetGo(Script& s, FlightKey key, int from) {
  s.text << s.at + from << " key UP " << key.vk << ' ' << key.scan << '\n';
}

// The block in which machine `m` flies into the ground, of a flight of
// `blocks` blocks: the next block brings it back. Each machine has a block of
// its own where the flight has room for it (in a flight of two blocks every
// machine dives in the first).
int DiveBlock(int m, int blocks) { return 1 + (2 * m) % std::max(1, blocks - 1); }

// The dive: full throttle, the stick pushed and held over to the left, so
// that the aircraft rolls and spirals down at full speed (from the melee's
// 5000 ft some 1100 steps to the ground). The keys stay down over the wait
// at the block's end: let go there, the stable aircraft would pull out.
void FlyDive(Script& s, int m) {
  const int shift = (m * 37) % 60;
  Hold(s, kFullThrottle, 0, 1);
  Press(s, kRollLeft, 10 + shift);
  Press(s, kNoseDown, 10 + shift);
  s.Gap(kBlockPasses);
}

// Bursts of fire over the second half of a block whose first step is
// `first`, at its steps rather than its passes: each time the world has run
// another 100 steps, the script waits for that, two bursts of 40 passes.
// The chase pilot's own fire, only while its aim is within a few degrees of
// the target, mostly misses as the aim swings through it; held while it
// turns onto a target a few hundred metres off or less, the guns fire over
// more of the swing. Timed by passes alone, bursts fell at steps that
// varied with the machine's pace, and a clean flight of three often ended
// with no hit at all.
void FireOverSecondHalf(Script& s, const Home& home, int first) {
  for (int step = first + kStepsPerBlock / 2; step < first + kStepsPerBlock; step += kStepsPerLine) {
    s.WaitFile(StepsFileOf(home), "steps " + std::to_string(step) + " ");
    Hold(s, kFire, 0, 40);
    Hold(s, kFire, 50, 40);
    s.Gap(100);
  }
}

// The block after the dive: the aircraft meets the ground early in it, its
// wreck burns until the flight brings the pilot back (some 170 steps later)
// in a climb, which R releases back into play; then a few bursts of fire
// as it levels out. The pilots come back a few hundred metres apart and on
// a clean line close in on each other (50 to 150 m from the nearest some
// 200 to 500 steps after their return): the bursts of the second half come
// then.
void FlyRevival(Script& s, const Home& home, int first) {
  LetGo(s, kRollLeft, 500);
  LetGo(s, kNoseDown, 500);
  for (int at = 520; at + 10 < kBlockPasses; at += 40) Hold(s, kRelease, at, 4);
  Hold(s, kFire, 700, 30);
  Hold(s, kFire, 820, 30);
  s.Gap(kBlockPasses);
  FireOverSecondHalf(s, home, first);
}

// One block of machine `m`'s flying, each machine in its own rhythm. Every
// third block (a different one on each machine) goes down: the throttle back,
// rolls and pulls through, the guns firing at the ground on the way (the
// aircraft is stable: that loses some 250 m a minute, so from the melee's
// 5000 ft no pilot meets the ground by these keys within a short flight).
// The other blocks fight, by the chase pilot, with bursts of fire over the
// block's second half; with its spells on the ground (`groundSpells`) every
// block does, and the chase pilot goes for the ground in its own time and
// fires only when it aims itself.
void FlyBlock(Script& s, const Home& home, int m, int block, bool groundSpells) {
  const int shift = (m * 37) % 60;
  const bool left = (m + block) % 2 == 0;
  const FlightKey roll = left ? kRollLeft : kRollRight;
  const bool down = !groundSpells && (m + block) % 3 == 1;
  if (down) {
    Hold(s, kLowThrottle, 0, 1);
    for (int at = 20 + shift / 2; at + 300 < kBlockPasses; at += 300) {
      Hold(s, roll, at, 80);
      Hold(s, kNoseUp, at + 80, 150);
      Hold(s, kFire, at + 120, 40);
    }
  } else {
    // The chase pilot flies the fight: it turns onto the nearest aircraft
    // and fires when its aim is close. The keys only set the throttle and
    // now and then throw the aircraft out of a turning circle that goes on;
    // with the spells on the ground, which end such circles themselves, they
    // would throw a pass at the ground off its line.
    Hold(s, (m + block) % 4 == 0 ? kCruiseThrottle : kFullThrottle, 0, 1);
    if (!groundSpells) {
      Hold(s, roll, 400 + shift, 40);
      Hold(s, left ? kRudderRight : kRudderLeft, 400 + shift, 40);
    }
  }
  s.Gap(kBlockPasses);
  if (!down && !groundSpells) FireOverSecondHalf(s, home, (block - 1) * kStepsPerBlock);
}

// ---------------------------------------------------------------------------
// The runs.

struct Flight {
  int machines = 3;
  std::string faults;   // the fault plan of every machine, "" none
  int steps = 2000;     // simulation steps flown, a multiple of 1000
  int limitClicks = 0;  // the session's time limit (5, 10, 30, 60 min)
  // A lobby game's time limit is the host's saved one, which its session
  // sheet does not change: the game option -T sets it (minutes, 0 leaves it).
  int lobbyMinutes = 0;
  // The link class (-R): steps per exchange. A line with jitter needs more
  // than one, so that a packet reaches the hub before its frame is sent.
  int linkClass = 0;
  // The chase pilots' spells on the ground targets, and some hit on them.
  bool groundSpells = false;
  // A lobby game's server on the same faulty line as its players (its own
  // sends and receipts lost and late too), not only the players' ends.
  bool faultyServer = false;
  // A machine killed (SIGKILL: no leave, its line just goes quiet) once its
  // world has run `killAt` steps; -1 none. The others fly on without it.
  int killed = -1;
  int killAt = 0;
  // A stranger on the line (tests/platform/hostilepeer lockstep): in the
  // session before the start, with no seat; once the flight runs it sends
  // the hub and the players malformed packets and replays of their own for
  // `hostileSeconds`, then says nothing as long and vanishes. 0: none.
  int hostileSeconds = 0;
  // Its messages a second (within the host's budget for a machine), and
  // whether every one is a guaranteed packet for the hub.
  int hostileRate = 200;
  bool hostileHubOnly = false;
  // A stranger at skyduel-lobby (hostilepeer lobbystranger) once the flight
  // runs: connection after connection for this long, each sending frame
  // packets, data, the hub's stop and reset and results before and after a
  // HELLO that the full room refuses. 0: none.
  int lobbyStrangerSeconds = 0;
};

const std::string kHostilePeer = std::string(SKYDUEL_TEST_BIN_DIR) + "/tests/platform/hostilepeer";
// The hub's frames the stranger sees before it starts: the flight is
// under way, its handshake over.
constexpr int kHostileFrames = 150;
// How long the machines fly on after it went before they are looked at: a
// silent seat would have been given up by then (133 frames).
constexpr int kHostileAfterSeconds = 8;

// The fault plan a run flies: LOCKRUN_SEED=N replaces the plan's seed, to
// fly one line again under other draws by hand.
std::string FaultsOf(const Flight& f) {
  const char* seed = std::getenv("LOCKRUN_SEED");
  if (f.faults.empty() || seed == nullptr || *seed == '\0') return f.faults;
  std::istringstream words(f.faults);
  std::string plan, word;
  while (words >> word)
    if (word.rfind("seed=", 0) != 0) plan += word + ' ';
  return plan + "seed=" + seed;
}

fs::path HashLogOf(const Home& h) { return h.dir / "hash.log"; }

// Hash lines every 100 steps (3 s of game time), with the world's parts;
// LOCKRUN_HASH_EVERY (a divisor of 100) logs more often, to find the very
// step two machines part at.
int StepsPerHash() {
  const char* every = std::getenv("LOCKRUN_HASH_EVERY");
  const int n = every ? std::atoi(every) : 0;
  return n > 0 && 100 % n == 0 ? n : 100;
}
// The data set the runs fly: the sample one, its melee replaced by the
// runs' own (computer flights and ground targets beside the players). It is
// laid out once in the run's directory: links to the sample set's files,
// the compiled melee copied in.
fs::path LockDataSet(const fs::path& runDir) {
  const fs::path set = runDir / "data", sample = SKYDUEL_SAMPLE_DATA, melee = SKYDUEL_LOCKFIELD;
  const std::string level = melee.parent_path().filename().string();
  if (fs::exists(set / level / melee.filename())) return set;  // written last
  fs::create_directories(set / level);
  for (const fs::directory_entry& e : fs::directory_iterator(sample))
    if (e.path().filename() != level) fs::create_symlink(e.path(), set / e.path().filename());
  for (const fs::directory_entry& e : fs::directory_iterator(sample / level))
    if (e.path().filename() != melee.filename()) fs::create_symlink(e.path(), set / level / e.path().filename());
  fs::copy_file(melee, set / level / melee.filename());
  return set;
}

std::vector<std::string> HashEnvironment(const Home& h, const Flight& f) {
  // The pilots fight by the chase pilot; LOCKRUN_CHASE=trace has each tell
  // on its standard error what it aims at.
  const char* chase = std::getenv("LOCKRUN_CHASE");
  std::string words = chase && *chase ? chase : "1";
  if (f.groundSpells) words += ",ground";
  return {"SKYDUEL_HASH_LOG=" + HashLogOf(h).string(), "SKYDUEL_HASH_LOG_EVERY=" + std::to_string(StepsPerHash()),
          "SKYDUEL_HASH_LOG_DETAIL=1", "SKYDUEL_CHASE_PILOT=" + words,
          "SKYDUEL_DATA=" + LockDataSet(h.dir.parent_path()).string()};
}

// Once the flight is open (the flight's key map read): real time, then
// `steps` / 1000 blocks, each ended once its machine's world has run its
// steps, then the exit key; the run closes a little later.
void FlyAndLeave(Script& s, const Home& home, int m, int steps, bool groundSpells) {
  s.Line("idle real").WaitFile(home.AccessLog(), "KEYS\\FLIGHT.MAP").Gap(20);
  const int blocks = steps / kStepsPerBlock;
  for (int block = 1; block <= blocks; ++block) {
    const int dive = DiveBlock(m, blocks);
    if (block == dive)
      FlyDive(s, m);
    else if (block == dive + 1)
      FlyRevival(s, home, (block - 1) * kStepsPerBlock);
    else
      FlyBlock(s, home, m, block, groundSpells);
    s.WaitFile(StepsFileOf(home), "steps " + std::to_string(block * kStepsPerBlock) + " ");
  }
  s.Key(kExit.vk, kExit.scan).Line("end 150");
}

// The test's side of the flight: each machine's script learns from a file
// of its own how far its world has run (a line "steps N " for every 100
// steps its hash log shows), so that the script need not read the log's
// lines, whose part names might hold such a number too.
class StepRelay {
 public:
  explicit StepRelay(const std::vector<Home>& homes) : homes_(homes), told_(homes.size(), 0) {}
  void Poll() {
    for (std::size_t m = 0; m < homes_.size(); ++m) {
      const HashLog log = ReadHashLog(HashLogOf(homes_[m]));
      if (log.world.empty()) continue;
      const auto [flight, step] = log.world.rbegin()->first;
      const std::uint32_t reached = flight == 1 ? step / kStepsPerLine * kStepsPerLine : told_[m];
      if (reached <= told_[m]) continue;
      told_[m] = reached;
      std::string text;
      for (std::uint32_t n = kStepsPerLine; n <= reached; n += kStepsPerLine)
        text += "steps " + std::to_string(n) + " \n";
      // Whole or not at all: the script may read it at any moment.
      const fs::path file = StepsFileOf(homes_[m]), part = file.string() + ".new";
      std::ofstream(part) << text;
      std::error_code ec;
      fs::rename(part, file, ec);
    }
  }

 private:
  const std::vector<Home>& homes_;
  std::vector<std::uint32_t> told_;
};

// Relays the steps until `ended` holds or `seconds` have passed.
bool RelayUntil(StepRelay& relay, double seconds, const std::function<bool()>& ended) {
  return Within(seconds, [&] {
    relay.Poll();
    return ended();
  });
}

// How long a run may take, from the start to the last machine's end: the
// meeting, the flight at a third of real time's pace and the way out.
int RunSeconds(const Flight& f) { return 60 + 10 * f.machines + f.steps * 30 * 3 / 1000; }

// The machines' logs and scripts outlive the test's home (which goes with
// it): a copy in the build tree, one directory per case and machine.
fs::path KeepLogs(const std::string& name, const std::vector<Home>& homes, const std::vector<std::string>& names) {
  const fs::path kept = fs::path(SKYDUEL_TEST_BIN_DIR) / "lockrun" / name;
  std::error_code ec;
  fs::remove_all(kept, ec);
  for (std::size_t m = 0; m < homes.size(); ++m) {
    fs::create_directories(kept / names[m], ec);
    for (const char* file : {"hash.log", "session.log", "out.txt", "script.txt", "access.log"})
      fs::copy_file(homes[m].dir / file, kept / names[m] / file, fs::copy_options::overwrite_existing, ec);
  }
  return kept;
}

// ---------------------------------------------------------------------------
// The kill messages. Each machine's session log has a line for every kill
// message it queued ("killsent STEP type=T uid=U") and every one a frame made
// it apply ("kill STEP from=N type=T data=HHHHHH"), STEP the steps flown
// before it; its own player number is on its "open" or "meet" line.

struct KillLine {
  std::uint32_t step = 0;
  int from = 0, type = 0;
  std::string data;
};
struct Kills {
  int number = 0;
  std::vector<std::pair<std::uint32_t, int>> sent;  // step, type
  std::vector<KillLine> applied;
};

Kills ReadKills(const Home& h) {
  Kills k;
  std::istringstream in(h.LogText());
  auto value = [](const std::string& word, const std::string& key) -> std::string {
    return word.rfind(key, 0) == 0 ? word.substr(key.size()) : std::string();
  };
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() >= 2 && (w[0] == "open" || w[0] == "meet"))
      for (const std::string& x : w)
        if (const std::string n = value(x, "number="); !n.empty()) k.number = std::atoi(n.c_str());
    if (w.size() == 4 && w[0] == "killsent" && IsStep(w[1]))
      k.sent.emplace_back(static_cast<std::uint32_t>(std::stoul(w[1])), std::atoi(value(w[2], "type=").c_str()));
    if (w.size() == 5 && w[0] == "kill" && IsStep(w[1])) {
      KillLine l;
      l.step = static_cast<std::uint32_t>(std::stoul(w[1]));
      l.from = std::atoi(value(w[2], "from=").c_str());
      l.type = std::atoi(value(w[3], "type=").c_str());
      l.data = value(w[4], "data=");
      k.applied.push_back(l);
    }
  }
  return k;
}

// The kill messages' types: a loss of the sender's aircraft (destroyed,
// crashed, exploded, shot down, into the ground, or its wreck down, as after
// a collision, whose own message names the other aircraft), the revival, the
// climb's release back into play, a hit.
bool IsLoss(int type) {
  return type == 4 || type == 5 || type == 8 || type == 10 || type == 11 || type == 12 || type == 14 || type == 15;
}
constexpr int kRevived = 9, kBackInPlay = 7, kHit = 50;

// Every pilot crashed, was revived and flew back into play, and every other
// machine applied each of these from the frames; every machine that is not
// the sender applied the sender's messages of the first `steps` steps at the
// same steps, in one order; and, with `wantHits`, some fire hit something.
// What is wrong, "" nothing; `hits` counts the hits the first machine applied.
std::string CheckKills(const std::vector<Kills>& kills, const std::vector<std::string>& names, std::uint32_t steps,
                       bool wantHits, int& hits) {
  std::ostringstream problems;
  hits = 0;
  for (const KillLine& l : kills[0].applied) hits += l.type == kHit;
  for (std::size_t m = 0; m < kills.size(); ++m) {
    const Kills& own = kills[m];
    if (own.number < 1) {
      problems << names[m] << "'s session log names no player number\n";
      continue;
    }
    auto sent = [&](auto which) {
      return std::any_of(own.sent.begin(), own.sent.end(), [&](const auto& e) { return which(e.second); });
    };
    if (!sent(IsLoss)) problems << names[m] << " never sent a loss of its aircraft\n";
    if (!sent([](int t) { return t == kRevived; })) problems << names[m] << " never sent its revival\n";
    if (!sent([](int t) { return t == kBackInPlay; })) problems << names[m] << " never sent its return to play\n";
    std::string first;  // the sender's messages as the first other machine applied them
    bool firstSet = false;
    for (std::size_t k = 0; k < kills.size(); ++k) {
      if (k == m) continue;
      std::string seen;
      bool loss = false, revived = false, back = false;
      for (const KillLine& l : kills[k].applied) {
        if (l.from != own.number) continue;
        loss = loss || IsLoss(l.type);
        revived = revived || l.type == kRevived;
        back = back || l.type == kBackInPlay;
        if (l.step < steps) seen += std::to_string(l.step) + ":" + std::to_string(l.type) + ":" + l.data + " ";
      }
      if (!loss) problems << names[k] << " never applied a loss of " << names[m] << "'s aircraft\n";
      if (!revived) problems << names[k] << " never applied " << names[m] << "'s revival\n";
      if (!back) problems << names[k] << " never applied " << names[m] << "'s return to play\n";
      if (!firstSet) {
        first = seen;
        firstSet = true;
      } else if (seen != first) {
        problems << names[k] << " applied " << names[m] << "'s kill messages otherwise than the first other machine\n";
      }
    }
  }
  if (wantHits && hits == 0) problems << "no fire hit anything: " << names[0] << " applied no hit\n";
  return problems.str();
}

// What the hits of a run struck, as the first machine applied them: the
// aircraft (those the hash log names) and the other items, each UID with its
// count of hit messages.
struct Struck {
  std::map<int, int> aircraft, others;  // UID, hit messages
};
Struck HitsStruck(const Kills& first, const HashLog& log) {
  Struck struck;
  auto& aircraft = struck.aircraft;
  auto& others = struck.others;
  for (const KillLine& l : first.applied) {
    if (l.type != kHit || l.data.size() != 6 || !std::all_of(l.data.begin(), l.data.end(), ::isxdigit)) continue;
    const int uid = static_cast<int>(std::strtoul(l.data.substr(0, 4).c_str(), nullptr, 16) & 0xFFF);
    const bool isAircraft = !log.parts.empty() && log.parts.begin()->second.count("ac" + std::to_string(uid)) != 0;
    ++(isAircraft ? aircraft : others)[uid];
  }
  return struck;
}
std::string HitTargets(const Struck& struck) {
  const auto& aircraft = struck.aircraft;
  const auto& others = struck.others;
  std::string text;
  for (const auto* kind : {&aircraft, &others}) {
    text += kind == &aircraft ? "; on aircraft" : "; on other items";
    if (kind->empty()) text += " none";
    for (const auto& [uid, n] : *kind) {
      text += ' ';
      text += std::to_string(uid);
      text += 'x';
      text += std::to_string(n);
    }
  }
  return text;
}

// The machines ended well (`ends` tells what went wrong with their ends, ""
// nothing), reached the flight, flew it and agree. One message tells how far
// every machine flew, and the machines' logs once.
void CheckFlight(const std::string& name, const Flight& f, const std::vector<Home>& homes,
                 const std::vector<std::string>& names, const std::string& ends,
                 const std::function<std::string()>& tails) {
  const fs::path kept = KeepLogs(name, homes, names);
  const std::size_t least = static_cast<std::size_t>(f.steps / StepsPerHash());
  std::vector<HashLog> logs;
  std::ostringstream problems, flown;
  problems << ends;
  for (std::size_t m = 0; m < homes.size(); ++m) {
    logs.push_back(ReadHashLog(HashLogOf(homes[m])));
    const HashLog& log = logs.back();
    flown << ' ' << names[m] << ' ' << (log.world.empty() ? 0 : log.world.rbegin()->first.second);
    if (!homes[m].Read("KEYS\\FLIGHT.MAP")) problems << names[m] << " never opened the flight\n";
    if (!log.unreadable.empty()) problems << names[m] << "'s hash log holds a line: " << log.unreadable.front() << '\n';
    // Every block's hash lines were there before its pilot went on.
    if (log.world.size() < least)
      problems << names[m] << " logged " << log.world.size() << " hashed steps, fewer than " << least << '\n';
  }
  const Comparison c = Compare(names, logs);
  if (static_cast<std::size_t>(c.common) < least) problems << "only " << c.common << " steps are in every log\n";
  EXPECT_TRUE(problems.str().empty()) << problems.str() << "the last steps logged:" << flown.str() << '\n'
                                      << tails() << "\nthe logs: " << kept.string();
  EXPECT_TRUE(c.divergence.empty()) << c.divergence << "the logs: " << kept.string();
  int hits = 0;
  // A flight of two blocks is the dive and the revival; the fights of a
  // longer one fire at the others, the computer's aircraft and the ground.
  const bool fights = f.steps / kStepsPerBlock > 2;
  std::vector<Kills> kills;
  for (const Home& h : homes) kills.push_back(ReadKills(h));
  const std::string wrong = CheckKills(kills, names, static_cast<std::uint32_t>(f.steps), fights, hits);
  EXPECT_TRUE(wrong.empty()) << wrong << "the logs: " << kept.string();
  const Struck struck = HitsStruck(kills[0], logs[0]);
  std::printf("%s: %d hits applied%s\n", name.c_str(), hits, HitTargets(struck).c_str());
  if (f.groundSpells) {
    EXPECT_FALSE(struck.others.empty()) << "no fire hit anything but aircraft; the logs: " << kept.string();
  }
}

// M machines over UDP: the host first, the joiners one after another, each
// once the one before is in; everybody starts once every table is full.
void FlyTogether(const std::string& name, const Flight& f) {
  const fs::path dir = TestDir(name);
  std::vector<Home> homes;
  std::vector<std::string> names;
  for (int m = 0; m < f.machines; ++m) {
    homes.emplace_back(dir / kNames[m]);
    names.emplace_back(kNames[m]);
  }
  std::vector<Script> scripts(homes.size());
  HostSession(scripts[0], names[0]);
  // A loaded machine may hear of the session late: the joiners ask longer.
  for (int m = 1; m < f.machines; ++m) JoinSession(scripts[m], homes[m - 1], names[m], 5);
  // Each waits for the players after it one by one, so that no wait is long.
  for (int m = 0; m < f.machines; ++m)
    for (int k = m + 1; k < f.machines; ++k)
      scripts[m].WaitFile(homes[m].Log(), std::to_string(k + 1) + ":" + names[k] + ":");
  const std::string full = std::to_string(f.machines) + ":" + names.back() + ":";
  for (int m = 1; m < f.machines; ++m) scripts[0].WaitFile(homes[m].Log(), full);
  // The stranger is in the session before the host starts.
  const fs::path hostileOut = dir / "hostile.txt";
  if (f.hostileSeconds > 0) scripts[0].WaitFile(hostileOut, "JOINED");
  for (int k = 0; k < f.limitClicks; ++k) scripts[0].Click(kLimitX, kLimitY);
  scripts[0].Click(kStartX, kStartY);
  for (int m = 0; m < f.machines; ++m) {
    scripts[m].WaitFile(homes[m].Log(), "start code=0");
    FlyAndLeave(scripts[m], homes[m], m, f.steps, f.groundSpells);
  }
  if (f.hostileSeconds > 0) {
    ASSERT_TRUE(fs::exists(kHostilePeer)) << kHostilePeer << " is not built";
  }

  std::vector<std::unique_ptr<Child>> runs;
  for (int m = 0; m < f.machines; ++m) {
    std::vector<std::string> options;
    if (f.linkClass > 0) options = {"-R", std::to_string(f.linkClass)};
    runs.push_back(Run(homes[m], scripts[m], FaultsOf(f), HashEnvironment(homes[m], f), options));
    ASSERT_TRUE(runs.back()->Started());
  }
  std::unique_ptr<Child> hostile;
  auto tails = [&] {
    std::string all;
    for (const Home& h : homes) all += h.Tail();
    if (hostile) all += "\nthe stranger:\n" + Slurp(hostileOut);
    return all;
  };
  // Each run ends by itself after its exit key.
  StepRelay relay(homes);
  bool killed = false;
  // Some seconds after the stranger went, every machine still flew and none
  // had given up a player (it had no seat to give up).
  bool goneSeen = false, goneChecked = false, flewOn = false;
  Clock::time_point goneAt;
  std::string gaveUp;
  const bool ended = RelayUntil(relay, RunSeconds(f), [&] {
    if (f.hostileSeconds > 0 && !hostile && homes[0].Holds("open host")) {
      std::vector<std::string> args{kHostilePeer, "lockstep", std::to_string(kHostileFrames),
                                    std::to_string(f.hostileSeconds), std::to_string(f.hostileRate)};
      if (f.hostileHubOnly) args.emplace_back("hub");
      hostile = std::make_unique<Child>(args, BaseEnvironment(), hostileOut);
    }
    if (hostile && !goneSeen && Slurp(hostileOut).find("GONE") != std::string::npos) {
      goneSeen = true;
      goneAt = Clock::now();
    }
    if (goneSeen && !goneChecked && Clock::now() - goneAt > std::chrono::seconds(kHostileAfterSeconds)) {
      goneChecked = true;
      flewOn = std::all_of(runs.begin(), runs.end(), [](const std::unique_ptr<Child>& r) { return r->Running(); });
      for (int m = 0; m < f.machines; ++m)
        if (homes[m].Holds("left number=")) gaveUp += names[m] + ": " + homes[m].Last("left ") + '\n';
    }
    if (f.killed >= 0 && !killed) {
      const HashLog log = ReadHashLog(HashLogOf(homes[f.killed]));
      if (!log.world.empty() && log.world.rbegin()->first.second >= static_cast<std::uint32_t>(f.killAt)) {
        runs[f.killed]->Kill();
        killed = true;
      }
    }
    return std::none_of(runs.begin(), runs.end(), [](const std::unique_ptr<Child>& r) { return r->Running(); });
  });
  std::ostringstream ends;
  if (!ended) ends << "not every run ended within " << RunSeconds(f) << " s\n";
  if (f.killed >= 0 && !killed) ends << names[f.killed] << " never reached step " << f.killAt << " to be killed\n";
  // Every survivor gave the killed player up (its session log's "left").
  const std::string gone = f.killed >= 0 ? "left number=" + std::to_string(ReadKills(homes[f.killed]).number) : "";
  for (int m = 0; m < f.machines; ++m)
    if (f.killed >= 0 && m != f.killed && !homes[m].Holds(gone + "\n"))
      ends << names[m] << " never removed " << names[f.killed] << '\n';
  if (f.hostileSeconds > 0) {
    const std::string said = Slurp(hostileOut);
    for (const char* word : {"JOINED ", "HUB ", "SENT ", "SILENT", "GONE"})
      if (said.find(word) == std::string::npos) ends << "the stranger never said " << word << '\n';
    if (!goneChecked || !flewOn)
      ends << "the machines did not all fly on for " << kHostileAfterSeconds << " s after the stranger went\n";
    ends << (gaveUp.empty() ? "" : "a player was given up after the stranger went:\n" + gaveUp);
  }
  std::vector<Home> flown;
  std::vector<std::string> flownNames;
  for (int m = 0; m < f.machines; ++m) {
    if (m == f.killed) continue;
    if (const int code = runs[m]->Wait(1); code != 0) ends << names[m] << " ended with " << code << '\n';
    flown.push_back(homes[m]);
    flownNames.push_back(names[m]);
  }
  // The killed machine's logs are kept beside the others'; the flight is
  // the survivors' to the end.
  if (f.killed >= 0) KeepLogs(name + "-killed", {homes[f.killed]}, {names[f.killed]});
  CheckFlight(name, f, flown, flownNames, ends.str(), tails);
  if (hostile) {
    std::error_code ec;
    fs::copy_file(hostileOut, fs::path(SKYDUEL_TEST_BIN_DIR) / "lockrun" / name / "hostile.txt", ec);
    std::istringstream said(Slurp(hostileOut));
    for (std::string line; std::getline(said, line);)
      if (line.rfind("SENT ", 0) == 0) std::printf("%s: the stranger %s\n", name.c_str(), line.c_str());
  }
}

// Machines that skyduel-lobby launches: each joiner says a word once in the
// sheet (its own row is the one of its lobby id's rank: it clicks every row's
// chat line, and only its own takes the typing); the host starts once every
// joiner's log shows its word and it has heard something of every row's
// chat line (on a lossy line it may miss a word that was cleared again). The
// server tells how each run ended.
void FlyFromTheLobby(const std::string& name, const Flight& f) {
  Lobby l(TestDir(name), f.machines);
  if (f.lobbyMinutes > 0) l.gameOptions = {"-T", std::to_string(f.lobbyMinutes)};
  if (f.linkClass > 0) l.gameOptions.insert(l.gameOptions.end(), {"-R", std::to_string(f.linkClass)});
  const std::string faults = FaultsOf(f);
  if (f.faultyServer && !faults.empty()) l.serverExtra = {"SKYDUEL_NETFAULTS=" + faults};
  std::vector<std::string> names;
  for (int m = 0; m < f.machines; ++m) names.emplace_back(kNames[m]);
  for (int m = 1; m < f.machines; ++m) {
    for (int row = 2; row <= f.machines; ++row) l.scripts[m].Click(kChatX, ChatY(row));
    l.scripts[m].Type("hi" + names[m]).Enter();
    l.scripts[0].WaitFile(l.seats[m].Log(), " hi" + names[m]);
  }
  // And the host has heard from every row's chat line: the joiners are there.
  for (int row = 2; row <= f.machines; ++row)
    l.scripts[0].WaitFile(l.seats[0].Log(), "chat " + std::to_string(row) + " ");
  for (int k = 0; k < f.limitClicks; ++k) l.scripts[0].Click(kLimitX, kLimitY);
  l.scripts[0].Click(kStartX, kStartY);
  for (int m = 0; m < f.machines; ++m) {
    l.extra[m] = HashEnvironment(l.seats[m], f);
    if (!faults.empty()) l.extra[m].push_back("SKYDUEL_NETFAULTS=" + faults);
    l.scripts[m].WaitFile(l.seats[m].Log(), "start code=0");
    FlyAndLeave(l.scripts[m], l.seats[m], m, f.steps, f.groundSpells);
  }
  ASSERT_NO_FATAL_FAILURE(l.Start());
  const fs::path strangerOut = TestDir(name) / "stranger.txt";
  std::unique_ptr<Child> stranger;
  if (f.lobbyStrangerSeconds > 0) {
    ASSERT_TRUE(fs::exists(kHostilePeer)) << kHostilePeer << " is not built";
  }
  auto tails = [&] { return l.Tails() + (stranger ? "\nthe stranger:\n" + Slurp(strangerOut) : ""); };
  auto exited = [&](int m) { return "player " + std::to_string(m + 1) + " exited with status "; };
  StepRelay relay(l.seats);
  const bool ended = RelayUntil(relay, RunSeconds(f), [&] {
    // The stranger comes once the flight is under way on the host.
    if (f.lobbyStrangerSeconds > 0 && !stranger && ReadHashLog(HashLogOf(l.seats[0])).world.size() >= 2) {
      const std::string said = l.ServerText(), mark = "port ";
      const std::size_t at = said.find(mark);
      const std::string port =
          at == std::string::npos ? "0" : std::to_string(std::atoi(said.c_str() + at + mark.size()));
      stranger = std::make_unique<Child>(
          std::vector<std::string>{kHostilePeer, "lobbystranger", port, std::to_string(f.lobbyStrangerSeconds)},
          BaseEnvironment(), strangerOut);
    }
    const std::string out = l.ServerText();
    for (int m = 0; m < f.machines; ++m)
      if (out.find(exited(m)) == std::string::npos) return false;
    return true;
  });
  std::ostringstream ends;
  if (!ended) ends << "not every run ended within " << RunSeconds(f) << " s\n";
  for (int m = 0; m < f.machines; ++m)
    if (l.ServerText().find(exited(m) + "0") == std::string::npos) ends << names[m] << " did not end with 0\n";
  if (f.lobbyStrangerSeconds > 0) {
    // It was there, and refused; the room kept its three seats and took
    // nothing of it: no result, no flood of a player.
    const std::string said = stranger ? Slurp(strangerOut) : "";
    if (said.find("CONNECTED ") == std::string::npos || said.find("CONNECTED 0 ") != std::string::npos ||
        said.find("REFUSED 0 ") != std::string::npos)
      ends << "the stranger did not connect and get refused: " << said << '\n';
    const std::string server = l.ServerText();
    for (const char* word : {"foe", "sends more than", "player 4"})
      if (server.find(word) != std::string::npos) ends << "the server took the stranger's \"" << word << "\"\n";
    if (stranger) std::printf("%s: the stranger %s", name.c_str(), said.c_str());
  }
  l.server->Stop(20);
  CheckFlight(name, f, l.seats, names, ends.str(), tails);
}

TEST(LockRun, ThreeMachinesOnACleanLineFlyOneWorld) { FlyTogether("lockclean", Flight{3, "", 3000, 0}); }

TEST(LockRun, ThreeMachinesOnALossyLineFlyOneWorld) {
  FlyTogether("locklossy", Flight{3, "loss=5 jitter=50 seed=11", 3000, 0, 2});
}

// kill -9 of one of three machines at step 500: the others hear nothing
// from it, give it up after their frames go by without it, and fly the
// whole flight to its end in one world (the game ends only when fewer than
// two are left).
TEST(LockRun, TwoOfThreeMachinesFlyOnWhenTheThirdIsKilled) {
  Flight f{3, "", 2000, 0};
  f.killed = 2;
  f.killAt = 500;
  FlyTogether("lockkilled", f);
}

// A stranger in the session with no seat: once the flight runs it sends the
// hub malformed packets and the players' own packets again (as its own and
// under their ids), and the players old and garbled frames (as its own and
// under the hub's), then goes quiet and vanishes without a word. The three
// fly the whole flight in one world and give up nobody.
TEST(LockRun, ThreeMachinesFlyOnPastAStrangerOnTheLine) {
  Flight f{3, "", 2000, 0};
  f.hostileSeconds = 15;
  FlyTogether("lockhostile", f);
}

// A stranger with no seat sends the hub, as fast as the host lets a machine
// send, guaranteed packets that it never takes: more of them than a
// player's inbox holds. The players' own packets still reach the hub.
TEST(LockRun, ThreeMachinesFlyOnPastAStrangerFloodingTheHub) {
  Flight f{3, "", 2000, 0};
  f.hostileSeconds = 22;
  f.hostileRate = 240;
  f.hostileHubOnly = true;
  FlyTogether("lockhostilehub", f);
}

TEST(LockRun, ThreeLobbyLaunchedMachinesOnALossyLineFlyOneWorld) {
  FlyFromTheLobby("locklobby", Flight{3, "loss=5 jitter=50 seed=12", 2000, 0});
}

// The line of the players' report: a tenth of the packets lost, 80 ms of
// jitter and two steps an exchange, for 90 s of flight; the server's end of
// every player's line is as bad as the player's own.
TEST(LockRun, ThreeLobbyLaunchedMachinesOnALossierLineFlyOneWorld) {
  Flight f{3, "loss=10 jitter=80 seed=16", 3000, 0, 2};
  f.faultyServer = true;
  FlyFromTheLobby("locklobbylossier", f);
}

// A stranger at skyduel-lobby while it relays a flight of three: over and
// over it connects and, before and after the HELLO that the full room
// refuses, sends frame packets, data to all, the hub's stop and reset, a
// result and garbage. The three fly the whole flight in one world, every
// kill message reaches every machine, and the room keeps its three seats.
TEST(LockRun, ThreeLobbyLaunchedMachinesFlyOnPastAStrangerAtTheLobby) {
  Flight f{3, "", 2000, 0};
  f.lobbyStrangerSeconds = 15;
  FlyFromTheLobby("locklobbyhostile", f);
}

// Eight machines that the lobby launches, on a lossy line.
TEST(LockSoak, EightLobbyLaunchedMachinesOnALossyLineFlyOneWorld) {
  FlyFromTheLobby("locklobby8", Flight{8, "loss=5 jitter=50 seed=14", 3000, 0});
}

// Three machines for three minutes of flight (6000 steps) on a clean line,
// their chase pilots going for the ground now and then: passes at the
// column and the battery and some hit on them; by hand.
TEST(LockSoak, ThreeMachinesFightAndStrafeTheColumnOnACleanLine) {
  Flight f{3, "", 6000, 0};
  f.groundSpells = true;
  FlyTogether("lockstrafe", f);
}

// Ten minutes of flight (20 000 steps) under a 30-minute limit, the chase
// pilots going for the ground now and then; by hand.
TEST(LockSoak, EightMachinesOnALossyLineFlyTenMinutesInOneWorld) {
  Flight f{8, "loss=5 jitter=50 seed=13", 20000, 2, 2};
  f.groundSpells = true;
  FlyTogether("locksoak", f);
}

// Eight machines that the lobby launches, for ten minutes of flight under a
// 30-minute limit (by default a lobby game lasts the host's saved 5 minutes).
TEST(LockSoak, EightLobbyLaunchedMachinesOnALossyLineFlyTenMinutesInOneWorld) {
  Flight f{8, "loss=5 jitter=50 seed=15", 20000, 0};
  f.lobbyMinutes = 30;
  f.groundSpells = true;
  FlyFromTheLobby("locklobbysoak", f);
}

}  // namespace
