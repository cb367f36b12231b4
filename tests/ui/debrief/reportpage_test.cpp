/*
 * Drives the combat report's event log, its page and its tab, and checks both what they print and
 * what they write back. The tests link ScoreTally entries by hand, newest first, and hand them to
 * the printing code; an observer on tab printing gathers the pieces in one shared vector, which
 * helpers split by column. Expected paragraphs are built from the same text numbers through the
 * text system. Printing also changes the tallies (stamped times, merged and capped counts), so
 * several tests read the entries again afterwards. The sheet tests reuse this setup and add the
 * pictures, the continue button and the sheet tree.
 */
#include "ui/debrief/reportpage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ai/messages.h"
#include "bfields/persons.h"
#include "ui/datafixture.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "text/textrefs.h"
#include "ui/debrief/debriefframe.h"
#include "ui/career/hotspotpage.h"

namespace {

// One call of the print observer. The text number shows which unfilled text was used, while chars
// holds the words as they stood at the call, which is what filled paragraphs are compared by.
struct Printed {
  std::int32_t x, y, width, height;
  std::uint16_t flags;
  TextRef text;
  std::string chars;
};
// Shared by the observer and the column helpers. It has to be emptied before each print whose
// pieces are counted or indexed, because Watch only appends.
std::vector<Printed> printed;
void Watch(Sheet*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags, TextRef text,
           const char*) {
  // The characters are copied during the call, so later comparisons do not depend on a temporary
  // text still being there.
  printed.push_back({x, y, w, h, flags, text, TextNow(text)});
}

constexpr std::int32_t kTimeColumn = 3760;
constexpr std::int32_t kTextColumn = 5680;
// Just after 06:30 in the mission clock's hundredths, on a stamp boundary.
constexpr std::uint32_t kMorning = (2340000 / 128 + 1) * 128;
// A time with its stamp bits cleared.
constexpr std::uint32_t Unstamped(std::uint32_t time) { return time / 128 * 128; }

// Texts of the sample data standing in for the names the flight leaves.
constexpr TextRef kTypeA = TEXT_DIAMOND;
constexpr TextRef kTypeB = TEXT_SHEPHERD;
constexpr TextRef kPlace = TEXT_ARRAS;
constexpr TextRef kAerodrome = TEXT_CAMBRAI;

// A text as the log should print it: the text filled with the parameters.
std::string Built(TextRef text, std::initializer_list<const char*> params = {}) {
  // A text without parameters is read as it stands; only filled ones go through a temporary.
  if (params.size() == 0) return TextNow(text);
  std::vector<TextRef> p;
  for (const char* s : params) p.push_back(TempString(TEXTSYSTEM, s));
  const TextRef t = SnipNArray(TEXTSYSTEM, text, static_cast<int>(p.size()), p.data());
  // The words must be copied out before the next line frees the filled text.
  std::string s = TextNow(t);
  FreeTempString(TEXTSYSTEM, t);
  return s;
}

// A hand-built tally list: each entry added is older than those before it,
// as the flight's list runs from the newest.
class TallyList {
 public:
  ScoreTally& Add(int kind, std::uint32_t time, int count = 0, TextRef type = 0) {
    // The reference stays valid while more entries are added, because a deque does not move its
    // elements when it grows at the end. Both the callers' references and the next pointers rely
    // on this.
    ScoreTally& t = entries_.emplace_back();
    t = ScoreTally{};
    // The entry's kind travels in the priority field; the log picks its paragraphs by this number.
    t.priority = static_cast<std::int8_t>(kind);
    t.time = static_cast<std::int32_t>(time);
    t.count = static_cast<std::uint8_t>(count);
    t.texts[TALLY_TEXT_B] = type;
    // Links the entry that was last until now to the new one, so the list runs in the order of the
    // Add calls and the newest entry has to be added first.
    if (entries_.size() > 1) entries_[entries_.size() - 2].next = &t;
    return t;
  }
  ScoreTally* Head() { return entries_.empty() ? nullptr : &entries_.front(); }

