// Ground Attack's bombs, from the main menu on the headless backends: a
// player at the keyboard who has fired his guns still has his four bombs; B
// lets one go a press, the bar counts them down, each falls and bursts on the
// ground, and an empty rack lets nothing go. A pilot at the stick runs in
// along the road at the column and bombs it: a bomb that meets a vehicle
// destroys it. What the pilots saw goes into the log, read here; nothing is
// compared with golden tables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "movecode/automove.h"
#include "movecode/stepmath.h"
#include "pilotkit.h"

namespace {

using namespace pilotkit;

constexpr Key kBomb{0x42, 0x30};  // 'B'
constexpr int kGroundAttack = 4;
constexpr int kBarBombsSlot = 16;
constexpr int kRackKind = 16;
constexpr int kBombShape = 57, kBlastShape = 56, kSmokeColumnShape = 42;
constexpr int kDt = 3;  // hundredths a step

// The bombs on the aircraft's racks (launchers 0 to 3 of kind 16).
int RackBombs(const AirItem& a) {
  int bombs = 0;
  for (int n = 0; n < 4; ++n) {
    std::int32_t x = 0, y = 0, z = 0;
    if (const std::uint8_t* store = FindWeaponLauncher(const_cast<AirItem&>(a), n, x, y, z, kRackKind))
      bombs += StoreRounds(store);
  }
  return bombs;
}
// The rounds of the guns (the other weapon launchers).
int GunRounds(const AirItem& a) {
  int rounds = 0;
  for (int n = 0; n < 4; ++n) {
    std::int32_t x = 0, y = 0, z = 0;
    if (const std::uint8_t* store = FindWeaponLauncher(const_cast<AirItem&>(a), n, x, y, z))
      if ((store[4] & 0xF0) != kRackKind) rounds += StoreRounds(store);
  }
  return rounds;
}

std::int32_t BarValue(int slot) {
  auto* bar = dynamic_cast<FlightBarBase*>(Launch.root);
  if (bar == nullptr || bar->panels[slot] == nullptr) return -1;
  return bar->panels[slot]->value;
}

// The player's bombs in the world: falling (movecode 42) or burst.
std::vector<const TransientItem*> PlayersBombs(const AirItem& a) {
  std::vector<const TransientItem*> bombs;
  for (TransientItem* t = TransientListHead(); t != nullptr; t = t->transientLink)
    if (t->launcher == &a && t->MoveCode() == 42) bombs.push_back(t);
  return bombs;
}

// The first log line that holds what; empty when none.
std::string LineWith(const Flight& r, const std::string& what) {
  for (const std::string& line : r.log)
    if (line.find(what) != std::string::npos) return line;
  return {};
}
int Lines(const Flight& r, const std::string& what) {
  return static_cast<int>(std::count_if(r.log.begin(), r.log.end(),
                                        [&](const std::string& l) { return l.find(what) != std::string::npos; }));
}
// Ground Attack in the first quick aircraft from the main menu, the pilot at
// the keyboard or the stick.
void FlyGroundAttack(Flight& r, PilotFn pilot, bool keyboard, int maxSteps) {
  r.opt.aircraftRow = 0;
  r.opt.missionRow = kGroundAttack;
  r.opt.keyboard = keyboard;
  r.opt.pilot = pilot;
  r.opt.maxSteps = maxSteps;
  Fly(r);
  ASSERT_EQ(r.fatal, "");
}
std::string LogText(const Flight& r) {
  std::ostringstream log;
  for (const std::string& line : r.log) log << line << "\n";
  return log.str();
}

// Each bomb of ours with the shape it had at the last step and the height
// it was let go at, and how badly each of the other side's vehicles was
// hit then: a pilot's watch on its bombs beside the kit's state.
struct BombWatch {
  struct Bomb {
    const TransientItem* item;
    int shape;
    std::int32_t fromY;
  };
  std::vector<Bomb> bombs;
  std::vector<std::pair<const MobileItem*, int>> vehicles;
} watch;

// Notes each bomb of ours as it bursts: how high over the ground (it met
// something in the air, or the ground), whether smoke rises over it, how far
// it fell, and the vehicles hit in that step near it.
void WatchTheBombs(Flight& r, const AirItem& a) {
  if (r.steps == 0) watch = {};
  // A vehicle's harm: its damage, or more than any damage once destroyed.
  std::vector<std::pair<const MobileItem*, bool>> hitNow;
  for (MobileItem* m = MobileListHead(); m != nullptr; m = m->listLink) {
    if (m->Side() == a.Side()) continue;
    const int harm = (m->uidWord & ITEM_DESTROYED) != 0 ? 0x20 : m->DamageLevel();
    auto it = std::find_if(watch.vehicles.begin(), watch.vehicles.end(), [&](const auto& v) { return v.first == m; });
    if (it == watch.vehicles.end()) {
      watch.vehicles.emplace_back(m, harm);
      continue;
    }
    if (harm > it->second) hitNow.emplace_back(m, harm == 0x20);
    it->second = harm;
  }
  for (const TransientItem* b : PlayersBombs(a)) {
    auto it = std::find_if(watch.bombs.begin(), watch.bombs.end(), [&](const auto& w) { return w.item == b; });
    if (it == watch.bombs.end() || (b->shape == kBombShape && it->shape != kBombShape)) {
      // A new bomb (or a new one in a burst one's place).
      const BombWatch::Bomb fresh{b, b->shape, b->Y};
      if (it == watch.bombs.end())
        watch.bombs.push_back(fresh);
      else
        *it = fresh;
      continue;
    }
    if (it->shape == kBombShape && b->shape == kBlastShape) {
      bool smoke = false;
      for (TransientItem* t = TransientListHead(); t != nullptr; t = t->transientLink)
        if (t->shape == kSmokeColumnShape && std::abs(t->X - b->X) < 100 && std::abs(t->Z - b->Z) < 100) smoke = true;
      std::string what = "burst " + std::to_string(b->Y - ItemGroundHeight(*b)) + " over the ground, smoke " +
                         std::to_string(smoke) + ", fell " + std::to_string(it->fromY - b->Y);
      for (const auto& [m, destroyed] : hitNow) {
        const double d = std::hypot(double(m->X - b->X), double(m->Z - b->Z));
        if (d < 1000)
          what += std::string(destroyed ? ", vehicle destroyed " : ", vehicle damaged ") +
                  std::to_string(static_cast<int>(d)) + " away";
      }
      r.Note(what);
    }
    it->shape = b->shape;
  }
}

// ---------------------------------------------------------------------------
// At the keyboard: hands off the controls, a long burst of the guns, then B
// five times, each press once the last bomb has burst.

constexpr int kBurstFrom = 40, kBurstTo = 240, kFirstBomb = 300;

void KeyboardBomber(Flight& r, const AirItem& a) {
  HoldKeys(r, false, false, false, false);
  const int s = r.steps;
  // What the aircraft carries, before the guns fire and after.
  if (s == 20 || s == kBurstTo + 20)
    r.Note(std::string(s == 20 ? "start" : "after the guns") + " bombs " + std::to_string(RackBombs(a)) + " bar " +
           std::to_string(BarValue(kBarBombsSlot)) + " load " + std::to_string(a.extraLoad) + " rounds " +
           std::to_string(GunRounds(a)));
  r.fireWanted = s >= kBurstFrom && s < kBurstTo;
  WatchTheBombs(r, a);
  if (s < kFirstBomb) return;
  // aux[0]: presses made; aux[1]: the step of the last one; aux[2]: the
  // player's bombs in the world then.
  const std::vector<const TransientItem*> bombs = PlayersBombs(a);
  const int falling = static_cast<int>(
      std::count_if(bombs.begin(), bombs.end(), [](const TransientItem* b) { return b->shape == kBombShape; }));
  if (r.aux[0] > 0 && s == r.aux[1] + 30)
    r.Note("press " + std::to_string(r.aux[0]) + " falling " + std::to_string(falling) + " new " +
           std::to_string(static_cast<int>(bombs.size()) - r.aux[2]) + " bombs " + std::to_string(RackBombs(a)) +
           " bar " + std::to_string(BarValue(kBarBombsSlot)) + " load " + std::to_string(a.extraLoad));
  if (falling == 0 && (r.aux[0] == 0 || s > r.aux[1] + 40)) {
    if (r.aux[0] == 5) {
      r.leave = true;
      return;
    }
    r.aux[2] = static_cast<int>(bombs.size());
    r.Press(kBomb);
    ++r.aux[0];
    r.aux[1] = s;
  }
}

TEST(Bombs, AtTheKeyboardBDropsEachBombOntoTheGroundAndTheBarCountsThem) {
  Flight r;
  ASSERT_NO_FATAL_FAILURE(FlyGroundAttack(r, KeyboardBomber, true, 6000));
  SCOPED_TRACE(LogText(r));
  // Four bombs on the rack, 80 N each, and the bar says so. The guns fired
  // and the bombs stayed: firing neither shoots them as rounds nor counts
  // them as ammunition.
  int step = 0, bombs = 0, bar = 0, load = 0, rounds = 0, roundsAfter = 0;
  ASSERT_EQ(std::sscanf(LineWith(r, " start ").c_str(), "%d start bombs %d bar %d load %d rounds %d", &step, &bombs,
                        &bar, &load, &rounds),
            5);
  EXPECT_EQ(bombs, 4);
  EXPECT_EQ(bar, 4);
  EXPECT_EQ(load, 320);
  ASSERT_EQ(std::sscanf(LineWith(r, " after the guns ").c_str(), "%d after the guns bombs %d bar %d load %d rounds %d",
                        &step, &bombs, &bar, &load, &roundsAfter),
            5);
  EXPECT_EQ(bombs, 4);
  EXPECT_EQ(bar, 4);
  EXPECT_EQ(load, 320);
  EXPECT_LT(roundsAfter, rounds - 20);  // the guns did fire
  EXPECT_GT(roundsAfter, 0);
  // Each press lets one bomb go, and the rack, the bar and the load count
  // it off.
  for (int press = 1; press <= 4; ++press) {
    SCOPED_TRACE("press " + std::to_string(press));
    int n = 0, falling = 0, fresh = 0;
    ASSERT_EQ(std::sscanf(LineWith(r, " press " + std::to_string(press) + " ").c_str(),
                          "%d press %d falling %d new %d bombs %d bar %d load %d", &step, &n, &falling, &fresh, &bombs,
                          &bar, &load),
              7);
    EXPECT_EQ(fresh, 1);  // one bomb a press
    EXPECT_EQ(falling, 1);
    EXPECT_EQ(bombs, 4 - press);
    EXPECT_EQ(bar, 4 - press);
    EXPECT_EQ(load, 80 * (4 - press));
  }
  // The fifth press finds the rack empty: nothing falls.
  EXPECT_NE(LineWith(r, " press 5 ").find(" falling 0 new 0 bombs 0 bar 0 load 0"), std::string::npos);
  // Each of the four fell a long way and burst on the ground under smoke.
  EXPECT_EQ(Lines(r, " burst "), 4);
  EXPECT_EQ(Lines(r, " burst 100 over the ground, smoke 1, fell "), 4);
  for (const std::string& l : r.log) {
    const std::size_t at = l.find(" fell ");
    if (at != std::string::npos) {
      EXPECT_GT(std::atoi(l.c_str() + at + 6), 20000) << l;
    }
  }
}

// ---------------------------------------------------------------------------
// At the stick: out to the road ahead of the column, then along it straight
// at the leading vehicle, low, with a bomb sight: each step it works out
// where a bomb let go now would land (its fall as the bombs fall) and where
// the vehicle will be then, steers the fall onto it and lets go as the fall
// reaches it. One bomb a run; round again for the next.

// The steps from the pilot's asking for B to the bomb's launch, which the
// sight allows for: the key goes down with the next frame.
constexpr int kReleaseLag = 2;

struct Fall {
  std::int32_t x, z;
  int steps;
};
// Where a bomb let go at (x, y, z) with the aircraft's speeds and heading
// meets the ground: the transients' fall (2 dm/s more each step, a little
// drag along the heading), step by step.
Fall BombFall(std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t vy, std::int16_t hs, std::uint16_t heading,
              std::int32_t ground) {
  std::int16_t s = 0, c = 0;
  Maths.SinCos(heading, s, c);
  int steps = 0;
  while (y > ground && steps < 3000) {
    vy = static_cast<std::int16_t>(vy - 2);
    hs = static_cast<std::int16_t>(hs - kDt * hs / 4096);
    y += vy * kDt / 10;
    const std::int32_t h = hs * kDt / 10;
    x += Fix15(h, s);
    z += Fix15(h, c);
    ++steps;
  }
  return {x, z, steps};
}

// The first vehicle of the column not yet destroyed.
const MobileItem* Leader(const AirItem& a) {
  for (MobileItem* m = MobileListHead(); m != nullptr; m = m->listLink)
    if (m->Side() != a.Side() && (m->uidWord & ITEM_DESTROYED) == 0) return m;
  return nullptr;
}

void StickBomber(Flight& r, const AirItem& a) {
  WatchTheBombs(r, a);
  if (r.steps == 0) r.Press(kFullThrottle);
  const MobileItem* t = Leader(a);
  if (t == nullptr || r.aux[2] == 4 || Lines(r, "vehicle destroyed") > 0) {
    // Done: away and level while the last bomb falls.
    if (r.phase != 9) r.Phase(9, "done");
    Stick(r, HoldRoll(a, 0), HoldPitch(a, 1000));
    if (r.inPhase > 400) r.leave = true;
    return;
  }
  // A vehicle stands on the ground: its Y is the ground's.
  const std::int32_t ground = t->Y;
  const std::int32_t height = a.Y - ground;
  // Where a bomb asked for now would land: from the rack, where the
  // aircraft will be when it goes.
  std::int32_t rx = a.X, ry = a.Y, rz = a.Z;
  for (int n = 0; n < 4; ++n)
    if (FindWeaponLauncher(const_cast<AirItem&>(a), n, rx, ry, rz, kRackKind) != nullptr) break;
  const int ahead = kReleaseLag + 1;
  const Fall f = BombFall(rx + a.velocityX * kDt * ahead / 10, ry + a.velocityY * kDt * ahead / 10,
                          rz + a.velocityZ * kDt * ahead / 10, a.velocityY, a.horizontalSpeed, a.Heading, ground);
  // Where the vehicle will be then, going on at its speed along its heading.
  std::int16_t sn = 0, cs = 0;
  Maths.SinCosFine(t->Heading, sn, cs);
  const std::int64_t on = static_cast<std::int64_t>(t->speed) * kDt * (f.steps + ahead) / 10;
  const std::int32_t tx = t->X + static_cast<std::int32_t>(on * sn / 32768);
  const std::int32_t tz = t->Z + static_cast<std::int32_t>(on * cs / 32768);
  // The fall's miss along the aircraft's heading and across it (right positive).
  std::int16_t hs = 0, hc = 0;
  Maths.SinCosFine(a.Heading, hs, hc);
  const double dx = f.x - tx, dz = f.z - tz;
  const double along = (dx * hs + dz * hc) / 32768, across = (dx * hc - dz * hs) / 32768;
  const double range = std::hypot(double(tx - a.X), double(tz - a.Z));
  switch (r.phase) {
    case 0: {  // at 150 m to the road 6 km ahead of the vehicle
      const std::int32_t px = t->X + static_cast<std::int32_t>(600000LL * sn / 32768);
      const std::int32_t pz = t->Z + static_cast<std::int32_t>(600000LL * cs / 32768);
      Stick(r, HoldRoll(a, BankFor(a, BearingTo(a, px, pz), 5461)),
            HoldPitch(a, PitchForHeight(r, a, ground - r.groundY + 15000)));
      if (std::hypot(double(px - a.X), double(pz - a.Z)) < 30000) {
        r.Phase(1, "run in");
        r.aux[0] = 0;
      }
      break;
    }
    case 1: {  // down to 25 m and at it
      // Far out, straight at where the vehicle will be; nearer, the heading
      // that puts the fall onto it.
      std::uint16_t want = BearingTo(a, tx, tz);
      if (range < 120000) {
        const double travel = std::max(10000.0, std::hypot(double(f.x - a.X), double(f.z - a.Z)));
        want = static_cast<std::uint16_t>(
            a.Heading - static_cast<std::int32_t>(std::clamp(across * 10430 / travel, -2000.0, 2000.0)));
      }
      const std::int32_t off = S16(static_cast<std::uint16_t>(want - a.Heading));
      // The heading held by the rudder (damped by the yaw rate), the bank
      // trimmed by the heading's lasting error.
      if (range < 120000) r.aux[0] = Clamp(r.aux[0] + off, -60000, 60000);
      Stick(r, HoldRoll(a, BankFor(a, want, 1500) + r.aux[0] / 1000),
            HoldPitch(a, PitchForHeight(r, a, ground - r.groundY + 2500, -2500)),
            Clamp(off * 60 - a.yawRate * 100 + r.aux[0] / 4, -25000, 25000));
      if (along >= 0 && std::abs(across) < 400 && range < 50000 && height < 6000) {
        char line[160];
        std::snprintf(line, sizeof line, "release height %d along %d across %d", height, static_cast<int>(along),
                      static_cast<int>(across));
        r.Note(line);
        r.Press(kBomb);
        ++r.aux[2];
        r.Phase(2, "away");
      } else if (range < 15000) {
        r.Phase(3, "round again");
      }
      break;
    }
    case 2:  // on and up while it falls
      Stick(r, HoldRoll(a, 0), HoldPitch(a, PitchForHeight(r, a, ground - r.groundY + 5000)));
      if (r.inPhase > 400) r.Phase(3, "round again");
      break;
    default:  // away from the column, then back to the start of a run
      Stick(r, HoldRoll(a, 0), HoldPitch(a, PitchForHeight(r, a, ground - r.groundY + 15000)));
      if (range > 400000) r.Phase(0, "back");
      break;
  }
}

TEST(Bombs, ABombDroppedOnTheColumnDestroysTheVehicleItMeets) {
  Flight r;
  ASSERT_NO_FATAL_FAILURE(FlyGroundAttack(r, StickBomber, false, 24000));
  SCOPED_TRACE(LogText(r));
  ASSERT_GT(Lines(r, "release"), 0) << "the pilot never let a bomb go";
  // A bomb met a vehicle in its fall, burst there and destroyed it.
  const auto hit = std::find_if(r.log.begin(), r.log.end(),
                                [](const std::string& l) { return l.find("vehicle destroyed") != std::string::npos; });
  ASSERT_NE(hit, r.log.end());
  int above = 0;
  ASSERT_EQ(std::sscanf(hit->c_str(), "%*d burst %d over the ground", &above), 1) << *hit;
  EXPECT_GT(above, 100);
}

}  // namespace
