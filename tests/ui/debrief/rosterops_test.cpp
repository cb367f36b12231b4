// The squadron's roster between missions: promotion into a vacancy and the
// casualty scan, replacements from the pool and new pilots when it is empty,
// full dead and wounded lists, transfers by the squadron average, the return
// of healed pilots, the standing and the next mission's date.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/settings.h"
#include "text/textrefs.h"
#include "ui/debrief/rosterops.h"
#include "ui/datafixture.h"

#include <gtest/gtest.h>

namespace {

// Each list gets its own range of names, so a name alone tells where a pilot started: 2004 can
// only be pool entry 4, wherever he turns up later. The tests follow pilots from list to list by
// these numbers.
constexpr std::uint16_t ROSTER_NAME = 1000;  // roster slot i is named 1000 + i
constexpr std::uint16_t POOL_NAME = 2000;
constexpr std::uint16_t RESERVE_NAME = 3000;
constexpr std::uint16_t WOUNDED_NAME = 4000;

// Kept as sets because the tests ask only whether a name belongs to a side, or whether all the
// names were given, not in which order. GM_CAREER0 draws from these and GM_CAREER1 from CENTRAL.
const std::set<std::uint16_t> ALLIED = {TEXT_NEWPILOT_ALLIED_1,  TEXT_NEWPILOT_ALLIED_2,  TEXT_NEWPILOT_ALLIED_3,
                                        TEXT_NEWPILOT_ALLIED_4,  TEXT_NEWPILOT_ALLIED_5,  TEXT_NEWPILOT_ALLIED_6,
                                        TEXT_NEWPILOT_ALLIED_7,  TEXT_NEWPILOT_ALLIED_8,  TEXT_NEWPILOT_ALLIED_9,
                                        TEXT_NEWPILOT_ALLIED_10, TEXT_NEWPILOT_ALLIED_11, TEXT_NEWPILOT_ALLIED_12};
const std::set<std::uint16_t> CENTRAL = {TEXT_NEWPILOT_CENTRAL_1,  TEXT_NEWPILOT_CENTRAL_2,  TEXT_NEWPILOT_CENTRAL_3,
                                         TEXT_NEWPILOT_CENTRAL_4,  TEXT_NEWPILOT_CENTRAL_5,  TEXT_NEWPILOT_CENTRAL_6,
                                         TEXT_NEWPILOT_CENTRAL_7,  TEXT_NEWPILOT_CENTRAL_8,  TEXT_NEWPILOT_CENTRAL_9,
                                         TEXT_NEWPILOT_CENTRAL_10, TEXT_NEWPILOT_CENTRAL_11, TEXT_NEWPILOT_CENTRAL_12};

// Bits are counted from the low end of each byte, on through the following bytes: bit 43 is bit 3
// of byte 5 after the start of the array.
bool Bit(const MissionRecord& r, int array, int bit) { return (r.bytes[array + bit / 8] >> (bit % 8)) & 1; }
bool Outcome(const MissionRecord& r, int bit) { return Bit(r, MR_RESULTFLAGS, bit); }
bool Career(const MissionRecord& r, int bit) { return Bit(r, MR_NEWSSET, bit); }
// Only sets, never clears; a case that needs a clean field relies on SetUp zeroing the record
// first.
void SetOutcomeBit(MissionRecord& r, int bit) { r.bytes[MR_RESULTFLAGS + bit / 8] |= 1 << (bit % 8); }

std::uint16_t NameOf(MissionRecord& r, int list, int i) { return Get16At(r.Pilot(list, i), PR_NAME); }
// The state is stored as 16 unsigned bits, so the cast is what lets a stored 0xFFFF compare equal
// to -1. In the roster -1 is a dead pilot, 0 a fit one and a positive number the days still to
// heal. In the wounded list and the two pools -1 marks an entry that holds nobody.
std::int16_t StatusOf(MissionRecord& r, int list, int i) {
  return static_cast<std::int16_t>(Get16At(r.Pilot(list, i), PR_STATE));
}
// Writes three fields only; the rest of the pilot's entry, such as PR_EXPERIENCE and PR_RATING,
// keeps what it held.
void SetPilot(MissionRecord& r, int list, int i, std::uint16_t name, std::int16_t kills, std::int16_t status) {
  std::uint8_t* p = r.Pilot(list, i);
  Put16At(p, PR_NAME, name);
  Put16At(p, PR_KILLS, static_cast<std::uint16_t>(kills));
  Put16At(p, PR_STATE, static_cast<std::uint16_t>(status));
}
std::vector<std::uint16_t> Names(MissionRecord& r, int list, int count) {
  std::vector<std::uint16_t> v;
  for (int i = 0; i < count; ++i) v.push_back(NameOf(r, list, i));
  return v;
}

class RosterOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode = GameMode;
    savedOptions = Settings.optionFlags;
    GameMode = GM_CAREER0;
    Settings.optionFlags = 0;
    // The turn of the new pilots' names is kept outside the record, so clearing the record would
    // not restart it, and a test could begin in the middle of the names an earlier one used.
    ResetReplacementNames();
    if (!rec) rec = std::make_unique<MissionRecord>();  // tables of cases start again on the same record
    MissionRecord& r = *rec;
    // The zeros matter as values too: both pool counts start at 0, no flag is set, and each entry
    // of the dead list has state 0, which there means free, since a filled one holds -1.
    std::memset(r.bytes, 0, sizeof r.bytes);
    // Flights of six put the leaders at slots 0, 6, 12 and 18. The player in slot 9 is thus in the
    // second flight, slots 6 to 11, with his leader at 6.
    r.Set16(MR_FLIGHTSTRIDE, 6);
    r.Set16(MR_OWNSLOT, 9);
    r.Set16(MR_CHOSENSLOT, 9);
    for (int i = 0; i < ROSTER_PILOTS; ++i) SetPilot(r, MR_ROSTER, i, ROSTER_NAME + i, 0, 0);
    // A free wounded entry needs -1, unlike a free dead one: state 0 here would be a pilot whose
    // days have run out and who is due to return.
    for (int i = 0; i < WOUNDEDLIST_PILOTS; ++i) SetPilot(r, MR_WOUNDED, i, 0, 0, -1);
    // The pools hold names, but their counts are still 0 and the count decides how many are
    // available. A test that wants replacements or reserves sets the count itself, and the top is
    // then entry count - 1.
    for (int i = 0; i < REPLACEMENTPOOL_PILOTS; ++i) SetPilot(r, MR_REPLACEMENTPOOL, i, POOL_NAME + i, 0, 0);
    for (int i = 0; i < RESERVEPOOL_PILOTS; ++i) SetPilot(r, MR_RESERVEPOOL, i, RESERVE_NAME + i, 0, 0);
  }
  void TearDown() override {
    GameMode = savedMode;
    Settings.optionFlags = savedOptions;
  }

  MissionRecord& R() { return *rec; }
  std::int16_t Own() { return R().I16(MR_OWNSLOT); }
  std::int16_t Pool() { return R().I16(MR_REPLACEMENTCOUNT); }

  std::unique_ptr<MissionRecord> rec;
  std::uint8_t savedMode = 0;
  std::uint32_t savedOptions = 0;
};

