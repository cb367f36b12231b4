// The dogfight soak: a hundred aircraft and two flak batteries flown headless
// step after step. No step ends in a fatal error, the transients stay within
// their cap after every purge, the live heap stays within 1 MiB of its level
// at step 2000, and no step draws more than 256 of the shared generator's
// numbers. What the fight came to is reported at the end.
//
// This program counts the heap itself: it replaces the global operator new
// and delete, so it runs on its own.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "dogfightworld.h"
#include "movecode/goldentable.h"
#include "movecode/worldhash.h"

namespace {

// Live bytes of every block from operator new, counted by the C library's
// usable size of the block.
std::atomic<std::int64_t> liveHeap{0};

void* Counted(void* p) {
  if (p) liveHeap.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return Counted(p);
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
  const std::size_t a = static_cast<std::size_t>(align);
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a + (size ? 0 : a));
  if (!p) throw std::bad_alloc();
  return Counted(p);
}
void Release(void* p) {
  if (!p) return;
  liveHeap.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }

namespace {

constexpr int HEAP_BASE_STEP = 2000;
constexpr std::int64_t HEAP_TOLERANCE = 1 << 20;  // bytes either side of the level at HEAP_BASE_STEP
constexpr int DRAWS_PER_STEP = 256;               // the lock step's budget of shared numbers a step

class DogfightSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under the test's own home, which the test program makes and removes.
    const char* home = std::getenv("HOME");
    const std::string error =
        fight.Open(home && home[0] == '/' ? home : std::filesystem::temp_directory_path().string());
    ASSERT_EQ(error, "");
  }
  void TearDown() override { fight.Close(); }

  // Flies the fight for `steps` steps and checks every step as it goes.
  void Fly(int steps) {
    const std::vector<AirItem*> aircraft = fight.Aircraft();
    ASSERT_EQ(aircraft.size(), static_cast<std::size_t>(dogfight::AIRCRAFT));
    ASSERT_NE(ActiveGunnerList, nullptr);
    std::int64_t heapBase = 0, heapLow = 0, heapHigh = 0;
    int mostDraws = 0, mostDrawsStep = -1, crowdedSteps = 0, firstCrowded = -1, peakTransients = 0;
    int firstCombat = -1, peakCombat = 0;
    // The world hash every 1000 steps and at the end: the fight is the same
    // in every build and on every run.
    std::vector<goldentable::Checkpoint> table;
    for (int s = 0; s < steps; ++s) {
      const std::uint16_t drawnBefore = Maths.count;
      std::string fatal;
      try {
        fight.Step();
      } catch (const os::FatalExit& e) {
        fatal = e.text;
      }
      ASSERT_EQ(fatal, "") << "step " << s;
      const int draws = static_cast<std::uint16_t>(Maths.count - drawnBefore);
      if (draws > mostDraws) {
        mostDraws = draws;
        mostDrawsStep = s;
      }
      if (TransientPopulation > TRANSIENT_CAP) {
        if (firstCrowded < 0) firstCrowded = s;
        ++crowdedSteps;
      }
      peakTransients = std::max(peakTransients, TransientPopulation);
      const std::int64_t live = liveHeap.load(std::memory_order_relaxed);
      if (s == HEAP_BASE_STEP) heapBase = heapLow = heapHigh = live;
      if (s > HEAP_BASE_STEP) {
        heapLow = std::min(heapLow, live);
        heapHigh = std::max(heapHigh, live);
      }
      if ((s + 1) % 1000 == 0) table.push_back({s + 1, WorldHash(ThePersons)});
      if (s % 100 == 0) {
        const dogfight::Census c = fight.Count();
        if (firstCombat < 0 && c.inCombat > 0) firstCombat = s;
        peakCombat = std::max(peakCombat, c.inCombat);
      }
    }
    const dogfight::Census end = fight.Count();
    std::printf(
        "dogfight after %d steps: %d flying, %d destroyed, %d in combat (peak %d, first at step %d); "
        "peak transients %d; most shared draws in a step %d (step %d); heap %lld at step %d, "
        "then %lld to %lld\n",
        steps, end.flying, end.destroyed, end.inCombat, peakCombat, firstCombat, peakTransients, mostDraws,
        mostDrawsStep, static_cast<long long>(heapBase), HEAP_BASE_STEP, static_cast<long long>(heapLow),
        static_cast<long long>(heapHigh));
    RecordProperty("flying", end.flying);
    RecordProperty("destroyed", end.destroyed);
    RecordProperty("in_combat", end.inCombat);
    RecordProperty("peak_in_combat", peakCombat);
    RecordProperty("peak_transients", peakTransients);
    RecordProperty("most_draws", mostDraws);
    RecordProperty("heap_growth", static_cast<int>(heapHigh - heapBase));

    EXPECT_EQ(goldentable::CheckTable("dogfight" + std::to_string(steps),
                                      "the dogfight battlefield flown " + std::to_string(steps) + " steps", table),
              "");
    EXPECT_EQ(end.total, dogfight::AIRCRAFT);
    EXPECT_EQ(crowdedSteps, 0) << "first over the cap at step " << firstCrowded;
    EXPECT_LE(mostDraws, DRAWS_PER_STEP) << "at step " << mostDrawsStep;
    if (steps > HEAP_BASE_STEP) {
      EXPECT_LE(heapHigh - heapBase, HEAP_TOLERANCE) << heapBase << " at step " << HEAP_BASE_STEP;
      EXPECT_LE(heapBase - heapLow, HEAP_TOLERANCE) << heapBase << " at step " << HEAP_BASE_STEP;
    }
  }

  dogfight::World fight;
};

