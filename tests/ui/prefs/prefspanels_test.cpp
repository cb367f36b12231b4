// The three option-bit panels on the sample data set's texts, in a 640 x 480
// x 8 screen in memory: which rows a session locks, what a click changes in
// the working copy, what accept and cancel leave in the settings, and the
// labels and looks of the rows.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "general/commsession.h"
#include "general/settings.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/prefs/prefs.h"
#include "ui/prefs/prefspanels.h"
#include "graphics/textlayout.h"
#include "ui/datafixture.h"

namespace {

using PanelBuilder = Sheet* (*)(ScreenXY, WindowNode*);

// What the panels printed, in order.
struct Printed {
  std::int32_t x, y, w, h;
  std::uint16_t flags;
  FileNum font;
  std::uint8_t colour;
  std::string text;
};
std::vector<Printed> printed;

struct Remap {
  std::int32_t x, y, w, h;
  std::uint8_t colour;
};
std::vector<Remap> remaps;

// The printer takes what it prints and frees it when temporary, as the
// program's printer does.
void PrintHook(WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               UITextRef text, FileNum font, std::uint8_t colour) {
  printed.push_back({x, y, w, h, flags, font, colour, TextNow(text)});
  FreeTempString(TEXTSYSTEM, text);
}
void RemapHook(WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t colour) {
  remaps.push_back({x, y, w, h, colour});
}

std::vector<SheetItem*> Drawn(Sheet* s) {
  std::vector<SheetItem*> items;
  for (SheetItem* it = s->drawn; it != nullptr; it = it->link1) items.push_back(it);
  return items;
}
bool Focusable(Sheet* s, SheetItem* item) {
  for (SheetItem* it = s->focusable; it != nullptr; it = it->link2)
    if (it == item) return true;
  return false;
}
// The option rows of a panel, in the order they were added.
std::vector<PrefsOptionRow*> Rows(Sheet* s) {
  std::vector<PrefsOptionRow*> rows;
  const std::vector<SheetItem*> items = Drawn(s);
  for (std::size_t i = 3; i < items.size(); ++i) rows.push_back(static_cast<PrefsOptionRow*>(items[i]));
  return rows;
}

// A row named as the tables below name it: a bit number, or one of the two
// value rows.
constexpr int kSkill = 100, kTarget = 101;
int RowName(const PrefsOptionRow* row) {
  if (row->kind == PREFSROW_AUTOPILOTSKILL) return kSkill;
  if (row->kind == PREFSROW_TARGETSIZE) return kTarget;
  return row->bit;
}

// The record is packed: its fields are compared by value, never bound to a
// reference (several lie at odd offsets).
bool SameSettings(const SettingsRecord& a, const SettingsRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PrefsPanelsTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("prefspanels", 0));
    CurrentFormsHooks().printText = PrintHook;
    CurrentFormsHooks().remapRect = RemapHook;
    printed.clear();
    remaps.clear();
    Session.multiplayer = 0;
    Session.host = 0;
    SettingsDefaults(Settings);
    FillSettingsWorkCopy();
  }
  void TearDown() override {
    Session.multiplayer = 0;
    Session.host = 0;
    CloseData();
  }

  // The panel opened as the child of a root sheet that stands for the
  // preferences dialog, started and drawn by the forms layer.
  Sheet* Open(PanelBuilder builder) {
    dialog = new Sheet;
    dialog->window = &screen;
    AttachChildSheet(nullptr, dialog, screen);
    Sheet* panel = builder({280, 2200}, &screen);
    EXPECT_NE(panel, nullptr);
    if (panel == nullptr) return nullptr;
    EXPECT_TRUE(ChildSheet(dialog, panel));
    Frame();
    Frame();
    EXPECT_EQ(dialog->child, panel);
    // The start put the pointer on the focus item; move it where no item is,
    // so that it takes the focus from nothing the test gives it.
    *MousePosition() = {0, 19000};
    return panel;
  }
  // The player's choice of an item, through the forms layer: it takes the
  // focus and the Return key activates it.
  void Choose(Sheet* panel, SheetItem* item) {
    SetFocusItem(panel, item);
    PostInputEvent(KeyTests, {0x1C, 0, KEYHIT});
    Frame();
    Frame();
  }
  PrefsOptionRow* RowNamed(Sheet* panel, int name) {
    for (PrefsOptionRow* row : Rows(panel))
      if (RowName(row) == name) return row;
    ADD_FAILURE() << "no row " << name;
    return nullptr;
  }

  Sheet* dialog = nullptr;
};

