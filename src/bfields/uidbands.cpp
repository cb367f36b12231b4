// The UID band table and the band of a UID.
#include "bfields/uidbands.h"

#include "H/uidbands.h"

// Maps a UID to the start of the band that contains it by scanning one shared table of starts. The
// table is not constant: the first reset of the UID bands turns its zero entries after band 0 into
// 4095, and each lookup reads the values as they stand at that moment. The UID allocator takes the
// returned start as a key and searches the same table for the band's index, so a start must be
// changed here and nowhere copied.
std::uint16_t UIDBandStarts[UID_BANDS + 1] = {BandZero,
                                              WayPointBand,
                                              FriendlyGroundBand,
                                              EnemyGroundBand,
                                              SceneryBand,
                                              FriendlyAirBand,
                                              EnemyAirBand,
                                              WarTargetBand,
                                              BandAt5C0,
                                              MapMarkBand,
                                              SimpleItemBand,
                                              BandAtA60,
                                              BandAtA80,
                                              RandomTargetBand,
                                              BandAtB80,
                                              HomeBand,
                                              BandAtC40,
                                              BandAtC80,
                                              RaidTargetBand,
                                              BandAtD00,
                                              BandAtD40,
                                              BandAtD80,
                                              BandAtDC0,
                                              BandAtE00,
                                              BandAtE80,
                                              BandAtF00,
                                              MapSpecialBand,
                                              UIDBandEnd,
                                              0,
                                              0,
                                              0xFFFF};

std::uint16_t UIDBandOf(std::uint16_t uid) {
  // The largest start, not the last one found from the top: the two
  // unassigned starts read 0 before the first reset and would otherwise put
  // every UID into band 0.
  const std::int16_t value = static_cast<std::int16_t>(uid);
  // Being below every non-negative start, -1 lets a start of 0 win. A UID of 0x8000 or more turns
  // negative as a signed value, matches no start and leaves -1.
  std::int32_t best = -1;
  for (int i = 0; i < UID_BANDS; ++i) {
    const std::int16_t start = static_cast<std::int16_t>(UIDBandStarts[i]);
    // With starts of, say, 0, 64 and 128, a value of 100 takes 0, then 64, and passes over 128.
    if (start <= value && start > best) best = start;
  }
  return best < 0 ? UID_NONE : static_cast<std::uint16_t>(best);
}