// The loaded fight: both sides' hundred aircraft under their group leaders,
// the groups paired with their opponents, the flak guns on the ground.
TEST_F(DogfightSoak, TheDogfightLoadsBothSidesInFlightsUnderGroupLeaders) {
  const std::vector<AirItem*> aircraft = fight.Aircraft();
  ASSERT_EQ(aircraft.size(), static_cast<std::size_t>(dogfight::AIRCRAFT));
  int side[3] = {0, 0, 0}, leaders = 0, flightLeaders = 0;
  std::uint8_t skillSeen[16] = {}, characterSeen[4] = {};
  int lowMorale = 0, highMorale = 0;
  for (AirItem* a : aircraft) {
    ++side[a->Side() & 3];
    if (!a->groupLeader) ++leaders;
    if (!a->leader) ++flightLeaders;
    if (a->groupLeader) {
      EXPECT_EQ(a->groupLeader->Side(), a->Side());
    } else if (a->Side() == 1) {
      // Each allied group was paired with the central group that targets it.
      ASSERT_NE(a->attacker, nullptr) << a->UID();
      EXPECT_EQ(a->attacker->Side(), 2);
    }
    EXPECT_GT(a->Y, dogfight::GROUND + 100000) << a->UID();
    skillSeen[a->Skill()] = 1;
    characterSeen[a->Character()] = 1;
    lowMorale += a->morale < 40;
    highMorale += a->morale >= 200;
  }
  EXPECT_EQ(side[1], 50);
  EXPECT_EQ(side[2], 50);
  EXPECT_EQ(leaders, 10);        // five groups a side
  EXPECT_EQ(flightLeaders, 30);  // three flights a group
  EXPECT_GE(std::count(skillSeen, skillSeen + 16, 1), 12);
  EXPECT_EQ(std::count(characterSeen, characterSeen + 4, 1), 4);
  EXPECT_GT(lowMorale, 0);
  EXPECT_GT(highMorale, 0);
  // The four flak guns wait among the dormant gunners.
  ASSERT_NE(ActiveGunnerList, nullptr);
  int guns = 0;
  const GunnerHalf& dormant = ActiveGunnerList->dormant;
  const GunnerPage* page = dormant.page;
  do {
    for (const Item* item : page->slot) guns += item && item->ClassCode() != ICC_AIR;
    page = page->next;
  } while (page && page != dormant.page);
  EXPECT_EQ(guns, 4);
}

// In CI: 20 000 steps, ten minutes of game time.
TEST_F(DogfightSoak, TwentyThousandSteps) { Fly(20000); }

// By hand (label soak): 120 000 steps, an hour of game time.
TEST_F(DogfightSoak, AnHourOfGameTime) { Fly(120000); }

}  // namespace