struct PanelCase {
  const char* name;
  PanelBuilder build;
  std::uint16_t picture;
  std::vector<int> order;  // the rows, in the order they are added
};
const std::vector<PanelCase>& Panels() {
  static const std::vector<PanelCase> panels = {
      {"flight parameters", MakePrefsPanelOne, 25985, {0, 2, 4, 6, 3, 1, 5, 7}},
      {"game difficulty", MakePrefsPanelTwo, 25984, {0, 5, 1, 6, 2, 7, 3, kSkill, 4, kTarget}},
      {"extra switches", MakePrefsPanelThree, 26632, {9, 10, 11, 12, 13, 15, 18, 19, 20, 14, 17, 16}},
  };
  return panels;
}

// ---------------------------------------------------------------------------
// Building and locking.

TEST_F(PrefsPanelsTest, TitleButtonsAndRowsInOrder) {
  for (const PanelCase& c : Panels()) {
    SCOPED_TRACE(c.name);
    Sheet* panel = Open(c.build);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->background, c.picture);
    ASSERT_NE(panel->window, nullptr);
    EXPECT_NE(panel->window, &screen);  // a window of its own
    const std::vector<SheetItem*> items = Drawn(panel);
    ASSERT_EQ(items.size(), 3 + c.order.size());
    // Title, cancel, accept; cancel holds the focus at start.
    EXPECT_EQ(items[0]->x, 0);
    EXPECT_EQ(items[0]->width, 20160);
    EXPECT_EQ(items[0]->height, 1600);
    EXPECT_FALSE(Focusable(panel, items[0]));
    EXPECT_EQ(items[1]->x, 18200);
    EXPECT_EQ(items[1]->y, 720);
    EXPECT_EQ(items[2]->x, 16480);
    EXPECT_EQ(items[2]->y, 560);
    EXPECT_TRUE(Focusable(panel, items[1]));
    EXPECT_TRUE(Focusable(panel, items[2]));
    EXPECT_EQ(panel->focus, items[1]);
    std::vector<int> order;
    for (PrefsOptionRow* row : Rows(panel)) order.push_back(RowName(row));
    EXPECT_EQ(order, c.order);
    CloseSheet(dialog, 0);
    Frame();
  }
}

TEST_F(PrefsPanelsTest, SessionLocksRows) {
  struct LockCase {
    const char* who;
    bool inSession, host;
    std::vector<std::set<int>> editable;  // by panel
  };
  const std::set<int> all1 = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::set<int> all2 = {0, 1, 2, 3, 4, 5, 6, 7, kSkill, kTarget};
  const std::set<int> all3 = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const std::vector<LockCase> cases = {
      {"outside a session", false, false, {all1, all2, all3}},
      // A host flag without a session changes nothing.
      {"host flag alone", false, true, {all1, all2, all3}},
      {"host", true, true, {{0, 1, 2, 3, 5, 6}, {0, 2, 4, 6, 7, kTarget}, {9, 10, 11, 12, 14, 15, 16, 18}}},
      {"other player", true, false, {{2}, {}, {10, 14, 18}}},
  };
  for (const LockCase& lc : cases) {
    for (std::size_t p = 0; p < Panels().size(); ++p) {
      SCOPED_TRACE(std::string(lc.who) + ", " + Panels()[p].name);
      Session.multiplayer = lc.inSession;
      Session.host = lc.host;
      Sheet* panel = Open(Panels()[p].build);
      ASSERT_NE(panel, nullptr);
      std::set<int> editable;
      for (PrefsOptionRow* row : Rows(panel)) {
        const bool focusable = Focusable(panel, row);
        if (focusable) editable.insert(RowName(row));
        // A locked row is drawn, has no action and says it is locked.
        EXPECT_EQ(row->activate != nullptr, focusable) << RowName(row);
        EXPECT_EQ(row->locked, !focusable) << RowName(row);
      }
      EXPECT_EQ(editable, lc.editable[p]);
      // The lock was decided when the panel was built.
      Session.multiplayer = 0;
      Session.host = 0;
      SheetItemMessage(panel, 4);
      Frame();
      std::size_t stillFocusable = 0;
      for (PrefsOptionRow* row : Rows(panel)) stillFocusable += Focusable(panel, row) ? 1 : 0;
      EXPECT_EQ(stillFocusable, lc.editable[p].size());
      CloseSheet(dialog, 0);
      Frame();
    }
  }
}

