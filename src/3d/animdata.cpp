// Group members, launchers and animation data.
#include "3d/animdata.h"

#include <cstring>

#include "3d/shapes.h"
#include "3d/simlink.h"
#include "geom3d/transform.h"
#include "3d/viewsel.h"
#include "H/shapeops.h"
#include "general/localrandom.h"
#include "general/maths.h"
#include "general/winerror.h"

using namespace shapeops;

namespace {

// NewAnimData sets this just before it fills the block, and InitLaunchers reads it. A call to
// InitItemAnimData or InitAnimData by another way uses the value left by the last NewAnimData.
std::uint16_t launcherCounter = 0;  // kind-16 stores take it while data is made
LocalRandom effects;  // drawing's own: never the shared generator

// The operands lie unaligned in the shape's bytes, low byte first, so they are put together byte
// by byte. The cast gives the sign: FE FF reads as -2.
inline std::int16_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::int32_t I32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

bool IsGroup(const ShapeHeader& h) { return ShapeClass(h) == SHAPE_CLASS_GROUP; }

// World positions wrap as the sector grid does.
std::int32_t Difference(std::int32_t a, std::int32_t b) {
  // The subtraction is unsigned because a signed one could overflow: 2147483647 minus -2147483648
  // gives -1, one step across the seam.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// HeaderBytes points SHAPE_HEADER_AT bytes into the shape, so that is taken off before the length
// is added.
const std::uint8_t* ShapeEnd(const ShapeHeader* h) { return HeaderBytes(h) - SHAPE_HEADER_AT + ShapeLength(h); }

// Sizes of the single shapes' parts by shape type.
int PartSizeOfType(int type) {
  // These sizes decide where the parts of later members start, and InitAnimData writes at fixed
  // offsets within them. A changed size moves the parts behind it in a group's block, and a
  // smaller one must still hold those writes.
  switch (type) {
    case 0:
    case 9:
      return 1;
    case 1:
      return SINGLE_AIRCRAFT_ANIM_SIZE;
    case 2:
      return 17;
    case 3:
      return 4;
    case 5:
      return AIRCRAFT_ANIM_SIZE;
    case 6:
      return 2;
    case 8:
      return 10;
    case 10:
      return 18;
    case 13:
      return 35;
    case 14:
      return 18;
    case 16:
      return 15;
    case 19:
      return 6;
    default:
      return 3;  // 4, 7, 11, 12, 15, 17, 18 and any other
  }
}

// Members of members are summed too; a group that lists itself, directly or
// through another, would never end.
constexpr int GROUP_DEPTH_MAX = 8;
int groupDepth = 0;
struct GroupDepth {
  explicit GroupDepth(int shape) {
    // Counted before the check: the destructors of the levels above put the
    // count back when a fatal error unwinds them.
    if (++groupDepth > GROUP_DEPTH_MAX) {
      // The destructor of an object whose constructor did not finish does not run, so this level
      // takes back its own count.
      --groupDepth;
      FATAL_MSG(ANIMDATA_SRC, "Group shapes nested too deep (SHAPE NUMBER %d)", shape);
    }
  }
  ~GroupDepth() { --groupDepth; }
  GroupDepth(const GroupDepth&) = delete;
  GroupDepth& operator=(const GroupDepth&) = delete;
};

struct Member {
  std::uint16_t shape;
  std::int32_t offset[3];
  // NextGroupMember returns the flag byte times two plus one, so bit 7 here is bit 6 of the byte
  // in the shape: 0x40 becomes 0x81.
  int flags;                // NextGroupMember's result: bit 7 the vital bit
  int partAt;               // where its part starts in the group's block
  const std::uint8_t* end;  // the byte after its instruction
};


// Calls f(const Member&) for the members of a group, range 0; f returns false to stop.
template <typename F>
void ForEachMember(const ShapeHeader* h, F&& f) {
  // Lives for the whole walk: cursor and Member::end point into this group's bytes while f and
  // AnimDataSize ask for other shapes' headers.
  ShapeUnloadHold hold;
  const std::uint8_t* cursor = HeaderBytes(h) + h->mainOffset;
  int partAt = 0;
  for (;;) {
    Member m{};
    m.flags = NextGroupMember(cursor, m.shape, m.offset[0], m.offset[1], m.offset[2], 0);
    if (m.flags == 0) return;
    m.partAt = partAt;
    m.end = cursor;
    if (!f(static_cast<const Member&>(m))) return;
    // The parts lie in the order of the member instructions without gaps. Members of types 4, 8
    // and 16 take 3, 10 and 15 bytes, so their parts start at 0, 3 and 13.
    partAt += AnimDataSize(m.shape);
  }
}

bool Vital(const Member& m) { return (m.flags & 0x80) != 0; }
// Bits 3 and 4 of the part's first byte. The functions below take 0 as undamaged and 3 as
// destroyed; the launcher count shares the byte in bits 0 to 2.
int DamageState(const std::uint8_t* part) { return (part[0] >> 3) & 3; }

// Calls f(operands, index) for each launcher of a single shape's list; the
// list ends at doretno or doendno. Returns the number of launchers.
template <typename F>
int WalkLaunchers(int shape, const char* badInstruction, F&& f) {
  const ShapeHeader* h = GetShapeHeader(shape);
  if (h->launcherOffset == 0) return 0;
  const std::uint8_t* p = HeaderBytes(h) + h->launcherOffset;
  const std::uint8_t* end = ShapeEnd(h);
  for (int i = 0;; ++i) {
    // Checked before the opcode is read, so a list without an end instruction stops at the shape's
    // end with a fatal error.
    if (p >= end) FATAL_MSG(ANIMDATA_SRC, badInstruction, shape);
    const std::uint8_t b = *p;
    // Shifted right by one, 2 to 223 give the instruction numbers 1 to 111.
    if (b < 2 || b > 223) FATAL_MSG(ANIMDATA_SRC, badInstruction, shape);
    const int op = b >> 1;
    if (op == doretno || op == doendno) return i;
    // A launcher instruction is 8 bytes: the opcode, the kind, and three 16-bit coordinates. f
    // gets the address of the kind byte.
    if (op != dolauncherno || p + 8 > end) FATAL_MSG(ANIMDATA_SRC, "Bad launcher instruction (%d)", op);
    // When f stops the walk, the launcher it stopped at is counted too, so the result is then not
    // the length of the list.
    if (!f(p + 1, i)) return i + 1;
    p += 8;
  }
}

std::uint8_t* StoreOf(std::uint8_t* part, int n) { return part + 1 + WEAPON_STORE_SIZE * n; }

bool KindMatches(int launcherKind, int kind) {
  // The upper four bits of a kind form its family: asking for 40 (0x28) also accepts 43 (0x2B). A
  // request for 0 accepts any kind, just as KIND_ANY does.
  return kind == KIND_ANY || kind == 0 || (launcherKind & 0xF0) == (kind & 0xF0);
}

}  // namespace

// ---------------------------------------------------------------------------

std::uint16_t EffectsRandom() { return effects.Next(); }

void SeedEffectsRandom(std::uint32_t seed) { effects.Seed(seed); }

// The most a store of this kind holds. A negative result means the kind keeps no count:
// InitLaunchers then writes just its kind byte and ReplenishStores passes it over. The 0 of kind
// 16 is therefore not the same as -1.
int LauncherKindMaximum(int kind) {
  switch (kind) {
    case 0:
    case 40:
    case 41:
    case 42:
    case 43:
      return 534;
    case 1:
      return 518;
    case 2:
      return 667;
    case 16:
      return 0;  // counted when the data is made
    default:
      return -1;
  }
}

// The shift that turns a shape's own coordinates into world units. In class 2 the shift is 4, so a
// coordinate of 100 becomes 1600.
int ClassShift(const ShapeHeader& header) {
  static constexpr int shifts[4] = {0, 2, 4, 0};
  return shifts[ShapeClass(header)];
}

// Angles the item's class does not have come back as 0. The class code is tested before the cast,
// since an item outside these classes is not a RotItem; ICC_VIEW lies within the tested range but
// is left out.
void ItemAngles(const Item& item, std::uint16_t& heading, std::uint16_t& pitch, std::uint16_t& roll) {
  heading = pitch = roll = 0;
  const std::uint8_t code = item.ClassCode();
  const bool rotated =
      code == ICC_HEADING || code == ICC_HP || (code >= ICC_HPR && code <= ICC_AIR && code != ICC_VIEW);
  if (!rotated) return;
  const RotItem& r = static_cast<const RotItem&>(item);
  heading = r.Heading;
  if (code == ICC_HEADING) return;
  pitch = r.Pitch;
  if (code == ICC_HP) return;
  roll = r.Roll;
}

// Reads the next member and moves the cursor past its instruction. The result is odd for a member,
// so even a flag byte of 0 gives 1 and cannot be taken for the 0 that ends the list. At the end,
// shape, x, y and z keep their old values.
int NextGroupMember(const std::uint8_t*& cursor, std::uint16_t& shape, std::int32_t& x, std::int32_t& y,
                    std::int32_t& z, std::int32_t range) {
  for (;;) {
    const int op = cursor[0] >> 1;
    if (op == drawbetween) {
      const std::uint8_t* operands = cursor + 1;
      const std::int32_t low = I32(operands + 2);
      const std::int32_t high = I32(operands + 6);
      if (low <= range && range < high) {
        // The jump is signed and counts from the first operand, not from the opcode. The range
        // test includes low and leaves out high: with low 0 and high 500, range 0 jumps and range
        // 500 goes on behind the 10 operand bytes.
        cursor = operands + I16(operands);
      } else {
        cursor = operands + 10;
      }
      continue;
    }
    // Any other instruction ends the member list, and the cursor stays on it.
    if (op != dogroupno) return 0;
    const std::uint8_t* m = cursor + 1;
    shape = U16(m);
    x = I32(m + 2);
    // y has 16 bits while x and z have 32, which makes 2 + 4 + 2 + 4 + 1 = 13 operand bytes.
    y = I16(m + 6);
    z = I32(m + 8);
    const int flags = m[12];
    cursor = m + 13;
    return flags * 2 + 1;
  }
}

int AnimDataSize(int shape) {
  ShapeHeader* h = GetShapeHeader(shape);
  if (!IsGroup(*h)) return PartSizeOfType(h->type);
  // In a group's header the type field holds the summed size once it is known. Sums of 0 and 1 are
  // not taken from there but counted again, for instance for a group with a single type 0 member.
  if (h->type > 1) return h->type;
  GroupDepth depth(shape);
  int total = 0;
  bool launches = false;
  const std::uint8_t* last = nullptr;
  ForEachMember(h, [&](const Member& m) {
    total += AnimDataSize(m.shape);
    // Must follow the AnimDataSize call above: a member that is itself a group gets its
    // launcherOffset there.
    if (GetShapeHeader(m.shape)->launcherOffset != 0) launches = true;
    last = m.end;
    return true;
  });
  // The cache is a 16-bit word: a group whose parts pass it cannot be laid out.
  if (total > 0xFFFF) FATAL_MSG(ANIMDATA_SRC, "Group animation data too large (SHAPE NUMBER %d)", shape);
  h->type = static_cast<std::uint16_t>(total);
  // For a group the offset marks that some member launches. It points behind the last member's
  // instruction and not at a launcher list, so WalkLaunchers must not be run on a group.
  if (launches && last) h->launcherOffset = static_cast<std::uint16_t>(last - HeaderBytes(h));
  return total;
}

// Fills the stores behind the part's first byte and puts their number in its low three bits. The
// result is 80 times launcherCounter if the list has a kind 16 launcher within the stores,
// otherwise 0: a counter of 4 gives 320.
int InitLaunchers(std::uint8_t* part, int partBytes, int shape) {
  int filled = 0;
  int result = 0;
  WalkLaunchers(shape, "Bad instruction in launcher shape (%d)", [&](const std::uint8_t* ops, int) {
    const int kind = ops[0];
    // Contact and emitter launchers take up a store like the others while there is room, and are
    // passed over once the stores are full. Weapon launchers must therefore come early enough in
    // the list.
    if (filled >= LAUNCHER_STORES) {
      if (kind != LAUNCHER_CONTACT && kind != LAUNCHER_EMITTER) {
        FATAL_MSG(ANIMDATA_SRC, "Weapon launcher index out of range; shape %d", shape);
      }
      return true;
    }
    // A part too short for this store (type 14 keeps room for one) is not
    // written past its end; the store is still counted.
    std::uint8_t* store = StoreOf(part, filled);
    // With 17-byte stores, a type 14 part of 18 bytes holds the first store (1 + 17 = 18), while a
    // second would need 35.
    const bool fits = 1 + WEAPON_STORE_SIZE * (filled + 1) <= partBytes;
    const int maximum = LauncherKindMaximum(kind);
    if (maximum >= 0 && kind == 16) result = launcherCounter * 80;
    if (fits) {
      store[4] = static_cast<std::uint8_t>(kind);
      if (maximum >= 0) {
        PutU16(store + 7, 0);
        PutU16(store + 9, static_cast<std::uint16_t>(kind == 16 ? launcherCounter : maximum));
        PutU16(store + 5, 0);
        PutU16(store + 15, 0);
      }
    }
    ++filled;
    return true;
  });
  part[0] = static_cast<std::uint8_t>((part[0] & ~7) | filled);
  return result;
}

// Lays out one shape's part at the cursor and moves the cursor behind it. Groups go through their
// members in ForEachMember's order, which is what makes Member::partAt find the parts again.
int InitAnimData(std::uint8_t*& cursor, int shape, AnimRandom random) {
  const ShapeHeader* h = GetShapeHeader(shape);
  if (IsGroup(*h)) {
    // A member that is itself a group lays out its members' parts in turn.
    GroupDepth depth(shape);
    int result = 0;
    ForEachMember(h, [&](const Member& m) {
      // Each member overwrites the result, so a group returns that of its last member.
      result = InitAnimData(cursor, m.shape, random);
      return true;
    });
    return result;
  }
  const int type = h->type;
  const int size = PartSizeOfType(type);
  std::uint8_t* part = cursor;
  cursor += size;
  int result = 0;
  // For types with launchers. InitLaunchers leaves the count in the low bits, and the whole byte
  // is then rewritten as state plus count, which drops any older bits: state 0x60 with one
  // launcher gives 0x61.
  auto launchersLimited = [&](std::uint8_t state, int least, int most) {
    result = InitLaunchers(part, size, shape);
    const int count = part[0] & 7;
    if (count < least || count > most) {
      FATAL_MSG(ANIMDATA_SRC, "Launcher count %d out of range for shape type %d (shape %d)", count, type, shape);
    }
    part[0] = static_cast<std::uint8_t>(state | count);
  };
  switch (type) {
    case 1:
      launchersLimited(0xC0, 0, LAUNCHER_STORES);
      break;
    case 4:
    case 11:
    case 12:
    case 17:
    case 18:
      part[0] = 0x40;
      break;
    case 5:
      // The launcher count in the low bits is 0 here, so FindWeaponLauncher finds no store in a
      // fresh type 5 part.
      part[0] = 0xC0;
      break;
    case 6:
      part[0] = 0x20;
      break;
    case 7: {
      part[0] = 0x40;
      bool still = shape == 141;
      if (!still) {
        // Shape 141 takes no number. For other shapes AnimRandom::Shared moves the shared
        // generator on by one, so the order in which items are made affects what later callers
        // draw. 5535 of the 65536 values pass 60000, about one in twelve.
        const std::uint16_t r = random == AnimRandom::Shared ? Maths.RandomNext() : EffectsRandom();
        still = r > 60000;
      }
      PutU16(part + 1, still ? 0 : 1);
      break;
    }
    case 8:
      part[0] = 0x80;
      PutU16(part + 6, 10);
      break;
    case 10:
      launchersLimited(0x60, 1, 1);
      break;
    case 13:
    case 14:
      launchersLimited(0x60, 0, 2);
      break;
    case 15:
      part[0] = 0x40;
      part[1] = 200;
      break;
    case 16:
      part[0] = 0xA8;
      // Of the starting values this one has a damage bit set: (0xA8 >> 3) & 3 is 1, so DamageState
      // does not see a fresh type 16 part as undamaged.
      break;
    case 19:
      part[0] = 0xE0;
      break;
    default:
      part[0] = 0;
      break;
  }
  return result;
}

void InitItemAnimData(Item& item, AnimRandom random) {
  if (!item.AnimData) return;
  ShapeHeader* h = GetShapeHeader(item.shape);
  std::uint8_t* cursor = item.AnimData;
  if (!IsGroup(*h)) {
    const int result = InitAnimData(cursor, item.shape, random);
    const std::uint8_t code = item.ClassCode();
    // The cast to AirItem needs one of these two classes. A result of 0 leaves extraLoad as it
    // was.
    if (result != 0 && (code == ICC_AIRSTAGE || code == ICC_AIR)) {
      static_cast<AirItem&>(item).extraLoad = static_cast<std::int16_t>(result);
    }
    return;
  }
  bool launches = false;
  const std::uint8_t* end = item.AnimData + AnimDataBytes(item.AnimData);
  ForEachMember(h, [&](const Member& m) {
    // The parts must fit the block that was made for the group's size.
    if (cursor + AnimDataSize(m.shape) > end)
      FATAL_MSG(ANIMDATA_SRC, "Group animation data overrun (SHAPE NUMBER %d)", item.shape);
    InitAnimData(cursor, m.shape, random);
    // LauncherCount gives 0 for a member that is a group, so the flag depends on the single shapes
    // directly in this group.
    if (LauncherCount(m.shape) > 0) launches = true;
    return true;
  });
  // The flag lies in the shape's header, shared by the items of that shape. It follows from the
  // member list alone, so filling another item's data gives the same value. FindWeaponLauncher
  // gives up on a group without it.
  h->flags =
      static_cast<std::uint8_t>(launches ? (h->flags | SHAPE_FLAG_LAUNCHERS) : (h->flags & ~SHAPE_FLAG_LAUNCHERS));
}

int NewAnimData(Item& item, int count, AnimRandom random) {
  launcherCounter = static_cast<std::uint16_t>(count);
  FreeAnimData(item.AnimData);
  // Cleared at once, because AnimDataSize can end in a fatal error and the item must not keep a
  // pointer to the freed block.
  item.AnimData = nullptr;
  const int size = AnimDataSize(item.shape);
  item.AnimData = AllocAnimData(static_cast<std::size_t>(size));
  InitItemAnimData(item, random);
  return size;
}

// Counts contact and emitter launchers as well as weapons.
int LauncherCount(int shape) {
  if (IsGroup(*GetShapeHeader(shape))) return 0;
  return WalkLaunchers(shape, "Bad instruction in launcher size (%d)", [](const std::uint8_t*, int) { return true; });
}

// For a single shape, n is the place in its launcher list. For a group, n counts the members with
// launchers and the result is the first launcher of that member: if the members have 3, 0 and 2
// launchers, n = 1 gives the first of the third member. The pointer leads to the kind byte inside
// the shape's data; null means there is no such launcher.
const std::uint8_t* GetLauncherPos(int shape, int n) {
  const ShapeHeader* h = GetShapeHeader(shape);
  if (IsGroup(*h)) {
    // Called for what it leaves behind: the sizes and launcher offsets of this group and of groups
    // inside it, which the test below reads.
    if (h->type == 0) AnimDataSize(shape);
    const std::uint8_t* found = nullptr;
    int k = 0;
    ForEachMember(h, [&](const Member& m) {
      if (GetShapeHeader(m.shape)->launcherOffset == 0 || LauncherCount(m.shape) == 0) return true;
      if (k++ == n) {
        found = GetLauncherPos(m.shape, 0);
        return false;
      }
      return true;
    });
    return found;
  }
  const std::uint8_t* found = nullptr;
  WalkLaunchers(shape, "Bad instruction in launcher GetLauncherPos (%d)", [&](const std::uint8_t* ops, int i) {
    if (i != n) return true;
    found = ops;
    return false;
  });
  return found;
}

// Scales the launcher's coordinates by the class shift, turns them by the item's angles and adds
// the item's position. With a null launcher the result is the item's position, plus memberOffset
// if given.
void LauncherWorldPosition(const Item& item, const std::uint8_t* launcher, int classShift, std::int32_t& x,
                           std::int32_t& y, std::int32_t& z, const std::int32_t* memberOffset) {
  std::int32_t lx = 0, ly = 0, lz = 0;
  if (launcher) {
    lx = static_cast<std::int32_t>(I16(launcher + 1)) * (1 << classShift);
    ly = static_cast<std::int32_t>(I16(launcher + 3)) * (1 << classShift);
    lz = static_cast<std::int32_t>(I16(launcher + 5)) * (1 << classShift);
    std::uint16_t h = 0, p = 0, r = 0;
    ItemAngles(item, h, p, r);
    Matrix3 m{};
    Transform3D::MakeMatrixHPR(h, p, r, m);
    const int e = Trans3D.TransformPoint(m, lx, ly, lz);
    // TransformPoint returns the exponent of its scaled result. An exponent of 14 needs a shift
    // right by 2 to get back to world units, one of 18 a shift left by 2.
    const int back = 16 - e;
    if (back >= 0) {
      lx >>= back;
      ly >>= back;
      lz >>= back;
    } else {
      lx = static_cast<std::int32_t>(static_cast<std::int64_t>(lx) << -back);
      ly = static_cast<std::int32_t>(static_cast<std::int64_t>(ly) << -back);
      lz = static_cast<std::int32_t>(static_cast<std::int64_t>(lz) << -back);
    }
  }
  std::int64_t ox = 0, oy = 0, oz = 0;
  if (memberOffset) {
    // The member's offset is added as it is; the item's angles do not turn it.
    ox = memberOffset[0];
    oy = memberOffset[1];
    oz = memberOffset[2];
  }
  // Summed in 64 bits and then cut to 32, so a position past the edge wraps without signed
  // overflow.
  x = static_cast<std::int32_t>(static_cast<std::int64_t>(item.X) + lx + ox);
  y = static_cast<std::int32_t>(static_cast<std::int64_t>(item.Y) + ly + oy);
  z = static_cast<std::int32_t>(static_cast<std::int64_t>(item.Z) + lz + oz);
}

// n counts the contact launchers alone, from 0. For a group, or when there is no such contact
// point, the result is the item's own position.
void ContactPointPosition(const Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  const ShapeHeader* h = GetShapeHeader(item.shape);
  const std::uint8_t* found = nullptr;
  if (!IsGroup(*h)) {
    int k = 0;
    WalkLaunchers(item.shape, "Bad instruction in launcher GetLauncherPos (%d)", [&](const std::uint8_t* ops, int) {
      if (ops[0] != LAUNCHER_CONTACT) return true;
      if (k++ != n) return true;
      found = ops;
      return false;
    });
  }
  LauncherWorldPosition(item, found, ClassShift(*h), x, y, z);
}

// Returns the store of the nth launcher, or null, and its world position. For a group, n counts
// the undamaged members whose first launcher is no contact point and fits the kind. The position
// is written before the last checks, so it can be valid with a null result; the earlier returns
// leave x, y and z alone.
std::uint8_t* FindWeaponLauncher(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z, int kind) {
  int shape = item.shape;
  AirItem* player = PlayerAircraft();
  if (player && static_cast<Item*>(player) == &item && player->type) {
    const std::int16_t* cockpit = player->type->cockpitShapes;
    const int mode = GameView.current.ViewMode;
    if (InCockpit(GameView)) {
      // Seen from the cockpit, the player's launcher positions come from a cockpit shape, but the
      // stores are still those in the item's own data.
      shape = mode == 1 ? cockpit[2] : cockpit[3];
    } else if (mode == 9) {
      shape = cockpit[2];
    }
  }
  if (!item.AnimData) return nullptr;
  const ShapeHeader* h = GetShapeHeader(shape);
  std::uint8_t* part = item.AnimData;
  int partShape = shape;
  std::int32_t offset[3] = {0, 0, 0};
  const std::int32_t* memberOffset = nullptr;
  std::size_t partBytes = AnimDataBytes(item.AnimData);
  if (IsGroup(*h)) {
    if (!(h->flags & SHAPE_FLAG_LAUNCHERS)) return nullptr;
    const std::size_t blockBytes = partBytes;
    bool found = false;
    int k = 0;
    ForEachMember(h, [&](const Member& m) {
      const std::uint8_t* first = GetShapeHeader(m.shape)->launcherOffset ? GetLauncherPos(m.shape, 0) : nullptr;
      if (!first || static_cast<std::size_t>(m.partAt) >= blockBytes) return true;
      std::uint8_t* memberPart = item.AnimData + m.partAt;
      // A damaged member is not counted, so the same n can mean another member after a hit.
      if (DamageState(memberPart) != 0) return true;
      if ((first[0] & 0xF0) == LAUNCHER_CONTACT || !KindMatches(first[0], kind)) return true;
      if (k++ != n) return true;
      found = true;
      part = memberPart;
      partShape = m.shape;
      partBytes = blockBytes - static_cast<std::size_t>(m.partAt);
      for (int i = 0; i < 3; ++i) offset[i] = m.offset[i];
      return false;
    });
    if (!found) return nullptr;
    memberOffset = offset;
    // n has chosen the member; from here on its first launcher is meant.
    n = 0;
  }
  const int count = part[0] & 7;
  if (n >= count || DamageState(part) != 0) return nullptr;
  const std::uint8_t* launcher = GetLauncherPos(partShape, n);
  LauncherWorldPosition(item, launcher, ClassShift(*GetShapeHeader(partShape)), x, y, z, memberOffset);
  if (!launcher || launcher[0] == LAUNCHER_CONTACT || launcher[0] == LAUNCHER_EMITTER) return nullptr;
  if (n > 3) FATAL_MSG(ANIMDATA_SRC, "Weapon launcher index out of range!");
  // Stores a short part has no room for were never written: none to hand out.
  if (static_cast<std::size_t>(1 + WEAPON_STORE_SIZE * (n + 1)) > partBytes) return nullptr;
  std::uint8_t* store = StoreOf(part, n);
  if (kind != KIND_ANY && kind != 0 && (store[4] & 0xF0) != (kind & 0xF0)) {
    // The launcher is of another kind, so its position is replaced by that of the item or member
    // itself.
    LauncherWorldPosition(item, nullptr, 0, x, y, z, memberOffset);
    return nullptr;
  }
  return store;
}

bool NthTargetPoint(const Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  const ShapeHeader* h = GetShapeHeader(item.shape);
  if (IsGroup(*h)) {
    bool found = false;
    int k = 0;
    const std::size_t blockBytes = AnimDataBytes(item.AnimData);
    ForEachMember(h, [&](const Member& m) {
      if (!Vital(m)) return true;
      // Without animation data, or with a part outside the block, a member counts as still
      // standing.
      const bool destroyed = item.AnimData && static_cast<std::size_t>(m.partAt) < blockBytes &&
                             DamageState(item.AnimData + m.partAt) == 3;
      if (destroyed) return true;
      if (k++ != n) return true;
      x = m.offset[0];
      y = m.offset[1];
      z = m.offset[2];
      found = true;
      return false;
    });
    return found;
  }
  if (item.ClassCode() == ICC_BFITEM) {
    // The chain starts at the item itself, and parts with bit 0x20 in classByte are passed over
    // uncounted. If the item lacks that bit, n = 0 gives the item while it is undamaged and the
    // next counted part once it is damaged.
    int count = n + (item.DamageLevel() != 0 ? 1 : 0);
    const MobileItem* part = static_cast<const MobileItem*>(&item);
    while (part) {
      if (!(part->classByte & 0x20)) {
        if (count == 0) break;
        --count;
      }
      part = part->next;
    }
    if (!part) return false;
    x = Difference(item.X, part->X);
    y = Difference(item.Y, part->Y);
    z = Difference(item.Z, part->Z);
    return true;
  }
  // Any other item has one target point, its own centre, until it is damaged; n plays no part.
  x = y = z = 0;
  return item.DamageLevel() == 0;
}

// Returns the nth member's part and its world position. For a single shape or a negative n it
// returns the item's whole data and leaves pos unset. A null result can mean that there is no such
// member, with shape and pos untouched, or just that there is no data for it.
std::uint8_t* MemberPosition(const Item& item, int n, std::uint16_t& shape, std::int32_t pos[3]) {
  const ShapeHeader* h = GetShapeHeader(item.shape);
  if (n < 0 || !IsGroup(*h)) {
    shape = item.shape;
    return item.AnimData;
  }
  std::uint8_t* result = nullptr;
  int k = 0;
  ForEachMember(h, [&](const Member& m) {
    if (k++ != n) return true;
    shape = m.shape;
    pos[0] = static_cast<std::int32_t>(static_cast<std::int64_t>(item.X) + m.offset[0]);
    pos[1] = static_cast<std::int32_t>(static_cast<std::int64_t>(item.Y) + m.offset[1]);
    pos[2] = static_cast<std::int32_t>(static_cast<std::int64_t>(item.Z) + m.offset[2]);
    if (item.AnimData && static_cast<std::size_t>(m.partAt) < AnimDataBytes(item.AnimData)) {
      result = item.AnimData + m.partAt;
    }
    return false;
  });
  return result;
}

// Returns the number of vital members if all of them are destroyed, otherwise 0. Three vital
// members in state 3 give 3; with one of them in state 2 the result is 0, as it is for a group
// without vital members.
int AllMembersDestroyed(const Item& item) {
  const ShapeHeader* h = GetShapeHeader(item.shape);
  if (!IsGroup(*h) || !item.AnimData) return 0;
  const std::size_t blockBytes = AnimDataBytes(item.AnimData);
  int vital = 0;
  bool all = true;
  ForEachMember(h, [&](const Member& m) {
    if (!Vital(m)) return true;
    ++vital;
    if (static_cast<std::size_t>(m.partAt) >= blockBytes || DamageState(item.AnimData + m.partAt) != 3) all = false;
    return true;
  });
  return all ? vital : 0;
}

bool NearestMemberOfKind(const Item& item, const std::int32_t point[3], std::int32_t pos[3], std::uint16_t& heading) {
  const ShapeHeader* h = GetShapeHeader(item.shape);
  if (!IsGroup(*h)) return false;
  bool found = false;
  std::int32_t best = 0;
  ForEachMember(h, [&](const Member& m) {
    // Just these two member shapes are looked for.
    if (m.shape != 140 && m.shape != 144) return true;
    std::int32_t at[3];
    at[0] = static_cast<std::int32_t>(static_cast<std::int64_t>(item.X) + m.offset[0]);
    at[1] = static_cast<std::int32_t>(static_cast<std::int64_t>(item.Y) + m.offset[1]);
    at[2] = static_cast<std::int32_t>(static_cast<std::int64_t>(item.Z) + m.offset[2]);
    std::int32_t range = 0;
    std::uint16_t hd = 0, pitch = 0;
    // The differences are member minus point, so the heading leads from the point to the member.
    Maths.RangeHeadingPitch(Difference(at[0], point[0]), Difference(at[1], point[1]), Difference(at[2], point[2]),
                            range, hd, pitch);
    // best starts at 0, so the first hit is taken whatever its range. At equal ranges the earlier
    // member stays.
    if (!found || range < best) {
      found = true;
      best = range;
      heading = hd;
      for (int i = 0; i < 3; ++i) pos[i] = at[i];
    }
    return true;
  });
  return found;
}

void ReplenishStores(Item& item) {
  if (item.ClassCode() != ICC_AIR || !item.AnimData) return;
  const std::size_t bytes = AnimDataBytes(item.AnimData);
  // The offsets StoreOf gives for the first three stores. A shorter block ends the loop at the
  // first store that does not fit.
  for (int at : {1, 18, 35}) {
    if (static_cast<std::size_t>(at + WEAPON_STORE_SIZE) > bytes) break;
    std::uint8_t* store = item.AnimData + at;
    const int kind = store[4];
    const int maximum = LauncherKindMaximum(kind);
    if (maximum < 0) continue;
    PutU16(store + 7, 0);
    if (kind == 16) {
      PutU16(store + 9, 0);
    } else {
      // One call adds at most 100: a kind 0 store goes from 300 to 400, but from 500 only to its
      // maximum of 534.
      int count = U16(store + 9) + 100;
      if (count > maximum) count = maximum;
      PutU16(store + 9, static_cast<std::uint16_t>(count));
    }
  }
  // Byte 113 belongs to the full aircraft block, so the size is checked first.
  // MakeAircraftAnimData clears the same bit.
  if (bytes >= AIRCRAFT_ANIM_SIZE) item.AnimData[113] &= 0xFE;
}

// The source must hold at least AnimDataSize(shape) bytes. The cursor ends behind them, so blocks
// stored in a row can be read by repeated calls; the new block is the caller's.
std::uint8_t* CopyAnimData(int shape, const std::uint8_t*& cursor) {
  const int size = AnimDataSize(shape);
  std::uint8_t* block = AllocAnimData(static_cast<std::size_t>(size));
  std::memcpy(block, cursor, static_cast<std::size_t>(size));
  cursor += size;
  return block;
}

void MakeAircraftAnimData(Item& item) {
  std::uint8_t* block = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  if (item.AnimData) {
    std::size_t keep = AnimDataBytes(item.AnimData);
    // The old data may be the shorter single-aircraft block or already a full one. No more than
    // the single-aircraft part is carried over, so the fields behind it start afresh.
    if (keep > SINGLE_AIRCRAFT_ANIM_SIZE) keep = SINGLE_AIRCRAFT_ANIM_SIZE;
    std::memcpy(block, item.AnimData, keep);
  }
  PutU16(block + 109, 0);
  block[113] &= 0xFE;
  // Freed after the copy, which still reads from the old block.
  FreeAnimData(item.AnimData);
  item.AnimData = block;
}
