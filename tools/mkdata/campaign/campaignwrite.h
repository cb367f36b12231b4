// Campaign directories as the program reads them: the 1704-byte header file,
// the pilots file of 44 records of 70 bytes, the battlefield file and the
// directory's own DIR.DIR naming the three (slots 1, 0xFB and 0xFC).
// Header-only and free of the rest of the tree: the campaign tool, the build
// step making broken campaigns for tests, and the tests themselves use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace campaignwrite {

inline constexpr std::size_t HEADER_SIZE = 1704;
inline constexpr std::size_t PILOT_IMAGE_SIZE = 20;
inline constexpr std::size_t PILOT_NAME_SIZE = 50;
inline constexpr std::size_t PILOT_RECORD_SIZE = PILOT_IMAGE_SIZE + PILOT_NAME_SIZE;  // 70
inline constexpr int PILOT_COUNT = 44;  // 24 roster, 12 replacements, 8 reinforcements
inline constexpr std::size_t PILOTS_SIZE = PILOT_RECORD_SIZE * PILOT_COUNT;  // 3080

// Header offsets (16-bit little-endian words, then the text fields).
inline constexpr std::size_t H_START_AIRKILLS = 0;
inline constexpr std::size_t H_START_RANK = 2;
inline constexpr std::size_t H_GROUNDKILLS = 4;
inline constexpr std::size_t H_AIRLOSSES = 6;
inline constexpr std::size_t H_GROUNDLOSSES = 8;
inline constexpr std::size_t H_ACES = 10;
inline constexpr std::size_t H_TOTALKILLS = 12;
inline constexpr std::size_t H_GOAL_AIRKILLS = 14;
inline constexpr std::size_t H_GOAL_RANK = 16;
inline constexpr std::size_t H_GOAL_GROUNDKILLS = 18;
inline constexpr std::size_t H_LIMIT_AIRLOSSES = 20;
inline constexpr std::size_t H_LIMIT_GROUNDLOSSES = 22;
inline constexpr std::size_t H_GOAL_ACES = 24;
inline constexpr std::size_t H_GOAL_TOTALKILLS = 26;
inline constexpr std::size_t H_GOAL_KIND = 28;
inline constexpr std::size_t H_LENGTH = 30;
inline constexpr std::size_t H_VALUE = 32;
inline constexpr std::size_t H_TITLE = 34;
inline constexpr std::size_t H_TITLE_SIZE = 60;
inline constexpr std::size_t H_DESCRIPTION2 = 94;
inline constexpr std::size_t H_DESCRIPTION2_SIZE = 310;
inline constexpr std::size_t H_DESCRIPTION1 = 404;
inline constexpr std::size_t H_DESCRIPTION1_SIZE = 620;
inline constexpr std::size_t H_END_WON = 1024;
inline constexpr std::size_t H_END_WON_SIZE = 310;
inline constexpr std::size_t H_END_LOST = 1334;
inline constexpr std::size_t H_END_LOST_SIZE = 310;
inline constexpr std::size_t H_PILOT_NAME = 1644;
inline constexpr std::size_t H_PILOT_NAME_SIZE = 60;

// DIR.DIR slots of a campaign directory.
inline constexpr int SLOT_BATTLEFIELD = 1;
inline constexpr int SLOT_HEADER = 0xFB;
inline constexpr int SLOT_PILOTS = 0xFC;
inline constexpr int DIRDIR_SLOTS = SLOT_PILOTS + 1;  // 253 slots of 16 bytes
inline constexpr std::size_t DIRDIR_SLOT_SIZE = 16;
inline constexpr std::size_t DIRDIR_NAME_MAX = 12;

// Pilot image bytes (a pilot record as the file stores it).
inline constexpr std::size_t P_EXPERIENCE = 2;  // stored in units of 3
inline constexpr std::size_t P_CHARACTER = 4;
inline constexpr std::size_t P_MORALE = 5;     // stored in units of 40
inline constexpr std::size_t P_ORDERS = 6;     // 16-bit word; its high byte (7) is cleared on loading
inline constexpr std::size_t P_AIRKILLS = 10;  // 16-bit
inline constexpr std::size_t P_STATUS = 12;    // 16-bit: -1 dead, above 0 wounded

struct CampaignPilot {
  std::array<std::uint8_t, PILOT_IMAGE_SIZE> image{};
  std::string name;
};

// A pilot image from its values as stored (experience in threes, morale in forties).
inline std::array<std::uint8_t, PILOT_IMAGE_SIZE> PilotImage(int experience3, int character, int morale40,
                                                             int orders = 0, int airKills = 0, int status = 0) {
  std::array<std::uint8_t, PILOT_IMAGE_SIZE> p{};
  p[P_EXPERIENCE] = static_cast<std::uint8_t>(experience3);
  p[P_CHARACTER] = static_cast<std::uint8_t>(character);
  p[P_MORALE] = static_cast<std::uint8_t>(morale40);
  p[P_ORDERS] = static_cast<std::uint8_t>(orders);
  p[P_ORDERS + 1] = static_cast<std::uint8_t>(orders >> 8);
  p[P_AIRKILLS] = static_cast<std::uint8_t>(airKills);
  p[P_AIRKILLS + 1] = static_cast<std::uint8_t>(airKills >> 8);
  p[P_STATUS] = static_cast<std::uint8_t>(status);
  p[P_STATUS + 1] = static_cast<std::uint8_t>(status >> 8);
  return p;
}

