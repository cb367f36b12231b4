/*
 * Keeps a squadron's pilots up to date between missions by moving fixed-size pilot records among
 * the arrays of one mission record, in place. The casualty scan copies each dead or wounded pilot
 * to his list, lets the player take the vacant post if his rank allows, then fills whatever slot
 * is left from the replacement pool. The healing pass and the transfers feed pilots back through
 * the same pool, and the outcome and career bits set on the way announce the changes. A pilot's
 * status word drives it all, so a record must be copied out before its slot or status is
 * overwritten.
 */
#include "ui/debrief/rosterops.h"

#include <cstring>

#include "general/missionrec.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "general/settings.h"
#include "text/textrefs.h"

namespace {

// The meaning turns around between the lists: in the Wounded List -1 marks a free entry, in the
// Dead List it marks an occupied one.
constexpr std::int16_t STATUS_DEAD = -1;  // also a free Wounded List entry, a taken pool entry
// Values above 0 are the days of recovery still to run.
constexpr std::int16_t STATUS_FIT = 0;
constexpr int ACE_KILLS = 5;
constexpr std::int32_t STANDING_MOST = 3000;

// The newest pilot of a template: the last post of its roster, which every
// template holds.
constexpr int NEWEST_TEMPLATE_SLOT = ROSTER_PILOTS - 1;

constexpr std::uint16_t CENTRAL_NAMES[] = {
    TEXT_NEWPILOT_CENTRAL_1, TEXT_NEWPILOT_CENTRAL_2,  TEXT_NEWPILOT_CENTRAL_3,  TEXT_NEWPILOT_CENTRAL_4,
    TEXT_NEWPILOT_CENTRAL_5, TEXT_NEWPILOT_CENTRAL_6,  TEXT_NEWPILOT_CENTRAL_7,  TEXT_NEWPILOT_CENTRAL_8,
    TEXT_NEWPILOT_CENTRAL_9, TEXT_NEWPILOT_CENTRAL_10, TEXT_NEWPILOT_CENTRAL_11, TEXT_NEWPILOT_CENTRAL_12};
constexpr std::uint16_t ALLIED_NAMES[] = {TEXT_NEWPILOT_ALLIED_1,  TEXT_NEWPILOT_ALLIED_2,  TEXT_NEWPILOT_ALLIED_3,
                                          TEXT_NEWPILOT_ALLIED_4,  TEXT_NEWPILOT_ALLIED_5,  TEXT_NEWPILOT_ALLIED_6,
                                          TEXT_NEWPILOT_ALLIED_7,  TEXT_NEWPILOT_ALLIED_8,  TEXT_NEWPILOT_ALLIED_9,
                                          TEXT_NEWPILOT_ALLIED_10, TEXT_NEWPILOT_ALLIED_11, TEXT_NEWPILOT_ALLIED_12};
// One count serves both name lists, so they must stay equally long; the assertion below stops the
// build otherwise.
constexpr int NEWPILOT_NAMES = static_cast<int>(sizeof ALLIED_NAMES / sizeof ALLIED_NAMES[0]);
static_assert(sizeof CENTRAL_NAMES == sizeof ALLIED_NAMES);

// Where the next replacement name is taken from.
int nameCursor = 0;

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

int RosterSlot(int slot) { return Clamp(slot, 0, ROSTER_PILOTS - 1); }
int OwnSlot(const MissionRecord& r) { return RosterSlot(r.I16(MR_OWNSLOT)); }
int Rank(const MissionRecord& r) { return Clamp(r.U8(MR_RANK), 0, MAX_RANK); }
// PromoteIntoVacancy divides by this value, so it must not be 0.
int FlightSize(const MissionRecord& r) { return UsableFlightStride(r.I16(MR_FLIGHTSTRIDE)); }
// The squadron's four flights: slots 0 to 4n - 1, within the roster.
int LastFlightSlot(const MissionRecord& r) { return RosterSlot(4 * FlightSize(r) - 1); }
// The clamped count is also the index of the first free entry; at 12 there is none, so callers
// compare it with the capacity before they add a pilot.
int ReplacementCount(const MissionRecord& r) { return Clamp(r.I16(MR_REPLACEMENTCOUNT), 0, REPLACEMENTPOOL_PILOTS); }
int ReserveCount(const MissionRecord& r) { return Clamp(r.I16(MR_RESERVECOUNT), 0, RESERVEPOOL_PILOTS); }

std::uint16_t Name(const std::uint8_t* pilot) { return Get16At(pilot, PR_NAME); }
std::int16_t Kills(const std::uint8_t* pilot) { return static_cast<std::int16_t>(Get16At(pilot, PR_KILLS)); }
std::int16_t Status(const std::uint8_t* pilot) { return static_cast<std::int16_t>(Get16At(pilot, PR_STATE)); }
void SetStatus(std::uint8_t* pilot, std::int16_t status) {
  Put16At(pilot, PR_STATE, static_cast<std::uint16_t>(status));
}
// Entries of one array may be the same record (the player onto his own post).
void CopyPilot(std::uint8_t* to, const std::uint8_t* from) { std::memmove(to, from, PILOTRECORD_SIZE); }
// Goes through a copy with memcpy, so the two records must be different entries that do not
// overlap.
void SwapPilots(std::uint8_t* a, std::uint8_t* b) {
  std::uint8_t t[PILOTRECORD_SIZE];
  std::memcpy(t, a, PILOTRECORD_SIZE);
  std::memcpy(a, b, PILOTRECORD_SIZE);
  std::memcpy(b, t, PILOTRECORD_SIZE);
}

void SetOutcome(MissionRecord& r, int bit) { OutcomeArray(r).Set(bit); }
void SetCareer(MissionRecord& r, int bit) { CareerArray(r).Set(bit); }

// A full list makes room at its end: the oldest entry goes, the others move up.
int DropOldest(MissionRecord& r, int list, int entries) {
  // Source and target overlap, hence memmove. With 20 entries, records 1 to 19 move to 0 to 18;
  // entry 19 keeps its old content until the caller writes the new pilot there.
  std::memmove(r.Pilot(list, 0), r.Pilot(list, 1), PILOTRECORD_SIZE * static_cast<std::size_t>(entries - 1));
  return entries - 1;
}

// The central side's squadrons take German names.
bool CentralSide() { return GameMode == GM_CAREER1 || GameMode == GM_CAMPAIGN8; }

bool RosterHolds(const MissionRecord& r, std::uint16_t name) {
  for (int i = 0; i < ROSTER_PILOTS; ++i)
    if (Get16At(r.bytes + MR_ROSTER + PILOTRECORD_SIZE * i, PR_NAME) == name) return true;
  return false;
}

// The next name of the list, passing over names the roster holds while
// another is free.
std::uint16_t NextNewPilotName(const MissionRecord& r) {
  const std::uint16_t* names = CentralSide() ? CENTRAL_NAMES : ALLIED_NAMES;
  // Stands only if every name of the list is held by the roster: the name at the cursor is then
  // given a second time.
  int at = nameCursor % NEWPILOT_NAMES;
  for (int k = 0; k < NEWPILOT_NAMES; ++k) {
    // Wraps round the list once: with the cursor at 10 the order is 10, 11, 0, 1 and so on to 9.
    // If 10 and 11 are held and 0 is free, 0 is given and the cursor becomes 1.
    const int candidate = (nameCursor + k) % NEWPILOT_NAMES;
    if (!RosterHolds(r, names[candidate])) {
      at = candidate;
      break;
    }
  }
  nameCursor = (at + 1) % NEWPILOT_NAMES;
  return names[at];
}

// A pilot the squadron is sent when its pool is empty: the record of the
// mode's newest pilot with a name of his own, no kills, fit.
void MakeNewPilot(MissionRecord& r, int slot) {
  // The slot is overwritten before the name is searched for, so the name of the pilot who held it
  // no longer counts as held through this slot, while the name copied from the template does.
  std::uint8_t* pilot = r.Pilot(MR_ROSTER, slot);
  const int mode = Clamp(GameMode, 0, GAMEMODE_COUNT - 1);
  // A mode without a template starts from an all-zero record, which the lines after it complete.
  if (const MissionTemplate* t = ModeTemplateTable[mode])
    CopyPilot(pilot, t->bytes + MR_ROSTER + PILOTRECORD_SIZE * NEWEST_TEMPLATE_SLOT);
  else
    std::memset(pilot, 0, PILOTRECORD_SIZE);
  Put16At(pilot, PR_NAME, NextNewPilotName(r));
  Put16At(pilot, PR_KILLS, 0);
  SetStatus(pilot, STATUS_FIT);
}

// The player takes the post at slot s, which then names his former slot.
void TakePost(MissionRecord& r, int& s) {
  std::uint8_t* post = r.Pilot(MR_ROSTER, s);
  // Status and name of the superior have to be read before the player's record is copied over
  // them. The caller has by then put him on the Dead or Wounded List, as nothing of him remains in
  // the roster.
  SetCareer(r, Status(post) == STATUS_DEAD ? CB_SUPERIOR_KILLED : CB_SUPERIOR_WOUNDED);
  SetCareer(r, CB_FIELD_PROMOTION);
  r.Set16(MR_SUPERIORNAME, Name(post));
  // Must be read before MR_OWNSLOT changes below, since it is both the source of the copy and the
  // vacancy handed back. The former slot still holds a copy of the player until a replacement
  // overwrites it.
  const int own = OwnSlot(r);
  CopyPilot(post, r.Pilot(MR_ROSTER, own));
  // The chosen slot follows, so that the next mission's set-up does not move
  // the player back to the post he left.
  r.Set16(MR_OWNSLOT, static_cast<std::uint16_t>(s));
  r.Set16(MR_CHOSENSLOT, static_cast<std::uint16_t>(s));
  s = own;
  r.Set8(MR_RANK, static_cast<std::uint32_t>(Rank(r) < MAX_RANK ? Rank(r) + 1 : MAX_RANK));
}

// The first slot from the last flight's end down whose pilot matches, not the player's.
int FindTransferSlot(const MissionRecord& r, bool aces) {
  // The search begins at the end of the fourth flight, not of the roster: with flights of 5 it
  // runs from slot 19 down, and slots 20 to 23 are not considered.
  const int own = OwnSlot(r);
  for (int i = LastFlightSlot(r); i >= 0; --i) {
    if (i == own) continue;
    const bool ace = Kills(r.bytes + MR_ROSTER + PILOTRECORD_SIZE * i) >= ACE_KILLS;
    if (ace == aces) return i;
  }
  return -1;
}

// The roster slot a healed pilot takes: the return slot, passing over the player's.
int HealedReturnSlot(const MissionRecord& r, std::int16_t returnSlot) {
  const int own = OwnSlot(r);
  int slot = RosterSlot(returnSlot);
  // Steps down past the player, or up to slot 1 when he holds slot 0.
  if (slot == own) slot = slot > 0 ? slot - 1 : slot + 1;
  return slot;
}

}  // namespace

