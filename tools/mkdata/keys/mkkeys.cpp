// mkkeys <source> <output>: writes one key table of directory 0x75.
//
// The kind of table is the source's first word line:
//   events   lines "KEY SHIFTS KIND EVENT": a key-event table of 4-byte
//            entries (key code, shift mask, kind, event index), ended by an
//            entry of kind END (5)
//   codes    lines "KEY c0 .. c7": the key-code table, 54 rows by scan code of
//            8 little-endian 16-bit words (plain, extended, left Shift, right
//            Shift, left Alt, Alt Gr, left Ctrl, right Ctrl); a column is a
//            single character, "space", "-" for none, or a decimal code
//   map      lines "KEY STATE ACTION": a key map of 4-byte KeyMapping entries
//            (scan code, shift-state index, KeyVal3D little-endian); a key
//            and state given twice, or a state the key never reaches (an
//            extended key is looked up in "ext" alone, whatever the
//            modifiers; any other key in plain, alt, ctrl or shift), is
//            refused
// SHIFTS is a '+'-joined list of norm, ext, altl, altgr, ctrll, ctrlr,
// shiftl, shiftr (and alt, ctrl, shift, normext). '#' starts a comment.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "H/keyval3d.h"
#include "writers.h"

namespace {

const std::map<std::string, int> keyNames = {
    {"ESC", 1},        {"1", 2},          {"2", 3},          {"3", 4},           {"4", 5},        {"5", 6},
    {"6", 7},          {"7", 8},          {"8", 9},          {"9", 10},          {"0", 11},       {"MINUS", 12},
    {"EQUALS", 13},    {"BACKSPACE", 14}, {"TAB", 15},       {"Q", 16},          {"W", 17},       {"E", 18},
    {"R", 19},         {"T", 20},         {"Y", 21},         {"U", 22},          {"I", 23},       {"O", 24},
    {"P", 25},         {"LBRACKET", 26},  {"RBRACKET", 27},  {"RETURN", 28},     {"CTRL", 29},    {"A", 30},
    {"S", 31},         {"D", 32},         {"F", 33},         {"G", 34},          {"H", 35},       {"J", 36},
    {"K", 37},         {"L", 38},         {"SEMICOLON", 39}, {"APOSTROPHE", 40}, {"GRAVE", 41},   {"LSHIFT", 42},
    {"BACKSLASH", 43}, {"Z", 44},         {"X", 45},         {"C", 46},          {"V", 47},       {"B", 48},
    {"N", 49},         {"M", 50},         {"COMMA", 51},     {"PERIOD", 52},     {"SLASH", 53},   {"RSHIFT", 54},
    {"KPSTAR", 55},    {"ALT", 56},       {"SPACE", 57},     {"CAPSLOCK", 58},   {"F1", 59},      {"F2", 60},
    {"F3", 61},        {"F4", 62},        {"F5", 63},        {"F6", 64},         {"F7", 65},      {"F8", 66},
    {"F9", 67},        {"F10", 68},       {"NUMLOCK", 69},   {"SCROLLLOCK", 70}, {"KP7", 71},     {"HOME", 71},
    {"KP8", 72},       {"UP", 72},        {"KP9", 73},       {"PGUP", 73},       {"KPMINUS", 74}, {"KP4", 75},
    {"LEFT", 75},      {"KP5", 76},       {"KP6", 77},       {"RIGHT", 77},      {"KPPLUS", 78},  {"KP1", 79},
    {"END", 79},       {"KP2", 80},       {"DOWN", 80},      {"KP3", 81},        {"PGDN", 81},    {"KP0", 82},
    {"INSERT", 82},    {"KPDOT", 83},     {"DELETE", 83},    {"OEM102", 86},     {"F11", 87},     {"F12", 88},
    {"KPENTER", 28},   {"KPSLASH", 53},   {"LMOUSE", 100},
};
const std::map<std::string, int> shiftNames = {
    {"none", 0},   {"norm", 1},   {"ext", 2},   {"normext", 3}, {"altl", 4},     {"altgr", 8},  {"alt", 12},
    {"ctrll", 16}, {"ctrlr", 32}, {"ctrl", 48}, {"shiftl", 64}, {"shiftr", 128}, {"shift", 192}};
const std::map<std::string, int> kindNames = {{"HIT", 0}, {"DBLHIT", 1}, {"HELD", 2}, {"REL", 3}, {"HOT", 4}};
const std::map<std::string, int> eventNames = {{"UNRECOGNISED", 0},
                                               {"ENTER", 1},
                                               {"HELP", 2},
                                               {"CANCEL", 3},
                                               {"NEXTCOMP", 4},
                                               {"PREVCOMP", 5},
                                               {"NEXTGROUP", 6},
                                               {"PREVGROUP", 7},
                                               {"ACCEPT", 8},
                                               {"LEFTMOUSE", 9},
                                               {"RIGHTMOUSE", 10},
                                               {"CENTREMOUSE", 11},
                                               {"LEFTMOUSERLS", 12},
                                               {"U2", 13},
                                               {"U3", 14},
                                               {"U4", 15},
                                               {"U5", 16},
                                               {"U6", 17},
                                               {"U7", 18},
                                               {"U8", 19},
                                               {"U9", 20},
                                               {"U10", 21},
                                               {"U11", 22},
                                               {"U12", 23},
                                               {"U13", 24},
                                               {"U14", 25},
                                               {"U15", 26},
                                               {"LEFTMOUSEHELD", 27},
                                               {"RIGHTONEDIT", 28},
                                               {"LEFTONEDIT", 29},
                                               {"BACKSPACEONEDIT", 30},
                                               {"DELETEONEDIT", 31},
                                               {"SPACEBAR", 32},
                                               {"ASCIICODE", 33}};
const std::map<std::string, int> stateNames = {{"plain", 0}, {"ext", 1},     {"alt", 2},  {"altext", 3},
                                               {"ctrl", 4},  {"ctrlext", 5}, {"shift", 6}};
// The keys that send the extended flag: they share their scan codes with other
// keys, and the key map looks them up in the extended state alone.
const std::set<std::string> extendedKeys = {"UP",   "DOWN", "LEFT",   "RIGHT",  "HOME",    "END",
                                            "PGUP", "PGDN", "INSERT", "DELETE", "KPENTER", "KPSLASH"};
const std::map<std::string, int> actionNames = {
#include "actionnames.inc"
};

std::string where;

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "mkkeys: " << where << ": " << why << "\n";
  std::exit(1);
}

