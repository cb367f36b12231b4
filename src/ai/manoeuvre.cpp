// AI manoeuvres: the step of a fighting aircraft, the choice of its next
// manoeuvre and the table of kinds.
#include "ai/manoeuvre.h"

#include <cstdlib>

#include "3d/animdata.h"
#include "3d/simlink.h"
#include "ai/aircraftlinks.h"
#include "ai/engage.h"
#include "ai/flightpath.h"
#include "ai/knownac.h"
#include "ai/manoeuvresteps.h"
#include "ai/routines.h"
#include "ai/simplepath.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "hardware/miles.h"
#include "movecode/automove.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/stepmath.h"
#include "movecode/transients.h"
#include "text/textrefs.h"

// Flies each fighting aircraft one step at a time and picks its next manoeuvre when the last one
// has ended. ManoeuvreStep measures the target, checks for a spin, chooses if the kind is
// MANOEUVRE_SELECT, and hands over to the flight-model or the simplified path; both run the kind's
// routine, move the aircraft and finish in EndOfStep, which may choose again. The choice rules
// take range and bearing from the shared MoveTarget, so MeasureTarget has to run for this aircraft
// before any of them. Random draws come from the generator shared by every machine, so the number
// and order of draws are part of the behaviour.
std::uint16_t ManoeuvreAoALimit = 2548;