 private:
  // Owns the entries. A vector would break the links when it reallocates, and a copied TallyList
  // would still have next pointers into the original.
  std::deque<ScoreTally> entries_;
};

class EventLogTest : public UIDataTest {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper only leaves that helper, so the wrapper is needed to stop
    // SetUp here when the data does not open.
    ASSERT_NO_FATAL_FAILURE(OpenData("reportpage", 0));
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    SetTabPrintObserver(Watch);
    printed.clear();
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    // The page number stays 0 unless PermanentName was used, so there is a page to free only in
    // tests that made a lasting name. It goes before CloseData.
    if (namePage_ != 0) FreePermPage(TEXTSYSTEM, namePage_);
    CloseData();
  }
  // The log printed into a tab: one without a window prints every entry on
  // the first line; one over the screen lays its paragraphs out.
  void Print(TallyList& list, bool onScreen = false) {
    // Starting from an empty vector lets a test print twice and compare the two results.
    printed.clear();
    Sheet tab;
    if (onScreen) tab.window = &screen;
    PrintEventLogOf(&tab, list.Head());
    // The screen is only lent to this local sheet and is taken away again before the sheet is
    // destroyed.
    tab.window = nullptr;
  }
  // What was printed in the time column and in the text column.
  static std::vector<std::string> Times() { return Column(kTimeColumn); }
  static std::vector<std::string> Paragraphs() { return Column(kTextColumn); }
  // Sorts pieces by their exact left edge and keeps the order of printing, so the result also
  // shows the order of the entries in the log.
  static std::vector<std::string> Column(std::int32_t x) {
    std::vector<std::string> out;
    for (const Printed& p : printed)
      if (p.x == x) out.push_back(p.chars);
    return out;
  }
  static std::vector<std::int32_t> TimeRows() {
    std::vector<std::int32_t> out;
    for (const Printed& p : printed)
      if (p.x == kTimeColumn) out.push_back(p.y);
    return out;
  }
  TextRef PermanentName(const char* name) { return AllocPermText(TEXTSYSTEM, TempString(TEXTSYSTEM, name), namePage_); }

  TextRef namePage_ = 0;
};

TEST_F(EventLogTest, NothingRecordedPrintsNothing) {
  TallyList empty;
  Print(empty);
  EXPECT_TRUE(printed.empty());

  TallyList blank;  // the tallies of battlefield files that recorded nothing
  blank.Add(0, kMorning);
  blank.Add(0, kMorning + 500, 4, kTypeA);
  Print(blank);
  EXPECT_TRUE(printed.empty());
}

// The report tab's log as drawn from the loader's tallies: with nothing in
// them (a mission passed without a flight) it says so on the first line
// instead of leaving the page blank; a flight's log does not say it.
TEST_F(EventLogTest, TheTabSaysSoWhenTheLogIsEmpty) {
  struct Case {
    const char* what;
    bool flown;
    bool said;
  } cases[] = {{"no tallies", false, true}, {"a flight", true, false}};
  // ThePersons is global and the list built below is local to one pass. The old pointer goes back
  // right after the print, before the checks, so nothing is left pointing into a destroyed list.
  ScoreTally* const kept = ThePersons.tallies;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TallyList list;
    if (c.flown) list.Add(9, kMorning, 0, kTypeA);
    // With no flight added Head returns null, which is the empty log this test is about.
    ThePersons.tallies = list.Head();
    printed.clear();
    Sheet tab;
    PrintEventLog(&tab, nullptr);
    ThePersons.tallies = kept;
    const bool said = std::any_of(printed.begin(), printed.end(), [](const Printed& p) {
      return p.text == TEXT_CR_NOEVENTS && p.x == kTextColumn && p.y == EVENT_LOG_FIRST_LINE;
    });
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(Times().size(), c.flown ? 1u : 0u);
  }
}

