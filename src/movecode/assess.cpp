// The mission's assessment: the world after a flight into the career.
#include "movecode/assess.h"

#include "3d/simlink.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "movecode/impacts.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/warevents.h"
#include "ai/engage.h"

namespace {

// Turns the state of the world after a flight into changes to the mission record.
// AssessMissionResults leads: the rules of the career modes come first, then score and ratings for
// the mission as a whole, then one walk over the aircraft list that treats the player's air group
// and the other aircraft differently. The walk gathers a Tally, which reaches the career counters
// at the end and only if the mission counts. The functions share MissionRec and the random
// generator, and their changes add up, so a second run would count the same flight twice.
constexpr std::uint32_t LIGHT_DAMAGE = 0x55555555u;
// The damage word holds two bits per part. This mask takes the upper bit of each pair and
// LIGHT_DAMAGE the lower, so one test covers the sixteen parts.
constexpr std::uint32_t HEAVY_DAMAGE = 0xAAAAAAAAu;
constexpr int FLIGHT_SIZES = 4;  // the record keeps four flight sizes
constexpr std::int16_t PILOT_DEAD = -1;

// Answers null for an index outside the roster, including the -1 that PilotIndexOf gives, so
// callers must test the pointer before using it.
std::uint8_t* PilotRecordAt(int pilot) {
  if (pilot < 0 || pilot >= ROSTER_PILOTS) return nullptr;
  return MissionRec.Pilot(MR_WORKROSTER, pilot);
}

// State 0 is a fit pilot, -1 a dead one (stored as 0xFFFF) and the positive values set below a
// wounded one. CheckCasualties counts whatever is not 0.
void SetPilotState(int pilot, std::int16_t state) {
  if (std::uint8_t* p = PilotRecordAt(pilot)) Put16At(p, PR_STATE, static_cast<std::uint16_t>(state));
}

int PlayerPilot() { return MissionRec.I16(MR_PLAYERPILOT); }

void SetResult(std::uint32_t bits) { MissionRec.Set32(MR_RESULTFLAGS, MissionRec.U32(MR_RESULTFLAGS) | bits); }
void SetOutcome(std::uint32_t bits) { MissionRec.Set32(MR_OUTCOMEFLAGS, MissionRec.U32(MR_OUTCOMEFLAGS) | bits); }
bool Outcome(std::uint32_t bits) { return (MissionRec.U32(MR_OUTCOMEFLAGS) & bits) != 0; }

// Stops at 65535 instead of wrapping: 65530 + 10 leaves 65535.
void AddToCounter(int at, int amount) {
  const int v = MissionRec.U16(at) + amount;
  MissionRec.Set16(at, static_cast<std::uint32_t>(v > 0xFFFF ? 0xFFFF : v));
}

// A missing item counts as not destroyed, so a target that cannot be found stays on the list.
bool Destroyed(const Item* item) { return item && item->DamageLevel() != 0; }

// The aircraft that last hit this one, from the UID its animation data
// keeps; UID 0 (data never written) names none.
AirItem* LastAttacker(const Item& aircraft) {
  // The word takes two bytes, so the data must reach past both before either is read.
  if (!aircraft.AnimData || AnimDataBytes(aircraft.AnimData) < AIR_ATTACKER_WORD + 2) return nullptr;
  const std::uint16_t word = static_cast<std::uint16_t>(aircraft.AnimData[AIR_ATTACKER_WORD] |
                                                        (aircraft.AnimData[AIR_ATTACKER_WORD + 1] << 8));
  // The UID is the low twelve bits; 0x5123 names item 0x123.
  const std::uint16_t uid = word & 0x0FFF;
  if (uid == 0) return nullptr;
  Item* item = ItemFromUID(uid);
  if (!item || !IsAirItem(*item)) return nullptr;
  return static_cast<AirItem*>(item);
}

// The low four bits of the byte after the skill byte.
int CreditValue(const AirItem& a) { return a.manoeuvre & 0x0F; }

AirItem* AsAirItem(MobileItem* m) { return m && IsAirItem(*m) ? static_cast<AirItem*>(m) : nullptr; }

// One undamaged item in the UID range is enough to hold the battle. Missing items do not help, so
// a range with no items at all counts as lost.
void BattleOfApril() {
  for (int uid = BATTLE_UID_FIRST; uid <= BATTLE_UID_LAST; ++uid) {
    const Item* item = ItemFromUID(static_cast<std::uint16_t>(uid));
    if (item && item->DamageLevel() == 0) {
      SetOutcome(OUTCOME_BATTLE_HELD);
      return;
    }
  }
  SetOutcome(OUTCOME_BATTLE_LOST);
}

void WarAfterMission() {
  for (int s = 0; s < WAR_STRIKES; ++s) {
    if (Destroyed(ItemFromUID(MissionRec.U16(MR_STRIKETARGETS + 2 * s)))) MissionRec.Set16(MR_STRIKETARGETS + 2 * s, 0);
    MissionRec.Set16(MR_STRIKEITEMS + 2 * s, 0);
  }
  std::int32_t attacks = static_cast<std::int32_t>(MissionRec.U32(MR_ATTACKCOUNT));
  if (Destroyed(ItemFromUID(WAR_HEADQUARTERS))) attacks = -1;
  // A count below the minimum rises by two, others by one, and the cap comes last. The reset to -1
  // stands before these steps, so it is raised by them as well.
  if (attacks < ATTACKS_MIN) ++attacks;
  ++attacks;
  if (attacks > ATTACKS_MAX) attacks = ATTACKS_MAX;
  MissionRec.Set32(MR_ATTACKCOUNT, static_cast<std::uint32_t>(attacks));
  EvaluateWarEvents(ThePersons);
  ScheduleRaids(ThePersons);
  ScheduleCounterRaids(ThePersons);
}

// Whether some aircraft was hit by the player's air group.
bool GroupHitSomething(const AirItem* player) {
  for (MobileItem* m = AircraftListHead(); m; m = m->listLink) {
    AirItem* a = AsAirItem(m);
    if (!a) continue;
    AirItem* attacker = LastAttacker(*a);
    if (!attacker || !player || !SameAirGroup(attacker, player)) continue;
    if (a->DamageLevel() != 0 || (PartDamageWord(*a) & LIGHT_DAMAGE) != 0) return true;
  }
  return false;
}

// Kept apart from the record during the walk, because a mission that does not count throws these
// totals away.
struct Tally {
  int kills = 0;
  int aces = 0;
  int losses = 0;
};

void AssessOwnAircraft(AirItem& a, bool groupHit, std::uint16_t mission, Tally& tally) {
  const int pilot = PilotIndexOf(a);
  const bool isPlayer = pilot >= 0 && pilot == PlayerPilot();
  // Worked out before the experience is written, since the gain depends on the old value.
  const int gain = ExperienceGain(a, pilot);
  if (std::uint8_t* p = PilotRecordAt(pilot)) {
    const int experience = p[PR_EXPERIENCE] + gain;
    p[PR_EXPERIENCE] = static_cast<std::uint8_t>(experience > 15 ? 15 : experience);
    // The rating restarts from the aircraft's skill byte, so this must come before the adjustments
    // below, which add to it.
    p[PR_RATING] = a.skillByte;
  }
  const std::uint32_t damage = PartDamageWord(a);
  AirItem* attacker = LastAttacker(a);
  if (a.DamageLevel() != 0) {
    ++tally.losses;
    if (isPlayer) {
      SetResult(RESULT_PLAYER_DOWN);
    } else {
      SetPilotState(pilot, PILOT_DEAD);
    }
  } else if (damage & HEAVY_DAMAGE) {
    AdjustPilotRating(pilot, -40);
    if (isPlayer) {
      SetResult(RESULT_PLAYER_HIT);
    } else {
      // With a 16-bit draw this gives 2 to 5, and the light damage case gives 2 or 3.
      SetPilotState(pilot, static_cast<std::int16_t>(2 + (Maths.RandomNext() >> 14)));
    }
  } else if (damage & LIGHT_DAMAGE) {
    if (!isPlayer) SetPilotState(pilot, static_cast<std::int16_t>(2 + (Maths.RandomNext() >> 15)));
    AdjustPilotRating(pilot, -20);
  } else if (attacker) {
    AdjustPilotRating(pilot, -10);
    // Friendly fire costs the pilot who fired, when he is one of ours.
    if (attacker->Side() == a.Side() && SameAirGroup(attacker, &a))
      AdjustPilotRating(PilotIndexOf(*attacker), -2 * CreditValue(*attacker));
  } else if (groupHit) {
    AdjustPilotRating(pilot, 40);
  }
  if (mission == MISSION_ESCORT && pilot == 0 && attacker) SetOutcome(OUTCOME_LEADER_ATTACKED);
}

void AssessOtherAircraft(AirItem& a, const AirItem* player, std::uint16_t mission, Tally& tally) {
  const bool down = a.DamageLevel() != 0;
  if (mission == MISSION_ESCORT && down) SetOutcome(OUTCOME_ESCORTED_LOST);
  AirItem* attacker = LastAttacker(a);
  if (!attacker || !player || !SameAirGroup(attacker, player)) return;
  // A machine of our own side that our guns hit earns nothing: no victory,
  // no credit to the rating.
  if (attacker->Side() == a.Side()) return;
  const int pilot = PilotIndexOf(*attacker);
  // The reward follows the result. A credit value of 12 gives 24 for a victory, 12 for damage and
  // 3 for a hit without damage.
  const int v = CreditValue(*attacker);
  if (down) {
    ++tally.kills;
    if (std::uint8_t* p = PilotRecordAt(pilot)) {
      const int kills = (Get16At(p, PR_KILLS) + 1) & 0xFFFF;
      Put16At(p, PR_KILLS, static_cast<std::uint16_t>(kills));
      // Tests for equality, so a pilot is counted as a new ace once, at his fifth victory, and not
      // again at the sixth.
      if (kills == ACE_KILLS) ++tally.aces;
    }
    AdjustPilotRating(pilot, 2 * v);
    if (pilot >= 0 && pilot == PlayerPilot()) AddToScore(750);
  } else if (PartDamageWord(a) != 0) {
    AdjustPilotRating(pilot, v);
  } else {
    AdjustPilotRating(pilot, v >> 2);
  }
}

}  // namespace

