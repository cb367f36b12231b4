#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "text/textrefs.h"
#include "ui/flight/flightscreen.h"
#include "ui/career/hotspotpage.h"
#include "ui/frontend/mainmenu.h"
#include "ui/missions/missionfiles.h"
#include "ui/saves/savelists.h"
#include "ui/career/uigen.h"

namespace {

constexpr FileNum kFont = 0x6602;
constexpr FileNum kHeadingFont = 0x6608;
constexpr FileNum kDescriptionFont = 0x6607;
constexpr std::uint16_t kRowFlags = 0x8800;
constexpr std::uint16_t kFieldFlags = 0x8050;
constexpr std::uint16_t kParagraphFlags = 0x8010;
constexpr std::uint8_t kRowCurrentColour = 0;
constexpr std::uint8_t kRowColour = 5;
constexpr int kSlot = 16;
// How much of a file's start holds its header text and first record.
constexpr std::size_t kHeaderLook = 256;

constexpr std::int16_t kBackX = 18080, kBackY = 2640, kBackW = 1520, kBackH = 1480;
constexpr std::int16_t kOkX = 18160, kOkY = 840, kOkW = 1480, kOkH = 1560;
constexpr std::int16_t kHeadingX = 6280, kHeadingY = 360, kHeadingW = 13560, kHeadingH = 2800;
constexpr std::int16_t kNameX = 9080, kNameY = 2400, kNameW = 8000, kNameH = 880;
constexpr std::int16_t kListX = 9080, kListY = 3440, kListW = 8000, kRowH = 720;
constexpr std::int16_t kTextX = 6720, kTextY = 12240, kTextW = 12160, kTextH = 2640;

struct TextRefItem : SheetItem {
  TextRef text = 0;
};
struct AutoItem : SheetItem {
  bool done = false;
};

void DropMedCommand() {
  MedCmd.word1[0] = MedCmd.word2[0] = 0;
  MedCmd.pending = 0;
}

const char* SlotName(const WildEnumList& list, std::int32_t slot) {
  if (slot < 0 || slot >= list.count) return "";
  return list.names[slot];
}

// Names compare without case, as the file manager finds them.
std::string RefusalKey(const char* name) {
  std::string key(name, strnlen(name, kSlot));
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// A listed file that can be shown: its preview loads, and its whole load was
// not refused on this sheet.
bool Showable(const BattlefieldFileSheet* s, const char* name) {
  return s->refused.count(RefusalKey(name)) == 0 && LoadListedBattlefield(name);
}

// The row's text after its battlefield was loaded: its title, else its file name.
void ListedTitle(const char* name, bool loaded, char* text, std::size_t size) {
  std::memset(text, 0, size);
  if (!loaded) {
    text[0] = '*';
    CopyName(text + 1, name, size - 1 < kSlot ? size - 1 : kSlot);
    return;
  }
  if (BFPreview.title[0] != 0) {
    const std::size_t n = strnlen(BFPreview.title, sizeof BFPreview.title);
    std::memcpy(text, BFPreview.title, n < size - 1 ? n : size - 1);
  } else {
    CopyName(text, name, size < kSlot ? size : kSlot);
  }
}

void DrawRow(Sheet* sheet, SheetItem* row, std::uint8_t colour, bool selected) {
  auto* s = static_cast<BattlefieldFileSheet*>(sheet);
  const std::int32_t slot = static_cast<ListRow*>(row)->value + 1;
  SetSheetFont(sheet, kFont);
  RestoreItemBackground(sheet, row);
  SetSheetColour(sheet, colour);
  if (selected) s->currentSlot = slot;
  const char* name = SlotName(s->files, slot);
  if (name[0] != 0) {
    char text[BF_TITLE_SIZE];
    ListedTitle(name, Showable(s, name), text, sizeof text);
    PrintOutsideText(sheet, row->x, row->y, row->width, row->height, kRowFlags, text, sizeof text);
  }
  if (selected && s->description != nullptr) SheetItemMessage(sheet, 2, s->description);
}
void DrawRowPlain(Sheet* sheet, SheetItem* row) {
  DrawRow(sheet, row, IsCurrentListRow(sheet, row) ? kRowCurrentColour : kRowColour, false);
}
void DrawRowSelected(Sheet* sheet, SheetItem* row) { DrawRow(sheet, row, kRowCurrentColour, true); }

void DrawDescription(Sheet* sheet, SheetItem* item) {
  auto* s = static_cast<BattlefieldFileSheet*>(sheet);
  SetSheetFont(sheet, kDescriptionFont);
  SetSheetColour(sheet, 0);
  RestoreItemBackground(sheet, item);
  const char* name = SlotName(s->files, s->currentSlot);
  if (name[0] == 0 || !Showable(s, name) || BFPreview.comment[0] == 0) return;
  PrintOutsideText(sheet, item->x, item->y, item->width, item->height, kParagraphFlags, BFPreview.comment,
                   sizeof BFPreview.comment);
}

void DrawNameField(Sheet* sheet, SheetItem* item) {
  auto* s = static_cast<BattlefieldFileSheet*>(sheet);
  RestoreItemBackground(sheet, item);
  SetSheetFont(sheet, kFont);
  SetSheetColour(sheet, 0);
  if (s->shown[0] != 0)
    PrintOutsideText(sheet, item->x, item->y, item->width, item->height, kFieldFlags, s->shown, sizeof s->shown);
  DrawBevel(sheet, item->x, item->y, item->width, item->height);
}

void DrawHeading(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kHeadingFont);
  SetSheetColour(sheet, 0);
  PrintItemTextRef(sheet, item, kParagraphFlags, static_cast<TextRefItem*>(item)->text);
}

void DrawNotice(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kFont);
  SetSheetColour(sheet, 0);
  PrintItemTextRef(sheet, item, kFieldFlags, static_cast<TextRefItem*>(item)->text);
}

