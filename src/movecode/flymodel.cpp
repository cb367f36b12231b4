// The flight model's object: the modes, the frame step of the player's
// aircraft, the physics step of the others, the control limits and the
// stick's stiffness.
#include "movecode/flymodel.h"

#include <algorithm>

#include "3d/ground.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "general/commsession.h"
#include "general/controls.h"
#include "general/gameclock.h"
#include "general/settings.h"
#include "hardware/miles.h"
#include "movecode/automove.h"
#include "movecode/flightlog.h"
#include "movecode/flycontrols.h"
#include "movecode/flyforces.h"
#include "movecode/flyground.h"
#include "movecode/handlers.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "movecode/stepmath.h"

FlightModel TheFlightModel = [] {
  FlightModel m{};
  FlightModelInit(m);
  m.sensitivity = 2;
  return m;
}();

FlightViewWords FlightView{};

namespace {

// Damage word parts the controls answer to: two bits each, 3 destroyed.
constexpr int PART_CONTROL_RUNS = 16;
constexpr int PART_ENGINE_A = 18;
constexpr int PART_ENGINE_B = 12;
constexpr std::uint32_t PART_DESTROYED = 3;

// The strain band of a wing half's angle: strictly between 14 and 15 degrees.
constexpr std::int32_t STRAIN_LOW = 2549;
constexpr std::int32_t STRAIN_HIGH = 2731;
constexpr std::int32_t STRAIN_SPEED_MARGIN = 45;
constexpr std::uint16_t STRAIN_CRACK_DRAW = 62000;
constexpr std::uint8_t EFFECT_STRAIN = 3;
constexpr std::int32_t NO_BEARING = -50000;  // a sample without a position

// The buffet's bands below the stall angle: two degrees and one.
constexpr std::int32_t BUFFET_BAND_WIDE = 364;
constexpr std::int32_t BUFFET_BAND_NARROW = 183;

// The stiffness is recomputed when the dynamic pressure moves this far.
constexpr std::int32_t STIFFNESS_PRESSURE_STEP = 40;
constexpr std::uint8_t STIFFNESS_DUE = 3;

// The movecode of an aircraft the battlefield stands on the ground at rest.
constexpr std::uint8_t MOVECODE_TAKEOFF = 4;

// The lowest nose the automatic flight hands back: five degrees down.
constexpr std::int32_t HANDBACK_LOWEST_PITCH = 910;

std::int32_t LandscapeUnder(const Item& item, std::uint16_t pitch, std::uint16_t roll) {
  return GroundHeightUnderItem(item, pitch, roll);
}
FlightGroundFn groundSource = LandscapeUnder;

// The stiffness's memory between calls.
bool pressureKnown = false;
std::int32_t lastPressure = 0;
std::uint8_t stiffnessDue = STIFFNESS_DUE;

std::int16_t Clamp16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

std::uint32_t PartLevel(std::uint32_t damage, int bit) { return (damage >> bit) & 3; }

void PutAnimWord(AirItem& a, int at, std::int16_t v) {
  a.AnimData[at] = static_cast<std::uint8_t>(v & 0xFF);
  a.AnimData[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

Axis& ForceAxis(int use) { return Controls.axes[use]; }

void ClearShake() {
  Axis& shake = ForceAxis(AU_FB_CTRLSHAKE);
  FB_LX(shake) = 0;
  FB_LY(shake) = 0;
  FB_LZ(shake) = 0;
  FB_RX(shake) = 0;
  FB_RY(shake) = 0;
  FB_RZ(shake) = 0;
  shake.position = 1;
}

World* ModelWorld(const FlightModel& model) { return model.world ? model.world : SimulationWorld(); }

// Out of the sector it was listed in and into the one it is in now.
void Relink(World* world, Item& item, std::uint16_t before) {
  if (!world) return;
  const std::uint16_t after = SectorOfItem(item);
  if (after == before) return;
  RemoveItemFromSector(*world, item, before);
  AddItemToSector(*world, item);
}

void CockpitInstruments(AirItem& a) {
  if (!a.AnimData || AnimDataBytes(a.AnimData) < static_cast<std::size_t>(AIR_SLIP_WORD + 2)) return;
  if (!InCockpit(GameView)) return;
  PutAnimWord(a, AIR_ENGINE_WORD, a.engineSpeed);
  PutAnimWord(a, AIR_SPEED_WORD, a.speedIndicator);
  PutAnimWord(a, AIR_LOAD_WORD, static_cast<std::int16_t>(a.loadFactor & 0xFFFF));
  PutAnimWord(a, AIR_FUEL_WORD, static_cast<std::int16_t>(a.fuel >> 20));
  PutAnimWord(a, AIR_SLIP_WORD, static_cast<std::int16_t>(a.slipAngle));
}

bool InStrainBand(std::uint16_t angle) {
  const std::int32_t v = static_cast<std::int16_t>(angle);
  return v > STRAIN_LOW && v < STRAIN_HIGH;
}

void StrainSound(FlightModel& model, AirItem& a) {
  bool strained = InStrainBand(a.rightWingAngle) || InStrainBand(a.leftWingAngle);
  if (!(RealismFor(model, a) & REALISM_NO_STRAIN) &&
      static_cast<std::int32_t>(a.type->structuralSpeed) - a.speed < STRAIN_SPEED_MARGIN)
    strained = true;
  if (!strained || a.Y <= model.groundLevel) return;
  SetViewEffect(EFFECT_STRAIN);
  const int creak = SAMPLE_STRAIN_FIRST + ((SimEffects.Next() * 4) >> 16);
  Sound.PlaySampleUnlessPlaying(static_cast<FileNum>(creak), STRAIN_VOLUME);
  if (SimEffects.Next() > STRAIN_CRACK_DRAW) Sound.PlaySample(SAMPLE_STRAIN_CRACK, STRAIN_VOLUME, NO_BEARING);
}

void EngineSound(const AirItem& a) {
  const AircraftType& t = *a.type;
  EngineSoundType engine{};
  engine.engineSample = static_cast<FileNum>(t.engineSample);
  engine.engineKind = t.engineKind;
  engine.idleSpeed = t.idleEngineSpeed;
  engine.ratedSpeed = t.fullEngineSpeed;
  engine.topSpeed = t.diveEngineSpeed;
  Sound.UpdateEngineSound(engine, a.engineSpeed, a.speed);
}

void StoreWingWords(std::uint16_t right, std::uint16_t left) {
  FlightView.rightWingAngle = right;
  FlightView.leftWingAngle = left;
}

// The manual step's flight: forces and engine, collected into the
// multiplayer sums around it.
void FlyManual(FlightModel& model) {
  if (Session.multiplayer) {
    AirItem& flown = *FlownAircraft(model);
    AccumulateMovement(Session, flown, false);
    StepForces(model, flown);
    UpdateEngineState(flown);
    AccumulateMovement(Session, flown, true);
  } else {
    StepForces(model, *model.aircraft);
    UpdateEngineState(*model.aircraft);
  }
}

// The automatic flight moves the aircraft by its angles alone: it banks up to
// 75 degrees in its turns and noses down toward a lower waypoint. The physics
// taken up in such an attitude, with the stick in the middle, spirals into
// the ground before the player has found his bearings. So the player gets
// the aircraft with its wings level and its nose no lower than a gentle
// descent; the rates and the flight path follow from these angles when it is
// bound. The map covered the view all through the automatic flight, so the
// change is not seen. On the ground the wheels hold the attitude.
void LevelForHandBack(AirItem& a) {
  if (a.OnGround()) return;
  a.Roll = 0;
  if (Signed16(a.Pitch) < -HANDBACK_LOWEST_PITCH) a.Pitch = static_cast<std::uint16_t>(-HANDBACK_LOWEST_PITCH);
}

}  // namespace

void FlightModelInit(FlightModel& model) {
  model.deflectionTable = FlightDeflectionTable;
  model.soundSpeedTable = FlightSoundSpeedTable;
  model.densityTable = FlightDensityTable;
  model.aircraft = nullptr;
}

void SetFlightMode(FlightModel& model, AirItem* aircraft, bool manual) {
  if (aircraft == model.aircraft && (manual ? model.mode != FLIGHT_AUTOMATIC : model.mode != FLIGHT_MANUAL)) return;
  model.aircraft = aircraft;
  model.mode = manual ? FLIGHT_MANUAL : FLIGHT_AUTOMATIC;
  if (aircraft) BindAircraft(model, *aircraft);
}

void ToggleFlightMode(FlightModel& model, int request) {
  if (request == FLIGHT_LOCKED) {
    model.mode = FLIGHT_LOCKED;
    return;
  }
  if (model.mode == FLIGHT_LOCKED) return;
  int wanted;
  if (request == 3)
    wanted = 1 - model.mode;
  else if (request == FLIGHT_AUTOMATIC || request == FLIGHT_MANUAL)
    wanted = request;
  else
    return;
  if (wanted == FLIGHT_MANUAL && model.mode == FLIGHT_AUTOMATIC && model.aircraft) LevelForHandBack(*model.aircraft);
  SetFlightMode(model, model.aircraft, wanted == FLIGHT_MANUAL);
}

void BindAircraft(FlightModel& model, AirItem& a) {
  ResetFlightState(model, a);
  // An aircraft standing ready for take-off is on its wheels: its first step
  // stands it on the terrain as the flight finds it, rather than dropping it
  // from the height the battlefield's placement gave.
  if (a.MoveCode() == MOVECODE_TAKEOFF && a.speed == 0)
    a.contact = static_cast<std::uint8_t>(a.contact | AIR_ON_GROUND);
  a.moveTimer = 0;
  a.buffetTimer = 0;
  a.phase = static_cast<std::uint8_t>(a.phase & 0xF0);
  a.manoeuvre = static_cast<std::uint8_t>(a.manoeuvre & 3);
}

void ResetFlightState(FlightModel& model, AirItem& a) {
  model.sensitivity = 2;
  a.trimThrottle = a.throttle;
  a.trimHold = 0;
  model.trimMoment = 0;
  model.trimSteady = 0;
  model.restCheckTime = 0;
  a.pitchRate = a.rollRate = a.yawRate = 0;
  a.contact = static_cast<std::uint8_t>(a.contact & 0x7F);
  a.fmRoll = a.bankAngle = a.Roll;
  a.fmHeading = a.Heading;
  if (a.speed >= 1) a.fmPitch = a.Pitch;
  a.speedIndicator = a.speed;
  a.speedCm = Clamp16(static_cast<std::int32_t>(a.speed) * 10);
  a.speedMm = static_cast<std::int32_t>(a.speed) * 100;
  a.pitchRateAverage = a.rollRateAverage = a.yawRateAverage = 0;
  a.turnRate = 0;
  a.pilotKilled = 0;
}

std::int16_t CubeControl(std::int16_t v) {
  const std::int64_t x = v;
  return static_cast<std::int16_t>((x * x * x) >> 30);
}

void StallBuffet(FlightModel&, AirItem& a) {
  const std::int32_t s = a.type->stallAngle;
  const std::int32_t alpha = static_cast<std::int16_t>(a.aoa);
  Axis& shake = ForceAxis(AU_FB_CTRLSHAKE);
  if (alpha > s - BUFFET_BAND_WIDE && alpha < s - BUFFET_BAND_NARROW) {
    shake.position = BUFFET_NEAR;
    a.buffetTimer = BUFFET_HOLD;
  } else if (alpha >= s - BUFFET_BAND_NARROW && alpha < s) {
    shake.position = BUFFET_STALL;
    a.buffetTimer = BUFFET_HOLD;
  } else if (a.buffetTimer != 0) {
    // The shake stops when the hold runs out, also when a step lands on 0.
    if (a.buffetTimer <= Dt()) {
      a.buffetTimer = 0;
      ClearShake();
    } else {
      a.buffetTimer = static_cast<std::uint16_t>(a.buffetTimer - Dt());
    }
  }
}

void ManualFlightStep(FlightModel& model) {
  if (!model.aircraft) return;
  AirItem& a = *model.aircraft;
  const bool manual = model.mode == FLIGHT_MANUAL;
  if (manual) {
    PlayerControlStep(model, a);
    a.elevatorRaw = a.elevator;
    ControlLimits(model, a);
    a.aileron = CubeControl(a.aileron);
    a.elevator = CubeControl(a.elevator);
    a.rudder = CubeControl(a.rudder);
  }
  FuelAndWeight(a);
  StallBuffet(model, a);
  a.jolt = 0;

  if (manual) {
    const std::uint16_t sector = SectorOfItem(a);
    FlyManual(model);
    CockpitInstruments(a);
    StrainSound(model, a);
    EngineSound(a);
    Relink(ModelWorld(model), a, sector);
    StoreWingWords(a.rightWingAngle, a.leftWingAngle);
    if (!Session.multiplayer) PlayerRouteCheck(a);
    FlightLogStep(model);
    return;
  }
  if (Session.multiplayer) {
    World* world = ModelWorld(model);
    AccumulateMovement(Session, a, false);
    if (world) {
      const std::uint16_t sector = SectorOfItem(a);
      RemoveItemFromSector(*world, a, sector);
      MoveByMoveCode(a, *world);
      AddItemToSector(*world, a);
    }
    AccumulateMovement(Session, a, true);
  }
  StoreWingWords(a.aoa, a.aoa);
  FlightLogStep(model);
}

namespace {

// In a multiplayer game the computer's aircraft fly by a model of their own:
// what the model keeps from one aircraft to the next (its trim, its
// sensitivity, its working values) must not carry what this machine's player
// flew into the shared aircraft. It starts afresh with each mission.
FlightModel sharedPhysics{};

}  // namespace

void ResetSharedPhysicsModel() { sharedPhysics = FlightModel{}; }

void AircraftPhysicsStep(FlightModel& ownModel, AirItem* aircraft) {
  if (!aircraft) return;
  FlightModel* used = &ownModel;
  if (Session.multiplayer && aircraft != ownModel.aircraft) {
    sharedPhysics.world = ownModel.world;
    sharedPhysics.deflectionTable = ownModel.deflectionTable;
    sharedPhysics.soundSpeedTable = ownModel.soundSpeedTable;
    sharedPhysics.densityTable = ownModel.densityTable;
    sharedPhysics.aircraft = nullptr;
    sharedPhysics.mode = FLIGHT_AUTOMATIC;
    if (sharedPhysics.sensitivity == 0) sharedPhysics.sensitivity = 2;
    used = &sharedPhysics;
  }
  FlightModel& model = *used;
  AirItem& a = *aircraft;
  model.keyboardStick = 0;
  ControlLimits(model, a);
  FuelAndWeight(a);
  a.jolt = 0;
  a.buffetTimer = 0;
  StepForces(model, a);
  UpdateEngineState(a);
}

void StepForces(FlightModel& model, AirItem& a) {
  model.groundLevel = groundSource(a, a.Pitch, a.Roll) + 2;
  const std::int32_t dt = Dt();
  if (dt <= 0) return;  // no step length, no steps
  const std::int32_t total = model.stepRemainder + dt;
  const std::int32_t n = total / dt;
  model.stepRemainder = static_cast<std::uint16_t>(total % dt);
  for (std::int32_t i = 0; i < n; ++i) FlightForces(model, a);
}

void ControlLimits(FlightModel& model, AirItem& a) {
  const std::uint32_t damage = PartDamageWord(a);
  if (PartLevel(damage, PART_CONTROL_RUNS) == PART_DESTROYED) a.aileron = a.elevator = a.rudder = 0;
  const auto cap = [&](int bit, std::int32_t perLevel) {
    const std::uint32_t level = PartLevel(damage, bit);
    if (level == PART_DESTROYED) {
      a.throttle = 0;
      return;
    }
    const std::int32_t top = 100 - perLevel * static_cast<std::int32_t>(level);
    if (a.throttle > top) a.throttle = static_cast<std::int16_t>(top);
  };
  cap(PART_ENGINE_A, 40);
  cap(PART_ENGINE_B, 25);

  if (RealismFor(model, a) & REALISM_NO_STRAIN) return;
  const std::int32_t m = a.type->maxLevelSpeed;
  if (a.speed <= m) return;
  if (a.speed > 3 * m) {
    a.aileron = a.elevator = a.rudder = 0;
    return;
  }
  // Authority falls from full at M to none at 3M; pulling the nose up (a
  // negative elevator) keeps seven eighths of it.
  const std::int32_t x = a.speed - m;
  std::int32_t d = x * a.elevator / (2 * m);
  if (a.elevator < 0) d /= 8;
  a.elevator = static_cast<std::int16_t>(a.elevator - d);
  a.aileron = static_cast<std::int16_t>(a.aileron - x * a.aileron / (2 * m));
  a.rudder = static_cast<std::int16_t>(a.rudder - x * a.rudder / (2 * m));
}

void ControlStiffness(FlightModel& model, AirItem& a) {
  AtmosphereAt(model, a);
  if (!pressureKnown) {
    pressureKnown = true;
    lastPressure = model.dynamicPressure;
  }
  const std::int64_t moved = static_cast<std::int64_t>(model.dynamicPressure) - lastPressure;
  if (moved > STIFFNESS_PRESSURE_STEP || moved < -STIFFNESS_PRESSURE_STEP) stiffnessDue = STIFFNESS_DUE;
  if (stiffnessDue != STIFFNESS_DUE) return;
  stiffnessDue = 0;
  lastPressure = model.dynamicPressure;
  const std::int64_t k =
      std::clamp<std::int64_t>((static_cast<std::int64_t>(model.dynamicPressure) * 23712 + 36208640) >> 14, 0, 32767);
  Axis& stiff = ForceAxis(AU_FB_CTRLSTIFF);
  const std::int16_t word = (OptionsFor(model, a) & OPTION_STICK_STIFFNESS) ? static_cast<std::int16_t>(k) : 0;
  FB_LX(stiff) = word;
  FB_LZ(stiff) = word;
  stiff.position = 1;
}

void ResetControlStiffness() {
  pressureKnown = false;
  lastPressure = 0;
  stiffnessDue = STIFFNESS_DUE;
}

void SetViewEffect(std::uint8_t code) {
  FlightView.effectFlags = static_cast<std::uint8_t>((FlightView.effectFlags & ~7) | (code & 7));
}

AirItem* FlownAircraft(FlightModel& model) { return model.aircraft; }

void SetFlightGroundSource(FlightGroundFn fn) { groundSource = fn ? fn : LandscapeUnder; }

std::uint32_t SharedRealism() { return Settings.realismFlags; }
std::uint32_t SharedOptions() { return Settings.optionFlags; }

std::uint32_t RealismFor(const FlightModel& model, const AirItem& aircraft) {
  return model.aircraft == &aircraft ? Settings.realismFlags : SharedRealism();
}

std::uint32_t OptionsFor(const FlightModel& model, const AirItem& aircraft) {
  return model.aircraft == &aircraft ? Settings.optionFlags : SharedOptions();
}

bool IsPlayerAircraft(const Item* item) { return item && item == PlayerAircraft(); }

// In a multiplayer game every player's aircraft is flown by a person.
bool IsHumanAircraft(const Item* item) {
  if (IsPlayerAircraft(item)) return true;
  return item && NetRunning() && item->ClassCode() == ICC_AIR && NetPlayerOfUid(item->UID()) != 0;
}
