// What a flight starts from. The simulation's records outlive a flight (the
// flight model, the transient manager, the generators, the view): a flight
// that began where the last one ended would fly another world than the same
// mission flown in a fresh run, and a crash view left behind would keep the
// next flight out of the cockpit.
#pragma once

// Puts every record a flight uses back to its state at program start:
// the shared generator and the simulation's effects generator, the flight
// model record, the transient manager and its counts, the movement's
// working records, the sighting table's cursor, and the view's crash,
// impact, hidden-mode and scripted state (the view then follows nothing, in
// the cockpit mode). The in-flight screen calls it before it loads the
// mission; nothing of a running flight may be left when it is called.
void StartFlightState();
