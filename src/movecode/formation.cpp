// Formations.
#include "movecode/formation.h"

#include "3d/simlink.h"
#include "general/maths.h"
#include "movecode/moveprim.h"

namespace {

// Works out the point an aircraft should hold in its group and leaves it in the shared MoveTarget.
// The group's first aircraft gets a fixed offset, a flight leader is placed from the group leader
// by the wing tables, and the other members are placed from their flight leader by the flight
// tables. A table entry is a distance, a bearing added to the reference's heading and a height,
// with 65536 bearing units to the circle. The result holds just until the next call writes
// MoveTarget. Record names stay 0 until FormationTableInit has run; the stations do not need them.
constexpr std::uint16_t B120 = 21845, B240 = 43691, B180 = 32768, B90 = 16384, B135 = 24576, B225 = 40960;
constexpr std::uint16_t B270 = 49152, B45 = 8192, B315 = 57344, B150 = 27307, B210 = 38229;

// Text names of the records.
constexpr std::uint16_t TEXT_FLATV = 1523, TEXT_STACKEDV = 1524, TEXT_TWOV = 1525, TEXT_DIAMOND = 1526;
constexpr std::uint16_t TEXT_FILLEDV = 1527, TEXT_FLATBOX = 1528, TEXT_STACKEDBOX = 1529, TEXT_SHEPHERD = 1530;
constexpr std::uint16_t TEXT_STACKEDLINE = 1539, TEXT_STACKEDV_FORM = 1540, TEXT_BAIT = 1541;
constexpr std::uint16_t TEXT_DIAGONALLINE = 1542, TEXT_ABREAST = 1543;

// Rows stand in formation-number order, as in kFlightNames, and the first entry belongs to flight
// slot 1. Entries left out are zero, so in the table-driven formations such a slot falls on the
// leader's own place. Bearings past 32768 lie to the left: 63716 is 65536 - 1820, ten degrees left
// of the nose.
FlightFormation flight[FORMATION_COUNT] = {
    {0,
     {{2800, B120, 500, 2}, {2800, B240, 1000, 2}, {5600, B120, 1500, 2}, {5600, B240, 2000, 2}, {8400, B120, 2500, 2}},
     0},
    {0,
     {{6000, B90, 0, 2}, {6000, B180, 1000, 2}, {8400, B135, 1000, 2}, {12000, B180, 2000, 2}, {13380, 27926, 2000, 2}},
     0},
    {0,
     {{2800, B120, 0, 2}, {2800, B240, 0, 2}, {5600, B120, 1000, 2}, {5600, B240, 1000, 2}, {4000, B180, 2000, 2}},
     0},
    {0, {{6000, B180, 0, 1}, {6000, B90, 0, 1}, {8400, B135, 0, 1}, {12000, B180, 0, 1}, {13380, 27926, 0, 1}}, 0},
    {0, {{2800, B120, 0, 1}, {2800, B240, 0, 1}, {5600, B120, 0, 1}, {5600, B240, 0, 1}, {8400, B120, 0, 1}}, 0},
    {0,
     {{2800, B120, 0, 2}, {2800, B240, 0, 2}, {5600, B120, 1000, 2}, {8400, B120, 1000, 2}, {6260, 29400, 1000, 2}},
     0},
    {0,
     {{3000, B120, 1500, 2},
      {3000, B240, 1500, 2},
      {7800, B180, 3000, 2},
      {12000, B120, 2500, 2},
      {12000, B240, 2500, 2}},
     0},
    {0,
     {{15000, 0, -10000, 0},
      {15000, 1820, -10000, 0},
      {15000, 63716, -10000, 0},
      {15000, 3641, -10000, 0},
      {15000, 61895, -10000, 0}},
     0},
    {0, {{10000, 29127, 0, 1}, {10000, B240, 0, 1}, {20000, B120, 0, 1}, {20000, B240, 0, 1}, {30000, B120, 0, 1}}, 0},
    {0,
     {{1500, B120, 0, 1},
      {1500, B120, 0, 1},
      {1500, B240, 0, 1},
      {3000, B120, 0, 1},
      {3000, B240, 0, 1},
      {4500, B120, 0, 1},
      {1500, B120, 0, 1},
      {1500, B240, 0, 1},
      {3000, B120, 0, 1},
      {3000, B240, 0, 1},
      {4500, B120, 0, 1}},
     0},
    {0,
     {{25000, B225, 0, 1},
      {25000, B90, 0, 1},
      {25000, B270, 0, 1},
      {25000, B45, 0, 1},
      {25000, B180, 0, 1},
      {25000, B315, 0, 1},
      {25000, B135, 0, 1}},
     0},
    {0,
     {{5000, B225, 0, 1},
      {5000, B90, 0, 1},
      {5000, B270, 0, 1},
      {5000, B45, 0, 1},
      {5000, B180, 0, 1},
      {5000, B315, 0, 1},
      {5000, B135, 0, 1}},
     0},
    {0, {{8000, B120, 0, 1}, {8000, B240, 0, 1}, {14000, B150, 0, 1}, {14000, B210, 0, 1}, {13000, B180, 0, 1}}, 0},
    {0,
     {{1500, B180, 0, 1},
      {3000, B180, 0, 1},
      {4500, B180, 0, 1},
      {6000, B180, 0, 1},
      {7500, B180, 0, 1},
      {9000, B180, 0, 1},
      {10500, B180, 0, 1},
      {12000, B180, 0, 1},
      {13500, B180, 0, 1},
      {15000, B180, 0, 1},
      {16500, B180, 0, 1},
      {18000, B180, 0, 1}},
     0},
};
constexpr std::uint16_t kFlightNames[FORMATION_COUNT] = {
    TEXT_STACKEDV, TEXT_STACKEDBOX, TEXT_DIAMOND, TEXT_FLATBOX, TEXT_FLATV, TEXT_TWOV,  TEXT_FILLEDV,
    TEXT_SHEPHERD, TEXT_FLATV,      TEXT_FLATV,   TEXT_FLATV,   TEXT_FLATV, TEXT_FLATV, TEXT_FLATV};

// Entry 0 serves wing slot 0; entries 1 and 2 serve the next flights and are reused at larger
// multiples by WingSlotPosition, so their distances and heights must make sense when doubled or
// tripled.
WingFormation wing[6] = {
    {0, {{140000, B180, 30480, 2}, {10000, B135, 5000, 2}, {10000, B225, 10000, 2}}, 0},
    {0, {{140000, B180, 30480, 2}, {10000, B180, 10000, 2}, {20000, B180, 20000, 2}}, 0},
    {0, {{140000, B180, 121920, 2}, {50000, B135, 10000, 2}, {100000, 0, -30000, 0}}, 0},
    {0, {{140000, B180, 30480, 2}, {10000, B90, 10000, 2}, {20000, B90, 20000, 2}}, 0},
    {0, {{140000, B180, 30480, 2}, {10000, B120, 10000, 2}, {20000, B120, 20000, 2}}, 0},
    {0, {{140000, B180, 30480, 2}, {20000, B150, 0, 1}, {20000, B210, 0, 1}}, 0},
};
constexpr std::uint16_t kWingNames[6] = {TEXT_STACKEDV_FORM, TEXT_STACKEDLINE,  TEXT_BAIT,
                                         TEXT_ABREAST,       TEXT_DIAGONALLINE, TEXT_STACKEDLINE};

// The sine counts 32768 as one, and adding 0x4000 before the shift rounds to the nearest
// centimetre: 2800 with a sine of 16384 gives 1400. The product needs 64 bits.
std::int32_t Fix15(std::int32_t d, std::int16_t s) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(d) * s + 0x4000) >> 15);
}