// ---------------------------------------------------------------------------
// Clicks on the rows.

TEST_F(PrefsPanelsTest, BitRowFlipsOnlyItsBit) {
  // Every bit set to begin with elsewhere, so that a stray write would show.
  SettingsWorkCopy.optionBits16 = 0x5A5A;
  SettingsWorkCopy.optionBits32 = 0xC3A5F00Fu;
  for (const PanelCase& c : Panels()) {
    SCOPED_TRACE(c.name);
    Sheet* panel = Open(c.build);
    ASSERT_NE(panel, nullptr);
    for (PrefsOptionRow* row : Rows(panel)) {
      if (row->kind != PREFSROW_FLIGHTPARAM && row->kind != PREFSROW_DIFFICULTY) continue;
      SCOPED_TRACE(row->bit);
      SettingsRecord expected = SettingsWorkCopy;
      if (row->kind == PREFSROW_FLIGHTPARAM)
        expected.optionBits16 = static_cast<std::uint16_t>(expected.optionBits16 ^ (1u << row->bit));
      else
        expected.optionBits32 ^= 1u << row->bit;
      const std::uint8_t detail = Detail3D(SettingsWorkCopy);
      row->activate(panel, row);
      EXPECT_TRUE(SameSettings(SettingsWorkCopy, expected));
      EXPECT_EQ(Detail3D(SettingsWorkCopy), detail);
      row->activate(panel, row);  // and back
    }
    CloseSheet(dialog, 0);
    Frame();
  }
  EXPECT_EQ(FlightParams(SettingsWorkCopy), 0x5A5A);
  EXPECT_EQ(std::uint32_t{SettingsWorkCopy.optionBits32}, 0xC3A5F00Fu);
}

TEST_F(PrefsPanelsTest, ClickThroughTheFormsLayerRedrawsThePanel) {
  Sheet* panel = Open(MakePrefsPanelOne);
  ASSERT_NE(panel, nullptr);
  PrefsOptionRow* row = RowNamed(panel, 6);
  ASSERT_NE(row, nullptr);
  const std::uint16_t before = SettingsWorkCopy.optionBits16;
  printed.clear();
  Choose(panel, row);
  EXPECT_EQ(FlightParams(SettingsWorkCopy), before ^ (1u << 6));
  EXPECT_EQ(FlightParams(Settings), before);  // only the copy changes
  // The whole panel was drawn again: the title and every row's label.
  std::size_t labels = 0;
  for (const Printed& p : printed) labels += p.flags == PREFSPANEL_ROW_PRINT ? 1 : 0;
  EXPECT_GE(labels, Rows(panel).size());
}

