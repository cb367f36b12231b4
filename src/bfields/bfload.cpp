// Whole battlefield loads and the battlefield-number broadcast.
#include "bfields/bfload.h"

#include <memory>
#include <set>
#include <vector>

#include "3d/items.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "ai/knownac.h"
#include "bfields/bfcreate.h"
#include "bfields/bfevents.h"
#include "bfields/bfposn.h"
#include "bfields/bfreader.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "files/fileman.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/recordio.h"
#include "general/winerror.h"
#include "movecode/flymodel.h"
#include "movecode/groundmove.h"
#include "movecode/movelist.h"
#include "movecode/transients.h"
#include "movecode/warevents.h"

std::uint16_t BattlefieldDescriptionFile = 0;

namespace {

BattlefieldFileSource FileSource = nullptr;

// Globals the loader resets for every mission: the four that start at 24.
constexpr int RESET_GLOBALS_FIRST = 88;
constexpr int RESET_GLOBALS_LAST = 91;
constexpr std::int32_t RESET_GLOBALS_VALUE = 24;
// Global 129: the first item UID of the file being read.
constexpr int GLOBAL_FIRST_ITEM = 129;

// The shape mask of one file: in the record while the file is read, freed
// however the read ends.
class ShapeMaskHold {
 public:
  explicit ShapeMaskHold(Persons& persons) : persons_(persons), mask_(new std::uint8_t[SHAPE_MASK_BYTES]()) {
    persons_.shapeMask = mask_.get();
  }
  ~ShapeMaskHold() { persons_.shapeMask = nullptr; }
  ShapeMaskHold(const ShapeMaskHold&) = delete;
  ShapeMaskHold& operator=(const ShapeMaskHold&) = delete;
  const std::uint8_t* Mask() const { return mask_.get(); }

 private:
  Persons& persons_;
  std::unique_ptr<std::uint8_t[]> mask_;
};

// The preview flag for one read, cleared however it ends.
class PreviewHold {
 public:
  explicit PreviewHold(Persons& persons) : persons_(persons) { persons_.previewOnly = 1; }
  ~PreviewHold() { persons_.previewOnly = 0; }
  PreviewHold(const PreviewHold&) = delete;
  PreviewHold& operator=(const PreviewHold&) = delete;

