// The links between the simulation's aircraft: an item taken as an aircraft,
// a member's leader and group leader, and the tests every group walk and
// reaction shares.
#pragma once

#include "3d/simlink.h"
#include "ai/messages.h"
#include "movecode/moveprim.h"

// A group is never longer than this; walks stop there on broken links.
inline constexpr int kGroupLimit = 1024;

inline AirItem* AsAir(Item* m) { return m && IsAirItem(*m) ? static_cast<AirItem*>(m) : nullptr; }
inline const AirItem* AsAir(const Item* m) { return m && IsAirItem(*m) ? static_cast<const AirItem*>(m) : nullptr; }

// A leader link that names the item itself leads nowhere (the first of a
// group may be its own leader); likewise the group leader.
inline MobileItem* LeaderOf(const MobileItem& m) { return m.leader != &m ? m.leader : nullptr; }
inline AirItem* GroupLeaderOf(const AirItem& a) { return a.groupLeader != &a ? a.groupLeader : nullptr; }

// Drops the target link, clearing the target's attacker link to the aircraft.
inline void DropTarget(AirItem& a) {
  if (AirItem* t = AsAir(a.target); t && t->attacker == &a) t->attacker = nullptr;
  a.target = nullptr;
}

inline bool Destroyed(const Item& item) { return (item.uidWord & ITEM_DESTROYED) != 0; }
// Members of the player's group carry the player-group tally.
inline bool PlayerGroup(const AirItem& a) { return a.tally && a.tally->priority == TALLY_PLAYER_GROUP; }
// Any item: an aircraft of the player's group.
inline bool InPlayerGroup(const Item* item) {
  const AirItem* a = AsAir(item);
  return a && PlayerGroup(*a);
}