// The row's battlefield becomes the one OK flies (a file that cannot be
// loaded is never chosen).
void ChooseRow(Sheet* sheet, SheetItem* row) {
  auto* s = static_cast<BattlefieldFileSheet*>(sheet);
  const char* listed = SlotName(s->files, static_cast<ListRow*>(row)->value + 1);
  char name[kSlot];
  CopyName(name, listed, sizeof name);
  if (name[0] == 0) return;
  if (!Showable(s, name)) {
    NoticeDamagedFile(sheet, name);
    return;
  }
  CopyName(s->files.names[0], name, kSlot);
  char title[BF_TITLE_SIZE];
  ListedTitle(name, true, title, sizeof title);
  CopyName(s->shown, title, sizeof s->shown);
  if (s->nameField != nullptr) SheetItemMessage(sheet, 2, s->nameField);
}

void BackToMenu(Sheet* sheet, SheetItem*) { LaunchSheet(sheet, MakeMainMenu); }

// A file whose whole load the loader refuses: nothing is chosen, and its row
// names it as one that cannot be flown.
void RefuseListed(BattlefieldFileSheet* s, const char* name) {
  s->refused.insert(RefusalKey(name));
  s->files.names[0][0] = 0;
  s->shown[0] = 0;
  RedrawSheetTree();
}

void AutoStart(Sheet* sheet, SheetItem* item) {
  auto* a = static_cast<AutoItem*>(item);
  if (a->done) return;
  a->done = true;
  BattlefieldFileStart(sheet, item);
}

SheetItem* AddButton(Sheet* sheet, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     ItemCallback activate) {
  auto* b = SheetItemInit(new SheetItem, x, y, w, h);
  b->draw = RestoreItemBackground;
  b->drawSelected = DrawItemPlain;
  b->activate = activate;
  return AddSheetItem(sheet, placement, b);
}

// The listed file that a "MED:" command names, or 0 when none is listed.
int ListedSlot(const WildEnumList& files, const char* name) {
  for (int i = 1; i < files.count; ++i)
    if (strncasecmp(files.names[i], name, kSlot) == 0) return i;
  return 0;
}

}  // namespace

namespace {

// The most a battlefield file may hold; the compiler's files are a few KB.
constexpr std::int32_t kMostBattlefieldBytes = 1 << 22;

// The bytes of the listed battlefield `name`, whole; false when there is no
// such file, it cannot be read or it is larger than any battlefield.
bool ReadListedBattlefield(const char* name, FileNum& file, std::vector<std::uint8_t>& bytes) {
  if (name == nullptr || name[0] == 0 || name[0] == ' ') return false;
  file = FILEMAN.SetScratchFileName(FIL_CHOSENDIR, name);
  if (!FILEMAN.FileExists(file)) return false;
  std::FILE* f = FILEMAN.OpenFileForReading(file);
  if (f == nullptr) return false;
  const std::int32_t size = FileMan::FileSize(f);
  bool whole = false;
  if (size >= 0 && size <= kMostBattlefieldBytes) {
    bytes.assign(static_cast<std::size_t>(size), 0);
    whole = FileMan::ReadFileData(f, bytes.data(), bytes.size()) == bytes.size();
  }
  FileMan::CloseFile(f);
  return whole;
}

}  // namespace

bool LoadListedBattlefield(const char* name) {
  // The whole file goes through the checked preview: a cut or damaged file
  // is refused here, never in the loader, whose refusals end the program.
  FileNum file = 0;
  std::vector<std::uint8_t> bytes;
  if (!ReadListedBattlefield(name, file, bytes)) {
    ClearPreviewTexts();
    return false;
  }
  return PreviewBattlefieldBytes(file, bytes.data(), bytes.size());
}

bool ListedBattlefieldLoads(const char* name) {
  FileNum file = 0;
  std::vector<std::uint8_t> bytes;
  return ReadListedBattlefield(name, file, bytes) && BattlefieldLoads(bytes.data(), bytes.size());
}

BattlefieldFileSheet::~BattlefieldFileSheet() { FILEMAN.WildEnumClose(files); }

