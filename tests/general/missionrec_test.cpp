// The mission record: templates, set-up from an entry, the mission tables and
// the text equates that read the record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "general/gamestatefixture.h"
#include "general/maths.h"

namespace {

// The result is in seconds, at midnight starting the given day. Testing for division by 4 with
// 1900 excepted is right through 2099, and 2000 is correctly a leap year.
constexpr std::uint32_t Day(int y, int m, int d) {
  // Days since 1 January 1900 by the civil calendar (1900 no leap year).
  int days = 0;
  for (int yy = 1900; yy < y; ++yy) days += (yy % 4 == 0 && yy != 1900) ? 366 : 365;
  constexpr int months[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int mm = 1; mm < m; ++mm) days += months[mm - 1] + (mm == 2 && y % 4 == 0 && y != 1900);
  return static_cast<std::uint32_t>(days + d - 1) * 86400u;
}
// Day 5843 and day 6209 times 86400. Checking at compile time ties the helper to known year starts
// before the tests below rely on it.
static_assert(Day(1916, 1, 1) == 504835200);
static_assert(Day(1917, 1, 1) == 536457600);

// A baseline entry that each test copies and alters. The empty braces zero the remaining fields,
// which matters for the overrides: SetupMission takes an override of 0 to mean that the record
// keeps its own value.
MissionEntry Entry() {
  MissionEntry e{};
  e.movie = MOVIE_NONE;
  e.date = Day(1916, 7, 1);
  e.timeOfDay = 30000;
  e.battlefield = 0x7A05;
  e.aircraft = 7;
  e.flightSize = 4;
  e.windHeading = 0x8000;
  return e;
}

}  // namespace

using MissionRecordTest = GameStateTest;

TEST_F(MissionRecordTest, TemplatesStartRecordsWithTheirLengthsAndPilots) {
  struct Case {
    int mode;
    std::uint32_t length;
    int roster, reserves;  // first name texts; 0: no reserves
  };
  const Case cases[] = {{0, 1092, 758, 782}, {8, 1092, 758, 782}, {1, 1092, 802, 826}, {2, 1092, 890, 914},
                        {9, 1092, 890, 914}, {3, 1116, 846, 870}, {4, 692, 758, 0},    {7, 692, 758, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const MissionTemplate& t = *ModeTemplateTable[c.mode];
    EXPECT_EQ(t.Length(), c.length);
    // Filling with 0xAA makes any byte that the set-up fails to write show up in the zero check
    // below.
    std::memset(MissionRec.bytes, 0xAA, sizeof MissionRec.bytes);
    // InitMissionRecord gives back the text this reference names, so it must not be left holding
    // the fill pattern.
    MissionRec.Set16(MR_PLAYERNAMEREF, 0);
    InitMissionRecord(MissionRec, t);
    // The record takes its full length of 2695, whatever the length of the template.
    EXPECT_EQ(MissionRec.U32(MR_LENGTH), 2695u);
    EXPECT_EQ(MissionRec.U16(MR_ROSTER), c.roster);
    // Name texts run consecutively: 24 pilots from 758 to 781, and the 20 reserves from 782. The
    // 692-byte templates carry no reserves, so those places must read 0.
    EXPECT_EQ(MissionRec.U16(MR_ROSTER + 23 * PILOTRECORD_SIZE), c.roster + 23);
    EXPECT_EQ(MissionRec.U16(MR_RESERVES), c.reserves);
    EXPECT_EQ(MissionRec.U16(MR_RESERVES + 19 * PILOTRECORD_SIZE), c.reserves ? c.reserves + 19 : 0);
    // Nobody starts in a paint scheme: a pilot flies his type's own colours
    // until the markings screen gives him one.
    for (int pilot = 0; pilot < 24; ++pilot) {
      const std::uint8_t* p = MissionRec.Pilot(MR_ROSTER, pilot) + PR_PAINT;
      EXPECT_EQ(std::vector<int>(p, p + 6), std::vector<int>(6, 0)) << "pilot " << pilot;
    }
    // Past the template: zero, but for the default positions.
    EXPECT_EQ(MissionRec.U32(MR_DEFAULTCOUNT), 6u);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_POSITION1)), 24560000);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_POSITION1 + 8)), 27680200);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_POSITION2)), 25167800);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_POSITION2 + 4)), 100000);
    for (int i = static_cast<int>(c.length); i < MISSIONRECORD_SIZE; ++i) {
      if ((i >= MR_DEFAULTCOUNT && i < MR_DEFAULTCOUNT + 4) || (i >= MR_POSITION1 && i < MR_POSITION1 + 12) ||
          (i >= MR_POSITION2 && i < MR_POSITION2 + 12))
        continue;
      ASSERT_EQ(MissionRec.bytes[i], 0) << "offset " << i;
    }
  }
  // The mode 3 template supplies a war time and eight war words. Setting up from mode 0 afterwards
  // must clear the war time again and not leave the earlier one behind.
  InitMissionRecord(MissionRec, *ModeTemplateTable[3]);
  EXPECT_EQ(MissionRec.U32(MR_WARTIME), 14400u);
  const int words[] = {400, 406, 402, 404, 399, 405, 401, 403};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(MissionRec.U16(MR_WARWORDS + 2 * i), words[i]);
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  EXPECT_EQ(MissionRec.U32(MR_WARTIME), 0u);
}

