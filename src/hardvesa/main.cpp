// hardvesa: the VESA/VGA build of the hardware module, set up once on the
// emulated DOS machine: 640 x 480 at 8 bits with three pages, the palette,
// one present, and the frame buffer released again.
#include <cstdio>
#include <string>

#include "hardvesa/vesahost.h"
#include "platform/doshost.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  os::Options options;
  os::TakeOptions(argc, argv, options);
  if (!options.error.empty()) {
    std::fprintf(stderr, "hardvesa: %s (try --help)\n", options.error.c_str());
    return 2;
  }
  if (options.help) {
    std::printf(
        "Usage: hardvesa [--headless]\n"
        "Sets the VESA/VGA hardware module up on the emulated DOS machine\n"
        "(--headless or SKYDUEL_HEADLESS=1: on the machine's manual clock).\n");
    return 0;
  }
  std::string why;
  if (!dos::Start(options.headless, &why)) {
    std::fprintf(stderr, "hardvesa: %s\n", why.c_str());
    return 1;
  }
  vesa::ScreenRecord s{};
  if (!vesa::PrepareScreenRecord(0x101, 3, &s)) {
    std::fprintf(stderr, "hardvesa: the machine offers no 640 x 480 x 8 mode\n");
    dos::Stop();
    return 1;
  }
  const vesa::SlotTable& hw = vesa::Slots();
  hw.setupScreen(s);
  hw.uploadPalette(s);
  hw.present(s);
  std::printf("hardvesa: %s\n", vesa::DescribeSetup(s).c_str());
  hw.clearScreenPointer(s);
  dos::Stop();
  return 0;
}
