// The flight log: one line every ten steps of the player's flight.
#include "movecode/flightlog.h"

#include <cstdint>
#include <cstdlib>

#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "general/gameclock.h"
#include "general/settings.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"

namespace {

// SKYDUEL_FLIGHT_LOG_EVERY: another spacing (1 to 1000 steps).
std::uint32_t every = 10;

std::FILE* logFile = nullptr;
bool opened = false;  // the environment has been read (or a file was given)
std::uint32_t steps = 0;
const AirItem* lastAircraft = nullptr;

std::FILE* LogFile() {
  if (!opened) {
    opened = true;
    const char* path = std::getenv("SKYDUEL_FLIGHT_LOG");
    if (path != nullptr && *path != '\0') {
      logFile = std::fopen(path, "w");
      if (logFile == nullptr) std::fprintf(stderr, "skyduel: the flight log %s cannot be written\n", path);
    }
    if (const char* e = std::getenv("SKYDUEL_FLIGHT_LOG_EVERY"); e != nullptr) {
      const long n = std::strtol(e, nullptr, 10);
      if (n >= 1 && n <= 1000) every = static_cast<std::uint32_t>(n);
    }
  }
  return logFile;
}

// Degrees of a 16-bit angle, signed, to a tenth.
double Degrees(std::uint16_t a) { return static_cast<std::int16_t>(a) * 360.0 / 65536.0; }

const char* ViewName() {
  if (GameView.crashState != 0) return "crash";
  if (GameView.padlock) return "padlock";
  if (InCockpit(GameView)) return "cockpit";
  return "outside";
}

}  // namespace

void SetFlightLog(std::FILE* file) {
  logFile = file;
  opened = true;
  steps = 0;
  lastAircraft = nullptr;
}

void FlightLogStep(const FlightModel& model) {
  const AirItem* a = model.aircraft;
  if (a == nullptr || LogFile() == nullptr) return;
  if (a != lastAircraft) {
    // A new flight (or another aircraft taken over): its lines start afresh.
    lastAircraft = a;
    steps = 0;
    if (a->type != nullptr)
      std::fprintf(logFile, "flight uid=%u maxLevelSpeed=%u slowSpeed=%u stall=%.1f\n", a->UID(),
                   a->type->maxLevelSpeed, a->type->slowSpeed,
                   Degrees(static_cast<std::uint16_t>(a->type->stallAngle)));
  }
  if (steps++ % every != 0) return;
  // Above the height at which the flight model stands the aircraft on the ground.
  const std::int32_t ground = model.groundLevel;
  const std::uint16_t speedDivisor = SpeedDivisor(Settings) != 0 ? SpeedDivisor(Settings) : 1;
  std::fprintf(logFile,
               "t=%u pos=%d,%d,%d agl=%d speed=%d shown=%d ias=%d pitch=%.1f roll=%.1f heading=%.1f path=%.1f "
               "aoa=%.1f throttle=%d rpm=%d fuel=%d damage=%08x movecode=%u mode=%u ground=%d view=%s elevator=%d "
               "aileron=%d rudder=%d keys=%d trim=%d rates=%d,%d,%d\n",
               Clock.gameTime, a->X, a->Y, a->Z, a->Y - ground, a->speed, a->speed * 100 / speedDivisor,
               a->speedIndicator * 100 / speedDivisor, Degrees(a->Pitch), Degrees(a->Roll), Degrees(a->Heading),
               Degrees(a->fmPitch), Degrees(a->aoa), a->throttle, a->engineSpeed, a->fuel, PartDamageWord(*a),
               a->MoveCode(), model.mode, a->OnGround() ? 1 : 0, ViewName(), a->elevator, a->aileron, a->rudder,
               model.keyboardStick, model.trimMoment, a->pitchRate, a->yawRate, a->rollRate);
  std::fflush(logFile);
}
