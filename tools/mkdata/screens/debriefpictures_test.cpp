// What the screens after a flight (the outcome and career-end frames, the
// casualty notice, the interlude, the combat report's and the next-mission
// frame's pages) read from the sample data set, read the way the game reads
// it: the file manager on the data set the build made.
//
// - every picture opens by its number at the size its screen draws it, with
//   a button face under every hot-spot and the face colours (which the
//   screens shade) nowhere else;
// - the outcome frames keep the tab area one colour for the tab board, a good
//   outcome's scene is lighter than a bad one's, and no two scenes are alike;
// - the casualty notice's text lies on one plain colour of paper that its
//   lettering reads on;
// - every game mode's template names the two pages, and the report's music
//   is there as XMIDI;
// - the drawing statements these pictures brought to mkscreen (gradient,
//   ellipse, poly) fill what they say and refuse what they cannot draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "files/fileman.h"
#include "general/gamestate.h"
#include "general/getset.h"
#include "general/missionrec.h"
#include "general/settings.h"
#include "platform/osfile.h"
#include "screendraw.h"
#include "datasettest.h"

namespace {

class DebriefDataTest : public DataSetTest {
 protected:
  DebriefDataTest() : DataSetTest("debriefdata", false) {}
};

struct Box {
  int x, y, w, h;  // logical units, 40 to the pixel
  bool Holds(int px, int py) const { return px * 40 >= x && px * 40 < x + w && py * 40 >= y && py * 40 < y + h; }
};

constexpr Box kTabArea{560, 5440, 16480, 11360};
constexpr Box kColumn{20680, 0, 4920, 19200};
constexpr Box kOutcomeButton{21240, 400, 4080, 4000};

// Game modes 0, 3 and 8; modes 2 and 9; mode 1.
const std::vector<FileNum> kOutcomePictures = {25997, 25998, 25999, 26000, 26001, 26002, 26007, 26008, 26009,
                                               26010, 26011, 26013, 26014, 26015, 26016, 26017, 26018};
// The pictures a good outcome chooses (the best results and the good ends of
// a career) and those of the bad ones (the player wounded or a career lost,
// the pool run down, the squadron's average fallen).
const std::vector<FileNum> kGoodOutcomes = {25998, 26002, 26008, 26011, 26014, 26018};
const std::vector<FileNum> kBadOutcomes = {25999, 26000, 26007, 26009, 26013, 26015, 26016};

struct PictureCase {
  FileNum file;
  int width, height;
  std::vector<Box> buttons;
};

std::vector<PictureCase> Cases() {
  std::vector<PictureCase> cases;
  for (FileNum f : kOutcomePictures) cases.push_back({f, 640, 480, {kOutcomeButton}});
  for (FileNum f : std::initializer_list<FileNum>{26004, 26005, 26006})
    cases.push_back({f, 640, 480, {{21080, 760, 4080, 3920}}});
  cases.push_back({25889, 640, 480, {{18120, 1240, 2600, 2720}}});
  cases.push_back({25887, 412, 284, {}});
  // The combat report's page of the careers and of both quick flight groups.
  for (FileNum f : std::initializer_list<FileNum>{0x65CC, 0x653D, 0x6540})
    cases.push_back({f, 124, 270, {{3160, 8920, 1400, 1480}}});
  cases.push_back({0x65CD, 124, 270, {{560, 400, 3720, 3640}, {2760, 8920, 1800, 1480}}});
  return cases;
}

bool IsFace(std::uint8_t c) { return c >= mkscreen::FACE_FIRST && c <= mkscreen::FACE_LAST; }

TEST_F(DebriefDataTest, PicturesHaveTheirSizeAndFacesOnlyUnderTheirButtons) {
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE("picture " + std::to_string(c.file));
    const mkscreen::ScreenPicture picture = Picture(c.file);
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    for (const Box& b : c.buttons) {
      const int x0 = b.x / 40 + 1, y0 = b.y / 40 + 1, x1 = (b.x + b.w) / 40 - 1, y1 = (b.y + b.h) / 40 - 1;
      ASSERT_LE(x1, picture.width);
      ASSERT_LE(y1, picture.height);
      int face = 0, all = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) face += IsFace(picture.At(x, y));
      EXPECT_GE(face * 2, all) << "button at " << b.x << "," << b.y;
    }
    // A face colour anywhere else would be shaded with the buttons.
    int stray = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        if (IsFace(picture.At(x, y)) &&
            std::none_of(c.buttons.begin(), c.buttons.end(), [&](const Box& b) { return b.Holds(x, y); }))
          ++stray;
    EXPECT_EQ(stray, 0);
  }
}

