// Gunners: the two rings of pages, waking and sleeping, and one gunner's
// aim, ballistics, slew and fire each step.
#include "ai/gunners.h"

#include <bitset>
#include <cstdio>
#include <cstdlib>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "3d/landscap.h"
#include "3d/world.h"
#include "ai/aircraftlinks.h"
#include "ai/messages.h"
#include "bfields/bfevents.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "general/winerror.h"
#include "hardware/miles.h"
#include "movecode/automove.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/stepmath.h"
#include "movecode/transients.h"
#include "text/textrefs.h"

// Keeps gunners in two rings of pages, dormant and active, and lets one active slot act per step.
// GunnerStep moves the active cursor on by a slot and tries three dormant slots each time it turns
// a page. WakeGunner moves an item with something in reach to the active ring. There GunStep
// handles each launcher in turn, and a gunner whose guns are all idle goes back to the dormant
// ring. A gun's target, heading, pitch and reload live in its weapon store between turns. Event
// triggers without a gun share the rings until an aircraft comes near. ActiveGunnerList is the
// list that new aircraft join.
GunnerList* ActiveGunnerList = nullptr;

namespace {
// The shell lives its time of flight.
constexpr std::int32_t kFlight = GUN_NO_FIXED_LIFE;
}  // namespace

// clang-format off
const GunType GunTable[GUN_TYPES] = {
    // selector, side, heading start and width, pitch start and width, slew, low, window, reach,
    // reload, speed, life, shell shape and movecode, sample, map, extra
    {1, 1,     0, 65535,  5461, 10923,  5461, 100000, 300000, 500000, 1000, 5000, kFlight, 56, 48,     0, 0, 0},  // 32
    {1, 2,     0, 65535,  5461, 10923,  5461, 100000, 300000, 500000, 1000, 5000, kFlight, 56, 48,     0, 0, 0},  // 33
    {1, 1,     0, 65535,  5461,  9102, 18204,  10000, 250000, 400000,  100, 1500,    1500, 55, 25, 29745, 0, 0},  // 34
    {1, 2,     0, 65535,  5461,  9102, 18204,  10000, 250000, 400000,  100, 1500,    1500, 55, 25, 29745, 0, 0},  // 35
    {1, 1,     0, 65535,     0, 10923, 30948,      0, 100000, 200000,   50, 4000,     200, 53, 25, 29749, 0, 0},  // 36
    {1, 2,     0, 65535,     0, 10923, 30948,      0, 100000, 200000,   50, 4000,     200, 53, 25, 29749, 0, 0},  // 37
    {2, 1,     0, 65535, 60075, 21845,  1820, -10000,  20000,  50000,   50,  800,     600, 53, 25, 29746, 1, 0},  // 38
    {0, 2,     0, 65535, 60075, 21845,   909, -10000,  20000,  45000,  450,  800,     600, 53, 42, 29746, 1, 0},  // 39
    {1, 1, 16384, 32768, 63716,  9102, 27307,  -5000,  30000,  30000,   50, 6000,     100, 53, 25, 29710, 1, 3},  // 40
    {1, 2, 16384, 32768, 63716,  9102, 27307,  -5000,  30000,  30000,   50, 6000,     100, 53, 25, 29711, 1, 3},  // 41
    {0, 1, 63716, 61895, 60075, 21845,   183, -10000,  20000,  40000,  100, 2000,    1000, 53, 42, 29746, 1, 0},  // 42
    {2, 2, 63716, 61895, 60075, 21845,   183, -10000,  20000,  40000,  100, 2000,    1000, 53, 42, 29746, 1, 0},  // 43
};
// clang-format on

