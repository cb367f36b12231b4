// The set-ups of shape types 0 to 19 and the smoke-trail lists.
#include "3d/animsetup.h"

#include <climits>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "3d/animdata.h"
#include "3d/items.h"
#include "3d/shapes.h"
#include "general/commsession.h"
#include "general/winerror.h"
#include "graphics/polygon.h"
#include "hardware/hardpub.h"
#include "hardware/miles.h"
#include "hardware/screenrec.h"

namespace {

// Reads of an animation block never run past its end (a short block reads 0).
struct Block {
  std::uint8_t* data;
  std::size_t size;
  // The size comes from AnimDataBytes, so this form is for a block that function can measure; a
  // plain copy of the bytes needs the constructor that takes the length.
  explicit Block(std::uint8_t* d) : data(d), size(AnimDataBytes(d)) {}
  Block(std::uint8_t* d, std::size_t n) : data(d), size(n) {}
  // False for a null pointer too, so a Block made from nothing reads as zeros and drops its
  // writes, and callers need no null test of their own.
  bool Has(std::size_t at, std::size_t n = 1) const { return data && at + n <= size; }
  std::uint8_t B(std::size_t at) const { return Has(at) ? data[at] : 0; }
  std::uint16_t W(std::size_t at) const {
    return Has(at, 2) ? static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)) : 0;
  }
  // const covers only the pointer and size held here; the bytes pointed to do change. A write past
  // the end is dropped without notice.
  void SetB(std::size_t at, std::uint8_t v) const {
    if (Has(at)) data[at] = v;
  }
  void SetW(std::size_t at, std::uint16_t v) const {
    if (Has(at, 2)) {
      data[at] = static_cast<std::uint8_t>(v);
      data[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  // Little-endian, with each byte widened to unsigned before its shift so that a high top byte
  // never shifts into a sign bit.
  std::int32_t D(std::size_t at) const {
    return Has(at, 4) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(data[at]) |
                                                  (static_cast<std::uint32_t>(data[at + 1]) << 8) |
                                                  (static_cast<std::uint32_t>(data[at + 2]) << 16) |
                                                  (static_cast<std::uint32_t>(data[at + 3]) << 24))
                      : 0;
  }
};

// The frame counters the drawing steps in an item's animation data (0 to 3,
// a byte at 1 or 2, an exploded aircraft's at 94). In a multiplayer game
// they are this machine's view of the item and are kept apart: the world
// every machine steps alike must not change with what one machine's eye
// happens to see. (The exploded aircraft's counter shares its byte with the
// smoke bit, which a shared smoke trail lives by.)
constexpr std::size_t kWreckCounter = 94;
// Index 0 holds the counter of byte 94, indexes 1 and 2 those of bytes 1 and 2. The key is the
// item's address, so entries stay until ForgetDrawnCounters clears them.
std::unordered_map<const Item*, std::array<std::uint8_t, 3>> drawnCounters;

// `item` null: a node of no item, whose data are stepped as they are.
std::uint8_t StepDrawnCounter(const Item* item, const Block& own, std::size_t at) {
  // Steps in place and reads the byte back, so a counter that lies outside the block gives 0.
  if (!Session.multiplayer || !item) {
    own.SetB(at, static_cast<std::uint8_t>((own.B(at) + 1) & 3));
    return own.B(at);
  }
  // The first sight of an item seeds all three counters from its block; later calls ignore the
  // block. Byte 94 is masked because it also carries the smoke bit.
  const auto [it, fresh] = drawnCounters.try_emplace(item);
  if (fresh) it->second = {static_cast<std::uint8_t>(own.B(kWreckCounter) & 3), own.B(1), own.B(2)};
  // `at` must be 1, 2 or 94, since any other offset would index outside the three counters.
  std::uint8_t& v = it->second[at == kWreckCounter ? 0 : at];
  v = static_cast<std::uint8_t>((v + 1) & 3);
  return v;
}

// What the sinking set-up writes of its item (its flag at 1, its countdown
// at 6, its frame at 8): in a multiplayer game this machine's view too, run
// on a copy of the item's bytes with this machine's own of those.
constexpr std::size_t kSinkingBytes[] = {1, 6, 7, 8};
// Nine bytes, so that the offsets in kSinkingBytes index the array directly; the places between
// them are unused.
std::unordered_map<const Item*, std::array<std::uint8_t, 9>> drawnSinking;

// 0xFF is state 3 as SetDamageState stores it (3 - 4 = -1), so this holds only once that has run
// for the node.
bool Destroyed(const ShapeInterpreter& in) { return in.anim[0] == 0xFF; }

void Launch(const ShapeInterpreter& in, AnimLaunch kind, Item& item, std::int32_t arg = 0,
            const std::int32_t* pos = nullptr) {
  if (in.scene && in.scene->hooks && in.scene->hooks->launch) in.scene->hooks->launch(kind, item, arg, pos);
}
void Sink(const ShapeInterpreter& in, Item& item, std::int32_t y, std::uint16_t shape) {
  if (in.scene && in.scene->hooks && in.scene->hooks->sink) in.scene->hooks->sink(item, y, shape);
}
// Sounds at the item: through the frame's hook when it has one, else straight
// to the sound layer (a held sample with its loops, or one that is not
// started again while the item plays it).
void Sample(const ShapeInterpreter& in, Item& item, int sample, int volume, int loops, bool unless = false) {
  if (in.scene && in.scene->hooks && in.scene->hooks->playSample) {
    in.scene->hooks->playSample(item, sample, volume, loops, unless);
  } else if (unless) {
    Sound.PlaySampleUnlessPlayingAt(static_cast<FileNum>(sample), &item, volume, 0, 0);
  } else {
    Sound.PlayLoopingSample(static_cast<FileNum>(sample), &item, volume, loops);
  }
}

// The view matrix times a heading of the shape's own: in place of the node's rotation.
void TurnBy(ShapeInterpreter& in, std::uint16_t heading) {
  // The heading matrix is built first and then multiplied by the view in place; without a scene it
  // stays the heading alone. in.matrix then points into the interpreter itself.
  Transform3D::MakeMatrixHPR(heading, 0, 0, in.ownMatrix);
  if (in.scene) Transform3D::MultiplyMatrix(in.ownMatrix, in.scene->view);
  in.matrix = &in.ownMatrix;
}

// 2730 is about a 24th of the 16-bit range. Only the first steps are told apart: 5460 gives 2, and
// 13650 or more gives 5.
std::uint8_t Frame24(std::uint16_t word) {
  const unsigned f = word / 2730u;
  return static_cast<std::uint8_t>(f > 5 ? 5 : f);
}

// `d` is the item's own block for type 1 and the player's for type 5. Shape 149 takes only its
// frame counter from the block and skips everything else, the smoke trail included.
void AircraftSetUp(ShapeInterpreter& in, ShapeNode& node, const Block& d) {
  const ShapeScene* scene = in.scene;
  const bool paused = scene && scene->paused;
  if (node.shape == 149) {
    if (!paused) in.anim[8] = StepDrawnCounter(node.item, d, kWreckCounter);
    return;
  }
  const bool own = (scene && scene->player && node.item == scene->player) || in.type5Mark;
  const bool sixteen = scene && scene->sixteenBit;
  ScreenRecord* screen = ShapeScreen(in);
  std::uint8_t bands[6];
  for (int i = 0; i < 6; ++i) bands[i] = d.B(69 + static_cast<std::size_t>(i));
  if (own && sixteen) {
    // The renderer picks the 64-row bands of the textures itself.
    if (screen) SetRenderBytes(*screen, bands);
  } else {
    // Without 16-bit drawing the screen's render bytes are zeroed for the player's aircraft, and
    // the bands go through animation bytes 1 to 6 as for other aircraft.
    if (own) {
      static const std::uint8_t zero[6] = {};
      if (screen) SetRenderBytes(*screen, zero);
    }
    for (int i = 0; i < 6; ++i) in.anim[1 + i] = bands[i];
  }
  in.anim[26] = 0;
  in.anim[7] = static_cast<std::uint8_t>((in.clock / 10) % 5);
  in.anim[10] = d.B(75);
  in.anim[11] = d.B(76);
  constexpr int q = 5461;
  // 5461 is about a sixth of 32768, so the signed word becomes -6 to 6 and the byte 0 to 12 with 6
  // as the middle: 16384 gives 9, -16384 gives 3. Division truncates toward zero, so anything
  // within 5460 of zero stays at 6.
  in.anim[14] = static_cast<std::uint8_t>(6 + static_cast<std::int16_t>(d.W(85)) / q);
  // The mirror of byte 14 about the middle value 6: 9 there gives 3 here.
  in.anim[23] = static_cast<std::uint8_t>(12 - in.anim[14]);
  in.anim[15] = static_cast<std::uint8_t>(6 + static_cast<std::int16_t>(d.W(87)) / q);
  in.anim[16] = static_cast<std::uint8_t>(6 + static_cast<std::int16_t>(d.W(89)) / q);
  const int slot = d.B(AIR_TRAIL_SLOT);
  if (slot != 0 && !paused && node.item) {
    // Ageing comes before the push so that the new point starts with its full TRAIL_LIFE. While
    // paused neither happens, and the trail stands still.
    AgeTrailList(in, slot);
    PushTrailPoint(in, slot, *node.item);
  }
}

// Bit 0 of byte 1 marks the sinking as begun, word 6 is a countdown, byte 8 a frame from 0 to 7,
// and the four bytes at 2 the base height. Destruction begins the sinking by itself. Once the
// countdown is spent, each call asks the sink hook for a lower height until the item is within 500
// of the base.
void SinkingSetUp(ShapeInterpreter& in, ShapeNode& node, const Block& d) {
  Item* item = node.item;
  if (!item) return;
  auto w6 = static_cast<std::int16_t>(d.W(6));
  bool dropped = false;
  // The countdown runs on below zero for a destroyed item and stops at -300, which also ends the
  // stepping of the frame.
  if (Destroyed(in) && w6 > -300) {
    d.SetB(8, static_cast<std::uint8_t>((d.B(8) + 1) & 7));
    in.anim[8] = d.B(8);
    d.SetW(6, static_cast<std::uint16_t>(--w6));
    d.SetB(1, static_cast<std::uint8_t>(d.B(1) | 1));
    dropped = true;
  }
  // Not sinking yet: at most a falling piece is launched, and only when the node is near enough.
  if (!(d.B(1) & 1)) {
    if (node.depth < 30000 && node.exponent < 4) Launch(in, AnimLaunch::FallingPiece, *item);
    return;
  }
  if (w6 > 0) {
    // `dropped` keeps a destroyed item from losing two counts in one call.
    if (!dropped) d.SetW(6, static_cast<std::uint16_t>(w6 - 1));
    return;
  }
  // Worked in 64 bits so that neither the difference nor the step can overflow. With base 0, Y 600
  // and a fixed step of 1, a destroyed item is sent to 450 and an intact one to 550.
  const std::int64_t base = d.D(2);
  if (static_cast<std::int64_t>(item->Y) - base > 500) {
    const std::int64_t step =
        static_cast<std::int64_t>(Destroyed(in) ? 150 : 50) * (in.scene ? in.scene->fixedStep : 1);
    const std::int64_t y = item->Y - step;
    Sink(in, *item, static_cast<std::int32_t>(y < INT32_MIN ? INT32_MIN : y), item->shape);
  } else if (Destroyed(in)) {
    Launch(in, AnimLaunch::Explosion, *item, 0);
    Sink(in, *item, item->Y, SHAPE_FOR_LOAD_ZERO);
  }
}

void SinkingSetUpSeen(ShapeInterpreter& in, ShapeNode& node, const Block& d) {
  if (!Session.multiplayer || !node.item || !d.data) {
    SinkingSetUp(in, node, d);
    return;
  }
  // The set-up runs on this copy, so its writes never reach the shared block. The base height
  // still comes from the item, and the hooks are still given the real item.
  std::vector<std::uint8_t> seen(d.data, d.data + d.size);
  const auto [it, fresh] = drawnSinking.try_emplace(node.item);
  for (const std::size_t at : kSinkingBytes) {
    if (at >= seen.size()) continue;
    // On first sight the item's own bytes become this machine's starting values; after that the
    // kept ones replace them in the copy.
    if (fresh) it->second[at] = seen[at];
    seen[at] = it->second[at];
  }
  SinkingSetUp(in, node, Block(seen.data(), seen.size()));
  for (const std::size_t at : kSinkingBytes)
    if (at < seen.size()) it->second[at] = seen[at];
}

// Nodes nearer than 0x10000 >> exponent (4096 for exponent 4) are left out before projecting. The
// limits are divided by the window's units, with 1 standing in for 0 to avoid a division by zero.
// The flag is only raised here, never lowered.
void CentreInView(ShapeInterpreter& in, const ShapeNode& node) {
  if (node.z < (0x10000 >> node.exponent) || !in.window) return;
  std::int32_t sx = 0, sy = 0;
  Trans3D.ProjectToScreen(node.x, node.y, node.z, sx, sy);
  const int ux = in.window->unitsX ? in.window->unitsX : 1, uy = in.window->unitsY ? in.window->unitsY : 1;
  if (std::abs(sx) <= 2560 / ux && std::abs(sy) <= 2560 / uy) in.centreInView = 1;
}

}  // namespace