namespace {

constexpr std::uint16_t kAoALimit = 2548;

// A weapon store's kind byte, and the kind of a bomb rack.
constexpr int kStoreKind = 4;
// Compared with the high four bits of the kind byte, so kinds 16 to 31 all count as bomb racks.
constexpr int kBombRack = 16;

// Heights and ranges of the rules, in cm.
constexpr std::int32_t kFullFlightHeight = 30480;
// Used by both MustDisengage and ChooseDisengage: the first sends the aircraft out of the fight
// beyond this range, the second then drops the target for the same reason.
constexpr std::int32_t kDisengageRange = 250000;
constexpr std::int32_t kCloseCombat = 8000;

// Fight moods: the last choice came from the attack or the evasion rules.
constexpr std::uint8_t kMoodAttack = 1;
// The moods are separate bits, since ChooseManoeuvre tests them with a mask when it picks the
// music; 0 is neither.
constexpr std::uint8_t kMoodEvasion = 2;

// The option that flies every fight on the flight model.
constexpr std::uint32_t kOptionFullFlight = 1u << 20;

// Samples of a target closing head-on on the player, by engine kind.
constexpr std::uint16_t kSampleHeadOnKind2 = 29774;
constexpr std::uint16_t kSampleHeadOnOthers = 29776;
constexpr std::int32_t kHeadOnVolume = 128;
constexpr std::int32_t kSpinYawRate = 750;

// Music.
constexpr std::uint16_t kMusicAttack = 29442;
constexpr std::uint16_t kMusicEvasion = 29443;
constexpr std::uint16_t kMusicNeither = 29444;
constexpr std::uint16_t kMusicSpinOut = 29446;
constexpr std::int32_t kFleeSequence = 1;
constexpr std::int32_t kMusicVolume = 127, kMusicFade = 500;

using namespace flightpath;

// Stands in for any kind beyond the table: no name and no routines, so callers that test the
// routine pointer simply run nothing.
constexpr ManoeuvreEntry kNoKind{0, nullptr, nullptr, false};

// Kind -> name, flight-model routine, simplified routine, kept without target.
constexpr ManoeuvreEntry kKinds[MANOEUVRE_KINDS] = {
    {TEXT_MANOEUVRE_SELECT, nullptr, nullptr, false},
    {TEXT_MANOEUVRE_LOOKROUND, LookRound, simplepath::LookRound, true},
    {TEXT_MANOEUVRE_TOPCOVER, TopCover, simplepath::TopCover, true},
    {TEXT_MANOEUVRE_BARRELROLL, BarrelRoll, simplepath::Scissors, false},
    {TEXT_MANOEUVRE_SCISSORS, Scissors, simplepath::Scissors, false},
    {TEXT_MANOEUVRE_MILDSCISSORS, MildScissors, simplepath::MildScissors, false},
    {TEXT_MANOEUVRE_TURNINGFIGHT, TurningFight, simplepath::TurningFight, false},
    {TEXT_MANOEUVRE_SPLITS, Splits, simplepath::Splits, false},
    {TEXT_MANOEUVRE_ZOOMANDDROP, ZoomAndDrop, simplepath::ZoomAndDrop, false},
    {TEXT_MANOEUVRE_STRAIGHTANDLEVEL, StraightAndLevel, simplepath::StraightAndLevel, false},
    {TEXT_MANOEUVRE_SIDESLIP, SideSlip, simplepath::TurningFight, false},
    {TEXT_MANOEUVRE_SPINOUT, SpinOut, simplepath::SpinOut, false},
    {TEXT_MANOEUVRE_DIVEFORHOME, DiveForHome, simplepath::DiveForHome, true},
    {TEXT_MANOEUVRE_GOHOME, GoHome, simplepath::GoHome, true},
    {TEXT_MANOEUVRE_MAKEFORFRIENDLY, nullptr, nullptr, false},
    {TEXT_MANOEUVRE_MOVEAWAY, MoveAway, simplepath::MoveAway, false},
    {TEXT_MANOEUVRE_ACCIDENTALSPINOUT, AccidentalSpinOut, simplepath::SpinOut, false},
    {TEXT_MANOEUVRE_LOWGYOYO, LowGYoYo, simplepath::LowGYoYo, false},
    {TEXT_MANOEUVRE_VERTICALLOOP, VerticalLoop, simplepath::VerticalLoop, false},
    {TEXT_MANOEUVRE_IMMELMANNTURN, ImmelmannTurn, simplepath::ImmelmannTurn, false},
    {TEXT_MANOEUVRE_HEADONOFFSET, HeadOnOffset, simplepath::HeadOnOffset, false},
    {TEXT_MANOEUVRE_STAYWITHPREY, StayWithPrey, simplepath::StayWithPrey, false},
    {TEXT_MANOEUVRE_DIVEANDZOOM, DiveAndZoom, simplepath::DiveAndZoom, false},
    {TEXT_MANOEUVRE_IMMELMANN, nullptr, nullptr, false},
    {TEXT_MANOEUVRE_CLIMBFORHOME, ClimbForHome, simplepath::ClimbForHome, true},
    {TEXT_MANOEUVRE_STRAIGHTDIVE, StraightDive, simplepath::StraightDive, true},
    {TEXT_MANOEUVRE_STANDONTAIL, StandOnTail, simplepath::StandOnTail, false},
    {TEXT_MANOEUVRE_SHOOTTOFRIGHTEN, ShootToFrighten, simplepath::ShootToFrighten, false},
    {TEXT_MANOEUVRE_GAINHEIGHT, GainHeight, simplepath::GainHeight, false},
    {TEXT_MANOEUVRE_SPINRECOVERY, SpinRecovery, simplepath::TurningFight, true},
    {0, FollowNext, nullptr, false},
    {0, Climb, nullptr, false},
};

std::uint8_t* ShapeLauncher(Item& item, int n) {
  std::int32_t x = 0, y = 0, z = 0;
  return FindWeaponLauncher(item, n, x, y, z);
}
// Where LauncherEmpty gets its stores; replaced through SetManoeuvreLauncherSource and never null.
ManoeuvreLauncherFn launcherSource = ShapeLauncher;

std::int32_t Range() { return MoveTarget.targetRange; }

// What the rules read of the target: an aircraft's heading, speed, engine and
// peak angle of attack; anything else faces north and stands still.
std::uint16_t TargetHeading(const AirItem& a) {
  const AirItem* t = AsAir(a.target);
  return t ? t->fmHeading : 0;
}
std::int32_t TargetSpeed(const AirItem& a) {
  const AirItem* t = AsAir(a.target);
  return t ? t->speed : 0;
}
// Positive when the aircraft is above its target, negative when below, 0 without a target.
std::int32_t TargetHeightDifference(const AirItem& a) { return a.target ? a.Y - a.target->Y : 0; }

bool Damaged(const AirItem& a) { return IsBadlyDamaged(a); }
bool TargetIsPlayer(const AirItem& a) { return IsPlayerAircraft(a.target); }

void SetKind(AirItem& a, std::uint8_t kind) { a.SetManoeuvreKind(kind); }

// The target must not be null. The result lands in the shared MoveTarget and goes stale as soon as
// either aircraft moves or something else is measured, which is why the steps measure again after
// the motion.
void MeasureTarget(const AirItem& a) {
  const Item* t = a.target;
  RangeBearingToPoint(a, t->X, t->Y, t->Z);
}

// The shared generator's 16-bit draw scaled to 0..n-1.
int Draw(int n) { return static_cast<int>((static_cast<std::uint32_t>(Maths.RandomNext()) * n) >> 16); }
// Adding w shifts the window -w .. w-1 to 0 .. 2w-1, so one unsigned compare covers both sides of
// north. With w = 1820 (about 10 degrees), a difference of 65000, or -536, becomes 66820, wraps to
// 1284 and is below 3640: within. A difference of exactly 1820 gives 3640 and is outside. The cast
// back to 16 bits is what makes the wrap work.
bool AngleWithin(std::uint16_t difference, std::uint16_t w) {
  return static_cast<std::uint16_t>(difference + w) < 2u * w;
}

void Music(std::uint16_t music) { Sound.ChangeMusic(static_cast<FileNum>(music), kMusicVolume, kMusicFade); }

// Out of ammunition: a gun store without rounds. Bomb racks do not count:
// every choice empties them first, so an emptied rack would send every
// fighter that carried bombs (or an empty rack) out of every fight.
bool LauncherEmpty(AirItem& a) {
  for (int n = 0; n < LAUNCHER_STORES; ++n) {
    const std::uint8_t* store = launcherSource(a, n);
    // A missing store is skipped, and a single gun store at zero rounds is enough to answer true
    // even if others still have some.
    if (store && (store[kStoreKind] & 0xF0) != kBombRack && StoreRounds(store) == 0) return true;
  }
  return false;
}

// The end of a step on either path: a manoeuvre that ended leads to the
// next choice, and an aircraft left without one leaves the fight.
void EndOfStep(AirItem& a, int path) {
  // The routine or the motion may have ended the manoeuvre. The aircraft has moved since the step
  // began, so range and bearing are taken afresh before choosing.
  if (a.ManoeuvreKind() == MANOEUVRE_SELECT) {
    if (!a.target) {
      Become(a, MANOEUVRE_LOOKROUND);
    } else {
      MeasureTarget(a);
      ChooseManoeuvre(a);
    }
    if (a.ManoeuvreKind() == MANOEUVRE_SELECT) a.SetMoveCode(MC_ROUTE);
  }
  // Tested again here because the choice above can drop the target.
  if (a.target) AttackCheck(a, path);
}

// The evasion rules; each answers true when it set its kind.
bool EvadeBarrelRoll(AirItem& a) {
  if (Range() < 15000 && !Damaged(a) && Signed16(a.fmPitch) < 9102 && a.Skill() > 6 && a.Y > 45720) {
    SetKind(a, MANOEUVRE_BARRELROLL);
    return true;
  }
  return false;
}
bool EvadeZoomAndDrop(AirItem& a) {
  if (Range() < 15000 && a.Character() != 0 && !Damaged(a)) {
    SetKind(a, MANOEUVRE_ZOOMANDDROP);
    return true;
  }
  return false;
}
// Each half draws only once the rest of it holds.
bool EvadeSpinOut(AirItem& a) {
  // Scaling by 65535 turns a draw r above 0 into r - 1, so this holds from r = 32770 up: 32766 of
  // 65536 draws, just under one half.
  auto chance = [] { return ((static_cast<std::uint32_t>(Maths.RandomNext()) * 65535u) >> 16) > 32768u; };
  const bool high = a.Y > 60960, close = Range() < 12000;
  bool fires = close && Damaged(a) && high && chance();
  // A badly damaged pilot below skill 6 who fails the first draw gets a second one here, which
  // lifts the chance to about three in four.
  if (!fires) fires = a.Skill() < 6 && high && close && chance();
  if (!fires) return false;
  SetKind(a, MANOEUVRE_SPINOUT);
  if (TargetIsPlayer(a)) Music(kMusicSpinOut);
  return true;
}
bool EvadeSideSlip(AirItem& a) {
  // The tightest window of the rules: the target must sit within about 5 degrees of dead astern
  // and closer than 120 m.
  if (TargetBehind(a, 909) && Range() < 12000 && a.Skill() >= 9) {
    SetKind(a, MANOEUVRE_SIDESLIP);
    return true;
  }
  return false;
}
bool EvadeDiveForHome(AirItem& a) {
  const std::int32_t r = Range();
  // A range of exactly 15000 satisfies neither half. Reached from the evasion branch of
  // ChooseManoeuvre, the morale half means 81 to 119, since lower values were dealt with before.
  if ((r > 15000 && Damaged(a) && a.Skill() < 6) || (r < 15000 && a.morale < 120)) {
    SetKind(a, MANOEUVRE_DIVEFORHOME);
    if (TargetIsPlayer(a)) Sound.StartMusic(kFleeSequence, kMusicVolume, kMusicFade);
    return true;
  }
  return false;
}
bool EvadeSplitS(AirItem& a) {
  if (a.Y > 60960 && a.Skill() >= 6 && !Damaged(a) && Range() < 17000) {
    SetKind(a, MANOEUVRE_SPLITS);
    return true;
  }
  return false;
}
bool EvadeGoHome(AirItem& a) {
  // ChooseManoeuvre's own evasion branch never gets here with this true: it needs a range under
  // 25000, and badly damaged aircraft have already gone to ChooseDisengage, which can still bring
  // them here.
  if (Range() > 30000 && Damaged(a)) {
    SetKind(a, MANOEUVRE_GOHOME);
    return true;
  }
  return false;
}
bool EvadeScissors(AirItem& a) {
  const std::int32_t r = Range();
  // Any pilot scissors below 120 m; from there to 170 m only those below skill 9 do. At 14000 a
  // pilot of skill 10 is refused and one of skill 8 accepted.
  if (r < 12000 || (r < 17000 && a.Skill() < 9)) {
    SetKind(a, MANOEUVRE_SCISSORS);
    return true;
  }
  return false;
}
bool EvadeMoveAway(AirItem& a) {
  if (Range() > 30000 && a.Character() != 2) {
    SetKind(a, MANOEUVRE_MOVEAWAY);
    return true;
  }
  return false;
}
bool EvadeHalfLoopTurn(AirItem& a) {
  if (a.Skill() >= 12 && Range() < 30000 && a.type->engineKind > 1 && !Damaged(a)) {
    SetKind(a, MANOEUVRE_IMMELMANNTURN);
    return true;
  }
  return false;
}

using Rule = bool (*)(AirItem& a);
// The order matters twice: a chain runs from its entry to the end and takes the first rule that
// fits, and kEvasionEntry refers to these rules by index.
constexpr Rule kEvasionRules[] = {EvadeBarrelRoll, EvadeZoomAndDrop, EvadeSpinOut,  EvadeSideSlip, EvadeDiveForHome,
                                  EvadeSplitS,     EvadeGoHome,      EvadeScissors, EvadeMoveAway, EvadeHalfLoopTurn};
constexpr int kEvasionRuleCount = sizeof(kEvasionRules) / sizeof(kEvasionRules[0]);
// The rule each of the twelve entries starts at; -1 tries none.
constexpr int kEvasionEntry[12] = {0, 0, 5, 3, 1, 2, 4, 6, 7, -1, 8, 9};

bool AttackLowYoYo(AirItem& a) {
  const std::int32_t r = Range();
  // Height counts from 1000 feet. For a target that is no aircraft, speed and heading are 0, so
  // the speed test then looks at our own speed alone and the tail test at a bearing near north.
  if (a.Skill() >= 9 && r > 25000 && r < 50000 && a.Y > 30480 && BehindTarget(a, 3641) &&
      a.speed - TargetSpeed(a) < 67) {
    SetKind(a, MANOEUVRE_LOWGYOYO);
    return true;
  }
  return false;
}
bool AttackHeadOnOffset(AirItem& a) {
  if (TargetFacingUs(a, 1820) && TargetAhead(a, 1820) && a.Character() != 0) {
    SetKind(a, MANOEUVRE_HEADONOFFSET);
    return true;
  }
  return false;
}
bool AttackStayWithPrey(AirItem& a) {
  const AirItem* t = AsAir(a.target);
  // The null test covers targets that are not aircraft, which have no angle of attack to read.
  if (a.Skill() < 12 && a.Character() == 2 && t && Signed16(t->peakAoa) > 2731) {
    SetKind(a, MANOEUVRE_STAYWITHPREY);
    return true;
  }
  return false;
}
bool AttackDiveAndZoom(AirItem& a) {
  if (TargetHeightDifference(a) > 30480) {
    SetKind(a, MANOEUVRE_DIVEANDZOOM);
    return true;
  }
  return false;
}
bool AttackStandOnTail(AirItem& a) {
  const std::int32_t dy = TargetHeightDifference(a);
  // The target has to be between 9144 and 30480 above us, both ends excluded, and both aircraft
  // must point roughly the same way; a difference of -20000 fits.
  if (TargetAhead(a, 1820) && BehindTarget(a, 1820) && dy > -30480 && dy < -9144 && a.Skill() >= 12 &&
      Range() < 30000) {
    SetKind(a, MANOEUVRE_STANDONTAIL);
    return true;
  }
  return false;
}
bool AttackShootToFrighten(AirItem& a) {
  const std::int32_t r = Range();
  if (TargetAhead(a, 1820) && BehindTarget(a, 3641) && r > 25000 && r < 50000 && a.Skill() < 9) {
    SetKind(a, MANOEUVRE_SHOOTTOFRIGHTEN);
    return true;
  }
  return false;
}

// kAttackEntry indexes this array, so moving or inserting a rule means changing the entries as
// well.
constexpr Rule kAttackRules[] = {AttackLowYoYo,     AttackHeadOnOffset, AttackStayWithPrey,
                                 AttackDiveAndZoom, AttackStandOnTail,  AttackShootToFrighten};
constexpr int kAttackRuleCount = sizeof(kAttackRules) / sizeof(kAttackRules[0]);
// Draws 0 and 1 both start at the low yo-yo, so two draws in seven run the whole chain; the others
// skip the earlier rules on the first pass.
constexpr int kAttackEntry[7] = {0, 0, 1, 2, 3, 4, 5};

bool RunChain(AirItem& a, const Rule* rules, int count, int first) {
  // A negative entry means no first pass; the caller goes on to the full chain.
  if (first < 0) return false;
  for (int i = first; i < count; ++i)
    if (rules[i](a)) return true;
  return false;
}

// A choice by a rule chain: the chain from a drawn entry, then from its first
// rule. When no rule picks, the pilot's character does: the turning fight for
// characters 2 and 1 (1 draws once and leaves the draw unused, as every
// machine does), what `otherwise` gives for the rest.
template <int N, typename Otherwise>
void ChooseByRules(AirItem& a, const Rule* rules, int count, const int (&entries)[N], Otherwise otherwise) {
  // Drawn even when no rule can fit, so every choice by rules uses at least one number of the
  // shared generator.
  const int entry = Draw(N);
  if (RunChain(a, rules, count, entries[entry])) return;
  // The full chain repeats rules the first pass already refused. Most give the same answer again,
  // but EvadeSpinOut draws anew, so it can succeed the second time.
  if (RunChain(a, rules, count, entries[0])) return;
  switch (a.Character()) {
    case 2:
      SetKind(a, MANOEUVRE_TURNINGFIGHT);
      break;
    case 1:
      Maths.RandomNext();  // drawn and not used: every machine draws it
      SetKind(a, MANOEUVRE_TURNINGFIGHT);
      break;
    default:
      SetKind(a, otherwise());
      break;
  }
}

}  // namespace

