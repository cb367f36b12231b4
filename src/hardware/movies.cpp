// The movie layer over the movie service.
#include "hardware/movies.h"

#include <cstring>
#include <new>

#include "general/gameclock.h"
#include "hardware/hardpub.h"
#include "hardware/miles.h"
#include "platform/os.h"

namespace {

// Plays Smacker movies in a drawing window, decoding at most one frame per ShowMovieFrame call.
// With several display buffers a frame is decoded once into frameBuffer, and CopyWaitingBuffer
// brings it to one display buffer at a time; otherwise it is decoded straight into the window. The
// variables here describe a single movie, so OpenMovie resets them, and an opened movie needs
// CloseMovie to give the digital output back to the game.
std::uint8_t* frameBuffer = nullptr;
int buffersWaiting = 0;  // display buffers that still need the current frame
bool soundOff = false;
smk::Smack* firstDone = nullptr;  // the movie whose first frame has been shown

void FreeFrameBuffer() {
  delete[] frameBuffer;
  frameBuffer = nullptr;
  buffersWaiting = 0;
}

std::uint32_t BytesPerPixel(const WindowNode& w) { return w.bytesPerPixel == 2 ? 2u : 1u; }

// Rows down from the window's top at which the movie sits, centred.
std::uint32_t TopRow(const WindowNode& w, const smk::Smack& m) {
  // The subtraction is unsigned, so the caller must already know that the movie fits. A 320-row
  // movie in a 480-row window starts at row 80.
  return (static_cast<std::uint32_t>(w.height) - m.Height) / 2;
}

void CopyWaitingBuffer(WindowNode& w, smk::Smack* m, std::uint32_t t0) {
  if (buffersWaiting <= 0 || frameBuffer == nullptr || w.origin == nullptr) return;
  const std::uint32_t row = m->Width * BytesPerPixel(w);
  const std::uint32_t top = TopRow(w, *m);
  for (std::uint32_t y = 0; y < m->Height; ++y) {
    std::memcpy(w.origin + static_cast<std::size_t>(top + y) * w.pitch,
                frameBuffer + static_cast<std::size_t>(y) * w.pitch, row);
    // Keep the movie's sound served while the copy runs.
    if (ElapsedHundredths(Clock) - t0 < 2) smk::SmackWait(m);
  }
  --buffersWaiting;
}

}  // namespace

smk::Smack* OpenMovie(WindowNode& window, FileNum file) {
  soundOff = false;
  ScreenRecord* screen = window.head;
  if (screen != nullptr) {
    // The surfaces stay unlocked while the file is opened and are locked again below in reverse
    // order; an early return in between would leave them unlocked.
    UnlockFrameSurface(*screen, 7, 9);
    UnlockFrameSurface(*screen, 4, 6);
  }
  const char* path = FILEMAN.FileExists(file) ? FILEMAN.FileNameFromNumber(file) : nullptr;
  smk::Smack* movie = nullptr;
  const bool sound = Sound.DigitalForMovie();
  if (path != nullptr) {
    if (sound) {
      movie = smk::SmackOpen(path, smk::SMACKTRACKS | smk::SMACKNEEDVOLUME, 320000);
      if (movie != nullptr)
        smk::SmackVolumePan(movie, smk::SMACKTRACKS, 20000 + 100 * static_cast<std::uint32_t>(Sound.movieVolume),
                            0x8000);
    } else {
      movie = smk::SmackOpen(path, 0, 320000);
    }
  }
  // Without a movie nothing will close it: the game's sound comes back now.
  if (movie == nullptr && sound) Sound.DigitalForGame();
  if (screen != nullptr) {
    LockFrameSurface(*screen, false, 4, 6);
    LockFrameSurface(*screen, false, 7, 9);
  }
  FreeFrameBuffer();
  // A failed allocation is no error here: ShowMovieFrame then decodes straight into the window.
  if (movie != nullptr && window.bufferingMode > 1 && window.pitch > 0 && window.height > 0)
    frameBuffer = new (std::nothrow)
        std::uint8_t[static_cast<std::size_t>(window.pitch) * static_cast<std::size_t>(window.height)]();
  if (screen != nullptr && movie != nullptr) screen->movie = movie;
  firstDone = nullptr;
  return movie;
}

