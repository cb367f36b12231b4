// Keyboard and mouse input: the one `keytests` object that the window
// procedure feeds and the UI frame and the flight read. UI mode queues
// UIKeyEvents in a ring; 3D mode maps keys through the key table to KeyVal3D
// held bits and pressed latches. The pointer position is kept in logical units
// in both modes.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "H/keyval3d.h"
#include "files/fileman.h"
#include "platform/os.h"

enum KeyBounce : std::uint8_t { KEYHIT = 0, KEYDBLHIT = 1, KEYHELD = 2, KEYREL = 3, KEYHOT = 4, KEYENDOFLIST = 5 };

enum KeyShifts : std::uint8_t {
  KEYSH_none = 0,
  KEYSH_norm = 1,
  KEYSH_extsh = 2,
  KEYSH_normext = 3,
  KEYSH_AltL = 4,
  KEYSH_AltGR = 8,
  KEYSH_Alt = 12,
  KEYSH_CtrlL = 16,
  KEYSH_CtrlR = 32,
  KEYSH_Ctrl = 48,
  KEYSH_ShiftL = 64,
  KEYSH_ShiftR = 128,
  KEYSH_Shift = 192,
};

// Bit numbers of the KeyShifts.
enum KeyShift_BN : std::uint8_t {
  KEYSHBN_norm = 0,
  KEYSHBN_extsh,
  KEYSHBN_AltL,
  KEYSHBN_AltGR,
  KEYSHBN_CtrlL,
  KEYSHBN_CtrlR,
  KEYSHBN_ShiftL,
  KEYSHBN_ShiftR,
};

// The key code a left-button event carries.
inline constexpr std::uint8_t KEYCODE_LEFTMOUSE = 100;

#pragma pack(push, 1)
struct ScreenXY {
  std::int16_t x = 0, y = 0;
};
struct UIKeyNoMouse {
  std::uint8_t keycode = 0;
  std::uint8_t keyshifts = 0;
  std::uint8_t keyhit = KEYHIT;
};
// The key part first, as in UIKeyNoMouse, then the pointer position.
struct UIKeyEvent {
  std::uint8_t keycode = 0;
  std::uint8_t keyshifts = 0;
  std::uint8_t keyhit = KEYHIT;
  ScreenXY mousecoords{};
};

// The UI ring: 31 usable slots of 32 (full when write + 1 == read).
struct HitQueueUI {
  std::uint8_t initialised;
  std::uint8_t defaultShifts;
  std::uint8_t spare[16];
  std::uint16_t writeIndex;
  std::uint16_t readIndex;
  std::uint16_t size;
  ScreenXY pointer;
  UIKeyEvent slots[32];
};

inline constexpr int KEYMAP_SCANCODES = 128;
inline constexpr int KEYMAP_SHIFTSTATES = 8;

struct RefTable3D {
  std::uint8_t loaded;
  std::uint8_t spare;
  std::uint8_t keyDown[KEYMAP_SCANCODES / 8];
  std::uint16_t keyMap[KEYMAP_SCANCODES][KEYMAP_SHIFTSTATES];
  std::uint8_t bits[(KEYVAL3D_BITS + 7) / 8];
};

// One entry of a key-map file: the KeyVal3D is little-endian.
struct KeyMapping {
  std::uint8_t scancode;
  std::uint8_t shiftstate;
  std::uint8_t bitflagLo, bitflagHi;
  KeyVal3D bitflag() const { return static_cast<KeyVal3D>(bitflagLo | bitflagHi << 8); }
};
#pragma pack(pop)
static_assert(sizeof(UIKeyEvent) == 7);
static_assert(sizeof(HitQueueUI) == 252);
static_assert(offsetof(HitQueueUI, writeIndex) == 18 && offsetof(HitQueueUI, pointer) == 24 &&
              offsetof(HitQueueUI, slots) == 28);
static_assert(sizeof(RefTable3D) == 2167);
static_assert(offsetof(RefTable3D, keyMap) == 18 && offsetof(RefTable3D, bits) == 2066);
static_assert(sizeof(KeyMapping) == 4);