TEST_F(MissionRecordTest, PositionsAlreadySetAreKeptAndACopyIsExact) {
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  MissionRec.Set32(MR_POSITION1, 123);
  MissionRec.Set32(MR_DEFAULTCOUNT, 2);
  MissionRec.Set16(MR_COUNTERS, 77);
  MissionRecord copy;
  // The fill differs from the source, so a byte that the copy misses shows in the comparison.
  std::memset(copy.bytes, 0x55, sizeof copy.bytes);
  EXPECT_EQ(&CopyMissionRecord(copy, MissionRec), &copy);
  EXPECT_EQ(std::memcmp(copy.bytes, MissionRec.bytes, MISSIONRECORD_SIZE), 0);
  // Here the record's own bytes serve as the template. The default positions are filled in only
  // where none are set, so the count stays at 2; a fresh record would have 6.
  InitMissionRecord(copy, MissionRec.bytes);
  EXPECT_EQ(copy.U32(MR_DEFAULTCOUNT), 2u);  // marker 0 was set: nothing defaulted
}

TEST_F(MissionRecordTest, RepeatedCampaignStartsGiveTheNameTextBack) {
  const int before = PermStringsInUse();
  // Each start must free the name of the one before. If it did not, 80 names would spill past the
  // 51 that one page holds, instead of leaving a single string in use.
  for (int i = 0; i < 80; ++i) {  // a permanent page holds 51 strings
    InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
    MissionRec.Set16(MR_PLAYERNAMEREF,
                     AllocPermText(TEXTSYSTEM, TempString(TEXTSYSTEM, "Player"), TEXTSYSTEM.currentpermpage));
  }
  EXPECT_EQ(PermStringsInUse(), before + 1);
  // With no new name allocated, the set-up frees the last one and clears the reference.
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  EXPECT_EQ(PermStringsInUse(), before);
  EXPECT_EQ(MissionRec.U16(MR_PLAYERNAMEREF), 0);
  // The copy does not own the name: copying does not free it.
  MissionRec.Set16(MR_PLAYERNAMEREF,
                   AllocPermText(TEXTSYSTEM, TempString(TEXTSYSTEM, "P"), TEXTSYSTEM.currentpermpage));
  CopyMissionRecord(CommittedMissionRec, MissionRec);
  // The second copy lands on a record that already holds the same name reference. If copying freed
  // the target's old name, as InitMissionRecord does, the text would vanish while MissionRec still
  // refers to it.
  CopyMissionRecord(CommittedMissionRec, MissionRec);
  EXPECT_EQ(PermStringsInUse(), before + 1);
  EXPECT_EQ(TextOf(MissionRec.U16(MR_PLAYERNAMEREF)), "P");
}

