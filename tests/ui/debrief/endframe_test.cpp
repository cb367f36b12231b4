// The career-end frame and the next-mission frame on the sample data set's
// texts: what each shows by game mode and outcome bits, where its buttons
// lead, and the next-mission frame's restart of the committed mission.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/datafixture.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/missions/campaign.h"
#include "ui/debrief/careerend.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/missions/missionfiles.h"
#include "ui/career/newgame.h"
#include "ui/debrief/nextmission.h"
#include "ui/debrief/rosterops.h"
#include "ui/career/videowin.h"

namespace {

struct Printed {
  std::int32_t x, y, width, height;
  std::uint16_t flags;
  TextRef ref;
  std::string text;
};
std::vector<Printed> printed;
void Watch(Sheet*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags, TextRef text,
           const char* outside) {
  printed.push_back({x, y, w, h, flags, text, outside != nullptr ? std::string(outside) : TextNow(text)});
}

constexpr std::int16_t kOwnSlot = 9, kChosenSlot = 3;

class EndFrameTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("endframe", 0));
    std::memcpy(savedEntries, MissionEntries, sizeof savedEntries);
    std::memcpy(savedHeader, CampaignHeader, sizeof savedHeader);
    Mode(GM_CAREER0);
    printed.clear();
    SetTabPrintObserver(Watch);
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    std::memcpy(MissionEntries, savedEntries, sizeof savedEntries);
    std::memcpy(CampaignHeader, savedHeader, sizeof savedHeader);
    GameMode = GM_CAREER0;
    CloseData();
  }
  // A fresh record of the mode's template, no outcome bit set.
  void Mode(std::uint8_t mode) {
    GameMode = mode;
    InitMissionRecord(MissionRec, *ModeTemplateTable[mode < GAMEMODE_COUNT ? mode : GM_QUICKFLIGHT]);
    MissionRec.Set16(MR_OWNSLOT, kOwnSlot);
    MissionRec.Set16(MR_CHOSENSLOT, kChosenSlot);
    OutcomeArray().ClearAll();
  }
  void Bits(std::initializer_list<int> bits) {
    OutcomeArray().ClearAll();
    for (int b : bits) OutcomeArray().Set(b);
  }
  void Kills(int slot, std::int16_t kills) {
    MissionRec.Set16(MR_ROSTER + PILOTRECORD_SIZE * slot + PR_KILLS, static_cast<std::uint16_t>(kills));
  }
  static void Header(int offset, std::int16_t value) {
    CampaignHeader[offset] = static_cast<std::uint8_t>(value);
    CampaignHeader[offset + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
  }
  // The frame launched as a root beside a bystander, which keeps a screen
  // the frame launches waiting, so that the test sees which it was.
  DebriefFrame* Start(SheetBuilder builder) {
    AttachChildSheet(nullptr, new Sheet, screen);
    auto* f = static_cast<DebriefFrame*>(builder());
    if (f == nullptr) return nullptr;
    AttachChildSheet(nullptr, f, screen);
    ApplyPendingSheets(screen);
    return f;
  }
  // Frames until the tab is there and has been drawn.
  void ShowTab(DebriefFrame* f) {
    for (int i = 0; i < 5 && f->tab == nullptr; ++i) Frame();
    Frame();
  }
  // The page's focusable items in the order they were added.
  static std::vector<SheetItem*> Buttons(Sheet* page) {
    std::vector<SheetItem*> b;
    for (SheetItem* it = page->focusable; it != nullptr; it = it->link2) b.push_back(it);
    return b;
  }
  // Activates the button of the frame's page that stores `code`; the screen
  // the frame launched.
  SheetBuilder Press(DebriefFrame* f, std::uint8_t code) {
    EXPECT_NE(f->page, nullptr);
    if (f->page == nullptr) return nullptr;
    Sheet* page = f->page;
    for (SheetItem* b : Buttons(page)) {
      if (static_cast<HotSpot*>(b)->flow != code) continue;
      b->activate(page, b);
      ApplyPendingSheets(screen);
      return Launch.builder;
    }
    ADD_FAILURE() << "no button stores " << int(code);
    return nullptr;
  }
  // What the tab printed in the box.
  std::vector<std::string> PrintedAt(const std::int16_t box[4]) const {
    std::vector<std::string> t;
    for (const Printed& p : printed)
      if (p.x == box[0] && p.y == box[1] && p.width == box[2] && p.height == box[3]) t.push_back(p.text);
    return t;
  }

  MissionEntry savedEntries[MISSIONENTRY_COUNT];
  std::uint8_t savedHeader[CAMPAIGNHEADER_SIZE];
};

