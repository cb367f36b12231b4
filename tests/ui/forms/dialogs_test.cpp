// The ready-made dialogs drawn as the program draws them: texts printed
// through the layout in the sample data set's fonts, pages read through the
// file manager.
#include <filesystem>
#include <functional>
#include <string>

#include "common/headlessworld.h"
#include "files/fileman.h"
#include "general/getset.h"
#include "general/settings.h"
#include "platform/osfile.h"
#include "graphics/draw2d.h"
#include "graphics/sprites.h"
#include "graphics/textlayout.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/datafixture.h"
#include "common/fataltext.h"

namespace {

// Every text an item printed, in order (read before printing frees it).
std::vector<std::string> printed;

// As the shell prints a text item: its font and colour, then the layout.
void PrintItemText(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::uint16_t flags, UITextRef text, FileNum font, std::uint8_t colour) {
  std::int16_t a = 0, t = 0, hh = 0;
  if (font != 0) SetFont(window, font, &a, &t, &hh);
  SetColour(window, colour);
  // Text built at run time sits on pages from TEXTPAGE_BUILD up and has no block to look up, so
  // those references skip GetTextBlock and are read whole by TextOfRef below.
  TextBlock* block = TextPageOf(text) >= TEXTPAGE_BUILD ? nullptr : GetTextBlock(TEXTSYSTEM, text);
  // A block of another kind than TK_SNIP0 is logged as an empty string, so the list still holds
  // one entry for each printed item and the comparisons by position stay in step.
  printed.push_back(block != nullptr && block->kind == TK_SNIP0 ? TextElement(TEXTSYSTEM, block, text)
                    : block == nullptr                          ? TextOfRef(TEXTSYSTEM, text)
                                                                : "");
  LogicalPoint result{};
  PrintTextRef(result, window, {x, y}, {w, h}, flags, text);
}

class DialogsTest : public UIDataTest {
 protected:
  void SetUp() override {
    // If the data set cannot be opened, the assertion leaves SetUp here, before the hook and the
    // font are touched.
    ASSERT_NO_FATAL_FAILURE(OpenData("ui", 0));
    FormsHooks& h = CurrentFormsHooks();
    h.printText = PrintItemText;
    printed.clear();
    std::int16_t a = 0, t = 0, hh = 0;
    SetFont(screen, 0x6602, &a, &t, &hh);  // the start font
  }
  void TearDown() override { CloseData(); }
  Sheet* Root() {
    auto* s = new Sheet;
    AttachChildSheet(nullptr, s, screen);
    return s;
  }
  static std::string FatalText(const std::function<void()>& fn) { return FatalTextOf(fn); }
  // Counts the frame's bytes that are not 0. The figure means something only when the frame was
  // filled with 0 before drawing.
  int Inked() const {
    int n = 0;
    for (std::uint8_t p : frame) n += p != 0;
    return n;
  }
};

TEST_F(DialogsTest, ThePopupsShowTheirTitlesAndListTexts) {
  struct Case {
    const char* what;
    // A function and not a finished sheet: the dialog must be made after the case's own SetUp and
    // root, and inside FatalText, so that a fatal while making it is caught too.
    std::function<Sheet*()> make;
    std::vector<std::string> texts;
  } cases[] = {
      {"pop-up",
       [&] {
         return MakePopupSheet({2000, 2000}, &screen);
       },
       {"Urgent signal", "That cannot be done at present, sir."}},
      {"text pop-up",
       [&] {
         return MakeTextPopupSheet({2000, 2000}, &screen, 4);
       },
       {"Urgent signal", "At least two pilots are needed to take off."}},
      {"text pop-up, short",
       [&] {
         return MakeTextPopupSheet({2000, 2000}, &screen, 1);
       },
       {"Signal", "The session is not open."}},
      {"value pop-up",
       [&] {
         return MakeValuePopupSheet({2000, 2000}, &screen, 7);
       },
       {"Urgent signal", "Give the name of the session to join."}},
      {"value pop-up, low",
       [&] {
         return MakeValuePopupSheet({2000, 2000}, &screen, 2);
       },
       {"Signal", "The connection failed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet* r = Root();
    printed.clear();
    // Without this, pixels left by the case before would count as ink for this one.
    std::fill(frame.begin(), frame.end(), 0);
    EXPECT_EQ(FatalText([&] {
                ChildSheet(r, c.make());
                Frame();
              }),
              "");
    EXPECT_EQ(printed, c.texts);
    // The hook logs a text even if no pixel of it reaches the frame, so the drawing itself is
    // checked apart from the texts.
    EXPECT_GT(Inked(), 200);
    // Drawn again (a redraw of the whole tree), the same texts.
    printed.clear();
    RedrawSheetTree();
    Frame();
    EXPECT_EQ(printed, c.texts);
    // A fresh world for the next case. SetUp comes last, so the fixture's own TearDown after the
    // loop finds an open data set to close.
    TearDown();
    SetUp();
  }
}

TEST_F(DialogsTest, ABuiltTextInADialogSurvivesEveryDraw) {
  Sheet* r = Root();
  std::uint8_t answer = 9;
  // The name is a temporary string and the question is built around it; both would be gone after
  // one printing if the dialog kept only this reference.
  const TextRef question = SnipN1(TEXTSYSTEM, TEXT_SURESAVE, TempString(TEXTSYSTEM, "ALBATROS"));
  Sheet* box = MakeMessageBox({2000, 2000}, &screen, &answer, question, 0xFFFF, 3);
  ChildSheet(r, box);
  const std::string want = "A saved game called ALBATROS is already in the files. Write over it?";
  // One draw would pass even with a text that printing frees; the second and third show that the
  // dialog holds a lasting copy.
  for (int draw = 0; draw < 3; ++draw) {
    SCOPED_TRACE(draw);
    printed.clear();
    EXPECT_EQ(FatalText([&] {
                RedrawSheetTree();
                Frame();
              }),
              "");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front(), want);
  }
  // The text lives on the dialog's own permanent page, freed with it.
  const TextRef page = box->textPage;
  ASSERT_GE(TextPageOf(page), TEXTPAGE_PERMFIRST);
  // The focused button is the one that answers 0, which changes the 9 set above. The frame after
  // it carries out the close, so box must not be used from there on; page was copied out
  // beforehand for that reason.
  box->focus->activate(box, box->focus);
  Frame();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(TEXTSYSTEM.pages[TextPageOf(page)]->lastelement, TEXT_PERMFREE);
  // No temporary string may be left over, neither the name nor the question built from it.
  for (const char* s : TEXTSYSTEM.temporarypage->textstarters) EXPECT_EQ(s, nullptr);
}

}  // namespace
