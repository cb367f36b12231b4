// Ground movers: vehicles along their routes and columns behind a leader.
#include "movecode/groundmove.h"

#include <cstdlib>

#include "3d/ground.h"
#include "general/gameclock.h"
#include "movecode/automove.h"
#include "movecode/handlers.h"
#include "movecode/moveprim.h"
#include "movecode/stepmath.h"

namespace {

constexpr std::uint8_t kHalted = 1;
constexpr std::int32_t kSteerAgain = 100000;  // cm short of the waypoint a vehicle steers again
constexpr std::int32_t kLongestTimer = 3000;
constexpr std::int32_t kColumnLead = 600;   // hundredths before the waypoint a column steers again
constexpr std::int32_t kWideTurn = 5461;    // 30 degrees: beyond it a column slows for the turn
constexpr std::int32_t kCellBits = 0xF000;  // the cell within a block, as a crossing is told
constexpr std::int32_t kBlockShift = 17;

ProfileGroundFn groundSource = PointGroundHeight;

bool NoTerrain(std::int32_t h) { return h == NO_TERRAIN_LOW || h == NO_TERRAIN_HIGH; }

void Invalidate(GroundProfile& p) {
  p.keyX = PROFILE_INVALID;
  p.index = 0;
  p.entries[0] = 0;
  p.entries[1] = PROFILE_END;
}

// The speed, heading and climb toward the point MoveTarget holds; true when
// all three have settled. Every term runs: each moves the item.
bool SteerVehicle(MobileItem& item) {
  if (IsAirItem(item)) {
    AirItem& a = static_cast<AirItem&>(item);
    bool settled = WaypointSpeed(a);
    settled = TurnToBearing(a) && settled;
    settled = ClimbToward(a) && settled;
    VelocityFromHeading(a);
    return settled;
  }
  bool settled = WaypointSpeedRaw(item);
  settled = TurnToBearing(item) && settled;
  settled = PitchToward(item) && settled;
  VelocityFromAttitude(item);
  return settled;
}

// An aircraft keeps its flight state; a ground mobile has none of those
// fields, so nothing of it changes.
void AfterMove(MobileItem& item) {
  if (IsAirItem(item)) UpdateFlightState(static_cast<AirItem&>(item));
}

bool CellChanged(std::int32_t a, std::int32_t b) { return ((a ^ b) & kCellBits) != 0; }
bool BlockChanged(std::int32_t a, std::int32_t b) { return (a >> kBlockShift) != (b >> kBlockShift); }

// Distance to the block's edge along a direction of travel.
std::int64_t ToBlockEdge(std::int32_t v, std::int16_t velocity) {
  const std::int64_t within = v & (PROFILE_BLOCK - 1);
  return velocity > 0 ? PROFILE_BLOCK - within : within;
}

// The next grid line of the major axis, then each one after it.
std::int64_t FirstLine(std::int32_t v, bool up) {
  const std::int64_t line = static_cast<std::int64_t>(v) & ~static_cast<std::int64_t>(PROFILE_CELL - 1);
  return up ? line + PROFILE_CELL : line;
}

// ceil(a / b) for b > 0.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

}  // namespace

void SetProfileGroundSource(ProfileGroundFn fn) { groundSource = fn ? fn : PointGroundHeight; }

GroundProfile* ProfileOf(const MobileItem& item) { return static_cast<GroundProfile*>(item.profile); }

void FreeGroundProfile(MobileItem& item) {
  delete ProfileOf(item);
  item.profile = nullptr;
}

void BuildGroundProfile(GroundProfile& p, const MobileItem& item) {
  for (auto& e : p.entries) e = PROFILE_END;
  const bool majorX = std::abs(item.velocityX) >= std::abs(item.velocityZ);
  const std::int32_t vMajor = majorX ? item.velocityX : item.velocityZ;
  const std::int32_t vMinor = majorX ? item.velocityZ : item.velocityX;
  if (vMajor == 0) return;
  const std::int32_t major0 = majorX ? item.X : item.Z;
  const std::int32_t minor0 = majorX ? item.Z : item.X;
  // The run ends at whichever block edge the path meets first.
  std::int64_t run = ToBlockEdge(major0, static_cast<std::int16_t>(vMajor));
  if (vMinor != 0) {
    const std::int64_t minorEdge = ToBlockEdge(minor0, static_cast<std::int16_t>(vMinor));
    const std::int64_t scaled = minorEdge * std::abs(vMajor) / std::abs(vMinor);
    if (scaled < run) run = scaled;
  }
  const bool up = vMajor > 0;
  const std::int64_t speed = std::abs(vMajor);
  const std::int64_t step = up ? PROFILE_CELL : -PROFILE_CELL;
  const std::int64_t steps = CeilDiv(run, PROFILE_CELL);
  std::int64_t line = FirstLine(major0, up);
  std::int64_t y = item.Y;
  std::int64_t minorBefore = minor0;
  int at = 0;
  for (std::int64_t n = 0; n < steps && at < PROFILE_ENTRIES; ++n, line += step) {
    const std::int64_t minorAfter = minor0 + (line - major0) * vMinor / vMajor;
    const auto x = static_cast<std::int32_t>(majorX ? line : minorAfter);
    const auto z = static_cast<std::int32_t>(majorX ? minorAfter : line);
    const std::int32_t h = groundSource(x, static_cast<std::int32_t>(y), z);
    if (NoTerrain(h)) break;  // the rest is unknown: the profile ends here
    std::int64_t v = CeilDiv(speed * (h - y), PROFILE_CELL);
    if (v > PROFILE_CLIMB_LIMIT) v = PROFILE_CLIMB_LIMIT;
    if (v < -PROFILE_CLIMB_LIMIT) v = -PROFILE_CLIMB_LIMIT;
    y += v * PROFILE_CELL / speed;
    p.entries[at++] = static_cast<std::int8_t>(v);
    // A minor-axis line crossed on the way also moves the index on.
    if (CellChanged(static_cast<std::int32_t>(minorBefore), static_cast<std::int32_t>(minorAfter)) &&
        at < PROFILE_ENTRIES)
      p.entries[at++] = static_cast<std::int8_t>(v);
    minorBefore = minorAfter;
  }
}

