/*
 * Builds and runs the sheet on which the player picks a mission directory or a campaign. Two
 * directory listings feed two list boxes; choosing a row copies its directory name to slot 0 of
 * the campaign listing and sets the mode, and MissionFileOK later reads those two to decide
 * between launching the battlefield sheet and loading a campaign for the new-game frame. A pending
 * "MED:" command fills the same slot and mode while the sheet is built, and an extra item then
 * runs OK from the drawing. Campaign rows load their campaign to learn its title, so drawing
 * changes the shared campaign header and OK must load the chosen one again.
 */
#include "ui/missions/missionfiles.h"

#include <cctype>
#include <cstring>
#include <new>

#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "general/gamestate.h"
#include "general/missions.h"
#include "general/savegame.h"
#include "hardware/screenrec.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/missions/campaign.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/newgame.h"
#include "ui/saves/savelists.h"

namespace {

constexpr FileNum kFont = 0x6602;
constexpr std::uint16_t kRowFlags = 0x8800;
constexpr std::uint16_t kFieldFlags = 0x8050;
constexpr std::uint16_t kHeadingFlags = 0x8010;
constexpr std::uint8_t kRowCurrentColour = 0;
constexpr std::uint8_t kRowColour = 5;
constexpr int kSlot = 16;
// The campaign title in the header: 60 bytes from offset 34.
constexpr int kTitleAt = 34;
constexpr int kTitleSize = 60;
// The news item of a campaign's own news.
constexpr std::uint32_t kCampaignNewsBit = 1u << 4;

constexpr std::int16_t kOkX = 19880, kOkY = 840, kOkW = 1480, kOkH = 1560;
constexpr std::int16_t kBackX = 19840, kBackY = 2600, kBackW = 1520, kBackH = 1520;
// The campaign column spans 5200 to 5200 + 6800 = 12000, which leaves 1200 units before the
// mission column at 13200.
constexpr std::int16_t kMissionX = 13200, kCampaignX = 5200, kHeadingY = 2800, kListW = 6800, kHeadingH = 1600;
// Rows start where the headings end, 2800 + 1600 = 4400. A full list of 15 rows takes 15 * 720 =
// 10800 units and so ends at 15200.
constexpr std::int16_t kListY = 4400, kRowH = 720;
constexpr std::int16_t kNameX = 7880, kNameY = 640, kNameW = 10400, kNameH = 880;

// Carries the text that DrawHeading prints. DrawHeading casts its item to this type without a
// check, so it may be set only on items made as a HeadingItem.
struct HeadingItem : SheetItem {
  TextRef text = 0;
};

// The sheet runs its OK once by itself on its first drawing (a "MED:" command).
struct AutoItem : SheetItem {
  bool done = false;
};

// Compares without regard to case. The loop stops at the end of the shorter name, and the last
// line then refuses a mere prefix: "c1" against "c10" leaves '0' unread and gives false. The casts
// keep characters above 127 from reaching tolower as negative values.
bool SameName(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == 0 && *b == 0;
}

// Slot `at` of the listing whose name matches, -1 when none (from slot `first`).
int ListedSlot(const WildEnumList& list, const char* name, int first) {
  for (int i = first; i < list.count; ++i)
    if (SameName(list.names[i], name)) return i;
  return -1;
}

// The result points into the listing, so it lasts only as long as the listing and changes when the
// slot is rewritten. A slot out of range gives an empty name, which the callers treat as nothing
// to show or choose.
const char* SlotName(const WildEnumList& list, std::int32_t slot) {
  if (slot < 0 || slot >= list.count) return "";
  return list.names[slot];
}

// The campaign title as the header holds it (empty when the title is empty).
void CampaignTitle(char (&title)[kTitleSize + 1]) {
  // The 60 bytes may be full with no NUL among them, hence the extra byte for the terminator. The
  // header holds whatever campaign was loaded last, so the load has to come directly before this
  // call.
  std::memcpy(title, CampaignHeader + kTitleAt, kTitleSize);
  title[kTitleSize] = 0;
}

void PrintText(Sheet* sheet, SheetItem* item, std::uint16_t flags, const char* text) {
  if (text[0] != 0) PrintOutsideText(sheet, item->x, item->y, item->width, item->height, flags, text, kTitleSize + 2);
}

void DrawHeading(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kFont);
  SetSheetColour(sheet, 0);
  PrintItemTextRef(sheet, item, kHeadingFlags, static_cast<HeadingItem*>(item)->text);
}

