// The front door: the first root sheet and the full-screen movie player
// that plays one movie and then launches the next screen.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "ui/forms/forms.h"

namespace smk {
struct Smack;
}

inline constexpr FileNum FIL_INTRO_MOVIE = 0xC801;

// The first builder of the UI frame: the intro, then the main menu (at once
// when a monitor command is already waiting).
// A game the online lobby launched (-W) starts with the builder given here
// instead (its meeting, then the session sheet); without one it plays the
// intro and shows the menu.
Sheet* StartFrontEnd();
void SetLobbyFrontEnd(SheetBuilder builder);

struct VideoSheet : Sheet {
  ~VideoSheet() override;
  std::uint16_t movie = 0;
  smk::Smack* openMovie = nullptr;
  // Opening is tried once: a movie that cannot open ends on its first frame.
  bool tried = false;
  // The first frame shows the sheet before the movie opens, so that a key already waiting
  // skips the movie before its decoder is started.
  bool firstShown = false;
  SheetBuilder next = nullptr;
};

Sheet* MakeVideoSheet(FileNum movie, SheetBuilder next);
smk::Smack* OpenSheetMovie(Sheet* sheet, FileNum movie);
// 0 when the movie has ended, does not fit the window or is not there.
int ShowSheetMovieFrame(Sheet* sheet, smk::Smack* movie);
