// The movie layer: open a movie by file number into a drawing window, show
// its frames when due, wait, and close it. While a movie is open the digital
// output is in the movie's format (SoundObject::DigitalForMovie).
//
// A movie that cannot be opened gives no handle; every call here takes a
// missing handle as "no movie": ShowMovieFrame answers 0 (the end) and
// CloseMovie has nothing to close. The game's digital output is back by then.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "hardware/screenrec.h"
#include "platform/movie.h"

smk::Smack* OpenMovie(WindowNode& window, FileNum file);
// The movie's frame number after this call (0 after its last frame), or 0
// when the movie does not fit the window or there is none.
std::uint32_t ShowMovieFrame(WindowNode& window, smk::Smack* movie);
bool MovieWait(smk::Smack* movie);
void CloseMovie(WindowNode& window, smk::Smack* movie);

// The movie's sound was switched off because frames were skipped.
bool MovieSoundOff();
