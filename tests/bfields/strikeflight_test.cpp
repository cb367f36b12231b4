// A strike flown headless on our own sample battlefield, loaded by the
// loader onto flat ground: a flight of two takes off from its aerodrome,
// flies its route in formation, attacks a column of lorries, flies home,
// lands and parks; the transients stay within their cap after every purge
// and the heap stays steady from the take-off to the attack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The heap count: the address sanitizer's when it runs, else the C library's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRIKE_ASAN 1
#endif
#endif
#if !defined(STRIKE_ASAN) && defined(__SANITIZE_ADDRESS__)
#define STRIKE_ASAN 1
#endif
#if defined(STRIKE_ASAN)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#define STRIKE_ASAN 0
#include <malloc.h>
#endif

#include "3d/items.h"
#include "3d/simlink.h"
#include "bfields/bfload.h"
#include "bfields/persons.h"
#include "common/fataltext.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "loadfixture.h"
#include "movecode/achandlers.h"
#include "movecode/automove.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/formation.h"
#include "movecode/groundmove.h"
#include "movecode/impacts.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/transients.h"
#include "movecode/transmove.h"

namespace {

constexpr std::int32_t GROUND = 5000;          // cm
constexpr std::uint16_t STRIKE_FILE = 0x0101;  // level 1, file 1
constexpr std::uint8_t MOVE_TAKEOFF_CODE = 4;

std::vector<std::uint8_t> StrikeBytes;

bool StrikeSource(std::uint16_t file, std::vector<std::uint8_t>& bytes) {
  if (file != STRIKE_FILE) return false;
  bytes = StrikeBytes;
  return true;
}

std::int32_t Flat(const Item&) { return GROUND; }
std::int32_t FlatUnder(const Item&, std::uint16_t, std::uint16_t) { return GROUND; }
std::int32_t FlatPoint(std::int32_t, std::int32_t, std::int32_t) { return GROUND; }
int Contact(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
  pitch = roll = 0;
  return item.Y <= GROUND ? 1 : 0;
}
void Settle(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
  pitch = roll = 0;
  item.Y = GROUND;
}
std::uint16_t NoShapeDamage(std::uint16_t) { return 0; }

// Each aircraft's weapon stores, by UID: two guns and one bomb rack, the
// rounds in bytes 9 and 10 (the high half of the 32-bit count).
struct Stores {
  std::uint8_t guns[2][16];
  std::uint8_t rack[16];
};
std::map<std::uint16_t, Stores> Weapons;

void Load(std::uint8_t* store, int rounds) {
  std::memset(store, 0, 16);
  store[9] = static_cast<std::uint8_t>(rounds & 0xFF);
  store[10] = static_cast<std::uint8_t>(rounds >> 8);
}
int RoundsIn(const std::uint8_t* store) { return store[9] | (store[10] << 8); }

std::uint8_t* Launcher(Item& item, int n, int kind, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  const auto it = Weapons.find(item.UID());
  if (it == Weapons.end()) return nullptr;
  x = item.X;
  y = item.Y;
  z = item.Z;
  if (kind == LAUNCHER_BOMB_RACK) return n == 0 ? it->second.rack : nullptr;
  return n < 2 ? it->second.guns[n] : nullptr;
}

// What a bullet or bomb meets: a ground mobile within 3 m of the path the
// transient flew since it last looked (a bullet looks every 4th step); the
// headless shapes have no collision boxes.
Item* Collision(Item& t, std::int32_t point[3], std::int32_t& member) {
  const auto& m0 = static_cast<const TransientItem&>(t);
  const double dt = 4.0 * Clock.stepLength;  // bullets look every 4th step
  const double sx = t.X - dt * m0.velocityX / 10, sy = t.Y - dt * m0.velocityY / 10, sz = t.Z - dt * m0.velocityZ / 10;
  const double dx = t.X - sx, dy = t.Y - sy, dz = t.Z - sz;
  const double len2 = dx * dx + dy * dy + dz * dz;
  for (MobileItem* m = ThePersons.mobileList; m; m = m->listLink) {
    double k = len2 > 0 ? ((m->X - sx) * dx + (m->Y - sy) * dy + (m->Z - sz) * dz) / len2 : 1;
    k = k < 0 ? 0 : k > 1 ? 1 : k;
    const double px = sx + k * dx, py = sy + k * dy, pz = sz + k * dz;
    const double ex = px - m->X, ey = py - m->Y, ez = pz - m->Z;
    if (ex * ex + ey * ey + ez * ez < 300.0 * 300.0) {
      point[0] = static_cast<std::int32_t>(px);
      point[1] = static_cast<std::int32_t>(py);
      point[2] = static_cast<std::int32_t>(pz);
      member = -1;
      return m;
    }
  }
  return nullptr;
}

// The strengths the headless shapes lack: the column's vehicles (4) and the
// bullet (8), so that about half the hits destroy a vehicle; every other
// header is the shape's own.
constexpr std::uint16_t LORRY_SHAPE = 90, STAFFCAR_SHAPE = 91, BULLET_SHAPE = 53;
const ShapeHeader* StrongHeader(int shape) {
  static std::map<int, ShapeHeader> made;
  const ShapeHeader* own = GetShapeHeader(shape);
  if (!own || (shape != LORRY_SHAPE && shape != STAFFCAR_SHAPE && shape != BULLET_SHAPE)) return own;
  ShapeHeader& h = made[shape];
  h = *own;
  h.damage = static_cast<std::uint16_t>((h.damage & ~0x3F) | (shape == BULLET_SHAPE ? 8 : 4));
  return &h;
}
}  // namespace