namespace {

// Compared with >=, so this movecode and all higher ones keep the music as it is in
// FlakBurstSighted.
constexpr std::uint8_t MC_ENGAGING = 55;
constexpr std::int32_t kEventReach = 400000;
// An event item wakes at this distance, well outside kEventReach, so it is already active when an
// aircraft gets near enough to run its events.
constexpr std::int32_t kEventWakeReach = 1000000;
// Added to a gun's reach both for waking and for staying awake. A reach of 500000 keeps the gunner
// up while a target is within 700000.
constexpr std::int32_t kWakeMargin = 200000;
constexpr std::int32_t kWindowMargin = 10000;
// The widened arc starts this much earlier, about 10 degrees, and kArcWidening adds about 20 to
// the width, so both ends gain about the same.
constexpr std::int32_t kArcMargin = 1820;
constexpr std::int32_t kArcWidening = 3641;
// Out of 65536, so a target in range is taken about one time in ten on each look.
constexpr std::uint16_t kAcquireChance = 6553;
// Dropping at life plus 100 but firing only below life minus 30 leaves a band where the gun tracks
// without firing. With life 200 and speed 4000 it fires below a range of 68000 and gives up at
// 120000.
constexpr std::int32_t kDropAfterLife = 100;
constexpr std::int32_t kFireBeforeLife = 30;
// 4194560 / 256 is 16385, so any value below the limit gives at most 16384, and the cap of a
// quarter turn joins on without a jump.
constexpr std::int32_t kSlewLimit = 4194560;
constexpr std::int32_t kSlewFastest = 16384;
constexpr std::int32_t kSampleVolume = 128;
constexpr std::uint8_t kFlakMessageKind = 7;
constexpr std::int32_t kMusicVolume = 127;
constexpr std::int32_t kMusicFade = 500;
constexpr std::uint8_t kEventTriggerPlain = ICC_PLAIN;    // 0x10
constexpr std::uint8_t kEventTriggerMobile = ICC_MOBILE;  // 0x38
// A gunner aims with its first four launchers at most.
constexpr int kGunLaunchers = LAUNCHER_STORES;

// A null member means the game's own function is used; the small wrappers below make that choice.
GunnerSources sources{};
// One bit per shape number, set once the shape has been refused, so a shape that fills the map is
// logged a single time.
std::bitset<65536> refusedShapes;

// Store fields are two bytes, low byte first, and are read bytewise so that they need no
// alignment.
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void PutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Reads the kind from the shape alone, so it works before the item has animation data. The -1 for
// no launcher fails IsGunCode.
int FirstLauncherKind(const Item& item) {
  if (sources.firstLauncherKind) return sources.firstLauncherKind(item);
  const std::uint8_t* ops = GetLauncherPos(item.shape, 0);
  return ops ? ops[0] : -1;
}
std::uint8_t* GunLauncher(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (sources.launcher) return sources.launcher(item, n, x, y, z);
  return FindWeaponLauncher(item, n, x, y, z, GUN_TYPE_FIRST);
}
void GiveAnimData(Item& item) {
  if (sources.newAnimData)
    sources.newAnimData(item);
  else
    NewAnimData(item, 0);
}
std::int32_t GroundUnder(const Item& item) {
  return sources.groundHeight ? sources.groundHeight(item) : ItemGroundHeight(item);
}

// Covers 32 to 47, wider than GunTable, which ends at 43. Passing this test therefore does not
// mean that a record exists.
bool IsGunCode(int kind) { return kind >= 0x20 && kind <= 0x2F; }

// The shape's first launcher is a gun with a record. A gun code past the
// table (44-47) makes no gunner: it would read past the table's end. Such a
// shape is logged the first time it is seen.
const GunType* FirstGunOfShape(const Item& item) {
  const int kind = FirstLauncherKind(item);
  if (!IsGunCode(kind)) return nullptr;
  const GunType* gun = GunTypeRecord(kind);
  if (!gun && !refusedShapes.test(item.shape)) {
    // The bit is set even when no debug stream is open, so a stream opened later will not show
    // shapes refused before it.
    refusedShapes.set(item.shape);
    if (Debug.stream) {
      std::fprintf(Debug.stream, "Shape %u: gun type %d has no gun record; no gunner\n",
                   static_cast<unsigned>(item.shape), kind);
      std::fflush(Debug.stream);
    }
  }
  return gun;
}

const GunType* StoreGun(const std::uint8_t* store) { return GunTypeRecord(store[GUN_STORE_TYPE]); }

// Mobiles and aircraft: they have a velocity and a movecode.
bool Moves(const Item& item) { return item.ClassCode() >= ICC_MOBILE && item.ClassCode() != ICC_TRANSIENT; }
bool InDogfight(const Item& item) {
  return IsAirItem(item) && static_cast<const AirItem&>(item).MoveCode() == MC_COMBAT;
}
bool Damaged(const Item& item) {
  return Destroyed(item) || item.DamageLevel() != 0 || (IsAirItem(item) && AircraftDamaged(item));
}
// Either side of the cloud layer: the two cannot see each other.
bool CloudBetween(const Item& a, const Item& b) {
  // An item exactly at the cloud height counts as above it.
  const std::int32_t cloud = LANDSCAP.cloudHeight;
  return (a.Y < cloud) != (b.Y < cloud);
}
bool WithinXZ(const Item& a, const Item& b, std::int64_t reach) {
  // Tests a square, not a circle, and ignores height. The differences are taken in 64 bits because
  // two 32-bit positions can lie further apart than 32 bits hold.
  return std::llabs(static_cast<std::int64_t>(b.X) - a.X) < reach &&
         std::llabs(static_cast<std::int64_t>(b.Z) - a.Z) < reach;
}

// --- The rings ------------------------------------------------------------

GunnerPage* NewPage() { return new GunnerPage{}; }

// Makes a ring of one page linked to itself. The page pointer is overwritten, so the half must not
// hold a ring yet.
void StartRing(GunnerHalf& half) {
  half.pos = 0;
  half.page = NewPage();
  half.page->next = half.page;
}

int FirstFreeSlot(const GunnerPage& page) {
  for (int i = 0; i < GUNNER_PAGE_SLOTS; ++i)
    if (!page.slot[i]) return i;
  return -1;
}

bool PageEmpty(const GunnerPage& page) {
  for (Item* s : page.slot)
    if (s) return false;
  return true;
}

int SlotOf(const GunnerPage& page, const Item& item) {
  for (int i = 0; i < GUNNER_PAGE_SLOTS; ++i)
    if (page.slot[i] == &item) return i;
  return -1;
}

// Calls f(item) for each item of a ring from its current page on; f returns
// false to stop the walk, and so does this.
template <typename F>
bool ForEachInRing(const GunnerHalf& half, F&& f) {
  // The callback must not add or remove gunners: RemoveGunner can delete the page the walk stands
  // on or move half.page, which ends the loop.
  const GunnerPage* p = half.page;
  if (!p) return true;
  do {
    for (Item* s : p->slot)
      if (s && !f(*s)) return false;
    p = p->next;
  } while (p != half.page);
  return true;
}

// --- Targets --------------------------------------------------------------

// The possible targets of a gun of one selector and side: f(item) for each;
// f returns false to stop.
template <typename F>
void ForEachTarget(GunnerList& list, int selector, std::uint8_t side, F&& f) {
  if (selector == GUN_AT_GUNS) {
    // Returning true here passes over this gunner and walks on. Event items have no store and are
    // passed over too.
    auto gun = [&](Item& g) {
      if (Destroyed(g)) return true;
      std::int32_t x = 0, y = 0, z = 0;
      const std::uint8_t* store = GunLauncher(g, 0, x, y, z);
      const GunType* type = store ? StoreGun(store) : nullptr;
      if (!type || type->side == side) return true;
      return f(g);
    };
    // The dormant ring is walked only if the callback did not stop in the active one, so sleeping
    // guns can be targets as well.
    if (ForEachInRing(list.active, gun)) ForEachInRing(list.dormant, gun);
    return;
  }
  MobileItem* head = selector == GUN_AT_AIRCRAFT ? AircraftListHead() : MobileListHead();
  for (MobileItem* m = head; m; m = m->listLink) {
    if (m->Side() == side || Destroyed(*m)) continue;
    if (!f(static_cast<Item&>(*m))) return;
  }
}

// --- One gun of a gunner --------------------------------------------------

struct Aim {
  // Angles count 65536 to a full turn, so 16-bit sums and differences wrap correctly by
  // themselves.
  std::int32_t range = 0;
  std::uint16_t heading = 0, pitch = 0;
};

// Multiplies by a sine or cosine scaled to 32768, through 64 bits so the product cannot overflow.
std::int32_t Mul15(std::int32_t v, std::int16_t f) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(v) * f / 32768);
}

