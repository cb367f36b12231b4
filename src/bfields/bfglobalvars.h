// The game variables that battlefield scripts set through the
// BFieldGlobalTable. Until the subsystems that own them exist, they are
// plain 32-bit words here, with the initial values the loader expects.
// Tables laid out by hand: the formatter leaves this file alone.
// clang-format off
#ifndef SKYDUEL_BFIELDS_BFGLOBALVARS_H
#define SKYDUEL_BFIELDS_BFGLOBALVARS_H

#include <cstdint>

// The storage behind the battlefield globals: X(name, initial value) in
// the globals list's order. Generated tables bind GR_<name> to these.
#define BFIELD_GLOBALS(X) \
    X(ScriptFlag0, 1) /* 0 */ \
    X(ScriptFlag1, 1) /* 1 */ \
    X(ScriptFlag2, 1) /* 2 */ \
    X(ScriptFlag3, 1) /* 3 */ \
    X(ScriptFlag4, 1) /* 4 */ \
    X(ScriptFlag5, 1) /* 5 */ \
    X(ScriptFlag6, 1) /* 6 */ \
    X(PlayerCount, 1) /* 7 */ \
    X(ScriptFlag8, 1) /* 8 */ \
    X(ScriptFlag9, 1) /* 9 */ \
    X(WarEventResult, 0) /* 10 */ \
    X(ScriptFlag11, 1) /* 11 */ \
    X(ScriptFlag12, 1) /* 12 */ \
    X(ScriptVar13, 0) /* 13 */ \
    X(ScriptVar14, 0) /* 14 */ \
    X(ScriptVar15, 0) /* 15 */ \
    X(ScriptVar16, 0) /* 16 */ \
    X(ScriptVar17, 0) /* 17 */ \
    X(ScriptVar18, 0) /* 18 */ \
    X(ScriptVar19, 0) /* 19 */ \
    X(ScriptVar20, 0) /* 20 */ \
    X(PlayerAircraftType, 0) /* 21 */ \
    X(ScriptVar22, 0) /* 22 */ \
    X(ScriptVar23, 0) /* 23 */ \
    X(ScriptVar24, 0) /* 24 */ \
    X(PlayerChoice1, 0) /* 25 */ \
    X(PlayerChoice2, 0) /* 26 */ \
    X(PlayerChoice3, 0) /* 27 */ \
    X(PlayerChoice4, 0) /* 28 */ \
    X(PlayerChoice5, 0) /* 29 */ \
    X(PlayerChoice6, 0) /* 30 */ \
    X(PlayerChoice7, 0) /* 31 */ \
    X(PlayerChoice8, 0) /* 32 */ \
    X(GunnerSideA, 0) /* 33 */ \
    X(GunnerSideB, 0) /* 34 */ \
    X(ScriptFlag35, 1) /* 35 */ \
    X(ScriptFlag36, 1) /* 36 */ \
    X(ScriptFlag37, 1) /* 37 */ \
    X(ScriptFlag38, 1) /* 38 */ \
    X(ScriptVar39, 0) /* 39 */ \
    X(ScriptVar40, 0) /* 40 */ \
    X(ScriptVar41, 0) /* 41 */ \
    X(ScriptVar42, 0) /* 42 */ \
    X(ScriptVar43, 0) /* 43 */ \
    X(ScriptVar44, 0) /* 44 */ \
    X(StartAltitude, 0) /* 45 */ \
    X(FlightVar46, 0) /* 46 */ \
    X(FlightVar47, 0) /* 47 */ \
    X(pendingHitUID, 0) /* 48 */ \
    X(ScriptVar49, 0) /* 49 */ \
    X(ScriptVar50, 0) /* 50 */ \
    X(ScriptVar51, 0) /* 51 */ \
    X(ScriptVar52, 0) /* 52 */ \
    X(ScriptVar53, 0) /* 53 */ \
    X(ScriptVar54, 0) /* 54 */ \
    X(MissionVariant0, 0) /* 55 */ \
    X(MissionVariant1, 0) /* 56 */ \
    X(MissionVariant2, 0) /* 57 */ \
    X(MissionVariant3, 0) /* 58 */ \
    X(MissionVariant4, 0) /* 59 */ \
    X(ScriptVar60, 0) /* 60 */ \
    X(MissionWord, 0) /* 61 */ \
    X(EventSubjectUID, 0) /* 62 */ \
    X(EventTriggerUID, 0) /* 63 */ \
    X(ScriptVar64, 0) /* 64 */ \
    X(ScriptVar65, 0) /* 65 */ \
    X(ScriptVar66, 0) /* 66 */ \
    X(ScriptVar67, 0) /* 67 */ \
    X(ScriptVar68, 0) /* 68 */ \
    X(ScriptVar69, 0) /* 69 */ \
    X(ScriptVar70, 0) /* 70 */ \
    X(ScriptVar71, 0) /* 71 */ \
    X(ScriptVar72, 0) /* 72 */ \
    X(ScriptVar73, 0) /* 73 */ \
    X(ScriptVar74, 0) /* 74 */ \
    X(ScriptVar75, 0) /* 75 */ \
    X(ScriptVar76, 0) /* 76 */ \
    X(ScriptVar77, 0) /* 77 */ \
    X(ScriptVar78, 0) /* 78 */ \
    X(ScriptVar79, 0) /* 79 */ \
    X(ScriptVar80, 0) /* 80 */ \
    X(ScriptVar81, 0) /* 81 */ \
    X(ScriptVar82, 0) /* 82 */ \
    X(ScriptVar83, 0) /* 83 */ \
    X(ScriptVar84, 0) /* 84 */ \
    X(ScriptVar85, 0) /* 85 */ \
    X(SkillLow, 0) /* 86 */ \
    X(SkillHigh, 0) /* 87 */ \
    X(LoadVar88, 0) /* 88 */ \
    X(LoadVar89, 0) /* 89 */ \
    X(LoadVar90, 0) /* 90 */ \
    X(LoadVar91, 0) /* 91 */ \
    X(FlightStartState, 0) /* 92 */ \
    X(MissionEndState, 0) /* 93 */ \
    X(remoteFire, 0) /* 94 */ \
    X(pendingHitKind, 0) /* 95 */ \
    X(FlightVar96, 0) /* 96 */ \
    X(FlightVar97, 0) /* 97 */ \
    X(FlightVar98, 0) /* 98 */ \
    X(FlightVar99, 0) /* 99 */ \
    X(FlightVar100, 0) /* 100 */ \
    X(FlightVar101, 0) /* 101 */ \
    X(FlightVar102, 0) /* 102 */ \
    X(FlightVar103, 0) /* 103 */ \
    X(SoundRequest, 0) /* 104 */ \
    X(SoundParam1, 0) /* 105 */ \
    X(SoundParam2, 0) /* 106 */ \
    X(WarTargetValue107, 0) /* 107 */ \
    X(WarTargetValue108, 0) /* 108 */ \
    X(WarTargetValue109, 0) /* 109 */ \
    X(WarTargetValue110, 0) /* 110 */ \
    X(WarTargetValue111, 0) /* 111 */ \
    X(WarTargetValue112, 0) /* 112 */ \
    X(FlightVar113, 0) /* 113 */ \
    X(FlightVar114, 0) /* 114 */ \
    X(ScriptVar115, 0) /* 115 */ \
    X(ScriptVar116, 0) /* 116 */ \
    X(ScriptVar117, 0) /* 117 */ \
    X(ScriptVar118, 0) /* 118 */ \
    X(ScriptVar119, 0) /* 119 */ \
    X(ScriptVar120, 0) /* 120 */ \
    X(ScriptVar121, 0) /* 121 */ \
    X(ScriptVar122, 0) /* 122 */ \
    X(ScriptVar123, 0) /* 123 */ \
    X(ScriptVar124, 0) /* 124 */ \
    X(ScriptVar125, 0) /* 125 */ \
    X(ScriptVar126, 0) /* 126 */ \
    X(WarTargetKind1, 0) /* 127 */ \
    X(WarTargetKind2, 0) /* 128 */ \
    X(FirstItemUID, 0) /* 129 */

