// SDL keys as the game's window procedure expects them: a PC set-1 scan code
// with its extended flag, and a virtual-key code.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/os.h"

namespace os::sdlkeys {

struct KeyCode {
  std::uint8_t scan;  // set-1 scan code, 0 when the key has none
  bool extended;      // the E0-prefixed keys
  std::uint8_t vk;    // virtual-key code
};

// {0, false, 0} for a key the table does not know.
KeyCode Lookup(SDL_Scancode code);

// The message and its wParam/lParam for a key going down (repeat: held down
// and repeating) or up, with Alt held or not.
struct KeyMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// False for a key the table does not know (nothing is posted for it).
bool Translate(SDL_Scancode code, bool down, bool repeat, bool altHeld, KeyMessage* out);

}  // namespace os::sdlkeys
