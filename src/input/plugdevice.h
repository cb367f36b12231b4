// What every input-device plug-in shares: its stub block and hook
// (devicehook.cpp), and the reporting of its button word as key actions
// (buttons.cpp). Each plug-in defines its operation table and key block.
#pragma once

#include "H/analpub.h"

// The plug-in's operations: the table the hook gives the device object.
extern const DeviceOps PluginDeviceOps;
// The plug-in's stub block; its entries are the same operations.
extern const StubBlock PluginStub;

// The button reporting of every plug-in: each bit of `word` that differs from
// word 0 of the slot is reported through `keys` (when given and in flight) as
// the block's key, held and pressed when set, released when clear. Word 0
// then holds `word`. True when one of buttons 1 to 4 (bits 0-3) is held.
Bool ReportButtons(DeviceSlot& dev, ULong word, keytests* keys, const KeyVal3D* block);