// The slew of a step: at most f toward the aim; true when it got there.
bool SlewToward(std::uint16_t& angle, std::uint16_t aim, std::int32_t f) {
  // The signed 16-bit difference picks the shorter way round. From 65000 to 500 it is 1036, so the
  // gun turns up through zero rather than back through 64500.
  const std::int32_t diff = static_cast<std::int16_t>(static_cast<std::uint16_t>(aim - angle));
  if (std::abs(diff) <= f) {
    angle = aim;
    return true;
  }
  angle = static_cast<std::uint16_t>(angle + (diff > 0 ? f : -f));
  return false;
}

bool InArc(std::uint16_t angle, std::uint16_t start, std::uint16_t width) {
  // The wrapped difference also handles arcs across zero: start 60075 and width 21845 accept 60075
  // up to 16383. The end is excluded, so width 65535 from 0 leaves out the angle 65535 alone.
  return static_cast<std::uint16_t>(angle - start) < width;
}
bool InWidenedArc(std::uint16_t angle, std::uint16_t start, std::uint16_t width) {
  // The sum is cut to 16 bits but the limit is not, so a width of 65535 accepts every heading.
  // Start 16384 and width 32768 accept 14564 to 50972.
  return static_cast<std::uint16_t>(angle - start + kArcMargin) < static_cast<std::int32_t>(width) + kArcWidening;
}

