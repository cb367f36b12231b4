// The motion of transient items: the handler of each transient movecode.
#include "movecode/transmove.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "3d/3dcode.h"
#include "3d/animdata.h"
#include "3d/collide.h"
#include "3d/ground.h"
#include "3d/items.h"
#include "3d/shapes.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "ai/gunners.h"
#include "ai/reactions.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "general/winerror.h"
#include "hardware/miles.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "movecode/stepmath.h"
#include "movecode/transients.h"

namespace {

constexpr std::int32_t kVolume = 128;

// Shapes.
constexpr int kShapeWreck = 150;
constexpr int kShapeFlameRoot = 231;
constexpr int kShapeNoPuff = 230;
constexpr int kShapeBlast = 56;
constexpr int kShapeBomb = 57;
constexpr int kShapeDebris = 40;
constexpr int kShapeSmoke = 30;
constexpr int kShapeFireSmoke = 32;
constexpr int kShapeSplinter = 131;
constexpr int kShapeBouncer = 132;
constexpr int kShapeBigDebris = 134;
constexpr int kShapeCounting = 139;
constexpr int kShapeFlakPuff = 137;
constexpr int kShapeFlakPuffFar = 138;
constexpr int kShapeBullet = 53;

// Movecodes of what the handlers launch.
constexpr int kMovePuff = 20;
constexpr int kMoveBullet = 25;
constexpr int kMoveSmokePuff = 28;
constexpr int kMoveDebris = 30;
constexpr int kMoveSpark = 37;
constexpr int kMoveSmokeRise = 47;

// Samples.
constexpr FileNum SAMPLE_SHOT_FIRST = 29716;     // 29716-29719
constexpr FileNum SAMPLE_FLAK_FIRST = 29729;     // 29729-29731
constexpr FileNum SAMPLE_DESTROY_FIRST = 29733;  // 29733-29735
constexpr FileNum SAMPLE_FLAMES_FIRST = 29735;   // 29735-29739
constexpr FileNum SAMPLE_BLAST_FIRST = 29739;    // 29739-29741
constexpr FileNum SAMPLE_SCREAM_FIRST = 29747;   // 29747-29748
constexpr FileNum SAMPLE_WHISTLE = 29754;
constexpr FileNum SAMPLE_FIRE = 29764;
constexpr FileNum SAMPLE_CRACKLE = 29765;
constexpr FileNum SAMPLE_THUD = 29787;
constexpr FileNum SAMPLE_THUD_SPLINTER = 29789;
constexpr FileNum SAMPLE_BOUNCE_FIRST = 29793;  // 29793-29794

// Animation data: the flags byte, and what a runner's data hold beside the
// counter: the shelter found (flag) and its X and Z.
constexpr std::uint8_t kAnimSafe = 0x18;
constexpr std::uint8_t kRunnerShelter = 0x01;
constexpr int kRunnerShelterX = 4;
constexpr int kRunnerShelterZ = 12;
// A runner changes heading after this much life has run off since its last turn. ScatterRunStep
// measures it as extra minus life.
constexpr std::int32_t kRunnerTurn = 100;
// The part of a falling piece that its launch shows destroyed.
constexpr int kPieceParts = 3;
constexpr std::int32_t kRunnerSafeRange = 1000;
constexpr int kGunKind = 32;
constexpr int kHeaderFlagNextFrames = 0x04;
constexpr int kHeaderFlagPreviousFrames = 0x08;

// Replaceable queries for ground, collision, gun, member and header flags. Each wrapper below
// falls back to the game's own function when its hook is empty, so handlers should go through the
// wrappers instead of calling those functions directly.
TransientMotionSource source{};

// A 16-bit draw, 0 to 65535. The form (R() * n) >> 16 used below scales it to 0 to n-1. Adding,
// dropping or reordering a draw shifts the values that later callers get.
std::uint16_t R() { return SimEffects.Next(); }
// Saturates, which suits speeds and timers: 40000 becomes 32767 instead of turning negative. U16
// below wraps instead, which suits angles, where 65536 is a full turn.
std::int16_t S16(std::int32_t v) {
  return static_cast<std::int16_t>(
      std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}
std::uint16_t U16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

std::int32_t Ground(const Item& item) { return source.ground ? source.ground(item) : ItemGroundHeight(item); }
Item* Collision(Item& item, std::int32_t point[3], std::int32_t& member) {
  return source.collision ? source.collision(item, point, member) : FindCollision(item, point, member);
}
std::uint8_t* Gun(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  return source.gun ? source.gun(item, n, x, y, z) : FindWeaponLauncher(item, n, x, y, z, kGunKind);
}
std::uint8_t* Member(const Item& item, int n, std::uint16_t& shape, std::int32_t pos[3]) {
  return source.member ? source.member(item, n, shape, pos) : MemberPosition(item, n, shape, pos);
}
// A shape without a header yields 0, so neither frame flag is set and the shape number is not
// stepped.
int HeaderFlags(int shape) {
  if (source.headerFlags) return source.headerFlags(shape);
  const ShapeHeader* h = GetShapeHeader(shape);
  return h ? h->flags : 0;
}
void NotBelowGround(Item& item) { item.Y = std::max(item.Y, Ground(item)); }

// With first 29739 and count 3, a draw of 40000 gives 120000 >> 16 = 1, so sample 29740. The
// results run from first to first + count - 1.
FileNum OneOf(FileNum first, int count) { return static_cast<FileNum>(first + ((R() * count) >> 16)); }
void Play(FileNum sample, const Item& at, std::int32_t volume = kVolume) { Sound.PlaySampleAt(sample, &at, volume); }
// A loop that keeps sounding while its transient lives: started once.
void Loop(FileNum sample, const Item& at) { Sound.PlaySampleUnlessPlayingAt(sample, &at, kVolume, sample, sample); }

// Returns null when the item has no animation data or fewer bytes than asked for, so callers must
// pass the full extent they will touch and test the result.
std::uint8_t* Anim(const Item& item, int bytes) {
  return item.AnimData && AnimDataBytes(item.AnimData) >= static_cast<std::size_t>(bytes) ? item.AnimData : nullptr;
}
// The frame counter is a 16-bit value copied with memcpy, since its place in the byte block need
// not be aligned. An item without room for it reads as 0.
int CounterOf(const Item& item) {
  const std::uint8_t* a = Anim(item, ANIM_COUNTER + 2);
  if (!a) return 0;
  std::int16_t v;
  std::memcpy(&v, a + ANIM_COUNTER, 2);
  return v;
}
// Does nothing when the animation data are too short, so a handler whose logic depends on the
// counter advancing sees 0 again on the next step.
void SetCounterOf(Item& item, int value) {
  if (std::uint8_t* a = Anim(item, ANIM_COUNTER + 2)) {
    const std::int16_t v = static_cast<std::int16_t>(value);
    std::memcpy(a + ANIM_COUNTER, &v, 2);
  }
}
// Does no length check of its own: the caller must have had at least at + 4 bytes confirmed by
// Anim.
std::int32_t Word32(const std::uint8_t* a, int at) {
  std::int32_t v;
  std::memcpy(&v, a + at, 4);
  return v;
}

// The handlers touch the transient no further after this call; a new handler should return
// straight after it too.
void Kill(TransientManager& m, TransientItem& t) { KillTransient(m, t); }

// The common pattern: killed when its life was already 0, else the life
// counts down, not below 0. False when killed.
bool Timed(TransientManager& m, TransientItem& t) {
  // The test comes before the countdown, so the step on which life reaches 0 still runs in full.
  // With life 3 and Dt 5, life becomes 0 and the handler proceeds; the next call kills.
  if (t.life == 0) {
    Kill(m, t);
    return false;
  }
  t.life = std::max(t.life - Dt(), 0);
  return true;
}
// The life counts down, not below 0; true while it was not yet 0.
bool CountDown(TransientItem& t) {
  // Unlike Timed, this leaves the transient alive at the end, so the caller can do its final act,
  // such as a burst, before killing it.
  if (t.life == 0) return false;
  t.life = std::max(t.life - Dt(), 0);
  return true;
}

// The offsets are added along the world axes and do not turn with the followed item. Without one,
// the transient stays where it is.
void FollowOther(TransientItem& t, std::int32_t dx = 0, std::int32_t dy = 0, std::int32_t dz = 0) {
  if (!t.other) return;
  t.X = t.other->X + dx;
  t.Y = t.other->Y + dy;
  t.Z = t.other->Z + dz;
}

// Splits horizontalSpeed by heading, sine to X and cosine to Z, the same convention MoveAlongPath
// uses.
void SetVelocityXZ(TransientItem& t) {
  std::int16_t s = 0, c = 0;
  Maths.SinCos(t.Heading, s, c);
  t.velocityX = S16(Fix15(t.horizontalSpeed, s));
  t.velocityZ = S16(Fix15(t.horizontalSpeed, c));
}

// The result can be null, so callers test it. They set the position, heading and speeds first and
// only then pass it to LinkToWorld.
TransientItem* Launch(TransientManager& m, Item& at, int shape, std::int32_t life, int movecode) {
  return LaunchTransient(m, &at, shape, life, movecode);
}

// A rising smoke puff over a fire, with its X and Z velocity.
void FirePuff(TransientManager& m, Item& at, int shape, int movecode, std::int32_t up, int riseSpread, World& world) {
  TransientItem* p = Launch(m, at, shape, 100, movecode);
  if (!p) return;
  p->Y += up;
  p->Pitch = 0x4000;
  // The rise is 400 plus 0 to riseSpread-1, so a spread of 100 gives 400 to 499.
  p->velocityY = S16(400 + ((R() * riseSpread) >> 16));
  p->Heading = R();
  p->horizontalSpeed = S16((R() * 50) >> 16);
  SetVelocityXZ(*p);
  LinkToWorld(m, *p, world);
}

// The end of a delayed blast, and a bomb's blast on the ground: a burst when
// the eye looks its way, heard near the eye, a flash of the sky far away. In
// a multiplayer game the burst is there whatever the eye: it is launched in
// the shared stages, whose transients and draws must be alike on every
// machine, and each machine's eye is elsewhere; only the sound and the flash
// stay with the eye.
void BlastAtEye(TransientManager& m, TransientItem& t, World& world) {
  const std::int32_t dx = t.X - GameView.X, dy = t.Y - GameView.Y, dz = t.Z - GameView.Z;
  const bool heard = Maths.Distance3D(dx, dy, dz) < DELAYED_BLAST_HEARD;
  const std::int16_t off = static_cast<std::int16_t>(U16(Maths.ArcTan2Coarse(dx, dz) - GameView.Heading));
  const bool burst = Session.multiplayer || (heard && off < 16385);
  if (burst) LaunchBurst(m, t, world);
  if (heard || Session.multiplayer) {
    // The sample's draw is a shared one in a multiplayer game too.
    const FileNum sample = OneOf(SAMPLE_BLAST_FIRST, 3);
    if (heard) Play(sample, t);
  }
  if (burst) LaunchSplinters(m, t, world);
  if (!heard) ForcePaletteUpdate(Scene, 0);
}

// Ends an explosion: a burnt-out wreck catches fire.
void EndExplosion(TransientManager& m, TransientItem& t, World& world) {
  if (t.launcher && t.launcher->shape == kShapeWreck) LaunchFire(m, *t.launcher, world);
  Kill(m, t);
}

// A random heading and the given speeds.
void Scatter(TransientItem& p, std::int32_t vertical, std::int32_t horizontal) {
  p.Heading = R();
  p.velocityY = S16(vertical);
  p.horizontalSpeed = S16(horizontal);
}

// Handlers ------------------------------------------------------------------

void PuffStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  TransientBallistics(m, t, 5, 5);
  NotBelowGround(t);
  // The frame advances once per step and holds at 3 until life ends.
  SetCounterOf(t, std::min(CounterOf(t) + 1, 3));
}

void BlastPuffStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  TransientBallistics(m, t, 5, 5);
  NotBelowGround(t);
  // Here extra is the direction: 0 counts the frame up, 1 counts it down. The counter runs 1, 2,
  // 3, then 2, 1, 0, and stays at 0 until life runs out.
  if (t.extra == 0) {
    SetCounterOf(t, CounterOf(t) + 1);
    if (CounterOf(t) > 2) t.extra = 1;
  } else if (CounterOf(t) > 0) {
    SetCounterOf(t, CounterOf(t) - 1);
  }
}

