// File blocks, the cache and the purge on memory shortage.
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "filefixture.h"
#include "files/fileint.h"

namespace {

std::string Pattern(int n, int seed) {
  std::string s(n, '\0');
  for (int i = 0; i < n; i++) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

class BlocksTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Put("ROOTS.DIR", "5 DATA\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    PutDirDir("DATA", {"DIR.DIR", "A.BIN", "B.BIN", "GONE.BIN", "SHORT.BIN", "BIG.BIN"});
    Put("DATA/BIG.BIN", Pattern(4000, 4));
    Put("DATA/A.BIN", a_);
    Put("DATA/B.BIN", b_);
    FILEMAN.FileManStart();
  }
  std::string Bytes(const FileBlock& b) { return std::string(static_cast<const char*>(b.Data()), b.Size()); }
  std::string a_ = Pattern(300, 1), b_ = Pattern(50, 2);
};

TEST_F(BlocksTest, ReopenComesFromTheCache) {
  {
    FileBlock a(0x0501);
    EXPECT_EQ(Bytes(a), a_);
  }
  const FileBlockStats before = GetFileBlockStats();
  FileBlock again(0x0501);
  EXPECT_EQ(Bytes(again), a_);
  EXPECT_EQ(GetFileBlockStats().discReads, before.discReads);
  EXPECT_EQ(GetFileBlockStats().openBlocks, 1u);
}

TEST_F(BlocksTest, PartsOfOneFileShareOneHandle) {
  FileBlock first(0x0501, nullptr, 100, 0);
  first.Close();
  const FileBlockStats before = GetFileBlockStats();
  FileBlock second(0x0501, nullptr, 100, 100);
  EXPECT_EQ(Bytes(second), a_.substr(100, 100));
  EXPECT_EQ(GetFileBlockStats().discOpens, before.discOpens);  // read through the open handle
  EXPECT_EQ(FILEMAN.direntries[5].openfile.file, 0x0501);
  EXPECT_EQ(FILEMAN.direntries[5].openfile.currfileindex, 200);
  // A part of another file of the directory closes the first one.
  FileBlock other(0x0502, nullptr, 10, 5);
  EXPECT_EQ(Bytes(other), b_.substr(5, 10));
  EXPECT_EQ(FILEMAN.direntries[5].openfile.file, 0x0502);
}

TEST_F(BlocksTest, WholeFileIsNeverAnsweredByAPart) {
  {
    FileBlock part(0x0501, nullptr, 100, 0);  // cached at offset 0, 100 bytes
  }
  {
    FileBlock whole(0x0501);  // also the directory's open part-read file
    EXPECT_EQ(whole.Size(), 300);
    EXPECT_EQ(Bytes(whole), a_);
  }
  FileBlock part(0x0501, nullptr, 100, 0);  // the part is still its own block
  EXPECT_EQ(Bytes(part), a_.substr(0, 100));
  // A request of at least the file's size is the whole file.
  part.Close();
  FileBlock big(0x0501, nullptr, 1000, 0);
  EXPECT_EQ(big.Size(), 300);
}

TEST_F(BlocksTest, RefusedRequestsAreFatal) {
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string tail;
  } cases[] = {
      {"twice open",
       [] {
         FileBlock a(0x0501, nullptr, 10, 0);
         FileBlock b(0x0501, nullptr, 10, 20);
       },
       "Opened file block (501) again without closing!"},
      {"cached part, other size",
       [] {
         { FileBlock a(0x0501, nullptr, 100, 100); }
         FileBlock b(0x0501, nullptr, 50, 100);
       },
       "Indexed part of file with different size!"},
      {"whole with offset", [] { FileBlock a(0x0501, nullptr, WHOLEFILE, 10); },
       "Can only use offset if buffer smaller than file!"},
      {"part past the end", [] { FileBlock a(0x0501, nullptr, 100, 250); }, "Index past end of file"},
      {"offset past the end", [] { FileBlock a(0x0501, nullptr, 10, 400); }, "Index past end of file"},
      {"part-read file past the end",
       [] {
         { FileBlock a(0x0501, nullptr, 100, 0); }
         FileBlock b(0x0501, nullptr, 100, 250);
       },
       "FILEMAN.direntries[di].openfile.currfileindex<=FILEMAN.direntries[di].openfile.maxfilesize"},
      {"memory block without size", [] { FileBlock a(0xFF01, [](void**, std::int32_t*) {}); },
       "Must provide data size for RAMBUFFER"},
      {"memory block without translation", [] { FileBlock a(0xFF01, nullptr, 16); },
       "Must provide translate fn for RAMBUFFER"},
      {"missing file", [] { FileBlock a(0x0503); }, "File does not exist for reading(503=DATA\\GONE.BIN)"},
  };
  for (const Case& c : cases) {
    FILEMAN.FileManStart();
    const std::string text = FatalText(c.run);
    EXPECT_TRUE(EndsWith(text, c.tail)) << c.what << ": " << text;
  }
}

