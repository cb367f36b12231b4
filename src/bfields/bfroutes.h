// Routes and item status by UID: the loader's list of the waypoint chains it
// made (waypoints are in no sector, so the loader frees them itself), and the
// small services through which war events, the assessment and the map
// screens read and change items by their UIDs.
#pragma once

#include <cstdint>

struct Persons;
struct WaypointItem;

// Registers the route whose first waypoint has the UID (4095: an empty
// route); called once per route read, right after its waypoints are made.
// Nothing in a preview load: no waypoint is made then, and the table may
// still hold the entries of a world that is gone.
void RegisterRoute(Persons& persons, std::uint16_t firstWaypointUID);
// Hands a waypoint just made to the route list, which frees it in
// DeleteRoutes whether or not a registered route still reaches it (a later
// waypoint that names an earlier one can cut a chain).
void AdoptWaypoint(Persons& persons, WaypointItem* waypoint);
// Frees every waypoint of the registered routes once, however the routes
// share, repeat or loop through waypoints, and clears their UID entries.
void DeleteRoutes(Persons& persons);
// The number of registered routes.
int RouteCount(Persons& persons);

// The status halfword of an item: the class byte low, the status byte high
// (bits 0-4 the damage level, 5-6 two status bits, 7 a flag kept here).
// Sets status bits 0-6 from bits 8-14 of value; the previous halfword, or 0
// when no item has the UID (nothing changes then).
std::uint16_t SetItemStatus(Persons& persons, std::uint16_t uid, std::uint16_t value);
// The item's status halfword, 0 when no item has the UID.
std::uint16_t GetItemStatus(Persons& persons, std::uint16_t uid);
// For a mobile with a route: first := its current waypoint's UID, second :=
// that waypoint's target's UID (4095 when none), count := the undamaged items
// of its formation from it on; the target's status halfword, else the
// waypoint's. 0 with the outputs unchanged when no item has the UID. A mobile
// without a current waypoint gives 4095 for both UIDs and its own status.
std::uint16_t GetItemGroupStatus(Persons& persons, std::uint16_t uid, std::uint16_t& firstUID, std::uint16_t& secondUID,
                                 std::int32_t& count);