// ---------------------------------------------------------------------------
// Promotion into a vacancy.

struct PromotionCase {
  // One vacancy and its outcome. The casualty is the slot that fell vacant, and status tells how:
  // -1 killed, positive wounded. slotBack is what the slot argument holds after the call, which is
  // the player's former slot if he moved up and the casualty's own slot if not.
  const char* what;
  int flightSize, own, rank, casualty;
  std::int16_t status;
  int ownAfter, slotBack, rankAfter;
};

// The posts follow from the flight size. With six, a player in slot 11 has his leader at 6 and the
// deputy at 9; with four, a player in slot 5 has them at 4 and 6; slot 0 is the commander's in
// either case. The cases sit on both sides of each rank limit: the deputy's post asks for rank 0,
// the leader's for less than 2, the commander's for less than 3. A promotion raises the rank by
// one, whichever post it is.
TEST_F(RosterOpsTest, PromotionTakesTheCommandersAndTheOwnFlightsPosts) {
  const PromotionCase cases[] = {
      {"own flight's leader at rank 0", 6, 9, 0, 6, -1, 6, 9, 1},
      {"own flight's deputy at rank 0", 6, 11, 0, 9, 2, 9, 11, 1},
      {"deputy needs rank 0", 6, 11, 1, 9, -1, 11, 9, 1},
      {"leader at rank 1", 6, 11, 1, 6, 3, 6, 11, 2},
      {"leader needs rank below 2", 6, 9, 2, 6, -1, 9, 6, 2},
      {"another flight's leader", 6, 9, 0, 12, -1, 9, 12, 0},
      {"commander at rank 2", 6, 9, 2, 0, -1, 0, 9, 3},
      {"commander needs rank below 3", 6, 9, 3, 0, -1, 9, 0, 3},
      {"commander from his own flight at rank 0", 6, 3, 0, 0, 4, 0, 3, 1},
      {"the player's own slot is no vacancy", 6, 0, 0, 0, -1, 0, 0, 0},
      {"flight size 4: slot 6 is the deputy", 4, 5, 0, 6, -1, 6, 5, 1},
      {"rank beyond 4 promotes nobody", 6, 9, 200, 6, -1, 9, 6, 200},
  };
  for (const PromotionCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MissionRecord& r = R();
    r.Set16(MR_FLIGHTSTRIDE, c.flightSize);
    r.Set16(MR_OWNSLOT, c.own);
    r.Set8(MR_RANK, c.rank);
    SetPilot(r, MR_ROSTER, c.casualty, ROSTER_NAME + c.casualty, 3, c.status);
    // A variable of its own, because PromoteIntoVacancy takes the slot by reference and hands back
    // the one that still needs a replacement.
    int slot = c.casualty;
    PromoteIntoVacancy(slot, r);
    EXPECT_EQ(Own(), c.ownAfter);
    EXPECT_EQ(slot, c.slotBack);
    EXPECT_EQ(r.U8(MR_RANK), c.rankAfter);
    // The table has no column for promotion: the player was promoted exactly when his slot
    // changed. The case where the vacancy is his own slot therefore counts as none.
    const bool promoted = c.ownAfter != c.own;
    // Bit 7 tells of the promotion itself, and exactly one of bits 6 and 8 goes with it: 6 when
    // the superior was killed, 8 when he was wounded. Without a promotion all three stay clear.
    EXPECT_EQ(Career(r, 7), promoted);
    EXPECT_EQ(Career(r, 6), promoted && c.status == -1);
    EXPECT_EQ(Career(r, 8), promoted && c.status != -1);
    if (promoted) {
      EXPECT_EQ(r.I16(MR_CHOSENSLOT), c.ownAfter);
      EXPECT_EQ(r.U16(MR_SUPERIORNAME), ROSTER_NAME + c.casualty);
      EXPECT_EQ(NameOf(r, MR_ROSTER, c.ownAfter), ROSTER_NAME + c.own);  // the player is in the post
    } else {
      EXPECT_EQ(NameOf(r, MR_ROSTER, c.casualty), ROSTER_NAME + c.casualty);
    }
  }
}