TEST_F(BlocksTest, ShortReadIsFatalNamingTheFile) {
  // A file that shrinks under its open part-read handle.
  Put("DATA/SHORT.BIN", Pattern(10000, 3));
  { FileBlock a(0x0504, nullptr, 50, 0); }
  std::filesystem::resize_file(data_ + "/DATA/SHORT.BIN", 8020);
  EXPECT_EQ(FatalText([] { FileBlock b(0x0504, nullptr, 50, 8000); }),
            "File read failed (504=DATA\\SHORT.BIN): 20 of 50 bytes");
}

TEST_F(BlocksTest, TranslationsAndMemoryBlocks) {
  static int fills = 0;
  fills = 0;
  auto fill = [](void** data, std::int32_t* size) {
    fills++;
    std::memset(*data, 0x5A, *size);
  };
  {
    FileBlock m(0xFF01, fill, 64);
    EXPECT_EQ(m.Bytes()[63], 0x5A);
  }
  FileBlock again(0xFF01, fill, 64);  // cached like any block
  EXPECT_EQ(fills, 1);

  // A translation may hand back a buffer of its own; the old one is freed.
  auto shrink = [](void** data, std::int32_t* size) {
    char* p = static_cast<char*>(AllocBlockMemory(4));
    std::memcpy(p, *data, 4);
    *data = p;
    *size = 4;
  };
  FileBlock t(0x0502, shrink);
  EXPECT_EQ(Bytes(t), b_.substr(0, 4));
}

// A budgeted allocator: each block carries its size in front of it.
std::size_t budget = 0, inUse = 0;
void* BudgetAlloc(std::size_t n) {
  if (inUse + n > budget) return nullptr;
  auto* p = static_cast<std::size_t*>(std::malloc(n + sizeof(std::size_t)));
  *p = n;
  inUse += n;
  return p + 1;
}
void BudgetFree(void* q) {
  auto* p = static_cast<std::size_t*>(q) - 1;
  inUse -= *p;
  std::free(p);
}

std::vector<std::string> purgeLog;

TEST_F(BlocksTest, ManyPartsOfOneFileCostAFewStepsEach) {
  // Reading a file in parts, then again from the cache: each open and
  // release looks at a bounded number of cached blocks, however many are cached.
  constexpr int parts = 4096, part = 16;
  Put("DATA/BIG.BIN", Pattern(parts * part, 9));
  FILEMAN.Reset();
  FILEMAN.FileManStart();
  for (int round = 0; round < 2; ++round) {
    const FileBlockStats before = GetFileBlockStats();
    for (int i = 0; i < parts; ++i) {
      FileBlock b(0x0505, nullptr, part, i * part);
      ASSERT_EQ(b.Bytes()[0], static_cast<std::uint8_t>((i * part * 7 + 9) & 0xFF));
    }
    const FileBlockStats after = GetFileBlockStats();
    EXPECT_LE(after.cacheSteps - before.cacheSteps, 4u * parts) << "round " << round;
    if (round == 1) {
      EXPECT_EQ(after.discReads, before.discReads);  // all from the cache
    }
  }
  EXPECT_GE(GetFileBlockStats().cachedBlocks, static_cast<std::uint32_t>(parts));
}

// The cache's lists as a plain model: the directory's list after every block
// of no greater file number, the global one before the first block larger
// than the released one plus 500 bytes.
struct CacheModel {
  struct Block {
    FileNum file;
    std::int32_t offset, size;
  };
  std::vector<Block> dir, global;
  void Release(const Block& b) {
    auto d = dir.begin();
    while (d != dir.end() && d->file <= b.file) ++d;
    dir.insert(d, b);
    auto g = global.begin();
    while (g != global.end() && g->size <= b.size + 500) ++g;
    global.insert(g, b);
  }
  void Take(const Block& b) {
    for (auto* list : {&dir, &global})
      for (auto it = list->begin(); it != list->end(); ++it)
        if (it->file == b.file && it->offset == b.offset && it->size == b.size) {
          list->erase(it);
          break;
        }
  }
};