// Looks for the first entry not marked -1, so the status written after the copy is what makes the
// entry count as occupied.
void AddToDeadList(int slot, MissionRecord& record) {
  const int s = RosterSlot(slot);
  int entry = 0;
  while (entry < DEADLIST_PILOTS && Status(record.Pilot(MR_DEAD, entry)) == STATUS_DEAD) ++entry;
  if (entry == DEADLIST_PILOTS) entry = DropOldest(record, MR_DEAD, DEADLIST_PILOTS);
  std::uint8_t* dead = record.Pilot(MR_DEAD, entry);
  CopyPilot(dead, record.Pilot(MR_ROSTER, s));
  SetStatus(dead, STATUS_DEAD);
  record.Set16(MR_LASTDEADPILOT, static_cast<std::uint16_t>(entry));
}

// The status is copied as it is and must not be -1, or the entry would still read as free;
// ReplaceCasualty calls this only for a status above 0.
void AddToWoundedList(int slot, MissionRecord& record) {
  const int s = RosterSlot(slot);
  int entry = 0;
  while (entry < WOUNDEDLIST_PILOTS && Status(record.Pilot(MR_WOUNDED, entry)) != STATUS_DEAD) ++entry;
  if (entry == WOUNDEDLIST_PILOTS) entry = DropOldest(record, MR_WOUNDED, WOUNDEDLIST_PILOTS);
  CopyPilot(record.Pilot(MR_WOUNDED, entry), record.Pilot(MR_ROSTER, s));
}

