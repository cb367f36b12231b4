// Inside the force-feedback service: every call reaches the backend as its
// name and arguments.
#pragma once

namespace ff::internal {

enum class Call {
  SetJoystickPort,
  InitStick,
  CloseStick,
  GetStickStatus,
  EnableForces,
  ClearForces,
  XSpring,
  YSpring,
  XVibration,
  YVibration,
  XVibrationClear,
  YVibrationClear,
  Buffeting,
  BuffetingClear,
  XYVectorForce,
  VectorForceClear,
};
const char* CallName(Call c);

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // The call's result; GetStickStatus's status word goes to *status.
  virtual int Play(Call call, int a, int b, int c, int* status) = 0;
};

Backend* SdlForceBackend();
Backend* HeadlessForceBackend();

}  // namespace ff::internal
