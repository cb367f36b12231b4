// Fields of the mission record that the shell writes from the command line.
// The record itself (2695 bytes) comes with the game-state records; until
// then its career-position word stands alone here.
#pragma once

#include <cstdint>

// The mission record's career position word (offset 2641): 2 "out", 1 "in", else 0.
extern std::uint16_t MissionCareerPosition;
