// The sdl game port: driven by the first joystick of the joystick service,
// as an analogue stick (one-shot lengths from the axes) or, with
// SKYDUEL_GAMEPORT=pad, as a digital stick sending 16-pulse frames.
#include <cstdlib>
#include <cstring>

#include "platform/gameport.h"
#include "platform/gameportbackend.h"
#include "platform/joystick.h"

namespace gameport {

namespace {

// One-shot lengths of an analogue stick: a few reads at one end, about a
// thousand at the other.
constexpr std::uint32_t kShortest = 24, kSpan = 1000;

class SdlPort final : public internal::Backend {
 public:
  const char* Name() const override { return "sdl"; }
  void Sample(internal::PortDevice& out) override {
    if (joy::joyGetNumDevs() == 0) return;
    joy::JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = joy::JOY_RETURNX | joy::JOY_RETURNY | joy::JOY_RETURNZ | joy::JOY_RETURNR | joy::JOY_RETURNPOV |
                   joy::JOY_RETURNBUTTONS;
    if (joy::joyGetPosEx(0, &info) != joy::JOYERR_NOERROR) return;
    const char* mode = std::getenv("SKYDUEL_GAMEPORT");
    if (mode != nullptr && std::strcmp(mode, "pad") == 0) {
      StickFrame f;
      f.buttons = static_cast<std::uint8_t>(info.dwButtons & 0x1F);
      f.x = static_cast<std::uint16_t>(info.dwXpos >> 6);
      f.y = static_cast<std::uint16_t>(info.dwYpos >> 6);
      f.throttle = static_cast<std::uint8_t>(63 - (info.dwZpos >> 10));
      f.rudder = static_cast<std::uint8_t>(info.dwRpos >> 10);
      f.hat = info.dwPOV == joy::JOY_POVCENTERED ? 0 : HatCode(info.dwPOV);
      out.kind = internal::PortDevice::Pad;
      out.pulses = EncodeStickFrame(f);
      return;
    }
    out.kind = internal::PortDevice::Analogue;
    const joy::DWORD axes[4] = {info.dwXpos, info.dwYpos, info.dwRpos, info.dwZpos};
    for (int i = 0; i < 4; ++i) out.lineReads[i] = kShortest + axes[i] * kSpan / 65535;
    out.buttons = static_cast<std::uint8_t>(info.dwButtons & 0x0F);
  }

 private:
  // The stick's hat code: odd codes up, right, down, left.
  static std::uint8_t HatCode(joy::DWORD pov) {
    const joy::DWORD quadrant = ((pov + 4500) / 9000) % 4;
    static const std::uint8_t codes[4] = {1, 3, 5, 7};
    return codes[quadrant];
  }
};

}  // namespace

namespace internal {
Backend* SdlPortBackend() {
  static SdlPort instance;
  return &instance;
}
}  // namespace internal

}  // namespace gameport
