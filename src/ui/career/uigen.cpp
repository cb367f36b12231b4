/*
 * Prepares the mission of the current game mode, publishes it for the flight, and supplies texts
 * and styles to the career screens. The shared state is MissionRec: SetUpMissionForMode fills it
 * from a template and a mission entry, the news, date and time functions read it, and
 * CommitMission copies it out to the battlefield globals and to CommittedMissionRec. So the set-up
 * has to run before the texts are asked for or the mission is committed. Texts are built as
 * TextRef values, with 0 meaning nothing to print, and reach the window through PrintInWindow,
 * which uses whatever font and colour SetModeColours or its variants set beforehand.
 */
#include "ui/career/uigen.h"

#include <cstring>

#include "bfields/bfglobals.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "graphics/draw2d.h"
#include "graphics/sprites.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/flight/flightscreen.h"
#include "ui/career/homeframe.h"

namespace {

constexpr std::int32_t kFiveThousandFeet = 152400;  // cm
// Five 16-bit words go to the globals, the first ten of the twelve variant bytes.
constexpr int kVariantWords = 5;
constexpr int kVariantBytes = 12;

// The battlefield globals a commit writes.
constexpr int GLOBAL_GUNNERSIDEA = 33;
constexpr int GLOBAL_GUNNERSIDEB = 34;
constexpr int GLOBAL_STARTALTITUDE = 45;
// First of five consecutive globals, 55 to 59, filled by the loop in CommitMission.
constexpr int GLOBAL_VARIANT0 = 55;
constexpr int GLOBAL_MISSIONWORD = 61;
constexpr int GLOBAL_SKILLLOW = 86;
constexpr int GLOBAL_SKILLHIGH = 87;

// Fonts of the two sides' text styles.
constexpr FileNum FONT_PAGE = 26114;
constexpr FileNum FONT_TAB = 26116;
constexpr FileNum FONT_NOTICE = 26117;
constexpr FileNum FONT_OTHERSIDE = 26126;
constexpr std::uint8_t COLOUR_OTHERSIDE = 32;
constexpr int SHADES = 16;

constexpr std::uint16_t PRINT_NEWS = 0x8000;
constexpr std::uint16_t PRINT_DATE = 0x8020;

// 00:00 on 1 May 1916, the first day of the first career's offensive.
constexpr std::int64_t kOffensiveStart = 515289600;
// Seconds in a day. The offensive's start counts from 1 January 1900: 5964 days times 86400 is
// 515289600.
constexpr std::int64_t kDay = 86400;

// Ranks 0 to 4 of a campaign's start: the standing and the player's slot.
struct CampaignStart {
  std::uint16_t standing;
  std::int16_t slot;
};
// Indexed by rank, so rank 2 starts with standing 8000 in roster slot 3. SetUpCampaign checks the
// rank against RANKS before indexing.
constexpr CampaignStart kCampaignStarts[5] = {{1000, 11}, {5000, 9}, {8000, 3}, {12000, 0}, {18000, 0}};

// The news items read the player's pilot, the named pilots and the rank.
constexpr int MR_NEWS_RETURNING = MR_NEWSPILOTS;     // items 1
constexpr int MR_NEWS_JOINING = MR_NEWSPILOTS + 2;   // items 2 and 3
constexpr int MR_NEWS_PROMOTED = MR_NEWSPILOTS + 4;  // items 6 and 8
constexpr int RANKS = 5;
constexpr int MONTHS = 12;

// The low bound is tested first, so callers must pass high no smaller than low. That is why sizes
// and counts are checked for zero before size - 1 is used as a bound.
int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Chooses between the two text styles: the modes listed here get the page, tab and notice fonts,
// every other mode the single other-side font.
bool FirstSide(std::uint8_t mode) { return mode == GM_CAREER0 || mode == GM_CAREER3 || mode == GM_CAMPAIGN8; }

const MissionEntry* CurrentEntry() { return MissionEntryOf(MissionRec.U32(MR_ENTRY)); }

// The score word of the player's pilot; a slot outside the roster reads the nearest.
std::int32_t OwnScore() {
  const int slot = Clamp(MissionRec.I16(MR_PLAYERPILOT), 0, ROSTER_PILOTS - 1);
  return Get16At(MissionRec.Pilot(MR_ROSTER, slot), PR_KILLS);
}

TextRef Number(std::int32_t v) { return NumberText(TEXTSYSTEM, v, 1, PlainNumberStyle()); }

// A pilot's name as a parameter: none when the record names no one.
TextRef NameParameter(int at) {
  const TextRef name = MissionRec.U16(at);
  return name != 0 ? Snip0Text(TEXTSYSTEM, name) : 0;
}
// Without a name the whole item becomes 0, so nothing is printed rather than a sentence with a gap
// in it.
TextRef NameNews(TextRef text, int at) {
  const TextRef name = NameParameter(at);
  return name != 0 ? SnipN1(TEXTSYSTEM, text, name) : 0;
}

TextRef RankListText(TextRef list) {
  // The progress byte is read as signed before clamping: 0xFF is -1 and gives the first rank's
  // text, not the last.
  return TextListText(TEXTSYSTEM, list,
                      Clamp(static_cast<std::int8_t>(MissionRec.U8(MR_CAREERPROGRESS)), 0, RANKS - 1));
}

// Item 4 of the campaigns: the battlefield's second comment, a text from a file.
TextRef BattlefieldNews() {
  char text[BF_COMMENT2_SIZE];
  std::memcpy(text, BFPreview.comment2, sizeof text);
  // The comment may fill its field without a terminator, so the last byte is forced to zero before
  // the text is used as a string.
  text[sizeof text - 1] = 0;
  return text[0] != 0 ? TempString(TEXTSYSTEM, text) : 0;
}

TextRef EntryTitleNews() {
  const MissionEntry* e = CurrentEntry();
  return e != nullptr && e->title != 0 ? VariableText(TEXTSYSTEM, e->title) : 0;
}

// Only three careers have this report; other modes get 0. In the first two, the good text takes no
// numbers, while the bad one shows both the score and the target. The order of the two numbers
// differs: target then score in the first career, score then target in the second, so each call
// must stay matched to its own text.
TextRef LastMissionNews() {
  const std::int32_t s = OwnScore();
  switch (GameMode) {
    case GM_CAREER0:
      return s >= 53 ? Snip0Text(TEXTSYSTEM, TEXT_CIRCUS_LASTMSN_GOOD)
                     : SnipN2(TEXTSYSTEM, TEXT_CIRCUS_LASTMSN_BAD, Number(53), Number(s));
    case GM_CAREER1:
      return s >= 26 ? Snip0Text(TEXTSYSTEM, TEXT_HAT_LASTMSN_GOOD)
                     : SnipN2(TEXTSYSTEM, TEXT_HAT_LASTMSN_BAD, Number(s), Number(26));
    case GM_CAREER2: {
      // Judged by the squadron's standing instead of the pilot's score. The limits are exclusive:
      // exactly 30000 is still average and exactly 27000 is weak.
      const std::uint16_t standing = MissionRec.U16(MR_SQUADRONSCORE);
      return Snip0Text(TEXTSYSTEM, standing > 30000   ? TEXT_NEWS_STRONGPOSITION
                                   : standing > 27000 ? TEXT_NEWS_AVERAGEPOSITION
                                                      : TEXT_NEWS_WEAKPOSITION);
    }
    default:
      return 0;
  }
}

// The first career's report: the player's tally against a target that falls
// from 52 on the offensive's first day to 15 on its thirty-second.
TextRef ProgressNews() {
  const MissionEntry* e = CurrentEntry();
  if (e == nullptr) return 0;
  // Whole days since the offensive began, 0 on its first day. The 64-bit arithmetic keeps the
  // subtraction from overflowing.
  const std::int64_t d = (static_cast<std::int64_t>(static_cast<std::int32_t>(e->date)) - kOffensiveStart) / kDay;
  // Integer division drops the fraction. On d = 10 the target is 21 * 37 / 31 + 15 = 25 + 15 = 40,
  // so a score of 40 or more is good, 30 to 39 average and below 30 bad. Past d = 31 the target
  // goes on falling below 15.
  const std::int64_t target = (31 - d) * 37 / 31 + 15;
  const std::int64_t s = OwnScore();
  const TextRef text = s >= target           ? TEXT_CIRCUS_UPDATE_GOOD
                       : s >= target * 3 / 4 ? TEXT_CIRCUS_UPDATE_AVERAGE
                                             : TEXT_CIRCUS_UPDATE_BAD;
  // The number put into the text is the count of days, not the score or the target.
  return SnipN1(TEXTSYSTEM, text, Number(static_cast<std::int32_t>(d)));
}

// Good and bad texts alternate, and the order is fixed by the item numbers: item 13 is the first
// element and item 24 the last.
constexpr TextRef kProgressTexts[12] = {TEXT_HAT_25_GOOD,    TEXT_HAT_25_BAD,     TEXT_HAT_50_GOOD,
                                        TEXT_HAT_50_BAD,     TEXT_HAT_75_GOOD,    TEXT_HAT_75_BAD,
                                        TEXT_SPRING_25_GOOD, TEXT_SPRING_25_BAD,  TEXT_SPRING_50_GOOD,
                                        TEXT_SPRING_50_BAD,  TEXT_SPRING_75_GOOD, TEXT_SPRING_75_BAD};

// Prints a text into a box of the sheet's window in the window's font and
// colour. A built text is printed from a permanent page of its own, as texts
// from outside are (names, battlefield comments), so that a word too wide for
// the box is cut rather than ending the program; it is freed either way.
void PrintInWindow(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
                   TextRef text) {
  if (text == 0) return;
  TextRef page = 0;
  // Only a text on the build page is copied. For others page stays 0, which tells the end of the
  // function that there is nothing of its own to free.
  if (TextPageOf(text) == TEXTPAGE_BUILD) text = AllocPermText(TEXTSYSTEM, text, page);
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.printText != nullptr && sheet != nullptr && sheet->window != nullptr)
    hooks.printText(*sheet->window, x, y, w, h, flags, text, 0, sheet->window->colour);
  if (page != 0) FreePermPage(TEXTSYSTEM, page);
}

