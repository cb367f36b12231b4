// The battlefield record reader: walks the record tree of one binary
// battlefield file and turns each record into a description that the
// creation routines take: simple items, ground and air groups, routes and
// waypoints, events and set-values, and the texts the mission screens show.
//
// Every read goes through a bounded cursor over the file's bytes: a count,
// a length or a skip that would pass the end of the block, nesting deeper
// than BF_MAX_DEPTH and lists longer than their tables end in the loader's
// fatal error (BFLoadFatal) like every other record the loader refuses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bfields/bfexpr.h"
#include "bfields/bfrefusal.h"

class FileBlock;
struct Item;
struct Persons;

// The loader's fatal text: the module path with the line that tells what
// was refused. Every load failure goes through it.
inline constexpr const char* BF_LOADER_FATAL = "C:bfields\\persons2%i ";
[[noreturn]] void BFLoadFatal(int line);

// Lines of the refusals of a damaged file (past the end, too deep, too many).
inline constexpr int BF_LINE_OVERRUN = 2100;        // a read past the end of the block
inline constexpr int BF_LINE_DEPTH = 2101;          // records nested deeper than BF_MAX_DEPTH
inline constexpr int BF_LINE_EVENT_SETS = 2102;     // more than BF_EVENT_SETS_MAX set-values in an event
inline constexpr int BF_LINE_PAINTS = 2103;         // more than BF_PAINT_MAX paint entries
inline constexpr int BF_LINE_FORM_LIST = 2104;      // more than BF_FORM_LIST_MAX formation-list entries
inline constexpr int BF_LINE_INDEX_LIST = 2105;     // more than BF_INDEX_LIST_MAX index-list entries
inline constexpr int BF_LINE_VALUE = 2106;          // a record that is no value where a value belongs
inline constexpr int BF_LINE_CHOICE_PARAMS = 2107;  // a Random or Select of more than three values
// Lines of the refusals of the records themselves.
inline constexpr int BF_LINE_TOP_LEVEL = 392;
inline constexpr int BF_LINE_ITEM_GROUP = 426;
inline constexpr int BF_LINE_SIMPLE_TARGET = 475;
inline constexpr int BF_LINE_SIMPLE_ITEM = 497;
inline constexpr int BF_LINE_GROUND_ITEM = 548;
inline constexpr int BF_LINE_GROUND_GROUP = 553;
inline constexpr int BF_LINE_AIR_ITEM = 616;
inline constexpr int BF_LINE_AIR_GROUP = 621;
inline constexpr int BF_LINE_ROUTE = 683;
inline constexpr int BF_LINE_WAYPOINT = 738;
inline constexpr int BF_LINE_EVENT_SETVAL = 788;
inline constexpr int BF_LINE_EVENT = 828;
inline constexpr int BF_LINE_HOURS = 858;
inline constexpr int BF_LINE_MINS = 863;
inline constexpr int BF_LINE_SECS = 868;
inline constexpr int BF_LINE_TOP_SETVAL = 891;
inline constexpr int BF_LINE_GLOBAL_INDEX = 936;
inline constexpr int BF_LINE_LINKLIST = 1113;
inline constexpr int BF_LINE_COPIED_ANGLE = 1141;
inline constexpr int BF_LINE_SKIP_UNDEFINED = 1656;
inline constexpr int BF_LINE_SQUADRON = 1722;

inline constexpr int BF_MAX_DEPTH = 64;
inline constexpr int BF_EVENT_SETS_MAX = 80;
inline constexpr int BF_PAINT_MAX = 5;

// A read position inside the bytes of one loaded file; every read is checked
// against the end. Little-endian, as the compiler writes.
class BFCursor {
 public:
  BFCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit BFCursor(const FileBlock& block);

  std::size_t Offset() const { return pos_; }
  std::size_t Left() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  std::uint8_t Peek() const;
  std::uint8_t Byte();
  std::uint16_t Word();
  std::uint32_t Long();
  void Skip(std::size_t n);
  // The next n bytes, passed over.
  const std::uint8_t* Take(std::size_t n);
  // Passes the bytes up to and including the first 0.
  void SkipToNul();

