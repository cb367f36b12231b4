/*
 * Turns a manifest, a text with one line per numbered file, into a data set on disk. Lines are
 * gathered into entries across nested includes, then the directory lists those entries name are
 * parsed into one table, from which each directory number gets its path. The high byte of a file
 * number picks the directory and the low byte the slot in it. Building checks every entry before
 * it writes the first file, then goes through the entries again in manifest order. Failures return
 * false with the reason in *why, mostly led by the manifest and line concerned.
 */
#include "manifest.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace mkdata {

namespace fs = std::filesystem;

namespace {

// Base 0 lets the prefix choose the radix: "0x10" is 16, "010" is 8 and "10" is 10. Trailing
// characters, as in "12x", and values above 0xFFFF are refused, and *out is then left untouched.
bool ParseFileNum(const std::string& s, std::uint16_t* out) {
  if (s.empty()) return false;
  std::size_t used = 0;
  unsigned long v = 0;
  try {
    v = std::stoul(s, &used, 0);
  } catch (...) {
    return false;
  }
  if (used != s.size() || v > 0xFFFF) return false;
  *out = static_cast<std::uint16_t>(v);
  return true;
}

// Appends to m, so included lines land at the point of their include and a failed read leaves the
// earlier entries behind. The depth limit also ends a manifest that includes itself.
bool ReadManifestInto(const std::string& path, Manifest& m, int depth, std::string* why) {
  if (depth > 8) {
    *why = path + ": includes nest too deep";
    return false;
  }
  std::string text;
  if (!ReadWholeFile(path, text, why)) return false;
  const fs::path base = fs::path(path).parent_path();
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    lineNo++;
    if (std::size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    const std::string where = path + ":" + std::to_string(lineNo);
    if (w[0] == "include" || w[0] == "include?") {
      if (w.size() != 2) {
        *why = where + ": include takes one manifest";
        return false;
      }
      fs::path inc = base / w[1];
      // Only absence is forgiven: an optional manifest that exists must still parse.
      if (w[0] == "include?" && !fs::exists(inc)) continue;
      if (!ReadManifestInto(inc.string(), m, depth + 1, why)) return false;
      continue;
    }
    if (w.size() < 3 || w.size() > 4) {
      *why = where + ": expected <file number> <name> <writer> [<source>]";
      return false;
    }
    Entry e;
    e.where = where;
    if (!ParseFileNum(w[0], &e.file)) {
      *why = where + ": bad file number \"" + w[0] + "\"";
      return false;
    }
    e.name = w[1];
    e.writer = w[2];
    // Sources are relative to the manifest holding the line, which for an include may differ from
    // the top one.
    if (w.size() == 4) e.source = (base / w[3]).lexically_normal().string();
    m.entries.push_back(e);
  }
  return true;
}

bool OutsideStep(const std::string& step) {
  return (step.size() >= 2 && step[1] == ':') || (!step.empty() && (step[0] == '\\' || step[0] == '/'));
}

// Trailing slashes go so that joining with "/" never doubles them; a step of slashes alone becomes
// empty.
std::string Slashes(std::string s) {
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// Resolves the parents first and keeps each result in d, so shared parents are worked out once.
// known is set only at the end, so a loop keeps recursing until the depth check: with 256
// directories, a chain without a repeat cannot go past depth 255.
bool PathOf(int dir, const DirTable& t, DirPaths& d, int depth, std::string* why) {
  if (d.known[dir]) return true;
  if (!t.known[dir]) {
    *why = "directory " + std::to_string(dir) + " is not defined by any list";
    return false;
  }
  if (depth > 255) {
    *why = "the parents of directory " + std::to_string(dir) + " form a loop";
    return false;
  }
  const DirLine& l = t.lines[dir];
  const std::string step = l.step == "." ? "" : l.step;
  if (l.parent < 0) {
    d.outside[dir] = OutsideStep(step);
    d.path[dir] = d.outside[dir] ? step : Slashes(step);
  } else {
    if (!PathOf(l.parent, t, d, depth + 1, why)) return false;
    d.outside[dir] = d.outside[l.parent];
    const std::string& p = d.path[l.parent];
    // Parent "A" and step "B\C\" give "A/B/C". An empty parent adds no "/", since a leading slash
    // would make the path absolute and drop the output directory when the two are joined.
    d.path[dir] = step.empty() ? p : (p.empty() ? Slashes(step) : p + "/" + Slashes(step));
  }
  d.known[dir] = true;
  return true;
}

bool ResolveWithLists(const Manifest& m, DirPaths& dirs, std::map<std::uint16_t, std::vector<DirLine>>& lists,
                      std::string* why) {
  // One table is shared by all lists, and paths are resolved only after the last is parsed, so a
  // directory may have its parent in a later list.
  DirTable table;
  table.known[0] = true;  // root 0, the data set's own root
  table.lines[0] = DirLine{0, -1, ".", 0};
  for (const Entry& e : m.entries) {
    if (e.writer != "dirlist") continue;
    std::string text;
    if (!ReadWholeFile(e.source, text, why)) {
      *why = e.where + ": " + *why;
      return false;
    }
    std::vector<DirLine>& lines = lists[e.file];
    if (!ParseDirListSource(text, table, lines, why)) {
      *why = e.source + " " + *why;
      return false;
    }
  }
  dirs = DirPaths();
  for (int d = 0; d < 256; d++) {
    if (table.known[d] && !PathOf(d, table, dirs, 0, why)) return false;
  }
  return true;
}

bool RunTool(const std::string& program, const std::string& source, const std::string& output, std::string* why) {
  // No shell: paths with blanks or shell characters stay single arguments.
  std::vector<std::string> args = {program, source, output};
  std::vector<char*> argv;
  // These pointers reach into the strings of args, which must stay unchanged until the spawn; the
  // list has to end in a null pointer.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    *why = "cannot run " + program;
    return false;
  }
  int status = 0;
  // Death by a signal counts as failure too, not just a non-zero exit code.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = program + " failed on " + source;
    return false;
  }
  return true;
}

}  // namespace