// Returns false when the gun stayed idle (no target and nothing near).
bool GunStep(GunnerList& list, Item& g, int n, std::uint8_t* store, const GunType& gun, std::int32_t lx,
             std::int32_t ly, std::int32_t lz) {
  const bool aircraftGunner = IsAirItem(g);
  const bool relative = g.ClassCode() >= ICC_MOBILE;
  // Zero in the target field means no target. The gun then only looks for one this turn and aims
  // from its next turn on.
  std::uint16_t uid = Word(store + GUN_STORE_TARGET);
  if (uid == 0) {
    // Acquisition.
    bool busy = false;
    ForEachTarget(list, gun.selector, gun.side, [&](Item& t) {
      if (CloudBetween(g, t)) return true;
      // Gunners that are not aircraft leave aircraft in a dogfight alone; one that enters a
      // dogfight later is dropped further down.
      if (!aircraftGunner && InDogfight(t)) return true;
      const std::int64_t above = static_cast<std::int64_t>(t.Y) - g.Y - gun.low;
      // The arcs are not tested here, so a target outside them can be taken and is dropped again
      // on the next turn. The random number is drawn last, only for targets that pass the range
      // and height tests.
      if (WithinXZ(g, t, gun.reach) && above >= 0 && above < gun.window && Maths.RandomNext() < kAcquireChance) {
        PutWord(store + GUN_STORE_TARGET, t.UID());
        busy = true;
        return false;
      }
      // A target near but not taken still keeps the gunner awake, at the same distance at which
      // WakeGunner would wake it.
      if (WithinXZ(g, t, static_cast<std::int64_t>(gun.reach) + kWakeMargin)) busy = true;
      return true;
    });
    return busy;
  }

  const std::uint16_t reload = Word(store + GUN_STORE_RELOAD);
  // The factor 16 makes up for the cursor visiting one slot per step. With Dt() at 2 each turn
  // takes off 32, so a reload of 1000 needs 32 turns. It counts down only while the gun has a
  // target.
  const std::int32_t drop = 16 * Dt();
  PutWord(store + GUN_STORE_RELOAD, static_cast<std::uint16_t>(reload > drop ? reload - drop : 0));
  Item* target = ItemFromUID(uid);
  if (!target) {
    PutWord(store + GUN_STORE_TARGET, 0);
    return true;
  }
  bool mayFire = true;
  // Only the stored target is cleared; this turn goes on with the item in hand and may still fire
  // a last shot.
  if (Damaged(*target)) PutWord(store + GUN_STORE_TARGET, 0);

  // Aim point.
  std::int32_t ax = target->X, ay = target->Y, az = target->Z;
  const bool moving = Moves(*target);
  if (moving) {
    const MobileItem& m = static_cast<const MobileItem&>(*target);
    // Each axis takes its own five bits, giving a lead of 0 to 31 times the velocity. A velocity
    // of 300 moves the aim by 0 to 9300, which scatters the shots along the target's path.
    const std::uint16_t r = Maths.RandomNext();
    ax += ((r + 6) & 31) * m.velocityX;
    ay += (((r >> 5) + 6) & 31) * m.velocityY;
    az += (((r >> 10) + 6) & 31) * m.velocityZ;
    if (!aircraftGunner && InDogfight(*target)) {
      PutWord(store + GUN_STORE_TARGET, 0);
      // Unlike a damaged target, one in a dogfight gets no last shot, though the gun still slews
      // toward it this turn.
      mayFire = false;
    }
  } else {
    std::int32_t ox = 0, oy = 0, oz = 0;
    // A standing target with a launcher is aimed at by that launcher's offset instead of its
    // origin.
    if (GroupMemberLauncherCount(*target, 0, ox, oy, oz)) {
      ax += ox;
      ay += oy;
      az += oz;
    }
  }
  Aim aim;
  // Measured from the launcher's position, not from the gunner's origin.
  Maths.RangeHeadingPitchExact(ax - lx, ay - ly, az - lz, aim.range, aim.heading, aim.pitch);

  // Time of flight in the unit of gun.life: range 100000 at speed 5000 gives 200. The product is
  // 64 bits wide because range times ten can overflow 32.
  const std::int32_t t = static_cast<std::int32_t>(static_cast<std::int64_t>(aim.range) * 10 / gun.speed);
  const bool fixedLife = gun.life != GUN_NO_FIXED_LIFE;
  if (fixedLife && t >= gun.life + kDropAfterLife) {
    PutWord(store + GUN_STORE_TARGET, 0);
    return true;
  }

  // Height window and the widened arcs.
  const std::int64_t above = static_cast<std::int64_t>(target->Y) - g.Y;
  // The arcs and the stored gun angles turn with a mobile gunner, so its own heading and pitch are
  // taken off; for other gunners they are world angles.
  const std::uint16_t gh = relative ? static_cast<const RotItem&>(g).Heading : 0;
  const std::uint16_t gp = relative ? static_cast<const RotItem&>(g).Pitch : 0;
  // Wider by a margin than the limits for firing, so a target at the edge is tracked and not lost
  // at once. With low -10000 and window 20000 it is dropped at 20000 above and fired at below
  // 10000.
  if (above <= gun.low - kWindowMargin || above >= static_cast<std::int64_t>(gun.low) + gun.window + kWindowMargin ||
      !InWidenedArc(static_cast<std::uint16_t>(aim.heading - gh), gun.headingStart, gun.headingWidth) ||
      !InWidenedArc(static_cast<std::uint16_t>(aim.pitch - gp), gun.pitchStart, gun.pitchWidth)) {
    PutWord(store + GUN_STORE_TARGET, 0);
    return true;
  }

  // Ballistics: the shell's velocity along the aim, the target's added, the
  // drop over the time of flight made good.
  std::int16_t hs = 0, hc = 0, ps = 0, pc = 0;
  Maths.SinCos(aim.heading, hs, hc);
  Maths.SinCos(aim.pitch, ps, pc);
  const std::int32_t flat = Mul15(gun.speed, pc);
  std::int32_t vx = Mul15(flat, hs);
  std::int32_t vy = Mul15(gun.speed, ps);
  std::int32_t vz = Mul15(flat, hc);
  if (moving) {
    const MobileItem& m = static_cast<const MobileItem&>(*target);
    vx += m.velocityX;
    vy += m.velocityY;
    vz += m.velocityZ;
  }
  // Adds about a third of the flight time to the upward speed: a flight of 200 gives 66.
  vy += static_cast<std::int32_t>(static_cast<std::int64_t>(t) * 21845 / 65536);
  std::int32_t horizontal = 0, speed = 0;
  std::uint16_t heading = 0, pitch = 0, unused = 0;
  Maths.RangeHeadingPitchExact(vx, 0, vz, horizontal, heading, unused);
  // With no target velocity added, the shell flies along the aim heading, so that exact value
  // replaces the one worked back from rounded products.
  if (!moving) heading = aim.heading;
  Maths.RangeHeadingPitchExact(vx, vy, vz, speed, unused, pitch);
  std::uint16_t aimHeading = heading, aimPitch = pitch;
  if (relative) {
    aimHeading = static_cast<std::uint16_t>(aimHeading - gh);
    aimPitch = static_cast<std::uint16_t>(aimPitch - gp);
  }

  // Slew.
  std::int32_t f = Dt() * 4096 / 100 * gun.slew;
  f = f < kSlewLimit ? f / 256 : kSlewFastest;
  std::uint16_t gunHeading = Word(store + GUN_STORE_HEADING), gunPitch = Word(store + GUN_STORE_PITCH);
  // Both angles are slewed before either result is tested; joining the calls with && would hold
  // the pitch until the heading was reached.
  const bool headingReached = SlewToward(gunHeading, aimHeading, f);
  const bool pitchReached = SlewToward(gunPitch, aimPitch, f);
  PutWord(store + GUN_STORE_HEADING, gunHeading);
  PutWord(store + GUN_STORE_PITCH, gunPitch);

  // Fire.
  if (!mayFire || !headingReached || !pitchReached) return true;
  if (fixedLife && t >= gun.life - kFireBeforeLife) return true;
  if (above <= gun.low || above >= static_cast<std::int64_t>(gun.low) + gun.window) return true;
  if (!InArc(aimHeading, gun.headingStart, gun.headingWidth) || !InArc(aimPitch, gun.pitchStart, gun.pitchWidth))
    return true;
  if (Word(store + GUN_STORE_RELOAD) != 0) return true;
  World* world = list.world ? list.world : MoveWorld;
  if (!world) return true;
  if (gun.sample) Sound.PlaySampleAt(gun.sample, &g, kSampleVolume);
  TransientMotion motion;
  motion.x = lx;
  motion.y = ly;
  motion.z = lz;
  // The gunner's own angles are added back, because the shell needs world angles.
  motion.heading = relative ? static_cast<std::uint16_t>(aimHeading + gh) : aimHeading;
  motion.pitch = relative ? static_cast<std::uint16_t>(aimPitch + gp) : aimPitch;
  // Shell and target velocity together must fit in 16 bits, so a new gun speed has to leave room
  // for the fastest target.
  motion.velocityX = static_cast<std::int16_t>(vx);
  motion.velocityY = static_cast<std::int16_t>(vy);
  motion.velocityZ = static_cast<std::int16_t>(vz);
  motion.horizontalSpeed = static_cast<std::int16_t>(horizontal);
  motion.speed = static_cast<std::int16_t>(speed);
  LaunchTransientFull(Transients, &g, gun.shape, fixedLife ? gun.life : t, gun.mcode, motion, gun.side, gun.extra, &g,
                      n, *world);
  PutWord(store + GUN_STORE_RELOAD, static_cast<std::uint16_t>(gun.reload));
  return true;
}