// ---------------------------------------------------------------------------
// The casualty scan.

TEST_F(RosterOpsTest, ScanAfterAPromotionStillReplacesCasualtiesBeforeTheFormerSlot) {
  // The promotion moves the player from slot 9 to 6 in the middle of the scan, and the vacancy
  // moves to 9. The scan must still go on with slot 7; going on from 9 would leave the casualties
  // in 7 and 8 unreplaced.
  MissionRecord& r = R();
  r.Set16(MR_REPLACEMENTCOUNT, 3);
  SetPilot(r, MR_ROSTER, 6, ROSTER_NAME + 6, 2, -1);  // the leader of the player's flight killed
  SetPilot(r, MR_ROSTER, 7, ROSTER_NAME + 7, 0, 4);   // a wounded pilot between him and the player
  SetPilot(r, MR_ROSTER, 8, ROSTER_NAME + 8, 0, -1);  // and a dead one
  ReplaceCasualties(r);

  EXPECT_EQ(Own(), 6);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 6), ROSTER_NAME + 9);
  // The pool's top (2002) went to the player's former slot, then 2001 and 2000.
  EXPECT_EQ(NameOf(r, MR_ROSTER, 9), POOL_NAME + 2);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 7), POOL_NAME + 1);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 8), POOL_NAME + 0);
  for (int i = 0; i < ROSTER_PILOTS; ++i) EXPECT_EQ(StatusOf(r, MR_ROSTER, i), 0) << "slot " << i;
  // The dead are listed in the order of the scan, the leader first, although he had been moved out
  // of slot 6 by the promotion. With two entries the index of the last dead pilot is 1.
  EXPECT_EQ(Names(r, MR_DEAD, 2), (std::vector<std::uint16_t>{ROSTER_NAME + 6, ROSTER_NAME + 8}));
  EXPECT_EQ(NameOf(r, MR_WOUNDED, 0), ROSTER_NAME + 7);
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 0), 4);
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 1), -1);
  EXPECT_EQ(r.I16(MR_LASTDEADPILOT), 1);
  // Bit 8 stands for deaths and bit 9 for wounds. Both happened here, while the next test has
  // deaths alone and expects 9 to stay clear.
  EXPECT_TRUE(Outcome(r, 8));
  EXPECT_TRUE(Outcome(r, 9));
  EXPECT_FALSE(Outcome(r, 6));
  EXPECT_EQ(Pool(), 0);
}

TEST_F(RosterOpsTest, ScanAtRankThreeSortsTheDeadByKillsAndPassesOverThePlayer) {
  MissionRecord& r = R();
  // At rank 3 no post is open to the player, so each casualty is replaced in his own slot.
  r.Set8(MR_RANK, 3);
  r.Set16(MR_REPLACEMENTCOUNT, 8);
  SetPilot(r, MR_ROSTER, 2, ROSTER_NAME + 2, 2, -1);
  SetPilot(r, MR_ROSTER, 15, ROSTER_NAME + 15, 9, -1);
  SetPilot(r, MR_ROSTER, 9, ROSTER_NAME + 9, 0, -1);  // the player's own death is not the roster's
  ReplaceCasualties(r);
  EXPECT_TRUE(Outcome(r, 8));
  EXPECT_TRUE(Outcome(r, 6));
  EXPECT_FALSE(Outcome(r, 9));
  EXPECT_EQ(Pool(), 6);
  // Slots are served in rising order, each from the top of the pool: slot 2 gets entry 7, slot 15
  // gets entry 6, and the count goes from 8 to 6.
  EXPECT_EQ(NameOf(r, MR_ROSTER, 2), POOL_NAME + 7);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 15), POOL_NAME + 6);
  EXPECT_EQ(StatusOf(r, MR_REPLACEMENTPOOL, 7), -1);
  EXPECT_EQ(StatusOf(r, MR_REPLACEMENTPOOL, 6), -1);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 9), ROSTER_NAME + 9);
  // The player's entry keeps its state of -1: the scan neither replaces him nor adds him to the
  // dead list.
  EXPECT_EQ(StatusOf(r, MR_ROSTER, 9), -1);
  EXPECT_EQ(Own(), 9);
  EXPECT_EQ(StatusOf(r, MR_DEAD, 2), 0);  // two entries only
}

// ---------------------------------------------------------------------------
// Replacements.

