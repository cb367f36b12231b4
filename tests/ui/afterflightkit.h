// For the tests that fly and come back: where a player clicks to go on from
// the screens after a flight (the combat report, the outcome frame, the
// casualty notice), in window pixels of the current display mode.
#pragma once

#include "hardware/screenrec.h"
#include "ui/debrief/casualty.h"
#include "ui/debrief/debriefframe.h"
#include "ui/career/hotspotpage.h"

namespace afterflight_kit {

// The continue buttons at 640 x 480: the combat report page's and the
// outcome frame page's.
inline constexpr int kReportContinueX = (20680 + 3160 + 1400 / 2) / 40, kReportContinueY = (8920 + 1480 / 2) / 40;
inline constexpr int kOutcomeContinueX = (20680 + 560 + 4080 / 2) / 40, kOutcomeContinueY = (400 + 4000 / 2) / 40;

// Logical units (25600 x 19200 over the screen) to pixels of the mode.
inline int PixelX(int units) {
  const int w = Screen != nullptr && Screen->modeWidth > 0 ? Screen->modeWidth : 640;
  return units * w / 25600;
}
// The front end's modes are all 4 : 3: a unit is as tall as it is wide.
inline int PixelY(int units) { return PixelX(units); }

// The point of the root's continue button: a frame's page button that
// stores `code` (the continue), or the casualty notice's continue. False
// while the root is none of them or its page is not there yet.
inline bool ContinuePoint(Sheet* root, int& x, int& y, std::uint8_t code = FRAME_CONTINUE) {
  if (auto* frame = dynamic_cast<DebriefFrame*>(root)) {
    Sheet* page = frame->page;
    if (page == nullptr) return false;
    for (SheetItem* it = page->focusable; it != nullptr; it = it->link2) {
      auto* spot = dynamic_cast<HotSpot*>(it);
      if (spot == nullptr || spot->flow != code) continue;
      x = PixelX(page->x + spot->x + spot->width / 2);
      y = PixelY(page->y + spot->y + spot->height / 2);
      return true;
    }
    return false;
  }
  if (auto* notice = dynamic_cast<CasualtySheet*>(root)) {
    SheetItem* b = notice->continueButton;
    if (b == nullptr) return false;
    x = PixelX(notice->x + b->x + b->width / 2);
    y = PixelY(notice->y + b->y + b->height / 2);
    return true;
  }
  return false;
}

}  // namespace afterflight_kit
