// Writers of the data kit for the file manager's formats: directory lists
// (ROOTS.DIR and the further lists) and DIR.DIR name lists. Tests use them
// to make their directory fixtures; mkdata uses them for the sample data set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// One line of a directory list: directory, parent (-1: a base directory) and
// path step ("." or "": none of its own).
struct DirLine {
  int dir = 0;
  int parent = -1;
  std::string step;
  int line = 0;  // in its source, for messages
};

// Which directories are defined so far (a parent must come first).
struct DirTable {
  bool known[256] = {};
  DirLine lines[256];
};

// Reads a list source: lines "<dir> [<parent>] <step>", blank lines and
// lines starting with '#' or ';' skipped. Checks what the program checks
// (numbers to 255, base directories to 16, parents defined before, steps of
// at most 18 characters, non-base steps not rooted, steps compacting into
// 255 bytes) and adds the lines to `table`. False with the reason in *why.
bool ParseDirListSource(const std::string& text, DirTable& table, std::vector<DirLine>& out, std::string* why);
// The file the program reads: one "<dir> [<parent>] <step>" line each.
std::string DirListText(const std::vector<DirLine>& lines);

// DIR.DIR, binary form: slot i holds names[i] (at most 12 characters), zero
// padded to 16 bytes; an empty name leaves an empty slot.
std::string DirDirBinary(const std::vector<std::string>& names);
// DIR.DIR, text form (as written by hand): one name a line, each line padded
// to 16 bytes (the program needs room to rewrite it into slots).
std::string DirDirText(const std::vector<std::string>& names);

// A name the file manager can keep in a slot: 1 to 12 characters above blank, no separators.
bool SlotName(const std::string& name, std::string* why);

// Writes a file through a temporary file in the same directory and a rename,
// making the directories on the way. False with the reason in *why.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* why);
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* why);
bool MakeDirectories(const std::string& path, std::string* why);

}  // namespace mkdata