void DrawNameField(Sheet* sheet, SheetItem* item) {
  auto* s = static_cast<MissionFileSheet*>(sheet);
  // The background goes back first, since a shorter name would otherwise leave the end of the
  // previous one visible; PrintText draws nothing at all for an empty name.
  RestoreItemBackground(sheet, item);
  SetSheetFont(sheet, kFont);
  SetSheetColour(sheet, 0);
  PrintText(sheet, item, kFieldFlags, s->shown);
  DrawBevel(sheet, item->x, item->y, item->width, item->height);
}

void PrintRowText(Sheet* sheet, SheetItem* row, std::uint8_t colour, const char* text) {
  RestoreItemBackground(sheet, row);
  SetSheetFont(sheet, kFont);
  SetSheetColour(sheet, colour);
  PrintText(sheet, row, kRowFlags, text);
}

// A mission row: the slot's name; a name the listing could not hold shows "*".
void MissionRowText(const MissionFileSheet* s, std::int32_t value, char (&text)[kTitleSize + 2]) {
  // Row values are slots of the mission listing as they stand, so value 0 is "default".
  const char* name = SlotName(s->missions, value);
  text[0] = 0;
  if (name[0] == ' ') {
    text[0] = '*';
    CopyName(text + 1, name, kSlot);
  } else {
    CopyName(text, name, kSlot);
  }
}

// A campaign row loads its campaign: its title, or its directory name when
// the title is empty; "*" and the directory name when it cannot be loaded.
void CampaignRowText(const MissionFileSheet* s, std::int32_t value, char (&text)[kTitleSize + 2]) {
  const char* name = SlotName(s->campaigns, value + 1);
  std::memset(text, 0, sizeof text);
  if (name[0] == 0) return;
  // The name is checked before the load, so a name that OK would refuse is marked with "*" and
  // never reaches the loader.
  if (ChoosableCampaignName(name) && LoadCampaignFile(name)) {
    char title[kTitleSize + 1];
    CampaignTitle(title);
    CopyName(text, title[0] != 0 ? title : name, sizeof text);
    return;
  }
  text[0] = '*';
  CopyName(text + 1, name, kSlot);
}

void DrawMissionRow(Sheet* sheet, SheetItem* row, std::uint8_t colour) {
  char text[kTitleSize + 2];
  MissionRowText(static_cast<MissionFileSheet*>(sheet), static_cast<ListRow*>(row)->value, text);
  PrintRowText(sheet, row, colour, text);
}
void DrawMissionRowPlain(Sheet* sheet, SheetItem* row) {
  DrawMissionRow(sheet, row, IsCurrentListRow(sheet, row) ? kRowCurrentColour : kRowColour);
}
void DrawMissionRowSelected(Sheet* sheet, SheetItem* row) { DrawMissionRow(sheet, row, kRowCurrentColour); }

void DrawCampaignRow(Sheet* sheet, SheetItem* row, std::uint8_t colour) {
  char text[kTitleSize + 2];
  CampaignRowText(static_cast<MissionFileSheet*>(sheet), static_cast<ListRow*>(row)->value, text);
  PrintRowText(sheet, row, colour, text);
}
void DrawCampaignRowPlain(Sheet* sheet, SheetItem* row) {
  DrawCampaignRow(sheet, row, IsCurrentListRow(sheet, row) ? kRowCurrentColour : kRowColour);
}
void DrawCampaignRowSelected(Sheet* sheet, SheetItem* row) { DrawCampaignRow(sheet, row, kRowCurrentColour); }

void ChooseMissionRow(Sheet* sheet, SheetItem* row) {
  auto* s = static_cast<MissionFileSheet*>(sheet);
  const char* name = SlotName(s->missions, static_cast<ListRow*>(row)->value);
  // An empty slot or a name the listing could not hold (leading space) changes nothing, so the
  // previous choice stays in force.
  if (name[0] == 0 || name[0] == ' ') return;
  CopyName(s->shown, name, sizeof s->shown);
  // OK reads the directory from this slot in both modes, so a mission name goes into the campaign
  // listing too. Mode and slot must change together, or OK would look up a campaign name as a
  // mission directory.
  CopyName(s->campaigns.names[0], name, kSlot);
  s->mode = MISSIONFILE_MISSION;
  if (s->nameField != nullptr) SheetItemMessage(sheet, 2, s->nameField);
}

