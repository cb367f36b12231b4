// The aircraft types and their table.
#include "movecode/actypes.h"

#include "H/bftypes.h"

namespace {

// Builds the aircraft type table at program start and answers lookups in it. The column arrays
// hold one value per record; Record gathers entry r of each, plus constants that the aircraft
// share, into one AircraftType. AircraftTypeInit stores the results in static arrays and then
// points the type numbers at them, so two type numbers can share a record. The lookups return
// references into those arrays, which stay valid for the life of the program. Both fill the table
// themselves while slot 0 is still null, because a static constructor elsewhere may ask before
// this file's own has run.
constexpr int N = AIRCRAFT_RECORDS;

// Per-record values, records 0 to 20.
constexpr std::int32_t k_emptyWeight[N] = {5539, 7759, 7759, 5739, 4539, 7759, 7759, 5569, 5569, 5939, 5569,
                                           5569, 5569, 5569, 5569, 5569, 7500, 4669, 5539, 5539, 5539};
// Like the other columns, this is indexed by record and not by type number, and the two orders
// differ: type 2 is record 17. An initialiser list shorter than N still compiles and leaves zeros
// at its end, so a new record needs an entry in each column.
constexpr std::int32_t k_nameText[N] = {1396, 1397, 1141, 1398, 1398, 1399, 1399, 1400, 1401, 1402, 1403,
                                        1404, 1405, 1406, 1407, 934,  1409, 1395, 1410, 1411, 1413};
constexpr std::int32_t k_shape[N] = {151, 154, 154, 155, 167, 153, 169, 35,  160, 163, 164,
                                     161, 165, 36,  159, 152, 157, 156, 166, 162, 158};
constexpr std::int32_t k_maxLevelSpeed[N] = {545, 612, 612, 545, 433, 612, 612, 471, 482, 498, 358,
                                             422, 420, 460, 482, 482, 612, 491, 394, 422, 403};
constexpr std::int32_t k_slowSpeed[N] = {165, 183, 183, 174, 147, 190, 190, 147, 147, 147, 165,
                                         147, 147, 147, 165, 165, 183, 160, 147, 147, 147};
constexpr std::int32_t k_cruiseSpeed[N] = {490, 528, 528, 470, 370, 528, 528, 440, 440, 370, 350,
                                           400, 400, 440, 440, 440, 528, 450, 370, 400, 380};
constexpr std::int32_t k_climbSpeed[N] = {259, 291, 291, 270, 190, 301, 301, 259, 268, 190, 200,
                                          200, 220, 200, 268, 250, 291, 254, 200, 220, 220};
// Angles with 65536 to the full turn: 1820 is 10 degrees and 2731 is 15. Route flying adds this to
// the climb rate at the present altitude and holds the pitch toward a waypoint to the sum.
constexpr std::int32_t k_climbPitch[N] = {2367, 1820, 1820, 2731, 1820, 1820, 1820, 1820, 1820, 1638, 1456,
                                          1274, 2185, 1274, 1820, 1638, 1820, 2731, 1456, 1274, 1456};
constexpr std::int32_t k_zeroThrustSpeed[N] = {805, 1800, 1230, 785, 785, 1800, 1800, 860, 860, 785, 860,
                                               860, 860,  860,  860, 860, 1800, 815,  860, 860, 860};
// The value 2 falls on records 0, 3, 4, 9 and 17, the same five that Record picks out by number
// for the drag table. Changing a kind here does not change that choice.
constexpr std::int32_t k_engineKind[N] = {2, 1, 1, 2, 2, 1, 1, 1, 1, 2, 1, 0, 0, 0, 1, 1, 1, 2, 0, 0, 0};
constexpr std::int32_t k_aileronThrow[N] = {1274, 1001, 1092, 1274, 1456, 909,  909,  1092, 1092, 1456, 1092,
                                            1092, 1092, 1092, 1092, 1092, 1001, 1456, 1092, 1092, 1092};
constexpr std::int32_t k_wingArea[N] = {215, 227, 227, 200, 200, 187, 187, 205, 205, 200, 205,
                                        205, 205, 205, 205, 205, 227, 192, 205, 205, 205};
constexpr std::int32_t k_span[N] = {852, 842, 842, 852, 852, 842, 842, 842, 842, 852, 842,
                                    842, 842, 842, 842, 842, 842, 852, 842, 842, 842};
// A quarter of the span in the same record, rounded down: 852 gives 213 and 842 gives 210.
constexpr std::int32_t k_aileronSpan[N] = {213, 210, 210, 213, 213, 210, 210, 210, 210, 213, 210,
                                           210, 210, 210, 210, 210, 210, 213, 210, 210, 210};
constexpr std::int32_t k_bodyDragArea[N] = {5200, 4600, 4600, 5200, 5200, 4600, 4600, 4600, 4600, 5200, 4600,
                                            4600, 4600, 4600, 4600, 4600, 4600, 5200, 4600, 4600, 4600};
constexpr std::int32_t k_tailFigure[N] = {69, 53, 53, 69, 69, 53, 53, 53, 53, 69, 53,
                                          53, 53, 53, 53, 53, 53, 69, 53, 53, 53};
// Record narrows these to 16 signed bits. The largest, 28335, fits below 32767; a larger figure
// would come out negative.
constexpr std::int32_t k_tailArea[N] = {22760, 28335, 28335, 22760, 22760, 28335, 28335, 28335, 28335, 22760, 28335,
                                        28335, 28335, 28335, 28335, 28335, 28335, 22760, 28335, 28335, 28335};
constexpr std::int32_t k_tailLiftFactor[N] = {114, 100, 100, 114, 114, 100, 100, 100, 100, 114, 100,
                                              100, 100, 100, 100, 100, 100, 114, 100, 100, 100};
constexpr std::int32_t k_tailAspect[N] = {48, 40, 40, 48, 48, 40, 40, 40, 40, 48, 40,
                                          40, 40, 40, 40, 40, 40, 48, 40, 40, 40};
constexpr std::int32_t k_finArea[N] = {7340,  11148, 11148, 7340,  7340,  11148, 11148, 11148, 11148, 7340, 11148,
                                       11148, 11148, 11148, 11148, 11148, 11148, 7340,  11148, 11148, 11148};
constexpr std::int32_t k_diveEngineSpeed[N] = {1400, 2200, 2200, 1400, 1400, 2200, 2200, 2200, 2200, 1400, 2200,
                                               2200, 2200, 2200, 2200, 2200, 2200, 1400, 2200, 2200, 2200};
// Lower than the dive figure of the same record: 1150 against 1400, or 2000 against 2200.
constexpr std::int32_t k_fullEngineSpeed[N] = {1150, 2000, 2000, 1150, 1150, 2000, 2000, 2000, 2000, 1150, 2000,
                                               2000, 2000, 2000, 2000, 2000, 2000, 1150, 2000, 2000, 2000};
constexpr std::int32_t k_aileronDrag[N] = {20, 100, 100, 40, 40, 40,  40, 20, 20, 20, 20,
                                           20, 20,  20,  20, 20, 100, 20, 20, 20, 20};
constexpr std::int32_t k_engineSample[N] = {29697, 29698, 29698, 29697, 29697, 29698, 29698, 29697, 29698, 29697, 29698,
                                            29698, 29698, 29698, 29698, 29698, 29698, 29697, 29698, 29698, 29698};
// The doubled value -320 falls on records 1, 2, 5, 6 and 16, which are also the ones with dihedral
// 910 and tail arm 532.
constexpr std::int32_t k_wingMoment[N] = {-160, -320, -320, -160, -160, -320, -320, -160, -160, -160, -160,
                                          -160, -160, -160, -160, -160, -320, -160, -160, -160, -160};
constexpr std::int32_t k_dihedral[N] = {455, 910, 910, 455, 455, 910, 910, 455, 455, 455, 455,
                                        455, 455, 455, 455, 455, 910, 0,   455, 455, 455};
constexpr std::int32_t k_torqueFactor[N] = {686, 570, 570, 686, 686, 555, 555, 686, 686, 686, 686,
                                            686, 686, 686, 686, 264, 570, 570, 686, 686, 686};
constexpr std::int32_t k_structuralSpeed[N] = {820, 1340, 1160, 735, 700, 1340, 1340, 800, 800, 700, 800,
                                               800, 800,  800,  800, 800, 1340, 750,  800, 800, 800};
// The two ceiling columns need more than 16 bits, so Record copies them without the narrowing cast
// that the other columns get.
constexpr std::int32_t k_ceiling[N] = {426720, 609600, 609600, 487680, 487680, 609600, 609600,
                                       548640, 609600, 487680, 548640, 548640, 548640, 548640,
                                       548640, 548640, 609600, 426720, 548640, 548640, 548640};
// Lies 60960 below the ceiling of the same record throughout, for example 426720 - 365760.
constexpr std::int32_t k_combatCeiling[N] = {365760, 548640, 548640, 426720, 426720, 548640, 548640,
                                             487680, 548640, 426720, 487680, 487680, 487680, 487680,
                                             487680, 487680, 548640, 365760, 487680, 487680, 487680};
constexpr std::int32_t k_gunSample[N] = {29709, 29709, 29709, 29709, 29711, 29709, 29709, 29709, 29709, 29709, 29709,
                                         29709, 29709, 29709, 29710, 29710, 29710, 29710, 29710, 29710, 29710};
// 65535 is NO_SAMPLE; records 1 and 2 are the ones with a second sample. The value needs an
// unsigned field, since as a signed 16-bit number it would read as -1 and no longer compare equal
// to NO_SAMPLE.
constexpr std::int32_t k_secondGunSample[N] = {65535, 29711, 29711, 65535, 65535, 65535, 65535,
                                               65535, 65535, 65535, 65535, 65535, 65535, 65535,
                                               65535, 65535, 65535, 65535, 65535, 65535, 65535};
constexpr std::int32_t k_pitchInertia[N] = {1600, 2200, 2200, 2000, 2000, 2200, 2200, 2200, 2200, 2000, 2200,
                                            2200, 2200, 2200, 2200, 2200, 2200, 1800, 2200, 2200, 2200};
constexpr std::int32_t k_yawInertia[N] = {1200, 1500, 1500, 1200, 1200, 1500, 1500, 1500, 1500, 1200, 1500,
                                          1500, 1500, 1500, 1500, 1500, 1500, 900,  1500, 1500, 1500};
constexpr std::int32_t k_rollInertia[N] = {500, 800, 800, 500, 500, 800, 800, 500, 800, 500, 800,
                                           800, 800, 800, 800, 800, 800, 500, 800, 800, 800};
constexpr std::int32_t k_gyroFactor[N] = {100, 2, 2, 70, 70, 2, 2, 1, 1, 70, 1, 1, 1, 1, 1, 1, 0, 90, 1, 1, 1};
constexpr std::int32_t k_liftArm[N] = {-125, -125, -125, -125, -125, -125, -125, -125, -125, -125, -125,
                                       -125, -125, -125, -125, -175, -125, -125, -125, -125, -125};
constexpr std::int32_t k_tailArm[N] = {472, 532, 532, 472, 472, 532, 532, 472, 472, 472, 472,
                                       472, 472, 472, 472, 472, 532, 472, 472, 472, 472};
// Four shape numbers per record, copied in the order written here. The order is not numeric in a
// row such as 13, 23, 22, 24, so the rows must not be sorted.
constexpr std::int16_t kCockpit[N][4] = {
    {13, 23, 22, 24}, {18, 19, 20, 21}, {18, 19, 20, 21}, {1, 2, 3, 4},     {1, 2, 3, 4},     {14, 15, 16, 17},
    {70, 71, 72, 73}, {13, 23, 22, 24}, {13, 23, 22, 24}, {13, 23, 22, 24}, {13, 23, 22, 24}, {13, 23, 22, 24},
    {13, 23, 22, 24}, {13, 23, 22, 24}, {13, 23, 22, 24}, {9, 10, 11, 12},  {58, 59, 60, 69}, {5, 6, 7, 8},
    {13, 23, 22, 24}, {13, 23, 22, 24}, {13, 23, 22, 24}};
// Eleven points per record, the length of the copy loop in Record. Within a row the values fall or
// stay level and never rise: record 0 runs from 5000 down to 950 and repeats 950 at the end.
constexpr std::int16_t kThrust[N][11] = {{5000, 4200, 3400, 2600, 2050, 1700, 1350, 1150, 1000, 950, 950},
                                         {6000, 4550, 3800, 3100, 2600, 2250, 1950, 1650, 1500, 1400, 1300},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {4800, 4000, 3200, 2500, 2150, 1800, 1450, 1250, 1100, 1050, 1050},
                                         {3800, 2500, 1800, 1400, 1350, 1000, 850, 750, 700, 650, 550},
                                         {7000, 6000, 4900, 3600, 2800, 2250, 1950, 1650, 1500, 1400, 1300},
                                         {7000, 6000, 4900, 3600, 2800, 2250, 1950, 1650, 1500, 1400, 1300},
                                         {4500, 3500, 2500, 1800, 1400, 1050, 900, 800, 700, 650, 600},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {3800, 2500, 1800, 1400, 1350, 1000, 850, 750, 700, 650, 550},
                                         {3800, 2500, 1800, 1400, 1350, 1000, 850, 750, 700, 650, 550},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {7000, 5400, 4400, 3600, 2850, 2100, 1400, 900, 600, 400, 200},
                                         {5800, 4600, 3600, 2600, 1950, 1400, 1050, 850, 750, 740, 730},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650},
                                         {5000, 3800, 2700, 2000, 1600, 1150, 1000, 900, 750, 700, 650}};
