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
// The pointer poll between groups of 50 rows (the input devices' update).
void SetPicturePoll(void (*poll)(int));
