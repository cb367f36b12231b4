// The game state carried between screens and flights: the mission record
// (2695 bytes, kept in saved games, so its offsets are fixed), its committed
// copy, the campaign name and value, the GameMode, and the layouts of the
// pilot records and the mission entries of the mission tables.
//
// The records are kept as their bytes and read through the offsets below.
// Where parts of the program know a field by another name, that name is an
// alias of the same offset here. Offsets that once held addresses (+8, +12
// of the record, +14 of an entry) hold 32-bit table indices (0 = none).
#pragma once

#include <cstddef>
#include <cstdint>

#include "general/recordio.h"

// ---------------------------------------------------------------------------
// GameMode: the kind of game.
inline constexpr std::uint8_t GM_CAREER0 = 0;  // 0 to 3: the four careers
inline constexpr std::uint8_t GM_CAREER1 = 1;
inline constexpr std::uint8_t GM_CAREER2 = 2;
inline constexpr std::uint8_t GM_CAREER3 = 3;
inline constexpr std::uint8_t GM_UNSAVED4 = 4;  // 4 to 7: kinds that are not saved
inline constexpr std::uint8_t GM_QUICKFLIGHT = 5;
inline constexpr std::uint8_t GM_MULTIPLAYER = 6;
inline constexpr std::uint8_t GM_FILEFLIGHT = 7;  // a battlefield file chosen by name
inline constexpr std::uint8_t GM_CAMPAIGN8 = 8;   // 8 and 9: campaigns from campaign files
inline constexpr std::uint8_t GM_CAMPAIGN9 = 9;
inline constexpr std::uint8_t GM_REFUSED = 11;  // a saved game was refused
inline constexpr int GAMEMODE_COUNT = 10;

// ---------------------------------------------------------------------------
// PilotRecord: 20 bytes.
inline constexpr int PILOTRECORD_SIZE = 20;
inline constexpr int PR_NAME = 0;        // 16-bit TextRef (0xC100 and above: a built string)
inline constexpr int PR_EXPERIENCE = 2;  // byte, 0 to 15
inline constexpr int PR_RATING = 5;      // byte
inline constexpr int PR_KILLS = 10;      // 16-bit signed, the score
inline constexpr int PR_STATE = 12;      // 16-bit signed: 0 fit, -1 dead, above 0 days wounded
inline constexpr int PR_PAINT = 14;      // 6 bytes, 0 to 7 each