// Shift-state index of a key-map word.
enum KeyMapShift : std::uint8_t {
  KMS_PLAIN = 0,
  KMS_EXTENDED = 1,
  KMS_ALT = 2,
  KMS_ALT_EXT = 3,
  KMS_CTRL = 4,
  KMS_CTRL_EXT = 5,
  KMS_SHIFT = 6,
  KMS_UNUSED = 7,
};

class keytests;
using InsertUIKeyFn = bool (*)(keytests& kt, UIKeyNoMouse key);
using KeyFake3dFn = bool (*)(keytests& kt, KeyVal3D action, bool held, bool latch);

class keytests {
 public:
  keytests();
  ~keytests();
  keytests(const keytests&) = delete;
  keytests& operator=(const keytests&) = delete;

  std::uint8_t ModeIs3D = 0;
  std::uint16_t lastkeyasciicode = 0;
  ScreenXY lastkeymousexy{};
  // The two injectors; plug-ins press and release key actions through the second.
  InsertUIKeyFn InsertUIKeyThru = nullptr;
  KeyFake3dFn KeyFake3dThru = nullptr;

  // The shared blocks (one per program, created by the first instance).
  static HitQueueUI* hitqueueui;
  static RefTable3D* reftable3d;

  // Window messages: WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP; WM_MOUSEMOVE, WM_LBUTTONDOWN/UP.
  void KeyMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
  void MouseMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam);

  // The modifier keys as the key messages left them (the messages carry no shift state).
  bool ShiftHeld() const { return (mods & (MOD_SHIFTL | MOD_SHIFTR)) != 0; }
  bool CtrlHeld() const { return (mods & (MOD_CTRLL | MOD_CTRLR)) != 0; }
  // Losing the window forgets the held keys too: their releases go elsewhere.
  void ForgetModifiers() {
    mods = 0;
    buttonDown = false;
    keysDown.reset();
    keysHeldOver.reset();
  }
  // The switch between the menu's keys and the flight's: every key held now
  // is swallowed on the new side, its repeats and its release, until it is
  // released or pressed afresh; keys pressed after the switch act at once.
  void HoldOverHeldKeys() { keysHeldOver = keysDown; }

 private:
  enum : std::uint8_t { MOD_SHIFTL = 1, MOD_SHIFTR = 2, MOD_CTRLL = 4, MOD_CTRLR = 8, MOD_ALTL = 16, MOD_ALTR = 32 };
  void TrackModifier(std::uint8_t scan, bool extended, bool down);
  // Whether a key message belongs to a key held over the last switch (and
  // is then dropped); follows every key's state in both modes.
  bool HeldOver(std::uint8_t scan, bool extended, bool down, bool wasDown);
  std::uint8_t mods = 0;
  // Indexed by the scan code, plus 256 for an extended key.
  std::bitset<512> keysDown, keysHeldOver;
  bool buttonDown = false;
  static int instances;
};

// The program's one instance.
extern keytests KeyTests;

void ClearKeyTables();
void SetEventMode(keytests& kt, std::uint16_t mode = 0);
void LoadKeyMap(keytests& kt, FileNum file);
// Entries beyond the 128 x 8 map or with an action past the bit area are skipped.
void SetKeyMapEntries(keytests& kt, const KeyMapping* entries, std::size_t count);
bool ReadInputEvent(keytests& kt, UIKeyEvent& out);
ScreenXY* MousePosition();
// The mouse's own movement since the last take, in logical units: what the
// window's mouse messages moved, not what else moved the pointer (a device's
// axes, the pointer put on a focus or back in the middle). Taking clears it.
void TakeMouseMotion(std::int32_t& dx, std::int32_t& dy);
bool PostInputEvent(keytests& kt, UIKeyNoMouse key);
bool KeyPressedOrHeld(keytests& kt, KeyVal3D action);
bool KeyPressed(keytests& kt, KeyVal3D action);
bool SetKeyState(keytests& kt, KeyVal3D action, bool held, bool latch);
// The name the plug-ins and the flight use for SetKeyState.
inline bool KeyFake3d(keytests& kt, KeyVal3D action, bool held, bool latch) {
  return SetKeyState(kt, action, held, latch);
}
