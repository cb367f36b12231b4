// Transient items: the manager, the launches, the bomb racks and the purge.
#include "movecode/transients.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>

#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "3d/ground.h"
#include "3d/shapes.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "general/commsession.h"
#include "general/maths.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "hardware/miles.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/netplay.h"

// Counts the live shared transients. It moves together with the manager's liveCount in
// LaunchTransient, KillTransient and ResetTransientManager; own transients go to ownLiveCount
// instead.
std::int32_t TransientPopulation = 0;

namespace {

// Own and shared launches (see LaunchesOwnTransients), and the looks'
// generator of the own transients, which the shared one trades places with
// while own launches run.
int ownLaunchDepth = 0, sharedLaunchDepth = 0;
// The starting value is the one ResetTransientManager puts back, so the own looks begin each
// mission from the same point.
LocalRandom ownEffects{0x6A09E667u};

// This machine's overlay of a shared item's animation data: the bytes its
// own launches and transients wrote there, by position.
struct Overlay {
  // Holds a value at a position only where `written` is true there; the other entries are padding.
  std::vector<std::uint8_t> bytes;
  // Once set, a position stays set until the item's whole entry is erased.
  std::vector<bool> written;
};
// Keyed by the item's address, so an entry must go before that address can be reused:
// PurgeTransients erases it for each freed transient, ResetTransientManager clears the lot.
std::unordered_map<const Item*, Overlay> overlays;

// Racks are asked for by number, 0 to 3; a number without a rack gives null.
constexpr int kRacks = 4;
constexpr int kStoreRounds = 9;  // a store's rounds: the high half of its count
constexpr int kShapeBullet = 53;
constexpr int kShapeBomb = 57;
constexpr int kShapeBurntOut = 42;
constexpr int kDestroyedState = 3;
constexpr int kRackKind = 16;
constexpr int kBombLoad = 80;
constexpr int kShelterShape = 141;
constexpr int kFragmentHeightShape = 126;
constexpr int kMarkerItemAt = 3;  // the marker's item pointer, then its member byte
constexpr int kTrailCounterAt = 95;
constexpr std::int32_t kNearEye = 50000;

int DefaultAnimData(Item& item) { return NewAnimData(item, 0, AnimRandom::Effects); }
// `word` counts 16-bit words, so word 3 starts at byte 6. A shape without a header reads as 0,
// which turns the sizes and offsets derived from it into nothing.
int DefaultHeaderWord(int shape, int word) {
  const ShapeHeader* h = GetShapeHeader(shape);
  if (!h) return 0;
  std::uint16_t w = 0;
  std::memcpy(&w, HeaderBytes(h) + 2 * word, 2);
  return w;
}
std::uint8_t* DefaultRack(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  return FindWeaponLauncher(item, n, x, y, z, kRackKind);
}

// The launches reach shape data, racks and ground height through these four functions, so a caller
// can replace them. None is ever null: SetTransientShapeSource puts the default in place of a
// null.
TransientShapeSource source{DefaultAnimData, DefaultHeaderWord, DefaultRack, ItemGroundHeight};

// Draws that only shape a look or a sound leave the shared generator alone.
std::uint16_t Look() { return SimEffects.Next(); }
// Each draw moves the sequence the machines have in common, so it may be used just for values that
// change the world: here a bullet's life and a linked blast's.
std::uint16_t Shared() { return Maths.RandomNext(); }
// Turns a 16-bit draw into a range. With shift 16 the result is 0 to mul - 1; each bit less
// doubles the range, so Scaled(r, 25, 12) gives 0 to 399. The product is 64-bit so that a large
// mul can't overflow.
int Scaled(std::uint16_t r, int mul, int shift) {
  return static_cast<int>((static_cast<std::int64_t>(r) * mul) >> shift);
}

void PlayAt(Item& item, int sample, int volume = 128) {
  Sound.PlaySampleAt(static_cast<FileNum>(sample), &item, volume);
}
// Both ends are included: 29733 to 29735 scales the draw by 3 and adds 0, 1 or 2. The choice uses
// up one Look draw.
void OneOf(Item& item, int first, int last, int volume = 128) {
  PlayAt(item, first + Scaled(Look(), last - first + 1, 16), volume);
}

std::int32_t GroundOf(const Item& item) { return source.ground(item); }
// Lifts a transient that lies under the ground and leaves one in the air where it is. X and Z must
// be final first, since the height is taken at the transient's place.
void NotBelowGround(TransientItem& t) {
  const std::int32_t g = GroundOf(t);
  if (t.Y < g) t.Y = g;
}

std::uint16_t HeadingOf(const Item& item) {
  std::uint16_t h = 0, p = 0, r = 0;
  ItemAngles(item, h, p, r);
  return h;
}

// Guards the casts to MobileItem: these four classes are the ones read as one, here and in the
// switches of SpeedOf and LaunchTransientFrom.
bool IsMobileClass(std::uint8_t code) {
  return code == ICC_MOBILE || code == ICC_BFITEM || code == ICC_AIRSTAGE || code == ICC_AIR;
}

// A used shelter: flags 0x18 and its counter 1.
void MarkUsed(std::uint8_t* part) {
  // Setting both bits gives state 3 as StateOf reads it, the destroyed state; LaunchGroundScatter
  // skips a shelter that has both.
  part[0] = static_cast<std::uint8_t>(part[0] | 0x18);
  part[ANIM_COUNTER] = 1;
  part[ANIM_COUNTER + 1] = 0;
}

// Classes that carry no speed count as standing still, so LaunchPuff makes nothing for them.
std::int32_t SpeedOf(const Item& item) {
  switch (item.ClassCode()) {
    case ICC_MOBILE:
    case ICC_BFITEM:
    case ICC_AIRSTAGE:
    case ICC_AIR:
      return static_cast<const MobileItem&>(item).speed;
    case ICC_TRANSIENT:
      return static_cast<const TransientItem&>(item).speed;
    default:
      return 0;
  }
}

// The animation state: bits 3-4 of the first byte (3 destroyed).
int StateOf(const std::uint8_t* anim) { return (anim[0] >> 3) & 3; }
// Replaces bits 3 and 4 and keeps the other six: state 3 sets 0x18, state 0 clears it.
void SetStateOf(std::uint8_t* anim, int state) {
  anim[0] = static_cast<std::uint8_t>((anim[0] & ~0x18) | ((state & 3) << 3));
}

// Covers both a missing block and a short one. Check with it before touching a fixed offset,
// because the size of the block differs from item to item.
bool HasBytes(const Item& item, std::size_t bytes) { return item.AnimData && AnimDataBytes(item.AnimData) >= bytes; }

// Does nothing when the block is too short to hold the counter, so callers need no test of their
// own.
void SetCounter(TransientItem& t, std::uint16_t value) {
  if (!HasBytes(t, ANIM_COUNTER + 2)) return;
  std::memcpy(t.AnimData + ANIM_COUNTER, &value, 2);
}

// Gives a transient at least `bytes` of animation data, keeping what it had.
void EnsureBytes(TransientItem& t, std::size_t bytes) {
  // A block that is already large enough stays in place. Otherwise the data moves to a new block
  // and the old one is freed, so a pointer into AnimData taken before this call may no longer be
  // valid.
  if (HasBytes(t, bytes)) return;
  std::uint8_t* block = AllocAnimData(bytes);
  if (t.AnimData) {
    std::memcpy(block, t.AnimData, AnimDataBytes(t.AnimData));
    FreeAnimData(t.AnimData);
  }
  t.AnimData = block;
}

// Sets the vertical and the horizontal speed alone. velocityX and velocityZ keep their values
// until VelocityFromHeading derives them.
void Speeds(TransientItem& t, int vertical, int horizontal) {
  t.velocityY = static_cast<std::int16_t>(vertical);
  t.horizontalSpeed = static_cast<std::int16_t>(horizontal);
}

// The X and Z velocity of the horizontal speed along the heading.
void VelocityFromHeading(TransientItem& t) {
  // Sine goes to X and cosine to Z, both as fractions of 32768: speed 6000 with a sine of 16384
  // gives an X velocity of 3000. Heading and horizontalSpeed must be final before the call.
  std::int16_t s = 0, c = 0;
  Maths.SinCos(t.Heading, s, c);
  t.velocityX = static_cast<std::int16_t>((static_cast<std::int32_t>(t.horizontalSpeed) * s) >> 15);
  t.velocityZ = static_cast<std::int16_t>((static_cast<std::int32_t>(t.horizontalSpeed) * c) >> 15);
}

// Last step of a launch: the position has to be set by now, as the transient is entered in the
// world's sectors here. A null from a failed launch passes straight through.
TransientItem* Placed(TransientManager& m, TransientItem* t, World& world) {
  if (t) LinkToWorld(m, *t, world);
  return t;
}

// The debris of the smaller blasts: speeds shared with the wreckage.
void DebrisSpeeds(TransientItem& t) {
  // v runs from -200 to 199 and the two speeds always add up to 300: a piece rising at 199 moves
  // outward at 101, one falling at 200 moves at 500.
  const int v = Scaled(Look(), 25, 12) - 200;
  Speeds(t, v, 300 - v);
}

// Starts with the item itself and follows the launcher links through transients. The walk ends
// with null at a non-transient of another class, at the end of the chain or after 64 links, so a
// ring of links can't hang it.
Item* FirstLauncherOfKind(Item& item, int classCode) {
  Item* at = &item;
  for (int guard = 0; guard < 64 && at; ++guard) {
    if (at->ClassCode() == classCode) return at;
    if (at->ClassCode() != ICC_TRANSIENT) return nullptr;
    at = static_cast<TransientItem*>(at)->launcher;
  }
  return nullptr;
}

}  // namespace

