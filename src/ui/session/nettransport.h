// The flight's transport over the session's link (the session service or the
// online lobby), for the lock step of a multiplayer flight.
#pragma once

// Gives the simulation its transport (SetNetTransport). The session screens
// install it when they are registered.
void InstallNetTransport();
