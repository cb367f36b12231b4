// The movecode handlers of aircraft.
#include "movecode/achandlers.h"

#include <algorithm>
#include <cstdlib>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "ai/aircraftlinks.h"
#include "ai/engage.h"
#include "ai/manoeuvre.h"
#include "ai/steer.h"
#include "ai/messages.h"
#include "bfields/bfglobalvars.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "H/keyval3d.h"
#include "hardware/miles.h"
#include "input/keytests.h"
#include "movecode/automove.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "movecode/stepmath.h"
#include "movecode/transients.h"

namespace {

// Shapes of a wreck: burning, and burnt out.
constexpr std::uint16_t kShapeExploded = 149;
constexpr std::uint16_t kShapeBurnt = 42;
constexpr int kShapeBullet = 53;

constexpr std::int32_t kNear = 185196;    // 1 nautical mile in cm
constexpr std::int32_t kMiddle = 370392;  // 2

// Crippled flight.
constexpr std::uint16_t kCrippledPitch = static_cast<std::uint16_t>(-2731);
// Angles are 16-bit with 65536 to the full turn, so these two are about 20 degrees to either side
// of level.
constexpr std::int32_t kSpiralLow = 3641, kSpiralHigh = 61895;
constexpr std::int32_t kCrippledTurnLimit = 183;

// The simplified fight.
constexpr std::int32_t kSpinYawRate = 750;
constexpr std::int32_t kCombatLow = 60960, kCombatLowThrottle = 91440, kCombatClimbTop = 121920;
constexpr std::int32_t kCombatClose = 12000, kCombatFar = 50000;
constexpr std::int32_t kLoopSpeed = 447;

// Wrecks on the ground.
constexpr std::int32_t kDustHeight = 300;
constexpr std::int32_t kTumbleRate = 364;
// Roughly 10, 170 and 350 degrees of roll; the nose limits below are 20 and 340 degrees.
constexpr std::uint16_t kRollOverLow = 1820, kRollOverHigh = 30948, kRollBackHigh = 63716;
constexpr std::uint16_t kNoseOverLow = 3641, kNoseOverHigh = 61895;
constexpr int kEndDestroyed = 6, kEndLanded = 7;

// Ground attack.
constexpr std::int32_t kBreakAway = 100000;
constexpr std::uint16_t kClimbAway = 2731;
constexpr std::int32_t kReleaseRange = 35000;
constexpr std::int32_t kRunInRange = 60000, kPullUpRange = 10000, kDiveRange = 25000;
constexpr std::int32_t kBombRunHeight = 35000, kGunRunHeight = 45000;
constexpr std::int32_t kRunPitchLimit = 10923;
constexpr std::int16_t kGunInterval = 10;

// Running in on an enemy.
constexpr std::int32_t kWingmanEngage = 50000;
constexpr std::int32_t kTakeOffLeaderSpeed = 179;
constexpr std::int32_t kEngageRange = 30000, kEngageTargetsUs = 100000, kEngageAligned = 10000;
constexpr std::int32_t kAlignedHeading = 8192;
constexpr std::int32_t kEscortSpeedMargin = 100;
constexpr std::int32_t kMusicVolume = 127, kMusicFade = 500;

// Landing.
constexpr std::int32_t kParkSpacing = 2400, kParkOffset = 7200, kParkBelow = 100;
constexpr std::int32_t kCircuitRange = 160000, kFinalRange = 20000, kFinalApproach = 80000;
constexpr std::int32_t kFinalHeight = 10000, kCircuitLow = 5000, kFinalNear = 5000, kStopBeyond = 15000;
// The landing glide's steepest pitch is the circuit's.
constexpr std::int32_t kFinalGlide = 3641;
constexpr std::int32_t kIntoWind = 5461;
constexpr std::int32_t kCircuitTighten = 60000;

// Re-entry.
constexpr std::int32_t kRespawnClimb = 150;
constexpr std::uint16_t kRespawnTurn = 728;
constexpr std::int32_t kRespawnTop = 304800, kRespawnAbove = 60960;
constexpr std::int16_t kReleaseSpeed = 447;

// The attack-offset option of the intercept point.
constexpr std::uint32_t OPTION_ATTACK_OFFSET = 1u << 3;

std::int32_t LandscapeGroundUnder(const Item& item) {
  std::uint16_t heading = 0, pitch = 0, roll = 0;
  ItemAngles(item, heading, pitch, roll);
  return GroundHeightUnderItem(item, pitch, roll);
}
std::uint8_t* ItemLauncher(Item& item, int n, int kind, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  return FindWeaponLauncher(item, n, x, y, z, kind);
}
bool ItemMemberPoint(const Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  return GroupMemberLauncherCount(item, n, x, y, z);
}
int RackBombs(AirItem& a, World& world) { return DropBombs(Transients, a, world); }
void FallingBomb(AirItem& a, std::int32_t x, std::int32_t y, std::int32_t z, World& world) {
  LaunchBomb(Transients, a, x, y, z, true, world);
}
void GunBullet(AirItem& a, std::int32_t x, std::int32_t y, std::int32_t z, World& world) {
  LaunchBullet(Transients, a, kShapeBullet, x, y, z, world);
}
void WreckFire(Item& item, World& world) { LaunchFire(Transients, item, world); }
void DustPuff(Item& item, World& world) { LaunchPuff(Transients, item, world, -1); }
// Only a multiplayer game brings an aircraft back.
void RepairForRespawn(AirItem& a) {
  if (Session.multiplayer) RepairAircraft(a);
}
bool ResurrectKey() { return KeyPressed(KeyTests, RESURRECTKEY); }

// The entries are matched by position, so their order must stay that of the fields in
// AircraftHandlerSources.
AircraftHandlerSources Defaults() {
  return {LandscapeGroundUnder, LandscapeContact, ItemLauncher, ItemMemberPoint, RackBombs,
          FallingBomb,          GunBullet,        WreckFire,    DustPuff,        RepairForRespawn,
          ResurrectKey};
}
// The handlers reach the ground, the launchers, the effects and the release key through this
// table, so SetAircraftHandlerSources can replace any of them.
AircraftHandlerSources sources = Defaults();

bool IsPlayer(const AirItem& a) { return IsPlayerAircraft(&a); }
bool Damaged(const Item& item) { return item.DamageLevel() != 0 || Destroyed(item); }

// The closing move of a step. The velocity must already be set; a handler that is waiting on its
// move timer calls this alone, so the aircraft flies on with the velocity of its last steering.
void Tail(AirItem& a) {
  MoveAndCollide(a);
  UpdateFlightState(a);
}

// Speed, bank and climb toward MoveTarget; every term moves the aircraft, so
// all of them run. True when all have settled.
bool SteerAll(AirItem& a, std::int32_t speed) {
  bool settled = SetSpeedWithPitch(a, speed);
  // The call stands left of the && so that an unsettled earlier term cannot short-circuit it.
  settled = BankedTurnToBearing(a) && settled;
  settled = ClimbToward(a) && settled;
  return settled;
}

// Rounds are the high half of a store's 32-bit count.
int Rounds(const std::uint8_t* store) { return store ? store[9] | (store[10] << 8) : 0; }
// The caller must have seen Rounds above 0: a null store would be dereferenced, and a count of 0
// would wrap to 65535. A count of 256, bytes 0 and 1, becomes 255 and 0.
void UseRound(std::uint8_t* store) {
  const int left = Rounds(store) - 1;
  store[9] = static_cast<std::uint8_t>(left & 0xFF);
  store[10] = static_cast<std::uint8_t>((left >> 8) & 0xFF);
}

// The smoke trail bit of the aircraft's animation data.
constexpr int kSmokeByte = 94;
constexpr std::uint8_t kSmokeBit = 0x04;
void ClearSmoke(AirItem& a) {
  // The length test leaves alone animation data too short to have this byte.
  if (a.AnimData && AnimDataBytes(a.AnimData) > kSmokeByte)
    a.AnimData[kSmokeByte] = static_cast<std::uint8_t>(a.AnimData[kSmokeByte] & ~kSmokeBit);
}
// The animation state (bits 3-4 of the first byte): 3 is destroyed.
constexpr std::uint8_t kStateBits = 0x18;
bool AnimDestroyed(const AirItem& a) {
  return a.AnimData && AnimDataBytes(a.AnimData) > 0 && (a.AnimData[0] & kStateBits) == kStateBits;
}
void MarkAnimDestroyed(AirItem& a) {
  if (a.AnimData && AnimDataBytes(a.AnimData) > 0)
    a.AnimData[0] = static_cast<std::uint8_t>(a.AnimData[0] | kStateBits);
}

// The wreck burns: a fire, for the player the engine falls silent, and in a
// multiplayer game a smoke column and word to the other players.
void BurnOut(AirItem& a, World& world) {
  if (IsPlayer(a)) Sound.StopEngineSound();
  sources.launchFire(a, world);
  if (Session.multiplayer) {
    LaunchSmokeColumn(Transients, a, kShapeBurnt, world);
    SendKillMessage(a, kEndDestroyed, DEATH_BURNT_OUT, nullptr, 0);
  }
}

// The current waypoint's target, or null.
Item* WaypointTarget(const AirItem& a) {
  // A target that is still unresolved counts as none, so callers can use the result after a null
  // test.
  const WaypointItem* w = CurrentWaypoint(a);
  return w && w->target && !IsUnresolved(w->target) ? w->target : nullptr;
}

// Runs a handler's body when the item is an aircraft; other items are left alone.
void OnAircraft(MobileItem& item, World& world, void (*body)(AirItem&, World&)) {
  if (AirItem* a = AsAir(&item)) body(*a, world);
}

// An attack without a target to attack: back to the route.
void LeaveAttack(AirItem& a) {
  NextWaypoint(a);
  a.SetMoveCode(MC_ROUTE);
}

// Take-off.

// On the ground the aircraft runs up to full speed and lifts its nose once
// fast enough to rotate; returns the speed it demands.
std::int32_t GroundRun(AirItem& a, std::int32_t ground) {
  // Pins the height to the ground on each step of the run.
  a.Y = ground;
  MoveTarget.targetPitch = a.speed < TAKEOFF_ROTATE_SPEED ? 0 : TAKEOFF_ROTATE_PITCH;
  return a.type->maxLevelSpeed;
}
// Every take-off step ends climbing and at its demanded speed.
void TakeOffTail(AirItem& a, std::int32_t demand) {
  // Pitch and speed change first, because the velocity that Tail moves by is worked out from them.
  ClimbToward(a);
  SetSpeedWithPitch(a, demand);
  VelocityFromHeading(a);
  Tail(a);
}
// Clear of the ground: on along the route.
void JoinRoute(AirItem& a) {
  a.moveTimer = 0;
  a.SetMoveCode(MC_ROUTE);
}

void TakeOffOn(AirItem& a, World&) {
  // Slot 0 flies the take-off itself; the others take theirs from TakeOffFollowStep.
  if (a.slot != 0) {
    TakeOffFollowStep(a);
    return;
  }
  const std::int32_t g = sources.groundUnder(a);
  std::int32_t demand = 0;
  if (a.Y <= g) {
    demand = GroundRun(a, g);
  } else {
    // Below climbing speed the pitch shrinks in proportion, so half of TAKEOFF_CLIMB_SPEED gives
    // half of TAKEOFF_CLIMB_PITCH.
    const std::uint16_t pitch =
        a.speed >= TAKEOFF_CLIMB_SPEED
            ? TAKEOFF_CLIMB_PITCH
            : static_cast<std::uint16_t>(TAKEOFF_CLIMB_PITCH -
                                         (TAKEOFF_CLIMB_SPEED - a.speed) * TAKEOFF_CLIMB_PITCH / TAKEOFF_CLIMB_SPEED);
    demand = TAKEOFF_CLIMB_SPEED;
    MoveTarget.targetPitch = pitch;
    // The turn toward the route waits for this height, and the route is joined once that turn has
    // settled.
    if (a.Y > g + TAKEOFF_CLEAR_HEIGHT) {
      CurrentWaypointTarget(a);
      RangeBearingToPoint(a, MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ);
      MoveTarget.targetPitch = pitch;  // the climb holds; only the bearing is the route's
      if (BankedTurnToBearing(a)) {
        JoinRoute(a);
      }
    }
  }
  TakeOffTail(a, demand);
}

// Re-entry into a multiplayer game.

void RespawnClimbOn(AirItem& a, World&) {
  // Repair is offered to each aircraft that comes here; the climb itself is flown for the player's
  // alone.
  sources.repair(a);
  if (!IsPlayer(a)) return;
  FlightModel& model = TheFlightModel;
  // No SUICIDE while climbing back: the climb's release allows it again.
  if (Session.multiplayer) Net.reviveAllowed = 0;
  model.mode = FLIGHT_LOCKED;
  a.Roll = 0;
  a.Pitch = 0;
  a.speed = 0;
  // The model is bound afresh on each step of the climb, so its rest-check time is saved and put
  // back around the call.
  const std::int32_t kept = model.restCheckTime;
  BindAircraft(model, a);
  model.restCheckTime = kept;
  // The climb and the turn are fixed amounts per call, not scaled by Dt.
  a.Y += kRespawnClimb;
  a.Heading = static_cast<std::uint16_t>(a.Heading + kRespawnTurn);
  // Released above the highest of the other players (or at the top of the
  // climb without them), never above the top.
  const std::int32_t g = sources.groundUnder(a);
  // Stands in when no other player has an aircraft; the cap below then brings the release height
  // down to the top.
  std::int32_t highest = g + kRespawnTop;
  bool others = false;
  for (int n = 1; Session.multiplayer && n <= NET_PLAYERS; ++n) {
    const AirItem* p = NetAircraftOf(n);
    if (!p || p == &a) continue;
    highest = others ? std::max(highest, p->Y) : p->Y;
    others = true;
  }
  std::int32_t release = highest + kRespawnAbove;
  if (release > g + kRespawnTop) release = g + kRespawnTop;
  // The key is ignored once the mission has an end state, but reaching the release height lets the
  // aircraft go in either case.
  if ((sources.releaseKey() && MissionEndState == 0) || a.Y >= release) {
    a.speed = kReleaseSpeed;
    ResetFlightState(model, a);
    a.SetMoveCode(MC_ROUTE);
    model.mode = FLIGHT_MANUAL;
    if (Session.multiplayer) {
      // Back in play: its player is no longer down, here and, through kill
      // message 7, on every other machine.
      const std::uint16_t uid = a.UID();
      for (int n = 1; n <= NET_PLAYERS; ++n)
        if (uid != 0 && Net.allocation.aircraftUid[n - 1] == uid) Net.downMask ^= 1u << (n - 1);
      NetKillEntry back;
      back.deathType = 7;
      back.victimUid = uid;
      AddCollisionEntry(back);
      Net.reviveAllowed = 1;
    }
  }
  // No physics step: the climb is these moves alone. Moved by the velocity
  // its crash left it, a revived aircraft sank back onto the ground each
  // step instead of climbing, and the release met the ground at speed.
}

// A damaged aircraft losing height.

void CrippledFlightOn(AirItem& a, World&) {
  // Builds a roll and a pitch demand from the parts lost, starting from a random choice of two
  // slight banks so that the flight wavers.
  std::int32_t roll = (SimEffects.Next() & 0x8000) ? 1456 : 728;
  std::int32_t pitch = Signed16(kCrippledPitch);
  const std::uint32_t w = PartDamageWord(a);
  // Each damage field has two bits and 3 means lost: a word of 0x0C is field 1 alone.
  auto lost = [&](int field) { return ((w >> (2 * field)) & 3) == 3; };
  if (lost(0)) {
    roll -= 7282;
    // This replaces the starting pitch while the later fields subtract from it, so field 0 has to
    // be tested first.
    pitch = -5462;
  }
  if (lost(1)) {
    roll -= 909;
    pitch -= 909;
  }
  if (lost(2)) {
    roll += 7282;
    pitch -= 2731;
  }
  if (lost(3)) {
    roll += 909;
    pitch -= 909;
  }
  // With all five fields lost the pitch reaches -25485, which still fits a signed 16-bit angle.
  if (lost(4)) pitch -= 15474;
  // The shared bearing field carries the roll demand here, not a direction to fly.
  MoveTarget.targetBearing = static_cast<std::uint16_t>(roll);
  MoveTarget.targetPitch = static_cast<std::uint16_t>(pitch);
  const std::uint16_t demand = MoveTarget.targetBearing;
  // Past about 20 degrees the aircraft spirals. Losing field 0 from a base of 728 gives -6554,
  // stored as 58982, which lies inside; losing field 1 gives -181, stored as 65355, which does
  // not.
  if (demand > kSpiralLow && demand < kSpiralHigh) {
    SetSpeedWithPitch(a, a.type->zeroThrustSpeed);
    // The pitch demand is negative in every case, so the roll keeps turning the same way and does
    // not settle.
    a.Roll = static_cast<std::uint16_t>(a.Roll + Signed16(MoveTarget.targetPitch) * Dt() / 16);
  } else {
    SetSpeedWithPitch(a, a.type->cruiseSpeed);
    a.Roll = static_cast<std::uint16_t>(a.Roll + RollRateLimit(a, 2 * Signed16(demand)));
  }
  ClimbToward(a);
  std::int32_t turn = TurnRateFromBank(a);
  // Holds the turn to about one degree per call, however steep the bank.
  if (turn > kCrippledTurnLimit) turn = kCrippledTurnLimit;
  if (turn < -kCrippledTurnLimit) turn = -kCrippledTurnLimit;
  a.Heading = static_cast<std::uint16_t>(a.Heading + turn);
  VelocityFromHeading(a);
  Tail(a);
}

// The simplified fight.

void CombatOn(AirItem& a, World& world) {
  // The opponent is taken from the next link on each step, so a change there takes effect at once;
  // without one the aircraft goes back to its waypoints.
  a.target = a.next;
  if (!a.target) {
    WaypointStep(a, world, false);
    return;
  }
  const Item* t = a.target;
  RangeBearingToPoint(a, t->X, t->Y, t->Z);
  // Kept in a local because MoveTarget is shared and the manoeuvre routines may aim it elsewhere
  // before the range is used below.
  const std::int32_t range = MoveTarget.targetRange;
  // The steps and target ranges of the simplified fight grade the mission.
  if (!IsPlayer(a)) CountGradingRange(MissionRec, range);
  // An aircraft arriving with no manoeuvre chosen is bound to the flight model and starts with
  // level flight.
  if (a.ManoeuvreKind() == MANOEUVRE_SELECT) {
    BindAircraft(TheFlightModel, a);
    SetThrottle(a, 80);
    SetMoveTimer(a, 500);
    a.wantBank = 0;
    a.SetPhase(1);
    a.SetManoeuvreKind(MANOEUVRE_STRAIGHTANDLEVEL);
  }
  std::uint8_t kind = a.ManoeuvreKind();
  // Past the stall angle and yawing faster than 750 either way, the aircraft drops its manoeuvre
  // for a spin recovery, started at phase 0. The kinds excepted here keep their own course.
  if (static_cast<std::int16_t>(a.type->stallAngle - a.aoa) < 0 && kind != 11 && kind != MANOEUVRE_ACCIDENTALSPINOUT &&
      kind != MANOEUVRE_SPINRECOVERY && std::abs(a.yawRate) > kSpinYawRate) {
    a.SetPhase(0);
    a.SetManoeuvreKind(MANOEUVRE_SPINRECOVERY);
    kind = MANOEUVRE_SPINRECOVERY;
  }
  // Kinds not listed run no routine and are flown by the physics step alone.
  switch (kind) {
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 18:
    case 19:
    case 24:
    case 29:
    case 30:
    case 31:
      CombatManoeuvreRoutine(a, kind);
      break;
    default:
      break;
  }
  // Read again, since the routine may have ended the manoeuvre or changed its kind.
  kind = a.ManoeuvreKind();
  if (a.throttle > 90 && kind != MANOEUVRE_SELECT && kind != MANOEUVRE_VERTICALLOOP && kind != MANOEUVRE_CLIMB)
    SetThrottle(a, 90);
  if (kind == MANOEUVRE_STRAIGHTANDLEVEL) SetThrottle(a, 80);
  // Runs after the throttle limits, so they hold for this step's motion.
  AircraftPhysicsStep(TheFlightModel, &a);
  // A finished manoeuvre is followed by a new choice in the same step. Height comes before range:
  // below 60960 it climbs, and at 80000 it climbs only if the throttle stands at 95.
  if (a.ManoeuvreKind() == MANOEUVRE_SELECT) {
    a.SetPhase(0);
    if (a.Y < kCombatLow || (a.Y < kCombatLowThrottle && a.throttle == 95))
      a.SetManoeuvreKind(MANOEUVRE_CLIMB);
    else if (range < kCombatClose)
      ChooseRandomManoeuvre(a);
    else if (range > kCombatFar)
      a.SetManoeuvreKind(MANOEUVRE_FOLLOWNEXT);
    else
      a.SetManoeuvreKind(MANOEUVRE_STRAIGHTANDLEVEL);
  }
  // Ends the climb by height, whatever phase its routine has reached.
  if (a.ManoeuvreKind() == MANOEUVRE_CLIMB && a.Y > kCombatClimbTop) a.SetManoeuvreKind(MANOEUVRE_STRAIGHTANDLEVEL);
}

// Wrecks on the ground.

void GroundRollOn(AirItem& a, World& world) {
  // Lets a grounded aircraft settle onto the slope and run down until it stops.
  ClearSmoke(a);
  std::uint16_t slopePitch = 0, slopeRoll = 0;
  sources.contact(a, slopePitch, slopeRoll);
  auto toward = [](std::uint16_t& angle, std::uint16_t target) {
    // The signed difference picks the shorter way round: from 65530 to 4 it is +10, so the angle
    // rises through 0. Within one Dt it snaps to the target, which prevents swinging about it.
    const std::int32_t e = Signed16(static_cast<std::uint16_t>(target - angle));
    if (std::abs(e) <= Dt())
      angle = target;
    else
      angle = static_cast<std::uint16_t>(angle + (e > 0 ? Dt() : -Dt()));
  };
  toward(a.Roll, slopeRoll);
  toward(a.Pitch, slopePitch);
  // Both run down to 0, not past it: a throttle of -2 % is no setting.
  if (a.speed > 0) a.speed = static_cast<std::int16_t>(std::max(a.speed - Dt(), 0));
  if (a.throttle > 0) a.throttle = static_cast<std::int16_t>(std::max(a.throttle - Dt(), 0));
  a.Y -= Dt();
  VelocityFromHeading(a);
  Tail(a);
  // Tested after the move, so the last stretch of the roll is still made.
  if (a.speed <= 0) {
    if (a.shape == kShapeExploded) {
      // An exploded aircraft burns out here and counts as destroyed for the player; any other
      // shape that stops counts as a landing.
      a.shape = kShapeBurnt;
      if (IsPlayer(a)) MissionEndState = kEndDestroyed;
      BurnOut(a, world);
    } else if (IsPlayer(a)) {
      MissionEndState = kEndLanded;
    }
    // Stopped: it stays where it came to rest.
    a.speed = 0;
    a.SetMoveCode(MC_HALTED);
    // The rolling sample is refreshed on each moving step below, so it is released when the
    // rolling ends.
    if (IsPlayer(a)) Sound.ReleaseSpeedSample();
    return;
  }
  if (a.Y - sources.groundUnder(a) < kDustHeight) sources.launchPuff(a, world);
  if (IsPlayer(a)) Sound.UpdateSpeedSample(SAMPLE_ROLLING, &a, a.speed);
}

void TumbleOn(AirItem& a, World& world) {
  // Turning is scaled by Dt, so a slow frame tumbles as far as several quick ones.
  const std::int32_t step = kTumbleRate * Dt();
  ClearSmoke(a);
  // The change of shape keeps this from repeating. The move code stays, so the tumbling goes on at
  // the next step.
  if (a.shape == kShapeExploded) {
    a.shape = kShapeBurnt;
    BurnOut(a, world);
    UpdateFlightState(a);
    return;
  }
  const std::uint32_t w = PartDamageWord(a);
  const bool outerDamage = (w & ~0xFu & AIR_PART_DAMAGE_ALL) != 0;  // fields 2 and above
  const bool innerDamage = (w & 0xFu) != 0;                         // fields 0 and 1
  bool rollSettled = true;
  if (outerDamage) {
    // Outer damage takes precedence and rolls the wreck onward: a roll of 9000 grows until it
    // reaches 30948, close to upside down.
    if (a.Roll > kRollOverLow && a.Roll < kRollOverHigh) {
      a.Roll = static_cast<std::uint16_t>(a.Roll + step);
      rollSettled = false;
    }
  } else if (innerDamage) {
    // Inner damage brings the roll back down to the same resting angle, for example from 40000 to
    // 30948.
    if (a.Roll > kRollOverHigh && a.Roll < kRollBackHigh) {
      a.Roll = static_cast<std::uint16_t>(a.Roll - step);
      rollSettled = false;
    }
  }
  bool pitchSettled = true;
  // Between these limits the pitch keeps increasing, so the wreck goes on over in one direction
  // instead of falling back.
  if (a.Pitch > kNoseOverLow && a.Pitch < kNoseOverHigh) {
    a.Pitch = static_cast<std::uint16_t>(a.Pitch + step);
    pitchSettled = false;
  }
  if (rollSettled && pitchSettled) {
    // The destroyed state in the animation data keeps the ending from being played twice.
    if (!AnimDestroyed(a)) {
      MarkAnimDestroyed(a);
      if (IsPlayer(a)) MissionEndState = kEndDestroyed;
      BurnOut(a, world);
      a.SetMoveCode(MC_HALTED);
    }
    UpdateFlightState(a);
    return;
  }
  sources.launchPuff(a, world);
  VelocityFromHeading(a);
  Tail(a);
}

// Attacks on ground targets.

void BombingRunOn(AirItem& a, World& world) {
  // While the timer runs, the aircraft coasts on its last steering.
  if (CountDownMoveTimer(a) != 0) {
    Tail(a);
    return;
  }
  const WaypointItem* w = CurrentWaypoint(a);
  Item* t = WaypointTarget(a);
  if (!t) {
    LeaveAttack(a);
    Tail(a);
    return;
  }
  std::int32_t ox = 0, oy = 0, oz = 0;
  if (!sources.memberPoint(*t, 0, ox, oy, oz)) ox = oy = oz = 0;
  // The waypoint's own height is added, so the run is flown that far above the target; the release
  // sum below takes it out again.
  const std::int32_t aimX = t->X + ox, aimY = t->Y + oy + w->Y, aimZ = t->Z + oz;
  RangeBearingToPoint(a, aimX, aimY, aimZ);
  const std::int32_t range = MoveTarget.targetRange;
  // Standing still horizontally is handled here too, which keeps the division for the fall time
  // away from zero.
  if (range > kMiddle || a.horizontalSpeed == 0) {
    if (SteerAll(a, a.type->cruiseSpeed)) SetMoveTimer(a, 500);
  } else if (((MoveTarget.targetBearing ^ a.Heading) & 0x8000) != 0) {
    MoveTarget.targetBearing = a.Heading;  // run on straight, to turn back later
    if (SteerAll(a, a.type->cruiseSpeed)) SetMoveTimer(a, 3000);
  } else {
    // Doubling the pitch closes a height error faster on the last stretch.
    MoveTarget.targetPitch = static_cast<std::uint16_t>(MoveTarget.targetPitch * 2);
    SetSpeedWithPitch(a, a.type->cruiseSpeed);
    if (BankedTurnToBearing(a)) {
      // Estimates the time to reach the aim point, then compares the fall in that time with the
      // height. Range 40000 at speed 400 gives 1000 and, in level flight, a fall of 500000, so
      // bombs may go from heights 48000 to 51999.
      const std::int64_t time = static_cast<std::int64_t>(range) * 10 / a.horizontalSpeed;
      const std::int64_t fall = time * time / 2 - time * a.velocityY;
      const std::int64_t height = a.Y - (aimY - w->Y);
      const std::int64_t release = 10 * height + 20000 - fall;
      // Bombs are asked for only inside the window and with the turn settled; a drop that returns
      // 0 ends the attack.
      if (release >= 0 && release <= 39999 && sources.dropBombs(a, world) == 0) LeaveAttack(a);
    }
    ClimbToward(a);
  }
  VelocityFromHeading(a);
  Tail(a);
}

// No launcher 0-3 of the aircraft has a round left.
bool GunsEmpty(AirItem& a) {
  std::int32_t x = 0, y = 0, z = 0;
  for (int n = 0; n < 4; ++n)
    if (Rounds(sources.launcher(a, n, KIND_ANY, x, y, z)) > 0) return false;
  return true;
}

void GroundAttackOn(AirItem& a, World& world) {
  std::int32_t x = 0, y = 0, z = 0;
  // Phase 0 means the weapon is still to be chosen: any loaded bomb rack among launchers 0-3
  // selects bombs, otherwise guns.
  if (a.Phase() == 0) {
    std::uint8_t state = ATTACK_GUNS;
    for (int n = 0; n < 4; ++n)
      if (Rounds(sources.launcher(a, n, LAUNCHER_BOMB_RACK, x, y, z)) > 0) state = ATTACK_BOMBS;
    a.SetPhase(state);
  }
  if (CountDownMoveTimer(a) != 0) {
    Tail(a);
    return;
  }
  Item* t = WaypointTarget(a);
  if (!t) {
    LeaveAttack(a);
    Tail(a);
    return;
  }
  const std::uint8_t state = a.Phase();
  std::int32_t ox = 0, oy = 0, oz = 0;
  // Each aircraft aims at the group member matching its flight slot, then at member 0, and failing
  // both at the target's own position.
  if (!sources.memberPoint(*t, a.FlightSlot(), ox, oy, oz) && !sources.memberPoint(*t, 0, ox, oy, oz)) ox = oy = oz = 0;
  const std::int32_t aimY = t->Y + oy;
  RangeBearingToPoint(a, t->X + ox, aimY, t->Z + oz);
  const std::int32_t range = MoveTarget.targetRange;
  const std::uint16_t off = static_cast<std::uint16_t>(MoveTarget.targetBearing - a.Heading);
  // The unsigned difference lies in this band when the target is more than 90 degrees off the
  // nose, that is, after a pass.
  if (off >= 16384 && off <= 49151) {
    if (range < kBreakAway) {
      MoveTarget.targetBearing = a.Heading;
      MoveTarget.targetPitch = kClimbAway;
      // Returning to phase 0 makes the next step choose a weapon again, so remaining bombs get
      // another pass and an empty rack leads to guns.
      if (state == ATTACK_BOMBS_GONE) a.SetPhase(0);
    } else if (state == ATTACK_GUNS && GunsEmpty(a)) {
      // Nothing left to fire: the group leaves now, instead of coming round
      // again and again until a one-in-four draw lets it go.
      EndGroupCombat(a);
    } else if (Damaged(*t)) {
      // The next link belongs to mobile items, so the class code has to be checked before the
      // cast.
      MobileItem* column = t->ClassCode() >= ICC_BFITEM ? static_cast<MobileItem*>(t) : nullptr;
      WaypointItem* w = CurrentWaypoint(a);
      // The waypoint itself is retargeted, so whoever attacks through this waypoint moves on to
      // the next vehicle too.
      if (column && column->next && w)
        w->target = column->next;
      else
        EndGroupCombat(a);
    } else if (a.Roll == 0 && ((Maths.RandomNext() * 4) >> 16) == 0) {
      // With the wings level, the draw gives 0 to 3 and a 0 breaks off the attack.
      EndGroupCombat(a);
    }
    if (SteerAll(a, a.type->maxLevelSpeed)) SetMoveTimer(a, 500);
    VelocityFromHeading(a);
    Tail(a);
    return;
  }
  std::int32_t d = Signed16(static_cast<std::uint16_t>(MoveTarget.targetPitch - a.Pitch));
  // A release needs d below 0. For bombs the nose must be more than 364 above the line to the
  // target: with a target pitch of -3000, a pitch of -2700 gives 64 and holds, while -2600 gives
  // -36 and drops.
  if (state == ATTACK_BOMBS) d = Signed16(static_cast<std::uint16_t>(MoveTarget.targetPitch - a.fmPitch + 364));
  if (range < kReleaseRange && state < ATTACK_BOMBS_GONE && d < 0) {
    if (state == ATTACK_BOMBS) {
      for (int n = 0; n < 4; ++n) {
        std::uint8_t* rack = sources.launcher(a, n, LAUNCHER_BOMB_RACK, x, y, z);
        if (Rounds(rack) > 0) {
          UseRound(rack);
          sources.launchBomb(a, x, y, z, world);
          // One bomb per pass; the phase set below blocks another until the weapon is chosen
          // afresh.
          break;
        }
      }
      a.SetPhase(ATTACK_BOMBS_GONE);
    } else if (state == ATTACK_GUNS) {
      // The gun timer runs only while the firing conditions hold, and each time it expires every
      // loaded gun fires one round.
      a.gunTimer = static_cast<std::int16_t>(a.gunTimer - Dt());
      if (a.gunTimer <= 0) {
        a.gunTimer = kGunInterval;
        for (int n = 0; n < 4; ++n) {
          std::uint8_t* gun = sources.launcher(a, n, KIND_ANY, x, y, z);
          if (Rounds(gun) > 0) {
            UseRound(gun);
            sources.launchBullet(a, x, y, z, world);
          }
        }
      }
    }
  }
  const std::int32_t slot = a.FlightSlot();
  if (range > kRunInRange) {
    // Far out, the height error is used directly as a pitch: 40000 above the aim point on a gun
    // run gives +5000, a climb toward 45000.
    std::int32_t pitch = -(a.Y - aimY - (state == ATTACK_BOMBS ? kBombRunHeight : kGunRunHeight));
    if (pitch > kRunPitchLimit) pitch = kRunPitchLimit;
    if (pitch < -kRunPitchLimit) pitch = -kRunPitchLimit;
    // The flight slot spreads the aircraft, about half a degree in pitch and 5 degrees in bearing
    // for each place.
    MoveTarget.targetPitch = static_cast<std::uint16_t>(pitch + slot * 91);
    MoveTarget.targetBearing = static_cast<std::uint16_t>(MoveTarget.targetBearing + slot * 909);
  } else if (range < kPullUpRange) {
    // Too close to go on diving, the aircraft pulls up at about 20 degrees.
    MoveTarget.targetPitch = 3641;
  } else {
    // Steepens the dive while far and eases it when near: at range 57000 the pitch is lowered by
    // 1000, at 25000 by nothing, and at 15400 it is raised by 300.
    MoveTarget.targetPitch = static_cast<std::uint16_t>(MoveTarget.targetPitch - ((range - kDiveRange) >> 5));
  }
  // Coasting is allowed beyond one nautical mile; nearer than that, the aircraft steers and checks
  // its weapons on every step.
  if (SteerAll(a, a.type->cruiseSpeed) && range > kNear) SetMoveTimer(a, 100);
  VelocityFromHeading(a);
  Tail(a);
}

// Running in on an enemy aircraft.

void EscortAttackOn(AirItem& a, World& world) {
  MobileItem* l = LeaderOf(a);
  // A wingman follows as long as its leader is on the same run-in, but engages by itself once the
  // target is within 50000.
  if (a.FlightSlot() != 0 && l && l->MoveCode() == MC_ESCORT_ATTACK) {
    if (Item* t = a.target) {
      RangeBearingToPoint(a, t->X, t->Y, t->Z);
      if (MoveTarget.targetRange < kWingmanEngage) Engage(a, t);
    }
    // A leader this slow is taken to be still leaving the ground, so the wingman flies its own
    // take-off step.
    if (l->speed < kTakeOffLeaderSpeed)
      TakeOffStep(a, world);
    else
      FollowLeaderStep(a);
    return;
  }
  if (!a.target) {
    EndCombat(a);
    WaypointStep(a, world, false);
    return;
  }
  if (CountDownMoveTimer(a) != 0) {
    Tail(a);
    return;
  }
  Item* t = a.target;
  const AirItem* ta = AsAir(t);
  RangeBearingToPoint(a, t->X, t->Y, t->Z);
  std::int32_t range = MoveTarget.targetRange;
  // Measured to the target itself, before range is reused for the distance to the intercept point.
  const bool far = range > kNear;
  // The group engages when the target is close, when it is within 100000 and after one of this
  // group, or when the aircraft is above its ceiling. The step still goes on to steer.
  if (range < kEngageRange || (range < kEngageTargetsUs && ta && ta->target && SameAirGroup(ta->target, &a)) ||
      a.Y > a.type->combatCeiling || (!far && ta && ta->speed > a.speed)) {
    // (The last: a run-in at its climbing speed never catches a faster
    // target within reach; it fights it on full power instead.)
    EngageGroup(a);
  }
  bool aligned = true;
  if (a.Character() == 0) {
    std::uint16_t th = 0, tp = 0, tr = 0;
    ItemAngles(*t, th, tp, tr);
    // Character 0 holds back until the target's heading is within 45 degrees of the line to it, so
    // that it comes in from behind.
    aligned = std::abs(Signed16(static_cast<std::uint16_t>(th - MoveTarget.targetBearing))) <= kAlignedHeading;
  }
  // Leaves its point in MoveTarget, which the next lines read.
  InterceptPoint(a);
  const std::int32_t pointY = MoveTarget.targetY;
  RangeBearingToPoint(a, MoveTarget.targetX, pointY, MoveTarget.targetZ);
  range = MoveTarget.targetRange;
  const std::int32_t m = ClimbRateAtAltitude(a) + static_cast<std::int32_t>(a.type->climbPitch);
  if (Signed16(MoveTarget.targetPitch) > m) {
    MoveTarget.targetPitch = static_cast<std::uint16_t>(m);
    // When the climb is limited, the height still missing is taken off the range, so the fight
    // opens sooner: range 30000 with the point 25000 higher counts as 5000.
    if (a.Character() != 0) range -= pointY - a.Y;
  }
  if (range < kEngageAligned && aligned) EngageGroup(a);
  const bool settled = SteerAll(a, a.type->cruiseSpeed + kEscortSpeedMargin);
  VelocityFromHeading(a);
  // The timer is set only while both the target and the intercept point are far, since no
  // engagement test is made during the coasting.
  if (settled && far && range > kWingmanEngage) {
    if (range > kMiddle) {
      SetMoveTimer(a, 3000);
    } else {
      SetMoveTimer(a, 500);
      if (PlayerGroup(a)) {
        std::uint16_t music = MUSIC_RUN_IN_BELOW;
        // The music depends on whether the target is attacking this very aircraft, and then on
        // which of the two is higher.
        if (!ta || ta->attacker != &a)
          music = MUSIC_RUN_IN_UNSEEN;
        else if (t->Y > a.Y)
          music = MUSIC_RUN_IN_ABOVE;
        Sound.ChangeMusic(music, kMusicVolume, kMusicFade);
      }
    }
  }
  Tail(a);
}

// Landing and parking.

void LandingOn(AirItem& a, World& world) {
  const Item* home = a.home;
  if (!home) {
    a.SetMoveCode(MC_HALTED);  // nowhere to land: it stops where it is
    return;
  }
  const std::uint16_t uid = a.UID();
  // The low byte of the UID picks a place in a 16 by 16 grid: 0x23 gives an X offset of 0 and a Z
  // offset of -2400. UIDs with the same low byte share a place.
  const std::int32_t sx = home->X + (uid & 15) * kParkSpacing - kParkOffset;
  const std::int32_t sz = home->Z + ((uid >> 4) & 15) * kParkSpacing - kParkOffset;
  const std::int32_t sy = home->Y - kParkBelow;
  RangeBearingToPoint(a, sx, sy, sz);
  const std::int32_t range = MoveTarget.targetRange;
  if (range > kCircuitRange) {
    WaypointStep(a, world, false);
    return;
  }
  if (range > kFinalRange) {
    const std::int32_t above = a.Y - home->Y;
    const std::uint16_t wind = MissionRec.U16(MR_WINDHEADING);
    // Within about 30 degrees of the wind heading; an aircraft coming in on another bearing keeps
    // circling until it lines up.
    const bool intoWind = std::abs(Signed16(static_cast<std::uint16_t>(MoveTarget.targetBearing - wind))) <= kIntoWind;
    if (range <= kFinalApproach && above <= kFinalHeight && (intoWind || range <= kFinalNear)) {
      MoveTarget.targetPitch = static_cast<std::uint16_t>(MoveTarget.targetPitch * 2);
      SteerAll(a, a.type->slowSpeed);
    } else {
      // Steers at a right angle to the field, corrected by range. At 100000 the correction is
      // -5000, which turns inward, and inside 60000 it turns outward, so the circle settles near
      // 60000. The slots add small offsets to keep aircraft apart.
      const std::int32_t o = (kCircuitTighten - range) / 8 + a.FlightSlot() * 100 + a.WingSlot() * 15;
      MoveTarget.targetBearing = static_cast<std::uint16_t>(MoveTarget.targetBearing + 0x4000 + o);
      // Below 5000 the pitch toward the field is reversed into a climb, up to 10000 the aircraft
      // flies level, and above that it descends at no more than about 20 degrees.
      if (above < kCircuitLow)
        MoveTarget.targetPitch = static_cast<std::uint16_t>(-MoveTarget.targetPitch);
      else if (above < kFinalHeight)
        MoveTarget.targetPitch = 0;
      else if (Signed16(MoveTarget.targetPitch) < -3641)
        MoveTarget.targetPitch = static_cast<std::uint16_t>(-3641);
      SteerAll(a, a.type->cruiseSpeed);
    }
  } else {
    // Still above the field, the aircraft keeps gliding down toward its place
    // (no steeper than the circuit's descent, never climbing) at its slow
    // speed until it touches down: levelling off here would leave it parked
    // in the air a few metres up. On the ground it rolls level to its place.
    const bool aloft = a.Y > sources.groundUnder(a);
    const std::int32_t glide = Signed16(MoveTarget.targetPitch);
    MoveTarget.targetPitch = aloft ? static_cast<std::uint16_t>(std::clamp(glide, -kFinalGlide, 0)) : 0;
    const bool ahead = std::abs(Signed16(static_cast<std::uint16_t>(MoveTarget.targetBearing - a.Heading))) < 16384;
    if (ahead || aloft) {
      // Keeps rolling at slow speed until the parking place is no longer ahead; after that, on the
      // ground, the speed demanded is 0.
      SetSpeedWithPitch(a, a.type->slowSpeed);
    } else {
      SetSpeedWithPitch(a, 0);
      if (range > kStopBeyond) a.SetMoveCode(MC_HALTED);
    }
    // Holding the present heading takes out any bank left from the circuit, so the aircraft does
    // not turn during the last stretch.
    MoveTarget.targetBearing = a.Heading;
    TurnToBearing(a);
    ClimbToward(a);
  }
  VelocityFromHeading(a);
  Tail(a);
}

}  // namespace