// An item with no gun: its events run for each aircraft that comes near,
// and it leaves both halves.
void EventItemStep(GunnerList& list, Item& g) {
  // Every near aircraft gets its events before the item is removed, so several arriving together
  // all count. With none near, the item stays active and tries again on its next turn.
  bool met = false;
  World* world = list.world ? list.world : MoveWorld;
  for (MobileItem* m = AircraftListHead(); m; m = m->listLink) {
    if (m->Side() == GunnerSideA || !WithinXZ(g, *m, kEventReach)) continue;
    met = true;
    if (world) TriggerBattlefieldEvents(ThePersons, *world, &g, m);
  }
  if (!met) return;
  RemoveGunner(list.active, g);
  RemoveGunner(list.dormant, g);
}

// Moves a half's cursor one slot on, past a page's last slot to the next
// page's first; true when it turned the page.
bool AdvanceCursor(GunnerHalf& half) {
  if (++half.pos < GUNNER_PAGE_SLOTS) return false;
  half.pos = 0;
  half.page = half.page->next;
  return true;
}

}  // namespace

// Null for any kind outside the table, including the -1 for no launcher; callers test for it.
const GunType* GunTypeRecord(int kind) {
  const int i = kind - GUN_TYPE_FIRST;
  return i >= 0 && i < GUN_TYPES ? &GunTable[i] : nullptr;
}

