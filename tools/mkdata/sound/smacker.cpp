// A minimal Smacker writer. Frames are cut into 4 x 4 blocks, each block
// one of: skip (as in the frame before), fill (one colour) or full (its 16
// pixels as 8 pixel pairs). Only the block-type and full-block trees are
// used; the two mono-block trees are left out. Trees are balanced; codes are
// written least significant bit first, as the format reads them.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "soundkit.h"

namespace soundkit {

namespace {

class BitWriter {
 public:
  void Bit(int b) {
    if ((count_ & 7) == 0) bytes_.push_back('\0');
    if (b != 0) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (count_ & 7)));
    ++count_;
  }
  void Bits(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) Bit((v >> i) & 1);
  }
  void Path(const std::vector<int>& path) {
    for (int b : path) Bit(b);
  }
  std::string Take() { return std::move(bytes_); }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

// A balanced tree over sorted values: the path (0 first child) of each.
struct Tree {
  std::vector<std::uint32_t> values;  // sorted, unique
  std::map<std::uint32_t, std::vector<int>> codes;
};

void Assign(Tree& t, std::size_t lo, std::size_t hi, std::vector<int>& path) {
  if (hi - lo == 1) {
    t.codes[t.values[lo]] = path;
    return;
  }
  const std::size_t mid = lo + (hi - lo) / 2;
  path.push_back(0);
  Assign(t, lo, mid, path);
  path.back() = 1;
  Assign(t, mid, hi, path);
  path.pop_back();
}

Tree MakeTree(std::set<std::uint32_t> values) {
  Tree t;
  t.values.assign(values.begin(), values.end());
  std::vector<int> path;
  if (!t.values.empty()) Assign(t, 0, t.values.size(), path);
  return t;
}

// The shape of a balanced tree, as the format writes it: node 1, leaf 0.
template <typename Leaf>
void WriteShape(BitWriter& w, const std::vector<std::uint32_t>& values, std::size_t lo, std::size_t hi, Leaf leaf) {
  if (hi - lo == 1) {
    w.Bit(0);
    leaf(values[lo]);
    return;
  }
  w.Bit(1);
  const std::size_t mid = lo + (hi - lo) / 2;
  WriteShape(w, values, lo, mid, leaf);
  WriteShape(w, values, mid, hi, leaf);
}

// One 16-bit tree: its low-byte and high-byte trees, the three escape
// values (chosen among values no leaf has), then the big tree. Returns the
// size field the header gives it (bytes of the decoded table).
std::uint32_t WriteBigTree(BitWriter& w, const Tree& big) {
  std::set<std::uint32_t> lows, highs;
  for (std::uint32_t v : big.values) {
    lows.insert(v & 0xFF);
    highs.insert(v >> 8);
  }
  // Byte trees of two leaves at least, so every leaf has a code of its own.
  if (lows.size() < 2) lows.insert((*lows.begin() + 1) & 0xFF);
  if (highs.size() < 2) highs.insert((*highs.begin() + 1) & 0xFF);
  const Tree low = MakeTree(lows), high = MakeTree(highs);
  w.Bit(1);  // the tree is there
  for (const Tree* t : {&low, &high}) {
    w.Bit(1);
    WriteShape(w, t->values, 0, t->values.size(), [&](std::uint32_t v) { w.Bits(v, 8); });
    w.Bit(0);
  }
  std::set<std::uint32_t> used(big.values.begin(), big.values.end());
  int escapes = 0;
  for (std::uint32_t e = 0xFFFF; escapes < 3; --e)
    if (used.count(e) == 0) {
      w.Bits(e, 16);
      ++escapes;
    }
  WriteShape(w, big.values, 0, big.values.size(), [&](std::uint32_t v) {
    w.Path(low.codes.at(v & 0xFF));
    w.Path(high.codes.at(v >> 8));
  });
  w.Bit(0);
  return static_cast<std::uint32_t>((2 * big.values.size() - 1 + 3) * 4);
}

