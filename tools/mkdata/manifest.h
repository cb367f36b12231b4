// The manifest of a data set: for every file number, its name, its writer and
// its source. Lines:
//
//   <file number> <name> <writer> [<source>]
//   include <manifest>     another manifest, its sources relative to it
//   include? <manifest>    the same, skipped when the file does not exist
//
// '#' starts a comment; file numbers are hexadecimal (0x0F02) or decimal.
// Writers:
//   dirlist        a directory list (ROOTS.DIR, the further lists) from its
//                  source; the lists are read in manifest order and give the
//                  directories their paths
//   dirdir         the directory's DIR.DIR (binary form) from the manifest's
//                  lines for that directory; its slot must be 0, its name DIR.DIR
//   dirdir-text    the same in the text form written by hand
//   copy           the source as it stands
//   tool:<name>    a program given on the command line (--tool name=path),
//                  run as `program <source> <output>`
//   external       made by another build step; only listed in DIR.DIR
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "writers.h"

namespace mkdata {

struct Entry {
  std::uint16_t file = 0;
  std::string name;
  std::string writer;
  std::string source;  // absolute, or "" when the writer takes none
  std::string where;   // manifest and line, for messages
};

struct Manifest {
  std::vector<Entry> entries;  // in manifest order
  std::map<std::string, std::string> tools;
};

bool ReadManifest(const std::string& path, Manifest& m, std::string* why);

// Directory paths of the data set, relative to its root, from the dirlist
// entries. A directory outside the data set (a "U:" or absolute root) has
// outside set: the kit writes nothing there.
struct DirPaths {
  bool known[256] = {};
  bool outside[256] = {};
  std::string path[256];  // "" for the root itself, else "A/B"
};
bool ResolveDirectories(const Manifest& m, DirPaths& dirs, std::string* why);

// Writes the data set into `outDir`, reporting each file on `progress`.
bool BuildDataSet(const Manifest& m, const std::string& outDir, bool quiet, std::string* why);

}  // namespace mkdata
