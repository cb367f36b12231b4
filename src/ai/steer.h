// Steering of the flight-model path: the control demands a computer pilot
// writes for the flight model to fly, and the tests the manoeuvres ask of
// the attitude. Angles are 65536 a turn; each steering routine ends by
// moving the shape's control surfaces.
#pragma once

#include <cstdint>

struct AirItem;

void SteerToPitch(AirItem& a, std::uint16_t pitch, int gain);
void SteerToRoll(AirItem& a, std::uint16_t roll, int gain);
void TurnToHeading(AirItem& a, std::uint16_t heading);
void HoldAoA(AirItem& a, std::uint16_t limit);
void RudderTo(AirItem& a, std::int16_t value);

bool PitchWithin(const AirItem& a, std::uint16_t pitch, std::uint16_t tolerance);
bool ItemPitchWithin(const AirItem& a, std::uint16_t pitch, std::uint16_t tolerance);
bool HeadingWithin(const AirItem& a, std::uint16_t heading, std::uint16_t tolerance);
bool ItemHeadingWithin(const AirItem& a, std::uint16_t heading, std::uint16_t tolerance);
bool SteerToPitchWithin(AirItem& a, std::uint16_t pitch, std::uint16_t tolerance);
bool TurnToHeadingWithin(AirItem& a, std::uint16_t heading, std::uint16_t tolerance);

// Throttle: 0-100 sets it; -1 closes a full throttle; -100 opens a closed one.
void SetThrottle(AirItem& a, int value);
