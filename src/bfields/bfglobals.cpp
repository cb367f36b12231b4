// The BFieldGlobalTable, from the compiler's generated initialiser: each of
// its lines takes the address of GR_<name>, bound here to the variable.
#include "bfields/bfglobals.h"

#include <cstddef>  // NULL, which ends the generated table

#include "bfields/bfglobalvars.h"

namespace {
#define BFIELD_BIND_GLOBAL(name, initial) std::int32_t& GR_##name = name;
BFIELD_GLOBALS(BFIELD_BIND_GLOBAL)
#undef BFIELD_BIND_GLOBAL
}  // namespace

// The sound request is a field of 16 bits; the generated line can only name
// an address, so its name carries the width into the initialiser.
#define GR_SoundRequest SoundRequest, 16

#include "h/bfrefs.g"

#undef GR_SoundRequest

static_assert(sizeof(BFieldGlobalTable) / sizeof(BFieldGlobalTable[0]) == BFIELDGLOBALS + 1,
              "the globals list must name every battlefield global");
