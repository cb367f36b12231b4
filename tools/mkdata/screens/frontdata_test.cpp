// The front end's pictures under what the screens draw on them, read from
// the sample data set: quick flight's rows and description lie on one dark
// colour that the shaded fonts' white stands out on, with aircraft in the
// board's free corner; the game kinds' pictures differ only where the sheet
// redraws when the kind changes.
#include <algorithm>
#include <set>

#include "datasettest.h"

namespace {

class FrontDataTest : public DataSetTest {
 protected:
  FrontDataTest() : DataSetTest("frontdata", false) {}
};

// A box of the screen in logical units, and its pixels at 640 x 480.
struct Box {
  int x, y, w, h;
};
std::set<int> ColoursIn(const mkscreen::ScreenPicture& p, const Box& b, int fromX = 0) {
  std::set<int> colours;
  for (int y = b.y / 40; y < (b.y + b.h) / 40; ++y)
    for (int x = std::max(b.x / 40, fromX); x < (b.x + b.w) / 40; ++x) colours.insert(p.At(x, y));
  return colours;
}

TEST_F(FrontDataTest, QuickFlightPrintsOnOneDarkColourAndShowsAircraft) {
  const mkscreen::ScreenPicture quick = Picture(0x650B);
  ASSERT_EQ(quick.width, 640);
  ASSERT_EQ(quick.height, 480);
  // Both sheets print in colour 0 with the shaded fonts.
  const int kInk = ShadedInk(0);
  struct Case {
    const char* what;
    Box box;
    int fromX;  // pixels left of it lie under no text
  };
  std::vector<Case> cases;
  // The rows are right-aligned, and no name is 330 pixels long: left of 300
  // lie the description panel's corner (the two sheets share the picture)
  // and the aircraft, under no name.
  for (int i = 0; i <= 8; ++i) {
    cases.push_back({"aircraft row", {1200, i < 8 ? 4000 + 1440 * i : 15520, 24000, 1440}, 300});
    cases.push_back({"mission row", {8000, i < 8 ? 6000 + 1440 * i : 17520, 17200, 1440}, 300});
  }
  cases.push_back({"description", {400, 400, 9600, 7200}, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " at " << c.box.x << "," << c.box.y);
    const std::set<int> under = ColoursIn(quick, c.box, c.fromX);
    // One colour: no rim, sky or picture crosses the text.
    ASSERT_EQ(under.size(), 1u);
    EXPECT_GE(Contrast(quick.rgb, kInk, *under.begin()), 7.0);
  }
  // The board's free corner below the description holds the aircraft: many
  // of its pixels are not the board's colour.
  const int board = *ColoursIn(quick, cases[0].box).begin();
  const Box corner{1200, 9040, 10400, 8400};
  int other = 0, all = 0;
  for (int y = corner.y / 40; y < (corner.y + corner.h) / 40; ++y)
    for (int x = corner.x / 40; x < (corner.x + corner.w) / 40; ++x) {
      ++all;
      other += quick.At(x, y) != board;
    }
  EXPECT_GT(other, all / 6) << "no aircraft on the board";
  EXPECT_GE(ColoursIn(quick, corner).size(), 4u);
}

TEST_F(FrontDataTest, TheGameKindsDifferOnlyInsideThePictureArea) {
  // Kinds 0 to 3, and the picture area the sheet redraws when the kind
  // changes (pixels); the rest of the screen keeps the first kind's picture.
  const FileNum kinds[] = {0x650E, 0x6512, 0x6511, 0x6510};
  constexpr int kLeft = 320, kTop = 216;
  std::vector<mkscreen::ScreenPicture> pictures;
  for (FileNum f : kinds) pictures.push_back(Picture(f));
  for (const mkscreen::ScreenPicture& p : pictures) {
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
  }
  // The video's window (pixels). Kind 1 has no film (its video's number is
  // the no-video one): the sheet draws its picture into the window too, so
  // its presentation is painted there, where the others' films play.
  constexpr int kWinLeft = 303, kWinTop = 14, kWinW = 320, kWinH = 200;
  constexpr std::size_t kNoFilm = 1;
  auto inWindow = [&](int x, int y) {
    return x >= kWinLeft && x < kWinLeft + kWinW && y >= kWinTop && y < kWinTop + kWinH;
  };
  for (std::size_t k = 1; k < pictures.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "kind " << k);
    int outside = 0, inside = 0, window = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool differ = pictures[k].At(x, y) != pictures[0].At(x, y);
        if (k == kNoFilm && inWindow(x, y))
          window += differ;
        else
          (x >= kLeft && y >= kTop ? inside : outside) += differ;
      }
    EXPECT_EQ(outside, 0) << "the kind shows outside the picture area";
    EXPECT_GT(inside, 320 * 264 / 2) << "the picture area looks like the first kind's";
    if (k == kNoFilm) {
      EXPECT_GT(window, kWinW * kWinH * 3 / 4) << "the window shows the films' dark screen, not a presentation";
      std::set<int> colours;
      for (int y = kWinTop; y < kWinTop + kWinH; ++y)
        for (int x = kWinLeft; x < kWinLeft + kWinW; ++x) colours.insert(pictures[k].At(x, y));
      EXPECT_GE(colours.size(), 12u) << "the presentation is no scene";
    }
  }
}

}  // namespace