// Drops the list's initial value, because an extern with an initialiser is a definition and each
// file including this header would then define the variable again, which fails at link time. The
// parameter has to stay, since the list hands X two arguments per entry. So X(PlayerCount, 1)
// becomes "extern std::int32_t PlayerCount;" here and "std::int32_t PlayerCount = 1;" in
// bfglobalvars.cpp. The type must remain a 32-bit integer: SetBFieldGlobal and GetBFieldGlobal
// reach the variable through a void pointer as a whole 32-bit word, so a narrower one would have
// its neighbours read and overwritten.
#define BFIELD_DECLARE_GLOBAL(name, initial) extern std::int32_t name;
// The starting values hold only until something writes them: ClearBattlefieldState puts 24 into
// globals 88 to 91, and each file read first sets 129 to 4095, while other globals keep their last
// value from one load to the next. Access by number can also differ from access by name. Numbers
// 115 to 126 reach the fields of ViewRequest, so a script's write there does not show in
// ScriptVar115 to ScriptVar126. SoundRequest has width 16, which gives a mask of 0x7FFF: setting
// 0x12345 by number stores 0x2345 in the low 15 bits and leaves the higher bits alone, and setting
// -1 reads back as 32767.
BFIELD_GLOBALS(BFIELD_DECLARE_GLOBAL)
#undef BFIELD_DECLARE_GLOBAL

#endif
// clang-format on
