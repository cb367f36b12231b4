// Item creation from battlefield descriptions.
//
// Every number a file gives that indexes a table of the program (aircraft
// types, shapes, formations, places in a flight) is checked before the item
// is made; a refused one ends the load with the loader's fatal text and
// leaves nothing half made.
#include "bfields/bfcreate.h"

#include "3d/animdata.h"
#include "3d/shapes.h"
#include "3d/viewsel.h"
#include "ai/engage.h"
#include "ai/gunners.h"
#include "ai/messages.h"
#include "bfields/bfglobalvars.h"
#include "bfields/bfposn.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "bfields/uidbands.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "movecode/actypes.h"
#include "movecode/flymodel.h"
#include "movecode/formation.h"
#include "movecode/movelist.h"
#include "text/textref.h"

namespace {

constexpr std::uint16_t NO_UID = 4095;
constexpr int GLOBAL_TYPES = 22;  // aircraft types a file or global 21 may name: 0 to 21
// A flight holds the places the slot byte can number.
constexpr int MAX_WING_SIZE = 8;

// The six marking bytes of the current air group's own Paint entries.
std::uint8_t givenMarkings[AIR_MARKINGS_COUNT];

std::int32_t Read(const BFValue& field, int w = 0) { return field.Eval(w); }
bool Set(std::int32_t v) { return v != BF_UNSET; }

std::uint16_t Attitude(const BFValue& field, std::uint16_t& heading, std::uint16_t& pitch) {
  return field.HasExpr() ? field.expr->EvalAttitude(heading, pitch) : BF_NO_POSITION;
}

// The current waypoint: the group's route, none without one.
void LinkRoute(Persons& persons, MobileItem& m, std::uint16_t route) {
  m.waypoint = nullptr;
  if (route != NO_UID) LinkToUID(persons, m.waypoint, route);
}

std::uint8_t RandomMarking() { return static_cast<std::uint8_t>(Maths.RandomNext() >> 13); }

// Whether a file's UIDband value is the start of a band that hands out UIDs.
bool IsBandStart(std::int32_t b);

// The UID a new item takes: the given one unless another item holds it, a
// fresh one of the given band, else of the kind's own band.
std::uint16_t ChooseUID(Persons& persons, const BFValue& setUID, const BFValue& band, std::uint16_t defaultBand,
                        int w) {
  const std::int32_t given = Read(setUID, w);
  if (Set(given)) {
    return UIDForNewItem(persons, static_cast<std::uint16_t>(given & 0xFFF));
  }
  const std::int32_t b = Read(band, w);
  if (!Set(b)) return AllocateBandUID(persons, defaultBand);
  // A band the table lacks would hand out no UID, and so never run out: a
  // large group would go on making items under none.
  if (!IsBandStart(b)) BFLoadFatal(BF_LINE_UID_BAND);
  return AllocateBandUID(persons, static_cast<std::uint16_t>(b));
}

bool IsBandStart(std::int32_t b) {
  if (b < 0 || b > UID_NONE) return false;
  for (int i = 0; i < UID_BANDS; ++i)
    if (UIDBandStarts[i] == b) return true;
  return false;
}

// A band the file names for its next item, refused before the item is made,
// so that a refusal leaves no half-made item behind.
void CheckedBand(const BFValue& band, int w) {
  const std::int32_t b = Read(band, w);
  if (Set(b) && !IsBandStart(b)) BFLoadFatal(BF_LINE_UID_BAND);
}

// The items a group makes: none below 0, refused past BF_GROUP_MOST.
std::int32_t CheckedCount(std::int32_t count) {
  if (Set(count) && count > BF_GROUP_MOST) BFLoadFatal(BF_LINE_GROUP_COUNT);
  return count;
}

// An aircraft field takes an aircraft only: the item a file names there,
// now or when it is loaded later, is refused when it is of another kind (the
// flight and the target choice read it as an aircraft).
void StoreAircraft(void* field, Item* item) {
  if (item != UNRESOLVED_LINK && item->ClassCode() != ICC_AIR) BFLoadFatal(BF_LINE_ATTACKER);
  *static_cast<AirItem**>(field) = reinterpret_cast<AirItem*>(item);
}

void FirstItemOfFile(std::uint16_t uid) {
  if (FirstItemUID == NO_UID) FirstItemUID = uid;
}

// Shape numbers index the shape table and the file's 1024-bit shape mask.
int CheckedShape(std::int32_t shape) {
  if (shape < 0 || shape >= SHAPE_SLOTS) BFLoadFatal(BF_LINE_SHAPE_RANGE);
  return shape;
}

const AircraftType& CheckedType(std::int32_t type, int limit) {
  if (type < 0 || type >= limit) BFLoadFatal(BF_LINE_TYPE_RANGE);
  return AircraftTypeOf(type);
}

std::uint8_t CheckedFormation(std::int32_t form) {
  if (form < 0 || form >= FORMATION_COUNT) BFLoadFatal(BF_LINE_FORMATION_RANGE);
  return static_cast<std::uint8_t>(form);
}

// The item a group names as its leader or follower: it must exist and be of the kind.
template <typename T>
T& NamedItem(std::int32_t uid, std::uint8_t classCode, int line) {
  Item* item = Set(uid) ? ItemFromUID(static_cast<std::uint16_t>(uid)) : nullptr;
  if (!item || item->ClassCode() != classCode) BFLoadFatal(line);
  return *static_cast<T*>(item);
}

void GroundAttitude(AirItem& a) {
  a.SetMoveCode(4);
  a.speed = 0;
  if (a.type) a.Pitch = a.type->tailDownAngle;
}

// a - b as the 32-bit words positions are.
std::int32_t Difference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool Loaded(const Item* link) { return link && !IsUnresolved(link); }

// The pilot record of the working squadron, or null past it.
const std::uint8_t* RosterPilot(int index) {
  if (index < 0 || index >= ROSTER_PILOTS) return nullptr;
  return MissionRec.Pilot(MR_WORKROSTER, index);
}

void RosterMarkings(std::uint8_t* anim, const std::uint8_t* pilot) {
  static constexpr int FROM[AIR_MARKINGS_COUNT] = {15, 16, 17, 18, 14, 19};
  for (int i = 0; i < AIR_MARKINGS_COUNT; ++i) anim[AIR_MARKINGS + i] = pilot ? pilot[FROM[i]] : 0;
}

void BecomePlayer(AirItem& a, bool manual) {
  SetFlightMode(TheFlightModel, &a, manual);
  ResetView(GameView, &a);
  MakeAircraftAnimData(a);
}

// Builds the aircraft's animation block and its markings by the group's paint kind.
void Markings(AirItem& a, std::uint8_t kind, int flight, int position, std::int32_t damage, std::int32_t bombs) {
  if (NewAnimData(a, Set(bombs) ? bombs : 0) != SINGLE_AIRCRAFT_ANIM_SIZE)
    BFLoadFatal(BF_LINE_NOT_AIRCRAFT);  // "Animation not aircraft"
  std::uint8_t* anim = a.AnimData;
  const std::uint16_t damageWord = static_cast<std::uint16_t>(Set(damage) ? damage : 0);
  if (kind != PAINT_TRACKED) {
    anim[AIR_DAMAGE_WORD] = static_cast<std::uint8_t>(damageWord);
    anim[AIR_DAMAGE_WORD + 1] = static_cast<std::uint8_t>(damageWord >> 8);
  }
  const int playerPilot = MissionRec.I16(MR_PLAYERPILOT);
  switch (kind) {
    case PAINT_SQUADRON: {
      const int flightIndex = flight < 3 ? flight : 3;
      const std::uint8_t duty = flight < 3 ? MissionRec.U8(MR_FLIGHTORDERS + flight) : 0;
      a.skillByte = static_cast<std::uint8_t>((a.skillByte & 0x8F) | ((duty & 7) << 4));
      const std::int16_t form =
          position == 0 ? MissionRec.I16(MR_FORMATION) : MissionRec.I16(MR_FLIGHTFORMATIONS + 2 * flightIndex);
      a.formation = static_cast<std::uint8_t>((a.formation & 0x80) | (form & 0x7F));
      const int index = position + flight * MissionRec.I16(MR_FLIGHTSTRIDE);
      const std::uint8_t* pilot = RosterPilot(index);
      if (pilot) {
        a.skillByte = static_cast<std::uint8_t>((a.skillByte & 0xF0) | (pilot[2] & 0x0F));
        a.manoeuvre = static_cast<std::uint8_t>((a.manoeuvre & 0xFC) | (pilot[4] & 3));
        a.morale = pilot[5];
        a.phase = static_cast<std::uint8_t>((a.phase & 0x1F) | ((pilot[6] & 7) << 5));
      }
      RosterMarkings(anim, pilot);
      if (pilot && index == playerPilot) BecomePlayer(a, true);
      break;
    }
    case PAINT_ROSTER:
    case PAINT_TRACKED: {
      const int index = position + flight * 4;
      const std::uint8_t* pilot = RosterPilot(index);
      RosterMarkings(anim, pilot);
      if (kind == PAINT_TRACKED)
        BecomePlayer(a, false);
      else if (pilot && index == playerPilot)
        BecomePlayer(a, true);
      break;
    }
    case PAINT_GIVEN: {
      static constexpr int FROM[AIR_MARKINGS_COUNT] = {1, 4, 0, 2, 3, 5};
      for (int i = 0; i < AIR_MARKINGS_COUNT; ++i) anim[AIR_MARKINGS + i] = givenMarkings[FROM[i]];
      break;
    }
    default:
      for (int i = 0; i < AIR_MARKINGS_COUNT; ++i) anim[AIR_MARKINGS + i] = RandomMarking();
      break;
  }
}

// The paint kind of an air group, and the markings its Paint entries give.
std::uint8_t PaintKind(const AirGroupDesc& desc, std::int32_t count) {
  if (desc.paintCount == 0) return Set(count) ? PAINT_RANDOM : PAINT_SQUADRON;
  if (desc.paintCount == 1) {
    const std::int32_t v = Read(desc.paint[0]);
    if (v >= 0 && v < 16) return v <= PAINT_GIVEN ? static_cast<std::uint8_t>(v) : PAINT_RANDOM;
  }
  for (std::uint8_t& m : givenMarkings) m = 0;
  for (int e = 0; e < desc.paintCount; ++e) {
    auto v = static_cast<std::uint32_t>(Read(desc.paint[e]));
    const std::uint32_t m = v & 31;
    for (int i = 0; i < AIR_MARKINGS_COUNT; ++i) {
      if ((v >> 28) != 0) givenMarkings[i] = m >= 16 ? RandomMarking() : static_cast<std::uint8_t>(m);
      v <<= 4;
    }
  }
  return PAINT_GIVEN;
}

// The skill of a computer pilot, from the file's value, the mission's skill
// range (globals 86 and 87) and the player's AI level (the settings' word at
// 49, 0 to 2).
std::uint8_t PilotSkill(std::int32_t skill) {
  const std::int64_t s = Set(skill) ? skill : 6;
  const std::int64_t low = SkillLow, high = SkillHigh;
  const std::int64_t v = (s * (high - low) + low * 15) * (static_cast<std::int64_t>(Settings.optionValue49) + 1) / 45;
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 15 ? 15 : v);
}

