// What the squadron's screens (the flight set-up, the roster, the orders
// pop-ups and the markings screen) read from the sample data set, read the
// way the game reads it: the file manager on the data set the build made,
// and the text system over its pages.
//
// - every picture they name opens by its number, has the size its screen
//   draws it at, and shows a button face (the recolour range the screens
//   shade) under every hot-spot they place over it;
// - every text and list they name has its text, a list every value the
//   screens index it with, a text the parameters the screens give it;
// - the markings screen's keys release what they start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

class SquadronDataTest : public DataSetTest {
 protected:
  SquadronDataTest() : DataSetTest("squaddata", true) {}
};

struct Box {
  int x, y, w, h;  // logical units, 40 to the pixel
};

struct ScreenPictureCase {
  const char* name;
  FileNum file;
  int width, height;
  std::vector<Box> hotSpots;
};

// The buttons each screen places over its picture (the screens' own
// rectangles), and the boxes each rests on.
std::vector<ScreenPictureCase> Cases() {
  std::vector<Box> markings = {{23800, 2520, 1360, 1480}, {15240, 1200, 1520, 2080}, {19640, 3360, 440, 920},
                               {19040, 3360, 440, 920},   {19640, 280, 440, 920},    {19040, 280, 440, 920},
                               {20160, 1480, 1280, 840},  {22080, 1480, 1320, 840},  {21480, 1440, 560, 120},
                               {21680, 560, 840, 840},    {20240, 2440, 3080, 840},  {23560, 520, 1840, 1680}};
  for (int row = 0; row < 7; ++row) {
    const int y = row == 0 ? 4560 : 6560 + 2040 * (row - 1);
    markings.push_back({24600, y, 600, 640});
    markings.push_back({24600, y + 680, 600, 400});
    markings.push_back({24600, y + 1120, 600, 640});
  }
  std::vector<Box> roster = {{23880, 7520, 1360, 1480}, {12560, 200, 320, 640}, {13400, 5000, 320, 640},
                             {12560, 9840, 320, 640},   {12080, 200, 320, 640}, {12920, 5000, 320, 640},
                             {12080, 9840, 320, 640}};
  for (int b = 0; b < 4; ++b) {
    const int h = (b == 0 || b == 2) ? 6360 : 19920, v = b < 2 ? 240 : 9880;
    roster.push_back({h, v, 720, 1400});
    roster.push_back({h + 960, v, 720, 1400});
  }
  const std::vector<Box> question = {{10200, 1960, 1360, 1480}, {10200, 3760, 1440, 1280}};
  return {
      {"flight set-up",
       26625,
       640,
       480,
       {{24040, 7560, 1440, 1480},
        {22040, 7640, 1440, 1280},
        {24040, 1040, 960, 1880},
        {22480, 1040, 960, 1880},
        {23000, 3280, 1480, 2000},
        {22040, 5600, 1560, 1800},
        {23880, 5720, 1480, 1680}}},
      {"roster", 25956, 640, 480, roster},
      {"orders pop-up", 25955, 412, 344, {}},
      {"markings, multiplayer", 25891, 640, 480, markings},
      {"markings, modes 0 and 8", 0x6524, 640, 480, markings},
      {"markings, modes 1, 2 and 9", 0x6525, 640, 480, markings},
      {"markings, mode 3", 0x6526, 640, 480, markings},
      {"markings question, modes 0, 3 and 8", 25970, 302, 138, question},
      {"markings question, mode 1", 25971, 302, 138, question},
      {"markings question, modes 2 and 9", 25972, 302, 138, question},
  };
}

TEST_F(SquadronDataTest, PicturesShowAButtonUnderEveryHotSpot) {
  for (const ScreenPictureCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    mkscreen::ScreenPicture picture;
    ASSERT_TRUE(mkscreen::ReadPictureFile(Bytes(c.file), picture));
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    for (const Box& b : c.hotSpots) {
      // Inside the box's rim, most pixels must be the face the screen shades.
      const int x0 = b.x / 40 + 1, y0 = b.y / 40 + 1, x1 = (b.x + b.w) / 40 - 1, y1 = (b.y + b.h) / 40 - 1;
      ASSERT_LT(x0, x1);
      ASSERT_LE(y0, y1);
      ASSERT_LE(x1, picture.width);
      ASSERT_LE(y1, picture.height);
      int face = 0, all = 0;
      for (int y = y0; y < std::max(y1, y0 + 1); ++y)
        for (int x = x0; x < x1; ++x, ++all)
          face += picture.At(x, y) >= mkscreen::FACE_FIRST && picture.At(x, y) <= mkscreen::FACE_LAST;
      EXPECT_GE(face * 2, all) << "button at " << b.x << "," << b.y;
    }
  }
}

TEST_F(SquadronDataTest, OrdersDescriptionBoxIsOnePlainColour) {
  // The pop-up repaints the box from its picture before each description:
  // anything drawn there would show through every text.
  mkscreen::ScreenPicture picture;
  ASSERT_TRUE(mkscreen::ReadPictureFile(Bytes(25955), picture));
  const std::uint8_t plain = picture.At(3760 / 40, 9200 / 40);
  for (int y = 9200 / 40; y < (9200 + 4560) / 40 && y < picture.height; ++y)
    for (int x = 3760 / 40; x < (3760 + 11040) / 40; ++x) ASSERT_EQ(picture.At(x, y), plain) << x << "," << y;
}

