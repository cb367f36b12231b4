#include "ui/saves/savelists.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/recordio.h"
#include "general/savegame.h"
#include "graphics/pointer.h"
#include "hardware/screenrec.h"
#include "platform/osfile.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/missions/campaign.h"
#include "ui/career/homeframe.h"

WildEnumList* CurrentSaveList = nullptr;

namespace {

constexpr SaveKind KINDS[] = {
    {"*.CZP", ".CZP"},
    {"*.HZP", ".HZP"},
    {"*.SZP", ".SZP"},
    {"*.TZP", ".TZP"},
};
constexpr SaveKind KIND_CAMPAIGN8 = {"*.GZP", ".GZP"};
constexpr SaveKind KIND_CAMPAIGN9 = {"*.AZP", ".AZP"};
constexpr SaveKind KIND_ANY = {SAVEGAME_ANYKIND, ".?ZP"};

constexpr std::uint16_t ROW_FLAGS = 0x8800;
constexpr std::uint16_t FIELD_FLAGS = 0x8050;
constexpr std::uint8_t ROW_CURRENT_COLOUR = 0;
constexpr std::uint8_t ROW_COLOUR = 5;

SaveOutcome lastOutcome = SaveOutcome::Nothing;
// The path and file name the open question asks about.
std::string askedPath;
// The typed-character handler that LimitSaveNameTyping filters.
EventHandler typedHandler = nullptr;

void DrawIconDefault(WindowNode& window, int image, std::int32_t x, std::int32_t y) { DrawIcon(window, x, y, image); }
ImageDrawHook imageHook = DrawIconDefault;

std::size_t SlotLength(const char* slot) { return strnlen(slot, SAVENAME_SLOT - 1); }

void FilteredTyping(Sheet* sheet, std::int32_t parameter) {
  if (!SaveNameCharacter(KeyTests.lastkeyasciicode)) return;
  if (typedHandler != nullptr) typedHandler(sheet, parameter);
}

// The chosen name of the list checked and made the file name: the cursor
// mark taken out and the extension appended. False when nothing may happen.
bool ChosenFileName(const WildEnumList* list, std::uint8_t mode, char (&file)[SAVENAME_SLOT]) {
  if (list == nullptr) return false;
  const char* name = list->names[0];
  const std::size_t length = SlotLength(name);
  if (length == 0 || name[0] == ' ' || (name[0] == TEXT_CURSOR_MARK && length == 1)) return false;
  std::size_t n = 0;
  bool markSeen = false;
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] == TEXT_CURSOR_MARK && !markSeen) {
      markSeen = true;
      continue;
    }
    if (!SaveNameCharacter(static_cast<unsigned char>(name[i]))) return false;
    file[n++] = name[i];
  }
  if (n == 0) return false;
  const char* extension = SaveKindOf(mode).extension;
  if (n + std::strlen(extension) >= SAVENAME_SLOT) return false;
  std::memcpy(file + n, extension, std::strlen(extension) + 1);
  return true;
}

// Slot 0 of the current list becomes the file name without its extension.
void ShowSavedName(const char* file) {
  if (CurrentSaveList == nullptr) return;
  char* slot = CurrentSaveList->names[0];
  std::memset(slot, 0, SAVENAME_SLOT);
  std::memcpy(slot, file, std::min<std::size_t>(std::strlen(file), SAVENAME_SLOT - 1));
  CutAtDot(slot);
}

void Saved(SaveFilePage* page, const char* file) {
  ShowSavedName(file);
  lastOutcome = SaveOutcome::Saved;
  page->StoreAndClose(FLOW_HOME);
}

void NoticeClosed(Sheet*, Sheet*) { RedrawSheetTree(); }

// The whole screen's window, where the question and the notice open (the
// root sheet's when no screen record is made).
WindowNode* ScreenWindow() {
  if (Screen != nullptr) return Screen;
  return Launch.root != nullptr ? Launch.root->window : nullptr;
}