// One shade sets a plain colour, more set a range starting at the colour. The font's measurements
// are returned through arguments but not needed here.
void SetStyle(Sheet* sheet, FileNum font, std::uint8_t colour, int shades) {
  if (sheet == nullptr || sheet->window == nullptr) return;
  WindowNode& window = *sheet->window;
  std::int16_t advance = 0, top = 0, height = 0;
  SetFont(window, font, &advance, &top, &height);
  if (shades == 1)
    SetColour(window, colour);
  else
    SetColourRange(window, colour, shades);
}

// Modes 8 and 9: the campaign header gives the player's name, rank, standing,
// place in the roster and start score, and the campaign block.
const MissionEntry* SetUpCampaign() {
  char name[CH_PILOTNAME_SIZE] = {};
  // One byte less than the buffer is copied, so the zero fill leaves a terminator even when the
  // header's name has none.
  std::memcpy(name, CampaignHeader + CH_PILOTNAME, CH_PILOTNAME_SIZE - 1);
  // Cleared first because only the name's own characters are copied next; otherwise the tail of a
  // longer earlier name would remain.
  std::memset(MissionRec.bytes + MR_PLAYERNAME, 0, MR_PLAYERNAME_SIZE);
  std::memcpy(MissionRec.bytes + MR_PLAYERNAME, name, std::strlen(name));
  const std::int16_t rank = static_cast<std::int16_t>(Get16At(CampaignHeader, CH_STARTRANK));
  MissionRec.Set8(MR_CAREERPROGRESS, static_cast<std::uint16_t>(rank) & 0xFF);
  std::memcpy(MissionRec.bytes + MR_CAMPAIGNBLOCK, CampaignHeader, CH_BLOCK_SIZE);
  // A rank outside 0 to 4 leaves the standing and both pilot slots as the record already has them.
  if (rank >= 0 && rank < RANKS) {
    MissionRec.Set16(MR_SQUADRONSCORE, kCampaignStarts[rank].standing);
    MissionRec.Set16(MR_PLAYERPILOT, static_cast<std::uint16_t>(kCampaignStarts[rank].slot));
    MissionRec.Set16(MR_PLAYERPILOTTO, static_cast<std::uint16_t>(kCampaignStarts[rank].slot));
  }
  // Clamped because the slot may not come from the table above, and the next step writes into the
  // roster through it.
  const int chosen = Clamp(MissionRec.I16(MR_PLAYERPILOTTO), 0, ROSTER_PILOTS - 1);
  // The start score goes into the pilot's own roster record, the field that OwnScore reads.
  Put16At(MissionRec.Pilot(MR_ROSTER, chosen), PR_KILLS, Get16At(CampaignHeader, CH_STARTSCORE));
  return &CampaignMissionEntry();
}