// A null entry falls back to the default and not to the entry set before, so a table of nulls
// restores them all.
void SetAircraftHandlerSources(const AircraftHandlerSources& s) {
  const AircraftHandlerSources d = Defaults();
  sources.groundUnder = s.groundUnder ? s.groundUnder : d.groundUnder;
  sources.contact = s.contact ? s.contact : d.contact;
  sources.launcher = s.launcher ? s.launcher : d.launcher;
  sources.memberPoint = s.memberPoint ? s.memberPoint : d.memberPoint;
  sources.dropBombs = s.dropBombs ? s.dropBombs : d.dropBombs;
  sources.launchBomb = s.launchBomb ? s.launchBomb : d.launchBomb;
  sources.launchBullet = s.launchBullet ? s.launchBullet : d.launchBullet;
  sources.launchFire = s.launchFire ? s.launchFire : d.launchFire;
  sources.launchPuff = s.launchPuff ? s.launchPuff : d.launchPuff;
  sources.repair = s.repair ? s.repair : d.repair;
  sources.releaseKey = s.releaseKey ? s.releaseKey : d.releaseKey;
}

// The handlers run on aircraft only.
void TakeOffStep(MobileItem& item, World& world) { OnAircraft(item, world, TakeOffOn); }
void RespawnClimbStep(MobileItem& item, World& world) { OnAircraft(item, world, RespawnClimbOn); }
void CrippledFlightStep(MobileItem& item, World& world) { OnAircraft(item, world, CrippledFlightOn); }
void CombatStep(MobileItem& item, World& world) { OnAircraft(item, world, CombatOn); }
void GroundRollStep(MobileItem& item, World& world) { OnAircraft(item, world, GroundRollOn); }
void TumbleStep(MobileItem& item, World& world) { OnAircraft(item, world, TumbleOn); }
void BombingRunStep(MobileItem& item, World& world) { OnAircraft(item, world, BombingRunOn); }
void GroundAttackStep(MobileItem& item, World& world) { OnAircraft(item, world, GroundAttackOn); }
void EscortAttackStep(MobileItem& item, World& world) { OnAircraft(item, world, EscortAttackOn); }
void LandingStep(MobileItem& item, World& world) { OnAircraft(item, world, LandingOn); }