void TimedStep(TransientManager& m, TransientItem& t) {
  t.other = t.launcher;
  // Life is not clamped here and can go below 0, hence the test for <= 0 instead of the == 0 that
  // Timed uses.
  if (t.life <= 0) {
    Kill(m, t);
    return;
  }
  t.life -= Dt();
}

void SmokeColumnStep(TransientManager& m, TransientItem& t) {
  // In a crowd the column is dropped at once, whatever life it has left, which sheds load when
  // many transients exist.
  if (CountTransients(TransientListHead()) >= SMOKE_COLUMN_CROWD) {
    Kill(m, t);
    return;
  }
  TimedStep(m, t);
}

void BulletStep(TransientManager& m, TransientItem& t, World& world) {
  if (t.shape > BULLET_SHAPE_MAX) {
    ErrorBreak(Error);
    FatalError(Error, "%s%i ", TRANSITE_SRC, TRANSITE_BAD_BULLET_LINE);
  }
  t.life = std::max(t.life - Dt(), 0);
  // Ground and collision are tested only when life is a multiple of 4, to save work. With life 100
  // and Dt 5 the steps at 95, 90 and 85 are skipped and 80 is tested. Life clamped to 0 passes as
  // well, so the final step is tested.
  if (t.life % 4 == 0) {
    const std::int32_t ground = Ground(t);
    if (ground >= t.Y) {
      t.Y = ground;
      t.life = 0;
      LaunchGroundHit(m, t, world);
    } else if (t.DamageLevel() == 0) {
      // Reached only at damage level 0; a bullet with another level skips the item search and is
      // stopped by the ground or by its life.
      std::int32_t p[3] = {};
      std::int32_t member = -1;
      if (Item* q = Collision(t, p, member)) {
        // The bullet is put at the point of impact while the puff is launched and the hit is
        // judged, because both take their place from t. Its own position is restored afterwards.
        const std::int32_t x = t.X, y = t.Y, z = t.Z;
        t.X = p[0];
        t.Y = p[1];
        t.Z = p[2];
        if (q->shape != kShapeNoPuff) LaunchImpactPuff(m, t, world);
        // In a multiplayer game each machine judges only its own bullets, and
        // what they hit changes with the frame, on every machine alike.
        if (!Session.multiplayer)
          HitItem(m, *q, t, world, member);
        else if (t.launcher && t.launcher == PlayerAircraft())
          QueueNetHit(NETHIT_BULLET, *q, member);
        t.X = x;
        t.Y = y;
        t.Z = z;
        // Makes the test below kill the bullet in this same step instead of moving it on.
        t.life = 0;
      }
    }
  }
  // Movement comes after the tests, so each test judges the position reached by the previous step.
  if (t.life > 0) {
    TransientBallistics(m, t, 0, 0);
  } else {
    Kill(m, t);
  }
}