struct CampaignSource {
  // Header words.
  std::int16_t startAirKills = 0;
  std::int16_t startRank = 0;  // 0 to 4
  std::int16_t groundKills = 0;
  std::int16_t airLosses = 0;
  std::int16_t groundLosses = 0;
  std::int16_t aces = 0;
  std::int16_t totalKills = 0;
  std::int16_t goalAirKills = 0;
  std::int16_t goalRank = 0;
  std::int16_t goalGroundKills = 0;
  std::int16_t limitAirLosses = 0;
  std::int16_t limitGroundLosses = 0;
  std::int16_t goalAces = 0;
  std::int16_t goalTotalKills = 0;
  std::int16_t goalKind = 1;  // 1 to 7
  std::int16_t length = 1;    // missions; 0 marks the campaign as not loadable
  std::int16_t value = 0;     // the check word kept with saved games
  // Header texts.
  std::string title;
  std::string description2;
  std::string description1;
  std::string endWon;
  std::string endLost;
  std::string pilotName;  // default name of the player's pilot
  // The 44 pilots in file order: roster 0-23, replacements 0-11, reinforcements 0-7.
  std::array<CampaignPilot, PILOT_COUNT> pilots{};
  // The campaign battlefield's side value (1 gives game mode 8, others 9), and
  // its texts: what the battlefield made for the campaign carries.
  int side = 1;
  std::string news;

  // File names in the directory's DIR.DIR (at most 12 characters each).
  std::string battlefieldFile = "CAMPAIGN.BF";
  std::string headerFile = "HEADER.DAT";
  std::string pilotsFile = "PILOTS.DAT";

  // For broken campaigns (tests): what the directory leaves out or cuts short.
  bool terminateTexts = true;  // false: texts and names fill their fields without a NUL
  bool writeHeader = true;
  bool writePilots = true;
  std::size_t headerBytes = HEADER_SIZE;  // fewer: a short header file
  std::size_t pilotsBytes = PILOTS_SIZE;  // fewer: a short pilots file
  int dirDirSlots = DIRDIR_SLOTS;         // fewer than 253: a DIR.DIR that does not reach the pilots
};

namespace detail {

inline void PutWord(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<std::uint8_t>(u);
  b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

// The text into its field: with a NUL within the field, or (unterminated)
// filling the whole field when the text is that long.
inline void PutText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t size, const std::string& text,
                    bool terminate) {
  const std::size_t room = terminate ? size - 1 : size;
  const std::size_t n = text.size() < room ? text.size() : room;
  for (std::size_t i = 0; i < n; i++) b[at + i] = static_cast<std::uint8_t>(text[i]);
}

inline bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* why) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    if (why) *why = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace detail

// The header file's 1704 bytes (before any cut by headerBytes).
inline std::vector<std::uint8_t> CampaignHeaderBytes(const CampaignSource& s) {
  std::vector<std::uint8_t> b(HEADER_SIZE, 0);
  const std::int16_t words[] = {
      s.startAirKills, s.startRank,      s.groundKills, s.airLosses,       s.groundLosses,   s.aces,
      s.totalKills,    s.goalAirKills,   s.goalRank,    s.goalGroundKills, s.limitAirLosses, s.limitGroundLosses,
      s.goalAces,      s.goalTotalKills, s.goalKind,    s.length,          s.value};
  for (std::size_t i = 0; i < sizeof words / sizeof words[0]; i++) detail::PutWord(b, 2 * i, words[i]);
  const bool t = s.terminateTexts;
  detail::PutText(b, H_TITLE, H_TITLE_SIZE, s.title, t);
  detail::PutText(b, H_DESCRIPTION2, H_DESCRIPTION2_SIZE, s.description2, t);
  detail::PutText(b, H_DESCRIPTION1, H_DESCRIPTION1_SIZE, s.description1, t);
  detail::PutText(b, H_END_WON, H_END_WON_SIZE, s.endWon, t);
  detail::PutText(b, H_END_LOST, H_END_LOST_SIZE, s.endLost, t);
  detail::PutText(b, H_PILOT_NAME, H_PILOT_NAME_SIZE, s.pilotName, t);
  return b;
}

