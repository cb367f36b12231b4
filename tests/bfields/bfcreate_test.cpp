// Item creation from battlefield descriptions: counts, UIDs and defaults of
// ground and air groups, the pilots' skill, the markings by paint kind, and
// the refusal of numbers that would index past the program's tables.
#include "bfields/bfcreate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/animdata.h"
#include "3d/simlink.h"
#include "3d/world.h"
#include "ai/knownac.h"
#include "bfields/bfglobalvars.h"
#include "bfields/bfposn.h"
#include "bfields/bfreader.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "common/fataltext.h"
#include "general/gamestate.h"
#include "general/settings.h"
#include "loadfixture.h"
#include "movecode/actypes.h"
#include "movecode/flymodel.h"
#include "movecode/movelist.h"

namespace {

// A load's world and tables: the headless world with two small shapes, UID
// bands, globals and mission record.
class CreateTest : public BFWorldTest {
 protected:
  void SetUp() override {
    // Slot 1 lays out an aircraft's block, slot 2 is a small part, slot 3
    // has no file.
    OpenWorld("bfcreate", 3, [](int n) { return n == 1 ? 1 : n == 2 ? 6 : 0; });
    Settings.optionValue49 = 2;
    ResetUIDBands(ThePersons);
    ClearMoveLists();
    ThePersons.world = &world;
    SetPositionGroundSource([](const Item&) { return 0; });
    FirstItemUID = 4095;
    SkillLow = 0;
    SkillHigh = 15;
    PlayerAircraftType = 0;
  }
  void TearDown() override {
    FreeAll();
    ResetPersons(ThePersons);
    WorldInit(world);
    SetPositionGroundSource(nullptr);
    ThePersons.world = nullptr;
    CloseWorld();
  }

  // Frees what the loads made and starts the bands again. The move lists'
  // aircraft went into the sighting table, as a battlefield's load clears
  // it: it keeps no pointer to what was freed, or the next aircraft, made at
  // the same address, would be known there already (a fatal error).
  void FreeAll() {
    ClearKnownAC();
    ClearForwardRefs(ThePersons);
    DeleteRoutes(ThePersons);
    for (int uid = 0; uid < UIDTABLE_SIZE; ++uid)
      if (Item* item = ItemFromUID(static_cast<std::uint16_t>(uid))) DeleteItem(item);
    ResetUIDBands(ThePersons);
    ClearMoveLists();
    WorldInit(world);
  }
  static void Put(BFValue& field, std::int32_t v) { field.SetValue(v); }

  // An air group of count aircraft in flights of wing, of type 0 and shape 1.
  static void Group(AirGroupDesc& d, std::int32_t wing, std::int32_t count) {
    if (wing != BF_UNSET) Put(d.inwing, wing);
    if (count != BF_UNSET) Put(d.inform, count);
    Put(d.type, 0);
    Put(d.shape, 1);
  }
  static AirItem& Air(std::uint16_t uid) { return *reinterpret_cast<AirItem*>(ItemFromUID(uid)); }
  static MobileItem& Mobile(std::uint16_t uid) { return *reinterpret_cast<MobileItem*>(ItemFromUID(uid)); }
  static const std::uint8_t* Markings(std::uint16_t uid) { return Air(uid).AnimData + AIR_MARKINGS; }

