// What the multiplayer screens (the connection, session list and player name
// sheets, and the session sheet) read from the sample data set, read the way
// the game reads it: the file manager on the data set the build made.
//
// - every background opens by its number at its sheet's size, with a button
//   face under every button that the picture shows and nowhere else;
// - what the sheets print lies on colours that their texts stand out from:
//   the labels, rows and fields of the first three in purple and light red,
//   the session sheet's title in black, its settings in white and its rows
//   in the grey, black and light grey of the sides;
// - the lists' scroll icons are there, the arrows pointing their way, the
//   normal and the selected looks each on a tile of their own;
// - the texts and lists lie at the numbers the screens use, with a value for
//   every index they are shown with, short enough for their columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/fileman.h"
#include "general/getset.h"
#include "general/settings.h"
#include "platform/osfile.h"
#include "screendraw.h"
#include "text/textformat.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "datasettest.h"

namespace {

class SessionDataTest : public DataSetTest {
 protected:
  SessionDataTest() : DataSetTest("sessiondata", true) {}
};

struct Box {
  int x, y, w, h;  // logical units, 40 to the pixel
  bool Holds(int px, int py) const { return px * 40 >= x && px * 40 < x + w && py * 40 >= y && py * 40 < y + h; }
};

constexpr FileNum kSessionSheet = 26630, kConnection = 26631, kSessionList = 25862, kPlayerName = 25864,
                  kResultPopup = 25866;

bool IsFace(std::uint8_t c) { return c >= mkscreen::FACE_FIRST && c <= mkscreen::FACE_LAST; }

double Luminance(const mkscreen::ScreenPicture& p, std::uint8_t c) {
  return 0.299 * p.rgb[3 * c] + 0.587 * p.rgb[3 * c + 1] + 0.114 * p.rgb[3 * c + 2];
}

TEST_F(SessionDataTest, PicturesHaveTheirSheetsSizesAndFacesOnlyUnderTheirButtons) {
  struct Case {
    FileNum file;
    int width, height;  // the sheet's window in pixels (a picture's width is even)
    std::vector<Box> buttons;
  } cases[] = {
      // start, markings, preferences, mission, time limit, leave
      {kSessionSheet,
       640,
       480,
       {{21080, 400, 4040, 3880},
        {21080, 4760, 1400, 1840},
        {23680, 4880, 1280, 1600},
        {21000, 6760, 1760, 1800},
        {23640, 7000, 1440, 1440},
        {23560, 9040, 1640, 1560}}},
      {kConnection, 13720 / 40, 11080 / 40, {}},
      {kSessionList, 9600 / 40, 9600 / 40, {}},
      // OK and cancel
      {kPlayerName, 12080 / 40, 5520 / 40, {{10200, 1960, 1680, 1480}, {10200, 3760, 1680, 1280}}},
      // The session's result pop-up: the whole box, and its close button.
      {kResultPopup, 12080 / 40, 5520 / 40, {{10360, 3480, 1440, 1600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("picture " + std::to_string(c.file));
    const mkscreen::ScreenPicture p = Picture(c.file);
    // The picture covers the window, at most the one column of an even row over.
    ASSERT_GE(p.width, c.width);
    EXPECT_LE(p.width, c.width + 1);
    ASSERT_EQ(p.height, c.height);
    for (const Box& b : c.buttons) {
      int face = 0, all = 0;
      for (int y = b.y / 40 + 1; y < (b.y + b.h) / 40 - 1; ++y)
        for (int x = b.x / 40 + 1; x < (b.x + b.w) / 40 - 1; ++x, ++all) face += IsFace(p.At(x, y));
      EXPECT_GE(face * 2, all) << "button at " << b.x << "," << b.y;
    }
    // A face colour anywhere else would be shaded with the buttons.
    int stray = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (IsFace(p.At(x, y))) {
          bool under = false;
          for (const Box& b : c.buttons) under = under || b.Holds(x, y);
          stray += !under;
        }
    EXPECT_EQ(stray, 0);
  }
}

TEST_F(SessionDataTest, PrintedTextsStandOutFromWhatLiesUnderThem) {
  struct Case {
    const char* what;
    FileNum file;
    Box box;
    std::vector<std::uint8_t> colours;  // every colour printed there
    double contrast;                    // the least difference of brightness
  } cases[] = {
      // The connection sheet: labels (normal and selected), the name field
      // and the six rows.
      {"connection labels", kConnection, {0, 800, 12800, 1600}, {250, 30}, 60},
      {"connection field", kConnection, {480, 3200, 12960, 880}, {250, 30}, 60},
      {"connection rows", kConnection, {480, 4240, 12400, 6 * 720}, {250, 30}, 60},
      {"session list labels", kSessionList, {0, 800, 9600, 2400}, {250, 30}, 60},
      {"session list field", kSessionList, {480, 4000, 8000, 880}, {250, 30}, 60},
      {"session list rows", kSessionList, {480, 5040, 8000, 6 * 720}, {250, 30}, 60},
      {"player name prompt", kPlayerName, {400, 400, 8000, 1600}, {250}, 60},
      {"player name field", kPlayerName, {400, 2160, 8000, 960}, {30}, 60},
      // The session sheet: the title in black, the two columns of settings
      // in white, the heads and rows in light grey and, in group play, the
      // sides' black and grey.
      {"session title", kSessionSheet, {800, 400, 18880, 960}, {0}, 100},
      {"session settings", kSessionSheet, {800, 1360, 9440 + 160 + 9440, 9 * 800}, {15}, 100},
      {"session heads", kSessionSheet, {400, 10960, 24800, 720}, {14}, 100},
      {"session rows", kSessionSheet, {400, 11680, 24800, 7 * 680 + 720}, {14, 1, 10}, 35},
      // The result pop-up: its title in black, its message in white.
      {"result title", kResultPopup, {0, 120, 12080, 2400}, {0}, 60},
      {"result message", kResultPopup, {160, 2400, 9600, 3120}, {15}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const mkscreen::ScreenPicture p = Picture(c.file);
    ASSERT_FALSE(p.pixels.empty());
    // The text is printed on the picture, not past its edge.
    EXPECT_LE((c.box.x + c.box.w) / 40, p.width);
    EXPECT_LE((c.box.y + c.box.h) / 40, p.height);
    double least = 1e9;
    for (int y = c.box.y / 40; y < (c.box.y + c.box.h) / 40 && y < p.height; ++y)
      for (int x = c.box.x / 40; x < (c.box.x + c.box.w) / 40 && x < p.width; ++x)
        for (std::uint8_t colour : c.colours)
          least = std::min(least, std::abs(Luminance(p, p.At(x, y)) - Luminance(p, colour)));
    EXPECT_GE(least, c.contrast);
  }
}

// The pointer file's images: an 8-byte entry each after the 8-byte header,
// the rows in the sprite row code (sprites.h).
struct Icon {
  int width = 0, height = 0;
  std::vector<int> pixels;  // -1 where the image leaves the screen alone
  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Icon DecodeIcon(const std::vector<std::uint8_t>& file, int n) {
  Icon icon;
  if (file.size() < 8) return icon;
  const int count = file[6] | file[7] << 8;
  if (n >= count || file.size() < 8u + 8u * static_cast<std::size_t>(count)) return icon;
  const std::uint8_t* e = &file[8 + 8 * static_cast<std::size_t>(n)];
  icon.height = e[2];
  icon.width = e[3];
  std::size_t at = 8 + 8 * static_cast<std::size_t>(count) +
                   static_cast<std::size_t>(e[4] | e[5] << 8 | e[6] << 16 | static_cast<std::uint32_t>(e[7]) << 24);
  while (icon.pixels.size() < static_cast<std::size_t>(icon.width * icon.height) && at < file.size()) {
    const std::uint8_t code = file[at++];
    if (code < 0x80) {
      for (int k = 0; k <= code && at < file.size(); ++k) icon.pixels.push_back(file[at++]);
    } else if (code == 0x80) {
      if (at >= file.size()) break;
      icon.pixels.insert(icon.pixels.end(), file[at++] + 1u, -1);
    } else {
      if (at >= file.size()) break;
      icon.pixels.insert(icon.pixels.end(), 257u - code, file[at++]);
    }
  }
  icon.pixels.resize(static_cast<std::size_t>(icon.width * icon.height), -1);
  return icon;
}

TEST_F(SessionDataTest, ScrollIconsPointTheirWayOnTheirOwnTiles) {
  const std::vector<std::uint8_t> file = Bytes(0x660D);
  ASSERT_FALSE(file.empty());
  constexpr int kUp = 76, kUpSelected = 73, kDown = 71, kDownSelected = 74, kThumb = 75, kThumbSelected = 80;
  const int all[] = {kUp, kUpSelected, kDown, kDownSelected, kThumb, kThumbSelected};
  for (int n : all) {
    SCOPED_TRACE("icon " + std::to_string(n));
    const Icon icon = DecodeIcon(file, n);
    // Within the bar's 560 units (14 pixels) either way.
    EXPECT_GE(icon.width, 8);
    EXPECT_LE(icon.width, 14);
    EXPECT_GE(icon.height, 8);
    EXPECT_LE(icon.height, 14);
  }
  // The tile: the colour in the middle of the top row inside the border.
  const auto tile = [&](int n) {
    const Icon icon = DecodeIcon(file, n);
    return icon.pixels.empty() ? -2 : icon.At(icon.width / 2, 1);
  };
  EXPECT_EQ(tile(kUp), tile(kDown));
  EXPECT_EQ(tile(kUp), tile(kThumb));
  EXPECT_EQ(tile(kUpSelected), tile(kDownSelected));
  EXPECT_EQ(tile(kUpSelected), tile(kThumbSelected));
  EXPECT_NE(tile(kUp), tile(kUpSelected));
  // An arrow's mark is wide at its base and narrow at its point.
  const auto markRows = [&](int n) {
    const Icon icon = DecodeIcon(file, n);
    const int t = icon.At(icon.width / 2, 1);
    std::vector<int> widths;
    for (int y = 2; y < icon.height - 2; ++y) {
      int w = 0;
      for (int x = 1; x < icon.width - 1; ++x) w += icon.At(x, y) != t;
      if (w > 0) widths.push_back(w);
    }
    return widths;
  };
  for (int n : {kUp, kUpSelected}) {
    const std::vector<int> w = markRows(n);
    ASSERT_GE(w.size(), 3u) << n;
    EXPECT_LT(w.front(), w.back()) << "up arrow " << n;
  }
  for (int n : {kDown, kDownSelected}) {
    const std::vector<int> w = markRows(n);
    ASSERT_GE(w.size(), 3u) << n;
    EXPECT_GT(w.front(), w.back()) << "down arrow " << n;
  }
  // The selected thumb is the thumb on the selected tile.
  const Icon thumb = DecodeIcon(file, kThumb), selected = DecodeIcon(file, kThumbSelected);
  ASSERT_EQ(thumb.pixels.size(), selected.pixels.size());
  const int t = tile(kThumb), s = tile(kThumbSelected);
  for (std::size_t i = 0; i < thumb.pixels.size(); ++i)
    EXPECT_EQ(thumb.pixels[i] == t, selected.pixels[i] == s) << "pixel " << i;
}

TEST_F(SessionDataTest, TextsLieAtTheirNumbersWithTheirParameters) {
  struct Case {
    const char* name;
    TextRef ref, at;
    int params;
    std::size_t longest;  // characters the place it is printed in holds
  } cases[] = {
      {"TEXTCREATEGAME", TEXTCREATEGAME, 715, 0, 40},
      {"TEXTJOINGAME", TEXTJOINGAME, 716, 0, 40},
      {"TEXTSELECTSERVICE", TEXTSELECTSERVICE, 754, 0, 48},
      {"TEXT_ENTERNAME", TEXT_ENTERNAME, 1363, 0, 30},
      {"TEXT_SIGNALTITLE", TEXT_SIGNALTITLE, 734, 0, 40},
      {"TEXT_URGENTTITLE", TEXT_URGENTTITLE, 735, 0, 40},
      {"TEXT_QUIT", TEXT_QUIT, 1294, 0, 48},
      {"TEXT_SESSIONTITLE", TEXT_SESSIONTITLE, 0x0645, 0, 60},
      // The heads in the small font, some 5 pixels a character.
      {"TEXT_SESSIONHEAD_NAME", TEXT_SESSIONHEAD_NAME, 0x0646, 0, 24},
      {"TEXT_SESSIONHEAD_STATE", TEXT_SESSIONHEAD_STATE, 0x0647, 0, 7},
      {"TEXT_SESSIONHEAD_CHAT", TEXT_SESSIONHEAD_CHAT, 0x0648, 0, 48},
      {"TEXT_SESSIONHEAD_KILLS", TEXT_SESSIONHEAD_KILLS, 0x0649, 0, 9},
      {"TEXT_SESSIONHEAD_LOST", TEXT_SESSIONHEAD_LOST, 0x064A, 0, 7},
      {"TEXT_SESSIONHEAD_OTHER", TEXT_SESSIONHEAD_OTHER, 0x064B, 0, 7},
      {"TEXT_SESSIONHEAD_TEAM", TEXT_SESSIONHEAD_TEAM, 0x064C, 0, 9},
      {"TEXT_SESSIONTIMELIMIT", TEXT_SESSIONTIMELIMIT, 0x0746, 1, 40},
      {"TEXT_SESSIONMISSION", TEXT_SESSIONMISSION, 0x0747, 1, 40},
      {"TEXT_SESSIONMISSIONSIDES", TEXT_SESSIONMISSIONSIDES, 0x0748, 1, 40},
      {"TEXT_SESSIONCOUNT_KILLS", TEXT_SESSIONCOUNT_KILLS, 2062, 2, 9},
      {"TEXT_SESSIONCOUNT_LOST", TEXT_SESSIONCOUNT_LOST, 2063, 2, 7},
      {"TEXT_SESSIONCOUNT_OTHER", TEXT_SESSIONCOUNT_OTHER, 2064, 2, 7},
      {"TEXT_SESSIONCOUNT_TEAM", TEXT_SESSIONCOUNT_TEAM, 2065, 2, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ref, c.at);
    const std::string text = Text(c.ref, c.params);
    EXPECT_NE(text, "");
    EXPECT_LE(text.size(), c.longest) << text;
  }
}

TEST_F(SessionDataTest, ListsHoldEveryValueTheScreensShow) {
  struct Case {
    const char* name;
    TextRef list, at;
    int values;              // the list's size
    std::vector<int> shown;  // the indices the screens show it with
    std::size_t longest;
  } cases[] = {
      {"LIST_SESSIONPLAYERSTATE", LIST_SESSIONPLAYERSTATE, 0x1F09, 5, {0, 1, 2, 3, 4}, 7},
      {"LIST_SESSIONMISSION", LIST_SESSIONMISSION, 0x1D09, 3, {0, 1, 2}, 20},
      {"LIST_SESSIONTARGETSIZE", LIST_SESSIONTARGETSIZE, 0x1D0A, 3, {0, 1, 2}, 43},
      {"LIST_SESSIONTIMELIMIT", LIST_SESSIONTIMELIMIT, 0x1E0C, 4, {0, 1, 2, 3}, 24},
      {"LIST_SESSIONREALISM_ON", LIST_SESSIONREALISM_ON, 0x2209, 8, {0, 1, 3, 5, 6}, 43},
      {"LIST_SESSIONREALISM_OFF", LIST_SESSIONREALISM_OFF, 0x220A, 8, {0, 1, 3, 5, 6}, 43},
      {"LIST_SESSIONOPTION_ON", LIST_SESSIONOPTION_ON, 11008, 17, {0, 2, 4, 6, 7, 9, 11, 12, 15, 16}, 43},
      {"LIST_SESSIONOPTION_OFF", LIST_SESSIONOPTION_OFF, 11009, 17, {0, 2, 4, 6, 7, 9, 11, 12, 15, 16}, 43},
      // The result pop-up's messages by the start's code.
      {"LIST_SESSIONRESULT", LIST_SESSIONRESULT, 8448, 7, {3, 4, 5, 6}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.list, c.at);
    // A list of n values lies on page 0x1A + n.
    EXPECT_EQ(TextPageOf(c.list), 0x1A + c.values);
    for (int v : c.shown) {
      const std::string text = Text(TextListRef(TEXTSYSTEM, c.list, v), 0);
      EXPECT_NE(text, "") << v;
      EXPECT_LE(text.size(), c.longest) << text;
    }
  }
  // A set flag and a clear one never read alike.
  for (int v = 0; v < 8; ++v)
    EXPECT_NE(Text(TextListRef(TEXTSYSTEM, LIST_SESSIONREALISM_ON, v), 0),
              Text(TextListRef(TEXTSYSTEM, LIST_SESSIONREALISM_OFF, v), 0))
        << v;
  for (int v = 0; v < 17; ++v)
    EXPECT_NE(Text(TextListRef(TEXTSYSTEM, LIST_SESSIONOPTION_ON, v), 0),
              Text(TextListRef(TEXTSYSTEM, LIST_SESSIONOPTION_OFF, v), 0))
        << v;
}

}  // namespace
