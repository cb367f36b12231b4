#include "ui/career/videowin.h"

#include <cstring>
#include <new>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "hardware/movies.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/flight/flightscreen.h"
#include "ui/frontend/frontend.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/uigen.h"

namespace {

VideoWindowMovieCalls RealMovieCalls() {
  VideoWindowMovieCalls calls;
  calls.open = OpenSheetMovie;
  calls.show = ShowMovieFrame;
  calls.close = CloseMovie;
  return calls;
}

VideoWindowMovieCalls MovieCalls = RealMovieCalls();

void CloseVideoWindow(Sheet* self, Sheet*) { CloseSheet(self, 0); }

// Runs on every frame the window is drawn: opens the movie on the first one
// (only then), shows the next frame, and closes the window at the end.
void VideoWindowStep(Sheet* sheet, SheetItem*) {
  auto* v = static_cast<VideoWindow*>(sheet);
  // The file number of no movie (a kind without a video) is never opened:
  // its slot of the movie directory holds something else.
  if (v->openMovie == nullptr && !v->tried && v->movie != FIL_NO_MOVIE) {
    v->tried = true;
    if (v->window != nullptr && v->window->paletteSlot != nullptr && *v->window->paletteSlot != nullptr) {
      std::memcpy(v->savedPalette, (*v->window->paletteSlot)->rgb, sizeof v->savedPalette);
      v->paletteSaved = true;
    }
    v->openMovie = MovieCalls.open(v, v->movie);
  }
  if (v->openMovie == nullptr || v->window == nullptr || MovieCalls.show(*v->window, v->openMovie) == 0)
    CloseSheet(v, 0);
  else {
    ++v->framesShown;
    if (v->played != nullptr) *v->played = true;
  }
}

}  // namespace

void SetVideoWindowMovieCalls(const VideoWindowMovieCalls& calls) { MovieCalls = calls; }
void ResetVideoWindowMovieCalls() { MovieCalls = RealMovieCalls(); }

VideoWindow::~VideoWindow() {
  // Closed even when none was opened: the movie layer then frees only its frame buffer.
  MovieCalls.close(ownWindow, openMovie);
  openMovie = nullptr;
  if (paletteSaved && ownWindow.paletteSlot != nullptr && *ownWindow.paletteSlot != nullptr) {
    std::memcpy((*ownWindow.paletteSlot)->rgb, savedPalette, sizeof savedPalette);
    if (ownWindow.paletteChangedSlot != nullptr) *ownWindow.paletteChangedSlot = 1;
  }
  if (hasOwnWindow) FreeWindow(ownWindow);
  hasOwnWindow = false;
  window = nullptr;
}

Sheet* MakeVideoWindow(WindowNode* parent, ScreenXY position, ScreenXY size, FileNum movie) {
  auto* v = new (std::nothrow) VideoWindow;
  if (v == nullptr) return nullptr;
  auto* step = new (std::nothrow) SheetItem(0, 0, 0, 0);
  if (step == nullptr) {
    delete v;
    return nullptr;
  }
  if (parent != nullptr) {
    MakeCornerWindow(v->ownWindow, *parent, LogicalRect{position.x, size.x, position.y, size.y});
    v->hasOwnWindow = true;
    v->window = &v->ownWindow;
  } else {
    v->window = nullptr;
  }
  v->movie = movie;
  v->parentClosed = CloseVideoWindow;
  step->draw = step->drawSelected = VideoWindowStep;
  AddSheetItem(v, PLACE_DRAWN | PLACE_EVERY_FRAME, step);
  return v;
}

