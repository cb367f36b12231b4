// The force model: the input gives an aircraft type record, a start state
// (height, speeds, attitude, rates, angles, fuel, damage, realism and option
// words) and then the controls of each step; the aircraft is flown by
// physics over flat ground for as many steps as the input has controls (at
// most 400). Every step must keep the pitch off exactly 90 degrees up and
// down and every rate within the limit; a violation aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "3d/animdata.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "bfields/persons.h"
#include "fuzz/fuzzbytes.h"
#include "fuzz/fuzzgame.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/settings.h"
#include "movecode/actypes.h"
#include "movecode/flatground.h"
#include "movecode/flyforces.h"
#include "movecode/flyground.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"

namespace {

constexpr int MAX_STEPS = 400;
constexpr int CONTROL_BYTES = 7;
using flatground::GROUND_Y;

void Violation(const char* what, int step, std::int32_t value) {
  std::fprintf(stderr, "flight fuzz: %s at step %d (%d)\n", what, step, value);
  std::abort();
}

void CheckStep(const AirItem& a, int step) {
  if (a.Pitch == 0x4000 || a.Pitch == 0xC000) Violation("pitch exactly vertical", step, a.Pitch);
  const struct {
    const char* what;
    std::int32_t rate;
  } rates[] = {{"pitch rate past the limit", a.pitchRate},
               {"yaw rate past the limit", a.yawRate},
               {"roll rate past the limit", a.rollRate}};
  for (const auto& r : rates) {
    if (r.rate > RATE_LIMIT || r.rate < -RATE_LIMIT) {
      std::fprintf(stderr, "flight fuzz: contact byte %02x, speed %d, height %d\n", a.contact, a.speed, a.Y - GROUND_Y);
      Violation(r.what, step, r.rate);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  fuzz::ByteReader in{data, size};
  flatground::Use();
  Clock.stepLength = 3;
  Clock.gameTime = 0;
  Clock.missionTime = 0;
  Clock.fixedStep = 0;
  Session.multiplayer = 0;

  // The view a crash of the own aircraft turns to, on an eye at the aircraft.
  static const bool viewReady = [] {
    InitView(GameView);
    return true;
  }();
  (void)viewReady;
  // One record for the process: the view keeps pointing at it between inputs.
  static AirItem* const a = NewItemRecord<AirItem>();
  *a = AirItem{};
  a->SetClassCode(ICC_AIR);
  a->type = &AircraftRecord(static_cast<int>(in.Take(1) % AIRCRAFT_RECORDS));
  a->AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  fuzz::Refused([&] {
    Settings.realismFlags = static_cast<std::uint16_t>(in.Take(2));
    Settings.optionFlags = in.Take(4);
    a->Y = GROUND_Y + static_cast<std::int32_t>(in.Take(3));  // up to 168 km
    a->speed = static_cast<std::int16_t>(in.Take(2));
    a->speedCm = static_cast<std::int16_t>(in.Take(2));
    a->speedMm = static_cast<std::int32_t>(in.Take(4));
    a->Heading = static_cast<std::uint16_t>(in.Take(2));
    a->Pitch = static_cast<std::uint16_t>(in.Take(2));
    a->Roll = static_cast<std::uint16_t>(in.Take(2));
    a->fmPitch = static_cast<std::uint16_t>(in.Take(2));
    a->fmHeading = static_cast<std::uint16_t>(in.Take(2));
    a->fmRoll = static_cast<std::uint16_t>(in.Take(2));
    a->aoa = static_cast<std::uint16_t>(in.Take(2));
    a->slipAngle = static_cast<std::uint16_t>(in.Take(2));
    a->pitchRate = static_cast<std::int16_t>(in.Take(2));
    a->yawRate = static_cast<std::int16_t>(in.Take(2));
    a->rollRate = static_cast<std::int16_t>(in.Take(2));
    a->fuel = static_cast<std::int32_t>(in.Take(4));
    a->extraLoad = static_cast<std::int16_t>(in.Take(2));
    a->weight = static_cast<std::int16_t>(in.Take(2));
    a->engineSpeed = static_cast<std::int16_t>(in.Take(2));
    a->contact = static_cast<std::uint8_t>(in.Take(1));
    const std::uint32_t damage = in.Take(3) & AIR_PART_DAMAGE_ALL;
    for (int i = 0; i < 4; ++i) a->AnimData[AIR_PART_DAMAGE + i] = static_cast<std::uint8_t>(damage >> (8 * i));
    ResetView(GameView, a);
    // Half the inputs fly the model's own aircraft, half another.
    FlightModelInit(TheFlightModel);
    TheFlightModel.stepRemainder = 0;
    if (in.Take(1) & 1) {
      TheFlightModel.aircraft = a;
      TheFlightModel.mode = FLIGHT_MANUAL;
    }
    // Start rates past the limit are the input's, not the model's.
    const auto clampRate = [](std::int16_t& r) {
      if (r > RATE_LIMIT) r = RATE_LIMIT;
      if (r < -RATE_LIMIT) r = -RATE_LIMIT;
    };
    clampRate(a->pitchRate);
    clampRate(a->yawRate);
    clampRate(a->rollRate);
    if (a->Pitch == 0x4000 || a->Pitch == 0xC000) ++a->Pitch;
    for (int step = 0; step < MAX_STEPS && in.n >= CONTROL_BYTES; ++step) {
      a->aileron = CubeControl(static_cast<std::int16_t>(in.Take(2)));
      a->elevator = CubeControl(static_cast<std::int16_t>(in.Take(2)));
      a->rudder = CubeControl(static_cast<std::int16_t>(in.Take(2)));
      a->throttle = static_cast<std::int16_t>(in.Take(1) % 101);
      AircraftPhysicsStep(TheFlightModel, a);
      CheckStep(*a, step);
      Clock.gameTime += Clock.stepLength;
      Clock.missionTime += Clock.stepLength;
    }
  });
  TheFlightModel = FlightModel{};
  FlightModelInit(TheFlightModel);
  ResetPersons(ThePersons);
  FreeAnimData(a->AnimData);
  a->AnimData = nullptr;
  flatground::Leave();
  return 0;
}
