// The message queue and the score tallies.
#include "ai/messages.h"

#include <gtest/gtest.h>

#include "3d/simlink.h"
#include "bfields/persons.h"
#include "general/gameclock.h"
#include "movecode/simhooks.h"

namespace {

// Checks how the five-entry message queue orders, replaces and drops its messages, and how score
// claims add up in a tally. The queue tests mainly work on the fixture's own q, while the view
// test and the tally tests go through the global ThePersons. The clock, the tally text source and
// the sim-link hooks are global too, so set-up or tear-down resets them to keep one test from
// leaking into the next. An entry of kind 0 is an empty place, and newer messages push the older
// ones back.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMessageQueue(q);
    ResetPersons(ThePersons);
    Clock.missionTime = 0;
  }
  void TearDown() override {
    ResetPersons(ThePersons);
    SetTallyTextSource(nullptr);
    SetSimLinkHooks(DefaultSimLinkHooks());
  }
  std::vector<int> Kinds() const {
    std::vector<int> k;
    for (const MessageEntry& e : q.entries) k.push_back(e.kind);
    return k;
  }
  MessageQueue q{};
};

TEST_F(MessagesTest, OneMessageOfAKindNewestFirst) {
  QueueMessage(q, 6, 100, nullptr);
  // The flag goes up when a kind enters that was not queued. It is lowered by hand below so that
  // the second call can show a repeated kind leaving it alone.
  EXPECT_EQ(q.changed, 1);
  q.changed = 0;
  QueueMessage(q, 6, 101, nullptr);
  EXPECT_EQ(q.changed, 0);  // the kind was there already
  EXPECT_EQ(Kinds(), (std::vector<int>{6, 0, 0, 0, 0}));
  EXPECT_EQ(q.entries[0].text, 101);
  QueueMessage(q, 12, 102, nullptr);
  QueueMessage(q, 6, 103, nullptr);  // replaces the older kind-6 entry, moves to the front
  EXPECT_EQ(Kinds(), (std::vector<int>{6, 12, 0, 0, 0}));
  EXPECT_EQ(q.entries[1].text, 102);
}

TEST_F(MessagesTest, SixKindsKeepTheFiveNewest) {
  // Starts at 2 because kind 0 marks an empty place and kind 1 would give way to the next message.
  // Kind 2, the oldest of the six, falls off the end.
  for (int k = 2; k <= 7; ++k) QueueMessage(q, static_cast<std::uint8_t>(k), static_cast<std::uint16_t>(k), nullptr);
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 6, 5, 4, 3}));
}

TEST_F(MessagesTest, AnyOtherKindRemovesTheStandingMessage) {
  QueueMessage(q, 6, 1, nullptr);
  QueueMessage(q, 1, 2, nullptr);
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 6, 0, 0, 0}));
  QueueMessage(q, 1, 3, nullptr);  // a kind 1 replaces itself
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 6, 0, 0, 0}));
  // Kind 12 pushes the 1 out instead of back, which leaves 12, 6 and not 12, 1, 6.
  QueueMessage(q, 12, 4, nullptr);
  EXPECT_EQ(Kinds(), (std::vector<int>{12, 6, 0, 0, 0}));
}

TEST_F(MessagesTest, PlaceMessagesCarryTheirPositionAlong) {
  Item someone{};
  QueueMessageAt(q, 12, 5, 100, 200, 300);
  QueueMessage(q, 6, 6, &someone);
  EXPECT_EQ(q.entries[1].ownPosition, 1);
  EXPECT_EQ(q.entries[1].Y, 200);
  EXPECT_EQ(MessageQueueSubject(q, 0), &someone);
  EXPECT_EQ(MessageQueueSubject(q, 1), nullptr);  // about a place
  // Removing the front entry closes the gap: the place message returns from entry 1 to entry 0
  // with its coordinates intact.
  ClearMessages(q, 6);
  EXPECT_EQ(Kinds(), (std::vector<int>{12, 0, 0, 0, 0}));
  EXPECT_EQ(q.entries[0].Z, 300);
  ClearMessages(q, 9);  // not there: nothing
  EXPECT_EQ(Kinds(), (std::vector<int>{12, 0, 0, 0, 0}));
  // Kind 0 stands for all kinds here and empties the queue.
  ClearMessages(q, 0);
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(MessageQueueSubject(q, 0), nullptr);
}

