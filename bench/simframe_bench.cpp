// The simulation's step at three sizes of fight: 8, 64 and 512 aircraft. Two
// sides in air groups 3 km apart fly towards each other, as the sample
// dogfight's do, engage on sight and fight: fighters and two-seaters (whose
// rear gunners shoot), a flak battery on each side's ground below, bullets,
// shells, debris and smoke. The fights are battlefields written here in the
// compiled format and read by the loader onto flat ground with the sample
// data set's shapes (the dogfight world of tests/soak, no frame drawn).
//
// 8 aircraft: one group a side of two flights of two. 64: four groups of
// eight a side (flights of four). 512: eight fights of 64, 12 km apart (out
// of each other's sighting), read one after another into one world. The
// sighting table lists at most 100 aircraft (a 101st is fatal) and a side's
// own identifier band holds 127, so the 512 keep 12 or 13 aircraft of each
// fight in the table, the group leaders first (the others fight through
// their groups' engagement and are seen by none), and the fights past the
// third take identifiers from a band of no meaning to the simulation.
//
// Each run reads its fight afresh and flies it WARM_UP_STEPS steps before
// the timed ones, so every run of a size flies the same steps; a run whose
// world hash differs from the first run's of its size stops with an error.
// Beside the step, in the same run: the stages timed one by one (a clock
// reading as each begins) and a copy of the aircraft's records. The
// counters give the step against real time: a step covers 30 ms of game
// time, a 60 Hz frame is 16.7 ms.
//
// Run from the release build: build/<dir>/bench/simframe_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "../tests/soak/dogfightworld.h"
#include "stagetimes.h"
#include "H/bftokens.h"
#include "H/bftypes.h"
#include "general/localrandom.h"
#include "movecode/worldhash.h"