void TakeReplacementPilot(int slot, MissionRecord& record) {
  const int s = RosterSlot(slot);
  int count = ReplacementCount(record);
  if (count == 0) {
    MakeNewPilot(record, s);
    // Also brings a negative count in the record back to 0.
    record.Set16(MR_REPLACEMENTCOUNT, 0);
    return;
  }
  // The pool is a stack: a count of 3 gives entry 2 and leaves a count of 2.
  --count;
  record.Set16(MR_REPLACEMENTCOUNT, static_cast<std::uint16_t>(count));
  std::uint8_t* top = record.Pilot(MR_REPLACEMENTPOOL, count);
  CopyPilot(record.Pilot(MR_ROSTER, s), top);
  // Marked after the copy; the other way round the pilot would arrive in the roster as dead.
  SetStatus(top, STATUS_DEAD);
}

void PromoteIntoVacancy(int& slot, MissionRecord& record) {
  int s = RosterSlot(slot);
  const int own = OwnSlot(record);
  if (s != own) {
    const int n = FlightSize(record);
    // Settled before any post is taken, because TakePost changes s. With flights of 6 and the
    // player in slot 8, slot 6 is his leader's post (6 % 6 = 0) and slot 9 the deputy's (9 % 6 =
    // 3).
    const bool sameFlight = s / n == own / n;
    if (s == 0 && Rank(record) < 3) TakePost(record, s);
    // Cannot promote a second time after slot 0 was taken: the rank is then at least 1, which
    // rules out the deputy's case, and the former slot within the first flight is not its position
    // 0.
    if (sameFlight) {
      if (Rank(record) == 0 && s % n == n / 2)
        TakePost(record, s);
      else if (Rank(record) < 2 && s % n == 0)
        TakePost(record, s);
    }
  }
  slot = s;
}