std::string Text(TextRef ref) { return TextNow(ref); }

// ---------------------------------------------------------------------------
// The career-end frame.

TEST_F(EndFrameTest, CareerEndByModeKillsAndBits) {
  constexpr std::uint16_t kKeep = 0x4747;  // an outcome text left from before
  struct Case {
    std::uint8_t mode;
    std::int16_t kills;  // of the player's own slot
    std::initializer_list<int> bits;
    FileNum picture;
    TextRef text;  // the outcome text afterwards
    SheetBuilder next;
  };
  const Case cases[] = {
      {GM_CAREER0, 52, {}, 25998, TEXT_CIRCUS_CAMPAIGNOVER_GOOD, PlayEndVideo},
      {GM_CAREER0, 51, {}, 25999, TEXT_CIRCUS_CAMPAIGNOVER_BAD, PlayEndVideo},
      {GM_CAREER1, 26, {}, 26014, TEXT_HAT_CAMPAIGNOVER_GOOD, PlayEndVideo},
      {GM_CAREER1, 25, {}, 26013, TEXT_HAT_CAMPAIGNOVER_BAD, PlayEndVideoByFlags},
      {GM_CAREER2, 0, {OB_BATTLE_LOST}, 26008, TEXT_SPRING_LASTMSN_GOOD, PlayEndVideo},
      {GM_CAREER2, 99, {}, 26009, TEXT_SPRING_LASTMSN_BAD, PlayEndVideoByFlags},
      {GM_CAREER3, 0, {}, 25998, TEXT_TANK_CAMPAIGNOVER_GOOD, PlayEndVideo},
      {GM_CAREER3, 99, {OB_MISSION_FAILED}, 25998, TEXT_TANK_CAMPAIGNOVER_GOOD, PlayEndVideo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " kills " << c.kills);
    CloseAllSheets();
    Mode(c.mode);
    Bits(c.bits);
    Kills(kOwnSlot, c.kills);
    Kills(kChosenSlot, 500);  // the chosen slot never counts here
    MissionRec.Set16(MR_OUTCOMETEXT, kKeep);
    EXPECT_EQ(ChooseCareerEnd(c.mode).picture, c.picture);
    DebriefFrame* f = Start(MakeCareerEndFrame);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->background, PictureIfPresent(c.picture));
    EXPECT_EQ(MissionRec.U16(MR_OUTCOMETEXT), c.text);
    printed.clear();
    ShowTab(f);
    ASSERT_NE(f->tab, nullptr);
    const std::vector<std::string> shown = PrintedAt(CAREEREND_TEXT_BOX);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), Text(c.text));
    EXPECT_FALSE(shown.back().empty());
    EXPECT_EQ(Press(f, CAREEREND_LEAVE), c.next);
  }
}

TEST_F(EndFrameTest, TheThirdCareersTextIsNotTheDialogsNo) {
  // The career's closing text is a plain text of its own, not the small
  // number the dialogs' "No" holds.
  EXPECT_NE(TEXT_TANK_CAMPAIGNOVER_GOOD, TEXT_NO);
  EXPECT_NE(Text(TEXT_TANK_CAMPAIGNOVER_GOOD), Text(TEXT_NO));
}

