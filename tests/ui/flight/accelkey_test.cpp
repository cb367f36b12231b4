// The T key of a keyboard player, through the whole program from the main
// menu: it puts the aircraft under the automatic flight, shows the live map
// with the own aircraft on it and runs the flight fast beneath it; T again
// closes the map and hands the aircraft back. Handed back in the middle of
// one of the automatic flight's steep turns, the aircraft comes with its
// wings level and flies on hands off without losing height.
#include <map>
#include <sstream>

#include "pilotkit.h"
#include "ui/maps/flightmap.h"

namespace {

using namespace pilotkit;

constexpr Key kAccel{0x54, 0x14};  // T
constexpr int kFirstFlight = 0, kGroundAttack = 4;
constexpr std::int32_t kDegree = 182;

// What the pilot saw, in the run's log as "seen NAME VALUE" lines.
void Seen(Flight& r, const char* name, std::int64_t value) {
  r.Note(std::string("seen ") + name + " " + std::to_string(value));
}
std::map<std::string, std::int64_t> SeenOf(const Flight& r) {
  std::map<std::string, std::int64_t> seen;
  for (const std::string& line : r.log) {
    std::istringstream in(line);
    std::string step, word, name;
    std::int64_t value = 0;
    if (in >> step >> word >> name >> value && word == "seen") seen[name] = value;
  }
  return seen;
}

const FlightMapSheet* LiveMap() { return dynamic_cast<const FlightMapSheet*>(Launch.current); }

// How far the aircraft has yet to turn onto its waypoint (16-bit angle, 0
// without one).
std::int32_t TurnLeft(const AirItem& a) {
  if (a.waypoint == nullptr || IsUnresolved(a.waypoint)) return 0;
  const auto& w = static_cast<const WaypointItem&>(*a.waypoint);
  std::int32_t x = w.X, z = w.Z;
  if (w.target != nullptr && !IsUnresolved(w.target)) x += w.target->X, z += w.target->Z;
  return S16(static_cast<std::uint16_t>(BearingTo(a, x, z) - a.Heading));
}

// The pilot's plan: T at a step; T again once the automatic flight has flown
// for a while (or, with `inATurn`, once it banks steeply in a turn); then
// hands off for a while, watching the attitude and the height.
enum Phase { BEFORE, UNDER_MAP, HANDED_BACK, DONE };
struct Plan {
  int pressAt = 40;
  bool inATurn = false;
  int afterSteps = 660;  // twenty seconds
} plan;

// aux: 0 the step the map first showed, 1 its frame, 2 the last automatic
// step's roll, 3 the height handed back, 4 the lowest since, 5 the steepest
// bank since, 6 frames with a map after the hand-back, 7 T asked again.
void AccelPilot(Flight& r, const AirItem& a) {
  const bool automatic = TheFlightModel.mode == FLIGHT_AUTOMATIC;
  const FlightMapSheet* map = LiveMap();
  switch (r.phase) {
    case BEFORE:
      if (r.steps == plan.pressAt) r.Press(kAccel);
      if (map != nullptr) {
        Seen(r, "map_live", map->live);
        const SheetItem* icon = map->playerIconItem;
        Seen(r, "icon_on_map",
             icon != nullptr && icon->x > 0 && icon->y > 0 && icon->x + 800 < 25600 && icon->y + 800 < 19200);
        Seen(r, "automatic", automatic);
        r.aux[0] = r.steps;
        r.aux[1] = r.frame;
        r.Phase(UNDER_MAP, "under the map");
      }
      if (r.steps > plan.pressAt + 100) r.Phase(DONE, "no map");
      break;
    case UNDER_MAP:
      if (automatic) {
        r.aux[2] = S16(a.Roll);
        // Steeply banked with a long way yet to turn: the turn goes on for
        // the frames the key takes to reach the map.
        const bool steep = std::abs(S16(a.Roll)) >= 60 * kDegree && std::abs(TurnLeft(a)) >= 100 * kDegree;
        if (!r.aux[7] && (plan.inATurn ? steep : r.steps - r.aux[0] >= 600)) {
          r.aux[7] = 1;
          PostKey(kAccel, false);
          PostKey(kAccel, true);
        }
        break;
      }
      // The hand-back: the first step of the manual flight.
      Seen(r, "steps_under_map", r.steps - r.aux[0]);
      Seen(r, "frames_under_map", r.frame - r.aux[1]);
      Seen(r, "roll_before", r.aux[2]);
      Seen(r, "roll_after", S16(a.Roll));
      Seen(r, "closed_by_t", r.aux[7]);
      r.aux[3] = r.aux[4] = a.Y;
      r.aux[5] = r.aux[6] = 0;
      r.Phase(HANDED_BACK, "handed back");
      break;
    case HANDED_BACK:
      r.aux[4] = std::min(r.aux[4], a.Y);
      r.aux[5] = std::max(r.aux[5], std::abs(S16(a.Roll)));
      if (map != nullptr || TheFlightModel.mode != FLIGHT_MANUAL) ++r.aux[6];
      if (r.inPhase >= plan.afterSteps) {
        Seen(r, "height_lost", r.aux[3] - r.aux[4]);
        Seen(r, "steepest_after", r.aux[5]);
        Seen(r, "map_again", r.aux[6]);
        r.Phase(DONE, "done");
      }
      break;
    default:
      r.leave = true;
      break;
  }
}

std::map<std::string, std::int64_t> FlyWithT(int mission, const Plan& p) {
  plan = p;
  Flight r;
  r.opt.missionRow = mission;
  r.opt.pilot = AccelPilot;
  r.opt.keyboard = true;
  r.opt.maxSteps = 6000;
  Fly(r);
  EXPECT_EQ(r.fatal, "");
  EXPECT_EQ(r.endState, 0) << "the flight ended";
  return SeenOf(r);
}

TEST(AccelKey, TShowsTheLiveMapRunsTheFlightFastAndTAgainHandsBack) {
  const struct {
    const char* what;
    int mission;
  } cases[] = {
      {"First Flight, on the field", kFirstFlight},
      {"Ground Attack, in the air", kGroundAttack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto seen = FlyWithT(c.mission, Plan{});
    ASSERT_EQ(seen.count("map_live"), 1u) << "T showed no map";
    EXPECT_EQ(seen["map_live"], 1);
    EXPECT_EQ(seen["icon_on_map"], 1) << "the own aircraft is not on the map";
    EXPECT_EQ(seen["automatic"], 1);
    ASSERT_EQ(seen.count("closed_by_t"), 1u) << "the map never handed back";
    EXPECT_EQ(seen["closed_by_t"], 1) << "the map closed before T was pressed again";
    // In real time a frame of 20 ms is two thirds of a step of 30 ms.
    EXPECT_GT(seen["steps_under_map"], 5 * seen["frames_under_map"]) << "the flight under the map was not accelerated";
    EXPECT_EQ(seen["map_again"], 0) << "the T that closed the map opened it again";
    EXPECT_LT(seen["height_lost"], 3000);
  }
}

TEST(AccelKey, HandedBackInASteepTurnTheWingsAreLevelAndItFliesOn) {
  Plan p;
  p.inATurn = true;
  auto seen = FlyWithT(kFirstFlight, p);
  ASSERT_EQ(seen.count("roll_before"), 1u) << "the map never handed back";
  EXPECT_EQ(seen["closed_by_t"], 1);
  // The automatic flight was still banked steeply at its last step.
  ASSERT_GE(std::abs(seen["roll_before"]), 45 * kDegree) << "the hand-back came out of the turn";
  EXPECT_EQ(seen["roll_after"], 0);
  ASSERT_EQ(seen.count("height_lost"), 1u);
  EXPECT_LT(seen["height_lost"], 3000) << "the aircraft went down after the hand-back";
  EXPECT_LT(seen["steepest_after"], 15 * kDegree) << "the aircraft rolled away after the hand-back";
}

}  // namespace