// A 2-bit signed rate from bits at..at+1.
int Rate2(std::int16_t bits, int at) {
  // The values 0, 1, 2, 3 mean 0, 1, -2, -1. With extra 39 (binary 100111), roll gets -1, heading
  // 1 and pitch -2.
  const int v = (bits >> at) & 3;
  return v >= 2 ? v - 4 : v;
}

void TumblingPartStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  // One unit of rate turns the part by 64 per unit of Dt: at Dt 5, a rate of -2 turns it by -640.
  // The sums wrap as angles.
  const std::int32_t step = Dt() * 64;
  t.Roll = U16(t.Roll + Rate2(t.extra, 0) * step);
  t.Heading = U16(t.Heading + Rate2(t.extra, 2) * step);
  t.Pitch = U16(t.Pitch + Rate2(t.extra, 4) * step);
  TransientBallistics(m, t, 1, 1);
  const std::int32_t ground = Ground(t);
  if (t.Y <= ground) {
    t.Y = ground;
    Kill(m, t);
  }
}

// A missing aircraft, or one whose animation data are too short for the flag byte, counts as not
// smoking, which ends the trail.
bool StillSmoking(const Item* aircraft) {
  if (!aircraft) return false;
  const std::uint8_t* a = Anim(*aircraft, AIR_SMOKE_FLAG_BYTE + 1);
  return a && (a[AIR_SMOKE_FLAG_BYTE] & AIR_SMOKE_FLAG) != 0;
}

