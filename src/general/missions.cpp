#include "general/missions.h"

#include "text/textrefs.h"

#include "general/missiondata.inc"

std::uint8_t CampaignHeader[CAMPAIGNHEADER_SIZE];

// Lists 1 to 4 of the tables' entries: the first career, the second, the
// third and the fourth; list 5 the multiplayer missions' two aerodromes (the
// allied one south of the lines, the central one north of them). Positions
// in centimetres of the world, on the ground.
const MissionStartList MissionStartLists[MISSIONSTART_LISTS] = {
    {3, {0, 1, 2}}, {2, {3, 4, 0}}, {2, {5, 6, 0}}, {1, {7, 0, 0}}, {2, {8, 9, 0}},
};
const MissionStartPosition MissionStartPositions[MISSIONSTART_POSITIONS] = {
    {24560000, 100000, 27680200}, {24610000, 100000, 27655000}, {24660000, 100000, 27630000},
    {25167800, 100000, 27000000}, {25120000, 100000, 27040000}, {24880000, 100000, 27310000},
    {24930000, 100000, 27290000}, {24390000, 100000, 27820000}, {42443040, 100000, 16128640},
    {42443040, 100000, 16928640},
};

namespace {
// The texts are enumeration constants of the text data; they are written into
// the entries when the program starts, as the entries' only run-time part.
struct MissionTextsAtStart {
  MissionTextsAtStart() {
    FillMissionEntryTexts();
    FillMultiplayerMissionEntries();
  }
} missionTextsAtStart;

constexpr std::uint32_t kMultiplayerStartList = 5;

MissionEntry MultiplayerEntry(std::uint16_t battlefield, std::int8_t formation) {
  MissionEntry e{};
  e.movie = MOVIE_NONE;
  e.date = 516326400;  // 14 May 1916, seconds after 1 January 1900
  e.timeOfDay = 43800;
  e.startList = kMultiplayerStartList;
  e.battlefield = battlefield;
  // Twelve aircraft in two flights of six. Player n takes roster place
  // n - 1 and the roster's flights are six places apart, so six players
  // fill the first flight and the seventh and eighth lead the second; with
  // flights of four, places 4 and 5 would name no aircraft at all.
  e.aircraft = 12;
  e.flightSize = 6;
  e.formation = formation;
  e.windHeading = 0xC000;
  return e;
}
}  // namespace

// The quick missions' title and description, in the table's order (One on
// One before Ground Attack); both groups share them.
constexpr MissionEntryText kQuickTexts[QUICKMISSION_COUNT / 2] = {
    {TEXTFIRSTFLIGHTTITLE, TEXTFIRSTFLIGHTTEXT},   {TEXTFOLLOWTHELEADERTITLE, TEXTFOLLOWTHELEADERTEXT},
    {TEXTTURKEYSHOOTTITLE, TEXTTURKEYSHOOTTEXT},   {TEXTONEONONETITLE, TEXTONEONONETEXT},
    {TEXTGROUNDATTACKTITLE, TEXTGROUNDATTACKTEXT}, {TEXTSQUADRONENCOUNTERTITLE, TEXTSQUADRONENCOUNTERTEXT},
    {TEXTSTALKINGPREYTITLE, TEXTSTALKINGPREYTEXT}, {TEXTFIRSTPATROLTITLE, TEXTFIRSTPATROLTEXT},
};

void FillMissionEntryTexts() {
  for (int i = 0; i < MISSIONTABLE_ENTRIES; ++i) {
    MissionEntries[i].title = MissionEntryTexts[i].title;
    MissionEntries[i].text = MissionEntryTexts[i].text;
  }
  for (int i = 0; i < QUICKMISSION_COUNT; ++i) {
    MissionEntries[QUICKMISSION_FIRST + i].title = kQuickTexts[i % (QUICKMISSION_COUNT / 2)].title;
    MissionEntries[QUICKMISSION_FIRST + i].text = kQuickTexts[i % (QUICKMISSION_COUNT / 2)].text;
  }
}