 private:
  Persons& persons_;
};

// The host's step: the file and the globals up to the first 0 to every client.
void SendBroadcast(Persons& persons, std::uint16_t state, std::uint16_t file) {
  BattlefieldBroadcast message;
  message.state = state;
  message.file = file;
  while (message.count < BF_BROADCAST_VALUES_MAX) {
    const std::int32_t v = GetBFieldGlobal(persons, message.count);
    message.values[message.count++] = v;
    if (v == 0) break;
  }
  std::uint8_t bytes[BF_BROADCAST_MAX_BYTES];
  const std::size_t length = EncodeBattlefieldBroadcast(message, bytes);
  const std::uint32_t start = ElapsedHundredths(Clock);
  while (!SendSessionMessage(Session, bytes, static_cast<std::uint32_t>(length)))
    if (ElapsedHundredths(Clock) - start >= BF_BROADCAST_WAIT) BFLoadFatal(BF_LINE_BROADCAST_SEND);
}

// A client's step: waits for the host's message, dropping any other kind.
std::uint16_t ReceiveBroadcast(Persons& persons, std::uint16_t& state) {
  std::uint8_t bytes[BF_BROADCAST_RECEIVE_BYTES];
  const std::uint32_t start = ElapsedHundredths(Clock);
  for (;;) {
    std::uint32_t length = BF_BROADCAST_RECEIVE_BYTES;
    if (ReceiveSessionMessage(Session, bytes, length)) {
      if (length > BF_BROADCAST_RECEIVE_BYTES) BFLoadFatal(BF_LINE_BROADCAST_BAD);
      BattlefieldBroadcast message;
      switch (DecodeBattlefieldBroadcast(bytes, length, message)) {
        case BroadcastRead::NOT_OURS:
          break;
        case BroadcastRead::MALFORMED:
          BFLoadFatal(BF_LINE_BROADCAST_BAD);
        case BroadcastRead::READ:
          state = message.state;
          for (int i = 0; i < message.count; ++i) SetBFieldGlobal(persons, i, message.values[i]);
          return message.file;
      }
    }
    if (ElapsedHundredths(Clock) - start >= BF_BROADCAST_WAIT) BFLoadFatal(BF_LINE_BROADCAST_WAIT);
  }
}

// Every item a load made, each once: those in the sectors, those in the UID
// table, and those that pending references still complete. A load refused
// part way can leave one of the last in neither place (its position waits
// for another item and it has no UID of its own); it goes into the sectors
// here, which also ends its being the item under construction. Waypoints are
// left out: the routes free them.
std::set<Item*> LoadedItems(Persons& persons, World& world) {
  std::set<Item*> items;
  for (int s = 0; s < SECTOR_COUNT; ++s)
    for (Item* i = SectorHead(world, static_cast<std::uint32_t>(s)); i; i = i->NextInSector) items.insert(i);
  // Every transient, in a sector or not yet (a launch links it to the world
  // on its own), killed or live.
  for (TransientItem* t = persons.transientList; t; t = t->transientLink) items.insert(t);
  for (int uid = 0; uid < UIDTABLE_SIZE; ++uid) {
    Item* i = ItemFromUID(static_cast<std::uint16_t>(uid));
    if (i && i->ClassCode() != ICC_WAYPOINT) items.insert(i);
  }
  std::vector<const ForwardRef*> stack;
  if (ForwardRefRoot(persons)) stack.push_back(ForwardRefRoot(persons));
  persons.world = &world;
  while (!stack.empty()) {
    const ForwardRef* ref = stack.back();
    stack.pop_back();
    if (ref->left) stack.push_back(ref->left);
    if (ref->right) stack.push_back(ref->right);
    if (ref->kind == FR_LINK || !ref->target) continue;
    auto* item = static_cast<Item*>(static_cast<ItemPos*>(ref->target));
    if (item->ClassCode() == ICC_WAYPOINT || !items.insert(item).second) continue;
    AddToWorld(persons, *item);
  }
  return items;
}

}  // namespace

void BFMissionFatal(int line) { BFRefuse(BF_MISSION_FATAL, line); }

std::size_t EncodeBattlefieldBroadcast(const BattlefieldBroadcast& message, std::uint8_t* out) {
  const int count = message.count < 0                         ? 0
                    : message.count > BF_BROADCAST_VALUES_MAX ? BF_BROADCAST_VALUES_MAX
                                                              : message.count;
  Put32At(out, 0, BF_BROADCAST_TAG);
  Put16At(out, 4, message.state);
  Put16At(out, 6, message.file);
  for (int i = 0; i < count; ++i)
    Put32At(out, BF_BROADCAST_HEADER + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(message.values[i]));
  return BF_BROADCAST_HEADER + 4 * static_cast<std::size_t>(count);
}

BroadcastRead DecodeBattlefieldBroadcast(const std::uint8_t* message, std::size_t length, BattlefieldBroadcast& out) {
  if (length < 4 || Get32At(message, 0) != BF_BROADCAST_TAG) return BroadcastRead::NOT_OURS;
  if (length < BF_BROADCAST_HEADER + 4 || length > BF_BROADCAST_MAX_BYTES || (length - BF_BROADCAST_HEADER) % 4 != 0)
    return BroadcastRead::MALFORMED;
  const int n = static_cast<int>((length - BF_BROADCAST_HEADER) / 4);
  out.state = Get16At(message, 4);
  out.file = Get16At(message, 6);
  out.count = 0;
  while (out.count < n) {
    const auto v =
        static_cast<std::int32_t>(Get32At(message, BF_BROADCAST_HEADER + 4 * static_cast<std::size_t>(out.count)));
    out.values[out.count++] = v;
    if (v == 0) break;
  }
  return BroadcastRead::READ;
}