TEST_F(EndFrameTest, KindsWithoutAnEndChooseNothingAndLeadNowhere) {
  for (std::uint8_t mode = GM_UNSAVED4; mode <= GM_FILEFLIGHT; ++mode) {
    SCOPED_TRACE(int(mode));
    CloseAllSheets();
    Mode(mode);
    Kills(kOwnSlot, 60);
    MissionRec.Set16(MR_OUTCOMETEXT, TEXT_HAT_CAMPAIGNOVER_BAD);
    DebriefFrame* f = Start(MakeCareerEndFrame);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->background, 0xFFFF);
    EXPECT_EQ(MissionRec.U16(MR_OUTCOMETEXT), TEXT_HAT_CAMPAIGNOVER_BAD);
    printed.clear();
    ShowTab(f);
    const std::vector<std::string> shown = PrintedAt(CAREEREND_TEXT_BOX);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), Text(TEXT_HAT_CAMPAIGNOVER_BAD));
    EXPECT_EQ(Press(f, CAREEREND_LEAVE), nullptr);
    // The frame stays, without a page.
    EXPECT_EQ(f->page, nullptr);
    EXPECT_NE(f->tab, nullptr);
  }
}

TEST_F(EndFrameTest, CareerEndPageStaysWhenItsFrameOrSiblingCloses) {
  std::uint8_t state = FRAME_SHOW_PAGE;
  Sheet* page = MakeCareerEndPage(DEBRIEF_PAGE_POSITION, &screen, &state);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentClosed, nullptr);
  EXPECT_EQ(page->siblingClosed, nullptr);
  EXPECT_EQ(page->background, 0xFFFF);
  const std::vector<SheetItem*> b = Buttons(page);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ((std::vector<int>{b[0]->x, b[0]->y, b[0]->width, b[0]->height}), (std::vector<int>{560, 400, 4080, 4000}));
  EXPECT_EQ(page->drawn, b[0]);
  delete page;

  // Its frame closed with the page still open: the frame takes it along.
  Mode(GM_CAREER0);
  DebriefFrame* f = Start(MakeCareerEndFrame);
  ASSERT_NE(f, nullptr);
  ShowTab(f);
  ASSERT_NE(f->page, nullptr);
  ASSERT_NE(f->tab, nullptr);
  CloseAllSheets();
  EXPECT_EQ(Launch.root, nullptr);
}

