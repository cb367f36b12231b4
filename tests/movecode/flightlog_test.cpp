// The flight log: its lines, their spacing and a new flight's header.
#include "movecode/flightlog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "movecode/flightfixture.h"
#include "movecode/flymodel.h"

namespace {

using namespace flightfixture;

std::vector<std::string> Lines(std::FILE* f) {
  std::vector<std::string> out;
  std::rewind(f);
  char buf[1024];
  while (std::fgets(buf, sizeof buf, f) != nullptr) out.emplace_back(buf);
  return out;
}

TEST_F(FlightModelTest, TheFlightLogWritesEveryTenthStepAndStartsEachFlight) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  SetFlightLog(f);
  AirItem& a = Flying();
  SetFlightMode(TheFlightModel, &a, false);
  a.throttle = 73;
  for (int i = 0; i < 25; ++i) FlightLogStep(TheFlightModel);
  std::vector<std::string> lines = Lines(f);
  ASSERT_EQ(lines.size(), 4u);  // the flight's line, then steps 0, 10 and 20
  EXPECT_EQ(lines[0].rfind("flight uid=", 0), 0u) << lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("t=", 0), 0u) << lines[i];
    for (const char* field : {" pos=", " agl=", " speed=", " shown=", " pitch=", " roll=", " heading=", " rpm=",
                              " damage=", " movecode=", " view=", " throttle=73 "})
      EXPECT_NE(lines[i].find(field), std::string::npos) << field << " in " << lines[i];
  }
  // Another aircraft flown: a new flight line, and its steps counted afresh.
  AirItem& b = Flying();
  TheFlightModel.aircraft = &b;
  FlightLogStep(TheFlightModel);
  lines = Lines(f);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4].rfind("flight uid=", 0), 0u);
  SetFlightLog(nullptr);
  std::fclose(f);
}

}  // namespace