// The kind is unsigned, so the one compare rejects every index outside the table.
const ManoeuvreEntry& ManoeuvreEntryOf(unsigned kind) { return kind < MANOEUVRE_KINDS ? kKinds[kind] : kNoKind; }

std::uint16_t ManoeuvreText(unsigned kind) { return ManoeuvreEntryOf(kind).text; }

void InitManoeuvreLimits() { ManoeuvreAoALimit = kAoALimit; }

// A null function restores the lookup through the aircraft's shape.
void SetManoeuvreLauncherSource(ManoeuvreLauncherFn fn) { launcherSource = fn ? fn : ShapeLauncher; }

// True when the target's bearing lies within w of our own heading. Like the three tests below it,
// it reads MoveTarget and needs the target measured first.
bool TargetAhead(const AirItem& a, std::uint16_t w) {
  return AngleWithin(static_cast<std::uint16_t>(MoveTarget.targetBearing - a.fmHeading), w);
}
// Adding half a circle compares with our tail instead of our nose.
bool TargetBehind(const AirItem& a, std::uint16_t w) {
  return AngleWithin(static_cast<std::uint16_t>(MoveTarget.targetBearing - a.fmHeading + 32768), w);
}
// The line from us to the target runs along the target's own heading, so we are on its tail. A
// target that is no aircraft counts as heading north.
bool BehindTarget(const AirItem& a, std::uint16_t w) {
  return AngleWithin(static_cast<std::uint16_t>(MoveTarget.targetBearing - TargetHeading(a)), w);
}
// The target's nose points back along the line to us. With us at the south, bearing 0 and target
// heading 32768, the sum wraps to 0: facing us.
bool TargetFacingUs(const AirItem& a, std::uint16_t w) {
  return AngleWithin(static_cast<std::uint16_t>(MoveTarget.targetBearing - TargetHeading(a) + 32768), w);
}

