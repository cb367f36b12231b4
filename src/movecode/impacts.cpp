// Impacts, hits and falling wrecks; the player's weapons and collisions.
#include "movecode/impacts.h"

#include <algorithm>
#include <array>

#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "3d/collide.h"
#include "3d/ground.h"
#include "3d/shapes.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "H/analpub.h"
#include "ai/aircraftlinks.h"
#include "ai/messages.h"
#include "ai/reactions.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/commsession.h"
#include "general/controls.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "hardware/miles.h"
#include "input/keytests.h"
#include "movecode/achandlers.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "movecode/stepmath.h"
#include "movecode/transients.h"
#include "movecode/transmove.h"
#include "text/textref.h"

// Turns bullets, blasts, collisions, scripted hits and damage from the network into damaged or
// destroyed items, with their sounds, effects, tallies and messages. HitItem sends an aircraft to
// HitAircraft and anything else to HitGroundItem. For an aircraft, PartHitEffect runs first and
// may blow it up through DestroyAircraft, which calls HitAircraft again; SetPartDamage then
// records the level and what follows from it. Launches go to the manager and world held by the
// current HitScope. Draws that decide damage come from R and draws for looks from LookDraw, and
// the two must stay apart for machines in a multiplayer game to agree.
void SetOutcomeFlag(int bit) {
  const int at = bit < 32 ? MR_RESULTFLAGS : MR_OUTCOMEFLAGS;
  MissionRec.Set32(at, MissionRec.U32(at) | (1u << (bit % 32)));
}