void ClearAnimBytes(ShapeInterpreter& in) {
  for (int i = 0; i < ANIM_CLEARED; ++i) in.anim[i] = 0;
}

void SetDamageState(ShapeInterpreter& in, const std::uint8_t* data) {
  if (!data) return;
  // The two bits give 0, 1, -2 or -1: a first byte of 0x10 stores 0xFE, and 0x18 stores 0xFF, the
  // value Destroyed looks for.
  const int v = (data[0] >> 3) & 3;
  in.anim[0] = static_cast<std::uint8_t>(v >= 2 ? v - 4 : v);
}

TrailPoint* TrailList(const ShapeInterpreter& in, int slot) {
  if (slot < 1 || slot >= TRAIL_SLOTS) return nullptr;
  return static_cast<TrailPoint*>(in.trailLists[slot]);
}

void FreeTrailList(ShapeInterpreter& in, int slot) {
  if (slot < 1 || slot >= TRAIL_SLOTS) return;
  TrailPoint* p = TrailList(in, slot);
  while (p) {
    // The link must be read before the point is deleted. The lists own their points, which
    // PushTrailPoint allocates.
    TrailPoint* next = p->next;
    delete p;
    p = next;
  }
  in.trailLists[slot] = nullptr;
}

void PushTrailPoint(ShapeInterpreter& in, int slot, const Item& item) {
  if (slot < 1 || slot >= TRAIL_SLOTS) return;
  // The new point becomes the head and links to the former one, which keeps the list ordered from
  // newest to oldest. AgeTrailList relies on that order.
  in.trailLists[slot] = new TrailPoint{item.X, item.Y, item.Z, TrailList(in, slot), TRAIL_LIFE, 0};
}

