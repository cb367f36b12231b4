// The input-device manager: binds the eight device slots of the control
// record to their plug-ins, lets the control screens calibrate one control
// at a time, polls the devices for a set of axes, and moves the pointer from
// the devices' pointer axes (4 and 5) once per clock hundredth.
#pragma once

#include <cstdint>

#include "H/analpub.h"
#include "general/controls.h"

// Every slot free, with the stub table, kind 0 and no lock; current device 7.
void InitDeviceSlots(ControlRecord& c);
// Start-up: slot 0 gets DEVFILE_STANDARD, then LoadInputDevices. When every
// device started and slot 0 serves no axes yet, its device is given the
// pointer axes, centred where it rests. Also hands the settings reader the
// manager's calls.
void StartInputDevices(ControlRecord& c);
// False at the first device whose Initialise fails.
bool LoadInputDevices(ControlRecord& c);
// False at the first device whose LoadGame answers false.
bool LoadGameDevices(ControlRecord& c);
// False at the first device whose CloseDown answers false; each closed slot's
// plug-in is unloaded (unless its locksize is -1) and the slot holds the
// no-op operations.
bool CloseInputDevices(ControlRecord& c);

void SetDeviceOption(ControlRecord& c, int slot, AxisUsesField value);
AxisUsesField GetDeviceOption(const ControlRecord& c, int slot);

// Makes the slot current, lets its device fill the uses table, and returns
// the number of controls before the end group.
int PreCalibrate(ControlRecord& c, int slot);

// The status of the axis the control's use names, 4 (AE_AUTO) when none.
UByte ControlAxis(const ControlRecord& c, int control, int use);
// ...and the current device's kind and the axis's centre and extreme requests (0 when none).
UByte ControlCalibration(const ControlRecord& c, int control, int use, UWord* deviceKind, UWord* centreReq,
                         UWord* extremeReq);
// ...and the axis's name, min name and max name (0 when none).
UByte ControlAxisValues(const ControlRecord& c, int control, int use, UWord* name, UWord* minName, UWord* maxName);

// One operation of the current device on the control's axes: its result, and
// the four positions (AXIS_NOVALUE for a use without an axis).
Bool CalibrateCentre(ControlRecord& c, int control, SWord positions[4]);
Bool CalibrateExtreme(ControlRecord& c, int control, SWord positions[4]);
Bool ReadControl(ControlRecord& c, int control, SWord positions[4]);

// Each axis of `wanted` is read from the first bound slot that serves it;
// `out` gets one value per wanted axis in rising order (AXIS_NOVALUE for an
// axis nobody served). Returns the number of values written.
int PollDevices(ControlRecord& c, AxisUsesField wanted, SWord* out);

// Called by the input dispatch (twice a frame), the present's waits and the
// flight: once per clock hundredth, moves the pointer by the devices' axes 4
// and 5, kept inside the screen. While the flight's keys are in use (the key
// map in 3-D mode) the devices are read but the pointer stays.
void UpdatePointerFromDevices(int value);
// Whether a device read at the last pointer poll had its fire held (one of
// its first four buttons): the menus take it as the left mouse button.
bool PointerFireHeld();
// Forgets the last poll and the last drawn pointer (tests, a restart).
void ResetPointerPolling();