TEST_F(EndFrameTest, CampaignGoalKinds) {
  struct Case {
    std::int16_t kind;
    int field;  // the record word set to the value (the kills of a slot: -1 - slot)
    std::int16_t value;
    int threshold;  // its header word
    bool reached;
  };
  const Case cases[] = {
      {1, -1 - kChosenSlot, 10, CH_GOAL_AIRKILLS, true},
      {1, -1 - kChosenSlot, 9, CH_GOAL_AIRKILLS, false},
      {1, -1 - kOwnSlot, 10, CH_GOAL_AIRKILLS, false},  // the chosen slot counts, not the own one
      {2, MR_COUNTERS, 10, CH_GOAL_GROUNDKILLS, true},
      {2, MR_COUNTERS, 9, CH_GOAL_GROUNDKILLS, false},
      {3, MR_COUNTERS + 8, 10, CH_GOAL_TOTALKILLS, true},
      {3, MR_COUNTERS + 8, 9, CH_GOAL_TOTALKILLS, false},
      {4, MR_COUNTERS + 6, 10, CH_GOAL_ACES, true},
      {4, MR_COUNTERS + 6, -1, CH_GOAL_ACES, false},  // signed: -1 is not 65535
      {5, MR_COUNTERS + 2, 9, CH_LIMIT_AIRLOSSES, true},
      {5, MR_COUNTERS + 2, 10, CH_LIMIT_AIRLOSSES, false},  // at the limit: missed
      {5, MR_COUNTERS + 2, -5, CH_LIMIT_AIRLOSSES, true},
      {6, MR_COUNTERS + 4, 9, CH_LIMIT_GROUNDLOSSES, true},
      {6, MR_COUNTERS + 4, 10, CH_LIMIT_GROUNDLOSSES, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
    Mode(GM_CAMPAIGN8);
    std::memset(CampaignHeader + 14, 0, 14);
    Header(CH_GOAL_KIND, c.kind);
    Header(c.threshold, 10);
    if (c.field < 0)
      Kills(-1 - c.field, c.value);
    else
      MissionRec.Set16(c.field, static_cast<std::uint16_t>(c.value));
    EXPECT_EQ(CampaignGoalReached(), c.reached);
  }

  // Rank: the record's byte, signed, against the threshold.
  Mode(GM_CAMPAIGN9);
  Header(CH_GOAL_KIND, 7);
  Header(CH_GOAL_RANK, 3);
  for (int rank : {2, 3, 4, 0xFF}) {
    SCOPED_TRACE(rank);
    MissionRec.Set8(MR_RANK, static_cast<std::uint32_t>(rank));
    EXPECT_EQ(CampaignGoalReached(), rank == 3 || rank == 4);
  }

  // A kind the program does not know is never reached, however well it went.
  for (std::int16_t kind : {0, 8, -1, 0x7FFF}) {
    SCOPED_TRACE(kind);
    std::memset(CampaignHeader + 14, 0x80, 14);  // every threshold -32640
    Header(CH_GOAL_KIND, kind);
    for (int i = 0; i < 5; ++i) MissionRec.Set16(MR_COUNTERS + 2 * i, 5);
    Kills(kChosenSlot, 100);
    MissionRec.Set8(MR_RANK, 4);
    EXPECT_FALSE(CampaignGoalReached());
  }
}

TEST_F(EndFrameTest, MissedCampaignGoalFailsTheCampaign) {
  const std::string won(CH_ENDWON_SIZE, 'W');  // a field that fills up without a NUL
  struct Case {
    std::uint8_t mode;
    std::int16_t losses;  // goal kind 5: the losses must stay below 10
    bool failedBefore;
    FileNum picture;
    bool failed;
  };
  const Case cases[] = {
      {GM_CAMPAIGN8, 10, false, 25999, true}, {GM_CAMPAIGN8, 9, false, 25998, false},
      {GM_CAMPAIGN9, 10, false, 26009, true}, {GM_CAMPAIGN9, 9, false, 26008, false},
      {GM_CAMPAIGN9, 9, true, 26009, true},  // a goal reached leaves the bit as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " losses " << c.losses);
    CloseAllSheets();
    Mode(c.mode);
    Header(CH_GOAL_KIND, 5);
    Header(CH_LIMIT_AIRLOSSES, 10);
    std::memcpy(CampaignHeader + CH_ENDWON, won.data(), won.size());
    std::memcpy(CampaignHeader + CH_ENDLOST, "The campaign is lost.", 22);
    MissionRec.Set16(MR_COUNTERS + 2, static_cast<std::uint16_t>(c.losses));
    if (c.failedBefore) OutcomeArray().Set(OB_MISSION_FAILED);
    MissionRec.Set16(MR_OUTCOMETEXT, TEXT_CIRCUS_CAMPAIGNOVER_GOOD);
    DebriefFrame* f = Start(MakeCareerEndFrame);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(OutcomeArray().Test(OB_MISSION_FAILED), c.failed);
    EXPECT_EQ(f->background, PictureIfPresent(c.picture));
    EXPECT_EQ(MissionRec.U16(MR_OUTCOMETEXT), TEXT_CIRCUS_CAMPAIGNOVER_GOOD);  // kept
    printed.clear();
    ShowTab(f);
    const std::vector<std::string> shown = PrintedAt(CAREEREND_TEXT_BOX);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.failed ? "The campaign is lost." : won);
    EXPECT_EQ(Press(f, CAREEREND_LEAVE), MakeMissionFileSheet);
  }
}