namespace {

constexpr std::int32_t kSampleVolume = 128;
constexpr std::int32_t kOtherPilotVolume = 96;
constexpr std::int32_t kMusicVolume = 127;
constexpr std::int32_t kMusicFade = 500;

constexpr std::uint8_t kClassGroundMobile = ICC_BFITEM;  // class code 0x50
constexpr int kStateDamaged = 1;
constexpr int kStateDestroyed = 3;
// Larger than the highest strength a shape can have, 63, so a hit that keeps this value never
// destroys.
constexpr std::int32_t kNoDestroy = 5000;

// The falling wreck's movecode (the other movecodes this file sets are the
// aircraft handlers').
constexpr std::uint8_t kMoveFallingWreck = 7;

// Messages, tallies and outcome flags.
constexpr std::uint8_t kMessageObjective = 8;
constexpr std::uint16_t TEXT_OBJECTIVEDESTROYED = 640;
// Both outcome flags are above 31, so SetOutcomeFlag puts them in the second word: 54 becomes bit
// 22 and 55 bit 23.
constexpr int kOutcomeObjectiveLost = 54;
constexpr int kOutcomeObjectiveDestroyed = 55;
constexpr std::int8_t kClaimObjectiveHit = 17;
constexpr std::int8_t kClaimMobileHit = 18;
constexpr std::int8_t kClaimObjectiveDestroyed = 19;
constexpr std::int8_t kClaimMobileDestroyed = 20;
constexpr std::int8_t kClaimScare = 6;
constexpr std::int8_t kClaimHit = 7;
constexpr std::int8_t kClaimKill = 8;
constexpr std::int8_t kClaimCollision = 16;
constexpr int kTallyTextHit = 3;
constexpr int kTallyTextLeaderHit = 4;

// The roster the flight reads: flights of four pilots.
constexpr int kRosterPilots = 24;
constexpr int kPilotRecordSize = 20;
constexpr int kPilotsPerFlight = 4;
constexpr int kPilotKills = 10;
constexpr int kAceKills = 5;

// Kill messages and network events.
constexpr int kDeathGroundHit = 50;
constexpr int kDeathWreckDown = 12;
constexpr int kDeathCollision = 1;
constexpr int kDeathGroundCollision = 4;
constexpr int kNetEventLost = 10;
constexpr int kNetEventCollision = 1;
constexpr int kNetEventGroundCollision = 11;

// Option flags.
constexpr std::uint32_t kOptionAmmunitionUsed = 1u << 0;
constexpr std::uint32_t kOptionCollisionsA = 1u << 1;
constexpr std::uint32_t kOptionGunJams = 1u << 9;
constexpr std::uint32_t kOptionCollisionsB = 1u << 13;

// Samples and music.
constexpr FileNum SAMPLE_CRASH_FIRST = 29706;  // 29706-29708
constexpr FileNum SAMPLE_RICOCHET = 29712;
constexpr FileNum SAMPLE_THUD_FIRST = 29713;   // 29713-29718
constexpr FileNum SAMPLE_HIT_FIRST = 29719;    // 29719-29724
constexpr FileNum SAMPLE_WOOD_FIRST = 29722;   // 29722-29725
constexpr FileNum SAMPLE_METAL_FIRST = 29725;  // 29725-29728
constexpr FileNum SAMPLE_BLAST_FIRST = 29734;  // 29734-29739
constexpr FileNum SAMPLE_BOOM_FIRST = 29740;   // 29740-29741
constexpr FileNum SAMPLE_BUILDING = 29743;
constexpr FileNum SAMPLE_ARM = 29751;
constexpr FileNum SAMPLE_EMPTY = 29753;
// The second of the two tear samples is also SAMPLE_BREAK, so a random pick can play either.
constexpr FileNum SAMPLE_TEAR = 29759;  // 29759-29760
constexpr FileNum SAMPLE_BREAK = 29760;
constexpr FileNum SAMPLE_FALLING = 29765;
constexpr FileNum SAMPLE_BURNING = 29769;
constexpr FileNum SAMPLE_PILOT_FIRST = 29777;  // 29777-29779
constexpr FileNum SAMPLE_PILOT_KILLED = 29780;
constexpr FileNum SAMPLE_SPLASH = 29788;
constexpr FileNum SAMPLE_SHELTER = 29790;
constexpr FileNum SAMPLE_COLLAPSE = 29791;
constexpr FileNum MUSIC_PLAYER_HIT = 29442;
constexpr FileNum MUSIC_KILL = 29443;
constexpr FileNum MUSIC_NO_AMMUNITION = 29453;
constexpr FileNum MUSIC_PLAYER_LOST = 29471;
constexpr std::int32_t kMusicPlayerShooting = 3;
constexpr std::int32_t kMusicPlayerShot = 2;
constexpr std::int32_t kMusicKill = 4;

ImpactRandomFn randomSource = nullptr;
// Each source left null falls back to the engine's own function, so a single one can be replaced
// without the others.
ImpactSources sources{};

const ShapeHeader* Header(int shape) { return sources.header ? sources.header(shape) : GetShapeHeader(shape); }
// Strength is the low six bits of the damage word, 0 to 63. A shape without a header has strength
// 0, which HitGroundItem treats as indestructible.
int Strength(int shape) {
  const ShapeHeader* h = Header(shape);
  return h ? h->damage & 0x3F : 0;
}
std::uint8_t* Member(const Item& item, int n, std::uint16_t& shape, std::int32_t pos[3]) {
  return sources.member ? sources.member(item, n, shape, pos) : MemberPosition(item, n, shape, pos);
}
bool AllGone(const Item& item) {
  return (sources.allMembersDestroyed ? sources.allMembersDestroyed(item) : AllMembersDestroyed(item)) != 0;
}
std::uint8_t* Launcher(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  return sources.launcher ? sources.launcher(item, n, x, y, z) : FindWeaponLauncher(item, n, x, y, z);
}
// Weapon launcher n when it is a gun. A bomb rack's store counts bombs, which
// only the bomb key lets go: the fire key neither shoots them as rounds nor
// counts them as ammunition.
constexpr int kStoreKind = 4;
std::uint8_t* Gun(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  std::uint8_t* store = Launcher(item, n, x, y, z);
  return store && (store[kStoreKind] & 0xF0) == (LAUNCHER_BOMB_RACK & 0xF0) ? nullptr : store;
}
std::int32_t GroundUnder(const Item& item) {
  return sources.groundHeight ? sources.groundHeight(item) : ItemGroundHeight(item);
}
Item* Collision(Item& item, std::int32_t point[3], std::int32_t& member) {
  return sources.collision ? sources.collision(item, point, member) : FindCollision(item, point, member);
}

// Draws that decide damage come from here. An extra or missing call shifts every later result, so
// the conditions in front of a call are part of the sequence.
std::uint16_t R() { return randomSource ? randomSource() : Maths.RandomNext(); }

// Draws that only choose a sound or a look take the simulation's own
// generator, so they never move the shared one.
std::uint16_t LookDraw() { return SimEffects.Next(); }
// One of samples first..first+count-1.
FileNum OneOf(FileNum first, int count) { return static_cast<FileNum>(first + ((LookDraw() * count) >> 16)); }

void PlayAt(FileNum sample, const Item& at, std::int32_t volume = kSampleVolume) {
  Sound.PlaySampleAt(sample, &at, volume);
}
void PlayUnlessPlaying(FileNum sample, const Item& at, std::int32_t volume = kSampleVolume) {
  // The last two arguments are the range of samples that count as already playing, here just the
  // sample itself.
  Sound.PlaySampleUnlessPlayingAt(sample, &at, volume, sample, sample);
}
void Music(FileNum music) { Sound.ChangeMusic(music, kMusicVolume, kMusicFade); }
void StartMusic(std::int32_t sequence) { Sound.StartMusic(sequence, kMusicVolume, kMusicFade); }

// While another player's hit is applied, his aircraft is the player of it:
// every machine then judges the hit as the shooter's own machine would.
bool IsPlayer(const Item* item) {
  return item && (item == PlayerAircraft() || (Net.applyingNetHit && item == Net.netHitShooter));
}
// What is this machine's alone (its own flight model's mode, its mission-end
// state, its view, music and engine sound) follows its own aircraft only:
// another player's hit applied here must not lock this player's controls.
bool IsOwnAircraft(const Item* item) { return item && item == PlayerAircraft(); }

// Items of class 0x50 and above carry a side in their movecode byte.
int SideOf(const Item& item) {
  // Lower classes are not MobileItem, so the cast below would read fields they do not have.
  if (item.ClassCode() < kClassGroundMobile) return -1;
  return static_cast<const MobileItem&>(item).Side();
}

bool IsMissionTarget(const Item& item) {
  const std::int32_t uid = item.UID();
  // Refused first, because an item without a UID would otherwise match any mission variant that
  // holds 0.
  if (uid == 0) return false;
  for (std::int32_t target : {MissionVariant0, MissionVariant1, MissionVariant2, MissionVariant3, MissionVariant4})
    if (target == uid) return true;
  return false;
}

bool IsDestroyedItem(const Item& item) { return (item.uidWord & ITEM_DESTROYED) != 0; }

ScoreTally& TallyOnDemand(ScoreTally*& field) {
  // The pointer is passed by reference so that the new tally is kept in the caller's field and
  // later hits add to the same one.
  if (!field) field = &NewScoreTally(ThePersons);
  return *field;
}

std::uint16_t UIDText(const Item& item) {
  return sources.uidText ? sources.uidText(item.UID()) : UIDTextRef(TEXTSYSTEM, item.UID());
}

// The instant-destruction flag of the View, set by the hidden sequence.
// A single-player view's choice: every machine of a multiplayer game judges
// hits alike.
bool InstantDestruction() { return !Session.multiplayer && (GameView.hiddenMode & 1) != 0; }

void SetPartLevel(Item& a, int part, int level) {
  // A part number is the bit position of its two-bit level, which is why parts are even. Part 4 at
  // level 2 clears 0x30 and sets 0x20. Callers make sure the animation data reach past this word.
  std::uint32_t w = PartDamageWord(a) & ~(3u << part);
  w |= static_cast<std::uint32_t>(level & 3) << part;
  for (int i = 0; i < 4; ++i) a.AnimData[AIR_PART_DAMAGE + i] = static_cast<std::uint8_t>(w >> (8 * i));
}

// The attacker word is the last one written, so the data must reach past its two bytes.
bool HasAircraftData(const Item& a) { return a.AnimData && AnimDataBytes(a.AnimData) >= AIR_ATTACKER_WORD + 2; }

// Data that are missing or too short read as 0, and SetAnimByte drops a write to them, so callers
// need no check of their own.
std::uint8_t AnimByte(const Item& a, int at) {
  return a.AnimData && AnimDataBytes(a.AnimData) > static_cast<std::size_t>(at) ? a.AnimData[at] : 0;
}
void SetAnimByte(Item& a, int at, std::uint8_t v) {
  if (a.AnimData && AnimDataBytes(a.AnimData) > static_cast<std::size_t>(at)) a.AnimData[at] = v;
}

std::uint16_t StoreWord(const std::uint8_t* store, int at) {
  // Read a byte at a time, low byte first, so the store needs no alignment: bytes 0x2C and 0x01
  // make 300.
  return static_cast<std::uint16_t>(store[at] | (store[at + 1] << 8));
}
void SetStoreWord(std::uint8_t* store, int at, std::uint16_t v) {
  store[at] = static_cast<std::uint8_t>(v & 0xFF);
  store[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The control-shake axis: stops with every scale word 0, starts with its
// third and sixth scale words set.
void StopShake() {
  Axis& shake = Controls.axes[AU_FB_CTRLSHAKE];
  for (int i = 0; i < 6; ++i) shake.scale[i] = 0;
  shake.position = 1;
}
void StartShake() {
  Axis& shake = Controls.axes[AU_FB_CTRLSHAKE];
  shake.scale[2] = 15000;
  shake.scale[5] = 6;
  shake.position = 1;
}

bool GunFireBit(const AirItem& a) { return (AnimByte(a, AIR_GUN_FIRE) & 1) != 0; }
void SetGunFireBit(AirItem& a, bool on) {
  const std::uint8_t b = AnimByte(a, AIR_GUN_FIRE);
  SetAnimByte(a, AIR_GUN_FIRE, static_cast<std::uint8_t>(on ? (b | 1) : (b & ~1)));
}

// A short-lived transient record standing for a blast or a hit at a place.
// It counts in the transient population while it exists.
struct TemporaryHit {
  TransientItem item{};
  TemporaryHit(std::uint8_t classCode, std::uint16_t shape, const std::int32_t pos[3]) {
    item.SetClassCode(classCode);
    item.shape = shape;
    item.X = pos[0];
    item.Y = pos[1];
    item.Z = pos[2];
    ++TransientPopulation;
  }
  ~TemporaryHit() { --TransientPopulation; }
  // A copy would lower the population a second time when it was destroyed.
  TemporaryHit(const TemporaryHit&) = delete;
  TemporaryHit& operator=(const TemporaryHit&) = delete;
};

void MarkLost(AirItem& a) {
  // The destroyed bit makes the loss happen once: a second fatal part neither reports the aircraft
  // lost again nor queues another event.
  if (IsDestroyedItem(a)) return;
  MarkDestroyed(a);
  AircraftLost(a);
  QueueNetEvent(Session, a, 0, kNetEventLost);
}

// The pilot record of an aircraft in the roster the flight reads, by its
// slot byte; null outside the roster.
std::size_t PilotRecordAt(const AirItem& a, bool& valid) {
  const int index = a.WingSlot() * kPilotsPerFlight + a.FlightSlot();
  // The offset is returned even when the index is outside the roster, so valid must be tested
  // before it is used. Wing slot 2 with flight slot 3 gives index 11, which is 220 bytes into the
  // roster.
  valid = index >= 0 && index < kRosterPilots;
  return static_cast<std::size_t>(MR_ROSTER + index * kPilotRecordSize);
}

}  // namespace

// The kinds of destroy effect and hit sound by shape.
const std::array<std::uint16_t, HIT_EFFECT_SHAPES> HitEffectKind = [] {
  std::array<std::uint16_t, HIT_EFFECT_SHAPES> k{};
  // Kind 1 is the default, and the table below replaces it for the shapes it lists. Shape 0 and
  // the even shapes from 234 to 264 get kind 0, which has neither a destroy effect nor a hit
  // sound.
  for (auto& v : k) v = 1;
  k[0] = 0;
  for (int s = 234; s <= 264; s += 2) k[static_cast<std::size_t>(s)] = 0;
  struct Entry {
    std::uint16_t kind;
    std::initializer_list<int> shapes;
  };
  const Entry table[] = {{8, {126}},      {10, {76, 77}},         {11, {127, 177}}, {12, {117, 125}},
                         {13, {78}},      {14, {95, 96, 97, 98}}, {15, {75}},       {16, {120}},
                         {17, {99, 100}}, {18, {108, 147}},       {19, {136}},      {20, {83, 84, 85, 86}}};
  for (const Entry& e : table)
    for (int s : e.shapes) k[static_cast<std::size_t>(s)] = e.kind;
  return k;
}();

namespace {

// The manager and the world the launches of the present hit go to; each
// entry point sets them for the time it runs.
TransientManager* hitManager = &Transients;
World* hitWorld = nullptr;

// Entry points call one another, as when HitAircraft reaches DestroyAircraft through
// PartHitEffect. Each scope therefore restores what it found, and the outer call goes on with its
// own manager and world.
struct HitScope {
  TransientManager* savedManager;
  World* savedWorld;
  HitScope(TransientManager& m, World* w) : savedManager(hitManager), savedWorld(hitWorld) {
    hitManager = &m;
    hitWorld = w;
  }
  ~HitScope() {
    hitManager = savedManager;
    hitWorld = savedWorld;
  }
  HitScope(const HitScope&) = delete;
  HitScope& operator=(const HitScope&) = delete;
};

// The launches that the hits use, into the present world (none: nothing).
World* LaunchWorld() { return hitWorld ? hitWorld : MoveWorld; }

void EffectSparks(TransientItem& t) {
  if (World* w = LaunchWorld()) LaunchSparks(*hitManager, t, *w);
}
void EffectScatterField(TransientItem& t, int shape) {
  if (World* w = LaunchWorld()) LaunchScatterField(*hitManager, t, shape, *w);
}
void EffectRing16(TransientItem& t) {
  if (World* w = LaunchWorld()) LaunchRing16(*hitManager, t, *w);
}
void EffectGroundScatter(Item& item, const TransientItem& from, int count) {
  if (World* w = LaunchWorld()) LaunchGroundScatter(*hitManager, item, from.X, from.Z, *w, count);
}
void EffectSplinters(TransientItem& t) {
  if (World* w = LaunchWorld()) LaunchSplinters(*hitManager, t, *w);
}
void EffectLinkedBlast(TransientItem& t, Item& item, int n) {
  if (World* w = LaunchWorld()) LaunchLinkedBlast(*hitManager, t, &item, n, *w);
}
void EffectBigFire(Item& at) {
  if (World* w = LaunchWorld()) LaunchBigFire(*hitManager, at, *w);
}
void EffectSplinters142(TransientItem& t) {
  if (World* w = LaunchWorld()) LaunchSplinters142(*hitManager, t, *w);
}
void EffectFlames(Item& item) {
  if (World* w = LaunchWorld()) LaunchFlames(*hitManager, item, *w);
}
void EffectFragments(Item& item, int shape) {
  if (World* w = LaunchWorld()) LaunchFragments(*hitManager, item, shape, *w);
}
void EffectCrater(Item& item, bool fromLauncher) {
  if (World* w = LaunchWorld()) LaunchCrater(*hitManager, item, fromLauncher, *w);
}
void EffectGroundBlast(Item& item) {
  if (World* w = LaunchWorld()) LaunchGroundBlast(*hitManager, item, *w);
}
void EffectExplosion(Item& item) {
  if (World* w = LaunchWorld()) LaunchExplosion(*hitManager, item, *w);
}
void EffectFire(Item& item) {
  if (World* w = LaunchWorld()) LaunchFire(*hitManager, item, *w);
}
void EffectPartDebris(AirItem& a, int part, bool random) {
  if (World* w = LaunchWorld()) LaunchPartDebris(*hitManager, a, part, random, *w);
}
void EffectSmokeTrail(AirItem& a) {
  if (World* w = LaunchWorld()) LaunchSmokeTrail(*hitManager, a, *w);
}
void EffectAssignSmokeTrail(AirItem& a) { AssignSmokeTrail(*hitManager, a); }
void EffectGunSound(AirItem& a) { GunSound(*hitManager, a); }
// The building settles: its animation data take the ground height as a
// falling piece's do.
void EffectSettleOnGround(Item& item) {
  if (World* w = LaunchWorld()) LaunchFallingPiece(*hitManager, item, *w);
}
TransientItem* EffectBullet(AirItem& a, int shape, std::int32_t x, std::int32_t y, std::int32_t z) {
  World* w = LaunchWorld();
  return w ? LaunchBullet(*hitManager, a, shape, x, y, z, *w) : nullptr;
}
// The destroy effect of kind k for a hit by t on item (member n at P, shape S).
void DestroyEffect(int k, Item& item, TransientItem& t, int n, int shape) {
  switch (k) {
    case 1:
      EffectScatterField(t, shape);
      break;
    case 8:
      EffectScatterField(t, shape);
      PlayAt(SAMPLE_TEAR, t);
      break;
    case 10:
      EffectSettleOnGround(item);
      PlayAt(SAMPLE_BUILDING, item);
      EffectExplosion(item);
      EffectGroundBlast(item);
      break;
    case 11:
      break;
    case 12:
      EffectRing16(t);
      // The scatter count is drawn from 0 to 2, so some hits throw nothing; kind 13 draws from 0
      // to 3.
      EffectGroundScatter(item, t, (LookDraw() * 3) >> 16);
      break;
    case 13:
      PlayAt(SAMPLE_SPLASH, t);
      EffectRing16(t);
      EffectSplinters(t);
      EffectGroundScatter(item, t, (LookDraw() * 4) >> 16);
      break;
    case 14:
      // The member stays in use after this: HitGroundItem puts it back to damaged once it has
      // checked whether the whole item is gone.
      EffectLinkedBlast(t, item, n);
      break;
    case 15:
      EffectBigFire(t);
      EffectSplinters142(t);
      break;
    case 16:
      EffectFlames(item);
      break;
    case 17:
      PlayUnlessPlaying(SAMPLE_COLLAPSE, item);
      EffectFragments(item, 133);
      break;
    case 18:
      // Only a falling bomb makes this effect. Any other hit still marks the member destroyed, but
      // silently.
      if (t.shape == FALLING_BOMB_SHAPE) {
        PlayAt(OneOf(SAMPLE_BOOM_FIRST, 2), t);
        EffectCrater(t, false);
        Sound.StopSample(SAMPLE_BURNING, &item);
      }
      break;
    case 19:
      PlayUnlessPlaying(SAMPLE_SHELTER, t);
      break;
    case 20:
      PlayAt(OneOf(SAMPLE_BOOM_FIRST, 2), t);
      EffectCrater(item, true);
      break;
    default:
      break;
  }
}

// The sound of a hit that destroyed nothing, by kind.
void HitSound(int k, TransientItem& t) {
  switch (k) {
    case 15:
    case 18:
    case 19:
    case 20:
      EffectSparks(t);
      PlayAt(OneOf(SAMPLE_METAL_FIRST, 4), t);
      PlayAt(OneOf(SAMPLE_THUD_FIRST, 6), t);
      break;
    case 8:
      // About 69 percent of the draws are above 20000 and give a wood sound; the rest give a
      // quieter tear, unless that is already playing.
      if (LookDraw() > 20000)
        PlayAt(OneOf(SAMPLE_WOOD_FIRST, 4), t);
      else
        PlayUnlessPlaying(OneOf(SAMPLE_TEAR, 2), t, 75);
      break;
    case 10:
      PlayAt(OneOf(SAMPLE_HIT_FIRST, 6), t);
      break;
    case 11:
      // Only draws from 64001 to 65535 ricochet, a little over 2 percent of the hits.
      if (LookDraw() > 64000)
        PlayAt(SAMPLE_RICOCHET, t);
      else
        PlayAt(OneOf(SAMPLE_THUD_FIRST, 6), t);
      break;
    case 1:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
      PlayAt(OneOf(SAMPLE_THUD_FIRST, 6), t);
      break;
    default:
      break;
  }
}

}  // namespace

void SetImpactRandomSource(ImpactRandomFn fn) { randomSource = fn; }
void SetImpactSources(const ImpactSources& s) { sources = s; }

int HitEffectKindOf(int shape) {
  // Shapes outside the table count as kind 0, so they are destroyed or hit without effect or
  // sound.
  return shape >= 0 && shape < HIT_EFFECT_SHAPES ? HitEffectKind[static_cast<std::size_t>(shape)] : 0;
}

// The state is bits 3 and 4 of the first animation byte. Without data it reads as 0, intact, so
// such an item can still be destroyed.
int AnimState(const std::uint8_t* anim) { return anim ? (anim[0] >> 3) & 3 : 0; }

void SetAnimState(std::uint8_t* anim, int state) {
  // Clears just the two state bits and keeps the rest of the byte; state 3 sets 0x18.
  if (anim) anim[0] = static_cast<std::uint8_t>((anim[0] & ~0x18) | ((state & 3) << 3));
}

int PartLevel(const Item& aircraft, int part) { return static_cast<int>((PartDamageWord(aircraft) >> part) & 3); }

void MarkDestroyed(Item& item) {
  // The level and status are taken from the shape once; a second call must not write them over
  // again.
  if (IsDestroyedItem(item)) return;
  const ShapeHeader* h = Header(item.shape);
  const std::uint16_t damage = h ? h->damage : 0;
  // The damage word holds more than strength: bits 8 to 12 are the level a destroyed item takes,
  // and bits 13 and 14 its status pair.
  item.SetDamageLevel(static_cast<std::uint8_t>((damage >> 8) & 0x1F));
  item.SetStatusPair(static_cast<std::uint8_t>((damage >> 13) & 3));
  item.uidWord = static_cast<std::uint16_t>(item.uidWord | ITEM_DESTROYED);
}

// The mask picks the upper bit of each two-bit level, so it is true when a part is at level 2 or 3
// and false when all are at 0 or 1.
bool IsBadlyDamaged(const Item& aircraft) { return (PartDamageWord(aircraft) & 0xAAAAAAAAu) != 0; }

void HitGroundItem(TransientManager& m, Item& item, TransientItem& t, World& world, int n, bool explosive) {
  const HitScope scope(m, &world);
  // Shape and position start as the item's own and are passed to Member to be replaced by those of
  // member n; n = -1 stands for the whole item.
  std::uint16_t shape = item.shape;
  std::int32_t pos[3] = {item.X, item.Y, item.Z};
  std::uint8_t* anim = Member(item, n, shape, pos);
  const int strength = Strength(shape);
  bool destroyed;
  if (explosive) {
    // An explosive hit makes no draw: anything with strength is destroyed, whatever its state, and
    // a shape of strength 0 survives.
    destroyed = strength != 0;
  } else {
    const int b = Strength(t.shape);
    std::int32_t d = kNoDestroy;
    // Only an intact member with strength is put to the draw, which spreads d from 0 to just under
    // four times the strength. With strength 10 and a projectile of strength 4, draws up to 6553
    // destroy it, one in ten.
    if (AnimState(anim) == 0 && strength != 0) d = (strength * R()) >> 14;
    destroyed = d < b;
  }
  const int kind = HitEffectKindOf(shape);
  const bool mobile = item.ClassCode() == kClassGroundMobile;
  if (destroyed) {
    // The transient is moved to the member so that the effects appear there and not where the shot
    // ended. The caller's transient keeps the new position.
    if (n >= 0) {
      t.X = pos[0];
      t.Y = pos[1];
      t.Z = pos[2];
    }
    DestroyEffect(kind, item, t, n, shape);
    if (IsOwnAircraft(t.launcher)) SetImpactView(GameView, t);
    // Written before AllGone is asked, so that the member just destroyed counts in the answer.
    SetAnimState(anim, kStateDestroyed);
    // In a multiplayer game the hits that travel went out before they were
    // applied (QueueNetHit), and every other hit happens alike everywhere:
    // nothing more goes out for it.
    if (!IsDestroyedItem(item) && (n == -1 || AllGone(item))) {
      MarkDestroyed(item);
      if (IsMissionTarget(item)) {
        ScoreTally& tally = TallyOnDemand(ThePersons.hitTallyA);
        const Item* s = t.launcher;
        // A hit without a launcher, such as the blast DestroyAircraft makes, is not hostile, so
        // the objective counts as destroyed and not as lost.
        const bool hostile = s && s->ClassCode() >= kClassGroundMobile && SideOf(*s) != GunnerSideB;
        if (hostile) {
          SetOutcomeFlag(kOutcomeObjectiveLost);
        } else {
          QueueMessage(ThePersons.messages, kMessageObjective, TEXT_OBJECTIVEDESTROYED, &item);
          SetOutcomeFlag(kOutcomeObjectiveDestroyed);
        }
        AddToTally(tally, hostile ? -1 : 1, kClaimObjectiveDestroyed);
        tally.texts[kTallyTextHit] = UIDText(item);
      } else if (mobile) {
        AddToTally(TallyOnDemand(ThePersons.hitTallyB), SideOf(item) == GunnerSideB ? -1 : 1, kClaimMobileDestroyed);
      }
      if (mobile) DetachDestroyedMobile(item);
    }
    // Has to follow the AllGone check, which needs to see the member destroyed. State 1 still
    // keeps later bullets from destroying it again, since only state 0 is put to the draw.
    if (kind == 14) SetAnimState(anim, kStateDamaged);
  } else {
    // Members already damaged or destroyed come here as well, so shooting at ruins still makes
    // sounds and adds to the hit tallies.
    HitSound(kind, t);
    if (IsMissionTarget(item)) {
      ScoreTally& tally = TallyOnDemand(ThePersons.hitTallyA);
      AddToTally(tally, 1, kClaimObjectiveHit);
      tally.texts[kTallyTextHit] = UIDText(item);
    } else if (mobile) {
      AddToTally(TallyOnDemand(ThePersons.hitTallyB), SideOf(item) == GunnerSideB ? -1 : 1, kClaimMobileHit);
    }
  }
  // Applies whether or not the hit destroyed the mobile, but only to a plain transient that the
  // player launched.
  if (mobile && t.ClassCode() == ICC_TRANSIENT && IsPlayer(t.launcher)) JoinPlayersGroundAttack(item);
}

void HitItem(TransientManager& m, Item& item, TransientItem& t, World& world, int n) {
  const HitScope scope(m, &world);
  AirItem* a = AsAir(&item);
  if (!a) {
    HitGroundItem(m, item, t, world, n, false);
    return;
  }
  Item* s = t.launcher;
  // A transient without a launcher has no shooter: no attacker word, music
  // or tallies.
  if (s && HasAircraftData(*a)) {
    // The shooter's UID word is stored low byte first in the aircraft's data.
    a->AnimData[AIR_ATTACKER_WORD] = static_cast<std::uint8_t>(s->uidWord & 0xFF);
    a->AnimData[AIR_ATTACKER_WORD + 1] = static_cast<std::uint8_t>(s->uidWord >> 8);
  }
  if (s) {
    if (IsOwnAircraft(s)) {
      StartMusic(kMusicPlayerShooting);
    } else if (IsOwnAircraft(a)) {
      Music(MUSIC_PLAYER_HIT);
      StartMusic(kMusicPlayerShot);
    }
  }
  // Taken before the damage and compared with the state after it, so a kill is credited to the hit
  // that caused it and not to later hits on the wreck.
  const bool wasDestroyed = IsDestroyedItem(*a);
  // Drawn whoever fired, so the sequence of shared draws does not depend on the shooter. A draw of
  // 32768 scales to 32767 and still does damage.
  const std::uint32_t r = (static_cast<std::uint32_t>(R()) * 65535u) >> 16;
  const bool otherSide = s && SideOf(*s) != a->Side();
  if (r < 32768 || !IsPlayer(s)) {
    HitAircraft(m, *a, world, false, s);
    if (s && InPlayerGroup(s) && otherSide && a->tally) AddToTally(*a->tally, 0, kClaimHit);
  } else {
    // The other half of the player's hits do no damage; they frighten.
    if (a->Skill() <= 6 && a->morale > 40) a->morale = static_cast<std::uint8_t>(a->morale > 51 ? a->morale - 51 : 0);
    if (InPlayerGroup(s) && !InPlayerGroup(a) && a->tally) AddToTally(*a->tally, 0, kClaimScare);
  }
  AirItem* shooter = AsAir(s);
  // Hits from anything but an aircraft end here: no kill is credited and BeingShotAt is not
  // called.
  if (!shooter) return;
  const bool destroyedNow = IsDestroyedItem(*a);
  if (destroyedNow && !wasDestroyed) {
    // Shooting down one's own side adds to a separate negative count and brings no kill.
    if (InPlayerGroup(shooter) && !otherSide) {
      if (shooter->tally) shooter->tally->negativeTotal = static_cast<std::uint8_t>(shooter->tally->negativeTotal + 1);
    } else if (InPlayerGroup(shooter)) {
      if (a->tally) {
        AddToTally(*a->tally, 1, kClaimKill);
        if (a->slot == 0) a->tally->texts[kTallyTextLeaderHit] = a->tally->texts[kTallyTextHit];
      }
    } else if (InPlayerGroup(a)) {
      if (shooter->tally) AddToTally(*shooter->tally, -1, kClaimKill);
      bool valid = false;
      const std::size_t at = PilotRecordAt(*a, valid);
      if (valid && a->tally) {
        const std::uint16_t kills = MissionRec.U16(static_cast<int>(at) + kPilotKills);
        // The first pilot lost is noted if none is yet, and one with five or more kills replaces
        // whoever is there. A later pilot with fewer kills does not.
        if (kills >= kAceKills || a->tally->pilot == 0) a->tally->pilot = MissionRec.U16(static_cast<int>(at));
      }
    }
  }
  // The target is told only if it was flying before the hit and still is.
  if (!wasDestroyed && !destroyedNow) BeingShotAt(*a, s);
}

void HitAircraft(TransientManager& m, AirItem& a, World& world, bool allParts, Item* s) {
  const HitScope scope(m, &world);
  struct Treated {
    int part;
    int level;
    bool internal;
  };
  // Seven places are exactly enough for the even parts 0 to 12 that the loop below can collect.
  Treated parts[7];
  int count = 0;
  if (allParts) {
    for (int p = 0; p <= 12; p += 2)
      if (PartLevel(a, p) != 3) parts[count++] = {p, 3, false};
  } else {
    // Picks one of the eleven even parts from 0 to 20 with nearly equal chance: a draw of 40000
    // gives 13, and clearing the low bit makes it 12.
    int p = static_cast<int>((R() * 22u) >> 16) & ~1;
    bool internal = p >= PART_FIRST_INTERNAL;
    const int e = PartLevel(a, p);
    // Half the hits on parts below 8 do nothing. The second draw is made for those parts only.
    if (p < 8 && R() < 32767) return;
    int level;
    if (e == 2) {
      level = 3;
      // A tank at level 2 goes to 3 in about 12 percent of hits, while another part stays at 2 in
      // about 12 percent. Staying still plays the hit effect, but SetPartDamage then finds nothing
      // to change.
      if (p == PART_TANK ? R() > 8000 : R() < 8000) level = 2;
    } else {
      if (e == 3) return;
      level = e + 1;
    }
    // Comes after the returns above, so even with instant destruction a hit on a lost part, or one
    // that failed the draw, does nothing.
    if (InstantDestruction()) {
      p = PART_TANK;
      level = 3;
      internal = true;
    }
    parts[count++] = {p, level, internal};
  }
  for (int i = 0; i < count; ++i) {
    const Treated& t = parts[i];
    // The effect comes before the damage is recorded because it may blow the aircraft up and
    // change its shape, which is tested next.
    PartHitEffect(m, a, t.part, t.level, world);
    bool keep = false;
    if (a.shape == SHAPE_EXPLODED_WRECK) {
      // An exploded aircraft must go on falling as a wreck; without keep, SetPartDamage would put
      // it on the crippled movecode.
      a.SetMoveCode(kMoveFallingWreck);
      keep = true;
    }
    SetPartDamage(m, a, world, t.part, t.level, t.internal, keep, allParts, IsPlayer(s));
    // Losing the gear does not bring the aircraft down, so it starts no music.
    if (t.level == 3 && t.part != PART_GEAR) {
      if (IsOwnAircraft(&a)) {
        Music(MUSIC_PLAYER_LOST);
      } else {
        Music(MUSIC_KILL);
        StartMusic(kMusicKill);
      }
    }
  }
}

namespace {
// The damage routine, in the given world or (null) in none to launch into.
void PartDamage(TransientManager& m, AirItem& a, World* world, int p, int level, bool internal, bool keepMovecode,
                bool randomDebris, bool fromPlayer) {
  const HitScope scope(m, world);
  if (!a.AnimData || AnimDataBytes(a.AnimData) < AIR_PART_DAMAGE + 4 || p == PART_NONE) return;
  // An unchanged level has no consequences, which makes a repeated entry harmless and lets a list
  // of parts include a panel that has already gone with its neighbour.
  if (PartLevel(a, p) == level) return;
  // Only the part that was hit is sent. The outer panel that goes with an inner one is passed on
  // with fromPlayer false, since a receiver works it out the same way.
  if (fromPlayer) AddDamageEntry(Session, a, level, p);
  SetPartLevel(a, p, level);
  // Levels 1 and 2 are only recorded; debris, loss and a new movecode belong to level 3.
  if (level != 3) return;
  // The player's aircraft keeps its state here because PlayerWeapons stops working as soon as it
  // is not 0.
  if (!IsPlayer(&a)) SetAnimState(a.AnimData, kStateDamaged);
  // Internal parts throw no debris, but losing one always loses the aircraft.
  if (internal) {
    MarkLost(a);
    if (!keepMovecode) a.SetMoveCode(MC_CRIPPLED);
    return;
  }
  if (p != PART_GEAR) MarkLost(a);
  EffectPartDebris(a, p, randomDebris);
  if (p < 12) PlayUnlessPlaying(SAMPLE_BREAK, a);
  // A wing broken at the inner panel takes the outer one with it. If that is already gone, the
  // call returns at its level check.
  if (p == PART_LEFT_INNER_PANEL)
    PartDamage(m, a, world, PART_LEFT_OUTER_PANEL, 3, internal, keepMovecode, randomDebris, false);
  if (p == PART_RIGHT_INNER_PANEL)
    PartDamage(m, a, world, PART_RIGHT_OUTER_PANEL, 3, internal, keepMovecode, randomDebris, false);
  if (!keepMovecode && p != PART_GEAR) a.SetMoveCode(MC_CRIPPLED);
}
}  // namespace

void SetPartDamage(TransientManager& m, AirItem& a, World& world, int p, int level, bool internal, bool keepMovecode,
                   bool randomDebris, bool fromPlayer) {
  PartDamage(m, a, &world, p, level, internal, keepMovecode, randomDebris, fromPlayer);
}

void FlightPartDamage(AirItem& a, int part, int level, bool fromPlayer) {
  // Damage from the flight only rises: a request at or below the present level is ignored.
  if (!a.AnimData || AnimDataBytes(a.AnimData) < AIR_PART_DAMAGE + 4 || PartLevel(a, part) >= level) return;
  if (Session.multiplayer) {
    // The flight of a player's aircraft runs on his machine alone: what
    // follows from the damage (debris, the loss) is the shared world's, so
    // it comes to every machine alike with the damage entry, not from here.
    if (fromPlayer) AddDamageEntry(Session, a, level, part);
    SetPartLevel(a, part, level);
    return;
  }
  // The movecode is kept, so the damage itself does not take the aircraft away from whatever is
  // flying it.
  PartDamage(Transients, a, MoveWorld, part, level, false, true, false, fromPlayer);
}

void PartHitEffect(TransientManager& m, AirItem& a, int p, int level, World& world) {
  const HitScope scope(m, &world);
  const bool player = IsPlayer(&a);
  // These parts have sounds only; their debris and loss come from SetPartDamage.
  if (p <= PART_GEAR) {
    if (level == 2)
      PlayUnlessPlaying(SAMPLE_TEAR, a);
    else if (level == 1 || level == 3)
      PlayAt(OneOf(SAMPLE_HIT_FIRST, 6), a);
    return;
  }
  switch (p) {
    case PART_ENGINE_TWO:
    case PART_NONE:
      PlayAt(OneOf(SAMPLE_HIT_FIRST, 6), a);
      break;
    case PART_PILOT:
      // A wounded pilot's morale is capped at 80 and never raised.
      if (level == 2 && a.morale > 80) a.morale = 80;
      if (level == 3) {
        if (player) {
          PlayUnlessPlaying(SAMPLE_PILOT_KILLED, a);
          // A killed player's pilot is marked on every machine that sees him as the player, but
          // the flight model and mission end change only where the aircraft is the machine's own.
          if (IsOwnAircraft(&a)) {
            TheFlightModel.mode = FLIGHT_LOCKED;
            MissionEndState = END_LOST;
          }
          a.pilotKilled = 1;
          SetAnimState(a.AnimData, kStateDestroyed);
        } else {
          PlayUnlessPlaying(SAMPLE_PILOT_KILLED, a, kOtherPilotVolume);
        }
      } else if (level == 1 || level == 2) {
        const FileNum s = OneOf(SAMPLE_PILOT_FIRST, 3);
        // The range covers all three pilot samples, so a new cry does not start while another of
        // them is playing.
        Sound.PlaySampleUnlessPlayingAt(s, &a, player ? kSampleVolume : kOtherPilotVolume, SAMPLE_PILOT_FIRST,
                                        SAMPLE_PILOT_FIRST + 2);
      }
      break;
    case PART_MOTOR: {
      PlayAt(OneOf(SAMPLE_METAL_FIRST, 4), a);
      EngineSoundType engine{};
      if (a.type) engine.engineSample = static_cast<FileNum>(a.type->engineSample);
      if (level == 2 && player) Sound.SetEngineDamage(engine, 2);
      if (level == 3) {
        if (player) Sound.SetEngineDamage(engine, 0);
        // A motor lost by an aircraft with a trail slot blows it up; without one it only starts to
        // trail smoke.
        if (AnimByte(a, AIR_TRAIL_SLOT) != 0) {
          if (player) SetCrashView(GameView, 2, 0);
          PlayAt(OneOf(SAMPLE_BLAST_FIRST, 6), a);
          DestroyAircraft(m, a, world, -1, nullptr, true);
        } else {
          PlayAt(OneOf(SAMPLE_BOOM_FIRST, 2), a);
          EffectSmokeTrail(a);
        }
      }
      break;
    }
    case PART_TANK:
      PlayAt(OneOf(SAMPLE_HIT_FIRST, 6), a);
      // A slot already in use is kept, so a second hit does not assign another trail.
      if (level == 1 && AnimByte(a, AIR_TRAIL_SLOT) == 0) EffectAssignSmokeTrail(a);
      if (level == 3) {
        if (player) SetCrashView(GameView, 2, 0);
        PlayAt(OneOf(SAMPLE_BLAST_FIRST, 6), a);
        DestroyAircraft(m, a, world, -1, nullptr, true);
      }
      break;
    default:
      break;
  }
}

void DestroyAircraft(TransientManager& m, Item& x, World& world, int n, const std::int32_t* position, bool explode) {
  const HitScope scope(m, &world);
  if (AirItem* a = AsAir(&x)) {
    // Runs before the wreck's movecode and shape are set: the part damage puts the aircraft on the
    // crippled movecode, and the lines below must have the last word.
    HitAircraft(m, *a, world, explode, nullptr);
    if (explode) {
      ResetAircraftAnim(a);
      a->SetMoveCode(kMoveFallingWreck);
      EffectExplosion(*a);
      if (IsPlayer(a)) {
        if (IsOwnAircraft(a)) {
          TheFlightModel.mode = FLIGHT_LOCKED;
          Sound.StopEngineSound();
        }
        // The player's wreck is marked damaged and another's destroyed. Either value is enough to
        // stop PlayerWeapons for it.
        SetAnimState(a->AnimData, kStateDamaged);
      } else {
        SetAnimState(a->AnimData, kStateDestroyed);
      }
      a->shape = SHAPE_EXPLODED_WRECK;
      SetAnimByte(*a, AIR_SMOKE_FLAG_BYTE,
                  static_cast<std::uint8_t>(AnimByte(*a, AIR_SMOKE_FLAG_BYTE) & ~AIR_SMOKE_FLAG));
      SetAnimByte(*a, AIR_SMOKE_FLAG_BYTE - 1, 0);
    } else {
      const int wing = R() > 32000 ? PART_LEFT_INNER_PANEL : PART_RIGHT_OUTER_PANEL;
      // Breaking a wing may choose the crippled movecode, so the player's falling-wreck code is
      // set after this. Another aircraft also loses its gear, which leaves the movecode alone.
      SetPartDamage(m, *a, world, wing, 3, false, false, false, false);
      if (IsPlayer(a)) {
        SetPartDamage(m, *a, world, PART_MOTOR, 3, true, false, false, false);
        if (IsOwnAircraft(a)) TheFlightModel.mode = FLIGHT_LOCKED;
        a->SetMoveCode(kMoveFallingWreck);
      } else {
        SetPartDamage(m, *a, world, PART_GEAR, 3, false, false, false, false);
      }
    }
    return;
  }
  const std::int32_t at[3] = {position ? position[0] : x.X, position ? position[1] : x.Y, position ? position[2] : x.Z};
  // The blast has no launcher, so nobody is credited. With explode false, the blast's own strength
  // is set against the member's in a draw.
  TemporaryHit blast(ICC_TRANSIENT, SHAPE_HIT_BLAST, at);
  HitGroundItem(m, x, blast.item, world, n, explode);
}

void FallingWreckStep(AirItem& a) {
  // The shape doubles as the mark that a wreck has finished: landing sets it, and from then on the
  // step does nothing.
  if (a.shape == SHAPE_BURNT_OUT) return;
  // It falls as a transient does, with the horizontal drag only.
  Fall(a, a.velocityY, a.horizontalSpeed, 1, 0);
  const std::int32_t ground = GroundUnder(a);
  if (a.Y > ground) {
    // Uneven damage between parts 0 and 2 and parts 4 and 6 rolls the wreck; equal damage cancels
    // out. A difference of 6 with a step of 5 adds 6 * 364 * 5 / 10 = 1092, about six degrees.
    const int wing = PartLevel(a, 0) + PartLevel(a, 2) - PartLevel(a, 4) - PartLevel(a, 6);
    a.Roll = static_cast<std::uint16_t>(a.Roll + wing * 364 * Dt() / 10);
    if (a.shape == SHAPE_EXPLODED_WRECK) Sound.PlayLoopingSample(SAMPLE_FALLING, &a, kSampleVolume, 2);
    return;
  }
  a.velocityX = a.velocityY = a.velocityZ = 0;
  a.horizontalSpeed = 0;
  a.Y = ground;
  const bool player = IsPlayer(&a);
  if (a.shape == SHAPE_EXPLODED_WRECK) {
    a.Pitch = a.Roll = 0;
    a.shape = SHAPE_BURNT_OUT;
    if (player) {
      Sound.StopEngineSound();
      MissionEndState = END_LOST;
      TheFlightModel.mode = FLIGHT_LOCKED;
      SetCrashView(GameView, 1, 0);
    }
    if (Session.multiplayer) {
      // The kill message is sent before the revival, so it tells of the aircraft as it was lost.
      SendKillMessage(a, MissionEndState, kDeathWreckDown, nullptr, -1);
      ReviveAircraft(a, true);
    }
    EffectFire(a);
    return;
  }
  // An unexploded wreck of anyone else just lies where it landed, with its speeds at 0.
  if (!player) return;
  Sound.StopEngineSound();
  MissionEndState = END_LOST;
  SetCrashView(GameView, 1, 0);
  if (Session.multiplayer) {
    SendKillMessage(a, MissionEndState, kDeathWreckDown, nullptr, -1);
    ReviveAircraft(a, true);
  } else {
    // Leaving the falling-wreck movecode keeps this ending from being run again at the next step.
    a.SetMoveCode(MC_TUMBLE);
  }
}

void FallingWreckStep(MobileItem& item, World& world) {
  const HitScope scope(Transients, &world);
  // The class is checked because the step reads fields that only an aircraft has.
  if (item.ClassCode() == ICC_AIR) FallingWreckStep(static_cast<AirItem&>(item));
}

void PlayerWeapons(TransientManager& m, AirItem* a, World& world) {
  const HitScope scope(m, &world);
  // A respawning, damaged or destroyed aircraft has no weapons, not even the bomb and unjam keys.
  if (!a || a->MoveCode() == MC_RESPAWN || AnimState(a->AnimData) != 0) return;
  TransientManager& g = m;
  if (KeyPressed(KeyTests, DROPBOMB)) DropBombs(m, *a, world);
  if (KeyPressed(KeyTests, UNJAMGUNS)) {
    g.burstTime = 0;
    g.gunJammed = 0;
  }
  std::int32_t x = 0, y = 0, z = 0;
  // The frame of the press fires nothing: it arms the guns, counts the rounds and sets the timer,
  // and holding the key then fires.
  if (KeyPressed(KeyTests, SHOOT)) {
    std::uint32_t rounds = 0;
    for (int i = 0; i < LAUNCHER_STORES; ++i) {
      std::uint8_t* store = Gun(*a, i, x, y, z);
      if (!store) continue;
      if (StoreWord(store, STORE_ARMED) == 0) {
        Sound.PlaySampleAt(SAMPLE_ARM, a, 42);
        SetStoreWord(store, STORE_ARMED, 1);
        SetAnimByte(*a, AIR_WEAPON_STATE, 0);
      }
      rounds += StoreWord(store, STORE_ROUND_COUNT);
    }
    if (rounds != 0 && g.gunJammed == 0) {
      // A new press ends the last burst, so the chance of a jam starts from 0 again. A jammed gun
      // goes to the other branch and sounds like an empty one.
      g.burstTime = 0;
    } else {
      Sound.PlaySampleAt(SAMPLE_EMPTY, a, 64);
      Music(MUSIC_NO_AMMUNITION);
      SetAnimByte(*a, AIR_WEAPON_STATE, 0);
      SetGunFireBit(*a, false);
    }
    a->gunTimer = static_cast<std::int16_t>(g.gunInterval);
    return;
  }
  const bool held = KeyPressedOrHeld(KeyTests, SHOOT);
  if ((held || remoteFire != 0) && g.gunJammed == 0) {
    g.burstTime += static_cast<std::uint32_t>(Dt());
    if (Settings.optionFlags & kOptionGunJams) {
      // The chance of a jam grows with the burst. Below a burst time of 198 even the highest draw,
      // 65535, does not pass the limit; from 401 on even a draw of 0 does.
      const std::uint64_t test = (static_cast<std::uint64_t>(R()) + 64000u) * g.burstTime;
      if (test > 25600000u) {
        g.gunJammed = 1;
        a->gunTimer = 0;
        SetGunFireBit(*a, false);
        StopShake();
        return;
      }
    }
    std::int16_t t = static_cast<std::int16_t>(a->gunTimer - Dt());
    // A volley leaves when the timer falls below 0, one round from each loaded gun, and the timer
    // then starts over.
    if (t < 0) {
      t = static_cast<std::int16_t>(g.gunInterval);
      // Only the player can have endless ammunition; any other aircraft uses up its rounds
      // whatever the option says.
      const bool useUp = (Settings.optionFlags & kOptionAmmunitionUsed) != 0 || !IsPlayer(a);
      for (int i = 0; i < LAUNCHER_STORES; ++i) {
        std::uint8_t* store = Gun(*a, i, x, y, z);
        if (!store) continue;
        const std::uint16_t left = StoreWord(store, STORE_ROUND_COUNT);
        if (left != 0) {
          EffectGunSound(*a);
          if (TransientItem* bullet = EffectBullet(*a, GUN_BULLET_SHAPE, x, y, z)) AddCollisionObject(Session, *bullet);
          // The fire bit tells whether the shake is already running, so it is started once for a
          // burst.
          if (!GunFireBit(*a)) StartShake();
          SetGunFireBit(*a, true);
          if (useUp) SetStoreWord(store, STORE_ROUND_COUNT, static_cast<std::uint16_t>(left - 1));
        } else {
          StopShake();
          SetGunFireBit(*a, false);
        }
      }
      // Counted once a volley, not once a gun, and held at 0, which means no remote fire is left.
      remoteFire = remoteFire - 1 < 0 ? 0 : remoteFire - 1;
    }
    a->gunTimer = t;
    return;
  }
  if (!held && remoteFire == 0) {
    a->gunTimer = 0;
    // The stall buffet uses the same axis, so the shake is stopped only if the guns were firing.
    if (GunFireBit(*a)) StopShake();
    SetGunFireBit(*a, false);
  }
}

void PlayerCollisions(TransientManager& m) {
  AirItem* p = PlayerAircraft();
  World* world = MoveWorld;
  if (!p || !world) return;
  const std::uint32_t both = kOptionCollisionsA | kOptionCollisionsB;
  // Both collision options must be set, not just one of them.
  if ((Settings.optionFlags & both) != both || Clock.fixedStep != 0 || p->shape == SHAPE_EXPLODED_WRECK ||
      InstantDestruction())
    return;
  const std::int8_t tolerance = Settings.optionValue46;
  // The tolerance is 0 for this one test. It is put back before the result is looked at, so the
  // early return cannot leave it changed.
  Settings.optionValue46 = 0;
  std::int32_t point[3] = {0, 0, 0};
  std::int32_t n = -1;
  Item* q = Collision(*p, point, n);
  Settings.optionValue46 = tolerance;
  if (!q) return;
  std::uint16_t shape = q->shape;
  if (n >= 0) {
    std::int32_t pos[3];
    Member(*q, n, shape, pos);
  }
  const ShapeHeader* sh = Header(shape);
  const ShapeHeader* ph = Header(p->shape);
  const bool qAir = q->ClassCode() == ICC_AIR;
  // An aircraft or a shape of type 8 is never small, and hitting one is always a crash.
  const bool small = !(sh && sh->type == 8) && !qAir;
  // A size word of 0 counts as 1: the division never fails.
  const std::uint32_t own = ph && ph->radius ? ph->radius : 1u;
  // The blow is the other shape's strength scaled by the ratio of the radii: strength 20 and
  // radius 50 against a radius of 100 gives 10.
  std::uint32_t h = static_cast<std::uint32_t>(Strength(shape)) * (16u * (sh ? sh->radius : 0u)) / (16u * own);
  bool crash = false;
  if (sh && (sh->flags & 0x02)) {
    SetCrashView(GameView, 1, 1);
    crash = true;
    // A blow of 0 makes the last lines of this function stop the aircraft dead instead of slowing
    // it.
    h = 0;
  } else if (h > static_cast<std::uint32_t>(Strength(p->shape)) || !small) {
    crash = true;
    SetCrashView(GameView, small ? 1 : 2, 0);
  }
  PlayAt(OneOf(SAMPLE_CRASH_FIRST, 3), *p);
  if (!small) AddToTally(NewScoreTally(ThePersons), 0, kClaimCollision);
  if (!small && qAir) {
    SendKillMessage(*p, 0, kDeathCollision, q, -1);
    QueueNetEvent(Session, *p, 0, kNetEventCollision);
    QueueNetEvent(Session, *q, 0, kNetEventCollision);
  } else {
    SendKillMessage(*p, 0, kDeathGroundCollision, nullptr, -1);
    QueueNetEvent(Session, *p, 0, kNetEventGroundCollision);
  }
  // Without a crash the aircraft is not blown up, but it still takes a random hit and loses a wing
  // part.
  DestroyAircraft(m, *p, *world, -1, nullptr, crash);
  PlayAt(OneOf(SAMPLE_CRASH_FIRST, 3), *q);
  if (!Session.multiplayer) {
    // The other side of the collision is always treated as an explosion, even where the player's
    // aircraft was not blown up.
    DestroyAircraft(m, *q, *world, n, point, true);
  } else if (!qAir) {
    // What the own aircraft hit changes with the frame, on every machine; an
    // aircraft goes with the collision message above.
    QueueNetHit(NETHIT_COLLISION, *q, n);
  }
  if (crash) Music(MUSIC_PLAYER_LOST);
  // A blow that works out as 0 also comes here. Otherwise the blow is taken straight off the
  // speed: 10 lowers it by 10.
  if (h == 0)
    p->horizontalSpeed = 0;
  else
    p->horizontalSpeed = static_cast<std::int16_t>(p->horizontalSpeed - static_cast<std::int32_t>(h));
}

void NetworkPartDamage(TransientManager& m, AirItem& a, World& world, int level, int p) {
  // A frame's damage: the shooter's machine judged the hit and made its
  // effects at once, as its own, and does not apply the frame's damage again;
  // so here too what it sets off is this machine's own, and the shared
  // transients and their looks stay as they are on the shooter's machine.
  const OwnLaunches own;
  PartHitEffect(m, a, p, level, world);
  // Whether the part is internal is worked out from its number. The movecode is kept, and
  // fromPlayer is false so that the damage is not sent out again.
  SetPartDamage(m, a, world, p, level, p >= PART_FIRST_INTERNAL, true, false, false);
  if (level != 3) return;
  if (!IsDestroyedItem(a)) {
    MarkDestroyed(a);
    AircraftLost(a);
  }
  if (IsOwnAircraft(&a)) Music(MUSIC_PLAYER_LOST);
}

void NetCollision(TransientManager& m, AirItem& a, AirItem& b) {
  // Set before the world is checked, so the view changes even if there is no world to destroy the
  // aircraft in.
  if (IsOwnAircraft(&a) || IsOwnAircraft(&b)) SetCrashView(GameView, 2, 0);
  World* world = MoveWorld;
  if (!world) return;
  for (AirItem* x : {&a, &b}) {
    // An aircraft that is already a wreck is passed over, so one collision reported twice does not
    // blow it up again.
    if (x->shape != SHAPE_EXPLODED_WRECK && x->shape != SHAPE_BURNT_OUT && x->shape != SHAPE_WRECK_AIRCRAFT)
      DestroyAircraft(m, *x, *world, -1, nullptr, true);
  }
}

void NetGroundHit(TransientManager& m, Item& item, World& world, int n) {
  const std::int32_t at[3] = {item.X, item.Y, item.Z};
  TemporaryHit blast(ICC_TRANSIENT, SHAPE_HIT_BLAST, at);
  // Passed as explosive so that the outcome needs no shared draw: the sending machine has already
  // decided that there was a hit.
  HitGroundItem(m, item, blast.item, world, n, true);
}

void ApplyScriptedHit(TransientManager& m, World& world) {
  const HitScope scope(m, &world);
  // A UID of 0 means no hit is waiting. Only its low 16 bits and the low byte of the kind are
  // used.
  if (pendingHitUID != 0) {
    if (Item* q = ItemFromUID(static_cast<std::uint16_t>(pendingHitUID & 0xFFFF))) {
      const std::int32_t at[3] = {q->X, q->Y, q->Z};
      TemporaryHit mark(ICC_MOBILE, 0, at);
      switch (pendingHitKind & 0xFF) {
        case 0:
        case 1:
          // The fire burns at a temporary mark on the item. The state alone is set to destroyed:
          // no tally, message or destroyed bit follows.
          EffectBigFire(mark.item);
          SetAnimState(q->AnimData, kStateDestroyed);
          break;
        case 2:
          if (AirItem* a = AsAir(q)) EffectSmokeTrail(*a);
          break;
        case 3:
          DestroyAircraft(m, *q, world, -1, nullptr, true);
          break;
        default:
          break;
      }
    }
  }
  // Cleared even when the item was not found or the kind is unknown, so a scripted hit is tried
  // once only.
  pendingHitUID = 0;
  pendingHitKind = 0;
}

void ApplyScriptedHit(World& world) { ApplyScriptedHit(Transients, world); }