// The low five bits of the roster byte are the flight and the upper three the position. With a
// stride of 6, byte 0x42 is flight 2, position 2, and so pilot 14.
int PilotIndexOf(const AirItem& aircraft) {
  const int flight = aircraft.rosterSlot & 0x1F;
  const int position = aircraft.rosterSlot >> 5;
  const int pilot = flight * MissionRec.I16(MR_FLIGHTSTRIDE) + position;
  return pilot >= 0 && pilot < ROSTER_PILOTS ? pilot : -1;
}

void AddToScore(int amount) {
  const int score = MissionRec.U16(MR_SQUADRONSCORE) + amount;
  MissionRec.Set16(MR_SQUADRONSCORE, static_cast<std::uint32_t>(score > 0xFFFF ? SCORE_MAX : score < 0 ? 0 : score));
}

void AdjustPilotRating(int pilot, int amount) {
  std::uint8_t* p = PilotRecordAt(pilot);
  if (!p) return;
  const int rating = p[PR_RATING] + amount;
  p[PR_RATING] = static_cast<std::uint8_t>(rating < 0 ? 0 : rating > 255 ? 255 : rating);
}

void AdjustAllPilots(int amount) {
  const int flights = MissionRec.I16(MR_FLIGHTCOUNT);
  const int stride = MissionRec.I16(MR_FLIGHTSTRIDE);
  for (int f = 0; f < flights && f < FLIGHT_SIZES; ++f) {
    const int pilots = MissionRec.I16(MR_FLIGHTSIZES + 2 * f);
    for (int j = 0; j < pilots; ++j) AdjustPilotRating(f * stride + j, amount);
  }
}

