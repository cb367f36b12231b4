// Screens of the input devices on the sample data: the headless joystick,
// force feedback and game port fresh for each test, and at the end every
// sheet closed and every device slot closed and freed.
#pragma once

#include "ui/datafixture.h"
#include "general/controls.h"
#include "input/devices.h"
#include "platform/forcefeedbackheadless.h"
#include "platform/gameportheadless.h"
#include "platform/joystick.h"
#include "platform/joystickheadless.h"

class DeviceDataTest : public UIDataTest {
 protected:
  // After OpenData: the device services started with nothing plugged in.
  void StartDevices() {
    ResetDeviceBackends();
    joy::StartDeviceServices();
  }
  void TearDown() override {
    CloseAllSheets();
    CloseInputDevices(Controls);
    InitDeviceSlots(Controls);
    ResetDeviceBackends();
    CloseData();
  }

 private:
  static void ResetDeviceBackends() {
    joy::headless::Reset();
    ff::headless::Reset();
    gameport::headless::Reset();
  }
};
