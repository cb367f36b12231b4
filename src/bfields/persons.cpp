// The loader's state record.
#include "bfields/persons.h"

Persons ThePersons{};

void ResetPersons(Persons& persons) {
  FreeScoreTallies(persons);
  persons.aircraftList = nullptr;
  persons.mobileList = nullptr;
  persons.transientList = nullptr;
  ClearMessageQueue(persons.messages);
  persons.playerWorkCopy = AirItem{};
  persons.paintKind = 0;
}
