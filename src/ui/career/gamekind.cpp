#include "ui/career/gamekind.h"

#include <new>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "graphics/wrapper.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/newgame.h"
#include "ui/career/uigen.h"
#include "ui/career/videowin.h"

namespace {

GameKindVideoMaker videoMaker = MakeVideoWindow;

// The pointer's rectangle is shortened once, by the first of these sheets,
// and given back by the last one to go.
struct PointerLimit {
  int sheets = 0;
  ScreenRecord* screen = nullptr;
  LogicalRect before{};
  LogicalRect shortened{};
};
PointerLimit pointerLimit;

void ShortenPointerRect() {
  PointerLimit& p = pointerLimit;
  if (p.sheets++ != 0 || Screen == nullptr) return;
  p.screen = Screen;
  p.before = Screen->logical;
  Screen->logical.y += GAMEKIND_POINTER_TOP;
  Screen->logical.height -= GAMEKIND_POINTER_TOP;
  p.shortened = Screen->logical;
}

void RestorePointerRect() {
  PointerLimit& p = pointerLimit;
  if (p.sheets <= 0 || --p.sheets != 0 || p.screen == nullptr) return;
  // A display set up again meanwhile has put its own rectangle there.
  LogicalRect& now = p.screen->logical;
  if (now.x == p.shortened.x && now.width == p.shortened.width && now.y == p.shortened.y &&
      now.height == p.shortened.height)
    now = p.before;
  p.screen = nullptr;
}

const MissionTemplate* KindTemplate(int kind) {
  if (kind < 0 || kind >= GAMEKIND_KINDS) return nullptr;
  return ModeTemplateTable[kind];
}

// A new video window for the sheet's kind, replacing the one it has. The
// old one stays the sheet's child until the frame ends, so the new one goes
// in beside it.
void NewVideo(GameKindSheet* sheet) {
  bool closed = false;
  if (sheet->video != nullptr && Launch.pendingChild == sheet->video) {
    // Not attached yet: it goes at once and takes its request with it.
    Sheet* old = sheet->video;
    sheet->video = nullptr;
    DestroySheet(old);
  } else if (sheet->video != nullptr) {
    closed = CloseSheet(sheet->video, 0);
  }
  WindowNode* parent = sheet->window != nullptr ? sheet->window : Screen;
  Sheet* fresh = parent != nullptr
                     ? videoMaker(parent, GAMEKIND_VIDEO_AT, GAMEKIND_VIDEO_SIZE, GameKindVideo(sheet->kind))
                     : nullptr;
  bool taken = false;
  if (fresh != nullptr) taken = sheet->child != nullptr ? NextChildSheet(sheet, fresh) : ChildSheet(sheet, fresh);
  if (taken) {
    sheet->video = fresh;
    return;
  }
  // Refused (another sheet is already being added this frame): the window
  // goes, and the link keeps a window that is still coming.
  delete fresh;
  if (closed) sheet->video = nullptr;
}

// Previous and next: the new kind's video, picture and picture area.
void ShowKind(GameKindSheet* sheet) {
  NewVideo(sheet);
  sheet->background = GameKindPicture(sheet->kind);
  if (sheet->pictureArea != nullptr) SheetItemMessage(sheet, 2, sheet->pictureArea);
}

// Accept and back: the sheet goes, its video with it. A video that asked to
// close in the same frame (its movie ended) would hold the one close request
// and leave the sheet open with the next screen waiting for ever; the
// sheet's own close takes that video too.
void LeaveFor(GameKindSheet* sheet, SheetBuilder builder) {
  if (Launch.pendingClose != nullptr && Launch.pendingClose->parent == sheet) Launch.pendingClose = nullptr;
  LaunchSheet(sheet, builder);
}

SheetItem* AddButton(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, int placement,
                     ItemCallback activate) {
  auto* item = SheetItemInit(new SheetItem, x, y, w, h);
  item->draw = RestoreItemBackground;
  item->drawSelected = DrawItemPlain;
  item->activate = activate;
  return AddSheetItem(sheet, placement, item);
}

}  // namespace

FileNum GameKindVideo(int kind) {
  const MissionTemplate* t = KindTemplate(kind);
  return t != nullptr ? static_cast<FileNum>(Get16At(t->bytes, MR_PRESENTATIONVIDEO)) : FileNum{0};
}