void SmokeTrailStep(TransientManager& m, TransientItem& t, World& world) {
  // The trail ends with its aircraft's smoke flag even when it has life left.
  if (t.life == 0 || !StillSmoking(t.other)) {
    Kill(m, t);
    return;
  }
  t.life = std::max(t.life - Dt(), 0);
  FollowOther(t);
  // extra is the wait until the next puff; it is refilled at the end of the step.
  t.extra = S16(t.extra - Dt());
  if (t.extra > 0) return;
  if (TransientItem* p = LaunchTransientFrom(m, t, kShapeSmoke, 100, kMoveSmokePuff)) {
    // The scaled draw is 0 to 39, so the puff is shifted by -20 to 19.
    p->X += ((R() * 5) >> 13) - 20;
    p->Y += ((R() * 5) >> 13) - 20;
    p->velocityX = p->velocityY = p->velocityZ = 0;
    p->horizontalSpeed = p->speed = 0;
    SetCounterOf(*p, 0);
    LinkToWorld(m, *p, world);
  }
  // The chance of a spark falls as transients fill up: a quarter of the draws with none, about one
  // in eight at 800, and none from 1639 on.
  if (static_cast<std::int32_t>(R()) < 16384 - 10 * TransientPopulation) {
    if (TransientItem* s = LaunchTransientFrom(m, t, kShapeDebris, 100, kMoveSpark)) {
      // Adds 28218 to 36409 to the heading, roughly half a turn (32768), so sparks stream behind
      // the trail. Their horizontal speed, -50 to 49, may reverse that.
      s->Heading = U16(t.Heading - R() / 8 + 36409);
      s->velocityY = S16(200 + ((R() * 25) >> 13));
      s->horizontalSpeed = S16(((R() * 25) >> 14) - 50);
      LinkToWorld(m, *s, world);
    }
  }
  // The wait carries over how far the timer ran past 0: extra 0 gives 3, -1 gives 2, -3 gives 0.
  // Every 16 transients then add 1, which thins the smoke when the game is busy.
  t.extra = S16(((t.extra + 3) & 3) + TransientPopulation / 16);
}

void SmokePuffStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  // The movement overwrites Pitch with the angle of the path, so the puff's own attitude is saved
  // and put back.
  const std::uint16_t h = t.Heading, p = t.Pitch, r = t.Roll;
  TransientBallistics(m, t, 5, 5);
  t.Heading = h;
  t.Pitch = p;
  t.Roll = r;
  if (t.Y <= Ground(t)) {
    Kill(m, t);
    return;
  }
  // extra counts steps, not time: every fourth step advances the frame, up to 7.
  if (++t.extra >= 4) {
    t.extra = 0;
    SetCounterOf(t, std::min(CounterOf(t) + 1, 7));
  }
  // From frame 5 the puff jitters by -50 to 49 on each axis and dies on about half of its steps,
  // so puffs thin out at different moments.
  if (CounterOf(t) > 4) {
    t.X += ((R() * 100) >> 16) - 50;
    t.Z += ((R() * 100) >> 16) - 50;
    t.Y += ((R() * 100) >> 16) - 50;
    if (R() > 32000) {
      Kill(m, t);
      return;
    }
  }
  if (CounterOf(t) > 3) {
    // The shape number moves on one per step for as long as the current shape's header says that
    // more frames follow; that flag is what ends the advance.
    if (HeaderFlags(t.shape) & kHeaderFlagNextFrames) ++t.shape;
  }
}

// 29: a fire (its smoke 32, four frames); 31: a smoking wreck (smoke 30,
// eight frames).
void FireStep(TransientManager& m, TransientItem& t, World& world, bool wreck) {
  if (!Timed(m, t)) return;
  Loop(SAMPLE_FIRE, t);
  // extra is the wait until the next puff. The steps in between only keep the sound going and use
  // up life.
  t.extra = S16(t.extra - Dt());
  if (t.extra >= 1) return;
  TransientItem* p = Launch(m, t, wreck ? kShapeSmoke : kShapeFireSmoke, 100, kMovePuff);
  if (p) {
    p->Pitch = 0x4000;
    p->Y += 500;
    p->velocityY = S16(400 + ((R() * 200) >> 16));
    p->Heading = R();
    p->horizontalSpeed = S16((R() * 50) >> 16);
    // The puff's own movement works from heading and horizontalSpeed, so a wreck's puff still
    // drifts without this.
    if (!wreck) SetVelocityXZ(*p);
    LinkToWorld(m, *p, world);
  }
  // The frame advances once per puff, not per step, and the mask wraps it from 7, or from 3, back
  // to 0.
  SetCounterOf(t, (CounterOf(t) + 1) & (wreck ? 7 : 3));
  // The wait grows with the population, three times as steeply for a fire: at 160 transients a
  // wreck waits 20 and a fire 40.
  t.extra = S16(wreck ? 10 + TransientPopulation / 16 : 10 + TransientPopulation * 3 / 16);
}

void DebrisStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  TransientBallistics(m, t, 1, 0);
  const std::int32_t ground = Ground(t);
  // Shapes above this one do not tumble and vanish without a thud once below the ground.
  if (t.shape > kShapeBigDebris) {
    if (t.shape == kShapeCounting) SetCounterOf(t, std::min(CounterOf(t) + 1, 7));
    if (t.Y < ground) Kill(m, t);
    return;
  }
  // extra is the tumble per step, with pitch turning half as fast as roll.
  t.Roll = U16(t.Roll + t.extra);
  t.Pitch = U16(t.Pitch + t.extra / 2);
  if (t.Y <= ground) {
    Play(t.shape == kShapeSplinter ? SAMPLE_THUD_SPLINTER : SAMPLE_THUD, t);
    t.Y = ground;
    Kill(m, t);
  }
}

void ScatterRunStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  std::uint8_t* a = Anim(t, 1);
  // Both bits must be set; either one alone does not count as safe.
  const bool safe = a && (a[0] & kAnimSafe) == kAnimSafe;
  // extra holds the life at which the last turn fell due. With extra 500 and life 395, the 105
  // gone by exceeds 100, so a turn is made and extra becomes 400. Subtracting the fixed interval
  // keeps the surplus 5 for the next turn.
  if (t.extra - t.life > kRunnerTurn && !safe) {
    t.extra = S16(t.extra - kRunnerTurn);
    const std::uint8_t* s = Anim(t, kRunnerShelterZ + 4);
    if (s && (s[0] & kRunnerShelter)) {
      const std::int32_t dx = Word32(s, kRunnerShelterX) - t.X, dz = Word32(s, kRunnerShelterZ) - t.Z;
      const std::uint16_t bearing = Maths.ArcTan2Coarse(dx, dz);
      // Turns half of the remaining signed difference, the short way round: from heading 1000
      // toward 9000 goes to 5000. When the half rounds to 0 the bearing is taken exactly, or the
      // last unit would never be closed.
      const std::int16_t half = static_cast<std::int16_t>(static_cast<std::int16_t>(U16(bearing - t.Heading)) / 2);
      t.Heading = half != 0 ? U16(t.Heading + half) : bearing;
      if (Maths.Distance2D(dx, dz) < kRunnerSafeRange) {
        // a cannot be null here, because s passed a longer length check on the same data. Once
        // marked, the runner makes no more turns, slows to half and lives on for 100.
        a[0] = static_cast<std::uint8_t>(a[0] | kAnimSafe);
        t.life = 100;
        t.horizontalSpeed = S16(t.horizontalSpeed / 2);
      }
    } else {
      // Without a shelter the runner swerves at random by up to 5461 either way, about 30 degrees.
      t.Heading = U16(t.Heading + ((R() * 10923) >> 16) - 5461);
    }
    // The signed draw falls this low about once in thirty turns.
    if (static_cast<std::int16_t>(R()) < -30583) Play(OneOf(SAMPLE_SCREAM_FIRST, 2), t, 64);
  }
  TransientMove(m, t);
  // The move sets Pitch and may change Y, so both are overwritten afterwards to keep the runner
  // upright and on the ground.
  t.Pitch = 0;
  t.Y = Ground(t);
}

void FallingPieceStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  // Done once, when the fall passes 150: the piece levels out, and extra 0 switches the movement
  // below from heavy drag to light horizontal drag only.
  if (t.velocityY < -150 && t.extra != 0) {
    t.Pitch = t.Roll = 0;
    t.extra = 0;
    // The piece shows whole again.
    if (std::uint8_t* a = Anim(t, kPieceParts + 1)) SetAnimState(a + kPieceParts, 0);
  }
  if (t.extra == 0) {
    TransientBallistics(m, t, 1, 0);
  } else {
    TransientBallistics(m, t, 5, 3);
  }
  const std::int32_t ground = Ground(t);
  if (t.Y <= ground) {
    t.Y = ground;
    Kill(m, t);
  }
}

void DelayedBlastStep(TransientManager& m, TransientItem& t, World& world) {
  if (CountDown(t)) {
    // The launcher's frame counter shows the life left in the blast, down to 0.
    if (t.launcher) SetCounterOf(*t.launcher, t.life);
    return;
  }
  BlastAtEye(m, t, world);
  Kill(m, t);
}

void FlamesStep(TransientManager& m, TransientItem& t, World& world) {
  if (t.life != 0) {
    FollowOther(t);
    t.life = std::max(t.life - Dt(), 0);
    return;
  }
  Play(OneOf(SAMPLE_FLAMES_FIRST, 5), t);
  LaunchBurst(m, t, world);
  Kill(m, t);
}

void FlakCloudStep(TransientManager& m, TransientItem& t, World& world) {
  if (CountDown(t)) {
    // A cloud without horizontal speed hangs still; gravity would otherwise pull it down.
    if (t.horizontalSpeed > 0) TransientBallistics(m, t, 1, 0);
    return;
  }
  // Summed in 64 bits because three 32-bit coordinates can exceed the 32-bit range.
  const std::int64_t eye = static_cast<std::int64_t>(GameView.X) + GameView.Y + GameView.Z;
  const std::int64_t here = static_cast<std::int64_t>(t.X) + t.Y + t.Z;
  if (std::llabs(eye - here) < 10000)
    GameView.crashFlags = static_cast<std::uint8_t>(GameView.crashFlags | SHAKE_HEAVY);
  Play(OneOf(SAMPLE_FLAK_FIRST, 3), t);
  if (TransientItem* p = Launch(m, t, t.extra != 0 ? kShapeFlakPuff : kShapeFlakPuffFar, 100, kMoveSmokeRise)) {
    SetCounterOf(*p, 0);
    // These fields steer SmokeRiseStep: a Pitch other than 0 lets the frames advance, a Roll other
    // than 0 makes it wait between them, and extra 2 is the first wait.
    p->extra = 2;
    p->Roll = 1;
    p->Pitch = 1;
    LinkToWorld(m, *p, world);
  }
  Kill(m, t);
}

void SparkStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  // Moves without gravity or drag, so a spark keeps its vertical speed.
  TransientMove(m, t);
  if (t.Y < Ground(t)) Kill(m, t);
}

void AttachedStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  FollowOther(t);
  NotBelowGround(t);
}

void AttachedFlameStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  Loop(SAMPLE_FIRE, t);
  FollowOther(t, -50, 30, 70);
  NotBelowGround(t);
  SetCounterOf(t, (CounterOf(t) + 1) & 7);
}

void AttachedSmokeStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  Loop(SAMPLE_CRACKLE, t);
  FollowOther(t);
  NotBelowGround(t);
  SetCounterOf(t, (CounterOf(t) + 1) & 3);
}

// A bomb whistles once, when its life passes below its whistle mark.
void Whistle(TransientItem& t, std::int32_t lifeBefore) {
  // With a mark of 50, the step from 52 to 48 plays the whistle; the next has 48 before it and
  // does not.
  if (t.shape == kShapeBomb && lifeBefore >= t.extra && t.life < t.extra) Play(SAMPLE_WHISTLE, t);
}