TEST_F(EventLogTest, OwnFlightAloneIsOneLine) {
  struct Case {
    TextRef from;
    int losses;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      {0, 0, {Built(TEXT_ONPATROL)}},
      {kAerodrome, 0, {Built(TEXT_CR_TAKEOFF, {"Cambrai"})}},
      {0, 2, {Built(TEXT_ONPATROL), Built(TEXT_CR_FRIENDLYLOSSES, {"2"})}},
  };
  for (const Case& c : cases) {
    TallyList list;
    // Three minutes of 6000 hundredths after kMorning give 2340096 + 18000 = 2358096, which is 393
    // whole minutes and so prints as 06:33.
    ScoreTally& own = list.Add(9, kMorning + 3 * 6000, 0, kTypeA);
    // The group text decides the sentence: 0 gives the patrol line, an aerodrome gives the
    // take-off line with its name. Losses in negativeTotal add a second paragraph under the same
    // time.
    own.texts[TALLY_TEXT_A] = c.from;
    own.negativeTotal = static_cast<std::uint8_t>(c.losses);
    Print(list);
    EXPECT_EQ(Times(), std::vector<std::string>{"06:33"});
    EXPECT_EQ(Paragraphs(), c.paragraphs);
    // The time in its column and the text beside it, on the first line.
    ASSERT_GE(printed.size(), 2u);
    EXPECT_EQ(printed[0].y, EVENT_LOG_FIRST_LINE);
    // The time column ends exactly where the text begins: 3760 + 1920 = 5680.
    EXPECT_EQ(printed[0].width, 1920);
    EXPECT_EQ(printed[0].height, 7360);
    EXPECT_EQ(printed[0].flags, 0x8000);
    EXPECT_EQ(printed[1].y, EVENT_LOG_FIRST_LINE);
    EXPECT_EQ(printed[1].width, 10080);
    EXPECT_EQ(printed[1].height, 7360);
    EXPECT_EQ(printed[1].flags, 0x8700);
    // The patrol line needs no parameters and is printed under its own number, so only here can
    // the number itself be compared.
    if (c.from == 0) {
      EXPECT_EQ(printed[1].text, TEXT_ONPATROL);
    }
  }
}

TEST_F(EventLogTest, OwnFlightGoesFirstJustBeforeTheEarliest) {
  TallyList list;
  ScoreTally& crash = list.Add(14, kMorning + 90000);  // newest
  ScoreTally& own = list.Add(9, kMorning + 60000, 0, kTypeA);
  ScoreTally& seen = list.Add(3, kMorning + 30000, 4, kTypeB);  // the earliest, stamped 2
  Print(list);
  // A stamp is the entry's place in the list, put into the low part of its time. This entry is at
  // place 2: 2340096 + 30000 = 2370096 is cut to 2370048 and becomes 2370050. The newest entry, at
  // place 0, is merely cut.
  EXPECT_EQ(static_cast<std::uint32_t>(seen.time), Unstamped(kMorning + 30000) + 2);
  // The own flight gives up its recorded time and takes the earliest entry's stamped time less
  // one, 2370049, so that sorting by time puts it first. Its printed time therefore changes from
  // 06:40 to 06:35.
  EXPECT_EQ(static_cast<std::uint32_t>(own.time), Unstamped(kMorning + 30000) + 1);
  EXPECT_EQ(static_cast<std::uint32_t>(crash.time), Unstamped(kMorning + 90000));
  EXPECT_EQ(Times(), (std::vector<std::string>{"06:35", "06:35", "06:45"}));
  EXPECT_EQ(Paragraphs(),
            (std::vector<std::string>{Built(TEXT_ONPATROL), Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"4", "Shepherd"}),
                                      Built(TEXT_CR_LANDEDSAFELY)}));
}

TEST_F(EventLogTest, OwnFlightBeforeAnEntryAtTimeZeroSharesIt) {
  // An entry stamped 0 has no earlier time: the flight takes 0 too and still
  // goes first, and the entry at 0 is printed after it.
  TallyList list;
  ScoreTally& seen = list.Add(3, 40, 2, kTypeB);
  ScoreTally& own = list.Add(9, 9000, 0, kTypeA);
  Print(list);
  // 40 is cut to 0 and the stamp for place 0 adds nothing. Taking one off would go below zero, so
  // the flight stops at 0 and the order has to come from something other than the time.
  EXPECT_EQ(seen.time, 0);
  EXPECT_EQ(own.time, 0);
  EXPECT_EQ(Times(), (std::vector<std::string>{"00:00", "00:00"}));
  EXPECT_EQ(Paragraphs(), (std::vector<std::string>{Built(TEXT_ONPATROL),
                                                    Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"2", "Shepherd"})}));
}