void SetBattlefieldFileSource(BattlefieldFileSource source) { FileSource = source; }

void ClearBattlefieldState(Persons& persons) {
  FreeScoreTallies(persons);
  // The hit effects' tallies were among those freed.
  persons.hitTallyA = nullptr;
  persons.hitTallyB = nullptr;
  ClearMessages(persons.messages, 0);
  ClearMoveLists();
  ClearKnownAC();
  TheFlightModel.aircraft = nullptr;
  for (int g = RESET_GLOBALS_FIRST; g <= RESET_GLOBALS_LAST; ++g) SetBFieldGlobal(persons, g, RESET_GLOBALS_VALUE);
}

void ResetBattlefieldLoader(Persons& persons) {
  ResetUIDBands(persons);
  ClearUIDTable();
  ClearBattlefieldState(persons);
}

void ReadBattlefieldBytes(Persons& persons, World* world, const std::uint8_t* data, std::size_t size) {
  SetBFieldGlobal(persons, GLOBAL_FIRST_ITEM, 4095);
  NewScoreTally(persons);
  ShapeMaskHold mask(persons);
  persons.world = world;
  BFCursor cursor(data, size);
  cursor.SkipToNul();
  if (cursor.Byte() != T_BFSAVE) BFLoadFatal(BF_LINE_NOT_BFSAVE);  // "Battlefield didn't start with BFSAVE!"
  ReadBattlefieldTopLevel(persons, cursor, persons.previewOnly != 0);
  WantShapes(Shapes(), mask.Mask());
}

void ReadBattlefieldFile(Persons& persons, World* world, std::uint16_t file) {
  if (FileSource) {
    std::vector<std::uint8_t> bytes;
    if (!FileSource(file, bytes)) bytes.clear();
    ReadBattlefieldBytes(persons, world, bytes.data(), bytes.size());
    return;
  }
  FileBlock block;
  OpenFileBlock(block, static_cast<FileNum>(file));
  ReadBattlefieldBytes(persons, world, block.Bytes(), static_cast<std::size_t>(block.Size()));
  CloseFileBlock(block);
}

std::uint16_t NextBattlefieldNumber(Persons& persons, std::uint16_t& state) {
  if (!Session.multiplayer) return NextMissionBattlefield(persons, state);
  if (!Session.host) return ReceiveBroadcast(persons, state);
  const std::uint16_t file = NextMissionBattlefield(persons, state);
  SendBroadcast(persons, state, file);
  return file;
}

void FinishBattlefieldLoad(Persons& persons) {
  if (HasUnresolvedRefs(persons)) BFMissionFatal(BF_LINE_UNRESOLVED_MISSION);  // "Unresolved UIDS! One is: %x"
  AirItem* player = TheFlightModel.aircraft;
  if (MissionRec.U32(MR_AIRCRAFTINUSE) != 0 && !player)
    BFMissionFatal(BF_LINE_NO_PLAYER);  // "No player A/C set up on entering 3d!"
  // The multiplayer copy is a record of its own: it shares no animation block
  // with the aircraft it copies, so nothing is freed twice.
  persons.playerAircraft = player;
  if (Session.multiplayer) {
    persons.playerWorkCopy = player ? *player : AirItem{};
    ClearAnimData(persons.playerWorkCopy);
    persons.playerWork = &persons.playerWorkCopy;
  } else {
    persons.playerWorkCopy = AirItem{};
    persons.playerWork = player;
  }
}

void LoadMissionBattlefields(Persons& persons, World& world) {
  persons.hitTallyA = nullptr;
  persons.hitTallyB = nullptr;
  ExchangeRndList();
  ResetBattlefieldLoader(persons);
  std::uint16_t state = BATTLEFIELD_SEQUENCE_START;
  do {
    const std::uint16_t file = NextBattlefieldNumber(persons, state);
    if (file != 0) ReadBattlefieldFile(persons, &world, file);
  } while (state != BATTLEFIELD_SEQUENCE_END);
  FinishBattlefieldLoad(persons);
}