// ---------------------------------------------------------------------------
// MissionRecord offsets.
inline constexpr int MISSIONRECORD_SIZE = 2695;
inline constexpr int MR_LENGTH = 0;               // 32-bit, always 2695
inline constexpr int MR_WORD4 = 4;                // 32-bit
inline constexpr int MR_PRESENTATIONVIDEO = 4;    //   its low half: the kind's presentation video
inline constexpr int MR_PRESENTATIONPICTURE = 6;  //   its high half: the kind's presentation picture
inline constexpr int MR_ENTRY = 8;                // 32-bit: index of the current MissionEntry
inline constexpr int MR_ENTRY2 = 12;              // 32-bit: the same, a second copy
inline constexpr int MR_SAVEDFROM = 16;           // saved games keep bytes 16 to 2694
inline constexpr int MR_OVERRIDE16 = 16;          // 16-bit, from the entry (with 18 and 157)
inline constexpr int MR_OVERRIDE18 = 18;          // 16-bit
inline constexpr int MR_MISSIONWORD = 18;
inline constexpr int MR_OVERRIDE20 = 20;  // 16-bit
inline constexpr int MR_MAPWORD = 20;
inline constexpr int MR_OVERRIDE22 = 22;  // byte
inline constexpr int MR_PLAYERSIDE = 22;
inline constexpr int MR_DATE = 23;       // 32-bit: seconds since 00:00, 1 January 1900
inline constexpr int MR_TIMEOFDAY = 27;  // 32-bit: seconds of the day
inline constexpr int MR_DEADWORLDDATEOFFSET = 27;
inline constexpr int MR_DAWN = 31;       // 32-bit: seconds of the day
inline constexpr int MR_DUSK = 35;       // 32-bit
inline constexpr int MR_WINDSPEED = 43;  // 16-bit
inline constexpr int MR_WEATHER = 43;
inline constexpr int MR_WIND2 = 45;        // 16-bit, the entry's second wind value
inline constexpr int MR_WINDX = 47;        // 16-bit signed
inline constexpr int MR_WINDZ = 49;        // 16-bit signed
inline constexpr int MR_WINDHEADING = 51;  // 16-bit, 65536 a turn
inline constexpr int MR_ROLE = 53;         // byte: role of the squadron; the player's place
inline constexpr int MR_CAREERPROGRESS = 53;
inline constexpr int MR_SQUADRONAVERAGE = 54;  // byte, written by the combat report
inline constexpr int MR_CASUALTYLIMIT = 57;    // 16-bit
inline constexpr int MR_PLAYERPILOT = 59;      // 16-bit: roster index of the player's pilot
inline constexpr int MR_PLAYERPILOTTO = 61;    // 16-bit: where the player's pilot is to go
inline constexpr int MR_PLAYERNAME = 63;       // 60 characters, NUL-terminated
inline constexpr int MR_CAMPAIGNNAMETEXT = 63;
inline constexpr int MR_PLAYERNAME_SIZE = 60;
inline constexpr int MR_OVERRIDE123 = 123;  // 16-bit
inline constexpr int MR_BATTLEFIELDFILE = 123;
inline constexpr int MR_SQUADRONMAX = 125;            // 32-bit: most aircraft the squadron can put up
inline constexpr int MR_AIRCRAFT = 129;               // 32-bit: aircraft in the mission
inline constexpr int MR_AIRCRAFTINUSE = MR_AIRCRAFT;  // the same: a player aircraft is expected when not 0
inline constexpr int MR_FLIGHTSIZES = 133;            // 4 x 16-bit
inline constexpr int MR_FLIGHTFORMATIONS = 141;       // 4 x 16-bit
inline constexpr int MR_FORMATION = 149;              // 16-bit
inline constexpr int MR_FLIGHTORDERS = 151;           // 3 bytes: the duties of flights 0 to 2 (flight 3: duty 0)
inline constexpr int MR_FLIGHTSTRIDE = 155;           // 16-bit
inline constexpr int MR_OVERRIDE157 = 157;            // byte
inline constexpr int MR_AIRCRAFTTYPE = 157;
inline constexpr int MR_ROSTER = 158;           // 24 x PilotRecord
inline constexpr int MR_RESERVES = 692;         // 20 x PilotRecord
inline constexpr int MR_REPLACEMENTPOOL = 692;  //   the first 12 of them
inline constexpr int MR_RESERVEPOOL = 932;      //   the last 8
// The new-game frame's fields, set by the game mode's template: the pictures
// of the frame, its tabs and its page (16-bit file numbers), and its four
// texts (TextRefs: the second and first descriptions, the choice tab's two).
inline constexpr int MR_PICTURE_NEWGAMEFRAME = 638;
inline constexpr int MR_PICTURE_NEWGAMETAB = 640;
inline constexpr int MR_PICTURE_NEWGAMEPAGE = 642;
// The frames after a flight share the new-game frame's picture (+638) and its
// tab board (+640); the combat report's page and the next-mission frame's
// page have their own (16-bit file numbers, set by the template).
inline constexpr int MR_PICTURE_REPORTPAGE = 644;
inline constexpr int MR_PICTURE_NEXTMISSIONPAGE = 646;
inline constexpr int MR_NEWGAME_SECONDTEXT = 684;
inline constexpr int MR_NEWGAME_FIRSTTEXT = 686;
inline constexpr int MR_NEWGAME_CHOICETEXT2 = 688;
inline constexpr int MR_NEWGAME_CHOICETEXT1 = 690;
// The pictures of the home frame, its pages and its tab: 16-bit file
// numbers, set for the current game mode by its template.
inline constexpr int MR_PICTURE_HOMEFRAME = 652;
inline constexpr int MR_PICTURE_SQUADRONPAGE = 654;
// The save and load pages share one picture, and their tabs another.
inline constexpr int MR_PICTURE_SAVEPAGE = 656;
inline constexpr int MR_PICTURE_SAVETAB = 658;
inline constexpr int MR_PICTURE_GAMEMENUPAGE = 660;
inline constexpr int MR_PICTURE_TAB = 662;
inline constexpr int MR_PICTURE_HOMEPAGE = 664;
inline constexpr int MR_PICTURE_NEWSPAGE = 668;
inline constexpr int MR_PICTURE_NEWSFRAME = 670;
inline constexpr int MR_PICTURE_SQUADRONFRAME = 672;
inline constexpr int MR_PICTURE_MARKINGS = 680;
// The markings screen of a session (and of the kinds flown without a career).
inline constexpr std::uint16_t MARKINGS_SESSION_PICTURE = 25891;
inline constexpr int MR_WARDATA = 1092;       // to 1235
inline constexpr int MR_WARTIME = 1092;       // 32-bit (game mode 3: 4 hours)
inline constexpr int MR_WARWORDS = 1100;      // 8 x 16-bit (game mode 3)
inline constexpr int MR_DEFAULTCOUNT = 1116;  // 32-bit: 6 with the default positions
inline constexpr int MR_POSITION1 = 1186;     // 3 x 32-bit X, Y, Z in centimetres
inline constexpr int MR_POSITION2 = 1212;     // 3 x 32-bit
inline constexpr int MR_WAREVENTS = 1236;     // 12 x 6 bytes
inline constexpr int MR_WOUNDED = 1308;       // 20 x PilotRecord
inline constexpr int MR_DEAD = 1708;          // 20 x PilotRecord
inline constexpr int MR_FLIGHTCOUNT = 2138;   // 16-bit
// The flight organisation block, kept twice: saved at MR_SQUADRONMAX (125)
// and working at MR_WORKFLIGHTBLOCK, each followed by its aircraft choice
// byte and copied with it as one run of FLIGHTBLOCK_RUN bytes.
inline constexpr int MR_SAVEDFLIGHTBLOCK = 125;
inline constexpr int MR_WORKFLIGHTBLOCK = 2108;
inline constexpr int FLIGHTBLOCK_RUN = 33;
inline constexpr int FB_AVAILABLE = 0;           // 32-bit: aircraft available
inline constexpr int FB_INUSE = 4;               // 32-bit: aircraft in use
inline constexpr int FB_SIZES = 8;               // 4 x 16-bit: flight size of blocks 0 to 3
inline constexpr int FB_FORMATIONS = 16;         // 4 x 16-bit: formation type of blocks 0 to 3
inline constexpr int FB_SQUADRONFORMATION = 24;  // 16-bit
inline constexpr int FB_ORDERS = 26;             // 3 bytes: orders of flights 0 to 2
inline constexpr int FB_ROWS = 30;               // 16-bit: roster rows per block (6)
// Roster rows per block and pilots per flight as saved games may hold them,
// brought into what the 24-pilot roster can hold (1 to 6 rows, 1 to 8 pilots,
// so that 3n - 1 stays within the roster); other values take the nearest.
constexpr int UsableRosterRows(int rows) { return rows < 1 ? 1 : rows > 6 ? 6 : rows; }
constexpr int UsableFlightStride(int pilots) { return pilots < 1 ? 1 : pilots > 8 ? 8 : pilots; }
inline constexpr int MR_WORKROSTER = 2141;     // 24 x PilotRecord
inline constexpr int MR_OBJECTIVEUIDS = 2621;  // 5 x 16-bit: main, sub, waypoints 1 to 3
inline constexpr int MR_SETUPVARIANT = 2621;
// The flight's grading figures (signed 32-bit each): the steps of computer
// pilots in the simplified fight and the sum of their target ranges / 256.
// They sit after the 12 bytes of the set-up variant; saved games keep them.
inline constexpr int MR_GRADECOUNT = 2633;
inline constexpr int MR_GRADESUM = 2637;
inline constexpr int MR_CAREERPOSITION = 2641;   // 16-bit: index into the mode's mission table
inline constexpr int MR_VARIANTSELECTOR = 2643;  // 16-bit
inline constexpr int MR_VARIANT = 2645;          // 16-bit: variant 0 to 2 (game mode 0)
inline constexpr int MR_MISSIONCHOICE = 2645;
inline constexpr int MR_SQUADRONSCORE = 2647;    // 16-bit
inline constexpr int MR_MISSIONCATEGORY = 2651;  // 16-bit
inline constexpr int MR_NEWSPILOTS = 2657;       // 3 x 16-bit TextRefs
// 16-bit TextRef: the outcome frame's line, and the closing text of a career.
inline constexpr int MR_OUTCOMETEXT = 2663;
inline constexpr int MR_MISSIONFILE = 2665;  // 16-bit: the entry's data file, from SetupMission
inline constexpr int MR_BRIEFINGWORD = 2665;
inline constexpr int MR_PLAYERNAMEREF = 2667;  // 16-bit: permanent TextRef of the player's name
inline constexpr int MR_RESULTFLAGS = 2669;    // 32-bit; with 2673 the outcome flags (8 bytes)
inline constexpr int MR_OUTCOMEFLAGS = 2673;   // 32-bit
inline constexpr int MR_NEWSSET = 2677;        // 32-bit
inline constexpr int MR_CAMPAIGNBLOCK = 2681;  // 14 bytes
inline constexpr int MR_COUNTERS = 2685;       // 5 x 16-bit career counters
inline constexpr int MR_MISSIONSWON = 2685;    // 16-bit
inline constexpr int MR_PILOTSLOST = 2687;     // 16-bit
inline constexpr int MR_ACESMADE = 2691;       // 16-bit: pilots who became aces
inline constexpr int MR_ENEMYDOWNED = 2693;    // 16-bit: enemy aircraft shot down

