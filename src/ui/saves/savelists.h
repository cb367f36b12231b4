// Saved games on screen: the saved-game list of the save and load screens,
// the file operations their buttons start, and the drawing they share.
//
// Saved games lie in the directory of file number 0x3400, one extension per
// kind of game. A list sheet lists them into a WildEnumList whose slot 0 is
// the chosen name: the file operations act on slot 0 of CurrentSaveList, the
// list of the list sheet that is open (none while no list sheet is).
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/fileman.h"
#include "text/textformat.h"
#include "ui/forms/forms.h"
#include "ui/career/hotspotpage.h"
#include "ui/forms/uitools.h"

// The saved-game directory.
inline constexpr FileNum FIL_SAVEGAMEDIR = 0x3400;
// The pattern of the main menu's list of every kind.
inline constexpr const char SAVEGAME_ANYKIND[] = "*.?ZP";
// Slots of a list: 16 characters, the terminator included.
inline constexpr std::size_t SAVENAME_SLOT = 16;
// The rows of a list: 12 shown, 720 units apart.
inline constexpr std::int32_t SAVELIST_ROWS = 12;
inline constexpr std::int16_t SAVELIST_ROWSTEP = 720;
// From this count (files + 1) the save list takes no new name.
inline constexpr int SAVELIST_FULLCOUNT = 25;
// The longest name typed on the save tab: game modes 0 and 8, the others.
inline constexpr int SAVENAME_MAX_08 = 10;
inline constexpr int SAVENAME_MAX = 8;
// The font of rows and name fields; the bevel's colours.
inline constexpr FileNum SAVELIST_FONT = 0x6602;
inline constexpr std::uint8_t BEVEL_LIGHT = 40;  // top and left
inline constexpr std::uint8_t BEVEL_DARK = 56;   // right and bottom
// The scroll parts' images in the window's image set: thumb, up, down; the
// selected look is 3 on.
inline constexpr int SCROLL_IMAGE_THUMB = 69;
inline constexpr int SCROLL_IMAGE_UP = 70;
inline constexpr int SCROLL_IMAGE_DOWN = 71;
inline constexpr int SCROLL_IMAGE_SELECTED = 3;
// The question boxes by kind of game (their background pictures).
inline constexpr FileNum SAVEQUESTION_CAREER0 = 0x6575;  // modes 0 and 8
inline constexpr FileNum SAVEQUESTION_CAREER3 = 0x6576;  // mode 3
inline constexpr FileNum SAVEQUESTION_CAREER1 = 0x6577;  // mode 1
inline constexpr FileNum SAVEQUESTION_CAREER2 = 0x6578;  // modes 2 and 9

// The kind of a game mode: the listing pattern ("*.CZP"...) and the extension
// appended to a new name (".CZP"...). A mode without saved games of its own
// (4 to 7, 10, 11) lists "*.?ZP" and takes ".?ZP".
struct SaveKind {
  const char* pattern;
  const char* extension;
};
SaveKind SaveKindOf(std::uint8_t mode);
// The question box of a game mode, or 0 for the modes that never ask (4 to 7).
FileNum SaveQuestionPicture(std::uint8_t mode);
// The longest name the save tab takes in a game mode (10 in modes 0 and 8, else 8).
int SaveNameLimit(std::uint8_t mode);

// A character a typed name may hold: a letter, a digit, a blank, '-' or '_'.
bool SaveNameCharacter(int c);
// After BeginTextEntry on a save name: typed characters other than those
// above are refused (the sheet's typed-character event is filtered).
void LimitSaveNameTyping(Sheet* sheet);

// The list of the list sheet that is open, or none.
extern WildEnumList* CurrentSaveList;

// Whether the chosen name of the list can be saved or deleted: a list, and
// a name whose first character is not 0, a blank or the cursor mark (the
// save page's highlight rule; the file operations check more).
bool ChosenNameReady(const WildEnumList* list);
// The name check and clean-up of save and delete: false, changing nothing,
// when there is no list, the name is empty, starts with a blank, is only the
// cursor mark, or holds a character SaveNameCharacter refuses; else the
// cursor mark is taken out and the extension of `mode` appended, in slot 0.
bool CleanChosenName(WildEnumList* list, std::uint8_t mode);
// Cuts a name at its first '.' (the extension dropped).
void CutAtDot(char* name);

