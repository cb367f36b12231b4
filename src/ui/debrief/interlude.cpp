/*
 * Builds the interlude's sheet and readies the mission record for the combat report, which its one
 * button launches. The record is changed along the way, so each call adds to the squadron score
 * again.
 */
#include "ui/debrief/interlude.h"

#include <new>

#include "general/gamestate.h"
#include "general/outcomeflags.h"
#include "ui/debrief/afterflight.h"
#include "ui/career/uigen.h"

namespace {

constexpr std::uint8_t kFrameColour = 4;

void DrawNothing(Sheet*, SheetItem*) {}
void DrawButtonFrame(Sheet* sheet, SheetItem* item) { DrawItemFrame(sheet, item, kFrameColour); }

}  // namespace

void LaunchCombatReport(Sheet* sheet, SheetItem*) { LaunchSheet(sheet, NewCombatReportScreen); }

Sheet* MakeInterludeSheet() {
  // Done before anything is allocated, so the rosters are copied even when no sheet is returned.
  CopySquadronPilots(MissionRec.Pilot(MR_WORKROSTER, 0), MissionRec.Pilot(MR_ROSTER, 0));
  auto* sheet = new (std::nothrow) InterludeSheet;
  if (sheet == nullptr) return nullptr;
  sheet->background = PictureIfPresent(INTERLUDE_PICTURE);
  OutcomeArray(MissionRec).ClearAll();
  CareerArray(MissionRec).ClearAll();

  auto* button = new (std::nothrow) SheetItem(18120, 1240, 2600, 2720);
  if (button == nullptr) {
    // The flags are already cleared at this point, but the score has not been raised.
    delete sheet;
    return nullptr;
  }
  button->draw = DrawNothing;
  button->drawSelected = DrawButtonFrame;
  button->activate = LaunchCombatReport;
  AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS, button);
  sheet->button = button;

  const std::uint16_t points = MissionRec.U16(MR_SQUADRONSCORE);
  const std::uint16_t raised = static_cast<std::uint16_t>(points + INTERLUDE_RANK_POINTS);
  // The sum is cut to 16 bits: from 65535 a raise would wrap to a smaller number, and the old
  // score is then kept.
  if (raised > points) MissionRec.Set16(MR_SQUADRONSCORE, raised);
  return sheet;
}
