// The flight set-up and the roster as a player reads them in the front end's
// own 640 x 480 mode, headless from the main menu: a career of the first kind
// started under a typed name, its first mission left by the exit key, and
// from the next mission's squadron page the flight set-up and then its
// roster, each grabbed (F12). Every text these sheets print over their
// pictures must stand out from what lies under it, and the legend's labels
// must lie whole inside their boxes at the right edge of the screen.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "ui/frontscript.h"
#include "ui/headlessrun.h"
#include "ui/iffgrab.h"
#include "ui/prefs/legible.h"

namespace {

using namespace headlessrun;
using namespace frontscript;

constexpr Spot kCareers{Px(6800, 12000), Px(400 + 2 * 1440, 1440)};
// The home page's squadron, the squadron page's flight set-up and the
// flight set-up's roster button.
constexpr Spot kHomeSquadron{Px(kPage + 2920, 1480), Px(4560, 1920)};
constexpr Spot kFlightSetup{Px(kPage + 2840, 1480), Px(6440, 1760)};
constexpr Spot kRoster{Px(23000, 1480), Px(3280, 2000)};

std::string Trail(const Outcome& r) { return r.Trail({"FRONT", "PREFS", "FLIGHT.MAP"}); }

std::uint32_t Colour(const iffgrab::Grab& g, int x, int y) {
  const std::uint8_t* c = &g.palette[3 * g.At(x, y)];
  return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
}

struct Text {
  const char* what;
  int x, y, w, h;  // logical units of the 640 x 480 mode
  int ring;        // pixels round the box where nothing may be printed
};

// The texts of a grab over its sheet's picture (a full screen at 0, 0, drawn
// in the grab's palette: the picture's own).
void ExpectLegible(const iffgrab::Grab& grab, const iffgrab::Grab& picture, const std::vector<Text>& texts) {
  ASSERT_EQ(grab.width, 640);
  ASSERT_EQ(picture.width, 640);
  const auto screen = [&](int x, int y) { return Colour(grab, x, y); };
  const auto under = [&](int x, int y) {
    const std::uint8_t* c = &grab.palette[3 * picture.At(x, y)];
    return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.what);
    const int x = t.x / 40, y = t.y / 40, w = std::min(t.w / 40, 640 - x), h = t.h / 40;
    const legible::Ink ink = legible::Measure(screen, under, x, y, w, h, t.ring, 640, 480);
    EXPECT_GT(ink.pixels, 20) << "no text";
    EXPECT_EQ(ink.outside, 0) << "the text leaves its box";
    EXPECT_GE(ink.contrast, 4.5);
  }
}

TEST(SquadRead, TheFlightSetUpAndTheRosterReadInTheFrontEndsMode) {
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  const std::string reportPage = FrontFile(MissionRec.U16(MR_PICTURE_REPORTPAGE));
  const std::string rosterName = FrontFile(25956);
  ASSERT_FALSE(reportPage.empty());
  ASSERT_FALSE(rosterName.empty());
  iffgrab::Grab setupPicture, rosterPicture;
  ASSERT_TRUE(setupPicture.Read(Bytes(kFront.parent_path() / "PREFS" / "FLTSETUP.LBM")));
  ASSERT_TRUE(rosterPicture.Read(Bytes(kFront / rosterName)));

  fs::remove_all(UserDir());
  std::string s = Click(5, 100, 100) + At(60, kCareers) + At(140, kKindAccept);
  s += At(240, kName) + Move(340, kNameTab);
  const int pass = Type(s, 360, "Lt. Test");
  s += At(pass + 40, kFirstDescription) + At(pass + 200, kStart);
  s += WaitFor(pass + 300, "FLIGHT.MAP") + At(pass + 301, kMovie) + Press(pass + 400, kEsc);
  s += WaitFor(pass + 410, reportPage) + At(pass + 560, kReportContinue);
  s += At(pass + 900, kHomeSquadron) + At(pass + 1100, kFlightSetup) + WaitFor(pass + 1110, "FLTSETUP.LBM");
  s += Move(pass + 1120, {2, 470}) + Press(pass + 1200, kGrab);
  s += At(pass + 1300, kRoster) + WaitFor(pass + 1310, rosterName) + Move(pass + 1320, {2, 470});
  s += Press(pass + 1400, kGrab);
  const Outcome run = Skyduel(s, "", 120);
  const std::vector<iffgrab::Grab> grabs = Grabs();
  ASSERT_EQ(grabs.size(), 2u) << run.err << "\nread:" << Trail(run);

  {
    SCOPED_TRACE("the flight set-up");
    // The legend at the right edge (its boxes reach two pixels past it), the
    // notice that a pilot who is no flight commander gets over the chart,
    // the flight rows' labels, and the first flight's title in its picture.
    ExpectLegible(grabs[0], setupPicture,
                  {{"the legend's higher label", 21680, 11480, 4000, 800, 2},
                   {"the legend's level label", 21680, 14160, 4000, 800, 2},
                   {"the legend's lower label", 21680, 16880, 4000, 800, 2},
                   {"the notice", 14480 + 80, 1160 + 80, 6720 - 160, 4480 - 160, 0},
                   {"the first flight row's label", 480, 16760, 4800, 560, 0}});
  }
  {
    SCOPED_TRACE("the roster");
    // The first block's names and title, the fourth block's names.
    ExpectLegible(grabs[1], rosterPicture,
                  {{"the first block's names", 1360, 2800, 6760, 6720, 0},
                   {"the first block's title", 1280, 240, 5080, 1600, 0},
                   {"the fourth block's names", 14920, 12440, 6760, 6720, 0}});
  }
}

}  // namespace