bool ReadManifest(const std::string& path, Manifest& m, std::string* why) { return ReadManifestInto(path, m, 0, why); }

bool ResolveDirectories(const Manifest& m, DirPaths& dirs, std::string* why) {
  std::map<std::uint16_t, std::vector<DirLine>> lists;
  return ResolveWithLists(m, dirs, lists, why);
}

bool BuildDataSet(const Manifest& m, const std::string& outDir, bool quiet, std::string* why) {
  DirPaths dirs;
  std::map<std::uint16_t, std::vector<DirLine>> lists;
  if (!ResolveWithLists(m, dirs, lists, why)) return false;

  static const std::set<std::string> writers = {"dirlist", "dirdir", "dirdir-text", "copy", "external"};
  std::map<std::uint16_t, const Entry*> byNumber;
  std::map<int, std::vector<std::string>> slots;  // directory -> DIR.DIR names
  for (const Entry& e : m.entries) {
    const int dir = e.file >> 8, slot = e.file & 0xFF;
    // what may refer to *why itself, as in the SlotName check; the new text is built in full
    // before it is assigned.
    auto fail = [&](const std::string& what) {
      *why = e.where + ": " + what;
      return false;
    };
    if (!SlotName(e.name, why)) return fail(*why);
    // Numbers must be unique across all includes, as lists and slots are keyed by them.
    if (!byNumber.emplace(e.file, &e).second) return fail("file number given twice");
    const bool tool = e.writer.rfind("tool:", 0) == 0;
    if (!tool && !writers.count(e.writer)) return fail("unknown writer \"" + e.writer + "\"");
    if (tool && !m.tools.count(e.writer.substr(5))) {
      return fail("no --tool given for \"" + e.writer.substr(5) + "\"");
    }
    const bool takesSource = e.writer == "dirlist" || e.writer == "copy" || tool;
    if (takesSource && e.source.empty()) return fail("writer " + e.writer + " needs a source");
    if (!takesSource && !e.source.empty()) return fail("writer " + e.writer + " takes no source");
    if (dir == 0xFF) return fail("directory 0xFF holds memory blocks, not files");
    if (!dirs.known[dir]) return fail("directory " + std::to_string(dir) + " is not defined by any list");
    if (dirs.outside[dir]) return fail("directory " + std::to_string(dir) + " lies outside the data set");
    const bool isDirDir = e.writer == "dirdir" || e.writer == "dirdir-text";
    // Holds both ways: 0x9700 must have a dirdir writer, and 0x9709 must not.
    if (isDirDir != (slot == 0)) return fail("slot 0 and only slot 0 is the DIR.DIR of its directory");
    if (isDirDir && e.name != "DIR.DIR") return fail("a directory's slot 0 is named DIR.DIR");
    std::vector<std::string>& names = slots[dir];
    // Unlisted slots stay as empty names: with only slots 0 and 9 given, names has ten elements
    // and 1 to 8 are empty.
    if (names.size() <= static_cast<std::size_t>(slot)) names.resize(slot + 1);
    names[slot] = e.name;
  }
  for (const auto& [dir, names] : slots) {
    if (!byNumber.count(static_cast<std::uint16_t>(dir << 8))) {
      *why = "directory " + std::to_string(dir) + " has files but no DIR.DIR line";
      return false;
    }
  }

  const std::size_t total = m.entries.size();
  std::size_t done = 0;
  // The slots are complete by now, so a DIR.DIR line may stand before the files it lists. An error
  // in this pass leaves the files already written in place.
  for (const Entry& e : m.entries) {
    const int dir = e.file >> 8;
    const std::string rel = dirs.path[dir].empty() ? e.name : dirs.path[dir] + "/" + e.name;
    const std::string out = (fs::path(outDir) / rel).string();
    done++;
    if (!quiet) {
      std::printf("mkdata: [%zu/%zu] %04X %s (%s)\n", done, total, e.file, rel.c_str(), e.writer.c_str());
      std::fflush(stdout);
    }
    std::string bytes;
    bool ok = true;
    if (e.writer == "dirlist") {
      bytes = DirListText(lists[e.file]);
    } else if (e.writer == "dirdir") {
      bytes = DirDirBinary(slots[dir]);
    } else if (e.writer == "dirdir-text") {
      bytes = DirDirText(slots[dir]);
    } else if (e.writer == "copy") {
      ok = ReadWholeFile(e.source, bytes, why);
    } else if (e.writer == "external") {
      // A missing external file only warns, so the build can run before the program that makes it.
      if (!fs::exists(out)) std::fprintf(stderr, "mkdata: warning: %s not made (yet)\n", out.c_str());
      continue;
    } else {
      // The tool writes its output itself, so the directory must exist beforehand. The continue
      // below matters: bytes is still empty here, and falling through would replace the tool's
      // output with an empty file.
      if (!MakeDirectories(fs::path(out).parent_path().string(), why)) return false;
      ok = RunTool(m.tools.at(e.writer.substr(5)), e.source, out, why);
      if (!ok) {
        *why = e.where + ": " + *why;
        return false;
      }
      continue;
    }
    if (!ok || !WriteFileAtomic(out, bytes, why)) {
      *why = e.where + ": " + *why;
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
