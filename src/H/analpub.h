// The device interface shared by the game program and its input-device
// plug-ins: the scalar types, the uses and calibration states of an axis,
// the operation table a device slot calls through, the stub block with its
// markers, the identity text and the hook each plug-in exports. Both sides
// build from this header, so the layouts here are the contract between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "H/keyval3d.h"
#include "general/controls.h"

class keytests;

using Bool = std::uint8_t;
enum : Bool { BOOL_FALSE = 0, BOOL_TRUE = 1 };
using UByte = std::uint8_t;
using SWord = std::int16_t;
using UWord = std::uint16_t;
using ULong = std::uint32_t;

// What an axis drives; also the index into the 32 axes.
enum AxisUses : UByte {
  AU_AILERON = 0,
  AU_ELEVATOR = 1,
  AU_RUDDER = 2,
  AU_THROTTLE = 3,
  AU_UI_X = 4,
  AU_UI_Y = 5,
  AU_COLLECTIVE = 6,
  AU_COOLIEHAT = 7,
  AU_VIEWH = 8,
  AU_VIEWP = 9,
  AU_VIEWR = 10,
  AU_VIEWZ = 11,
  AU_GUNH = 12,
  AU_GUNP = 13,
  AU_WALKSPEED = 14,
  AU_WALKTURN = 15,
  AU_FLAPS = 16,
  AU_BRAKE = 17,
  AU_TRIM_ELEV = 18,
  AU_ABSTEPS = 19,
  // Not axes: the channels of force-feedback commands to a device.
  AU_FB_CTRLFORCE = 28,
  AU_FB_CTRLSTIFF = 29,
  AU_FB_CTRLSHAKE = 30,
  AU_FB_PILOTFORCES = 31,
  AU_NOAXES_FAKE_1 = 28,
  AU_NOAXES_FAKE_2 = 29,
  AU_NOAXES_FAKE_3 = 30,
  AU_NOAXES_FAKE_4 = 31,
  AU_MIN = 0,
  AU_MAX = 31,
  AU_ILLEGAL = 255,
};
inline constexpr int AU_ARRSIZE = 32;

// The calibration state of an axis.
enum AxisErrors : UByte {
  AE_CORRECT = 0,
  AE_LOW = 1,
  AE_MED = 2,
  AE_HIGH = 3,
  AE_AUTO = 4,
  AE_WARNING = 8,  // or-ed onto AE_LOW or AE_HIGH: one side more than twice the other
  AE_DIS_DEV = 112,
  AE_ALIGNMENT = 255,
};

// An axis value that says "no value".
inline constexpr SWord AXIS_NOVALUE = static_cast<SWord>(0x8000);

inline constexpr bool UsesHas(AxisUsesField f, int use) {
  return use >= 0 && use < AU_ARRSIZE && ((f >> use) & 1u) != 0;
}
inline constexpr AxisUsesField UsesBit(int use) { return use >= 0 && use < AU_ARRSIZE ? 1u << use : 0u; }

// The force-feedback names of an axis's scale words. The record is packed,
// so a word may lie on an odd address: it is reached through this handle,
// never through a plain reference.
class AxisWord {
 public:
  explicit AxisWord(std::int16_t* at) : at_(reinterpret_cast<unsigned char*>(at)) {}
  operator std::int16_t() const {
    std::int16_t v;
    std::memcpy(&v, at_, sizeof v);
    return v;
  }
  AxisWord& operator=(std::int16_t v) {
    std::memcpy(at_, &v, sizeof v);
    return *this;
  }
  AxisWord& operator=(const AxisWord& other) { return *this = static_cast<std::int16_t>(other); }

 private:
  unsigned char* at_;
};
inline AxisWord FB_LX(Axis& a) { return AxisWord(&a.scale[0]); }
inline AxisWord FB_LY(Axis& a) { return AxisWord(&a.scale[1]); }
inline AxisWord FB_LZ(Axis& a) { return AxisWord(&a.scale[2]); }
inline AxisWord FB_RX(Axis& a) { return AxisWord(&a.scale[3]); }
inline AxisWord FB_RY(Axis& a) { return AxisWord(&a.scale[4]); }
inline AxisWord FB_RZ(Axis& a) { return AxisWord(&a.scale[5]); }

// The AxisUses table: entries of four uses, one per control, 0xFF none,
// ended by an entry of four 0xFF.
using AxisUsesEntry = UByte[4];
using AxisUsesTable = AxisUsesEntry*;

// The seven operations of a device, in slot order. Entry 6 takes the room of
// two: the stub block keeps every entry's fixed length.
struct DeviceOps {
  Bool (*Initialise)(DeviceSlot& dev, UByte* work, Axis* axes);
  Bool (*LoadGame)(DeviceSlot& dev, UByte* work, Axis* axes);
  Bool (*CloseDown)(DeviceSlot& dev, UByte* work);
  void (*PreCalib)(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesTable& table);
  Bool (*CalibCenter)(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses);
  Bool (*CalibExtreme)(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses);
  Bool (*ReadPosition)(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses, keytests* keys);
  const void* entry6tail;
};
static_assert(sizeof(DeviceOps) == 8 * sizeof(void*));

