// The sdl joystick service: SDL2 joysticks in the order SDL lists them.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/joystickbackend.h"

namespace joy {

namespace {

class SdlJoystick final : public internal::Backend {
 public:
  const char* Name() const override { return "sdl"; }
  unsigned Count() override {
    if (!Ready()) return 0;
    const int n = SDL_NumJoysticks();
    return n > 0 ? static_cast<unsigned>(n) : 0;
  }
  bool Read(unsigned id, internal::Stick& out, std::uint32_t) override {
    if (!Ready()) return false;
    SDL_Joystick* j = Open(id);
    if (j == nullptr) return false;
    SDL_JoystickUpdate();
    const char* name = SDL_JoystickName(j);
    out.name = name != nullptr ? name : "Joystick";
    out.axes = std::min(SDL_JoystickNumAxes(j), internal::kAxes);
    out.buttons = std::min(SDL_JoystickNumButtons(j), 32);
    out.pov = SDL_JoystickNumHats(j) > 0;
    for (int i = 0; i < out.axes; ++i)
      out.position[i] = static_cast<std::uint32_t>(SDL_JoystickGetAxis(j, i) + 32768);
    out.buttonBits = 0;
    for (int i = 0; i < out.buttons; ++i)
      if (SDL_JoystickGetButton(j, i)) out.buttonBits |= 1u << i;
    out.povAngle = out.pov ? HatAngle(SDL_JoystickGetHat(j, 0)) : 0xFFFF;
    return true;
  }

 private:
  bool Ready() {
    if (!started_) {
      started_ = true;
      ok_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    return ok_;
  }
  SDL_Joystick* Open(unsigned id) {
    if (id >= Count()) return nullptr;
    if (open_.size() <= id) open_.resize(id + 1, nullptr);
    SDL_Joystick*& j = open_[id];
    if (j != nullptr && !SDL_JoystickGetAttached(j)) {
      SDL_JoystickClose(j);
      j = nullptr;
    }
    if (j == nullptr) j = SDL_JoystickOpen(static_cast<int>(id));
    return j;
  }
  static std::uint32_t HatAngle(Uint8 hat) {
    switch (hat) {
      case SDL_HAT_UP: return 0;
      case SDL_HAT_RIGHTUP: return 4500;
      case SDL_HAT_RIGHT: return 9000;
      case SDL_HAT_RIGHTDOWN: return 13500;
      case SDL_HAT_DOWN: return 18000;
      case SDL_HAT_LEFTDOWN: return 22500;
      case SDL_HAT_LEFT: return 27000;
      case SDL_HAT_LEFTUP: return 31500;
      default: return 0xFFFF;
    }
  }
  bool started_ = false, ok_ = false;
  std::vector<SDL_Joystick*> open_;
};

}  // namespace

namespace internal {
Backend* SdlJoystickBackend() {
  static SdlJoystick instance;
  return &instance;
}
}  // namespace internal

}  // namespace joy