// A save that failed: a notice over the page, which stays open; nothing stored.
void SaveFailed(SaveFilePage* page, const char* file) {
  lastOutcome = SaveOutcome::Failed;
  page->childClosed = NoticeClosed;
  TextSystem& ts = TEXTSYSTEM;
  if (page->notice != 0) FreePermText(ts, page->notice);
  page->notice = AllocPermText(ts, SnipN1(ts, TEXT_SAVEFAILED, TypedText(ts, file)), page->textPage);
  Sheet* notice = MakeNoticeSheet(ScreenWindow(), page->notice);
  if (notice == nullptr) return;
  const bool taken = page->child == nullptr ? ChildSheet(page, notice) : NextChildSheet(page, notice);
  if (!taken) delete notice;
}

}  // namespace

SaveKind SaveKindOf(std::uint8_t mode) {
  if (mode <= GM_CAREER3) return KINDS[mode];
  if (mode == GM_CAMPAIGN8) return KIND_CAMPAIGN8;
  if (mode == GM_CAMPAIGN9) return KIND_CAMPAIGN9;
  return KIND_ANY;
}

FileNum SaveQuestionPicture(std::uint8_t mode) {
  switch (mode) {
    case GM_CAREER0:
    case GM_CAMPAIGN8:
      return SAVEQUESTION_CAREER0;
    case GM_CAREER1:
      return SAVEQUESTION_CAREER1;
    case GM_CAREER2:
    case GM_CAMPAIGN9:
      return SAVEQUESTION_CAREER2;
    case GM_CAREER3:
      return SAVEQUESTION_CAREER3;
    default:
      return 0;
  }
}

int SaveNameLimit(std::uint8_t mode) {
  return mode == GM_CAREER0 || mode == GM_CAMPAIGN8 ? SAVENAME_MAX_08 : SAVENAME_MAX;
}

bool SaveNameCharacter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
}

void LimitSaveNameTyping(Sheet* sheet) {
  if (sheet == nullptr || sheet->events == nullptr) return;
  EventEntry& typed = sheet->events->entries[HOTKEY_ASCIICODE];
  if (typed.handler == FilteredTyping || typed.handler == nullptr) return;
  typedHandler = typed.handler;
  typed.handler = FilteredTyping;
}

bool ChosenNameReady(const WildEnumList* list) {
  if (list == nullptr) return false;
  const char c = list->names[0][0];
  return c != 0 && c != ' ' && c != TEXT_CURSOR_MARK;
}

bool CleanChosenName(WildEnumList* list, std::uint8_t mode) {
  char file[SAVENAME_SLOT] = {};
  if (!ChosenFileName(list, mode, file)) return false;
  std::memcpy(list->names[0], file, SAVENAME_SLOT);
  return true;
}

void CutAtDot(char* name) {
  if (char* dot = std::strchr(name, '.')) *dot = 0;
}

SheetItem* InitFlaggedItem(SheetItem* item, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  SheetItemInit(item, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
                static_cast<std::int16_t>(height));
  item->flags = static_cast<std::uint16_t>((item->flags & 0xFF80) | ITEM_TICK);
  return item;
}

TextField* MakeNameField(TextField* field, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         char* text, std::int16_t size) {
  InitFlaggedItem(field, x, y, width, height);
  MakeTextField(field, text, size);
  field->cursor = -1;
  return field;
}

// ---------------------------------------------------------------------------
// The list sheets.

SaveListSheet::SaveListSheet(const char* pattern) { FILEMAN.WildEnumPattern(files, FIL_SAVEGAMEDIR, pattern, false); }

SaveListSheet::~SaveListSheet() {
  if (CurrentSaveList == &files) CurrentSaveList = nullptr;
  FILEMAN.WildEnumClose(files);
}