TEST_F(PrefsPanelsTest, ValueRowsCycle) {
  Sheet* panel = Open(MakePrefsPanelTwo);
  ASSERT_NE(panel, nullptr);
  PrefsOptionRow* skill = RowNamed(panel, kSkill);
  PrefsOptionRow* target = RowNamed(panel, kTarget);
  ASSERT_NE(skill, nullptr);
  ASSERT_NE(target, nullptr);
  SettingsWorkCopy.optionValue49 = 0;
  SettingsWorkCopy.optionValue46 = 0;
  const SettingsRecord start = SettingsWorkCopy;
  std::vector<int> skills, targets;
  for (int i = 0; i < 4; ++i) {
    skill->activate(panel, skill);
    skills.push_back(SettingsWorkCopy.optionValue49);
    target->activate(panel, target);
    targets.push_back(SettingsWorkCopy.optionValue46);
  }
  EXPECT_EQ(skills, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(targets, (std::vector<int>{1, 2, 0, 1}));
  // Nothing else of the copy moved.
  SettingsRecord other = SettingsWorkCopy;
  other.optionValue49 = 0;
  other.optionValue46 = 0;
  EXPECT_TRUE(SameSettings(other, start));
  // A value outside 0 to 2 starts again at 0 rather than running on past
  // the end of its list.
  SettingsWorkCopy.optionValue49 = 7;
  SettingsWorkCopy.optionValue46 = -4;
  skill->activate(panel, skill);
  target->activate(panel, target);
  EXPECT_EQ(int{SettingsWorkCopy.optionValue49}, 0);
  EXPECT_EQ(int{SettingsWorkCopy.optionValue46}, 0);
}

// ---------------------------------------------------------------------------
// Accept and cancel.

TEST_F(PrefsPanelsTest, AcceptWritesTheWholeCopy) {
  // Other panels changed other fields of the same copy.
  SetDeviceOptionSet(SettingsWorkCopy, 0x01020304u);
  Put32At(SettingsWorkCopy.screenBytes, 28, 0xA0B0C0D0u);  // the last device's option word
  SettingsWorkCopy.sampleVolume = 11;
  SettingsWorkCopy.musicVolume = 99;
  FlipDetail3D(SettingsWorkCopy, 3);
  SetPixelSize(SettingsWorkCopy, 2);
  SettingsWorkCopy.displayWidth = 1024;
  SettingsWorkCopy.timeLimit = 3;
  Sheet* panel = Open(MakePrefsPanelThree);
  ASSERT_NE(panel, nullptr);
  RowNamed(panel, 19)->activate(panel, RowNamed(panel, 19));
  ASSERT_FALSE(SameSettings(Settings, SettingsWorkCopy));
  Choose(panel, Drawn(panel)[2]);  // accept
  EXPECT_TRUE(SameSettings(Settings, SettingsWorkCopy));
  EXPECT_EQ(dialog->child, nullptr);  // closed
}

TEST_F(PrefsPanelsTest, CancelLeavesTheSettingsAsTheyWere) {
  SettingsRecord before = Settings;
  for (const PanelCase& c : Panels()) {
    SCOPED_TRACE(c.name);
    FillSettingsWorkCopy();
    Sheet* panel = Open(c.build);
    ASSERT_NE(panel, nullptr);
    std::vector<PrefsOptionRow*> rows = Rows(panel);
    Choose(panel, rows[0]);
    Choose(panel, rows[1]);
    Choose(panel, rows.back());
    Choose(panel, rows[1]);
    Choose(panel, rows.back());
    EXPECT_FALSE(SameSettings(SettingsWorkCopy, before));  // the clicks did change the copy
    Choose(panel, Drawn(panel)[1]);                        // cancel
    EXPECT_EQ(dialog->child, nullptr);
    EXPECT_TRUE(SameSettings(Settings, before));
    CloseSheet(dialog, 0);
    Frame();
  }
}

// ---------------------------------------------------------------------------
// Drawing.

TEST_F(PrefsPanelsTest, LabelsFollowTheBits) {
  struct ListCase {
    PanelBuilder build;
    TextRef title, setList, clearList;
    int firstBit;  // the bit that element 0 of the lists labels
  };
  const std::vector<ListCase> cases = {
      {MakePrefsPanelOne, TEXT_FLIGHTPARAMS, LIST_FD_ENABLED, LIST_FD_DISABLED, 0},
      {MakePrefsPanelTwo, TEXT_GAMEDIFFICULTY, LIST_GD_ENABLED, LIST_GD_DISABLED_1, 0},
      {MakePrefsPanelThree, TEXT_EXTRASWITCHES, LIST_GD_EXTRAS_ENABLED, LIST_GD_EXTRAS_DISABLED, 9},
  };
  // Alternate bits set, so that both lists are read on every panel.
  SettingsWorkCopy.optionBits16 = 0x00A5;
  SettingsWorkCopy.optionBits32 = (SettingsWorkCopy.optionBits32 & 0xFF000000u) | 0x00A5A5A5u;
  SettingsWorkCopy.optionValue49 = 2;
  SettingsWorkCopy.optionValue46 = 1;
  for (const ListCase& c : cases) {
    printed.clear();
    Sheet* panel = Open(c.build);
    ASSERT_NE(panel, nullptr);
    SCOPED_TRACE(TextNow(c.title));
    // The title, centred in its box in the title font.
    bool title = false;
    for (const Printed& p : printed)
      if (p.text == TextNow(c.title)) {
        title = true;
        EXPECT_EQ(p.flags, PREFSPANEL_TITLE_PRINT);
        EXPECT_EQ(p.font, PREFSPANEL_TITLE_FONT);
        EXPECT_EQ(p.colour, 0);
        EXPECT_EQ(p.w, 20160);
      }
    EXPECT_TRUE(title);
    for (PrefsOptionRow* row : Rows(panel)) {
      SCOPED_TRACE(RowName(row));
      std::string expected;
      if (row->kind == PREFSROW_AUTOPILOTSKILL) {
        expected = ListText(LISTAUTOPILOTSKILL, 2);
      } else if (row->kind == PREFSROW_TARGETSIZE) {
        expected = ListText(LISTTARGETSIZE, 1);
      } else {
        const std::uint32_t bits =
            row->kind == PREFSROW_FLIGHTPARAM ? FlightParams(SettingsWorkCopy) : GameDifficulty(SettingsWorkCopy);
        expected = ListText((bits >> row->bit) & 1u ? c.setList : c.clearList, row->bit - c.firstBit);
      }
      const Printed* label = nullptr;
      for (const Printed& p : printed)
        if (p.x == row->x + PREFSPANEL_LABEL_INDENT && p.y == row->y) label = &p;
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text, expected);
      EXPECT_EQ(label->w, row->width - PREFSPANEL_LABEL_INDENT);
      EXPECT_EQ(label->h, row->height);
      EXPECT_EQ(label->flags, PREFSPANEL_ROW_PRINT);
      EXPECT_EQ(label->font, PREFSPANEL_ROW_FONT);
      EXPECT_EQ(label->colour, PREFSPANEL_ROW_COLOUR);
    }
    // A flipped bit shows the other list's label.
    PrefsOptionRow* first = Rows(panel)[0];
    const bool wasSet =
        ((first->kind == PREFSROW_FLIGHTPARAM ? FlightParams(SettingsWorkCopy) : GameDifficulty(SettingsWorkCopy)) >>
         first->bit) &
        1u;
    first->activate(panel, first);
    printed.clear();
    Frame();
    const std::string flipped = ListText(wasSet ? c.clearList : c.setList, first->bit - c.firstBit);
    bool shown = false;
    for (const Printed& p : printed)
      if (p.x == first->x + PREFSPANEL_LABEL_INDENT && p.y == first->y) shown = p.text == flipped;
    EXPECT_TRUE(shown);
    CloseSheet(dialog, 0);
    Frame();
  }
}

