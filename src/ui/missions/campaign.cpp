// The campaign loader. A campaign directory is outside input: everything is
// read into scratch and checked first, and only a campaign that can be loaded
// changes the game state, so that a broken directory is refused without
// ending the program and without touching the loaded campaign.
#include "ui/missions/campaign.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "files/fileman.h"
#include "general/gamestate.h"
#include "general/missions.h"
#include "general/recordio.h"
#include "general/savegame.h"
#include "platform/osfile.h"
#include "text/textbuild.h"
#include "text/textformat.h"
#include "ui/career/uigen.h"

namespace {

// The names' page. It is kept on one page number from load to load where it
// can be, so that the TextRefs a saved game holds in its pilot records name
// the same strings when the campaign is loaded again.
TextRef campaignPage = 0;
// The battlefields the loaded campaign's DIR.DIR names, slot 1 on without a
// gap: its missions in order. 0 while no campaign has been loaded.
int campaignFields = 0;

constexpr int DIRDIR_SLOT = 16;
constexpr int DIRDIR_NAME = 12;
constexpr std::size_t DIRDIR_READMAX = 1 << 20;
constexpr int kSlots[] = {CAMPAIGN_BATTLEFIELD & 0xFF, CAMPAIGN_HEADERFILE & 0xFF, CAMPAIGN_PILOTSFILE & 0xFF};

bool AboveBlank(std::uint8_t c) { return c > ' '; }

// A DIR.DIR name that stays inside the campaign directory.
bool PlainFileName(const char* name) {
  return name[0] != '\0' && !std::strpbrk(name, "\\/:") && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The names of slots 1, 0xFB and 0xFC of a campaign's DIR.DIR, in either of
// the forms the file manager reads; false where the file manager would stop
// the program (an empty or concatenated list, a name of more than 12
// characters, a hand list it cannot store back) or the list does not reach
// slot 0xFC, or a name would leave the directory. *fields: the battlefields
// named from slot 1 on, up to the first gap.
bool DirDirNames(const std::vector<std::uint8_t>& t, char names[3][DIRDIR_NAME + 1], std::vector<std::string>* fields) {
  const std::size_t n = t.size();
  if (n == 0 || t[0] == 0) return false;
  std::vector<std::string> slots;
  if (n > 12 && t[12] == 0) {
    for (std::size_t at = 0; at + DIRDIR_SLOT <= n; at += DIRDIR_SLOT) {
      const char* s = reinterpret_cast<const char*>(t.data() + at);
      slots.emplace_back(s, strnlen(s, DIRDIR_NAME));
    }
  } else {
    for (std::size_t i = 0; i < n;) {
      while (i < n && !AboveBlank(t[i])) i++;
      if (i >= n) break;
      const std::size_t start = i;
      while (i < n && AboveBlank(t[i])) i++;
      if (i - start > DIRDIR_NAME) return false;
      slots.emplace_back(reinterpret_cast<const char*>(t.data() + start), i - start);
    }
    if (n < DIRDIR_SLOT * slots.size()) return false;
    // A text name may hold a NUL: the stored slot stops there.
    for (std::string& s : slots) s = s.c_str();
  }
  for (int k = 0; k < 3; ++k) {
    if (static_cast<std::size_t>(kSlots[k]) >= slots.size()) return false;
    std::memset(names[k], 0, DIRDIR_NAME + 1);
    std::memcpy(names[k], slots[kSlots[k]].data(), slots[kSlots[k]].size());
    if (!PlainFileName(names[k])) return false;
  }
  fields->assign(1, names[0]);
  while (fields->size() + 1 < static_cast<std::size_t>(kSlots[1]) && PlainFileName(slots[fields->size() + 1].c_str()))
    fields->push_back(slots[fields->size() + 1].c_str());
  return true;
}

// Up to `most` bytes of a file by its game path (*whole false when it has
// more); false when it does not open.
bool ReadGameFile(const std::string& path, std::size_t most, std::vector<std::uint8_t>& bytes, bool* whole = nullptr) {
  std::FILE* f = os::FileOpen(path.c_str(), "rb");
  if (!f) return false;
  const std::int64_t size = os::FileSize(f);
  const std::size_t take = size < 0                                  ? 0
                           : static_cast<std::uint64_t>(size) < most ? static_cast<std::size_t>(size)
                                                                     : most;
  bytes.assign(take, 0);
  const std::size_t n = take > 0 ? os::FileRead(f, bytes.data(), take) : 0;
  os::FileClose(f);
  bytes.resize(n);
  if (whole) *whole = size >= 0 && static_cast<std::uint64_t>(size) == n;
  return size >= 0;
}

// The campaign directory's game path: directory 0x81's path with the name.
bool CampaignPath(const char* name, std::string& path) {
  const int parent = CAMPAIGNS_DIRDIR >> 8;
  if (FILEMAN.direntries[parent].source == DIRSOURCE_UNKNOWN) return false;
  FILEMAN.BuildDirectoryPath(parent, FileMan::PATH_END);
  path.assign(FILEMAN.pathBuffer + FILEMAN.pathStart, static_cast<std::size_t>(FILEMAN.pathEnd - FILEMAN.pathStart));
  path += name;
  return true;
}

// The most a battlefield file may hold; the compiler's files are a few KB.
constexpr std::size_t kMostBattlefieldBytes = 1 << 22;

// Everything of a campaign, read and checked: false when it cannot be loaded.
// `fields`: the bytes of each battlefield its DIR.DIR names, read whole.
bool ReadCampaign(const char* name, std::string& path, CampaignFiles& files,
                  std::vector<std::vector<std::uint8_t>>& fields) {
  if (name == nullptr || strnlen(name, CAMPAIGN_NAME_MAX + 1) > CAMPAIGN_NAME_MAX || !PlainCampaignName(name) ||
      std::strcmp(name, ".") == 0)
    return false;
  if (!CampaignPath(name, path)) return false;
  std::vector<std::uint8_t> dirDir, header, pilots;
  char names[3][DIRDIR_NAME + 1];
  std::vector<std::string> fieldNames;
  bool whole = false;
  if (!ReadGameFile(path + "\\DIR.DIR", DIRDIR_READMAX, dirDir, &whole) || !whole ||
      !DirDirNames(dirDir, names, &fieldNames))
    return false;
  fields.resize(fieldNames.size());
  for (std::size_t i = 0; i < fieldNames.size(); ++i) {
    const std::string field = path + "\\" + fieldNames[i];
    if (!os::IsRegularFile(field.c_str()) || !ReadGameFile(field, kMostBattlefieldBytes, fields[i], &whole) || !whole)
      return false;
  }
  if (!ReadGameFile(path + "\\" + names[1], CAMPAIGNHEADER_SIZE, header)) return false;
  if (!ReadGameFile(path + "\\" + names[2], CAMPAIGN_PILOTSFILE_SIZE, pilots)) return false;
  return ParseCampaignFiles(header.data(), header.size(), pilots.data(), pilots.size(), files);
}

// The page the names go on: the same one as last time when it is free (a
// fresh start of the text system frees it under us), else the last
// permanent page, else the lowest free one.
TextRef NamesPage(TextSystem& ts) {
  for (TextRef want : {campaignPage, static_cast<TextRef>(TEXTPAGE_PERMLAST << 8)}) {
    const int page = TextPageOf(want);
    if (want == 0 || page < TEXTPAGE_PERMFIRST || page > TEXTPAGE_PERMLAST) continue;
    TextIndirectBlock& block = ts.indirect[page - TEXTPAGE_BUILD];
    if (block.lastelement != TEXT_PERMFREE) continue;
    block.lastelement = TEXT_PERMINUSE;
    return want;
  }
  return 0;
}

}  // namespace

bool ParseCampaignFiles(const std::uint8_t* header, std::size_t headerSize, const std::uint8_t* pilots,
                        std::size_t pilotsSize, CampaignFiles& out) {
  if (header == nullptr || pilots == nullptr || headerSize < static_cast<std::size_t>(CAMPAIGNHEADER_SIZE) ||
      pilotsSize < static_cast<std::size_t>(CAMPAIGN_PILOTSFILE_SIZE))
    return false;
  std::memcpy(out.header, header, CAMPAIGNHEADER_SIZE);
  if (Get16At(out.header, CH_LENGTH) == 0) return false;
  // The rank picks the start standing and the player's roster slot.
  const auto rank = static_cast<std::int16_t>(Get16At(out.header, CH_STARTRANK));
  if (rank < 0 || rank >= CH_RANKS) return false;
  for (const CampaignTextField& field : CAMPAIGN_TEXTFIELDS) out.header[field.offset + field.size - 1] = 0;

  for (int i = 0; i < CAMPAIGN_PILOTS; ++i) {
    const std::uint8_t* record = pilots + static_cast<std::size_t>(CAMPAIGN_PILOTRECORD) * i;
    std::uint8_t* image = out.pilots[i];
    std::memcpy(image, record, CAMPAIGN_PILOTIMAGE);
    image[PR_NAME] = 0;  // the name's TextRef goes here
    image[PR_NAME + 1] = 0;
    // Byte arithmetic: the low 8 bits of the product are kept.
    image[CP_EXPERIENCE] = static_cast<std::uint8_t>(image[CP_EXPERIENCE] * 3);
    image[CP_MORALE] = static_cast<std::uint8_t>(image[CP_MORALE] * 40);
    image[CP_CLEARED] = 0;
    std::memcpy(out.names[i], record + CAMPAIGN_PILOTIMAGE, CAMPAIGN_PILOTNAME);
    out.names[i][CAMPAIGN_PILOTNAME - 1] = 0;
  }
  return true;
}

bool LoadCampaignFile(const char* name) {
  static CampaignFiles files;  // 5 KB: kept off the stack
  std::string path;
  std::vector<std::vector<std::uint8_t>> fields;
  if (!ReadCampaign(name, path, files, fields)) return false;
  // Its battlefields are read through the checked preview, the first last so
  // that its texts are the ones the screens show: a damaged one refuses the
  // campaign here, never in the loader, whose refusals end the program.
  for (std::size_t i = fields.size(); i-- > 0;) {
    if (!PreviewBattlefieldBytes(static_cast<std::uint16_t>(CAMPAIGN_BATTLEFIELD + i), fields[i].data(),
                                 fields[i].size()))
      return false;
  }

  // It can be loaded: from here on the state becomes this campaign's.
  std::memset(CampaignName, 0, sizeof CampaignName);
  std::memcpy(CampaignName, name, std::strlen(name));
  FILEMAN.SetDirectoryPath(CAMPAIGN_BATTLEFIELD, path.c_str());
  std::memcpy(CampaignHeader, files.header, CAMPAIGNHEADER_SIZE);
  campaignFields = static_cast<int>(fields.size());

  TextSystem& ts = TEXTSYSTEM;
  // The last campaign's names go (a fresh start of the text system has freed
  // the page already); the new ones take the same page where they can.
  const TextRef previousPage = campaignPage;
  if (campaignPage != 0 && ts.indirect[TextPageOf(campaignPage) - TEXTPAGE_BUILD].lastelement != TEXT_PERMFREE)
    FreePermPage(ts, campaignPage);
  campaignPage = previousPage;
  campaignPage = NamesPage(ts);

  // The first battlefield's preview above is the campaign's.
  CampaignMissionEntry().battlefield = CAMPAIGN_BATTLEFIELD;
  TakeBattlefieldParameters(CampaignMissionEntry());
  GameMode = BFPreview.family.e == 1 ? GM_CAMPAIGN8 : GM_CAMPAIGN9;
  // The mode's template first: the pilots below replace what it left.
  SetUpMissionForMode();

  for (int i = 0; i < CAMPAIGN_PILOTS; ++i) {
    std::uint8_t* pilot = i < ROSTER_PILOTS ? MissionRec.Pilot(MR_ROSTER, i)
                          : i < ROSTER_PILOTS + CAMPAIGN_REPLACEMENTS
                              ? MissionRec.Pilot(MR_REPLACEMENTPOOL, i - ROSTER_PILOTS)
                              : MissionRec.Pilot(MR_RESERVEPOOL, i - ROSTER_PILOTS - CAMPAIGN_REPLACEMENTS);
    std::memcpy(pilot, files.pilots[i], CAMPAIGN_PILOTIMAGE);
    // A name prints as the file spells it: the layout's escapes do not apply.
    const TextRef text = AllocPermText(ts, TypedText(ts, files.names[i]), campaignPage);
    Put16At(pilot, PR_NAME, text);
  }
  CampaignValue = Get16At(CampaignHeader, CH_VALUE);
  return true;
}

std::uint16_t CampaignMissionFile(int position) {
  // Mission n is the campaign directory's battlefield n, up to the campaign's
  // last mission. A campaign whose DIR.DIR names fewer battlefields than it
  // has missions flies the last one named for the rest: a slot past them
  // would end the program in the file manager.
  const int length = static_cast<std::int16_t>(Get16At(CampaignHeader, CH_LENGTH));
  int last = length - 1;
  if (campaignFields > 0 && campaignFields < length) last = campaignFields - 1;
  const int p = position < 0 ? 0 : position > last ? (last < 0 ? 0 : last) : position;
  return static_cast<std::uint16_t>(CAMPAIGN_BATTLEFIELD + p);
}

void LoadCampaignMissionAt(int position) {
  const std::uint16_t file = CampaignMissionFile(position);
  LoadBattlefieldForUI(file);
  CampaignMissionEntry().battlefield = file;
  TakeBattlefieldParameters(CampaignMissionEntry());
}

TextRef CampaignTextPage() { return campaignPage; }
