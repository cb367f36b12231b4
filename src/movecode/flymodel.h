// The flight model's object: what the movement walk and the player's controls
// read of it. The forces, the integration and the flight modes fill it in;
// until then ControlStiffness leaves the stick alone.
#pragma once

#include <cstdint>

struct AirItem;

struct FlightModel {
  std::uint8_t manualMode;     // the player flies the aircraft
  std::uint8_t keyboardStick;  // 1 while the keys, not an axis, steer
  std::uint8_t sensitivity;    // 0-3
  std::uint8_t elevatorBackCount, elevatorForwardCount;
  std::uint8_t aileronLeftCount, aileronRightCount;
  std::uint8_t rudderLeftCount, rudderRightCount;
};
extern FlightModel TheFlightModel;

void ControlStiffness(FlightModel& model, AirItem& aircraft);
