// The mission-file screens: the mission directories and campaigns of
// directory 0x81, and the battlefields of a mission directory.
//
// Mission directories are the sub-directories "M*.*" of directory 0x81 and
// its "default"; campaigns are its sub-directories "C*.*". The battlefield
// sheet lists the "*.bf" files of directory 0x7C, which the mission sheet
// points at the chosen mission directory before launching it.
//
// A pending "MED:" command (MedCmd) is served here without the player: it is
// taken only when its first word is a listed campaign or mission directory
// and its second word is empty (a campaign) or a listed battlefield of that
// directory; any other command is dropped and the sheet shows as the player
// would open it.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "files/fileman.h"
#include "ui/forms/forms.h"
#include "ui/forms/uitools.h"

// Directory 0x81 (its DIR.DIR) and the directory that stands for the chosen
// mission directory or the loaded campaign.
inline constexpr FileNum FIL_MISSIONSDIR = 0x8100;
inline constexpr FileNum FIL_CHOSENDIR = 0x7C01;
inline constexpr const char MISSIONDIR_DEFAULT[] = "default";
inline constexpr const char MISSIONDIR_PATTERN[] = "M*.*";
inline constexpr const char CAMPAIGNDIR_PATTERN[] = "C*.*";
inline constexpr const char BATTLEFIELD_PATTERN[] = "*.bf";
// The longest campaign directory name a saved game can carry back.
inline constexpr int CAMPAIGNDIR_MAX = 9;
// The shown name: at most 15 characters.
inline constexpr int SHOWNNAME_SIZE = 16;

inline constexpr std::uint16_t MISSIONFILE_PICTURE = 26628;
inline constexpr std::uint16_t BATTLEFIELDFILE_PICTURE = 26629;
inline constexpr std::int32_t MISSIONFILE_ROWS = 15;
inline constexpr std::int32_t BATTLEFIELDFILE_ROWS = 12;

// The mode flag of the mission sheet.
inline constexpr std::uint8_t MISSIONFILE_CAMPAIGN = 0;
inline constexpr std::uint8_t MISSIONFILE_MISSION = 1;

struct MissionFileSheet : Sheet {
  ~MissionFileSheet() override;
  std::uint8_t mode = MISSIONFILE_MISSION;
  SheetItem* nameField = nullptr;
  ListBox* missionList = nullptr;
  ListBox* campaignList = nullptr;
  // Slot 0 of the mission listing is "default"; slot 0 of the campaign
  // listing is the current name, the directory OK acts on.
  WildEnumList missions;
  WildEnumList campaigns;
  char shown[SHOWNNAME_SIZE] = {};
  SheetItem* okButton = nullptr;
  SheetItem* backButton = nullptr;
};

struct BattlefieldFileSheet : Sheet {
  ~BattlefieldFileSheet() override;
  SheetItem* nameField = nullptr;
  SheetItem* description = nullptr;
  ListBox* list = nullptr;
  // Slot 0 is the battlefield OK flies; slots 1 on the files found.
  WildEnumList files;
  // The slot whose description the description field shows.
  std::int32_t currentSlot = 1;
  char shown[SHOWNNAME_SIZE] = {};
  SheetItem* okButton = nullptr;
  SheetItem* backButton = nullptr;
  SheetItem* notice = nullptr;
  // Files (lower case) whose whole load was refused: shown as not loadable.
  std::set<std::string> refused;
};

// The root sheet of mission directories and campaigns; also serves a pending
// "MED:" command.
Sheet* MakeMissionFileSheet();
// The root sheet of the battlefield files of directory 0x7C (the chosen
// mission directory); OK flies the chosen one in game mode 7.
Sheet* MakeBattlefieldFileSheet();

// A campaign directory name the loader may be given: listed as a plain name
// of at most 9 characters (longer ones would not come back from a saved game).
bool ChoosableCampaignName(const char* name);
// Loads battlefield `name` of directory 0x7C for the screen (its title,
// description and news, the texts emptied first); false, loading nothing,
// when the name is the listing's " Bad Long Name", no such file can be read
// or the loader refuses its preview (a cut or damaged file).
bool LoadListedBattlefield(const char* name);
// Whether battlefield `name` of directory 0x7C loads whole as the flight would
// load it (bfields/bfload.h's BattlefieldLoads); the game state stays as it was.
bool ListedBattlefieldLoads(const char* name);

// A notice over the sheet that names a file the player chose and the game
// refused (savelists.h's DamagedFileNotice); none while the sheet has a child
// or for the listing's " Bad Long Name".
void NoticeDamagedFile(Sheet* sheet, const char* name);

// The mission sheet's OK and the battlefield sheet's start (tests drive them).
void MissionFileOK(Sheet* sheet, SheetItem* item);
void BattlefieldFileStart(Sheet* sheet, SheetItem* item);

// Gives the main menu, the home frame, the forms layer's "MED:" service and
// the saved-game loader the mission-file screens and the campaign loader.
void RegisterCampaignScreens();

// Copies a name into a field of `size` bytes, cut to size - 1 characters
// and padded with NULs.
void CopyName(char* to, const char* from, std::size_t size);
