#include "bfields/bfevents.h"

void TriggerBattlefieldEvents(Persons&, World&, Item*, Item*) {}