// ---------------------------------------------------------------------------
// The next-mission frame.

class NextMissionTest : public EndFrameTest {
 protected:
  // A committed record of the mode at the position, with squadron and lists
  // of its own, and a mission record that the flight has changed since.
  void Committed(std::uint8_t mode, std::int16_t position, std::int16_t variant = 0) {
    Mode(mode);
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(position));
    MissionRec.Set16(MR_VARIANT, static_cast<std::uint16_t>(variant));
    for (int i = 0; i < PILOTRECORD_SIZE * ROSTER_PILOTS; ++i)
      MissionRec.bytes[MR_ROSTER + i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (int i = 0; i < PILOTRECORD_SIZE * RESERVE_PILOTS; ++i) {
      MissionRec.bytes[MR_RESERVES + i] = static_cast<std::uint8_t>(i * 3 + 2);
      MissionRec.bytes[MR_WOUNDED + i] = static_cast<std::uint8_t>(i * 5 + 3);
      MissionRec.bytes[MR_DEAD + i] = static_cast<std::uint8_t>(i * 11 + 4);
    }
    MissionRec.Set16(MR_RANKPOINTS, 4321);
    MissionRec.Set8(MR_RANK, 2);
    MissionRec.Set16(MR_COUNTERS + 2, 6);
    std::memcpy(MissionRec.bytes + MR_PLAYERNAME, "Committed", 10);
    CopyMissionRecord(CommittedMissionRec, MissionRec);
    // What the flight and the combat report did since.
    std::memset(MissionRec.bytes + MR_ROSTER, 0xEE, PILOTRECORD_SIZE * ROSTER_PILOTS);
    std::memset(MissionRec.bytes + MR_DEAD, 0xEE, PILOTRECORD_SIZE * RESERVE_PILOTS);
    std::memset(MissionRec.bytes + MR_WOUNDED, 0xEE, PILOTRECORD_SIZE * RESERVE_PILOTS);
    std::memset(MissionRec.bytes + MR_RESERVES, 0xEE, PILOTRECORD_SIZE * RESERVE_PILOTS);
    MissionRec.Set16(MR_RANKPOINTS, 9);
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(position + 1));
    MissionRec.Set32(MR_ENTRY, 0);
    MissionRec.Set32(MR_ENTRY2, 0);
    Bits({OB_PLAYER_KILLED, OB_MISSION_FAILED});
  }
  // Whether the record's squadron, lists and career values are the committed
  // ones. The set-up may move the player's pilot to his place in the roster:
  // the roster holds the committed pilots, in some order.
  void ExpectCommittedSquadron() {
    auto pilots = [](const MissionRecord& r) {
      std::vector<std::string> p;
      for (int i = 0; i < ROSTER_PILOTS; ++i)
        p.emplace_back(reinterpret_cast<const char*>(r.bytes + MR_ROSTER + PILOTRECORD_SIZE * i), PILOTRECORD_SIZE);
      std::sort(p.begin(), p.end());
      return p;
    };
    EXPECT_EQ(pilots(MissionRec), pilots(CommittedMissionRec));
    for (auto [at, size] : {std::pair{MR_RESERVES, PILOTRECORD_SIZE * RESERVE_PILOTS},
                            std::pair{MR_WOUNDED, PILOTRECORD_SIZE * RESERVE_PILOTS},
                            std::pair{MR_DEAD, PILOTRECORD_SIZE * RESERVE_PILOTS}, std::pair{MR_COUNTERS, 10},
                            std::pair{MR_PLAYERNAME, MR_PLAYERNAME_SIZE}, std::pair{MR_OUTCOMEARRAY, 8}}) {
      SCOPED_TRACE(at);
      EXPECT_EQ(std::memcmp(MissionRec.bytes + at, CommittedMissionRec.bytes + at, static_cast<std::size_t>(size)), 0);
    }
    EXPECT_EQ(MissionRec.U16(MR_RANKPOINTS), 4321);
    EXPECT_EQ(MissionRec.U8(MR_RANK), 2);
  }
  static const MissionEntry* TableEntry(std::uint8_t mode, int slot) {
    int size = 0;
    const std::uint16_t* table = MissionTableOf(mode, &size);
    return &MissionEntries[table[slot]];
  }
};

