// The AI's manoeuvres: the per-step manoeuvre of an aircraft in combat, the
// choice of the next one, the table of kinds and the four angle tests.
#pragma once

#include <cstdint>

struct AirItem;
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

// The routine of a manoeuvre kind as the simplified fight of movecode 11
// runs it (kinds without one run nothing).
void CombatManoeuvreRoutine(AirItem& aircraft, std::uint8_t kind);
