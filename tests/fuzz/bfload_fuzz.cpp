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
#include "fuzz/fuzzshape.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/settings.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"

namespace {

constexpr std::int32_t GROUND_Y = 2000;

const std::uint8_t* input = nullptr;
std::size_t inputSize = 0;
World world{};

bool InputSource(std::uint16_t, std::vector<std::uint8_t>& bytes) {
  bytes.assign(input, input + inputSize);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  fuzz::PutPlainShapes();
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
