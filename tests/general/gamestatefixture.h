// Game-state tests: a private data directory (ROOTS.DIR, the locale file,
// a plug-in directory) and user directory, the headless backend, fatal errors
// that throw, a started file manager, a fresh text system and a game state
// cleared between cases.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/headlessworld.h"
#include "files/fileman.h"
#include "general/controls.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/savegame.h"
#include "general/settings.h"
#include "general/settingsfile.h"
#include "general/winerror.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/osfile.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "writers.h"
#include "common/fataltext.h"

class GameStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterHeadlessWorld("gamestate", &root_);
    data_ = root_ + "/data";
    user_ = root_ + "/user";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(user_);
    os::SetFileRoots(data_, user_);
    Put("ROOTS.DIR", "4 U:\n52 4 SAVES\n113 0 TEXT\n201 0 PLUGINS\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    std::vector<std::string> text(0x32, "");
    text[0] = "DIR.DIR";
    for (int i = 1; i < 0x31; ++i) text[i] = "TEXT" + std::to_string(i) + ".PAG";
    text[0x31] = "LOCALE.TXT";
    PutDirDir("TEXT", text);
    Put("TEXT/LOCALE.TXT", "3048 161 0\r\n");
    // Plug-ins 0xC901 to 0xC913: every one listed, but only some files there.
    std::vector<std::string> plugins = {"DIR.DIR"};
    for (int i = 1; i <= 0x13; ++i) plugins.push_back("DEV" + std::to_string(i) + ".SO");
    PutDirDir("PLUGINS", plugins);
    for (int i : {0x05, 0x0A, 0x13}) Put("PLUGINS/DEV" + std::to_string(i) + ".SO", "plug-in");
    FILEMAN.Reset();
    FILEMAN.FileManStart();

    TextSystemInit(TEXTSYSTEM);
    SettingsDefaults(Settings);
    ControlRecordInit(Controls);
    SetControlDeviceHooks({});
    SetSettingsVolumeHook(nullptr);
    SetCampaignLoader(nullptr);
    SetDeadWorldHooks({});
    std::memset(&MissionRec, 0, sizeof MissionRec);
    std::memset(CampaignName, 0, sizeof CampaignName);
    CampaignValue = 0;
    GameMode = 0;
    PageLeftFlag = 0;
    ClearDeadWorld(DeadWorld);
    DeadWorld.time = 0;
  }

  void TearDown() override {
    FreeDeadWorldBlocks(DeadWorld);
    TextSystemInit(TEXTSYSTEM);
    LeaveHeadlessWorld(root_);
  }

  void Put(const std::string& rel, const std::string& bytes) {
    std::string why;
    ASSERT_TRUE(mkdata::WriteFileAtomic(data_ + "/" + rel, bytes, &why)) << why;
  }
  void PutDirDir(const std::string& relDir, const std::vector<std::string>& names) {
    Put((relDir.empty() ? "" : relDir + "/") + "DIR.DIR", mkdata::DirDirBinary(names));
  }
  static std::vector<std::uint8_t> ReadUserFile(const std::string& path) {
    std::string bytes, why;
    if (!mkdata::ReadWholeFile(path, bytes, &why)) return {};
    return {bytes.begin(), bytes.end()};
  }
  static void WriteUserFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string why;
    ASSERT_TRUE(mkdata::WriteFileAtomic(path, std::string(bytes.begin(), bytes.end()), &why)) << why;
  }

  // The fatal text of fn, or "" when it returns.
  static std::string FatalText(const std::function<void()>& fn) { return FatalTextOf(fn); }

  // Permanent strings in use on the text system's own page.
  static int PermStringsInUse() {
    int n = 0;
    for (const char* s : TEXTSYSTEM.indirect[1].textstarters) n += s != nullptr;
    return n;
  }
  static std::string TextOf(TextRef ref) { return TextOfRef(TEXTSYSTEM, ref); }

  // A career record as a new game starts it, with a player's name.
  static void StartCareer(std::uint8_t mode, const char* name) {
    GameMode = mode;
    InitMissionRecord(MissionRec, *ModeTemplateTable[mode]);
    std::strncpy(reinterpret_cast<char*>(MissionRec.bytes + MR_PLAYERNAME), name, MR_PLAYERNAME_SIZE - 1);
    SelectMissionEntry(MissionRec, mode);
  }

  std::string root_, data_, user_;
};
