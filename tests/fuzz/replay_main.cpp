// The replay program of a fuzz target under the normal build: every file of
// the directories and patterns on the command line is fed to the target once.
// A correct refusal returns normally; a crash, a sanitizer report, an escaped
// exception or a hang fails the test. A directory that does not exist is
// skipped (a target may have no committed reproducers yet).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

bool Match(const char* p, const char* s) {
  for (; *p != '\0'; ++p, ++s) {
    if (*p == '*') {
      for (const char* t = s;; ++t) {
        if (Match(p + 1, t)) return true;
        if (*t == '\0') return false;
      }
    }
    if (*s == '\0' || (*p != '?' && *p != *s)) return false;
  }
  return *s == '\0';
}

// A directory (all its files), a file, or a pattern in its last step.
void Collect(const std::string& arg, std::vector<fs::path>& out) {
  std::error_code ec;
  const fs::path path(arg);
  if (fs::is_directory(path, ec)) {
    for (const auto& e : fs::recursive_directory_iterator(path, ec))
      if (e.is_regular_file()) out.push_back(e.path());
    return;
  }
  const std::string leaf = path.filename().string();
  if (leaf.find_first_of("*?") == std::string::npos) {
    if (fs::is_regular_file(path, ec)) out.push_back(path);
    return;
  }
  // Patterns may also stand in the step before the last ("*/DIR.DIR").
  std::vector<fs::path> dirs;
  const fs::path parent = path.parent_path();
  const std::string pleaf = parent.filename().string();
  if (pleaf.find_first_of("*?") != std::string::npos) {
    for (const auto& e : fs::directory_iterator(parent.parent_path(), ec))
      if (e.is_directory() && Match(pleaf.c_str(), e.path().filename().string().c_str())) dirs.push_back(e.path());
  } else {
    dirs.push_back(parent);
  }
  for (const fs::path& d : dirs)
    for (const auto& e : fs::directory_iterator(d, ec))
      if (e.is_regular_file() && Match(leaf.c_str(), e.path().filename().string().c_str())) out.push_back(e.path());
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) Collect(argv[i], files);
  std::sort(files.begin(), files.end());
  int count = 0;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    // An exact-size buffer, so that a read past the end is a sanitizer report.
    auto* exact = new std::uint8_t[copy.size()];
    std::copy(copy.begin(), copy.end(), exact);
    std::fprintf(stderr, "replay %s (%zu bytes)\n", f.string().c_str(), copy.size());
    LLVMFuzzerTestOneInput(exact, copy.size());
    delete[] exact;
    ++count;
  }
  std::fprintf(stderr, "replayed %d inputs\n", count);
  // A target without a single input tests nothing.
  return count > 0 ? 0 : 1;
}