// The mean brightness of an outcome picture's scene: what lies outside the
// tab area and the right-hand column.
double SceneBrightness(const mkscreen::ScreenPicture& p) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (kTabArea.Holds(x, y) || kColumn.Holds(x, y)) continue;
      const std::uint8_t c = p.At(x, y);
      sum += 0.299 * p.rgb[3 * c] + 0.587 * p.rgb[3 * c + 1] + 0.114 * p.rgb[3 * c + 2];
      ++n;
    }
  return sum / n;
}

TEST_F(DebriefDataTest, OutcomeFramesKeepTheTabAreaClearAndTheirMoods) {
  std::vector<mkscreen::ScreenPicture> pictures;
  for (FileNum f : kOutcomePictures) {
    SCOPED_TRACE("picture " + std::to_string(f));
    pictures.push_back(Picture(f));
    const mkscreen::ScreenPicture& p = pictures.back();
    ASSERT_EQ(p.pixels.size(), 640u * 480u);
    // The tab board slides over the area: the area is one colour, the
    // scene only round it.
    const std::uint8_t clear = p.At(kTabArea.x / 40, kTabArea.y / 40);
    int other = 0;
    for (int y = kTabArea.y / 40; y < (kTabArea.y + kTabArea.h) / 40; ++y)
      for (int x = kTabArea.x / 40; x < (kTabArea.x + kTabArea.w) / 40; ++x) other += p.At(x, y) != clear;
    EXPECT_EQ(other, 0);
  }
  const auto brightness = [&](FileNum f) {
    const auto at = std::find(kOutcomePictures.begin(), kOutcomePictures.end(), f) - kOutcomePictures.begin();
    return SceneBrightness(pictures[static_cast<std::size_t>(at)]);
  };
  double darkestGood = 1e9, lightestBad = 0;
  for (FileNum f : kGoodOutcomes) darkestGood = std::min(darkestGood, brightness(f));
  for (FileNum f : kBadOutcomes) lightestBad = std::max(lightestBad, brightness(f));
  EXPECT_GT(darkestGood, lightestBad + 10);
  // Every scene differs from every other in a good part of its pixels.
  for (std::size_t a = 0; a < pictures.size(); ++a)
    for (std::size_t b = a + 1; b < pictures.size(); ++b) {
      int differ = 0, scene = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          if (kTabArea.Holds(x, y) || kColumn.Holds(x, y)) continue;
          ++scene;
          differ += pictures[a].At(x, y) != pictures[b].At(x, y);
        }
      EXPECT_GT(differ * 5, scene) << kOutcomePictures[a] << " and " << kOutcomePictures[b];
    }
}

TEST_F(DebriefDataTest, CasualtyNoticeTextLiesOnPlainPaper) {
  // The body from 4480,4120, the names from 6400,5200 (18 lines of 560) and
  // the days' column from 10800, 4400 wide.
  const Box text{4480, 4120, 11360, 5200 + 18 * 560 - 4120};
  for (FileNum f : std::initializer_list<FileNum>{26004, 26005, 26006}) {
    SCOPED_TRACE("picture " + std::to_string(f));
    const mkscreen::ScreenPicture p = Picture(f);
    ASSERT_EQ(p.width, 640);
    const std::uint8_t paper = p.At(text.x / 40, text.y / 40);
    for (int y = text.y / 40; y < (text.y + text.h) / 40; ++y)
      for (int x = text.x / 40; x < (text.x + text.w) / 40; ++x) ASSERT_EQ(p.At(x, y), paper) << x << "," << y;
    // The lists and the body in colour 15, the footer in 14, shaded: each
    // reads on the paper.
    for (int colour : {15, 14}) EXPECT_GE(Contrast(p.rgb, ShadedInk(colour), paper), 4.5) << "colour " << colour;
  }
}

TEST_F(DebriefDataTest, EveryTemplateNamesThePagesAfterAFlight) {
  for (int mode = 0; mode < GAMEMODE_COUNT; ++mode) {
    SCOPED_TRACE("game mode " + std::to_string(mode));
    const MissionTemplate* t = ModeTemplateTable[mode];
    ASSERT_NE(t, nullptr);
    for (int offset : {MR_PICTURE_REPORTPAGE, MR_PICTURE_NEXTMISSIONPAGE}) {
      const FileNum page = Get16At(t->bytes, static_cast<std::size_t>(offset));
      const mkscreen::ScreenPicture p = Picture(page);
      EXPECT_EQ(p.width, 124) << "+" << offset;
      EXPECT_EQ(p.height, 270) << "+" << offset;
    }
    EXPECT_NE(t->bytes[MR_PICTURE_REPORTPAGE] | t->bytes[MR_PICTURE_REPORTPAGE + 1] << 8,
              t->bytes[MR_PICTURE_NEXTMISSIONPAGE] | t->bytes[MR_PICTURE_NEXTMISSIONPAGE + 1] << 8);
  }
}

