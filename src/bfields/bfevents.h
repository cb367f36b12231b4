// Battlefield events and globals: the events a battlefield's items carry,
// run when their time comes or when an item triggers them, the files an
// event names, and the checked access to globals by numbers from files.
#pragma once

#include <cstdint>

#include "bfields/bfglobals.h"

struct Item;
struct Persons;
struct World;

inline constexpr int EVENT_MAX_SETS = 80;            // set-value entries of one event
inline constexpr std::int32_t EVENT_FILE_PAIR = -3;  // a pair whose value is a file to read
inline constexpr std::uint16_t NO_EVENT_FILE = 0xFFFF;
inline constexpr std::int32_t EVENT_VALUE_UNSET = static_cast<std::int32_t>(0x80000000u);

struct EventPair {
  std::int32_t index;  // 0-129 a global; EVENT_FILE_PAIR the file to read; other negatives do nothing
  std::int32_t value;
};

// A pending event.
struct Event {
  Event* next;
  std::int32_t pairCount;
  Item* trigger;  // null for an event at the top level of a file
  EventPair* pairs;
  std::uint32_t startTime;  // earliest mission time it may fire at; 0 at once
  std::uint32_t windowEnd;  // mission time after which it fires without its trigger; 0 never
};

// An event description with its values evaluated (form position 0) in this
// order: the file number, the set values in file order, then the six times.
// Unset values are EVENT_VALUE_UNSET; setCount is at most EVENT_MAX_SETS.
struct EventValues {
  std::int32_t setCount = 0;
  std::int32_t index[EVENT_MAX_SETS] = {};
  std::int32_t value[EVENT_MAX_SETS] = {};
  std::int32_t hours = EVENT_VALUE_UNSET, mins = EVENT_VALUE_UNSET, secs = EVENT_VALUE_UNSET;
  std::int32_t windowHours = EVENT_VALUE_UNSET, windowMins = EVENT_VALUE_UNSET, windowSecs = EVENT_VALUE_UNSET;
  std::int32_t fileNumber = EVENT_VALUE_UNSET;
};

// Globals by numbers that come from a battlefield file (SetVal records,
// event entries, global references of expressions): an index outside 0 to
// 129 is refused with the loader's fatal text.
std::int32_t CheckedGlobalIndex(std::int32_t index);
void SetBFieldGlobalFromFile(Persons& persons, std::int32_t index, std::int32_t value);
std::int32_t GetBFieldGlobalFromFile(Persons& persons, std::int32_t index);

// Makes the event at the head of the pending events, times counted from now
// (the mission time). Nothing in a preview load (null). Indexes are checked as
// above.
Event* CreateEvent(Persons& persons, const EventValues& values, Item* trigger);
// The pending events, newest first.
Event* BattlefieldEvents(Persons& persons);

// Runs the due events; trigger is the item whose events are asked (none once
// a frame), subject the item that met it (the player's aircraft once a frame).
// A file an event names is read at a later call without a trigger, one file
// a call, in the order they were chosen.
void TriggerBattlefieldEvents(Persons& persons, World& world, Item* trigger, Item* subject);
// Runs one event (its pairs from the last to the first), unlinks and frees
// it; the file number it names, or NO_EVENT_FILE.
std::uint16_t RunBattlefieldEvent(Persons& persons, Event* event, Item* subject);
// Frees every pending event and forgets the files waiting to be read.
void DeleteBattlefieldEvents(Persons& persons);

// Files chosen by events and not read yet, oldest first.
struct PendingFile {
  std::uint16_t file;
  Item* trigger;
  Item* subject;
};
void QueuePendingFile(Persons& persons, const PendingFile& pending);
// Takes the oldest pending file; false when none waits.
bool TakePendingFile(Persons& persons, PendingFile& out);
int PendingFileCount(Persons& persons);

// How an event-chosen file is read into the world: ReadBattlefieldFile
// unless a test gives its own (null restores it).
using EventFileReader = void (*)(Persons& persons, World* world, std::uint16_t file);
void SetEventFileReader(EventFileReader reader);
