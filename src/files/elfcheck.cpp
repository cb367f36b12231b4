// The plug-in file check: our own reading of the ELF file format, as far as
// the system loader reads it before a plug-in's code runs. Every field is
// read little-endian from the file's bytes; no structure is mapped over them.
#include "files/elfcheck.h"

#include <algorithm>
#include <vector>

namespace {

// This machine as its shared libraries record it.
constexpr bool kWide = sizeof(void*) == 8;
// kRela: the machine's relocations carry their addends (the loader knows
// only that kind); else they take them from the relocated word.
#if defined(__x86_64__)
constexpr unsigned kMachine = 62, kRelative = 8, kIRelative = 37;
constexpr bool kRela = true;
#elif defined(__aarch64__)
constexpr unsigned kMachine = 183, kRelative = 1027, kIRelative = 1032;
constexpr bool kRela = true;
#elif defined(__i386__)
constexpr unsigned kMachine = 3, kRelative = 8, kIRelative = 42;
constexpr bool kRela = false;
#elif defined(__arm__)
constexpr unsigned kMachine = 40, kRelative = 23, kIRelative = 160;
constexpr bool kRela = false;
#elif defined(__riscv)
constexpr unsigned kMachine = 243, kRelative = 3, kIRelative = 58;
constexpr bool kRela = true;
#else
#error "the plug-in check does not know this machine's ELF numbers"
#endif

// Sizes of the records in this machine's class.
constexpr std::uint64_t kWord = kWide ? 8 : 4;
constexpr std::uint64_t kHeaderSize = kWide ? 64 : 52;
constexpr std::uint64_t kProgramHeaderSize = kWide ? 56 : 32;
constexpr std::uint64_t kSymbolSize = kWide ? 24 : 16;
constexpr std::uint64_t kRelSize = 2 * kWord;
constexpr std::uint64_t kRelaSize = 3 * kWord;

constexpr unsigned ET_DYN_ = 3;
constexpr unsigned PT_LOAD_ = 1, PT_DYNAMIC_ = 2;
constexpr unsigned PF_X_ = 1, PF_W_ = 2;
constexpr std::uint64_t NOFILE = ~std::uint64_t{0};
constexpr std::uint64_t kMaxWalk = 1u << 16;  // entries of a version list

// The dynamic tags the loader acts on before the plug-in's hook is called.
enum DynTag : std::uint64_t {
  DT_NULL_ = 0,
  DT_NEEDED_ = 1,
  DT_PLTRELSZ_ = 2,
  DT_HASH_ = 4,
  DT_STRTAB_ = 5,
  DT_SYMTAB_ = 6,
  DT_RELA_ = 7,
  DT_RELASZ_ = 8,
  DT_RELAENT_ = 9,
  DT_STRSZ_ = 10,
  DT_SYMENT_ = 11,
  DT_INIT_ = 12,
  DT_FINI_ = 13,
  DT_SONAME_ = 14,
  DT_RPATH_ = 15,
  DT_REL_ = 17,
  DT_RELSZ_ = 18,
  DT_RELENT_ = 19,
  DT_PLTREL_ = 20,
  DT_TEXTREL_ = 22,
  DT_JMPREL_ = 23,
  DT_INIT_ARRAY_ = 25,
  DT_FINI_ARRAY_ = 26,
  DT_INIT_ARRAYSZ_ = 27,
  DT_FINI_ARRAYSZ_ = 28,
  DT_RUNPATH_ = 29,
  DT_PREINIT_ARRAY_ = 32,
  DT_PREINIT_ARRAYSZ_ = 33,
  DT_RELRSZ_ = 35,
  DT_RELR_ = 36,
  DT_RELRENT_ = 37,
  DT_GNU_HASH_ = 0x6FFFFEF5,
  DT_VERSYM_ = 0x6FFFFFF0,
  DT_VERDEF_ = 0x6FFFFFFC,
  DT_VERNEED_ = 0x6FFFFFFE,
};

struct Segment {
  std::uint64_t offset, vaddr, filesz, memsz;
  std::uint32_t flags;
};

// The values of the dynamic section that the check follows (0 = absent).
struct Dynamic {
  std::uint64_t strtab = 0, strsz = 0, symtab = 0, syment = 0, hash = 0, gnuhash = 0, versym = 0, verdef = 0,
                verneed = 0;
  std::uint64_t rela = 0, relasz = 0, relaent = 0, rel = 0, relsz = 0, relent = 0, jmprel = 0, pltrelsz = 0, pltrel = 0,
                relr = 0, relrsz = 0, relrent = 0;
  std::uint64_t init = 0, fini = 0, arrays[3][2] = {};  // init, fini, preinit: address and size
  bool textrel = false;
  std::uint64_t seen = 0;  // bit t: tag t (below 64) is present
  // Present tags, as the loader sees them (a tag with the value 0 is still
  // there): tags below 40 by number, the version and hash tags above.
  bool Has(std::uint64_t tag) const { return (seen >> (tag < 40 ? tag : 40 + (tag & 0xF))) & 1; }
  std::vector<std::uint64_t> names;  // string-table offsets of needed libraries, soname, search paths
};

class Image {
 public:
  Image(const std::uint8_t* bytes, std::size_t size) : b_(bytes), size_(size) {}