constexpr int kSkip = 2, kFull = 1, kFill = 3;

int RunIndex(int length, int* used) {
  static const int kLong[] = {2048, 1024, 512, 256, 128};
  for (int i = 0; i < 5; ++i)
    if (length >= kLong[i]) {
      *used = kLong[i];
      return 63 - i;
    }
  *used = std::min(length, 59);
  return *used - 1;
}

struct Block {
  int type;
  int colour;              // fill
  std::uint16_t pairs[8];  // full: rows top to bottom, pixels 2-3 then 0-1
};

std::vector<Block> Blocks(const Movie& m, std::size_t f) {
  const int bw = m.width / 4, bh = m.height / 4;
  std::vector<Block> out;
  out.reserve(static_cast<std::size_t>(bw * bh));
  const std::vector<std::uint8_t>& px = m.frames[f];
  const std::vector<std::uint8_t>* prev = f > 0 ? &m.frames[f - 1] : nullptr;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      Block b{};
      bool same = prev != nullptr, flat = true;
      const std::uint8_t first = px[static_cast<std::size_t>(by * 4) * m.width + bx * 4];
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const std::size_t at = static_cast<std::size_t>(by * 4 + y) * m.width + bx * 4 + x;
          if (prev != nullptr && (*prev)[at] != px[at]) same = false;
          if (px[at] != first) flat = false;
        }
      if (same) {
        b.type = kSkip;
      } else if (flat) {
        b.type = kFill;
        b.colour = first;
      } else {
        b.type = kFull;
        for (int y = 0; y < 4; ++y) {
          const std::uint8_t* row = &px[static_cast<std::size_t>(by * 4 + y) * m.width + bx * 4];
          b.pairs[2 * y] = static_cast<std::uint16_t>(row[2] | row[3] << 8);
          b.pairs[2 * y + 1] = static_cast<std::uint16_t>(row[0] | row[1] << 8);
        }
      }
      out.push_back(b);
    }
  return out;
}

// Runs of alike blocks: the type value of each run and the blocks it covers.
struct Run {
  std::uint32_t type;
  std::size_t first, count;
};

std::vector<Run> Runs(const std::vector<Block>& blocks) {
  std::vector<Run> out;
  std::size_t i = 0;
  while (i < blocks.size()) {
    std::size_t j = i + 1;
    while (j < blocks.size() && blocks[j].type == blocks[i].type &&
           (blocks[i].type != kFill || blocks[j].colour == blocks[i].colour))
      ++j;
    int left = static_cast<int>(j - i);
    std::size_t at = i;
    while (left > 0) {
      int used = 0;
      const int index = RunIndex(left, &used);
      std::uint32_t type = static_cast<std::uint32_t>(blocks[i].type | index << 2);
      if (blocks[i].type == kFill) type |= static_cast<std::uint32_t>(blocks[i].colour) << 8;
      out.push_back({type, at, static_cast<std::size_t>(used)});
      at += static_cast<std::size_t>(used);
      left -= used;
    }
    i = j;
  }
  return out;
}