// A null member brings back that function's default, so an empty source restores all four.
void SetTransientShapeSource(const TransientShapeSource& s) {
  source.newAnimData = s.newAnimData ? s.newAnimData : DefaultAnimData;
  source.headerWord = s.headerWord ? s.headerWord : DefaultHeaderWord;
  source.rack = s.rack ? s.rack : DefaultRack;
  source.ground = s.ground ? s.ground : ItemGroundHeight;
}

std::int32_t& RemoteFire() { return remoteFire; }
std::int32_t& PendingHitUID() { return pendingHitUID; }
std::int32_t& PendingHitKind() { return pendingHitKind; }

namespace {

// Where a shared launch at an item starts. While a multiplayer game applies
// its frames the own aircraft's record holds this machine's own flight (the
// shared stages show its shared copy there): what the frames launch at it
// starts from that copy, as on every other machine.
const Item& SharedPlaceOf(const Item& launcher) {
  const AirItem* own = TheFlightModel.aircraft;
  // Within the shared stages the record already shows the shared copy, and an own launch wants
  // this machine's own flight, so both cases fall through to the launcher itself.
  if (Session.multiplayer && sharedLaunchDepth > 0 && ownLaunchDepth == 0 && !NetSharedStagesActive() &&
      &launcher == own && own != &ThePersons.playerWorkCopy)
    return ThePersons.playerWorkCopy;
  return launcher;
}

}  // namespace

bool LaunchesOwnTransients() {
  if (!Session.multiplayer) return false;
  // An open OwnLaunches wins even inside a SharedLaunches. With neither open, a launch is shared
  // during the shared stages and own outside them, so code that applies the game's frames must
  // hold a SharedLaunches.
  return ownLaunchDepth > 0 || (sharedLaunchDepth == 0 && !NetSharedStagesActive());
}

// A depth rather than a flag, so that nested scopes don't end the outer one early.
SharedLaunches::SharedLaunches() { ++sharedLaunchDepth; }
SharedLaunches::~SharedLaunches() { --sharedLaunchDepth; }

// Only a multiplayer game trades the generators: a game of one has one
// world and one sequence of looks.
OwnLaunches::OwnLaunches() : engaged_(Session.multiplayer != 0) {
  // Just the outermost scope swaps; a nested one would swap the generators back. engaged_ keeps
  // the session's mode from the start of the scope, so the destructor undoes exactly what was done
  // here even if the mode changes in between.
  if (engaged_ && ownLaunchDepth++ == 0) std::swap(SimEffects, ownEffects);
}
OwnLaunches::~OwnLaunches() {
  if (engaged_ && --ownLaunchDepth == 0) std::swap(SimEffects, ownEffects);
}

// For the object's lifetime the item shows this machine's view: the shared bytes are saved, then
// the overlay is laid over them. The destructor moves new own writes into the overlay and puts the
// shared bytes back.
OwnWrites::OwnWrites(Item* item) {
  if (!Session.multiplayer || !item || !item->AnimData) return;
  // An own transient exists on this machine alone, so its data can be written directly.
  if (item->ClassCode() == ICC_TRANSIENT && static_cast<TransientItem*>(item)->own) return;
  item_ = item;
  const std::size_t n = AnimDataBytes(item->AnimData);
  // Must come before the overlay is applied, or the destructor would restore own bytes as shared
  // ones.
  shared_.assign(item->AnimData, item->AnimData + n);
  const auto it = overlays.find(item);
  if (it == overlays.end()) return;
  const Overlay& o = it->second;
  // Both lengths are tested because the block may have changed size since the overlay was
  // recorded.
  for (std::size_t i = 0; i < n && i < o.bytes.size(); ++i)
    if (o.written[i]) item->AnimData[i] = o.bytes[i];
}

OwnWrites::~OwnWrites() {
  // item_ is set just when the constructor got past its tests; otherwise there is nothing to undo.
  // The item must still exist here.
  if (!item_) return;
  // The block may have been grown meanwhile: what it holds now is compared
  // with what it held, as far as both reach.
  std::uint8_t* data = item_->AnimData;
  const std::size_t n = std::min(AnimDataBytes(data), shared_.size());
  // Makes an entry for the item even if no byte turns out to have changed, so OwnOverlayCount
  // counts items visited, not items altered.
  Overlay& o = overlays[item_];
  if (o.bytes.size() < n) {
    o.bytes.resize(n, 0);
    o.written.resize(n, false);
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A byte once written is recorded again even when it now equals the shared one. Say the shared
    // byte is 0 and the overlay has 1: if own code sets it back to 0, skipping it would bring the
    // 1 back next time.
    if (data[i] == shared_[i] && !o.written[i]) continue;
    o.bytes[i] = data[i];
    o.written[i] = true;
    // From here on the shared simulation again sees the value it left.
    data[i] = shared_[i];
  }
}

std::size_t OwnOverlayCount() { return overlays.size(); }

// Resets the bookkeeping for a new mission. No transient is freed here and
// ThePersons.transientList is not touched.
void ResetTransientManager(TransientManager& m) {
  m.killList = nullptr;
  m.gunInterval = 12;
  remoteFire = 0;
  m.liveCount = 0;
  m.ownLiveCount = 0;
  TransientPopulation = 0;
  // New items may get the addresses of old ones and would otherwise inherit their overlays.
  overlays.clear();
  ForgetDrawnCounters();
  ownEffects = LocalRandom{0x6A09E667u};
  // The trail numbers are the mission's: a new mission gives out 1 to 6 again.
  m.smokeTrails = 0;
}

