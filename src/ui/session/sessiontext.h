// Other players' text on the multiplayer screens: names, chat lines and
// session names come from the network, so they are printed as outside text
// (an over-wide word is cut, never fatal) and as typed (a backslash is a
// backslash). The layout takes a text on a permanent page as outside text;
// the text stays there for the print only.
#pragma once

#include <cstdint>

#include "text/textbuild.h"
#include "text/textformat.h"
#include "text/textref.h"
#include "ui/forms/forms.h"

inline void PrintPeerText(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::uint16_t flags, const char* text, FileNum font, std::uint8_t colour) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.printText == nullptr || text == nullptr || text[0] == 0) return;
  // One more string on the first permanent page (the player's name's), for
  // the moment of the print.
  TextRef page = TextPermMIN;
  const TextRef ref = AllocPermText(TEXTSYSTEM, TypedText(TEXTSYSTEM, text), page);
  hooks.printText(window, x, y, w, h, flags, ref, font, colour);
  FreePermText(TEXTSYSTEM, ref);
}