std::uint32_t ShowMovieFrame(WindowNode& window, smk::Smack* movie) {
  if (movie == nullptr) return 0;
  const std::uint32_t t0 = ElapsedHundredths(Clock);
  if (movie->NewPalette != 0 && window.paletteSlot != nullptr) {
    Palette*& palette = *window.paletteSlot;
    if (palette == nullptr) palette = new (std::nothrow) Palette{};
    if (palette != nullptr) {
      std::memcpy(palette->rgb, movie->Palette, 768);
      if (window.paletteChangedSlot != nullptr) *window.paletteChangedSlot = 1;
    }
  }
  // Negative sizes are tested before the casts, which would turn them into huge values that pass.
  // The 0 answered here looks to the caller like the end of the movie.
  if (window.height < 0 || window.width < 0 || static_cast<std::uint32_t>(window.height) < movie->Height ||
      static_cast<std::uint32_t>(window.width) < movie->Width || window.origin == nullptr)
    return 0;

  const bool started = firstDone == movie;
  // A buffer still owed the last frame gets it even while the next is not due.
  CopyWaitingBuffer(window, movie, t0);
  if (started && smk::SmackWait(movie) != 0) return movie->FrameNum;

  const std::uint32_t flags = BytesPerPixel(window) == 2 ? smk::SMACKBUFFER565 : 0;
  std::uint8_t* dest;
  if (window.bufferingMode > 1 && frameBuffer != nullptr) {
    dest = frameBuffer;
    // Each buffer is owed the new frame, whatever was still owed of the last one. With a mode of 3
    // the copy below leaves 2, and two more calls with no new frame due bring it to 0.
    buffersWaiting = window.bufferingMode;
    smk::SmackToBuffer(movie, 0, 0, window.pitch, movie->Height, dest, flags);
  } else {
    dest = window.origin + static_cast<std::size_t>(TopRow(window, *movie)) * window.pitch;
    smk::SmackToBuffer(movie, 0, 0, window.pitch, static_cast<std::uint32_t>(window.height) - TopRow(window, *movie),
                       dest, flags);
  }
  smk::SmackDoFrame(movie);
  // Once a frame after the first has been skipped, the sound stays off for the rest of the movie,
  // since soundOff is cleared again by OpenMovie.
  if (started && !soundOff) {
    smk::SmackSum sum{};
    smk::SmackSummary(movie, &sum);
    if (sum.SkippedFrames != 0) {
      soundOff = true;
      smk::SmackSoundOnOff(movie, 0);
    }
  }
  // This must follow SmackDoFrame. The number returned below is that of the frame to come, which
  // is 0 after the last.
  smk::SmackNextFrame(movie);
  firstDone = movie;
  CopyWaitingBuffer(window, movie, t0);
  // Give the next frame up to 2 hundredths to come due.
  while (ElapsedHundredths(Clock) - t0 < 2 && smk::SmackWait(movie) != 0) os::Sleep(1);
  return movie->FrameNum;
}

bool MovieWait(smk::Smack* movie) { return movie != nullptr && smk::SmackWait(movie) != 0; }

void CloseMovie(WindowNode& window, smk::Smack* movie) {
  FreeFrameBuffer();
  if (movie == nullptr) return;
  // Both links are dropped before the handle is closed, so neither is left pointing at a freed
  // movie.
  if (window.head != nullptr && window.head->movie == movie) window.head->movie = nullptr;
  if (firstDone == movie) firstDone = nullptr;
  smk::SmackClose(movie);
  Sound.DigitalForGame();
}

bool MovieSoundOff() { return soundOff; }
