// The world hash.
#include "movecode/worldhash.h"

#include <cstdio>
#include <utility>

#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "movecode/transients.h"

namespace {

// Condenses the state of the simulation into 64-bit hashes, so that two runs or two machines can
// be checked for having stayed in step. WorldHash feeds everything into one WorldHasher in a fixed
// order, while WorldHashParts uses the same helpers with a fresh hasher for each part and reports
// the parts by name, to show where two worlds differ. Values go in field by field, and pointers as
// UIDs, so neither addresses nor struct padding matter. In a multiplayer game what belongs to one
// machine alone is zeroed, reduced or left out. Any change to the fields or their order changes
// the hash.
constexpr std::uint16_t LINK_NONE = 4095;
// Keeps a link still waiting to be resolved apart from one that is empty.
constexpr std::uint16_t LINK_PENDING = 0xFFFF;

// The addresses of the globals in the order of BFIELD_GLOBALS, so the index is the global's number
// and reordering that list changes the hash.
const std::int32_t* const kGlobals[] = {
#define BFIELD_GLOBAL_ADDRESS(name, initial) &name,
    BFIELD_GLOBALS(BFIELD_GLOBAL_ADDRESS)
#undef BFIELD_GLOBAL_ADDRESS
};
constexpr int HASHED_GLOBALS = 130;
static_assert(sizeof kGlobals / sizeof kGlobals[0] >= HASHED_GLOBALS, "globals 0 to 129 are hashed");

// Hashes what a pointer refers to, not the address, which differs from run to run. The unresolved
// case has to be tested before UID() is read through the pointer.
void Link(WorldHasher& h, const ItemPos* p) {
  if (!p)
    h.U16(LINK_NONE);
  else if (IsUnresolved(p))
    h.U16(LINK_PENDING);
  else
    h.U16(p->UID());
}

void Head(WorldHasher& h, const ItemPos& item) {
  h.U16(item.uidWord);
  h.U8(item.classByte);
  h.U8(item.statusByte);
  h.I32(item.X);
  h.I32(item.Y);
  h.I32(item.Z);
}

// The fields of anything that moves. The three links add the UIDs of the items they name, not
// their contents, so linked items cannot lead it in circles.
void Mobile(WorldHasher& h, const MobileItem& m) {
  Head(h, m);
  h.U16(m.Heading);
  h.U16(m.Pitch);
  h.U16(m.Roll);
  h.I16(m.velocityX);
  h.I16(m.velocityY);
  h.I16(m.velocityZ);
  h.I16(m.horizontalSpeed);
  h.I16(m.speed);
  h.U8(m.movecode);
  h.U8(m.slot);
  h.U8(m.formation);
  h.U8(m.mood);
  h.U16(m.moveTimer);
  Link(h, m.waypoint);
  Link(h, m.leader);
  Link(h, m.next);
}

// What an aircraft has beyond Mobile, grouped by width because each braced list needs a single
// type. WorldHashParts spells these fields out again for its digests, so a field added here should
// be added there too.
void Air(WorldHasher& h, const AirItem& a) {
  Link(h, a.target);
  Link(h, a.home);
  Link(h, a.attacker);
  Link(h, a.nextFlight);
  Link(h, a.groupLeader);
  Link(h, a.groupTarget);
  for (std::uint8_t v : {a.morale, a.skillByte, a.manoeuvre, a.phase, a.rosterSlot, a.contact, a.pilotKilled}) h.U8(v);
  for (std::uint16_t v : {a.buffetTimer, a.wantHeading, a.fmPitch, a.aoa, a.rightWingAngle, a.leftWingAngle, a.peakAoa,
                          a.slipAngle, a.fmRoll, a.bankAngle, a.fmHeading})
    h.U16(v);
  for (std::int16_t v :
       {a.wantBank,      a.pitchErr,      a.rollErr,  a.jolt,         a.gunTimer,  a.cgArm,          a.engineSpeed,
        a.throttle,      a.extraLoad,     a.weight,   a.trimThrottle, a.trimHold,  a.speedIndicator, a.lastVelocityX,
        a.lastVelocityY, a.lastVelocityZ, a.sinkRate, a.speedCm,      a.pitchRate, a.yawRate,        a.rollRate,
        a.aileron,       a.elevator,      a.rudder,   a.elevatorRaw})
    h.I16(v);
  for (std::int32_t v : {a.fuelReserve, a.fuel, a.turnRate, a.pitchRateAverage, a.yawRateAverage, a.rollRateAverage,
                         a.depth, a.loadFactor, a.speedMm})
    h.I32(v);
  h.U32(PartDamageWord(a));
}

// A player's aircraft of a multiplayer game: what every machine moves alike.
void SharedCopy(WorldHasher& h, const AirItem& a) {
  h.U16(a.UID());
  h.I32(a.X);
  h.I32(a.Y);
  h.I32(a.Z);
  h.U16(a.Heading);
  h.U16(a.Pitch);
  h.U16(a.Roll);
  h.I16(a.speed);
}

// Gives the aircraft to hash in the reduced form, or null when the item is to be hashed in full:
// outside a multiplayer game, for anything but aircraft, and for aircraft no player owns. For the
// aircraft flown on this machine it gives the work copy in its place, so the shared values are
// read from there.
const AirItem* PlayerOf(const Persons& persons, const MobileItem& m) {
  if (!NetRunning() || m.ClassCode() != ICC_AIR || NetPlayerOfUid(m.UID()) == 0) return nullptr;
  const AirItem& a = static_cast<const AirItem&>(m);
  if (persons.playerAircraft == &a || TheFlightModel.aircraft == &a) return &persons.playerWorkCopy;
  return &a;
}

// The class code is tested before the cast to AirItem, since a static_cast checks nothing.
void Moving(WorldHasher& h, const Persons& persons, const MobileItem& m) {
  if (const AirItem* shared = PlayerOf(persons, m)) {
    SharedCopy(h, *shared);
    return;
  }
  Mobile(h, m);
  if (m.ClassCode() == ICC_AIR) Air(h, static_cast<const AirItem&>(m));
}

// The count goes in ahead of the items, so an empty list still adds a 0 and the border between two
// lists is part of the hash. List order matters: the same items linked differently give another
// value.
void MovingList(WorldHasher& h, const Persons& persons, const MobileItem* head) {
  std::uint32_t n = 0;
  for (const MobileItem* m = head; m; m = m->listLink) ++n;
  h.U32(n);
  for (const MobileItem* m = head; m; m = m->listLink) Moving(h, persons, *m);
}

void Waypoint(WorldHasher& h, const WaypointItem& w) {
  Head(h, w);
  Link(h, w.next);
  Link(h, w.previous);
  h.U16(w.speed);
  h.U32(w.time);
  h.U8(w.action);
  h.U32(w.arrivalRange);
  Link(h, w.target);
}

// A standing item: its damage and the state bytes of its members.
void GroundItem(WorldHasher& h, const Item& item) {
  h.U16(item.UID());
  h.U8(item.statusByte);
  // The size precedes the bytes, and an item without animation data adds a size of 0 and nothing
  // more.
  const std::size_t n = item.AnimData ? AnimDataBytes(item.AnimData) : 0;
  h.U32(static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) h.U8(item.AnimData[i]);
}

void ClockPart(WorldHasher& h) {
  h.U32(::Clock.gameTime);
  h.U32(::Clock.missionTime);
}

// Takes in both indexes and the whole table, so a single extra draw on one side shows up even
// before it has moved anything.
void RandomPart(WorldHasher& h) {
  const RandomTable r = Maths.GetRandomTable();
  h.U16(r.j);
  h.U16(r.k);
  for (std::uint16_t v : r.value) h.U16(v);
}

constexpr int END_STATE_GLOBAL = 93;

void GlobalsPart(WorldHasher& h) {
  // The end state is one machine's own in a multiplayer game (its crash, its
  // landing).
  for (int i = 0; i < HASHED_GLOBALS; ++i) h.I32(NetRunning() && i == END_STATE_GLOBAL ? 0 : *kGlobals[i]);
}

void FlightPart(WorldHasher& h) {
  // The player's flight mode, and the war of career mode 3 as the mission
  // record keeps it. The end countdown stays out: it runs on the UI frame's
  // time, not on the steps, so it differs between window sizes and views.
  h.U8(NetRunning() ? 0 : TheFlightModel.mode);
  // These are the bytes that warevents.cpp reads and writes, so a differing raid budget or event
  // shows here. MR_WAREND itself is not included.
  for (int i = MR_WARDATA; i < MR_WAREND; ++i) h.U8(MissionRec.U8(i));
}

// Goes by UID rather than by a list, so the order in which items were created has no effect.
// Aircraft, ICC_BFITEM items and transients are passed over.
void GroundPart(WorldHasher& h) {
  for (int uid = 0; uid < UIDTABLE_SIZE; ++uid) {
    const Item* item = UIDTable[uid];
    if (!item) continue;
    const std::uint8_t code = item->ClassCode();
    if (code == ICC_WAYPOINT)
      Waypoint(h, static_cast<const WaypointItem&>(static_cast<const ItemPos&>(*item)));
    else if (code != ICC_AIR && code != ICC_BFITEM && code != ICC_TRANSIENT)
      GroundItem(h, *item);
  }
}

// A multiplayer game's shared transients, live ones, in their list's order,
// and the looks' generator they draw from: what every machine steps alike
// (the own ones are each machine's alone).
void TransientsPart(WorldHasher& h, const Persons& persons) {
  std::uint32_t n = 0;
  for (const TransientItem* t = persons.transientList; t; t = t->transientLink)
    n += !t->own && t->MoveCode() != TRANSIENT_DEAD ? 1 : 0;
  h.U32(n);
  for (const TransientItem* t = persons.transientList; t; t = t->transientLink) {
    if (t->own || t->MoveCode() == TRANSIENT_DEAD) continue;
    h.U16(t->shape);
    h.U8(t->MoveCode());
    h.I32(t->X);
    h.I32(t->Y);
    h.I32(t->Z);
    h.U16(t->Heading);
    h.I32(t->life);
    h.I16(t->extra);
  }
  h.U32(SimEffects.state);
}

}  // namespace

