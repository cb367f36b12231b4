// The golden tables of the simulation's runs: the world hash at checkpoints,
// one "step hash" line each ('#' lines are comments), kept in
// tests/movecode/golden/. A run that differs writes NAME.actual.txt into
// $SKYDUEL_GOLDEN_OUT (else the working directory) and names the first
// checkpoint that differs; SKYDUEL_REGENERATE_GOLDEN=1 writes the tables anew.
// The same tables hold in the sanitizer and the release builds.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace goldentable {

// Checkpoints: "step hash" lines, '#' lines are comments.
struct Checkpoint {
  int step;
  std::uint64_t hash;
};

inline std::string GoldenDir() { return std::string(SKYDUEL_SOURCE_DIR) + "/tests/movecode/golden/"; }

inline bool Regenerating() {
  const char* r = std::getenv("SKYDUEL_REGENERATE_GOLDEN");
  return r && std::string(r) == "1";
}

inline std::string OutputPath(const std::string& name) {
  const char* dir = std::getenv("SKYDUEL_GOLDEN_OUT");
  return std::string(dir && *dir ? dir : ".") + "/" + name + ".actual.txt";
}

inline bool WriteTable(const std::string& path, const std::string& title, const std::vector<Checkpoint>& table) {
  std::ofstream out(path);
  out << "# " << title << "\n";
  char line[64];
  for (const Checkpoint& c : table) {
    std::snprintf(line, sizeof line, "%d %016llx\n", c.step, static_cast<unsigned long long>(c.hash));
    out << line;
  }
  return static_cast<bool>(out);
}

inline bool ReadTable(const std::string& path, std::vector<Checkpoint>& table) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Checkpoint c{};
    std::string hex;
    if (!(fields >> c.step >> hex)) return false;
    c.hash = std::strtoull(hex.c_str(), nullptr, 16);
    table.push_back(c);
  }
  return true;
}

// "" when the flight matches its table (or the table was written anew).
inline std::string CheckTable(const std::string& name, const std::string& title, const std::vector<Checkpoint>& got) {
  const std::string path = GoldenDir() + name + ".txt";
  if (Regenerating()) return WriteTable(path, title, got) ? "" : "cannot write " + path;
  std::vector<Checkpoint> want;
  const bool read = ReadTable(path, want);
  std::string differs;
  if (read) {
    const std::size_t n = want.size() < got.size() ? want.size() : got.size();
    for (std::size_t i = 0; i < n && differs.empty(); ++i)
      if (want[i].step != got[i].step || want[i].hash != got[i].hash)
        differs = "first differs at step " + std::to_string(got[i].step);
    if (differs.empty() && want.size() != got.size())
      differs = std::to_string(got.size()) + " checkpoints where the table has " + std::to_string(want.size());
    if (differs.empty()) return "";
  }
  const std::string actual = OutputPath(name);
  WriteTable(actual, title, got);
  return (read ? differs + " of " : "no table at ") + path + " (SKYDUEL_REGENERATE_GOLDEN=1 makes it); got " + actual;
}

}  // namespace goldentable