ListBox* SaveListSheet::AddList(std::int16_t x, std::int16_t y, std::int16_t width, ItemCallback rowClick,
                                FocusCallback gain, ItemCallback lose) {
  ListBox* l = new ListBox;
  SheetItemInit(l, x, y, width, SAVELIST_ROWSTEP);
  l->stepX = 0;
  l->stepY = SAVELIST_ROWSTEP;
  l->draw = DrawSaveRow;
  l->drawSelected = DrawSaveRowSelected;
  l->activate = rowClick;
  l->gainFocus = gain;
  l->loseFocus = lose;
  if (FileCount() > 0) {
    MakeListBox(l, this, FileCount(), &files, SAVELIST_ROWS, 0, 0);
  } else {
    // No saved games: no rows and no bar (the list box would make a bar
    // alone, as for a slider).
    AddSheetItem(this, PLACE_OWNED, static_cast<SheetItem*>(l));
    l->userData = &files;
    l->rowDraw = l->draw;
    l->rowDrawSelected = l->drawSelected;
  }
  // The list's own callbacks now draw the scroll parts.
  l->draw = DrawScrollPart;
  l->drawSelected = DrawScrollPartSelected;
  list = l;
  return l;
}

const char* SaveListSheet::FileName(std::int32_t value) const {
  if (value < 0 || value + 1 >= files.count) return "";
  return files.names[value + 1];
}

void LoadRowClick(Sheet* sheet, SheetItem* row) {
  SaveListSheet* s = static_cast<SaveListSheet*>(sheet);
  const char* name = s->FileName(static_cast<ListRow*>(row)->value);
  std::memset(s->nameBuffer, 0, sizeof s->nameBuffer);
  std::strncpy(s->nameBuffer, name, SAVENAME_SLOT - 1);
  std::memcpy(s->Name(), s->nameBuffer, SAVENAME_SLOT);
  if (s->nameField != nullptr) SheetItemMessage(s, 2, s->nameField);
}

// ---------------------------------------------------------------------------
// The file operations.

SaveFilePage::SaveFilePage(ScreenXY position, WindowNode* parent, std::uint8_t* stateByte, std::uint16_t picture)
    : HotSpotPage(position, parent, stateByte, picture), pageX(position.x) {}

SaveOutcome LastSaveOutcome() { return lastOutcome; }

void SaveGameFile(Sheet* sheet, SheetItem*) {
  SaveFilePage* page = static_cast<SaveFilePage*>(sheet);
  lastOutcome = SaveOutcome::Nothing;
  char file[SAVENAME_SLOT] = {};
  if (!ChosenFileName(CurrentSaveList, GameMode, file)) return;
  const std::string path = FILEMAN.PathInEnum(*CurrentSaveList, file);

  SaveFailure why = SaveFailure::None;
  if (SaveGameToFile(path.c_str(), MissionRec, false, &why)) {
    Saved(page, file);
    return;
  }
  if (why != SaveFailure::Exists) {
    SaveFailed(page, file);
    return;
  }
  // A file of that name: ask before writing over it, where the mode asks.
  const FileNum picture = SaveQuestionPicture(GameMode);
  if (picture == 0) return;
  SheetItemMessage(page, 5);
  page->childClosed = ConfirmOverwrite;
  TextSystem& ts = TEXTSYSTEM;
  if (page->question != 0) FreePermText(ts, page->question);
  page->question = AllocPermText(ts, SnipN1(ts, TEXT_SURESAVE, TypedText(ts, file)), page->textPage);
  askedPath = path;
  page->answer = 0;
  Sheet* box = MakeMessageBox(ScreenXY{static_cast<std::int16_t>(page->pageX - SAVEQUESTION_DX), SAVEQUESTION_Y},
                              ScreenWindow(), &page->answer, page->question, picture, 0);
  if (box == nullptr) return;
  const bool taken = page->child == nullptr ? ChildSheet(page, box) : NextChildSheet(page, box);
  if (!taken) {
    delete box;
    return;
  }
  lastOutcome = SaveOutcome::Asked;
}

void ConfirmOverwrite(Sheet* sheet, Sheet*) {
  SaveFilePage* page = static_cast<SaveFilePage*>(sheet);
  RedrawSheetTree();
  if (lastOutcome != SaveOutcome::Asked) return;
  const std::string path = askedPath;
  askedPath.clear();
  const std::size_t slash = path.find_last_of("\\/");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (page->answer != 1) {
    lastOutcome = SaveOutcome::Kept;
    return;
  }
  if (SaveGameToFile(path.c_str(), MissionRec, true, nullptr)) {
    Saved(page, file.c_str());
    return;
  }
  SaveFailed(page, file.c_str());
}