void CheckForSpin(AirItem& a) {
  const std::uint8_t kind = a.ManoeuvreKind();
  // The 16-bit cast keeps the sign when the subtraction wraps. Past the stall angle alone is not
  // enough: the yaw rate must exceed the limit in either direction too. The three spin kinds are
  // left out so that a spin or recovery already under way is not restarted.
  if (static_cast<std::int16_t>(a.type->stallAngle - a.aoa) < 0 && kind != MANOEUVRE_SPINOUT &&
      kind != MANOEUVRE_ACCIDENTALSPINOUT && kind != MANOEUVRE_SPINRECOVERY && std::abs(a.yawRate) > kSpinYawRate)
    Become(a, MANOEUVRE_SPINRECOVERY);
}

void ManoeuvreStep(MobileItem& item, World& world) {
  // The cast below is valid only for aircraft; other mobile items are left untouched.
  if (!IsAirItem(item)) return;
  AirItem& a = static_cast<AirItem&>(item);
  const std::uint8_t kind = a.ManoeuvreKind();
  // Accelerated time: no manoeuvre runs, and a pilot between manoeuvres or
  // only looking round leaves the fight.
  if (Clock.fixedStep) {
    // The kinds up to MANOEUVRE_TOPCOVER are select, look round and top cover. Any other kind is
    // kept and simply not flown during accelerated time.
    if (kind <= MANOEUVRE_TOPCOVER) EndCombat(a);
    return;
  }
  // Aircraft with engine kind 0 have a step of their own with a smaller set of manoeuvres and no
  // spin check.
  if (a.type->engineKind == 0) {
    NonCombatStep(a);
    return;
  }
  if (!a.target) {
    // Most kinds steer by the target, so they cannot go on without one; the last column of kKinds
    // marks those that can.
    if (!ManoeuvreEntryOf(kind).keptWithoutTarget) Become(a, MANOEUVRE_LOOKROUND);
  } else {
    MeasureTarget(a);
    // The warning sound needs both noses within about 60 degrees of each other's position and less
    // than 80 m between them.
    if (Range() < kCloseCombat && TargetIsPlayer(a) && TargetFacingUs(a, 10923) && TargetAhead(a, 10923)) {
      const auto sample = static_cast<FileNum>(a.type->engineKind == 2 ? kSampleHeadOnKind2 : kSampleHeadOnOthers);
      Sound.PlaySampleUnlessPlayingAt(sample, &a, kHeadOnVolume, sample, sample);
    }
  }
  CheckForSpin(a);
  // Read again rather than taken from the local copy, because the target test and the spin check
  // may have changed the kind.
  if (a.ManoeuvreKind() == MANOEUVRE_SELECT) {
    BindAircraft(TheFlightModel, a);
    ChooseManoeuvre(a);
  }
  // No manoeuvre came out of the choice, so the aircraft leaves the fight and still moves this
  // step by its movecode.
  if (a.ManoeuvreKind() == MANOEUVRE_SELECT) {
    EndCombat(a);
    MoveByMoveCode(a, world);
    return;
  }
  if (a.Simplified())
    RunManoeuvreB(a);
  else
    RunManoeuvreA(a);
}

