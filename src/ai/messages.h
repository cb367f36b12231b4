// The message queue that the information bar shows, and the score tallies
// that the debriefing prints.
#pragma once

#include <cstdint>

struct Item;
struct Persons;

inline constexpr int MESSAGE_QUEUE_ENTRIES = 5;

// One message, newest first in the queue. A message about a place carries
// its position and says so by ownPosition; it is then its own subject.
struct MessageEntry {
  std::uint8_t ownPosition;
  std::int32_t X, Y, Z;
  std::uint8_t kind;  // 0 = free; 1 standing; 6 pause and game notices; n + 10 player n
  Item* subject;
  std::uint16_t text;
};

struct MessageQueue {
  MessageEntry entries[MESSAGE_QUEUE_ENTRIES];
  std::uint8_t changed;  // a kind new to the queue came in; the bar clears it
};

void ClearMessageQueue(MessageQueue& queue);
void QueueMessage(MessageQueue& queue, std::uint8_t kind, std::uint16_t text, Item* subject);
void QueueMessageAt(MessageQueue& queue, std::uint8_t kind, std::uint16_t text, std::int32_t x, std::int32_t y,
                    std::int32_t z);
// Only for the player's own air group (its tally's priority is 9).
void QueueMessageForUnit(MessageQueue& queue, const Item& item, std::uint8_t kind, std::uint16_t text, Item* subject);
void QueueMessageForPlayer(MessageQueue& queue, const Item& item, std::uint8_t kind, std::uint16_t text, Item* subject);
// Kind 0 empties the queue; another kind removes its first entry.
void ClearMessages(MessageQueue& queue, std::uint8_t kind);
// The item entry i is about; null for a free entry and for a place.
Item* MessageQueueSubject(const MessageQueue& queue, int entry);

inline constexpr std::int8_t TALLY_PLAYER_GROUP = 9;
inline constexpr std::uint8_t TALLY_NO_SIDE = 3;

struct ScoreTally {
  ScoreTally* next;    // the one created before
  std::int32_t time;   // hundredths: creation, or the first claim of the present priority
  std::uint16_t item;  // an air group's first aircraft's UID
  std::int8_t priority;
  std::uint8_t side;
  std::uint8_t total;          // positive claims of the present priority
  std::uint8_t negativeTotal;  // magnitudes of the others
  std::uint8_t count;
  std::uint16_t texts[5];  // target, B, A, mission target hit, its copy for a leader shot down
  std::uint16_t pilot;
};
inline constexpr int TALLY_TEXT_TARGET = 0;
inline constexpr int TALLY_TEXT_B = 1;
inline constexpr int TALLY_TEXT_A = 2;

// A new tally at the head of the persons' list.
ScoreTally& NewScoreTally(Persons& persons);
void FreeScoreTallies(Persons& persons);
void AddToTally(ScoreTally& tally, std::int32_t amount, std::int8_t priority);
void SetTallyTexts(Persons& persons, int groupNumber);

// Element n of a text list, or 0 past its end; the text system's unless a
// test gives its own.
using TextListEntryFn = std::uint16_t (*)(std::uint16_t list, int n);
void SetTallyTextSource(TextListEntryFn fn);
// The text system's element n of a text list, 0 past its end.
std::uint16_t TextSystemListEntry(std::uint16_t list, int n);
