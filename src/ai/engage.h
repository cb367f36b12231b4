// Engagement: the sighting reactions, entering and leaving combat, the run-in,
// the target picks by role and duty, and the group's reactions to losses.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;
struct MobileItem;

// Sighting reactions of an observer o to a spotted aircraft r; each answers
// true when it acted (the sighting step then ends). They read the range to r
// that the sighting left in MoveTarget. An aircraft of side 0 or 3 is
// neutral: no reaction to it.
bool FriendlySighting(AirItem& o, AirItem& r);
bool EnemySighting(AirItem& o, AirItem& r);
bool FarSighting(AirItem& o, AirItem& r);
bool RunInSighting(AirItem& o, AirItem& r);
bool JoinLeaderFight(AirItem& o);

// Combat (movecode 57) against a target, which may be none.
void Engage(AirItem& attacker, Item* target);
// The run-in (movecode 55) toward a target, which may be none.
void AssignRunIn(AirItem& a, Item* target);
// The opponent a wingman, or a flight with its wingmen, takes from the
// leader's; the answer is passed on to the next.
AirItem* AssignWingmanTarget(AirItem& wingman, AirItem* target);
AirItem* AssignFlightTargets(AirItem& flight, AirItem* target);
// An aircraft of a flight picks a target in the other group by its role;
// the picked aircraft, or null.
AirItem* ChooseTargetByRole(AirItem& picker, AirItem& otherGroup);
// A flight leader picks a target in the other group by the flight's duty.
AirItem* ChooseTargetByDuty(AirItem& picker, AirItem& otherGroup);

// The aircraft leaves its fight: movecode 0 (side kept), no target, and the
// old target's attacker link cleared when it names the aircraft.
void EndCombat(AirItem& aircraft);
// The fight of the aircraft's group ends (its own flight, then the flights
// after it): members in combat in kinds 0-2 while the aircraft fights,
// afterwards every member on the aircraft's movecode.
void EndGroupCombat(AirItem& aircraft);
// Every member of the aircraft's group on its movecode, not badly damaged
// and able to fight, engages its own target.
void EngageGroup(AirItem& aircraft);
// Clears the formed-up bit of the aircraft, its followers and the flights after.
void ReleaseFormation(AirItem& aircraft);
// Both reduce to the same group leader (items that are not aircraft compare
// as they are).
bool SameAirGroup(const Item* a, const Item* b);

// Whether the player may accelerate time; queues the refusal itself.
bool AccelerationAllowed();
// Music n for the player's group: only when a is its air group's first
// aircraft or the player's aircraft.
void PlayerGroupMusic(AirItem& a, int n);
// Where PlayerGroupMusic's requests go; tests take them (null: the sound layer).
using MusicRequestFn = void (*)(int music);
void SetMusicRequestSink(MusicRequestFn fn);