int ReplaceCasualty(int slot, MissionRecord& record) {
  const int s = RosterSlot(slot);
  // TakePost can move the player during a scan, so his slot is read afresh at each step.
  if (s == OwnSlot(record)) return s + 1;
  const std::uint8_t* pilot = record.Pilot(MR_ROSTER, s);
  const std::int16_t status = Status(pilot);
  int vacancy = s;
  if (status == STATUS_DEAD) {
    const bool ace = Kills(pilot) >= ACE_KILLS;
    // The list entry comes first, since PromoteIntoVacancy may copy the player over the casualty.
    // If the player in slot 9 takes slot 6, the vacancy becomes 9, the replacement goes there and
    // the scan continues at 7.
    AddToDeadList(s, record);
    SetOutcome(record, ace ? OB_ACE_KILLED : OB_SHOW_DEAD);
    PromoteIntoVacancy(vacancy, record);
    TakeReplacementPilot(vacancy, record);
  } else if (status > 0) {
    AddToWoundedList(s, record);
    PromoteIntoVacancy(vacancy, record);
    SetOutcome(record, OB_SHOW_WOUNDED);
    TakeReplacementPilot(vacancy, record);
  }
  // Slots between the casualty and the player's former post are still to be
  // looked at, so the scan goes on after the casualty's own slot.
  return s + 1;
}

void ReplaceCasualties(MissionRecord& record) {
  for (int i = 0; i < ROSTER_PILOTS;) i = ReplaceCasualty(i, record);
}

void TransferPilotIn(MissionRecord& record) {
  int reserves = ReserveCount(record);
  // This return and the next come before any change, so a transfer that cannot happen leaves the
  // record as it was and sets no news.
  if (reserves == 0) return;
  const int slot = FindTransferSlot(record, false);
  if (slot < 0) return;
  std::uint8_t* post = record.Pilot(MR_ROSTER, slot);
  const int pool = ReplacementCount(record);
  // The departing pilot is saved before his post is overwritten; with 12 pilots in the pool he is
  // kept nowhere.
  if (pool < REPLACEMENTPOOL_PILOTS) {
    CopyPilot(record.Pilot(MR_REPLACEMENTPOOL, pool), post);
    record.Set16(MR_REPLACEMENTCOUNT, static_cast<std::uint16_t>(pool + 1));
  }
  --reserves;
  record.Set16(MR_RESERVECOUNT, static_cast<std::uint16_t>(reserves));
  std::uint8_t* top = record.Pilot(MR_RESERVEPOOL, reserves);
  CopyPilot(post, top);
  SetStatus(top, STATUS_DEAD);
  // The post holds the newcomer by now, so the name is his.
  record.Set16(MR_TRANSFERREDNAME, Name(post));
  SetCareer(record, CB_TRANSFERRED_IN);
}