namespace {

SheetBuilder OutcomeScreenBuilder = nullptr;

// Bit n of the outcome flags: byte n / 8 from the flags' start, bit n % 8.
bool OutcomeBit(int n) { return ((MissionRec.U8(MR_RESULTFLAGS + n / 8) >> (n % 8)) & 1) != 0; }

FileNum CurrentMovie() {
  const MissionEntry* e = MissionEntryOf(MissionRec.U32(MR_ENTRY));
  return e != nullptr ? e->movie : MOVIE_NONE;
}

Sheet* OutcomeScreen() { return OutcomeScreenBuilder != nullptr ? OutcomeScreenBuilder() : PlayMissionVideo(); }

struct EndMovies {
  FileNum first, second;
};
// By game mode 0 to 3; game mode 3's second movie is chosen by outcome bit 40.
constexpr EndMovies kEndMovies[] = {{51218, 51223}, {51239, 51234}, {51216, 51213}, {51225, 51225}};
constexpr FileNum kEndMovieWar3Lost = 51227;

}  // namespace

void SetOutcomeScreenBuilder(SheetBuilder builder) { OutcomeScreenBuilder = builder; }

Sheet* PlayMissionVideo() {
  const FileNum movie = CurrentMovie();
  if (movie == MOVIE_NONE) return MakeHomeFrame();
  if (MissionRec.I16(MR_CAREERPOSITION) == 0) {
    CommitMission();
    return MakeVideoSheet(movie, NewFlightScreen);
  }
  return MakeVideoSheet(movie, MakeHomeFrame);
}

Sheet* PlayPromotionVideo() {
  if (OutcomeBit(17)) return MakeVideoSheet(51236, MakeHomeFrame);
  if (OutcomeBit(18)) return MakeVideoSheet(51237, MakeHomeFrame);
  return OutcomeScreen();
}

Sheet* PlayEventVideo() {
  FileNum movie = 0;
  if (OutcomeBit(33))
    movie = 51212;
  else if (OutcomeBit(32))
    movie = 51213;
  else if (OutcomeBit(14))
    movie = MissionRec.U8(MR_AIRCRAFTTYPE) == 0 ? 51214 : 51215;  // by the markings choice
  else
    return OutcomeScreen();
  return MakeVideoSheet(movie, MakeHomeFrame);
}

Sheet* PlayEndVideoByFlags() {
  // Only the careers have end movies; any other mode takes the first career's.
  const int mode = GameMode <= GM_CAREER3 ? GameMode : GM_CAREER0;
  const EndMovies& pair = kEndMovies[mode];
  FileNum movie = pair.second;
  if (OutcomeBit(0) || OutcomeBit(1) || OutcomeBit(50))
    movie = pair.first;
  else if (mode == GM_CAREER3 && OutcomeBit(40))
    movie = kEndMovieWar3Lost;
  return MakeVideoSheet(movie, MakeMainMenu);
}

Sheet* PlayEndVideo() {
  switch (GameMode) {
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      if (SheetBuilder files = HomeFrameBuilderTable().missionFileSheet) return files();
      return MakeMainMenu();
    case GM_CAREER1:
      return MakeVideoSheet(51235, MakeMainMenu);
    case GM_CAREER2:
      return MakeVideoSheet(51217, MakeMainMenu);
    case GM_CAREER3:
      return MakeVideoSheet(51228, MakeMainMenu);
    default:
      return MakeVideoSheet(51220, MakeMainMenu);
  }
}

Sheet* StartFirstMission() {
  FreePlayerNameText(TEXTSYSTEM, MissionRec);
  // The name field is 60 characters; a record without its terminator is cut there.
  char name[MR_PLAYERNAME_SIZE + 1] = {};
  std::memcpy(name, MissionRec.bytes + MR_PLAYERNAME, MR_PLAYERNAME_SIZE);
  TextRef page = TextPermMIN;
  const TextRef ref = AllocPermText(TEXTSYSTEM, TempString(TEXTSYSTEM, name), page);
  MissionRec.Set16(MR_PLAYERNAMEREF, ref);
  const int slot = MissionRec.I16(MR_PLAYERPILOT);
  if (slot >= 0 && slot < ROSTER_PILOTS) Put16At(MissionRec.Pilot(MR_ROSTER, slot), PR_NAME, ref);
  CommitMission();
  return MakeVideoSheet(CurrentMovie(), NewFlightScreen);
}
