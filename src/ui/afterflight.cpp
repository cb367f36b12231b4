#include "ui/afterflight.h"

#include "ui/mainmenu.h"

Sheet* ChooseScreenAfterFlight() { return MakeMainMenu(); }
