// Item creation from battlefield descriptions: the simple items, ground
// groups and air groups a battlefield file describes become items of the
// load's world, with their UIDs, positions, events, formations, markings and
// tallies. Nothing is created in a preview load.
#pragma once

#include <cstdint>

struct AirGroupDesc;
struct AirItem;
struct GroundGroupDesc;
struct Persons;
struct SimpleItemDesc;

// Lines of the loader's fatal text (BFLoadFatal) for what creation refuses.
inline constexpr int BF_LINE_AIR_LEADER = 84;         // an air group's Leader not loaded (or no aircraft)
inline constexpr int BF_LINE_NO_WINGSIZE = 147;       // no wing size and no flights in the mission record
inline constexpr int BF_LINE_FOLLOWER = 457;          // a Follower not loaded (or no aircraft)
inline constexpr int BF_LINE_NO_SHAPE = 679;          // a simple item without a shape
inline constexpr int BF_LINE_LEAD_TRUCK = 739;        // a ground group's Leader not loaded (or no ground mobile)
inline constexpr int BF_LINE_NOT_AIRCRAFT = 2121;     // an aircraft's shape lays out no aircraft block
inline constexpr int BF_LINE_TYPE_RANGE = 2110;       // a type outside the aircraft-type table
inline constexpr int BF_LINE_SHAPE_RANGE = 2111;      // a shape outside the shape table
inline constexpr int BF_LINE_FORMATION_RANGE = 2112;  // a formation outside 0 to 13
inline constexpr int BF_LINE_WING_SIZE = 2113;        // a wing size past the places of a flight
inline constexpr int BF_LINE_GROUP_COUNT = 2114;      // a group of more items than there are UIDs
inline constexpr int BF_LINE_UID_BAND = 2115;         // a UIDband that is no band's start
inline constexpr int BF_LINE_ATTACKER = 2116;         // an Attacker that is no aircraft
// The most items one group may make: each takes a UID of its own.
inline constexpr std::int32_t BF_GROUP_MOST = 4095;

// Default UID bands of the items a description does not give one.
inline constexpr std::uint16_t BAND_SIMPLE_ITEM = 2560;
inline constexpr std::uint16_t BAND_GROUND_SIDE1 = 512;
inline constexpr std::uint16_t BAND_GROUND_OTHER = 640;
inline constexpr std::uint16_t BAND_AIR_SIDE1 = 1152;
inline constexpr std::uint16_t BAND_AIR_OTHER = 1280;

// Paint kinds: how an air group's aircraft get their markings.
inline constexpr std::uint8_t PAINT_SQUADRON = 0;  // the mission's own squadron, from the roster
inline constexpr std::uint8_t PAINT_ROSTER = 1;    // markings from the roster by flight of 4
inline constexpr std::uint8_t PAINT_TRACKED = 2;   // as 1, each aircraft flown automatically
inline constexpr std::uint8_t PAINT_RANDOM = 3;    // random markings
inline constexpr std::uint8_t PAINT_GIVEN = 4;     // the group's own Paint entries

// The markings bytes of an aircraft's animation block and its damage word.
inline constexpr int AIR_MARKINGS = 69;
inline constexpr int AIR_MARKINGS_COUNT = 6;
inline constexpr int AIR_DAMAGE_WORD = 75;

void CreateSimpleItem(Persons& persons, SimpleItemDesc& desc);
void CreateGroundGroup(Persons& persons, GroundGroupDesc& desc);
void CreateAirGroup(Persons& persons, AirGroupDesc& desc);
// After an air group: the flights of the group and of its target group pick opponents.
void PairGroupTargets(Persons& persons, AirItem& groupLeader);

// Makes every machine of a multiplayer game draw the same random numbers
// (the lock step's, movecode/netplay.h).
void ExchangeRndList();