void ReleasedBombStep(TransientManager& m, TransientItem& t) {
  if (t.life == 0) {
    // Only an item still classed as a transient is killed here; one of another class is left in
    // place with life 0.
    if (t.ClassCode() == ICC_TRANSIENT) Kill(m, t);
    return;
  }
  const std::int32_t before = t.life;
  t.life = std::max(t.life - Dt(), 0);
  TransientBallistics(m, t, 1, 0);
  Whistle(t, before);
  const std::int32_t ground = Ground(t);
  if (t.shape == kShapeBomb) {
    if (t.Y <= ground) {
      // The landed bomb is killed by the check at the top on its next step.
      t.life = 0;
      t.Y = ground;
      Play(OneOf(SAMPLE_BLAST_FIRST, 3), t);
    }
  } else {
    // Other shapes come to rest on the ground and stay until their life runs out.
    t.Y = std::max(t.Y, ground);
  }
}

// The blast shape doubles as the mark of a spent bomb, which BombStep checks. Life is left alone,
// so the blast lasts for whatever remained.
void StopBomb(TransientItem& t) {
  t.shape = kShapeBlast;
  t.velocityX = t.velocityY = t.velocityZ = 0;
  t.horizontalSpeed = t.speed = 0;
}

void BombStep(TransientManager& m, TransientItem& t, World& world) {
  const std::int32_t before = t.life;
  t.life = std::max(t.life - Dt(), 0);
  Whistle(t, before);
  TransientBallistics(m, t, 1, 0);
  // As with bullets, the costly tests run only when life is a multiple of 4, which includes 0.
  if (t.life % 4 == 0) {
    const std::int32_t ground = Ground(t);
    // A bomb at or below the ground bursts there only while falling; when level or rising it is
    // still tested against items.
    if (t.Y > ground || t.velocityY >= 0) {
      // A bomb that has burst already hits nothing more.
      std::int32_t p[3] = {};
      std::int32_t member = -1;
      Item* q = t.shape != kShapeBlast ? Collision(t, p, member) : nullptr;
      if (q) {
        Sound.StopSample(SAMPLE_WHISTLE, &t);
        // The bomb stands at the point of impact while the hit is judged. StopBomb runs first, so
        // HitItem sees it already stopped and with the blast shape.
        const std::int32_t x = t.X, y = t.Y, z = t.Z;
        t.X = p[0];
        t.Y = p[1];
        t.Z = p[2];
        StopBomb(t);
        Play(OneOf(SAMPLE_BLAST_FIRST, 3), t);
        // The own aircraft's bombs hit with the frame, on every machine.
        if (Session.multiplayer && t.launcher && t.launcher == PlayerAircraft())
          QueueNetHit(NETHIT_BOMB, *q, member);
        else
          HitItem(m, *q, t, world, member);
        t.X = x;
        t.Y = y;
        t.Z = z;
      }
    } else if (t.shape != kShapeBlast) {
      // Raised before the launches below, which take their place from t.
      t.Y = ground + 100;
      Sound.StopSample(SAMPLE_WHISTLE, &t);
      t.extra = 0;
      if (t.shape == kShapeBomb) {
        LaunchDebrisBurst(m, t, world);
      } else {
        BlastAtEye(m, t, world);
      }
      StopBomb(t);
    }
  }
  // Killed in the very step in which life reaches 0, after any last hit or burst has been handled.
  if (t.life == 0) Kill(m, t);
}

void PuffGrowStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  TransientBallistics(m, t, 1, 0);
  // Every fifth step advances the frame, up to 7.
  if (++t.extra > 4) {
    t.extra = 0;
    SetCounterOf(t, std::min(CounterOf(t) + 1, 7));
  }
}

// 45 an explosion at its item (pulled toward the eye by the offsets its
// launch left in roll, pitch and heading), stepping its shape's frames; 52
// the same following its launcher.
void ExplosionStep(TransientManager& m, TransientItem& t, World& world, bool attached) {
  if (t.life == 0) {
    EndExplosion(m, t, world);
    return;
  }
  Loop(SAMPLE_CRACKLE, t);
  t.life = std::max(t.life - Dt(), 0);
  // The offsets were stored in unsigned angle fields, so they are read back as signed. An
  // unattached explosion with no offsets keeps its place.
  if (t.launcher && (attached || t.Roll != 0 || t.Pitch != 0 || t.Heading != 0)) {
    t.X = t.launcher->X - static_cast<std::int16_t>(t.Roll);
    t.Y = t.launcher->Y - static_cast<std::int16_t>(t.Pitch);
    t.Z = t.launcher->Z - static_cast<std::int16_t>(t.Heading);
  }
  NotBelowGround(t);
  int counter = CounterOf(t);
  // extra runs the sequence. Values 2 to 9 count up to 10 as a delay; 10 and 11 alternate, raising
  // the counter every second step to 7; 0 and 1 alternate, lowering it every second step. From
  // extra 10 and counter 0 that makes 32 steps, if life lasts that long.
  if (t.extra >= 10) {
    if (t.extra == 11) {
      ++counter;
      t.extra = 10;
    } else {
      ++t.extra;
    }
    if (counter > 7) {
      counter = 7;
      t.extra = 0;
    }
  } else if (t.extra != 1) {
    ++t.extra;
  } else if (counter <= 0) {
    // The shrinking phase has reached frame 0, so the explosion ends early, with life still left.
    EndExplosion(m, t, world);
    return;
  } else {
    t.extra = 0;
    --counter;
  }
  SetCounterOf(t, counter);
  if (attached) return;
  const int flags = HeaderFlags(t.shape);
  // Low counters step the shape number down and high ones step it up, one per step, as far as the
  // header flags allow.
  if (counter < 4 && (flags & kHeaderFlagPreviousFrames)) {
    --t.shape;
  } else if (counter >= 4 && (flags & kHeaderFlagNextFrames)) {
    ++t.shape;
  }
}