TEST_F(RosterOpsTest, AnEmptyPoolSendsANewPilotAndTouchesNothingElse) {
  MissionRecord& r = R();
  // The bytes just below the pool (the pictures' file numbers) must stay.
  for (int at = MR_REPLACEMENTPOOL - PILOTRECORD_SIZE; at < MR_REPLACEMENTPOOL; ++at) r.bytes[at] = 0x5A;
  // Seven kills, so that the 0 expected below shows the newcomer's score was cleared and not
  // inherited from the man he replaces.
  SetPilot(r, MR_ROSTER, 4, ROSTER_NAME + 4, 7, -1);
  const MissionRecord before = r;
  TakeReplacementPilot(4, r);

  // A newcomer's experience and rating come from the pilot in slot 23 of the career's template,
  // not from the record being played.
  const std::uint8_t* newest = ModeTemplateTable[GM_CAREER0]->bytes + MR_ROSTER + PILOTRECORD_SIZE * 23;
  const std::uint8_t* pilot = r.Pilot(MR_ROSTER, 4);
  EXPECT_EQ(ALLIED.count(Get16At(pilot, PR_NAME)), 1u);
  EXPECT_EQ(pilot[PR_EXPERIENCE], newest[PR_EXPERIENCE]);
  EXPECT_EQ(pilot[PR_RATING], newest[PR_RATING]);
  EXPECT_EQ(Get16At(pilot, PR_KILLS), 0);
  EXPECT_EQ(StatusOf(r, MR_ROSTER, 4), 0);
  EXPECT_EQ(Pool(), 0);
  // Compares the whole record byte by byte except the entry of slot 4, so a stray write to any
  // other field fails here, with its offset in the message.
  for (int at = 0; at < MISSIONRECORD_SIZE; ++at) {
    if (at >= MR_ROSTER + 4 * PILOTRECORD_SIZE && at < MR_ROSTER + 5 * PILOTRECORD_SIZE) continue;
    ASSERT_EQ(r.bytes[at], before.bytes[at]) << "byte " << at;
  }
}

TEST_F(RosterOpsTest, NewPilotsTakeTheNamesInTurnAndTheirSidesNames) {
  MissionRecord& r = R();
  std::vector<std::uint16_t> given;
  // Each newcomer stays in the roster while the next is named, so a name already serving has to be
  // passed over for the following one.
  for (int i = 0; i < 12; ++i) {
    TakeReplacementPilot(i, r);
    given.push_back(NameOf(r, MR_ROSTER, i));
  }
  EXPECT_EQ(std::set<std::uint16_t>(given.begin(), given.end()), ALLIED);
  TakeReplacementPilot(12, r);  // all twelve serve: the names start again
  EXPECT_EQ(NameOf(r, MR_ROSTER, 12), given[0]);
  // A name no longer in the roster comes round before those that are.
  SetPilot(r, MR_ROSTER, 5, ROSTER_NAME + 5, 0, 0);
  // Slot 5 was the only one to hold given[5], so that name is free again. It must come ahead of
  // given[1], which would be next by plain turn but still serves in slot 1.
  TakeReplacementPilot(13, r);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 13), given[5]);

  // The side is taken from GameMode at the time of the call, so the same record now yields a name
  // of the other set.
  GameMode = GM_CAREER1;
  r.Set16(MR_REPLACEMENTCOUNT, static_cast<std::uint16_t>(-3));  // a damaged count reads as empty
  TakeReplacementPilot(20, r);
  EXPECT_EQ(CENTRAL.count(NameOf(r, MR_ROSTER, 20)), 1u);
  EXPECT_EQ(Pool(), 0);
}

TEST_F(RosterOpsTest, TheTopOfThePoolReplacesAndIsMarkedTaken) {
  MissionRecord& r = R();
  r.Set16(MR_REPLACEMENTCOUNT, 5);
  TakeReplacementPilot(30, r);  // a slot beyond the roster takes the last
  EXPECT_EQ(NameOf(r, MR_ROSTER, 23), POOL_NAME + 4);
  EXPECT_EQ(StatusOf(r, MR_REPLACEMENTPOOL, 4), -1);
  EXPECT_EQ(Pool(), 4);
  r.Set16(MR_REPLACEMENTCOUNT, 40);  // more than the pool holds: its top
  TakeReplacementPilot(0, r);
  // The count is brought down to the pool's 12 before the top is taken: 40 becomes 12, entry 11
  // goes to the roster and 11 remain.
  EXPECT_EQ(NameOf(r, MR_ROSTER, 0), POOL_NAME + 11);
  EXPECT_EQ(Pool(), 11);
}

// ---------------------------------------------------------------------------
// The dead and wounded lists.