// One curve shared by the aircraft records. It starts at 0, peaks at 1870 in entry 3, returns to 0
// at the middle entry 18, peaks again at 1200 in entry 33 and ends at 0. The entries are unsigned,
// so the curve itself carries no direction.
constexpr std::uint16_t kLift[37] = {0,   625, 1250, 1870, 1100, 1000, 910, 810,  707, 550, 480, 360, 250,
                                     180, 120, 90,   60,   30,   0,    10,  20,   30,  40,  50,  70,  100,
                                     200, 300, 400,  500,  600,  700,  800, 1200, 800, 400, 0};
// Rises from entry to entry. The first value, 10, is kept by five records only; Record replaces it
// in the others.
constexpr std::int16_t kDrag[19] = {10,   30,   130,  250,  400,  550,  707,  810,  910, 1000,
                                    1130, 1300, 1500, 1700, 1900, 2100, 2300, 2600, 3000};

// The pointers in AircraftTypes and the references handed out by the lookups lead into this array,
// so it must keep its place. A second fill writes the same values over the old ones and leaves
// those pointers good.
AircraftType records[N];
// Ground vehicles: the leading values, the rest zero.
AircraftType groundTypes[2];

// Assembles one record by value. The braces zero the whole structure first, so a field with no
// line below reads as 0. The index is not checked here: the caller must keep r within 0 to N - 1,
// as the loop in AircraftTypeInit does.
AircraftType Record(int r) {
  AircraftType t{};
  // The columns are 32 bits wide and the fields mostly narrower, hence the explicit casts. A new
  // column value has to fit the type named in its cast, because the cast drops the high bits
  // without a warning.
  t.emptyWeight = static_cast<std::int16_t>(k_emptyWeight[r]);
  t.fuelCapacity = 130000000;
  t.nameText = static_cast<std::int16_t>(k_nameText[r]);
  t.shape = static_cast<std::int16_t>(k_shape[r]);
  t.fuelFlow = 180;
  t.cruiseFuelFlow = 144;
  t.maxLevelSpeed = static_cast<std::uint16_t>(k_maxLevelSpeed[r]);
  t.slowSpeed = static_cast<std::uint16_t>(k_slowSpeed[r]);
  t.cruiseSpeed = static_cast<std::uint16_t>(k_cruiseSpeed[r]);
  t.climbSpeed = static_cast<std::uint16_t>(k_climbSpeed[r]);
  t.climbPitch = static_cast<std::uint16_t>(k_climbPitch[r]);
  t.zeroThrustSpeed = static_cast<std::uint16_t>(k_zeroThrustSpeed[r]);
  t.acceleration = 12000;
  for (int i = 0; i < 4; ++i) t.cockpitShapes[i] = kCockpit[r][i];
  t.engineKind = static_cast<std::uint8_t>(k_engineKind[r]);
  t.span = static_cast<std::int16_t>(k_span[r]);
  t.aileronSpan = static_cast<std::int16_t>(k_aileronSpan[r]);
  t.aileronThrow = static_cast<std::uint16_t>(k_aileronThrow[r]);
  t.wingArea = static_cast<std::int16_t>(k_wingArea[r]);
  t.bodyDragArea = static_cast<std::int16_t>(k_bodyDragArea[r]);
  t.dihedral = static_cast<std::uint16_t>(k_dihedral[r]);
  t.aileronDrag = static_cast<std::uint8_t>(k_aileronDrag[r]);
  t.tailFigure = static_cast<std::int16_t>(k_tailFigure[r]);
  t.tailDownAngle = 2549;
  t.tailArea = static_cast<std::int16_t>(k_tailArea[r]);
  t.tailLiftFactor = static_cast<std::int16_t>(k_tailLiftFactor[r]);
  t.tailDragFactor = 57;
  t.finFactor = 100;
  t.finDragFactor = 300;
  t.tailAspect = static_cast<std::int16_t>(k_tailAspect[r]);
  t.finArea = static_cast<std::int16_t>(k_finArea[r]);
  t.autoRollRate = 10923;
  t.autoPitchRate = 4551;
  t.diveEngineSpeed = static_cast<std::uint16_t>(k_diveEngineSpeed[r]);
  t.windmillSpeed = 400;
  t.fullEngineSpeed = static_cast<std::uint16_t>(k_fullEngineSpeed[r]);
  t.torqueFactor = static_cast<std::int16_t>(k_torqueFactor[r]);
  t.idleEngineSpeed = 800;
  t.structuralSpeed = static_cast<std::uint16_t>(k_structuralSpeed[r]);
  t.ceiling = k_ceiling[r];
  t.combatCeiling = k_combatCeiling[r];
  t.gunSample = static_cast<std::uint16_t>(k_gunSample[r]);
  t.secondGunSample = static_cast<std::uint16_t>(k_secondGunSample[r]);
  t.engineSample = static_cast<std::uint16_t>(k_engineSample[r]);
  t.pitchInertia = static_cast<std::int16_t>(k_pitchInertia[r]);
  t.yawInertia = static_cast<std::int16_t>(k_yawInertia[r]);
  t.rollInertia = static_cast<std::int16_t>(k_rollInertia[r]);
  t.slipstreamFactor = 1;
  t.gyroFactor = static_cast<std::int16_t>(k_gyroFactor[r]);
  t.wingMoment = static_cast<std::int16_t>(k_wingMoment[r]);
  t.momentFactor = 137;
  t.fullTankArm = -30;
  t.liftArm = static_cast<std::int16_t>(k_liftArm[r]);
  t.tailArm = static_cast<std::int16_t>(k_tailArm[r]);
  t.incidence = 364;
  t.tailIncidence = 0;
  for (int i = 0; i < 37; ++i) t.liftTable[i] = kLift[i];
  t.stallAngle = 2731;
  // These are the records whose engine kind is 2, listed by number. Inserting or reordering
  // records means renumbering this list as well as the columns.
  const bool dragA = r == 0 || r == 3 || r == 4 || r == 9 || r == 17;
  for (int i = 0; i < 19; ++i) t.dragTable[i] = kDrag[i];
  // Changes the first point alone, after the shared curve has been copied: record 1 starts 5, 30,
  // 130 where record 0 starts 10, 30, 130. Done before the copy, the 5 would be overwritten.
  if (!dragA) t.dragTable[0] = 5;
  for (int i = 0; i < 11; ++i) t.thrustTable[i] = kThrust[r][i];
  t.shadowShape = SHAPE_SHADOW;
  return t;
}

