// Air groups for the AI's tests: a world of SimTest's whose music requests
// are kept and whose sighting table is cleared around each test, and groups
// of formed-up flights made in it.
#pragma once

#include <vector>

#include "3d/animdata.h"
#include "ai/knownac.h"
#include "ai/engage.h"
#include "simfixture.h"

class AirGroupTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    music.clear();
    SetMusicRequestSink(Heard);
    ClearKnownAC();
  }
  void TearDown() override {
    SetMusicRequestSink(nullptr);
    ClearKnownAC();
    SimTest::TearDown();
  }

  // An air group of a side: flights of the sizes given, each leader first,
  // all formed up; the first aircraft leads the group.
  std::vector<std::vector<AirItem*>> FormedGroup(const std::vector<int>& sizes, std::int32_t x, std::uint8_t side) {
    std::vector<std::vector<AirItem*>> flights;
    AirItem* first = nullptr;
    for (int f = 0; f < static_cast<int>(sizes.size()); ++f) {
      std::vector<AirItem*> flight;
      for (int i = 0; i < sizes[f]; ++i) {
        AirItem& a = Aircraft(x + 1000 * f, 100000, 1000 * i);
        a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
        a.movecode = static_cast<std::uint8_t>(side << 6);
        a.slot = static_cast<std::uint8_t>((i << 5) | f);
        a.SetFormedUp(true);
        a.groupLeader = first;
        if (i) {
          a.leader = flight[0];
          flight.back()->next = &a;
        }
        if (!first) {
          first = &a;
          a.groupLeader = nullptr;
        }
        flight.push_back(&a);
      }
      if (!flights.empty()) flights.back()[0]->nextFlight = flight[0];
      flights.push_back(flight);
    }
    return flights;
  }

  // The music the tests' steps asked for, in order.
  static void Heard(int n) { music.push_back(n); }
  static inline std::vector<int> music;
};
