// The library above: it may include what it links.
#include "up/up.h"

#include "low/low.h"

int Up() { return 2; }