void RunManoeuvreA(AirItem& a) {
  const std::uint8_t kind = a.ManoeuvreKind();
  // Kinds 30 and 31 belong to movecode 11 alone.
  if (kind <= MANOEUVRE_SPINRECOVERY)
    if (ManoeuvreRoutine r = ManoeuvreEntryOf(kind).routineA) r(a);
  // The routine runs first, so whatever it changed on the aircraft is in place when the physics
  // step moves it. A kind without a routine still moves.
  AircraftPhysicsStep(TheFlightModel, &a);
  EndOfStep(a, ATTACK_FLIGHT_PATH);
}

void RunManoeuvreB(AirItem& a) {
  if (ManoeuvreRoutine r = ManoeuvreEntryOf(a.ManoeuvreKind()).routineB) r(a);
  SimplifiedMotion(a);
  EndOfStep(a, ATTACK_SIMPLE_PATH);
}

// Runs just the flight-model routine of a kind the caller names: no motion, no new choice and no
// attack check. Unlike RunManoeuvreA it accepts kinds 30 and 31; kinds not listed do nothing.
void CombatManoeuvreRoutine(AirItem& a, std::uint8_t kind) {
  switch (kind) {
    case MANOEUVRE_BARRELROLL:
    case MANOEUVRE_SCISSORS:
    case MANOEUVRE_MILDSCISSORS:
    case MANOEUVRE_SPLITS:
    case MANOEUVRE_ZOOMANDDROP:
    case MANOEUVRE_STRAIGHTANDLEVEL:
    case MANOEUVRE_SIDESLIP:
    case MANOEUVRE_SPINOUT:
    case MANOEUVRE_DIVEFORHOME:
    case MANOEUVRE_VERTICALLOOP:
    case MANOEUVRE_IMMELMANNTURN:
    case MANOEUVRE_CLIMBFORHOME:
    case MANOEUVRE_SPINRECOVERY:
    case MANOEUVRE_FOLLOWNEXT:
    case MANOEUVRE_CLIMB:
      if (ManoeuvreRoutine r = ManoeuvreEntryOf(kind).routineA) r(a);
      break;
    default:
      break;
  }
}

