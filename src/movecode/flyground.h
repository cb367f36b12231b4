// Ground contact of an aircraft flown by physics: lift-off, rolling,
// touchdown, wingtip scrapes and crashes, and the end of the flight on the
// ground for the player's aircraft.
#pragma once

#include <cstdint>

struct AirItem;
struct FlightModel;
struct Item;

// The contact byte's bit while the aircraft touches the ground.
inline constexpr std::uint8_t AIR_ON_GROUND = 0x80;
// Hundredths the wheels count as on the ground after a gentle touchdown and
// after each rolling step.
inline constexpr std::uint16_t TOUCHDOWN_HOLD = 500;
inline constexpr std::uint16_t ROLLING_HOLD = 50;
// At rest closer than this (cm) to the home point is a landing at home.
inline constexpr std::int32_t HOME_LANDING_RANGE = 40000;
// At rest, the mission ends after this much game time and is tested again
// every such interval (hundredths).
inline constexpr std::int32_t REST_CHECK_INTERVAL = 3000;
// Faster than this on the ground (dm/s) the aircraft still rolls freely.
inline constexpr std::int16_t ROLLING_SPEED = 100;
// The speed another aircraft is taken to touch down at.
inline constexpr std::int16_t OTHER_TOUCHDOWN_SPEED = 447;
// A wingtip contact this far (20 degrees) from the slope tears the wing off.
inline constexpr std::int32_t WINGTIP_TEAR = 3641;

// Realism bits read on the ground.
inline constexpr std::uint32_t REALISM_GROUND_CRASHES = 1u << 7;  // wingtip, nose-in and hard landings
inline constexpr std::uint32_t REALISM_CROSSWIND = 1u << 4;       // a sideways touchdown swings the aircraft

// Claims filed for the player's aircraft.
inline constexpr std::int8_t CLAIM_WINGTIP_SCRAPE = 10;
inline constexpr std::int8_t CLAIM_CRASH = 11;
inline constexpr std::int8_t CLAIM_CRASH_LANDING = 13;
inline constexpr std::int8_t CLAIM_LANDED_AWAY = 14;
inline constexpr std::int8_t CLAIM_LANDED_HOME = 15;

// Mission-end states the ground sets.
inline constexpr int END_LOST = 6;
inline constexpr int END_LANDED_AWAY = 10;
inline constexpr int END_LANDED_HOME = 11;

// Outcome flags (counted across the result and outcome words) of a landing
// far from the own side's field: near neither or nearer the own side's
// items, or nearer the enemy's.
inline constexpr int OUTCOME_LANDED_OWN_SIDE = 49;
inline constexpr int OUTCOME_LANDED_ENEMY_SIDE = 50;
// The two bands of field items the landing site is measured from.
inline constexpr std::uint16_t FIELD_BAND_A = 0xC00;
inline constexpr std::uint16_t FIELD_BAND_B = 0xC40;
inline constexpr std::uint16_t FIELD_BAND_SIZE = 0x40;
inline constexpr std::int64_t LANDING_NEAR_FIELD = 100000;  // 1 km
inline constexpr std::int64_t LANDING_FAR_FIELD = 1000000;  // 10 km

// Sounds of the ground.
inline constexpr std::uint16_t SAMPLE_ROLLING = 29768;
inline constexpr std::uint16_t SAMPLE_GROUND_EXPLOSION_FIRST = 29734;
inline constexpr int GROUND_EXPLOSION_SAMPLES = 4;
inline constexpr int GROUND_EXPLOSION_VOLUME = 128;

// Shapes of a nose-in: the one shape that burns, and its wreck.
inline constexpr std::uint16_t SHAPE_BURNING_AIRCRAFT = 149;
inline constexpr std::uint16_t SHAPE_BURNT_WRECK = 42;

// The parts of the damage word the ground breaks (their bit positions).
inline constexpr int PART_LEFT_WING = 0;
inline constexpr int PART_RIGHT_WING = 4;
inline constexpr int PART_UNDERCARRIAGE = 10;
inline constexpr int PART_ENGINE = 12;

// The last stage of every force step: moves the aircraft by the step and
// meets the terrain.
void PlayerGroundContact(FlightModel& model, AirItem& aircraft);
// The attitude while rolling: nose no lower than the slope and no higher
// than resting on the tail, roll eased toward the slope's.
void GroundAttitude(FlightModel& model, AirItem& aircraft, std::uint16_t slopeRoll, std::uint16_t slopePitch);
// The track through the air, and from it the sideslip of a touchdown.
void TrackBearing(FlightModel& model, AirItem& aircraft);
// The outcome flag of where the aircraft came down.
void LandingSiteFlags(FlightModel& model, AirItem& aircraft);

// The terrain the ground contact meets: the contact query, putting an item
// onto the terrain, the height under an item, and the damage word of a
// shape's header that a wreck takes. Tests give their own; null members
// restore the landscape's and the shapes'.
struct FlightGroundSources {
  int (*contact)(Item& item, std::uint16_t& pitch, std::uint16_t& roll);
  void (*settle)(Item& item, std::uint16_t& pitch, std::uint16_t& roll);
  std::int32_t (*heightUnder)(const Item& item, std::uint16_t pitch, std::uint16_t roll);
  std::uint16_t (*shapeDamage)(std::uint16_t shape);
};
void SetFlightGroundSources(const FlightGroundSources& sources);
