// The simulation's hooks into the 3-D world, with their defaults.
#include "3d/simlink.h"

#include "3d/ground.h"

// Routes each request of the 3-D world to the simulation through one table of function pointers.
// The table starts with defaults that do little or return null, and SetSimLinkHooks replaces its
// entries. Since registration puts a default in place of a null entry, the forwarding functions at
// the end call their hook without testing it.
TransientManager Transients{};
Item UnresolvedLinkMark{};

namespace {

// Without a simulation no transient exists: only the lists and counts go.
void ResetNoTransients(TransientManager& manager) {
  // The list is dropped without walking or freeing its items; fields not set here, such as the
  // scatter box, keep their values.
  manager.killList = nullptr;
  manager.liveCount = 0;
  manager.ownLiveCount = 0;
  manager.gunInterval = 12;
}

AirItem* NoPlayerAircraft() { return nullptr; }

MobileItem* NoAircraft() { return nullptr; }

// The fallback while no simulation has registered its own: relative to the
// target in the band of relative waypoints; a height of 0 or less stands
// above the ground. Nothing is written.
void PlainWaypointPosition(const WaypointItem& w, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  x = w.X;
  y = w.Y;
  z = w.Z;
  const std::uint16_t uid = w.UID();
  // Both ends count: UIDs 256 and 511 are relative, 255 and 512 absolute.
  if (uid >= 256 && uid <= 511 && w.target) {
    x += w.target->X;
    y += w.target->Y;
    z += w.target->Z;
  }
  // Comes after the target is added, because the ground is sampled at the final x and z. With
  // ground at 1200, a y of -500 gives 1700, and 0 gives 1200.
  if (y <= 0) y = PointGroundHeight(x, y, z) - y;
}

void NoKillMessage(CommsSession&, Item*, World*, int, Item*, int) {}

World* NoWorld() { return nullptr; }

Item* NoMessageSubject(int) { return nullptr; }

SimLinkHooks hooks = DefaultSimLinkHooks();

}  // namespace

SimLinkHooks DefaultSimLinkHooks() {
  // Zeroed first, so a hook added to the struct stays null until it gets a default here and a line
  // in SetSimLinkHooks.
  SimLinkHooks d{};
  d.transientManagerReset = ResetNoTransients;
  d.playerAircraft = NoPlayerAircraft;
  d.aircraftList = NoAircraft;
  d.waypointPosition = PlainWaypointPosition;
  d.sendKillMessage = NoKillMessage;
  d.currentWorld = NoWorld;
  d.simulationWorld = NoWorld;
  d.messageSubject = NoMessageSubject;
  return d;
}

void SetSimLinkHooks(const SimLinkHooks& h) {
  SimLinkHooks d = DefaultSimLinkHooks();
  // A null entry brings back the default, not the hook in force, so a partial change must start
  // from CurrentSimLinkHooks.
  hooks.transientManagerReset = h.transientManagerReset ? h.transientManagerReset : d.transientManagerReset;
  hooks.playerAircraft = h.playerAircraft ? h.playerAircraft : d.playerAircraft;
  hooks.aircraftList = h.aircraftList ? h.aircraftList : d.aircraftList;
  hooks.waypointPosition = h.waypointPosition ? h.waypointPosition : d.waypointPosition;
  hooks.sendKillMessage = h.sendKillMessage ? h.sendKillMessage : d.sendKillMessage;
  hooks.currentWorld = h.currentWorld ? h.currentWorld : d.currentWorld;
  hooks.simulationWorld = h.simulationWorld ? h.simulationWorld : d.simulationWorld;
  hooks.messageSubject = h.messageSubject ? h.messageSubject : d.messageSubject;
}

SimLinkHooks CurrentSimLinkHooks() { return hooks; }

void TransientManagerReset(TransientManager& manager) { hooks.transientManagerReset(manager); }

AirItem* PlayerAircraft() { return hooks.playerAircraft(); }

MobileItem* AircraftList() { return hooks.aircraftList(); }

void WaypointPosition(const WaypointItem& waypoint, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  hooks.waypointPosition(waypoint, x, y, z);
}

void SendKillMessage(CommsSession& session, Item* victim, World* world, int deathType, Item* other, int value) {
  hooks.sendKillMessage(session, victim, world, deathType, other, value);
}

World* CurrentWorld() { return hooks.currentWorld(); }

World* SimulationWorld() { return hooks.simulationWorld(); }

Item* MessageSubject(int entry) {
  // Hooks see only entries 0 to 4; 5 or -1 gives null here.
  if (entry < 0 || entry >= MESSAGE_ENTRIES) return nullptr;
  return hooks.messageSubject(entry);
}
