/*
 * Turns a campaign or mission source text into a directory of game files in two steps.
 * ParseDirectorySource reads the text line by line into a DirectorySource and checks it;
 * MakeDirectory then loads the battlefields it names, empties the output directory of old files
 * and writes the new ones. MakeDirectory repeats none of the parser's checks, so it needs a source
 * that parsed successfully. DirectoryNameFits stands apart and is left to the caller. Failures
 * come back as false, with the reason in *why when that pointer is not null.
 */
#include "campaignsrc.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace mkcampaign {

namespace fs = std::filesystem;
namespace cw = campaignwrite;

namespace {

// A blank string lets a run up to b, which gives an empty result. The casts matter because isspace
// is undefined for negative char values.
std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) a++;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) b--;
  return s.substr(a, b - a);
}

// The number must reach the end of the string, so "12x" fails. An overflowing value is clamped by
// strtol to the limits of long, which the ranges used here then refuse. v is overwritten even on
// failure.
bool ToNumber(const std::string& s, long lo, long hi, long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtol(s.c_str(), &end, 10);
  return *end == 0 && v >= lo && v <= hi;
}

// A relative path that stays inside the compiled battlefields' directory.
bool PlainRelativePath(const std::string& p) {
  // A NUL would make the system read a shorter path than the one given.
  if (p.empty() || p[0] == '/' || p.find_first_of(std::string("\\\0", 2)) != std::string::npos) return false;
  // Compares whole path components, so "a..b.bf" passes while "a/../b.bf" does not.
  for (const fs::path& part : fs::path(p)) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The minimum of 4 asks for at least one character before the extension and keeps the substr start
// in range.
bool EndsWithBf(const std::string& name) { return name.size() >= 4 && Lower(name.substr(name.size() - 3)) == ".bf"; }

}  // namespace