TEST_F(NextMissionTest, ContinueRestoresTheCommittedRecordAndSetsTheMissionUpAgain) {
  struct Case {
    std::uint8_t mode;
    std::int16_t position, variant;
    int slot;  // of the mode's table
    SheetBuilder next;
  };
  const Case cases[] = {
      {GM_CAREER0, 4, 2, 4 * 3 + 2, PlayMissionVideo}, {GM_CAREER0, 4, 0, 4 * 3, PlayMissionVideo},
      {GM_CAREER1, 5, 1, 5, PlayMissionVideo},         {GM_CAREER2, 3, 0, 3, PlayMissionVideo},
      {GM_CAREER3, 2, 0, 2, PlayMissionVideo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " position " << c.position);
    CloseAllSheets();
    Committed(c.mode, c.position, c.variant);
    const MissionEntry* entry = TableEntry(c.mode, c.slot);
    const std::uint32_t ref = MissionEntryRef(entry);
    DebriefFrame* f = Start(MakeNextMissionFrame);
    ASSERT_NE(f, nullptr);
    Frame();
    EXPECT_EQ(Press(f, FRAME_CONTINUE), c.next);
    ExpectCommittedSquadron();
    EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), c.position);
    EXPECT_EQ(MissionRec.U32(MR_ENTRY), ref);
    EXPECT_EQ(MissionRec.U32(MR_ENTRY2), ref);  // game mode 1 copies it too
    const std::uint32_t date = entry->date;
    EXPECT_EQ(MissionRec.U32(MR_DATE), date);
  }
}

TEST_F(NextMissionTest, TheStartPositionIsDrawnAgainBelowTheListsCount) {
  Committed(GM_CAREER2, 3);
  MissionEntry& entry = const_cast<MissionEntry&>(*TableEntry(GM_CAREER2, 3));
  for (std::uint32_t list : {1u, 2u, 4u}) {
    entry.startList = list;
    const MissionStartList& starts = MissionStartLists[list - 1];
    std::set<int> drawn;
    for (int k = 0; k < 60; ++k) {
      SCOPED_TRACE(testing::Message() << "list " << list << " draw " << k);
      ASSERT_EQ(RestartCommittedMission(), PlayMissionVideo);
      const int index = MissionRec.I16(MR_VARIANTSELECTOR);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, starts.count);
      drawn.insert(index);
      const MissionStartPosition& p = MissionStartPositions[starts.positions[index]];
      EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT)), p.x);
      EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT + 4)), p.y);
      EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT + 8)), p.z);
    }
    // Every start of the list comes up over enough draws; one start is always it.
    EXPECT_EQ(static_cast<int>(drawn.size()), starts.count);
  }
}