void LoadBattlefield(Persons& persons, World& world, std::uint16_t file) {
  ResetBattlefieldLoader(persons);
  ReadBattlefieldFile(persons, &world, file);
  if (HasUnresolvedRefs(persons)) BFLoadFatal(BF_LINE_UNRESOLVED_SINGLE);  // "Unresolved UIDS! One is: %x"
}

void LoadBattlefieldForUI(std::uint16_t file) {
  // Every text is the file's own: one without a title or news shows none,
  // never the last file's.
  ClearPreviewTexts();
  {
    PreviewHold preview(ThePersons);
    ReadBattlefieldFile(ThePersons, nullptr, file);
  }
  BattlefieldDescriptionFile = file;
}

bool PreviewBattlefieldBytes(std::uint16_t file, const std::uint8_t* data, std::size_t size) {
  ClearPreviewTexts();
  try {
    const BFRefusalScope refusals;
    const PreviewHold preview(ThePersons);
    ReadBattlefieldBytes(ThePersons, nullptr, data, size);
  } catch (const BFRefusal&) {
    ClearPreviewTexts();
    return false;
  }
  BattlefieldDescriptionFile = file;
  return true;
}

bool BattlefieldLoads(const std::uint8_t* data, std::size_t size) {
  // What a load changes that outlives it: the shared generator (random
  // markings and values) and the globals its set-values write.
  const RandomTable random = Maths.GetRandomTable();
  const std::uint16_t drawn = Maths.count;
  std::uint32_t globals[BFIELDGLOBALS] = {};
  for (int i = 0; i < BFIELDGLOBALS; ++i)
    if (BFieldGlobalTable[i].address) globals[i] = *static_cast<const std::uint32_t*>(BFieldGlobalTable[i].address);

  auto world = std::make_unique<World>();
  WorldInit(*world);
  bool loads = true;
  try {
    const BFRefusalScope refusals;
    ResetBattlefieldLoader(ThePersons);
    ReadBattlefieldBytes(ThePersons, world.get(), data, size);
    loads = !HasUnresolvedRefs(ThePersons);
  } catch (const BFRefusal&) {
    loads = false;
  }
  FreeBattlefieldLoad(ThePersons, *world);
  DeleteAllItems(*world);
  WorldDone(*world);
  ResetBattlefieldLoader(ThePersons);

  for (int i = 0; i < BFIELDGLOBALS; ++i)
    if (BFieldGlobalTable[i].address) *static_cast<std::uint32_t*>(BFieldGlobalTable[i].address) = globals[i];
  Maths.SetRandomTable(random);
  Maths.count = drawn;
  return loads;
}

void FreeBattlefieldLoad(Persons& persons, World& world) {
  const std::set<Item*> items = LoadedItems(persons, world);
  ClearForwardRefs(persons);
  DeleteBattlefieldEvents(persons);
  DeleteRoutes(persons);
  WorldInit(world);
  ClearUIDTable();
  // The transients go with the items: their kill list and counts must not
  // reach the next mission's launches.
  TransientManagerReset(Transients);
  // The sighting table names the aircraft that go now.
  ClearKnownAC();
  for (Item* i : items) {
    // A mover's ground profile is made as it first moves over the ground.
    if (viewsel::IsMobile(*i)) FreeGroundProfile(*static_cast<MobileItem*>(i));
    DeleteItem(i);
  }
  ClearMoveLists();
  // The score tallies stay: the combat report prints the mission's event log
  // from them after the flight. The next load frees them
  // (ClearBattlefieldState); no item points at them any more.
  persons.hitTallyA = nullptr;
  persons.hitTallyB = nullptr;
  TheFlightModel.aircraft = nullptr;
  persons.playerAircraft = nullptr;
  if (persons.playerWork != &persons.playerWorkCopy) persons.playerWork = nullptr;
  persons.world = nullptr;
}