// The ace is simply overwritten and goes into no pool or list.
void TransferPilotOut(MissionRecord& record) {
  const int slot = FindTransferSlot(record, true);
  if (slot < 0) return;
  int pool = ReplacementCount(record);
  if (pool == 0) return;
  --pool;
  record.Set16(MR_REPLACEMENTCOUNT, static_cast<std::uint16_t>(pool));
  std::uint8_t* post = record.Pilot(MR_ROSTER, slot);
  std::uint8_t* top = record.Pilot(MR_REPLACEMENTPOOL, pool);
  CopyPilot(post, top);
  SetStatus(top, STATUS_DEAD);
  record.Set16(MR_TRANSFERREDNAME, Name(post));
  SetCareer(record, CB_TRANSFERRED_OUT);
}

void TransferBySquadronAverage(MissionRecord& record) {
  const int average = record.U8(MR_SQUADRONAVERAGE);
  const std::int16_t counter = static_cast<std::int16_t>(record.I16(MR_MISSIONSSINCECHANGE) + 1);
  record.Set16(MR_MISSIONSSINCECHANGE, static_cast<std::uint16_t>(counter));
  // The counter already includes this mission: an average of 210 with a stored 3 gives 4 and
  // brings a pilot in, with a stored 2 it does not. From 80 to 179 only the counter grows.
  if (average >= 240 || (average >= 200 && counter > 3) || (average >= 180 && counter > 6)) {
    TransferPilotIn(record);
    // Reset even if the transfer found no pilot to move.
    record.Set16(MR_MISSIONSSINCECHANGE, 0);
    return;  // the counter is 0 now: no transfer out in the same step
  }
  if (average < 40 || (average < 80 && counter > 3)) {
    TransferPilotOut(record);
    record.Set16(MR_MISSIONSSINCECHANGE, 0);
  }
}

void ReturnHealedPilot(std::int16_t& returnSlot, int index, MissionRecord& record) {
  const int i = Clamp(index, 0, WOUNDEDLIST_PILOTS - 1);
  std::uint8_t* healed = record.Pilot(MR_WOUNDED, i);
  const bool toRoster = (Settings.optionFlags & OPTION_HEALEDTOROSTER) != 0;
  const int pool = ReplacementCount(record);
  // A pilot comes back fit, however far his days ran past 0.
  if (toRoster) {
    record.Set16(MR_HEALEDNAME, Name(healed));
    SetCareer(record, CB_HEALED);
    const int slot = HealedReturnSlot(record, returnSlot);
    std::uint8_t* post = record.Pilot(MR_ROSTER, slot);
    // The pilot who held the slot makes way into the pool; when it is full, his record is lost.
    if (pool < REPLACEMENTPOOL_PILOTS) {
      CopyPilot(record.Pilot(MR_REPLACEMENTPOOL, pool), post);
      record.Set16(MR_REPLACEMENTCOUNT, static_cast<std::uint16_t>(pool + 1));
    }
    CopyPilot(post, healed);
    SetStatus(post, STATUS_FIT);
    // Next healed pilot goes one slot lower. Even 20 of them starting at 23 end at slot 4, or 3
    // when the player's slot was passed over.
    returnSlot = static_cast<std::int16_t>(slot - 1);
  } else if (pool < REPLACEMENTPOOL_PILOTS) {
    std::uint8_t* entry = record.Pilot(MR_REPLACEMENTPOOL, pool);
    CopyPilot(entry, healed);
    SetStatus(entry, STATUS_FIT);
    record.Set16(MR_REPLACEMENTCOUNT, static_cast<std::uint16_t>(pool + 1));
  }
  // Frees the entry whether or not the pool had room for the pilot.
  SetStatus(healed, STATUS_DEAD);
  // Carries the freed entry behind the last occupied one, so A, free, C, D becomes A, C, D, free.
  // The list must have no gaps: both the healing pass and AddToWoundedList stop at the first free
  // entry.
  for (int k = i; k + 1 < WOUNDEDLIST_PILOTS && Status(record.Pilot(MR_WOUNDED, k + 1)) != STATUS_DEAD; ++k)
    SwapPilots(record.Pilot(MR_WOUNDED, k), record.Pilot(MR_WOUNDED, k + 1));
  if (!toRoster) {
    // Counted again, because the pilot may just have been added. The comparison below keeps a name
    // already in the news from being announced again.
    const int top = ReplacementCount(record) - 1;
    if (top >= 0) {
      const std::uint16_t name = Name(record.Pilot(MR_REPLACEMENTPOOL, top));
      if (name != record.U16(MR_HEALEDNAME)) {
        record.Set16(MR_HEALEDNAME, name);
        SetCareer(record, CB_HEALED);
      }
    }
  }
}

