/*
 * Turns the window system's key and mouse messages into input the program can ask for, in one of
 * two modes. In event mode keys and the left button go into a 32-slot ring that ReadInputEvent
 * drains; in 3-D mode a loaded key map turns scan codes into a held bit and a latch bit per
 * action, which KeyPressed and KeyPressedOrHeld query. The ring and the bit tables are static,
 * shared by the keytests instances, and exist only while at least one instance does. Switching
 * modes marks keys still down as held over, so that their later messages do not act in the new
 * mode.
 */
#include "input/keytests.h"

#include <cstring>
#include <mutex>

#include "graphics/wrapper.h"

HitQueueUI* keytests::hitqueueui = nullptr;
RefTable3D* keytests::reftable3d = nullptr;
int keytests::instances = 0;

keytests KeyTests;

namespace {

// Posting and reading move the ring's indices under this guard, so that a
// poster on another thread could not interleave with the reader.
std::mutex ringGuard;

// What the mouse messages moved since it was last taken, in logical units,
// and the pixel of the last message.
struct MouseMotion {
  // False until the first mouse message: without an earlier pixel there is no movement to measure.
  bool seen = false;
  std::int32_t lastX = 0, lastY = 0;
  std::int32_t x = 0, y = 0;
} mouseMotion;

constexpr std::uint8_t SCAN_CTRL = 0x1D;
constexpr std::uint8_t SCAN_SHIFTL = 0x2A;
constexpr std::uint8_t SCAN_SHIFTR = 0x36;
constexpr std::uint8_t SCAN_ALT = 0x38;

constexpr std::uint32_t LPARAM_EXTENDED = 1u << 24;
constexpr std::uint32_t LPARAM_ALT = 1u << 29;
constexpr std::uint32_t LPARAM_WASDOWN = 1u << 30;

// An action owns two neighbouring bits, held at action and latch at action + 1, so the second must
// lie in the table too.
bool ValidAction(KeyVal3D action) { return action + 1 < KEYVAL3D_BITS; }

// Bit n is bit n & 7 of byte n >> 3: n = 13 is bit 5 of byte 1.
bool GetBit(const std::uint8_t* bits, int n) { return (bits[n >> 3] >> (n & 7)) & 1; }
void PutBit(std::uint8_t* bits, int n, bool on) {
  if (on) {
    bits[n >> 3] = static_cast<std::uint8_t>(bits[n >> 3] | (1u << (n & 7)));
  } else {
    bits[n >> 3] = static_cast<std::uint8_t>(bits[n >> 3] & ~(1u << (n & 7)));
  }
}

}  // namespace

keytests::keytests() {
  // The first instance allocates the shared tables; they must exist before ClearKeyTables writes
  // to them.
  if (instances++ == 0) {
    hitqueueui = new HitQueueUI{};
    reftable3d = new RefTable3D{};
  }
  ClearKeyTables();
  SetEventMode(*this);
  lastkeymousexy = {};
  // KeyMessage and MouseMessage post through this pointer, not by calling PostInputEvent directly,
  // so setting it redirects their events.
  InsertUIKeyThru = PostInputEvent;
  KeyFake3dThru = SetKeyState;
}

keytests::~keytests() {
  if (--instances == 0) {
    delete hitqueueui;
    delete reftable3d;
    hitqueueui = nullptr;
    reftable3d = nullptr;
  }
}

void ClearKeyTables() {
  HitQueueUI& q = *keytests::hitqueueui;
  {
    std::lock_guard<std::mutex> hold(ringGuard);
    // Makes the next SetEventMode clear the tables again, which also drops a key map loaded in
    // between.
    q.initialised = 0;
    q.defaultShifts = 0;
    std::memset(q.spare, 0, sizeof q.spare);
    q.writeIndex = 0;
    q.readIndex = 0;
    // Posting and reading take their indices modulo this, so it must not be zero, nor above the 32
    // slots.
    q.size = 32;
  }
  // The whole key table: actions above 400 have bits too.
  RefTable3D& t = *keytests::reftable3d;
  std::memset(&t, 0, sizeof t);
}

