/*
 * Answers every request for a map sheet with null, which ChildSheet and NextChildSheet refuse.
 */
#include "ui/flightmap.h"

Sheet* MakeFlightMapSheet(ScreenXY, WindowNode*, const std::uint8_t*) { return nullptr; }
