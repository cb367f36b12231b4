// The analogue stick on the game port: its four one-shot axis lines are
// timed in port reads. Calibration, scaling and the hat are the shared
// stick logic; the stick has no hat of its own and no forces.
#include <cstring>

#include "input/plugdevice.h"
#include "input/stickcalib.h"
#include "platform/gameport.h"

namespace {

constexpr UWord JOYSTIC_SPARE_2 = 36;  // this device's name

const ButtonKeyBlockShort kKeys = {
    {'K', 'E', 'Y', 'S'},
    {SHOOT, ROTRESET, INOUTTOG, PADLOCKTOG, ROTLEFT, ROTDOWN, ROTRIGHT, ROTUP},
};

constexpr int kFirstReads = 20;
constexpr int kMostReads = 5000;
constexpr std::size_t kSamples = kMostReads + 1;  // and the closing 0

// Used when the caller lends no work area.
UByte ownSamples[kSamples];

bool ReadHWPos(DeviceSlot& dev, UByte* work, Axis* axes, ULong* raw) {
  UByte* s = work != nullptr ? work : ownSamples;
  UByte mask = 0;
  if (DeviceAxisUse(dev, 0) != 0xFF) mask |= 0x03;
  if (DeviceAxisUse(dev, 2) != 0xFF) mask |= 0x04;
  if (DeviceAxisUse(dev, 3) != 0xFF) mask |= 0x08;

  gameport::DisableInterrupts();
  gameport::outp(gameport::GAMEPORT, 0);
  int n = 0;
  while (n < kFirstReads) s[n++] = gameport::inp(gameport::GAMEPORT);
  while (n < kMostReads && (s[n - 1] & mask) != 0) s[n++] = gameport::inp(gameport::GAMEPORT);
  s[n] = 0;
  gameport::EnableInterrupts();

  // A line still high at the 21st read counts as high from the start.
  for (int i = 0; i < kFirstReads; ++i) s[i] = static_cast<UByte>(s[i] | s[kFirstReads]);

  std::int32_t c = 0;
  for (int i = 0; s[i] != 0; ++i) {
    const UByte next = s[i + 1];
    if (next == s[i]) {
      ++c;
      continue;
    }
    const UByte changed = static_cast<UByte>((s[i] ^ next) & 0x0F);
    for (int line = 0; line < 4; ++line)
      if (changed & (1u << line))
        if (Axis* a = UseAxis(axes, DeviceAxisUse(dev, line))) a->position = static_cast<SWord>(c);
  }
  *raw = static_cast<ULong>(~s[0] >> 4) & 0x0F;
  return true;
}

const StickHardware kStick = {40, false, nullptr, ReadHWPos, nullptr, nullptr, nullptr, kKeys.entries};

Bool Initialise(DeviceSlot& dev, UByte*, Axis*) {
  dev.devicename = JOYSTIC_SPARE_2;
  return BOOL_TRUE;
}
Bool LoadGame(DeviceSlot&, UByte*, Axis*) { return BOOL_TRUE; }
Bool CloseDown(DeviceSlot&, UByte*) { return BOOL_TRUE; }
void PreCalib(DeviceSlot& dev, UByte*, Axis* axes, const AxisUsesTable& table) { StickPreCalib(dev, axes, table); }
Bool CalibCenter(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses) {
  return StickCalibCenter(kStick, dev, work, axes, uses);
}
Bool CalibExtreme(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses) {
  return StickCalibExtreme(kStick, dev, work, axes, uses);
}
Bool ReadPosition(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses, keytests* keys) {
  return StickReadPosition(kStick, dev, work, axes, uses, keys);
}

}  // namespace

const DeviceOps PluginDeviceOps = {Initialise,  LoadGame,     CloseDown,    PreCalib,
                                   CalibCenter, CalibExtreme, ReadPosition, nullptr};
