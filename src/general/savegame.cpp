#include "general/savegame.h"

#include <cstring>
#include <string>

#include "general/missionrec.h"
#include "general/missions.h"
#include "general/recordio.h"
#include "platform/osfile.h"
#include "text/textbuild.h"
#include "text/textref.h"

namespace {

bool (*campaignLoader)(const char*) = nullptr;
SavedRecordCheck recordCheck = nullptr;

bool SavedMode(std::uint8_t mode) { return mode <= GM_CAREER3 || mode == GM_CAMPAIGN8 || mode == GM_CAMPAIGN9; }

// Everything a file holds, checked, before any of it is used.
struct ParsedGame {
  std::uint8_t mode = 0;
  char campaign[CAMPAIGNNAME_SIZE] = {};
  std::uint16_t campaignValue = 0;
  std::uint8_t body[SAVED_RECORD_BYTES];
  std::uint32_t deadTime = 0;
  bool present[DEADWORLD_BLOCKS] = {};
  const std::uint8_t* blocks[DEADWORLD_BLOCKS] = {};
};

bool Parse(const std::uint8_t* bytes, std::size_t size, ParsedGame& g) {
  ByteReader in(bytes, size);
  g.mode = in.Get8();
  if (!in.ok() || !SavedMode(g.mode)) return false;
  if (g.mode > GM_FILEFLIGHT) {
    in.GetBytes(g.campaign, CAMPAIGNNAME_SAVED);
    g.campaign[CAMPAIGNNAME_SAVED] = '\0';
    g.campaignValue = in.Get16();
    if (!in.ok() || !PlainCampaignName(g.campaign)) return false;
  }
  char header[SAVEGAME_HEADER_SIZE];
  if (!in.GetBytes(header, sizeof header)) return false;
  // A file of another kind (or another version) is refused like a damaged one.
  if (std::memcmp(header, SAVEGAME_HEADER, sizeof header) != 0) return false;
  if (in.Get32() != MISSIONRECORD_SIZE) return false;
  in.GetBytes(g.body, sizeof g.body);
  g.deadTime = in.Get32();
  for (int b = 0; b < DEADWORLD_BLOCKS && in.ok(); ++b) {
    g.present[b] = in.Get8() != 0;
    if (g.present[b]) {
      g.blocks[b] = bytes + in.Position();
      in.Skip(DEADWORLD_BLOCKSIZE);
    }
  }
  if (!in.ok()) return false;

  // The indices the record holds into the mission tables and the roster.
  auto word = [&g](int at) {
    return static_cast<std::int16_t>(Get16At(g.body, static_cast<std::size_t>(at - MR_SAVEDFROM)));
  };
  if (MissionSlot(g.mode, word(MR_CAREERPOSITION), g.mode == GM_CAREER0 ? word(MR_VARIANT) : 0) < 0) return false;
  for (int at : {MR_PLAYERPILOT, MR_PLAYERPILOTTO})
    if (word(at) < 0 || word(at) >= ROSTER_PILOTS) return false;
  g.body[MR_PLAYERNAME + MR_PLAYERNAME_SIZE - 1 - MR_SAVEDFROM] = '\0';
  return true;
}

}  // namespace

void SetCampaignLoader(bool (*loadCampaignFile)(const char*)) { campaignLoader = loadCampaignFile; }

void SetSavedRecordCheck(SavedRecordCheck check) { recordCheck = check; }

bool PlainCampaignName(const char* name) {
  if (name[0] == '\0' || std::strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

std::vector<std::uint8_t> SaveGameBytes(const MissionRecord& record) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(SAVEGAME_MAXSIZE);
  ByteWriter out(bytes);
  out.Put8(GameMode);
  if (GameMode > GM_FILEFLIGHT) {
    out.PutBytes(CampaignName, CAMPAIGNNAME_SAVED);
    out.Put16(CampaignValue);
  }
  out.PutBytes(SAVEGAME_HEADER, SAVEGAME_HEADER_SIZE);
  out.Put32(MISSIONRECORD_SIZE);  // the length word, which a loaded record must carry
  out.PutBytes(record.bytes + MR_SAVEDFROM, SAVED_RECORD_BYTES);
  out.Put32(DeadWorld.time);
  for (const std::uint8_t* b : DeadWorld.blocks) {
    out.Put8(b ? 1 : 0);
    if (b) out.PutBytes(b, DEADWORLD_BLOCKSIZE);
  }
  return bytes;
}

bool SaveGame(std::FILE* out, const MissionRecord& record) {
  if (!out) return false;
  const std::vector<std::uint8_t> bytes = SaveGameBytes(record);
  return os::FileWrite(out, bytes.data(), bytes.size()) == bytes.size() && std::fflush(out) == 0;
}

bool SaveGameToFile(const char* gamePath, const MissionRecord& record, bool replace, SaveFailure* why) {
  SaveFailure failure = SaveFailure::Failed;
  if (gamePath && gamePath[0]) {
    // The saved-game directory is made on the first save.
    const std::string path(gamePath);
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos || cut == 0 || os::IsDirectory(path.substr(0, cut).c_str()) ||
        os::MakeDirectory(path.substr(0, cut).c_str())) {
      const std::vector<std::uint8_t> bytes = SaveGameBytes(record);
      switch (os::WriteFileWhole(gamePath, bytes.data(), bytes.size(), replace)) {
        case os::WriteOutcome::Written:
          failure = SaveFailure::None;
          break;
        case os::WriteOutcome::Exists:
          failure = SaveFailure::Exists;
          break;
        case os::WriteOutcome::Failed:
          break;
      }
    }
  }
  if (why) *why = failure;
  return failure == SaveFailure::None;
}

