// The item records' packed bytes and the aircraft-type table.
#include <cstddef>

#include "H/bftypes.h"
#include "movecode/simfixture.h"

namespace {

using RecordTest = SimTest;

// A movecode byte holds the side in its top two bits and the code in the low six, so SetMoveCode
// has to leave the side alone: side 2 with code 57 makes 128 + 57 = 185.
TEST_F(RecordTest, MovecodeChangesKeepTheSide) {
  AirItem& a = Aircraft(0, 1000, 0);
  a.movecode = 2 << 6;
  a.SetMoveCode(57);
  EXPECT_EQ(a.movecode, 2 * 64 + 57);
  EXPECT_EQ(a.MoveCode(), 57);
  EXPECT_EQ(a.Side(), 2);
  a.SetMoveCode(0x41);  // only six bits of a code are taken
  EXPECT_EQ(a.movecode, 2 * 64 + 1);
}

TEST_F(RecordTest, PackedBytesReadTheirFields) {
  AirItem& a = Aircraft(0, 1000, 0);
  a.slot = 0x25;
  EXPECT_EQ(a.FlightSlot(), 1);
  EXPECT_EQ(a.WingSlot(), 5);
  // The top bit is the flag and the low seven are a signed number, so 0x7F reads as -1 and not
  // 127. Clearing the flag later has to leave those seven bits as they are.
  a.formation = 0x80 | 0x7F;  // formed up, formation -1
  EXPECT_TRUE(a.FormedUp());
  EXPECT_EQ(a.FormationNumber(), -1);
  a.SetFormedUp(false);
  EXPECT_EQ(a.formation, 0x7F);
  a.mood = 0;
  a.SetSlowDownRequest(true);
  // The request was set just before, so a setter that stored the whole byte would lose it. Both
  // together give 0xC0 for mood 3 plus 0x01 for the request.
  a.SetFightMood(3);
  EXPECT_EQ(a.mood, 0xC1);
  a.skillByte = 0xB7;  // a wingman of duty 3, skill 7
  EXPECT_EQ(a.Skill(), 7);
  EXPECT_EQ(a.Duty(), 3);
  EXPECT_TRUE(a.IsWingman());
  a.manoeuvre = 0;
  a.SetManoeuvreKind(45);
  EXPECT_EQ(a.manoeuvre, 45 << 2);
  a.phase = 0xF0;
  // The upper bits are set beforehand so that a setter storing its argument whole would show: it
  // would leave 0x1F instead of 0xFF.
  a.SetPhase(0x1F);
  EXPECT_EQ(a.phase, 0xFF);
}

TEST_F(RecordTest, TypeRecordLayout) {
  // A 32-bit value at offset 2 means that the record is packed without padding. The four 16-bit
  // cockpit shapes then run from 28 to 35, with engineKind straight after them at 36.
  EXPECT_EQ(offsetof(AircraftType, fuelCapacity), 2u);
  EXPECT_EQ(offsetof(AircraftType, acceleration), 26u);
  EXPECT_EQ(offsetof(AircraftType, cockpitShapes), 28u);
  EXPECT_EQ(offsetof(AircraftType, engineKind), 36u);
  EXPECT_EQ(offsetof(AircraftType, span), 37u);
}

// Spot checks: a per-record value, an all-records value, the two groups of
// geometry, the tables and the samples.
TEST_F(RecordTest, RecordsCarryTheirValues) {
  const AircraftType& r0 = AircraftRecord(0);
  // The unary plus hands the macro a plain value. EXPECT_EQ takes its arguments by reference, and
  // a field of a packed record may not be aligned for one.
  EXPECT_EQ(+r0.emptyWeight, 5539);
  EXPECT_EQ(+r0.fuelCapacity, 130000000);
  EXPECT_EQ(+r0.nameText, 1396);
  EXPECT_EQ(+r0.shape, 151);
  EXPECT_EQ(+r0.climbPitch, 2367);
  EXPECT_EQ(+r0.cockpitShapes[3], 24);
  EXPECT_EQ(+r0.engineKind, 2);
  EXPECT_EQ(+r0.span, 852);
  EXPECT_EQ(+r0.dragTable[0], 10);
  EXPECT_EQ(+r0.thrustTable[10], 950);
  EXPECT_EQ(+r0.liftTable[33], 1200);
  EXPECT_EQ(+r0.secondGunSample, NO_SAMPLE);

  const AircraftType& r1 = AircraftRecord(1);
  EXPECT_EQ(+r1.span, 842);
  EXPECT_EQ(+r1.dragTable[0], 5);
  EXPECT_EQ(+r1.secondGunSample, 29711);
  EXPECT_EQ(+r1.wingMoment, -320);
  EXPECT_EQ(+r1.tailArm, 532);

  EXPECT_EQ(+AircraftRecord(4).gunSample, 29711);
  EXPECT_EQ(+AircraftRecord(15).liftArm, -175);
  EXPECT_EQ(+AircraftRecord(15).nameText, 934);
  EXPECT_EQ(+AircraftRecord(16).cockpitShapes[3], 69);
  EXPECT_EQ(+AircraftRecord(17).dihedral, 0);
  EXPECT_EQ(+AircraftRecord(17).engineSample, 29697);
  EXPECT_EQ(+AircraftRecord(20).gunSample, 29710);
  for (int r = 0; r < AIRCRAFT_RECORDS; ++r) {
    const AircraftType& t = AircraftRecord(r);
    EXPECT_EQ(t.ceiling - t.combatCeiling, 60960) << r;
    EXPECT_EQ(+t.tailDownAngle, 2549) << r;
    EXPECT_EQ(+t.shadowShape, SHAPE_SHADOW) << r;
  }
}

TEST_F(RecordTest, TypeNumbersReachTheirRecords) {
  const struct {
    int type, record;
  } cases[] = {{0, 0}, {2, 17}, {3, 15}, {7, 16}, {8, 4}, {17, 20}, {18, 18}, {19, 18}, {21, 2}};
  // Addresses are compared, not contents, so a copy with equal values would fail. Types 18 and 19
  // share record 18.
  for (const auto& c : cases) EXPECT_EQ(&AircraftTypeOf(c.type), &AircraftRecord(c.record)) << c.type;
  // A number outside the table falls back to the default ground type instead of reading past the
  // table.
  EXPECT_EQ(&AircraftTypeOf(99), &AircraftTypeOf(TYPE_GROUND_DEFAULT));
}

// The ground types are whole records: the leading values, then zeros, so
// that every step reading a type's later fields stays inside the record.
TEST_F(RecordTest, GroundTypesAreWholeRecordsOfLeadingValues) {
  const AircraftType& g22 = AircraftTypeOf(22);
  const AircraftType& g23 = AircraftTypeOf(23);
  EXPECT_EQ(+g22.emptyWeight, 5539);
  EXPECT_EQ(+g22.fuelCapacity, 130000000);
  EXPECT_EQ(+g22.nameText, 1298);
  EXPECT_EQ(+g22.shape, 120);
  EXPECT_EQ(+g23.shape, 147);
  EXPECT_EQ(+g22.maxLevelSpeed, 0);
  EXPECT_EQ(+g22.fullEngineSpeed, 0);
  EXPECT_EQ(+g22.thrustTable[10], 0);
}

}  // namespace