TEST_F(BlocksTest, TheIndexedCacheKeepsTheListsInTheirOrder) {
  // Memory blocks of three "files" at several offsets, in sizes around the
  // slack, released, reopened and released again in a scrambled order: both
  // lists end as the model's.
  FILEMAN.Reset();
  CacheModel model;
  const FileNum files[3] = {0xFF07, 0xFF02, 0xFF05};
  const std::int32_t sizes[4] = {100, 450, 700, 1300};
  std::uint32_t x = 12345;
  std::vector<CacheModel::Block> cached;
  for (int step = 0; step < 400; ++step) {
    x = x * 1103515245u + 12345u;
    const std::uint32_t r = x >> 8;
    CacheModel::Block b{files[r % 3], static_cast<std::int32_t>((r / 3) % 12) * 2000, sizes[(r / 36) % 4]};
    bool known = false;
    for (const auto& c : cached)
      if (c.file == b.file && c.offset == b.offset) {
        b.size = c.size;  // a cached part is reopened with its own size
        known = true;
      }
    if (known)
      model.Take(b);
    else
      cached.push_back(b);
    {
      FileBlock h(
          b.file, [](void**, std::int32_t*) {}, b.size, b.offset);
    }
    model.Release(b);
  }
  std::vector<std::tuple<int, int, int>> dirList, globalList, dirModel, globalModel;
  for (FileBlockHeader* h = FILEMAN.direntries[0xFF].cached.first; h; h = h->dirLink.next)
    dirList.emplace_back(h->file, h->offset, h->size);
  for (FileBlockHeader* h = FILEMAN.cachedList.first; h; h = h->globalLink.next)
    globalList.emplace_back(h->file, h->offset, h->size);
  for (const auto& b : model.dir) dirModel.emplace_back(b.file, b.offset, b.size);
  for (const auto& b : model.global) globalModel.emplace_back(b.file, b.offset, b.size);
  EXPECT_EQ(dirList.size(), cached.size());
  EXPECT_EQ(dirList, dirModel);
  EXPECT_EQ(globalList, globalModel);
}

class PurgeTest : public BlocksTest {
 protected:
  void SetUp() override {
    BlocksTest::SetUp();
    budget = 1u << 30;
    inUse = 0;
    purgeLog.clear();
    FILEMAN.Reset();
    SetBlockAllocator(BudgetAlloc, BudgetFree);
    FILEMAN.FileManStart();
    { FileBlock big(0x0505); }
    { FileBlock a(0x0501); }
    { FileBlock b(0x0502); }
    SetLandscapePurgeHook([] {
      purgeLog.push_back("landscape, cached " + std::to_string(GetFileBlockStats().cachedBlocks));
      return false;
    });
    SetShapePurgeHook([] { purgeLog.push_back("shapes"); });
    SetImageMapPurgeHook([] { purgeLog.push_back("image maps"); });
  }
  static void Zero(void** data, std::int32_t* size) { std::memset(*data, 0, *size); }
};

std::vector<FileNum> CachedInOrder() {
  std::vector<FileNum> files;
  for (FileBlockHeader* h = FILEMAN.cachedList.first; h; h = h->globalLink.next) files.push_back(h->file);
  return files;
}

TEST_F(PurgeTest, SmallestSufficientBlockGoesFirst) {
  // Released in the order BIG (4000), DIR.DIR (96), A (300), DIR.DIR again, B
  // (50): sizes within 500 bytes of each other keep their release order.
  ASSERT_EQ(CachedInOrder(), (std::vector<FileNum>{0x0501, 0x0500, 0x0502, 0x0505}));
  struct Case {
    std::size_t request;
    FileNum gone;
  } cases[] = {{1000, 0x0505}, {60, 0x0501}, {60, 0x0500}, {10, 0x0502}};
  for (const Case& c : cases) {
    std::vector<FileNum> expect = CachedInOrder();
    std::erase(expect, c.gone);
    ASSERT_TRUE(PurgeCachedBlocks(c.request));
    EXPECT_EQ(CachedInOrder(), expect) << c.request;
  }
  EXPECT_FALSE(PurgeCachedBlocks(1));
}

TEST_F(PurgeTest, LargeRequestFreesTheCacheBeforeAskingTheOtherCaches) {
  // 3 MB with only small blocks cached: every cached block goes first (one
  // retry), then the landscape, shape and image-map caches are asked.
  budget = inUse + (1u << 20);
  const std::string text = FatalText([] { FileBlock big(0xFF02, Zero, 3 << 20); });
  EXPECT_EQ(purgeLog, (std::vector<std::string>{"landscape, cached 0", "shapes", "image maps"}));
  EXPECT_EQ(text, "Memory request failed for 3145728bytes ( 3M   0K   0B)");
}

TEST_F(PurgeTest, RetrySucceedsOnceTheCacheIsFreed) {
  budget = inUse + 200;  // the header fits; 250 bytes of data only after a purge
  FileBlock m(0xFF03, Zero, 250);
  EXPECT_TRUE(m.IsOpen());
  EXPECT_TRUE(purgeLog.empty());
  EXPECT_EQ(CachedInOrder(), (std::vector<FileNum>{0x0500, 0x0502, 0x0505}));  // A sufficed
}

TEST_F(PurgeTest, LandscapeThatGivesMemoryBackEndsThePurge) {
  SetLandscapePurgeHook([] {
    purgeLog.push_back("landscape");
    budget += 1u << 20;
    return true;
  });
  while (FILEMAN.cachedList.first) PurgeCachedBlocks(0);
  budget = inUse;
  FileBlock m(0xFF04, Zero, 1000);
  EXPECT_TRUE(m.IsOpen());
  EXPECT_EQ(purgeLog, (std::vector<std::string>{"landscape"}));
}

}  // namespace
