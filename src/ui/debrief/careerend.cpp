/*
 * Builds the closing frame of a career or campaign: a picture, a tab with the closing words and a
 * page with one button that leads on. MakeCareerEndFrame settles the result first, putting the
 * failed bit and the text reference into the mission state, because the picture is chosen from it
 * at once and the tab prints from it later. The button's code goes to CareerEndContinue, which
 * launches the screen CareerEndNextScreen picks. That function tests the kills and the battle bit
 * afresh, so they must not change while the frame is open, or the video would not match the
 * picture.
 */
#include "ui/debrief/careerend.h"

#include <new>

#include "general/gamestate.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "general/recordio.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/missions/campaign.h"
#include "ui/career/hotspotpage.h"
#include "ui/missions/missionfiles.h"
#include "ui/debrief/rosterops.h"
#include "ui/career/uigen.h"
#include "ui/career/videowin.h"

namespace {

// The closing pictures.
constexpr FileNum kPictureTab = 25887;
constexpr FileNum kPictureFirstGood = 25998;   // the first side's careers and campaigns, won
constexpr FileNum kPictureFirstBad = 25999;    // and lost
constexpr FileNum kPictureSecondGood = 26008;  // the second side's, won
constexpr FileNum kPictureSecondBad = 26009;   // and lost
constexpr FileNum kPictureHatGood = 26014;
constexpr FileNum kPictureHatBad = 26013;

// The kills a career of game mode 0 or 1 needs to end well.
constexpr std::int16_t kCircusKills = 52;
// Used both for the picture and text and for the video that follows, so the two agree.
constexpr std::int16_t kHatKills = 26;

constexpr std::int16_t kTextItem[4] = {560, 5440, 16480, 13760};
constexpr std::int16_t kButton[4] = {560, 400, 4080, 4000};

// Keeps a slot word from the record inside the roster: -1 becomes 0, and ROSTER_PILOTS or more
// becomes the last pilot.
int UsableSlot(int slot) { return slot < 0 ? 0 : slot >= ROSTER_PILOTS ? ROSTER_PILOTS - 1 : slot; }

// The kill count of the roster pilot in the slot the record word names.
std::int16_t KillsAtSlot(int slotWord) {
  const int slot = UsableSlot(MissionRec.I16(slotWord));
  return static_cast<std::int16_t>(Get16At(MissionRec.Pilot(MR_ROSTER, slot), PR_KILLS));
}

// Header words are read as signed, like the record's counters they are compared with.
std::int16_t Header16(int offset) { return static_cast<std::int16_t>(Get16At(CampaignHeader, offset)); }

}  // namespace

// The header names one goal kind, and only that one is tested. Kinds 1 to 4 and 7 are reached on
// equality: a goal of 10 is met by 10. Kinds 5 and 6 are limits on losses that must stay
// unreached: with a limit of 10, 9 losses pass and 10 fail.
bool CampaignGoalReached() {
  switch (Header16(CH_GOAL_KIND)) {
    case 1:
      return KillsAtSlot(MR_CHOSENSLOT) >= Header16(CH_GOAL_AIRKILLS);
    case 2:
      return MissionRec.I16(MR_COUNTERS) >= Header16(CH_GOAL_GROUNDKILLS);
    case 3:
      return MissionRec.I16(MR_COUNTERS + 8) >= Header16(CH_GOAL_TOTALKILLS);
    case 4:
      return MissionRec.I16(MR_COUNTERS + 6) >= Header16(CH_GOAL_ACES);
    case 5:
      return MissionRec.I16(MR_COUNTERS + 2) < Header16(CH_LIMIT_AIRLOSSES);
    case 6:
      return MissionRec.I16(MR_COUNTERS + 4) < Header16(CH_LIMIT_GROUNDLOSSES);
    case 7:
      // The rank byte is signed, so 0xFF counts as -1 and lies below a goal of 0.
      return static_cast<std::int8_t>(MissionRec.U8(MR_RANK)) >= Header16(CH_GOAL_RANK);
    default:
      return false;  // a file's goal kind this program does not know
  }
}

// Careers 0 and 1 are judged by the own pilot's kills (52 is a good end in career 0, 51 a bad
// one), career 2 by the battle bit, and career 3 has one ending. Only the campaigns look at the
// failed bit; their text is 0 because their words come from the campaign file.
CareerEndChoice ChooseCareerEnd(std::uint8_t gameMode) {
  const bool failed = OutcomeArray().Test(OB_MISSION_FAILED);
  switch (gameMode) {
    case GM_CAREER0:
      return KillsAtSlot(MR_OWNSLOT) >= kCircusKills ? CareerEndChoice{kPictureFirstGood, TEXT_CIRCUS_CAMPAIGNOVER_GOOD}
                                                     : CareerEndChoice{kPictureFirstBad, TEXT_CIRCUS_CAMPAIGNOVER_BAD};
    case GM_CAREER1:
      return KillsAtSlot(MR_OWNSLOT) >= kHatKills ? CareerEndChoice{kPictureHatGood, TEXT_HAT_CAMPAIGNOVER_GOOD}
                                                  : CareerEndChoice{kPictureHatBad, TEXT_HAT_CAMPAIGNOVER_BAD};
    // A set bit picks the good ending, whatever its name suggests.
    case GM_CAREER2:
      // Bit 34: none of the enemy's items of the last battle was left standing.
      return OutcomeArray().Test(OB_BATTLE_LOST) ? CareerEndChoice{kPictureSecondGood, TEXT_SPRING_LASTMSN_GOOD}
                                                 : CareerEndChoice{kPictureSecondBad, TEXT_SPRING_LASTMSN_BAD};
    case GM_CAREER3:
      return {kPictureFirstGood, TEXT_TANK_CAMPAIGNOVER_GOOD};
    case GM_CAMPAIGN8:
      return {failed ? kPictureFirstBad : kPictureFirstGood, 0};
    case GM_CAMPAIGN9:
      return {failed ? kPictureSecondBad : kPictureSecondGood, 0};
    default:
      return {};
  }
}

