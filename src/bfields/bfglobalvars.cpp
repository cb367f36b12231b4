/*
 * Gives each global in the list its single definition and starting value.
 */
#include "bfields/bfglobalvars.h"

#define BFIELD_DEFINE_GLOBAL(name, initial) std::int32_t name = initial;
BFIELD_GLOBALS(BFIELD_DEFINE_GLOBAL)
#undef BFIELD_DEFINE_GLOBAL
