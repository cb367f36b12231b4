// The mission's sequence of battlefield files.
#include "movecode/warevents.h"

#include "general/gamestate.h"

namespace {

std::uint16_t NoMissionEntry() { return 0; }

MissionEntryBattlefieldFn EntryBattlefield = NoMissionEntry;

}  // namespace

void SetMissionEntryBattlefieldSource(MissionEntryBattlefieldFn source) {
  EntryBattlefield = source ? source : NoMissionEntry;
}

std::uint16_t NextMissionBattlefield(Persons&, std::uint16_t& state) {
  if (state == BATTLEFIELD_SEQUENCE_START) {
    state = BATTLEFIELD_SEQUENCE_CLOSING;
    return EntryBattlefield();
  }
  state = BATTLEFIELD_SEQUENCE_END;
  return MissionRec.U16(MR_BATTLEFIELDFILE);
}
