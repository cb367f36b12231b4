// The live side of the session sheet: its per-frame member, which pumps the
// session's messages while the lobby is shown and redraws what changed; the
// start of the shared mission (the host's button, and on the other machines
// the host's start message); leaving; and the pop-up of a failed start.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

// The rows that changed, this frame and the frame before: bit n for player
// n (row n - 1), bit 28 for the whole sheet. Both 0 at program start.
struct SessionChangeMasks {
  std::uint32_t now = 0;
  std::uint32_t previous = 0;
};
extern SessionChangeMasks SessionChangeMask;

// The result pop-up of a failed start, in the screen window.
inline constexpr ScreenXY SESSIONRESULT_POPUP_AT{9600, 400};

// The draw member of the sheet's per-frame item (it draws nothing itself).
void SessionSheetTick(Sheet* sheet, SheetItem* item);
// The host's start button.
void SessionStartButton(Sheet* sheet, SheetItem* item);
// The leave button of a session of the connection sheets: back to the main
// menu, the settings file read again.
void SessionLeaveButton(Sheet* sheet, SheetItem* item);
// The leave button of a game the online lobby launched: the program ends.
void SessionQuitButton(Sheet* sheet, SheetItem* item);
// Opens the pop-up of a start that ended with `code` as the sheet's child.
void OpenSessionResultPopup(Sheet* sheet, int code);