// The base of the other launches. It creates, counts and fills the transient but does not enter it
// in the sectors: the caller does that through Placed or LinkToWorld once the position is final.
// Returns null when memory runs out, which is why the callers test the result.
TransientItem* LaunchTransient(TransientManager& m, Item* launcher, int shape, std::int32_t life, int movecode) {
  if (shape < 0 || shape > TRANSIENT_SHAPE_MAX)
    FATAL_MSG(TRANSITE_SRC, "C:3d\\transite %i shape %d", TRANSITE_BAD_SHAPE_LINE, shape);
  auto* t = new (std::nothrow) TransientItem();
  if (!t) return nullptr;
  ItemClass5Init(*t);
  t->SetClassCode(ICC_TRANSIENT);
  // Decided once, at birth. KillTransient reads this flag to lower the same count that is raised
  // below, so it must not change during the transient's life.
  t->own = LaunchesOwnTransients();
  if (t->own) {
    ++m.ownLiveCount;
  } else {
    ++TransientPopulation;
    ++m.liveCount;
  }
  t->killLink = nullptr;
  t->transientLink = nullptr;
  t->listLink = nullptr;
  t->waypoint = nullptr;
  t->NextInSector = nullptr;
  t->launcher = launcher;
  t->other = nullptr;
  if (launcher) {
    // The launcher may be the player's own aircraft, whose place differs between machines, hence
    // the detour through SharedPlaceOf.
    const Item& at = SharedPlaceOf(*launcher);
    t->X = at.X;
    t->Y = at.Y;
    t->Z = at.Z;
  }
  t->shape = static_cast<std::uint16_t>(shape);
  // The low six bits hold the move code and the top two the side, which is 0 until a caller sets
  // it: code 25 with side 2 is stored as 153.
  t->movecode = static_cast<std::uint8_t>(movecode & 0x3F);
  t->life = life;
  source.newAnimData(*t);
  LinkTransient(*t);
  return t;
}

// Adds the launcher's angles and velocities to a plain launch, both read from the same record as
// the position. `speed` is not taken over.
TransientItem* LaunchTransientFrom(TransientManager& m, Item& launcher, int shape, std::int32_t life, int movecode) {
  TransientItem* t = LaunchTransient(m, &launcher, shape, life, movecode);
  if (!t) return nullptr;
  const Item& src = SharedPlaceOf(launcher);
  ItemAngles(src, t->Heading, t->Pitch, t->Roll);
  // The class code picks the cast. Items of other classes have no velocities to read, so the
  // transient keeps its initial ones.
  switch (src.ClassCode()) {
    case ICC_MOBILE:
    case ICC_BFITEM:
    case ICC_AIRSTAGE:
    case ICC_AIR: {
      const auto& s = static_cast<const MobileItem&>(src);
      t->velocityX = s.velocityX;
      t->velocityY = s.velocityY;
      t->velocityZ = s.velocityZ;
      t->horizontalSpeed = s.horizontalSpeed;
      break;
    }
    case ICC_TRANSIENT: {
      const auto& s = static_cast<const TransientItem&>(src);
      t->velocityX = s.velocityX;
      t->velocityY = s.velocityY;
      t->velocityZ = s.velocityZ;
      t->horizontalSpeed = s.horizontalSpeed;
      break;
    }
    default:
      break;
  }
  return t;
}

// The launcher tells what it came from and `other` what it stays attached to; the launches below
// pass the same item for both.
TransientItem* LaunchAttached(TransientManager& m, Item& item, Item* other, int shape, std::int32_t life,
                              int movecode) {
  TransientItem* t = LaunchTransient(m, &item, shape, life, movecode);
  if (t) t->other = other;
  return t;
}

// Launches with a motion given in full: every position, angle and velocity in `mo` replaces what
// the launcher gave. A markerLife of 0 or less launches no marker.
TransientItem* LaunchTransientFull(TransientManager& m, Item* launcher, int shape, std::int32_t life, int movecode,
                                   const TransientMotion& mo, int side, std::int32_t markerLife, Item* markerLauncher,
                                   int member, World& world) {
  TransientItem* t = LaunchTransient(m, launcher, shape, life, movecode);
  if (!t) return nullptr;
  t->X = mo.x;
  t->Y = mo.y;
  t->Z = mo.z;
  t->Heading = mo.heading;
  t->Pitch = mo.pitch;
  t->Roll = mo.roll;
  t->velocityX = mo.velocityX;
  t->velocityY = mo.velocityY;
  t->velocityZ = mo.velocityZ;
  t->horizontalSpeed = mo.horizontalSpeed;
  t->speed = mo.speed;
  t->movecode = static_cast<std::uint8_t>((t->movecode & 0x3F) | ((side & 3) << 6));
  LinkToWorld(m, *t, world);
  // Comes after the motion is set, because the marker copies its place, angles and velocities from
  // this transient.
  if (markerLife > 0) LaunchMarker(m, *t, side, markerLife, markerLauncher, member, world);
  return t;
}

void LinkToWorld(TransientManager&, TransientItem& t, World& world) { AddItemToSector(world, t); }

// Marks the transient dead and queues it; the memory stays until PurgeTransients, so pointers to
// it remain usable for the rest of the step.
void KillTransient(TransientManager& m, TransientItem& t) {
  t.SetMoveCode(TRANSIENT_DEAD);
  Sound.DetachSoundObject(&t);
  // A transient killed again is already on the list and already counted.
  TransientItem** at = &m.killList;
  while (*at) {
    // Leaving here keeps the counts right: a second pass would lower them twice for one transient.
    if (*at == &t) return;
    at = &(*at)->killLink;
  }
  // The new end of the list needs a null link, since both the walk above and the purge stop at
  // null.
  t.killLink = nullptr;
  *at = &t;
  if (t.own) {
    --m.ownLiveCount;
  } else {
    --m.liveCount;
    --TransientPopulation;
  }
}

namespace {

// A bomb still falling or a linked blast still counting down: their ends
// change the world (the hit, the member destroyed), so the cull leaves them.
bool Spared(const TransientItem& t) {
  // 41 and 42 are the two codes LaunchBomb gives, 51 is LaunchLinkedBlast's.
  const std::uint8_t code = t.MoveCode();
  return code == 41 || code == 42 || code == 51;
}

// Kills the shortest-lived of the live ones of one kind (own or shared)
// while more than the cap of them live.
void Cull(TransientManager& m, bool own) {
  // A reference, so the loop sees KillTransient lower the count and stops at the cap.
  std::int32_t& live = own ? m.ownLiveCount : m.liveCount;
  while (live > TRANSIENT_CAP) {
    TransientItem* least = nullptr;
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) {
      if (t->own != own || t->MoveCode() == TRANSIENT_DEAD || Spared(*t)) continue;
      // The strict comparison keeps the first one found among equal lives. For shared transients
      // the pick therefore depends on the order of the list.
      if (!least || t->life < least->life) least = t;
    }
    // When nothing but spared ones is left the count may stay above the cap; without this exit the
    // loop would never end.
    if (!least) break;
    least->life = std::numeric_limits<std::int32_t>::max();
    KillTransient(m, *least);
  }
}

}  // namespace

void CullTransients(TransientManager& m) {
  // The cull picks among the live ones only: a killed transient is on its
  // way out already.
  Cull(m, false);
  // The cap applies to each kind separately, so own effects on one machine never push out a shared
  // transient.
  Cull(m, true);
}

void PurgeTransients(TransientManager& m, World& world) {
  // Runs first so that what it kills is freed in this same pass.
  CullTransients(m);
  for (TransientItem* t = m.killList; t;) {
    // Read now, because the transient that holds the link is deleted at the end of the pass.
    TransientItem* next = t->killLink;
    for (TransientItem** at = &ThePersons.transientList; *at; at = &(*at)->transientLink) {
      if (*at == t) {
        *at = t->transientLink;
        break;
      }
    }
    // The world's sectors must let go of the transient before its memory does.
    RemoveItem(world, *t);
    // The allocator may hand the same address to a later transient, which must not find these
    // bytes.
    overlays.erase(t);
    FreeAnimData(t->AnimData);
    t->AnimData = nullptr;
    delete t;
    t = next;
  }
  m.killList = nullptr;
}

