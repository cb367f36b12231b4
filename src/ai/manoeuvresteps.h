// The steps every manoeuvre routine takes: finish and hand back to the
// choice, change to another kind, and count its timer down.
#pragma once

#include <cstdint>

#include "3d/simlink.h"
#include "ai/manoeuvre.h"
#include "movecode/moveprim.h"

// Finished: the next step chooses again.
inline void Done(AirItem& a) { a.SetManoeuvreKind(MANOEUVRE_SELECT); }
// The kind changes and the new one starts from its phase 0.
inline void Become(AirItem& a, std::uint8_t kind) {
  a.SetPhase(0);
  a.SetManoeuvreKind(kind);
}
// Counts the move timer down one step; true once it has run out.
inline bool TimerOut(AirItem& a) { return CountDownMoveTimer(a) == 0; }