TEST_F(RosterOpsTest, ListsFillTheFirstFreeEntryAndAFullListDropsItsOldest) {
  MissionRecord& r = R();
  SetPilot(r, MR_DEAD, 0, 500, 0, -1);
  SetPilot(r, MR_DEAD, 1, 501, 0, -1);
  // The pilot is fit in the roster, yet his entry in the dead list must read -1: AddToDeadList
  // writes the state itself, and without it the entry would still count as free.
  SetPilot(r, MR_ROSTER, 3, ROSTER_NAME + 3, 1, 0);
  AddToDeadList(3, r);
  EXPECT_EQ(NameOf(r, MR_DEAD, 2), ROSTER_NAME + 3);
  EXPECT_EQ(StatusOf(r, MR_DEAD, 2), -1);
  EXPECT_EQ(r.I16(MR_LASTDEADPILOT), 2);

  for (int i = 0; i < DEADLIST_PILOTS; ++i) SetPilot(r, MR_DEAD, i, 500 + i, 0, -1);
  for (int i = 0; i < WOUNDEDLIST_PILOTS; ++i) SetPilot(r, MR_WOUNDED, i, WOUNDED_NAME + i, 0, 1 + i);
  SetPilot(r, MR_ROSTER, 5, ROSTER_NAME + 5, 0, 6);
  AddToDeadList(3, r);
  AddToWoundedList(5, r);
  std::vector<std::uint16_t> dead, wounded;
  // The expected order after the oldest is dropped: entries 1 to 19 move up by one and the
  // newcomer takes entry 19.
  for (int i = 1; i < 20; ++i) dead.push_back(500 + i), wounded.push_back(WOUNDED_NAME + i);
  dead.push_back(ROSTER_NAME + 3);
  wounded.push_back(ROSTER_NAME + 5);
  EXPECT_EQ(Names(r, MR_DEAD, 20), dead);
  EXPECT_EQ(Names(r, MR_WOUNDED, 20), wounded);
  // The states move together with the names: the first entry now holds the 2 days that belonged to
  // entry 1, and the last the 6 of the pilot just added.
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 0), 2);
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 19), 6);
  EXPECT_EQ(r.I16(MR_LASTDEADPILOT), 19);
}

// ---------------------------------------------------------------------------
// Transfers.

struct TransferCase {
  // The call counts the mission before it decides, so counterBefore is one less than the number
  // compared.
  int average, counterBefore;
  char expect;  // 'i' in, 'o' out, '-' none
};

// The pairs lie close around the limits. At average 200 a counter of 3 brings a pilot in and 2
// does not; at 180 it takes 6, at 240 none. Downwards, 60 needs a counter of 3, and 39 sends a
// pilot out at once while 40 does not. At 120 nothing happens even after nine missions.
TEST_F(RosterOpsTest, TransfersFollowTheAverageAndTheMissionsCounter) {
  const TransferCase cases[] = {{200, 3, 'i'}, {200, 2, '-'}, {240, 0, 'i'}, {180, 6, 'i'}, {180, 5, '-'},
                                {60, 2, '-'},  {60, 3, 'o'},  {39, 0, 'o'},  {40, 0, '-'},  {120, 9, '-'}};
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "average " << c.average << ", counter " << c.counterBefore);
    SetUp();
    MissionRecord& r = R();
    r.Set8(MR_SQUADRONAVERAGE, c.average);
    r.Set16(MR_MISSIONSSINCECHANGE, c.counterBefore);
    r.Set16(MR_RESERVECOUNT, 2);
    r.Set16(MR_REPLACEMENTCOUNT, 4);
    SetPilot(r, MR_ROSTER, 20, ROSTER_NAME + 20, 8, 0);  // the last ace
    TransferBySquadronAverage(r);
    // A transfer starts the count again at 0; without one it goes up by one.
    EXPECT_EQ(r.I16(MR_MISSIONSSINCECHANGE), c.expect == '-' ? c.counterBefore + 1 : 0);
    EXPECT_EQ(Career(r, 2), c.expect == 'i');
    EXPECT_EQ(Career(r, 3), c.expect == 'o');
    if (c.expect == 'i') {
      // The top of the reserve takes slot 23, and the pilot who held it moves to the first free
      // pool entry, index 4, instead of leaving.
      EXPECT_EQ(NameOf(r, MR_ROSTER, 23), RESERVE_NAME + 1);
      EXPECT_EQ(NameOf(r, MR_REPLACEMENTPOOL, 4), ROSTER_NAME + 23);
      EXPECT_EQ(Pool(), 5);
      EXPECT_EQ(r.I16(MR_RESERVECOUNT), 1);
      EXPECT_EQ(StatusOf(r, MR_RESERVEPOOL, 1), -1);
      EXPECT_EQ(r.U16(MR_TRANSFERREDNAME), RESERVE_NAME + 1);
    } else if (c.expect == 'o') {
      EXPECT_EQ(NameOf(r, MR_ROSTER, 20), POOL_NAME + 3);
      EXPECT_EQ(Pool(), 3);
      EXPECT_EQ(StatusOf(r, MR_REPLACEMENTPOOL, 3), -1);
      // In both directions the name kept is that of the pilot who takes the slot: the reserve
      // coming in, or here the replacement and not the ace who leaves.
      EXPECT_EQ(r.U16(MR_TRANSFERREDNAME), POOL_NAME + 3);
    } else {
      EXPECT_EQ(NameOf(r, MR_ROSTER, 23), ROSTER_NAME + 23);
      EXPECT_EQ(NameOf(r, MR_ROSTER, 20), ROSTER_NAME + 20);
    }
  }
}

