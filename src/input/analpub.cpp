// The program's stub block. Its seven entries forward each operation through
// the device object's current table; a slot whose table is the stub itself
// (nothing bound yet, or a built-in device the program does not have) gets
// the no-op operations instead of forwarding to itself for ever.
#include "input/analpub.h"

#include <cstring>

namespace {

Bool NoInitialise(DeviceSlot&, UByte*, Axis*) { return BOOL_FALSE; }
Bool NoLoadGame(DeviceSlot&, UByte*, Axis*) { return BOOL_TRUE; }
Bool NoCloseDown(DeviceSlot&, UByte*) { return BOOL_TRUE; }
void NoPreCalib(DeviceSlot&, UByte*, Axis*, const AxisUsesTable& table) {
  if (table != nullptr) std::memset(table[0], 0xFF, sizeof(AxisUsesEntry));
}
Bool NoCalib(DeviceSlot&, UByte*, Axis*, const AxisUsesField&) { return BOOL_FALSE; }
Bool NoReadPosition(DeviceSlot&, UByte*, Axis*, const AxisUsesField&, keytests*) { return BOOL_FALSE; }

const DeviceOps& Target(const DeviceSlot& d) {
  const DeviceOps* t = d.operations;
  if (t == nullptr || t == &ProgramStub.entries) return NoDeviceOps;
  return *t;
}

Bool StubInitialise(DeviceSlot& d, UByte* w, Axis* a) { return Target(d).Initialise(d, w, a); }
Bool StubLoadGame(DeviceSlot& d, UByte* w, Axis* a) { return Target(d).LoadGame(d, w, a); }
Bool StubCloseDown(DeviceSlot& d, UByte* w) { return Target(d).CloseDown(d, w); }
void StubPreCalib(DeviceSlot& d, UByte* w, Axis* a, const AxisUsesTable& t) { Target(d).PreCalib(d, w, a, t); }
Bool StubCalibCenter(DeviceSlot& d, UByte* w, Axis* a, const AxisUsesField& u) {
  return Target(d).CalibCenter(d, w, a, u);
}
Bool StubCalibExtreme(DeviceSlot& d, UByte* w, Axis* a, const AxisUsesField& u) {
  return Target(d).CalibExtreme(d, w, a, u);
}
Bool StubReadPosition(DeviceSlot& d, UByte* w, Axis* a, const AxisUsesField& u, keytests* k) {
  return Target(d).ReadPosition(d, w, a, u, k);
}

}  // namespace

const DeviceOps NoDeviceOps = {NoInitialise, NoLoadGame, NoCloseDown,    NoPreCalib,
                               NoCalib,      NoCalib,    NoReadPosition, nullptr};

const StubBlock ProgramStub = MakeStubBlock({StubInitialise, StubLoadGame, StubCloseDown, StubPreCalib, StubCalibCenter,
                                             StubCalibExtreme, StubReadPosition, nullptr});

const char* stubstart2() { return STUBNAME_TEXT; }
const void* stubstart() { return ProgramStub.headcode; }

bool DeviceBound(const DeviceSlot& slot) {
  const DeviceOps* t = slot.operations;
  return t != nullptr && t != &ProgramStub.entries && t != &NoDeviceOps;
}