void BattlefieldFileStart(Sheet* sheet, SheetItem*) {
  auto* s = static_cast<BattlefieldFileSheet*>(sheet);
  char name[kSlot];
  CopyName(name, s->files.names[0], sizeof name);
  if (name[0] == 0 || ListedSlot(s->files, name) == 0 || !Showable(s, name)) {
    // A command that names what cannot be flown is not tried again.
    DropMedCommand();
    return;
  }
  // What the player had stays when the whole file proves one the flight
  // cannot load: the file is then marked as one that cannot be flown.
  const std::uint8_t mode = GameMode;
  static MissionRecord record, committed;  // 2.7 KB each: kept off the stack
  record = MissionRec;
  committed = CommittedMissionRec;
  MissionEntry& entry = CampaignMissionEntry();
  const MissionEntry entryWas = entry;
  GameMode = GM_FILEFLIGHT;
  InitMissionRecord(MissionRec, *ModeTemplateTable[GM_FILEFLIGHT]);
  // The load above again, now that the record is new: the flight's battlefield.
  LoadListedBattlefield(name);
  entry.battlefield = BattlefieldDescriptionFile;
  TakeBattlefieldParameters(entry);
  SetupMission(MissionRec, entry, GM_FILEFLIGHT);
  CommitMission();
  MissionRec.Set16(MR_PLAYERPILOT, 0);
  MissionRec.Set16(MR_PLAYERPILOTTO, 0);
  if (!ListedBattlefieldLoads(name)) {
    GameMode = mode;
    MissionRec = record;
    CommittedMissionRec = committed;
    entry = entryWas;
    RefuseListed(s, name);
    NoticeDamagedFile(sheet, name);
    DropMedCommand();
    return;
  }
  ClearDeadWorld(DeadWorld);
  LaunchSheet(sheet, NewFlightScreen);
}

Sheet* MakeBattlefieldFileSheet() {
  auto* s = new (std::nothrow) BattlefieldFileSheet;
  if (s == nullptr) return nullptr;
  s->background = BATTLEFIELDFILE_PICTURE;
  FILEMAN.WildEnumPattern(s->files, FIL_CHOSENDIR, BATTLEFIELD_PATTERN, false);
  s->backButton = AddButton(s, PLACE_DRAWN | PLACE_FOCUSABLE, kBackX, kBackY, kBackW, kBackH, BackToMenu);
  if (s->files.count <= 1) {
    // Nothing to fly: a command for this directory ends here.
    DropMedCommand();
    auto* notice = SheetItemInit(new TextRefItem, kNameX, kNameY, kNameW, kNameH);
    notice->text = TEXTEMPTY;
    notice->draw = DrawNotice;
    s->notice = AddSheetItem(s, PLACE_DRAWN, notice);
    return s;
  }
  s->okButton = AddButton(s, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS, kOkX, kOkY, kOkW, kOkH, BattlefieldFileStart);
  auto* heading = SheetItemInit(new TextRefItem, kHeadingX, kHeadingY, kHeadingW, kHeadingH);
  heading->text = TEXT_SINGLEMISSION;
  heading->draw = DrawHeading;
  AddSheetItem(s, PLACE_DRAWN, heading);
  auto* field = SheetItemInit(new SheetItem, kNameX, kNameY, kNameW, kNameH);
  field->draw = field->drawSelected = DrawNameField;
  s->nameField = AddSheetItem(s, PLACE_DRAWN, field);

  auto* l = new ListBox;
  SheetItemInit(l, kListX, kListY, kListW, kRowH);
  l->stepX = 0;
  l->stepY = kRowH;
  l->draw = DrawRowPlain;
  l->drawSelected = DrawRowSelected;
  l->activate = ChooseRow;
  l->partDraw = DrawScrollPart;
  l->partDrawSelected = DrawScrollPartSelected;
  s->list = MakeListBox(l, s, s->files.count - 1, &s->files, BATTLEFIELDFILE_ROWS, 0, 0);

  auto* text = SheetItemInit(new SheetItem, kTextX, kTextY, kTextW, kTextH);
  text->draw = text->drawSelected = DrawDescription;
  s->description = AddSheetItem(s, PLACE_DRAWN, text);

  const int med = MedCmd.pending != 0 ? ListedSlot(s->files, MedCmd.word2) : 0;
  if (med == 0) DropMedCommand();
  // The battlefield OK flies without a choice: the command's, else the first
  // listed when it can be flown (its whole name).
  const char* first = med > 0 ? s->files.names[med] : s->files.names[1];
  if (med > 0 || first[0] != ' ') {
    char name[kSlot];
    CopyName(name, first, sizeof name);
    CopyName(s->files.names[0], name, kSlot);
    CopyName(s->shown, name, sizeof s->shown);
  } else {
    s->files.names[0][0] = 0;
  }
  if (med > 0) {
    // The command stays pending until the flight starts.
    auto* a = SheetItemInit(new AutoItem, kOkX, kOkY, kOkW, kOkH);
    a->draw = a->drawSelected = a->activate = AutoStart;
    AddSheetItem(s, PLACE_DRAWN, a);
  }
  return s;
}