int Lookup(const std::map<std::string, int>& names, const std::string& word, const char* what) {
  auto it = names.find(word);
  if (it == names.end()) Fail(std::string("unknown ") + what + " '" + word + "'");
  return it->second;
}

int Shifts(const std::string& word) {
  int mask = 0;
  std::stringstream in(word);
  for (std::string part; std::getline(in, part, '+');) mask |= Lookup(shiftNames, part, "shift");
  return mask;
}

int Code(const std::string& word) {
  if (word == "-") return 0;
  if (word == "space") return ' ';
  if (word.size() == 1) return static_cast<unsigned char>(word[0]);
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  if (*end != 0 || v < 0 || v > 0xFFFF) Fail("bad character code '" + word + "'");
  return static_cast<int>(v);
}

void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkkeys <source> <output>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "mkkeys: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string kind;
  std::vector<std::uint8_t> out;
  std::vector<std::uint16_t> codes(54 * 8, 0);
  std::set<std::pair<int, int>> mapped;  // (scan code, state) of the map so far
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    where = std::string(argv[1]) + ":" + std::to_string(lineNo);
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    if (kind.empty()) {
      if (w.size() != 1 || (w[0] != "events" && w[0] != "codes" && w[0] != "map")) Fail("first line: events|codes|map");
      kind = w[0];
      continue;
    }
    if (kind == "events") {
      if (w.size() != 4) Fail("KEY SHIFTS KIND EVENT");
      out.push_back(static_cast<std::uint8_t>(Lookup(keyNames, w[0], "key")));
      out.push_back(static_cast<std::uint8_t>(Shifts(w[1])));
      out.push_back(static_cast<std::uint8_t>(Lookup(kindNames, w[2], "kind")));
      out.push_back(static_cast<std::uint8_t>(Lookup(eventNames, w[3], "event")));
    } else if (kind == "codes") {
      if (w.size() != 9) Fail("KEY and 8 columns");
      int scan = Lookup(keyNames, w[0], "key");
      if (scan >= 54) Fail("the key-code table has rows for scan codes 0 to 53 only");
      for (int c = 0; c < 8; ++c)
        codes[static_cast<std::size_t>(scan * 8 + c)] = static_cast<std::uint16_t>(Code(w[c + 1]));
    } else {
      if (w.size() != 3) Fail("KEY STATE ACTION");
      int scan = Lookup(keyNames, w[0], "key");
      if (scan == 0 || scan >= 128) Fail("a key map holds scan codes 1 to 127");
      const int state = Lookup(stateNames, w[1], "shift state");
      const bool reached = extendedKeys.count(w[0]) != 0 ? state == 1 : state % 2 == 0;
      if (!reached) Fail("key '" + w[0] + "' is never looked up in state '" + w[1] + "'");
      if (!mapped.insert({scan, state}).second) Fail("key '" + w[0] + "' in state '" + w[1] + "' is mapped twice");
      out.push_back(static_cast<std::uint8_t>(scan));
      out.push_back(static_cast<std::uint8_t>(state));
      Put16(out, Lookup(actionNames, w[2], "action"));
    }
  }
  if (kind.empty()) Fail("empty source");
  if (kind == "events") out.insert(out.end(), {0, 0, 5, 0});
  if (kind == "codes")
    for (std::uint16_t c : codes) Put16(out, c);
  std::string why;
  if (!mkdata::WriteFileAtomic(argv[2], std::string(out.begin(), out.end()), &why)) {
    std::cerr << "mkkeys: " << why << "\n";
    return 1;
  }
  return 0;
}
