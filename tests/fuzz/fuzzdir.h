// A private working directory for the whole fuzz process, removed at exit,
// and small helpers to put an input there as files.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class ProcessDir {
 public:
  ProcessDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/skyduelfuzzXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    root_ = pattern;
  }
  ~ProcessDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// The one directory of this process (made on first use).
inline const std::string& Root() {
  static ProcessDir dir;
  return dir.root();
}

inline void PutFile(const std::string& path, const void* data, std::size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void PutFile(const std::string& path, std::string_view text) { PutFile(path, text.data(), text.size()); }

// Empties a directory but keeps it.
inline void ClearDir(const std::string& path, const std::vector<std::string>& keep = {}) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
    bool kept = false;
    for (const std::string& k : keep) kept = kept || e.path().filename() == k;
    if (!kept) std::filesystem::remove_all(e.path(), ec);
  }
}

// Splits an input into parts at lines holding only "%%" (a fuzzer keeps such
// a separator as it found it in the seeds).
inline std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size, std::size_t most) {
  std::vector<std::string> parts(1);
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  while (at <= all.size()) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(at, end - at);
    if (line == "%%" && parts.size() < most) {
      parts.emplace_back();
    } else {
      parts.back().append(line);
      if (end < all.size()) parts.back() += '\n';
    }
    at = end + 1;
  }
  return parts;
}

}  // namespace fuzz
