// Battlefield files: the input is one compiled battlefield file. It is read
// as a preview (texts only) and then loaded into a world on flat ground, with
// a small data set of shapes for the items it makes; whatever the load made
// is freed again, whether it finished or was refused.
#include <cstdint>
#include <string>
#include <vector>

#include "3d/items.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "3d/world.h"
#include "bfields/bfload.h"
#include "bfields/bfposn.h"
#include "bfields/persons.h"
#include "fuzz/fuzzdata.h"
#include "fuzz/fuzzgame.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"

namespace {

constexpr int SHAPES_DIRECTORY = 111;
constexpr int SHAPE_FILES = 170;
constexpr std::int32_t GROUND_Y = 2000;

const std::uint8_t* input = nullptr;
std::size_t inputSize = 0;
World world{};

bool InputSource(std::uint16_t, std::vector<std::uint8_t>& bytes) {
  bytes.assign(input, input + inputSize);
  return true;
}

// The aircraft types' shapes lay out an aircraft's block; the rest are parts.
std::string ShapeBytes(int n) {
  const bool aircraft = n == 35 || n == 36 || (n >= 151 && n <= 169);
  std::string s(22, '\0');
  s += '\x0c';  // the program only returns
  s[0] = static_cast<char>(s.size());
  s[8] = static_cast<char>(aircraft ? 1 : 6);
  s[16] = 20;
  s[18] = 20;
  return s;
}

void PutShapes() {
  static const bool done = [] {
    std::vector<std::string> names = {"DIR.DIR"};
    for (int n = 1; n <= SHAPE_FILES; ++n) {
      names.push_back("S" + std::to_string(n));
      fuzz::PutFile(fuzz::Game().data + "/SHAPES/S" + std::to_string(n), ShapeBytes(n));
    }
    fuzz::PutDataSet({{SHAPES_DIRECTORY, "SHAPES", names}});
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  PutShapes();
  input = data;
  inputSize = size;
  SetBattlefieldFileSource(InputSource);
  SetPositionGroundSource([](const Item&) { return GROUND_Y; });
  SetGroundUnderSource([](const Item&, std::uint16_t, std::uint16_t) { return GROUND_Y; });
  SimLinkHooks h = DefaultSimLinkHooks();
  h.currentWorld = [] { return &world; };
  h.playerAircraft = [] { return TheFlightModel.aircraft; };
  h.waypointPosition = [](const WaypointItem& w, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
    x = w.X;
    y = w.Y <= 0 ? GROUND_Y - w.Y : w.Y;
    z = w.Z;
  };
  SetSimLinkHooks(h);
  Maths.ResetRandom();
  Clock.missionTime = 0;
  Session.multiplayer = 0;
  MissionRec = MissionRecord{};
  MissionRec.Set16(MR_FLIGHTSIZES, 2);
  MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
  MissionRec.Set16(MR_FLIGHTCOUNT, 1);
  TheFlightModel = FlightModel{};
  ResetPersons(ThePersons);
  WorldInit(world);

  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    ShapeTableInit(Shapes());
    LoadBattlefieldForUI(1);
  });
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    ShapeTableInit(Shapes());
    LoadBattlefield(ThePersons, world, 1);
  });
  FreeBattlefieldLoad(ThePersons, world);
  ResetPersons(ThePersons);
  ShapeTableClose(Shapes());
  FILEMAN.Reset();
  TheFlightModel = FlightModel{};
  return 0;
}