int CountTransients(const TransientItem* head) {
  int n = 0;
  // A game of one counts the whole list, the killed ones waiting for the
  // frame's purge too. A multiplayer game counts its shared live ones: the
  // own ones are each machine's, and the killed ones go with each machine's
  // drawn frames.
  for (; head; head = head->transientLink)
    n += !Session.multiplayer || (!head->own && head->MoveCode() != TRANSIENT_DEAD) ? 1 : 0;
  return n;
}

void AssignSmokeTrail(TransientManager& m, AirItem& a) {
  if (m.smokeTrails >= SMOKE_TRAILS_MAX || !HasBytes(a, AIR_TRAIL_NUMBER + 1)) return;
  // 0 means no number yet. An aircraft that has one keeps it, so repeated calls use up no further
  // numbers.
  if (a.AnimData[AIR_TRAIL_NUMBER] != 0) return;
  // Raised before it is stored, so the first aircraft gets 1 and 0 keeps its meaning.
  ++m.smokeTrails;
  a.AnimData[AIR_TRAIL_NUMBER] = m.smokeTrails;
}

// Sends out `count` runners round x and z. With the 0x80 bit in count both points are ignored: the
// number is drawn and the origin is the item or its first unused shelter.
TransientItem* LaunchGroundScatter(TransientManager& m, Item& item, std::int32_t x, std::int32_t z, World& world,
                                   int count) {
  std::int32_t ox = x, oz = z;
  if (count & 0x80) {
    // Gives 5 to 9 runners.
    count = 5 + Scaled(Look(), 5, 16);
    ox = item.X;
    oz = item.Z;
    // The shelter the runners come from is used once: a group's first
    // unused one gives the origin.
    if ((source.headerWord(item.shape, 0) >> 14) == SHAPE_CLASS_GROUP) {
      for (int n = 0; n < 64; ++n) {
        std::uint16_t memberShape = 0xFFFF;
        std::int32_t pos[3] = {};
        std::uint8_t* part = MemberPosition(item, n, memberShape, pos);
        // Shape 0xFFFF means there is no member n, which ends the group; 64 bounds the search in
        // any case.
        if (memberShape == 0xFFFF) break;
        // Used shelters are passed over. If none is left, the origin stays the item's own
        // position.
        if (memberShape != kShelterShape || !part || (part[0] & 0x18) == 0x18) continue;
        MarkUsed(part);
        ox = pos[0];
        oz = pos[2];
        break;
      }
    } else if (item.shape == kShelterShape && HasBytes(item, ANIM_COUNTER + 2)) {
      MarkUsed(item.AnimData);
    }
    const AirItem* player = PlayerAircraft();
    const bool mobile = IsMobileClass(item.ClassCode());
    const bool ownSide = player && mobile && static_cast<const MobileItem&>(item).Side() == player->Side();
    // In this mode neither items below the mobile classes nor those of the player's side send out
    // runners.
    if (item.ClassCode() < ICC_MOBILE || ownSide) return nullptr;
  }
  if (count <= 0) return nullptr;
  // The box reaches 80000 to either side of the item itself, not of the shelter chosen above: low
  // X, low Z, high X, high Z.
  m.scatterBox[0] = item.X - 80000;
  m.scatterBox[1] = item.Z - 80000;
  m.scatterBox[2] = item.X + 80000;
  m.scatterBox[3] = item.Z + 80000;
  const std::int32_t point[3] = {ox, item.Y, oz};
  std::int32_t shelter[3] = {};
  std::uint16_t shelterHeading = 0;
  const bool found = NearestMemberOfKind(item, point, shelter, shelterHeading);
  TransientItem* last = nullptr;
  for (int i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 38, 6000, 32);
    if (!t) continue;
    // Byte 0 holds the flag and bytes 4 to 15 the shelter's three coordinates, hence 16.
    EnsureBytes(*t, 16);
    // Bit 0 tells that the coordinates behind it are a real shelter; with none found they are
    // zeros.
    t->AnimData[0] = static_cast<std::uint8_t>(found ? (t->AnimData[0] | 1) : t->AnimData[0]);
    std::memcpy(t->AnimData + 4, shelter, sizeof shelter);
    // Spreads the runners from -1000 to 999 round the origin on each axis; the height is taken
    // afterwards, at the final X and Z.
    t->X = ox + Scaled(Look(), 125, 12) - 1000;
    t->Z = oz + Scaled(Look(), 125, 12) - 1000;
    t->Y = GroundOf(*t);
    t->extra = 6000;
    // With a shelter the heading lies from 3641 below its heading to 4550 above it, about 20
    // degrees to one side and 25 to the other. Without one it is any direction.
    t->Heading = found ? static_cast<std::uint16_t>(shelterHeading - 3641 + Look() / 8) : Look();
    t->horizontalSpeed = static_cast<std::int16_t>(100 + Scaled(Look(), 5, 14));
    last = Placed(m, t, world);
  }
  return last;
}

// shapeOverride 0 means shape 25 and, in a game of one, a shift toward the eye. Any other value is
// the shape to use, left at the item's place.
TransientItem* LaunchExplosion(TransientManager& m, Item& item, World& world, int shapeOverride) {
  TransientItem* t = LaunchTransient(m, &item, shapeOverride ? shapeOverride : 25, 250, 45);
  if (!t) return nullptr;
  if (!shapeOverride) {
    // Pulled toward the eye by the item's size, so that it is not hidden in
    // it: along the line from the eye, by its range, heading and pitch.
    // In a multiplayer game it stays where it is: each machine's eye is
    // elsewhere, and the explosion is part of the world they share.
    std::int32_t range = 0;
    std::uint16_t heading = 0, pitch = 0;
    // In a multiplayer game range stays 0, and that skips the shift below.
    if (!Session.multiplayer)
      viewsel::RangeBetween(GameView.X, GameView.Y, GameView.Z, item.X, item.Y, item.Z, range, heading, pitch);
    if (range > 0) {
      // The distance grows with the item's size word: a word of 100 gives 100 * 16 + 4 = 1604.
      const std::int64_t pull = std::int64_t{source.headerWord(item.shape, 1)} * 16 + 4;
      std::int16_t sh, ch, sp, cp;
      Maths.SinCos(heading, sh, ch);
      Maths.SinCos(pitch, sp, cp);
      auto scaled = [](std::int64_t v, std::int16_t c) { return (v * c + 0x4000) >> 15; };
      // The level part of the pull, which heading then splits into X and Z. At pitch 0 and heading
      // 0 the whole 1604 comes off Z.
      const std::int64_t level = scaled(pull, cp);
      const auto ox = static_cast<std::int16_t>(scaled(level, sh));
      const auto oy = static_cast<std::int16_t>(scaled(pull, sp));
      const auto oz = static_cast<std::int16_t>(scaled(level, ch));
      t->X -= ox;
      t->Y -= oy;
      t->Z -= oz;
      // The step reads the pull back from the angles: X, Y, Z from roll, pitch, heading.
      t->Roll = static_cast<std::uint16_t>(ox);
      t->Pitch = static_cast<std::uint16_t>(oy);
      t->Heading = static_cast<std::uint16_t>(oz);
    }
  }
  // The sound depends on the item already being in the destroyed state; the explosion itself does
  // not.
  if (item.AnimData && StateOf(item.AnimData) == kDestroyedState) OneOf(item, 29733, 29735);
  t->extra = 10;
  Placed(m, t, world);
  // The debris starts from the item, not from the shifted explosion.
  LaunchDebris14(m, item, world);
  return t;
}

