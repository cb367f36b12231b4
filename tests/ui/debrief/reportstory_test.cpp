// The combat report tells the flight that was flown: the formations of our own
// side that the flight never met stay out of the log (the loader enters every
// formation of a given size as unseen, our second flight too), and the lines
// read right for any mission and for a formation of one machine as of many.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ai/messages.h"
#include "ui/datafixture.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "text/textrefs.h"
#include "ui/career/hotspotpage.h"
#include "ui/debrief/reportpage.h"

namespace {

constexpr std::uint8_t kOurs = 1, kTheirs = 2;
constexpr std::uint32_t kStart = 3240000;  // 09:00 in hundredths

std::vector<std::string> lines;  // the text column, as printed
void Watch(Sheet*, std::int32_t x, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, TextRef text, const char*) {
  if (x == 5680) lines.push_back(TextNow(text));
}

struct Entry {
  int kind;
  std::uint8_t side;
  int count;
  TextRef type;
  std::uint32_t after;  // hundredths after the start
  int shotDown = 0;
};

class ReportStoryTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("reportstory", 0));
    GameMode = GM_QUICKFLIGHT;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    SetTabPrintObserver(Watch);
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    CloseData();
  }
  // The entries as the flight leaves them: the first given is the newest.
  std::vector<std::string> Log(const std::vector<Entry>& given) {
    std::deque<ScoreTally> list;
    for (const Entry& e : given) {
      ScoreTally& t = list.emplace_back();
      t = ScoreTally{};
      t.priority = static_cast<std::int8_t>(e.kind);
      t.side = e.side;
      t.count = static_cast<std::uint8_t>(e.count);
      t.total = static_cast<std::uint8_t>(e.shotDown);
      t.texts[TALLY_TEXT_B] = e.type;
      t.time = static_cast<std::int32_t>(kStart + e.after);
      if (list.size() > 1) list[list.size() - 2].next = &t;
    }
    lines.clear();
    Sheet tab;
    PrintEventLogOf(&tab, list.empty() ? nullptr : &list.front());
    return lines;
  }
  static std::string Text(TextRef text) { return TextNow(text); }
  static std::string Filled(TextRef text, std::initializer_list<const char*> params) {
    std::vector<TextRef> p;
    for (const char* s : params) p.push_back(TempString(TEXTSYSTEM, s));
    const TextRef t = SnipNArray(TEXTSYSTEM, text, static_cast<int>(p.size()), p.data());
    std::string s = TextNow(t);
    FreeTempString(TEXTSYSTEM, t);
    return s;
  }
};

TEST_F(ReportStoryTest, OnlyFormationsTheFlightCouldHaveMetAreTold) {
  const TextRef scout = TEXT_DIAMOND, friendType = TEXT_SHEPHERD;
  const Entry own{9, kOurs, 0, friendType, 0};
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> want;
  };
  const std::string patrol = Text(TEXT_ONPATROL);
  const std::vector<Case> cases = {
      {"our second flight, never met", {{1, kOurs, 4, friendType, 10}, own}, {patrol}},
      {"our flight seen far off by another", {{2, kOurs, 4, friendType, 500}, own}, {patrol}},
      {"an enemy formation that passed unseen",
       {{1, kTheirs, 9, scout, 10}, own},
       {patrol, Filled(TEXT_CR_UNSEENAREAUNKNOWN, {"9"})}},
      {"a friend the flight sighted is still told",
       {{3, kOurs, 4, friendType, 900}, own},
       {patrol, Filled(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"4", "Shepherd"})}},
      // Our unmet flight of the enemy's type does not swell the enemy's count.
      {"a friend of the enemy's type beside an unseen enemy",
       {{1, kOurs, 4, scout, 20}, {1, kTheirs, 9, scout, 10}, own},
       {patrol, Filled(TEXT_CR_UNSEENAREAUNKNOWN, {"9"})}},
      // Without the flight's own entry there is no side to tell friends by.
      {"no flight of our own", {{1, kOurs, 4, friendType, 10}}, {Filled(TEXT_CR_UNSEENAREAUNKNOWN, {"4"})}},
  };
  for (const Case& c : cases) EXPECT_EQ(Log(c.entries), c.want) << c.what;
}

TEST_F(ReportStoryTest, LinesReadRightForAnyMissionAndOneMachine) {
  const TextRef scout = TEXT_DIAMOND;
  const Entry own{9, kOurs, 0, TEXT_SHEPHERD, 0};
  // The flight's own line is printed for every mission without a take-off
  // place: a balloon attack or an escort as much as a patrol.
  const std::vector<std::string> alone = Log({own});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].find("patrol"), std::string::npos) << alone[0];
  EXPECT_EQ(alone[0].back(), '.');
  // A formation of one machine, at every stage of a meeting: no line speaks
  // of it as many.
  for (int kind = 1; kind <= 8; ++kind) {
    const std::vector<std::string> log = Log({{kind, kTheirs, 1, scout, 3000, kind == 8 ? 1 : 0}, own});
    ASSERT_EQ(log.size(), 2u) << "kind " << kind;
    for (const char* many : {" them", "machines", " they "})
      EXPECT_EQ(log[1].find(many), std::string::npos) << "kind " << kind << ": " << log[1];
    EXPECT_NE(log[1].find('1'), std::string::npos) << "kind " << kind << ": " << log[1];
  }
}

}  // namespace