TEST_F(RosterOpsTest, TransferInScansTheFlightsFromTheEndAndNeedsAReserve) {
  MissionRecord& r = R();
  // Nothing in reserve: nothing happens.
  MissionRecord before = r;
  TransferPilotIn(r);
  EXPECT_EQ(std::memcmp(r.bytes, before.bytes, sizeof r.bytes), 0);

  // Flight size 8 would scan from slot 31: it starts at the roster's last.
  r.Set16(MR_FLIGHTSTRIDE, 8);
  r.Set16(MR_RESERVECOUNT, 1);
  // The player in 23 and a pilot with 5 kills in 22 are both passed over, so the search from the
  // end settles on slot 21.
  r.Set16(MR_OWNSLOT, 23);
  SetPilot(r, MR_ROSTER, 22, ROSTER_NAME + 22, 5, 0);
  r.Set16(MR_REPLACEMENTCOUNT, 12);  // a full pool: the pilot leaves
  TransferPilotIn(r);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 21), RESERVE_NAME + 0);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 23), ROSTER_NAME + 23);
  EXPECT_EQ(Pool(), 12);
  EXPECT_EQ(Names(r, MR_REPLACEMENTPOOL, 12), Names(before, MR_REPLACEMENTPOOL, 12));
  EXPECT_EQ(r.I16(MR_RESERVECOUNT), 0);

  // Flight size 4: the squadron is slots 0 to 15.
  SetUp();
  r.Set16(MR_FLIGHTSTRIDE, 4);
  r.Set16(MR_RESERVECOUNT, 3);
  TransferPilotIn(r);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 15), RESERVE_NAME + 2);
}

TEST_F(RosterOpsTest, TransferOutNeedsAnAceAndAReplacement) {
  MissionRecord& r = R();
  r.Set16(MR_REPLACEMENTCOUNT, 2);
  // Thirty kills would make the player the first choice if he were not excluded, so an unchanged
  // record proves that he is.
  SetPilot(r, MR_ROSTER, 9, ROSTER_NAME + 9, 30, 0);  // only the player is an ace
  MissionRecord before = r;
  TransferPilotOut(r);
  EXPECT_EQ(std::memcmp(r.bytes, before.bytes, sizeof r.bytes), 0);

  // Now there is an ace to send, and 5 kills are enough, but with nobody in the pool to fill his
  // slot the record must again stay as it was.
  SetPilot(r, MR_ROSTER, 4, ROSTER_NAME + 4, 5, 0);
  r.Set16(MR_REPLACEMENTCOUNT, 0);
  before = r;
  TransferPilotOut(r);
  EXPECT_EQ(std::memcmp(r.bytes, before.bytes, sizeof r.bytes), 0);

  r.Set16(MR_REPLACEMENTCOUNT, 2);
  TransferPilotOut(r);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 4), POOL_NAME + 1);
  EXPECT_TRUE(Career(r, 3));
  EXPECT_EQ(Pool(), 1);
}

// ---------------------------------------------------------------------------
// Healing.

TEST_F(RosterOpsTest, HealedPilotsComeBackIntoTheLastSlotsFitWithTheOptionOn) {
  MissionRecord& r = R();
  Settings.optionFlags = OPTION_HEALEDTOROSTER;
  r.Set16(MR_OWNSLOT, 22);
  r.Set16(MR_REPLACEMENTCOUNT, 2);
  SetPilot(r, MR_WOUNDED, 0, WOUNDED_NAME + 0, 0, 1);  // runs past 0 to -1
  SetPilot(r, MR_WOUNDED, 1, WOUNDED_NAME + 1, 0, 5);
  SetPilot(r, MR_WOUNDED, 2, WOUNDED_NAME + 2, 0, 2);  // exactly 0
  // The starting value does not matter to HealWoundedPilots, which begins at the last slot by
  // itself; afterwards it holds the next slot to try.
  std::int16_t returnSlot = 0;
  // Two days pass: 1 becomes -1, 5 becomes 3 and 2 becomes 0, so the first and third pilots
  // return. The result is false because one is still wounded; it is true once the list is empty.
  EXPECT_FALSE(HealWoundedPilots(2, returnSlot, r));

  EXPECT_EQ(NameOf(r, MR_ROSTER, 23), WOUNDED_NAME + 0);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 22), ROSTER_NAME + 22);  // the player's slot is passed over
  EXPECT_EQ(NameOf(r, MR_ROSTER, 21), WOUNDED_NAME + 2);
  EXPECT_EQ(StatusOf(r, MR_ROSTER, 23), 0);
  EXPECT_EQ(StatusOf(r, MR_ROSTER, 21), 0);
  EXPECT_EQ(returnSlot, 20);
  EXPECT_EQ(Names(r, MR_REPLACEMENTPOOL, 4),
            (std::vector<std::uint16_t>{POOL_NAME, POOL_NAME + 1, ROSTER_NAME + 23, ROSTER_NAME + 21}));
  EXPECT_EQ(Pool(), 4);
  // The pilot left behind has moved up into entry 0. As entries shift during the pass, the scan
  // has to look at the same index again after a return, or it would step over a pilot.
  EXPECT_EQ(NameOf(r, MR_WOUNDED, 0), WOUNDED_NAME + 1);
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 0), 3);
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 1), -1);
  EXPECT_EQ(r.U16(MR_HEALEDNAME), WOUNDED_NAME + 2);
  EXPECT_TRUE(Career(r, 1));

  // A full pool: the pilot he replaces leaves the squadron.
  r.Set16(MR_REPLACEMENTCOUNT, 12);
  SetPilot(r, MR_WOUNDED, 0, WOUNDED_NAME + 1, 0, 1);
  const auto pool = Names(r, MR_REPLACEMENTPOOL, 12);
  EXPECT_TRUE(HealWoundedPilots(0, returnSlot, r));  // 0 days count as one
  // The second call starts from slot 23 again, although the first one had left returnSlot at 20.
  EXPECT_EQ(NameOf(r, MR_ROSTER, 23), WOUNDED_NAME + 1);
  EXPECT_EQ(Names(r, MR_REPLACEMENTPOOL, 12), pool);
}