namespace {

constexpr int WARM_UP_STEPS = 1500;
constexpr int TIMED_STEPS = 2000;
constexpr double STEP_SECONDS = 0.030;        // game time a step covers
constexpr double FRAME_SECONDS = 1.0 / 60.0;  // a 60 Hz frame

// ---------------------------------------------------------------------------
// The battlefield writer: records as the compiler lays them out.

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t FIGHT_FILE = 0x7A4A;  // the number the loader is asked for
constexpr std::int32_t CENTRE_X = 41943040;   // the middle of the landscape's region B
constexpr std::int32_t CENTRE_Z = 15728640;
constexpr std::int32_t SIDE_OFFSET = 150000;     // each side 1.5 km from the centre
constexpr std::int32_t FIGHT_SPACING = 1200000;  // 12 km between the fights of the 512
constexpr std::int32_t KM_1 = 100000;

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void IntRec(Bytes& b, std::int32_t v) {
  b.push_back(v < 0 ? T_negint : T_int);
  Put32(b, static_cast<std::uint32_t>(v < 0 ? -v : v));
}
void Field(Bytes& b, std::uint8_t code, std::int32_t v) {
  b.push_back(code);
  IntRec(b, v);
}
void Construct(Bytes& b, std::uint8_t code, int children) {
  b.insert(b.end(), {code, T_linklist, static_cast<std::uint8_t>(children)});
}
void Position(Bytes& b, std::int32_t x, std::int32_t y, std::int32_t z) {
  Construct(b, T_pos, 1);
  Construct(b, T_abs, 3);
  Field(b, T_x, x);
  Field(b, T_y, y);
  Field(b, T_z, z);
}
// Global `index` := value, as a top-level set-value.
void SetValue(Bytes& b, std::int32_t index, std::int32_t value) {
  Construct(b, T_setval, 2);
  b.insert(b.end(), {T_count, T_mainprog});
  IntRec(b, index);
  b.push_back(T_count);
  IntRec(b, value);
}

// The fighters' and two-seaters' types of a side's groups, and their
// formations, as the sample dogfight has them.
constexpr std::uint8_t ALLIED_TYPES[5][2] = {
    {PT_CAMEL, PT_DH4}, {PT_SE5A, PT_RE8}, {PT_SPAD, PT_FK8}, {PT_DOLPHIN, PT_DH4}, {PT_NIEUPORT17, PT_RE8}};
constexpr std::uint8_t CENTRAL_TYPES[5][2] = {{PT_DR1, PT_DFW},
                                              {PT_ALBATROSDIII, PT_HALBERSTADT},
                                              {PT_DVII, PT_LVG},
                                              {PT_PFALZDIII, PT_RUMPLER},
                                              {PT_ALBATROS, PT_DFW}};
constexpr std::uint8_t FORMATIONS[5] = {FORM_FLATV, FORM_STACKEDV, FORM_DIAMOND, FORM_FLATBOX, FORM_WIDEV};

struct Layout {
  int groupsPerSide;
  int perGroup;  // aircraft in a group
  int inWing;    // aircraft in a flight
};
constexpr Layout SMALL_FIGHT{1, 4, 2};
constexpr Layout FIGHT_OF_64{4, 8, 4};

// The identifiers of the leaders of fight `fight`'s group g: the first three
// fights' in the sides' own bands (their aircraft follow from those bands),
// the later fights' in the map-mark band, which nothing in the simulation
// reads. The top of each band, clear of the loader's cursor from below.
std::uint16_t LeaderUID(int fight, int group, int groups, bool allied) {
  const int k = fight * groups + group;
  if (fight < 3) return static_cast<std::uint16_t>((allied ? 0x4FF : 0x57F) - k);
  const int later = (fight - 3) * groups + group;
  return static_cast<std::uint16_t>((allied ? 0x9FF : 0x9BF) - later);
}

void AirGroup(Bytes& b, const Layout& layout, int fight, int g, bool allied, std::int32_t cx, std::int32_t cz) {
  const std::int32_t own = allied ? cx - SIDE_OFFSET : cx + SIDE_OFFSET;
  const std::int32_t other = allied ? cx + SIDE_OFFSET : cx - SIDE_OFFSET;
  const std::int32_t y = 150000 + 30000 * g;
  const std::int32_t z = cz + (2 * g - (layout.groupsPerSide - 1)) * 40000;
  Construct(b, T_airgrp, 7);
  Position(b, own, y, z);
  Construct(b, T_route, 2);
  Construct(b, T_waypoint, 2);
  Position(b, other, y, z);
  b.insert(b.end(), {T_range, T_count});
  IntRec(b, KM_1);
  Construct(b, T_waypoint, 2);
  Position(b, own, y, z);
  Field(b, T_wpact, WP_LOOP);
  Field(b, T_form, FORMATIONS[g % 5]);
  Field(b, T_inwing, layout.inWing);
  Field(b, T_inform, layout.perGroup);
  Field(b, T_duty, DUTY_PATROL);

  const std::uint8_t(&types)[2] = allied ? ALLIED_TYPES[g % 5] : CENTRAL_TYPES[g % 5];
  Construct(b, T_itemA, allied ? 7 : 8);
  Field(b, T_nation, allied ? NAT_ALLIED : NAT_CENTRAL);
  // The type by flight: the first flight fighters, the second two-seaters.
  b.insert(b.end(), {T_type, T_list, T_linklist, 2});
  Field(b, T_type, types[0]);
  Field(b, T_type, types[1]);
  // Skill, morale and character drawn for each aircraft over their ranges.
  b.insert(b.end(), {T_skill, T_count, T_random, T_linklist, 2});
  IntRec(b, 0);
  IntRec(b, 16);
  b.insert(b.end(), {T_morale, T_count, T_random, T_linklist, 3});
  IntRec(b, 0);
  IntRec(b, 16);
  IntRec(b, 17);
  b.insert(b.end(), {T_character, T_random, T_linklist, 2});
  Field(b, T_character, CHAR_CAUTIOUS);
  IntRec(b, 4);
  if (!allied) {
    // The central leader targets the allied leader at its height, which
    // pairs the two groups' flights at the load.
    b.insert(b.end(), {T_target, T_setuid});
    IntRec(b, LeaderUID(fight, g, layout.groupsPerSide, true));
  }
  Field(b, T_move, MOVE_ENGAGEONSIGHT);
  Field(b, T_setuid, LeaderUID(fight, g, layout.groupsPerSide, allied));
}

void SimpleItem(Bytes& b, std::int32_t shape, std::int32_t x, std::int32_t z) {
  Construct(b, T_itemS, 2);
  Field(b, T_shape, shape);
  Position(b, x, -10, z);
}

// One fight round (cx, cz): the side numbers, a battery of a heavy and a
// light anti-aircraft gun under each side, then the allied groups and the
// central groups.
Bytes FightFile(const Layout& layout, int fight, std::int32_t cx, std::int32_t cz) {
  Bytes b;
  const char header[] = "BATTLEFIELD simframe bench\x1a\n";
  b.insert(b.end(), header, header + sizeof header);  // with its closing 0
  b.push_back(T_bfsave);
  b.push_back(T_linklist);
  b.push_back(static_cast<std::uint8_t>(3 + 2 * layout.groupsPerSide));
  SetValue(b, 86, 0);
  SetValue(b, 87, 15);
  Construct(b, T_itemgrp, 4);
  SimpleItem(b, SHAPE_HEAVYFLAK_1, cx - 50000, cz - 3000);
  SimpleItem(b, SHAPE_LIGHTAA_1, cx - 50000, cz + 3000);
  SimpleItem(b, SHAPE_HEAVYFLAK_2, cx + 50000, cz - 3000);
  SimpleItem(b, SHAPE_LIGHTAA_2, cx + 50000, cz + 3000);
  for (int g = 0; g < layout.groupsPerSide; ++g) AirGroup(b, layout, fight, g, true, cx, cz);
  for (int g = 0; g < layout.groupsPerSide; ++g) AirGroup(b, layout, fight, g, false, cx, cz);
  return b;
}

Bytes fileBytes;  // the fight the loader reads next
bool FightSource(std::uint16_t file, std::vector<std::uint8_t>& bytes) {
  if (file != FIGHT_FILE) return false;
  bytes = fileBytes;
  return true;
}

// ---------------------------------------------------------------------------
// The world: the dogfight's headless world, its battlefield replaced.

class Fight {
 public:
  // The headless world, once for the run.
  static Fight& The() {
    static Fight* fight = [] {
      auto* f = new Fight;
      const std::string error = f->base_.Open(std::filesystem::temp_directory_path().string());
      if (!error.empty()) {
        std::fprintf(stderr, "simframe: %s\n", error.c_str());
        std::exit(1);
      }
      std::atexit([] { The().base_.Close(); });
      return f;
    }();
    return *fight;
  }