// One step of 64-bit FNV-1a: the byte is mixed in first, then the value is multiplied by the FNV
// prime, wrapping at 64 bits. Because of the multiplication the order of the bytes counts.
void WorldHasher::U8(std::uint8_t v) {
  value_ ^= v;
  value_ *= 0x100000001B3ull;
}
// The low byte goes first whatever the machine's own byte order: 0x1234 is hashed as 0x34, then
// 0x12.
void WorldHasher::U16(std::uint16_t v) {
  U8(static_cast<std::uint8_t>(v));
  U8(static_cast<std::uint8_t>(v >> 8));
}
void WorldHasher::U32(std::uint32_t v) {
  U16(static_cast<std::uint16_t>(v));
  U16(static_cast<std::uint16_t>(v >> 16));
}

std::uint64_t WorldHash(const Persons& persons) {
  WorldHasher h;
  ClockPart(h);
  RandomPart(h);
  GlobalsPart(h);  // the end state among them
  FlightPart(h);
  MovingList(h, persons, persons.aircraftList);
  MovingList(h, persons, persons.mobileList);
  GroundPart(h);
  // A game of one keeps its hash as the golden flights have it.
  if (NetRunning()) TransientsPart(h, persons);
  return h.Value();
}

// Calls part once for each named value and hands context through untouched. Most names are built
// in local buffers that are reused, so the callback must copy a name it wants to keep. Some values
// are hashes and others the raw fields, which lets a log show how far two machines are apart.
void WorldHashParts(const Persons& persons, void (*part)(const char* name, std::uint64_t hash, void* context),
                    void* context) {
  // Every part starts from a new hasher, so a difference in one does not spread to those after it.
  auto one = [&](const char* name, auto fill) {
    WorldHasher h;
    fill(h);
    part(name, h.Value(), context);
  };
  one("clock", [](WorldHasher& h) { ClockPart(h); });
  one("random", [](WorldHasher& h) { RandomPart(h); });
  one("globals", [](WorldHasher& h) { GlobalsPart(h); });
  one("flight", [](WorldHasher& h) { FlightPart(h); });
  for (const MobileItem* m = persons.aircraftList; m; m = m->listLink) {
    char name[32];
    const unsigned uid = m->UID();
    std::snprintf(name, sizeof name, "ac%u", uid);
    WorldHasher h;
    Moving(h, persons, *m);
    part(name, h.Value(), context);
    // The fields themselves, so that two logs tell which moved apart: the
    // values of the shared ones, a digest of each group of the rest.
    const AirItem* shared = PlayerOf(persons, *m);
    const MobileItem& v = shared ? *shared : *m;
    // Overwrites the name buffer of the aircraft's own part, which has already been reported by
    // then.
    auto field = [&](const char* what, std::uint64_t value) {
      std::snprintf(name, sizeof name, "ac%u.%s", uid, what);
      part(name, value, context);
    };
    // Going through 32 unsigned bits keeps a negative coordinate from being sign-extended: -1 is
    // reported as 0xFFFFFFFF.
    field("x", static_cast<std::uint32_t>(v.X));
    field("y", static_cast<std::uint32_t>(v.Y));
    field("z", static_cast<std::uint32_t>(v.Z));
    field("heading", v.Heading);
    field("pitch", v.Pitch);
    field("roll", v.Roll);
    field("speed", static_cast<std::uint16_t>(v.speed));
    // The remaining fields of a player's aircraft are not in its hash, so reporting them would
    // show differences that do not count.
    if (shared) continue;
    field("movecode", m->movecode);
    field("flags", m->uidWord);
    WorldHasher vel;
    for (std::int16_t x : {m->velocityX, m->velocityY, m->velocityZ, m->horizontalSpeed}) vel.I16(x);
    field("velocity", vel.Value());
    WorldHasher route;
    Link(route, m->waypoint);
    Link(route, m->leader);
    Link(route, m->next);
    for (std::uint8_t x : {m->slot, m->formation, m->mood}) route.U8(x);
    route.U16(m->moveTimer);
    field("route", route.Value());
    if (m->ClassCode() == ICC_AIR) {
      const AirItem& a = static_cast<const AirItem&>(*m);
      WorldHasher air;
      Air(air, a);
      field("air", air.Value());
      WorldHasher links;
      for (const ItemPos* l : {static_cast<const ItemPos*>(a.target), static_cast<const ItemPos*>(a.home),
                               static_cast<const ItemPos*>(a.attacker), static_cast<const ItemPos*>(a.nextFlight),
                               static_cast<const ItemPos*>(a.groupLeader), static_cast<const ItemPos*>(a.groupTarget)})
        Link(links, l);
      field("targets", links.Value());
      // Packs one byte to a field so that the values can be read from the number: morale 5 and
      // phase 2 with the rest 0 give 0x0005000002000000. Each is widened to 64 bits before its
      // shift, as a shift by 32 or more would not fit an int. Bits 16 to 23 stay empty; the roster
      // slot is reported separately.
      field("mind", (std::uint64_t{a.morale} << 48) | (std::uint64_t{a.skillByte} << 40) |
                        (std::uint64_t{a.manoeuvre} << 32) | (std::uint64_t{a.phase} << 24) |
                        (std::uint64_t{a.contact} << 8) | a.pilotKilled);
      WorldHasher model;
      for (std::uint16_t x : {a.buffetTimer, a.wantHeading, a.fmPitch, a.aoa, a.rightWingAngle, a.leftWingAngle,
                              a.peakAoa, a.slipAngle, a.fmRoll, a.bankAngle, a.fmHeading})
        model.U16(x);
      field("model", model.Value());
      WorldHasher controls;
      for (std::int16_t x : {a.wantBank, a.pitchErr, a.rollErr, a.jolt, a.gunTimer, a.cgArm, a.engineSpeed, a.throttle,
                             a.extraLoad, a.weight, a.trimThrottle, a.trimHold, a.speedIndicator})
        controls.I16(x);
      field("controls", controls.Value());
      WorldHasher forces;
      for (std::int32_t x : {a.fuelReserve, a.fuel, a.turnRate, a.pitchRateAverage, a.yawRateAverage, a.rollRateAverage,
                             a.depth, a.loadFactor, a.speedMm})
        forces.I32(x);
      field("forces", forces.Value());
      field("roster", a.rosterSlot);
      // Reported one by one as raw 16-bit values, so -1 appears as 65535.
      const std::pair<const char*, std::int16_t> rates[] = {
          {"lastvx", a.lastVelocityX}, {"lastvy", a.lastVelocityY}, {"lastvz", a.lastVelocityZ},
          {"sink", a.sinkRate},        {"speedcm", a.speedCm},      {"pitchrate", a.pitchRate},
          {"yawrate", a.yawRate},      {"rollrate", a.rollRate},    {"aileron", a.aileron},
          {"elevator", a.elevator},    {"rudder", a.rudder},        {"elevatorraw", a.elevatorRaw}};
      for (const auto& [what, value] : rates) field(what, static_cast<std::uint16_t>(value));
      field("damage", PartDamageWord(*m));
    }
  }
  // The frame count appears only among the parts; WorldHash does not include it.
  if (NetRunning()) part("frames", Net.stepFrames, context);
  one("mobiles", [&](WorldHasher& h) { MovingList(h, persons, persons.mobileList); });
  one("ground", [](WorldHasher& h) { GroundPart(h); });
  // Each standing item apart too, so that two logs name the one that differs.
  for (int uid = 0; uid < UIDTABLE_SIZE; ++uid) {
    const Item* item = UIDTable[uid];
    if (!item) continue;
    const std::uint8_t code = item->ClassCode();
    // Waypoints get no part of their own here, though they are included in the "ground" hash.
    if (code == ICC_WAYPOINT || code == ICC_AIR || code == ICC_BFITEM || code == ICC_TRANSIENT) continue;
    char name[48];
    std::snprintf(name, sizeof name, "ground%d", uid);
    one(name, [&](WorldHasher& h) { GroundItem(h, *item); });
    // And its animation data 16 bytes at a time, to tell which of its
    // members or stores moved apart.
    const std::size_t n = item->AnimData ? AnimDataBytes(item->AnimData) : 0;
    // The name gives the offset of the first byte: 40 bytes make .b0, .b16 and .b32, the last
    // covering 8. An item without animation data gets none of these.
    for (std::size_t at = 0; at < n; at += 16) {
      std::snprintf(name, sizeof name, "ground%d.b%zu", uid, at);
      WorldHasher h;
      for (std::size_t i = at; i < n && i < at + 16; ++i) h.U8(item->AnimData[i]);
      part(name, h.Value(), context);
    }
  }
  if (!NetRunning()) return;
  one("transients", [&](WorldHasher& h) { TransientsPart(h, persons); });
  // And the looks' generator, and each shared transient by its place in the
  // list, its shape and movecode in its name.
  part("looks", SimEffects.state, context);
  // Counts the live shared transients alone, so a machine's own ones in between do not shift the
  // numbers and the same name means the same place on each machine.
  int k = 0;
  for (const TransientItem* t = persons.transientList; t; t = t->transientLink) {
    if (t->own || t->MoveCode() == TRANSIENT_DEAD) continue;
    char name[48];
    std::snprintf(name, sizeof name, "tr%d.s%u.m%u", k++, static_cast<unsigned>(t->shape),
                  static_cast<unsigned>(t->MoveCode()));
    WorldHasher h;
    // Shape and movecode are left out of this hash because the name carries them; a difference in
    // either shows as a different name.
    for (std::int32_t v : {t->X, t->Y, t->Z, t->life, static_cast<std::int32_t>(t->extra)}) h.I32(v);
    h.U16(t->Heading);
    part(name, h.Value(), context);
  }
}