void GroundFireStep(TransientManager& m, TransientItem& t, World& world) {
  // The fire also ends as soon as its launcher is gone or has taken on this shape.
  if (t.life == 0 || !t.launcher || t.launcher->shape == kShapeFlameRoot) {
    Kill(m, t);
    return;
  }
  Loop(SAMPLE_CRACKLE, t);
  t.life = std::max(t.life - Dt(), 0);
  t.extra = S16(t.extra - Dt());
  if (t.extra > 0) return;
  // The puff rises from the launcher, not from this transient.
  FirePuff(m, *t.launcher, kShapeFireSmoke, kMoveSmokePuff, 50, 100, world);
  t.extra = S16(10 + TransientPopulation / 16);
}

void SmokeRiseStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  NotBelowGround(t);
  // With Pitch 0 the smoke keeps its frame and just waits for its life to end.
  if (t.Pitch == 0) return;
  if (t.Roll != 0) {
    // With extra 2, two steps pass and the third advances the frame. Starting from 0, the counter
    // reaches 6 and kills the smoke on the 18th step.
    if (t.extra > 0) {
      --t.extra;
      return;
    }
    t.extra = 2;
  }
  const int counter = CounterOf(t) + 1;
  SetCounterOf(t, counter);
  if (counter >= 6) Kill(m, t);
}

void FlakShellStep(TransientManager& m, TransientItem& t, World& world) {
  if (t.life > 0) {
    t.life = std::max(t.life - Dt(), 0);
    TransientBallistics(m, t, 0, 0);
    const std::int32_t ground = Ground(t);
    // A shell still climbing is not stopped, so one that starts at ground level can get away.
    if (t.Y <= ground && t.velocityY <= 0) {
      t.life = 0;
      t.Y = ground;
    }
  }
  // Tested after the movement, so the shell bursts in the same step in which its life ends or it
  // lands.
  if (t.life > 0) return;
  FlakBurstSighted(t);
  LaunchDebrisCloud(m, t, world);
  Kill(m, t);
}

void FragmentStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  TransientBallistics(m, t, 1, 0);
  int counter = CounterOf(t) + 1;
  if (t.shape == kShapeBouncer) {
    const std::int32_t ground = Ground(t);
    if (t.Y <= ground) {
      // A bouncer does not die on the ground: it is lifted 50 and thrown up again at 50 to 149
      // until its life ends. Only about one bounce in 43 is heard.
      t.Y = ground + 50;
      t.velocityY = S16(50 + ((R() * 100) >> 16));
      if (R() > 64000) Play(OneOf(SAMPLE_BOUNCE_FIRST, 2), t, 32);
    }
  }
  // The frames cycle through 0 to 3 for a bouncer and 0 to 1 for other shapes.
  if (counter > (t.shape == kShapeBouncer ? 3 : 1)) counter = 0;
  SetCounterOf(t, counter);
}

void LinkedBlastStep(TransientManager& m, TransientItem& t, World& world) {
  if (CountDown(t)) {
    // While waiting, a step throws debris and plays a shot about one time in twelve with no
    // transients about, and not at all from 346 on.
    if (static_cast<std::int32_t>(R()) >= 60000 + 16 * TransientPopulation) {
      if (TransientItem* p = Launch(m, t, kShapeDebris, 500, kMoveDebris)) {
        Scatter(*p, 100 + ((R() * 100) >> 16), 100 + ((R() * 100) >> 16));
        LinkToWorld(m, *p, world);
      }
      Play(OneOf(SAMPLE_SHOT_FIRST, 4), t);
    }
    return;
  }
  std::uint16_t shape = 0;
  std::int32_t pos[3] = {};
  // The low byte of extra is the number of the launcher's member to destroy.
  std::uint8_t* anim = t.launcher ? Member(*t.launcher, t.extra & 0xFF, shape, pos) : nullptr;
  // Both bits set mean that the member has gone already, so a second blast aimed at it has no
  // effect and is just killed.
  if (anim && (anim[0] & kAnimSafe) != kAnimSafe) {
    anim[0] = static_cast<std::uint8_t>(anim[0] | kAnimSafe);
    t.X = pos[0];
    t.Y = pos[1];
    t.Z = pos[2];
    // The explosion belongs to the item, which outlives this blast.
    if (TransientItem* e = LaunchExplosion(m, *t.launcher, world, shape)) {
      // The explosion arrives already linked, so it is taken out of the world before its position
      // changes and linked again at the member's place.
      RemoveItem(world, *e);
      e->X = pos[0];
      e->Y = pos[1];
      e->Z = pos[2];
      LinkToWorld(m, *e, world);
    }
    Play(OneOf(SAMPLE_DESTROY_FIRST, 3), t);
    for (int i = 0; i < 8; ++i) {
      TransientItem* p = Launch(m, t, kShapeSplinter, 500, kMoveDebris);
      if (!p) continue;
      p->Heading = R();
      p->Roll = R();
      p->Pitch = R();
      p->velocityY = S16(100 + ((R() * 100) >> 16));
      p->horizontalSpeed = S16(50 + ((R() * 50) >> 16));
      // DebrisStep kills a splinter at or below the ground, so each one starts a little above it.
      p->Y = Ground(*p) + 10;
      // Read by DebrisStep as the tumble per step; draws above 32767 turn negative, so splinters
      // spin either way.
      p->extra = static_cast<std::int16_t>(R());
      LinkToWorld(m, *p, world);
    }
  }
  Kill(m, t);
}

void MineStep(TransientManager& m, TransientItem& t) {
  if (!Timed(m, t)) return;
  // The frame shown is whatever extra holds, so changing extra is enough to change the look.
  SetCounterOf(t, t.extra);
}

