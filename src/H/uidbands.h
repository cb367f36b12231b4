// UID bands: the starts of the fixed ranges from which unique item
// identifiers are handed out. Battlefield files name a band by its start;
// the battlefield compiler reads this enumeration as its band table, so each
// start appears once and the last one closes the identifier space.
#ifndef SKYDUEL_H_UIDBANDS_H
#define SKYDUEL_H_UIDBANDS_H

enum UniqueIDBand {
  BandZero = 0x000,
  WayPointBand = 0x100,        // waypoints without an identifier of their own
  FriendlyGroundBand = 0x200,  // ground mobiles of side 1
  EnemyGroundBand = 0x280,     // ground mobiles of the other sides
  SceneryBand = 0x300,
  FriendlyAirBand = 0x480,  // aircraft of side 1
  EnemyAirBand = 0x500,     // aircraft of the other sides
  WarTargetBand = 0x580,    // targets of the war events
  BandAt5C0 = 0x5C0,
  MapMarkBand = 0x640,
  SimpleItemBand = 0xA00,  // simple items without an identifier of their own
  BandAtA60 = 0xA60,
  BandAtA80 = 0xA80,
  RandomTargetBand = 0xB00,  // random mission targets
  BandAtB80 = 0xB80,
  HomeBand = 0xC00,
  BandAtC40 = 0xC40,
  BandAtC80 = 0xC80,
  RaidTargetBand = 0xCC0,
  BandAtD00 = 0xD00,
  BandAtD40 = 0xD40,
  BandAtD80 = 0xD80,
  BandAtDC0 = 0xDC0,
  BandAtE00 = 0xE00,
  BandAtE80 = 0xE80,
  BandAtF00 = 0xF00,
  MapSpecialBand = 0xF70,
  UIDBandEnd = 0xFFF  // no item: closes the identifier space
};

#endif