  static std::string Loader(int line) { return "C:bfields\\persons2" + std::to_string(line) + " "; }
};

TEST_F(CreateTest, AGroundGroupMakesItsCountInColumn) {
  struct Case {
    std::int32_t inform;  // BF_UNSET: not given
    int made;
  };
  for (const Case& c : {Case{BF_UNSET, 1}, Case{0, 0}, Case{3, 3}}) {
    GroundGroupDesc d;
    if (c.inform != BF_UNSET) Put(d.inform, c.inform);
    Put(d.shape, 2);
    CreateGroundGroup(ThePersons, d);
    int made = 0;
    for (std::uint16_t uid = 640; ItemFromUID(uid); ++uid) ++made;
    EXPECT_EQ(made, c.made) << c.inform;
    if (made == 3) {
      EXPECT_EQ(Mobile(640).leader, nullptr);
      EXPECT_EQ(Mobile(641).leader, &Mobile(640));
      EXPECT_EQ(Mobile(642).leader, &Mobile(640));
      EXPECT_EQ(Mobile(640).next, &Mobile(641));
      EXPECT_EQ(Mobile(641).next, &Mobile(642));
      EXPECT_EQ(Mobile(642).slot, 64);
      EXPECT_EQ(Mobile(640).MoveCode(), 5);
      EXPECT_EQ(Mobile(640).speed, 50);
      EXPECT_EQ(Mobile(640).FormationNumber(), 4);
      EXPECT_EQ(Mobile(641).Pitch, Mobile(640).Pitch);
      EXPECT_EQ(FirstItemUID, 640);
    }
    FreeAll();
  }
}

TEST_F(CreateTest, UIDsComeFromTheSidesBandsAndARepeatedUIDFromItsBand) {
  GroundGroupDesc one, two, again;
  Put(one.nation, 1);
  Put(two.nation, 2);
  Put(again.nation, 2);
  Put(again.setUID, 700);
  for (GroundGroupDesc* d : {&one, &two, &again}) {
    Put(d->shape, 2);
    CreateGroundGroup(ThePersons, *d);
  }
  GroundGroupDesc repeat;
  Put(repeat.setUID, 700);
  Put(repeat.shape, 2);
  CreateGroundGroup(ThePersons, repeat);
  EXPECT_NE(ItemFromUID(512), nullptr);  // side 1
  EXPECT_NE(ItemFromUID(640), nullptr);  // side 2
  EXPECT_EQ(Mobile(700).Side(), 2);      // the first holder keeps it
  EXPECT_EQ(Mobile(641).Side(), 0);      // the second gets the next of 700's band
}

TEST_F(CreateTest, AnAirGroupWithoutWingSizeNeedsTheMissionsFlights) {
  AirGroupDesc none;
  Group(none, BF_UNSET, BF_UNSET);
  EXPECT_EQ(FatalTextOf([&] { CreateAirGroup(ThePersons, none); }), Loader(147));

  // Flights of 2 and 1 from the mission record: three aircraft, two flights.
  MissionRec.Set16(MR_FLIGHTSIZES, 2);
  MissionRec.Set16(MR_FLIGHTSIZES + 4, 1);
  MissionRec.Set16(MR_FLIGHTSTRIDE, 6);
  MissionRec.Set16(MR_PLAYERPILOT, 99);
  AirGroupDesc flights;
  Group(flights, BF_UNSET, BF_UNSET);
  CreateAirGroup(ThePersons, flights);
  EXPECT_EQ(ThePersons.paintKind, PAINT_SQUADRON);
  AirItem& lead = Air(1280);
  AirItem& wing = Air(1281);
  AirItem& second = Air(1282);
  EXPECT_EQ(ItemFromUID(1283), nullptr);
  EXPECT_EQ(wing.leader, &lead);
  EXPECT_EQ(lead.next, &wing);
  EXPECT_EQ(lead.nextFlight, &second);
  EXPECT_EQ(second.slot, 1);
  EXPECT_EQ(wing.slot, 32);
  EXPECT_EQ(second.groupLeader, &lead);
  EXPECT_TRUE(wing.IsWingman());
  EXPECT_FALSE(second.IsWingman());
  // The player's own group: its tally's priority says so.
  ASSERT_NE(lead.tally, nullptr);
  EXPECT_EQ(lead.tally->priority, TALLY_PLAYER_GROUP);
}

TEST_F(CreateTest, MovecodesFrom58AreManoeuvresOfMovecode57) {
  struct Case {
    std::int32_t move;
    int movecode, manoeuvre;
  };
  for (const Case& c : {Case{BF_UNSET, 0, 0}, Case{21, 21, 0}, Case{57, 57, 0}, Case{60, 57, 3}}) {
    AirGroupDesc d;
    Group(d, 1, 1);
    if (c.move != BF_UNSET) Put(d.move, c.move);
    CreateAirGroup(ThePersons, d);
    EXPECT_EQ(Air(1280).MoveCode(), c.movecode) << c.move;
    EXPECT_EQ(Air(1280).ManoeuvreKind(), c.manoeuvre) << c.move;
    EXPECT_EQ(Air(1280).speed, 500);
    EXPECT_EQ(Air(1280).morale, 120);
    EXPECT_EQ(Air(1280).aoa, 364);
    EXPECT_EQ(Air(1280).throttle, 100);
    EXPECT_EQ(Air(1280).weight, 1000);
    EXPECT_EQ(Air(1280).engineSpeed, 1150);
    FreeAll();
  }
}

TEST_F(CreateTest, SkillScalesByTheMissionsRangeAndTheAILevel) {
  struct Case {
    std::int32_t skill, low, high;
    std::uint16_t aiLevel;
    int expected;
  };
  const Case cases[] = {
      {BF_UNSET, 0, 15, 2, 6},                      // 6 x 15 x 3 / 45
      {10, 0, 15, 2, 10},      {15, 5, 10, 2, 10},  // (15 x 5 + 5 x 15) x 3 / 45
      {6, 0, 15, 0, 2},        {40, 0, 15, 2, 15},  // held to 4 bits
      {-8, 0, 15, 2, 0},
  };
  for (const Case& c : cases) {
    SkillLow = c.low;
    SkillHigh = c.high;
    Settings.optionValue49 = c.aiLevel;
    AirGroupDesc d;
    Group(d, 1, 1);
    if (c.skill != BF_UNSET) Put(d.skill, c.skill);
    CreateAirGroup(ThePersons, d);
    EXPECT_EQ(Air(1280).Skill(), c.expected) << c.skill << " " << c.low << " " << c.high;
    FreeAll();
  }
}

TEST_F(CreateTest, PaintEntriesChooseTheMarkings) {
  // Three entries: the top nibbles say which of the six bytes take the
  // entry's low five bits; bytes 1, 4, 0, 2, 3, 5 go to the markings.
  AirGroupDesc given;
  Group(given, 1, 1);
  Put(given.paint[0], static_cast<std::int32_t>(0xF0000003u));
  Put(given.paint[1], 0x0F000005);
  Put(given.paint[2], 0x00FFFF01);
  given.paintCount = 3;
  CreateAirGroup(ThePersons, given);
  EXPECT_EQ(ThePersons.paintKind, PAINT_GIVEN);
  const std::uint8_t* m = Markings(1280);
  EXPECT_EQ(std::vector<int>(m, m + 6), (std::vector<int>{5, 1, 3, 1, 1, 1}));

  // A lone entry below 16 is the kind; 5 to 15 have no set-up of their own
  // and paint at random, as does a group of a given count without entries.
  MissionRec.Set16(MR_PLAYERPILOT, 99);
  struct Case {
    int entries;
    std::int32_t value;
    std::uint8_t kind;
  };
  for (const Case& c :
       {Case{1, 1, PAINT_ROSTER}, Case{1, 3, PAINT_RANDOM}, Case{1, 9, PAINT_RANDOM}, Case{0, 0, PAINT_RANDOM}}) {
    AirGroupDesc d;
    Group(d, 1, 1);
    if (c.entries) Put(d.paint[0], c.value);
    d.paintCount = c.entries;
    CreateAirGroup(ThePersons, d);
    EXPECT_EQ(ThePersons.paintKind, c.kind) << c.value;
  }
}

TEST_F(CreateTest, TheSquadronsPilotsGiveSkillMoraleAndMarkings) {
  MissionRec.Set16(MR_FLIGHTSIZES, 2);
  MissionRec.Set16(MR_FLIGHTSTRIDE, 6);
  MissionRec.Set16(MR_FLIGHTFORMATIONS, 3);
  MissionRec.Set16(MR_FORMATION, 2);
  MissionRec.Set8(151, 4);  // flight 0's orders
  MissionRec.Set16(MR_PLAYERPILOT, 99);
  std::uint8_t* pilot = MissionRec.Pilot(MR_WORKROSTER, 1);
  pilot[2] = 11;   // experience
  pilot[4] = 2;    // character
  pilot[5] = 200;  // morale
  pilot[6] = 5;    // orders
  const std::uint8_t paint[6] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) pilot[14 + i] = paint[i];
  AirGroupDesc d;
  Group(d, BF_UNSET, BF_UNSET);
  CreateAirGroup(ThePersons, d);
  AirItem& wing = Air(1281);
  EXPECT_EQ(wing.Skill(), 11);
  EXPECT_EQ(wing.Character(), 2);
  EXPECT_EQ(wing.morale, 200);
  EXPECT_EQ(wing.Role(), 5);
  EXPECT_EQ(wing.Duty(), 4);
  EXPECT_EQ(wing.FormationNumber(), 3);
  EXPECT_EQ(Air(1280).FormationNumber(), 2);
  const std::uint8_t* m = Markings(1281);
  EXPECT_EQ(std::vector<int>(m, m + 6), (std::vector<int>{2, 3, 4, 5, 1, 6}));
}

