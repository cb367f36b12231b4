// The sdl joystick service: SDL2 joysticks in the order SDL lists them.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/joystickbackend.h"
#include "platform/joysticksdl.h"

namespace joy {

namespace {

// Device ids are positions in SDL's list, and handles are opened on the first read of an id, then
// kept in open_. Reads and the virtual stick functions share the single object from Instance().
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
    // Fetches fresh device state; values set on the virtual stick also take effect only with this
    // update.
    SDL_JoystickUpdate();
    const char* name = SDL_JoystickName(j);
    out.name = name != nullptr ? name : "Joystick";
    out.axes = std::min(SDL_JoystickNumAxes(j), internal::kAxes);
    // buttonBits has one bit per button, so buttons past the 32nd are dropped.
    out.buttons = std::min(SDL_JoystickNumButtons(j), 32);
    out.pov = SDL_JoystickNumHats(j) > 0;
    // Moves SDL's signed range to an unsigned one: -32768 becomes 0, 0 becomes 32768 and 32767
    // becomes 65535.
    for (int i = 0; i < out.axes; ++i) out.position[i] = static_cast<std::uint32_t>(SDL_JoystickGetAxis(j, i) + 32768);
    out.buttonBits = 0;
    for (int i = 0; i < out.buttons; ++i)
      if (SDL_JoystickGetButton(j, i)) out.buttonBits |= 1u << i;
    out.povAngle = out.pov ? HatAngle(SDL_JoystickGetHat(j, 0)) : 0xFFFF;
    return true;
  }

 private:
  // SDL may have been shut down and started again since the last call (a
  // new os::Start): its joysticks are then gone and the subsystem comes up anew.
  bool Ready() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) return true;
    // The old handles died with the subsystem, so they are dropped without being closed.
    open_.clear();
    virtual_ = nullptr;
    virtualIndex_ = -1;
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  }
  SDL_Joystick* Open(unsigned id) {
    if (id >= Count()) return nullptr;
    // New slots start as null, meaning not opened yet.
    if (open_.size() <= id) open_.resize(id + 1, nullptr);
    SDL_Joystick*& j = open_[id];
    // An unplugged stick keeps its handle until it is closed; closing it here lets the id be
    // opened afresh below.
    if (j != nullptr && !SDL_JoystickGetAttached(j)) {
      SDL_JoystickClose(j);
      j = nullptr;
    }
    // A failed open leaves null in the slot, so the next read tries again.
    if (j == nullptr) j = SDL_JoystickOpen(static_cast<int>(id));
    return j;
  }
  // Hundredths of a degree, clockwise from up. A centred hat falls to the default, 0xFFFF, the
  // same value Read gives a stick with no hat.
  static std::uint32_t HatAngle(Uint8 hat) {
    switch (hat) {
      case SDL_HAT_UP:
        return 0;
      case SDL_HAT_RIGHTUP:
        return 4500;
      case SDL_HAT_RIGHT:
        return 9000;
      case SDL_HAT_RIGHTDOWN:
        return 13500;
      case SDL_HAT_DOWN:
        return 18000;
      case SDL_HAT_LEFTDOWN:
        return 22500;
      case SDL_HAT_LEFT:
        return 27000;
      case SDL_HAT_LEFTUP:
        return 31500;
      default:
        return 0xFFFF;
    }
  }
  std::vector<SDL_Joystick*> open_;

 public:
  // The virtual stick, kept open so its values can be set.
  SDL_Joystick* virtual_ = nullptr;
  int virtualIndex_ = -1;
  bool ReadyForVirtual() { return Ready(); }
  // Leaves virtual_ alone, which holds a reference of its own even when open_ has the same device.
  void ForgetOpen() {
    for (SDL_Joystick* j : open_)
      if (j != nullptr) SDL_JoystickClose(j);
    open_.clear();
  }
};

SdlJoystick& Instance() {
  static SdlJoystick instance;
  return instance;
}

}  // namespace

namespace internal {
Backend* SdlJoystickBackend() { return &Instance(); }
}  // namespace internal

namespace sdl {
// Allows one virtual stick at a time: false if one is already held.
bool AttachVirtualStick(int axes, int buttons, int hats) {
  SdlJoystick& b = Instance();
  if (!b.ReadyForVirtual() || b.virtual_ != nullptr) return false;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
  if (index < 0) return false;
  b.ForgetOpen();  // the list of ids has changed
  b.virtual_ = SDL_JoystickOpen(index);
  b.virtualIndex_ = index;
  return b.virtual_ != nullptr;
}
void DetachVirtualStick() {
  SdlJoystick& b = Instance();
  if (b.virtual_ == nullptr) return;
  b.ForgetOpen();
  // SDL counts opens per device, so this reference is released separately from the one ForgetOpen
  // gave up, and before the device is detached.
  SDL_JoystickClose(b.virtual_);
  SDL_JoystickDetachVirtual(b.virtualIndex_);
  b.virtual_ = nullptr;
  b.virtualIndex_ = -1;
}
void SetVirtualAxis(int axis, std::int16_t value) {
  if (Instance().virtual_ != nullptr) SDL_JoystickSetVirtualAxis(Instance().virtual_, axis, value);
}
void SetVirtualButton(int button, bool down) {
  if (Instance().virtual_ != nullptr) SDL_JoystickSetVirtualButton(Instance().virtual_, button, down ? 1 : 0);
}
void SetVirtualHat(int hat, std::uint8_t value) {
  if (Instance().virtual_ != nullptr) SDL_JoystickSetVirtualHat(Instance().virtual_, hat, value);
}
}  // namespace sdl

}  // namespace joy
