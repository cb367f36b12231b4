// mkshape <source> <output>: one shape file from its source, checked as the
// program would walk it. A group's members must be shapes of the manifest
// beside the source.
#include <filesystem>
#include <iostream>
#include <string>

#include "shapeasm.h"
#include "writers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkshape <source> <output>\n";
    return 2;
  }
  const std::string source = argv[1], output = argv[2];
  mkshape::Diagnostic d;
  mkshape::Assembled shape;
  const std::string manifest = (std::filesystem::path(source).parent_path() / "manifest").string();
  if (!mkshape::Assemble(source, shape, d) || !mkshape::CheckShape(shape, mkshape::ShapesOfManifest(manifest), d)) {
    std::cerr << d.Format() << "\n";
    return 1;
  }
  std::string why;
  if (!mkdata::WriteFileAtomic(output, shape.bytes, &why)) {
    std::cerr << output << ": " << why << "\n";
    return 1;
  }
  return 0;
}
