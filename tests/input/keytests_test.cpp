#include <gtest/gtest.h>

#include "input/keytests.h"

namespace {

os::LPARAM KeyLp(unsigned scan, bool extended = false, bool alt = false) {
  return static_cast<os::LPARAM>((scan & 0xFF) << 16 | (extended ? 1u << 24 : 0) | (alt ? 1u << 29 : 0));
}
KeyMapping Map(std::uint8_t scan, std::uint8_t shift, KeyVal3D action) {
  return {scan, shift, static_cast<std::uint8_t>(action & 0xFF), static_cast<std::uint8_t>(action >> 8)};
}

class KeyTestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearKeyTables();
    SetEventMode(KeyTests);
    KeyTests.ForgetModifiers();
  }
  std::vector<UIKeyEvent> Drain() {
    std::vector<UIKeyEvent> out;
    for (UIKeyEvent e; ReadInputEvent(KeyTests, e);) out.push_back(e);
    return out;
  }
};

TEST_F(KeyTestsTest, RingHoldsThirtyOneAndKeepsOrder) {
  for (int i = 0; i < 32; ++i) PostInputEvent(KeyTests, {static_cast<std::uint8_t>(i), 1, KEYHIT});
  auto got = Drain();
  ASSERT_EQ(got.size(), 31u);
  EXPECT_EQ(+got.front().keycode, 0);
  EXPECT_EQ(+got.back().keycode, 30);
  // Wrapping: the ring keeps working after the indices pass the end.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) PostInputEvent(KeyTests, {static_cast<std::uint8_t>(i), 1, KEYHIT});
    EXPECT_EQ(Drain().size(), 20u);
  }
}

TEST_F(KeyTestsTest, PostedEventTakesDefaultShiftsAndPointer) {
  keytests::hitqueueui->defaultShifts = KEYSH_CtrlL;
  *MousePosition() = {1200, 800};
  PostInputEvent(KeyTests, {5, 0, KEYHIT});
  PostInputEvent(KeyTests, {6, KEYSH_ShiftL, KEYHIT});
  auto got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(+got[0].keyshifts, KEYSH_CtrlL);
  EXPECT_EQ(+got[1].keyshifts, KEYSH_ShiftL);
  EXPECT_EQ(+got[0].mousecoords.x, 1200);
  EXPECT_EQ(+got[0].mousecoords.y, 800);
}

TEST_F(KeyTestsTest, UIModeShiftStates) {
  struct Case {
    const char* name;
    std::vector<std::pair<unsigned, bool>> modifiers;  // scan, extended
    bool extended, alt, down;
    std::uint8_t shifts;
    std::uint8_t hit;
  } cases[] = {
      {"plain down", {}, false, false, true, 0, KEYHIT},
      {"plain up", {}, false, false, false, KEYSH_norm, KEYREL},
      {"extended down", {}, true, false, true, KEYSH_normext, KEYHIT},
      {"shift down", {{0x2A, false}}, false, false, true, KEYSH_Shift, KEYHIT},
      {"ctrl on extended", {{0x1D, false}}, true, false, true, KEYSH_normext | KEYSH_CtrlR, KEYHIT},
      {"alt bit down", {}, false, true, true, KEYSH_AltL, KEYHIT},
      {"shift+ctrl up: ctrl wins", {{0x2A, false}, {0x1D, false}}, false, false, false, KEYSH_CtrlL, KEYREL},
      {"shift+alt up ext: alt wins", {{0x36, false}}, true, true, false, KEYSH_AltGR, KEYREL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTests.ForgetModifiers();
    for (auto [scan, ext] : c.modifiers) KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(scan, ext));
    Drain();
    KeyTests.KeyMessage(c.down ? os::WM_KEYDOWN : os::WM_KEYUP, 0, KeyLp(0x1E, c.extended, c.alt));
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(+got[0].keycode, 0x1E);
    EXPECT_EQ(+got[0].keyshifts, c.shifts);
    EXPECT_EQ(+got[0].keyhit, c.hit);
  }
}

TEST_F(KeyTestsTest, MouseInUIAndThreeDMode) {
  KeyTests.MouseMessage(os::WM_MOUSEMOVE, 0, 10 | 20 << 16);
  EXPECT_EQ(+MousePosition()->x, 400);
  EXPECT_EQ(+MousePosition()->y, 800);
  EXPECT_TRUE(Drain().empty());  // no button: a move posts nothing
  KeyTests.MouseMessage(os::WM_LBUTTONDOWN, os::MK_LBUTTON, 10 | 20 << 16);
  KeyTests.MouseMessage(os::WM_MOUSEMOVE, os::MK_LBUTTON, 11 | 20 << 16);
  KeyTests.MouseMessage(os::WM_LBUTTONUP, 0, 11 | 20 << 16);
  auto got = Drain();
  ASSERT_EQ(got.size(), 3u);
  const std::uint8_t hits[] = {KEYHIT, KEYHELD, KEYREL};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(+got[i].keycode, KEYCODE_LEFTMOUSE);
    EXPECT_EQ(+got[i].keyhit, hits[i]);
  }
  EXPECT_EQ(+got[1].mousecoords.x, 440);
  KeyMapping m = Map(0x1E, 0, SHOOT);
  SetKeyMapEntries(KeyTests, &m, 1);
  KeyTests.MouseMessage(os::WM_LBUTTONDOWN, os::MK_LBUTTON, 0);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(+MousePosition()->x, 0);
}