// The entry of a career's table at a slot, the slot kept inside the table.
const MissionEntry* CareerEntry(int slot) {
  int size = 0;
  const std::uint16_t* table = MissionTableOf(GameMode, &size);
  // An empty table must be refused before the clamp, whose upper bound would otherwise be -1.
  if (table == nullptr || size <= 0) return nullptr;
  const std::uint16_t index = table[Clamp(slot, 0, size - 1)];
  // The table holds indices into MissionEntries; one past the end yields no entry, and the caller
  // then skips the mission set-up.
  return index < MISSIONENTRY_COUNT ? &MissionEntries[index] : nullptr;
}

}  // namespace

void SetUpVariantBySelector(MissionRecord& record, const MissionEntry& entry, std::int32_t selector) {
  // Starts at zero and is written to the record in every case, so an entry without a usable
  // position does not keep the previous mission's variant.
  std::uint8_t variant[kVariantBytes] = {};
  const MissionStartList* list = MissionStartListOf(entry);
  const int count = list != nullptr ? Clamp(list->count, 0, MISSIONSTART_MAXLIST) : 0;
  if (count > 0) {
    int index = selector % count;
    // The remainder takes the selector's sign in C++: with count 5, selector -7 gives -2, which
    // becomes 3.
    if (index < 0) index += count;
    const std::uint32_t at = list->positions[index];
    // The unsigned comparison rejects negative positions along with those past the table's end.
    if (at < static_cast<std::uint32_t>(MISSIONSTART_POSITIONS)) {
      const MissionStartPosition& p = MissionStartPositions[at];
      Put32At(variant, 0, static_cast<std::uint32_t>(p.x));
      Put32At(variant, 4, static_cast<std::uint32_t>(p.y));
      Put32At(variant, 8, static_cast<std::uint32_t>(p.z));
    }
  }
  std::memcpy(record.bytes + MR_SETUPVARIANT, variant, kVariantBytes);
}

