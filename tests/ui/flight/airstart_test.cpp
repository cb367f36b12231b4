// A player's first minutes of the quick missions that start in the air, from
// the main menu on the headless backends: the engine runs at the start, the
// throttle keys answer, the bar shows the speed of level flight in miles an
// hour near the type's top speed, and in Ground Attack the aircraft carries
// bombs that B drops onto the column. What the pilot saw goes into the log,
// read here; nothing is compared with golden tables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "3d/animdata.h"
#include "movecode/actypes.h"
#include "pilotkit.h"

namespace {

using namespace pilotkit;

constexpr Key kBomb{0x42, 0x30};  // 'B'
constexpr int kFollowTheLeader = 1, kGroundAttack = 4;
constexpr int kAircraftRows = 8;
constexpr int kLevelFrom = 1200, kLevelTo = 2400;  // steps of level flight at full power
constexpr std::int32_t kBarSpeedSlot = 12;

// The bombs on the aircraft's racks (launchers 0 to 3 of kind 16).
int RackBombs(const AirItem& a) {
  int bombs = 0;
  for (int n = 0; n < 4; ++n) {
    std::int32_t x = 0, y = 0, z = 0;
    if (const std::uint8_t* store = FindWeaponLauncher(const_cast<AirItem&>(a), n, x, y, z, 16))
      bombs += store[9] | (store[10] << 8);
  }
  return bombs;
}

std::int32_t BarValue(int slot) {
  auto* bar = dynamic_cast<FlightBarBase*>(Launch.root);
  if (bar == nullptr || bar->panels[slot] == nullptr) return -1;
  return bar->panels[slot]->value;
}

// The value after "key " on the log's first line that holds it; -1 when none.
std::int64_t Logged(const Flight& r, const std::string& key) {
  for (const std::string& line : r.log) {
    const std::size_t at = line.find(" " + key + " ");
    if (at != std::string::npos) return std::atoll(line.c_str() + at + key.size() + 2);
  }
  return -1;
}

// Level on the start's heading and height; the keys at fixed steps: a tenth,
// then full power; the bar's speed read over the level stretch.
void LevelRun(Flight& r, const AirItem& a) {
  Stick(r, HoldRoll(a, BankFor(a, r.startHeading, 2730)), HoldPitch(a, PitchForHeight(r, a, 0)));
  const int s = r.steps;
  if (s == 0) {
    r.Note("start throttle " + std::to_string(a.throttle) + " fuel " + std::to_string(a.fuel) + " engine " +
           std::to_string(a.engineSpeed) + " top " + std::to_string(a.type->maxLevelSpeed));
    r.Press(kTenPercent);
  } else if (s == 60) {
    r.Note("tenth throttle " + std::to_string(a.throttle));
    r.Press(kFullThrottle);
  } else if (s == 120) {
    r.Note("full throttle " + std::to_string(a.throttle));
  } else if (s == kLevelFrom) {
    r.aux[0] = r.aux[1] = 0;
  } else if (s > kLevelFrom && s <= kLevelTo) {
    // The bar and the aircraft's own indicated speed, summed over the stretch.
    r.aux[0] += BarValue(kBarSpeedSlot);
    r.aux[1] += a.speedIndicator;
    if (s == kLevelTo) {
      const int n = kLevelTo - kLevelFrom;
      r.Note("bar speed " + std::to_string(r.aux[0] / n) + " indicated " + std::to_string(r.aux[1] / n) + " height " +
             std::to_string(a.Y - r.groundY) + " engine " + std::to_string(a.engineSpeed) + " fuel " +
             std::to_string(a.fuel));
      r.leave = true;
    }
  }
}

TEST(AirStart, FollowTheLeaderFliesWithARunningEngineInEveryAircraft) {
  for (int row = 0; row < kAircraftRows; ++row) {
    SCOPED_TRACE("aircraft row " + std::to_string(row));
    Flight r;
    r.opt.aircraftRow = row;
    r.opt.missionRow = kFollowTheLeader;
    r.opt.pilot = LevelRun;
    r.opt.maxSteps = kLevelTo + 100;
    Fly(r);
    ASSERT_EQ(r.fatal, "");
    ASSERT_TRUE(r.flightOver);
    std::ostringstream log;
    for (const std::string& line : r.log) log << line << "\n";
    SCOPED_TRACE(log.str());
    // In the air at full throttle with a tank more than half full, the
    // engine above its idle speed.
    EXPECT_EQ(Logged(r, "start throttle"), 100);
    EXPECT_GT(Logged(r, "fuel"), 130000000 / 2);
    EXPECT_GT(Logged(r, "engine"), 800);
    // The keys answer: a tenth, then full power again.
    EXPECT_EQ(Logged(r, "tenth throttle"), 10);
    EXPECT_EQ(Logged(r, "full throttle"), 100);
    // Level at full power the bar reads miles an hour: the indicated speed
    // (dm/s) x 100 / 447, and near the type's top speed (545 dm/s, 122 mph,
    // for the Camel). Speeds in decimetres a second shown as they are, or
    // as kilometres an hour, would be 2.8 times as high.
    const std::int64_t bar = Logged(r, "bar speed");
    std::printf("aircraft row %d: bar %lld mph, indicated %lld dm/s\n", row, static_cast<long long>(bar),
                static_cast<long long>(Logged(r, "indicated")));
    const std::int64_t indicated = Logged(r, "indicated");
    ASSERT_GT(indicated, 0);
    EXPECT_NEAR(static_cast<double>(bar), indicated * 100.0 / 447, 2.0);
    const double top = Logged(r, "top") * 100.0 / 447;  // the type's top level speed in mph
    EXPECT_NEAR(static_cast<double>(bar), top, top * 0.15);
  }
}

// Ground Attack: round to the road south of the column, then low along the
// road onto the leading vehicle, B pressed four times when the bombs' fall
// would carry them onto it.
void BombRun(Flight& r, const AirItem& a) {
  // The column's leader: the first ground mobile of the other side.
  const MobileItem* target = nullptr;
  for (MobileItem* m = MobileListHead(); m != nullptr; m = m->listLink)
    if (m->Side() != a.Side() && (m->uidWord & ITEM_DESTROYED) == 0) {
      target = m;
      break;
    }
  if (r.steps == 0) r.Press(kFullThrottle);
  if (r.steps == 50) r.Note("bombs " + std::to_string(RackBombs(a)) + " load " + std::to_string(a.extraLoad));
  if (target == nullptr) {
    if (r.phase != 9) r.Phase(9, "no target left");
    Stick(r, HoldRoll(a, 0), HoldPitch(a, 0));
    if (r.inPhase > 300) r.leave = true;
    return;
  }
  const std::int32_t dx = target->X - a.X, dz = target->Z - a.Z;
  const std::int32_t range = static_cast<std::int32_t>(std::sqrt(double(dx) * dx + double(dz) * dz));
  const std::int32_t above = a.Y - target->Y;
  // The bomb's fall from here, step by step as the transients fall (2 dm/s
  // more each step, a little horizontal drag): the ground it covers, and the
  // steps it takes, over which the target moves on.
  std::int32_t y = above, vy = a.velocityY, hs = a.horizontalSpeed, steps = 0;
  double travel = 0;
  while (y > 0 && steps < 2000) {
    vy -= 2;
    hs -= 3 * hs / 4096;
    y += vy * 3 / 10;
    travel += hs * 3 / 10;
    ++steps;
  }
  // A ground mover goes at its speed (dm/s) along its heading.
  std::int16_t sn = 0, cs = 0;
  Maths.SinCosFine(target->Heading, sn, cs);
  const std::int64_t ahead = static_cast<std::int64_t>(target->speed) * 3 * steps / 10;
  const std::int32_t aimX = target->X + static_cast<std::int32_t>(ahead * sn / 32768);
  const std::int32_t aimZ = target->Z + static_cast<std::int32_t>(ahead * cs / 32768);
  const std::uint16_t bearing = BearingTo(a, aimX, aimZ);
  const double ax = aimX - a.X, az = aimZ - a.Z;
  const std::int32_t aimRange = static_cast<std::int32_t>(std::sqrt(ax * ax + az * az));
  switch (r.phase) {
    case 0: {  // at 150 m to a point on the road 3.5 km short of the column, south of it
      const std::int32_t px = target->X, pz = target->Z - 350000;
      Stick(r, HoldRoll(a, BankFor(a, BearingTo(a, px, pz), 5461)),
            HoldPitch(a, PitchForHeight(r, a, target->Y - r.groundY + 15000)));
      const double qx = px - a.X, qz = pz - a.Z;
      if (std::sqrt(qx * qx + qz * qz) < 40000) r.Phase(1, "run in");
      break;
    }
    case 1:  // down to 40 m, straight at it
      Stick(r, HoldRoll(a, BankFor(a, bearing, 2730)),
            HoldPitch(a, PitchForHeight(r, a, target->Y - r.groundY + 3000, -2500)));
      // The bombs burst about an eighth further on than this sum says (their
      // ground test comes every fourth step, and the first of four opens a
      // stick that runs on along the column): the release leads by as much.
      if (aimRange <= travel * 9 / 8 && above < 6000 &&
          std::abs(S16(static_cast<std::uint16_t>(bearing - a.Heading))) < 1000) {
        r.Phase(2, "release");
        r.Note("release above " + std::to_string(above) + " speed " + std::to_string(a.speed) + " climb " +
               std::to_string(a.velocityY) + " range " + std::to_string(aimRange));
        r.aux[2] = 0;
      } else if (range < 20000) {
        r.Note("missed above " + std::to_string(above) + " aim " + std::to_string(aimRange) + " travel " +
               std::to_string(static_cast<int>(travel)) + " off " +
               std::to_string(S16(static_cast<std::uint16_t>(bearing - a.Heading))));
        r.Phase(3, "go round");
      }
      break;
    case 2:  // four bombs in a stick along the column, a fifth of a second apart
      Stick(r, HoldRoll(a, 0), HoldPitch(a, PitchForHeight(r, a, target->Y - r.groundY + 3000)));
      if (r.inPhase % 6 == 1 && r.aux[2] < 4) {
        r.Press(kBomb);
        ++r.aux[2];
      }
      if (r.inPhase > 60) r.Phase(4, "climb away");
      break;
    case 3:  // too close: out and back
      Stick(r, HoldRoll(a, 0), HoldPitch(a, PitchForHeight(r, a, target->Y - r.groundY + 15000)));
      if (range > 500000) r.Phase(0, "back");
      break;
    default:  // watch the bombs land
      Stick(r, HoldRoll(a, 0), HoldPitch(a, 1000));
      if (r.inPhase == 400) {
        r.Note("after bombs " + std::to_string(RackBombs(a)) + " load " + std::to_string(a.extraLoad));
        int hit = 0;
        for (MobileItem* m = MobileListHead(); m != nullptr; m = m->listLink)
          if (m->Side() != a.Side() && (m->DamageLevel() != 0 || (m->uidWord & ITEM_DESTROYED) != 0)) ++hit;
        r.Note("vehicles hit " + std::to_string(hit));
        r.leave = true;
      }
      break;
  }
  // The first bomb: seen falling, and where it burst from the target.
  const TransientItem* bomb = nullptr;
  for (TransientItem* t = TransientListHead(); t != nullptr; t = t->transientLink)
    if (t->shape == 57 && t->launcher == &a) bomb = t;
  if (bomb != nullptr && r.aux[3] == 0) {
    r.Note("bomb falling");
    r.aux[3] = 1;
  }
  if (bomb != nullptr && r.aux[3] == 1) {
    r.aux[5] = bomb->X - target->X;
    r.aux[6] = bomb->Z - target->Z;
  } else if (bomb == nullptr && r.aux[3] == 1) {
    r.Note("burst " + std::to_string(r.aux[5]) + " " + std::to_string(r.aux[6]) + " from the target");
    r.aux[3] = 2;
  }
}

TEST(AirStart, InGroundAttackBDropsTheBombsOnTheColumn) {
  Flight r;
  r.opt.aircraftRow = 0;
  r.opt.missionRow = kGroundAttack;
  r.opt.pilot = BombRun;
  r.opt.maxSteps = 12000;
  Fly(r);
  ASSERT_EQ(r.fatal, "");
  std::ostringstream log;
  for (const std::string& line : r.log) log << line << "\n";
  SCOPED_TRACE(log.str());
  // Four bombs on the rack, 80 N each.
  EXPECT_EQ(Logged(r, "bombs"), 4);
  EXPECT_EQ(Logged(r, "load"), 320);
  ASSERT_NE(Logged(r, "after bombs"), -1) << "the pilot never released";
  EXPECT_EQ(Logged(r, "after bombs"), 0);
  EXPECT_NE(std::find_if(r.log.begin(), r.log.end(),
                         [](const std::string& l) { return l.find("bomb falling") != std::string::npos; }),
            r.log.end());
  // The first bomb bursts on the road by the leading vehicle. (A direct hit,
  // which the collision test needs to destroy it, this pilot's aim does not
  // yet make.)
  const auto burst = std::find_if(r.log.begin(), r.log.end(),
                                  [](const std::string& l) { return l.find(" burst ") != std::string::npos; });
  ASSERT_NE(burst, r.log.end());
  int along = 0, across = 0, step = 0;
  ASSERT_EQ(std::sscanf(burst->c_str(), "%d burst %d %d", &step, &across, &along), 3);
  EXPECT_LT(std::hypot(along, across), 3000.0);
}

}  // namespace