TEST_F(EventLogTest, EntriesOfOneKindAndTypeCloseInTimeAreOneLine) {
  struct Case {
    const char* what;
    // Signed and wider than the tally's time, because the second entry may lie on either side of
    // the first. The gap of 65536 would become zero if the difference were cut to 16 bits, and the
    // entries would then wrongly merge.
    std::int64_t gap;  // of the older entry after the newer one
    TextRef otherType;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      {"one second apart", 100, kTypeA, {Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"5", "Diamond"})}},
      {"earlier by nearly two minutes", -11900, kTypeA, {Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"5", "Diamond"})}},
      // A whole multiple of 655.36 s is no repeat.
      {"655.36 s apart",
       65536,
       kTypeA,
       {Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"3", "Diamond"}),
        Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"2", "Diamond"})}},
      {"two and a half minutes apart",
       15000,
       kTypeA,
       {Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"3", "Diamond"}),
        Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"2", "Diamond"})}},
      {"another type at the same time",
       0,
       kTypeB,
       {Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"3", "Diamond"}),
        Built(TEXT_CR_SEENBYPLAYERAREAUNKNOWN, {"2", "Shepherd"})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TallyList list;
    const std::uint32_t base = kMorning + 200000;
    ScoreTally& first = list.Add(3, base, 3, kTypeA);
    ScoreTally& second = list.Add(3, static_cast<std::uint32_t>(base + c.gap), 2, c.otherType);
    Print(list);
    EXPECT_EQ(Paragraphs(), c.paragraphs);
    if (c.paragraphs.size() == 1) {
      EXPECT_EQ(first.count, 5);
      // The merged entry stays linked in the list; this special time marks it as used up, its
      // count having gone into the first one (3 + 2 = 5).
      EXPECT_EQ(static_cast<std::uint32_t>(second.time), EVENT_LOG_CONSUMED);
    } else {
      EXPECT_EQ(first.count, 3);
      EXPECT_EQ(second.count, 2);
    }
  }
}

TEST_F(EventLogTest, MergedEntryLendsItsCountsAndNames) {
  TallyList list;
  ScoreTally& newer = list.Add(8, kMorning + 50000, 2, kTypeA);
  newer.total = 1;
  ScoreTally& older = list.Add(8, kMorning + 49000, 3, kTypeA);
  older.total = 2;
  older.negativeTotal = 1;
  // The newer entry has no text in this slot, so it takes over the older one's. The counts are
  // added field by field: 2 + 3 = 5, 1 + 2 = 3 and 0 + 1 = 1.
  older.texts[4] = TEXT_CAMBRAI;
  Print(list);
  EXPECT_EQ(newer.count, 5);
  EXPECT_EQ(newer.total, 3);
  EXPECT_EQ(newer.negativeTotal, 1);
  EXPECT_EQ(newer.texts[4], TEXT_CAMBRAI);
  EXPECT_EQ(Paragraphs(),
            (std::vector<std::string>{Built(TEXT_CR_KILLEDAREAUNKNOWN, {"5", "Diamond", "3"}),
                                      Built(TEXT_CR_OURLOSSES, {"1"}), Built(TEXT_CR_FAMOUSHIT, {"Cambrai"})}));
}

// Drawing changes the tallies, and a sheet may be drawn many times, so a second pass over stamped
// and merged entries has to give the same log.
TEST_F(EventLogTest, RedrawPrintsTheSameLog) {
  // A pair a little over the window apart, whose stamped times would come
  // within it, and a pair merged at once: a second draw merges nothing more.
  TallyList list;
  const std::uint32_t t0 = kMorning + 300032;
  ScoreTally& a = list.Add(3, t0 + 10, 3, kTypeA);
  // The real gap is 12010. After stamping, the first entry stands at t0 and this one at t0 + 11904
  // + 1, a gap of only 11905, so a redraw that compared stamped times could merge what the first
  // draw kept apart.
  ScoreTally& b = list.Add(3, t0 + 10 + 12010, 2, kTypeA);
  ScoreTally& c = list.Add(4, t0 + 100, 4, kTypeB);
  ScoreTally& d = list.Add(4, t0 + 30000, 1, kTypeB);
  list.Add(9, t0 - 50000, 0, kTypeA);
  Print(list);
  const std::vector<Printed> first = printed;
  const int counts[] = {a.count, b.count, c.count, d.count};
  for (int redraw = 0; redraw < 2; ++redraw) {
    Print(list);
    ASSERT_EQ(printed.size(), first.size());
    for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i].chars, first[i].chars) << i;
    EXPECT_EQ(a.count, counts[0]);
    EXPECT_EQ(b.count, counts[1]);
    EXPECT_EQ(c.count, counts[2]);
    EXPECT_EQ(d.count, counts[3]);
  }
}