// The fuel left after the flight from home to `start`, where the aircraft
// begins. An aircraft after the group's first has no place of its own yet (it
// takes its formation place later, from the group leader), so its caller
// measures it from the group leader: from the record's zero position it would
// have crossed the whole map and started with an empty, even negative, tank.
void FuelFromHome(AirItem& a, const AirItem& groupLeader, const ItemPos& start) {
  const AircraftType& t = *a.type;
  std::int64_t fuel = t.fuelCapacity;
  if (Loaded(a.home) && !(groupLeader.home && IsUnresolved(groupLeader.home)) && !PositionPending(start) &&
      t.cruiseSpeed != 0) {
    std::int32_t range = 0;
    std::uint16_t heading = 0, pitch = 0;
    Maths.RangeHeadingPitch(Difference(a.home->X, start.X), Difference(a.home->Y, start.Y),
                            Difference(a.home->Z, start.Z), range, heading, pitch);
    const std::int64_t time = static_cast<std::int64_t>(range) * 10 / t.cruiseSpeed;
    if (time < 1440000) fuel -= time * t.cruiseFuelFlow;
  }
  a.fuel = static_cast<std::int32_t>(fuel < INT32_MIN ? INT32_MIN : fuel);
}

// The air group's tally, opened or taken over by its first aircraft.
void GroupTally(Persons& persons, AirItem& a, const AirGroupDesc& desc, std::int32_t count, bool first) {
  if (!persons.tallies) NewScoreTally(persons);
  if (first && persons.tallies->side != TALLY_NO_SIDE && !Set(Read(desc.follower)) && !Set(Read(desc.leader)))
    NewScoreTally(persons);
  ScoreTally& tally = *persons.tallies;
  a.tally = &tally;
  if (!first) return;
  tally.side = a.Side();
  if (!Set(Read(desc.leader))) {
    tally.item = a.UID();
    tally.texts[TALLY_TEXT_B] = static_cast<std::uint16_t>(a.type->nameText);
  }
  if (Set(count)) tally.count = static_cast<std::uint8_t>(tally.count + static_cast<std::uint32_t>(count));
  AddToTally(tally, 0, Set(count) ? 1 : TALLY_PLAYER_GROUP);
  if (tally.texts[TALLY_TEXT_A] == 0 && a.MoveCode() == 4 && Loaded(a.home))
    tally.texts[TALLY_TEXT_A] = UIDTextRef(TEXTSYSTEM, a.home->UID());
}

