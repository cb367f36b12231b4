// The digital stick or pad on the game port: after a write it sends its
// state as a burst of clock pulses on bit 4, three data lines sampled at
// each pulse. Frames of 5, 15 and 16 pulses are understood. Every wait is
// bounded, so a missing device cannot stall the reading.
#include "input/plugdevice.h"
#include "platform/gameport.h"

namespace {

constexpr UWord JOYSTIC_SPARE_0 = 34;  // this device's name

const ButtonKeyBlock kKeys = {
    {'K', 'E', 'Y', 'S'},
    {SHOOT,
     ROTRESET,
     INOUTTOG,
     PADLOCKTOG,
     ROTLEFT,
     ROTDOWN,
     ROTRIGHT,
     ROTUP,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     ELEVATOR_FORWARD,
     ELEVATOR_BACK,
     AILERON_RIGHT,
     AILERON_LEFT,
     ROTLEFT,
     ROTLEFT,
     ROTRIGHT,
     ROTRIGHT},
    {'T', 'U', 'N', 'E'},
    4,
    56,
    0,
};

constexpr UByte CLOCK = 0x10;
constexpr int kMostPulses = 25;
// Reads the first clock edge and the first clock period may take.
constexpr int kWaitLimit = 5000;

const AxisUsesField kPadAxes = UsesBit(AU_AILERON) | UsesBit(AU_ELEVATOR);
const AxisUsesField kStickAxes = kPadAxes | UsesBit(AU_RUDDER) | UsesBit(AU_THROTTLE);

UByte Port() { return gameport::inp(gameport::GAMEPORT); }

// Reads one frame: the data bits of each pulse; the number of pulses, or 0
// when no clock came.
int ReadFrame(UByte samples[kMostPulses]) {
  gameport::DisableInterrupts();
  gameport::outp(gameport::GAMEPORT, 0);
  int waited = 0;
  while ((Port() & CLOCK) != 0)
    if (++waited >= kWaitLimit) {
      gameport::EnableInterrupts();
      return 0;
    }
  samples[0] = static_cast<UByte>(Port() >> 5);
  int t = 2;
  while (t < kWaitLimit && (Port() & CLOCK) == 0) ++t;
  while (t < kWaitLimit && (Port() & CLOCK) != 0) ++t;
  if (t >= kWaitLimit) {
    gameport::EnableInterrupts();
    return 0;
  }
  int pulses = 1;
  while (pulses < kMostPulses) {
    const UByte sample = Port();
    int w = 0;
    while (w < t && (Port() & CLOCK) == 0) ++w;
    if (w >= t) break;
    samples[pulses++] = static_cast<UByte>(sample >> 5);
    w = 0;
    while (w < t && (Port() & CLOCK) != 0) ++w;
    if (w >= t) break;
  }
  gameport::EnableInterrupts();
  return pulses;
}

// Sampled bit i: pulse i / 3, line 5 + i % 3.
bool Bit(const UByte* samples, int i) { return (samples[i / 3] >> (i % 3)) & 1; }
ULong Field(const UByte* samples, int at, int bits) {
  ULong v = 0;
  for (int i = 0; i < bits; ++i) v |= ULong(Bit(samples, at + i)) << i;
  return v;
}

// The pad's word w into the button word.
ULong PadButtons(ULong w, ULong highMask) { return ((w & 0x0F) << 16) | ((w >> 4) & 0x0F) | (w & highMask); }

ULong HatBit(ULong h) {
  // Only 1 to 8 are directions: anything above would land on button bits.
  if (h == 0 || h > 8) return 0;
  return (h & 1) ? ULong(1) << (7 - (h >> 1)) : ULong(1) << (24 - h / 2);
}

Bool Initialise(DeviceSlot& dev, UByte*, Axis*) {
  dev.activeaxes = kPadAxes;
  dev.devicename = JOYSTIC_SPARE_0;
  return BOOL_TRUE;
}
Bool LoadGame(DeviceSlot&, UByte*, Axis*) { return BOOL_TRUE; }
Bool CloseDown(DeviceSlot&, UByte*) { return BOOL_TRUE; }
void PreCalib(DeviceSlot& dev, UByte*, Axis*, const AxisUsesTable& table) {
  if (table != nullptr)
    for (int i = 0; i < 4; ++i) table[0][i] = 0xFF;  // nothing to calibrate
  dev.activeaxes = kPadAxes;
  dev.devicename = JOYSTIC_SPARE_0;
}
Bool CalibCenter(DeviceSlot&, UByte*, Axis*, const AxisUsesField&) { return BOOL_TRUE; }
Bool CalibExtreme(DeviceSlot&, UByte*, Axis*, const AxisUsesField&) { return BOOL_TRUE; }

Bool ReadPosition(DeviceSlot& dev, UByte*, Axis* axes, const AxisUsesField&, keytests* keys) {
  UByte s[kMostPulses] = {};
  const int pulses = ReadFrame(s);
  ULong word = 0;
  switch (pulses) {
    case 5:
    case 15: {
      ULong w = 0;
      if (pulses == 5) {
        for (int i = 0; i < 12; ++i) w |= ULong(!Bit(s, i)) << i;
      } else {
        for (int i = 0; i < 14; ++i) w |= ULong(!(s[i] & 1)) << i;
      }
      for (int u = AU_AILERON; u <= AU_THROTTLE; ++u) axes[u].position = AXIS_NOVALUE;
      word = PadButtons(w, pulses == 5 ? 0xF00 : 0x3F00);
      break;
    }
    case 16: {
      dev.activeaxes = kStickAxes;
      word = (~Field(s, 0, 4) & 0x0F) | ((~Field(s, 4, 1) & 1) << 8);
      axes[AU_AILERON].position = static_cast<SWord>(std::int32_t(Field(s, 9, 10)) * 64 - 32767);
      axes[AU_ELEVATOR].position = static_cast<SWord>(std::int32_t(Field(s, 19, 10)) * 64 - 32767);
      axes[AU_THROTTLE].position = static_cast<SWord>(32766 - 511 * std::int32_t(Field(s, 30, 6)));
      axes[AU_RUDDER].position = static_cast<SWord>(std::int32_t(Field(s, 36, 6)) * 1024 - 32767);
      word |= HatBit(Field(s, 42, 4));
      break;
    }
    default:
      return BOOL_FALSE;  // no valid data: keys and positions stay
  }
  return ReportButtons(dev, word, keys, kKeys.entries);
}

}  // namespace

const DeviceOps PluginDeviceOps = {Initialise,  LoadGame,     CloseDown,    PreCalib,
                                   CalibCenter, CalibExtreme, ReadPosition, nullptr};
