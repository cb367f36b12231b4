// Tables laid out by hand: the formatter leaves this file alone.
// clang-format off
#include "platform/sdl/keymap.h"

#include <array>

namespace os::sdlkeys {

namespace {

// Virtual-key codes that are not letters or digits.
enum : std::uint8_t {
  // Letters and digits need no names because their virtual-key codes equal their ASCII characters,
  // which the table writes directly. Left and right Shift, Control and Alt share one code each, so
  // only the scan code or the extended flag tells the sides apart.
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
  VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
  // Keypad digits are written as VK_NUMPAD0 plus the digit, so 7 is 0x67. The table gives these
  // codes whatever the state of Num Lock.
  VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
  // The function keys run on from VK_F1, so the table writes F2 to F10 as offsets: F10 is VK_F1 +
  // 9, or 0x79.
  VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
  VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA,
  VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
  VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD,
  VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2,
};

// SDL scan codes name physical key positions, so the pairing does not follow the user's keyboard
// layout: the key at the US Q position gives 'Q' everywhere.
struct Entry {
  SDL_Scancode sdl;
  KeyCode key;
};

// The flag separates keys that share a scan code: 0x48 is keypad 8 without it and the Up arrow
// with it, and 0x1C is Return or keypad Enter.
constexpr bool E = true;   // extended
constexpr bool N = false;  // not extended

// The one table. The digit and letter rows follow their own scan-code runs.
constexpr Entry kTable[] = {
    {SDL_SCANCODE_ESCAPE, {0x01, N, VK_ESCAPE}},
    {SDL_SCANCODE_1, {0x02, N, '1'}}, {SDL_SCANCODE_2, {0x03, N, '2'}},
    {SDL_SCANCODE_3, {0x04, N, '3'}}, {SDL_SCANCODE_4, {0x05, N, '4'}},
    {SDL_SCANCODE_5, {0x06, N, '5'}}, {SDL_SCANCODE_6, {0x07, N, '6'}},
    {SDL_SCANCODE_7, {0x08, N, '7'}}, {SDL_SCANCODE_8, {0x09, N, '8'}},
    {SDL_SCANCODE_9, {0x0A, N, '9'}}, {SDL_SCANCODE_0, {0x0B, N, '0'}},
    {SDL_SCANCODE_MINUS, {0x0C, N, VK_OEM_MINUS}}, {SDL_SCANCODE_EQUALS, {0x0D, N, VK_OEM_PLUS}},
    {SDL_SCANCODE_BACKSPACE, {0x0E, N, VK_BACK}}, {SDL_SCANCODE_TAB, {0x0F, N, VK_TAB}},
    {SDL_SCANCODE_Q, {0x10, N, 'Q'}}, {SDL_SCANCODE_W, {0x11, N, 'W'}},
    {SDL_SCANCODE_E, {0x12, N, 'E'}}, {SDL_SCANCODE_R, {0x13, N, 'R'}},
    {SDL_SCANCODE_T, {0x14, N, 'T'}}, {SDL_SCANCODE_Y, {0x15, N, 'Y'}},
    {SDL_SCANCODE_U, {0x16, N, 'U'}}, {SDL_SCANCODE_I, {0x17, N, 'I'}},
    {SDL_SCANCODE_O, {0x18, N, 'O'}}, {SDL_SCANCODE_P, {0x19, N, 'P'}},
    {SDL_SCANCODE_LEFTBRACKET, {0x1A, N, VK_OEM_4}}, {SDL_SCANCODE_RIGHTBRACKET, {0x1B, N, VK_OEM_6}},
    {SDL_SCANCODE_RETURN, {0x1C, N, VK_RETURN}}, {SDL_SCANCODE_LCTRL, {0x1D, N, VK_CONTROL}},
    {SDL_SCANCODE_A, {0x1E, N, 'A'}}, {SDL_SCANCODE_S, {0x1F, N, 'S'}},
    {SDL_SCANCODE_D, {0x20, N, 'D'}}, {SDL_SCANCODE_F, {0x21, N, 'F'}},
    {SDL_SCANCODE_G, {0x22, N, 'G'}}, {SDL_SCANCODE_H, {0x23, N, 'H'}},
    {SDL_SCANCODE_J, {0x24, N, 'J'}}, {SDL_SCANCODE_K, {0x25, N, 'K'}},
    {SDL_SCANCODE_L, {0x26, N, 'L'}}, {SDL_SCANCODE_SEMICOLON, {0x27, N, VK_OEM_1}},
    {SDL_SCANCODE_APOSTROPHE, {0x28, N, VK_OEM_7}}, {SDL_SCANCODE_GRAVE, {0x29, N, VK_OEM_3}},
    {SDL_SCANCODE_LSHIFT, {0x2A, N, VK_SHIFT}}, {SDL_SCANCODE_BACKSLASH, {0x2B, N, VK_OEM_5}},
    {SDL_SCANCODE_Z, {0x2C, N, 'Z'}}, {SDL_SCANCODE_X, {0x2D, N, 'X'}},
    {SDL_SCANCODE_C, {0x2E, N, 'C'}}, {SDL_SCANCODE_V, {0x2F, N, 'V'}},
    {SDL_SCANCODE_B, {0x30, N, 'B'}}, {SDL_SCANCODE_N, {0x31, N, 'N'}},
    {SDL_SCANCODE_M, {0x32, N, 'M'}}, {SDL_SCANCODE_COMMA, {0x33, N, VK_OEM_COMMA}},
    {SDL_SCANCODE_PERIOD, {0x34, N, VK_OEM_PERIOD}}, {SDL_SCANCODE_SLASH, {0x35, N, VK_OEM_2}},
    {SDL_SCANCODE_RSHIFT, {0x36, N, VK_SHIFT}}, {SDL_SCANCODE_KP_MULTIPLY, {0x37, N, VK_MULTIPLY}},
    {SDL_SCANCODE_LALT, {0x38, N, VK_MENU}}, {SDL_SCANCODE_SPACE, {0x39, N, VK_SPACE}},
    {SDL_SCANCODE_CAPSLOCK, {0x3A, N, VK_CAPITAL}},
    {SDL_SCANCODE_F1, {0x3B, N, VK_F1 + 0}}, {SDL_SCANCODE_F2, {0x3C, N, VK_F1 + 1}},
    {SDL_SCANCODE_F3, {0x3D, N, VK_F1 + 2}}, {SDL_SCANCODE_F4, {0x3E, N, VK_F1 + 3}},
    {SDL_SCANCODE_F5, {0x3F, N, VK_F1 + 4}}, {SDL_SCANCODE_F6, {0x40, N, VK_F1 + 5}},
    {SDL_SCANCODE_F7, {0x41, N, VK_F1 + 6}}, {SDL_SCANCODE_F8, {0x42, N, VK_F1 + 7}},
    {SDL_SCANCODE_F9, {0x43, N, VK_F1 + 8}}, {SDL_SCANCODE_F10, {0x44, N, VK_F1 + 9}},
    // Num Lock carries the extended flag and Pause does not: the PC keyboard's own quirk.
    {SDL_SCANCODE_NUMLOCKCLEAR, {0x45, E, VK_NUMLOCK}}, {SDL_SCANCODE_PAUSE, {0x45, N, VK_PAUSE}},
    {SDL_SCANCODE_SCROLLLOCK, {0x46, N, VK_SCROLL}},
    {SDL_SCANCODE_KP_7, {0x47, N, VK_NUMPAD0 + 7}}, {SDL_SCANCODE_KP_8, {0x48, N, VK_NUMPAD0 + 8}},
    {SDL_SCANCODE_KP_9, {0x49, N, VK_NUMPAD0 + 9}}, {SDL_SCANCODE_KP_MINUS, {0x4A, N, VK_SUBTRACT}},
    {SDL_SCANCODE_KP_4, {0x4B, N, VK_NUMPAD0 + 4}}, {SDL_SCANCODE_KP_5, {0x4C, N, VK_NUMPAD0 + 5}},
    {SDL_SCANCODE_KP_6, {0x4D, N, VK_NUMPAD0 + 6}}, {SDL_SCANCODE_KP_PLUS, {0x4E, N, VK_ADD}},
    {SDL_SCANCODE_KP_1, {0x4F, N, VK_NUMPAD0 + 1}}, {SDL_SCANCODE_KP_2, {0x50, N, VK_NUMPAD0 + 2}},
    {SDL_SCANCODE_KP_3, {0x51, N, VK_NUMPAD0 + 3}}, {SDL_SCANCODE_KP_0, {0x52, N, VK_NUMPAD0 + 0}},
    {SDL_SCANCODE_KP_PERIOD, {0x53, N, VK_DECIMAL}}, {SDL_SCANCODE_NONUSBACKSLASH, {0x56, N, VK_OEM_102}},
    {SDL_SCANCODE_F11, {0x57, N, VK_F11}}, {SDL_SCANCODE_F12, {0x58, N, VK_F12}},
    {SDL_SCANCODE_KP_ENTER, {0x1C, E, VK_RETURN}}, {SDL_SCANCODE_RCTRL, {0x1D, E, VK_CONTROL}},
    {SDL_SCANCODE_KP_DIVIDE, {0x35, E, VK_DIVIDE}}, {SDL_SCANCODE_PRINTSCREEN, {0x37, E, VK_SNAPSHOT}},
    {SDL_SCANCODE_RALT, {0x38, E, VK_MENU}}, {SDL_SCANCODE_HOME, {0x47, E, VK_HOME}},
    {SDL_SCANCODE_UP, {0x48, E, VK_UP}}, {SDL_SCANCODE_PAGEUP, {0x49, E, VK_PRIOR}},
    {SDL_SCANCODE_LEFT, {0x4B, E, VK_LEFT}}, {SDL_SCANCODE_RIGHT, {0x4D, E, VK_RIGHT}},
    {SDL_SCANCODE_END, {0x4F, E, VK_END}}, {SDL_SCANCODE_DOWN, {0x50, E, VK_DOWN}},
    {SDL_SCANCODE_PAGEDOWN, {0x51, E, VK_NEXT}}, {SDL_SCANCODE_INSERT, {0x52, E, VK_INSERT}},
    {SDL_SCANCODE_DELETE, {0x53, E, VK_DELETE}}, {SDL_SCANCODE_LGUI, {0x5B, E, VK_LWIN}},
    {SDL_SCANCODE_RGUI, {0x5C, E, VK_RWIN}}, {SDL_SCANCODE_APPLICATION, {0x5D, E, VK_APPS}},
};

// Indexed by SDL scan code, built once from the table.
const std::array<KeyCode, SDL_NUM_SCANCODES>& Index() {
  // The lambda runs on the first call only, and the language makes that initialisation
  // thread-safe. Later calls return the same array.
  static const std::array<KeyCode, SDL_NUM_SCANCODES> index = [] {
    // Zeroed first, so a key missing from the table keeps vk 0, which Translate takes to mean
    // unknown. No real entry may therefore use vk 0.
    std::array<KeyCode, SDL_NUM_SCANCODES> a{};
    // Should an SDL code be listed twice, the later entry would win.
    for (const Entry& e : kTable) a[e.sdl] = e.key;
    return a;
  }();
  return index;
}

}  // namespace

KeyCode Lookup(SDL_Scancode code) {
  // Keeps a code outside SDL's range from indexing past the array; it gets the same empty result
  // as a key the table lacks.
  if (code < 0 || code >= SDL_NUM_SCANCODES) return KeyCode{0, false, 0};
  return Index()[code];
}

// Packs the key state into lParam as Windows lays it out. Pressing the Up arrow, scan 0x48 and
// extended, gives 0x01480001; releasing it adds bits 30 and 31, giving 0xC1480001. Pressing F4
// with Alt held gives WM_SYSKEYDOWN with wParam 0x73 and lParam 0x203E0001.
bool Translate(SDL_Scancode code, bool down, bool repeat, bool altHeld, KeyMessage* out) {
  KeyCode k = Lookup(code);
  // Leaves *out untouched, so the caller must not read it after false.
  if (k.vk == 0) return false;
  // Alt itself and F10 are system keys, and so is any key pressed while Alt is held.
  bool sys = altHeld || k.vk == VK_MENU || k.vk == VK_F1 + 9;
  // The low word is the repeat count, always 1 here, even for a repeating key: each SDL event
  // becomes one message. The scan code fills bits 16 to 23.
  std::uint32_t l = 1u | (std::uint32_t{k.scan} << 16);
  // Bit 24 is what lets a window procedure tell right Control from left, as wParam and scan code
  // are the same for both.
  if (k.extended) l |= 1u << 24;
  // Bit 29 says Alt is held. It follows altHeld and not sys, so F10 pressed alone is a system key
  // with this bit clear.
  if (altHeld) l |= 1u << 29;
  if (!down || repeat) l |= 1u << 30;  // the key was down before this message
  // Bit 31 marks a release. Together with bit 30 it gives three cases: both clear for a first
  // press, only 30 for a repeat, both set for a release.
  if (!down) l |= 1u << 31;
  out->message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  out->wParam = k.vk;
  out->lParam = static_cast<LPARAM>(l);
  return true;
}

}  // namespace os::sdlkeys
// clang-format on
