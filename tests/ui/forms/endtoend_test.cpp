// A small sheet tree built here and driven by scripted keys and clicks that
// arrive as the platform's window messages.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/headless.h"
#include "ui/uifixture.h"

namespace {

// Feeds the key and mouse messages that DispatchMessage delivers into KeyTests, where UIFrame
// picks them up. A message handled here returns 0; the rest get the platform's default handling.
os::LRESULT InputProc(os::HWND w, os::UINT m, os::WPARAM wp, os::LPARAM lp) {
  switch (m) {
    case os::WM_KEYDOWN:
    case os::WM_KEYUP:
    case os::WM_SYSKEYDOWN:
    case os::WM_SYSKEYUP:
      KeyTests.KeyMessage(m, wp, lp);
      return 0;
    case os::WM_MOUSEMOVE:
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONUP:
      KeyTests.MouseMessage(m, wp, lp);
      return 0;
    default:
      return os::DefWindowProc(w, m, wp, lp);
  }
}

// The starting values are ones the script cannot produce: no row has the value -1 and the message
// box answers 0 or 1. A step that did not run therefore shows up as a failed check.
struct Results {
  std::int32_t chosen = -1;
  char name[12] = "";
  std::uint8_t answer = 9;
};
Results results;

// The text field edits buffer in place, so the buffer is kept in the sheet and lives as long as
// the field does.
struct FormSheet : Sheet {
  char buffer[12] = "";
  ListBox* list = nullptr;
  TextField* field = nullptr;
};

void ChooseRow(Sheet*, SheetItem* row) { results.chosen = static_cast<ListRow*>(row)->value; }
// One handler both starts and ends the entry: a negative cursor means no entry is running. The
// click on the field takes the first branch, Return the second, which copies the text out, cut to
// 11 characters if need be.
void EditField(Sheet* s, SheetItem* it) {
  auto* f = static_cast<TextField*>(it);
  if (f->cursor < 0) {
    BeginTextEntry(s, f);
  } else {
    std::snprintf(results.name, sizeof results.name, "%s", EndTextEntry(s, f));
  }
}
// The answer is written when a button is pressed, long after this returns, so it must point at
// something that outlives the call.
void AskQuestion(Sheet* s, SheetItem*) {
  ChildSheet(s, MakeMessageBox({2000, 8000}, s->window, &results.answer, 100, 0, 3));
}

Sheet* BuildForm() {
  auto* s = new FormSheet;
  auto* l = SetItemActivate(SheetItemInit(new ListBox, 0, 0, 8000, 800), ChooseRow);
  // Rows lie 800 units apart, so row 3 spans 2400 to 3200. The script's clicks fit 40 units to a
  // pixel: 70 pixels down is 2800, inside that row.
  l->stepY = 800;
  s->list = MakeListBox(l, s, 100, nullptr, 10, 0, 0);
  s->field = AddSheetItem(
      s, PLACE_FOCUSABLE,
      SetItemActivate(MakeTextField(SheetItemInit(new TextField, 12000, 0, 6000, 800), s->buffer, 12), EditField));
  AddSheetItem(s, PLACE_FOCUSABLE, SetItemActivate(SheetItemInit(new SheetItem, 20000, 0, 2000, 800), AskQuestion));
  return s;
}

class EndToEndTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    os::headless::Reset();
    os::Options o;
    o.headless = true;
    std::string why;
    ASSERT_TRUE(os::Start(o, &why)) << why;
    os::WNDCLASS wc;
    wc.lpfnWndProc = InputProc;
    wc.lpszClassName = "Zephyrion";
    ASSERT_TRUE(os::RegisterClass(wc));
    window = os::CreateWindowEx(0, "Zephyrion", "ZEPHYRION", os::WS_POPUP, 0, 0, 640, 480);
    ASSERT_NE(window, nullptr);
  }
  // The window may still be null when an assertion stopped SetUp early. It is destroyed before the
  // platform layer is stopped.
  void TearDown() override {
    UITest::TearDown();
    if (window) os::DestroyWindow(window);
    os::Stop();
    os::headless::Reset();
  }
  os::HWND window = nullptr;
};

TEST_F(EndToEndTest, ListTextFieldAndMessageBox) {
  const std::string path = testing::TempDir() + "/ui_e2e.script";
  {
    std::ofstream out(path);
    // Each press is paired with its release. The leading numbers rise to 12, which the 20 passes
    // of the loop below leave room for.
    out << "# row 3 of the list\n"
           "2 mouse DOWN 100 70\n2 mouse UP 100 70\n"
           "# the text field: start editing, type q w e, rub out e, Return ends it\n"
           "4 mouse DOWN 350 10\n4 mouse UP 350 10\n"
           "6 key DOWN 0x51 0x10\n6 key UP 0x51 0x10\n6 key DOWN 0x57 0x11\n6 key UP 0x57 0x11\n"
           "6 key DOWN 0x45 0x12\n6 key UP 0x45 0x12\n6 key DOWN 8 0x0E\n6 key UP 8 0x0E\n"
           "8 key DOWN 13 0x1C\n8 key UP 13 0x1C\n"
           "# the question, answered with the first button\n"
           "10 mouse DOWN 525 10\n10 mouse UP 525 10\n"
           "12 mouse DOWN 305 249\n12 mouse UP 305 249\n";
  }
  std::string why;
  ASSERT_TRUE(os::headless::LoadScript(path, &why)) << why;
  // There is no root yet, so the first UIFrame calls the builder to make the form.
  Launch.builder = BuildForm;
  // Each pass empties the message queue before the frame runs, so the frame sees the input that
  // arrived for it.
  for (int pass = 0; pass < 20; ++pass) {
    os::MSG m;
    while (os::PeekMessage(&m, os::PM_REMOVE)) os::DispatchMessage(&m);
    ASSERT_TRUE(UIFrame(screen));
  }
  EXPECT_EQ(results.chosen, 3);
  // The e was rubbed out before Return ended the entry, and the cursor mark is not part of the
  // result.
  EXPECT_STREQ(results.name, "qw");
  EXPECT_EQ(results.answer, 1);
  auto* form = static_cast<FormSheet*>(Launch.root);
  EXPECT_EQ(form->list->current, 3);
  EXPECT_EQ(form->child, nullptr);
  std::filesystem::remove(path);
}

}  // namespace
