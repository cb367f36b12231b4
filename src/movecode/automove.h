// Route following: waypoint positions, flying a route, keeping formation,
// the waypoint actions and the player's group commands.
#pragma once

struct AirItem;

// Once a step of manual flight: the player's aircraft against its route.
void PlayerRouteCheck(AirItem& aircraft);