// Makes one pass over the lines, then checks what only the whole source can show. out is reset
// first and may be left half filled on failure.
bool ParseDirectorySource(const std::string& text, DirectorySource& out, std::string* why) {
  out = DirectorySource();
  cw::CampaignSource& h = out.header;
  // Each key leads to the address of its word in out.header, so one branch below can store any of
  // them.
  std::map<std::string, std::int16_t*> words = {{"startairkills", &h.startAirKills},
                                                {"startrank", &h.startRank},
                                                {"groundkills", &h.groundKills},
                                                {"airlosses", &h.airLosses},
                                                {"groundlosses", &h.groundLosses},
                                                {"aces", &h.aces},
                                                {"totalkills", &h.totalKills},
                                                {"goalairkills", &h.goalAirKills},
                                                {"goalrank", &h.goalRank},
                                                {"goalgroundkills", &h.goalGroundKills},
                                                {"limitairlosses", &h.limitAirLosses},
                                                {"limitgroundlosses", &h.limitGroundLosses},
                                                {"goalaces", &h.goalAces},
                                                {"goaltotalkills", &h.goalTotalKills},
                                                {"goalkind", &h.goalKind},
                                                {"length", &h.length},
                                                {"value", &h.value}};
  // size is the full field in the header file, including the byte for the closing NUL.
  struct TextField {
    std::string* text;
    std::size_t size;
  };
  std::map<std::string, TextField> texts = {{"title", {&h.title, cw::H_TITLE_SIZE}},
                                            {"description1", {&h.description1, cw::H_DESCRIPTION1_SIZE}},
                                            {"description2", {&h.description2, cw::H_DESCRIPTION2_SIZE}},
                                            {"endwon", {&h.endWon, cw::H_END_WON_SIZE}},
                                            {"endlost", {&h.endLost, cw::H_END_LOST_SIZE}},
                                            {"pilotname", {&h.pilotName, cw::H_PILOT_NAME_SIZE}}};

  std::map<std::string, int> seen;
  bool kindGiven = false;
  int pilots = 0;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Captures lineNo by reference, so the message names the line being read at the time of the
  // call.
  auto fail = [&](const std::string& what) {
    if (why) *why = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, raw)) {
    lineNo++;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Trim(raw);
    // Tested after trimming, so an indented '#' also starts a comment. A '#' further along belongs
    // to the value.
    if (line.empty() || line[0] == '#') continue;
    const std::size_t sp = line.find_first_of(" \t");
    const std::string key = line.substr(0, sp);
    const std::string value = sp == std::string::npos ? std::string() : Trim(line.substr(sp));

    if (key == "kind") {
      if (kindGiven) return fail("kind given twice");
      if (value != "campaign" && value != "missions") return fail("kind is \"campaign\" or \"missions\"");
      out.campaign = value == "campaign";
      kindGiven = true;
      continue;
    }
    // The kind must come first because the checks below depend on out.campaign.
    if (!kindGiven) return fail("the first line is the kind");
    if (key == "battlefield") {
      if (!PlainRelativePath(value)) return fail("battlefield \"" + value + "\" is no plain relative path");
      const std::string name = fs::path(value).filename().string();
      // Only the last component is limited: "east/ALPHA.BF" is judged as "ALPHA.BF", 9 characters.
      if (name.size() > cw::DIRDIR_NAME_MAX || !EndsWithBf(name)) {
        return fail("battlefield file \"" + name + "\" is no name of at most 12 characters ending in .bf");
      }
      if (out.campaign && !out.battlefields.empty()) return fail("a campaign has one battlefield");
      // The directory holds each file by its name, which the game finds
      // without case: a second file of the name would replace the first.
      for (const std::string& earlier : out.battlefields)
        if (Lower(fs::path(earlier).filename().string()) == Lower(name))
          return fail("battlefield file \"" + name + "\" given twice");
      out.battlefields.push_back(value);
      continue;
    }
    if (!out.campaign) return fail("a mission directory takes only battlefield lines, not \"" + key + "\"");
    // The count is still 0 at a key's first use, so only a repeat fails. pilot is exempt because
    // it comes once per pilot.
    if (key != "pilot" && seen[key]++) return fail(key + " given twice");
    if (auto w = words.find(key); w != words.end()) {
      long v = 0;
      if (!ToNumber(value, -32768, 32767, v)) return fail(key + " wants a 16-bit number");
      *w->second = static_cast<std::int16_t>(v);
      continue;
    }
    if (auto t = texts.find(key); t != texts.end()) {
      // Refused here because PutText would silently cut it. A title field of 60 bytes takes 59
      // characters.
      if (value.size() > t->second.size - 1) {
        return fail(key + " holds at most " + std::to_string(t->second.size - 1) + " characters");
      }
      *t->second.text = value;
      continue;
    }
    if (key == "pilot") {
      if (pilots >= cw::PILOT_COUNT) return fail("more than 44 pilots");
      std::istringstream f(value);
      long v[6] = {};
      // The limits, the names and the arguments to PilotImage share one order and must change
      // together.
      const long lo[6] = {0, 0, 0, 0, -32768, -1}, hi[6] = {5, 3, 6, 4, 32767, 32767};
      const char* names[6] = {"experience (0-5)", "character (0-3)", "morale (0-6)",
                              "orders (0-4)",     "air kills",       "status"};
      for (int i = 0; i < 6; i++) {
        std::string s;
        f >> s;
        // A missing field leaves s empty, which ToNumber refuses.
        if (!ToNumber(s, lo[i], hi[i], v[i])) return fail(std::string("pilot ") + names[i] + " is \"" + s + "\"");
      }
      std::string name;
      // The rest of the line is the name, so it may hold spaces: "2 1 3 0 12 0 Blue Leader" gives
      // six numbers and "Blue Leader".
      std::getline(f, name);
      name = Trim(name);
      if (name.empty() || name.size() > cw::PILOT_NAME_SIZE - 1) return fail("pilot name of 1 to 49 characters");
      // The line order decides the pilot's place in the file. The bound checked above keeps this
      // index inside the array.
      cw::CampaignPilot& p = h.pilots[static_cast<std::size_t>(pilots++)];
      p.image = cw::PilotImage(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                               static_cast<int>(v[3]), static_cast<int>(v[4]), static_cast<int>(v[5]));
      p.name = name;
      continue;
    }
    return fail("unknown key \"" + key + "\"");
  }
  lineNo = 0;
  if (!kindGiven) return fail("no kind given");
  if (out.battlefields.empty()) return fail("no battlefield given");
  // Keys left out keep their defaults, so a missing startrank, goalkind or length passes as 0, 1
  // and 1.
  if (out.campaign) {
    if (pilots != cw::PILOT_COUNT) return fail("a campaign has 44 pilots, not " + std::to_string(pilots));
    if (h.startRank < 0 || h.startRank > 4) return fail("startrank is 0 to 4");
    if (h.goalKind < 1 || h.goalKind > 7) return fail("goalkind is 1 to 7");
    if (h.length <= 0) return fail("length is at least 1");
  }
  return true;
}