void PickGroupTargets(AirItem& a, AirItem& b) {
  b.attacker = &a;
  for (AirItem* flight = &a; flight; flight = flight->nextFlight) {
    for (MobileItem* m = flight; m; m = m->next) {
      auto& picker = static_cast<AirItem&>(*m);
      AirItem* picked = m == flight ? ChooseTargetByDuty(picker, b) : ChooseTargetByRole(picker, b);
      if (picked && picked->attacker) picked->attacker = &picker;
    }
  }
}

}  // namespace

void CreateSimpleItem(Persons& persons, SimpleItemDesc& desc) {
  if (persons.previewOnly) return;
  const std::int32_t shape = Read(desc.shape);
  if (!Set(shape)) BFLoadFatal(BF_LINE_NO_SHAPE);  // "Shape not set in item"
  CheckedShape(shape);
  CheckedBand(desc.uidBand, 0);
  auto* item = NewItemRecord<Item>();
  ItemBaseInit(*item);
  HoldUnfinishedItem(item);
  CreateEventsFromDescs(persons, desc.events, item);
  item->SetUID(ChooseUID(persons, desc.setUID, desc.uidBand, BAND_SIMPLE_ITEM, 0));
  item->shape = static_cast<std::uint16_t>(shape);
  if (std::uint8_t* mask = persons.shapeMask) mask[shape >> 3] |= static_cast<std::uint8_t>(1u << (shape & 7));
  const std::int32_t heading = Read(desc.heading);
  if (Set(heading) && NewAnimData(*item, 0) == 3) {
    item->AnimData[1] = static_cast<std::uint8_t>(heading);
    item->AnimData[2] = static_cast<std::uint8_t>(heading >> 8);
  }
  SetItemPosition(persons, *item, desc.position, true);
  AddToUIDTable(persons, item);
  ReleaseUnfinishedItem();
  FirstItemOfFile(item->UID());
}

