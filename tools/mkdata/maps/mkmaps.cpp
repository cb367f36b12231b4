// The map writer of the data kit: draws a map source (.map, see mapdraw.h)
// into an IFF picture.
//
//   mkmaps <source> <output>
#include <cstdio>
#include <fstream>
#include <string>

#include "mapdraw.h"
#include "writers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkmaps <source> <output>\n");
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source);
  if (!in) {
    std::fprintf(stderr, "mkmaps: cannot read %s\n", source.c_str());
    return 1;
  }
  const std::size_t slash = source.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : source.substr(0, slash);
  mkmaps::MapPicture map;
  std::string why;
  if (!mkmaps::DrawMap(in, dir, map, &why)) {
    std::fprintf(stderr, "mkmaps: %s: %s\n", source.c_str(), why.c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes = mkmaps::MapPictureFile(map);
  if (!mkdata::WriteFileAtomic(argv[2], std::string(bytes.begin(), bytes.end()), &why)) {
    std::fprintf(stderr, "mkmaps: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