// Here d is the number of seconds since the latest year start strictly before the date. 1 January
// 1916 is therefore counted from the start of 1915, a full 365 days or 31536000, and gets winter
// hours. 2 January is one day in, 86400, and falls into the next band. With no start before it, 1
// January 1913 gives false.
TEST_F(MissionRecordTest, DawnAndDuskFollowTheDayOfTheYear) {
  struct Case {
    std::uint32_t date;
    bool known;
    std::uint32_t dawn, dusk;
  } cases[] = {
      {Day(1916, 7, 1), true, 18000, 75600},                                           // d = 15724800
      {Day(1916, 11, 20), true, 28800, 61200}, {Day(1916, 1, 1), true, 28800, 61200},  // the end of 1915: d = 31536000
      {Day(1916, 1, 2), true, 21600, 72000},                                           // d = 86400
      {Day(1916, 3, 30), true, 21600, 72000},                                          // d = 7689600, up to 7776000
      {Day(1916, 4, 1), true, 18000, 72000},                                           // d = 7862400
      {Day(1917, 9, 15), true, 21600, 64800},                                          // d = 22032000
      {Day(1917, 10, 15), true, 25200, 64800},                                         // d = 24624000
      {Day(1913, 1, 1), false, 0, 0},                                                  // no year start before it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    std::uint32_t dawn = 0, dusk = 0;
    EXPECT_EQ(DawnAndDusk(c.date, dawn, dusk), c.known);
    EXPECT_EQ(dawn, c.dawn);
    EXPECT_EQ(dusk, c.dusk);
  }
}

TEST_F(MissionRecordTest, SetupSharesTheAircraftIntoFlights) {
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  // Aircraft are first cut to the squadron's maximum, then dealt into at most four flights of the
  // given size, the last taking the remainder. 7 with a maximum of 6 and flights of 4 gives 4 and
  // 2. 20 in flights of 4 fills only 16 places, yet the record still stores 20. A flight size of 0
  // gives no flights at all.
  struct Case {
    int aircraft, size, max;
    int flights[4];
  } cases[] = {
      {7, 4, 6, {4, 2, 0, 0}},  {7, 4, 12, {4, 3, 0, 0}}, {20, 4, 24, {4, 4, 4, 4}},
      {5, 2, 24, {2, 2, 1, 0}}, {3, 0, 24, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aircraft * 100 + c.size);
    MissionEntry e = Entry();
    e.aircraft = static_cast<std::uint16_t>(c.aircraft);
    e.flightSize = static_cast<std::uint16_t>(c.size);
    e.formation = -2;
    // The record is set up once before the loop, so each case has to put its own maximum in place.
    MissionRec.Set32(MR_SQUADRONMAX, static_cast<std::uint32_t>(c.max));
    SetupMission(MissionRec, e, GM_CAREER0);
    EXPECT_EQ(MissionRec.U32(MR_AIRCRAFT), static_cast<std::uint32_t>(std::min(c.aircraft, c.max)));
    for (int f = 0; f < 4; ++f) {
      EXPECT_EQ(MissionRec.I16(MR_FLIGHTSIZES + 2 * f), c.flights[f]);
      EXPECT_EQ(MissionRec.I16(MR_FLIGHTFORMATIONS + 2 * f), -2);  // sign-extended
    }
    EXPECT_EQ(MissionRec.I16(MR_FORMATION), -2);
  }
  // Game mode 3 from the third position keeps its flights.
  MissionRec.Set16(MR_FLIGHTSIZES, 2);
  // Positions count from 0, so 2 is the third. From there the entry's single aircraft is ignored;
  // at position 1 it is taken again.
  MissionRec.Set16(MR_CAREERPOSITION, 2);
  MissionEntry e = Entry();
  e.aircraft = 1;
  e.flightSize = 1;
  SetupMission(MissionRec, e, GM_CAREER3);
  EXPECT_EQ(MissionRec.I16(MR_FLIGHTSIZES), 2);
  EXPECT_EQ(MissionRec.U32(MR_AIRCRAFT), 3u);  // the last case's
  MissionRec.Set16(MR_CAREERPOSITION, 1);
  SetupMission(MissionRec, e, GM_CAREER3);
  EXPECT_EQ(MissionRec.I16(MR_FLIGHTSIZES), 1);
}