void SetEventMode(keytests& kt, std::uint16_t) {
  if (keytests::hitqueueui->initialised == 0) ClearKeyTables();
  keytests::hitqueueui->initialised = 1;
  // Only a real change from 3-D mode holds keys over; calling this again in event mode leaves keys
  // and waiting events alone.
  if (kt.ModeIs3D) kt.HoldOverHeldKeys();
  kt.ModeIs3D = 0;
}

void SetKeyMapEntries(keytests& kt, const KeyMapping* entries, std::size_t count) {
  // Comes first because it wipes the whole key table, including the loaded flag set below.
  ClearKeyTables();
  kt.HoldOverHeldKeys();
  RefTable3D& t = *keytests::reftable3d;
  for (std::size_t i = 0; i < count; ++i) {
    const KeyMapping& e = entries[i];
    // A zero scan code ends the list, except in the first entry, which is taken as it is.
    if (i > 0 && e.scancode == 0) break;
    // Key maps are outside data: an entry that names no slot of the map or
    // no bit of the table is skipped.
    if (e.scancode >= KEYMAP_SCANCODES || e.shiftstate >= KEYMAP_SHIFTSTATES) continue;
    if (!ValidAction(e.bitflag())) continue;
    // When two entries name the same key and shift state, the later one wins.
    t.keyMap[e.scancode][e.shiftstate] = e.bitflag();
  }
  t.loaded = 1;
  kt.ModeIs3D = 1;
}

void LoadKeyMap(keytests& kt, FileNum file) {
  if (file == 0) {
    ClearKeyTables();
    kt.HoldOverHeldKeys();
    keytests::reftable3d->loaded = 1;
    return;
  }
  FileBlock block(file);
  // The division drops an incomplete entry at the end of the file. The entries are copied into the
  // table, so the block may go when this function returns.
  std::size_t count = static_cast<std::size_t>(block.Size()) / sizeof(KeyMapping);
  SetKeyMapEntries(kt, static_cast<const KeyMapping*>(block.Data()), count);
}

bool ReadInputEvent(keytests&, UIKeyEvent& out) {
  HitQueueUI& q = *keytests::hitqueueui;
  std::lock_guard<std::mutex> hold(ringGuard);
  // Equal indices mean an empty ring; out is then left untouched.
  if (q.readIndex == q.writeIndex) return false;
  out = q.slots[q.readIndex % 32];
  q.readIndex = static_cast<std::uint16_t>((q.readIndex + 1) % q.size);
  return true;
}

ScreenXY* MousePosition() { return &keytests::hitqueueui->pointer; }

// Hands over the movement gathered since the last call and zeroes it, so each movement is counted
// once. The last pixel is kept, and the next message measures on from there.
void TakeMouseMotion(std::int32_t& dx, std::int32_t& dy) {
  dx = mouseMotion.x;
  dy = mouseMotion.y;
  mouseMotion.x = mouseMotion.y = 0;
}

bool PostInputEvent(keytests&, UIKeyNoMouse key) {
  HitQueueUI& q = *keytests::hitqueueui;
  std::lock_guard<std::mutex> hold(ringGuard);
  std::uint16_t next = static_cast<std::uint16_t>((q.writeIndex + 1) % q.size);
  // One slot stays free to tell full from empty: with writeIndex 31 and readIndex 0, next is 0 and
  // the ring is full at 31 events.
  if (next == q.readIndex) return false;  // full: the event is dropped
  UIKeyEvent& e = q.slots[q.writeIndex % 32];
  e.keycode = key.keycode;
  e.keyhit = key.keyhit;
  e.keyshifts = key.keyshifts;
  if (e.keyshifts == 0) e.keyshifts = q.defaultShifts;
  // The pointer is copied at posting time, so a later move does not shift an event still waiting.
  e.mousecoords = q.pointer;
  q.writeIndex = next;
  return true;
}

// Reading the latch clears it, so one press is reported once; the held bit is not touched.
bool KeyPressed(keytests&, KeyVal3D action) {
  if (!ValidAction(action)) return false;
  std::uint8_t* bits = keytests::reftable3d->bits;
  bool latch = GetBit(bits, action + 1);
  PutBit(bits, action + 1, false);
  return latch;
}