TEST_F(KeyTestsTest, PressedLatchVersusHeld) {
  KeyMapping m[] = {Map(0x39, KMS_PLAIN, SHOOT), Map(0x39, KMS_SHIFT, DROPBOMB), Map(0x1E, KMS_EXTENDED, RPM_UP)};
  SetKeyMapEntries(KeyTests, m, 3);
  EXPECT_EQ(KeyTests.ModeIs3D, 1);
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x39));
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x39));  // auto-repeat sets nothing again
  EXPECT_TRUE(KeyPressed(KeyTests, SHOOT));
  EXPECT_FALSE(KeyPressed(KeyTests, SHOOT));
  EXPECT_TRUE(KeyPressedOrHeld(KeyTests, SHOOT));
  EXPECT_TRUE(KeyPressedOrHeld(KeyTests, SHOOT));
  KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(0x39));
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, SHOOT));
  // A tap shorter than a frame reads true once through either query.
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x1E, true));
  KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(0x1E, true));
  EXPECT_TRUE(KeyPressedOrHeld(KeyTests, RPM_UP));
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, RPM_UP));
  // Released without Shift: the Shift word's held bit goes too.
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x2A));
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x39));
  KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(0x2A));
  EXPECT_TRUE(KeyPressed(KeyTests, DROPBOMB));
  KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(0x39));
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, DROPBOMB));
  // The plug-ins' injector answers the latch's old value.
  EXPECT_FALSE(KeyTests.KeyFake3dThru(KeyTests, ROTLEFT, true, true));
  EXPECT_TRUE(KeyTests.KeyFake3dThru(KeyTests, ROTLEFT, true, false));
  EXPECT_TRUE(KeyPressedOrHeld(KeyTests, ROTLEFT));
}

TEST_F(KeyTestsTest, ReleaseClearsHeldBitsOfAllEightWords) {
  std::vector<KeyMapping> m;
  for (std::uint8_t s = 0; s < 8; ++s) m.push_back(Map(0x10, s, static_cast<KeyVal3D>(LOOKNE + 2 * s)));
  SetKeyMapEntries(KeyTests, m.data(), m.size());
  for (int s = 0; s < 8; ++s) SetKeyState(KeyTests, static_cast<KeyVal3D>(LOOKNE + 2 * s), true, false);
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x10));
  KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(0x10));
  EXPECT_TRUE(KeyPressed(KeyTests, LOOKNE));  // the latch stays
  for (int s = 0; s < 8; ++s) EXPECT_FALSE(KeyPressedOrHeld(KeyTests, static_cast<KeyVal3D>(LOOKNE + 2 * s))) << s;
}

TEST_F(KeyTestsTest, KeyMapLoadingAndBadEntries) {
  struct Case {
    const char* name;
    std::vector<KeyMapping> entries;
    KeyVal3D expectMapped;  // pressed by scan 0x11 plain, 0 for none
  } cases[] = {
      {"second entry with scan 0 ends the list", {Map(0x11, 0, SHOOT), Map(0, 0, AB_UP), Map(0x12, 0, AB_DOWN)}, SHOOT},
      {"scan code past the map skipped", {Map(200, 0, SHOOT), Map(0x11, 0, AB_UP)}, AB_UP},
      {"shift state past the map skipped", {Map(0x11, 9, SHOOT), Map(0x11, 0, AB_DOWN)}, AB_DOWN},
      {"action past the bit area skipped", {Map(0x11, 0, 65534)}, 0},
      {"top action kept", {Map(0x11, 0, ROTRESET2)}, ROTRESET2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetKeyMapEntries(KeyTests, c.entries.data(), c.entries.size());
    EXPECT_EQ(keytests::reftable3d->keyMap[0x12][0], 0);
    KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x11));
    if (c.expectMapped != 0) {
      EXPECT_TRUE(KeyPressed(KeyTests, c.expectMapped));
    }
    KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(0x11));
  }
  // A key message with a scan code past the map does nothing.
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0xE0));
  KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(0xE0));
  // Map 0 clears everything and keeps the mode.
  KeyMapping one = Map(0x11, 0, SHOOT);
  SetKeyMapEntries(KeyTests, &one, 1);
  LoadKeyMap(KeyTests, 0);
  EXPECT_EQ(KeyTests.ModeIs3D, 1);
  EXPECT_EQ(keytests::reftable3d->loaded, 1);
  EXPECT_EQ(keytests::reftable3d->keyMap[0x11][0], 0);
}