TEST_F(MissionRecordTest, SetupCopiesWindDateOverridesAndTheMissionFile) {
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  // Raised beforehand so that the later check proves SetupMission clears it.
  PageLeftFlag = 1;
  // Each field gets a different value, so a value written to the wrong field cannot pass
  // unnoticed.
  MissionRec.Set16(MR_OVERRIDE20, 11);
  MissionRec.Set16(MR_OVERRIDE123, 12);
  MissionRec.Set8(MR_OVERRIDE22, 13);
  MissionRec.Set16(MR_OVERRIDE16, 14);
  MissionRec.Set16(MR_OVERRIDE18, 15);
  MissionRec.Set8(MR_OVERRIDE157, 16);
  MissionEntry e = Entry();
  e.windSpeed = 1000;
  e.wind2 = 3;
  SetupMission(MissionRec, e, GM_CAREER0);
  // The wind vector points away from the heading. At 0x8000 the cosine is -1, yet z comes out as
  // +1000; at 0xC000, further down, the sine is -1 and x comes out as +1000.
  EXPECT_EQ(MissionRec.I16(MR_WINDX), 0);
  EXPECT_EQ(MissionRec.I16(MR_WINDZ), 1000);
  EXPECT_EQ(MissionRec.U16(MR_WIND2), 3);
  EXPECT_EQ(MissionRec.U32(MR_DATE), Day(1916, 7, 1));
  EXPECT_EQ(MissionRec.U32(MR_TIMEOFDAY), 30000u);
  EXPECT_EQ(MissionRec.U32(MR_DAWN), 18000u);
  EXPECT_EQ(MissionRec.U32(MR_DUSK), 75600u);
  EXPECT_EQ(MissionRec.U16(MR_MISSIONFILE), 0x7A05);
  EXPECT_EQ(PageLeftFlag, 0);
  // Overrides of 0 leave the record's values.
  EXPECT_EQ(MissionRec.U16(MR_OVERRIDE20), 11);
  EXPECT_EQ(MissionRec.U16(MR_OVERRIDE123), 12);
  EXPECT_EQ(MissionRec.U8(MR_OVERRIDE22), 13);
  EXPECT_EQ(MissionRec.U16(MR_OVERRIDE16), 14);
  EXPECT_EQ(MissionRec.U8(MR_OVERRIDE157), 16);

  e.override33 = 21;
  e.override40 = 22;
  e.override42 = 23;
  // This one field feeds two places in the record, MR_OVERRIDE16 and MR_OVERRIDE18, while the
  // others set one each.
  e.override36 = 24;
  e.value35 = 25;
  e.windSpeed = 1000;
  e.windHeading = 0xC000;  // a quarter turn on: the wind's x carries it all
  SetupMission(MissionRec, e, GM_CAREER0);
  EXPECT_EQ(MissionRec.U16(MR_OVERRIDE20), 21);
  EXPECT_EQ(MissionRec.U16(MR_OVERRIDE123), 22);
  EXPECT_EQ(MissionRec.U8(MR_OVERRIDE22), 23);
  EXPECT_EQ(MissionRec.U16(MR_OVERRIDE16), 24);
  EXPECT_EQ(MissionRec.U16(MR_OVERRIDE18), 24);
  EXPECT_EQ(MissionRec.U8(MR_OVERRIDE157), 25);
  EXPECT_EQ(MissionRec.I16(MR_WINDX), 1000);
  EXPECT_EQ(MissionRec.I16(MR_WINDZ), 0);
  EXPECT_EQ(MissionRec.U16(MR_WINDHEADING), 0xC000);
}

