// A small data set in the fuzz process's data directory: ROOTS.DIR naming
// one directory per entry, each with a binary DIR.DIR, so that an input can
// be read through the file manager by file number as the game reads it.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzzgame.h"

namespace fuzz {

// Slot i of the list names names[i] (slot 0 is DIR.DIR itself).
inline std::string DirDirBytes(const std::vector<std::string>& names) {
  std::string bytes(16 * names.size(), '\0');
  for (std::size_t i = 0; i < names.size(); ++i)
    std::memcpy(&bytes[16 * i], names[i].data(), std::min<std::size_t>(names[i].size(), 12));
  return bytes;
}

// directories: number, name and the DIR.DIR names of each.
struct DataDir {
  int number;
  std::string name;
  std::vector<std::string> files;
};

inline void PutDataSet(const std::vector<DataDir>& dirs) {
  const std::string& data = Game().data;
  std::string roots;
  for (const DataDir& d : dirs) {
    roots += std::to_string(d.number) + " 0 " + d.name + "\n";
    PutFile(data + "/" + d.name + "/DIR.DIR", DirDirBytes(d.files));
  }
  PutFile(data + "/ROOTS.DIR", roots);
  PutFile(data + "/DIR.DIR", DirDirBytes({"DIR.DIR", "ROOTS.DIR"}));
}

}  // namespace fuzz
