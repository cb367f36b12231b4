// The small steering and motion steps that every computer-flown aircraft,
// ground mover and the automatic pilot are built from: measure a point,
// steer speed, heading, bank and climb toward it within the type's limits,
// turn attitude into velocity, move one step, meet the ground. They pass
// their target and last measurement through the one MoveTarget record.
#pragma once

#include <cstdint>

#include "3d/simlink.h"
#include "general/localrandom.h"

struct MoveTargetRecord {
  std::int32_t arrivalRange;  // cm; 0 = judged by the speed
  std::int32_t targetX, targetY, targetZ;
  std::uint16_t targetPitch;
  std::uint16_t targetBearing;
  std::int16_t climbBonus;  // from ClimbRateAtAltitude, used up by ApproachSpeed
  std::int32_t targetRange;
};
extern MoveTargetRecord MoveTarget;

// The simulation's own generator for what changes nothing every machine must
// agree on (which crash sample plays).
extern LocalRandom SimEffects;

// The part-damage word of an aircraft's animation data: two bits a part at
// the even bit positions 0 to 20.
inline constexpr int AIR_PART_DAMAGE = 52;
inline constexpr std::uint32_t AIR_PART_DAMAGE_ALL = 0x3FFFFF;
// The control-surface words of the aircraft's animation data.
inline constexpr int AIR_AILERON_WORD = 85;
inline constexpr int AIR_ELEVATOR_WORD = 87;
inline constexpr int AIR_RUDDER_WORD = 89;

inline constexpr std::uint16_t ITEM_MOVED = 0x1000;
inline constexpr std::uint16_t ITEM_DESTROYED = 0x2000;
inline constexpr std::uint16_t ITEM_NETWORK_STEP = 0x4000;

inline constexpr int TOUCHDOWN_CRASH_SPEED = 357;
inline constexpr int SHAPE_WRECK_AIRCRAFT = 150;
inline constexpr int CRASH_SAMPLE_FIRST = 29734;
inline constexpr int CRASH_SAMPLES = 5;
inline constexpr int CRASH_SAMPLE_VOLUME = 127;
inline constexpr int FUEL_OUT_MUSIC = 29453;

bool IsAirItem(const Item& item);
std::uint32_t PartDamageWord(const Item& item);
// Writes the part-damage word; an item without room for it is left alone.
void WriteDamageWord(Item& item, std::uint32_t w);
bool AircraftDamaged(const Item& item);
// -error x 32767 / 3641, held to the deflection range.
std::int16_t Deflection(std::int32_t error);
bool WindOn();

// Measuring and targets.
void RangeBearingToPoint(const ItemPos& item, std::int32_t x, std::int32_t y, std::int32_t z);
void SetMoveTimer(MobileItem& item, std::uint16_t hundredths);
std::uint16_t CountDownMoveTimer(MobileItem& item);
bool WaypointReached(const MobileItem& item);

// Speed.
bool ApproachSpeed(MobileItem& item, std::int32_t demand);
bool SetSpeedWithPitch(AirItem& item, std::int32_t demand);
bool WaypointSpeed(AirItem& item);
bool WaypointSpeedRaw(MobileItem& item);
bool FormationSpeed(AirItem& item);
std::int16_t ClimbRateAtAltitude(const MobileItem& item);
void AltitudeFactor(AirItem& item);

// Heading and bank.
bool TurnToBearing(MobileItem& item);
void BankForTurn(AirItem& item, std::int32_t error);
bool BankedTurnToBearing(AirItem& item);
std::int32_t TurnRateFromBank(AirItem& item);
std::int16_t RollForTurn(AirItem& item, std::int32_t error);
std::int16_t BankForHeadingError(const AirItem& item, std::int32_t error);
std::int16_t RollRateLimit(AirItem& item, std::int32_t wantedRoll);
bool RollOut(AirItem& item);
void WindCorrectedBearing(const MobileItem& item);

// Climb.
bool PitchToward(MobileItem& item);
bool ClimbToward(AirItem& item);

// Velocity and motion.
void VelocityFromAttitude(MobileItem& item);
void VelocityFromHeading(AirItem& item);
void MoveByVelocity(MobileItem& item);
void AddDisplacement(ItemPos& item, std::int32_t dx, std::int32_t dy, std::int32_t dz);
void MoveAndCollide(MobileItem& item);
void SettleOnSlope(AirItem& item, std::uint16_t slopePitch, std::uint16_t slopeRoll);
void WindDrift(MobileItem& item, std::int32_t dx, std::int32_t dy, std::int32_t dz, std::int32_t groundHeight);
void MatchLeader(AirItem& item, const MobileItem& leader);

// Per-step bookkeeping of computer-flown aircraft.
void UpdateFlightState(AirItem& item);
void UpdateEngineState(AirItem& item);
void FuelAndWeight(AirItem& item);
void ControlSurfaceAnimation(AirItem& item);
void EngineSpeedStep(AirItem& item);

// The ground contact MoveAndCollide asks; tests put a terrain of their own
// here (null restores the landscape's).
using TerrainContactFn = int (*)(Item& item, std::uint16_t& pitch, std::uint16_t& roll);
void SetTerrainContactSource(TerrainContactFn fn);
// The landscape's ground contact, the source MoveAndCollide asks by default.
int LandscapeContact(Item& item, std::uint16_t& pitch, std::uint16_t& roll);
using GroundUnderFn = std::int32_t (*)(const Item& item, std::uint16_t pitch, std::uint16_t roll);
void SetGroundUnderSource(GroundUnderFn fn);
