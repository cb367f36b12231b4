// A screen grab that cannot be written: a notice over the sheet that has the
// input says where and why, a click takes it away, and the game goes on.
#include <string>
#include <vector>

#include "shell/winmain.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/uifixture.h"

namespace {

// The texts built at run time that the forms layer printed (the data set's
// own texts are not loaded here).
std::vector<std::string> printed;

class GrabNoticeTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    TextSystemInit(TEXTSYSTEM);
    printed.clear();
    CurrentFormsHooks().printText = [](WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                       std::uint16_t, UITextRef text, FileNum, std::uint8_t) {
      if (TextPageOf(text) >= TEXTPAGE_BUILD) printed.emplace_back(TextOfRef(TEXTSYSTEM, text));
    };
  }
  void TearDown() override {
    UITest::TearDown();
    TextSystemInit(TEXTSYSTEM);
  }
};

TEST_F(GrabNoticeTest, NoticeNamesThePlaceAndTheReasonAndAClickClosesIt) {
  auto* root = new Sheet;
  AttachChildSheet(nullptr, root, screen);
  root->window = &screen;
  Frame();
  ShowGrabNotice("/home/u\\x/GRABS: Permission denied");
  Frame();
  Sheet* notice = root->child;
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(Launch.current, notice);
  // The layout reads backslash escapes: the path's own backslash is doubled so it shows.
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "Screen grab not saved: /home/u\\\\x/GRABS: Permission denied");

  *MousePosition() = {100, 100};
  PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
  Frame();
  EXPECT_EQ(root->child, nullptr);
  EXPECT_EQ(Launch.root, root);
}

}  // namespace