void ChooseCampaignRow(Sheet* sheet, SheetItem* row) {
  auto* s = static_cast<MissionFileSheet*>(sheet);
  const char* listed = SlotName(s->campaigns, static_cast<ListRow*>(row)->value + 1);
  char name[kSlot];
  // Works on a copy because CopyName clears its target before reading its source; a source lying
  // in slot 0 itself would be wiped.
  CopyName(name, listed, sizeof name);
  if (!ChoosableCampaignName(name)) return;
  // Loaded before anything on the sheet changes: when the load fails, the mode, slot 0 and the
  // shown name still describe the previous choice.
  if (!LoadCampaignFile(name)) {
    NoticeDamagedFile(sheet, name);
    return;
  }
  s->mode = MISSIONFILE_CAMPAIGN;
  CopyName(s->campaigns.names[0], name, kSlot);
  char title[kTitleSize + 1];
  CampaignTitle(title);
  // The shown field holds 16 bytes, so a title of up to 60 characters is cut to its first 15 here,
  // while slot 0 keeps the directory name that OK needs.
  CopyName(s->shown, title[0] != 0 ? title : name, sizeof s->shown);
  if (s->nameField != nullptr) SheetItemMessage(sheet, 2, s->nameField);
}

void BackToMenu(Sheet* sheet, SheetItem*) { LaunchSheet(sheet, MakeMainMenu); }

void RunOnce(Sheet* sheet, SheetItem* item, ItemCallback action) {
  auto* a = static_cast<AutoItem*>(item);
  if (a->done) return;
  // Set before the action runs, so that a drawing started from within it cannot run it a second
  // time. The action may also replace the sheet, so the item is not touched afterwards.
  a->done = true;
  action(sheet, item);
}
void AutoMissionOK(Sheet* sheet, SheetItem* item) { RunOnce(sheet, item, MissionFileOK); }

ListBox* AddList(MissionFileSheet* sheet, std::int16_t x, std::int32_t count, ItemCallback draw,
                 ItemCallback drawSelected, ItemCallback activate, WildEnumList* data) {
  auto* l = new ListBox;
  SheetItemInit(l, x, kListY, kListW, kRowH);
  l->stepX = 0;
  l->stepY = kRowH;
  l->draw = draw;
  l->drawSelected = drawSelected;
  l->activate = activate;
  l->partDraw = DrawScrollPart;
  l->partDrawSelected = DrawScrollPartSelected;
  if (count > 0) {
    MakeListBox(l, sheet, count, data, MISSIONFILE_ROWS, 0, 0);
  } else {
    // No rows and no bar.
    AddSheetItem(sheet, PLACE_OWNED, static_cast<SheetItem*>(l));
    // Without MakeListBox the listing and the row callbacks have to be put into the box by hand.
    l->userData = data;
    l->rowDraw = draw;
    l->rowDrawSelected = drawSelected;
  }
  return l;
}

SheetItem* AddButton(Sheet* sheet, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     ItemCallback activate) {
  auto* b = SheetItemInit(new SheetItem, x, y, w, h);
  b->draw = RestoreItemBackground;
  b->drawSelected = DrawItemPlain;
  b->activate = activate;
  return AddSheetItem(sheet, placement, b);
}

// The listing of the sub-directories of `dir` that a "MED:" word names.
bool ListedBattlefieldIn(const WildEnumList& dirs, const char* dir, char* battlefield, std::size_t size) {
  // On success `battlefield` is rewritten with the spelling of the listing and directory 0x7C is
  // left pointing at `dir`. The name is copied out before the listing closes. The search starts at
  // slot 1, so slot 0 can never match.
  const char* path = FILEMAN.PathInEnum(dirs, dir);
  if (path[0] == 0) return false;
  FILEMAN.SetDirectoryPath(FIL_CHOSENDIR, path);
  WildEnumList files;
  FILEMAN.WildEnumPattern(files, FIL_CHOSENDIR, BATTLEFIELD_PATTERN, false);
  const int at = ListedSlot(files, battlefield, 1);
  if (at > 0) CopyName(battlefield, files.names[at], size);
  FILEMAN.WildEnumClose(files);
  return at > 0;
}

void DropMedCommand() {
  MedCmd.word1[0] = MedCmd.word2[0] = 0;
  MedCmd.pending = 0;
}