TEST_F(CreateTest, ARosterIndexPastTheSquadronReadsNoPilot) {
  // A damaged record's rows per flight put the second flight's leader at
  // index 30, past the 24 pilots (and past the record's end).
  MissionRec.Set16(MR_FLIGHTSIZES, 1);
  MissionRec.Set16(MR_FLIGHTSIZES + 2, 1);
  MissionRec.Set16(MR_FLIGHTSTRIDE, 30);
  MissionRec.Set16(MR_PLAYERPILOT, 30);
  AirGroupDesc d;
  Group(d, BF_UNSET, BF_UNSET);
  CreateAirGroup(ThePersons, d);
  const std::uint8_t* m = Markings(1281);
  EXPECT_EQ(std::vector<int>(m, m + 6), (std::vector<int>(6, 0)));
  EXPECT_EQ(Air(1281).morale, 120);             // the file's default stays
  EXPECT_EQ(TheFlightModel.aircraft, nullptr);  // and nobody became the player
}

TEST_F(CreateTest, NumbersPastTheTablesAreRefused) {
  struct Case {
    const char* what;
    int line;
    void (*fill)(AirGroupDesc&);
  };
  const Case cases[] = {
      {"type 22", BF_LINE_TYPE_RANGE, [](AirGroupDesc& d) { Put(d.type, 22); }},
      {"type -1", BF_LINE_TYPE_RANGE, [](AirGroupDesc& d) { Put(d.type, -1); }},
      {"global 21 of 22", BF_LINE_TYPE_RANGE,
       [](AirGroupDesc& d) {
         d.type.Clear();
         PlayerAircraftType = 22;
       }},
      {"shape 1023", BF_LINE_SHAPE_RANGE, [](AirGroupDesc& d) { Put(d.shape, 1023); }},
      {"shape -5", BF_LINE_SHAPE_RANGE, [](AirGroupDesc& d) { Put(d.shape, -5); }},
      {"formation 14", BF_LINE_FORMATION_RANGE, [](AirGroupDesc& d) { Put(d.form, 14); }},
      {"wing size 9", BF_LINE_WING_SIZE, [](AirGroupDesc& d) { Put(d.inwing, 9); }},
      {"a part's shape", BF_LINE_NOT_AIRCRAFT, [](AirGroupDesc& d) { Put(d.shape, 2); }},
  };
  for (const Case& c : cases) {
    PlayerAircraftType = 0;
    AirGroupDesc d;
    Group(d, 1, 1);
    c.fill(d);
    EXPECT_EQ(FatalTextOf([&] { CreateAirGroup(ThePersons, d); }), Loader(c.line)) << c.what;
    EXPECT_EQ(ItemFromUID(1280), nullptr) << c.what;  // refused before anything is made
  }

  GroundGroupDesc ground;
  Put(ground.type, 24);
  EXPECT_EQ(FatalTextOf([&] { CreateGroundGroup(ThePersons, ground); }), Loader(BF_LINE_TYPE_RANGE));
  GroundGroupDesc lastType;
  Put(lastType.type, 23);
  Put(lastType.shape, 2);
  CreateGroundGroup(ThePersons, lastType);  // ground items may take types 22 and 23
  EXPECT_NE(ItemFromUID(640), nullptr);
  GroundGroupDesc form;
  Put(form.form, 14);
  EXPECT_EQ(FatalTextOf([&] { CreateGroundGroup(ThePersons, form); }), Loader(BF_LINE_FORMATION_RANGE));

  SimpleItemDesc simple;
  EXPECT_EQ(FatalTextOf([&] { CreateSimpleItem(ThePersons, simple); }), Loader(BF_LINE_NO_SHAPE));
  Put(simple.shape, 1024);
  EXPECT_EQ(FatalTextOf([&] { CreateSimpleItem(ThePersons, simple); }), Loader(BF_LINE_SHAPE_RANGE));
}

