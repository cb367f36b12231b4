// The builders the screens after a flight share (the next mission's video,
// the career's event and end videos, a career's first mission) and the
// video window: a sheet that plays a movie in a rectangle of another screen
// and closes itself when the movie ends.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "graphics/wrapper.h"
#include "ui/forms/forms.h"

namespace smk {
struct Smack;
}

// The movie in a mission entry's movie field that means "no video".
inline constexpr FileNum FIL_NO_MOVIE = 51202;

// A sheet playing a movie inside its own window over a rectangle of another
// screen. The movie opens on the first frame drawn and is tried only once:
// a movie that cannot be opened, or that does not fit the window, ends the
// sheet at that frame. The sheet closes itself when the movie ends and when
// its parent closes.
struct VideoWindow : Sheet {
  ~VideoWindow() override;
  FileNum movie = 0;
  smk::Smack* openMovie = nullptr;
  WindowNode ownWindow{};
  bool hasOwnWindow = false;
  bool tried = false;
  std::uint32_t framesShown = 0;  // frames the movie has drawn (0: it never played)
  // Set once a frame has been drawn, for an opener that must know after the
  // window has gone (it may be none).
  bool* played = nullptr;
  // The screen's colours when the movie opened: a movie brings its own
  // palette (and may fade it), and the screen around the window gets its
  // colours back when the window closes.
  std::uint8_t savedPalette[768] = {};
  bool paletteSaved = false;
};

// A child sheet over (position, size) of the parent window playing `movie`;
// none when memory runs out. The caller adds it with ChildSheet.
Sheet* MakeVideoWindow(WindowNode* parent, ScreenXY position, ScreenXY size, FileNum movie);

// What the video window calls of the movie layer. Tests put a fake movie
// layer here; Reset puts back the real one.
struct VideoWindowMovieCalls {
  smk::Smack* (*open)(Sheet* sheet, FileNum movie) = nullptr;
  std::uint32_t (*show)(WindowNode& window, smk::Smack* movie) = nullptr;
  void (*close)(WindowNode& window, smk::Smack* movie) = nullptr;
};
void SetVideoWindowMovieCalls(const VideoWindowMovieCalls& calls);
void ResetVideoWindowMovieCalls();

// The builder of the outcome frame, which the promotion and event videos
// show when no video is due. While none is registered they go on as the
// outcome frame's own button does, with PlayMissionVideo.
void SetOutcomeScreenBuilder(SheetBuilder builder);

// The next mission's video, then the flight (career position 0) or the home
// frame; the home frame at once when the mission has no video.
Sheet* PlayMissionVideo();
Sheet* PlayPromotionVideo();
Sheet* PlayEventVideo();
// The career's end video by game mode and outcome, then the main menu.
Sheet* PlayEndVideoByFlags();
// The career's closing video, then the main menu; after a campaign the
// mission file sheet (the main menu while there is none).
Sheet* PlayEndVideo();
// A new career's first flight: the player's name into the record and the
// roster, the mission committed, its video, then the flight.
Sheet* StartFirstMission();