// Every label a row can show fits its box whole, in the row font and in the
// selected row's font alike: the layout prints only the lines its box holds,
// so a label that wraps into more is shown cut.
TEST_F(PrefsPanelsTest, EveryLabelFitsItsBoxInTheRowAndTheSelectedFont) {
  struct Lists {
    PanelBuilder build;
    TextRef setList, clearList;
    int firstBit;
  };
  const Lists panels[] = {
      {MakePrefsPanelOne, LIST_FD_ENABLED, LIST_FD_DISABLED, 0},
      {MakePrefsPanelTwo, LIST_GD_ENABLED, LIST_GD_DISABLED_1, 0},
      {MakePrefsPanelThree, LIST_GD_EXTRAS_ENABLED, LIST_GD_EXTRAS_DISABLED, 9},
  };
  LineRecord lines[LAYOUT_MAX_LINES];
  for (const Lists& c : panels) {
    Sheet* panel = Open(c.build);
    ASSERT_NE(panel, nullptr);
    for (PrefsOptionRow* row : Rows(panel)) {
      std::vector<std::string> labels;
      if (row->kind == PREFSROW_AUTOPILOTSKILL || row->kind == PREFSROW_TARGETSIZE) {
        for (int v = 0; v < 3; ++v)
          labels.push_back(ListText(row->kind == PREFSROW_AUTOPILOTSKILL ? LISTAUTOPILOTSKILL : LISTTARGETSIZE, v));
      } else {
        labels.push_back(ListText(c.setList, row->bit - c.firstBit));
        labels.push_back(ListText(c.clearList, row->bit - c.firstBit));
      }
      for (FileNum font : {PREFSPANEL_ROW_FONT, PREFSPANEL_ROW_FONT_SELECTED}) {
        std::int16_t space = 0, top = 0, height = 0;
        SetFont(screen, font, &space, &top, &height);
        ASSERT_GT(height, 0);
        for (const std::string& label : labels) {
          ASSERT_FALSE(label.empty());
          // The row print halves the space.
          const int count = WrapTextLines(lines, screen, label.c_str(), row->width - PREFSPANEL_LABEL_INDENT, space / 2,
                                          '\\', TextSource::Program);
          EXPECT_LE(count, row->height / height) << "\"" << label << "\" in font " << std::hex << font;
        }
      }
    }
    CloseSheet(dialog, 0);
    Frame();
  }
}

