// The simulation's hooks into the 3-D world, with their defaults.
#include "3d/simlink.h"

TransientManager Transients{};

namespace {

void ResetNoTransients(TransientManager& manager) {
  manager.clearedWord = 0;
  manager.clearedByte = 0;
}

AirItem* NoPlayerAircraft() { return nullptr; }

SimLinkHooks hooks = DefaultSimLinkHooks();

}  // namespace

SimLinkHooks DefaultSimLinkHooks() { return {ResetNoTransients, NoPlayerAircraft}; }

void SetSimLinkHooks(const SimLinkHooks& h) {
  SimLinkHooks d = DefaultSimLinkHooks();
  hooks.transientManagerReset = h.transientManagerReset ? h.transientManagerReset : d.transientManagerReset;
  hooks.playerAircraft = h.playerAircraft ? h.playerAircraft : d.playerAircraft;
}

void TransientManagerReset(TransientManager& manager) { hooks.transientManagerReset(manager); }

AirItem* PlayerAircraft() { return hooks.playerAircraft(); }
