// The flight model in a SimTest world: its object initialised on the test's
// world, fresh key and control tables, no stick axes, a flat ground at
// groundY and the stick's feedback cleared; Flying() makes an aircraft in
// the air at a speed.
#pragma once

#include <cstring>

#include "3d/animdata.h"
#include "general/controls.h"
#include "input/keytests.h"
#include "movecode/flycontrols.h"
#include "movecode/flymodel.h"
#include "movecode/simfixture.h"

namespace flightfixture {

inline int NoAxes(AxisUsesField, SWord*) { return 0; }
inline std::int32_t groundY = 0;
inline std::int32_t FlatGround(const Item&, std::uint16_t, std::uint16_t) { return groundY; }

class FlightModelTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    FlightModelInit(TheFlightModel);
    TheFlightModel.world = &world;
    ClearKeyTables();
    ResetControlTables();
    ResetControlStiffness();
    SetControlAxisSource(NoAxes);
    groundY = 0;
    SetFlightGroundSource(FlatGround);
    std::memset(&Controls.axes[AU_FB_CTRLSHAKE], 0, sizeof(Axis));
    std::memset(&Controls.axes[AU_FB_CTRLSTIFF], 0, sizeof(Axis));
  }
  void TearDown() override {
    SetFlightGroundSource(nullptr);
    SetControlAxisSource(nullptr);
    ClearKeyTables();
    ResetControlTables();
    TheFlightModel = FlightModel{};
    SimTest::TearDown();
  }
  AirItem& Flying(std::int32_t y = 100000, std::int16_t speed = 400) {
    AirItem& a = Aircraft(0, y, 0, 0);
    a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    a.speed = speed;
    a.speedCm = static_cast<std::int16_t>(speed * 10);
    a.speedMm = speed * 100;
    a.fuel = 5000000;
    a.weight = static_cast<std::int16_t>(a.type->emptyWeight + 50);
    a.throttle = 80;
    return a;
  }
  static Axis& Shake() { return Controls.axes[AU_FB_CTRLSHAKE]; }
  static bool ShakeCleared() {
    Axis& s = Shake();
    return s.position == 1 && FB_LX(s) == 0 && FB_LY(s) == 0 && FB_LZ(s) == 0 && FB_RX(s) == 0 && FB_RY(s) == 0 &&
           FB_RZ(s) == 0;
  }
};

}  // namespace flightfixture