void TakeOffFollowStep(AirItem& a) {
  // The result may be null, which the bearing step below allows for.
  MobileItem* l = LeaderOf(a) ? LeaderOf(a) : GroupLeaderOf(a);
  const std::int32_t g = sources.groundUnder(a);
  std::int32_t demand = 0;
  // Strictly below the ground here: an aircraft exactly on it takes the other branch and demands
  // only the rotation speed.
  if (g > a.Y) {
    demand = GroundRun(a, g);
  } else {
    demand = TAKEOFF_ROTATE_SPEED;
    if (a.speed < TAKEOFF_ROTATE_SPEED) {
      MoveTarget.targetPitch = 0;
    } else {
      if (l) RangeBearingToPoint(a, l->X, l->Y, l->Z);
      if (a.Y < g + TAKEOFF_CLEAR_HEIGHT) {
        // Replaces the pitch toward the leader, which could point back at the ground, until the
        // aircraft is clear.
        MoveTarget.targetPitch = TAKEOFF_CLIMB_PITCH;
      } else {
        JoinRoute(a);
      }
    }
  }
  TakeOffTail(a, demand);
}

void ChooseRandomManoeuvre(AirItem& a) {
  // Draws 3 to 24, each to its kind.
  static constexpr std::uint8_t kKindOfDraw[22] = {3, 4,  5,  4,  7,  8,  9,  10, 11, 12, 19,
                                                   4, 18, 18, 10, 18, 19, 10, 19, 19, 3,  24};
  // Scales a 16-bit random number to 3..24: 32768 gives 11 + 3 = 14, which the table turns into
  // kind 4. Repeated table entries make some kinds more likely.
  int r = 3 + ((Maths.RandomNext() * 22) >> 16);
  // Below 60960 draw 11, which is kind 11, is exchanged for draw 4, which is kind 4.
  if (r == 11 && a.Y < kCombatLow) r = 4;
  std::uint8_t kind = kKindOfDraw[r - 3];
  // Too slow for a loop, the aircraft flies level instead.
  if (kind == MANOEUVRE_VERTICALLOOP && a.speed < kLoopSpeed) kind = MANOEUVRE_STRAIGHTANDLEVEL;
  a.SetManoeuvreKind(kind);
}