void TakeBattlefieldParameters(MissionEntry& entry) {
  // The string's fields in order: date, time of day, aircraft, flight size,
  // side (read by the campaign loader), formation, then the wind's speed,
  // second value and heading; the fields after those are the battlefield's own.
  const BFFamilyRecord& f = BFPreview.family;
  entry.date = static_cast<std::uint32_t>(f.a);
  entry.timeOfDay = static_cast<std::uint32_t>(f.b);
  entry.aircraft = static_cast<std::uint16_t>(f.c);
  entry.flightSize = static_cast<std::uint16_t>(f.d);
  entry.formation = static_cast<std::int8_t>(f.f);
  entry.windSpeed = static_cast<std::uint16_t>(f.g[0]);
  entry.wind2 = static_cast<std::uint16_t>(f.g[1]);
  entry.windHeading = static_cast<std::uint16_t>(f.g[2]);
}

void SetUpMissionForMode() {
  // Has to come first, since the choice of entry below reads the career position from the record.
  // A mode number outside the table uses the quick flight template.
  InitMissionRecord(MissionRec, *ModeTemplateTable[GameMode < GAMEMODE_COUNT ? GameMode : GM_QUICKFLIGHT]);
  for (int i = 0; i < RESERVE_PILOTS; ++i) {
    // The empty state differs between the two lists: 0xFFFF for the wounded, 0 for the dead.
    Put16At(MissionRec.Pilot(MR_WOUNDED, i), PR_STATE, 0xFFFF);
    Put16At(MissionRec.Pilot(MR_DEAD, i), PR_STATE, 0);
  }
  const MissionEntry* entry = nullptr;
  switch (GameMode) {
    case GM_CAREER0:
      // This career's table holds MISSION_VARIANTS entries for each position, and the mission
      // choice selects among them; the other careers have one entry for each position.
      entry = CareerEntry(MissionRec.I16(MR_CAREERPOSITION) * MISSION_VARIANTS + MissionRec.I16(MR_MISSIONCHOICE));
      break;
    case GM_CAREER1:
    case GM_CAREER2:
    case GM_CAREER3:
      entry = CareerEntry(MissionRec.I16(MR_CAREERPOSITION));
      break;
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      entry = SetUpCampaign();
      break;
    default:
      break;
  }
  if (entry != nullptr) {
    SetupMission(MissionRec, *entry);
    const MissionStartList* list = MissionStartListOf(*entry);
    const int count = list != nullptr ? Clamp(list->count, 0, MISSIONSTART_MAXLIST) : 0;
    // With no start list the count is 0 and so is the result, which leaves a selector of 0 and a
    // zero variant.
    const std::int32_t index = RandomBelow(count);
    MissionRec.Set16(MR_VARIANTSELECTOR, static_cast<std::uint32_t>(index));
    SetUpVariantBySelector(MissionRec, *entry, index);
  }
  ClearDeadWorld(DeadWorld);
  // The ageing takes its date from the record, so it follows the mission set-up, and it follows
  // the clearing so that it starts from an empty world.
  AgeDeadWorld(DeadWorld, MissionRec.U32(MR_DATE) + MissionRec.U32(MR_DEADWORLDDATEOFFSET));
}