// Kinds 2 to 8 switch to the area-unknown wording when no area is given. For kinds 18 and 20 total
// counts enemy vehicles and negativeTotal friendly ones; kind 18 speaks at 3 but not at 2, and
// kind 20 has separate wording for one and for several.
TEST_F(EventLogTest, EachKindPrintsItsParagraphs) {
  const TextRef pilot = PermanentName("Lt. Example");
  struct Case {
    int kind, count, positive, negative;
    TextRef area, leader, pilot;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      {1, 4, 0, 0, 0, 0, 0, {Built(TEXT_CR_UNSEENAREAUNKNOWN, {"4"})}},
      {2, 4, 0, 0, kPlace, 0, 0, {Built(TEXT_CR_UNSEEN, {"4", "Arras"})}},
      {3, 2, 0, 0, kPlace, 0, 0, {Built(TEXT_CR_SEENBYPLAYER, {"2", "Diamond", "Arras"})}},
      {4, 2, 0, 0, 0, 0, 0, {Built(TEXT_CR_HOSTILEAREAUNKNOWN, {"2", "Diamond"})}},
      {4, 2, 0, 0, kPlace, 0, 0, {Built(TEXT_CR_HOSTILE, {"2", "Diamond", "Arras"})}},
      {5, 6, 0, 0, 0, 0, 0, {Built(TEXT_CR_APPROACHEDAREAUNKNOWN, {"6", "Diamond"})}},
      {5, 6, 0, 0, kPlace, 0, 0, {Built(TEXT_CR_APPROACHED, {"6", "Diamond", "Arras"})}},
      {6, 1, 0, 0, 0, 0, 0, {Built(TEXT_CR_ATTACKEDAREAUNKNOWN, {"1", "Diamond"})}},
      {6, 1, 0, 0, kPlace, 0, 0, {Built(TEXT_CR_ATTACKED, {"1", "Diamond", "Arras"})}},
      {7, 3, 0, 0, 0, 0, 0, {Built(TEXT_CR_DAMAGEDAREAUNKNOWN, {"3", "Diamond"})}},
      {7, 3, 0, 0, kPlace, 0, 0, {Built(TEXT_CR_DAMAGED, {"3", "Diamond", "Arras"})}},
      {8, 4, 2, 0, kPlace, 0, 0, {Built(TEXT_CR_KILLED, {"4", "Diamond", "Arras", "2"})}},
      {8,
       4,
       1,
       2,
       0,
       kAerodrome,
       pilot,
       {Built(TEXT_CR_KILLEDAREAUNKNOWN, {"4", "Diamond", "1"}), Built(TEXT_CR_OURLOSSES, {"2"}),
        Built(TEXT_CR_FAMOUSHIT, {"Cambrai"}), Built(TEXT_CR_FAMOUSLOST, {"Lt. Example"})}},
      {10, 0, 0, 0, 0, 0, 0, {Built(TEXT_CR_CRASHED_BENTWING)}},
      {11, 0, 0, 0, 0, 0, 0, {Built(TEXT_CR_CRASHED_DEAD_1)}},
      {14, 0, 0, 0, 0, 0, 0, {Built(TEXT_CR_LANDEDSAFELY)}},
      {15, 0, 0, 0, 0, 0, 0, {Built(TEXT_CR_LANDEDATHOME)}},
      {16, 0, 0, 0, 0, 0, 0, {Built(TEXT_CR_MIDAIRCOLLISION)}},
      {17, 0, 1, 0, 0, 0, 0, {Built(TEXT_TARGETDAMAGED)}},
      {18, 0, 3, 3, 0, 0, 0, {Built(TEXT_FRIENDLYVEHICLEDAMAGED), Built(TEXT_ENEMYVEHICLEDAMAGED)}},
      {18, 0, 3, 2, 0, 0, 0, {Built(TEXT_ENEMYVEHICLEDAMAGED)}},
      {18, 0, 2, 2, 0, 0, 0, {}},
      {19, 0, 1, 0, 0, 0, 0, {Built(TEXT_FRIENDLYDESTROYEDTARGET)}},
      {19, 0, 0, 1, 0, 0, 0, {Built(TEXT_ENEMYDESTROYEDTARGET)}},
      {20, 0, 4, 1, 0, 0, 0, {Built(TEXT_FRIENDLYVEHICLEDESTROYED), Built(TEXT_ENEMYVEHICLESDESTROYED, {"4"})}},
      {20, 0, 1, 2, 0, 0, 0, {Built(TEXT_FRIENDLYVEHICLESDESTROYED, {"2"}), Built(TEXT_ENEMYVEHICLEDESTROYED)}},
      {20, 0, 0, 0, 0, 0, 0, {}},
      {21, 3, 3, 3, kPlace, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " counts " << c.positive << "/" << c.negative);
    TallyList list;
    ScoreTally& e = list.Add(c.kind, kMorning + 7000, c.count, kTypeA);
    e.total = static_cast<std::uint8_t>(c.positive);
    e.negativeTotal = static_cast<std::uint8_t>(c.negative);
    e.texts[TALLY_TEXT_TARGET] = c.area;
    e.texts[4] = c.leader;
    e.pilot = c.pilot;
    Print(list);
    // The time is printed even when the kind has no paragraph to add, as with kind 21. 2340096 +
    // 7000 falls in minute 391, hence 06:31.
    EXPECT_EQ(Times(), std::vector<std::string>{"06:31"});
    EXPECT_EQ(Paragraphs(), c.paragraphs);
  }
}