void SetGunnerSources(const GunnerSources& s) { sources = s; }

void ForgetRefusedGunShapes() { refusedShapes.reset(); }

// Takes the first page with a free slot, starting at the current one, and makes that page current.
// The cursor's slot number stays as it was.
void AddGunner(GunnerHalf& half, Item& item) {
  if (!half.page) StartRing(half);
  GunnerPage* page = half.page;
  int first = FirstFreeSlot(*page);
  for (GunnerPage* p = page->next; first < 0 && p != half.page; p = p->next) {
    first = FirstFreeSlot(*p);
    if (first >= 0) page = p;
  }
  int slot = 0;
  if (first < 0) {
    // The new page goes in right after the current one. It is empty, so any slot from 0 to 15 will
    // do.
    GunnerPage* fresh = NewPage();
    fresh->next = half.page->next;
    half.page->next = fresh;
    page = fresh;
    slot = Maths.RandomNext() >> 12;
  } else {
    // Picks a random slot from the first free one to the page's end, then steps down past taken
    // slots. It stops at the first free one at the latest. With first 3, 16 slots and r 32768 it
    // starts at 9.
    const std::uint32_t r = Maths.RandomNext();
    slot = first + static_cast<int>((r * static_cast<std::uint32_t>(GUNNER_PAGE_SLOTS - first)) >> 16);
    while (page->slot[slot]) --slot;
  }
  half.page = page;
  page->slot[slot] = &item;
}

