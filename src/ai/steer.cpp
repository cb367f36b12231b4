// stand-in: the steering of the flight-model path
#include "ai/steer.h"

#include "3d/simlink.h"

void SteerToPitch(AirItem&, std::uint16_t, int) {}
void SteerToRoll(AirItem&, std::uint16_t, int) {}
void TurnToHeading(AirItem&, std::uint16_t) {}
void HoldAoA(AirItem&, std::uint16_t) {}
void RudderTo(AirItem&, std::int16_t) {}
bool PitchWithin(const AirItem&, std::uint16_t, std::uint16_t) { return false; }
bool ItemPitchWithin(const AirItem&, std::uint16_t, std::uint16_t) { return false; }
bool HeadingWithin(const AirItem&, std::uint16_t, std::uint16_t) { return false; }
bool ItemHeadingWithin(const AirItem&, std::uint16_t, std::uint16_t) { return false; }
bool SteerToPitchWithin(AirItem&, std::uint16_t, std::uint16_t) { return false; }
bool TurnToHeadingWithin(AirItem&, std::uint16_t, std::uint16_t) { return false; }

void SetThrottle(AirItem& a, int value) {
  if (value == -100) {
    if (a.throttle == 0) a.throttle = 100;
  } else if (value == -1) {
    if (a.throttle == 100) a.throttle = 0;
  } else {
    a.throttle = static_cast<std::int16_t>(value);
  }
}