// Takes a pending "MED:" command when it names what the listings hold:
// slot 0 of the campaign listing becomes the named directory (as listed).
// False when there is none or it was dropped.
bool TakeMedCommand(MissionFileSheet* s) {
  if (MedCmd.pending == 0) return false;
  char word1[sizeof MedCmd.word1];
  CopyName(word1, MedCmd.word1, sizeof word1);
  const int campaign = ListedSlot(s->campaigns, word1, 1);
  int mission = ListedSlot(s->missions, word1, 1);
  // The search above skips slot 0, so "default" is matched on its own. This relies on slot 0
  // already holding that name, because the slot is read again below as the directory to look in.
  if (mission < 0 && SameName(word1, MISSIONDIR_DEFAULT)) mission = 0;
  const char* listed = nullptr;
  if (MedCmd.word2[0] == 0) {
    // A campaign alone: loaded and started by the first drawing.
    if (campaign < 0 || !ChoosableCampaignName(s->campaigns.names[campaign])) {
      DropMedCommand();
      return false;
    }
    listed = s->campaigns.names[campaign];
    s->mode = MISSIONFILE_CAMPAIGN;
    MedCmd.pending = 0;
  } else {
    // A mission directory wins over a campaign of the same name. With neither found, `dirs` is
    // null and the test below drops the command before `slot`, then -1, is used as an index.
    const WildEnumList* dirs = mission >= 0 ? &s->missions : campaign >= 0 ? &s->campaigns : nullptr;
    const int slot = mission >= 0 ? mission : campaign;
    if (dirs == nullptr || dirs->names[slot][0] == ' ' ||
        !ListedBattlefieldIn(*dirs, dirs->names[slot], MedCmd.word2, sizeof MedCmd.word2)) {
      DropMedCommand();
      return false;
    }
    listed = dirs->names[slot];
    // Unlike the campaign branch, this one leaves the command pending, with its second word now
    // spelled as listed.
    s->mode = MISSIONFILE_MISSION;
  }
  char name[kSlot];
  CopyName(name, listed, sizeof name);
  CopyName(s->campaigns.names[0], name, kSlot);
  CopyName(s->shown, name, sizeof s->shown);
  return true;
}

}  // namespace

// Accepts 1 to 9 characters: "CAMPAIGN1" has 9 and passes the length test, "CAMPAIGN10" has 10 and
// fails. The count stops at 16, so a full slot without a NUL is not read past its end.
bool ChoosableCampaignName(const char* name) {
  if (name == nullptr) return false;
  const std::size_t n = strnlen(name, kSlot);
  return n > 0 && n <= static_cast<std::size_t>(CAMPAIGNDIR_MAX) && PlainCampaignName(name);
}

MissionFileSheet::~MissionFileSheet() {
  FILEMAN.WildEnumClose(missions);
  FILEMAN.WildEnumClose(campaigns);
}

void MissionFileOK(Sheet* sheet, SheetItem*) {
  auto* s = static_cast<MissionFileSheet*>(sheet);
  char name[kSlot];
  CopyName(name, s->campaigns.names[0], sizeof name);
  if (s->mode == MISSIONFILE_MISSION) {
    const char* path = FILEMAN.PathInEnum(s->missions, name);
    if (path[0] == 0) return;
    // The battlefield sheet lists directory 0x7C, so it must point at the chosen directory before
    // that sheet is launched.
    FILEMAN.SetDirectoryPath(FIL_CHOSENDIR, path);
    LaunchSheet(sheet, MakeBattlefieldFileSheet);
    return;
  }
  if (!ChoosableCampaignName(name)) return;
  // The news of the campaign's battlefield is its own, never an earlier one's.
  ClearPreviewTexts();
  // Loaded again even if choosing the row did so, because rows drawn since then may have left
  // another campaign in the header.
  if (!LoadCampaignFile(name)) {
    NoticeDamagedFile(sheet, name);
    return;
  }
  // The bit is added to those already set: 0x03 becomes 0x13. It is tested after the load, since
  // the texts were emptied just before it.
  if (BFPreview.comment2[0] != 0) MissionRec.Set32(MR_NEWSSET, MissionRec.U32(MR_NEWSSET) | kCampaignNewsBit);
  LaunchSheet(sheet, MakeNewGameFrame);
}