TEST_F(NextMissionTest, ContinueByKindAndAtTheFirstPosition) {
  // At career position 0 the kind's mission is set up afresh for the new-game frame.
  for (std::uint8_t mode : {GM_CAREER0, GM_CAREER2, GM_QUICKFLIGHT}) {
    SCOPED_TRACE(int(mode));
    Committed(mode, 0);
    EXPECT_EQ(RestartCommittedMission(), MakeNewGameFrame);
    EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), 0);
    EXPECT_NE(MissionRec.U16(MR_RANKPOINTS), 9);  // not the record the flight left
  }
  // The campaigns fly their loaded mission again from the home frame.
  for (std::uint8_t mode : {GM_CAMPAIGN8, GM_CAMPAIGN9}) {
    SCOPED_TRACE(int(mode));
    Committed(mode, 4);
    EXPECT_EQ(RestartCommittedMission(), MakeHomeFrame);
    ExpectCommittedSquadron();
    EXPECT_EQ(MissionRec.U32(MR_ENTRY), MissionEntryRef(&CampaignMissionEntry()));
  }
  // The other kinds only restore the record.
  for (std::uint8_t mode : {GM_UNSAVED4, GM_QUICKFLIGHT, GM_MULTIPLAYER, GM_FILEFLIGHT}) {
    SCOPED_TRACE(int(mode));
    Committed(mode, 4);
    EXPECT_EQ(RestartCommittedMission(), nullptr);
    ExpectCommittedSquadron();
    EXPECT_EQ(MissionRec.U32(MR_ENTRY), 0u);
  }
  // A position beyond the table takes its last mission.
  Committed(GM_CAREER1, 400);
  int size = 0;
  MissionTableOf(GM_CAREER1, &size);
  EXPECT_EQ(RestartCommittedMission(), PlayMissionVideo);
  EXPECT_EQ(MissionRec.U32(MR_ENTRY), MissionEntryRef(TableEntry(GM_CAREER1, size - 1)));
}

TEST_F(NextMissionTest, LeaveByKind) {
  for (std::uint8_t mode : {GM_CAREER0, GM_CAREER3, GM_QUICKFLIGHT, GM_CAMPAIGN8, GM_CAMPAIGN9}) {
    SCOPED_TRACE(int(mode));
    CloseAllSheets();
    Committed(mode, 3);
    DebriefFrame* f = Start(MakeNextMissionFrame);
    ASSERT_NE(f, nullptr);
    Frame();
    const SheetBuilder expected =
        mode == GM_CAMPAIGN8 || mode == GM_CAMPAIGN9 ? MakeMissionFileSheet : PlayEndVideoByFlags;
    EXPECT_EQ(Press(f, NEXTMISSION_LEAVE), expected);
    EXPECT_EQ(MissionRec.U16(MR_RANKPOINTS), 9);  // leaving restores nothing
  }
}

TEST_F(NextMissionTest, PageAndTab) {
  Committed(GM_CAREER1, 3);
  DebriefFrame* f = Start(MakeNextMissionFrame);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->page, nullptr);
  std::vector<SheetItem*> b = Buttons(f->page);
  ASSERT_EQ(b.size(), 2u);
  if (static_cast<HotSpot*>(b[0])->flow != FRAME_CONTINUE) std::swap(b[0], b[1]);
  EXPECT_EQ(static_cast<HotSpot*>(b[0])->flow, FRAME_CONTINUE);
  EXPECT_EQ(static_cast<HotSpot*>(b[1])->flow, NEXTMISSION_LEAVE);
  EXPECT_EQ(f->page->focus, b[0]);  // continue
  EXPECT_EQ((std::vector<int>{b[0]->x, b[0]->y, b[0]->width, b[0]->height}),
            (std::vector<int>{2760, 8920, 1800, 1480}));
  EXPECT_EQ((std::vector<int>{b[1]->x, b[1]->y, b[1]->width, b[1]->height}), (std::vector<int>{560, 400, 3720, 3640}));
  // The page closes with its frame.
  EXPECT_NE(f->page->parentClosed, nullptr);

  printed.clear();
  ShowTab(f);
  ASSERT_NE(f->tab, nullptr);
  const std::int16_t title[4] = {3640, 2800, 11440, 13760};
  std::vector<std::string> t = PrintedAt(title);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), Text(TEXT_NEXTMISSION_TITLE));
  t = PrintedAt(NEXTMISSION_NOTE_BOX);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), Text(TEXT_NEXTMISSION_NOTE));
  for (const Printed& p : printed) {
    if (p.x == title[0] && p.y == title[1]) {
      EXPECT_EQ(p.flags, 0x8010);
    } else if (p.x == NEXTMISSION_NOTE_BOX[0] && p.y == NEXTMISSION_NOTE_BOX[1]) {
      EXPECT_EQ(p.flags, 0x8000);
    }
  }
  // Bit 1 on an ordinary mission.
  t = PrintedAt(NEXTMISSION_TEXT_BOX);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), Text(TEXT_NEXTMISSION_KILLED));
}