TEST_F(RosterOpsTest, HealedPilotsJoinThePoolFitWithTheOptionOff) {
  MissionRecord& r = R();
  r.Set16(MR_REPLACEMENTCOUNT, 1);
  SetPilot(r, MR_WOUNDED, 0, WOUNDED_NAME + 0, 4, 1);
  std::int16_t returnSlot = 0;
  EXPECT_TRUE(HealWoundedPilots(3, returnSlot, r));
  EXPECT_EQ(Pool(), 2);
  EXPECT_EQ(NameOf(r, MR_REPLACEMENTPOOL, 1), WOUNDED_NAME + 0);
  // His days ran from 1 to -2, but he must be stored with 0: a state of -1 marks a pool entry as
  // taken, and any other leftover would follow him into the roster.
  EXPECT_EQ(StatusOf(r, MR_REPLACEMENTPOOL, 1), 0);
  EXPECT_EQ(Names(r, MR_ROSTER, 24)[23], ROSTER_NAME + 23);
  EXPECT_EQ(r.U16(MR_HEALEDNAME), WOUNDED_NAME + 0);
  EXPECT_TRUE(Career(r, 1));
  // Taken from the pool later, he flies fit.
  TakeReplacementPilot(5, r);
  EXPECT_EQ(NameOf(r, MR_ROSTER, 5), WOUNDED_NAME + 0);
  EXPECT_EQ(StatusOf(r, MR_ROSTER, 5), 0);
}

// With the option off and no room in the pool the healed pilot is dropped. MR_HEALEDNAME still
// takes the name at the pool's top, entry 11, and bit 1 is set only if that changes the name held
// before.
TEST_F(RosterOpsTest, AFullPoolLosesTheHealedPilotAndNamesItsTop) {
  for (const bool sameName : {false, true}) {
    SCOPED_TRACE(sameName ? "the top's name is the healed name" : "the top's name differs");
    SetUp();
    MissionRecord& r = R();
    r.Set16(MR_REPLACEMENTCOUNT, 12);
    r.Set16(MR_HEALEDNAME, sameName ? POOL_NAME + 11 : 77);
    SetPilot(r, MR_WOUNDED, 0, WOUNDED_NAME + 0, 0, 0);
    std::int16_t returnSlot = LAST_RETURN_SLOT;
    ReturnHealedPilot(returnSlot, 0, r);
    EXPECT_EQ(Pool(), 12);
    EXPECT_EQ(StatusOf(r, MR_WOUNDED, 0), -1);
    EXPECT_EQ(r.U16(MR_HEALEDNAME), POOL_NAME + 11);
    EXPECT_EQ(Career(r, 1), !sameName);
    for (int i = 0; i < ROSTER_PILOTS; ++i) EXPECT_EQ(NameOf(r, MR_ROSTER, i), ROSTER_NAME + i);
  }
}

TEST_F(RosterOpsTest, AReturnedEntryLetsTheLaterOnesMoveUp) {
  MissionRecord& r = R();
  for (int i = 0; i < 5; ++i) SetPilot(r, MR_WOUNDED, i, WOUNDED_NAME + i, 0, 3 + i);
  std::int16_t returnSlot = LAST_RETURN_SLOT;
  // The entry still has 5 days to go and is returned all the same: ReturnHealedPilot does not look
  // at the days, so choosing who is due is up to its caller.
  ReturnHealedPilot(returnSlot, 2, r);
  EXPECT_EQ(Names(r, MR_WOUNDED, 4),
            (std::vector<std::uint16_t>{WOUNDED_NAME, WOUNDED_NAME + 1, WOUNDED_NAME + 3, WOUNDED_NAME + 4}));
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 2), 6);
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 3), 7);
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 4), -1);
}

TEST_F(RosterOpsTest, DamagedIndicesAndCountsTakeTheNearestValidValue) {
  MissionRecord& r = R();
  // Each value is pulled to the near end of its range: the slot to 23, the flight size to 1, the
  // reserve count to the 8 entries there are, and the replacement count to 0.
  r.Set16(MR_OWNSLOT, 300);  // reads as slot 23
  r.Set16(MR_FLIGHTSTRIDE, static_cast<std::uint16_t>(-2));
  r.Set16(MR_RESERVECOUNT, 999);
  r.Set16(MR_REPLACEMENTCOUNT, static_cast<std::uint16_t>(-999));
  r.Set8(MR_RANK, 0);
  SetPilot(r, MR_ROSTER, 22, ROSTER_NAME + 22, 0, -1);
  SetPilot(r, MR_ROSTER, 23, ROSTER_NAME + 23, 0, -1);  // the player's
  ReplaceCasualties(r);
  // Flight size 1: every slot leads its own flight, so no post above the player.
  EXPECT_EQ(NameOf(r, MR_ROSTER, 23), ROSTER_NAME + 23);
  EXPECT_EQ(ALLIED.count(NameOf(r, MR_ROSTER, 22)), 1u);
  EXPECT_EQ(Pool(), 0);

  TransferPilotIn(r);  // four flights of one are slots 0 to 3; the reserve's top is its entry 7
  EXPECT_EQ(NameOf(r, MR_ROSTER, 3), RESERVE_NAME + 7);
  EXPECT_EQ(NameOf(r, MR_REPLACEMENTPOOL, 0), ROSTER_NAME + 3);
  EXPECT_EQ(r.I16(MR_RESERVECOUNT), 7);

  SetPilot(r, MR_WOUNDED, 0, WOUNDED_NAME, 0, 0);
  Settings.optionFlags = OPTION_HEALEDTOROSTER;
  std::int16_t returnSlot = 99;
  ReturnHealedPilot(returnSlot, 0, r);
  // The slot 99 is read as 23, which is the player's, so the pilot lands in 22 and 21 is the next
  // to try.
  EXPECT_EQ(NameOf(r, MR_ROSTER, 22), WOUNDED_NAME);  // 23 is the player's
  EXPECT_EQ(returnSlot, 21);
  EXPECT_EQ(StatusOf(r, MR_WOUNDED, 0), -1);
}

