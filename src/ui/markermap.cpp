/*
 * Always answers null, so a caller must handle having no sheet.
 */
#include "ui/markermap.h"

Sheet* MakeMarkerMapSheet() { return nullptr; }