void CommitMission() {
  // The start altitude from the weather: 5000 feet a step.
  const std::int64_t h = MissionRec.I16(MR_WEATHER);
  // The steps start again at weather 2: values 0 and 1 give 5000 and 10000 feet, while 2, 3 and 4
  // give 5000, 10000 and 15000.
  const std::int64_t altitude = h < 2 ? (h + 1) * kFiveThousandFeet : (h - 1) * kFiveThousandFeet;
  SetBFieldGlobal(ThePersons, GLOBAL_STARTALTITUDE, static_cast<std::int32_t>(altitude));
  // Set before the record is copied below, so that the committed copy carries the battlefield too.
  if (const MissionEntry* e = CurrentEntry()) MissionRec.Set16(MR_BRIEFINGWORD, e->battlefield);
  for (int i = 0; i < kVariantWords; ++i)
    SetBFieldGlobal(ThePersons, GLOBAL_VARIANT0 + i, MissionRec.U16(MR_SETUPVARIANT + 2 * i));
  SetBFieldGlobal(ThePersons, GLOBAL_MISSIONWORD, MissionRec.U16(MR_MISSIONWORD));
  SetBFieldGlobal(ThePersons, GLOBAL_SKILLLOW, 0);
  SetBFieldGlobal(ThePersons, GLOBAL_SKILLHIGH, 15);
  // Taken before the working roster is refreshed, so that refresh reaches MissionRec only.
  CopyMissionRecord(CommittedMissionRec, MissionRec);
  CopySquadronPilots(MissionRec.bytes + MR_WORKROSTER, MissionRec.bytes + MR_ROSTER);
  const bool sideOne = MissionRec.U8(MR_PLAYERSIDE) == 1;
  // The two globals always get opposite values: 2 and 1 when the player's side is 1, otherwise 1
  // and 2.
  SetBFieldGlobal(ThePersons, GLOBAL_GUNNERSIDEA, sideOne ? 2 : 1);
  SetBFieldGlobal(ThePersons, GLOBAL_GUNNERSIDEB, sideOne ? 1 : 2);
}

void CommitAndLaunch(Sheet* sheet) {
  CommitMission();
  LaunchSheet(sheet, NewFlightScreen);
}

void LeavePage(Sheet* sheet) {
  switch (GameMode) {
    case GM_CAREER0:
    case GM_CAREER1:
    case GM_CAREER2:
    case GM_CAREER3:
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      LaunchSheet(sheet, MakeHomeFrame);
      break;
    case GM_UNSAVED4:
    case GM_QUICKFLIGHT:
    case GM_FILEFLIGHT:
      LaunchSheet(sheet, NewFlightScreen);
      break;
    default:
      break;
  }
}