int ExperienceGain(const AirItem& aircraft, int pilot) {
  // Drawn before the early return, so the generator moves on by one number even for a pilot who
  // can gain nothing.
  const std::uint32_t r = Maths.RandomNext();
  const std::uint8_t* p = PilotRecordAt(pilot);
  const int experience = p ? p[PR_EXPERIENCE] : 15;
  if (experience >= 15) return 0;
  // Scales the room left below 15 by skill and chance. Experience 5, skill 255 and draw 32768 give
  // a gain of 5. With a 16-bit draw the product stays well inside 32 bits.
  return static_cast<int>(static_cast<std::uint32_t>(15 - experience) * aircraft.skillByte * r / 0xFF0000u);
}

// The rating is clamped after each step, so the order shows: 245 raised by 20 stops at 255 and
// then falls to 235, not back to 245.
void ApplyOutcomeRatings() {
  if (Outcome(OUTCOME_RATING_UP_A)) AdjustAllPilots(20);
  if (Outcome(OUTCOME_RATING_DOWN_A)) AdjustAllPilots(-20);
  if (Outcome(OUTCOME_RATING_DOWN_B)) AdjustAllPilots(-20);
  if (Outcome(OUTCOME_RATING_UP_B)) AdjustAllPilots(20);
}

void CheckCasualties() {
  int casualties = 0;
  for (int i = 0; i < ROSTER_PILOTS; ++i)
    if (i != PlayerPilot() && Get16At(MissionRec.Pilot(MR_WORKROSTER, i), PR_STATE) != 0) ++casualties;
  if (casualties > MissionRec.I16(MR_CASUALTYLIMIT)) SetResult(RESULT_CASUALTIES);
}