TEST_F(SquadronDataTest, TextsHaveTheirWordingAndParameters) {
  struct Case {
    const char* name;
    TextRef ref;
    int params;
  } cases[] = {
      {"TEXT_MORALE_ETC", TEXT_MORALE_ETC, 0},
      {"TEXT_RANGE_ETC", TEXT_RANGE_ETC, 0},
      {"TEXT_ORDERS", TEXT_ORDERS, 0},
      {"TEXT_ORDERLIST", TEXT_ORDERLIST, 0},
      {"TEXT_LOWER", TEXT_LOWER, 0},
      {"TEXT_LEADERALT", TEXT_LEADERALT, 0},
      {"TEXT_HIGHER", TEXT_HIGHER, 0},
      {"TEXT_AVAILABLEAC", TEXT_AVAILABLEAC, 0},
      {"TEXT_USEDAC", TEXT_USEDAC, 0},
      {"TEXT_ORDERSIGNORED", TEXT_ORDERSIGNORED, 0},
      {"TEXT_ROVINGCOMMISSIONSOLO", TEXT_ROVINGCOMMISSIONSOLO, 0},
      {"TEXT_JASTA", TEXT_JASTA, 0},
      {"TEXT_SQUADRON", TEXT_SQUADRON, 0},
      {"TEXT_PAINTSUREALL", TEXT_PAINTSUREALL, 0},
      {"TEXT_PAINTSURESTAFFEL", TEXT_PAINTSURESTAFFEL, 0},
      {"TEXT_PAINTSUREFLIGHT", TEXT_PAINTSUREFLIGHT, 0},
      {"TEXT_PAINTSUREJASTA", TEXT_PAINTSUREJASTA, 0},
      {"TEXT_PAINTSURESQUADRON", TEXT_PAINTSURESQUADRON, 0},
      {"TEXT_PAINTSURE1", TEXT_PAINTSURE1, 1},
      {"TEXT_FLIGHTINFO", TEXT_FLIGHTINFO, 3},
  };
  for (const Case& c : cases) EXPECT_NE(Text(c.ref, c.params), "") << c.name;
  // The formation names the pictures title: the flights' eight and the
  // squadron's five.
  for (TextRef f = TEXT_FLATV; f <= TEXT_SHEPHERD; ++f) EXPECT_NE(Text(f, 0), "") << f;
  for (TextRef f = TEXT_STACKEDLINE; f <= TEXT_ABREAST; ++f) EXPECT_NE(Text(f, 0), "") << f;
}

TEST_F(SquadronDataTest, ListsHoldEveryValueTheScreensShow) {
  struct Case {
    const char* name;
    TextRef list;
    int values;  // what the screens index it with: 0 .. values - 1
  } cases[] = {
      {"LIST_MORALE", LIST_MORALE, 256 / 40 + 1},  // morale / 40
      {"LIST_CHAR", LIST_CHAR, 4},                 // a pilot's two character bits
      {"LIST_SKILL", LIST_SKILL, 15 / 3 + 1},      // experience (at most 15) / 3
      {"LIST_STAFFEL", LIST_STAFFEL, 4},
      {"LIST_FLIGHT", LIST_FLIGHT, 4},
      {"LISTFLIGHTLETTER", LISTFLIGHTLETTER, 3},
      {"LISTPILOTORDERSTITLE", LISTPILOTORDERSTITLE, 5},
      {"LISTPILOTORDERSTEXT", LISTPILOTORDERSTEXT, 5},
      {"LISTFLIGHTORDERSTITLE", LISTFLIGHTORDERSTITLE, 6},
      {"LISTFLIGHTORDERSTEXT", LISTFLIGHTORDERSTEXT, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A list of n values lies on page 0x1A + n.
    EXPECT_EQ(TextPageOf(c.list), 0x1A + c.values);
    for (int v = 0; v < c.values; ++v) EXPECT_NE(Text(TextListRef(TEXTSYSTEM, c.list, v), 0), "") << v;
  }
}

TEST_F(SquadronDataTest, MarkingsKeysReleaseWhatTheyStart) {
  // Events 13 to 16 start turning or zooming the model, 17 to 20 stop the
  // same motion: every key that starts one must stop it again on release.
  const std::vector<std::uint8_t> bytes = Bytes(0x7502);
  ASSERT_FALSE(bytes.empty());
  struct Entry {
    int key, shifts, kind, event;
  };
  std::vector<Entry> entries;
  bool ended = false;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    if (bytes[i + 2] == 5) {
      ended = true;
      break;
    }
    entries.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
  }
  EXPECT_TRUE(ended);
  constexpr int HIT = 0, REL = 3;
  for (int start = 13; start <= 16; ++start) {
    SCOPED_TRACE(start);
    int starts = 0;
    for (const Entry& e : entries) {
      if (e.event != start) continue;
      EXPECT_EQ(e.kind, HIT);
      ++starts;
      bool released = false;
      for (const Entry& r : entries)
        released |= r.key == e.key && r.shifts == e.shifts && r.kind == REL && r.event == start + 4;
      EXPECT_TRUE(released) << "key " << e.key;
    }
    EXPECT_GT(starts, 0);
  }
}

}  // namespace