// The simplified fight grades the flight through the record: a step and the
// range / 256 for each computer pilot's range, signed and truncating toward
// zero; the next mission set up starts from nothing, and the figures lie
// where the saved game keeps them and the variant bytes before them do not.
TEST_F(MissionRecordTest, GradingFiguresAddUpInTheRecordAndStartAgainWithTheMission) {
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  // 80000 / 256 adds 312 and 255 adds 0. -511 takes off 1, where an arithmetic right shift would
  // take off 2. The largest range adds 8388607, so the sum is kept on a scale that does not
  // overflow here.
  struct Step {
    std::int32_t range;
    std::int32_t count, sum;  // after the step
  } steps[] = {{80000, 1, 312}, {255, 2, 312}, {-511, 3, 311}, {-256, 4, 310}, {0x7FFFFFFF, 5, 310 + 8388607}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.range);
    CountGradingRange(MissionRec, st.range);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_GRADECOUNT)), st.count);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_GRADESUM)), st.sum);
  }
  // These bounds pin the layout: the two four-byte figures must lie after the twelve variant bytes
  // and end no later than the career position.
  EXPECT_GE(MR_GRADECOUNT, MR_SAVEDFROM);
  EXPECT_GE(MR_GRADECOUNT, MR_SETUPVARIANT + 12);
  EXPECT_LE(MR_GRADESUM + 4, MR_CAREERPOSITION);
  SetupMission(MissionRec, Entry(), GM_CAREER0);
  EXPECT_EQ(MissionRec.U32(MR_GRADECOUNT), 0u);
  EXPECT_EQ(MissionRec.U32(MR_GRADESUM), 0u);
}

TEST_F(MissionRecordTest, ThePlayersPilotGoesToThePlaceOfTheRole) {
  // The place is an index into the roster of 24, not into the aircraft that fly: with 8 aircraft
  // in flights of 4, role 1 sits at place 9. A lone aircraft puts the player at place 0.
  struct Case {
    int role, aircraft, size;
    int place;
  } cases[] = {
      {0, 4, 4, 1}, {0, 6, 3, 7}, {0, 1, 1, 0}, {1, 8, 4, 9}, {1, 4, 4, 3},
      {1, 6, 3, 7}, {2, 6, 3, 6}, {2, 4, 4, 0}, {5, 6, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role * 1000 + c.aircraft * 10 + c.size);
    InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
    // Twelve is more than any case flies, so the maximum does not alter the aircraft counts.
    MissionRec.Set32(MR_SQUADRONMAX, 12);
    MissionRec.Set8(MR_ROLE, static_cast<std::uint32_t>(c.role));
    MissionRec.Set16(MR_PLAYERPILOT, 2);
    MissionRec.Set16(MR_PLAYERPILOTTO, 4);
    // The name reference identifies the player's pilot after the move. It is read before
    // SetupMission rearranges the roster and must then be found at the new place.
    const std::uint16_t player = MissionRec.U16(MR_ROSTER + 2 * PILOTRECORD_SIZE);
    MissionEntry e = Entry();
    e.aircraft = static_cast<std::uint16_t>(c.aircraft);
    e.flightSize = static_cast<std::uint16_t>(c.size);
    SetupMission(MissionRec, e, GM_CAREER0);
    EXPECT_EQ(MissionRec.I16(MR_PLAYERPILOT), c.place);
    EXPECT_EQ(MissionRec.U16(MR_ROSTER + c.place * PILOTRECORD_SIZE), player);
    // Every pilot is still on the roster once.
    std::vector<int> names;
    for (int i = 0; i < ROSTER_PILOTS; ++i) names.push_back(MissionRec.U16(MR_ROSTER + i * PILOTRECORD_SIZE));
    // Sorting removes the order, so the names match 758 to 781 only if pilots changed places
    // without one being overwritten or doubled.
    std::sort(names.begin(), names.end());
    for (int i = 0; i < ROSTER_PILOTS; ++i) EXPECT_EQ(names[i], 758 + i);
  }
}