// The three style functions differ only for the first side: pages use one flat colour, tabs and
// notices a range of shades. The other side looks the same in all three.
void SetModeColours(Sheet* sheet) {
  if (FirstSide(GameMode))
    SetStyle(sheet, FONT_PAGE, 0, 1);
  else
    SetStyle(sheet, FONT_OTHERSIDE, COLOUR_OTHERSIDE, SHADES);
}
void SetModeColoursTab(Sheet* sheet) {
  if (FirstSide(GameMode))
    SetStyle(sheet, FONT_TAB, 0, SHADES);
  else
    SetStyle(sheet, FONT_OTHERSIDE, COLOUR_OTHERSIDE, SHADES);
}
void SetModeColoursNotice(Sheet* sheet) {
  if (FirstSide(GameMode))
    SetStyle(sheet, FONT_NOTICE, 0, SHADES);
  else
    SetStyle(sheet, FONT_OTHERSIDE, COLOUR_OTHERSIDE, SHADES);
}

// Must agree with the cases of NewsItemText, because the stepping functions rely on it. True does
// not promise a text: a name item can still come out as 0 when the record names no one.
bool NewsItemHasText(int item) { return (item >= 1 && item <= 24) || item == 28; }

TextRef NewsItemText(int item) {
  switch (item) {
    case 1:
      return NameNews(TEXT_NEWS_RECOVERED, MR_NEWS_RETURNING);
    case 2:
      return NameNews(TEXT_NEWS_ACEJOINED, MR_NEWS_JOINING);
    case 3:
      return NameNews(TEXT_NEWS_TRANSFER, MR_NEWS_JOINING);
    case 4:
      // A campaign's file flight has no title: both campaign modes print the battlefield's news.
      return GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9 ? BattlefieldNews() : EntryTitleNews();
    case 5:
      return RankListText(LIST_MERITPROMOTION);
    case 6:
      return NameNews(TEXT_NEWS_PROMOTEOVERDEADMAN, MR_NEWS_PROMOTED);
    case 7:
      return RankListText(LIST_DEADMANPROMOTION);
    case 8:
      return NameNews(TEXT_NEWS_PROMOTEOVERWOUNDEDMAN, MR_NEWS_PROMOTED);
    case 9:
      return Snip0Text(TEXTSYSTEM, TEXT_SPRINGINTROGOODEND);
    case 10:
      return Snip0Text(TEXTSYSTEM, TEXT_SPRINGINTROBADEND);
    case 11:
      return LastMissionNews();
    case 12:
      return ProgressNews();
    case 28:
      return Snip0Text(TEXTSYSTEM, TEXT_SPRINGBESTDAY);
    default:
      // Item 13 maps to element 0 and item 24 to element 11. The range test guards the index, as
      // other unlisted numbers land here too.
      if (item >= 13 && item <= 24) return Snip0Text(TEXTSYSTEM, kProgressTexts[item - 13]);
      return 0;  // no text: nothing is printed
  }
}

void PrintNewsItem(Sheet* sheet, int item, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
  PrintInWindow(sheet, x, y, width, height, PRINT_NEWS, NewsItemText(item));
}

// Both step through the available items that have a text; 29 ("no item")
// and 0 are never reached, and a byte outside 1 to 28 only moves inward.
bool NextNewsItem(std::uint8_t* item) {
  if (item == nullptr) return false;
  const std::uint32_t set = MissionRec.U32(MR_NEWSSET);
  // Bit c of the set marks item c as available. With bits 3, 26 and 28 set, stepping on from 3
  // reaches 28, since 26 has no text. When nothing is found the byte is left unchanged.
  for (int c = *item + 1; c < NEWS_NONE; ++c) {
    if (((set >> c) & 1) != 0 && NewsItemHasText(c)) {
      *item = static_cast<std::uint8_t>(c);
      return true;
    }
  }
  return false;
}

bool PrevNewsItem(std::uint8_t* item) {
  if (item == nullptr) return false;
  const std::uint32_t set = MissionRec.U32(MR_NEWSSET);
  // From 29 or above the search starts at 28. From 1 or 0 the loop does not run and the byte stays
  // as it was.
  for (int c = *item < NEWS_NONE ? *item - 1 : NEWS_NONE - 1; c >= 1; --c) {
    if (((set >> c) & 1) != 0 && NewsItemHasText(c)) {
      *item = static_cast<std::uint8_t>(c);
      return true;
    }
  }
  return false;
}

