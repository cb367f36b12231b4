// The force-feedback service's common part: each call goes to the backend
// of the running os service; before os::Start the calls do nothing.
#include "platform/forcefeedback.h"

#include <cstring>

#include "platform/forcefeedbackbackend.h"
#include "platform/os.h"
#include "platform/registry.h"

namespace ff {

namespace internal {

const char* CallName(Call c) {
  // The enum value is the index here, so the names must stay in the order of Call's enumerators:
  // XVibration is 8 and picks the ninth string. A call added or moved there needs the same change
  // in this table.
  static const char* const names[] = {
      "SetJoystickPort", "InitStick",      "CloseStick",    "GetStickStatus",   "EnableForces",    "ClearForces",
      "XSpring",         "YSpring",        "XVibration",    "YVibration",       "XVibrationClear", "YVibrationClear",
      "Buffeting",       "BuffetingClear", "XYVectorForce", "VectorForceClear",
  };
  return names[static_cast<int>(c)];
}

namespace {
const platform::BackendEntry<Backend> kBackends[] = {
    {"sdl", &SdlForceBackend},
    {"headless", &HeadlessForceBackend},
};
Backend* Current() { return platform::FollowOsBackend(kBackends); }
// Looks the backend up afresh at each call rather than keeping a pointer. With no backend the
// result is 0 and *status is left untouched.
int Send(Call call, int a = 0, int b = 0, int c = 0, int* status = nullptr) {
  Backend* be = Current();
  return be != nullptr ? be->Play(call, a, b, c, status) : 0;
}
}  // namespace

}  // namespace internal

using internal::Call;
using internal::Send;

int SetJoystickPort(int port) { return Send(Call::SetJoystickPort, port); }
// The 0 that Send gives without a backend has a zero low byte, so callers read it as no stick
// having answered.
int InitStick(int mode) { return Send(Call::InitStick, mode); }
int CloseStick() { return Send(Call::CloseStick); }
int GetStickStatus(int* status) {
  // The local word lets callers pass null while the backend still gets somewhere to write. It
  // starts at 0, so without a backend a caller's status becomes 0 instead of keeping its old
  // value.
  int word = 0;
  const int r = Send(Call::GetStickStatus, 0, 0, 0, &word);
  if (status != nullptr) *status = word;
  return r;
}
int EnableForces() { return Send(Call::EnableForces); }
int ClearForces() { return Send(Call::ClearForces); }
int XSpring(int stiffness, int low, int high) { return Send(Call::XSpring, stiffness, low, high); }
int YSpring(int stiffness, int low, int high) { return Send(Call::YSpring, stiffness, low, high); }
int XVibration(int low, int high, int period) { return Send(Call::XVibration, low, high, period); }
int YVibration(int low, int high, int period) { return Send(Call::YVibration, low, high, period); }
int XVibrationClear() { return Send(Call::XVibrationClear); }
int YVibrationClear() { return Send(Call::YVibrationClear); }
int Buffeting(int strength) { return Send(Call::Buffeting, strength); }
int BuffetingClear() { return Send(Call::BuffetingClear); }
int XYVectorForce(int x, int y) { return Send(Call::XYVectorForce, x, y); }
int VectorForceClear() { return Send(Call::VectorForceClear); }

const char* BackendName() {
  // Current may be null, and callers get an empty string then, not a null pointer.
  internal::Backend* b = internal::Current();
  return b != nullptr ? b->Name() : "";
}

}  // namespace ff