class StrikeFlightTest : public BFLoadTest {
 protected:
  void SetUp() override {
    OpenLoad("strike", GROUND, StrikeSource);
    Session.multiplayer = 0;
    Session.host = 0;
    Clock.stepLength = 3;
    Clock.gameTime = 0;
    SetRouteGroundSource(FlatPoint);
    SetProfileGroundSource(FlatPoint);
    SetFlightGroundSource(FlatUnder);
    SetTerrainContactSource(Contact);
    SetFlightGroundSources({Contact, Settle, FlatUnder, NoShapeDamage});
    SetGroundUnderSource(FlatUnder);
    AircraftHandlerSources a{};
    a.groundUnder = Flat;
    a.contact = Contact;
    a.launcher = Launcher;
    SetAircraftHandlerSources(a);
    TransientMotionSource t{};
    t.ground = Flat;
    t.collision = Collision;
    SetTransientMotionSource(t);
    TransientShapeSource shapes{};
    shapes.ground = Flat;
    SetTransientShapeSource(shapes);
    ImpactSources impacts{};
    impacts.groundHeight = Flat;
    impacts.header = StrongHeader;
    SetImpactSources(impacts);
  }
  void TearDown() override {
    Weapons.clear();
    Clock.gameTime = 0;
    Clock.missionTime = 0;
    SetAircraftHandlerSources({});
    SetTransientMotionSource({});
    SetTransientShapeSource({});
    SetImpactSources({});
    SetRouteGroundSource(nullptr);
    SetProfileGroundSource(nullptr);
    SetFlightGroundSource(nullptr);
    SetTerrainContactSource(nullptr);
    SetFlightGroundSources({});
    SetGroundUnderSource(nullptr);
    CloseLoad();
  }

  // Compiles tests/bfields/constructs/strike.bf with our compiler in a directory of
  // its own: true when it compiled; what it printed either way.
  bool CompileStrike(std::string& printed) {
    const std::string dir = root_ + "/fc_strike";
    std::filesystem::create_directories(dir + "/h");
    std::filesystem::create_directories(dir + "/bf1");
    std::filesystem::create_symlink(std::string(SKYDUEL_SOURCE_DIR) + "/src", dir + "/src");
    std::filesystem::copy_file(std::string(SKYDUEL_SOURCE_DIR) + "/tests/bfields/constructs/strike.bf",
                               dir + "/main.bf");
    const std::string command =
        "cd '" + dir + "' && '" + SKYDUEL_FIELDC + "' src/H/bfields.rsp main.bf > out.txt 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    const std::vector<std::uint8_t> out = ReadAll(dir + "/out.txt");
    printed.assign(out.begin(), out.end());
    StrikeBytes = ReadAll(dir + "/bf1/a.bf");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !StrikeBytes.empty();
  }