void MarkerStep(TransientManager& m, TransientItem& t, World& world) {
  // The marker only waits until its life is 0, then fires at most one bullet and is killed.
  if (CountDown(t)) return;
  Item* shooter = MarkerItem(t);
  const int member = MarkerMember(t);
  // extra is the value to pass on plus one, so that 0 can mean no shot.
  if (t.extra != 0 && shooter && member >= 0 && member < LAUNCHER_STORES) {
    TransientMotion motion;
    // Fills in the gun's position at the moment of firing; if the gun cannot be found, no bullet
    // is launched. Attitude and speeds come from the marker.
    if (Gun(*shooter, member, motion.x, motion.y, motion.z)) {
      motion.heading = t.Heading;
      motion.pitch = t.Pitch;
      motion.roll = t.Roll;
      motion.velocityX = t.velocityX;
      motion.velocityY = t.velocityY;
      motion.velocityZ = t.velocityZ;
      motion.horizontalSpeed = t.horizontalSpeed;
      motion.speed = t.speed;
      LaunchTransientFull(m, shooter, kShapeBullet, 100, kMoveBullet, motion, t.movecode >> 6, t.extra - 1, shooter,
                          member, world);
    }
  }
  Kill(m, t);
}

}  // namespace

void SetTransientMotionSource(const TransientMotionSource& s) { source = s; }
int TransientCounter(const TransientItem& t) { return CounterOf(t); }
void SetTransientCounter(TransientItem& t, int value) { SetCounterOf(t, value); }

// Gravity takes 2 from velocityY per call, before drag is worked out. With velocityY -286, Dt 4
// and vertical drag 5: -288 * 4 / 144 = -8, so velocityY becomes -248. Integer division drops
// small amounts: at Dt 4, horizontal speeds below 1024 lose nothing.
void Fall(RotItem& item, std::int16_t& velocityY, std::int16_t& horizontalSpeed, int horizontalDrag, int verticalDrag) {
  velocityY = S16(velocityY - 2);
  const std::int32_t hd = Dt() * horizontalSpeed / 4096;
  const std::int32_t vd = Dt() * velocityY / 144;
  if (horizontalDrag != 0) horizontalSpeed = S16(horizontalSpeed - horizontalDrag * hd);
  if (verticalDrag != 0) velocityY = S16(velocityY - verticalDrag * vd);
  MoveAlongPath(item, velocityY, horizontalSpeed);
}

// A speed covers a tenth of its value per unit of Dt: velocityY -150 at Dt 4 lowers Y by 60. Pitch
// is overwritten with the angle of the path, so callers that want their own must restore it.
void MoveAlongPath(RotItem& item, std::int16_t velocityY, std::int16_t horizontalSpeed) {
  item.Pitch = Maths.ArcTan2Coarse(velocityY, horizontalSpeed);
  item.Y += velocityY * Dt() / 10;
  // Capped at the largest signed 16-bit value before it is scaled by the sine and cosine.
  const std::int32_t h = std::min<std::int32_t>(horizontalSpeed * Dt() / 10, 32767);
  std::int16_t s = 0, c = 0;
  Maths.SinCos(item.Heading, s, c);
  item.X += Fix15(h, s);
  item.Z += Fix15(h, c);
  // Marks the item as moved even when the step came out as 0.
  item.uidWord = static_cast<std::uint16_t>(item.uidWord | ITEM_MOVED);
}

void TransientBallistics(TransientManager&, TransientItem& t, int horizontalDrag, int verticalDrag) {
  Fall(t, t.velocityY, t.horizontalSpeed, horizontalDrag, verticalDrag);
}

// Movement at constant speed: unlike TransientBallistics it applies neither gravity nor drag.
void TransientMove(TransientManager&, TransientItem& t) { MoveAlongPath(t, t.velocityY, t.horizontalSpeed); }

// Runs one step of the transient's handler, which may kill it, so the caller must not count on it
// being alive afterwards.
void MoveTransient(TransientManager& m, TransientItem& t, World& world) {
  switch (t.MoveCode()) {
    case 20:
      PuffStep(m, t);
      break;
    case 21:
      BlastPuffStep(m, t);
      break;
    case 22:
      TimedStep(m, t);
      break;
    case 23:
      SmokeColumnStep(m, t);
      break;
    case 24:
      Kill(m, t);
      break;
    case 25:
      BulletStep(m, t, world);
      break;
    case 26:
      TumblingPartStep(m, t);
      break;
    case 27:
      SmokeTrailStep(m, t, world);
      break;
    case 28:
      SmokePuffStep(m, t);
      break;
    case 29:
      FireStep(m, t, world, false);
      break;
    case 30:
      DebrisStep(m, t);
      break;
    case 31:
      FireStep(m, t, world, true);
      break;
    case 32:
      ScatterRunStep(m, t);
      break;
    case 33:
      FallingPieceStep(m, t);
      break;
    case 34:
      DelayedBlastStep(m, t, world);
      break;
    case 35:
      FlamesStep(m, t, world);
      break;
    case 36:
      FlakCloudStep(m, t, world);
      break;
    case 37:
      SparkStep(m, t);
      break;
    case 38:
      AttachedStep(m, t);
      break;
    case 39:
      AttachedFlameStep(m, t);
      break;
    case 40:
      AttachedSmokeStep(m, t);
      break;
    case 41:
      ReleasedBombStep(m, t);
      break;
    case 42:
      BombStep(m, t, world);
      break;
    case 44:
      PuffGrowStep(m, t);
      break;
    case 45:
      ExplosionStep(m, t, world, false);
      break;
    case 46:
      GroundFireStep(m, t, world);
      break;
    case 47:
      SmokeRiseStep(m, t);
      break;
    case 48:
      FlakShellStep(m, t, world);
      break;
    case 50:
      FragmentStep(m, t);
      break;
    case 51:
      LinkedBlastStep(m, t, world);
      break;
    case 52:
      ExplosionStep(m, t, world, true);
      break;
    case 53:
      MineStep(m, t);
      break;
    case 54:
      MarkerStep(m, t, world);
      break;
    default:
      break;  // 43, 49 and the killed ones (1) do nothing
  }
}

// Binds the handlers to the game's shared Transients manager; MoveTransient itself works on
// whichever manager it is given.
void TransientStep(TransientItem& item, World& world) { MoveTransient(Transients, item, world); }
