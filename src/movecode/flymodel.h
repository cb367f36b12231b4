// The flight model: the one object that flies aircraft by physics. It holds
// the aircraft the player controls, the mode it is flown in, the scratch
// values of the last force evaluation and the constant tables. The player's
// aircraft goes through ManualFlightStep once a frame; the AI flies its own
// aircraft through AircraftPhysicsStep, the same forces.
#pragma once

#include <cstdint>

struct AirItem;
struct CommsSession;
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
  std::int32_t trimSteady;  // the keyboard trim without its one-step stop of the pitch rate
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
// The stiffness as at program start: due at the next call, no pressure known.
void ResetControlStiffness();
// A stick value shaped by its cube: small deflections almost vanish.
std::int16_t CubeControl(std::int16_t v);

// Stall buffet on the control-shake axis: 5000 within two degrees below the
// stall angle, 8000 within the last degree; it stops a second after.
inline constexpr std::int16_t BUFFET_NEAR = 5000;
inline constexpr std::int16_t BUFFET_STALL = 8000;
inline constexpr std::uint16_t BUFFET_HOLD = 100;
void StallBuffet(FlightModel& model, AirItem& aircraft);

// Realism and option bits the controller reads.
inline constexpr std::uint32_t REALISM_NO_STRAIN = 1u << 1;  // no overspeed or strain effects
inline constexpr std::uint32_t OPTION_STICK_STIFFNESS = 1u << 14;

// The strain samples: four creaks and a rarer crack.
inline constexpr std::uint16_t SAMPLE_STRAIN_FIRST = 29783;
inline constexpr std::uint16_t SAMPLE_STRAIN_CRACK = 29757;
inline constexpr std::int32_t STRAIN_VOLUME = 96;

// The words of the aircraft's animation data the cockpit instruments read:
// engine speed, indicated speed, load factor, fuel and slip.
inline constexpr int AIR_ENGINE_WORD = 97;
inline constexpr int AIR_SPEED_WORD = 99;
inline constexpr int AIR_LOAD_WORD = 103;
inline constexpr int AIR_FUEL_WORD = 107;
inline constexpr int AIR_SLIP_WORD = 111;

// What the flight writes for the view each frame: the two wing angles the
// stall lamps show, and the three-bit effect code (3 strain or a bump, 5 a
// crash landing) in its flag byte.
struct FlightViewWords {
  std::uint16_t rightWingAngle, leftWingAngle;
  std::uint8_t effectFlags;  // bits 0-2 the effect code
};
extern FlightViewWords FlightView;
void SetViewEffect(std::uint8_t code);
inline std::uint8_t ViewEffect() { return FlightView.effectFlags & 7; }

// The aircraft the manual step flies: the player's aircraft as the mission
// holds it (in a multiplayer game not the prediction the lock-step moves).
AirItem* FlownAircraft(FlightModel& model);

// A multiplayer game collects each step's movement of the own aircraft:
// add false takes the aircraft out of the sums, true puts it back. Nothing
// is collected until the multiplayer movement exists.
void AccumulateMovement(CommsSession& session, AirItem& aircraft, bool add);

// The height (cm) StepForces takes the ground under an aircraft to be, for
// its pitch and roll; tests give a ground of their own (null restores the
// landscape's).
using FlightGroundFn = std::int32_t (*)(const Item& item, std::uint16_t pitch, std::uint16_t roll);
void SetFlightGroundSource(FlightGroundFn fn);
// The realism and option words given to aircraft other than the model's
// own: the settings' in a single-player game.
std::uint32_t SharedRealism();
std::uint32_t SharedOptions();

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
// The model the computer's aircraft fly by in a multiplayer game, emptied
// (each mission's start).
void ResetSharedPhysicsModel();
