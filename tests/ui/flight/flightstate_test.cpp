// Nothing of one flight survives into the next: the same quick mission flown
// twice in one run of the program (one process, from the main menu back to
// it and out again) flies the same world as the first time, step for step,
// and a flight after a crash starts in the cockpit with the view keys
// working. The pilots are the pilot kit's closed-loop controllers; the runs
// are one child process each, started from the program's state at load, so
// the first flight is the fresh run the later ones are compared with.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "3d/viewsel.h"
#include "movecode/flyground.h"
#include "pilotkit.h"

namespace {

using namespace pilotkit;

constexpr Key kInside{0x70, 0x3B};   // F1
constexpr Key kOutside{0x71, 0x3C};  // F2
constexpr Key kPadlock{0x72, 0x3D};  // F3

// The view as a frame of the flight left it.
struct ViewSeen {
  int frame = 0;  // the flight's frame
  int inCockpit = -1;
  int mode = -1, targ = -1;
  int change = -1;
  int cockpitCamera = -1;  // the cockpit routine in force
};

// The view keys a flight presses: the key, on which of its frames.
struct ViewKey {
  int frame;
  Key key;
};

struct FlightRun {
  std::vector<Flight> flights;
  std::vector<std::vector<ViewSeen>> seen;
  std::vector<ViewKey> keys;  // pressed in every flight alike
  std::vector<int> looks;     // the frames the view is read on
  std::size_t at = 0;
};

FlightRun* run = nullptr;

ViewSeen Look(int frame) {
  const View& v = GameView;
  ViewSeen s;
  s.frame = frame;
  s.inCockpit = v.inCockpit;
  s.mode = v.current.ViewMode;
  s.targ = v.current.ViewTarg;
  s.change = v.current.changeCode;
  s.cockpitCamera = v.camera == CockpitCamera ? 1 : 0;
  return s;
}

// The pilot kit's frame, flight after flight: back at the menu after one,
// the next begins (Scramble!, the same rows) instead of QUIT.
bool ManyFlightsFrame() {
  FlightRun& m = *run;
  Flight* r = &m.flights[m.at];
  const bool atMenu = dynamic_cast<MainMenuSheet*>(Launch.root) != nullptr;
  if (r->flightOver && atMenu && m.at + 1 < m.flights.size()) {
    // The last click of the screens after the flight is let go first.
    if (r->clickFrame >= 0) os::headless::Post(os::WM_LBUTTONUP, 0, At(kMenuX, kQuitY));
    r->clickFrame = -1;
    r->backAtMenu = true;
    ++m.at;
    r = &m.flights[m.at];
    current = r;
  }
  if (dynamic_cast<FlightScreen*>(Launch.root) != nullptr && r->inFlight) {
    // flightFrame counts the frames of the flight drawn so far.
    for (int look : m.looks)
      if (r->flightFrame == look) m.seen[m.at].push_back(Look(look));
    for (const ViewKey& k : m.keys) {
      if (r->flightFrame == k.frame) PostKey(k.key, false);
      if (r->flightFrame == k.frame + 1) PostKey(k.key, true);
    }
  }
  return PilotFrame();
}

// The flights of one program run, in this process.
void FlyAllHere(FlightRun& m) {
  run = &m;
  m.at = 0;
  m.seen.assign(m.flights.size(), {});
  Flight& first = m.flights.front();
  // FlyHere sets the pilot kit's frame function; this run's wraps it.
  os::Options options;
  options.headless = true;
  options.dataDir = std::string(SKYDUEL_TEST_BIN_DIR) + "/data";
  std::string why;
  if (!os::Start(options, &why)) {
    first.fatal = "the headless backend did not start: " + why;
    return;
  }
  os::headless::Reset();
  os::headless::SetCloseAfter(0);
  os::SetExitThrows(true);
  ResetFatalState();
  ResetShellForTests();
  ClockReset(Clock);
  joy::headless::Reset();
  joy::internal::Stick stick;
  stick.axes = 4;
  stick.buttons = 8;
  const unsigned plugged = joy::headless::Plug(stick);
  for (Flight& f : m.flights) f.stick = plugged;
  current = &first;
  SetSimStageWatcher(StageWatcher);
  SetFrameFunction(ManyFlightsFrame);
  int code = -1;
  std::string fatal;
  try {
    code = WinMain("", os::SW_SHOWNORMAL);
  } catch (const os::FatalExit& e) {
    fatal = e.text.empty() ? "fatal exit" : e.text;
  }
  SetFrameFunction(nullptr);
  SetSimStageWatcher(nullptr);
  current = nullptr;
  Flight& last = m.flights[m.at];
  last.exitCode = code;
  last.fatal = fatal;
  last.settingsWritten = fs::exists(fs::path(os::UserDataDir()) / "SAVES" / "settings.cfg");
  joy::headless::Reset();
  dd::headless::Reset();
  os::Stop();
  run = nullptr;
}

std::string SerialiseRun(const FlightRun& m) {
  std::ostringstream out;
  out << m.at << '\n';
  for (std::size_t i = 0; i < m.flights.size(); ++i) {
    const std::string text = Serialise(m.flights[i]);
    out << text.size() << '\n' << text << m.seen[i].size() << '\n';
    for (const ViewSeen& s : m.seen[i])
      out << s.frame << ' ' << s.inCockpit << ' ' << s.mode << ' ' << s.targ << ' ' << s.change << ' '
          << s.cockpitCamera << '\n';
  }
  return out.str();
}

bool DeserialiseRun(const std::string& text, FlightRun& m) {
  std::istringstream in(text);
  if (!(in >> m.at)) return false;
  m.seen.assign(m.flights.size(), {});
  for (std::size_t i = 0; i < m.flights.size(); ++i) {
    std::size_t length = 0;
    if (!(in >> length)) return false;
    in.ignore(1);
    std::string flight(length, '\0');
    if (!in.read(flight.data(), static_cast<std::streamsize>(length))) return false;
    if (!Deserialise(flight, m.flights[i])) return false;
    std::size_t n = 0;
    if (!(in >> n)) return false;
    m.seen[i].resize(n);
    for (ViewSeen& s : m.seen[i])
      if (!(in >> s.frame >> s.inCockpit >> s.mode >> s.targ >> s.change >> s.cockpitCamera)) return false;
  }
  return true;
}

// The run in a child process, as the pilot kit's Fly does it.
void FlyAll(FlightRun& m) {
  std::string text;
  int status = 0;
  const bool ok = RunInChild(
      [&m] {
        FlyAllHere(m);
        return SerialiseRun(m);
      },
      text, status);
  ASSERT_TRUE(ok) << "the run's process ended abnormally (status " << status << ")";
  ASSERT_TRUE(DeserialiseRun(text, m)) << "the run's report could not be read";
}

// Every flight of the run showed and ended; the last came back to the menu
// and QUIT.
void ExpectAllFlown(const FlightRun& m) {
  EXPECT_EQ(m.at + 1, m.flights.size()) << "the run ended after flight " << m.at + 1;
  for (std::size_t i = 0; i < m.flights.size(); ++i) {
    const Flight& r = m.flights[i];
    SCOPED_TRACE("flight " + std::to_string(i + 1));
    EXPECT_EQ(r.fatal, "");
    EXPECT_TRUE(r.flightOver) << "the flight never showed or never ended";
    EXPECT_TRUE(r.backAtMenu);
    EXPECT_FALSE(r.gaveUp);
  }
  EXPECT_TRUE(m.flights.back().clickedQuit);
  EXPECT_EQ(m.flights.back().exitCode, 0);
}

// The later flights flew the first one's world at every checkpoint, and saw
// the same things happen at the same steps.
void ExpectSameAsFirst(const FlightRun& m) {
  const Flight& first = m.flights.front();
  ASSERT_FALSE(first.hashes.empty());
  for (std::size_t i = 1; i < m.flights.size(); ++i) {
    const Flight& r = m.flights[i];
    SCOPED_TRACE("flight " + std::to_string(i + 1));
    ASSERT_EQ(r.hashes.size(), first.hashes.size());
    for (std::size_t k = 0; k < r.hashes.size(); ++k) {
      EXPECT_EQ(r.hashes[k].step, first.hashes[k].step) << "checkpoint " << k;
      EXPECT_EQ(r.hashes[k].hash, first.hashes[k].hash) << "the world differs at step " << r.hashes[k].step;
      if (r.hashes[k].hash != first.hashes[k].hash) break;
    }
    EXPECT_EQ(r.log, first.log);
  }
}

// One on One: the kit's attack pilot onto the scout until he is hit, then
// the exit key. Guns, bullets, hits and the enemy's own manoeuvres all run.

// First Flight: take off, climb to 30 m, then the nose down into the field.
enum DivePhase { DIVE_ROLL, DIVE_CLIMB, DIVE, DOWN };
void DiveIn(Flight& r, const AirItem& a) {
  const AircraftType& t = *a.type;
  const std::int32_t h = a.Y - r.groundY;
  switch (r.phase) {
    case DIVE_ROLL:
      if (r.steps == 0) r.Press(kFullThrottle);
      Stick(r, HoldRoll(a, 0), a.speed > t.slowSpeed ? HoldPitch(a, 1274) : 0);
      if (!a.OnGround() && h > 300) r.Phase(DIVE_CLIMB, "climb");
      break;
    case DIVE_CLIMB:
      Stick(r, HoldRoll(a, 0), HoldPitch(a, 1820));
      if (h > 3000) r.Phase(DIVE, "dive");
      break;
    case DIVE:
      Stick(r, HoldRoll(a, 0), HoldPitch(a, -8000));
      if (MissionEndState != 0) r.Phase(DOWN, "down");
      break;
    default:
      Stick(r, 0, 0);
      break;
  }
}

Flight AttackFlight() {
  Flight f;
  f.opt.aircraftRow = 1;
  f.opt.missionRow = 3;  // One on One
  f.opt.pilot = Attack;
  f.opt.maxSteps = 4000;
  return f;
}

Flight DiveFlight() {
  Flight f;
  f.opt.aircraftRow = 0;
  f.opt.missionRow = 0;  // First Flight
  f.opt.pilot = DiveIn;
  f.opt.maxSteps = 3000;
  return f;
}

TEST(FlightState, TheSameFightFlownAgainInOneRunFliesTheSameWorld) {
  FlightRun m;
  m.flights = {AttackFlight(), AttackFlight(), AttackFlight()};
  ASSERT_NO_FATAL_FAILURE(FlyAll(m));
  ExpectAllFlown(m);
  EXPECT_TRUE(m.flights.front().enemyHit) << "the first fight never came to a hit";
  ExpectSameAsFirst(m);
}

// After the crash the next flight starts in the cockpit, F2 gives the
// outside view and F1 the cockpit again, as in the first flight.
TEST(FlightState, AfterACrashTheNextFlightStartsInTheCockpitAndTheViewKeysWork) {
  FlightRun m;
  m.flights = {DiveFlight(), DiveFlight()};
  m.looks = {5, 40, 70};
  m.keys = {{20, kOutside}, {50, kInside}};
  ASSERT_NO_FATAL_FAILURE(FlyAll(m));
  ExpectAllFlown(m);
  ASSERT_EQ(m.flights.front().phase, DOWN) << "the first flight did not crash";
  EXPECT_EQ(m.flights.front().endState, END_LOST);
  for (std::size_t i = 0; i < m.flights.size(); ++i) {
    SCOPED_TRACE("flight " + std::to_string(i + 1));
    ASSERT_EQ(m.seen[i].size(), 3u);
    const ViewSeen& start = m.seen[i][0];
    EXPECT_EQ(start.inCockpit, 1) << "the flight did not start in the cockpit";
    EXPECT_EQ(start.mode, 1);
    EXPECT_EQ(start.cockpitCamera, 1);
    const ViewSeen& outside = m.seen[i][1];
    EXPECT_EQ(outside.inCockpit, 0);
    EXPECT_EQ(outside.mode, 3);
    EXPECT_EQ(outside.change, VCC_VIEWCHANGED);
    const ViewSeen& inside = m.seen[i][2];
    EXPECT_EQ(inside.inCockpit, 1) << "F1 did not give the cockpit";
    EXPECT_EQ(inside.mode, 1);
    EXPECT_EQ(inside.cockpitCamera, 1);
    EXPECT_EQ(inside.change, VCC_VIEWCHANGED) << "F1 answered with change code " << inside.change;
  }
}

}  // namespace