TEST_F(EventLogTest, ShotDownCountIsCappedAtTheFormationAndStaysSo) {
  TallyList list;
  ScoreTally& e = list.Add(8, kMorning, 3, kTypeA);
  e.total = 5;
  Print(list);
  EXPECT_EQ(Paragraphs(), std::vector<std::string>{Built(TEXT_CR_KILLEDAREAUNKNOWN, {"3", "Diamond", "3"})});
  // The cap is written back to the tally: 5 shot down out of a formation of 3 becomes 3, and a
  // redraw starts from that value.
  EXPECT_EQ(e.total, 3);
}

TEST_F(EventLogTest, CrashSoonAfterTakeOff) {
  struct Case {
    const char* what;
    bool own;
    std::uint32_t after;  // hundredths after the flight's entry
    TextRef from;         // the crash entry's own group text
    int kind;
    TextRef expected;
  };
  const Case cases[] = {
      {"crash landing after take-off", true, 5000, kAerodrome, 12, TEXT_CR_CRASHED_ONTAKEOFF},
      {"too fast after take-off", true, 5000, kAerodrome, 13, TEXT_CR_CRASHED_ONTAKEOFF},
      {"as the flight model writes it", true, 5000, 0, 12, TEXT_CR_CRASHED_LAND},
      {"too fast as the flight model writes it", true, 5000, 0, 13, TEXT_CR_CRASHED_TOOFAST},
      {"long after take-off", true, 20000, kAerodrome, 13, TEXT_CR_CRASHED_TOOFAST},
      {"no flight of our own", false, 5000, kAerodrome, 12, TEXT_CR_CRASHED_LAND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TallyList list;
    // The take-off wording needs three things together: a flight of our own, a group text on the
    // crash entry, and a short time between them. 5000 hundredths (50 s) is short enough, 20000
    // (200 s) is not.
    ScoreTally& crash = list.Add(c.kind, kMorning + c.after);
    crash.texts[TALLY_TEXT_A] = c.from;
    if (c.own) list.Add(9, kMorning, 0, kTypeA);
    Print(list);
    ASSERT_FALSE(printed.empty());
    // The flight's entry is printed first, so the crash paragraph is the last piece.
    EXPECT_EQ(printed.back().text, c.expected);
  }
}

TEST_F(EventLogTest, CollisionEndsTheLog) {
  TallyList list;
  list.Add(14, kMorning + 30000);
  list.Add(16, kMorning + 20000);
  list.Add(9, kMorning, 0, kTypeA);
  Print(list);
  // The landing is recorded 100 seconds after the collision and is left out, although it is in the
  // list.
  EXPECT_EQ(Paragraphs(), (std::vector<std::string>{Built(TEXT_ONPATROL), Built(TEXT_CR_MIDAIRCOLLISION)}));
}

TEST_F(EventLogTest, LinesFollowTheirParagraphsAndStopAtTheBottom) {
  TallyList list;
  // Newest first: sixty landings, more than the merge window apart, then the
  // ground entries and a crash at the start of the flight.
  for (int i = 59; i >= 0; --i) list.Add(14, kMorning + 20000 + 20000 * static_cast<std::uint32_t>(i));
  // The ground entries and the crash are 300 hundredths apart, more than the 128 that stamping can
  // blur, so they keep their order in time.
  ScoreTally& ground = list.Add(20, kMorning + 600);
  ground.total = 4;
  ground.negativeTotal = 1;
  ScoreTally& quiet = list.Add(18, kMorning + 300);
  quiet.total = 2;
  quiet.negativeTotal = 2;
  list.Add(10, kMorning);
  Print(list, true);

  // The crash; the quiet ground entry leaves the line to the next entry; the
  // ground entry's second paragraph starts where its first one ended.
  ASSERT_GE(printed.size(), 6u);
  EXPECT_EQ(printed[0].x, kTimeColumn);
  EXPECT_EQ(printed[0].y, EVENT_LOG_FIRST_LINE);
  EXPECT_EQ(printed[1].text, TEXT_CR_CRASHED_BENTWING);
  const std::int32_t second = printed[2].y;
  EXPECT_GT(second, EVENT_LOG_FIRST_LINE);
  EXPECT_EQ(printed[2].x, kTimeColumn);  // the quiet entry's time alone
  EXPECT_EQ(printed[3].x, kTimeColumn);  // the ground entry's, on the same line
  EXPECT_EQ(printed[3].y, second);
  EXPECT_EQ(printed[4].text, TEXT_FRIENDLYVEHICLEDESTROYED);
  EXPECT_EQ(printed[4].y, second);
  EXPECT_EQ(printed[5].chars, Built(TEXT_ENEMYVEHICLESDESTROYED, {"4"}));
  EXPECT_GT(printed[5].y, second);

  // Every line starts above the bottom, each below the one before, and the
  // landings that would start below it are not printed.
  const std::vector<std::int32_t> rows = TimeRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_LT(rows[i], EVENT_LOG_BOTTOM);
    // The first three rows are the crash, the quiet entry and the ground entry, and the last two
    // share a line. Only from the fourth row on must each lie strictly below the one before.
    if (i > 2) {
      EXPECT_GT(rows[i], rows[i - 1]);
    }
  }
  EXPECT_GT(rows.size(), 6u);
  // The list holds 63 entries, 60 landings and three others, so fewer rows show that printing
  // stopped at the bottom.
  EXPECT_LT(rows.size(), 63u);
}