void AssessMissionResults() {
  const std::uint16_t mission = CurrentMissionNumber();
  if (GameMode == GM_CAREER2 && CurrentMissionDate() == BATTLE_DATE) BattleOfApril();
  if (GameMode == GM_CAREER3) WarAfterMission();

  AirItem* player = PlayerAircraft();
  if (player && Destroyed(player->home)) SetResult(RESULT_HOME_DAMAGED);
  ApplyOutcomeRatings();

  if (Outcome(OUTCOME_WON)) {
    if (mission == MISSION_GREAT_VICTORY) {
      AddToScore(4000);
      AdjustAllPilots(40);
    } else {
      AddToScore(2000);
    }
  }
  if (Outcome(OUTCOME_FAILED)) {
    AddToScore(-2000);
    if (mission == MISSION_DECISIVE) AdjustAllPilots(-20);
  } else if (mission == MISSION_DECISIVE) {
    AddToScore(4000);
    AdjustAllPilots(40);
  }

  // Needed before the walk, because an own aircraft may come up in the list before the one that
  // its group hit.
  const bool groupHit = GroupHitSomething(player);
  Tally tally;
  for (MobileItem* m = AircraftListHead(); m; m = m->listLink) {
    AirItem* a = AsAirItem(m);
    if (!a) continue;
    if (player && SameAirGroup(a, player)) {
      AssessOwnAircraft(*a, groupHit, mission, tally);
    } else {
      AssessOtherAircraft(*a, player, mission, tally);
    }
  }

  // Kills shorten the next mission's attacks, down to the fewest there are.
  const std::int32_t attacks = static_cast<std::int32_t>(MissionRec.U32(MR_ATTACKCOUNT));
  if (attacks > ATTACKS_MIN) {
    // Two kills take off one attack, rounded down: five kills take off two.
    const std::int32_t fewer = attacks - tally.kills / 2;
    MissionRec.Set32(MR_ATTACKCOUNT, static_cast<std::uint32_t>(fewer < ATTACKS_MIN ? ATTACKS_MIN : fewer));
  }
  CheckCasualties();

  const bool resultFails =
      (MissionRec.U32(MR_RESULTFLAGS) & (RESULT_HOME_DAMAGED | RESULT_PLAYER_DOWN | RESULT_CASUALTIES)) != 0;
  if (resultFails ||
      Outcome(OUTCOME_PROTECTED_ATTACKED | OUTCOME_ESCORTED_LOST | OUTCOME_FAILURE_A | OUTCOME_LEADER_ATTACKED)) {
    // Leaves after pilots, score and flags have been written; what is skipped is the career
    // counters below.
    SetOutcome(OUTCOME_NOT_COUNTED);
    return;
  }
  if (Outcome(OUTCOME_WON)) AddToCounter(MR_MISSIONSWON, 1);
  AddToCounter(MR_ACESMADE, tally.aces);
  AddToCounter(MR_PILOTSLOST, tally.losses);
  AddToCounter(MR_ENEMYDOWNED, tally.kills);
}
