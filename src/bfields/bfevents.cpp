// Battlefield events and the checked globals.
//
// Events wait in one list, newest first. A file that an event names is not
// read inside the walk that ran the event (the walk may be in the middle of a
// movement step); it waits in a queue, and the next per-frame call reads the
// oldest one. Several files chosen in one frame are read in the order they
// were chosen, one a frame.
#include "bfields/bfevents.h"

#include <deque>

#include "3d/simlink.h"
#include "bfields/bfload.h"
#include "bfields/bfposn.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "general/gameclock.h"
#include "general/winerror.h"
#include "text/textref.h"

namespace {

Event* events = nullptr;
std::deque<PendingFile> pendingFiles;
EventFileReader fileReader = ReadBattlefieldFile;

// An unresolved reference after an event's file is the flight's own check;
// refused values of a file end in the loader's fatal text.
constexpr const char* kEventFileSource = "C:bfields\\persons3%i ";
constexpr int kUnresolvedAfterEventLine = 1998;
constexpr int kGlobalIndexLine = 2130;  // a global index outside the table
constexpr int kEventSetsLine = 2131;    // an event with more set-values than it can hold

constexpr int kSubjectGlobal = 62;
constexpr int kTriggerGlobal = 63;
constexpr std::uint16_t kNoUID = 4095;

std::uint16_t UIDOf(const Item* item) { return item ? item->UID() : kNoUID; }

// The current waypoint of a mobile or aircraft; null for other items.
const ItemPos* CurrentWaypoint(const Item* item) {
  if (!item) return nullptr;
  switch (item->ClassCode()) {
    case ICC_MOBILE:
    case ICC_BFITEM:
    case ICC_AIRSTAGE:
    case ICC_AIR:
      return static_cast<const MobileItem*>(item)->waypoint;
    default:
      return nullptr;
  }
}

// Hours, minutes and seconds in hundredths, over the values that are set.
std::uint32_t Hundredths(std::int32_t hours, std::int32_t mins, std::int32_t secs) {
  std::uint32_t t = 0;
  if (hours != EVENT_VALUE_UNSET) t += static_cast<std::uint32_t>(hours) * 360000u;
  if (mins != EVENT_VALUE_UNSET) t += static_cast<std::uint32_t>(mins) * 6000u;
  if (secs != EVENT_VALUE_UNSET) t += static_cast<std::uint32_t>(secs) * 100u;
  return t;
}

void FreeEvent(Event* event) {
  delete[] event->pairs;
  delete event;
}

// Runs one due event for a trigger and a subject; true when it chose a file
// (which then waits in the queue).
bool RunDueEvent(Persons& persons, Event* event, const Item* trigger, Item* subject) {
  SetBFieldGlobal(persons, kTriggerGlobal, UIDOf(trigger));
  SetBFieldGlobal(persons, kSubjectGlobal, UIDOf(subject));
  const std::uint16_t file = RunBattlefieldEvent(persons, event, subject);
  if (file == NO_EVENT_FILE) return false;
  // File 0 names no file: nothing to read, but the walk still stops.
  if (file != 0) QueuePendingFile(persons, PendingFile{file, const_cast<Item*>(trigger), subject});
  return true;
}

// The events that an item's action fires: those it carries whose start time
// has come. Stops at the first that chooses a file.
void RunItemEvents(Persons& persons, Item* trigger, Item* subject) {
  const std::uint32_t now = Clock.missionTime;
  for (Event* e = events; e;) {
    Event* next = e->next;  // the run frees e and nothing else
    if (e->trigger == trigger && e->startTime <= now && RunDueEvent(persons, e, trigger, subject)) return;
    e = next;
  }
}

// Reads a file an event chose, and lets the events it attached to the same
// trigger fire at once.
void ReadPendingFile(Persons& persons, World& world, const PendingFile& pending) {
  fileReader(persons, &world, pending.file);
  if (pending.trigger && pending.trigger->ClassCode() == ICC_WAYPOINT && persons.tallies) {
    const Item* target = reinterpret_cast<const WaypointItem*>(pending.trigger)->target;
    if (target && !IsUnresolved(target))
      persons.tallies->texts[TALLY_TEXT_TARGET] = UIDTextRef(TEXTSYSTEM, target->UID());
  }
  if (HasUnresolvedRefs(persons)) FatalError(Error, kEventFileSource, kUnresolvedAfterEventLine);
  if (pending.trigger) RunItemEvents(persons, pending.trigger, pending.subject);
}

}  // namespace

