// The preferences as a player meets them, headless: from the main menu the
// preferences dialog, its first option panel, one of the flight parameters
// switched on the panel and accepted, the dialog closed and the menu's quit;
// settings.cfg holds the switched bit and nothing else changed, and the next
// run starts with it (switching it again gives back the first file).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ui/headlessrun.h"

namespace {

using namespace headlessrun;

// Where the screens' buttons and rows lie, in window pixels of the 640 x 480
// mode (1/40 of the logical units).
// The main menu's TEXT_PREFERENCES button (the first, 36 high from y 10) and
// its TEXT_QUIT button (the eighth).
constexpr int kMenuX = 300, kMenuPrefsY = 28, kMenuQuitY = 280;
// The dialog: option panel one at 23200,640 1880x1720; close at 23920,8760 1000x1440.
constexpr int kPanelOneX = (23200 + 940) / 40, kPanelOneY = (640 + 860) / 40;
constexpr int kCloseX = (23920 + 500) / 40, kCloseY = (8760 + 720) / 40;
// Option panel one at 280,2200 of the dialog: the row of flight parameter
// bit 2 (editable outside a session and in one) at 10520,2400 8400x2200; accept
// at 16480,560 1360x1480.
constexpr int kPanelX = 280, kPanelY = 2200;
constexpr int kBitTwoX = (kPanelX + 10520 + 4200) / 40, kBitTwoY = (kPanelY + 2400 + 1100) / 40;
constexpr int kAcceptX = (kPanelX + 16480 + 680) / 40, kAcceptY = (kPanelY + 560 + 740) / 40;

// settings.cfg: a 27-byte header, then the 77-byte record; the flight
// parameters are the record's 16-bit word at +40 (low byte first).
constexpr std::size_t kFlightParamsLow = 27 + 40;
constexpr std::uint8_t kBitTwo = 1u << 2;

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The front end's pictures the run read, in order: where a run stopped.
std::string Trail(const Outcome& r) { return r.Trail({"FRONT", "PREFS"}); }

// Menu, preferences, option panel one, the bit's row, accept, close, quit.
std::string SwitchBitTwo() {
  return std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, kMenuPrefsY) +
         Click(120, kPanelOneX, kPanelOneY) + Click(180, kBitTwoX, kBitTwoY) + Click(240, kAcceptX, kAcceptY) +
         Click(300, kCloseX, kCloseY) + Click(360, kMenuX, kMenuQuitY);
}

TEST(PrefsEnd, ABitSwitchedOnAPanelReachesTheSettingsFileAndTheNextRun) {
  fs::remove_all(UserDir());
  // The settings file as a run that changes nothing leaves it.
  const Outcome plain = Skyduel(std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, kMenuQuitY), "", 30);
  ASSERT_EQ(plain.code, 0) << plain.err;
  const std::vector<std::uint8_t> before = Bytes(SettingsFile());
  ASSERT_GT(before.size(), kFlightParamsLow) << "no settings file after the menu's quit";

  const Outcome first = Skyduel(SwitchBitTwo(), "", 40);
  ASSERT_LT(first.IndexOf("FRONT\\FLYINGPG.LBM"), first.reads.size())
      << "option panel one never opened:" << Trail(first);
  ASSERT_EQ(first.code, 0) << first.err << "\nread:" << Trail(first);
  EXPECT_LT(first.IndexOf("PREFS\\PREFS.LBM"), first.IndexOf("FRONT\\FLYINGPG.LBM")) << Trail(first);
  const std::vector<std::uint8_t> after = Bytes(SettingsFile());
  ASSERT_EQ(after.size(), before.size());
  // The bit and nothing else.
  std::vector<std::uint8_t> expected = before;
  expected[kFlightParamsLow] ^= kBitTwo;
  for (std::size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(+after[i], +expected[i]) << "settings.cfg byte " << i << "\nread:" << Trail(first);

  // The next run starts with the saved bit: switching it again gives back
  // the first file (a run that started from the defaults would switch the
  // default instead and leave the file as the first run wrote it).
  const Outcome second = Skyduel(SwitchBitTwo(), "", 40);
  ASSERT_EQ(second.code, 0) << second.err << "\nread:" << Trail(second);
  EXPECT_EQ(Bytes(SettingsFile()), before) << "read:" << Trail(second);
}

// Every other panel of the dialog opened from the menu and left by its
// cancel (the display panel's driver dialog too): each shows its picture, the
// game goes on to the menu's quit, and settings.cfg is as a run that opened
// nothing leaves it.
TEST(PrefsEnd, EveryPanelOpensAndItsCancelChangesNothing) {
  fs::remove_all(UserDir());
  const Outcome plain = Skyduel(std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, kMenuQuitY), "", 30);
  ASSERT_EQ(plain.code, 0) << plain.err;
  const std::vector<std::uint8_t> before = Bytes(SettingsFile());

  // Middles of rectangles in logical units, as window pixels.
  auto at = [](int x, int y, int w, int h) { return std::pair<int, int>{(x + w / 2) / 40, (y + h / 2) / 40}; };
  const auto panelCancel = at(kPanelX + 18200, kPanelY + 720, 1440, 1280);
  struct Panel {
    std::pair<int, int> button, cancel;
    const char* picture;  // none for the display panel, which draws its own frame
  };
  const Panel panels[] = {
      {at(21440, 3000, 920, 2320), at(kPanelX + 18200, kPanelY + 720, 1400, 1440), "FRONT\\SOUNDPG.LBM"},
      {at(21000, 6120, 2400, 1480), panelCancel, "FRONT\\DIFFPG.LBM"},
      {at(23600, 5680, 1840, 2240), panelCancel, "PREFS\\EXTRASPG.LBM"},
      {at(21360, 760, 1360, 1360), panelCancel, "FRONT\\DEVICEPG.LBM"},
  };
  std::string script = std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, kMenuPrefsY);
  int t = 120;
  for (const Panel& p : panels) {
    script += Click(t, p.button.first, p.button.second) + Click(t + 60, p.cancel.first, p.cancel.second);
    t += 120;
  }
  // The display panel at 18400,2560: its mode field opens the driver dialog
  // (at 12000,2560; with the primary driver's 3-D modes, Cancel is its
  // fourth row, at 3200), whose Cancel leads back to the panel; then the
  // panel's own Cancel.
  const auto display = at(22680, 3480, 2760, 1200), mode = at(18400 + 400, 2560 + 1200, 5600, 720);
  const auto driverCancel = at(12000, 2560 + 3200, 12800, 800),
             displayCancel = at(18400 + 3200, 2560 + 7200, 3200, 800);
  script += Click(t, display.first, display.second) + Click(t + 60, mode.first, mode.second) +
            Click(t + 120, driverCancel.first, driverCancel.second) +
            Click(t + 180, displayCancel.first, displayCancel.second);
  t += 240;
  script += Click(t, kCloseX, kCloseY) + Click(t + 60, kMenuX, kMenuQuitY);

  const Outcome run = Skyduel(script, "", 60);
  ASSERT_EQ(run.code, 0) << run.err << "\nread:" << Trail(run);
  std::size_t last = run.IndexOf("PREFS\\PREFS.LBM");
  ASSERT_LT(last, run.reads.size()) << Trail(run);
  for (const Panel& p : panels) {
    const std::size_t shown = run.IndexOf(p.picture);
    EXPECT_LT(shown, run.reads.size()) << p.picture << " never shown:" << Trail(run);
  }
  EXPECT_EQ(Bytes(SettingsFile()), before) << "read:" << Trail(run);
}

}  // namespace