  // Frees what is loaded and reads a fight of `aircraft` (8, 64 or 512)
  // from the same starting state every time: "" when loaded.
  std::string Load(int aircraft) {
    ::World& world = base_.world;
    SetSimulatedWorld(nullptr);
    if (ActiveGunnerList) FreeGunnerList(ActiveGunnerList);
    FreeBattlefieldLoad(ThePersons, world);
    // The freed world's live transients leave the manager's counts.
    ResetTransientManager(Transients);
    ResetPersons(ThePersons);
    ClearKnownAC();
    KnownAC.cursor = 0;
    Maths.ResetRandom();
    SimEffects = LocalRandom{};
    MoveTarget = MoveTargetRecord{};
    ClockReset(Clock);
    MissionRec = MissionRecord{};
    TheFlightModel = FlightModel{};
    SetBattlefieldFileSource(FightSource);
    try {
      ResetBattlefieldLoader(ThePersons);
      if (aircraft <= 8) {
        fileBytes = FightFile(SMALL_FIGHT, 0, CENTRE_X, CENTRE_Z);
        ReadBattlefieldFile(ThePersons, &world, FIGHT_FILE);
      } else {
        const int fights = aircraft / 64;
        std::vector<AirItem*> listed;  // of the 512, listed again once all are read
        for (int f = 0; f < fights; ++f) {
          const std::int32_t cx = fights == 1 ? CENTRE_X : CENTRE_X + (2 * (f % 4) - 3) * FIGHT_SPACING / 2;
          const std::int32_t cz = fights == 1 ? CENTRE_Z : CENTRE_Z + (2 * (f / 4) - 1) * FIGHT_SPACING / 2;
          MobileItem* const before = ThePersons.aircraftList;
          fileBytes = FightFile(FIGHT_OF_64, f, cx, cz);
          ReadBattlefieldFile(ThePersons, &world, FIGHT_FILE);
          if (fights > 1) Unlist(before, KNOWN_AC_FILLED * (f + 1) / fights - KNOWN_AC_FILLED * f / fights, listed);
        }
        for (AirItem* a : listed) AddKnownAC(*a);
      }
      if (HasUnresolvedRefs(ThePersons)) return "unresolved references";
      NewGunnerList(world);
    } catch (const os::FatalExit& e) {
      return "load: " + e.text;
    }
    SetSimulatedWorld(&world);
    return "";
  }

  void Step() { base_.Step(); }
  ::World& world() { return base_.world; }
  dogfight::Census Count() const { return base_.Count(); }
  std::vector<AirItem*> Aircraft() const { return base_.Aircraft(); }

  static int Listed() {
    int n = 0;
    for (AirItem* a : KnownAC.slots) n += a != nullptr;
    return n;
  }

 private:
  // Takes the aircraft read since `before` headed the list out of the
  // sighting table, so that the next fight's fit, and puts `keep` of them on
  // `listed`: the group leaders, then flight leaders in list order.
  static void Unlist(MobileItem* before, int keep, std::vector<AirItem*>& listed) {
    std::vector<AirItem*> fresh;
    for (MobileItem* m = ThePersons.aircraftList; m && m != before; m = m->listLink)
      fresh.push_back(static_cast<AirItem*>(m));
    int kept = 0;
    for (AirItem* a : fresh)
      if (!a->groupLeader) {
        listed.push_back(a);
        ++kept;
      }
    for (AirItem* a : fresh)
      if (a->groupLeader && !a->leader && kept < keep) {
        listed.push_back(a);
        ++kept;
      }
    for (AirItem* a : fresh) RemoveKnownAC(*a);
  }

