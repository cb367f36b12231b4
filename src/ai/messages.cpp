// The message queue and the score tallies.
#include "ai/messages.h"

#include "3d/simlink.h"
#include "bfields/persons.h"
#include "general/gameclock.h"
#include "text/textformat.h"
#include "text/textref.h"

namespace {

// Keeps a short newest-first message queue and a linked list of score tallies. Both kinds of
// message enter through PutFront, while the unit and player variants only decide whether to queue
// at all. New tallies go to the head of the list in Persons, and SetTallyTexts writes to that head
// alone, so it has to run before another tally is created.
constexpr std::uint16_t LIST_GROUP_B = 8705;
constexpr std::uint16_t LIST_GROUP_A = 8960;
constexpr std::uint16_t LIST_GROUP_B_MIDDLE = 10753;
constexpr std::uint16_t LIST_GROUP_B_HIGH = 10752;

TextListEntryFn listEntry = TextSystemListEntry;

// Leaves one entry per kind: an older one of the same kind is overwritten, otherwise the last
// entry drops out. With kinds 4, 8, 6 queued, a new 6 finds i = 2, shifts 4 and 8 down and gives
// 6, 4, 8.
void PutFront(MessageQueue& q, std::uint8_t kind, const MessageEntry& entry) {
  if (kind != 1) ClearMessages(q, 1);
  // The last slot is the default, so the search need not test it: it is given up whether it
  // matches or not.
  int i = MESSAGE_QUEUE_ENTRIES - 1;
  for (int j = 0; j < MESSAGE_QUEUE_ENTRIES - 1; ++j) {
    if (q.entries[j].kind == kind) {
      i = j;
      break;
    }
  }
  // Must be tested before the shift overwrites slot i. A new text for a kind already queued does
  // not set the flag.
  if (q.entries[i].kind != kind) q.changed = 1;
  for (int j = i; j > 0; --j) q.entries[j] = q.entries[j - 1];
  q.entries[0] = entry;
}

}  // namespace

// A number past the list's end names nothing.
std::uint16_t TextSystemListEntry(std::uint16_t list, int n) {
  TextBlock* block = GetTextBlock(TEXTSYSTEM, list);
  if (!block || block->kind != TK_LIST || n < 0) return 0;
  const TextFileBlock* b = static_cast<const TextFileBlock*>(block);
  // The element count is stored low byte first.
  const int size = b->bytes[LIST_SIZE] | (b->bytes[LIST_SIZE + 1] << 8);
  if (n >= size) return 0;
  return TextListRef(TEXTSYSTEM, list, n);
}

void SetTallyTextSource(TextListEntryFn fn) { listEntry = fn ? fn : TextSystemListEntry; }

void ClearMessageQueue(MessageQueue& queue) { queue = MessageQueue{}; }

void QueueMessage(MessageQueue& queue, std::uint8_t kind, std::uint16_t text, Item* subject) {
  PutFront(queue, kind, MessageEntry{0, 0, 0, 0, kind, subject, text});
}

void QueueMessageAt(MessageQueue& queue, std::uint8_t kind, std::uint16_t text, std::int32_t x, std::int32_t y,
                    std::int32_t z) {
  PutFront(queue, kind, MessageEntry{1, x, y, z, kind, nullptr, text});
}

void QueueMessageForUnit(MessageQueue& queue, const Item& item, std::uint8_t kind, std::uint16_t text, Item* subject) {
  if (item.ClassCode() != ICC_AIR) return;
  const ScoreTally* tally = static_cast<const AirItem&>(item).tally;
  if (tally && tally->priority == TALLY_PLAYER_GROUP) QueueMessage(queue, kind, text, subject);
}

void QueueMessageForPlayer(MessageQueue& queue, const Item& item, std::uint8_t kind, std::uint16_t text,
                           Item* subject) {
  if (&item == PlayerAircraft()) QueueMessage(queue, kind, text, subject);
}

void ClearMessages(MessageQueue& queue, std::uint8_t kind) {
  if (kind == 0) {
    // Only the kind is wiped; subject and text stay behind, so readers must test kind first.
    for (MessageEntry& e : queue.entries) e.kind = 0;
    return;
  }
  for (int i = 0; i < MESSAGE_QUEUE_ENTRIES; ++i) {
    if (queue.entries[i].kind != kind) continue;
    for (int j = i; j < MESSAGE_QUEUE_ENTRIES - 1; ++j) queue.entries[j] = queue.entries[j + 1];
    // The shift leaves a second copy of the last entry here, which must be freed.
    queue.entries[MESSAGE_QUEUE_ENTRIES - 1].kind = 0;
    return;
  }
}

Item* MessageQueueSubject(const MessageQueue& queue, int entry) {
  if (entry < 0 || entry >= MESSAGE_QUEUE_ENTRIES) return nullptr;
  const MessageEntry& e = queue.entries[entry];
  return e.kind != 0 && !e.ownPosition ? e.subject : nullptr;
}

ScoreTally& NewScoreTally(Persons& persons) {
  ScoreTally* t = new ScoreTally{};
  t->next = persons.tallies;
  t->time = static_cast<std::int32_t>(Clock.missionTime);
  t->side = TALLY_NO_SIDE;
  persons.tallies = t;
  return *t;
}

void FreeScoreTallies(Persons& persons) {
  while (persons.tallies) {
    // The link is read before the delete destroys it.
    ScoreTally* next = persons.tallies->next;
    delete persons.tallies;
    persons.tallies = next;
  }
}

// A lower priority is ignored and a higher one restarts both totals. At priority 3 with total 5, a
// claim of 7 at priority 5 leaves 7, not 12.
void AddToTally(ScoreTally& tally, std::int32_t amount, std::int8_t priority) {
  if (priority < tally.priority) return;
  if (priority > tally.priority) {
    tally.total = 0;
    tally.negativeTotal = 0;
    tally.time = static_cast<std::int32_t>(Clock.missionTime);
    tally.priority = priority;
  }
  if (amount > 0)
    tally.total = static_cast<std::uint8_t>(tally.total + amount);
  else
    tally.negativeTotal = static_cast<std::uint8_t>(tally.negativeTotal - amount);
}

void SetTallyTexts(Persons& persons, int groupNumber) {
  ScoreTally* t = persons.tallies;
  if (!t || groupNumber < 0) return;
  if (groupNumber < 9) {
    t->texts[TALLY_TEXT_B] = listEntry(LIST_GROUP_B, groupNumber);
    t->texts[TALLY_TEXT_A] = listEntry(LIST_GROUP_A, groupNumber);
  } else if (groupNumber <= 25) {
    // Each list counts from 0, so group 9 reads element 0 and group 25 element 16. From 9 up, text
    // A keeps its earlier value.
    t->texts[TALLY_TEXT_B] = listEntry(LIST_GROUP_B_MIDDLE, groupNumber - 9);
  } else {
    t->texts[TALLY_TEXT_B] = listEntry(LIST_GROUP_B_HIGH, groupNumber - 26);
  }
}