void ChooseManoeuvre(AirItem& a) {
  // Only fights at 1000 feet or higher that a person takes part in (or all,
  // with the option) are flown on the flight model.
  const bool person =
      IsHumanAircraft(a.target) || IsHumanAircraft(a.attacker) || (SharedOptions() & kOptionFullFlight) != 0;
  // This bit settles the path for the manoeuvre being chosen, so an aircraft changes between
  // flight model and simplified motion only at a choice, not when it crosses the height halfway
  // through.
  if (a.Y >= kFullFlightHeight && person)
    a.phase = static_cast<std::uint8_t>(a.phase & ~0x10);
  else
    a.phase = static_cast<std::uint8_t>(a.phase | 0x10);

  // Kept from before the choice, so the music changes only when the mood does. The early returns
  // below leave the music as it is.
  const std::uint8_t mood = a.FightMood();
  if (!a.target || Destroyed(*a.target)) {
    Become(a, MANOEUVRE_LOOKROUND);
    DropTarget(a);
    return;
  }
  // Human pilots keep their bombs; for the rest they go as soon as a choice is made with a live
  // target. With no world at hand nothing is dropped.
  if (!IsHumanAircraft(&a)) {
    if (World* world = MoveWorld ? MoveWorld : SimulationWorld()) DropAllBombs(Transients, a, *world);
  }
  a.SetPhase(0);
  // Comes before every fighting choice, so the branches below can count on a range within
  // kDisengageRange and an aircraft that is not badly damaged.
  if (MustDisengage(a)) {
    a.SetFightMood(0);
    ChooseDisengage(a);
    return;
  }

  const std::int32_t range = Range();
  if (a.morale < 40 || a.Skill() < 3) {
    SetKind(a, MANOEUVRE_STRAIGHTANDLEVEL);
    a.SetFightMood(0);
  } else if (a.morale <= 80) {
    constexpr std::uint8_t kPanic[4] = {MANOEUVRE_ACCIDENTALSPINOUT, MANOEUVRE_DIVEFORHOME, MANOEUVRE_STRAIGHTDIVE,
                                        MANOEUVRE_MILDSCISSORS};
    // Morale 40 to 80: one of four equally likely kinds. A draw of 40000 gives 160000 >> 16 = 2,
    // the straight dive.
    SetKind(a, kPanic[Draw(4)]);
    a.SetFightMood(0);
  } else if (TargetFacingUs(a, 5461) &&
             ((TargetBehind(a, 14564) && range < 15000) || (TargetBehind(a, 9102) && range < 25000))) {
    ChooseEvasion(a);
    a.SetFightMood(kMoodEvasion);
  } else if (TargetAhead(a, 10923)) {
    ChooseAttack(a);
    a.SetFightMood(kMoodAttack);
  } else if (a.Character() == 2) {
    // Only a target behind that is not pointing at us leaves room for the half loop; otherwise
    // this character turns and fights.
    const bool halfLoop = TargetBehind(a, 5461) && !TargetFacingUs(a, 5461) && a.Skill() >= 12 && range > 25000;
    SetKind(a, halfLoop ? MANOEUVRE_IMMELMANNTURN : MANOEUVRE_TURNINGFIGHT);
    a.SetFightMood(0);
  } else {
    SetKind(a, a.type->engineKind > 1 ? MANOEUVRE_TURNINGFIGHT : MANOEUVRE_GAINHEIGHT);
    a.SetFightMood(0);
  }

  const std::uint8_t now = a.FightMood();
  if (now != mood && TargetIsPlayer(a))
    Music(now & kMoodAttack ? kMusicAttack : (now & kMoodEvasion ? kMusicEvasion : kMusicNeither));
}