FileNum GameKindPicture(int kind) {
  const MissionTemplate* t = KindTemplate(kind);
  return t != nullptr ? static_cast<FileNum>(Get16At(t->bytes, MR_PRESENTATIONPICTURE)) : FileNum{0xFFFF};
}

GameKindSheet::~GameKindSheet() {
  // The children closing with the sheet find nothing left to tell.
  childClosed = nullptr;
  video = nullptr;
  RestorePointerRect();
}

void SetGameKindVideoMaker(GameKindVideoMaker maker) { videoMaker = maker != nullptr ? maker : MakeVideoWindow; }

void DrawGameKindPicture(Sheet* sheet, SheetItem* item) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (sheet->window == nullptr || sheet->background == 0xFFFF || hooks.drawPicture == nullptr) return;
  WindowNode area;
  MakeWindow(area, *sheet->window, LogicalRect{item->x, item->width, item->y, item->height}, 1);
  hooks.drawPicture(area, sheet->background);
  FreeWindow(area);
  // A kind without a video: the picture also goes where the last kind's
  // video left its final frame.
  const auto* g = static_cast<const GameKindSheet*>(sheet);
  if (GameKindVideo(g->kind) == MOVIE_NONE) {
    WindowNode video;
    MakeWindow(video, *sheet->window,
               LogicalRect{GAMEKIND_VIDEO_AT.x, GAMEKIND_VIDEO_SIZE.x, GAMEKIND_VIDEO_AT.y, GAMEKIND_VIDEO_SIZE.y}, 1);
    hooks.drawPicture(video, sheet->background);
    FreeWindow(video);
  }
}

void GameKindPrevious(Sheet* sheet, SheetItem*) {
  auto* g = static_cast<GameKindSheet*>(sheet);
  if (g->kind <= 0) g->kind = GAMEKIND_KINDS;
  --g->kind;
  ShowKind(g);
}

void GameKindNext(Sheet* sheet, SheetItem*) {
  auto* g = static_cast<GameKindSheet*>(sheet);
  ++g->kind;
  if (g->kind >= GAMEKIND_KINDS) g->kind = 0;
  ShowKind(g);
}

void GameKindReplay(Sheet* sheet, SheetItem*) { NewVideo(static_cast<GameKindSheet*>(sheet)); }

void GameKindAccept(Sheet* sheet, SheetItem*) {
  auto* g = static_cast<GameKindSheet*>(sheet);
  TickFlaggedItems(sheet);
  GameMode = static_cast<std::uint8_t>(g->kind);
  SetUpMissionForMode();
  LeaveFor(g, MakeNewGameFrame);
}

void GameKindBack(Sheet* sheet, SheetItem*) { LeaveFor(static_cast<GameKindSheet*>(sheet), MakeMainMenu); }

void GameKindChildClosed(Sheet* self, Sheet* closing) {
  auto* g = static_cast<GameKindSheet*>(self);
  if (closing != nullptr && closing == g->video) g->video = nullptr;
}

Sheet* MakeGameKindSheet() {
  auto* sheet = new (std::nothrow) GameKindSheet;
  if (sheet == nullptr) return nullptr;
  sheet->background = GAMEKIND_FIRST_PICTURE;
  sheet->kind = 0;
  if (sheet->window == nullptr) sheet->window = Screen;

  auto* area = SheetItemInit(new SheetItem, 12800, 8640, 12800, 10560);
  area->draw = DrawGameKindPicture;
  sheet->pictureArea = AddSheetItem(sheet, PLACE_DRAWN, area);
  AddButton(sheet, 21800, 12680, 1400, 2320, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_EVERY_FRAME, GameKindPrevious);
  AddButton(sheet, 21560, 8760, 3800, 3800, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS, GameKindAccept);
  AddButton(sheet, 23800, 12680, 1400, 2320, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_EVERY_FRAME, GameKindNext);
  AddButton(sheet, 23920, 17440, 1440, 1280, PLACE_DRAWN | PLACE_FOCUSABLE, GameKindBack);
  AddButton(sheet, 23080, 15160, 1400, 1840, PLACE_DRAWN | PLACE_FOCUSABLE, GameKindReplay);

  sheet->childClosed = GameKindChildClosed;
  // Attached under the sheet once it becomes the root.
  NewVideo(sheet);
  ShortenPointerRect();
  return sheet;
}