  // Nesting: each record reader holds a level while it reads its body.
  void Enter();
  void Leave() { --depth_; }
  int Depth() const { return depth_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// Holds one nesting level for its scope.
class BFLevel {
 public:
  explicit BFLevel(BFCursor& cursor) : cursor_(cursor) { cursor_.Enter(); }
  ~BFLevel() { cursor_.Leave(); }
  BFLevel(const BFLevel&) = delete;
  BFLevel& operator=(const BFLevel&) = delete;

 private:
  BFCursor& cursor_;
};

// Descriptions: built by the reader for one record, given to creation, then freed.

struct EventDesc {
  EventDesc* next = nullptr;
  BFValue fileNumber;  // the battlefield file the event reads when it fires
  int setCount = 0;
  std::int32_t setIndex[BF_EVENT_SETS_MAX] = {};
  BFValue setValue[BF_EVENT_SETS_MAX];
  BFValue hours, mins, secs;
  BFValue windowHours, windowMins, windowSecs;
};
// Frees a list of event descriptions.
void FreeEventDescs(EventDesc*& list);

// A description's events: owned, freed with it.
struct EventsOwner {
  EventDesc* events = nullptr;
  EventsOwner() = default;
  ~EventsOwner() { FreeEventDescs(events); }
  EventsOwner(const EventsOwner&) = delete;
  EventsOwner& operator=(const EventsOwner&) = delete;
};

struct SimpleItemDesc : EventsOwner {
  BFValue uidBand, setUID, position, shape, heading;
};

struct GroundGroupDesc : EventsOwner {
  BFValue uidBand, setUID, position, shape, attitude;
  std::uint16_t route = 4095;  // the first waypoint's UID
  BFValue inform;              // count
  BFValue form;                // formation
  BFValue nation;              // side
  BFValue type;
  BFValue vel;  // speed
  BFValue damage;
  BFValue move;    // movecode
  BFValue leader;  // leader UID
};

struct AirGroupDesc : GroundGroupDesc {
  BFValue inwing;  // wing size
  BFValue duty, skill, morale, character, bombs;
  BFValue target, attacker, follower, home;
  BFValue squad;  // squadron number
  int paintCount = 0;
  BFValue paint[BF_PAINT_MAX];
};

struct WaypointDesc : EventsOwner {
  std::uint16_t previous = 4095;  // the previous waypoint's UID
  BFValue setUID;
  BFValue hours, mins, secs;  // start time
  BFValue position;
  BFValue vel;    // speed
  BFValue wpact;  // action
  BFValue target;
  BFValue range;
  std::uint8_t rangePercent = 0;  // 1 when the range was given as a per-cent
};

// The texts a preview load keeps for the mission screens.
inline constexpr int BF_COMMENT_SIZE = 200;
inline constexpr int BF_COMMENT2_SIZE = 252;
inline constexpr int BF_TITLE_SIZE = 252;
struct BFFamilyRecord {
  std::int32_t a, b;
  std::int16_t c, d;
  char e, f;  // low 5 bits kept
  std::int16_t g[8];
  std::int16_t* five;  // points to fiveStore
  std::int16_t fiveStore[5];
};
struct BFPreviewTexts {
  char comment[BF_COMMENT_SIZE];
  char comment2[BF_COMMENT2_SIZE];
  char title[BF_TITLE_SIZE];
  BFFamilyRecord family;
};
extern BFPreviewTexts BFPreview;
// Empties the texts (the family record keeps its last values).
void ClearPreviewTexts();

// Reading.

// Reads the top level of a file after its first byte. In a preview only the
// text records take effect (set-values and top-level events do nothing;
// creation routines decide for themselves).
void ReadBattlefieldTopLevel(Persons& persons, BFCursor& cursor, bool preview);
// True while a preview load reads its file.
bool BFReaderPreview();
// T_linklist and its count: the count; otherwise 1 and nothing consumed.
int ReadChildCount(BFCursor& cursor);
void SkipSubtree(BFCursor& cursor);
// One value. formFlag 1 makes a List a formation-position list.
BFValue ReadValueExpression(Persons& persons, BFCursor& cursor, int formFlag);
BFValue ReadAngle(Persons& persons, BFCursor& cursor);
BFValue ReadBattlefieldPosition(Persons& persons, BFCursor& cursor);

void ReadItemGroup(Persons& persons, BFCursor& cursor);
void ReadSimpleItem(Persons& persons, BFCursor& cursor);
void ReadGroundGroup(Persons& persons, BFCursor& cursor);
void ReadAirGroup(Persons& persons, BFCursor& cursor);
void ReadSquadron(Persons& persons, BFCursor& cursor, AirGroupDesc& desc);
// The first waypoint's UID, 4095 for none.
std::uint16_t ReadRoute(Persons& persons, BFCursor& cursor);
std::uint16_t ReadWaypoint(Persons& persons, BFCursor& cursor, std::uint16_t previous);
// Pushes a new description at the head of the list.
void ReadEvent(Persons& persons, BFCursor& cursor, EventDesc*& list);
void ReadTime(Persons& persons, BFCursor& cursor, BFValue& hours, BFValue& mins, BFValue& secs);
// setval body: appends to the event's entries; topLevel picks the refusal's line.
void ReadSetVal(Persons& persons, BFCursor& cursor, std::int32_t& index, BFValue& value, bool topLevel);
std::int32_t ReadGlobalIndex(BFCursor& cursor);
// The token byte was read; a length byte and the text follow.
void ReadTextRecord(BFCursor& cursor, std::uint8_t token, bool preview);

// Turns each description into a pending event (values evaluated now, form
// position 0) with the trigger item; newest description first as listed.
void CreateEventsFromDescs(Persons& persons, EventDesc* list, Item* trigger);