std::int16_t GroundProfileSpeed(MobileItem& item) {
  if (item.velocityX == 0 && item.velocityZ == 0) return item.velocityY;
  GroundProfile* p = ProfileOf(item);
  if (!p) {
    p = new GroundProfile{};
    p->keyX = PROFILE_INVALID;
    p->keyZ = 0;
    p->index = 0;
    p->entries[0] = 0;
    p->entries[1] = PROFILE_END;
    // Another cell than the mover's: the ground under it is tried at once.
    p->x = item.X ^ PROFILE_CELL;
    p->z = item.Z;
    item.profile = p;
  }
  if (p->keyX == PROFILE_INVALID) {
    // Nothing known until the mover reaches another cell; then the ground
    // there is tried again.
    if (!CellChanged(item.X, p->x) && !CellChanged(item.Z, p->z)) return 0;
    p->x = item.X;
    p->z = item.Z;
    const std::int32_t h = groundSource(item.X, item.Y, item.Z);
    if (NoTerrain(h)) {
      Invalidate(*p);
      return 0;
    }
    item.Y = h;
    p->keyX = item.velocityX;
    p->keyZ = PROFILE_INVALID;  // differs from any velocity a build keys: rebuilt below
  }
  if (p->keyX != item.velocityX || p->keyZ != item.velocityZ || BlockChanged(item.X, p->x) ||
      BlockChanged(item.Z, p->z)) {
    p->keyX = item.velocityX;
    p->keyZ = item.velocityZ;
    p->x = item.X;
    p->z = item.Z;
    p->index = 0;
    if (NoTerrain(groundSource(item.X, item.Y, item.Z))) {
      Invalidate(*p);
      return 0;
    }
    BuildGroundProfile(*p, item);
  }
  if (CellChanged(item.X, p->x) || CellChanged(item.Z, p->z)) {
    p->x = item.X;
    p->z = item.Z;
    ++p->index;
  }
  // A profile with every entry written has no end mark: past it is the end.
  if (p->index < 0 || p->index >= PROFILE_ENTRIES || p->entries[p->index] == PROFILE_END) {
    p->keyX = p->keyZ = PROFILE_INVALID;
    return 0;
  }
  return p->entries[p->index];
}

void GroundVehicleStep(MobileItem& item, World&) {
  const bool timing = CountDownMoveTimer(item) != 0;
  if (item.Roll != 0 || !timing) {
    CurrentWaypointTarget(item);
    if (item.MoveCode() == kHalted) return;
    RangeBearingToPoint(item, MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ);
    item.Roll = 0;
    const bool settled = SteerVehicle(item);
    if (item.speed == 0) item.speed = 1;
    std::int64_t t = (static_cast<std::int64_t>(MoveTarget.targetRange) - kSteerAgain) / item.speed / 10;
    if (t > kLongestTimer) t = kLongestTimer;
    if (settled && t > 0) SetMoveTimer(item, static_cast<std::uint16_t>(t));
  }
  MoveAndCollide(item);
  AfterMove(item);
}

void ConvoyStep(MobileItem& item, World&) {
  if (const MobileItem* l = item.leader; l && l->waypoint == item.waypoint) {
    CopyLeaderMotion(item, *l);
    MoveByVelocity(item);
    item.Y = l->Y;
    return;
  }
  const bool timing = CountDownMoveTimer(item) != 0;
  if (item.Roll != 0 || !timing) {
    WaypointItem* w = CurrentWaypoint(item);
    // At the end of its route a column member has nowhere to drive.
    if (!w) {
      item.SetMoveCode(kHalted);
      return;
    }
    CurrentWaypointPosition(item);
    RangeBearingToPoint(item, MoveTarget.targetX, item.Y, MoveTarget.targetZ);
    item.Roll = 0;
    std::int64_t demand = w->speed != 0 ? w->speed : item.type->cruiseSpeed;
    const std::int32_t error = std::abs(Signed16(static_cast<std::uint16_t>(item.Heading - MoveTarget.targetBearing)));
    if (error > kWideTurn) demand = demand * (32768 - error) / 32768;
    bool settled = ApproachSpeed(item, static_cast<std::int32_t>(demand));
    settled = TurnToBearing(item) && settled;
    if (item.speed == 0) item.speed = 1;
    item.Pitch = 0;
    VelocityFromAttitude(item);
    std::int64_t t = static_cast<std::int64_t>(MoveTarget.targetRange) * 100 / item.speed / 10;
    if (static_cast<std::int64_t>(w->arrivalRange) > MoveTarget.targetRange || t <= 4 * Dt()) {
      ArriveAtWaypoint(item);
    } else {
      t -= kColumnLead;
      if (t > kLongestTimer) t = kLongestTimer;
      if (settled && t > 0) SetMoveTimer(item, static_cast<std::uint16_t>(t));
    }
  }
  item.velocityY = GroundProfileSpeed(item);
  MoveByVelocity(item);
}