// Scales a 16-bit draw to 0 to n - 1. The product is unsigned because 65535 * 50000 does not fit a
// signed 32-bit word.
std::int32_t Draw(std::int32_t n) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(Maths.RandomNext()) * n) >> 16);
}

// Without a leader the aircraft is its own reference, so its station moves along with it.
const MobileItem& Reference(const AirItem& a, const MobileItem* r) { return r ? *r : a; }

// Positions are 32-bit words that wrap: a station is worked out in 64 bits
// and kept modulo 2^32.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int32_t* SetPoint(std::int64_t x, std::int64_t y, std::int64_t z) {
  MoveTarget.targetX = Wrap(x);
  MoveTarget.targetY = Wrap(y);
  MoveTarget.targetZ = Wrap(z);
  return &MoveTarget.targetX;
}

std::int32_t* Position(AirItem& a, int number, bool escort) {
  // Slot 0 is tested first because it has no table entry. Its offsets lie along the world axes and
  // do not turn with the heading: 10 m along X for an escort, otherwise 20 m up.
  if (a.slot == 0) {
    const MobileItem& g = Reference(a, a.groupLeader);
    return escort ? SetPoint(std::int64_t{g.X} + 1000, g.Y, g.Z) : SetPoint(g.X, std::int64_t{g.Y} + 2000, g.Z);
  }
  if (a.FlightSlot() != 0) return FormationSlotPosition(a, number);
  return WingSlotPosition(a, number);
}

}  // namespace

const FlightFormation* FlightFormationTable[FORMATION_COUNT] = {
    &flight[0], &flight[1], &flight[2], &flight[3],  &flight[4],  &flight[5],  &flight[6],
    &flight[7], &flight[8], &flight[9], &flight[10], &flight[11], &flight[12], &flight[13]};
// Six records serve all the formation numbers: 5 to 11 share the first one, and 12, the escort,
// and 13 share the last.
const WingFormation* WingFormationTable[FORMATION_COUNT] = {&wing[0], &wing[1], &wing[2], &wing[3], &wing[4],
                                                            &wing[0], &wing[0], &wing[0], &wing[0], &wing[0],
                                                            &wing[0], &wing[0], &wing[5], &wing[5]};

void FormationTableInit() {
  for (int i = 0; i < FORMATION_COUNT; ++i) flight[i].name = kFlightNames[i];
  for (int i = 0; i < 6; ++i) wing[i].name = kWingNames[i];
}