bool KeyPressedOrHeld(keytests& kt, KeyVal3D action) {
  if (!ValidAction(action)) return false;
  // The latch catches a tap pressed and released between two calls, when the held bit is already
  // clear again.
  if (KeyPressed(kt, action)) return true;
  return GetBit(keytests::reftable3d->bits, action);
}

// Sets both bits of an action directly, without a key message, and returns the latch as it was
// before.
bool SetKeyState(keytests&, KeyVal3D action, bool held, bool latch) {
  if (!ValidAction(action)) return false;
  std::uint8_t* bits = keytests::reftable3d->bits;
  bool old = GetBit(bits, action + 1);
  PutBit(bits, action, held);
  PutBit(bits, action + 1, latch);
  return old;
}

void keytests::TrackModifier(std::uint8_t scan, bool extended, bool down) {
  std::uint8_t bit = 0;
  switch (scan) {
    case SCAN_SHIFTL:
      bit = MOD_SHIFTL;
      break;
    case SCAN_SHIFTR:
      bit = MOD_SHIFTR;
      break;
    case SCAN_CTRL:
      // Left and right Ctrl share a scan code and differ only in the extended flag, as do the Alt
      // keys. Separate bits keep one side held when the other is released.
      bit = extended ? MOD_CTRLR : MOD_CTRLL;
      break;
    case SCAN_ALT:
      bit = extended ? MOD_ALTR : MOD_ALTL;
      break;
    default:
      return;
  }
  mods = static_cast<std::uint8_t>(down ? (mods | bit) : (mods & ~bit));
}

// True means the message must be swallowed. For a held-over key, repeats are swallowed and the
// mark stays; the release is swallowed and ends the mark; a new press ends the mark and acts.
bool keytests::HeldOver(std::uint8_t scan, bool extended, bool down, bool wasDown) {
  // Extended keys use the upper half: scan 0x1D is entry 29, or 285 when extended.
  const std::size_t k = scan + (extended ? 256u : 0u);
  keysDown[k] = down;
  if (!keysHeldOver[k]) return false;
  // A press the window system says is new (not a repeat) acts: the release
  // of the held key went elsewhere.
  if (down && wasDown) return true;
  keysHeldOver[k] = false;
  return !down;
}

void keytests::KeyMessage(os::UINT message, os::WPARAM, os::LPARAM lParam) {
  const std::uint32_t lp = static_cast<std::uint32_t>(lParam);
  const std::uint8_t scan = static_cast<std::uint8_t>(lp >> 16);
  const bool extended = (lp & LPARAM_EXTENDED) != 0;
  const bool down = message == os::WM_KEYDOWN || message == os::WM_SYSKEYDOWN;
  if (!down && message != os::WM_KEYUP && message != os::WM_SYSKEYUP) return;
  // Only the key messages tell us the modifiers: follow them before reading.
  TrackModifier(scan, extended, down);
  const bool shift = ShiftHeld();
  const bool ctrl = CtrlHeld();
  const bool alt = (lp & LPARAM_ALT) != 0 || (mods & (MOD_ALTL | MOD_ALTR)) != 0;
  // A key held across the switch of modes: its press acted on the other side.
  if (HeldOver(scan, extended, down, (lp & LPARAM_WASDOWN) != 0)) return;

  if (ModeIs3D) {
    RefTable3D& t = *reftable3d;
    if (scan >= KEYMAP_SCANCODES) return;  // the map has no entry for it
    if (down) {
      // Without this a repeat would set the latch again after KeyPressed had taken it, and one
      // long press would count as many.
      if (GetBit(t.keyDown, scan)) return;  // auto-repeat
      PutBit(t.keyDown, scan, true);
      // The first match wins: an extended key uses its own column whatever modifiers are held,
      // then Shift goes before Ctrl and Ctrl before Alt.
      int index = extended ? KMS_EXTENDED : shift ? KMS_SHIFT : ctrl ? KMS_CTRL : alt ? KMS_ALT : KMS_PLAIN;
      KeyVal3D action = t.keyMap[scan][index];
      if (action != 0 && ValidAction(action)) {
        PutBit(t.bits, action, true);
        PutBit(t.bits, action + 1, true);
      }
    } else {
      PutBit(t.keyDown, scan, false);
      // The modifiers may have changed since the press, so the held bit is cleared for the actions
      // of every shift state. The latches stay, so a quick tap is still seen.
      for (int i = 0; i < KEYMAP_SHIFTSTATES; ++i) {
        KeyVal3D action = t.keyMap[scan][i];
        if (action != 0 && ValidAction(action)) PutBit(t.bits, action, false);
      }
    }
    return;
  }

  UIKeyNoMouse key;
  key.keycode = scan;
  if (down) {
    // A press adds up its modifiers. With none the sum is 0, which PostInputEvent replaces with
    // the queue's default shifts.
    int s = extended ? KEYSH_normext : 0;
    if (shift) s += KEYSH_Shift;
    if (ctrl) s += extended ? KEYSH_CtrlR : KEYSH_CtrlL;
    if (alt) s += extended ? KEYSH_AltGR : KEYSH_AltL;
    key.keyshifts = static_cast<std::uint8_t>(s);
    key.keyhit = KEYHIT;
  } else {
    // A release reports one state instead of a sum: Alt overrides Ctrl, and Ctrl overrides Shift.
    int s = extended ? KEYSH_normext : KEYSH_norm;
    if (shift) s = KEYSH_Shift;
    if (ctrl) s = extended ? KEYSH_CtrlR : KEYSH_CtrlL;
    if (alt) s = extended ? KEYSH_AltGR : KEYSH_AltL;
    key.keyshifts = static_cast<std::uint8_t>(s);
    key.keyhit = KEYREL;
  }
  InsertUIKeyThru(*this, key);
}