bool MustDisengage(AirItem& a) {
  const std::int32_t range = Range();
  if (range > kDisengageRange) return true;
  if (IsBadlyDamaged(a)) return true;
  if (LauncherEmpty(a)) return true;
  // Followers break off when their leader flies top cover; the leader itself is excluded by the
  // pointer test.
  if (a.groupLeader && a.groupLeader != &a && a.groupLeader->ManoeuvreKind() == MANOEUVRE_TOPCOVER) return true;
  if (a.morale < 120 && range > 30000 && TargetBehind(a, 5461)) return true;
  // Character decides how bad the odds may get: 0 wants the full odds, 1 only the numbers, the
  // rest never leave on this account. Even then the two must already be flying apart.
  switch (a.Character()) {
    case 0:
      return !OddsFavour(a) && Separating(a);
    case 1:
      return !NumbersFavour(a) && Separating(a);
    default:
      return false;
  }
}

bool NumbersFavour(const AirItem& a) {
  const AirItem* t = AsAir(a.target);
  // Equal strength counts as favourable, and so does a target that is no aircraft.
  return !t || GroupStrength(*t) <= GroupStrength(a);
}

bool OddsFavour(const AirItem& a) {
  if (!NumbersFavour(a)) return false;
  const AirItem* t = AsAir(a.target);
  // Differs from NumbersFavour here: a target that is no aircraft never gives good odds.
  if (!t) return false;
  // Needs a better engine kind or more than 500 feet of height over the target; equal engines at
  // equal height are not enough.
  return a.type->engineKind > t->type->engineKind || a.Y - t->Y > 15240;
}

