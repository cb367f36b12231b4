// Dead-world data: the input is the dead-world part of a saved game (the
// time, then per block a presence byte and 256 bytes), read as the saved-game
// loader reads it. The stream is applied to a small world whose items take
// their animation sizes from the input, aged, applied again and packed anew.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "general/deadworld.h"
#include "general/recordio.h"

namespace {

struct Item {
  std::uint16_t uidWord = 0;
  std::uint8_t cls = 3, damage = 0;
  std::vector<std::uint8_t> anim;
  bool hasAnim = false;
};
Item items[16];

// Every UID falls on one of sixteen items; some have no animation data yet.
bool Find(int uid, DeadWorldItem& out) {
  if (uid % 3 == 2) return false;
  Item& i = items[uid % 16];
  out.uidWord = &i.uidWord;
  out.classByte = &i.cls;
  out.damageByte = &i.damage;
  out.animData = i.hasAnim ? i.anim.data() : nullptr;
  out.animSize = static_cast<int>(i.anim.size());
  return true;
}
bool NewAnim(int uid, DeadWorldItem& out) {
  Item& i = items[uid % 16];
  if (i.anim.empty()) return false;
  i.hasAnim = true;
  out.animData = i.anim.data();
  out.animSize = static_cast<int>(i.anim.size());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  fuzz::Refused([&] {
    ByteReader in(data, size);
    FreeDeadWorldBlocks(DeadWorld);
    DeadWorld.time = in.Get32();
    for (int b = 0; b < DEADWORLD_BLOCKS && in.Left() > 0; ++b) {
      if (in.Get8() == 0) continue;
      DeadWorld.blocks[b] = new std::uint8_t[DEADWORLD_BLOCKSIZE]();
      in.GetBytes(DeadWorld.blocks[b], std::min<std::size_t>(in.Left(), DEADWORLD_BLOCKSIZE));
    }
    for (int i = 0; i < 16; ++i) {
      const std::size_t n = size > static_cast<std::size_t>(i) ? data[size - 1 - i] % 24 : 4;
      items[i] = Item{};
      items[i].anim.assign(n, 0);
      items[i].hasAnim = i % 2 == 0;
    }
    SetDeadWorldHooks({Find, NewAnim});
    UnpackDeadWorld(DeadWorld);
    AgeDeadWorld(DeadWorld, DeadWorld.time + (size > 4 ? data[4] : 0) * 900u);
    UnpackDeadWorld(DeadWorld);
    PackDeadWorld(DeadWorld);
    UnpackDeadWorld(DeadWorld);
    SetDeadWorldHooks({});
  });
  FreeDeadWorldBlocks(DeadWorld);
  return 0;
}
