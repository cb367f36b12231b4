// The image writer of the data kit: the blend table and generated image maps.
//
//   mkimages <source> <output>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "images.h"
#include "writers.h"

// Reads the source, lets Build make the whole file in memory and writes it only if that succeeded,
// so a bad source never reaches the write. Wrong usage exits with 2, other failures with 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkimages <source> <output>\n");
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source);
  if (!in) {
    std::fprintf(stderr, "mkimages: cannot read %s\n", source.c_str());
    return 1;
  }
  // Palette names are relative to the source, so its directory goes along; a bare file name uses
  // the current one.
  const std::size_t slash = source.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : source.substr(0, slash);
  std::vector<std::uint8_t> out;
  std::string why;
  if (!mkimages::Build(in, dir, out, &why)) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), why.c_str());
    return 1;
  }
  if (!mkdata::WriteFileAtomic(argv[2], std::string(out.begin(), out.end()), &why)) {
    std::fprintf(stderr, "mkimages: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
