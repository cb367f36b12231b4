// The loader's state record.
#include "bfields/persons.h"

// Holds the loader's shared state record and empties it between missions: the item lists are
// merely unhooked here, not freed, and tallyFlag keeps its value.
Persons ThePersons{};

void ResetPersons(Persons& persons) {
  FreeScoreTallies(persons);
  persons.aircraftList = nullptr;
  persons.mobileList = nullptr;
  persons.transientList = nullptr;
  ClearMessageQueue(persons.messages);
  persons.playerWorkCopy = AirItem{};
  persons.paintKind = 0;
  persons.previewOnly = 0;
  persons.playerWork = nullptr;
  persons.playerAircraft = nullptr;
  persons.world = nullptr;
  // Deleting null is harmless.
  delete[] persons.shapeMask;
  persons.shapeMask = nullptr;
  persons.hitTallyA = nullptr;
  persons.hitTallyB = nullptr;
}
