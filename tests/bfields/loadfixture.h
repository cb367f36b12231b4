// The headless worlds the loader's tests make items in: the headless backend,
// a data directory of small shapes (slot n of directory 0x6F is shape n), the
// file manager and shape table started on it, a fresh clock, generator,
// mission record, flight model and world; and, for whole loads, the world the
// simulation's hooks see, flat ground, the loader's file source (the sample
// battlefields the build compiled, for one), every item loaded, and construct
// scripts compiled by our own compiler.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/world.h"
#include "bfields/bfload.h"
#include "bfields/bfposn.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "common/headlessworld.h"
#include "files/fileman.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "movecode/flymodel.h"
#include "platform/osfile.h"

// The bytes of a file; none when it cannot be read.
inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample battlefield files the build compiled, by number, from its file
// lists: level * 256 + the file's place in its directory.
inline const std::map<std::uint16_t, std::string>& SampleFiles() {
  static const std::map<std::uint16_t, std::string> files = [] {
    std::map<std::uint16_t, std::string> m;
    for (const char* list : {"bfieldsA.fil", "bfieldsB.fil", "bfieldsC.fil", "bfieldsD.fil", "bfieldsE.fil"}) {
      std::ifstream in(std::string(SKYDUEL_GENERATED_DIR) + "/" + list);
      std::string line, dir;
      int level = -1, index = 0;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '[') continue;
        if (line[0] != '\t') {
          level = std::stoi(line);
          dir = line.substr(line.rfind('/') + 1);
          index = 0;
          continue;
        }
        ++index;
        const std::string name = line.substr(1, line.find('\t', 1) - 1);
        if (name.size() > 3 && name.substr(name.size() - 3) == ".bf")
          m[static_cast<std::uint16_t>(level * 256 + index)] =
              std::string(SKYDUEL_GENERATED_DIR) + "/" + dir + "/" + name;
      }
    }
    return m;
  }();
  return files;
}

// A battlefield file source that reads the compiled samples.
inline bool SampleSource(std::uint16_t file, std::vector<std::uint8_t>& bytes) {
  const auto& files = SampleFiles();
  const auto it = files.find(file);
  if (it == files.end()) return false;
  bytes = ReadAll(it->second);
  return true;
}

// A fixture's own SetUp calls OpenWorld first and its TearDown calls
// CloseWorld last.
class BFWorldTest : public ::testing::Test {
 protected:
  // The part type slot n's shape is written with; 0 lists the slot and
  // writes no file.
  using ShapeTypeFn = int (*)(int slot);

  // The headless backend under `tag`, with `slots` shapes in directory 0x6F.
  void OpenWorld(const char* tag, int slots, ShapeTypeFn typeOf) {
    EnterHeadlessWorld(tag, &root_);
    const std::string data = root_ + "/data", user = root_ + "/user";
    std::filesystem::create_directories(data + "/SHAPES");
    std::filesystem::create_directories(user);
    // The sample data set's texts: a ground start's tally names its home
    // aerodrome by the aerodrome's UID text.
    Write(data + "/ROOTS.DIR", "111 0 SHAPES\n113 0 TEXT\n");
    std::filesystem::create_directory_symlink(std::string(SKYDUEL_TEST_BIN_DIR) + "/data/TEXT", data + "/TEXT");
    Write(data + "/DIR.DIR", DirList({"DIR.DIR", "ROOTS.DIR"}));
    std::vector<std::string> names = {"DIR.DIR"};
    for (int n = 1; n <= slots; ++n) {
      names.push_back("S" + std::to_string(n));
      if (const int type = typeOf(n)) Write(data + "/SHAPES/S" + std::to_string(n), Shape(type));
    }
    Write(data + "/SHAPES/DIR.DIR", DirList(names));
    os::SetFileRoots(data, user);
    SettingsDefaults(Settings);
    FILEMAN.Reset();
    FILEMAN.FileManStart();
    ShapeTableInit(Shapes());

    Maths.ResetRandom();
    Clock.missionTime = 0;
    MissionRec = MissionRecord{};
    TheFlightModel = FlightModel{};
    ResetPersons(ThePersons);
    WorldInit(world);
  }
  void CloseWorld() {
    TheFlightModel = FlightModel{};
    ShapeTableClose(Shapes());
    LeaveHeadlessWorld(root_);
  }

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  static std::string DirList(const std::vector<std::string>& names) {
    std::string s(16 * names.size(), '\0');
    for (std::size_t i = 0; i < names.size(); ++i) s.replace(16 * i, names[i].size(), names[i]);
    return s;
  }
  // A shape of the part type whose program only returns.
  static std::string Shape(int type) {
    std::string s(22, '\0');
    s += '\x0c';  // doretno's opcode byte
    s[0] = static_cast<char>(s.size());
    s[8] = static_cast<char>(type);
    s[16] = 20;  // main and alternative program at header offset 20
    s[18] = 20;
    return s;
  }

  std::string root_;
  World world{};
};