TEST_F(EventLogTest, AtMost127EntriesAreStampedAndPrinted) {
  TallyList list;
  std::vector<ScoreTally*> all;
  for (int i = 0; i < 130; ++i)
    all.push_back(&list.Add(14, kMorning + 20000 * static_cast<std::uint32_t>(130 - i) + 5));
  Print(list);  // no window: every line on the first, none runs off
  EXPECT_EQ(Times().size(), 127u);
  // Stamps run from 0 to 126 for the 127 entries taken, which fits below the step of 128. The
  // entry at place 126 was added with the factor 130 - 126 = 4.
  EXPECT_EQ(static_cast<std::uint32_t>(all[126]->time), Unstamped(kMorning + 20000 * 4 + 5) + 126);
  // The three oldest entries lie beyond the limit and keep their times exactly, the odd 5
  // hundredths included.
  for (int i = 127; i < 130; ++i)
    EXPECT_EQ(static_cast<std::uint32_t>(all[i]->time), kMorning + 20000 * static_cast<std::uint32_t>(130 - i) + 5);
}

// ---------------------------------------------------------------------------
// The page and the tab.

bool PictureKnown(FileNum file) { return file == 25870 || file == 25871; }

class ReportSheetsTest : public EventLogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EventLogTest::SetUp());
    CurrentFormsHooks().fileExists = PictureKnown;
    // The record is filled in by the base SetUp, so the picture numbers have to be set after it.
    // Two different numbers show which slot the page and the tab each read.
    MissionRec.Set16(MR_PICTURE_REPORTPAGE, 25870);
    MissionRec.Set16(MR_PICTURE_NEWGAMETAB, 25871);
  }
  // Follows link1, the chain of drawn items. Focusable follows link2, a separate chain, and one
  // item can be in both.
  static std::vector<SheetItem*> Drawn(Sheet* s) {
    std::vector<SheetItem*> items;
    for (SheetItem* it = s->drawn; it != nullptr; it = it->link1) items.push_back(it);
    return items;
  }
  static bool Focusable(Sheet* s, SheetItem* item) {
    for (SheetItem* it = s->focusable; it != nullptr; it = it->link2)
      if (it == item) return true;
    return false;
  }
};