  // [offset, offset + length) lies inside the file.
  bool In(std::uint64_t offset, std::uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  std::uint32_t U16(std::uint64_t at) const { return b_[at] | b_[at + 1] << 8; }
  std::uint32_t U32(std::uint64_t at) const { return U16(at) | U16(at + 2) << 16; }
  std::uint64_t Word(std::uint64_t at) const {
    return kWide ? U32(at) | static_cast<std::uint64_t>(U32(at + 4)) << 32 : U32(at);
  }
  std::uint8_t Byte(std::uint64_t at) const { return b_[at]; }

  std::vector<Segment> loads;

  // The file offset of [vaddr, vaddr + length) when a loadable segment holds
  // it whole from the file, else NOFILE.
  std::uint64_t FileOf(std::uint64_t vaddr, std::uint64_t length) const {
    for (const Segment& s : loads)
      if (vaddr >= s.vaddr && vaddr - s.vaddr <= s.filesz && length <= s.filesz - (vaddr - s.vaddr))
        return s.offset + (vaddr - s.vaddr);
    return NOFILE;
  }
  // [vaddr, vaddr + length) lies in the memory of one loadable segment with
  // all of `flags`.
  bool Mapped(std::uint64_t vaddr, std::uint64_t length, std::uint32_t flags) const {
    for (const Segment& s : loads)
      if ((s.flags & flags) == flags && vaddr >= s.vaddr && vaddr - s.vaddr <= s.memsz &&
          length <= s.memsz - (vaddr - s.vaddr))
        return true;
    return false;
  }

 private:
  const std::uint8_t* b_;
  std::size_t size_;
};

// Multiplies two table sizes without wrapping; NOFILE when they would.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) { return a != 0 && b > NOFILE / a ? NOFILE : a * b; }

const char* ReadHeaders(Image& im, std::size_t size, Segment& dynamic) {
  if (size < 16 || im.U32(0) != 0x464C457Fu) return "not an ELF file";
  if (im.Byte(4) != (kWide ? 2 : 1)) return "an ELF file of another word size";
  if (im.Byte(5) != 1) return "an ELF file of another byte order";
  if (im.Byte(6) != 1) return "an ELF file of an unknown version";
  if (size < kHeaderSize) return "the ELF header is cut short";
  if (im.U16(16) != ET_DYN_) return "not a shared library";
  if (im.U16(18) != kMachine) return "a library of another machine";
  const std::uint64_t phoff = im.Word(kWide ? 32 : 28);
  const std::uint32_t phentsize = im.U16(kWide ? 54 : 42), phnum = im.U16(kWide ? 56 : 44);
  if (phentsize != kProgramHeaderSize || phnum == 0 || phnum == 0xFFFF) return "no usable program headers";
  if (!im.In(phoff, phnum * kProgramHeaderSize)) return "the program headers run past the end of the file";
  bool haveDynamic = false;
  for (std::uint32_t i = 0; i < phnum; ++i) {
    const std::uint64_t p = phoff + i * kProgramHeaderSize;
    Segment s;
    const std::uint32_t type = im.U32(p);
    if (kWide) {
      s = {im.Word(p + 8), im.Word(p + 16), im.Word(p + 32), im.Word(p + 40), im.U32(p + 4)};
    } else {
      s = {im.U32(p + 4), im.U32(p + 8), im.U32(p + 16), im.U32(p + 20), im.U32(p + 24)};
    }
    if (type == PT_LOAD_) {
      if (!im.In(s.offset, s.filesz)) return "a loadable segment runs past the end of the file";
      if (s.filesz > s.memsz) return "a loadable segment is larger in the file than in memory";
      if (s.memsz > NOFILE - s.vaddr) return "a loadable segment runs past the address space";
      im.loads.push_back(s);
    } else if (type == PT_DYNAMIC_) {
      if (haveDynamic) return "two dynamic sections";
      haveDynamic = true;
      dynamic = s;
    }
  }
  if (im.loads.empty()) return "no loadable segment";
  if (!haveDynamic) return "no dynamic section";
  return nullptr;
}

const char* ReadDynamic(const Image& im, const Segment& seg, Dynamic& d) {
  const std::uint64_t at = im.FileOf(seg.vaddr, seg.filesz);
  if (at == NOFILE) return "the dynamic section lies outside the loaded file";
  for (std::uint64_t e = 0; e + 2 * kWord <= seg.filesz; e += 2 * kWord) {
    const std::uint64_t tag = im.Word(at + e), v = im.Word(at + e + kWord);
    if (tag < 40) d.seen |= std::uint64_t{1} << tag;
    if (tag >= DT_VERSYM_ || tag == DT_GNU_HASH_) d.seen |= std::uint64_t{1} << (40 + (tag & 0xF));
    switch (tag) {
      case DT_NULL_:
        return nullptr;
      case DT_NEEDED_:
      case DT_SONAME_:
      case DT_RPATH_:
      case DT_RUNPATH_:
        d.names.push_back(v);
        break;
      case DT_PLTRELSZ_:
        d.pltrelsz = v;
        break;
      case DT_HASH_:
        d.hash = v;
        break;
      case DT_STRTAB_:
        d.strtab = v;
        break;
      case DT_SYMTAB_:
        d.symtab = v;
        break;
      case DT_RELA_:
        d.rela = v;
        break;
      case DT_RELASZ_:
        d.relasz = v;
        break;
      case DT_RELAENT_:
        d.relaent = v;
        break;
      case DT_STRSZ_:
        d.strsz = v;
        break;
      case DT_SYMENT_:
        d.syment = v;
        break;
      case DT_INIT_:
        d.init = v;
        break;
      case DT_FINI_:
        d.fini = v;
        break;
      case DT_REL_:
        d.rel = v;
        break;
      case DT_RELSZ_:
        d.relsz = v;
        break;
      case DT_RELENT_:
        d.relent = v;
        break;
      case DT_PLTREL_:
        d.pltrel = v;
        break;
      case DT_TEXTREL_:
        d.textrel = true;
        break;
      case DT_JMPREL_:
        d.jmprel = v;
        break;
      case DT_INIT_ARRAY_:
        d.arrays[0][0] = v;
        break;
      case DT_INIT_ARRAYSZ_:
        d.arrays[0][1] = v;
        break;
      case DT_FINI_ARRAY_:
        d.arrays[1][0] = v;
        break;
      case DT_FINI_ARRAYSZ_:
        d.arrays[1][1] = v;
        break;
      case DT_PREINIT_ARRAY_:
        d.arrays[2][0] = v;
        break;
      case DT_PREINIT_ARRAYSZ_:
        d.arrays[2][1] = v;
        break;
      case DT_RELR_:
        d.relr = v;
        break;
      case DT_RELRSZ_:
        d.relrsz = v;
        break;
      case DT_RELRENT_:
        d.relrent = v;
        break;
      case DT_GNU_HASH_:
        d.gnuhash = v;
        break;
      case DT_VERSYM_:
        d.versym = v;
        break;
      case DT_VERDEF_:
        d.verdef = v;
        break;
      case DT_VERNEED_:
        d.verneed = v;
        break;
      default:
        break;
    }
  }
  return "the dynamic section has no end";
}

// The number of symbols, from the hash table the loader searches.
const char* CountSymbols(const Image& im, const Dynamic& d, std::uint64_t& count) {
  if (!d.Has(DT_GNU_HASH_)) {
    if (!d.Has(DT_HASH_)) return "no symbol hash table";
    const std::uint64_t at = im.FileOf(d.hash, 8);
    if (at == NOFILE) return "the symbol hash table lies outside the loaded file";
    const std::uint64_t buckets = im.U32(at), chains = im.U32(at + 4);
    if (buckets == 0 || im.FileOf(d.hash, 8 + 4 * (buckets + chains)) == NOFILE)
      return "the symbol hash table is damaged";
    count = chains;
    return nullptr;
  }
  const std::uint64_t at = im.FileOf(d.gnuhash, 16);
  if (at == NOFILE) return "the symbol hash table lies outside the loaded file";
  const std::uint64_t buckets = im.U32(at), first = im.U32(at + 4), bloom = im.U32(at + 8);
  const std::uint64_t bucketsAt = d.gnuhash + 16 + bloom * kWord;
  if (buckets == 0 || bloom == 0 || im.FileOf(bucketsAt, 4 * buckets) == NOFILE)
    return "the symbol hash table is damaged";
  const std::uint64_t file = im.FileOf(bucketsAt, 4 * buckets);
  std::uint64_t last = 0;
  for (std::uint64_t i = 0; i < buckets; ++i) {
    const std::uint64_t b = im.U32(file + 4 * i);
    if (b != 0 && b < first) return "the symbol hash table is damaged";
    if (b > last) last = b;
  }
  if (last == 0) {
    // No symbol is hashed, so the table does not say how many there are: the
    // symbol table then ends where the string table begins, as linkers lay
    // them out.
    count = d.strtab > d.symtab ? (d.strtab - d.symtab) / kSymbolSize : first;
    return nullptr;
  }
  // The longest chain starts at the highest bucket; its last entry has bit 0 set.
  const std::uint64_t chainsAt = bucketsAt + 4 * buckets;
  for (std::uint64_t i = last;; ++i) {
    const std::uint64_t c = im.FileOf(chainsAt + 4 * (i - first), 4);
    if (c == NOFILE) return "the symbol hash table is damaged";
    if (im.U32(c) & 1) {
      count = i + 1;
      return nullptr;
    }
  }
}

// A string-table offset names a terminated text: the table's last byte is 0.
bool InStrings(const Dynamic& d, std::uint64_t offset) { return offset < d.strsz; }

// The version lists as the loader walks them, by their next fields: each
// entry and its auxiliary entries inside the loaded file, names inside the
// string table. `highest` becomes the largest version index they give.
const char* WalkVersions(const Image& im, const Dynamic& d, std::uint64_t& highest) {
  for (bool need : {true, false}) {
    std::uint64_t entry = need ? d.verneed : d.verdef;
    if (!d.Has(need ? DT_VERNEED_ : DT_VERDEF_)) continue;
    for (std::uint64_t n = 0;; ++n) {
      const std::uint64_t e = im.FileOf(entry, need ? 16 : 20);
      if (e == NOFILE || n == kMaxWalk) return "a version list is damaged";
      if (need && !InStrings(d, im.U32(e + 4))) return "a version list is damaged";
      if (!need && (im.U16(e + 4) & 0x7FFF) > highest) highest = im.U16(e + 4) & 0x7FFF;
      std::uint64_t aux = entry + im.U32(e + (need ? 8 : 12));
      for (std::uint64_t k = 0;; ++k) {
        const std::uint64_t a = im.FileOf(aux, need ? 16 : 8);
        if (a == NOFILE || k == kMaxWalk || !InStrings(d, im.U32(a + (need ? 8 : 0))))
          return "a version list is damaged";
        if (need && (im.U16(a + 6) & 0x7FFF) > highest) highest = im.U16(a + 6) & 0x7FFF;
        const std::uint64_t next = im.U32(a + (need ? 12 : 4));
        if (next == 0) break;
        aux += next;
      }
      const std::uint64_t next = im.U32(e + (need ? 12 : 16));
      if (next == 0) break;
      entry += next;
    }
  }
  return nullptr;
}

const char* CheckTables(const Image& im, const Dynamic& d, std::uint64_t& symbols) {
  if (!d.Has(DT_STRTAB_) || !d.Has(DT_SYMTAB_) || d.strsz == 0) return "no symbol or string table";
  const std::uint64_t strings = im.FileOf(d.strtab, d.strsz);
  if (strings == NOFILE) return "the string table lies outside the loaded file";
  if (im.Byte(strings + d.strsz - 1) != 0) return "the string table has no end";
  for (std::uint64_t name : d.names)
    if (!InStrings(d, name)) return "a library name lies outside the string table";
  if (d.syment != 0 && d.syment != kSymbolSize) return "symbols of another size";
  if (const char* why = CountSymbols(im, d, symbols)) return why;
  const std::uint64_t table = im.FileOf(d.symtab, Times(symbols, kSymbolSize));
  if (table == NOFILE) return "the symbol table lies outside the loaded file";
  for (std::uint64_t i = 0; i < symbols; ++i)
    if (!InStrings(d, im.U32(table + i * kSymbolSize))) return "a symbol name lies outside the string table";
  std::uint64_t highest = 1;
  if (const char* why = WalkVersions(im, d, highest)) return why;
  // Versions named, the loader takes their table as given.
  if ((d.Has(DT_VERNEED_) || d.Has(DT_VERDEF_)) && !d.Has(DT_VERSYM_)) return "symbol versions without their table";
  if (d.Has(DT_VERSYM_)) {
    const std::uint64_t v = im.FileOf(d.versym, Times(symbols, 2));
    if (v == NOFILE) return "the symbol versions lie outside the loaded file";
    for (std::uint64_t i = 0; i < symbols; ++i)
      if ((im.U16(v + 2 * i) & 0x7FFF) > highest) return "a symbol names an unknown version";
  }
  for (const auto& a : d.arrays)
    if (a[1] % kWord != 0 || (a[1] != 0 && im.FileOf(a[0], a[1]) == NOFILE))
      return "a constructor list lies outside the loaded file";
  for (std::uint64_t code : {d.init, d.fini})
    if (code != 0 && !im.Mapped(code, 1, PF_X_)) return "a constructor lies outside the code";
  return nullptr;
}

// A relocated word of a constructor list must end up pointing into code.
bool InConstructorList(const Dynamic& d, std::uint64_t vaddr) {
  for (const auto& a : d.arrays)
    if (a[1] != 0 && vaddr >= a[0] && vaddr - a[0] < a[1]) return true;
  return false;
}

// Words of the constructor lists that a relocation writes.
using Written = std::vector<std::uint64_t>;

const char* CheckRelocations(const Image& im, const Dynamic& d, std::uint64_t symbols, std::uint64_t table,
                             std::uint64_t size, bool addends, Written& written) {
  if (table == 0 && size == 0) return nullptr;
  const std::uint64_t entry = addends ? kRelaSize : kRelSize;
  if (size % entry != 0) return "a relocation table of an odd size";
  const std::uint64_t at = im.FileOf(table, size);
  if (at == NOFILE) return "a relocation table lies outside the loaded file";
  // Text relocations are allowed to write the read-only segments.
  const std::uint32_t writable = d.textrel ? 0 : PF_W_;
  for (std::uint64_t r = at; r < at + size; r += entry) {
    const std::uint64_t offset = im.Word(r), info = im.Word(r + kWord);
    const std::uint64_t symbol = kWide ? info >> 32 : info >> 8;
    const std::uint64_t type = kWide ? info & 0xFFFFFFFFu : info & 0xFF;
    if (symbol >= symbols) return "a relocation names an unknown symbol";
    if (!im.Mapped(offset, kWord, writable)) return "a relocation lies outside the writable segments";
    const bool constructor = InConstructorList(d, offset);
    if (constructor) written.push_back(offset);
    if (type != kIRelative && !(type == kRelative && constructor)) continue;
    // The loader calls these targets: an indirect function's resolver, a constructor.
    std::uint64_t target = 0;
    if (addends) {
      target = im.Word(r + 2 * kWord);
    } else {
      const std::uint64_t word = im.FileOf(offset, kWord);
      if (word == NOFILE) return "a relocated constructor lies outside the loaded file";
      target = im.Word(word);
    }
    if (!im.Mapped(target, 1, PF_X_)) return "a relocation calls outside the code";
  }
  return nullptr;
}

// Relative relocations in the packed form: an address, then bitmaps of the
// words that follow it.
const char* CheckPackedRelocations(const Image& im, const Dynamic& d, Written& written) {
  if (d.relr == 0 && d.relrsz == 0) return nullptr;
  if (d.relrsz % kWord != 0) return "packed relocations of an odd size";
  const std::uint64_t at = im.FileOf(d.relr, d.relrsz);
  if (at == NOFILE) return "the packed relocations lie outside the loaded file";
  const std::uint32_t writable = d.textrel ? 0 : PF_W_;
  std::uint64_t where = 0;
  for (std::uint64_t r = at; r < at + d.relrsz; r += kWord) {
    const std::uint64_t e = im.Word(r);
    if ((e & 1) == 0) {
      if (!im.Mapped(e, kWord, writable)) return "a relocation lies outside the writable segments";
      if (InConstructorList(d, e)) written.push_back(e);
      where = e + kWord;
      continue;
    }
    for (std::uint64_t bit = 1; bit < 8 * kWord; ++bit) {
      if (((e >> bit) & 1) == 0) continue;
      const std::uint64_t word = where + (bit - 1) * kWord;
      if (!im.Mapped(word, kWord, writable)) return "a relocation lies outside the writable segments";
      if (InConstructorList(d, word)) written.push_back(word);
    }
    where += (8 * kWord - 1) * kWord;
  }
  return nullptr;
}

// The loader calls every word of the constructor lists: a word that no
// relocation writes is used as the file holds it.
const char* CheckConstructorLists(const Image& im, const Dynamic& d, Written& written) {
  std::sort(written.begin(), written.end());
  for (const auto& a : d.arrays) {
    const std::uint64_t file = a[1] != 0 ? im.FileOf(a[0], a[1]) : NOFILE;
    for (std::uint64_t i = 0; file != NOFILE && i < a[1]; i += kWord)
      if (!std::binary_search(written.begin(), written.end(), a[0] + i) && !im.Mapped(im.Word(file + i), 1, PF_X_))
        return "a constructor lies outside the code";
  }
  return nullptr;
}

}  // namespace

const char* SharedLibraryDamage(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr) return "no file";
  Image im(bytes, size);
  Segment dynamic{};
  if (const char* why = ReadHeaders(im, size, dynamic)) return why;
  Dynamic d;
  if (const char* why = ReadDynamic(im, dynamic, d)) return why;
  std::uint64_t symbols = 0;
  if (const char* why = CheckTables(im, d, symbols)) return why;
  // The loader takes the entry sizes as given once a table is named; a
  // missing one it would read through a null entry.
  if ((d.Has(DT_RELA_) && d.relaent != kRelaSize) || (d.Has(DT_REL_) && d.relent != kRelSize) ||
      (d.Has(DT_RELR_) && d.relrent != kWord))
    return "relocations of another size";
  // A table named without its size (or the reverse) the loader reads through a null entry.
  if ((d.Has(DT_RELA_) && !d.Has(DT_RELASZ_)) || (d.Has(DT_REL_) && !d.Has(DT_RELSZ_)) ||
      (d.Has(DT_RELR_) && !d.Has(DT_RELRSZ_)) || (d.Has(DT_PLTREL_) && (!d.Has(DT_JMPREL_) || !d.Has(DT_PLTRELSZ_))))
    return "a relocation table without its size";
  if (d.Has(DT_PLTREL_) && d.pltrel != (kRela ? DT_RELA_ : DT_REL_)) return "procedure relocations of another kind";
  if (d.Has(DT_JMPREL_) && !d.Has(DT_PLTREL_)) return "procedure relocations of no known kind";
  Written written;
  if (const char* why = CheckRelocations(im, d, symbols, d.rela, d.relasz, true, written)) return why;
  if (const char* why = CheckRelocations(im, d, symbols, d.rel, d.relsz, false, written)) return why;
  if (const char* why = CheckRelocations(im, d, symbols, d.jmprel, d.pltrelsz, d.pltrel == DT_RELA_, written))
    return why;
  if (const char* why = CheckPackedRelocations(im, d, written)) return why;
  return CheckConstructorLists(im, d, written);
}