void keytests::MouseMessage(os::UINT message, os::WPARAM, os::LPARAM lParam) {
  const std::uint32_t lp = static_cast<std::uint32_t>(lParam);
  // The signed cast keeps positions left of or above the window negative: 0xFFFF is -1.
  const std::int32_t px = static_cast<std::int16_t>(lp & 0xFFFF);
  const std::int32_t py = static_cast<std::int16_t>((lp >> 16) & 0xFFFF);
  std::int16_t units[2] = {40, 40};
  if (Screen != nullptr) {
    GetUnitsPerPixel(*Screen, units);
    if (units[0] <= 0 || units[1] <= 0) units[0] = units[1] = 40;
  }
  // Button messages carry the position too: a click lands where it was made.
  if (message == os::WM_MOUSEMOVE || message == os::WM_LBUTTONDOWN || message == os::WM_LBUTTONUP) {
    // The pointer is 16-bit: at 40 units per pixel, pixel 1000 gives 40000, which is held at 32767
    // instead of wrapping to a negative value.
    auto clamp16 = [](std::int32_t v) {
      return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    };
    hitqueueui->pointer.x = clamp16(px * units[0]);
    hitqueueui->pointer.y = clamp16(py * units[1]);
    // The mouse's own movement, apart from the pointer that the program and
    // the devices move too: pixels from the last message, in the units of now.
    if (mouseMotion.seen) {
      // Moving from pixel 100 to 103 at 40 units per pixel adds 120.
      mouseMotion.x += (px - mouseMotion.lastX) * units[0];
      mouseMotion.y += (py - mouseMotion.lastY) * units[1];
    }
    mouseMotion.seen = true;
    mouseMotion.lastX = px;
    mouseMotion.lastY = py;
  }
  // In 3-D mode the pointer and the motion above are still followed, but no button events are
  // posted.
  if (ModeIs3D) return;
  UIKeyNoMouse key;
  key.keycode = KEYCODE_LEFTMOUSE;
  key.keyshifts = 0;
  if (message == os::WM_LBUTTONDOWN) {
    key.keyhit = KEYHIT;
    buttonDown = true;
  } else if (message == os::WM_LBUTTONUP) {
    key.keyhit = KEYREL;
    buttonDown = false;
  } else if (message == os::WM_MOUSEMOVE && buttonDown) {
    // A move counts as an event only while the button is down, which makes it a drag.
    key.keyhit = KEYHELD;
  } else {
    return;
  }
  InsertUIKeyThru(*this, key);
}