bool HealWoundedPilots(std::int32_t days, std::int16_t& returnSlot, MissionRecord& record) {
  const std::int32_t step = days < 1 ? 1 : days;
  returnSlot = LAST_RETURN_SLOT;
  int i = 0;
  while (i < WOUNDEDLIST_PILOTS) {
    std::uint8_t* entry = record.Pilot(MR_WOUNDED, i);
    const std::int16_t status = Status(entry);
    if (status == STATUS_DEAD) break;  // the first free entry ends the list
    // Only a remainder above 0 is stored. Status 2 less 3 days is -1, which, written back, would
    // read as a free entry and end the list there.
    const std::int32_t left = status - step;
    if (left > 0) {
      SetStatus(entry, static_cast<std::int16_t>(left));
      ++i;
    } else {
      SetStatus(entry, STATUS_FIT);
      // The index stays put, as the next pilot now stands at i; if there was none, the entry reads
      // as free and the loop ends.
      ReturnHealedPilot(returnSlot, i, record);  // the entries behind move up to i
    }
  }
  return Status(record.Pilot(MR_WOUNDED, 0)) == STATUS_DEAD;
}

void AdjustStanding(MissionRecord& record) {
  struct Grade {
    int bit;
    std::int32_t change;
  };
  // In the order they are looked at: the first one set counts.
  static constexpr Grade GRADES[] = {{OB_STATE_OTHER, -300},      {OB_STATE_20, -100},    {OB_STATE_LANDED_AWAY, 100},
                                     {OB_STATE_LANDED_HOME, 500}, {OB_GRADE_HIGH, -1000}, {OB_GRADE_30000, 1000},
                                     {OB_GRADE_15000, 1500},      {OB_GRADE_8000, 3000},  {OB_END_STATE2, -1000},
                                     {OB_END_STATE4, 1000},       {OB_END_STATE3, 3000}};
  const OutcomeFlags outcome = OutcomeArray(record);
  // The table's order decides: with both OB_STATE_LANDED_HOME and OB_GRADE_8000 set, the change is
  // 500, not 3000.
  for (const Grade& g : GRADES) {
    if (!outcome.Test(g.bit)) continue;
    // Summed as a signed number so that a loss can fall below 0 before the limits apply: 200 - 300
    // becomes 0, and 2900 + 500 becomes 3000.
    const std::int32_t points = static_cast<std::int32_t>(record.U16(MR_RANKPOINTS)) + g.change;
    record.Set16(MR_RANKPOINTS, static_cast<std::uint32_t>(Clamp(points, 0, STANDING_MOST)));
    return;
  }
}

std::int32_t NextMissionDate(const MissionRecord& record, int gameMode) {
  const std::int32_t ownDate = static_cast<std::int32_t>(record.U32(MR_DATE));
  if (gameMode == GM_CAMPAIGN8 || gameMode == GM_CAMPAIGN9) return ownDate;  // one campaign entry
  int size = 0;
  const std::uint16_t* table = MissionTableOf(gameMode, &size);
  if (table == nullptr || size <= 0) return ownDate;
  const int position = record.I16(MR_CAREERPOSITION) + 1;
  int slot = 0;
  if (gameMode == GM_CAREER0) {
    const int rows = size / MISSION_VARIANTS;
    // This mode's table has a row of MISSION_VARIANTS entries for each position: career position 1
    // with variant 1 reads entry 2 * MISSION_VARIANTS + 1. Positions past the end stay on the last
    // row.
    slot = Clamp(position, 0, rows - 1) * MISSION_VARIANTS + Clamp(record.I16(MR_VARIANT), 0, MISSION_VARIANTS - 1);
  } else {
    slot = Clamp(position, 0, size - 1);
  }
  const std::uint16_t entry = table[slot];
  // The table's value is itself an index, checked before it is used on MissionEntries.
  if (entry >= MISSIONENTRY_COUNT) return ownDate;
  return static_cast<std::int32_t>(MissionEntries[entry].date);
}

void ResetReplacementNames() { nameCursor = 0; }