TEST_F(MissionRecordTest, TablesFindTheEntryOfAPosition) {
  int size = 0;
  struct Case {
    // Mode 0 has 63 entries: 21 positions with three variants each. Modes 4 to 7 have no table and
    // report a size of 0.
    int mode, size;
  } sizes[] = {{0, 63}, {1, 22}, {2, 15}, {3, 16}, {8, 15}, {9, 15}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
  for (const Case& c : sizes) {
    MissionTableOf(c.mode, &size);
    EXPECT_EQ(size, c.size) << c.mode;
  }
  // All three variants of the opening position share one entry, while the next position has
  // separate ones. Variant 3, position 21 and a negative position lie outside the tables and give
  // null.
  EXPECT_EQ(MissionEntryFor(0, 0, 0), MissionEntryFor(0, 0, 1));
  EXPECT_EQ(MissionEntryFor(0, 0, 0), MissionEntryFor(0, 0, 2));
  EXPECT_NE(MissionEntryFor(0, 1, 0), MissionEntryFor(0, 1, 1));
  EXPECT_EQ(MissionEntryFor(0, 0, 3), nullptr);
  EXPECT_EQ(MissionEntryFor(0, 21, 0), nullptr);
  EXPECT_EQ(MissionEntryFor(1, 22, 0), nullptr);
  EXPECT_EQ(MissionEntryFor(2, -1, 0), nullptr);
  // Mode 8 uses the same entries as mode 2, so the pointers themselves are equal.
  EXPECT_EQ(MissionEntryFor(8, 14, 0), MissionEntryFor(2, 14, 0));

  struct Row {
    int mode;
    std::uint16_t movie;
    std::uint32_t date, time;
    std::uint16_t file, aircraft, size, wind, heading, picture;
  } rows[] = {
      {0, 0xC813, Day(1916, 5, 1), 18000, 0x7932, 4, 4, 0, 0xC000, 0x654F},
      {1, 0xC826, Day(1917, 4, 14), 21600, 0x7A01, 4, 4, 1, 0xC000, 0x6550},
      {3, 0xC818, Day(1916, 11, 20), 28800, 0x7A17, 2, 2, 0, 0xC000, 0x654E},
      {2, 0xC806, Day(1917, 2, 1), 36000, 0x7801, 1, 1, 0, 0xC000, 0x654E},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    const MissionEntry& e = *MissionEntryFor(r.mode, 0, 0);
    // The unary plus hands the check a promoted copy of the value, so no reference is bound to the
    // field inside the entry.
    EXPECT_EQ(+e.movie, r.movie);
    EXPECT_EQ(+e.date, r.date);
    EXPECT_EQ(+e.timeOfDay, r.time);
    EXPECT_EQ(+e.battlefield, r.file);
    EXPECT_EQ(+e.aircraft, r.aircraft);
    EXPECT_EQ(+e.flightSize, r.size);
    EXPECT_EQ(+e.windSpeed, r.wind);
    EXPECT_EQ(+e.wind2, 0);
    EXPECT_EQ(+e.windHeading, r.heading);
    EXPECT_EQ(+e.picture, r.picture);
    // The combined value is 0 only if all five fields are, so one check covers them.
    EXPECT_EQ(e.override33 | e.override36 | e.override40 | e.override42 | e.value35, 0);
  }
  const MissionEntry& last1 = *MissionEntryFor(1, 21, 0);
  EXPECT_EQ(+last1.date, Day(1917, 11, 2));
  // The third career: three days, six aircraft in flights of two after the first.
  const std::uint32_t times[] = {31800, 35400, 43800, 52200, 55800, 60000};
  // Position 0 is left out because it flies two aircraft, as the mode 3 row above shows.
  for (int p = 1; p < 16; ++p) {
    SCOPED_TRACE(p);
    const MissionEntry& e = *MissionEntryFor(3, p, 0);
    EXPECT_EQ(+e.movie, p == 5 ? 0xC81E : 0xC802);
    EXPECT_EQ(+e.aircraft, 6);
    EXPECT_EQ(+e.flightSize, 2);
    EXPECT_TRUE(e.date == Day(1916, 11, 20) || e.date == Day(1916, 11, 21) || e.date == Day(1916, 11, 22));
    EXPECT_NE(std::find(std::begin(times), std::end(times), +e.timeOfDay), std::end(times));
  }
  // Dates run forward through every table.
  for (int mode : {0, 1, 2, 3}) {
    MissionTableOf(mode, &size);
    for (int s = 1; s < size; ++s) {
      // A table holds indices into MissionEntries, not the entries themselves. Neighbours may
      // share a date, as variants of a position do, so the check allows equality.
      const std::uint16_t* t = MissionTableOf(mode, nullptr);
      EXPECT_LE(+MissionEntries[t[s - 1]].date, +MissionEntries[t[s]].date) << mode << " " << s;
    }
  }
}

TEST_F(MissionRecordTest, SelectingSetsBothReferencesOnlyWhereATableHasAnEntry) {
  MissionRec.Set16(MR_CAREERPOSITION, 3);
  MissionRec.Set16(MR_VARIANT, 2);
  const MissionEntry* e = SelectMissionEntry(MissionRec, GM_CAREER0);
  ASSERT_EQ(e, MissionEntryFor(0, 3, 2));
  EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), e);
  EXPECT_EQ(MissionRec.U32(MR_ENTRY2), MissionRec.U32(MR_ENTRY));
  const std::uint32_t before = MissionRec.U32(MR_ENTRY);
  // A quick flight has no table. The call returns null and must leave the earlier reference alone,
  // as must position 40 below, which is past the 22 of mode 1.
  EXPECT_EQ(SelectMissionEntry(MissionRec, GM_QUICKFLIGHT), nullptr);
  EXPECT_EQ(MissionRec.U32(MR_ENTRY), before);
  MissionRec.Set16(MR_CAREERPOSITION, 40);
  EXPECT_EQ(SelectMissionEntry(MissionRec, GM_CAREER1), nullptr);
  EXPECT_EQ(MissionRec.U32(MR_ENTRY), before);
  // References are indices: none for 0 and past the entries.
  EXPECT_EQ(MissionEntryOf(0), nullptr);
  EXPECT_EQ(MissionEntryOf(MISSIONENTRY_COUNT + 1), nullptr);
  EXPECT_EQ(MissionEntryOf(FILEFLIGHT_ENTRY + 1), &MissionEntries[FILEFLIGHT_ENTRY]);
  // SetupMission stores the reference itself, so an entry that no career table lists can still be
  // found from the record.
  SetupMission(MissionRec, MissionEntries[FILEFLIGHT_ENTRY], GM_FILEFLIGHT);
  EXPECT_EQ(MissionRec.U32(MR_ENTRY), static_cast<std::uint32_t>(FILEFLIGHT_ENTRY + 1));
  // The multiplayer missions are entries too, so a shared flight finds its
  // battlefield and start list through the record like any other.
  const std::uint16_t fields[MULTIPLAYER_MISSIONS] = {0x7A49, 0x7A4B, 0x7A4A};
  for (int i = 0; i < MULTIPLAYER_MISSIONS; ++i) {
    SetupMission(MissionRec, *MultiplayerMissionTable[i], GM_MULTIPLAYER);
    const MissionEntry* e = MissionEntryOf(MissionRec.U32(MR_ENTRY));
    // This has to stop the test on a mismatch, since e is dereferenced just below.
    ASSERT_EQ(e, MultiplayerMissionTable[i]) << i;
    EXPECT_EQ(e->battlefield, fields[i]);
    const MissionStartList* list = MissionStartListOf(*e);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 2);
  }
  EXPECT_EQ(MissionEntryOf(MISSIONENTRY_COUNT), MultiplayerMissionTable[MULTIPLAYER_MISSIONS - 1]);
}