MissionEntry* const MultiplayerMissionTable[MULTIPLAYER_MISSIONS] = {
    &MissionEntries[MULTIPLAYERMISSION_FIRST + 0],
    &MissionEntries[MULTIPLAYERMISSION_FIRST + 1],
    &MissionEntries[MULTIPLAYERMISSION_FIRST + 2],
};

void FillMultiplayerMissionEntries() {
  *MultiplayerMissionTable[0] = MultiplayerEntry(0x7A49, 9);   // the melee: a loose gaggle
  *MultiplayerMissionTable[1] = MultiplayerEntry(0x7A4B, 10);  // back to back: a ring facing out
  *MultiplayerMissionTable[2] = MultiplayerEntry(0x7A4A, 11);  // the circle: a ring facing in
}

MissionEntry* const QuickMissionTable[QUICKMISSION_COUNT] = {
    &MissionEntries[QUICKMISSION_FIRST + 0],  &MissionEntries[QUICKMISSION_FIRST + 1],
    &MissionEntries[QUICKMISSION_FIRST + 2],  &MissionEntries[QUICKMISSION_FIRST + 3],
    &MissionEntries[QUICKMISSION_FIRST + 4],  &MissionEntries[QUICKMISSION_FIRST + 5],
    &MissionEntries[QUICKMISSION_FIRST + 6],  &MissionEntries[QUICKMISSION_FIRST + 7],
    &MissionEntries[QUICKMISSION_FIRST + 8],  &MissionEntries[QUICKMISSION_FIRST + 9],
    &MissionEntries[QUICKMISSION_FIRST + 10], &MissionEntries[QUICKMISSION_FIRST + 11],
    &MissionEntries[QUICKMISSION_FIRST + 12], &MissionEntries[QUICKMISSION_FIRST + 13],
    &MissionEntries[QUICKMISSION_FIRST + 14], &MissionEntries[QUICKMISSION_FIRST + 15],
};

const std::uint16_t* MissionTableOf(int gameMode, int* size) {
  const std::uint16_t* table = nullptr;
  int n = 0;
  switch (gameMode) {
    case GM_CAREER0:
      table = MissionTable0, n = MISSIONTABLE0_SIZE;
      break;
    case GM_CAREER1:
      table = MissionTable1, n = MISSIONTABLE1_SIZE;
      break;
    case GM_CAREER3:
      table = MissionTable3, n = MISSIONTABLE3_SIZE;
      break;
    case GM_CAREER2:
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      table = MissionTable2, n = MISSIONTABLE2_SIZE;
      break;
    default:
      break;
  }
  if (size) *size = n;
  return table;
}

int MissionSlot(int gameMode, int position, int variant) {
  int size = 0;
  if (!MissionTableOf(gameMode, &size) || position < 0) return -1;
  int slot = position;
  if (gameMode == GM_CAREER0) {
    if (variant < 0 || variant >= MISSION_VARIANTS) return -1;
    slot = position * MISSION_VARIANTS + variant;
  }
  return slot < size ? slot : -1;
}

const MissionEntry* MissionEntryFor(int gameMode, int position, int variant) {
  const int slot = MissionSlot(gameMode, position, variant);
  if (slot < 0) return nullptr;
  return &MissionEntries[MissionTableOf(gameMode, nullptr)[slot]];
}

std::uint32_t MissionEntryRef(const MissionEntry* entry) {
  if (!entry || entry < MissionEntries || entry >= MissionEntries + MISSIONENTRY_COUNT) return 0;
  return static_cast<std::uint32_t>(entry - MissionEntries) + 1;
}

MissionEntry* MissionEntryOf(std::uint32_t ref) {
  if (ref == 0 || ref > static_cast<std::uint32_t>(MISSIONENTRY_COUNT)) return nullptr;
  return &MissionEntries[ref - 1];
}

const MissionStartList* MissionStartListOf(const MissionEntry& entry) {
  if (entry.startList == 0 || entry.startList > static_cast<std::uint32_t>(MISSIONSTART_LISTS)) return nullptr;
  return &MissionStartLists[entry.startList - 1];
}