TEST_F(ReportSheetsTest, PageHasItsPictureAndOneContinueButton) {
  // The page keeps a pointer to this byte, and its button reports through it, so the byte has to
  // outlive the page.
  std::uint8_t state = FRAME_SHOW_PAGE;
  std::unique_ptr<Sheet> page(MakeReportPage(DEBRIEF_PAGE_POSITION, &screen, &state));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->background, 25870);
  const int pageX = DEBRIEF_PAGE_POSITION.x;
  EXPECT_EQ(page->x, pageX);
  EXPECT_EQ(page->width, 4920);
  EXPECT_EQ(page->height, 10760);
  const std::vector<SheetItem*> items = Drawn(page.get());
  ASSERT_EQ(items.size(), 1u);
  SheetItem* button = items[0];
  EXPECT_EQ(button->x, 3160);
  EXPECT_EQ(button->y, 8920);
  EXPECT_EQ(button->width, 1400);
  EXPECT_EQ(button->height, 1480);
  EXPECT_TRUE(Focusable(page.get(), button));
  EXPECT_EQ(button->drawSelected, DrawItemPlain);
  ASSERT_NE(button->activate, nullptr);
  button->activate(page.get(), button);
  EXPECT_EQ(state, FRAME_CONTINUE);
  EXPECT_EQ(Launch.pendingClose, page.get());
  // The button only asks for the close. The page belongs to the unique_ptr here, so the request is
  // withdrawn before it can reach a sheet that is already deleted.
  Launch.pendingClose = nullptr;

  // Without the picture in the data set the page has none.
  CurrentFormsHooks().fileExists = [](FileNum) { return false; };
  std::unique_ptr<Sheet> bare(MakeReportPage(DEBRIEF_PAGE_POSITION, &screen, &state));
  EXPECT_EQ(bare->background, 0xFFFF);
}

TEST_F(ReportSheetsTest, TabHasTheTitleAndTheLog) {
  std::unique_ptr<Sheet> tab(MakeReportTab());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->background, 25871);
  const std::vector<SheetItem*> items = Drawn(tab.get());
  ASSERT_EQ(items.size(), 2u);
  SheetItem* title = items[0];
  SheetItem* log = items[1];
  EXPECT_EQ(title->draw, DrawReportTitle);
  EXPECT_EQ(log->draw, PrintEventLog);
  EXPECT_EQ(log->x, 560);
  EXPECT_EQ(log->y, 5440);
  EXPECT_EQ(log->width, 16480);
  EXPECT_EQ(log->height, 13760);

  tab->window = &screen;
  title->draw(tab.get(), title);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, TEXT_COMBATREPORT);
  EXPECT_EQ(printed[0].x, 3440);
  EXPECT_EQ(printed[0].y, 2800);
  EXPECT_EQ(printed[0].width, 13040);
  EXPECT_EQ(printed[0].height, 13760);
  EXPECT_EQ(printed[0].flags, 0x8010);
  tab->window = nullptr;
}

TEST_F(ReportSheetsTest, PageAndTabCloseWithEachOther) {
  std::uint8_t state = FRAME_SHOW_PAGE;
  for (bool pageFirst : {true, false}) {
    SCOPED_TRACE(pageFirst ? "page closes" : "tab closes");
    // Plain pointers, because the sheet tree takes the sheets over and deletes them when they
    // close.
    auto* root = new Sheet;
    root->window = &screen;
    AttachChildSheet(nullptr, root, screen);
    Sheet* page = MakeReportPage(DEBRIEF_PAGE_POSITION, &screen, &state);
    Sheet* tab = MakeReportTab();
    ASSERT_TRUE(ChildSheet(root, page));
    // The page joins the tree when the frame is run, so it is in place before the tab is added
    // beside it.
    Frame();
    ASSERT_TRUE(NextChildSheet(root, tab));
    Frame();
    ASSERT_TRUE(SheetIsInTree(page, root));
    ASSERT_TRUE(SheetIsInTree(tab, root));
    // Only one of the two is closed by the test. After two frames the root must have no child
    // left, so the other has to have closed by itself, whichever went first.
    CloseSheet(pageFirst ? page : tab, 0);
    Frame();
    Frame();
    EXPECT_EQ(root->child, nullptr);
    // Removes the root before the next pass builds its own, and before state goes out of scope;
    // the fixture's TearDown closes no sheets itself.
    CloseAllSheets();
  }
}

}  // namespace