bool DirectoryNameFits(const std::string& name, bool campaign, std::string* why) {
  auto fail = [&](const std::string& what) {
    if (why) *why = "directory \"" + name + "\": " + what;
    return false;
  };
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return fail("letters and digits only");
  }
  // An empty name gives 0 and so fails for both kinds. The first letter may be of either case, but
  // "default" must match exactly.
  const char first = static_cast<char>(name.empty() ? 0 : std::toupper(static_cast<unsigned char>(name[0])));
  if (campaign) {
    if (first != 'C' || name.size() > 9) return fail("a campaign's name is C and at most 8 more characters");
  } else if (name != "default" && (first != 'M' || name.size() > 11)) {
    return fail("a mission directory is \"default\" or M and at most 10 more characters");
  }
  return true;
}

bool MakeDirectory(const DirectorySource& src, const std::string& fieldsDir, const std::string& outDir,
                   std::string* why) {
  // Loads every battlefield before touching outDir, so an unreadable one leaves the earlier output
  // as it was. fields[i] belongs to battlefields[i].
  std::vector<std::vector<std::uint8_t>> fields;
  for (const std::string& rel : src.battlefields) {
    const fs::path p = fs::path(fieldsDir) / rel;
    // A directory of the name would end the tool in the read.
    std::error_code regular;
    std::ifstream in;
    if (fs::is_regular_file(p, regular)) in.open(p, std::ios::binary);
    if (!in.is_open()) {
      if (why) *why = "cannot read " + p.string();
      return false;
    }
    fields.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Files of an earlier run that the source no longer names go first.
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) {
    if (why) *why = "cannot make " + outDir + ": " + ec.message();
    return false;
  }
  // Not recursive: subdirectories and their contents stay.
  for (const fs::directory_entry& e : fs::directory_iterator(outDir, ec)) {
    if (e.is_regular_file()) fs::remove(e.path(), ec);
  }
  if (src.campaign) {
    // Works on a copy since src is const. The battlefield's own name replaces the default, and the
    // writer uses it for both the file and its DIR.DIR slot.
    cw::CampaignSource s = src.header;
    s.battlefieldFile = fs::path(src.battlefields[0]).filename().string();
    return cw::WriteCampaignDirectory(outDir, s, fields[0], why);
  }
  // One extra slot holds DIR.DIR itself: three battlefields give 16 * 4 = 64 bytes. The zero fill
  // ends each name, as 12 characters at most go into 16 bytes.
  std::vector<std::uint8_t> dirdir(cw::DIRDIR_SLOT_SIZE * (src.battlefields.size() + 1), 0);
  auto put = [&](std::size_t slot, const std::string& name) {
    for (std::size_t i = 0; i < name.size() && i < cw::DIRDIR_NAME_MAX; i++) {
      dirdir[cw::DIRDIR_SLOT_SIZE * slot + i] = static_cast<std::uint8_t>(name[i]);
    }
  };
  put(0, "DIR.DIR");
  for (std::size_t i = 0; i < src.battlefields.size(); i++) {
    const std::string name = fs::path(src.battlefields[i]).filename().string();
    // Slots follow the source order: the second battlefield has i = 1 and its name starts at byte
    // 32.
    put(i + 1, name);
    if (!cw::detail::WriteBytes(fs::path(outDir) / name, fields[i], why)) return false;
  }
  // Written last, so it is reached only once each battlefield is in place.
  return cw::detail::WriteBytes(fs::path(outDir) / "DIR.DIR", dirdir, why);
}

}  // namespace mkcampaign