  dogfight::World base_;
};

// Reads the fight and flies the warm-up; fails the run when it does not load.
bool Prepare(benchmark::State& state, int aircraft, int warmUp) {
  Fight& f = Fight::The();
  const std::string error = f.Load(aircraft);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return false;
  }
  for (int s = 0; s < warmUp; ++s) f.Step();
  return true;
}

// The world hashes each size's first run left after the warm-up and at the
// end; later runs must match them.
std::map<int, std::pair<std::uint64_t, std::uint64_t>> firstHashes;

void CheckRepeat(benchmark::State& state, int aircraft, std::uint64_t warm, std::uint64_t end) {
  const auto found = firstHashes.find(aircraft);
  if (found == firstHashes.end()) {
    firstHashes[aircraft] = {warm, end};
    return;
  }
  if (found->second != std::make_pair(warm, end)) state.SkipWithError("the fight did not repeat its steps");
}

void Census(benchmark::State& state, const dogfight::Census& start) {
  const dogfight::Census c = Fight::The().Count();
  state.counters["aircraft"] = c.total;
  state.counters["listed"] = Fight::Listed();
  state.counters["flying_start"] = start.flying;
  state.counters["combat_start"] = start.inCombat;
  state.counters["flying"] = c.flying;
  state.counters["in_combat"] = c.inCombat;
  state.counters["destroyed"] = c.destroyed;
  state.counters["transients"] = TransientPopulation;
}

// The step against real time, from the timed loop's CPU time (the thread's
// own, so that a shared machine's other work stays out): its share of the
// 30 ms of game time it covers and of a 60 Hz frame (one that runs a whole
// step), and how many steps run in the time one covers.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Budget(benchmark::State& state, double loopSeconds) {
  const double step = loopSeconds / static_cast<double>(state.iterations());
  state.counters["step_us"] = step * 1e6;
  state.counters["x_realtime"] = STEP_SECONDS / step;
  state.counters["pct_of_30ms"] = 100.0 * step / STEP_SECONDS;
  state.counters["pct_of_60Hz"] = 100.0 * step / FRAME_SECONDS;
  state.SetItemsProcessed(state.iterations());
}

void BM_SimulateFrame(benchmark::State& state) {
  const int aircraft = static_cast<int>(state.range(0));
  if (!Prepare(state, aircraft, WARM_UP_STEPS)) return;
  Fight& f = Fight::The();
  const dogfight::Census start = f.Count();
  const std::uint64_t warm = WorldHash(ThePersons);
  const double t0 = ThreadSeconds();
  for (auto _ : state) f.Step();
  const double loop = ThreadSeconds() - t0;
  CheckRepeat(state, aircraft, warm, WorldHash(ThePersons));
  Census(state, start);
  Budget(state, loop);
}
BENCHMARK(BM_SimulateFrame)->Arg(8)->Arg(64)->Arg(512)->Iterations(TIMED_STEPS)->Unit(benchmark::kMicrosecond);

// The stages one by one, over the same steps as the run above.
void BM_SimulateFrameStages(benchmark::State& state) {
  const int aircraft = static_cast<int>(state.range(0));
  if (!Prepare(state, aircraft, WARM_UP_STEPS)) return;
  Fight& f = Fight::The();
  const dogfight::Census start = f.Count();
  const std::uint64_t warm = WorldHash(ThePersons);
  stagetimes::RunStages(state, f.world());
  CheckRepeat(state, aircraft, warm, WorldHash(ThePersons));
  Census(state, start);
}
BENCHMARK(BM_SimulateFrameStages)->Arg(8)->Arg(64)->Arg(512)->Iterations(TIMED_STEPS)->Unit(benchmark::kMicrosecond);

// Reference: a copy of the aircraft's records, the same bytes as the items.
void BM_CopyAircraftRecords(benchmark::State& state) {
  const int aircraft = static_cast<int>(state.range(0));
  if (!Prepare(state, aircraft, 0)) return;
  const std::vector<AirItem*> all = Fight::The().Aircraft();
  std::vector<AirItem> copy(all.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < all.size(); ++i) std::memcpy(&copy[i], all[i], sizeof(AirItem));
    benchmark::ClobberMemory();
  }
  state.counters["aircraft"] = static_cast<double>(all.size());
  state.counters["record_bytes"] = sizeof(AirItem);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * all.size() * sizeof(AirItem)));
}
BENCHMARK(BM_CopyAircraftRecords)->Arg(8)->Arg(64)->Arg(512)->Iterations(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
