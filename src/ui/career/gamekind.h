// The game-kind sheet: which of the four careers to start, each shown by its
// picture and its presentation video.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

// The root sheet of the choice. Previous and next step through the kinds
// 0 to 3 (wrapping), each restarting the kind's video; replay restarts it;
// accept sets the kind up as the GameMode and goes on to the new-game frame;
// back returns to the main menu. While any of these sheets exists the
// screen's logical rectangle, which bounds the pointer moved by the input
// devices, starts under the video.
struct GameKindSheet : Sheet {
  ~GameKindSheet() override;
  std::int8_t kind = 0;              // 0-3, becomes the GameMode on accept
  SheetItem* pictureArea = nullptr;  // the item the kind's picture is drawn in
  Sheet* video = nullptr;            // the child playing the kind's video, or none
};

inline constexpr int GAMEKIND_KINDS = 4;
// Where the video plays, in the screen's logical units.
inline constexpr ScreenXY GAMEKIND_VIDEO_AT{12120, 560};
inline constexpr ScreenXY GAMEKIND_VIDEO_SIZE{12800, 8000};
// How far the pointer's rectangle is shortened at its top.
inline constexpr std::int32_t GAMEKIND_POINTER_TOP = 8800;
inline constexpr std::uint16_t GAMEKIND_FIRST_PICTURE = 25870;

// None when the sheet cannot be allocated.
Sheet* MakeGameKindSheet();

// The kind's presentation video and picture, as its template gives them.
FileNum GameKindVideo(int kind);
FileNum GameKindPicture(int kind);

// The members the items and the sheet are built with.
void DrawGameKindPicture(Sheet* sheet, SheetItem* item);
void GameKindPrevious(Sheet* sheet, SheetItem* item);
void GameKindNext(Sheet* sheet, SheetItem* item);
void GameKindReplay(Sheet* sheet, SheetItem* item);
void GameKindAccept(Sheet* sheet, SheetItem* item);
void GameKindBack(Sheet* sheet, SheetItem* item);
void GameKindChildClosed(Sheet* self, Sheet* closing);

// What makes the video windows: MakeVideoWindow unless another maker is
// given (a null maker gives MakeVideoWindow back).
using GameKindVideoMaker = Sheet* (*)(WindowNode* parent, ScreenXY position, ScreenXY size, FileNum movie);
void SetGameKindVideoMaker(GameKindVideoMaker maker);
