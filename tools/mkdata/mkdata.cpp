// mkdata: builds a data set from its manifest.
//
//   mkdata --manifest FILE --out DIR [--tool NAME=PROGRAM]... [--stamp FILE] [--quiet]
//   mkdata --manifest FILE --out DIR --print-path FILENUM   where a file goes
//   mkdata --manifest FILE --out DIR --print-dir DIRNUM     where a directory goes
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "manifest.h"

namespace {

// Gives exit status 2 for a bad command line, apart from the 1 that main returns when the work
// itself fails.
int Usage() {
  std::fprintf(stderr,
               "usage: mkdata --manifest FILE --out DIR [--tool NAME=PROGRAM]... [--stamp FILE]"
               " [--quiet] [--print-path FILENUM | --print-dir DIRNUM]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string manifestPath, outDir, stamp, printPath, printDir;
  bool quiet = false;
  mkdata::Manifest m;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // Moves i on past the value it takes, so the loop does not read it as an option; false means
    // the command line ended too soon.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--manifest") {
      if (!value(manifestPath)) return Usage();
    } else if (a == "--out") {
      if (!value(outDir)) return Usage();
    } else if (a == "--stamp") {
      if (!value(stamp)) return Usage();
    } else if (a == "--print-path") {
      if (!value(printPath)) return Usage();
    } else if (a == "--print-dir") {
      if (!value(printDir)) return Usage();
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--tool") {
      std::string t;
      if (!value(t)) return Usage();
      // Splits at the first '=', so a program's path may contain more of them. A repeated tool
      // name keeps the last path.
      std::size_t eq = t.find('=');
      if (eq == std::string::npos || eq == 0) return Usage();
      m.tools[t.substr(0, eq)] = t.substr(eq + 1);
    } else {
      return Usage();
    }
  }
  if (manifestPath.empty() || outDir.empty()) return Usage();

  std::string why;
  if (!mkdata::ReadManifest(manifestPath, m, &why)) {
    std::fprintf(stderr, "mkdata: %s\n", why.c_str());
    return 1;
  }

  // A print option only answers the question and returns before anything is built.
  if (!printPath.empty() || !printDir.empty()) {
    mkdata::DirPaths dirs;
    if (!mkdata::ResolveDirectories(m, dirs, &why)) {
      std::fprintf(stderr, "mkdata: %s\n", why.c_str());
      return 1;
    }
    unsigned long n = 0;
    try {
      // Base 0 reads both 0x0F02 and decimal. When both print options are given, the file number
      // wins.
      n = std::stoul(printPath.empty() ? printDir : printPath, nullptr, 0);
    } catch (...) {
      return Usage();
    }
    // A file number carries its directory in the high byte: file 0x0F02 lies in directory 0x0F. A
    // directory number is used as it is.
    int dir = printPath.empty() ? static_cast<int>(n & 0xFF) : static_cast<int>((n >> 8) & 0xFF);
    if (!dirs.known[dir] || dirs.outside[dir]) {
      std::fprintf(stderr, "mkdata: directory %02X is not in the data set\n", dir);
      return 1;
    }
    std::filesystem::path p = std::filesystem::path(outDir) / dirs.path[dir];
    if (!printPath.empty()) {
      bool found = false;
      for (const mkdata::Entry& e : m.entries) {
        if (e.file == n) {
          p /= e.name;
          found = true;
        }
      }
      if (!found) {
        std::fprintf(stderr, "mkdata: file %04lX is not in the manifest\n", n);
        return 1;
      }
    }
    // Only the path goes to standard output and messages go to stderr, so a script can capture the
    // result.
    std::printf("%s\n", p.lexically_normal().string().c_str());
    return 0;
  }

  if (!mkdata::BuildDataSet(m, outDir, quiet, &why)) {
    std::fprintf(stderr, "mkdata: %s\n", why.c_str());
    return 1;
  }
  // Written only after a successful build, so a failed one leaves an earlier stamp untouched. The
  // file is empty; its presence and time are the message.
  if (!stamp.empty()) {
    std::FILE* f = std::fopen(stamp.c_str(), "w");
    if (!f) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", stamp.c_str());
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}
