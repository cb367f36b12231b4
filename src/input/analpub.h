// The program's half of the device interface: its stub block and identity
// text, the table every unbound slot holds, and whether a slot is bound.
#pragma once

#include "H/analpub.h"

// The stub block of the program; its entries forward each operation through
// the device object's current operation table.
extern const StubBlock ProgramStub;
// The table of the stub block's entries (a slot's table before a plug-in binds).
inline const DeviceOps* StubTable() { return &ProgramStub.entries; }

// The identity text of the program's stub.
const char* stubstart2();
// The head marker of the program's stub.
const void* stubstart();

// Operations that do nothing: a slot holds them once its plug-in is unloaded,
// and the stub entries fall back on them for a slot nothing is bound to.
// Initialise, CalibCenter, CalibExtreme and ReadPosition answer false (no
// device); LoadGame and CloseDown true (nothing to stop the loop for);
// PreCalib leaves no control to calibrate.
extern const DeviceOps NoDeviceOps;

// True when the slot's operations belong to a device (a bound plug-in), not
// the stub, the no-op table or nothing.
bool DeviceBound(const DeviceSlot& slot);