TEST_F(PrefsPanelsTest, LockedAndSelectedLooks) {
  Session.multiplayer = 1;
  Session.host = 0;
  Sheet* panel = Open(MakePrefsPanelOne);
  ASSERT_NE(panel, nullptr);
  PrefsOptionRow* locked = RowNamed(panel, 0);
  PrefsOptionRow* open = RowNamed(panel, 2);
  ASSERT_NE(locked, nullptr);
  ASSERT_NE(open, nullptr);
  auto labelOf = [](const SheetItem* row) -> const Printed* {
    const Printed* found = nullptr;
    for (const Printed& p : printed)
      if (p.x == row->x + PREFSPANEL_LABEL_INDENT && p.y == row->y) found = &p;
    return found;
  };
  auto remapOf = [](const SheetItem* row) -> int {
    int colour = -1;
    for (const Remap& r : remaps)
      if (r.x == row->x && r.y == row->y && r.w == row->width && r.h == row->height) colour = r.colour;
    return colour;
  };
  // A locked row: greyed box, colour 7 in the row font.
  ASSERT_NE(labelOf(locked), nullptr);
  EXPECT_EQ(labelOf(locked)->colour, PREFSPANEL_ROW_COLOUR_LOCKED);
  EXPECT_EQ(labelOf(locked)->font, PREFSPANEL_ROW_FONT);
  EXPECT_EQ(remapOf(locked), 48);
  EXPECT_EQ(remapOf(open), -1);
  // The selected row: box filled with 16, colour 0 in the selected font.
  printed.clear();
  remaps.clear();
  SetFocusItem(panel, open);
  Frame();
  Frame();
  ASSERT_NE(labelOf(open), nullptr);
  EXPECT_EQ(labelOf(open)->colour, PREFSPANEL_ROW_COLOUR_SELECTED);
  EXPECT_EQ(labelOf(open)->font, PREFSPANEL_ROW_FONT_SELECTED);
  EXPECT_EQ(remapOf(open), 16);
}

}  // namespace