TEST_F(NextMissionTest, WhyTheMissionIsFlownAgain) {
  struct Case {
    std::uint8_t mode;
    std::initializer_list<int> bits;
    std::uint16_t missionName;
    TextRef text;  // 0: from `list`, element GameMode
    TextRef list;
  };
  const Case cases[] = {
      {GM_CAREER2, {OB_PLAYER_ITEM_STATE, OB_TOO_MANY_CASUALTIES}, 0, 0, LIST_NEXTMISSION_AIRCRAFTLOST},
      {GM_CAMPAIGN9, {OB_PLAYER_ITEM_STATE, OB_PLAYER_KILLED}, 0, 0, LIST_NEXTMISSION_AIRCRAFTLOST},
      {GM_CAREER2, {OB_PLAYER_KILLED}, 1656, TEXT_NEXTMISSION_KILLED_ESCORT, 0},
      {GM_CAREER2, {OB_PLAYER_KILLED, OB_TOO_MANY_CASUALTIES}, 1655, TEXT_NEXTMISSION_KILLED, 0},
      {GM_CAREER3, {OB_WAR_40, OB_TOO_MANY_CASUALTIES}, 0, TEXT_NEXTMISSION_WARLOST, 0},
      {GM_CAREER0, {OB_TOO_MANY_CASUALTIES, OB_ESCORT_LOST}, 0, 0, LIST_NEXTMISSION_TOOMANYLOST},
      {GM_CAREER3, {OB_TOO_MANY_CASUALTIES}, 0, 0, LIST_NEXTMISSION_TOOMANYLOST},
      {GM_CAREER2, {OB_ESCORT_LOST, OB_ESCORT_LEADER_HIT}, 0, TEXT_NEXTMISSION_ESCORTLOST, 0},
      {GM_CAREER2, {OB_ESCORT_LEADER_HIT, OB_LANDED_ENEMY_SIDE}, 0, TEXT_NEXTMISSION_ESCORTLEADER, 0},
      {GM_CAREER1, {OB_LANDED_ENEMY_SIDE, OB_MISSION_FAILED}, 0, TEXT_NEXTMISSION_ENEMYSIDE, 0},
  };
  Sheet tab;
  tab.window = &screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " first bit " << *c.bits.begin());
    Mode(c.mode);
    MissionRec.Set32(MR_ENTRY, 1);
    MissionEntries[0].text = c.missionName;
    Bits(c.bits);
    printed.clear();
    PrintNextMissionText(&tab, nullptr);
    ASSERT_EQ(printed.size(), 1u);
    const std::string expected = c.list != 0 ? ListText(c.list, c.mode) : Text(c.text);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(printed[0].text, expected);
    EXPECT_EQ(printed[0].flags, 0x8000);
  }
  // The lists' elements differ by kind where the kinds differ.
  EXPECT_NE(ListText(LIST_NEXTMISSION_AIRCRAFTLOST, GM_CAREER0), ListText(LIST_NEXTMISSION_AIRCRAFTLOST, GM_CAREER3));

  // None of the reasons: nothing printed.
  Mode(GM_CAREER2);
  Bits({OB_MISSION_FAILED, OB_PLAYER_WOUNDED, OB_LANDED_FAR});
  printed.clear();
  PrintNextMissionText(&tab, nullptr);
  EXPECT_TRUE(printed.empty());
}

}  // namespace
