// A library that reaches up into a library built on it: the layering check
// must refuse this include.
#include "low/low.h"
#include "up/up.h"

int Low() { return Up() - 1; }