bool SaveGameFile(const char* gamePath, const MissionRecord& record) {
  return SaveGameToFile(gamePath, record, true, nullptr);
}

LoadResult LoadSavedGameBytes(const std::uint8_t* bytes, std::size_t size, MissionRecord& record) {
  static ParsedGame g;  // 3 KB: kept off the stack
  g = ParsedGame{};
  if (!Parse(bytes, size, g)) {
    GameMode = GM_REFUSED;
    return LoadResult::Refused;
  }
  if (g.mode > GM_FILEFLIGHT) {
    // The game goes on the campaign as it is on disc now: one that cannot be
    // loaded, or whose value changed since the game was saved, refuses it
    // (also when the file holds the value 0xFFFF).
    const bool loaded = campaignLoader != nullptr && campaignLoader(g.campaign);
    if (!loaded || g.campaignValue != CampaignValue) {
      GameMode = GM_REFUSED;
      return LoadResult::Refused;
    }
  }
  // After the campaign's load: its pilots' names are texts that load makes.
  if (recordCheck != nullptr && !recordCheck(g.mode, g.body)) {
    GameMode = GM_REFUSED;
    return LoadResult::Refused;
  }
  if (g.mode > GM_FILEFLIGHT) {
    std::memset(CampaignName, 0, sizeof CampaignName);
    std::memcpy(CampaignName, g.campaign, CAMPAIGNNAME_SAVED);
  }

  // Accepted: the old name text goes only now, so a refused file frees nothing.
  TextSystem& ts = TEXTSYSTEM;
  FreePlayerNameText(ts, record);
  GameMode = g.mode;
  record.Set32(MR_LENGTH, MISSIONRECORD_SIZE);
  std::memcpy(record.bytes + MR_SAVEDFROM, g.body, SAVED_RECORD_BYTES);

  FreeDeadWorldBlocks(DeadWorld);
  DeadWorld.time = g.deadTime;
  for (int b = 0; b < DEADWORLD_BLOCKS; ++b) {
    if (!g.present[b]) continue;
    DeadWorld.blocks[b] = new std::uint8_t[DEADWORLD_BLOCKSIZE];
    std::memcpy(DeadWorld.blocks[b], g.blocks[b], DEADWORLD_BLOCKSIZE);
  }
  // An empty stream starts with block 0 even when the file had none.
  if (!DeadWorld.blocks[0]) DeadWorld.blocks[0] = new std::uint8_t[DEADWORLD_BLOCKSIZE]();

  if (g.mode == GM_CAMPAIGN8 || g.mode == GM_CAMPAIGN9) {
    // A campaign flies its own mission, the battlefield its load gave the
    // file-flight entry, as when it was started.
    record.Set32(MR_ENTRY, MissionEntryRef(&CampaignMissionEntry()));
    record.Set32(MR_ENTRY2, MissionEntryRef(&CampaignMissionEntry()));
  } else {
    SelectMissionEntry(record, GameMode);
  }

  const TextRef name = AllocPermText(ts, TempString(ts, reinterpret_cast<const char*>(record.bytes + MR_PLAYERNAME)),
                                     ts.currentpermpage);
  record.Set16(MR_PLAYERNAMEREF, name);
  Put16At(record.Pilot(MR_ROSTER, record.I16(MR_PLAYERPILOT)), PR_NAME, name);
  return LoadResult::Loaded;
}

LoadResult LoadSavedGame(std::FILE* in, MissionRecord& record) {
  std::vector<std::uint8_t> bytes(SAVEGAME_MAXSIZE + 1);
  const std::size_t n = in ? os::FileRead(in, bytes.data(), bytes.size()) : 0;
  return LoadSavedGameBytes(bytes.data(), n, record);
}
