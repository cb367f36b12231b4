// The flight model: the one object that flies aircraft by physics. It holds
// the aircraft the player controls, the mode it is flown in, the scratch
// values of the last force evaluation and the constant tables. The player's
// aircraft goes through ManualFlightStep once a frame; the AI flies its own
// aircraft through AircraftPhysicsStep, the same forces.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;
struct World;

inline constexpr std::uint8_t FLIGHT_AUTOMATIC = 0;
inline constexpr std::uint8_t FLIGHT_MANUAL = 1;
inline constexpr std::uint8_t FLIGHT_LOCKED = 2;

struct FlightModel {
  World* world;
  std::uint8_t mode;  // FLIGHT_AUTOMATIC, FLIGHT_MANUAL or FLIGHT_LOCKED
  AirItem* aircraft;  // the controlled aircraft; null when none
  std::int32_t lift;  // N, both halves
  std::int16_t rightWingAngle;
  std::int16_t rightLocalAngle, leftLocalAngle;
  std::int16_t leftWingAngle;
  std::int16_t density;          // g/m3
  std::int16_t liftCoefficient;  // thousandths / 10
  std::int16_t soundSpeed;       // m/s
  std::int16_t sinPitch, cosPitch, sinHeading, cosHeading;
  std::int16_t sinSlip, cosSlip;
  std::int16_t finAngle;
  std::int16_t sinRoll, cosRoll;
  std::int32_t drag;
  std::int32_t trimMoment;
  std::int32_t bodyDrag;
  std::int32_t tailDrag, finDrag, tailLift, finForce;
  std::int32_t rightLift, leftLift, rightDrag, leftDrag;
  std::int32_t sideForce;
  std::int32_t dynamicPressure;  // N/m2
  std::int32_t groundLevel;      // cm: on the ground at Y <= groundLevel
  std::int32_t yawTipSpeed, slipTwist, rollTipSpeed;
  std::int32_t leftTipForward, rightTipForward, leftTipUp, rightTipUp;
  std::int32_t aileronTwist;
  std::int32_t finRateSpeed, finRateAngle;
  std::int32_t tailRateSpeed, tailRateAngle;
  std::int32_t weightTenth;
  std::int32_t restCheckTime;  // game time of the last at-rest check
  std::int32_t thrust;
  std::int16_t airTrackHeading, airTrackPitch;
  std::int16_t keyboardStick;  // 1 while the keys, not an axis, steer
  std::uint16_t sensitivity;   // 0-3
  std::uint16_t forwardKeyStep, backKeyStep, leftKeyStep, rightKeyStep, rudderLeftStep, rudderRightStep;
  std::uint16_t stepRemainder;  // hundredths not yet used by whole steps
  const std::uint16_t* deflectionTable;
  const std::uint16_t* soundSpeedTable;
  const std::uint16_t* densityTable;
};
extern FlightModel TheFlightModel;

// The constant tables and no aircraft; runs before main.
void FlightModelInit(FlightModel& model);
void SetFlightMode(FlightModel& model, AirItem* aircraft, bool manual);
// 0 or 1 asks for that mode, 3 for the other one, 2 locks the mode.
void ToggleFlightMode(FlightModel& model, int request);
void BindAircraft(FlightModel& model, AirItem& aircraft);
void ResetFlightState(FlightModel& model, AirItem& aircraft);
void ManualFlightStep(FlightModel& model);
void AircraftPhysicsStep(FlightModel& model, AirItem* aircraft);
void StepForces(FlightModel& model, AirItem& aircraft);
void ControlLimits(FlightModel& model, AirItem& aircraft);
void ControlStiffness(FlightModel& model, AirItem& aircraft);
// A stick value shaped by its cube: small deflections almost vanish.
std::int16_t CubeControl(std::int16_t v);

// The realism and option words that rule an aircraft's flight: the player's
// own settings for the model's aircraft, the shared word for any other.
std::uint32_t RealismFor(const FlightModel& model, const AirItem& aircraft);
std::uint32_t OptionsFor(const FlightModel& model, const AirItem& aircraft);

// The player's aircraft: what ends the mission, what the views follow and
// what the sounds and messages are about.
bool IsPlayerAircraft(const Item* item);
// An aircraft a person flies: what decides how a shared item moves or is
// hit. In a single-player game the same as IsPlayerAircraft.
bool IsHumanAircraft(const Item* item);
