// The war around a mission and the mission's sequence of battlefield files.
// For now the sequence is the mission's own file and its closing file; the
// war events of career mode 3 join it later.
#pragma once

#include <cstdint>

struct Persons;

// The state word's first and last values.
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_START = 0;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_CLOSING = 1;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_END = 0xFF00;

// The next battlefield file of the mission, or 0 when there is nothing to
// read on this call; updates the state word, which ends at
// BATTLEFIELD_SEQUENCE_END. The current mission entry's file comes first,
// then the mission record's closing file (offset 123) when it is not 0.
std::uint16_t NextMissionBattlefield(Persons& persons, std::uint16_t& state);

// The battlefield file of the current mission entry. The mission tables lie
// above the simulation, so the program registers the lookup (null restores
// the default, which knows no entry and gives 0).
using MissionEntryBattlefieldFn = std::uint16_t (*)();
void SetMissionEntryBattlefieldSource(MissionEntryBattlefieldFn source);