TEST_F(CreateTest, LeadersAndFollowersMustBeLoadedAircraft) {
  GroundGroupDesc truck;
  Put(truck.shape, 2);
  CreateGroundGroup(ThePersons, truck);  // 640
  AirGroupDesc led;
  Group(led, 1, 1);
  Put(led.leader, 640);  // a truck leads no aircraft
  EXPECT_EQ(FatalTextOf([&] { CreateAirGroup(ThePersons, led); }), Loader(BF_LINE_AIR_LEADER));
  GroundGroupDesc column;
  Put(column.leader, 2000);
  EXPECT_EQ(FatalTextOf([&] { CreateGroundGroup(ThePersons, column); }), Loader(BF_LINE_LEAD_TRUCK));
  AirGroupDesc follows;
  Group(follows, 1, 1);
  Put(follows.follower, 640);
  EXPECT_EQ(FatalTextOf([&] { CreateAirGroup(ThePersons, follows); }), Loader(BF_LINE_FOLLOWER));
}

// A group whose items would take no UID (a UIDband that starts no band, or
// an endless count) would make items without end; it is refused first.
TEST_F(CreateTest, CountsPastTheUIDsAndBandsThatAreNoStartAreRefused) {
  struct Case {
    const char* what;
    std::int32_t count, band;
    int line;  // 0: made
  };
  const Case cases[] = {
      {"a count past the UIDs", BF_GROUP_MOST + 1, BF_UNSET, BF_LINE_GROUP_COUNT},
      {"a huge count in no band", 0x7FFFFFFF, 300, BF_LINE_GROUP_COUNT},
      {"a band inside another", 2, 300, BF_LINE_UID_BAND},
      {"a band past the UIDs", 2, 0x10000, BF_LINE_UID_BAND},
      {"a negative band", 2, -1, BF_LINE_UID_BAND},
      {"a band start", 2, 2816, 0},
  };
  for (const Case& c : cases) {
    GroundGroupDesc ground;
    Put(ground.shape, 2);
    Put(ground.inform, c.count);
    if (c.band != BF_UNSET) Put(ground.uidBand, c.band);
    AirGroupDesc air;
    Group(air, 1, c.count);
    if (c.band != BF_UNSET) Put(air.uidBand, c.band);
    const std::string want = c.line == 0 ? "" : Loader(c.line);
    EXPECT_EQ(FatalTextOf([&] { CreateGroundGroup(ThePersons, ground); }), want) << "ground: " << c.what;
    EXPECT_EQ(FatalTextOf([&] { CreateAirGroup(ThePersons, air); }), want) << "air: " << c.what;
    if (c.line == 0) {
      EXPECT_NE(ItemFromUID(2816), nullptr) << c.what;
      EXPECT_NE(ItemFromUID(2819), nullptr) << c.what;  // two mobiles, then two aircraft
    }
    FreeAll();
  }
}