void Le32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string SmackerFile(const Movie& m) {
  const std::size_t frames = m.frames.size();
  std::vector<std::vector<Block>> blocks(frames);
  std::vector<std::vector<Run>> runs(frames);
  std::set<std::uint32_t> types, pairs;
  for (std::size_t f = 0; f < frames; ++f) {
    blocks[f] = Blocks(m, f);
    runs[f] = Runs(blocks[f]);
    for (const Run& r : runs[f]) {
      types.insert(r.type);
      if ((r.type & 3) == kFull)
        for (std::size_t b = r.first; b < r.first + r.count; ++b)
          for (std::uint16_t p : blocks[f][b].pairs) pairs.insert(p);
    }
  }
  // A full tree is needed only when some block is full; give it a leaf anyway.
  if (pairs.empty()) pairs.insert(0);
  const Tree typeTree = MakeTree(types), fullTree = MakeTree(pairs);

  BitWriter trees;
  trees.Bit(0);  // no mono-block map tree
  trees.Bit(0);  // no mono-block colour tree
  const std::uint32_t fullSize = WriteBigTree(trees, fullTree);
  const std::uint32_t typeSize = WriteBigTree(trees, typeTree);
  std::string treeBytes = trees.Take();
  while (treeBytes.size() % 4 != 0) treeBytes.push_back('\0');

  const std::size_t perFrame = m.audioRate > 0 && frames > 0 ? (m.audio.size() + frames - 1) / frames : 0;
  std::vector<std::string> body(frames);
  std::vector<std::uint8_t> flags(frames, 0);
  std::uint32_t largestAudio = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    std::string& out = body[f];
    const bool newPalette = f == 0 || (f < m.palettes.size() && f > 0 && m.palettes[f] != m.palettes[f - 1]);
    if (newPalette && !m.palettes.empty()) {
      const std::array<std::uint8_t, 768>& pal = m.palettes[std::min(f, m.palettes.size() - 1)];
      std::string chunk(1, '\0');
      for (std::uint8_t v : pal) chunk.push_back(static_cast<char>(v >> 2));
      while (chunk.size() % 4 != 0) chunk.push_back('\0');
      chunk[0] = static_cast<char>(chunk.size() / 4);
      out += chunk;
      flags[f] |= 1;
    }
    if (perFrame > 0) {
      std::string audio;
      const std::size_t from = f * perFrame;
      for (std::size_t i = from; i < from + perFrame; ++i) {
        const std::int16_t v = i < m.audio.size() ? m.audio[i] : 0;
        audio.push_back(static_cast<char>(v & 0xFF));
        audio.push_back(static_cast<char>((v >> 8) & 0xFF));
      }
      std::string chunk;
      Le32(chunk, static_cast<std::uint32_t>(audio.size() + 4));
      out += chunk + audio;
      largestAudio = std::max<std::uint32_t>(largestAudio, static_cast<std::uint32_t>(audio.size() + 4));
      flags[f] |= 2;
    }
    BitWriter video;
    for (const Run& r : runs[f]) {
      video.Path(typeTree.codes.at(r.type));
      if ((r.type & 3) == kFull)
        for (std::size_t b = r.first; b < r.first + r.count; ++b)
          for (std::uint16_t p : blocks[f][b].pairs) video.Path(fullTree.codes.at(p));
    }
    std::string v = video.Take();
    if (v.empty()) v.push_back('\0');
    out += v;
    while (out.size() % 4 != 0) out.push_back('\0');
  }

  std::string file = "SMK2";
  Le32(file, static_cast<std::uint32_t>(m.width));
  Le32(file, static_cast<std::uint32_t>(m.height));
  Le32(file, static_cast<std::uint32_t>(frames));
  Le32(file, static_cast<std::uint32_t>(m.msPerFrame));  // milliseconds a frame
  Le32(file, 0);                                         // no ring frame, no interlace
  for (int i = 0; i < 7; ++i) Le32(file, i == 0 ? largestAudio : 0);
  Le32(file, static_cast<std::uint32_t>(treeBytes.size()));
  Le32(file, 8);  // map tree: none
  Le32(file, 8);  // colour tree: none
  Le32(file, fullSize);
  Le32(file, typeSize);
  for (int i = 0; i < 7; ++i) {
    // Track 0: the rate, and 16-bit mono PCM.
    const std::uint32_t rate = i == 0 && perFrame > 0 ? static_cast<std::uint32_t>(m.audioRate) : 0;
    Le32(file, rate == 0 ? 0 : (rate | 0x20u << 24));
  }
  Le32(file, 0);
  for (std::size_t f = 0; f < frames; ++f) Le32(file, static_cast<std::uint32_t>(body[f].size()) | (f == 0 ? 1u : 0u));
  for (std::uint8_t fl : flags) file.push_back(static_cast<char>(fl));
  file += treeBytes;
  for (const std::string& b : body) file += b;
  return file;
}

}  // namespace soundkit