std::int32_t CheckedGlobalIndex(std::int32_t index) {
  if (!IsBFieldGlobal(index)) BFLoadFatal(kGlobalIndexLine);
  return index;
}

void SetBFieldGlobalFromFile(Persons& persons, std::int32_t index, std::int32_t value) {
  SetBFieldGlobal(persons, CheckedGlobalIndex(index), value);
}

std::int32_t GetBFieldGlobalFromFile(Persons& persons, std::int32_t index) {
  return GetBFieldGlobal(persons, CheckedGlobalIndex(index));
}

Event* CreateEvent(Persons& persons, const EventValues& values, Item* trigger) {
  if (persons.previewOnly) return nullptr;
  const std::int32_t n = values.setCount;
  if (n < 0 || n > EVENT_MAX_SETS) BFLoadFatal(kEventSetsLine);
  const bool hasFile = values.fileNumber != EVENT_VALUE_UNSET;
  // Negative indexes are actions, not globals: -3 reads a file, the others do nothing.
  for (std::int32_t k = 0; k < n; ++k)
    if (values.index[k] >= 0) CheckedGlobalIndex(values.index[k]);

  auto* event = new Event{};
  event->pairCount = n + (hasFile ? 1 : 0);
  event->pairs = event->pairCount ? new EventPair[static_cast<std::size_t>(event->pairCount)] : nullptr;
  for (std::int32_t k = 0; k < n; ++k) event->pairs[k] = EventPair{values.index[k], values.value[k]};
  if (hasFile) event->pairs[n] = EventPair{EVENT_FILE_PAIR, values.fileNumber};

  const std::uint32_t now = Clock.missionTime;
  const std::uint32_t startRel = Hundredths(values.hours, values.mins, values.secs);
  const std::uint32_t windowRel = Hundredths(values.windowHours, values.windowMins, values.windowSecs);
  event->windowEnd = windowRel != 0 ? now + startRel + windowRel : 0;
  event->startTime = startRel != 0 ? now + startRel : 0;
  event->trigger = trigger;
  event->next = events;
  events = event;
  return event;
}

Event* BattlefieldEvents(Persons&) { return events; }

void TriggerBattlefieldEvents(Persons& persons, World& world, Item* trigger, Item* subject) {
  if (trigger) {
    RunItemEvents(persons, trigger, subject);
    return;
  }
  PendingFile pending{};
  if (TakePendingFile(persons, pending)) {
    ReadPendingFile(persons, world, pending);
    return;
  }
  // Events whose window has passed while the subject heads for their
  // trigger; top-level events (no trigger) while it heads for no waypoint.
  const std::uint32_t now = Clock.missionTime;
  const ItemPos* waypoint = CurrentWaypoint(subject);
  for (Event* e = events; e;) {
    Event* next = e->next;
    if (e->windowEnd != 0 && static_cast<const ItemPos*>(e->trigger) == waypoint && e->windowEnd <= now &&
        RunDueEvent(persons, e, e->trigger, subject))
      return;
    e = next;
  }
}

std::uint16_t RunBattlefieldEvent(Persons& persons, Event* event, Item*) {
  std::uint16_t result = NO_EVENT_FILE;
  // From the last pair to the first: of two pairs for one global the earlier wins.
  for (std::int32_t k = event->pairCount - 1; k >= 0; --k) {
    const EventPair& pair = event->pairs[k];
    if (pair.index >= 0)
      SetBFieldGlobal(persons, pair.index, pair.value);
    else if (pair.index == EVENT_FILE_PAIR)
      result = static_cast<std::uint16_t>(pair.value);
  }
  for (Event** link = &events; *link; link = &(*link)->next) {
    if (*link == event) {
      *link = event->next;
      break;
    }
  }
  FreeEvent(event);
  return result;
}

void DeleteBattlefieldEvents(Persons&) {
  while (events) {
    Event* next = events->next;
    FreeEvent(events);
    events = next;
  }
  // What waits names items of the world that is ending.
  pendingFiles.clear();
}

void QueuePendingFile(Persons&, const PendingFile& pending) { pendingFiles.push_back(pending); }

bool TakePendingFile(Persons&, PendingFile& out) {
  if (pendingFiles.empty()) return false;
  out = pendingFiles.front();
  pendingFiles.pop_front();
  return true;
}

int PendingFileCount(Persons&) { return static_cast<int>(pendingFiles.size()); }

void SetEventFileReader(EventFileReader reader) { fileReader = reader ? reader : ReadBattlefieldFile; }