int ItemTypeIcon(std::uint32_t band) {
  struct BandIcon {
    std::uint32_t band;
    int icon;
  };
  static constexpr BandIcon kIcons[] = {
      {640, 14}, {1152, 8},  {1280, 17}, {1408, 19}, {1600, 26}, {2816, 10}, {3072, 3}, {3136, 12}, {3200, 6},
      {3264, 5}, {3328, 11}, {3392, 23}, {3456, 25}, {3520, 16}, {3712, 18}, {3840, 9}, {3952, 13},
  };
  // Only a band's exact first UID matches: 640 gives icon 14, 641 gives 0. Callers must reduce a
  // UID to its band beforehand.
  for (const BandIcon& b : kIcons)
    if (b.band == band) return b.icon;
  return 0;
}

TextRef MissionDateText() {
  std::int32_t day = 0, month = 0, year = 0;
  Maths.DateFromSeconds(MissionRec.U32(MR_DATE), day, month, year);
  // The year counts from 1900, so 16 prints as 1916. The month is a zero-based list index, clamped
  // to stay inside the twelve names.
  return SnipN3(TEXTSYSTEM, TEXT_DATE, NumberText(TEXTSYSTEM, day, 2, 3),
                TextListText(TEXTSYSTEM, LIST_MONTH, Clamp(month, 0, MONTHS - 1)),
                NumberText(TEXTSYSTEM, year + 1900, 4, PlainNumberStyle()));
}

TextRef MissionTimeText() {
  // The time comes from the mission entry, while the date is read from the record itself, so only
  // the time can be absent.
  const MissionEntry* e = CurrentEntry();
  if (e == nullptr) return 0;
  std::int32_t hours = 0, minutes = 0;
  Maths.HoursMinutes(e->timeOfDay, hours, minutes);
  return SnipN2(TEXTSYSTEM, TEXT_TIME, NumberText(TEXTSYSTEM, hours, 2, 2), NumberText(TEXTSYSTEM, minutes, 2, 2));
}

void DrawMissionDate(Sheet* sheet, SheetItem* item) {
  if (item == nullptr) return;
  PrintInWindow(sheet, item->x, item->y, item->width, item->height, PRINT_DATE, MissionDateText());
}

void DrawMissionTime(Sheet* sheet, SheetItem* item) {
  if (item == nullptr) return;
  PrintInWindow(sheet, item->x, item->y, item->width, item->height, PRINT_DATE, MissionTimeText());
}

std::int32_t RandomBelow(std::int32_t n) {
  const std::int64_t r = Maths.RandomNext() & 0xFFFF;
  // Scales a 16-bit random number instead of taking a remainder: for n = 6, 32768 gives 3 and the
  // largest, 65535, gives 5, so n itself is never reached. The product is 64-bit to avoid
  // overflow. With n = 0 the result is 0, though the generator still advances.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(n) * r) >> 16);
}

void CopySquadronPilots(std::uint8_t* destination, const std::uint8_t* source) {
  if (destination == nullptr || source == nullptr || destination == source) return;
  // CommitMission copies between two rosters of the same record; memmove stays correct even if the
  // ranges overlap.
  std::memmove(destination, source, static_cast<std::size_t>(ROSTER_PILOTS) * PILOTRECORD_SIZE);
}

// Writes over every listed field without looking at the old contents, so it is meant for an item
// not yet in a sheet's list; on a linked one it would drop the links.
void ConstructSheetItem(SheetItem* place) {
  if (place == nullptr) return;
  place->link1 = place->link2 = nullptr;
  place->x = place->y = place->width = place->height = 0;
  place->flags = ITEM_DEFAULT_FLAGS;
  place->draw = place->drawSelected = place->activate = place->altAction = place->tick = nullptr;
  // Focus handling is the only behaviour given by default. Drawing, activation and ticking stay
  // null until the owner sets them.
  place->gainFocus = SelectItem;
  place->loseFocus = DeselectItem;
}
