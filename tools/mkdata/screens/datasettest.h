// The sample data set opened the way the game opens it (the file manager on
// the data set the build made), for the data kit's checks of what screens
// read: a headless world of its own per test, files by number, pictures
// decoded by mkscreen's reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/headlessworld.h"
#include "files/fileman.h"
#include "general/getset.h"
#include "general/settings.h"
#include "platform/osfile.h"
#include "screendraw.h"
#include "text/textref.h"

class DataSetTest : public ::testing::Test {
 protected:
  // name: the headless world's directory; texts: the text system is started
  // (and emptied again afterwards) for tests that read texts.
  DataSetTest(const char* name, bool texts) : name_(name), texts_(texts) {}

  void SetUp() override {
    EnterHeadlessWorld(name_, &root_);
    SettingsDefaults(Settings);
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, root_ + "/user");
    FILEMAN.Reset();
    if (texts_) TextSystemInit(TEXTSYSTEM);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
  }
  void TearDown() override {
    if (texts_) TextSystemInit(TEXTSYSTEM);
    FILEMAN.Reset();
    LeaveHeadlessWorld(root_);
  }

  static std::vector<std::uint8_t> Bytes(FileNum file) {
    FileBlock block(file);
    if (!block.IsOpen()) return {};
    const auto* data = static_cast<const std::uint8_t*>(block.Data());
    return std::vector<std::uint8_t>(data, data + block.Size());
  }

  static mkscreen::ScreenPicture Picture(FileNum file) {
    mkscreen::ScreenPicture picture;
    EXPECT_TRUE(mkscreen::ReadPictureFile(Bytes(file), picture)) << "picture " << file;
    return picture;
  }

  // The text of a TextRef with n parameters, "" when it has none.
  static std::string Text(TextRef ref, int params) {
    TextBlock* block = GetTextBlock(TEXTSYSTEM, ref);
    if (block == nullptr) return "";
    if (block->kind != (params == 0 ? TK_SNIP0 : TK_SNIPN) || block->params != params) return "";
    const char* text = TextElement(TEXTSYSTEM, block, ref);
    return text != nullptr ? text : "";
  }

  std::string root_;

 private:
  const char* name_;
  bool texts_;
};

// Relative luminance of palette entry i, and the contrast ratio of two
// entries (1 to 21; small text reads from about 4.5).
inline double Luminance(const mkgfx::Rgb& rgb, int i) {
  const auto channel = [](std::uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb[i * 3]) + 0.7152 * channel(rgb[i * 3 + 1]) + 0.0722 * channel(rgb[i * 3 + 2]);
}
inline double Contrast(const mkgfx::Rgb& rgb, int a, int b) {
  const double la = Luminance(rgb, a), lb = Luminance(rgb, b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a shaded font's glyph stores at a window colour c in an 8-bit window:
// the top step of the colour's run.
inline int ShadedInk(int colour) { return (colour + 15) & 0xFF; }