TransientItem* LaunchFragments(TransientManager& m, Item& item, int shape, World& world) {
  std::int32_t at[3] = {item.X, item.Y, item.Z};
  std::uint8_t* counter = nullptr;
  int count = 2;
  // In a group one member supplies the fragments. A single item gives two pieces from its own
  // position and is not marked.
  if ((source.headerWord(item.shape, 0) >> 14) == SHAPE_CLASS_GROUP) {
    bool chosen = false;
    for (int n = 0; n < 64 && !chosen; ++n) {
      std::uint16_t memberShape = 0xFFFF;
      std::int32_t pos[3] = {};
      std::uint8_t* part = MemberPosition(item, n, memberShape, pos);
      if (memberShape == 0xFFFF) break;
      if (memberShape == kShelterShape || source.headerWord(memberShape, 3) != 7) continue;
      // Applies to the first member that fits: if it is damaged or has already given its
      // fragments, nothing is launched and no further member is tried.
      if (!part || StateOf(part) != 0 || part[1] != 0) return nullptr;
      std::memcpy(at, pos, sizeof at);
      counter = part + 1;
      chosen = true;
    }
    if (!chosen) return nullptr;
    // 2 to 7 pieces. The counter byte is then set, so the next call for this group ends at the
    // test above.
    count = 2 + Scaled(Look(), 6, 16);
    *counter = 1;
  }
  const std::int32_t lift = 6 * source.headerWord(kFragmentHeightShape, 5);
  TransientItem* last = nullptr;
  for (int i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransient(m, &item, shape, 2000, 50);
    if (!t) continue;
    t->X = at[0];
    t->Y = at[1] + lift;
    t->Z = at[2];
    NotBelowGround(*t);
    t->Heading = Look();
    // Upward 100 to 149, outward 50 to 99.
    Speeds(*t, 100 + Scaled(Look(), 25, 15), 50 + Scaled(Look(), 25, 15));
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchPuff(TransientManager& m, Item& item, World& world, int mode) {
  if (SpeedOf(item) < 3) return nullptr;
  const std::uint16_t heading = HeadingOf(item);
  TransientItem* t = nullptr;
  if (mode & 0x80) {
    t = LaunchTransient(m, &item, 135, 20, 44);
    if (!t) return nullptr;
    // 0x6000 plus up to 0x3FFF is 135 to 225 degrees from the item's heading: backward, within 45
    // degrees to either side.
    t->Heading = static_cast<std::uint16_t>(heading + 0x6000 + Look() / 4);
  } else {
    t = LaunchTransient(m, &item, 135, 40, 44);
    if (!t) return nullptr;
    // The other modes start the puff behind the item, by its size word times 16 against its
    // heading, and send it straight back.
    const std::int32_t back = source.headerWord(item.shape, 1) * 16;
    std::int16_t s = 0, c = 0;
    Maths.SinCos(heading, s, c);
    t->X -= static_cast<std::int32_t>((static_cast<std::int64_t>(back) * s) >> 15);
    t->Z -= static_cast<std::int32_t>((static_cast<std::int64_t>(back) * c) >> 15);
    t->Heading = static_cast<std::uint16_t>(heading - 0x8000);
  }
  // A speed of 0 to 199, or 200 to 399 in mode 1.
  t->horizontalSpeed = static_cast<std::int16_t>(Scaled(Look(), 25, 13) + (mode == 1 ? 200 : 0));
  return Placed(m, t, world);
}

TransientItem* LaunchTrailPiece(TransientManager& m, Item& item, std::int32_t x, std::int32_t y, std::int32_t z,
                                World& world) {
  if (!HasBytes(item, kTrailCounterAt + 1)) return nullptr;
  std::uint8_t& calls = item.AnimData[kTrailCounterAt];
  // Lets every third call through: the byte reaches 1 and 2 without a launch, then 3 passes and it
  // returns to 0.
  if (++calls <= 2) return nullptr;
  calls = 0;
  TransientItem* t = LaunchTransient(m, &item, 30, 500, 28);
  if (!t) return nullptr;
  t->X = x;
  t->Y = y;
  t->Z = z;
  t->Heading = static_cast<std::uint16_t>(HeadingOf(item) - 0x8000);
  Speeds(*t, 300, 0);
  t->extra = 0;
  return Placed(m, t, world);
}

TransientItem* LaunchSmokeColumn(TransientManager& m, Item& item, int shape, World& world) {
  TransientItem* t = LaunchTransient(m, &item, shape, 10000, 23);
  if (!t) return nullptr;
  OneOf(item, 29739, 29741);
  return Placed(m, t, world);
}

// The life is 50 to 79 with the two low bits set, so it is one of 51, 55 and so on up to 79.
TransientItem* LaunchBullet(TransientManager& m, Item& shooter, int shape, std::int32_t x, std::int32_t y,
                            std::int32_t z, World& world) {
  // The life decides where the bullet is tested: the shared generator.
  const std::int32_t life = (50 + Scaled(Shared(), 30, 16)) | 3;
  TransientItem* t = LaunchTransientFrom(m, shooter, shape, life, 25);
  if (!t) return nullptr;
  t->X = x;
  t->Y = y;
  t->Z = z;
  std::int16_t s = 0, c = 0;
  Maths.SinCos(t->Pitch, s, c);
  // The 6000 of the shot is split by pitch and added to the shooter's own motion, which
  // LaunchTransientFrom copied.
  t->velocityY = static_cast<std::int16_t>(t->velocityY + ((6000 * s) >> 15));
  t->horizontalSpeed = static_cast<std::int16_t>(t->horizontalSpeed + ((6000 * c) >> 15));
  // Replaces the shooter's copied X and Z velocities, so it has to follow the new horizontal
  // speed.
  VelocityFromHeading(*t);
  return Placed(m, t, world);
}

TransientItem* LaunchRemoteBullet(TransientManager& m, Item& shooter, const RemoteBullet& v, World& world) {
  // Its shooter's own machine has none: a copy is its receiver's own.
  const OwnLaunches own;
  // Starts as a copy of the shooter; the values received then replace the place, heading, speeds
  // and life, including the 50 given here.
  TransientItem* t = LaunchTransientFrom(m, shooter, kShapeBullet, 50, 25);
  if (!t) return nullptr;
  t->X = v.x;
  t->Y = v.y;
  t->Z = v.z;
  t->Heading = v.heading;
  t->horizontalSpeed = v.horizontalSpeed;
  t->velocityY = v.verticalSpeed;
  t->life = v.life;
  VelocityFromHeading(*t);
  return Placed(m, t, world);
}

TransientItem* LaunchBurst(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchTransient(m, &item, 34, 20, 20);
  if (!t) return nullptr;
  SetCounter(*t, 0);
  return Placed(m, t, world);
}

TransientItem* LaunchDebrisBurst(TransientManager& m, Item& item, World& world) {
  TransientItem* last = LaunchSmokeColumn(m, item, kShapeBurntOut, world);
  for (int i = 0; i < 5; ++i) {
    // The two top bits of the draw add 0 to 3, so the shape is one of 45 to 48.
    TransientItem* t = LaunchTransient(m, &item, 45 + (Look() >> 14), 500, 30);
    if (!t) continue;
    t->Heading = Look();
    t->Roll = Look();
    t->Pitch = Look();
    // Upward 100 to 299, outward 100 to 199.
    Speeds(*t, 100 + Scaled(Look(), 25, 13), 100 + Scaled(Look(), 25, 14));
    t->Y = GroundOf(*t) + 10;
    t->extra = static_cast<std::int16_t>(Look());
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchFire(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchTransient(m, &item, 54, 4500, 29);
  if (!t) return nullptr;
  PlayAt(item, 29738);
  t->Y = GroundOf(*t);
  t->extra = 20;
  return Placed(m, t, world);
}

TransientItem* LaunchFallingPiece(TransientManager& m, Item& item, World& world) {
  const AirItem* player = PlayerAircraft();
  const int playerSide = player ? player->Side() : 0;
  // One shape gives no falling piece: 77 when the player is of side 2, otherwise 76.
  if (item.shape == (playerSide == 2 ? 77 : 76)) return nullptr;
  // Byte 1 takes the flag and bytes 2 to 5 the ground height under the item, so six bytes are
  // needed.
  if (HasBytes(item, 6)) {
    item.AnimData[1] = static_cast<std::uint8_t>(item.AnimData[1] | 1);
    const std::int32_t g = GroundOf(item);
    std::memcpy(item.AnimData + 2, &g, 4);
  }
  TransientItem* t = LaunchTransient(m, &item, 37, 10000, 33);
  if (!t) return nullptr;
  // The piece itself shows destroyed.
  EnsureBytes(*t, 4);
  SetStateOf(t->AnimData + 3, kDestroyedState);
  // Turns back from the item's heading by anything up to just under half a circle.
  t->Heading = static_cast<std::uint16_t>(HeadingOf(item) - Scaled(Look(), 32767, 16));
  t->Roll = 0;
  t->Pitch = 0;
  // Keeps the starting life for later comparison; 10000 fits the 16-bit field.
  t->extra = static_cast<std::int16_t>(t->life);
  Speeds(*t, 50, 50);
  t->Y -= 300;
  return Placed(m, t, world);
}

TransientItem* LaunchDelayedBlasts(TransientManager& m, Item& item, World& world) {
  if (!HasBytes(item, ANIM_COUNTER + 2)) return nullptr;
  std::int16_t counter = 0;
  std::memcpy(&counter, item.AnimData + ANIM_COUNTER, 2);
  // A counter above zero means an earlier series still counts, and no second one is laid over it.
  if (counter > 0) return nullptr;
  const int blasts = 3 + Scaled(Look(), 3, 16);
  std::int32_t delay = 0;
  TransientItem* last = nullptr;
  for (int i = 0; i < blasts; ++i) {
    const int d = Scaled(Look(), 25, 14);
    // Lives add up, so the blasts go off one after another: draws of 40, 70 and 10 give lives of
    // 40, 110 and 120.
    delay += d;
    TransientItem* t = LaunchTransient(m, &item, 56, delay, 34);
    if (!t) continue;
    t->X = item.X + Look() - 32767;
    t->Z = item.Z + Look() - 32767;
    t->Y = GroundOf(*t);
    // Sums the delays of the blasts that were really launched; in the example the item's counter
    // ends at 120, the life of the last one.
    counter = static_cast<std::int16_t>(counter + d);
    last = Placed(m, t, world);
  }
  std::memcpy(item.AnimData + ANIM_COUNTER, &counter, 2);
  return last;
}

TransientItem* LaunchFlames(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchAttached(m, item, &item, 231, 5000, 35);
  if (!t) return nullptr;
  // 150 to 299.
  t->extra = static_cast<std::int16_t>(150 + Scaled(Look(), 75, 15));
  return Placed(m, t, world);
}

TransientItem* LaunchDebrisCloud(TransientManager& m, Item& item, World& world) {
  const AirItem* player = PlayerAircraft();
  // Near the eye the debris flies with the player; not in a multiplayer
  // game, whose machines share the debris and each has its own eye.
  const bool near = !Session.multiplayer && std::abs(static_cast<std::int64_t>(item.X) - GameView.X) < kNearEye &&
                    std::abs(static_cast<std::int64_t>(item.Y) - GameView.Y) < kNearEye &&
                    std::abs(static_cast<std::int64_t>(item.Z) - GameView.Z) < kNearEye;
  // The raw byte is read because the side sits in its top two bits. An item that is no transient
  // counts as side 0.
  const int side = item.ClassCode() == ICC_TRANSIENT ? static_cast<TransientItem&>(item).movecode >> 6 : 0;
  std::int32_t delay = 0;
  TransientItem* last = nullptr;
  for (int i = 0; i < 4; ++i) {
    delay += Scaled(Look(), 80, 16);
    TransientItem* t = LaunchTransient(m, &item, 56, delay, 36);
    if (!t) continue;
    t->X += Scaled(Look(), 8000, 16) - 4000;
    t->Y += Scaled(Look(), 8000, 16) - 4000;
    t->Z += Scaled(Look(), 8000, 16) - 4000;
    if (near && player) {
      t->Heading = player->Heading;
      t->Pitch = player->Pitch;
      Speeds(*t, player->velocityY, player->horizontalSpeed);
    }
    t->extra = side != 2 ? 1 : 0;
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchGroundHit(TransientManager& m, Item& item, World& world) {
  TransientItem* last = LaunchTransient(m, &item, 135, 16, 20);
  if (last) Placed(m, last, world);
  OneOf(item, 29720, 29724);
  for (int i = 0; i < 3; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 41, 10, 37);
    if (!t) continue;
    t->Heading = Look();
    // 0 to 15999, just short of a quarter circle of 16384, so the pieces never point past the
    // vertical.
    t->Pitch = static_cast<std::uint16_t>(Scaled(Look(), 125, 9));
    Speeds(*t, 100 + Scaled(Look(), 25, 14), 100 + Scaled(Look(), 25, 14));
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchSparks(TransientManager& m, RotItem& item, World& world) {
  TransientItem* last = nullptr;
  for (int i = 0; i < 2; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 40, 50, 41);
    if (!t) continue;
    // Subtracts between one third and two thirds of a circle, which sends the sparks out to the
    // rear, within 60 degrees of straight back.
    t->Heading = static_cast<std::uint16_t>(item.Heading - 21845 - Scaled(Look(), 21845, 16));
    t->Pitch = static_cast<std::uint16_t>(item.Pitch - Scaled(Look(), 21845, 16));
    Speeds(*t, 100, 100);
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchSmallExplosion(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchTransient(m, &item, 34, 250, 21);
  if (t) {
    SetCounter(*t, 0);
    t->extra = 0;
    Placed(m, t, world);
  }
  // The debris does not depend on the explosion: it is launched even when that one could not be
  // made.
  LaunchDebris14(m, item, world);
  return t;
}

TransientItem* LaunchDebris14(TransientManager& m, Item& item, World& world) {
  TransientItem* last = nullptr;
  for (int i = 0; i < 14; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 40, 500, 30);
    if (!t) continue;
    t->Heading = Look();
    DebrisSpeeds(*t);
    t->extra = 0;
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchWreckage(TransientManager& m, Item& item, World& world) {
  TransientItem* last = nullptr;
  for (int i = 0; i < 5; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 45 + (Look() >> 14), 500, 30);
    if (!t) continue;
    t->Heading = Look();
    t->Roll = Look();
    t->Pitch = static_cast<std::uint16_t>(Scaled(Look(), 125, 9));
    DebrisSpeeds(*t);
    last = Placed(m, t, world);
  }
  return last;
}

// The piece is the aircraft's own shape with a single part's bits in its damage word. `part` is
// the bit position of that part's two bits, not a running number.
TransientItem* LaunchPartDebris(TransientManager& m, AirItem& a, int part, bool random, World& world) {
  TransientItem* t = LaunchTransientFrom(m, a, a.shape, 3000, 26);
  if (!t) return nullptr;
  EnsureBytes(*t, AIR_PART_DAMAGE + 4);
  if (a.AnimData) std::memcpy(t->AnimData, a.AnimData, std::min<std::size_t>(6, AnimDataBytes(a.AnimData)));
  // Picks out two bits and puts them back where they were: part 4 of a word 0xF0 gives 0x30.
  const std::uint32_t shown = (PartDamageWord(a) >> part & 3u) << part;
  // Written byte by byte, the lowest first.
  for (int i = 0; i < 4; ++i) t->AnimData[AIR_PART_DAMAGE + i] = static_cast<std::uint8_t>(shown >> (8 * i));
  if (random) {
    t->Heading = Look();
    DebrisSpeeds(*t);
  } else {
    t->Heading = static_cast<std::uint16_t>(t->Heading + 0x8000);
  }
  t->extra = static_cast<std::int16_t>(Look());
  return Placed(m, t, world);
}

TransientItem* LaunchSmokeTrail(TransientManager& m, AirItem& a, World& world) {
  if (!HasBytes(a, AIR_SMOKE_FLAG_BYTE + 1) || (a.AnimData[AIR_SMOKE_FLAG_BYTE] & AIR_SMOKE_FLAG)) return nullptr;
  // The flag stops further calls, so an aircraft gets no second trail while it is set.
  a.AnimData[AIR_SMOKE_FLAG_BYTE] = static_cast<std::uint8_t>(a.AnimData[AIR_SMOKE_FLAG_BYTE] | AIR_SMOKE_FLAG);
  TransientItem* t = LaunchAttached(m, a, &a, 231, 6000, 27);
  if (!t) return nullptr;
  t->extra = 10;
  return Placed(m, t, world);
}

TransientItem* LaunchBigFire(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchTransient(m, &item, 44, 4500, 29);
  if (!t) return nullptr;
  OneOf(item, 29734, 29738);
  t->Y = GroundOf(*t);
  t->extra = 20;
  return Placed(m, t, world);
}

TransientItem* LaunchCrater(TransientManager& m, Item& item, bool fromLauncher, World& world) {
  Item* at = &item;
  if (fromLauncher && item.ClassCode() == ICC_TRANSIENT) {
    if (Item* l = FirstLauncherOfKind(*static_cast<TransientItem&>(item).launcher, ICC_TRANSIENT)) at = l;
  }
  TransientItem* t = LaunchTransient(m, at, 56, 2250, 29);
  if (!t) return nullptr;
  NotBelowGround(*t);
  t->extra = 20;
  return Placed(m, t, world);
}

TransientItem* LaunchAttachedBlast(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchAttached(m, item, &item, 34, 500, 38);
  if (!t) return nullptr;
  OneOf(item, 29735, 29742);
  return Placed(m, t, world);
}

TransientItem* LaunchAttachedFlame(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchAttached(m, item, &item, 54, 3000, 39);
  if (!t) return nullptr;
  t->Pitch = 52793;
  Sound.PlayLoopingSample(static_cast<FileNum>(29764), t, 128, 8);
  return Placed(m, t, world);
}

TransientItem* LaunchAttachedSmoke(TransientManager& m, Item& item, World& world) {
  return Placed(m, LaunchAttached(m, item, &item, 34, 4500, 40), world);
}

// `released` chooses between move codes 41 and 42: DropAllBombs passes true, DropBombs false. The
// pitch copied from the aircraft is cleared, while its heading and velocities stay.
TransientItem* LaunchBomb(TransientManager& m, AirItem& a, std::int32_t x, std::int32_t y, std::int32_t z,
                          bool released, World& world) {
  TransientItem* t = LaunchTransientFrom(m, a, kShapeBomb, 10003, released ? 41 : 42);
  if (!t) return nullptr;
  t->Pitch = 0;
  t->extra = 9853;
  t->X = x;
  t->Y = y;
  t->Z = z;
  return Placed(m, t, world);
}

TransientItem* LaunchGroundBlast(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchTransient(m, &item, 56, 4500, 46);
  if (!t) return nullptr;
  NotBelowGround(*t);
  t->extra = 10;
  return Placed(m, t, world);
}

TransientItem* LaunchImpactPuff(TransientManager& m, Item& item, World& world) {
  TransientItem* t = LaunchTransient(m, &item, 52, 100, 47);
  if (!t) return nullptr;
  NotBelowGround(*t);
  SetCounter(*t, static_cast<std::uint16_t>(Scaled(Look(), 3, 16)));
  t->Roll = 0;
  t->Pitch = 1;
  return Placed(m, t, world);
}

TransientItem* LaunchRing16(TransientManager& m, Item& item, World& world) {
  TransientItem* last = nullptr;
  for (int i = 1; i <= 16; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 135, 100, 44);
    if (!t) continue;
    NotBelowGround(*t);
    t->horizontalSpeed = 250;
    // Sixteen headings, 22.5 degrees apart; the last, 65536, wraps to 0 and closes the ring.
    t->Heading = static_cast<std::uint16_t>(4096 * i);
    last = Placed(m, t, world);
  }
  return last;
}

// Waits 200 to 299 at the place of `item`, while launcher and extra name the other item and its
// member that the blast is for.
TransientItem* LaunchLinkedBlast(TransientManager& m, Item& item, Item* other, int member, World& world) {
  // The life decides when a member is destroyed: the shared generator.
  const std::int32_t life = 200 + Scaled(Shared(), 25, 14);
  TransientItem* t = LaunchTransient(m, &item, 56, life, 51);
  if (!t) return nullptr;
  t->launcher = other;
  t->extra = static_cast<std::int16_t>(member);
  NotBelowGround(*t);
  return Placed(m, t, world);
}

TransientItem* LaunchSplinters(TransientManager& m, Item& item, World& world) {
  TransientItem* last = nullptr;
  for (int i = 0; i < 4; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 139, 300, 30);
    if (!t) continue;
    t->Heading = Look();
    // This draw is taken before the vertical speed's; two draws within one argument list would
    // have no fixed order in C++.
    const int h = Scaled(Look(), 35, 15);
    Speeds(*t, 150 + Scaled(Look(), 35, 15), h);
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchSplinters142(TransientManager& m, Item& item, World& world) {
  TransientItem* last = nullptr;
  for (int i = 0; i < 4; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 142, 500, 30);
    if (!t) continue;
    t->Heading = Look();
    t->Roll = Look();
    t->Pitch = Look();
    Speeds(*t, 100 + Scaled(Look(), 25, 14), 50 + Scaled(Look(), 25, 15));
    t->Y = GroundOf(*t) + 10;
    t->extra = static_cast<std::int16_t>(Look());
    last = Placed(m, t, world);
  }
  return last;
}

namespace {
// A point at a random bearing and distance from the item, on the ground.
void Scatter(TransientItem& t, const Item& item, std::int32_t distance) {
  // Y is set last because the ground height depends on the new X and Z.
  std::int16_t s = 0, c = 0;
  Maths.SinCos(Look(), s, c);
  t.X = item.X + static_cast<std::int32_t>((static_cast<std::int64_t>(distance) * s) >> 15);
  t.Z = item.Z + static_cast<std::int32_t>((static_cast<std::int64_t>(distance) * c) >> 15);
  t.Y = GroundOf(t);
}
}  // namespace

TransientItem* LaunchScatterField(TransientManager& m, Item& item, int shape, World& world) {
  // `shape` gives just the size of the field; the pieces themselves are shape 145. Header words of
  // 100 and 156 make s 2048, which gives 1 to 5 pieces at distances of 0 to 2047.
  const std::int32_t s = (source.headerWord(shape, 4) + source.headerWord(shape, 6)) * 8;
  const int pieces = 1 + Scaled(Look(), (s >> 9) + 1, 16);
  TransientItem* last = nullptr;
  for (int i = 0; i < pieces; ++i) {
    TransientItem* t = LaunchTransient(m, &item, 145, 3000, 47);
    if (!t) continue;
    Scatter(*t, item, Scaled(Look(), s, 16));
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchMines(TransientManager& m, Item& item, int shape, World& world) {
  const int mines = 4 + Scaled(Look(), 4, 16);
  TransientItem* last = nullptr;
  for (int i = 0; i < mines; ++i) {
    TransientItem* t = LaunchTransient(m, &item, shape, 10000, 53);
    if (!t) continue;
    // A ring round the item, 5000 to 9999 away, so that none lies close to it.
    Scatter(*t, item, 5000 + Scaled(Look(), 625, 13));
    const std::uint16_t r = Look();
    // Splits the draw into three nearly equal parts: up to 23999 gives 0, up to 48000 gives 1,
    // above that 2.
    t->extra = r > 48000 ? 2 : (r > 23999 ? 1 : 0);
    last = Placed(m, t, world);
  }
  return last;
}

TransientItem* LaunchMarker(TransientManager& m, TransientItem& from, int side, std::int32_t life, Item* item,
                            int member, World& world) {
  TransientItem* t = LaunchTransientFrom(m, from, 74, 20, 54);
  if (!t) return nullptr;
  // The marker outlives the transient it came from: it keeps the firing
  // item, never the transient, as what it came from.
  t->launcher = item;
  // LaunchTransient left the side bits at 0, so they are filled in here.
  t->movecode = static_cast<std::uint8_t>((t->movecode & 0x3F) | ((side & 3) << 6));
  // The life passed in goes to extra; the marker's own life is the 20 given at its launch.
  t->extra = static_cast<std::int16_t>(life);
  EnsureBytes(*t, kMarkerItemAt + sizeof(Item*) + 1);
  // The pointer starts at an odd offset, so it is copied as bytes and not stored through a cast;
  // MarkerItem reads it the same way.
  std::memcpy(t->AnimData + kMarkerItemAt, &item, sizeof(Item*));
  t->AnimData[kMarkerItemAt + sizeof(Item*)] = static_cast<std::uint8_t>(member);
  return Placed(m, t, world);
}

Item* MarkerItem(const TransientItem& marker) {
  Item* item = nullptr;
  if (HasBytes(marker, kMarkerItemAt + sizeof(Item*))) std::memcpy(&item, marker.AnimData + kMarkerItemAt, sizeof item);
  return item;
}

// Data too short to hold a member gives 0, which can't be told from member 0.
int MarkerMember(const TransientItem& marker) {
  return HasBytes(marker, kMarkerItemAt + sizeof(Item*) + 1) ? marker.AnimData[kMarkerItemAt + sizeof(Item*)] : 0;
}

namespace {
// Low byte first, matching SetRackBombs.
int RackBombs(const std::uint8_t* store) { return store[kStoreRounds] | (store[kStoreRounds + 1] << 8); }
void SetRackBombs(std::uint8_t* store, int n) {
  store[kStoreRounds] = static_cast<std::uint8_t>(n);
  store[kStoreRounds + 1] = static_cast<std::uint8_t>(n >> 8);
}
void LoseLoad(AirItem& a, int bombs) {
  // Each bomb takes 80 off the load, which never drops below 0.
  const int load = a.extraLoad - kBombLoad * bombs;
  a.extraLoad = static_cast<std::int16_t>(load < 0 ? 0 : load);
}
}  // namespace

// Drops one bomb from each rack that still has any. The result is what remains in the last such
// rack, not a sum: racks of 3 and 1 give 0 when bombs are counted.
int DropBombs(TransientManager& m, AirItem& a, World& world) {
  const bool player = &a == PlayerAircraft();
  // With option bit 1 off the player's racks don't run down and the load stays; other aircraft are
  // always counted.
  const bool counted = (Settings.optionFlags & 1) != 0 || !player;
  int result = 0;
  for (int n = 0; n < kRacks; ++n) {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint8_t* store = source.rack(a, n, x, y, z);
    if (!store) continue;
    const int bombs = RackBombs(store);
    if (bombs <= 0) {
      if (player) Sound.PlaySample(static_cast<FileNum>(29752), 80, 0);
      continue;
    }
    LaunchBomb(m, a, x, y, z, false, world);
    if (counted) {
      SetRackBombs(store, bombs - 1);
      LoseLoad(a, 1);
    }
    Sound.ChangeMusic(static_cast<FileNum>(29455), 127, 500);
    result = counted ? bombs - 1 : bombs;
  }
  return result;
}

// Launches a single bomb for each loaded rack, however many it holds, and empties the rack. The
// result counts the bombs removed: racks of 3 and 1 launch two and return 4. The option bit that
// DropBombs heeds plays no part.
int DropAllBombs(TransientManager& m, AirItem& a, World& world) {
  int dropped = 0;
  for (int n = 0; n < kRacks; ++n) {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint8_t* store = source.rack(a, n, x, y, z);
    if (!store) continue;
    const int bombs = RackBombs(store);
    if (bombs <= 0) continue;
    LaunchBomb(m, a, x, y, z, true, world);
    SetRackBombs(store, 0);
    LoseLoad(a, bombs);
    dropped += bombs;
  }
  if (dropped) Sound.ChangeMusic(static_cast<FileNum>(29455), 127, 500);
  return dropped;
}

void GunSound(TransientManager&, AirItem& a) {
  if (!a.type) return;
  Sound.PlayLoopingSample(static_cast<FileNum>(a.type->gunSample), &a, 128, 2);
  // 0xFFFF marks a type without a second gun sound.
  if (a.type->secondGunSample != 0xFFFF)
    Sound.PlayLoopingSample(static_cast<FileNum>(a.type->secondGunSample), &a, 128, 2);
}

void FrameLaunch(AnimLaunch kind, Item& item, std::int32_t arg, const std::int32_t* position) {
  World* world = CurrentWorld();
  // Falls back to the world being moved when no current one is set; with neither, nothing is
  // launched.
  if (!world) world = MoveWorld;
  if (!world) return;
  TransientManager& m = Transients;
  // What a frame draws is this machine's view of the world: in a multiplayer
  // game its launches are its own, and the marks they leave on the item
  // (a shelter used, the fragments launched, the blasts' counter) too.
  const OwnLaunches own;
  // Lives to the end of the function, so whatever the launches below write to the item's data ends
  // up in this machine's overlay.
  const OwnWrites marks(&item);
  switch (kind) {
    case AnimLaunch::Fragments:
      LaunchFragments(m, item, arg, *world);
      break;
    // 0xFF contains the 0x80 bit, so the zeros passed for x and z are never used.
    case AnimLaunch::GroundScatter:
      // The frame's runners always take the random count round the item.
      LaunchGroundScatter(m, item, 0, 0, *world, 0xFF);
      break;
    case AnimLaunch::FallingPiece:
      LaunchFallingPiece(m, item, *world);
      break;
    case AnimLaunch::Explosion:
      LaunchExplosion(m, item, *world, arg);
      break;
    case AnimLaunch::DelayedBlasts:
      LaunchDelayedBlasts(m, item, *world);
      break;
    case AnimLaunch::Puff:
      LaunchPuff(m, item, *world, arg);
      break;
    case AnimLaunch::TrailPiece:
      if (position) LaunchTrailPiece(m, item, position[0], position[1], position[2], *world);
      break;
  }
}

const AnimHooks& SimAnimHooks() {
  // Static because RegisterSimHooks passes on its address, which has to stay valid after this
  // call.
  static const AnimHooks hooks{FrameLaunch, nullptr, nullptr};
  return hooks;
}