TEST_F(MissionRecordTest, EntryTextsAreFilledAtStart) {
  for (int i = 0; i < MISSIONTABLE_ENTRIES; ++i) {
    EXPECT_NE(+MissionEntries[i].title, 0) << i;
    EXPECT_NE(+MissionEntries[i].text, 0) << i;
  }
  EXPECT_EQ(+MissionEntries[FILEFLIGHT_ENTRY].title, 0);
  EXPECT_EQ(+MissionEntries[FILEFLIGHT_ENTRY].text, 0);
  // The texts were already filled before the test began. Clearing them first shows that
  // FillMissionEntryTexts does the work, and the call also leaves the shared entries filled again
  // for later tests.
  for (int i = 0; i < MISSIONTABLE_ENTRIES; ++i) MissionEntries[i].title = MissionEntries[i].text = 0;
  FillMissionEntryTexts();
  EXPECT_EQ(+MissionEntries[0].text, MissionEntryTexts[0].text);
  EXPECT_NE(+MissionEntries[0].text, +MissionEntries[1].text);
}

TEST_F(MissionRecordTest, TextEquatesReadTheRecordOnceBound) {
  // The identifiers are two bytes each, so offset 4 is slot 2 and offset 8 is slot 4: waypoint n
  // lies in slot n + 1.
  MissionRec.Set16(MR_OBJECTIVEUIDS + 4, 0x0E80);  // waypoint 1
  MissionRec.Set16(MR_OBJECTIVEUIDS + 8, 0x0123);  // waypoint 3, the last of the five
  // 0xFFFF ends a list of text references. The cursor is put back to the start of its list before
  // each read.
  const TextRef wp1[] = {TV_WP1, 0xFFFF};
  const TextRef* cursor = wp1;
  // Reading an equate before the addresses are bound is a fatal error, and its message must not be
  // empty.
  EXPECT_NE(FatalText([&] { GetVal(TEXTSYSTEM, cursor); }), "");  // not bound yet
  BindMissionTextAddresses(TEXTSYSTEM);
  cursor = wp1;
  GetRetVal v = GetVal(TEXTSYSTEM, cursor);
  EXPECT_EQ(v.kind, GV_UID);
  EXPECT_EQ(v.value & 0xFFFF, 0x0E80u);
  const TextRef wp3[] = {TV_WP3, 0xFFFF};
  cursor = wp3;
  EXPECT_EQ(GetVal(TEXTSYSTEM, cursor).value & 0xFFFF, 0x0123u);

  // The first mission of game mode 0, through a reference and an Offset.
  const MissionEntry& first = *MissionEntryFor(0, 0, 0);
  const TextRef ind[] = {DATA_MISSIONIND1, DATA_MISSIONIND2, 0xFFFF};
  cursor = ind;
  v = GetVal(TEXTSYSTEM, cursor);
  EXPECT_EQ(v.kind, GV_NUMBER);
  // The number joins two halves: the entry's text in the low 16 bits and the low 16 bits of its
  // date above them.
  EXPECT_EQ(v.value, static_cast<std::uint32_t>(first.text | (first.date & 0xFFFF) << 16));
  const TextRef count[] = {DATA_IUENTRIES, 0xFFFF};
  cursor = count;
  EXPECT_EQ(GetVal(TEXTSYSTEM, cursor).value, MissionStartListOf(first)->count);
  // The shell's start binds them and takes the career position of -S.
  TextSystemInit(TEXTSYSTEM);
  // The start sets the career position to 2 but keeps the objectives, so waypoint 1 still reads
  // 0x0E80 afterwards.
  StartGameState(2);
  EXPECT_EQ(MissionRec.U16(MR_CAREERPOSITION), 2);
  cursor = wp1;
  EXPECT_EQ(GetVal(TEXTSYSTEM, cursor).value & 0xFFFF, 0x0E80u);
}
