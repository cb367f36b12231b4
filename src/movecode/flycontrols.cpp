// The player's controls.
#include "movecode/flycontrols.h"

#include "3d/simlink.h"
#include "ai/messages.h"
#include "bfields/persons.h"
#include "general/commsession.h"
#include "general/controls.h"
#include "H/keyval3d.h"
#include "hardware/miles.h"
#include "input/devices.h"
#include "input/keytests.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "text/textrefs.h"

namespace {

constexpr int STEPS = 4;
constexpr std::int16_t kRudderSteps[STEPS] = {4000, 8000, 16000, 32767};
constexpr std::int16_t kStartBack[STEPS] = {11700, 17550, 20475, 23400};
constexpr std::int16_t kStartForward[STEPS] = {11700, 17550, 23400, 28080};
constexpr std::int16_t kStartAileron[STEPS] = {3448, 3448, 20688, 25860};
// Rows of the four sensitivity levels.
constexpr std::int16_t kBackRows[4][STEPS] = {{8775, 11700, 14625, 17550},
                                              {8775, 11700, 17550, 22230},
                                              {11700, 17550, 20475, 23400},
                                              {11700, 17550, 23400, 28080}};
constexpr std::int16_t kForwardRows[4][STEPS] = {{8775, 11700, 17550, 22230},
                                                 {11700, 17550, 20475, 23400},
                                                 {11700, 17550, 23400, 28080},
                                                 {11700, 17550, 23400, 28080}};
constexpr std::int16_t kAileronRows[4][STEPS] = {
    {8620, 17240, 17240, 17240}, {8620, 17240, 17240, 21550}, {8620, 17240, 20688, 25860}, {8620, 17240, 20688, 32767}};

std::int16_t backSteps[STEPS], forwardSteps[STEPS], aileronSteps[STEPS];

constexpr std::int32_t SENSITIVITY_VOLUME = 5120;
constexpr std::int32_t CHEAT_LIFT_CEILING = 609600;
constexpr std::int32_t CHEAT_LIFT = 15240;
constexpr SWord AXIS_FULL = 32767;

int DeviceAxes(AxisUsesField wanted, SWord* out) { return PollDevices(Controls, wanted, out); }
AxisPollFn axisSource = DeviceAxes;

PointerFlightFn pointerSource = nullptr;
// Whether the pointer's button holds the fire key down, so that its release
// lets go of the key only when the button pressed it.
bool pointerFiring = false;
// Whether the pointer has been moved off the centre since it became the
// source. Until it has, the keys fly alone (with their trim): a player who
// never touches the mouse is a keyboard pilot, not one holding a centred stick.
bool pointerEngaged = false;

void PointerFire(bool down) {
  if (down == pointerFiring) return;
  pointerFiring = down;
  SetKeyState(KeyTests, SHOOT, down, down);
}

// An offset of the pointer as a control deflection: full at a quarter of the
// view, clamped beyond.
std::int16_t PointerDeflection(std::int32_t fraction) {
  const std::int64_t v = static_cast<std::int64_t>(fraction) * AXIS_FULL / POINTER_FULL_DEFLECTION;
  return static_cast<std::int16_t>(v > AXIS_FULL ? AXIS_FULL : v < -AXIS_FULL ? -AXIS_FULL : v);
}

// While no stick axis steers the aileron or the elevator, the pointer does,
// each control only while none of its keys is held; the left button fires.
void PointerControls(FlightModel& model, AirItem& a, const SWord* axes) {
  PointerFlightInput p;
  if (!pointerSource || axes[0] != AXIS_NOVALUE || axes[1] != AXIS_NOVALUE || !pointerSource(p)) {
    PointerFire(false);
    return;
  }
  PointerFire(p.leftButton);
  if (p.x != 0 || p.y != 0) pointerEngaged = true;
  if (!pointerEngaged) return;
  if (model.leftKeyStep == 0 && model.rightKeyStep == 0) {
    model.keyboardStick = 0;
    a.aileron = PointerDeflection(p.x);
  }
  // Above the centre is the stick pushed forward, as a stick's axis reads.
  if (model.backKeyStep == 0 && model.forwardKeyStep == 0) {
    model.keyboardStick = 0;
    a.elevator = PointerDeflection(-p.y);
  }
}

void CopyRow(std::int16_t (&to)[STEPS], const std::int16_t (&from)[STEPS]) {
  for (int i = 0; i < STEPS; ++i) to[i] = from[i];
}

bool Held(KeyVal3D key) { return KeyPressedOrHeld(KeyTests, key); }

// A held key's counter climbs to 3; the step of each frame follows it.
std::int16_t KeyStep(std::uint16_t& counter, const std::int16_t* steps) {
  if (counter < 3) ++counter;
  return steps[counter];
}

// A pair of opposite keys on one control; returns whether either is held.
bool KeyPair(KeyVal3D negative, KeyVal3D positive, std::uint16_t& negCount, std::uint16_t& posCount,
             const std::int16_t* negSteps, const std::int16_t* posSteps, std::int16_t& out) {
  if (Held(negative)) {
    posCount = 0;
    out = static_cast<std::int16_t>(-KeyStep(negCount, negSteps));
    return true;
  }
  negCount = 0;
  if (Held(positive)) {
    out = KeyStep(posCount, posSteps);
    return true;
  }
  posCount = 0;
  out = 0;
  return false;
}

void ChangeSensitivity(FlightModel& model, int by) {
  const int level = model.sensitivity + by;
  if (level < 0 || level > SENSITIVITY_TOP) {
    Sound.PlaySample(SAMPLE_SENSITIVITY_AT_LIMIT, SENSITIVITY_VOLUME, 0);
    return;
  }
  model.sensitivity = static_cast<std::uint16_t>(level);
  Sound.PlaySample(SAMPLE_SENSITIVITY_CHANGED, SENSITIVITY_VOLUME, 0);
  CopyRow(backSteps, kBackRows[level]);
  CopyRow(forwardSteps, kForwardRows[level]);
  CopyRow(aileronSteps, kAileronRows[level]);
  SensitivityMessage(model);
}

std::int16_t AxisValue(SWord axis) { return static_cast<std::int16_t>(axis * 32767 / 32768); }

struct StartTables {
  StartTables() { ResetControlTables(); }
};
const StartTables startTables;

}  // namespace

