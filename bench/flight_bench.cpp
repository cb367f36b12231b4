// The simulation's step cost: one physics step of 100 aircraft of mixed
// types on seeded controls, and one step of 100 aircraft following routes
// (ten flights of ten on their own waypoints), each beside a copy of the 100
// aircraft records timed in the same run (the reference: touching every
// byte of the state the step works on once).
//
// Run from the release build: build/<dir>/bench/flight_bench.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../tests/movecode/flatground.h"
#include "3d/animdata.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "3d/world.h"
#include "general/gameclock.h"
#include "general/localrandom.h"
#include "general/settings.h"
#include "movecode/actypes.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/moveprim.h"

namespace {

constexpr int AIRCRAFT = 100;

struct Fleet {
  std::vector<std::unique_ptr<AirItem>> aircraft;
  std::vector<std::unique_ptr<WaypointItem>> waypoints;
  std::vector<AirItem> copy;
  std::vector<AirItem> start;  // the state every timed step begins from
  LocalRandom controls;
  World world{};

  explicit Fleet(bool onRoutes) : copy(AIRCRAFT) {
    flatground::Use();
    Clock.stepLength = 3;
    Settings.realismFlags = 0x2D;
    WorldInit(world);
    controls.Seed(12345);
    for (int i = 0; i < AIRCRAFT; ++i) {
      auto a = std::make_unique<AirItem>();
      a->SetClassCode(ICC_AIR);
      a->type = &AircraftRecord(i % AIRCRAFT_RECORDS);
      a->AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
      a->X = (i % 10) * 200000;
      a->Z = (i / 10) * 200000;
      a->Y = 150000 + i * 1000;
      a->Heading = static_cast<std::uint16_t>(i * 655);
      a->speed = static_cast<std::int16_t>(a->type->cruiseSpeed);
      a->speedCm = static_cast<std::int16_t>(a->speed * 10);
      a->speedMm = a->speed * 100;
      a->fuel = a->type->fuelCapacity;
      a->weight = static_cast<std::int16_t>(a->type->emptyWeight + a->fuel / 100000);
      a->throttle = 80;
      a->morale = 120;
      AddItemToSector(world, *a);
      aircraft.push_back(std::move(a));
    }
    if (!onRoutes) {
      Keep();
      return;
    }
    // Ten flights of ten, each on a loop of four waypoints of its own.
    for (int f = 0; f < 10; ++f) {
      WaypointItem* first = nullptr;
      WaypointItem* last = nullptr;
      for (int k = 0; k < 4; ++k) {
        auto w = std::make_unique<WaypointItem>();
        w->SetClassCode(ICC_WAYPOINT);
        w->X = (f % 10) * 200000 + (k & 1) * 300000;
        w->Z = (f / 10) * 200000 + (k >> 1) * 300000;
        w->Y = 150000;
        w->previous = last;
        if (last) last->next = w.get();
        if (!first) first = w.get();
        last = w.get();
        waypoints.push_back(std::move(w));
      }
      last->action = 4;  // back to the start: the route never ends
      AirItem* lead = aircraft[static_cast<std::size_t>(f * 10)].get();
      for (int m = 0; m < 10; ++m) {
        AirItem& a = *aircraft[static_cast<std::size_t>(f * 10 + m)];
        a.waypoint = first;
        a.slot = static_cast<std::uint8_t>((m % 8) << 5);
        a.leader = m ? lead : nullptr;
        a.groupLeader = lead;
        a.next = m < 9 ? aircraft[static_cast<std::size_t>(f * 10 + m + 1)].get() : nullptr;
      }
    }
  }
  ~Fleet() {
    for (auto& a : aircraft) FreeAnimData(a->AnimData);
    WorldInit(world);
    flatground::Leave();
  }

  void Keep() {
    start.resize(AIRCRAFT);
    for (int i = 0; i < AIRCRAFT; ++i) std::memcpy(&start[i], aircraft[i].get(), sizeof(AirItem));
  }
  // Back to the start state (same sectors, same animation blocks).
  void Restore() {
    for (int i = 0; i < AIRCRAFT; ++i) std::memcpy(aircraft[i].get(), &start[i], sizeof(AirItem));
  }
  void SeedControls() {
    for (auto& a : aircraft) {
      a->aileron = static_cast<std::int16_t>(controls.Next() >> 2);
      a->elevator = static_cast<std::int16_t>((controls.Next() >> 2) - 8192);
      a->rudder = static_cast<std::int16_t>((controls.Next() >> 3) - 4096);
    }
  }
  void Copy() {
    for (int i = 0; i < AIRCRAFT; ++i) std::memcpy(&copy[i], aircraft[i].get(), sizeof(AirItem));
    benchmark::DoNotOptimize(copy.data());
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Fleet fleet(false);
  FlightModel model{};
  FlightModelInit(model);
  for (auto _ : state) {
    state.PauseTiming();
    fleet.Restore();
    fleet.SeedControls();
    state.ResumeTiming();
    for (auto& a : fleet.aircraft) AircraftPhysicsStep(model, a.get());
    Clock.gameTime += 3;
  }
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_RouteStep(benchmark::State& state) {
  Fleet fleet(true);
  for (auto _ : state) {
    for (auto& a : fleet.aircraft) WaypointStep(*a, fleet.world, false);
    Clock.gameTime += 3;
    Clock.missionTime += 3;
  }
}
BENCHMARK(BM_RouteStep)->Unit(benchmark::kMicrosecond);

void BM_CopyOfTheRecords(benchmark::State& state) {
  Fleet fleet(false);
  for (auto _ : state) fleet.Copy();
}
BENCHMARK(BM_CopyOfTheRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
