// The automatic flight's hand-back: the player gets his aircraft from the
// automatic flight with its wings level and its nose no lower than a gentle
// descent, whatever attitude the automatic flight last gave it; nothing else
// that asks for the manual flight touches the attitude.
#include "movecode/automove.h"
#include "movecode/flatground.h"
#include "movecode/flightfixture.h"

namespace {

using namespace flightfixture;

constexpr std::int32_t kDegree = 182;

std::int32_t S16(std::uint16_t v) { return static_cast<std::int16_t>(v); }
std::uint16_t Angle(std::int32_t degrees) { return static_cast<std::uint16_t>(degrees * kDegree); }

class HandBackTest : public FlightModelTest {};

TEST_F(HandBackTest, TheAutomaticFlightHandsBackWithTheWingsLevelAndTheNoseUp) {
  const struct {
    const char* what;
    std::int32_t roll, pitch;  // degrees, as the automatic flight left them
    bool onGround;
    int request;
    std::int32_t wantRoll, wantPitch;  // 16-bit angles after the hand-back
  } cases[] = {
      {"a turn at the automatic flight's steepest bank", -75, 2, false, FLIGHT_MANUAL, 0, 2 * kDegree},
      {"a bank the other way, asked for as the other mode", 70, 0, false, 3, 0, 0},
      {"a gentle bank in a gentle descent", 20, -3, false, FLIGHT_MANUAL, 0, -3 * kDegree},
      {"a steep dive toward a lower waypoint", 30, -30, false, FLIGHT_MANUAL, 0, -910},
      {"just past the gentlest descent it keeps", 0, -6, false, FLIGHT_MANUAL, 0, -910},
      {"standing on its wheels", 4, 14, true, FLIGHT_MANUAL, 4 * kDegree, 14 * kDegree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AirItem& a = Flying(30000, 450);
    SetFlightMode(TheFlightModel, &a, false);
    a.Roll = Angle(c.roll);
    a.Pitch = Angle(c.pitch);
    a.Heading = 12345;
    a.rollRate = 10923;  // the automatic flight's roll rate
    a.contact = static_cast<std::uint8_t>(c.onGround ? a.contact | 0x80 : a.contact & 0x7F);
    ToggleFlightMode(TheFlightModel, c.request);
    EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
    EXPECT_EQ(S16(a.Roll), c.wantRoll);
    EXPECT_EQ(S16(a.Pitch), c.wantPitch);
    // The physics takes up the attitude it is given: no bank, no roll left.
    EXPECT_EQ(S16(a.fmRoll), c.wantRoll);
    EXPECT_EQ(S16(a.bankAngle), c.wantRoll);
    EXPECT_EQ(S16(a.fmPitch), c.wantPitch);
    EXPECT_EQ(a.rollRate, 0);
    EXPECT_EQ(a.Heading, 12345);
  }
}

// The simulation asks for the manual flight whenever the player's flight
// meets something (a sighting, hits, an attack waypoint): in manual flight
// those asks change nothing, and a locked wreck keeps its attitude too.
TEST_F(HandBackTest, OnlyAHandBackFromTheAutomaticFlightLevelsTheAircraft) {
  const struct {
    const char* what;
    std::uint8_t mode;
    int request;
  } cases[] = {
      {"manual flight asked for manual flight", FLIGHT_MANUAL, FLIGHT_MANUAL},
      {"manual flight given to the automatic flight", FLIGHT_MANUAL, FLIGHT_AUTOMATIC},
      {"a locked wreck asked for manual flight", FLIGHT_LOCKED, FLIGHT_MANUAL},
      {"a locked wreck asked for the other mode", FLIGHT_LOCKED, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AirItem& a = Flying(30000, 450);
    SetFlightMode(TheFlightModel, &a, true);
    if (c.mode == FLIGHT_LOCKED) ToggleFlightMode(TheFlightModel, FLIGHT_LOCKED);
    a.Roll = Angle(-60);
    a.Pitch = Angle(-40);
    ToggleFlightMode(TheFlightModel, c.request);
    EXPECT_EQ(S16(a.Roll), S16(Angle(-60)));
    EXPECT_EQ(S16(a.Pitch), S16(Angle(-40)));
  }
}

// Handed back from a turn at the steepest bank, the aircraft flies on with
// the stick in the middle: it keeps its height and its wings stay near level
// for the next twenty seconds.
TEST_F(HandBackTest, HandedBackFromASteepTurnItFliesOnLevelHandsOff) {
  // Flat ground under every source the flight reads, far below.
  flatground::Use();
  SetRouteGroundSource(flatground::AtPoint);
  AirItem& a = Flying(30000, 450);
  a.throttle = 100;
  SetFlightMode(TheFlightModel, &a, false);
  a.Roll = Angle(-75);
  a.Pitch = Angle(2);
  ToggleFlightMode(TheFlightModel, FLIGHT_MANUAL);
  std::int32_t lowest = a.Y, steepest = 0;
  for (int step = 0; step < 660; ++step) {
    ManualFlightStep(TheFlightModel);
    lowest = std::min(lowest, a.Y);
    steepest = std::max(steepest, std::abs(S16(a.Roll)));
  }
  SetRouteGroundSource(nullptr);
  flatground::Leave();
  EXPECT_GT(lowest, 30000 - 3000) << "the aircraft went down after the hand-back";
  EXPECT_LT(steepest, 15 * kDegree) << "the wings did not stay near level";
}

}  // namespace