// Both ends are checked, so -1 and 14 each read as formation 0 and the tables can be indexed with
// the result.
int FormationIndex(int number) { return number >= 0 && number < FORMATION_COUNT ? number : 0; }

std::int32_t* FormationPosition(AirItem& a) { return Position(a, FormationIndex(a.FormationNumber()), false); }

// The aircraft's own formation number plays no part here; the escort tables are used whatever it
// is.
std::int32_t* EscortPosition(AirItem& a) { return Position(a, FORMATION_ESCORT, true); }

std::int32_t* FormationSlotPosition(AirItem& a, int number) {
  number = FormationIndex(number);
  // Flight slots count from 1 and entries from 0. The slot is not checked against the table, so it
  // must not exceed FLIGHT_FORMATION_SLOTS.
  const int s = a.FlightSlot() - 1;
  const MobileItem& l = Reference(a, a.leader);
  if (s < 0) return SetPoint(l.X, l.Y, l.Z);  // the flight leader keeps its own place
  const FormationSlot& e = FlightFormationTable[number]->slots[s];
  // The 16-bit cast wraps the sum round the circle: heading 60000 plus bearing 21845 gives 16309.
  const std::uint16_t angle = static_cast<std::uint16_t>(l.Heading + e.bearing);
  std::int16_t sine = 0, cosine = 0;
  Maths.SinCosFine(angle, sine, cosine);
  std::int64_t x = l.X, y = l.Y, z = l.Z;
  // The rings' centre lies one distance behind the leader: toward -Z for a
  // leader heading north (as the battlefields lay flights out), and turned
  // with the leader's heading otherwise. Left fixed toward -Z whatever the
  // heading, the slot whose angle came round to north stood on the leader's
  // own place.
  std::int64_t ringX = 0, ringZ = -e.distance;
  // Heading 0 keeps the exact offset set above. For a leader heading 16384, a 5000 cm ring has its
  // centre about 5000 cm toward -X and almost none along Z.
  if (l.Heading != 0 && (number == 10 || number == 11)) {
    std::int16_t hs = 0, hc = 0;
    Maths.SinCosFine(l.Heading, hs, hc);
    ringX = -Fix15(e.distance, hs);
    ringZ = -Fix15(e.distance, hc);
  }
  switch (number) {
    case 9: {
      // A loose gaggle: anywhere in a 500 m square, one of 18 headings.
      x += Draw(50000) - 25000;
      // Height comes from the slot, not the table: slot 1 is level with the leader and slot 5 is
      // 3600 cm above. The place is drawn anew at each call, so asking twice gives two different
      // stations.
      y += s * 900;
      z += Draw(50000) - 25000;
      MoveTarget.targetBearing = static_cast<std::uint16_t>(Draw(18) * 3641);
      break;
    }
    case 10:
      // A ring facing out, round the centre behind the leader: each slot at its
      // angle round the centre, as on the ring below, and heading away from
      // it, as the leader at the ring's top does. (Mirrored in Z and turned
      // about, the slot at 180 degrees stood 1 cm from the leader and the
      // two collided at the start.)
      x += ringX + Fix15(e.distance, sine);
      y += e.height;
      z += ringZ + Fix15(e.distance, cosine);
      MoveTarget.targetBearing = angle;
      break;
    case 11:  // a ring
      x += ringX + Fix15(e.distance, sine);
      z += ringZ + Fix15(e.distance, cosine);
      MoveTarget.targetBearing = angle;
      break;
    // The bearing in MoveTarget is left as it was; only formations 9 to 11 set one.
    default:
      x += Fix15(e.distance, sine);
      y += e.height;
      z += Fix15(e.distance, cosine);
      break;
  }
  return SetPoint(x, y, z);
}

std::int32_t* WingSlotPosition(AirItem& a, int number) {
  number = FormationIndex(number);
  // Flights past the third repeat the second and third entries, further out.
  int w = a.WingSlot();
  std::int32_t times = 1;
  if (w > 2) {
    // Wing slots 3 and 4 use entries 1 and 2 at twice the distance and height, slots 5 and 6 at
    // three times. In formation 0, slot 3 therefore stands 20000 cm out and 10000 cm up.
    times = (w + 1) / 2;
    w = 1 + ((w - 1) & 1);
  }
  const FormationSlot& e = WingFormationTable[number]->slots[w];
  const MobileItem& g = Reference(a, a.groupLeader);
  const std::uint16_t angle = static_cast<std::uint16_t>(g.Heading + e.bearing);
  std::int16_t sine = 0, cosine = 0;
  Maths.SinCosFine(angle, sine, cosine);
  // 140000 times a full sine passes 32 bits, so the distance is widened before it is multiplied.
  const std::int64_t d = static_cast<std::int64_t>(e.distance) * times;
  return SetPoint(g.X + d * sine / 32768, g.Y + static_cast<std::int64_t>(e.height) * times, g.Z + d * cosine / 32768);
}
