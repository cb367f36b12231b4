// The main menu built in-process on the test screen: its buttons, focus,
// event table, the refused-save notice and the black outside 640 x 480.
#include <vector>

#include "general/gamestate.h"
#include "text/textrefs.h"
#include "ui/frontend/mainmenu.h"
#include "ui/uifixture.h"

namespace {

struct Fill {
  std::int32_t x, y, w, h;
  std::uint8_t colour;
  bool operator==(const Fill&) const = default;
};
std::vector<Fill> fills;
std::vector<UITextRef> printed;

class MainMenuTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    fills.clear();
    printed.clear();
    GameMode = 0;
    FormsHooks& h = CurrentFormsHooks();
    h.fillRect = [](WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t hh, std::uint8_t c) {
      fills.push_back({x, y, w, hh, c});
    };
    h.printText = [](WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, UITextRef text,
                     FileNum, std::uint8_t) { printed.push_back(text); };
  }
  void TearDown() override {
    UITest::TearDown();
    GameMode = 0;
  }
  MainMenuSheet* Build() {
    Launch.builder = MakeMainMenu;
    Frame();
    return static_cast<MainMenuSheet*>(Launch.root);
  }
  static std::vector<TextButton*> Buttons(Sheet* s) {
    std::vector<TextButton*> out;
    for (SheetItem* it = s->drawn; it != nullptr; it = it->link1)
      if (auto* b = dynamic_cast<TextButton*>(it)) out.push_back(b);
    return out;
  }
};

TEST_F(MainMenuTest, ColumnOfNineButtonsWithTheFocusOnScramble) {
  MainMenuSheet* menu = Build();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->background, MAINMENU_PICTURE);
  const UITextRef order[] = {TEXT_PREFERENCES, TEXT_SCRAMBLE,       TEXT_CAMPAIGN, TEXT_LOADGAME, TEXT_H2H,
                             TEXT_CREDITS,     TEXT_CUSTOMMISSIONS, TEXT_QUIT,     TEXT_MINIMISE};
  const std::vector<TextButton*> buttons = Buttons(menu);
  ASSERT_EQ(buttons.size(), std::size(order));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(buttons[i]->text, order[i]);
    EXPECT_EQ(buttons[i]->x, 6800);
    EXPECT_EQ(buttons[i]->y, 400 + 1440 * static_cast<int>(i));
    EXPECT_EQ(buttons[i]->width, 12000);
    EXPECT_EQ(buttons[i]->height, 1440);
    // Only QUIT aligns the pointer on the middle of its right edge.
    EXPECT_EQ((buttons[i]->flags >> ITEM_VPLACE_SHIFT) & 3, order[i] == TEXT_QUIT ? 2 : 1);
    EXPECT_EQ((buttons[i]->flags >> ITEM_HPLACE_SHIFT) & 3, 3);
  }
  ASSERT_NE(menu->focus, nullptr);
  EXPECT_EQ(static_cast<TextButton*>(menu->focus)->text, TEXT_SCRAMBLE);
  EXPECT_TRUE(menu->focus->Selected());
  // Its own table: event 32 gone, event 1 still activates; the shared table untouched.
  ASSERT_NE(menu->events, nullptr);
  EXPECT_EQ(menu->events->entries[HOTKEY_SPACEBAR].handler, nullptr);
  EXPECT_EQ(menu->events->entries[HOTKEY_ENTER].handler, ActivateFocus);
  EXPECT_EQ(DefaultEventTable().entries[HOTKEY_SPACEBAR].handler, ActivateFocus);
  // Every button was printed on the first frame.
  EXPECT_EQ(printed.size(), std::size(order));
}

TEST_F(MainMenuTest, ButtonsWithoutTheirScreensLeaveTheMenuAsItIs) {
  MainMenuSheet* menu = Build();
  for (TextButton* b : Buttons(menu)) {
    if (b->text == TEXT_QUIT) continue;  // ends the program
    SCOPED_TRACE(b->text);
    ASSERT_NE(b->activate, nullptr);
    b->activate(menu, b);
    Frame();
    EXPECT_EQ(Launch.root, menu);
    EXPECT_EQ(menu->child, nullptr);
  }
  EXPECT_EQ(menu->state, 24);  // the preferences button's code
}

TEST_F(MainMenuTest, RefusedSavedGameShowsTheNoticeOnce) {
  GameMode = 11;
  MainMenuSheet* menu = Build();
  EXPECT_EQ(GameMode, 0);
  ASSERT_NE(menu->child, nullptr);
  EXPECT_EQ(Launch.current, menu->child);
  // While the notice has the input the buttons are not drawn.
  printed.clear();
  SheetItemMessage(menu, 4);
  Frame();
  for (UITextRef t : printed) EXPECT_NE(t, TEXT_SCRAMBLE);

  // A fresh menu in mode 0 shows none.
  while (Launch.root != nullptr) {
    CloseSheet(Launch.root, 0);
    ApplyPendingSheets(screen);
  }
  EXPECT_EQ(Build()->child, nullptr);
}

TEST_F(MainMenuTest, OutsideTheTopLeft640x480IsBlack) {
  struct Case {
    std::int16_t width, height, units;
    std::vector<Fill> expected;
  } cases[] = {
      {640, 480, 40, {}},
      // 800 x 600: the strip right of column 640 and the one below row 480.
      {800, 600, 32, {{20480, 0, 5120, 19200, 0}, {0, 15360, 25600, 3840, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    screen.width = c.width, screen.height = c.height;
    screen.unitsX = screen.unitsY = c.units;
    fills.clear();
    Sheet* menu = Build();
    EXPECT_EQ(fills, c.expected);
    CloseSheet(menu, 0);
    ApplyPendingSheets(screen);
  }
}

}  // namespace
