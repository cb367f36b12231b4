/*
 * Chooses the first root sheet and plays a full-screen movie on a sheet that gives way to the next
 * screen. MakeVideoSheet lays two full-size items on the sheet: one blacks the window, the other
 * runs on each frame, opens the movie, shows its frames and launches `next` once the frame step
 * returns 0 or the item is activated. The sheet keeps the open movie, and its destructor closes it
 * through the window it was opened on.
 */
#include "ui/frontend/frontend.h"

#include <new>

#include "general/commsession.h"
#include "general/maths.h"
#include "general/settings.h"
#include "general/settingsfile.h"
#include "graphics/draw2d.h"
#include "hardware/miles.h"
#include "hardware/movies.h"
#include "ui/frontend/mainmenu.h"

namespace {

void ClearToBlack(Sheet* sheet, SheetItem*) {
  if (sheet->window != nullptr) ClearWindow(*sheet->window, 0);
}

// Runs on every UI frame while the sheet is shown.
void PlayMovieFrame(Sheet* sheet, SheetItem*) {
  auto* v = static_cast<VideoSheet*>(sheet);
  // Watching time varies the random sequence.
  Maths.RandomNext();
  // The first call returns before anything is opened. The second opens the movie and goes straight
  // on to show a frame, so a failed open leaves a null movie, a frame step of 0 and the launch of
  // `next` within that same call.
  if (v->openMovie == nullptr && !v->tried) {
    if (!v->firstShown) {
      v->firstShown = true;
      return;
    }
    v->tried = true;
    v->openMovie = OpenSheetMovie(v, v->movie);
  }
  if (ShowSheetMovieFrame(v, v->openMovie) == 0) LaunchSheet(v, v->next);
}

void SkipMovie(Sheet* sheet, SheetItem*) {
  auto* v = static_cast<VideoSheet*>(sheet);
  LaunchSheet(v, v->next);
}

}  // namespace

VideoSheet::~VideoSheet() {
  if (openMovie != nullptr && window != nullptr) CloseMovie(*window, openMovie);
  openMovie = nullptr;
}

smk::Smack* OpenSheetMovie(Sheet* sheet, FileNum movie) {
  if (sheet == nullptr || sheet->window == nullptr) return nullptr;
  return OpenMovie(*sheet->window, movie);
}

int ShowSheetMovieFrame(Sheet* sheet, smk::Smack* movie) {
  if (sheet == nullptr || sheet->window == nullptr || movie == nullptr) return 0;
  return ShowMovieFrame(*sheet->window, movie) != 0 ? 1 : 0;
}

Sheet* MakeVideoSheet(FileNum movie, SheetBuilder next) {
  auto* v = new (std::nothrow) VideoSheet;
  if (v == nullptr) return nullptr;
  v->x = 0, v->y = 0;
  v->movie = movie;
  v->next = next;
  auto* clear = new (std::nothrow) SheetItem(0, 0, 25600, 19200);
  auto* play = new (std::nothrow) SheetItem(0, 0, 25600, 19200);
  // Neither item is on the sheet yet, so all three objects are freed by hand; deleting a null
  // pointer does nothing, which lets one path serve either failure.
  if (clear == nullptr || play == nullptr) {
    delete clear;
    delete play;
    delete v;
    return nullptr;
  }
  clear->draw = ClearToBlack;
  play->draw = play->drawSelected = PlayMovieFrame;
  play->activate = SkipMovie;
  AddSheetItem(v, PLACE_DRAWN, clear);
  AddSheetItem(v, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS | PLACE_EVERY_FRAME, play);
  return v;
}

namespace {
SheetBuilder lobbyFrontEnd = nullptr;
}

void SetLobbyFrontEnd(SheetBuilder builder) { lobbyFrontEnd = builder; }

Sheet* StartFrontEnd() {
  if (Session.lobbyLaunch != 0) {
    if (lobbyFrontEnd != nullptr) return lobbyFrontEnd();
    // This path goes on to MakeMainMenu, which loads no settings, so they are loaded here; the
    // ordinary path leaves that to StartMainMenu.
    LoadSettings();
    Sound.SetVolumes(Settings.sampleVolume, Settings.musicVolume, Settings.engineVolume, Settings.movieVolume, false);
    return MakeVideoSheet(FIL_INTRO_MOVIE, MakeMainMenu);
  }
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.medPending != nullptr && hooks.medPending()) return StartMainMenu();
  return MakeVideoSheet(FIL_INTRO_MOVIE, StartMainMenu);
}
