// The in-flight map of every quick mission, from the main menu on the
// headless backends: M opens it over the flight, and the area it shows holds
// the player's aircraft and every marker of the route, whatever area the
// mission's map word names. (The quick missions name the first area, while
// their battlefields lie in the second; a map of the wrong area would put
// the aircraft and the route off its edges.)
#include <cstdio>
#include <string>
#include <vector>

#include "ui/flight/pilotkit.h"
#include "ui/maps/flightmap.h"

namespace {

using namespace pilotkit;

constexpr Key kMap{0x4D, 0x32};  // 'M'
constexpr int kOpenAt = 60, kCloseAt = 100, kLeaveAt = 140;

Flight* flying = nullptr;

bool Within(std::int32_t x, std::int32_t y, const FlightMapSheet& m) {
  return x >= 0 && x <= m.mapWidth && y >= 0 && y <= m.mapHeight;
}

// The flight's map as the program builds it, and what it shows: its area,
// whether the aircraft lies on it, and the route's markers that do.
Sheet* WatchedFlightMap(Sheet* flight, std::uint8_t* mapMode) {
  Sheet* sheet = MakeFlightMapSheet(ScreenXY{0, 0}, flight->window, mapMode);
  const auto* m = dynamic_cast<const FlightMapSheet*>(sheet);
  if (flying != nullptr && m != nullptr) {
    int on = 0;
    for (int i = 0; i < m->markerCount; ++i) on += Within(m->markers[i].x, m->markers[i].z, *m);
    const int area = m->area == &MAP_AREA1 ? 1 : m->area == &MAP_AREA2 ? 2 : 0;
    flying->Note("map area " + std::to_string(area) + " word " + std::to_string(MissionRec.I16(MR_MAPWORD)) +
                 " aircraft " + (Within(m->playerX, m->playerY, *m) ? "on" : "off") + " markers " + std::to_string(on) +
                 " of " + std::to_string(m->markerCount));
  }
  return sheet;
}

void LooksAtTheMap(Flight& r, const AirItem&) {
  HoldKeys(r, false, false, false, false);
  if (r.steps == kOpenAt || r.steps == kCloseAt) r.Press(kMap);
  if (r.steps >= kLeaveAt) r.leave = true;
}

struct Quick {
  int aircraftRow, missionRow;
};

class QuickMissionMap : public ::testing::TestWithParam<Quick> {};

TEST_P(QuickMissionMap, ShowsTheAircraftAndTheWholeRoute) {
  Flight r;
  r.opt.aircraftRow = GetParam().aircraftRow;
  r.opt.missionRow = GetParam().missionRow;
  r.opt.keyboard = true;
  r.opt.pilot = LooksAtTheMap;
  r.opt.maxSteps = 2000;
  flying = &r;
  FlightChildBuilderTable().flightMap = WatchedFlightMap;
  Fly(r);
  ASSERT_EQ(r.fatal, "");
  std::string log;
  for (const std::string& line : r.log) log += line + "\n";
  SCOPED_TRACE(log);
  int area = 0, word = 0, on = 0, of = 0, step = 0;
  char aircraft[4] = {};
  int maps = 0;
  for (const std::string& line : r.log)
    if (std::sscanf(line.c_str(), "%d map area %d word %d aircraft %3s markers %d of %d", &step, &area, &word, aircraft,
                    &on, &of) == 6)
      ++maps;
  ASSERT_EQ(maps, 1) << "M opened no map (or more than one)";
  EXPECT_NE(area, 0);
  EXPECT_STREQ(aircraft, "on");
  EXPECT_GT(of, 1) << "the map shows no route";
  EXPECT_EQ(on, of);
}

// Both groups of quick missions: the first group's aircraft (row 0) and the
// second's (row 2), each with its eight missions.
std::vector<Quick> EveryQuickMission() {
  std::vector<Quick> all;
  for (int aircraft : {0, 2})
    for (int mission = 0; mission < 8; ++mission) all.push_back({aircraft, mission});
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryOne, QuickMissionMap, ::testing::ValuesIn(EveryQuickMission()),
                         [](const ::testing::TestParamInfo<Quick>& p) {
                           return "Aircraft" + std::to_string(p.param.aircraftRow) + "Mission" +
                                  std::to_string(p.param.missionRow);
                         });

}  // namespace