TEST_F(DebriefDataTest, ReportMusicIsThereAsXmidi) {
  for (FileNum f = 29457; f <= 29462; ++f) {
    SCOPED_TRACE("music " + std::to_string(f));
    const std::vector<std::uint8_t> b = Bytes(f);
    ASSERT_GT(b.size(), 64u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "FORM");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "XDIR");
    const std::string all(b.begin(), b.end());
    EXPECT_NE(all.find("XMID"), std::string::npos);
    EXPECT_NE(all.find("EVNT"), std::string::npos);
  }
}

// A source of a small picture (scale 10, so 10 units to the pixel) drawn
// into `out`; the reason when it is refused.
std::string Draw(const std::string& body, mkscreen::ScreenPicture& out) {
  std::istringstream in("palette palette.txt\nsize 20 10\nscale 10\nfill 0\n" + body);
  std::string why;
  return mkscreen::DrawScreen(in, SKYDUEL_GRAPHICS_SOURCE_DIR, out, &why) ? "" : why;
}

TEST(ScreenDrawing, GradientEllipseAndPolyFillTheirBoxes) {
  mkscreen::ScreenPicture p;
  // Four colours from the top down over eight rows: two rows each; the
  // column beside the box untouched.
  ASSERT_EQ(Draw("gradient 10 13 0 0 100 80\n", p), "");
  for (int y = 0; y < 8; ++y) EXPECT_EQ(p.At(5, y), 10 + y / 2) << y;
  EXPECT_EQ(p.At(5, 9), 0);
  EXPECT_EQ(p.At(12, 0), 0);
  // Running down the palette works the same way.
  ASSERT_EQ(Draw("gradient 13 10 0 0 100 40\n", p), "");
  EXPECT_EQ(p.At(0, 0), 13);
  EXPECT_EQ(p.At(0, 3), 10);

  // An ellipse fills its middle, not its box's corners.
  ASSERT_EQ(Draw("ellipse 7 0 0 100 100\n", p), "");
  EXPECT_EQ(p.At(5, 5), 7);
  EXPECT_EQ(p.At(0, 0), 0);
  EXPECT_EQ(p.At(9, 9), 0);
  EXPECT_EQ(p.At(15, 5), 0);

  // A triangle from the top left: below its slanted edge only.
  ASSERT_EQ(Draw("poly 9 0 0 200 100 0 100\n", p), "");
  EXPECT_EQ(p.At(1, 8), 9);
  EXPECT_EQ(p.At(18, 1), 0);
  EXPECT_EQ(p.At(18, 9), 9);
  // A shape thinner than a pixel still draws in its column, never outside.
  ASSERT_EQ(Draw("poly 9 52 0 56 0 56 100 52 100\n", p), "");
  int drawn = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      if (p.At(x, y) == 9) {
        ++drawn;
        EXPECT_EQ(x, 5);
      }
  EXPECT_EQ(drawn, 10);
  // Corners off the picture are clipped.
  ASSERT_EQ(Draw("poly 9 -100 -100 400 -100 400 400 -100 400\n", p), "");
  EXPECT_EQ(p.At(0, 0), 9);
  EXPECT_EQ(p.At(19, 9), 9);
}

TEST(ScreenDrawing, RefusedStatementsSayWhichLine) {
  struct Case {
    const char* body;
    const char* why;
  } cases[] = {
      {"gradient 10 300 0 0 10 10\n", "line 5: gradient wants two colours and a box"},
      {"gradient 10 12 0 0 0 10\n", "line 5: gradient wants two colours and a box"},
      {"ellipse 7 0 0 10\n", "line 5: ellipse wants a colour and a box"},
      {"poly 9 0 0 10 10\n", "line 5: poly wants a colour and three or more corners"},
      {"poly 9 0 0 10 10 20\n", "line 5: poly wants a colour and three or more corners"},
      {"poly 256 0 0 10 0 0 10\n", "line 5: poly wants a colour and three or more corners"},
      {"poly 9 0 0 10 0 20 0\n", "line 5: poly wants corners that span a box"},
  };
  for (const Case& c : cases) {
    mkscreen::ScreenPicture p;
    EXPECT_EQ(Draw(c.body, p), c.why) << c.body;
  }
}

}  // namespace
