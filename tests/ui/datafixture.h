// A forms-layer test on the sample data set: the headless backend, the file
// manager and text system started on the data the build made, and a
// 640 x 480 x 8 screen in memory that the forms layer draws into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/headlessworld.h"
#include "files/fileman.h"
#include "general/getset.h"
#include "general/settings.h"
#include "graphics/sprites.h"
#include "platform/osfile.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "uifixture.h"

// A fixture's own SetUp calls OpenData first (under ASSERT_NO_FATAL_FAILURE)
// and its TearDown calls CloseData last.
class UIDataTest : public UITest {
 protected:
  // The data set's files under `tag`'s directory; every pixel of the screen
  // starts as `fill`.
  void OpenData(const char* tag, std::uint8_t fill) {
    UITest::SetUp();
    EnterHeadlessWorld(tag, &root_);
    SettingsDefaults(Settings);
    os::SetFileRoots(std::string(SKYDUEL_TEST_BIN_DIR) + "/data", root_ + "/user");
    FILEMAN.Reset();
    TextSystemInit(TEXTSYSTEM);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
    frame.assign(640 * 480, fill);
    screen.origin = frame.data();
    screen.bytesPerPixel = 1;
    screen.pitch = 640;
    screen.right = 639;
    screen.bottom = 479;
  }
  void CloseData() {
    UITest::TearDown();
    ReleaseFont(screen);
    TextSystemInit(TEXTSYSTEM);
    LeaveHeadlessWorld(root_);
  }

  std::string root_;
  std::vector<std::uint8_t> frame;
};

// What a text reads as now: a built text's string, a plain text's own
// (other kinds read as nothing).
inline std::string TextNow(TextRef text) {
  if (TextPageOf(text) >= TEXTPAGE_BUILD) return TextOfRef(TEXTSYSTEM, text);
  TextBlock* block = GetTextBlock(TEXTSYSTEM, text);
  return block != nullptr && block->kind == TK_SNIP0 ? TextElement(TEXTSYSTEM, block, text) : "";
}
// Element i of a text list as it reads.
inline std::string ListText(TextRef list, int i) {
  const TextRef t = TextListText(TEXTSYSTEM, list, i);
  std::string s = TextNow(t);
  FreeTempString(TEXTSYSTEM, t);
  return s;
}