// An item of the forms layer with this rectangle whose flags keep only the
// redraw bit 0x80 of their low byte and get the flag bit 0x40.
SheetItem* InitFlaggedItem(SheetItem* item, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
template <class T>
T* InitFlaggedItem(T* item, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  InitFlaggedItem(static_cast<SheetItem*>(item), x, y, width, height);
  return item;
}
// A name field: InitFlaggedItem, then a text field over `text` of `size`
// bytes (the terminator included), not editing.
TextField* MakeNameField(TextField* field, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         char* text, std::int16_t size);

// The base of the three list sheets (the save tab, the load tab, the load
// pop-up): the listing of the saved-game directory and its list box. The
// destructor closes the listing and clears CurrentSaveList when it is this
// sheet's list.
class SaveListSheet : public Sheet {
 public:
  // Lists the saved-game directory with the pattern (plain files only).
  explicit SaveListSheet(const char* pattern);
  ~SaveListSheet() override;

  // Adds the list box: first row at (x, y), `width` x 720, 12 rows 720 down,
  // the shared row and scroll drawing, `rowClick` on a click; gain and lose
  // run when a row (the list item) gains or loses the focus (none: the
  // default select and deselect). Returns the list item, which the sheet owns.
  ListBox* AddList(std::int16_t x, std::int16_t y, std::int16_t width, ItemCallback rowClick,
                   FocusCallback gain = nullptr, ItemCallback lose = nullptr);
  // CurrentSaveList = this sheet's list.
  void MakeCurrent() { CurrentSaveList = &files; }

  // Slot 0: the chosen name.
  char* Name() { return files.names[0]; }
  // Files listed (the count less slot 0).
  int FileCount() const { return files.count - 1; }
  // The name of list value v (slot v + 1), or "" past the list.
  const char* FileName(std::int32_t value) const;

  WildEnumList files;
  ListBox* list = nullptr;
  // The name field and, for the load lists, the buffer it shows.
  TextField* nameField = nullptr;
  char nameBuffer[SAVENAME_SLOT] = {};
  // The rows show the names without their extension (the save list, whose
  // names are typed and chosen without it; the load lists show the file).
  bool rowsWithoutExtension = false;
};

// Row click of the load lists: the name of the row (with its extension) into
// the sheet's name buffer and slot 0, the name field redrawn (message 2).
void LoadRowClick(Sheet* sheet, SheetItem* row);

// The save page's part the file operations use: the answer byte of the
// question, the question's text, the page's x (for the question's place).
// The save page derives from it; its state pointer is the frame's state byte.
class SaveFilePage : public HotSpotPage {
 public:
  SaveFilePage(ScreenXY position, WindowNode* parent, std::uint8_t* state, std::uint16_t picture);
  std::uint8_t answer = 0;
  TextRef question = 0;
  // The text of the failure notice (on the page's text page, as the question's).
  TextRef notice = 0;
  std::int16_t pageX = 0;
  // The open question or notice, if any (for tests).
  Sheet* Question() const { return child; }
};

// What the last SaveGameFile or ConfirmOverwrite did (tests and screens).
enum class SaveOutcome : std::uint8_t {
  Nothing,  // the name check failed, or a mode that never asks met an existing file
  Saved,    // written; 6 stored and the page closed
  Asked,    // the file exists: the question is open
  Kept,     // the question was answered no: the file as it was
  Failed,   // the write failed: the notice is open, the page stays
};
SaveOutcome LastSaveOutcome();

// The save button: saves the game under the chosen name, asking before it
// writes over a file of that name. `page` is a SaveFilePage.
void SaveGameFile(Sheet* page, SheetItem* item);
// The page's child-closed handler while the question is open.
void ConfirmOverwrite(Sheet* page, Sheet* closing);
// The delete button: deletes the file of the chosen name, clears
// CurrentSaveList and stores 7 (the tab is built again); the page stays.
void DeleteSavedGame(Sheet* page, SheetItem* item);

// The check of a saved game's pictures (general/savegame.h's
// SavedRecordCheck): each picture word the pages draw is 0xFFFF (none), the
// word the mode's template gives, or a file of the data set (never a
// directory's list, slot 0); a damaged word
// would end the program when its page is drawn.
bool SavedPicturesExist(std::uint8_t mode, const std::uint8_t* body);

// The check a load makes (registered with general/savegame.h): the pictures
// above, and every text the pages print from the record: the pilots' names of
// the roster, reserves, wounded and dead lists and the news, and the list
// entries the roster's morale, temper and orders and the mission tab's
// weather name. A damaged one would end the program on the page that shows it.
bool SavedRecordUsable(std::uint8_t mode, const std::uint8_t* body);
// Where a pilot record keeps its temper (an entry of LIST_CHAR) and its
// orders (16-bit, an entry of the pilot orders list).
inline constexpr int kSavedPilotCharacter = 4;
inline constexpr int kSavedPilotOrders = 6;

// The notice of a refused file that names it ("%1 cannot be read: the file
// is damaged."), a permanent text of its own that lives until the next one.
// Names are cut at 16 characters, a list slot's most.
UITextRef DamagedFileNotice(const char* name);
// The main menu's notice after a load was refused: the notice naming the
// refused file (once), else TEXT_SAVEGAMEERROR when no file was read.
UITextRef RefusedSavedGameNotice();

// The load buttons: reads the file of slot 0 of CurrentSaveList.
enum class ChosenLoad : std::uint8_t { NotOpened, Loaded, Refused };
ChosenLoad LoadChosenGame();

// Where the question or the failure notice opens: x = page x - 7480, y 7480.
inline constexpr std::int16_t SAVEQUESTION_DX = 7480;
inline constexpr std::int16_t SAVEQUESTION_Y = 7480;

// Shared drawing (font 0x6602, in the sheet's window).
// Row: the background, colour 0 for the list's current row else 5, the name
// of slot (value + 1), print flags 0x8800. Selected: always colour 0.
void DrawSaveRow(Sheet* sheet, SheetItem* row);
void DrawSaveRowSelected(Sheet* sheet, SheetItem* row);
// The bevel around a rectangle: colour 40 top and left, 56 right and bottom.
void DrawBevel(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
// The load lists' name field: background, colour 0, the sheet's name buffer
// with print flags 0x8050, the bevel. `sheet` is a SaveListSheet.
void DrawLoadNameField(Sheet* sheet, SheetItem* field);
// The list's scroll parts: thumb, arrows as images 69 to 71 (selected 72 to
// 74) at the part's position + (240, 320); the page areas as the background
// and the bevel.
void DrawScrollPart(Sheet* sheet, SheetItem* part);
void DrawScrollPartSelected(Sheet* sheet, SheetItem* part);

// How the drawing puts an image of the window's image set (none: nothing).
using ImageDrawHook = void (*)(WindowNode& window, int image, std::int32_t x, std::int32_t y);
void SetSaveListImageHook(ImageDrawHook hook);

// Back to the start state (tests).
void ResetSaveListsForTests();
