/*
 * Builds no battlefield file sheet: callers get a null pointer.
 */
#include "ui/missionfiles.h"

Sheet* MakeBattlefieldFileSheet() { return nullptr; }
