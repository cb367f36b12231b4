// The screen-picture writer of the data kit: draws a screen source (.scr,
// see screendraw.h) into an IFF picture.
//
//   mkscreen <source> <output>
#include <cstdio>
#include <fstream>
#include <string>

#include "screendraw.h"
#include "writers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkscreen <source> <output>\n");
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source);
  if (!in) {
    std::fprintf(stderr, "mkscreen: cannot read %s\n", source.c_str());
    return 1;
  }
  const std::size_t slash = source.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : source.substr(0, slash);
  mkscreen::ScreenPicture picture;
  std::string why;
  if (!mkscreen::DrawScreen(in, dir, picture, &why)) {
    std::fprintf(stderr, "mkscreen: %s: %s\n", source.c_str(), why.c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes = mkscreen::ScreenPictureFile(picture);
  if (!mkdata::WriteFileAtomic(argv[2], std::string(bytes.begin(), bytes.end()), &why)) {
    std::fprintf(stderr, "mkscreen: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
