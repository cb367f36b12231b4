// The sdl force-feedback service: the stick library's calls played as SDL2
// haptic effects. Port p is SDL's haptic device p. Forces come in hundredths
// of full strength; a device that lacks an effect ignores that call.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/forcefeedback.h"
#include "platform/forcefeedbackbackend.h"

namespace ff {

namespace {

using internal::Call;

// Scales to SDL's signed 16-bit range and keeps the sign: 100 gives 32700, just under the limit of
// 32767, and -250 is clamped to -100 and gives -32700.
Sint16 Level(int hundredths) { return static_cast<Sint16>(std::clamp(hundredths, -100, 100) * 327); }
Uint16 Magnitude(int hundredths) { return static_cast<Uint16>(std::clamp(std::abs(hundredths), 0, 100) * 327); }

class SdlForce final : public internal::Backend {
 public:
  const char* Name() const override { return "sdl"; }
  // Returns 1 when the call was carried out or needed nothing, 0 when it could not be. The first
  // switch holds the calls that work without an open device; the rest need haptic_.
  int Play(Call call, int a, int b, int c, int* status) override {
    // Shutting down SDL's haptic subsystem invalidates the handle, so it is dropped here before
    // any case can pass it to SDL.
    if (haptic_ != nullptr && SDL_WasInit(SDL_INIT_HAPTIC) == 0) Forget();
    switch (call) {
      case Call::SetJoystickPort:
        // Only remembered: an open device stays in use until the next InitStick.
        port_ = a;
        return 1;
      case Call::InitStick:
        return Open() ? 1 : 0;
      case Call::CloseStick:
        Close();
        return 1;
      case Call::GetStickStatus:
        if (status != nullptr) *status = haptic_ != nullptr && CanForce() ? STICKSTATUS_FORCES : 0;
        return 1;
      default:
        break;
    }
    if (haptic_ == nullptr) return 0;
    switch (call) {
      case Call::EnableForces:
        if (SDL_HapticQuery(haptic_) & SDL_HAPTIC_GAIN) SDL_HapticSetGain(haptic_, 100);
        return 1;
      case Call::ClearForces:
        SDL_HapticStopAll(haptic_);
        return 1;
      case Call::XYVectorForce: {
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_CONSTANT;
        e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        e.constant.direction.dir[0] = a;
        e.constant.direction.dir[1] = b;
        e.constant.length = SDL_HAPTIC_INFINITY;
        // The strength is the length of the vector, worked out in double and capped to fit Sint16:
        // (60, 80) gives 100 * 327 = 32700, while (100, 100) would give about 46244 and becomes
        // 32767.
        e.constant.level = static_cast<Sint16>(std::min(32767.0, std::sqrt(double(a) * a + double(b) * b) * 327.0));
        return Run(vector_, e, SDL_HAPTIC_CONSTANT);
      }
      case Call::VectorForceClear:
        return Stop(vector_);
      case Call::XSpring:
      case Call::YSpring: {
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_SPRING;
        e.condition.length = SDL_HAPTIC_INFINITY;
        const int axis = call == Call::XSpring ? 0 : 1;
        e.condition.right_coeff[axis] = e.condition.left_coeff[axis] = Level(a);
        // Saturation is unsigned 16-bit, so the magnitude is doubled: 100 gives 65400. The right
        // side takes c and the left side b.
        e.condition.right_sat[axis] = Magnitude(c) * 2;
        e.condition.left_sat[axis] = Magnitude(b) * 2;
        return Run(call == Call::XSpring ? springX_ : springY_, e, SDL_HAPTIC_SPRING);
      }
      case Call::XVibration:
      case Call::YVibration: {
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_SINE;
        e.periodic.direction.type = SDL_HAPTIC_CARTESIAN;
        e.periodic.direction.dir[call == Call::XVibration ? 0 : 1] = 1;
        e.periodic.length = SDL_HAPTIC_INFINITY;
        // In milliseconds; the clamp keeps a zero or negative period from reaching the device.
        e.periodic.period = static_cast<Uint16>(std::clamp(c, 10, 2000));
        // The stronger of the two arguments counts, whatever its sign: -30 and 50 give 50 * 327 =
        // 16350.
        e.periodic.magnitude = static_cast<Sint16>(Magnitude(std::max(std::abs(a), std::abs(b))));
        return Run(call == Call::XVibration ? vibX_ : vibY_, e, SDL_HAPTIC_SINE);
      }
      case Call::XVibrationClear:
        return Stop(vibX_);
      case Call::YVibrationClear:
        return Stop(vibY_);
      case Call::Buffeting: {
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_SINE;
        e.periodic.direction.type = SDL_HAPTIC_POLAR;
        e.periodic.length = SDL_HAPTIC_INFINITY;
        e.periodic.period = 60;
        e.periodic.magnitude = static_cast<Sint16>(Magnitude(a));
        return Run(buffet_, e, SDL_HAPTIC_SINE);
      }
      case Call::BuffetingClear:
        return Stop(buffet_);
      default:
        return 0;
    }
  }

 private:
  // Needs an open device. Any one of the three effect kinds is enough.
  bool CanForce() const {
    return (SDL_HapticQuery(haptic_) & (SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_SPRING)) != 0;
  }
  bool Open() {
    // After SDL was shut down and started again the old device is gone.
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) {
      // Forget rather than Close, because the old handle must not be passed to SDL_HapticClose
      // after the subsystem went down.
      Forget();
      if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK) != 0) return false;
    }
    // Reopening starts afresh, even on the same port. If the port is out of range, the previous
    // device is already closed.
    Close();
    if (port_ < 0 || port_ >= SDL_NumHaptics()) return false;
    haptic_ = SDL_HapticOpen(port_);
    return haptic_ != nullptr;
  }
  void Close() {
    if (haptic_ != nullptr) SDL_HapticClose(haptic_);
    // Closing the device destroys its effects, so their ids must go with the handle.
    Forget();
  }
  // Drops the handle and ids without calling SDL. An id of -1 makes Run create the effect anew.
  void Forget() {
    haptic_ = nullptr;
    vector_ = springX_ = springY_ = vibX_ = vibY_ = buffet_ = -1;
  }
  // Creates the effect on first use and updates it after; runs it once (its
  // length is infinite).
  int Run(int& id, SDL_HapticEffect& e, unsigned kind) {
    if ((SDL_HapticQuery(haptic_) & kind) == 0) return 0;
    if (id < 0) {
      // id refers to the caller's member, so the new effect is found again on the next call; a
      // failure leaves it negative and creation is retried then.
      id = SDL_HapticNewEffect(haptic_, &e);
      if (id < 0) return 0;
    } else if (SDL_HapticUpdateEffect(haptic_, id, &e) != 0) {
      return 0;
    }
    return SDL_HapticRunEffect(haptic_, id, 1) == 0 ? 1 : 0;
  }
  int Stop(int id) {
    // The effect is stopped but kept, so Run can update and restart it. Stopping one that was
    // never created counts as success.
    if (id >= 0) SDL_HapticStopEffect(haptic_, id);
    return 1;
  }

  int port_ = 0;
  SDL_Haptic* haptic_ = nullptr;
  int vector_ = -1, springX_ = -1, springY_ = -1, vibX_ = -1, vibY_ = -1, buffet_ = -1;
};

}  // namespace

namespace internal {
Backend* SdlForceBackend() {
  static SdlForce instance;
  return &instance;
}
}  // namespace internal

}  // namespace ff