void RemoveGunner(GunnerHalf& half, Item& item) {
  if (!half.page) return;
  GunnerPage* page = half.page;
  int slot = SlotOf(*page, item);
  for (GunnerPage* p = page->next; slot < 0 && p != half.page; p = p->next) {
    slot = SlotOf(*p, item);
    if (slot >= 0) page = p;
  }
  if (slot < 0) return;
  half.page = page;
  page->slot[slot] = nullptr;
  // The last page stays even when empty, so a started ring never loses its page and the cursors
  // can always move.
  if (page->next == page || !PageEmpty(*page)) return;
  // The ring is linked one way, so the page before is found by going all the way round. It becomes
  // the current page, since the old one is deleted.
  GunnerPage* before = page;
  while (before->next != page) before = before->next;
  before->next = page->next;
  delete page;
  half.page = before;
}

void FreeGunnerRing(GunnerHalf& half) {
  GunnerPage* p = half.page;
  if (!p) return;
  GunnerPage* first = p;
  do {
    // The link is read before the page is deleted. Only pages are freed, not the items in them.
    GunnerPage* next = p->next;
    delete p;
    p = next;
  } while (p != first);
  half.page = nullptr;
  half.pos = 0;
}

void BuildGunnerList(GunnerList& list, World& world) {
  // The active ring starts empty but with a page, so its cursor turns and wakes dormant gunners
  // from the start.
  StartRing(list.active);
  StartRing(list.dormant);
  list.owner = &list;
  list.world = &world;
  for (std::uint32_t s = 0; s < SECTOR_COUNT; ++s) {
    for (Item* i = SectorHead(world, s); i; i = i->NextInSector)
      if (FirstGunOfShape(*i)) AddGunner(list.dormant, *i);
  }
  for (Event* e = BattlefieldEvents(ThePersons); e; e = e->next) {
    Item* trigger = e->trigger;
    if (!trigger) continue;
    const std::uint8_t code = trigger->ClassCode();
    if (code == kEventTriggerPlain || code == kEventTriggerMobile) AddGunner(list.dormant, *trigger);
  }
}

GunnerList* NewGunnerList(World& world) {
  auto* list = new GunnerList{};
  BuildGunnerList(*list, world);
  ActiveGunnerList = list;
  return list;
}

void FreeGunnerList(GunnerList* list) {
  if (!list) return;
  FreeGunnerRing(list->dormant);
  FreeGunnerRing(list->active);
  // Cleared only if it is this list, so freeing an older list leaves the current one in use.
  if (ActiveGunnerList == list) ActiveGunnerList = nullptr;
  delete list;
}