Sheet* MakeMissionFileSheet() {
  auto* s = new (std::nothrow) MissionFileSheet;
  if (s == nullptr) return nullptr;
  s->background = MISSIONFILE_PICTURE;
  FILEMAN.WildEnumPattern(s->missions, FIL_MISSIONSDIR, MISSIONDIR_PATTERN, true);
  FILEMAN.WildEnumPattern(s->campaigns, FIL_MISSIONSDIR, CAMPAIGNDIR_PATTERN, true);

  s->okButton = AddButton(s, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS, kOkX, kOkY, kOkW, kOkH, MissionFileOK);
  s->backButton = AddButton(s, PLACE_DRAWN | PLACE_FOCUSABLE, kBackX, kBackY, kBackW, kBackH, BackToMenu);
  auto* missionHeading = SheetItemInit(new HeadingItem, kMissionX, kHeadingY, kListW, kHeadingH);
  missionHeading->text = TEXT_SINGLEMISSIONGROUPS;
  missionHeading->draw = DrawHeading;
  AddSheetItem(s, PLACE_DRAWN, missionHeading);
  auto* campaignHeading = SheetItemInit(new HeadingItem, kCampaignX, kHeadingY, kListW, kHeadingH);
  campaignHeading->text = TEXT_CAMAPAIGNS;
  campaignHeading->draw = DrawHeading;
  AddSheetItem(s, PLACE_DRAWN, campaignHeading);
  auto* field = SheetItemInit(new SheetItem, kNameX, kNameY, kNameW, kNameH);
  field->draw = field->drawSelected = DrawNameField;
  s->nameField = AddSheetItem(s, PLACE_DRAWN, field);

  // Slot 0 of both listings is "default" until a row or a command names another.
  CopyName(s->missions.names[0], MISSIONDIR_DEFAULT, kSlot);
  CopyName(s->campaigns.names[0], MISSIONDIR_DEFAULT, kSlot);
  CopyName(s->shown, MISSIONDIR_DEFAULT, sizeof s->shown);
  const bool med = TakeMedCommand(s);

  s->missionList = AddList(s, kMissionX, s->missions.count, DrawMissionRowPlain, DrawMissionRowSelected,
                           ChooseMissionRow, &s->missions);
  // Slot 0 holds the current name and is no row of its own: a count of 4 gives 3 rows, whose
  // values 0 to 2 stand for slots 1 to 3. The row callbacks add the 1 back.
  s->campaignList = AddList(s, kCampaignX, s->campaigns.count - 1, DrawCampaignRowPlain, DrawCampaignRowSelected,
                            ChooseCampaignRow, &s->campaigns);
  if (med) {
    auto* a = SheetItemInit(new AutoItem, kOkX, kOkY, kOkW, kOkH);
    // All three callbacks lead to the same guarded call, so whichever comes first runs OK and the
    // others then do nothing.
    a->draw = a->drawSelected = a->activate = AutoMissionOK;
    AddSheetItem(s, PLACE_DRAWN, a);
  }
  return s;
}

void RegisterCampaignScreens() {
  SetMissionFilesBuilder(MakeMissionFileSheet);
  // The new-game frame takes its way back from this entry in the campaign modes; while it is null,
  // that frame only rebuilds its page.
  HomeFrameBuilderTable().missionFileSheet = MakeMissionFileSheet;
  CurrentFormsHooks().medBuilder = MakeMissionFileSheet;
  SetCampaignLoader(LoadCampaignFile);
}

void NoticeDamagedFile(Sheet* sheet, const char* name) {
  if (sheet == nullptr || name == nullptr || name[0] == 0 || name[0] == ' ' || sheet->child != nullptr) return;
  WindowNode* window = sheet->window != nullptr ? sheet->window : Screen;
  if (Sheet* notice = MakeNoticeSheet(window, DamagedFileNotice(name))) {
    // A notice that could not be attached has no owner, so it is deleted here.
    if (!ChildSheet(sheet, notice)) delete notice;
  }
}

void CopyName(char* to, const char* from, std::size_t size) {
  // The clearing supplies both the padding and the terminator: with size 16, a name of 20
  // characters gives 15 characters and a NUL. `size` must be at least 1, as size - 1 would wrap at
  // 0, and `from` must not overlap `to`.
  std::memset(to, 0, size);
  std::memcpy(to, from, strnlen(from, size - 1));
}
