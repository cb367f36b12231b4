/*
 * Reads directory lists from their source form, writes them and tables of names as text or as
 * 16-byte records, and holds the file helpers for reading and writing. ParseDirListSource checks
 * lines against a DirTable that the caller keeps, so a parent may come from a list parsed earlier
 * with the same table. The functions that can fail return false and put the reason in why.
 * WriteFileAtomic makes the parent directory through MakeDirectories before it writes.
 */
#include "writers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace mkdata {

namespace {

constexpr int MAX_STEP = 18;
// Limit for all the steps of one list together, each counted with one extra byte.
constexpr int MAX_COMPACT = 255;

std::string At(int line) { return "line " + std::to_string(line) + ": "; }

// Three digits at most keep the value under 1000, so it cannot overflow; callers test the real
// limit. The target is left alone on failure.
bool ReadNumber(const std::string& word, int* value) {
  if (word.empty() || word.size() > 3) return false;
  int v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

// A line holds a directory number, an optional parent number and an optional step. Lines accepted
// before a faulty one stay in table and out when this returns false.
bool ParseDirListSource(const std::string& text, DirTable& table, std::vector<DirLine>& out, std::string* why) {
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  int compacted = 0;
  while (std::getline(in, raw)) {
    lineNo++;
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty() || w[0][0] == '#' || w[0][0] == ';') continue;
    DirLine d;
    d.line = lineNo;
    std::size_t k = 0;
    if (!ReadNumber(w[k++], &d.dir) || d.dir > 255) {
      *why = At(lineNo) + "directory number from 0 to 255 expected, not \"" + w[0] + "\"";
      return false;
    }
    // A second word that starts with a digit is taken as the parent. A step like 3DATA therefore
    // needs a parent before it: "5 2 3DATA" passes, "5 3DATA" fails.
    if (k < w.size() && w[k][0] >= '0' && w[k][0] <= '9') {
      if (!ReadNumber(w[k], &d.parent) || d.parent > 255) {
        *why = At(lineNo) + "parent number from 0 to 255 expected, not \"" + w[k] + "\"";
        return false;
      }
      k++;
      // A directory that names itself as parent is a base directory, marked by -1.
      if (d.parent == d.dir) d.parent = -1;
    }
    if (k < w.size()) d.step = w[k++];
    if (k < w.size() && w[k][0] != '#' && w[k][0] != ';') {
      *why = At(lineNo) + "unexpected \"" + w[k] + "\" after the step";
      return false;
    }
    if (static_cast<int>(d.step.size()) > MAX_STEP) {
      *why = At(lineNo) + "step \"" + d.step + "\" longer than 18 characters";
      return false;
    }
    if (d.parent < 0) {
      if (d.dir > 16) {
        *why = At(lineNo) + "base directory " + std::to_string(d.dir) + " over 16";
        return false;
      }
    } else {
      // Parents must come first, in this list or an earlier one with the same table.
      if (!table.known[d.parent]) {
        *why = At(lineNo) + "parent " + std::to_string(d.parent) + " not defined before";
        return false;
      }
      if (!d.step.empty() && (d.step[0] == '\\' || (d.step.size() >= 2 && d.step[1] == ':'))) {
        *why = At(lineNo) + "step \"" + d.step + "\" of a directory with a parent starts with a root";
        return false;
      }
    }
    if (!d.step.empty() && d.step != ".") {
      // DATA adds 5. Thirteen steps of 18 characters make 247 bytes, and a fourteenth makes 266
      // and fails.
      compacted += static_cast<int>(d.step.size()) + 1;
      if (compacted > MAX_COMPACT) {
        *why = At(lineNo) + "the steps of this list pass 255 bytes";
        return false;
      }
    }
    if (d.step.empty()) d.step.assign(1, '.');
    table.known[d.dir] = true;
    // A directory given twice replaces its table entry, while out keeps both lines.
    table.lines[d.dir] = d;
    out.push_back(d);
  }
  return true;
}

std::string DirListText(const std::vector<DirLine>& lines) {
  std::string s;
  for (const DirLine& d : lines) {
    s += std::to_string(d.dir);
    if (d.parent >= 0) {
      s += ' ';
      s += std::to_string(d.parent);
    }
    s += ' ';
    s += d.step.empty() ? std::string(1, '.') : d.step;
    s += "\r\n";
  }
  return s;
}

// Each name gets a 16-byte slot of which it fills at most 12, so the last four bytes stay zero.
// The second name starts at byte 16.
std::string DirDirBinary(const std::vector<std::string>& names) {
  std::string s(16 * names.size(), '\0');
  for (std::size_t i = 0; i < names.size(); i++) {
    std::memcpy(&s[16 * i], names[i].data(), std::min<std::size_t>(names[i].size(), 12));
  }
  return s;
}

std::string DirDirText(const std::vector<std::string>& names) {
  // The program rewrites the list in place into 16-byte slots: each name's
  // line is padded to 16 bytes so the text is long enough to hold them.
  std::string s;
  for (const std::string& n : names) {
    std::string line = n;
    // 14 characters and the line end make 16 bytes. A longer name would be cut here; the 12 that
    // SlotName allows fit.
    line.resize(14, ' ');
    s += line + "\r\n";
  }
  return s;
}

bool SlotName(const std::string& name, std::string* why) {
  if (name.empty() || name.size() > 12) {
    *why = "name \"" + name + "\" must have 1 to 12 characters";
    return false;
  }
  for (char c : name) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would count
    // as blanks.
    if (static_cast<unsigned char>(c) <= ' ' || c == '\\' || c == '/' || c == ':') {
      *why = "name \"" + name + "\" holds a blank or a separator";
      return false;
    }
  }
  return true;
}

bool MakeDirectories(const std::string& path, std::string* why) {
  std::error_code ec;
  // A directory that already exists sets no error, so repeated calls succeed.
  std::filesystem::create_directories(path, ec);
  if (ec) {
    *why = "cannot make directory " + path + ": " + ec.message();
    return false;
  }
  return true;
}

// Writes to a temporary file beside the target and then renames it, so a failed write leaves the
// old file as it was.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* why) {
  std::filesystem::path p(path);
  if (p.has_parent_path() && !MakeDirectories(p.parent_path().string(), why)) return false;
  std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out errors of buffered writes before the test, which also catches a failed
    // open.
    out.flush();
    if (!out) {
      *why = "cannot write " + tmp;
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *why = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read " + path;
    return false;
  }
  std::ostringstream s;
  // An empty file sets the fail bit of s, but str() still gives an empty string, so it counts as
  // read.
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

}  // namespace mkdata