void WakeGunner(GunnerList& list) {
  GunnerHalf& dormant = list.dormant;
  if (!dormant.page) return;
  AdvanceCursor(dormant);
  Item* g = dormant.page->slot[dormant.pos];
  if (!g) return;
  // These values serve an event item, which wakes for aircraft of any side but GunnerSideA; a gun
  // replaces them with those of its record.
  int selector = GUN_AT_AIRCRAFT;
  std::uint8_t side = static_cast<std::uint8_t>(GunnerSideA);
  std::int64_t reach = kEventWakeReach;
  if (IsGunCode(FirstLauncherKind(*g))) {
    const GunType* gun = FirstGunOfShape(*g);
    // A gun code without a record can still get here as an event trigger; it stays dormant.
    if (!gun) return;
    selector = gun->selector;
    side = gun->side;
    reach = static_cast<std::int64_t>(gun->reach) + kWakeMargin;
  }
  bool near = false;
  ForEachTarget(list, selector, side, [&](Item& t) {
    near = WithinXZ(*g, t, reach);
    // Stops at the first target in reach. Cloud and height play no part in waking.
    return !near;
  });
  if (!near) return;
  // Built on the first waking and kept when the gunner goes back to sleep, so the aim in its
  // stores lasts.
  if (!g->AnimData) GiveAnimData(*g);
  RemoveGunner(list.dormant, *g);
  AddGunner(list.active, *g);
}

void GunnerStep(GunnerList& list) {
  GunnerHalf& active = list.active;
  if (!active.page) return;
  if (AdvanceCursor(active))
    for (int i = 0; i < 3; ++i) WakeGunner(list);
  // Read only after the waking above, since an added gunner can change the active ring's current
  // page.
  Item* g = active.page->slot[active.pos];
  if (!g) return;
  // A height of 0 is taken as not set yet and is filled in from the ground before any aiming uses
  // it.
  if (g->Y == 0) g->Y = GroundUnder(*g);

  std::int32_t lx = 0, ly = 0, lz = 0;
  std::uint8_t* first = GunLauncher(*g, 0, lx, ly, lz);
  if (!first) {
    EventItemStep(list, *g);
    return;
  }
  bool idle = true;
  const GunType* firstGun = StoreGun(first);
  // With Clock.fixedStep on, a gunner whose first gun has map 0 or no record skips its guns. It
  // stays idle and so goes back to the dormant ring.
  const bool resting = Clock.fixedStep && (!firstGun || firstGun->map == 0);
  if (!resting) {
    for (int n = 0; n < kGunLaunchers; ++n) {
      std::uint8_t* store = n == 0 ? first : GunLauncher(*g, n, lx, ly, lz);
      // The first missing launcher ends the loop, while one that holds no gun is only passed over.
      if (!store) break;
      const GunType* gun = StoreGun(store);
      if (!gun) continue;
      if (GunStep(list, *g, n, store, *gun, lx, ly, lz)) idle = false;
    }
  }
  if (!idle) return;
  RemoveGunner(list.active, *g);
  AddGunner(list.dormant, *g);
}

// For an aircraft that appears after the list was built; it starts dormant like the others, and
// nothing happens while no list is active.
void AddGunner(AirItem& aircraft) {
  if (!ActiveGunnerList) return;
  if (FirstGunOfShape(aircraft)) AddGunner(ActiveGunnerList->dormant, aircraft);
}

void FlakBurstSighted(TransientItem& shell) {
  // The side in the movecode serves only when the shell has no launcher or its first store holds
  // no known gun.
  int side = shell.movecode >> 6;
  if (shell.launcher) {
    std::int32_t x = 0, y = 0, z = 0;
    if (const std::uint8_t* store = GunLauncher(*shell.launcher, 0, x, y, z))
      if (const GunType* gun = StoreGun(store)) side = gun->side;
  }
  if (side != GunnerSideB) return;
  QueueMessageAt(ThePersons.messages, kFlakMessageKind, side == 1 ? TEXT_GERMANFLAKSIGHTED : TEXT_ALLIEDFLAKSIGHTED,
                 shell.X, shell.Y, shell.Z);
  const AirItem* player = PlayerAircraft();
  // The message is queued in any case; only the change of music is held back by the player's
  // movecode.
  if (player && player->MoveCode() >= MC_ENGAGING) return;
  Sound.ChangeMusic(MUSIC_FLAK_SIGHTED, kMusicVolume, kMusicFade);
}