// An aircraft's Attacker is read as an aircraft by the target choice and the
// flight: a ground item named there is refused, whether it was loaded before
// the aircraft or comes after it.
TEST_F(CreateTest, AnAttackerMustBeAnAircraft) {
  struct Case {
    const char* what;
    bool truckFirst;
    std::int32_t attacker;
    int line;  // 0: linked
  };
  const Case cases[] = {
      {"a truck loaded before", true, 640, BF_LINE_ATTACKER},
      {"a truck loaded after", false, 700, BF_LINE_ATTACKER},
      {"an aircraft loaded before", true, 1280, 0},
  };
  for (const Case& c : cases) {
    GroundGroupDesc truck;
    Put(truck.shape, 2);
    if (!c.truckFirst) Put(truck.setUID, 700);
    AirGroupDesc enemy;
    Group(enemy, 1, 1);  // 1280
    AirGroupDesc pair;
    Group(pair, 2, 2);
    Put(pair.nation, 1);  // 1152, 1153: the second takes the attacker
    Put(pair.attacker, c.attacker);
    const std::string text = FatalTextOf([&] {
      CreateAirGroup(ThePersons, enemy);
      if (c.truckFirst) CreateGroundGroup(ThePersons, truck);
      CreateAirGroup(ThePersons, pair);
      if (!c.truckFirst) {
        CreateGroundGroup(ThePersons, truck);
        HasUnresolvedRefs(ThePersons);
      }
    });
    EXPECT_EQ(text, c.line == 0 ? "" : Loader(c.line)) << c.what;
    if (c.line == 0) EXPECT_EQ(Air(1153).attacker, &Air(1280)) << c.what;
    FreeAll();
  }
}