  // One step in the simulation's order: the mobiles, the transients, the
  // purge, then the clock.
  void Step() {
    MoveAllMobiles(world);
    MoveAllTransients(world);
    PurgeTransients(Transients, world);
    Clock.gameTime += Clock.stepLength;
    Clock.missionTime += Clock.stepLength;
  }
};

namespace {
// Live heap bytes.
std::size_t LiveHeapBytes() {
#if STRIKE_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}
}  // namespace

// The flight's whole mission, from the aerodrome and back.
TEST_F(StrikeFlightTest, AFlightStrikesAColumnAndComesHome) {
  constexpr int STEPS = 32000;                   // 16 minutes of mission time
  constexpr int SETTLED_CRUISE = 600;            // steps before the attack that the slot is held within
  constexpr std::int32_t SLOT_TOLERANCE = 1500;  // cm from the formation slot on each axis
  // cm from the parking place: the landing stops an aircraft within 150 m of
  // its place (farther it halts, movecode 1).
  constexpr std::int32_t PARK_TOLERANCE = 15000;
  constexpr std::size_t HEAP_TOLERANCE = 4096;  // bytes between step 2000 and step 10000
  constexpr std::int8_t MOBILE_DESTROYED_CLAIM = 20;
  std::string printed;
  ASSERT_TRUE(CompileStrike(printed)) << printed;
  Maths.ResetRandom();
  ASSERT_EQ(FatalTextOf([&] { LoadBattlefield(ThePersons, world, STRIKE_FILE); }), "");

  std::vector<AirItem*> flight;
  for (MobileItem* m = ThePersons.aircraftList; m; m = m->listLink) flight.push_back(static_cast<AirItem*>(m));
  std::vector<MobileItem*> column;
  for (MobileItem* m = ThePersons.mobileList; m; m = m->listLink) column.push_back(m);
  ASSERT_EQ(flight.size(), 2u);
  ASSERT_EQ(column.size(), 3u);
  AirItem* leader = flight[0]->slot == 0 ? flight[0] : flight[1];
  AirItem* wingman = leader == flight[0] ? flight[1] : flight[0];
  ASSERT_EQ(wingman->groupLeader, leader);
  const Item* home = leader->home;
  ASSERT_NE(home, nullptr);
  Weapons.clear();
  for (AirItem* a : flight) {
    EXPECT_EQ(a->MoveCode(), MOVE_TAKEOFF_CODE);
    EXPECT_LE(a->Y, GROUND + ON_GROUND_HEIGHT);
    EXPECT_EQ(a->home, home);
    Stores& w = Weapons[a->UID()];
    Load(w.guns[0], 2000);
    Load(w.guns[1], 2000);
    Load(w.rack, 1);
  }

  std::int32_t peak = 0;
  int liftOff = -1, joined = -1, attack = -1, landing = -1, crowded = 0;
  std::vector<std::int32_t> slotError(STEPS, -1);
  std::size_t heapEarly = 0, heapLate = 0;
  std::map<AirItem*, std::vector<std::int32_t>> lastPlace;
  for (int s = 0; s < STEPS; ++s) {
    ASSERT_EQ(FatalTextOf([&] { Step(); }), "") << "step " << s;
    if (TransientPopulation > TRANSIENT_CAP) ++crowded;
    peak = std::max(peak, TransientPopulation);
    if (liftOff < 0 && leader->Y > GROUND + TAKEOFF_CLEAR_HEIGHT) liftOff = s;
    if (joined < 0 && leader->MoveCode() == MC_ROUTE && wingman->MoveCode() == MC_ROUTE) joined = s;
    if (attack < 0 && (leader->MoveCode() == MC_GROUND_ATTACK || wingman->MoveCode() == MC_GROUND_ATTACK)) attack = s;
    if (landing < 0 && leader->MoveCode() == MC_LANDING && wingman->MoveCode() == MC_LANDING) landing = s;
    if (joined >= 0 && attack < 0) {
      const std::int32_t* p = FormationPosition(*wingman);
      slotError[s] = std::max({std::abs(wingman->X - p[0]), std::abs(wingman->Y - p[1]), std::abs(wingman->Z - p[2])});
    }
    if (s == 2000) heapEarly = LiveHeapBytes();
    if (s >= 10000 && heapLate == 0 && TransientPopulation == 0) heapLate = LiveHeapBytes();
    if (s == STEPS - 1000)
      for (AirItem* a : flight) lastPlace[a] = {a->X, a->Y, a->Z};
  }

  // Take-off, then the route.
  EXPECT_GE(liftOff, 0);
  ASSERT_GE(joined, liftOff);
  ASSERT_GT(attack, joined);
  // In formation on the way: the wingman closes on its slot and holds it.
  ASSERT_GT(attack - joined, SETTLED_CRUISE);
  for (int s = attack - SETTLED_CRUISE; s < attack; ++s) EXPECT_LE(slotError[s], SLOT_TOLERANCE) << "step " << s;
  EXPECT_LT(slotError[attack - 1], slotError[joined]);
  // The attack: the bomb gone, the guns fired, the column destroyed and claimed.
  for (AirItem* a : flight) {
    EXPECT_EQ(RoundsIn(Weapons[a->UID()].rack), 0) << a->UID();
    EXPECT_LT(RoundsIn(Weapons[a->UID()].guns[0]), 2000) << a->UID();
  }
  int destroyed = 0;
  for (MobileItem* m : column) destroyed += (m->uidWord & ITEM_DESTROYED) != 0;
  EXPECT_GE(destroyed, 1);
  ASSERT_NE(ThePersons.hitTallyB, nullptr);
  EXPECT_EQ(ThePersons.hitTallyB->priority, MOBILE_DESTROYED_CLAIM);
  EXPECT_GE(ThePersons.hitTallyB->total, destroyed);
  // Home: landed, stopped at its place on the aerodrome (by its UID), still.
  ASSERT_GT(landing, attack);
  for (AirItem* a : flight) {
    const std::uint16_t uid = a->UID();
    const std::int32_t parkX = home->X + (uid & 15) * 2400 - 7200, parkZ = home->Z + ((uid >> 4) & 15) * 2400 - 7200;
    EXPECT_EQ(a->MoveCode(), MC_LANDING) << uid;
    EXPECT_EQ(a->speed, 0) << uid;
    // On the field itself, not parked a few metres above it.
    EXPECT_EQ(a->Y, GROUND) << uid;
    EXPECT_LE(std::hypot(a->X - parkX, a->Z - parkZ), PARK_TOLERANCE) << uid;
    EXPECT_EQ(lastPlace[a], (std::vector<std::int32_t>{a->X, a->Y, a->Z})) << uid;
  }
  // The transients stayed within their cap after every purge, and the
  // heap did not grow from the take-off to the attack.
  EXPECT_EQ(crowded, 0);
  EXPECT_GT(peak, 0);
  RecordProperty("peak_transients", peak);
  RecordProperty("heap_growth", static_cast<int>(heapLate) - static_cast<int>(heapEarly));
  ASSERT_NE(heapLate, 0u);
  EXPECT_LE(heapLate, heapEarly + HEAP_TOLERANCE) << heapEarly << " then " << heapLate;
  EXPECT_GE(heapLate + HEAP_TOLERANCE, heapEarly) << heapEarly << " then " << heapLate;
}
