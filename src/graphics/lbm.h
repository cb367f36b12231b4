// IFF pictures (FORM with BMHD, CMAP and a BODY in the sprite row code),
// drawn into windows, with a row cache for windows lower on the screen.
#pragma once

#include <cstdint>

#include "graphics/wrapper.h"

void LoadPicture(WindowNode& window, std::uint16_t file);
void LoadILBM(WindowNode& window, const std::uint8_t* data, std::int32_t size);
// The chunk's data, or null; *length gets its length (bounded by the file).
const std::uint8_t* FindChunk(const char* name, const std::uint8_t* data, std::int32_t size,
                              std::uint32_t* length = nullptr);
// Only the picture's colours become the palette (nothing is drawn); a file
// missing from its directory, or without a CMAP before its BODY, leaves the
// palette as it is.
void LoadPicturePalette(WindowNode& window, std::uint16_t file);
// The pictures of the data set all carry the screen palette; start-up takes
// it from this one, so that the first frames are not black on black.
inline constexpr std::uint16_t START_PALETTE_PICTURE = 0x6620;
// The pointer poll between groups of 50 rows (the input devices' update).
void SetPicturePoll(void (*poll)(int));