void DeleteSavedGame(Sheet* sheet, SheetItem*) {
  HotSpotPage* page = static_cast<HotSpotPage*>(sheet);
  char file[SAVENAME_SLOT] = {};
  if (!ChosenFileName(CurrentSaveList, GameMode, file)) return;
  FILEMAN.DeleteEnumFile(*CurrentSaveList, file);
  CurrentSaveList = nullptr;
  page->Store(FLOW_SAVE);
}

namespace {

// Whether a directory has a list of files. The list's own name comes from
// the file manager's built-in names, as it finds ROOTS.DIR at its start:
// opened by its number, the list of a directory that has none (the saved
// games' root) would be fatal.
bool DirectoryListExists(int directory) {
  struct BuiltInNames {
    BuiltInNames() { FILEMAN.builtInCounter++; }
    ~BuiltInNames() { FILEMAN.builtInCounter--; }
  } names;
  return FILEMAN.FileExists(MakeFileNum(directory, 0));
}

// Whether a file number from outside names a file of the data set, asked so
// that the file manager's own refusals (a directory no list defines, a slot
// past its directory's list) are never met. Slot 0 of a directory is its
// list, never a file of it.
bool DataFileListed(FileNum file) {
  const int directory = DirectoryOf(file);
  if ((file & 0xFF) == 0 || FILEMAN.direntries[directory].source == DIRSOURCE_UNKNOWN) return false;
  if (!DirectoryListExists(directory)) return false;
  std::FILE* list = FILEMAN.OpenFileForReading(MakeFileNum(directory, 0));
  if (list == nullptr) return false;
  const std::int32_t size = FileMan::FileSize(list);
  std::uint8_t start[16] = {};
  const std::size_t got = FileMan::ReadFileData(list, start, sizeof start);
  FileMan::CloseFile(list);
  // A list of 16-byte slots (the data kit's form) bounds the slot; a list
  // written by hand is counted by the file manager alone.
  const bool slots = size > 0 && size % 16 == 0 && got == sizeof start && start[12] == 0;
  if (slots && (file & 0xFF) * 16 + 16 > size) return false;
  return FILEMAN.FileExists(file);
}

}  // namespace

bool SavedPicturesExist(std::uint8_t mode, const std::uint8_t* body) {
  static constexpr int kPictures[] = {
      MR_PICTURE_NEWGAMEFRAME,    MR_PICTURE_NEWGAMETAB,   MR_PICTURE_NEWGAMEPAGE,   MR_PICTURE_REPORTPAGE,
      MR_PICTURE_NEXTMISSIONPAGE, MR_PICTURE_HOMEFRAME,    MR_PICTURE_SQUADRONPAGE,  MR_PICTURE_SAVEPAGE,
      MR_PICTURE_SAVETAB,         MR_PICTURE_GAMEMENUPAGE, MR_PICTURE_TAB,           MR_PICTURE_HOMEPAGE,
      MR_PICTURE_NEWSPAGE,        MR_PICTURE_NEWSFRAME,    MR_PICTURE_SQUADRONFRAME, MR_PICTURE_MARKINGS};
  const MissionTemplate* templ = mode < GAMEMODE_COUNT ? ModeTemplateTable[mode] : nullptr;
  for (int at : kPictures) {
    const std::uint16_t word = Get16At(body, static_cast<std::size_t>(at - MR_SAVEDFROM));
    if (word == 0xFFFF || (templ != nullptr && word == Get16At(templ->bytes, static_cast<std::size_t>(at)))) continue;
    if (!DataFileListed(static_cast<FileNum>(word))) return false;
  }
  return true;
}