// Careers 1 and 2 play the closing video after a good end and the one chosen by flags after a bad
// one; career 0 plays the closing video either way. Null means the mode has no screen to go on to.
SheetBuilder CareerEndNextScreen(std::uint8_t gameMode) {
  switch (gameMode) {
    case GM_CAREER0:
    case GM_CAREER3:
      return PlayEndVideo;
    case GM_CAREER1:
      return KillsAtSlot(MR_OWNSLOT) >= kHatKills ? PlayEndVideo : PlayEndVideoByFlags;
    case GM_CAREER2:
      return OutcomeArray().Test(OB_BATTLE_LOST) ? PlayEndVideo : PlayEndVideoByFlags;
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      return MakeMissionFileSheet;
    default:
      return nullptr;
  }
}

Sheet* MakeCareerEndFrame() {
  const std::uint8_t mode = GameMode;
  // Must come before ChooseCareerEnd, which reads the bit. It is only ever set here, so a campaign
  // already marked as failed stays failed even with its goal reached.
  if ((mode == GM_CAMPAIGN8 || mode == GM_CAMPAIGN9) && !CampaignGoalReached()) OutcomeArray().Set(OB_MISSION_FAILED);
  const CareerEndChoice choice = ChooseCareerEnd(mode);
  // Kept in the record because PrintCareerEndText draws later and has no access to the choice. A
  // choice without text leaves the word as it was.
  if (choice.text != 0) MissionRec.Set16(MR_OUTCOMETEXT, choice.text);

  auto* frame = new (std::nothrow) DebriefFrame;
  if (frame == nullptr) return nullptr;
  // 0xFFFF already means no picture, so it is not looked up as a file.
  const std::uint16_t picture = choice.picture != 0xFFFF ? PictureIfPresent(choice.picture) : 0xFFFF;
  SetUpDebriefFrame(frame, picture, MakeCareerEndTab, MakeCareerEndPage, CareerEndContinue);
  OpenDebriefPage(frame);
  AddDebriefSwitcher(frame, SwitchCareerEndTab);
  AddDebriefButtonFace(frame);
  return frame;
}

Sheet* MakeCareerEndPage(ScreenXY position, WindowNode* parent, std::uint8_t* state) {
  HotSpotPage* page = NewDebriefPage(position, parent, state, 0xFFFF);
  if (page == nullptr) return nullptr;
  // The page outlives its frame's other children: nothing closes it but its button.
  page->parentClosed = nullptr;
  page->siblingClosed = nullptr;
  HotSpot* button = AddHotSpot(page, true, kButton[0], kButton[1], kButton[2], kButton[3], CAREEREND_LEAVE);
  if (button != nullptr) {
    // Nothing of its own to draw: the frame's button face lies under it.
    button->draw = nullptr;
    button->drawSelected = nullptr;
  }
  return page;
}

Sheet* MakeCareerEndTab() {
  Sheet* tab = NewDebriefTab(PictureIfPresent(kPictureTab));
  if (tab == nullptr) return nullptr;
  auto* text = new (std::nothrow) SheetItem(kTextItem[0], kTextItem[1], kTextItem[2], kTextItem[3]);
  // Without memory for the text item the tab is still returned, just without words.
  if (text != nullptr) {
    text->draw = PrintCareerEndText;
    AddSheetItem(tab, PLACE_DRAWN, text);
  }
  return tab;
}

void SwitchCareerEndTab(Sheet* frame, SheetItem* item) { DrawDebriefSwitcher(frame, item); }

// Returns false only after the next screen has been launched. Other codes, and modes without a
// next screen, return true and launch nothing.
bool CareerEndContinue(DebriefFrame* frame, std::uint8_t code) {
  if (code != CAREEREND_LEAVE) return true;
  const SheetBuilder next = CareerEndNextScreen(GameMode);
  if (next == nullptr) return true;
  LaunchSheet(frame, next);
  return false;
}

void PrintCareerEndText(Sheet* tab, SheetItem*) {
  SetModeColours(tab);
  const std::int16_t* box = CAREEREND_TEXT_BOX;
  if (GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9) {
    // The campaign file's own words, bounded by their fields.
    const bool failed = OutcomeArray().Test(OB_MISSION_FAILED);
    // MakeCareerEndFrame has settled the failed bit by now, so these words agree with the picture.
    const int at = failed ? CH_ENDLOST : CH_ENDWON;
    const int size = failed ? CH_ENDLOST_SIZE : CH_ENDWON_SIZE;
    PrintOutsideText(tab, box[0], box[1], box[2], box[3], CAREEREND_TEXT_FLAGS,
                     reinterpret_cast<const char*>(CampaignHeader + at), static_cast<std::size_t>(size));
    return;
  }
  const TextRef text = MissionRec.U16(MR_OUTCOMETEXT);
  // A reference of 0 prints nothing.
  if (text != 0) PrintTabTextRef(tab, box[0], box[1], box[2], box[3], CAREEREND_TEXT_FLAGS, text);
}