// A key held while the program switches between the menu's keys and the
// flight's: its repeats (the window system's "was down" bit) and its release
// are swallowed on the new side, while a key pressed after the switch acts;
// a press the window system calls new acts even before a release came.
TEST_F(KeyTestsTest, AKeyHeldAcrossTheSwitchOfModesIsSwallowedUntilReleased) {
  constexpr os::LPARAM kRepeat = static_cast<os::LPARAM>(1u << 30);
  const KeyMapping m[] = {Map(0x32, KMS_PLAIN, GOTOMAPKEY), Map(0x1C, KMS_PLAIN, SHOOT),
                          Map(0x48, KMS_EXTENDED, AB_UP)};
  auto toFlight = [&] { SetKeyMapEntries(KeyTests, m, std::size(m)); };
  auto toMenu = [] { SetEventMode(KeyTests, 0xFFFF); };
  // What the new side saw of one key: latched (flight) or a KEYHIT posted (menu).
  auto acted = [&](bool flight, unsigned scan, KeyVal3D action) {
    if (flight) return KeyPressed(KeyTests, action);
    bool hit = false;
    for (const UIKeyEvent& e : Drain()) hit |= e.keycode == scan && e.keyhit == KEYHIT;
    return hit;
  };
  struct Case {
    const char* name;
    bool toFlightSide;  // menu to flight, else flight to menu
    unsigned scan;
    bool extended;
    KeyVal3D action;
  } cases[] = {
      {"Return held from the menu into the flight", true, 0x1C, false, SHOOT},
      {"M held from the flight into its map", false, 0x32, false, GOTOMAPKEY},
      {"M held from the map back into the flight", true, 0x32, false, GOTOMAPKEY},
      {"an extended arrow held into the flight", true, 0x48, true, AB_UP},
      {"an extended arrow held into the menu", false, 0x48, true, AB_UP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTests.ForgetModifiers();
    if (c.toFlightSide)
      toMenu();
    else
      toFlight();
    KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(c.scan, c.extended));
    KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(c.scan, c.extended) | kRepeat);
    KeyPressed(KeyTests, c.action);
    Drain();
    if (c.toFlightSide)
      toFlight();
    else
      toMenu();
    // The repeats and the release of the held key: nothing on this side.
    for (int i = 0; i < 3; ++i) KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(c.scan, c.extended) | kRepeat);
    EXPECT_FALSE(acted(c.toFlightSide, c.scan, c.action)) << "a repeat acted as a press";
    if (c.toFlightSide) {
      EXPECT_FALSE(KeyPressedOrHeld(KeyTests, c.action)) << "a repeat held the action";
    }
    KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(c.scan, c.extended) | kRepeat | static_cast<os::LPARAM>(1u << 31));
    if (!c.toFlightSide) {
      EXPECT_TRUE(Drain().empty()) << "the release of a press the menu never saw";
    }
    // Pressed again after the switch: it acts, and so does its repeat in the menu.
    KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(c.scan, c.extended));
    EXPECT_TRUE(acted(c.toFlightSide, c.scan, c.action)) << "the press after the release";
    KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(c.scan, c.extended) | kRepeat);
    EXPECT_EQ(acted(c.toFlightSide, c.scan, c.action), !c.toFlightSide) << "a repeat on its own side";
    KeyTests.KeyMessage(os::WM_KEYUP, 0, KeyLp(c.scan, c.extended) | kRepeat | static_cast<os::LPARAM>(1u << 31));
    Drain();
  }

  // A press made after the switch acts at once, beside a held key; a held
  // key whose release went elsewhere acts on its next new press.
  toMenu();
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x1C));
  Drain();
  toFlight();
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x32));
  EXPECT_TRUE(KeyPressed(KeyTests, GOTOMAPKEY));
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x1C) | kRepeat);
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, SHOOT));
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x1C));
  EXPECT_TRUE(KeyPressed(KeyTests, SHOOT));
  EXPECT_TRUE(KeyPressedOrHeld(KeyTests, SHOOT));
  // Losing the window forgets what was held: nothing is swallowed after it.
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x1C) | kRepeat);
  KeyTests.ForgetModifiers();
  toMenu();
  Drain();
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, KeyLp(0x1C) | kRepeat);
  EXPECT_TRUE(acted(false, 0x1C, SHOOT));
}

TEST_F(KeyTestsTest, ClearReachesTheHighestActions) {
  SetKeyState(KeyTests, ALOOKUPNW, true, true);
  SetKeyState(KeyTests, ROTRESET2, true, true);
  ClearKeyTables();
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, ALOOKUPNW));
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, ROTRESET2));
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, 2000));  // out of the table: false, no access
}

}  // namespace