TEST_F(MessagesTest, UnitAndPlayerMessages) {
  // Static so that the captureless lambda below can name own. Statics outlive a run of the test,
  // hence the reset that follows.
  static AirItem own{}, other{};
  own = AirItem{};
  other = AirItem{};
  own.SetClassCode(ICC_AIR);
  other.SetClassCode(ICC_AIR);
  ScoreTally mine{}, theirs{};
  mine.priority = TALLY_PLAYER_GROUP;
  own.tally = &mine;
  other.tally = &theirs;
  QueueMessageForUnit(q, other, 6, 1, nullptr);
  // The other aircraft's tally lacks the player group's priority, so its message is dropped and
  // the front place stays empty.
  EXPECT_EQ(q.entries[0].kind, 0);
  QueueMessageForUnit(q, own, 6, 2, nullptr);
  EXPECT_EQ(q.entries[0].text, 2);
  SimLinkHooks h = DefaultSimLinkHooks();
  h.playerAircraft = [] { return &own; };
  SetSimLinkHooks(h);
  QueueMessageForPlayer(q, other, 7, 3, nullptr);
  EXPECT_EQ(q.entries[0].kind, 6);
  QueueMessageForPlayer(q, own, 7, 4, nullptr);
  EXPECT_EQ(q.entries[0].kind, 7);
}

// The view reads the queue's subjects through the hook the shell registers.
TEST_F(MessagesTest, TheViewSeesTheQueuesSubjects) {
  Item someone{};
  RegisterSimHooks();
  QueueMessage(ThePersons.messages, 6, 1, &someone);
  QueueMessageAt(ThePersons.messages, 12, 2, 0, 0, 0);
  // The newest message is about a place, so it has no subject, and someone has moved back to index
  // 1.
  EXPECT_EQ(MessageSubject(0), nullptr);
  EXPECT_EQ(MessageSubject(1), &someone);
  EXPECT_EQ(MessageSubject(5), nullptr);
  EXPECT_EQ(MessageSubject(-1), nullptr);
}

TEST_F(MessagesTest, TallyClaimsByPriority) {
  ScoreTally& t = NewScoreTally(ThePersons);
  EXPECT_EQ(t.side, TALLY_NO_SIDE);
  EXPECT_EQ(t.priority, 0);
  AddToTally(t, 3, 0);
  AddToTally(t, -2, 0);
  AddToTally(t, 0, 0);  // a claim of nothing: a negative of magnitude 0
  EXPECT_EQ(t.total, 3);
  EXPECT_EQ(t.negativeTotal, 2);
  Clock.missionTime = 5000;
  // Claims of equal priority add up, but a higher one discards both totals (3 and 2), stamps the
  // mission time and becomes the new bar.
  AddToTally(t, 4, 2);  // higher: starts afresh
  EXPECT_EQ(t.total, 4);
  EXPECT_EQ(t.negativeTotal, 0);
  EXPECT_EQ(t.time, 5000);
  EXPECT_EQ(t.priority, 2);
  Clock.missionTime = 6000;
  AddToTally(t, 7, 1);  // lower: ignored
  EXPECT_EQ(t.total, 4);
  EXPECT_EQ(t.time, 5000);
  // Even a claim of 0 points takes over when its priority is higher: the total drops from 4 to 0.
  AddToTally(t, 0, 3);
  EXPECT_EQ(t.total, 0);
  EXPECT_EQ(t.time, 6000);
  t.total = 250;
  AddToTally(t, 10, 3);
  EXPECT_EQ(t.total, 4);  // eight bits wrap
}

// Lists of three entries each: 8705 and 8960 give 1000 + n and 2000 + n,
// 10753 gives 3000 + n, 10752 gives 4000 + n.
std::uint16_t ShortLists(std::uint16_t list, int n) {
  // Past the end of a list the answer is 0, which the tallies take as no text.
  if (n < 0 || n >= 3) return 0;
  switch (list) {
    case 8705:
      return static_cast<std::uint16_t>(1000 + n);
    case 8960:
      return static_cast<std::uint16_t>(2000 + n);
    case 10753:
      return static_cast<std::uint16_t>(3000 + n);
    case 10752:
      return static_cast<std::uint16_t>(4000 + n);
    default:
      return 0;
  }
}

TEST_F(MessagesTest, TallyTextsByGroupNumber) {
  SetTallyTextSource(ShortLists);
  const struct {
    int group;
    std::uint16_t b, a;
  } cases[] = {{0, 1000, 2000}, {2, 1002, 2002}, {5, 0, 0},     {9, 3000, 0},
               {11, 3002, 0},   {20, 0, 0},      {26, 4000, 0}, {28, 4002, 0}};
  for (const auto& c : cases) {
    // SetTallyTexts is not handed t; it writes to the tally just created, so each case needs a
    // fresh one. Group 11 reads list 10753 at 11 - 9 = 2 and gets 3002, and group 28 reads list
    // 10752 at 28 - 26 = 2 and gets 4002.
    ScoreTally& t = NewScoreTally(ThePersons);
    SetTallyTexts(ThePersons, c.group);
    EXPECT_EQ(t.texts[TALLY_TEXT_B], c.b) << c.group;
    EXPECT_EQ(t.texts[TALLY_TEXT_A], c.a) << c.group;
  }
}

}  // namespace