// Sets four fields and leaves the others zero, including cruise speed and fuel flow. Code that
// divides by a speed from such a record must test it first, as FuelShort does.
AircraftType GroundType(std::int16_t shape) {
  AircraftType t{};
  t.emptyWeight = 5539;
  t.fuelCapacity = 130000000;
  t.nameText = 1298;
  t.shape = shape;
  return t;
}

// Type number to record.
constexpr int kTypeRecord[22] = {0, 1, 17, 15, 3, 5, 6, 16, 4, 7, 8, 9, 10, 11, 12, 13, 14, 20, 18, 18, 19, 2};

// Exists for its constructor, which fills the table during static initialisation.
struct StaticInit {
  StaticInit() { AircraftTypeInit(); }
};

}  // namespace

// The empty braces make these null before any constructor runs, which lets the lookups use slot 0
// as the sign that the table has not been filled.
const AircraftType* AircraftTypes[AIRCRAFT_TYPE_COUNT] = {};

// Fills the records before it sets a pointer, so a slot that is not null leads to a finished
// record. Running it again repeats the same values at the same addresses.
void AircraftTypeInit() {
  for (int r = 0; r < N; ++r) records[r] = Record(r);
  groundTypes[0] = GroundType(SHAPE_GROUNDTYPE_22);
  groundTypes[1] = GroundType(SHAPE_GROUNDTYPE_23);
  // Type 21 leads to record 2, and types 18 and 19 both lead to record 18. Comparing record
  // addresses therefore cannot tell those last two types apart.
  for (int t = 0; t < 22; ++t) AircraftTypes[t] = &records[kTypeRecord[t]];
  // The ground types lie outside the numbered records, so AircraftRecord cannot reach them.
  AircraftTypes[22] = &groundTypes[0];
  AircraftTypes[23] = &groundTypes[1];
}

namespace {
// Objects in one file are initialised in the order of their definitions. Standing below the record
// arrays, this one fills them after their own initialisation, which could otherwise wipe the
// values.
const StaticInit staticInit;
}  // namespace

// The range test makes the reference valid for bad numbers too: -1 and 24 both give the ground
// record of type 22.
const AircraftType& AircraftTypeOf(int type) {
  if (!AircraftTypes[0]) AircraftTypeInit();
  return *AircraftTypes[type >= 0 && type < AIRCRAFT_TYPE_COUNT ? type : TYPE_GROUND_DEFAULT];
}

// Takes a record number, so AircraftRecord(2) is the machine that AircraftTypeOf(21) returns. A
// number outside the range gives record 0, an aircraft, unlike AircraftTypeOf, which falls back to
// a ground type.
const AircraftType& AircraftRecord(int r) {
  if (!AircraftTypes[0]) AircraftTypeInit();
  return records[r >= 0 && r < N ? r : 0];
}
