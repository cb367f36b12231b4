#include "ui/career/credits.h"

#include <new>

#include "graphics/draw2d.h"
#include "graphics/sprites.h"
#include "graphics/textlayout.h"
#include "hardware/screenrec.h"
#include "text/textrefs.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/videowin.h"

namespace {

struct CreditRow {
  UITextRef title;
  UITextRef names;
  std::int16_t height;  // of the names, and so of the row
};
const CreditRow kRows[CREDITS_ROWS] = {
    {TEXTPROGRAMMINGTEAMTITLE, TEXTPROGRAMMINGTEAM, 2 * CREDITS_LINE_H},
    {TEXTARTWORKTEAMTITLE, TEXTARTWORKTEAM, CREDITS_LINE_H},
    {TEXTDESIGNTEAMTITLE, TEXTDESIGNTEAM, CREDITS_LINE_H},
    {TEXTMUSICTITLE, TEXTMUSIC, CREDITS_LINE_H},
    {TEXTPHOTOSTITLE, TEXTPHOTOS, CREDITS_LINE_H},
    {TEXTLANDSCAPETEAMTITLE, TEXTLANDSCAPETEAM, CREDITS_LINE_H},
    {TEXTTESTINGTEAMTITLE, TEXTTESTINGTEAM, 2 * CREDITS_LINE_H},
    {TEXTKVTEAMTITLE, TEXTKVTEAM, 2 * CREDITS_LINE_H},
    {TEXTSPECIALTHANKSTITLE, TEXTSPECIALTHANKS, CREDITS_LINE_H},
};

void ClearSheetWindow(Sheet* sheet, SheetItem*) {
  if (sheet->window != nullptr) ClearWindow(*sheet->window, 0);
}

void DrawNothing(Sheet*, SheetItem*) {}

void DrawCreditsText(Sheet* sheet, SheetItem* item) {
  if (sheet->window == nullptr) return;
  WindowNode& window = *sheet->window;
  std::int16_t advance = 0, top = 0, height = 0;
  SetFont(window, CREDITS_FONT, &advance, &top, &height);
  SetColour(window, CREDITS_COLOUR);
  LogicalPoint result{};
  PrintTextRef(result, window, {item->x, item->y}, {item->width, item->height}, CREDITS_PRINT,
               static_cast<CreditText*>(item)->text);
}

// A click anywhere, or the key that activates the focus, goes back to the menu.
void LeaveIntroReplay(Sheet* sheet, SheetItem*) {
  if (Screen != nullptr) Screen->currentPointerImage = 1;
  LaunchSheet(sheet, MakeMainMenu);
}

void AddCreditText(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, UITextRef text) {
  auto* item = new CreditText;
  SheetItemInit(item, x, y, w, h);
  item->text = text;
  item->draw = DrawCreditsText;
  AddSheetItem(sheet, PLACE_DRAWN, item);
}

// A new video window of the intro over the top of the screen, as the sheet's
// child; the link stays empty when none could be made or attached.
void OpenIntroVideo(IntroReplaySheet* sheet) {
  sheet->video = nullptr;
  if (Screen == nullptr) return;
  Sheet* video = MakeVideoWindow(Screen, CREDITS_VIDEO_AT, CREDITS_VIDEO_SIZE, CREDITS_MOVIE);
  if (video == nullptr) return;
  const bool taken = sheet->child == nullptr ? ChildSheet(sheet, video) : NextChildSheet(sheet, video);
  if (!taken) {
    delete video;
    return;
  }
  sheet->videoPlayed = false;
  static_cast<VideoWindow*>(video)->played = &sheet->videoPlayed;
  sheet->video = video;
}

}  // namespace

// A child that closes while the sheet itself goes starts nothing.
IntroReplaySheet::~IntroReplaySheet() { childClosed = nullptr; }

void RestartIntroVideo(Sheet* self, Sheet* closing) {
  auto* sheet = static_cast<IntroReplaySheet*>(self);
  if (closing == nullptr || closing != sheet->video) return;
  // A movie that could not play (it does not open, or does not fit) is not
  // started again: it would close and open on every frame.
  sheet->video = nullptr;
  if (sheet->videoPlayed) OpenIntroVideo(sheet);
}

Sheet* MakeIntroReplaySheet() {
  auto* sheet = new (std::nothrow) IntroReplaySheet;
  if (sheet == nullptr) return nullptr;
  if (sheet->window == nullptr && Screen != nullptr) sheet->window = Screen;
  if (Screen != nullptr) Screen->currentPointerImage = 0;

  auto* background = new SheetItem(0, 0, 25600, 19200);
  background->draw = ClearSheetWindow;
  AddSheetItem(sheet, PLACE_DRAWN, background);

  // The only focusable item, under everything else: any activation is a leave.
  auto* leave = new SheetItem(0, 0, 25600, 19200);
  leave->draw = DrawNothing;
  leave->drawSelected = DrawNothing;
  leave->activate = LeaveIntroReplay;
  AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE, leave);

  std::int16_t y = CREDITS_FIRST_Y;
  for (const CreditRow& row : kRows) {
    AddCreditText(sheet, CREDITS_TITLE_X, y, CREDITS_TITLE_W, CREDITS_LINE_H, row.title);
    AddCreditText(sheet, CREDITS_NAMES_X, y, CREDITS_NAMES_W, row.height, row.names);
    y = static_cast<std::int16_t>(y + row.height);
  }

  sheet->childClosed = RestartIntroVideo;
  OpenIntroVideo(sheet);
  return sheet;
}