void ResetControlTables() {
  CopyRow(backSteps, kStartBack);
  CopyRow(forwardSteps, kStartForward);
  CopyRow(aileronSteps, kStartAileron);
}

void SetControlAxisSource(AxisPollFn fn) { axisSource = fn ? fn : DeviceAxes; }

void SetPointerFlightSource(PointerFlightFn fn) {
  PointerFire(false);
  pointerSource = fn;
  pointerEngaged = false;
}

void PlayerControlStep(FlightModel& model, AirItem& a) {
  ReadPlayerControls(model, a);
  if (KeyPressed(KeyTests, GOHOME)) GroupGoHome(a);
  if (KeyPressed(KeyTests, REFORMATION)) {
    BreakOffAttack(a);
    QueueMessage(ThePersons.messages, MESSAGE_KIND_NOTICE, TEXT_ATTEMPTINGTOREGROUP, nullptr);
  }
}

void ReadPlayerControls(FlightModel& model, AirItem& a) {
  if (!Session.multiplayer && KeyPressed(KeyTests, CHEATLIFTKEY) && a.Y < CHEAT_LIFT_CEILING) a.Y += CHEAT_LIFT;
  if (KeyPressed(KeyTests, SENS_UP)) ChangeSensitivity(model, 1);
  if (KeyPressed(KeyTests, SENS_DOWN)) ChangeSensitivity(model, -1);

  KeyPair(ELEVATOR_BACK, ELEVATOR_FORWARD, model.backKeyStep, model.forwardKeyStep, backSteps, forwardSteps,
          a.elevator);
  KeyPair(AILERON_LEFT, AILERON_RIGHT, model.leftKeyStep, model.rightKeyStep, aileronSteps, aileronSteps, a.aileron);
  const bool rudderKey = KeyPair(RUDDER_LEFT, RUDDER_RIGHT, model.rudderLeftStep, model.rudderRightStep, kRudderSteps,
                                 kRudderSteps, a.rudder);

  SWord forces[4];
  axisSource(
      UsesBit(AU_FB_CTRLFORCE) | UsesBit(AU_FB_CTRLSTIFF) | UsesBit(AU_FB_CTRLSHAKE) | UsesBit(AU_FB_PILOTFORCES),
      forces);
  model.keyboardStick = 1;
  SWord axes[4] = {AXIS_NOVALUE, AXIS_NOVALUE, AXIS_NOVALUE, AXIS_NOVALUE};
  axisSource(UsesBit(AU_AILERON) | UsesBit(AU_ELEVATOR) | UsesBit(AU_RUDDER) | UsesBit(AU_THROTTLE), axes);
  if (axes[0] != AXIS_NOVALUE && model.leftKeyStep == 0 && model.rightKeyStep == 0) {
    model.keyboardStick = 0;
    a.aileron = AxisValue(axes[0]);
    ControlStiffness(model, a);
  }
  if (axes[1] != AXIS_NOVALUE && model.backKeyStep == 0 && model.forwardKeyStep == 0) {
    model.keyboardStick = 0;
    a.elevator = static_cast<std::int16_t>(-AxisValue(axes[1]));
  }
  PointerControls(model, a, axes);
  if (axes[2] != AXIS_NOVALUE && !rudderKey) a.rudder = AxisValue(axes[2]);
  if (axes[3] != AXIS_NOVALUE) {
    const std::int32_t m = axes[3] < 0 ? -axes[3] : axes[3];
    if (m != AXIS_FULL) a.throttle = static_cast<std::int16_t>(m * 101 / 32767);
  } else {
    ThrottleKeys(model, a);
  }
}

void ThrottleKeys(FlightModel&, AirItem& a) {
  if (a.fuel <= 0) return;
  std::int32_t t = a.throttle;
  if (KeyPressed(KeyTests, RPM_MIL) || KeyPressed(KeyTests, RPM_00)) t = 100;
  if (KeyPressed(KeyTests, RPM_MIN)) t = 0;
  auto nudge = [&](KeyVal3D key, std::int32_t by) {
    if (!Held(key)) return;
    t += by;
    if (t < 0) t = 0;
    if (t > 100) t = 100;
  };
  nudge(RPM_BIG_UP, 10);
  nudge(RPM_BIG_DOWN, -10);
  nudge(RPM_UP, 1);
  nudge(RPM_DOWN, -1);
  constexpr KeyVal3D tens[9] = {RPM_10, RPM_20, RPM_30, RPM_40, RPM_50, RPM_60, RPM_70, RPM_80, RPM_90};
  for (int i = 0; i < 9; ++i)
    if (KeyPressed(KeyTests, tens[i])) t = 10 * (i + 1);
  if (t < 0) t = 0;
  a.throttle = static_cast<std::int16_t>(t);
}

void SensitivityMessage(FlightModel& model) {
  QueueMessage(ThePersons.messages, MESSAGE_KIND_NOTICE,
               static_cast<std::uint16_t>(TEXT_SENSITIVITY0 + (model.sensitivity & 3)), nullptr);
}
