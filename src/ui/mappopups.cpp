/*
 * Each builder returns null, so the caller gets no sheet to attach.
 */
#include "ui/mappopups.h"

Sheet* MakeWaypointInfoSheet(ScreenXY, WindowNode*, int) { return nullptr; }
Sheet* MakeMapItemInfoSheet(ScreenXY, WindowNode*, std::uint16_t) { return nullptr; }
Sheet* MakeMarkerInfoSheet(ScreenXY, WindowNode*, int) { return nullptr; }
