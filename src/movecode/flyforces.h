// The forces, moments and integration of one physics step of an aircraft:
// the air at its height, the engine, each wing half, tailplane and fin, the
// body, the three rates, the attitude, the flight path and the velocity, and
// at the end the ground contact. Every scratch value stays in the
// FlightModel; the aircraft's constants come from its type.
#pragma once

#include <cstdint>

struct AirItem;
struct AircraftType;
struct FlightModel;

// The constant tables the model points at: stick deflection per 5 degrees
// (0-45), speed of sound per km (0-22, m/s) and air density per km (0-23,
// g/m3). A model whose pointers are not set uses these.
extern const std::uint16_t FlightDeflectionTable[10];
extern const std::uint16_t FlightSoundSpeedTable[23];
extern const std::uint16_t FlightDensityTable[24];

// Rates in milliradians per second never pass this.
inline constexpr std::int32_t RATE_LIMIT = 6284;

// One step dt: atmosphere, thrust, wings, tail, body, rates, attitude, path,
// velocity, then the ground contact.
void FlightForces(FlightModel& model, AirItem& aircraft);

// The stages, in their order of FlightForces.
// Density, speed of sound and dynamic pressure at the aircraft's height.
void AtmosphereAt(FlightModel& model, AirItem& aircraft);
void EngineThrust(FlightModel& model, AirItem& aircraft);
void WingForces(FlightModel& model, AirItem& aircraft);
void TailplaneLift(FlightModel& model, AirItem& aircraft);
void TailplaneDrag(FlightModel& model, AirItem& aircraft);
void FinForce(FlightModel& model, AirItem& aircraft);
void FinDrag(FlightModel& model, AirItem& aircraft);
void BodySideForce(FlightModel& model, AirItem& aircraft);
void Drag(FlightModel& model, AirItem& aircraft);
void BodyDrag(FlightModel& model, AirItem& aircraft);
void KeyboardTrim(FlightModel& model, AirItem& aircraft);
void ComputeTrim(FlightModel& model, AirItem& aircraft);
void PitchRateStep(FlightModel& model, AirItem& aircraft);
void YawRateStep(FlightModel& model, AirItem& aircraft);
void RollRateStep(FlightModel& model, AirItem& aircraft);
void AttitudeStep(FlightModel& model, AirItem& aircraft);
void PathStep(FlightModel& model, AirItem& aircraft);
void VelocityStep(FlightModel& model, AirItem& aircraft);
void CopyOut(FlightModel& model, AirItem& aircraft);

// Coefficients of the control surfaces from a stick value (thousandths):
// the elevator's carries the tailplane's own offset of -8.
std::int32_t DeflectionCoefficient(const FlightModel& model, std::int16_t stick);
std::int32_t RudderCoefficient(const FlightModel& model, std::int16_t rudder);
// The tailplane's lift coefficient for a stick value, held to +-140.
std::int32_t TailCoefficient(FlightModel& model, AirItem& aircraft, std::int16_t stick);

// The type's lift coefficient (thousandths, unsigned) at an angle magnitude
// 0..32768, and its drag coefficient at 0..0x4000; both hold their last
// entry past the table's end.
std::int32_t LiftTableAt(const AircraftType& type, std::int32_t magnitude);
std::int32_t DragTableAt(const AircraftType& type, std::int32_t magnitude);
// Lift (N) of one wing half at angle a and speed v (cm/s); sets the model's
// liftCoefficient.
std::int32_t WingLift(FlightModel& model, const AirItem& aircraft, std::int16_t a, std::int32_t v);
// Drag (N) of a wing at angle a and speed v (cm/s).
std::int32_t DragAt(FlightModel& model, const AirItem& aircraft, std::int16_t a, std::int32_t v);

// New heading, pitch and roll after body-axis increments of pitch, yaw and
// roll applied to the attitude.
void RotateAttitude(std::uint16_t& heading, std::uint16_t& pitch, std::uint16_t& roll, std::int32_t dPitch,
                    std::int32_t dYaw, std::int32_t dRoll);