// The war of game mode 3 field by field: the bytes of MR_WARDATA and
// MR_WAREVENTS above.
inline constexpr int MR_RAIDBUDGET = 1092;         // 32-bit signed: raid time budget, seconds
inline constexpr int MR_COUNTERRAIDBUDGET = 1096;  // 32-bit signed: counter-raid time budget, seconds
inline constexpr int MR_RAIDGROUPS = 1100;         // 4 x 16-bit: candidate target groups of raids
inline constexpr int MR_PROTECTEDGROUPS = 1108;    // 4 x 16-bit
inline constexpr int MR_ATTACKCOUNT = 1116;        // 32-bit signed: attacks in the next mission's sequence
inline constexpr int MR_STRIKETARGETS = 1120;      // 16 x 16-bit UIDs
inline constexpr int MR_STRIKEITEMS = 1152;        // 16 x 16-bit: the first item each strike made
inline constexpr int MR_OBJECTIVE1 = 1184;         // 16-bit UID, 0 none; three 32-bit values at 1186
inline constexpr int MR_OBJECTIVE2 = 1210;         // 16-bit UID, 0 none; three 32-bit values at 1212
inline constexpr int MR_WAREVENT_SIZE = 6;         // target group, battlefield file, strength (0 free)
inline constexpr int MR_WAREND = 1308;             // one past the war's bytes

