// Movement primitives.
#include "movecode/moveprim.h"

#include <cstdlib>

#include "3d/animsetup.h"
#include "3d/ground.h"
#include "bfields/bfglobalvars.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "hardware/miles.h"
#include "movecode/handlers.h"
#include "movecode/movelist.h"
#include "movecode/stepmath.h"
#include "movecode/transients.h"

// Turns a wanted speed, bearing and pitch into one time step of motion, then handles ground
// contact, fuel, engine and control surfaces. The steering functions share MoveTarget: range,
// bearing and pitch must be filled in before a turn, climb or speed function reads them. Speed and
// angles come first, the velocity functions derive components from them, and the displacement
// functions add those to the position. Angles are 16 bit, 65536 to the full circle, so differences
// go through Signed16 to take the short way round. Aircraft keep two pitches: fmPitch is the
// flight path, Pitch adds the angle of attack.
MoveTargetRecord MoveTarget{};
LocalRandom SimEffects{};

// Default contact source: binds the global GROUND, so that a replacement set by
// SetTerrainContactSource needs just the item and the two slope outputs.
int LandscapeContact(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
  return TerrainContact(GROUND, item, pitch, roll);
}

namespace {

// Floor for the limit worked out in ApproachSpeed, not for the speed itself: a lower demand still
// passes.
constexpr std::int32_t kMinSpeedLimit = 179;
constexpr std::int32_t kSlowDown = 25;
constexpr std::int32_t kFullBank = 13653;  // 75 degrees
// Heading or pitch error, about 20 degrees, at which Deflection reaches full travel.
constexpr std::int32_t kDeflectionScale = 3641;
// Clamping here gives kilometre index 22 at most, the last entry of kClimbPercent. A higher top
// would read past that table.
constexpr std::int32_t kAltitudeTop = 2200000;
constexpr std::int32_t kKm = 100000;
constexpr int WIND_REALISM_BIT = 1 << 4;

// Climb percentage by km of altitude.
constexpr std::int32_t kClimbPercent[23] = {100, 75, 50, 35, 25, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Air factor by km of altitude, 0 to 23 km.
constexpr std::int32_t kAirFactor[24] = {65535, 64383, 63357, 62280, 61387, 60377, 59282, 58236,
                                         57172, 56233, 55203, 54230, 53239, 52230, 51200, 50231,
                                         49243, 48149, 46943, 45705, 44525, 43218, 42162, 41080};
// Angle of attack by speed, one entry per 45 speed units.
constexpr std::int32_t kAoaBySpeed[14] = {7282, 6190, 4551, 3277, 1820, 1092, 728, 546, 455, 364, 304, 242, 183, 0};
// Bank by heading error; the dead band ends at 32.
constexpr std::int32_t kBankError[11] = {0, 91, 183, 364, 546, 728, 909, 1092, 1820, 4005, 32767};
// Roll angles paired by index with kBankError. The last three exceed kSkillBankLimit, so
// BankForHeadingError puts the pilot's SkillBank in their place.
constexpr std::int32_t kBankValue[11] = {0, 546, 728, 909, 1274, 1638, 2002, 2912, 8192, 10923, 12743};
constexpr std::int32_t kBankDeadBand = 32;
// About 30 degrees. It has two uses: table values above it give way to the skill bank, and it caps
// the bank of a damaged aircraft or one with engineKind 0.
constexpr std::int32_t kSkillBankLimit = 5461;

TerrainContactFn contactSource = LandscapeContact;
GroundUnderFn groundUnderSource = GroundHeightUnderItem;

// An even number from 0 to 126 that changes with the game clock. Added before a shift by 7, it
// rounds a lost fraction up on some steps and down on others, so slow motion doesn't stall at
// zero.
std::int32_t Dither() { return static_cast<std::int32_t>((2 * Clock.gameTime) & 127); }
std::int16_t Clamp16(std::int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<std::int16_t>(v);
}

// Splits a height into whole kilometres and the remainder in cm. Heights below zero count as zero.
std::int32_t AltitudeKm(std::int32_t y, std::int32_t& rest) {
  if (y < 0) y = 0;
  if (y > kAltitudeTop) y = kAltitudeTop;
  rest = y % kKm;
  return y / kKm;
}

// Interpolates linearly between kilometre entries. At Y = 250000 kClimbPercent gives 50 + (35 -
// 50) * 50000 / 100000 = 43, as the division truncates toward zero.
template <std::size_t N>
std::int32_t ByAltitude(const std::int32_t (&table)[N], std::int32_t y) {
  std::int32_t rest = 0;
  const std::int32_t km = AltitudeKm(y, rest);
  const std::int32_t low = table[km];
  // The last entry has no successor, so it stands for both ends.
  const std::int32_t high = static_cast<std::size_t>(km + 1) < N ? table[km + 1] : low;
  return low + (high - low) * rest / kKm;
}

// The steepest bank a pilot uses, stepping up sharply above skill 6: skill 3 gives 7281 (40
// degrees), skill 6 gives 9101 and skill 7 gives 13046.
std::int32_t SkillBank(const AirItem& a) {
  const std::int32_t skill = a.Skill();
  return skill > 6 ? skill * 364 / 3 + 12197 : skill * 1820 / 3 + 5461;
}

// Velocity * Dt / 10 in 7-bit fixed point. With Dt 5 and velocity 7 the sum is 448, or 3.5 cm: a
// dither below 64 gives 3, a larger one 4.
void DisplacementOf(const MobileItem& m, std::int32_t& dx, std::int32_t& dy, std::int32_t& dz) {
  const std::int32_t s = Dt() * 128 / 10;
  const std::int32_t dither = Dither();
  dx = (s * m.velocityX + dither) >> 7;
  dy = (s * m.velocityY + dither) >> 7;
  dz = (s * m.velocityZ + dither) >> 7;
}

// Turns the item into a wreck lying on the slope. Movecode 1 has no case in MoveByMoveCode, so the
// wreck stays where it is put.
void Crash(MobileItem& m, std::int32_t groundHeight, std::uint16_t slopePitch, std::uint16_t slopeRoll) {
  m.uidWord = static_cast<std::uint16_t>(m.uidWord | ITEM_DESTROYED);
  if (m.AnimData && AnimDataBytes(m.AnimData) > 0) {
    m.AnimData[0] = static_cast<std::uint8_t>(m.AnimData[0] | 0x18);
    // The damage word is written only when the animation block is long enough to hold its four
    // bytes.
    if (AnimDataBytes(m.AnimData) >= AIR_PART_DAMAGE + 4) {
      for (int i = 0; i < 4; ++i)
        m.AnimData[AIR_PART_DAMAGE + i] =
            static_cast<std::uint8_t>(m.AnimData[AIR_PART_DAMAGE + i] | (AIR_PART_DAMAGE_ALL >> (8 * i)));
    }
  }
  if (IsAirItem(m)) ResetAircraftAnim(&m);
  if (&m == PlayerAircraft()) {
    Sound.StopEngineSound();
    // A nonzero end state also makes MoveAndCollide skip further crashes.
    MissionEndState = 6;
  }
  // MoveWorld is null until a list walk has set it; a crash before that has no explosion.
  if (MoveWorld) LaunchExplosion(Transients, m, *MoveWorld);
  const int sample = CRASH_SAMPLE_FIRST + ((SimEffects.Next() * CRASH_SAMPLES) >> 16);
  Sound.PlaySampleAt(static_cast<FileNum>(sample), &m, CRASH_SAMPLE_VOLUME);
  m.shape = SHAPE_WRECK_AIRCRAFT;
  m.Y = groundHeight;
  m.Pitch = slopePitch;
  m.Roll = slopeRoll;
  m.SetMoveCode(1);
}

}  // namespace

// Null restores the built-in terrain query, so contactSource can be called without a check.
void SetTerrainContactSource(TerrainContactFn fn) { contactSource = fn ? fn : LandscapeContact; }
void SetGroundUnderSource(GroundUnderFn fn) { groundUnderSource = fn ? fn : GroundHeightUnderItem; }

bool IsAirItem(const Item& item) { return item.ClassCode() == ICC_AIR; }

// Assembles the four bytes low byte first, whatever the machine's byte order. A missing or short
// animation block reads as 0, which AircraftDamaged takes as undamaged.
std::uint32_t PartDamageWord(const Item& item) {
  if (!item.AnimData || AnimDataBytes(item.AnimData) < AIR_PART_DAMAGE + 4) return 0;
  const std::uint8_t* p = item.AnimData + AIR_PART_DAMAGE;
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteDamageWord(Item& item, std::uint32_t w) {
  if (!item.AnimData || AnimDataBytes(item.AnimData) < AIR_PART_DAMAGE + 4) return;
  for (int i = 0; i < 4; ++i) item.AnimData[AIR_PART_DAMAGE + i] = static_cast<std::uint8_t>((w >> (8 * i)) & 0xFF);
}

// Checks eleven two-bit fields, bits 0 to 21. A field counts from value 2 up: 0x8 (second field 2)
// is damaged, 0x5 (two fields at 1) is not.
bool AircraftDamaged(const Item& item) {
  const std::uint32_t w = PartDamageWord(item);
  for (int bit = 0; bit <= 20; bit += 2)
    if (((w >> bit) & 3) >= 2) return true;
  return false;
}

// The sign is opposite to the error. An error of 1820 gives -16379, and from 3641 on it stays at
// -32767. The 64-bit product can't overflow.
std::int16_t Deflection(std::int32_t error) {
  const std::int64_t v = -static_cast<std::int64_t>(error) * 32767 / kDeflectionScale;
  return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
}

bool WindOn() { return (Settings.realismFlags & WIND_REALISM_BIT) != 0; }

// Overwrites range, bearing and pitch in MoveTarget but leaves the target coordinates there alone.
void RangeBearingToPoint(const ItemPos& item, std::int32_t x, std::int32_t y, std::int32_t z) {
  Maths.RangeHeadingPitch(x - item.X, y - item.Y, z - item.Z, MoveTarget.targetRange, MoveTarget.targetBearing,
                          MoveTarget.targetPitch);
}

void SetMoveTimer(MobileItem& item, std::uint16_t hundredths) { item.moveTimer = hundredths; }

std::uint16_t CountDownMoveTimer(MobileItem& item) {
  // Subtracts in signed 32 bits, so a timer of 3 with Dt 5 ends at 0 instead of wrapping to 65534.
  const std::int32_t left = static_cast<std::int32_t>(item.moveTimer) - Dt();
  item.moveTimer = static_cast<std::uint16_t>(left < 0 ? 0 : left);
  return item.moveTimer;
}

bool WaypointReached(const MobileItem& item) {
  if (MoveTarget.arrivalRange != 0) return MoveTarget.targetRange < MoveTarget.arrivalRange;
  // Without a set arrival range, a little over three steps of travel counts as arrival: at speed
  // 900 and Dt 5 that is 1500 cm, against 450 cm moved per step. A fast item thus doesn't jump
  // over the point.
  return MoveTarget.targetRange < Dt() * item.speed / 3;
}

// Moves the speed toward the demand by at most one acceleration step, after capping the demand at
// what the attitude allows. Returns true once the demand, or the cap in its place, is reached.
bool ApproachSpeed(MobileItem& item, std::int32_t demand) {
  const AircraftType& t = *item.type;
  const std::int32_t pitch = Signed16(item.Pitch);
  const std::int32_t maxLevel = t.maxLevelSpeed, climb = t.climbSpeed, zeroThrust = t.zeroThrustSpeed;
  std::int32_t limit;
  if (pitch <= 0) {
    // Pitch is zero or negative here, so the limit rises from maxLevel in level flight to
    // zeroThrust - 20 straight down (-16384).
    limit = maxLevel - pitch * (zeroThrust - 20 - maxLevel) / 16384;
  } else {
    // climbBonus is zero or negative when it comes from ClimbRateAtAltitude, so height lowers the
    // pitch at which the limit falls to the climb speed.
    const std::int32_t b = MoveTarget.climbBonus + static_cast<std::int32_t>(t.climbPitch);
    if (b <= 0) {
      // No climb left (high up, or a type without a climb): the climb speed.
      limit = climb;
    } else {
      limit = (maxLevel - climb) * (b - pitch) / b;
      // Bank eats the margin above the climb speed: half of it is left at half of kFullBank, none
      // at 75 degrees.
      limit = (kFullBank - std::abs(Signed16(item.Roll))) * limit / kFullBank + climb;
    }
  }
  if (limit > zeroThrust - 20) limit = zeroThrust - 20;
  if (limit < kMinSpeedLimit) limit = kMinSpeedLimit;
  if (item.SlowDownRequest()) {
    limit -= kSlowDown;
    // The request holds for one call. It comes off after the floor is applied, so the limit can
    // drop to 154.
    item.SetSlowDownRequest(false);
  }
  if (demand > limit) demand = limit;
  // With Dt 5 and acceleration 8000 the base is 100: the step is 0 while the dither is below 28,
  // else 1.
  const std::int32_t step = (Dt() * static_cast<std::int32_t>(t.acceleration) / 400 + Dither()) >> 7;
  bool reached = false;
  if (std::abs(item.speed - demand) <= step) {
    item.speed = static_cast<std::int16_t>(demand);
    reached = true;
  } else {
    item.speed = static_cast<std::int16_t>(item.speed + (item.speed < demand ? step : -step));
  }
  // The bonus is used up here, so ClimbRateAtAltitude has to run before each speed call that
  // should feel the height.
  MoveTarget.climbBonus = 0;
  return reached;
}

// The speed limit depends on the flight path, not on the nose, which ClimbToward raises by the
// angle of attack. Pitch is swapped for the call and put back.
bool SetSpeedWithPitch(AirItem& item, std::int32_t demand) {
  const std::uint16_t pitch = item.Pitch;
  item.Pitch = item.fmPitch;
  const bool reached = ApproachSpeed(item, demand);
  item.Pitch = pitch;
  return reached;
}

namespace {
std::int32_t DemandOfWaypoint(const MobileItem& item) {
  // An unresolved waypoint link can't be followed; it counts as no waypoint and gives the cruise
  // speed, as does a waypoint with speed 0.
  const WaypointItem* w =
      item.waypoint && !IsUnresolved(item.waypoint) ? static_cast<const WaypointItem*>(item.waypoint) : nullptr;
  return w && w->speed != 0 ? w->speed : item.type->cruiseSpeed;
}
}  // namespace

bool WaypointSpeed(AirItem& item) { return SetSpeedWithPitch(item, DemandOfWaypoint(item)); }
bool WaypointSpeedRaw(MobileItem& item) { return ApproachSpeed(item, DemandOfWaypoint(item)); }

bool FormationSpeed(AirItem& item) {
  const AircraftType& t = *item.type;
  const std::int32_t p = Signed16(item.fmPitch);
  const std::int32_t maxLevel = t.maxLevelSpeed, climb = t.climbSpeed, climbPitch = t.climbPitch;
  std::int32_t s;
  if (p <= 0)
    s = maxLevel - climb - p * (static_cast<std::int32_t>(t.zeroThrustSpeed) - maxLevel - 20) / 16384;
  else if (climbPitch == 0)
    s = maxLevel - climb;  // a type without a climb angle climbs at its level margin
  else
    s = (maxLevel - climb) * (climbPitch - p) / climbPitch;
  const MobileItem* leader = item.leader ? item.leader : item.groupLeader;
  const std::int32_t leaderSpeed = leader ? leader->speed : 0;
  // The margin over the leader that the aircraft could fly at this pitch, raised to at least 50.
  std::int32_t d = s + climb - leaderSpeed;
  if (d < 50) d = 50;
  const std::int32_t close = MoveTarget.targetRange / 30;
  // The overtaking speed shrinks with the distance: a leader at 1200 and a range of 3000 allow at
  // most 1300. Near the slot it stays at 3, so the gap still closes.
  if (d >= close) d = close > 3 ? close : 3;
  return SetSpeedWithPitch(item, leaderSpeed + d);
}

// Stores how much of the climb pitch the height takes away. With climbPitch 2000 at Y = 250000 it
// is 43 * 2000 / 100 - 2000 = -1140; from 6 km up it is -2000, which leaves ApproachSpeed no
// climb.
std::int16_t ClimbRateAtAltitude(const MobileItem& item) {
  const std::int32_t p = ByAltitude(kClimbPercent, item.Y);
  const std::int32_t climbPitch = item.type->climbPitch;
  MoveTarget.climbBonus = static_cast<std::int16_t>(p * climbPitch / 100 - climbPitch);
  return MoveTarget.climbBonus;
}

void AltitudeFactor(AirItem& item) {
  // Scales the speed by the air factor: 1000 at 5 km shows as 921. Even 65535 times the largest
  // 16-bit speed fits in 32 bits.
  item.speedIndicator = static_cast<std::int16_t>(ByAltitude(kAirFactor, item.Y) * item.speed / 65536);
}

bool TurnToBearing(MobileItem& item) {
  // A fixed turn rate of about 30 degrees per second, whatever the speed.
  const std::int32_t step = 5461 * Dt() / 100;
  // Positive means the heading has to decrease. Heading 100 with bearing 65500 gives 136, so the
  // turn goes down through zero instead of nearly all the way round.
  const std::int32_t e = Signed16(static_cast<std::uint16_t>(item.Heading - MoveTarget.targetBearing));
  bool snapped = false;
  if (std::abs(e) < step) {
    item.Heading = MoveTarget.targetBearing;
    snapped = true;
  } else {
    item.Heading = static_cast<std::uint16_t>(item.Heading + (e > 0 ? -step : step));
  }
  if (IsAirItem(item))
    BankForTurn(static_cast<AirItem&>(item), e);
  else
    item.Roll = 0;
  return snapped;
}

void BankForTurn(AirItem& item, std::int32_t error) {
  // An error of 0 asks for level wings: this is a flat turn, and the heading error shows in the
  // rudder alone.
  item.Roll = static_cast<std::uint16_t>(item.Roll + RollForTurn(item, 0));
  item.aileron = 0;
  item.rudder = Deflection(error);
}

// Banks, then turns at the rate the bank gives. Once the error is 60 or less, or this step's turn
// would cover it, RollOut takes the bearing and levels the wings. Returns true only when they are
// level.
bool BankedTurnToBearing(AirItem& item) {
  // Must come before the error is taken, as it replaces targetBearing.
  if (WindOn()) WindCorrectedBearing(item);
  const std::int32_t e = Signed16(static_cast<std::uint16_t>(item.Heading - MoveTarget.targetBearing));
  if (std::abs(e) > 60) {
    item.Roll = static_cast<std::uint16_t>(item.Roll + RollForTurn(item, e));
    const std::int32_t r = TurnRateFromBank(item);
    if (std::abs(r) < std::abs(e)) {
      item.Heading = static_cast<std::uint16_t>(item.Heading + r);
      item.aileron = Deflection(e);
      return false;
    }
  }
  const bool settled = RollOut(item);
  item.aileron = Deflection(e);
  return settled;
}

std::int32_t TurnRateFromBank(AirItem& item) {
  std::int32_t roll = Signed16(item.Roll);
  // Past 90 degrees the bank is folded back, so an inverted aircraft turns like one banked the
  // other side of vertical: 20000 counts as 12768.
  if (roll > 16384) roll = 32768 - roll;
  if (roll < -16384) roll = -32768 - roll;
  if (roll > kFullBank) roll = kFullBank;
  if (roll < -kFullBank) roll = -kFullBank;
  const std::int32_t t = Maths.QuarterTableValue(static_cast<std::uint16_t>(roll));
  // Guards the division below, and the 1 stays in the item.
  if (item.speed == 0) item.speed = 1;
  std::int32_t r = Dt() * t * 40 / item.speed;
  if (r > 100) r = 100 + (r - 100) / 8;
  // The rate per second, averaged with the previous value to smooth it; the return value is the
  // change for this step.
  item.turnRate = (r * 100 / Dt() + item.turnRate) / 2;
  return r;
}

std::int16_t RollForTurn(AirItem& item, std::int32_t error) {
  return RollRateLimit(item, BankForHeadingError(item, error));
}

// Interpolates the bank from the error, with the opposite sign. Error 273 lies between 183 and
// 364: 728 + (909 - 728) * 90 / 181 = 818, so the result is -818.
std::int16_t BankForHeadingError(const AirItem& item, std::int32_t error) {
  const std::int32_t e = Signed16(static_cast<std::uint16_t>(error));
  std::int32_t bank = 0;
  // A target exactly behind has no shorter side, and its size of 32768 lies beyond the table's
  // end; it takes the last bank value.
  if (e == -32768) {
    bank = kBankValue[10];
  } else {
    const std::int32_t a = std::abs(e);
    if (a > kBankDeadBand) {
      int i = 0;
      while (i < 9 && a > kBankError[i + 1]) ++i;
      auto at = [&](int k) { return kBankValue[k] > kSkillBankLimit ? SkillBank(item) : kBankValue[k]; };
      const std::int32_t b0 = at(i), b1 = at(i + 1);
      bank = b0 + (b1 - b0) * (a - kBankError[i]) / (kBankError[i + 1] - kBankError[i]);
    }
    if (e > 0) bank = -bank;
  }
  const bool limited = AircraftDamaged(item) || (item.type && item.type->engineKind == 0);
  if (limited && bank > kSkillBankLimit) bank = kSkillBankLimit;
  if (limited && bank < -kSkillBankLimit) bank = -kSkillBankLimit;
  return static_cast<std::int16_t>(bank);
}

// Returns the change of roll for this step, not the new roll; callers add it. With autoRollRate
// 8192 and Dt 5 it is at most 409 either way.
std::int16_t RollRateLimit(AirItem& item, std::int32_t wantedRoll) {
  const std::int32_t rate = item.type->autoRollRate;
  item.rollRate = Clamp16(rate);
  const std::int32_t limit = rate * Dt() / 100;
  std::int32_t d = Signed16(static_cast<std::uint16_t>(wantedRoll - item.Roll));
  if (d > limit) d = limit;
  if (d < -limit) d = -limit;
  return static_cast<std::int16_t>(d);
}

bool RollOut(AirItem& item) {
  // Set on each call, so the heading holds the bearing while the wings are still coming level.
  item.Heading = MoveTarget.targetBearing;
  const std::int32_t step = static_cast<std::int32_t>(item.type->autoRollRate) * Dt() / 100;
  const std::int32_t roll = Signed16(item.Roll);
  if (std::abs(roll) <= step) {
    item.Roll = 0;
    return true;
  }
  item.Roll = static_cast<std::uint16_t>(roll > 0 ? roll - step : roll + step);
  return false;
}

void WindCorrectedBearing(const MobileItem& item) {
  // Stands in for zero in the divisions below, without changing the item.
  const std::int64_t speed = item.speed != 0 ? item.speed : 1;
  const std::int64_t range = MoveTarget.targetRange;
  const std::int64_t wx = static_cast<std::int16_t>(MissionRec.U16(MR_WINDX));
  const std::int64_t wz = static_cast<std::int16_t>(MissionRec.U16(MR_WINDZ));
  // Wind in dm/s over range / (10 x speed) seconds, in cm.
  const std::int32_t x = MoveTarget.targetX + static_cast<std::int32_t>(wx * range / speed);
  const std::int32_t z = MoveTarget.targetZ + static_cast<std::int32_t>(wz * range / speed);
  // RangeBearingToPoint also overwrites the pitch; the wind is meant to change only range and
  // bearing, so the pitch is put back.
  const std::uint16_t pitch = MoveTarget.targetPitch;
  RangeBearingToPoint(item, x, MoveTarget.targetY, z);
  MoveTarget.targetPitch = pitch;
}

bool PitchToward(MobileItem& item) {
  const std::int32_t step = static_cast<std::int32_t>(item.type->autoPitchRate) * Dt() / 100;
  const std::int32_t e = Signed16(static_cast<std::uint16_t>(MoveTarget.targetPitch - item.Pitch));
  if (IsAirItem(item)) static_cast<AirItem&>(item).elevator = Deflection(e);
  // The fixed 32 lets a small error snap even when the step is tiny; otherwise the pitch stops
  // within one step of the target.
  if (std::abs(e) < 32 || std::abs(e) < step) {
    item.Pitch = MoveTarget.targetPitch;
    return true;
  }
  item.Pitch = static_cast<std::uint16_t>(item.Pitch + (e > 0 ? step : -step));
  return false;
}

bool ClimbToward(AirItem& item) {
  // Starts from the flight path. Starting from the nose pitch would add the angle of attack again
  // on each step.
  item.Pitch = item.fmPitch;
  const bool snapped = PitchToward(item);
  const std::int32_t speed = item.speed > 0 ? item.speed : 0;
  const std::int32_t cap = item.type->tailDownAngle;
  auto entry = [&](std::int32_t i) {
    const std::int32_t v = i < 14 ? kAoaBySpeed[i] : 0;
    // Entries are capped at the tail-down angle before interpolation, so the result can't exceed
    // it either.
    return v < cap ? v : cap;
  };
  const std::int32_t i = speed / 45;
  const std::int32_t a0 = entry(i), a1 = entry(i + 1);
  // At speed 100 with no cap in effect: entry 2 plus 10/45 of the way to entry 3, 4551 - 283 =
  // 4268. From speed 585 on the angle is 0.
  const std::int32_t angle = a0 + (a1 - a0) * (speed % 45) / 45;
  item.fmPitch = item.Pitch;
  item.aoa = static_cast<std::uint16_t>(angle);
  item.Pitch = static_cast<std::uint16_t>(item.fmPitch + angle);
  return snapped;
}

// Pitch splits the speed into vertical and horizontal parts, then heading splits the horizontal
// part. Heading 0 points along +Z.
void VelocityFromAttitude(MobileItem& item) {
  std::int16_t sp = 0, cp = 0, sh = 0, ch = 0;
  Maths.SinCosFine(item.Pitch, sp, cp);
  Maths.SinCosFine(item.Heading, sh, ch);
  item.velocityY = static_cast<std::int16_t>(Fix15(item.speed, sp));
  const std::int32_t h = Fix15(item.speed, cp);
  item.horizontalSpeed = static_cast<std::int16_t>(h);
  item.velocityX = static_cast<std::int16_t>(Fix15(h, sh));
  item.velocityZ = static_cast<std::int16_t>(Fix15(h, ch));
}

// Uses the flight path pitch, so that the angle of attack tilts the nose without making the
// aircraft climb.
void VelocityFromHeading(AirItem& item) {
  const std::uint16_t pitch = item.Pitch;
  item.Pitch = item.fmPitch;
  VelocityFromAttitude(item);
  item.Pitch = pitch;
}

void AddDisplacement(ItemPos& item, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  item.X += dx;
  item.Y += dy;
  item.Z += dz;
  // MoveItemList looks at this bit to update the sector lists and then clears it. A position
  // changed without it leaves a mobile in its old sector list.
  item.uidWord = static_cast<std::uint16_t>(item.uidWord | ITEM_MOVED);
}

void MoveByVelocity(MobileItem& item) {
  std::int32_t dx = 0, dy = 0, dz = 0;
  DisplacementOf(item, dx, dy, dz);
  AddDisplacement(item, dx, dy, dz);
}

void WindDrift(MobileItem& item, std::int32_t dx, std::int32_t dy, std::int32_t dz, std::int32_t groundHeight) {
  if (WindOn() && !Clock.fixedStep) {
    const std::int32_t wx = static_cast<std::int16_t>(MissionRec.U16(MR_WINDX));
    const std::int32_t wz = static_cast<std::int16_t>(MissionRec.U16(MR_WINDZ));
    // In the air the whole wind carries the item. On the ground just the part along its heading
    // does, and only from behind, so wheels don't slide sideways or roll backwards.
    if (item.Y > groundHeight) {
      dx += wx * Dt() / 10;
      dz += wz * Dt() / 10;
    } else {
      std::int16_t sh = 0, ch = 0;
      Maths.SinCosFine(item.Heading, sh, ch);
      const std::int32_t along = Fix15(wx, sh) + Fix15(wz, ch);
      if (along > 0) {
        dx += Fix15(along, sh) * Dt() / 10;
        dz += Fix15(along, ch) * Dt() / 10;
      }
    }
  }
  AddDisplacement(item, dx, dy, dz);
}

// Moves first, then tests the new position for contact. A slow contact of kind 1 settles an
// aircraft on the slope; other contacts crash the item unless one of the exits below applies.
void MoveAndCollide(MobileItem& item) {
  std::int32_t dx = 0, dy = 0, dz = 0;
  DisplacementOf(item, dx, dy, dz);
  std::int32_t groundHeight = 0;
  // Needed before the move, since WindDrift uses it to tell flying from rolling. Fixed steps skip
  // wind, ground and contact, so they skip the query too.
  if (!Clock.fixedStep) groundHeight = groundUnderSource(item, item.Pitch, item.Roll);
  WindDrift(item, dx, dy, dz, groundHeight);
  if (Clock.fixedStep) return;
  std::uint16_t slopePitch = 0, slopeRoll = 0;
  const int contact = contactSource(item, slopePitch, slopeRoll);
  if (contact == 0) return;
  // In multiplayer, contact has consequences here just for this machine's own aircraft.
  if (Session.multiplayer && &item != PlayerAircraft()) return;
  if (contact == 1 && item.speed < TOUCHDOWN_CRASH_SPEED) {
    if (IsAirItem(item)) SettleOnSlope(static_cast<AirItem&>(item), slopePitch, slopeRoll);
    return;
  }
  const std::uint8_t code = item.MoveCode();
  // Ground roll and tumble are exempt from crashing here, and nothing crashes once the mission has
  // an end state.
  if (code == 12 || code == 13 || MissionEndState != 0) return;
  Crash(item, groundHeight, slopePitch, slopeRoll);
}

void SettleOnSlope(AirItem& item, std::uint16_t slopePitch, std::uint16_t slopeRoll) {
  // Above 0x8000 the angle is negative, nose down: on the ground the flight path can't point below
  // the slope.
  if (item.fmPitch > 0x8000) item.fmPitch = slopePitch;
  if (item.Pitch <= 0x8000) {
    const std::uint16_t tailDown = static_cast<std::uint16_t>(slopePitch + item.type->tailDownAngle);
    item.Pitch = tailDown < item.Pitch ? tailDown : slopePitch;
  }
  const std::int32_t e = Signed16(static_cast<std::uint16_t>(slopeRoll - item.Roll));
  // Roll follows the slope by at most Dt units per step, so uneven ground doesn't jerk the wings.
  if (std::abs(e) <= Dt())
    item.Roll = slopeRoll;
  else
    item.Roll = static_cast<std::uint16_t>(item.Roll + (e > 0 ? Dt() : -Dt()));
}

// Copies the leader's attitude, but takes the velocity from the direction to the slot, so the
// aircraft slides into place without visibly turning.
void MatchLeader(AirItem& item, const MobileItem& leader) {
  item.Heading = leader.Heading;
  item.Pitch = leader.Pitch;
  item.Roll = leader.Roll;
  std::int16_t sp = 0, cp = 0;
  Maths.SinCosFine(MoveTarget.targetPitch, sp, cp);
  item.velocityY = static_cast<std::int16_t>(Fix15(item.speed, sp));
  item.horizontalSpeed = static_cast<std::int16_t>(Fix15(item.speed, cp));
  std::int32_t c = item.speed - leader.speed;
  if (c < 50) c = 50;
  if (MoveTarget.targetRange < Fix15(c, cp)) {
    // Close in, the velocity is chosen to land on the slot in this step: 30 cm off with Dt 5 gives
    // 60, and 60 * 5 / 10 is 30 again. The clamp keeps it in 16 bits.
    item.velocityX = Clamp16(static_cast<std::int64_t>(MoveTarget.targetX - item.X) * 10 / Dt());
    item.velocityZ = Clamp16(static_cast<std::int64_t>(MoveTarget.targetZ - item.Z) * 10 / Dt());
  } else {
    std::int16_t sb = 0, cb = 0;
    Maths.SinCosFine(MoveTarget.targetBearing, sb, cb);
    item.velocityX = static_cast<std::int16_t>(Fix15(item.speed, sb));
    item.velocityZ = static_cast<std::int16_t>(Fix15(item.speed, cb));
  }
}

void FuelAndWeight(AirItem& item) {
  const AircraftType& t = *item.type;
  item.fuel -= t.fuelFlow * Dt();
  if (item.fuel < 0) {
    item.fuel = 0;
    item.throttle = 0;
    if (&item == PlayerAircraft()) Sound.ChangeMusic(FUEL_OUT_MUSIC, 127, 500);
  }
  std::int32_t weight = t.emptyWeight + item.fuel / 100000;
  // The extra load counts only when both option bits are set.
  if ((Settings.optionFlags & 0x21) == 0x21) weight += item.extraLoad;
  item.weight = Clamp16(weight);
  const std::int32_t half = t.fuelCapacity / 2;
  // The arm moves only in the upper half of the tank: with capacity 1000 and fuel 750 it is midway
  // between liftArm and fullTankArm. The first test also avoids dividing by zero.
  if (half <= 0 || item.fuel < half)
    item.cgArm = t.liftArm;
  else
    item.cgArm = static_cast<std::int16_t>(t.liftArm + static_cast<std::int64_t>(t.fullTankArm - t.liftArm) *
                                                           (item.fuel - half) / half);
}

void ControlSurfaceAnimation(AirItem& item) {
  if (!item.AnimData || AnimDataBytes(item.AnimData) < AIR_RUDDER_WORD + 2) return;
  auto put = [&](int at, std::int16_t v) {
    item.AnimData[at] = static_cast<std::uint8_t>(v & 0xFF);
    item.AnimData[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  put(AIR_AILERON_WORD, item.aileron);
  put(AIR_ELEVATOR_WORD, item.elevator);
  // A zero rudder leaves the stored word as it was.
  if (item.rudder != 0) put(AIR_RUDDER_WORD, item.rudder);
}

void EngineSpeedStep(AirItem& item) {
  const AircraftType& t = *item.type;
  std::int32_t target;
  if (item.throttle < 2) {
    // With the throttle closed the airflow keeps the engine turning above speed 90; slower, it
    // runs down to 0.
    target = item.speed > 90 ? t.windmillSpeed : 0;
  } else {
    const std::int32_t idle = t.idleEngineSpeed, full = t.fullEngineSpeed;
    const std::int32_t d = full - idle;
    if (d <= 0) {
      target = idle;  // no range between idle and full
    } else {
      const std::int64_t q = static_cast<std::int64_t>(item.throttle) * d / 100;
      // Engine speed grows with the square of the throttle. Idle 800, full 2800, throttle 50 in
      // level flight: q is 1000, so 800 + 500 = 1300. Nose down by 60 degrees (-10923) adds the
      // whole difference between dive and full speed.
      target = idle + static_cast<std::int32_t>(q * q / d) -
               Signed16(item.Pitch) * (static_cast<std::int32_t>(t.diveEngineSpeed) - full) / 10923;
    }
  }
  item.engineSpeed =
      static_cast<std::int16_t>(item.engineSpeed > target ? item.engineSpeed - Dt() : item.engineSpeed + Dt());
}

void UpdateEngineState(AirItem& item) {
  ControlSurfaceAnimation(item);
  EngineSpeedStep(item);
  AltitudeFactor(item);
}

void UpdateFlightState(AirItem& item) {
  if (Clock.fixedStep) return;
  // Runs before the engine update, because an empty tank closes the throttle that EngineSpeedStep
  // reads.
  FuelAndWeight(item);
  UpdateEngineState(item);
  item.speedCm = Clamp16(item.speed * 10);
  // Clears the rollRate that RollRateLimit stored, so that value has to be read before this call.
  item.pitchRate = item.yawRate = item.rollRate = 0;
  item.speedMm = item.speed * 100;
  item.fmRoll = item.bankAngle = item.Roll;
  item.fmHeading = item.Heading;
}
