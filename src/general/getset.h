// The video parameters the shell hands to the file system and the display
// set-up. All three are 0, so the display's own default mode applies.
#pragma once

#include <cstdint>

struct GetSet {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t depth = 0;
};

extern GetSet VideoParams;