inline constexpr int ROSTER_PILOTS = 24;
inline constexpr int RESERVE_PILOTS = 20;
inline constexpr int SAVED_RECORD_BYTES = MISSIONRECORD_SIZE - MR_SAVEDFROM;  // 2679

struct MissionRecord {
  std::uint8_t bytes[MISSIONRECORD_SIZE];

  std::uint8_t U8(int at) const { return bytes[at]; }
  std::uint16_t U16(int at) const { return Get16At(bytes, static_cast<std::size_t>(at)); }
  std::int16_t I16(int at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(int at) const { return Get32At(bytes, static_cast<std::size_t>(at)); }
  void Set8(int at, std::uint32_t v) { bytes[at] = static_cast<std::uint8_t>(v); }
  void Set16(int at, std::uint32_t v) { Put16At(bytes, static_cast<std::size_t>(at), v); }
  void Set32(int at, std::uint32_t v) { Put32At(bytes, static_cast<std::size_t>(at), v); }
  std::uint8_t* Pilot(int list, int index) { return bytes + list + PILOTRECORD_SIZE * index; }
};

// ---------------------------------------------------------------------------
// MissionEntry: a built-in mission of the mission tables (44 bytes).
#pragma pack(push, 1)
struct MissionEntry {
  std::uint16_t movie;        // 0: briefing movie (directory 0xC8); 51202 none
  std::uint16_t title;        // 2: TextRef (the news text), filled in at start
  std::uint16_t text;         // 4: TextRef (the mission's name: a text or a value list)
  std::uint32_t date;         // 6: seconds since 1 January 1900, a midnight
  std::uint32_t timeOfDay;    // 10: seconds
  std::uint32_t startList;    // 14: index of the start-position list (0 none)
  std::uint16_t battlefield;  // 18: the mission's battlefield file (directories 0x78 to 0x7A)
  std::uint16_t aircraft;     // 20
  std::uint16_t flightSize;   // 22
  std::int8_t formation;      // 24
  std::uint16_t windSpeed;    // 25: 0 to 3
  std::uint16_t wind2;        // 27
  std::uint16_t windHeading;  // 29
  std::uint16_t picture;      // 31: directory 0x65
  std::uint16_t override33;   // 33: to record 20 (0 none)
  std::uint8_t value35;       // 35: to record 157 with the override at 36
  std::uint16_t override36;   // 36: to record 16 and 18 (0 none)
  std::uint16_t word38;       // 38
  std::uint16_t override40;   // 40: to record 123 (0 none)
  std::uint8_t override42;    // 42: to record 22 (0 none)
  std::uint8_t byte43;        // 43
};
#pragma pack(pop)
static_assert(sizeof(MissionEntry) == 44);
static_assert(offsetof(MissionEntry, date) == 6);
static_assert(offsetof(MissionEntry, startList) == 14);
static_assert(offsetof(MissionEntry, battlefield) == 18);
static_assert(offsetof(MissionEntry, formation) == 24);
static_assert(offsetof(MissionEntry, windSpeed) == 25);
static_assert(offsetof(MissionEntry, picture) == 31);
static_assert(offsetof(MissionEntry, value35) == 35);
static_assert(offsetof(MissionEntry, override42) == 42);

inline constexpr std::uint16_t MOVIE_NONE = 51202;

// ---------------------------------------------------------------------------
// The game-state globals.
extern std::uint8_t PageLeftFlag;  // set by the marker map of game mode 3; cleared by SetupMission
extern MissionRecord MissionRec;

// One range of a computer pilot to its target into the grading figures:
// 1 more step, and the range / 256 (signed, truncating) onto the sum. The
// simulation counts them, below the mission set-up, so the record's own
// header holds it.
inline void CountGradingRange(MissionRecord& record, std::int32_t range) {
  record.Set32(MR_GRADECOUNT, record.U32(MR_GRADECOUNT) + 1u);
  record.Set32(MR_GRADESUM, record.U32(MR_GRADESUM) + static_cast<std::uint32_t>(range / 256));
}
extern MissionRecord CommittedMissionRec;  // the copy the front end takes at commit
inline constexpr int CAMPAIGNNAME_SIZE = 12;
inline constexpr int CAMPAIGNNAME_SAVED = 10;  // a saved game keeps this much of it
extern char CampaignName[CAMPAIGNNAME_SIZE];
extern std::uint16_t CampaignValue;
extern std::uint8_t GameMode;

// The "MED:" command record, filled from the clipboard channel by the shell and
// served by the mission-file screens.
struct MedCommand {
  char word1[20];  // at most 19 characters; doubles as the campaign-file name buffer
  char word2[12];  // at most 11 characters
  std::uint8_t pending;
};
extern MedCommand MedCmd;

// The header text of saved games and of the settings file, written without a terminator.
inline constexpr char SAVEGAME_HEADER[] = "Tovak Savegame: Oct 03 1997";
inline constexpr std::size_t SAVEGAME_HEADER_SIZE = sizeof SAVEGAME_HEADER - 1;
static_assert(SAVEGAME_HEADER_SIZE == 27);

// The mission record's career position word (offset 2641), as the shell's
// command line sets it (-S: 2 "out", 1 "in", else 0). The shell still writes
// this stand-in (it defines it); StartGameState puts it into MissionRec.
extern std::uint16_t MissionCareerPosition;
