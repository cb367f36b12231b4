// Gunners: the rear gunners of aircraft and the guns on the ground, in two
// rings (dormant and active) of 16-slot pages; one gunner aims and fires a
// step. A gunner waits dormant until something it could shoot at comes near,
// then takes its turn on the active ring until nothing is left in reach. The
// same rings carry the items whose battlefield events an aircraft triggers by
// coming near.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;
struct TransientItem;
struct World;

inline constexpr int GUNNER_PAGE_SLOTS = 16;

// 16 item slots (null = free) and the next page of the ring; a ring of one
// page links to itself.
struct GunnerPage {
  Item* slot[GUNNER_PAGE_SLOTS];
  GunnerPage* next;
};

// One half of the list: the slot cursor 0-15 in its current page.
struct GunnerHalf {
  std::int32_t pos;
  GunnerPage* page;
};

// One list a mission, owned by the in-flight screen.
struct GunnerList {
  GunnerHalf active;
  GunnerHalf dormant;
  GunnerList* owner;  // the list itself: lets the dormant half reach the active half
  World* world;       // the world whose items these are
};

// The list of the flight being flown; null outside a flight.
extern GunnerList* ActiveGunnerList;

// The gun table: one constant record a gun type 32-43.
inline constexpr int GUN_TYPE_FIRST = 32;
inline constexpr int GUN_TYPES = 12;
inline constexpr std::int32_t GUN_NO_FIXED_LIFE = 0x70000000;  // the shell lives its time of flight

enum GunTarget : std::int8_t { GUN_AT_GUNS = 0, GUN_AT_AIRCRAFT = 1, GUN_AT_MOBILES = 2 };

struct GunType {
  std::int8_t selector;  // GunTarget
  std::uint8_t side;
  std::uint16_t headingStart, headingWidth;  // the arc covers start .. start + width (65535 = all round)
  std::uint16_t pitchStart, pitchWidth;
  std::int16_t slew;
  std::int32_t low;     // lowest target height above the gun
  std::int32_t window;  // height window above that
  std::int32_t reach;   // acquisition distance in X and in Z
  std::int16_t reload;
  std::int16_t speed;  // shell speed, dm/s
  std::int32_t life;   // fixed shell life, or GUN_NO_FIXED_LIFE
  std::uint16_t shape;
  std::uint8_t mcode;
  std::uint16_t sample;  // firing sample, 0 = none
  std::uint8_t map;      // 1: the gun works in accelerated time as well
  std::uint8_t extra;    // accompanying transients a shell
};
extern const GunType GunTable[GUN_TYPES];
// The record of a launcher kind, or null for a kind that is no gun type of
// the table (kinds 44-47 are guns by their code but have none).
const GunType* GunTypeRecord(int kind);

// The gun words of a gun launcher's weapon store.
inline constexpr int GUN_STORE_HEADING = 0;  // u16
inline constexpr int GUN_STORE_PITCH = 2;    // u16
inline constexpr int GUN_STORE_TYPE = 4;     // u8: the launcher kind, 32 + the gun table index
inline constexpr int GUN_STORE_RELOAD = 5;   // u16: the gun may fire at 0
inline constexpr int GUN_STORE_TARGET = 15;  // u16: the target's UID, 0 = none

// Mission start: both halves one empty page, cursors 0; every item of the
// world whose shape's first launcher is a gun of the table, in sector order,
// then every event's trigger item that is a plain item or a mobile, join the
// dormant half.
void BuildGunnerList(GunnerList& list, World& world);
// A new list built for the world; it becomes ActiveGunnerList.
GunnerList* NewGunnerList(World& world);
// Frees the dormant ring, the active ring and the list; ActiveGunnerList is
// null again when it was this list. A null list is ignored.
void FreeGunnerList(GunnerList* list);
// Frees every page of one ring.
void FreeGunnerRing(GunnerHalf& half);

void AddGunner(GunnerHalf& half, Item& item);
// Nothing when the item is in none of the ring's pages.
void RemoveGunner(GunnerHalf& half, Item& item);
// One gunner of the active half aims and fires (the third stage of a step).
void GunnerStep(GunnerList& list);
// The next dormant slot: its gunner becomes active when a possible target is near.
void WakeGunner(GunnerList& list);

// An aircraft made after the list was built, whose shape's first launcher is
// a gun, joins the dormant gunners.
void AddGunner(AirItem& aircraft);
// A bursting anti-aircraft shell.
void FlakBurstSighted(TransientItem& shell);

inline constexpr std::uint16_t MUSIC_FLAK_SIGHTED = 29464;

// What the gunners read of the shapes and the land: the kind of the first
// launcher of an item's shape (-1 without one), a gun launcher's store with
// its world position, new animation data, the ground height under an item.
// A null member keeps the shapes' and the land's own; tests give their own.
struct GunnerSources {
  int (*firstLauncherKind)(const Item& item) = nullptr;
  std::uint8_t* (*launcher)(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) = nullptr;
  void (*newAnimData)(Item& item) = nullptr;
  std::int32_t (*groundHeight)(const Item& item) = nullptr;
};
void SetGunnerSources(const GunnerSources& sources);

// Shapes whose first launcher is a gun code without a gun record are logged
// once each; this forgets which were.
void ForgetRefusedGunShapes();