// Sets the point to steer for on a run-in: the aircraft's own position without a target, the
// target itself with the offset option off or for character 3, and otherwise a place above and to
// one side of it.
std::int32_t* InterceptPoint(AirItem& a) {
  const Item* t = a.target;
  if (!t) return SetPoint(a.X, a.Y, a.Z);
  if ((Settings.optionFlags & OPTION_ATTACK_OFFSET) == 0 || a.Character() == 3) return SetPoint(t->X, t->Y, t->Z);
  RangeBearingToPoint(a, t->X, t->Y, t->Z);
  const std::uint16_t bearing = MoveTarget.targetBearing;
  std::uint16_t th = 0, tp = 0, tr = 0;
  ItemAngles(*t, th, tp, tr);
  std::uint16_t angle = 0;
  std::int32_t distance = 50000, height = 100000;
  switch (a.Character()) {
    case 0: {
      const std::int32_t across = Signed16(static_cast<std::uint16_t>(bearing - th));
      const std::int32_t e = std::abs(across);
      // Starts directly behind the target and swings by half the angle between its heading and the
      // line of approach.
      angle = static_cast<std::uint16_t>(th - 0x8000 + across / 2);
      // A quarter of the range plus the height advantage decides the stand-off: level at 200000
      // gives 50000, so the longer 130000 is used; level at 480000 gives 120000 and the shorter
      // one.
      const bool close = MoveTarget.targetRange / 4 + a.Y - t->Y < 100000;
      distance = 6 * e + (close ? 130000 : 50000);
      break;
    }
    case 1:
      angle = static_cast<std::uint16_t>(0x8000 - bearing);
      height = 50000;
      break;
    default:
      // Two opposite compass directions, chosen by side without regard to the target's heading.
      angle = a.Side() == 1 ? 0x2000 : 0xA000;
      break;
  }
  std::int16_t s = 0, c = 0;
  Maths.SinCosFine(angle, s, c);
  // The product can pass 32 bits, since 100000 times 32767 already does. The sine has 15 fraction
  // bits: 16384 with distance 50000 gives 25000.
  const std::int32_t x = t->X + static_cast<std::int32_t>((static_cast<std::int64_t>(distance) * s) >> 15);
  const std::int32_t z = t->Z + static_cast<std::int32_t>((static_cast<std::int64_t>(distance) * c) >> 15);
  return SetPoint(x, t->Y + height, z);
}