// Whole loads into the fixture's world on flat ground at `ground` cm: the
// world the simulation's hooks give, the player's aircraft as the flight
// model's, waypoints on the ground below zero heights. The 172 shapes are
// aircraft for the aircraft types' shapes and the two-seaters' (171, 172)
// and small parts otherwise.
class BFLoadTest : public BFWorldTest {
 protected:
  void OpenLoad(const char* tag, std::int32_t ground, BattlefieldFileSource source) {
    OpenWorld(tag, 172, [](int n) { return AircraftShape(n) ? 1 : 6; });
    ground_ = ground;
    current = &world;
    SimLinkHooks h = DefaultSimLinkHooks();
    h.currentWorld = [] { return current; };
    h.playerAircraft = [] { return TheFlightModel.aircraft; };
    h.waypointPosition = [](const WaypointItem& w, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
      x = w.X;
      y = w.Y <= 0 ? ground_ - w.Y : w.Y;
      z = w.Z;
    };
    SetSimLinkHooks(h);
    SetPositionGroundSource([](const Item&) { return ground_; });
    SetBattlefieldFileSource(source);
  }
  void CloseLoad() {
    FreeBattlefieldLoad(ThePersons, world);
    ResetPersons(ThePersons);
    SetBattlefieldFileSource(nullptr);
    SetSimLinkHooks(DefaultSimLinkHooks());
    SetPositionGroundSource(nullptr);
    current = nullptr;
    CloseWorld();
  }

  // A squadron of two flights of two, pilot n with markings 10n + 0 to 5;
  // the player the pilot at that roster index (none past the roster).
  static void Squadron(std::uint16_t playerPilot = 0) {
    MissionRec.Set16(MR_FLIGHTSIZES, 2);
    MissionRec.Set16(MR_FLIGHTSIZES + 2, 2);
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    MissionRec.Set16(MR_FORMATION, 1);
    MissionRec.Set16(MR_FLIGHTFORMATIONS, 1);
    MissionRec.Set16(MR_FLIGHTFORMATIONS + 2, 1);
    MissionRec.Set16(MR_FLIGHTCOUNT, 2);
    MissionRec.Set16(MR_PLAYERPILOT, playerPilot);
    for (int p = 0; p < ROSTER_PILOTS; ++p) {
      std::uint8_t* pilot = MissionRec.Pilot(MR_WORKROSTER, p);
      pilot[2] = 8;
      pilot[5] = 100;
      for (int k = 0; k < 6; ++k) pilot[14 + k] = static_cast<std::uint8_t>(10 * p + k);
    }
  }

  // Every item in the sectors and the table, each once.
  std::vector<Item*> Items() const {
    std::vector<Item*> out;
    for (int s = 0; s < SECTOR_COUNT; ++s)
      for (Item* i = SectorHead(world, static_cast<std::uint32_t>(s)); i; i = i->NextInSector) out.push_back(i);
    for (int uid = 0; uid < UIDTABLE_SIZE; ++uid) {
      Item* i = ItemFromUID(static_cast<std::uint16_t>(uid));
      if (i && std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    }
    return out;
  }

  // The shapes of the aircraft types lay out an aircraft's block; every
  // other shape is a small part.
  static bool AircraftShape(int n) { return n == 35 || n == 36 || (n >= 151 && n <= 169) || n == 171 || n == 172; }

  // Compiles tests/bfields/constructs/<script>.bf with our compiler in a
  // directory of its own: true when the compiler succeeded; the bytes of its
  // a.bf and what it printed either way. A script with a 3D Studio export
  // beside it compiles with the game's declarations and that export's objects.
  bool CompileConstruct(const std::string& script, std::vector<std::uint8_t>& bytes, std::string& printed) {
    const std::string dir = root_ + "/fc_" + script;
    std::filesystem::create_directories(dir + "/h");
    std::filesystem::create_directories(dir + "/bf1");
    std::filesystem::create_symlink(std::string(SKYDUEL_SOURCE_DIR) + "/src", dir + "/src");
    const std::string source = std::string(SKYDUEL_SOURCE_DIR) + "/tests/bfields/constructs/" + script;
    std::filesystem::copy_file(source + ".bf", dir + "/main.bf");
    std::string response = "src/H/bfields.rsp";
    if (std::filesystem::exists(source + ".asc")) {
      std::filesystem::copy_file(source + ".asc", dir + "/scene.asc");
      Write(dir + "/scene.rsp",
            "{\n\tType src\\H\\bfassoc.lst,\n\tenum src\\H\\uidbands.h,\n\tenum src\\H\\bftypes.h,\n"
            "\tSetval src\\H\\bfglobals.lst,\n\tPosn scene.asc\n}\n");
      response = "scene.rsp";
    }
    const std::string command =
        "cd '" + dir + "' && '" + SKYDUEL_FIELDC + "' " + response + " main.bf > out.txt 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    std::ifstream out(dir + "/out.txt");
    std::stringstream text;
    text << out.rdbuf();
    printed = text.str();
    bytes = ReadAll(dir + "/bf1/a.bf");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  static inline World* current = nullptr;
  static inline std::int32_t ground_ = 0;
};