bool Separating(const AirItem& a) {
  // Tail to tail and over 500 m apart. With the target due north heading 0 and us heading 32768,
  // both first differences come to 0 and the test holds.
  return BehindTarget(a, 10923) && TargetBehind(a, 10923) && !TargetAhead(a, 10923) && !TargetFacingUs(a, 10923) &&
         Range() > 50000;
}

void ChooseDisengage(AirItem& a) {
  if (Range() > kDisengageRange) {
    // Both kinds are marked as kept without a target, so ManoeuvreStep lets them go on after the
    // target is dropped.
    SetKind(a, IsBadlyDamaged(a) ? MANOEUVRE_DIVEFORHOME : MANOEUVRE_LOOKROUND);
    DropTarget(a);
  } else if (a.morale < 120 || a.Skill() < 6) {
    SetKind(a, MANOEUVRE_DIVEFORHOME);
  } else if (TargetFacingUs(a, 10923)) {
    // Reached only with morale of at least 120 and skill of at least 6, so EvadeDiveForHome cannot
    // fire on this way in.
    ChooseEvasion(a);
  } else {
    SetKind(a, MANOEUVRE_MOVEAWAY);
  }
}

void ChooseEvasion(AirItem& a) {
  ChooseByRules(a, kEvasionRules, kEvasionRuleCount, kEvasionEntry,
                [] { return Range() > 30000 ? MANOEUVRE_GAINHEIGHT : MANOEUVRE_TURNINGFIGHT; });
}

void ChooseAttack(AirItem& a) {
  ChooseByRules(a, kAttackRules, kAttackRuleCount, kAttackEntry, [] { return MANOEUVRE_GAINHEIGHT; });
}

void NonCombatStep(AirItem& a) {
  if (!a.target) {
    a.SetMoveCode(MC_ROUTE);
    return;
  }
  MeasureTarget(a);
  if (a.ManoeuvreKind() == MANOEUVRE_SELECT) ChooseNonCombatManoeuvre(a);
  switch (a.ManoeuvreKind()) {
    case MANOEUVRE_SCISSORS:
    case MANOEUVRE_MILDSCISSORS:
    case MANOEUVRE_TURNINGFIGHT:
    case MANOEUVRE_STRAIGHTANDLEVEL:
    case MANOEUVRE_DIVEFORHOME:
    case MANOEUVRE_MOVEAWAY:
    case MANOEUVRE_CLIMBFORHOME:
      // Called without a null test, so each kind listed above must have a simplified routine in
      // kKinds. Other kinds only get the motion below.
      ManoeuvreEntryOf(a.ManoeuvreKind()).routineB(a);
      break;
    default:
      break;
  }
  SimplifiedMotion(a);
  // The routine or the motion may have ended the manoeuvre or dropped the target, hence both tests
  // and a fresh measurement.
  if (a.ManoeuvreKind() == MANOEUVRE_SELECT && a.target) {
    MeasureTarget(a);
    ChooseNonCombatManoeuvre(a);
  }
  if (a.ManoeuvreKind() == MANOEUVRE_SELECT) a.SetMoveCode(MC_ROUTE);
}

void ChooseNonCombatManoeuvre(AirItem& a) {
  a.SetPhase(0);
  const std::int32_t range = Range();
  // At 500 m or more no kind is set, so it stays MANOEUVRE_SELECT and NonCombatStep sends the
  // aircraft back to its route.
  if (range >= 50000) return;
  if (range <= 25000) {
    const std::uint8_t skill = a.Skill();
    // Up to 250 m, skill 12 and above turns and fights, 6 to 11 scissors, and below 6 scissors
    // mildly.
    SetKind(a, skill >= 12 ? MANOEUVRE_TURNINGFIGHT : (skill < 6 ? MANOEUVRE_MILDSCISSORS : MANOEUVRE_SCISSORS));
  } else {
    SetKind(a, a.Skill() < 9 ? MANOEUVRE_DIVEFORHOME : MANOEUVRE_CLIMBFORHOME);
  }
}