// ---------------------------------------------------------------------------
// The standing and the next mission's date.

TEST_F(RosterOpsTest, StandingTakesTheFirstGradeBitWithinZeroAndThreeThousand) {
  struct Case {
    std::uint16_t points;
    std::vector<int> bits;
    std::uint16_t after;
  };
  // Where two grade bits are set only one counts, and the record does not keep the order in which
  // they were set, so the choice rests on the scan in AdjustStanding. The limits apply only along
  // with a grade: 5000 points stay 5000 without one and drop to 3000 with bit 20. Bits 3 and 43
  // lie outside the grades and change nothing.
  const Case cases[] = {
      {2900, {23}, 3000},     {200, {26}, 0},   {1000, {19, 29}, 700}, {1000, {25, 26}, 0},   {1000, {22}, 1500},
      {1000, {28, 23}, 3000}, {5000, {}, 5000}, {5000, {20}, 3000},    {1000, {3, 43}, 1000}, {0, {27}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "points " << c.points << ", first bit " << (c.bits.empty() ? -1 : c.bits[0]));
    SetUp();
    R().Set16(MR_RANKPOINTS, c.points);
    for (int b : c.bits) SetOutcomeBit(R(), b);
    AdjustStanding(R());
    EXPECT_EQ(R().U16(MR_RANKPOINTS), c.after);
  }
}

TEST_F(RosterOpsTest, NextMissionDateReadsTheFollowingEntry) {
  MissionRecord& r = R();
  r.Set32(MR_DATE, 12345);
  r.Set16(MR_CAREERPOSITION, 4);
  r.Set16(MR_VARIANT, 2);
  // Position 4 leads to row 5, and the variant picks the entry within it. GM_CAREER1 ignores the
  // variant and reads entry 0, and a variant of 9 is cut to 2.
  EXPECT_EQ(NextMissionDate(r, GM_CAREER0), static_cast<std::int32_t>(MissionEntryFor(GM_CAREER0, 5, 2)->date));
  EXPECT_EQ(NextMissionDate(r, GM_CAREER1), static_cast<std::int32_t>(MissionEntryFor(GM_CAREER1, 5, 0)->date));
  r.Set16(MR_VARIANT, 9);
  EXPECT_EQ(NextMissionDate(r, GM_CAREER0), static_cast<std::int32_t>(MissionEntryFor(GM_CAREER0, 5, 2)->date));
  r.Set16(MR_CAREERPOSITION, 20);  // the last row has no row after it
  r.Set16(MR_VARIANT, 0);
  EXPECT_EQ(NextMissionDate(r, GM_CAREER0), static_cast<std::int32_t>(MissionEntryFor(GM_CAREER0, 20, 0)->date));
  r.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(-7));
  // One is added before the position is limited: -7 gives -6 and then row 0, where limiting first
  // would have given row 1.
  EXPECT_EQ(NextMissionDate(r, GM_CAREER1), static_cast<std::int32_t>(MissionEntryFor(GM_CAREER1, 0, 0)->date));
  // Modes other than the two careers have no following entry to read, and the record's own date
  // comes back.
  EXPECT_EQ(NextMissionDate(r, GM_QUICKFLIGHT), 12345);
  EXPECT_EQ(NextMissionDate(r, GM_CAMPAIGN8), 12345);
}

// The new pilots' names are texts of the data set.
class RosterOpsDataTest : public UIDataTest {
 protected:
  // A failed ASSERT inside OpenData only leaves OpenData; the wrapper makes SetUp fail as well, so
  // the test body does not run without its texts.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenData("rosterops", 0)); }
  void TearDown() override { CloseData(); }
};

TEST_F(RosterOpsDataTest, NewPilotsNamesReadAsNames) {
  for (const std::set<std::uint16_t>* names : {&ALLIED, &CENTRAL})
    for (std::uint16_t name : *names) {
      const std::string text = TextNow(name);
      // rfind with position 0 can match only at the very start, which makes it a test for the
      // prefix. Either rank is accepted for either side.
      EXPECT_TRUE(text.rfind("2/Lt. ", 0) == 0 || text.rfind("Ltn. ", 0) == 0) << name << ": " << text;
    }
}

}  // namespace
