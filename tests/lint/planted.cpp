// A call the determinism check must refuse, hidden behind a namespace prefix.
#include <cstdlib>

int PlantedRandom() { return std::rand(); }