// The pilots file's 3080 bytes (before any cut by pilotsBytes).
inline std::vector<std::uint8_t> CampaignPilotsBytes(const CampaignSource& s) {
  std::vector<std::uint8_t> b(PILOTS_SIZE, 0);
  for (int i = 0; i < PILOT_COUNT; i++) {
    const std::size_t at = PILOT_RECORD_SIZE * static_cast<std::size_t>(i);
    const CampaignPilot& p = s.pilots[static_cast<std::size_t>(i)];
    for (std::size_t k = 0; k < PILOT_IMAGE_SIZE; k++) b[at + k] = p.image[k];
    detail::PutText(b, at + PILOT_IMAGE_SIZE, PILOT_NAME_SIZE, p.name, s.terminateTexts);
  }
  return b;
}

// The campaign directory's DIR.DIR, binary form: dirDirSlots slots of 16
// bytes; slot 0 DIR.DIR, slot 1 the battlefield, 0xFB the header, 0xFC the
// pilots (each where the slot count reaches it).
inline std::vector<std::uint8_t> CampaignDirDirBytes(const CampaignSource& s) {
  const int slots = s.dirDirSlots < 1 ? 1 : s.dirDirSlots;
  std::vector<std::uint8_t> b(DIRDIR_SLOT_SIZE * static_cast<std::size_t>(slots), 0);
  auto put = [&](int slot, const std::string& name) {
    if (slot >= slots) return;
    const std::size_t at = DIRDIR_SLOT_SIZE * static_cast<std::size_t>(slot);
    for (std::size_t i = 0; i < name.size() && i < DIRDIR_NAME_MAX; i++) b[at + i] = static_cast<std::uint8_t>(name[i]);
  };
  put(0, "DIR.DIR");
  put(SLOT_BATTLEFIELD, s.battlefieldFile);
  put(SLOT_HEADER, s.headerFile);
  put(SLOT_PILOTS, s.pilotsFile);
  return b;
}

// The parameter string of a battlefield: nineteen fields, all 0 but the
// fifth, the side, a character whose low five bits are the value ('A' is 1).
inline std::string BattlefieldParameters(int side) {
  std::string s = "0 0 0 0 ";
  s += static_cast<char>('@' + (side & 31));
  s += " @ 0 0 0 0 0 0 0 0 0 0 0 0 0";
  return s;
}

// A battlefield file holding only texts and the parameter string: enough for
// a load for the screens (title, description, news, side), not to be flown.
// An empty text is left out; each text keeps at most 250 bytes.
inline std::vector<std::uint8_t> TextOnlyBattlefieldBytes(const std::string& title, const std::string& description,
                                                          const std::string& news, int side) {
  constexpr std::uint8_t kBfSave = 20, kLinkList = 77, kComment = 94, kTitle = 95, kFamily = 96;
  const std::string head = "BATTLEFIELD 2026-01-01\x1a\n";
  std::vector<std::uint8_t> b(head.begin(), head.end());
  b.push_back(0);
  b.push_back(kBfSave);
  std::vector<std::pair<std::uint8_t, std::string>> records;
  if (!title.empty()) records.emplace_back(kTitle, title);
  if (!description.empty()) records.emplace_back(kComment, description);
  if (!news.empty()) records.emplace_back(kComment, news);
  records.emplace_back(kFamily, BattlefieldParameters(side));
  b.push_back(kLinkList);
  b.push_back(static_cast<std::uint8_t>(records.size()));
  for (const auto& [token, text] : records) {
    const std::size_t n = text.size() < 250 ? text.size() : 250;
    b.push_back(token);
    b.push_back(static_cast<std::uint8_t>(n));
    b.insert(b.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return b;
}

// Writes the campaign directory `dir` (made when missing): its DIR.DIR, the
// battlefield file from `battlefield`, the header and the pilots files as the
// source asks. False with the reason in *why.
inline bool WriteCampaignDirectory(const std::filesystem::path& dir, const CampaignSource& s,
                                   const std::vector<std::uint8_t>& battlefield, std::string* why) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (why) *why = "cannot make " + dir.string() + ": " + ec.message();
    return false;
  }
  if (!detail::WriteBytes(dir / "DIR.DIR", CampaignDirDirBytes(s), why)) return false;
  if (!detail::WriteBytes(dir / s.battlefieldFile, battlefield, why)) return false;
  if (s.writeHeader) {
    std::vector<std::uint8_t> h = CampaignHeaderBytes(s);
    if (s.headerBytes < h.size()) h.resize(s.headerBytes);
    if (!detail::WriteBytes(dir / s.headerFile, h, why)) return false;
  }
  if (s.writePilots) {
    std::vector<std::uint8_t> p = CampaignPilotsBytes(s);
    if (s.pilotsBytes < p.size()) p.resize(s.pilotsBytes);
    if (!detail::WriteBytes(dir / s.pilotsFile, p, why)) return false;
  }
  return true;
}

// The same with the text-only battlefield made from the source's title,
// first description, news and side.
inline bool WriteCampaignDirectory(const std::filesystem::path& dir, const CampaignSource& s, std::string* why) {
  return WriteCampaignDirectory(dir, s, TextOnlyBattlefieldBytes(s.title, s.description1, s.news, s.side), why);
}

}  // namespace campaignwrite