void CreateGroundGroup(Persons& persons, GroundGroupDesc& desc) {
  if (persons.previewOnly) return;
  const std::int32_t inform = Read(desc.inform);
  const std::int32_t count = CheckedCount(Set(inform) ? inform : 1);
  MobileItem* head = nullptr;
  if (Set(Read(desc.leader))) head = &NamedItem<MobileItem>(Read(desc.leader), ICC_BFITEM, BF_LINE_LEAD_TRUCK);
  MobileItem* previous = head;
  int w = 0;
  for (std::int32_t n = 0; n < count; ++n) {
    // What a file may get wrong is refused before the item is made.
    const std::int32_t form = Read(desc.form, w);
    if (Set(form)) CheckedFormation(form);
    const std::int32_t type = Read(desc.type, w);
    const AircraftType& t = Set(type) ? CheckedType(type, AIRCRAFT_TYPE_COUNT) : AircraftTypeOf(TYPE_GROUND_DEFAULT);
    const std::int32_t shape = Read(desc.shape, w);
    if (Set(shape)) CheckedShape(shape);
    CheckedBand(desc.uidBand, w);

    auto* m = NewItemRecord<MobileItem>();
    ItemBaseInit(*m);
    m->SetClassCode(ICC_BFITEM);
    HoldUnfinishedItem(m);
    if (previous) {
      m->leader = head;
      previous->next = m;
      m->slot = static_cast<std::uint8_t>(previous->slot + 32);
    } else {
      head = m;
    }
    const std::int32_t side = Read(desc.nation, w);
    m->movecode = static_cast<std::uint8_t>((Set(side) ? side & 3 : 0) << 6);
    m->formation = static_cast<std::uint8_t>(Set(form) ? form : 4);
    m->SetUID(ChooseUID(persons, desc.setUID, desc.uidBand,
                        Set(side) && side == 1 ? BAND_GROUND_SIDE1 : BAND_GROUND_OTHER, w));
    m->type = &t;
    m->shape = static_cast<std::uint16_t>(Set(shape) ? shape : t.shape);
    const std::int32_t move = Read(desc.move, w);
    m->SetMoveCode(static_cast<std::uint8_t>(Set(move) ? move : 5));
    const std::int32_t speed = Read(desc.vel, w);
    m->speed = static_cast<std::int16_t>(Set(speed) ? speed : 50);
    LinkRoute(persons, *m, desc.route);
    if (m->slot != 0)
      PlaceInFormation(persons, *m);
    else
      SetItemPosition(persons, *m, desc.position, true);
    m->Roll = 0;
    m->Pitch = PITCH_PENDING;
    std::uint16_t h = 0, p = 0;
    if (Attitude(desc.attitude, h, p) == 0) {
      m->Heading = h;
      m->Pitch = p;
    } else {
      SetAttitudeFromRoute(persons, *m);
    }
    AddToUIDTable(persons, m);
    ReleaseUnfinishedItem();
    LinkMobile(*m);
    previous = m;
    w = (w & 31) + 1;
  }
  if (head) {
    CreateEventsFromDescs(persons, desc.events, head);
    FirstItemOfFile(head->UID());
  }
}

