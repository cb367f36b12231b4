// The BFieldGlobalTable, from the compiler's generated initialiser: each of
// its lines takes the address of GR_<name>, bound here to the variable.
#include "bfields/bfglobals.h"

#include <cstddef>  // NULL, which ends the generated table

#include "3d/viewsel.h"
#include "bfields/bfglobalvars.h"

namespace {
#define BFIELD_BIND_GLOBAL(name, initial) std::int32_t& GR_##name = name;
BFIELD_GLOBALS(BFIELD_BIND_GLOBAL)
#undef BFIELD_BIND_GLOBAL
}  // namespace

// The sound request is a field of 16 bits; the generated line can only name
// an address, so its name carries the width into the initialiser.
#define GR_SoundRequest SoundRequest, 16
// Globals 115 to 126 are the words of the View's scripted request.
#define GR_ScriptVar115 ViewRequest.viewTarg
#define GR_ScriptVar116 ViewRequest.viewMode
#define GR_ScriptVar117 ViewRequest.smoothing
#define GR_ScriptVar118 ViewRequest.speed
#define GR_ScriptVar119 ViewRequest.minDistance
#define GR_ScriptVar120 ViewRequest.headHeading
#define GR_ScriptVar121 ViewRequest.headPitch
#define GR_ScriptVar122 ViewRequest.rollRate
#define GR_ScriptVar123 ViewRequest.headingRate
#define GR_ScriptVar124 ViewRequest.trackedItemUID
#define GR_ScriptVar125 ViewRequest.trackedTargetUID
#define GR_ScriptVar126 ViewRequest.pitchRate

#include "h/bfrefs.g"

#undef GR_SoundRequest
#undef GR_ScriptVar115
#undef GR_ScriptVar116
#undef GR_ScriptVar117
#undef GR_ScriptVar118
#undef GR_ScriptVar119
#undef GR_ScriptVar120
#undef GR_ScriptVar121
#undef GR_ScriptVar122
#undef GR_ScriptVar123
#undef GR_ScriptVar124
#undef GR_ScriptVar125
#undef GR_ScriptVar126

static_assert(sizeof(BFieldGlobalTable) / sizeof(BFieldGlobalTable[0]) == BFIELDGLOBALS + 1,
              "the globals list must name every battlefield global");

namespace {

std::uint32_t GlobalMask(std::uint16_t bits) {
  const unsigned w = bits & 31u;
  return w == 0 ? 0xFFFFFFFFu : (static_cast<std::uint32_t>(1u << w) >> 1) - 1u;
}

}  // namespace

void SetBFieldGlobal(Persons&, int index, std::int32_t value) {
  if (!IsBFieldGlobal(index)) return;
  const GlobalRef& ref = BFieldGlobalTable[index];
  if (!ref.address) return;
  auto* word = static_cast<std::uint32_t*>(ref.address);
  const std::uint32_t mask = GlobalMask(ref.bits);
  const unsigned shift = (ref.bits >> 5) & 31u;
  *word = (*word & ~(mask << shift)) | ((static_cast<std::uint32_t>(value) & mask) << shift);
}

std::int32_t GetBFieldGlobal(Persons&, int index) {
  if (!IsBFieldGlobal(index)) return 0;
  const GlobalRef& ref = BFieldGlobalTable[index];
  if (!ref.address) return 0;
  const std::uint32_t word = *static_cast<const std::uint32_t*>(ref.address);
  return static_cast<std::int32_t>((word >> ((ref.bits >> 5) & 31u)) & GlobalMask(ref.bits));
}
