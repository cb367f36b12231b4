// The mission's sequence of battlefield files and the war events of career
// mode 3.
#include "movecode/warevents.h"

#include "3d/items.h"
#include "H/uidbands.h"
#include "bfields/bfglobals.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "bfields/uidbands.h"
#include "bfields/uidtable.h"
#include "general/maths.h"

namespace {

// Picks, one call at a time, the battlefield files a mission loads, and keeps the war of career
// mode 3 in the global MissionRec. NextMissionBattlefield sets the globals a file needs, moves the
// caller's state word on and returns the file; the next call may read global 129 for what that
// load made, so each file has to be loaded before calling again. A return of 0 means nothing to
// load this time, not the end. EvaluateWarEvents later refreshes the events' strengths, and a
// strength of 0 frees a slot that the Schedule functions can fill through AddWarEvent.
std::uint16_t NoMissionEntry() { return 0; }
std::uint32_t NoMissionDate() { return 0; }
void NoDeadWorld() {}

// Starts on the defaults, and the setters put a default in place of null, so the calls through it
// need no null check.
MissionSources Sources{NoMissionEntry, NoMissionEntry, NoMissionDate, NoDeadWorld};

// The two objectives of a mode-3 mission and the globals they fill.
struct ObjectiveFields {
  int uid;                // record offset of its UID; three 32-bit values follow
  int target;             // global of its UID
  int values;             // first of its three globals
  int kind;               // global of its kind
  std::uint16_t missing;  // the UID a missing objective stands for
  std::int32_t missingKind;
};
// An objective 1 without an item, for example, puts 2567 in global 55 and kind 4 in global 127.
constexpr ObjectiveFields OBJECTIVES[2] = {
    {MR_OBJECTIVE1, GLOBAL_TARGET_A, GLOBAL_OBJECTIVE1_VALUES, GLOBAL_OBJECTIVE1_KIND, OBJECTIVE1_MISSING, 4},
    {MR_OBJECTIVE2, GLOBAL_TARGET_B, GLOBAL_OBJECTIVE2_VALUES, GLOBAL_OBJECTIVE2_KIND, OBJECTIVE2_MISSING, 5},
};
constexpr std::int32_t OBJECTIVE_KIND_OTHER = 12;

int EventAt(int slot) { return MR_WAREVENTS + MR_WAREVENT_SIZE * slot; }

// The damage is bits 8 to 12 of a status word, 0 to 31: a status of 0x0701 gives 7.
std::uint8_t DamageOf(std::uint16_t status) { return static_cast<std::uint8_t>((status >> 8) & 0x1F); }

bool InRandomTargetBand(std::uint16_t uid) { return UIDBandOf(uid) == RandomTargetBand; }

// Passes one objective from the mission record to the globals the closing file is loaded with. An
// objective whose item is not in the world is also wiped from the record, so later readers find
// UID 0 there.
void SetObjectiveGlobals(Persons& persons, const ObjectiveFields& o) {
  const std::uint16_t uid = MissionRec.U16(o.uid);
  auto value = [&](int i) { return static_cast<std::int32_t>(MissionRec.U32(o.uid + 2 + 4 * i)); };
  if (uid == 0 || ItemFromUID(uid) == nullptr) {
    MissionRec.Set16(o.uid, 0);
    SetBFieldGlobal(persons, o.target, o.missing);
    // A missing objective hands over all three of its values; one that exists passes on just the
    // middle one, with 0 on either side.
    for (int i = 0; i < 3; ++i) SetBFieldGlobal(persons, o.values + i, value(i));
    SetBFieldGlobal(persons, o.kind, o.missingKind);
    return;
  }
  SetBFieldGlobal(persons, o.target, uid);
  SetBFieldGlobal(persons, o.values, 0);
  SetBFieldGlobal(persons, o.values + 1, value(1));
  SetBFieldGlobal(persons, o.values + 2, 0);
  SetBFieldGlobal(persons, o.kind, InRandomTargetBand(uid) ? o.missingKind : OBJECTIVE_KIND_OTHER);
}

// The event of the index's attack: the index's own (at most the last), the
// nearest active one below it, else the highest active one above it; -1
// when none is active.
int AttackEvent(int index) {
  // The attack index can run to 254 while there are 12 slots, so it is held to 11 before it is
  // used as a slot.
  const int from = index < WAR_EVENTS - 1 ? index : WAR_EVENTS - 1;
  for (int i = from; i >= 0; --i)
    if (GetWarEvent(i).strength != 0) return i;
  for (int i = WAR_EVENTS - 1; i > from; --i)
    if (GetWarEvent(i).strength != 0) return i;
  return -1;
}

// Chooses the target of attack nn and moves the state to nn + 1, or to the closing file when the
// front is quiet, the count is reached or no target is left. The count is compared as signed, so a
// negative one allows no attack. An index of 255 must stop here: 0x0500 | 256 is 0x0500 again, and
// the attacks would start over.
std::uint16_t AttacksStep(Persons& persons, std::uint16_t& state, int nn) {
  // The index lives in the state word's low byte: it ends there at the latest.
  if (ClosingBattlefieldFile() == 0 || nn >= static_cast<std::int32_t>(MissionRec.U32(MR_ATTACKCOUNT)) || nn >= 0xFF) {
    state = BATTLEFIELD_SEQUENCE_CLOSING;
    return 0;
  }
  // The (nn + 1)-th undamaged random target counting down from the top of
  // the band, round again as often as needed. When there is none the attacks
  // end: no pass would ever find one.
  std::uint16_t found[RANDOM_TARGET_LAST - RANDOM_TARGET_FIRST + 1];
  int count = 0;
  for (int uid = RANDOM_TARGET_LAST; uid >= RANDOM_TARGET_FIRST; --uid) {
    const std::uint16_t status = GetItemStatus(persons, static_cast<std::uint16_t>(uid));
    // The list is gathered afresh on each call, so a target damaged since the last attack drops
    // out. It has room for the whole band of 128 UIDs.
    if ((status & 0xFF) != 0 && DamageOf(status) == 0) found[count++] = static_cast<std::uint16_t>(uid);
  }
  if (count == 0) {
    state = BATTLEFIELD_SEQUENCE_CLOSING;
    return 0;
  }
  // With three targets found, attack 4 takes found[1], the second highest UID.
  const std::uint16_t uid = found[nn % count];
  SetBFieldGlobal(persons, GLOBAL_TARGET_A, uid);
  const int e = AttackEvent(nn);
  // Without an active event the second target is the same as the first.
  SetBFieldGlobal(persons, GLOBAL_TARGET_B, e >= 0 ? GetWarEvent(e).target : uid);
  state = static_cast<std::uint16_t>(BATTLEFIELD_SEQUENCE_ATTACKS | (nn + 1));
  return BF_AIRCRAFT_TARGET;
}

// The file of war event nn, with its globals, or 0 for a free slot.
std::uint16_t EventFile(Persons& persons, int nn) {
  const WarEvent e = GetWarEvent(nn);
  if (e.strength == 0) return 0;
  SetBFieldGlobal(persons, GLOBAL_WAR_STRENGTH, e.strength);
  // Global 57 has to be set before SetWarTargetGlobals, which copies it to global 58 as the
  // fallback.
  SetBFieldGlobal(persons, GLOBAL_WAR_GROUP, e.target);
  SetWarTargetGlobals(persons, e.target);
  return e.file;
}

// A strike against strike target nn, or 0 when its place is free. The
// target is put back undamaged for the strike to find.
std::uint16_t StrikeFile(Persons& persons, int nn) {
  const std::uint16_t target = MissionRec.U16(MR_STRIKETARGETS + 2 * nn);
  SetBFieldGlobal(persons, GLOBAL_WAR_GROUP, target);
  if (target == 0) return 0;
  SetItemStatus(persons, target, 0);
  return BF_STRIKE;
}

// Items of the counter raids' and raids' chance: 4 for each of the two raid
// bases that stands undamaged.
std::uint32_t RaidChance(Persons& persons) {
  std::uint32_t c = 0;
  for (std::uint16_t uid : {RAID_BASE_A, RAID_BASE_B}) {
    const std::uint16_t status = GetItemStatus(persons, uid);
    if ((status & 0xFF) != 0 && DamageOf(status) == 0) c += 4;
  }
  return c;
}

// Decides a raid by chance from RaidChance's 0, 4 or 8. With 0 it fails, with 4 the draw must be
// at least 49152 (4 * 49152 = 196608, just over 0x2FFFF). With 8 it returns without drawing, which
// leaves the random sequence where it was; adding a draw there would shift the later ones.
bool RaidWins(std::uint32_t c) {
  if (c == 8) return true;
  return c * Maths.RandomNext() > 0x2FFFFu;
}

int ActiveEventsOf(std::uint16_t file) {
  int n = 0;
  for (int i = 0; i < WAR_EVENTS; ++i) {
    const WarEvent e = GetWarEvent(i);
    if (e.strength != 0 && e.file == file) ++n;
  }
  return n;
}

std::int32_t Budget(int at) { return static_cast<std::int32_t>(MissionRec.U32(at)); }
// Callers subtract in 64 bits and the result is cut to the 32 bits of the record; a budget may end
// below zero, which the loops take as spent.
void SetBudget(int at, std::int64_t v) {
  MissionRec.Set32(at, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
}

}  // namespace

// Unlike GetWarEvent this reads the record it is given, not MissionRec. Its offsets have to match
// those of WriteWarState field for field.
WarState ReadWarState(const MissionRecord& r) {
  WarState w;
  auto i32 = [&](int at) { return static_cast<std::int32_t>(r.U32(at)); };
  w.raidBudget = i32(MR_RAIDBUDGET);
  w.counterRaidBudget = i32(MR_COUNTERRAIDBUDGET);
  for (int i = 0; i < WAR_GROUPS; ++i) {
    w.raidGroups[i] = r.U16(MR_RAIDGROUPS + 2 * i);
    w.protectedGroups[i] = r.U16(MR_PROTECTEDGROUPS + 2 * i);
  }
  w.attackCount = i32(MR_ATTACKCOUNT);
  for (int i = 0; i < WAR_STRIKES; ++i) {
    w.strikeTargets[i] = r.U16(MR_STRIKETARGETS + 2 * i);
    w.strikeItems[i] = r.U16(MR_STRIKEITEMS + 2 * i);
  }
  w.objective1 = r.U16(MR_OBJECTIVE1);
  w.objective2 = r.U16(MR_OBJECTIVE2);
  for (int i = 0; i < 3; ++i) {
    w.objective1Values[i] = i32(MR_OBJECTIVE1 + 2 + 4 * i);
    w.objective2Values[i] = i32(MR_OBJECTIVE2 + 2 + 4 * i);
  }
  for (int i = 0; i < WAR_EVENTS; ++i) {
    const int at = MR_WAREVENTS + MR_WAREVENT_SIZE * i;
    w.events[i] = {r.U16(at), r.U16(at + 2), r.U16(at + 4)};
  }
  return w;
}

void WriteWarState(MissionRecord& r, const WarState& w) {
  auto u32 = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  r.Set32(MR_RAIDBUDGET, u32(w.raidBudget));
  r.Set32(MR_COUNTERRAIDBUDGET, u32(w.counterRaidBudget));
  for (int i = 0; i < WAR_GROUPS; ++i) {
    r.Set16(MR_RAIDGROUPS + 2 * i, w.raidGroups[i]);
    r.Set16(MR_PROTECTEDGROUPS + 2 * i, w.protectedGroups[i]);
  }
  r.Set32(MR_ATTACKCOUNT, u32(w.attackCount));
  for (int i = 0; i < WAR_STRIKES; ++i) {
    r.Set16(MR_STRIKETARGETS + 2 * i, w.strikeTargets[i]);
    r.Set16(MR_STRIKEITEMS + 2 * i, w.strikeItems[i]);
  }
  r.Set16(MR_OBJECTIVE1, w.objective1);
  r.Set16(MR_OBJECTIVE2, w.objective2);
  for (int i = 0; i < 3; ++i) {
    r.Set32(MR_OBJECTIVE1 + 2 + 4 * i, u32(w.objective1Values[i]));
    r.Set32(MR_OBJECTIVE2 + 2 + 4 * i, u32(w.objective2Values[i]));
  }
  for (int i = 0; i < WAR_EVENTS; ++i) {
    const int at = MR_WAREVENTS + MR_WAREVENT_SIZE * i;
    r.Set16(at, w.events[i].target);
    r.Set16(at + 2, w.events[i].file);
    r.Set16(at + 4, w.events[i].strength);
  }
}

WarEvent GetWarEvent(int slot) {
  const int at = EventAt(slot);
  return {MissionRec.U16(at), MissionRec.U16(at + 2), MissionRec.U16(at + 4)};
}

void SetWarEvent(int slot, const WarEvent& e) {
  const int at = EventAt(slot);
  MissionRec.Set16(at, e.target);
  MissionRec.Set16(at + 2, e.file);
  MissionRec.Set16(at + 4, e.strength);
}

void SetMissionSources(const MissionSources& s) {
  Sources.entryBattlefield = s.entryBattlefield ? s.entryBattlefield : NoMissionEntry;
  Sources.missionNumber = s.missionNumber ? s.missionNumber : NoMissionEntry;
  Sources.missionDate = s.missionDate ? s.missionDate : NoMissionDate;
  Sources.unpackDeadWorld = s.unpackDeadWorld ? s.unpackDeadWorld : NoDeadWorld;
}

void SetMissionEntryBattlefieldSource(MissionEntryBattlefieldFn source) {
  Sources.entryBattlefield = source ? source : NoMissionEntry;
}

std::uint16_t CurrentMissionNumber() { return Sources.missionNumber(); }
std::uint32_t CurrentMissionDate() { return Sources.missionDate(); }
std::uint16_t ClosingBattlefieldFile() { return MissionRec.U16(MR_BATTLEFIELDFILE); }

// One step of the sequence. With a career position the high byte runs 0, 2, 3, 6 (events), 4, 7
// (strikes), 5 (attacks), 1, 0xFF; otherwise it goes from 0 straight to 1. In states 6 and 7 the
// low byte names the slot handled by the call before, in state 5 the attack to come.
std::uint16_t NextMissionBattlefield(Persons& persons, std::uint16_t& state) {
  const int nn = state & 0xFF;
  switch (state >> 8) {
    case 0x00:
      state = (GameMode == GM_CAREER3 && MissionRec.U16(MR_CAREERPOSITION) != 0) ? BATTLEFIELD_SEQUENCE_SITUATION
                                                                                 : BATTLEFIELD_SEQUENCE_CLOSING;
      return Sources.entryBattlefield();
    case 0x01:
      if (GameMode != GM_CAREER3) {
        Sources.unpackDeadWorld();
      } else {
        // The objectives' globals must be in place before the closing file, returned below, is
        // loaded.
        for (const ObjectiveFields& o : OBJECTIVES) SetObjectiveGlobals(persons, o);
      }
      state = BATTLEFIELD_SEQUENCE_END;
      return ClosingBattlefieldFile();
    case 0x02:
      Sources.unpackDeadWorld();
      state = BATTLEFIELD_SEQUENCE_FIRSTEVENT;
      return BF_WAR_SITUATION;
    // Slot 0 has its own state because no earlier event has a result to store yet. Its globals are
    // set even when the slot is free, and global 129 is cleared so that nothing from an earlier
    // file is taken for this one's first item.
    case 0x03: {
      const WarEvent e = GetWarEvent(0);
      SetBFieldGlobal(persons, GLOBAL_WAR_GROUP, e.target);
      SetWarTargetGlobals(persons, e.target);
      SetBFieldGlobal(persons, GLOBAL_FILE_FIRST_ITEM, 0);
      SetBFieldGlobal(persons, GLOBAL_WAR_STRENGTH, e.strength);
      state = BATTLEFIELD_SEQUENCE_EVENTS;
      return e.strength != 0 ? e.file : 0;
    }
    case 0x06: {
      // Stores the first item the last file made as the target of its event, so that the slot
      // names the group now in the world. State 0x0603 updates slot 3, then returns the file of
      // slot 4 and leaves 0x0604; 0x060B updates slot 11 and goes on to the strikes.
      if (nn < WAR_EVENTS) {
        WarEvent e = GetWarEvent(nn);
        e.target = static_cast<std::uint16_t>(GetBFieldGlobal(persons, GLOBAL_FILE_FIRST_ITEM));
        SetWarEvent(nn, e);
      }
      if (nn + 1 >= WAR_EVENTS) {
        state = BATTLEFIELD_SEQUENCE_FIRSTSTRIKE;
        return 0;
      }
      state = static_cast<std::uint16_t>(BATTLEFIELD_SEQUENCE_EVENTS | (nn + 1));
      return EventFile(persons, nn + 1);
    }
    case 0x04:
      SetBFieldGlobal(persons, GLOBAL_FILE_FIRST_ITEM, 0);
      state = BATTLEFIELD_SEQUENCE_STRIKES;
      return StrikeFile(persons, 0);
    case 0x07: {
      if (nn < WAR_STRIKES)
        MissionRec.Set16(MR_STRIKEITEMS + 2 * nn,
                         static_cast<std::uint16_t>(GetBFieldGlobal(persons, GLOBAL_FILE_FIRST_ITEM)));
      if (nn + 1 >= WAR_STRIKES) {
        state = BATTLEFIELD_SEQUENCE_ATTACKS;
        return 0;
      }
      state = static_cast<std::uint16_t>(BATTLEFIELD_SEQUENCE_STRIKES | (nn + 1));
      const std::uint16_t file = StrikeFile(persons, nn + 1);
      // Cleared after the previous strike's item has been stored and before the next file loads. A
      // free place loads no file, so the next call records 0 for it.
      SetBFieldGlobal(persons, GLOBAL_FILE_FIRST_ITEM, 0);
      return file;
    }
    case 0x05:
      return AttacksStep(persons, state, nn);
    default:
      state = BATTLEFIELD_SEQUENCE_END;
      return 0;
  }
}

// Writes the fallback first and replaces it only when every test passes, so each early return
// leaves global 58 equal to global 57. The caller must have set global 57. A target in the random
// target band is accepted even when damaged.
void SetWarTargetGlobals(Persons& persons, std::uint16_t group) {
  SetBFieldGlobal(persons, GLOBAL_WAR_OBJECTIVE, GetBFieldGlobal(persons, GLOBAL_WAR_GROUP));
  std::uint16_t waypoint = UID_NONE;
  std::uint16_t target = UID_NONE;
  std::int32_t count = 0;
  const std::uint16_t status = GetItemGroupStatus(persons, group, waypoint, target, count);
  if (waypoint == UID_NONE || target == UID_NONE) return;
  if (!InRandomTargetBand(target) && DamageOf(status) != 0) return;
  if (ClosingBattlefieldFile() == 0) return;
  SetBFieldGlobal(persons, GLOBAL_WAR_OBJECTIVE, target);
}

bool AddWarEvent(std::uint16_t file, std::uint16_t strength) {
  int slot = -1;
  for (int i = 0; i < WAR_EVENTS && slot < 0; ++i)
    if (GetWarEvent(i).strength == 0) slot = i;
  if (slot < 0) return false;
  // The loop steps j before using it, hence the -1: a draw of 40000 gives 2 - 1 = 1, and group 2
  // is tried first. The search wraps from 3 to 0 and looks at each of the four groups once.
  int j = Maths.RandomNext() / 16384 - 1;
  for (int tries = 0; tries < WAR_GROUPS; ++tries) {
    j = j == WAR_GROUPS - 1 ? 0 : j + 1;
    const std::uint16_t candidate = MissionRec.U16(MR_RAIDGROUPS + 2 * j);
    bool named = false;
    // Free slots are compared too: a group still named by a slot of strength 0 is passed over.
    for (int i = 0; i < WAR_EVENTS && !named; ++i) named = GetWarEvent(i).target == candidate;
    if (!named) {
      SetWarEvent(slot, {candidate, file, strength});
      return true;
    }
  }
  return false;
}

// Each pass costs budget whether or not a raid was won or found a slot, at least 3600, so the loop
// ends. The extra comes from a draw: 32768 * 225 >> 13 is 900, for a cost of 4500. With eight
// raids active it stops and keeps the rest of the budget.
void ScheduleRaids(Persons& persons) {
  while (Budget(MR_RAIDBUDGET) > 0) {
    if (ActiveEventsOf(BF_RAID) > 7) return;
    if (RaidWins(RaidChance(persons))) AddWarEvent(BF_RAID, 4);
    const std::uint32_t r = Maths.RandomNext();
    SetBudget(MR_RAIDBUDGET, std::int64_t{Budget(MR_RAIDBUDGET)} - 3600 - (((r * 225) >> 13) & 0x7FF));
  }
}

// Makes at most one counter raid and charges the budget only when one was added, unlike
// ScheduleRaids. The tests run from left to right and the later ones draw random numbers, so their
// order is part of the random sequence. A draw of 32768 costs 3600 + 1800.
bool AddCounterRaid(Persons& persons) {
  if (Budget(MR_COUNTERRAIDBUDGET) <= 0 || ActiveEventsOf(BF_COUNTER_RAID) >= 6) return false;
  if (!RaidWins(RaidChance(persons)) || !AddWarEvent(BF_COUNTER_RAID, 1)) return false;
  const std::uint32_t r = Maths.RandomNext();
  SetBudget(MR_COUNTERRAIDBUDGET, std::int64_t{Budget(MR_COUNTERRAIDBUDGET)} - 3600 - (((r * 225) >> 12) & 0xFFF));
  return true;
}

// Walks the band upwards once, trying one counter raid for each target with damage of 7 or more.
// The first failed attempt ends it, since nothing was spent and the budget alone would not stop
// the loop.
void ScheduleCounterRaids(Persons& persons) {
  // The loop runs on the counter-raid budget that AddCounterRaid spends.
  bool added = true;
  int uid = RANDOM_TARGET_FIRST;
  while (Budget(MR_COUNTERRAIDBUDGET) > 0 && added) {
    while (uid <= RANDOM_TARGET_LAST) {
      const std::uint16_t status = GetItemStatus(persons, static_cast<std::uint16_t>(uid));
      if ((status & 0xFF) != 0 && DamageOf(status) > 6) break;
      ++uid;
    }
    if (uid > RANDOM_TARGET_LAST) return;
    added = AddCounterRaid(persons);
    ++uid;
  }
}

// Carries the mission's result into the war: strengths, strike targets and outcome flags. Flags
// are added to those already in the record and none is cleared here.
void EvaluateWarEvents(Persons& persons) {
  std::uint32_t outcome = MissionRec.U32(MR_OUTCOMEFLAGS);
  for (int i = 0; i < WAR_EVENTS; ++i) {
    WarEvent e = GetWarEvent(i);
    if (e.strength == 0) continue;
    std::uint16_t waypoint = UID_NONE;
    std::uint16_t uid = UID_NONE;
    std::int32_t count = 0;
    const std::uint16_t status = GetItemGroupStatus(persons, e.target, waypoint, uid, count);
    if (e.file == BF_COUNTER_RAID && DamageOf(status) != 0 && ClosingBattlefieldFile() != 0 && uid != UID_NONE) {
      int place = -1;
      bool listed = false;
      for (int s = 0; s < WAR_STRIKES; ++s) {
        const std::uint16_t t = MissionRec.U16(MR_STRIKETARGETS + 2 * s);
        if (t == uid) listed = true;
        if (t == 0 && place < 0) place = s;
      }
      // A target goes in the first free place unless it is already listed; when all sixteen are
      // taken it is dropped.
      if (!listed && place >= 0) MissionRec.Set16(MR_STRIKETARGETS + 2 * place, uid);
    }
    if (UIDBandOf(uid) == WarTargetBand && DamageOf(status) == 0) outcome |= OUTCOME_WAR_TARGET_HELD;
    e.strength = static_cast<std::uint16_t>(count < 0 ? 0 : count);
    SetWarEvent(i, e);
  }
  // The front's items; one that the mission does not have counts for nothing.
  for (std::uint16_t uid : {1465, 1464, 1463, 1467, 1466}) {
    if (ItemFromUID(uid) == nullptr) continue;
    const std::uint16_t status = GetItemStatus(persons, uid);
    const std::uint8_t damage = DamageOf(status);
    // Counts damage 1 to 7 with both bits of 0x6000 clear: status 0x0301 sets the flag, 0x2301
    // does not.
    if ((status & 0x6000) == 0 && damage >= 1 && damage <= 7) outcome |= OUTCOME_FRONT_ITEM_HIT;
  }
  // Runs after the first loop has stored the new strengths, so an event whose group has nothing
  // left no longer counts as an attack on a protected group.
  for (int i = 0; i < WAR_EVENTS; ++i) {
    const WarEvent e = GetWarEvent(i);
    if (e.strength == 0) continue;
    for (int g = 0; g < WAR_GROUPS; ++g)
      if (e.target == MissionRec.U16(MR_PROTECTEDGROUPS + 2 * g)) outcome |= OUTCOME_PROTECTED_ATTACKED;
  }
  MissionRec.Set32(MR_OUTCOMEFLAGS, outcome);
}