void CreateAirGroup(Persons& persons, AirGroupDesc& desc) {
  if (persons.previewOnly) return;
  AirItem* groupLeader = nullptr;
  AirItem* flightLeader = nullptr;
  const bool joins = Set(Read(desc.leader));
  if (joins) {
    groupLeader = &NamedItem<AirItem>(Read(desc.leader), ICC_AIR, BF_LINE_AIR_LEADER);
    flightLeader = groupLeader;
    while (flightLeader->nextFlight) flightLeader = flightLeader->nextFlight;
  }
  const std::int32_t wing = Read(desc.inwing);
  if (Set(wing) && wing > MAX_WING_SIZE) BFLoadFatal(BF_LINE_WING_SIZE);
  const std::int32_t count = CheckedCount(Set(wing) ? Read(desc.inform) : BF_UNSET);
  const std::uint8_t kind = PaintKind(desc, count);
  persons.paintKind = kind;

  // Flight sizes: the wing size, or the mission's own flights in turn.
  int nextSize = 0;
  auto takeFlightSize = [&]() -> int {
    if (Set(count)) return Set(wing) ? wing : 0;
    while (nextSize < 4) {
      const int s = MissionRec.I16(MR_FLIGHTSIZES + 2 * nextSize++);
      if (s != 0) return s;
    }
    return 0;
  };
  if (!Set(count)) {
    bool any = false;
    for (int i = 0; i < 4; ++i) any = any || MissionRec.I16(MR_FLIGHTSIZES + 2 * i) != 0;
    if (!any) BFLoadFatal(BF_LINE_NO_WINGSIZE);  // "No piloted AC - no wingsize set"
  }
  int flightSize = takeFlightSize();
  const std::int32_t form = Read(desc.form);
  if (Set(form)) CheckedFormation(form);

  AirItem* previous = nullptr;
  int w = 0;
  int inFlight = 0;
  for (std::int32_t n = 0; Set(count) ? n < count : flightSize > 0; ++n) {
    const std::int32_t type = Read(desc.type, w);
    const AircraftType& t = CheckedType(Set(type) ? type : PlayerAircraftType, GLOBAL_TYPES);
    const std::int32_t shape = Read(desc.shape, w);
    const int shapeNumber = Set(shape) ? CheckedShape(shape) : t.shape;
    if (AnimDataSize(shapeNumber) != SINGLE_AIRCRAFT_ANIM_SIZE) BFLoadFatal(BF_LINE_NOT_AIRCRAFT);
    CheckedBand(desc.uidBand, w);

    auto* a = NewItemRecord<AirItem>();
    ItemBaseInit(*a);
    a->SetClassCode(ICC_AIR);
    HoldUnfinishedItem(a);
    a->aoa = 364;
    a->throttle = 100;
    a->weight = 1000;
    a->engineSpeed = 1150;
    const bool isFirst = n == 0;
    const bool newFlight = inFlight == 0;
    if (!groupLeader) {
      groupLeader = flightLeader = a;
      a->slot = 0;
    } else if (newFlight) {
      flightLeader->nextFlight = a;
      a->leader = nullptr;
      a->slot = static_cast<std::uint8_t>((flightLeader->slot & 31) + 1);
      flightLeader = a;
    } else {
      a->leader = flightLeader;
      previous->next = a;
      a->slot = static_cast<std::uint8_t>(previous->slot + 32);
    }
    a->groupLeader = a == groupLeader ? nullptr : groupLeader;
    a->rosterSlot = a->slot;
    const int flight = w & 31, position = w >> 5;

    const std::int32_t side = Read(desc.nation, w);
    a->movecode = static_cast<std::uint8_t>((Set(side) ? side & 3 : 0) << 6);
    a->SetUID(
        ChooseUID(persons, desc.setUID, desc.uidBand, Set(side) && side == 1 ? BAND_AIR_SIDE1 : BAND_AIR_OTHER, w));
    a->type = &t;
    a->shape = static_cast<std::uint16_t>(shapeNumber);
    a->Roll = 0;
    a->Pitch = PITCH_PENDING;
    std::uint16_t h = 0, p = 0;
    if (Attitude(desc.attitude, h, p) == 0) {
      a->Heading = h;
      a->Pitch = p;
    }
    const std::int32_t move = Read(desc.move, w);
    if (!Set(move)) {
      a->SetMoveCode(0);
    } else if (move < 58) {
      a->SetMoveCode(static_cast<std::uint8_t>(move));
    } else {
      a->SetMoveCode(57);
      a->SetManoeuvreKind(static_cast<std::uint8_t>(move - 57));
    }
    const std::int32_t morale = Read(desc.morale, w);
    a->morale = static_cast<std::uint8_t>(Set(morale) ? morale : 120);
    a->skillByte = PilotSkill(Read(desc.skill, w));
    const std::int32_t character = Read(desc.character, w);
    a->manoeuvre = static_cast<std::uint8_t>((a->manoeuvre & 0xFC) | (Set(character) ? character & 3 : 1));
    const std::int32_t duty = Read(desc.duty, w);
    const std::uint32_t dutyBits = Set(duty) ? static_cast<std::uint32_t>(duty) * 2u : 0u;
    a->mood = static_cast<std::uint8_t>((a->mood & 0xC1) | ((dutyBits & 0x1F) << 1));
    a->formation = static_cast<std::uint8_t>(Set(form) ? form : 0);
    const std::int32_t speed = Read(desc.vel, w);
    a->speed = static_cast<std::int16_t>(Set(speed) ? speed : 500);
    a->skillByte = static_cast<std::uint8_t>((a->skillByte & 0x0F) | (3 << 4) | (a->FlightSlot() != 0 ? 0x80 : 0));
    a->phase = static_cast<std::uint8_t>((a->phase & 0x1F) | (3 << 5));
    const std::int32_t squad = Read(desc.squad, w);
    if (Set(squad)) SetTallyTexts(persons, squad);

    const std::int32_t target = Read(desc.target, w);
    if (Set(target)) LinkToUID(persons, a->target, static_cast<std::uint16_t>(target));
    const std::int32_t attacker = Read(desc.attacker, w);
    if (Set(attacker) && !isFirst)
      LinkFieldToUID(persons, &a->attacker, StoreAircraft, static_cast<std::uint16_t>(attacker));
    const std::int32_t home = Read(desc.home, w);
    if (Set(home))
      LinkToUID(persons, a->home, static_cast<std::uint16_t>(home));
    else if (a != groupLeader && Loaded(groupLeader->home))
      a->home = groupLeader->home;
    AddGunner(*a);
    FirstItemOfFile(a->UID());
    LinkRoute(persons, *a, desc.route);

    if (isFirst) {
      if (SetItemPosition(persons, *a, desc.position, true)) GroundAttitude(*a);
      CreateEventsFromDescs(persons, desc.events, a);
    } else if (groupLeader->MoveCode() == 4) {
      GroundAttitude(*a);
    }
    if (a->Pitch == PITCH_PENDING) SetAttitudeFromFormation(persons, *a);
    FuelFromHome(*a, *groupLeader, isFirst ? static_cast<const ItemPos&>(*a) : *groupLeader);
    Markings(*a, kind, flight, position, Read(desc.damage, w), Read(desc.bombs, w));
    if (!isFirst) PlaceAircraftInFormation(persons, *a);
    GroupTally(persons, *a, desc, count, isFirst);
    const int f = a->FormationNumber();
    if (a->MoveCode() == 57 || (f >= 9 && f <= 11)) ResetFlightState(TheFlightModel, *a);
    AddToUIDTable(persons, a);
    ReleaseUnfinishedItem();
    LinkAircraft(*a);

    previous = a;
    ++inFlight;
    if (inFlight >= flightSize) {
      w = (w & 31) + 1;
      inFlight = 0;
      if (!Set(count)) flightSize = takeFlightSize();
    } else {
      w += 32;
    }
  }
  const std::int32_t follower = Read(desc.follower);
  if (Set(follower)) {
    auto& f = NamedItem<AirItem>(follower, ICC_AIR, BF_LINE_FOLLOWER);
    f.groupLeader = groupLeader;
  }
  if (groupLeader) PairGroupTargets(persons, *groupLeader);
}

void PairGroupTargets(Persons&, AirItem& l) {
  if (l.target && !IsUnresolved(l.target) && l.target->ClassCode() == ICC_AIR) {
    auto& t = static_cast<AirItem&>(*l.target);
    PickGroupTargets(l, t);
    if (t.target == &l && l.attacker != &t) PickGroupTargets(t, l);
  }
  if (l.attacker && !IsUnresolved(l.attacker)) PickGroupTargets(*l.attacker, l);
}
