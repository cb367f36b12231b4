// mktext: compiles the text sources into the text directory of a data set.
//
//   mktext --out DIR --header FILE --locale FILE [--fonts MANIFEST] SOURCE...
//
// With --fonts, every font that manifest makes (its "tool:gfx" lines with a
// .font source) must have every character of every text.
// Writes DIR/TEXT00.PAG .. DIR/TEXT2F.PAG (files 0x7101 .. 0x7130),
// DIR/LOCALE.TXT (file 0x7131) and the header of named TextRefs. The header
// is rewritten only when it changes, so that new wording rebuilds no code.
// Every file goes to a temporary file first and is renamed over the old one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fontface.h"
#include "manifest.h"
#include "textc.h"
#include "writers.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool WriteFile(const fs::path& path, const void* data, std::size_t size) {
  std::string why;
  return mkdata::WriteFileAtomic(path.string(), std::string(static_cast<const char*>(data), size), &why);
}

int Usage() {
  std::fprintf(stderr, "usage: mktext --out DIR --header FILE --locale FILE [--fonts MANIFEST] SOURCE...\n");
  return 2;
}

// The fonts a manifest makes, with the characters each draws.
bool FontsOf(const std::string& manifest, std::vector<FontCodes>& fonts) {
  mkdata::Manifest m;
  std::string why;
  if (!mkdata::ReadManifest(manifest, m, &why)) {
    std::fprintf(stderr, "mktext: %s\n", why.c_str());
    return false;
  }
  for (const mkdata::Entry& e : m.entries) {
    const std::string& src = e.source;
    if (e.writer != "tool:gfx" || src.size() < 5 || src.compare(src.size() - 5, 5, ".font") != 0) continue;
    std::ifstream in(src);
    mkgfx::FontSource source;
    FontCodes f;
    f.name = e.name + " (" + fs::path(src).filename().string() + ")";
    if (!in || !mkgfx::ReadFontSource(in, source, &why) || !mkgfx::FontCoverage(source, f.codes, &why)) {
      std::fprintf(stderr, "mktext: %s: %s\n", e.where.c_str(), in ? why.c_str() : "cannot read the font source");
      return false;
    }
    fonts.push_back(std::move(f));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, header, locale, fontManifest;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--out" || a == "--header" || a == "--locale" || a == "--fonts") && i + 1 < argc) {
      (a == "--out" ? outDir : a == "--header" ? header : a == "--locale" ? locale : fontManifest) = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      inputs.push_back(a);
    }
  }
  if (outDir.empty() || header.empty() || locale.empty() || inputs.empty()) return Usage();

  std::vector<TextSource> sources;
  for (const std::string& path : inputs) {
    TextSource s{fs::path(path).filename().string(), ""};
    if (!ReadFile(path, s.text)) {
      std::fprintf(stderr, "mktext: cannot read %s\n", path.c_str());
      return 1;
    }
    sources.push_back(std::move(s));
  }
  std::vector<FontCodes> fonts;
  if (!fontManifest.empty() && !FontsOf(fontManifest, fonts)) return 1;
  TextCompileResult result;
  if (!CompileTextSources(sources, result, fonts)) {
    for (const std::string& e : result.errors) std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  TextSource localeSource{fs::path(locale).filename().string(), ""};
  std::vector<std::uint8_t> localeBytes;
  std::string error;
  if (!ReadFile(locale, localeSource.text)) {
    std::fprintf(stderr, "mktext: cannot read %s\n", locale.c_str());
    return 1;
  }
  if (!CompileLocale(localeSource, localeBytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  std::error_code ec;
  fs::create_directories(outDir, ec);
  fs::create_directories(fs::path(header).parent_path(), ec);
  bool ok = true;
  for (std::size_t p = 0; p < result.pages.size(); ++p)
    ok &= WriteFile(fs::path(outDir) / TextPageFileName(static_cast<int>(p)), result.pages[p].data(),
                    result.pages[p].size());
  ok &= WriteFile(fs::path(outDir) / TEXT_LOCALE_FILENAME, localeBytes.data(), localeBytes.size());
  std::string old;
  if (!ReadFile(header, old) || old != result.header)
    ok &= WriteFile(header, result.header.data(), result.header.size());
  if (!ok) {
    std::fprintf(stderr, "mktext: cannot write the output in %s\n", outDir.c_str());
    return 1;
  }
  return 0;
}