TEST_F(CreateTest, AGroupThatJoinsALeaderFliesAsItsNextFlight) {
  AirGroupDesc first;
  Group(first, 2, 2);
  CreateAirGroup(ThePersons, first);  // 1280, 1281
  AirGroupDesc joins;
  Group(joins, 1, 1);
  Put(joins.leader, 1280);
  CreateAirGroup(ThePersons, joins);  // 1282
  EXPECT_EQ(Air(1280).nextFlight, &Air(1282));
  EXPECT_EQ(Air(1282).groupLeader, &Air(1280));
  EXPECT_EQ(Air(1282).slot, 1);
  EXPECT_EQ(Air(1282).tally, Air(1280).tally);
}

TEST_F(CreateTest, APreviewCreatesNothingAndSimpleItemsMarkTheirShapes) {
  std::uint8_t mask[SHAPE_MASK_BYTES] = {};
  ThePersons.shapeMask = mask;
  SimpleItemDesc item;
  Put(item.shape, 10);
  CreateSimpleItem(ThePersons, item);
  EXPECT_EQ(mask[1], 1 << 2);
  EXPECT_NE(ItemFromUID(2560), nullptr);
  EXPECT_EQ(FirstItemUID, 2560);
  ThePersons.shapeMask = nullptr;

  ThePersons.previewOnly = 1;
  SimpleItemDesc again;
  Put(again.shape, 11);
  GroundGroupDesc ground;
  AirGroupDesc air;
  Group(air, 1, 1);
  WaypointDesc waypoint;
  CreateSimpleItem(ThePersons, again);
  CreateGroundGroup(ThePersons, ground);
  CreateAirGroup(ThePersons, air);
  EXPECT_EQ(CreateWaypoint(ThePersons, waypoint), 0);
  ThePersons.previewOnly = 0;
  EXPECT_EQ(ItemFromUID(2561), nullptr);
  EXPECT_EQ(ItemFromUID(640), nullptr);
  EXPECT_EQ(ItemFromUID(1280), nullptr);
  EXPECT_EQ(ItemFromUID(256), nullptr);
}

}  // namespace
