// The file cache and the path mapping: the cost of one part when a file is
// read in n parts (from disc through the directory's open handle, and again
// from the cache), beside plain fread of the same parts and memcpy of the
// same bytes; and a name looked up without case in a directory of 10000
// files beside the exact name.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/fileman.h"
#include "platform/osfile.h"

namespace {

constexpr int PART = 64;
constexpr int MOST_PARTS = 32768;
constexpr int DIRECTORY_FILES = 10000;

std::string Slot(const std::string& name) {
  std::string s(16, '\0');
  std::memcpy(s.data(), name.data(), std::min<std::size_t>(name.size(), 12));
  return s;
}

// A data set in a fresh directory: BIG.BIN of 32768 parts in directory 5,
// and directory MANY of 10000 files (its stamp a minute old, so that its
// listing may be kept, as a data directory's is).
struct BenchData {
  std::string root, data;
  BenchData() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skyduelbenchXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    data = root + "/data";
    std::filesystem::create_directories(data + "/DATA");
    std::filesystem::create_directories(data + "/MANY");
    std::ofstream(data + "/ROOTS.DIR") << "5 DATA\n";
    std::ofstream(data + "/DIR.DIR", std::ios::binary) << Slot("DIR.DIR") << Slot("ROOTS.DIR");
    std::ofstream(data + "/DATA/DIR.DIR", std::ios::binary) << Slot("DIR.DIR") << Slot("BIG.BIN");
    std::string big(static_cast<std::size_t>(PART) * MOST_PARTS, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    std::ofstream(data + "/DATA/BIG.BIN", std::ios::binary) << big;
    for (int i = 0; i < DIRECTORY_FILES; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%05d.DAT", i);
      std::ofstream(data + "/MANY/" + name) << "x";
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct timespec times[2] = {{now.tv_sec - 60, 0}, {now.tv_sec - 60, 0}};
    utimensat(AT_FDCWD, (data + "/MANY").c_str(), times, 0);
    os::SetFileRoots(data, root + "/user");
  }
  ~BenchData() {
    os::SetFileRoots("", "");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

BenchData& Data() {
  static BenchData d;
  return d;
}

constexpr FileNum BIG = 0x0501;

void ReadParts(int n) {
  for (int i = 0; i < n; ++i) {
    FileBlock b(BIG, nullptr, PART, i * PART);
    benchmark::DoNotOptimize(b.Bytes()[0]);
  }
}

// The first reading: every part from disc, each released into the cache.
void BM_PartsFromDisc(benchmark::State& state) {
  Data();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FILEMAN.Reset();
    FILEMAN.FileManStart();
    state.ResumeTiming();
    ReadParts(n);
  }
  state.SetItemsProcessed(state.iterations() * n);
  FILEMAN.Reset();
}
BENCHMARK(BM_PartsFromDisc)->Arg(1024)->Arg(MOST_PARTS)->Unit(benchmark::kMicrosecond);

// Every part again: answered by the cache.
void BM_PartsFromCache(benchmark::State& state) {
  Data();
  const int n = static_cast<int>(state.range(0));
  FILEMAN.Reset();
  FILEMAN.FileManStart();
  ReadParts(n);
  for (auto _ : state) ReadParts(n);
  state.SetItemsProcessed(state.iterations() * n);
  FILEMAN.Reset();
}
BENCHMARK(BM_PartsFromCache)->Arg(1024)->Arg(MOST_PARTS)->Unit(benchmark::kMicrosecond);

// Reference: the same parts read with plain fread, each into a new buffer.
void BM_PartsWithFread(benchmark::State& state) {
  Data();
  const int n = static_cast<int>(state.range(0));
  const std::string path = Data().data + "/DATA/BIG.BIN";
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    for (int i = 0; i < n; ++i) {
      std::vector<char> part(PART);
      std::fseek(f, static_cast<long>(i) * PART, SEEK_SET);
      benchmark::DoNotOptimize(std::fread(part.data(), 1, PART, f));
    }
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PartsWithFread)->Arg(1024)->Arg(MOST_PARTS)->Unit(benchmark::kMicrosecond);

// Reference: memcpy of the same bytes, part by part.
void BM_PartsWithMemcpy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<char> from(static_cast<std::size_t>(PART) * n, 1), to(PART);
  for (auto _ : state)
    for (int i = 0; i < n; ++i) {
      std::memcpy(to.data(), from.data() + static_cast<std::size_t>(i) * PART, PART);
      benchmark::DoNotOptimize(to.data());
    }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PartsWithMemcpy)->Arg(1024)->Arg(MOST_PARTS)->Unit(benchmark::kMicrosecond);

// A name in a directory of 10000 files, as written and in another case.
void BM_LookupExact(benchmark::State& state) {
  Data();
  for (auto _ : state) benchmark::DoNotOptimize(os::MapPath("MANY\\F05000.DAT"));
}
BENCHMARK(BM_LookupExact);

void BM_LookupOtherCase(benchmark::State& state) {
  Data();
  for (auto _ : state) benchmark::DoNotOptimize(os::MapPath("MANY\\f05000.dat"));
}
BENCHMARK(BM_LookupOtherCase);

// Reference: one stat of the file (what an exact match costs at least).
void BM_LookupStat(benchmark::State& state) {
  const std::string path = Data().data + "/MANY/F05000.DAT";
  for (auto _ : state) {
    struct stat st;
    benchmark::DoNotOptimize(::stat(path.c_str(), &st));
  }
}
BENCHMARK(BM_LookupStat);

}  // namespace