void AgeTrailList(ShapeInterpreter& in, int slot) {
  TrailPoint* p = TrailList(in, slot);
  if (!p) return;
  // A head whose life has run out stays until a newer point is pushed before it; the next ageing
  // then removes it.
  if (p->life) --p->life;  // the head is never freed here
  for (TrailPoint* prev = p; prev->next; prev = prev->next) {
    TrailPoint* q = prev->next;
    if (q->life) --q->life;
    if (q->life == 0) {
      // The list ends before it; what follows is older still.
      prev->next = nullptr;
      while (q) {
        TrailPoint* next = q->next;
        delete q;
        q = next;
      }
      break;
    }
  }
}

void ResetAircraftAnim(Item* item) {
  if (!item) return;
  if (item->ClassCode() != ICC_AIR) FATAL_MSG(COM3D_SRC, "Not an aircraft (ITEM %x)", item->UID());
  Block d(item->AnimData);
  // Only the slot number is cleared; the points already in that trail list stay until
  // FreeTrailList or ageing removes them.
  d.SetB(AIR_TRAIL_SLOT, 0);
}

void SetUpAnimation(ShapeInterpreter& in, ShapeNode& node) {
  ClearAnimBytes(in);
  ShapeHeader* h = GetShapeHeader(node.shape);
  if (ShapeClass(*h) == SHAPE_CLASS_GROUP) FATAL_MSG(COM3D_SRC, "Bad shape type field (SHAPE NUMBER %d)", node.shape);
  const int type = h->type;
  const bool paused = in.scene && in.scene->paused;
  Item* item = node.item;
  // Most types read the node's block. Types 1, 8, 12 and 15 read the item's own, because they step
  // or write state there, and type 5 reads the player's, whatever item the node has.
  const Block copy(node.anim);
  const Block own(item ? item->AnimData : nullptr);
  const Block* src = &copy;
  if (type == 1 || type == 8 || type == 12 || type == 15) src = &own;
  Block player(in.scene && in.scene->player ? in.scene->player->AnimData : nullptr);
  if (type == 5) src = &player;
  const Block& d = *src;
  // Types 2 and 3, and shapes 140 and 144 of type 10, keep byte 0 as ClearAnimBytes left it. For
  // the rest this must come before the switch, whose cases test the damage state.
  if (type != 2 && type != 3 && !(type == 10 && (node.shape == 140 || node.shape == 144)))
    SetDamageState(in, d.Has(0) ? d.data : nullptr);
  const bool damaged = in.anim[0] != 0;
  switch (type) {
    case 1:
      AircraftSetUp(in, node, d);
      break;
    case 4:
      in.anim[8] = d.B(1);
      break;
    case 5: {
      // The mark makes AircraftSetUp treat this node as the player's own aircraft, and it is
      // lowered at once so that the next aircraft is not taken for it.
      in.type5Mark = 1;
      AircraftSetUp(in, node, d);
      in.type5Mark = 0;
      // While bit 0 of byte 113 is set, byte 96 flips between 0 and 1 on each set-up; otherwise it
      // is held at 1.
      std::uint8_t v = 1;
      if (d.B(113) & 1) v = d.B(96) ? 0 : 1;
      d.SetB(96, v);
      in.anim[9] = d.B(96);
      if (in.scene && in.scene->cockpitView) SetPolyCulling(PolyObj, 0);
      if (!(in.scene && (in.scene->optionFlags & 0x8000))) in.anim[13] |= 0xC0;
      break;
    }
    case 6:
      // The sky: no depth test and no far clip.
      ShapeRenderMode(in, 0);
      in.savedRenderMode = 0;
      ShapeRenderOption(in, 0);
      CentreInView(in, node);
      break;
    case 7:
      if (!paused && d.W(1) == 0 && item) {
        // Drawn from the frame's own generator, so that drawing does not advance the shared one.
        // One draw serves both tests for shape 126, so fragments (above 65000) come only on a draw
        // that also passes the sound's threshold of 48000.
        const std::uint16_t r = EffectsRandom();
        if (node.shape == 126) {
          if (node.depth < 30000 && r > 48000) Sample(in, *item, (EffectsRandom() & 1) ? 29794 : 29793, 16, 0, true);
          if (r > 65000) Launch(in, AnimLaunch::Fragments, *item, 132);
        } else if (node.shape == 141) {
          Launch(in, AnimLaunch::GroundScatter, *item);
        }
      }
      break;
    case 8:
      if (!paused) SinkingSetUpSeen(in, node, own);
      break;
    case 9: {
      TurnBy(in, in.scene ? in.scene->windHeading : 0);
      // Whole steps of the wind strength, held to 0 to 5: 13 gives 0, 14 gives 1, and 67 or more
      // gives 5.
      const int w = in.scene ? in.scene->windStrength * 100 / 1340 : 0;
      in.anim[24] = static_cast<std::uint8_t>(w < 0 ? 0 : (w > 5 ? 5 : w));
      break;
    }
    case 10:
      // These two shapes keep the node's rotation and read no heading or frame from the block.
      if (node.shape == 140 || node.shape == 144) break;
      TurnBy(in, d.W(1));
      in.anim[24] = Frame24(d.W(3));
      break;
    case 11:
      if (!paused && item) {
        if (EffectsRandom() > 62000) Launch(in, AnimLaunch::DelayedBlasts, *item);
        Sample(in, *item, 29767, 128, 8);
      }
      break;
    case 12:
      if (!paused) {
        if (!Session.multiplayer) own.SetB(2, 0);  // the word's high byte
        in.anim[8] = StepDrawnCounter(item, own, 1);
      }
      break;
    case 13:
    case 14:
      if (!paused && item && !damaged) {
        // Set for any undamaged item, while the sound and the puff below are for ICC_BFITEM items
        // alone.
        if (type == 13) in.anim[24] = Frame24(d.W(3));
        if (item->ClassCode() == ICC_BFITEM) {
          Sample(in, *item, type == 13 ? 29769 : 29771, 128, 8);
          Launch(in, AnimLaunch::Puff, *item, node.depth > 30000);
        }
      }
      break;
    case 15:
      if (!paused && item) {
        if (Destroyed(in)) {
          in.anim[8] = StepDrawnCounter(item, own, 2);
          Sample(in, *item, 29764, 96, 8);
        } else {
          std::int32_t pos[3];
          // `pos` is filled by the search and used only when it finds a launcher of kind 0x40, the
          // emitter; without one there is no trail piece, but the sound still plays.
          if (FindWeaponLauncher(*item, 0, pos[0], pos[1], pos[2], 0x40))
            Launch(in, AnimLaunch::TrailPiece, *item, 0, pos);
          Sample(in, *item, 29770, 128, 8);
        }
      }
      break;
    case 16:
      if (!paused) {
        if (node.shape == 145) {
          if (item) {
            in.anim[8] = StepDrawnCounter(item, Block(item->AnimData), 1);
          }
        } else {
          // This counter lives in the interpreter, not in the item: 0 goes to 1, 1 to 2, and 2 or
          // 3 back to 0, with 3 kept for the destroyed state.
          in.anim[25] = Destroyed(in) ? 3 : static_cast<std::uint8_t>(in.anim[25] >= 2 ? 0 : in.anim[25] + 1);
          in.anim[8] = in.anim[25];
        }
      }
      break;
    case 17:
      TurnBy(in, d.W(1));
      break;
    case 18:
      in.anim[10] = d.B(1);
      in.anim[11] = d.B(2);
      break;
    default:
      break;  // 0, 2, 3, 19: the damage state alone
  }
}

// Both maps are keyed by address, so without this a new item at an old item's address would take
// over its counters instead of being seeded from its own block.
void ForgetDrawnCounters() {
  drawnCounters.clear();
  drawnSinking.clear();
}