namespace {

// The record's fields that the pages after a load print as texts or use to
// index a text list. A saved game names texts of the data set's pages, texts
// its campaign's load made, and the player's name, which the load makes again.
bool SavedTextsResolve(const std::uint8_t* body) {
  TextSystem& ts = TEXTSYSTEM;
  auto at = [body](int offset) { return body + (offset - MR_SAVEDFROM); };
  const std::uint16_t playerName = Get16At(at(MR_PLAYERNAMEREF), 0);
  const std::int16_t playerPilot = static_cast<std::int16_t>(Get16At(at(MR_PLAYERPILOT), 0));
  auto nameResolves = [&](std::uint16_t name) { return name == 0 || name == playerName || TextRefResolves(ts, name); };
  auto inList = [&](TextRef list, int value) { return value >= 0 && TextRefResolves(ts, list, value); };

  for (int i = 0; i < ROSTER_PILOTS; ++i) {
    const std::uint8_t* pilot = at(MR_ROSTER + PILOTRECORD_SIZE * i);
    // The player's own pilot takes the name the load makes.
    if (i != playerPilot && !nameResolves(Get16At(pilot, PR_NAME))) return false;
    // The squadron's roster shows each pilot's morale, temper and orders.
    if (!inList(LIST_MORALE, pilot[PR_RATING] / 40) || !inList(LIST_CHAR, pilot[kSavedPilotCharacter]) ||
        !inList(LISTPILOTORDERSTITLE, Get16At(pilot, kSavedPilotOrders)))
      return false;
  }
  for (int list : {MR_RESERVES, MR_WOUNDED, MR_DEAD})
    for (int i = 0; i < RESERVE_PILOTS; ++i)
      if (!nameResolves(Get16At(at(list + PILOTRECORD_SIZE * i), PR_NAME))) return false;
  for (int i = 0; i < 3; ++i)
    if (!nameResolves(Get16At(at(MR_NEWSPILOTS + 2 * i), 0))) return false;
  // The mission tab's weather line.
  return inList(LIST_WEATHER, static_cast<std::int16_t>(Get16At(at(MR_WEATHER), 0)));
}

}  // namespace

bool SavedRecordUsable(std::uint8_t mode, const std::uint8_t* body) {
  return SavedPicturesExist(mode, body) && SavedTextsResolve(body);
}

namespace {
// The name of the saved game last refused, for the menu's notice.
char refusedGame[SAVENAME_SLOT] = {};
TextRef damagedNotice = 0;
TextRef damagedNoticePage = 0;
}  // namespace

UITextRef DamagedFileNotice(const char* name) {
  TextSystem& ts = TEXTSYSTEM;
  // The last notice's text goes, unless its page was freed with the screen that showed it.
  if (damagedNotice != 0 && TextRefResolves(ts, damagedNotice)) FreePermText(ts, damagedNotice);
  char shown[SAVENAME_SLOT + 1] = {};
  std::memcpy(shown, name, strnlen(name, SAVENAME_SLOT));
  damagedNotice = AllocPermText(ts, SnipN1(ts, TEXT_FILEDAMAGED, TypedText(ts, shown)), damagedNoticePage);
  return damagedNotice;
}

UITextRef RefusedSavedGameNotice() {
  if (refusedGame[0] == 0) return TEXT_SAVEGAMEERROR;
  const UITextRef text = DamagedFileNotice(refusedGame);
  refusedGame[0] = 0;
  return text;
}

ChosenLoad LoadChosenGame() {
  if (CurrentSaveList == nullptr) return ChosenLoad::NotOpened;
  const char* name = CurrentSaveList->names[0];
  char chosen[SAVENAME_SLOT] = {};
  std::memcpy(chosen, name, SlotLength(name));
  // A name with wildcards or separators (the pattern, before a row is
  // chosen) names no file.
  if (chosen[0] == 0 || std::strpbrk(chosen, "*?\\/:") != nullptr || std::strcmp(chosen, "..") == 0 ||
      std::strcmp(chosen, ".") == 0)
    return ChosenLoad::NotOpened;
  const std::string path = FILEMAN.PathInEnum(*CurrentSaveList, chosen);
  if (!os::IsRegularFile(path.c_str())) return ChosenLoad::NotOpened;
  std::FILE* in = os::FileOpen(path.c_str(), "rb");
  if (in == nullptr) return ChosenLoad::NotOpened;
  const LoadResult result = LoadSavedGame(in, MissionRec);
  os::FileClose(in);
  if (result == LoadResult::Refused) std::memcpy(refusedGame, chosen, sizeof refusedGame);
  // A campaign goes on with the mission of its career position.
  if (result == LoadResult::Loaded && (GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9))
    LoadCampaignMissionAt(MissionRec.I16(MR_CAREERPOSITION));
  return result == LoadResult::Loaded ? ChosenLoad::Loaded : ChosenLoad::Refused;
}