// The stub block: the head marker with its terminator, a return byte and two
// bytes of filler ending exactly where entry 0 begins, the seven entries, and
// the real-code marker. The hook compares the 15 bytes before entry 0 and the
// distance from entry 0 to "TOVA" on both sides.
inline constexpr char STUB_HEADCODE[] = "TOVAKLIBHEADCODE";
inline constexpr char STUB_REALCODE[] = "TOVAKLIBREALCODE";
inline constexpr char STUB_EXITCODE[] = "TOVAKLIBEXITOVER";
inline constexpr UByte STUB_RETURN = 0xC3;
inline constexpr UByte STUB_FILLER = 0x90;
inline constexpr std::size_t STUB_COMPARED = 15;

struct StubBlock {
  UByte lead[sizeof(void*) - (sizeof STUB_HEADCODE + 3) % sizeof(void*)];
  char headcode[sizeof STUB_HEADCODE];
  UByte headreturn;
  UByte headfiller[2];
  DeviceOps entries;
  char realcode[sizeof STUB_REALCODE];
  UByte realreturn;
};
static_assert(offsetof(StubBlock, entries) % alignof(void*) == 0);
static_assert(offsetof(StubBlock, entries) == offsetof(StubBlock, headfiller) + 2);
static_assert(offsetof(StubBlock, realcode) - offsetof(StubBlock, entries) == sizeof(DeviceOps));

constexpr StubBlock MakeStubBlock(const DeviceOps& entries) {
  StubBlock b{};
  for (UByte& x : b.lead) x = 0;
  for (std::size_t i = 0; i < sizeof STUB_HEADCODE; ++i) b.headcode[i] = STUB_HEADCODE[i];
  b.headreturn = STUB_RETURN;
  b.headfiller[0] = b.headfiller[1] = STUB_FILLER;
  b.entries = entries;
  for (std::size_t i = 0; i < sizeof STUB_REALCODE; ++i) b.realcode[i] = STUB_REALCODE[i];
  b.realreturn = STUB_RETURN;
  return b;
}

// The identity text: the marker, the stub module's path and its date, a
// fixed constant both sides share (not the build date, which would refuse a
// plug-in built on another day).
#ifndef SKYDUEL_STUB_DATE
#define SKYDUEL_STUB_DATE "Oct 02 1997"
#endif
inline constexpr char STUBNAME_TEXT[] =
    "TOVAKLIB"
    "C:input\\analpub" SKYDUEL_STUB_DATE;

// The hook each plug-in exports: null when it bound the device, else its own
// identity text. ELF names cannot carry the stdcall decoration, so the
// export's symbol is DEVICEHOOK_SYMBOL; the loader maps DEVICEHOOK_NAME to it.
using DeviceHookFn = const char* (*)(DeviceSlot* dev, const char* identity);
inline constexpr char DEVICEHOOK_NAME[] = "_DEVICEHOOK@8";
inline constexpr char DEVICEHOOK_SYMBOL[] = "skyduel_DEVICEHOOK_8";

// The button key block of a plug-in: "KEYS", the keys of the 32 button-word
// bits, then (in the plug-ins that have it) "TUNE", the read divider and a
// word nothing reads.
#pragma pack(push, 1)
struct ButtonKeyBlock {
  char keys[4];
  KeyVal3D entries[32];
  char tune[4];
  UWord divider;
  UWord word;
  UWord zero;
};
struct ButtonKeyBlockShort {
  char keys[4];
  KeyVal3D entries[32];
};
#pragma pack(pop)
static_assert(sizeof(ButtonKeyBlock) == 78);

// LastButtons of a device slot as four little-endian words.
inline ULong DeviceWord(const DeviceSlot& d, int i) {
  const UByte* p = d.LastButtons + 4 * i;
  return ULong(p[0]) | ULong(p[1]) << 8 | ULong(p[2]) << 16 | ULong(p[3]) << 24;
}
inline void SetDeviceWord(DeviceSlot& d, int i, ULong v) {
  UByte* p = d.LastButtons + 4 * i;
  for (int k = 0; k < 4; ++k) p[k] = static_cast<UByte>(v >> (8 * k));
}
// Word 3: the uses fed by the hardware axes 1-4, one byte each.
inline UByte DeviceAxisUse(const DeviceSlot& d, int axis) { return d.LastButtons[12 + axis]; }
inline void SetDeviceAxisUse(DeviceSlot& d, int axis, UByte use) { d.LastButtons[12 + axis] = use; }
