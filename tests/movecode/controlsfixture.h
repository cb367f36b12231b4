// The player's controls read in a SimTest world: fresh key and control
// tables, and a stick whose four axes the test sets (none centred until it
// does).
#pragma once

#include "input/keytests.h"
#include "movecode/flycontrols.h"
#include "simfixture.h"

class ControlsSimTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ClearKeyTables();
    ResetControlTables();
    for (SWord& v : axisValues) v = AXIS_NOVALUE;
    SetControlAxisSource(TestAxes);
  }
  void TearDown() override {
    SetControlAxisSource(nullptr);
    ClearKeyTables();
    ResetControlTables();
    SimTest::TearDown();
  }
  // One frame's read of the player's controls into the aircraft.
  void Frame(AirItem& a) { ReadPlayerControls(TheFlightModel, a); }

  // The stick's axes, as the control axis source gives them.
  static int TestAxes(AxisUsesField wanted, SWord* out) {
    if (!UsesHas(wanted, AU_AILERON)) return 0;
    for (int i = 0; i < 4; ++i) out[i] = axisValues[i];
    return 4;
  }
  static inline SWord axisValues[4];
};