// ---------------------------------------------------------------------------
// Drawing.

namespace {

void PrintRow(Sheet* sheet, SheetItem* row, std::uint8_t colour) {
  ListRow* r = static_cast<ListRow*>(row);
  const WildEnumList* files = static_cast<const WildEnumList*>(r->userData);
  RestoreItemBackground(sheet, row);
  if (files == nullptr || r->value < 0 || r->value + 1 >= files->count) return;
  SetSheetFont(sheet, SAVELIST_FONT);
  SetSheetColour(sheet, colour);
  char name[SAVENAME_SLOT] = {};
  std::memcpy(name, files->names[r->value + 1], SAVENAME_SLOT - 1);
  const auto* list = dynamic_cast<const SaveListSheet*>(sheet);
  if (list != nullptr && list->rowsWithoutExtension) CutAtDot(name);
  PrintOutsideText(sheet, row->x, row->y, row->width, row->height, ROW_FLAGS, name, SAVENAME_SLOT);
}

void DrawPart(Sheet* sheet, SheetItem* part, int offset) {
  const ScrollItem* b = static_cast<const ScrollItem*>(part);
  int image = -1;
  if (b->step == 0) image = SCROLL_IMAGE_THUMB;
  if (b->step == -1) image = SCROLL_IMAGE_UP;
  if (b->step == 1) image = SCROLL_IMAGE_DOWN;
  if (image >= 0) {
    if (sheet->window != nullptr && imageHook != nullptr)
      imageHook(*sheet->window, image + offset, part->x + 240, part->y + 320);
    return;
  }
  if (SheetDrawnWhole != sheet && CurrentFormsHooks().restoreBackground != nullptr && sheet->window != nullptr)
    CurrentFormsHooks().restoreBackground(*sheet, part->x, part->y, part->width + 39, part->height + 39);
  DrawBevel(sheet, part->x, part->y, part->width, part->height);
}

}  // namespace

void DrawSaveRow(Sheet* sheet, SheetItem* row) {
  PrintRow(sheet, row, IsCurrentListRow(sheet, row) ? ROW_CURRENT_COLOUR : ROW_COLOUR);
}

void DrawSaveRowSelected(Sheet* sheet, SheetItem* row) { PrintRow(sheet, row, ROW_CURRENT_COLOUR); }

void DrawBevel(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  auto line = CurrentFormsHooks().drawLine;
  if (line == nullptr || sheet->window == nullptr) return;
  WindowNode& w = *sheet->window;
  const std::int32_t right = x + width, bottom = y + height;
  line(w, x, y, right, y, BEVEL_LIGHT);
  line(w, x, y, x, bottom, BEVEL_LIGHT);
  line(w, right, y, right, bottom, BEVEL_DARK);
  line(w, x, bottom, right, bottom, BEVEL_DARK);
}

void DrawLoadNameField(Sheet* sheet, SheetItem* field) {
  SaveListSheet* s = static_cast<SaveListSheet*>(sheet);
  RestoreItemBackground(sheet, field);
  SetSheetFont(sheet, SAVELIST_FONT);
  SetSheetColour(sheet, 0);
  if (s->nameBuffer[0] != 0)
    PrintOutsideText(sheet, field->x, field->y, field->width, field->height, FIELD_FLAGS, s->nameBuffer, SAVENAME_SLOT);
  DrawBevel(sheet, field->x, field->y, field->width, field->height);
}

void DrawScrollPart(Sheet* sheet, SheetItem* part) { DrawPart(sheet, part, 0); }
void DrawScrollPartSelected(Sheet* sheet, SheetItem* part) { DrawPart(sheet, part, SCROLL_IMAGE_SELECTED); }

void SetSaveListImageHook(ImageDrawHook hook) { imageHook = hook != nullptr ? hook : DrawIconDefault; }

void ResetSaveListsForTests() {
  CurrentSaveList = nullptr;
  lastOutcome = SaveOutcome::Nothing;
  askedPath.clear();
  imageHook = DrawIconDefault;
}
