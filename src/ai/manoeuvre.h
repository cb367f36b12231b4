// The AI's manoeuvres: the per-step manoeuvre of an aircraft in combat, the
// choice of the next one, the table of kinds and the four angle tests.
//
// A fighting aircraft (movecode 57) flies one manoeuvre at a time; a
// manoeuvre ends itself by setting kind 0, and the next choice reads the
// geometry of the fight (range and bearings to the target as
// RangeBearingToPoint last left them in MoveTarget), the pilot's damage,
// ammunition and height, and its skill, morale and character. The step
// itself, ManoeuvreStep, is declared with the other movecode handlers in
// movecode/handlers.h.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;
struct MobileItem;
struct World;

// Manoeuvre kinds (bits 2-7 of the manoeuvre byte).
enum ManoeuvreKind : std::uint8_t {
  MANOEUVRE_SELECT = 0,
  MANOEUVRE_LOOKROUND,
  MANOEUVRE_TOPCOVER,
  MANOEUVRE_BARRELROLL,
  MANOEUVRE_SCISSORS,
  MANOEUVRE_MILDSCISSORS,
  MANOEUVRE_TURNINGFIGHT,
  MANOEUVRE_SPLITS,
  MANOEUVRE_ZOOMANDDROP,
  MANOEUVRE_STRAIGHTANDLEVEL,
  MANOEUVRE_SIDESLIP,
  MANOEUVRE_SPINOUT,
  MANOEUVRE_DIVEFORHOME,
  MANOEUVRE_GOHOME,
  MANOEUVRE_MAKEFORFRIENDLY,
  MANOEUVRE_MOVEAWAY,
  MANOEUVRE_ACCIDENTALSPINOUT,
  MANOEUVRE_LOWGYOYO,
  MANOEUVRE_VERTICALLOOP,
  MANOEUVRE_IMMELMANNTURN,
  MANOEUVRE_HEADONOFFSET,
  MANOEUVRE_STAYWITHPREY,
  MANOEUVRE_DIVEANDZOOM,
  MANOEUVRE_IMMELMANN,
  MANOEUVRE_CLIMBFORHOME,
  MANOEUVRE_STRAIGHTDIVE,
  MANOEUVRE_STANDONTAIL,
  MANOEUVRE_SHOOTTOFRIGHTEN,
  MANOEUVRE_GAINHEIGHT,
  MANOEUVRE_SPINRECOVERY,
  MANOEUVRE_FOLLOWNEXT,
  MANOEUVRE_CLIMB,
};
inline constexpr int MANOEUVRE_KINDS = 32;

// One kind: its name, its routine on the flight-model path (A) and on the
// simplified path (B), null where the path has none, and whether it goes on
// once the pilot has no target.
using ManoeuvreRoutine = void (*)(AirItem& a);
struct ManoeuvreEntry {
  std::uint16_t text;  // TextRef; 0 for the kinds of movecode 11
  ManoeuvreRoutine routineA;
  ManoeuvreRoutine routineB;
  bool keptWithoutTarget;
};
// The entry of a kind; kinds past the table give an entry with no routine.
const ManoeuvreEntry& ManoeuvreEntryOf(unsigned kind);
// The name of a kind for the screens; 0 for kinds without one.
std::uint16_t ManoeuvreText(unsigned kind);

// The largest angle of attack the pursuit and the zoom accept (14 degrees).
extern std::uint16_t ManoeuvreAoALimit;
void InitManoeuvreLimits();

// The routine of a manoeuvre kind as the simplified fight of movecode 11
// runs it (kinds without one run nothing).
void CombatManoeuvreRoutine(AirItem& aircraft, std::uint8_t kind);

// The flight-model and the simplified path's step of the current kind,
// each with the end handling (the next choice when the kind ended, the gun
// check).
void RunManoeuvreA(AirItem& a);
// A stalled aircraft yawing faster than 750 starts the spin recovery (kind
// 29), unless it is already spinning (kinds 11, 16 and 29).
void CheckForSpin(AirItem& a);
void RunManoeuvreB(AirItem& a);

// The choice of a new kind; the target's geometry must have been measured
// in this step. It also decides the path (bit 4 of the phase).
void ChooseManoeuvre(AirItem& a);
bool MustDisengage(AirItem& a);
// The target's unit is no stronger than ours (true without a target).
bool NumbersFavour(const AirItem& a);
// Numbers favour us and we have the better engine or 15240 of height.
bool OddsFavour(const AirItem& a);
// Both tails point at each other and the range is above 50000.
bool Separating(const AirItem& a);
void ChooseDisengage(AirItem& a);
// A kind from the evasion rules (one draw, more for some rules and pilots).
void ChooseEvasion(AirItem& a);
// A kind from the attack rules (one draw, one more for some pilots).
void ChooseAttack(AirItem& a);

// The step of an aircraft whose type does not fight (engine kind 0), and
// its choice.
void NonCombatStep(AirItem& a);
void ChooseNonCombatManoeuvre(AirItem& a);

// Angle tests against the bearing to the target; each holds when the angle
// lies within the half-width w.
// The target lies within w of our nose.
bool TargetAhead(const AirItem& a, std::uint16_t w);
// The target lies within w of our tail.
bool TargetBehind(const AirItem& a, std::uint16_t w);
// We sit within w of the target's tail line.
bool BehindTarget(const AirItem& a, std::uint16_t w);
// The target's nose points at us within w.
bool TargetFacingUs(const AirItem& a, std::uint16_t w);

// The weapon store n (0-3) of an aircraft the disengage test reads; tests
// put their own here (null restores the shapes').
using ManoeuvreLauncherFn = std::uint8_t* (*)(Item& item, int n);
void SetManoeuvreLauncherSource(ManoeuvreLauncherFn fn);
