// Every view key of the flight's key map, pressed in a flight the way a
// player presses it: the whole program on the headless backends, from the
// main menu into a quick mission (the pilot kit clicks through and holds the
// aircraft level), the key and its modifier sent as the window messages of
// the keyboard. Each case puts the view where it starts (the cockpit key,
// the view keys' own set), presses what it needs first, then its key, and
// reads the view as it was before, while the key was held and after it was
// let go. The flights run in a child process each.
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "3d/viewsel.h"
#include "input/keytests.h"
#include "movecode/flycontrols.h"
#include "pilotkit.h"

namespace {

using namespace pilotkit;

// A key as the keyboard sends it: its scan code (0x100 and up for an
// extended key) and the modifier held with it.
enum Mod { PLAIN, SHIFT, CTRL, ALT };
struct Stroke {
  unsigned scan;
  Mod mod = PLAIN;
};

constexpr unsigned kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41, kF8 = 0x42,
                   kF9 = 0x43, kF10 = 0x44, kF11 = 0x57;
constexpr unsigned kKP7 = 0x47, kKP8 = 0x48, kKP9 = 0x49, kKPMinus = 0x4A, kKP4 = 0x4B, kKP5 = 0x4C, kKP6 = 0x4D,
                   kKPPlus = 0x4E, kKP1 = 0x4F, kKP2 = 0x50, kKP3 = 0x51, kKP0 = 0x52;
constexpr unsigned kHome = 0x147;
constexpr unsigned kQ = 0x10, kW = 0x11, kE = 0x12, kA = 0x1E, kD = 0x20, kH = 0x23, kZ = 0x2C, kX = 0x2D, kC = 0x2E,
                   kV = 0x2F, kN = 0x31, kComma = 0x33, kPeriod = 0x34, kBackspace = 0x0E, kLBracket = 0x1A,
                   kRBracket = 0x1B;

constexpr unsigned kShiftScan = 0x2A, kCtrlScan = 0x1D, kAltScan = 0x38;
constexpr std::uint32_t kAltFlag = 1u << 29;

void Send(unsigned scan, bool down, bool alt) {
  const os::UINT message = alt ? (down ? os::WM_SYSKEYDOWN : os::WM_SYSKEYUP) : (down ? os::WM_KEYDOWN : os::WM_KEYUP);
  std::uintptr_t l = static_cast<std::uintptr_t>(KeyBits(scan, !down));
  if (alt) l |= kAltFlag;
  os::headless::Post(message, 0, static_cast<os::LPARAM>(l));
}
unsigned ModifierScan(Mod m) { return m == SHIFT ? kShiftScan : m == CTRL ? kCtrlScan : kAltScan; }
void Down(const Stroke& s) {
  if (s.mod != PLAIN) Send(ModifierScan(s.mod), true, s.mod == ALT);
  Send(s.scan, true, s.mod == ALT);
}
void Up(const Stroke& s) {
  Send(s.scan, false, s.mod == ALT);
  if (s.mod != PLAIN) Send(ModifierScan(s.mod), false, s.mod == ALT);
}

// The key-map slot a stroke lands in, as the key table chooses it.
KeyVal3D BoundTo(const Stroke& s) {
  const int state = (s.scan & 0x100) ? KMS_EXTENDED
                    : s.mod == SHIFT ? KMS_SHIFT
                    : s.mod == CTRL  ? KMS_CTRL
                    : s.mod == ALT   ? KMS_ALT
                                     : KMS_PLAIN;
  return keytests::reftable3d->keyMap[s.scan & 0xFF][state];
}

// ---------------------------------------------------------------------------
// The view as a step of the flight finds it.

struct Seen {
  int mode = 0, targ = 0, options = 0;
  CameraRoutine camera = nullptr;
  bool cockpit = false, lookSaved = false;
  const CameraRig* rig = nullptr;
  std::int32_t distance = 0;
  std::int16_t heading = 0, pitch = 0, defaultHeading = 0, defaultPitch = 0;
  int glance = -1, snap = -1;  // the look record in use: of the glances, of the cockpit's looks
  std::int16_t lookPitch = 0;
  const ItemPos* target = nullptr;
  int targetClass = -1, targetSide = -1;
  const void* groundTarget = nullptr;
  const void *waypoint = nullptr, *routeWaypoint = nullptr;
  int status = -1;       // what the bar's status line says (a view change code)
  bool swapped = false;  // the view keys' own set
  std::uint32_t landDetail = 0;
  std::int32_t shade = 0;
  int sensitivity = 0;
};

int RecordIndex(const CameraRig* r, const CameraRig* records) {
  return r != nullptr && r >= records && r < records + LOOK_RECORDS ? static_cast<int>(r - records) : -1;
}

Seen Look() {
  const View& v = GameView;
  Seen s;
  s.mode = v.current.ViewMode;
  s.targ = v.current.ViewTarg;
  s.options = v.current.options;
  s.camera = v.camera;
  s.cockpit = v.inCockpit != 0;
  s.lookSaved = v.savedCamera != nullptr;
  s.rig = v.rig;
  if (v.rig != nullptr) {
    s.distance = v.rig->distance;
    s.heading = v.rig->heading;
    s.pitch = v.rig->pitch;
    s.defaultHeading = v.rig->defaultHeading;
    s.defaultPitch = v.rig->defaultPitch;
  }
  s.glance = RecordIndex(v.lookInUse, v.lookRecords);
  s.snap = RecordIndex(v.lookInUse, v.cockpitLookRecords);
  if (v.lookInUse != nullptr) s.lookPitch = v.lookInUse->pitch;
  s.target = v.target;
  if (v.target != nullptr) {
    s.targetClass = v.target->ClassCode();
    if (s.targetClass == ICC_AIR) s.targetSide = static_cast<const MobileItem*>(v.target)->Side();
  }
  s.groundTarget = v.groundTarget;
  s.waypoint = v.waypoint;
  if (const AirItem* a = TheFlightModel.aircraft) s.routeWaypoint = a->waypoint;
  if (const FlightScreen* f = CurrentFlightScreen()) s.status = f->statusCode;
  s.swapped = ((Settings.optionBits32 >> 21) & 1) != 0;
  s.landDetail = Settings.optionBits32 >> 24;
  s.shade = Settings.optionValue51;
  s.sensitivity = TheFlightModel.sensitivity;
  return s;
}

// Where the view looks from the nose, as the player sees it turn: the
// cockpit's rig turns the eye itself, an outside rig the camera round the
// aircraft (its angles are the eye's negated ones).
std::int32_t LookHeading(const Seen& s) { return s.cockpit ? s.heading : -s.heading; }
std::int32_t LookPitch(const Seen& s) { return s.cockpit ? s.pitch : -s.pitch; }

int PlayerSide() { return TheFlightModel.aircraft != nullptr ? TheFlightModel.aircraft->Side() : -1; }

// ---------------------------------------------------------------------------
// The cases.

// A check: "" when the view did what the key is for, else what it did.
using Check = std::function<std::string(const Seen& before, const Seen& during, const Seen& after)>;

struct Case {
  const char* what;
  KeyVal3D action;            // what the first key must be bound to
  std::vector<Stroke> keys;   // held together
  int hold;                   // steps held (1: a tap)
  std::vector<Stroke> first;  // tapped one after another before
  Check check;
  std::vector<Stroke> heldFirst = {};  // held for 10 steps before
};

std::string Expect(bool ok, const std::string& what) { return ok ? "" : what; }

std::string ModeIs(const Seen& s, int mode, CameraRoutine camera, bool cockpit) {
  std::ostringstream out;
  if (s.mode != mode) out << "view mode " << s.mode << ", not " << mode << "; ";
  if (s.camera != camera) out << "another camera; ";
  if (s.cockpit != cockpit) out << (s.cockpit ? "in" : "not in") << " the cockpit; ";
  return out.str();
}

// A target of a kind: an aircraft of the enemy's side or the own one.
Check AircraftTarget(int targ, bool enemy) {
  return [=](const Seen&, const Seen&, const Seen& a) {
    std::ostringstream out;
    if (a.targ != targ) out << "target kind " << a.targ << "; ";
    if (a.targetClass != ICC_AIR) out << "the target is not an aircraft; ";
    if (a.targetClass == ICC_AIR && (a.targetSide == PlayerSide()) == enemy)
      out << "the target is of side " << a.targetSide << "; ";
    return out.str();
  };
}

// The view turned from the nose: by dh in heading and dp in pitch (signs).
Check Turned(int dh, int dp) {
  return [=](const Seen& b, const Seen&, const Seen& a) {
    auto sign = [](std::int32_t v) { return (v > 0) - (v < 0); };
    const int h = sign(static_cast<std::int16_t>(LookHeading(a) - LookHeading(b)));
    const int p = sign(static_cast<std::int16_t>(LookPitch(a) - LookPitch(b)));
    return Expect(h == dh && p == dp, "turned by " + std::to_string(h) + ", " + std::to_string(p));
  };
}

// A glance while held: the look record of a direction, then the view back.
Check Glance(int record, bool raised) {
  return [=](const Seen& b, const Seen& d, const Seen& a) {
    std::ostringstream out;
    if (d.camera != LookCamera || d.glance != record) out << "no glance " << record << " while held; ";
    if (d.glance == record && d.lookPitch != (raised ? 8192 : 0)) out << "glance pitch " << d.lookPitch << "; ";
    if (a.camera != b.camera || a.lookSaved || a.mode != b.mode) out << "the view did not come back; ";
    return out.str();
  };
}

// A look from the cockpit that stays: a cockpit look record (and its pitch,
// unless kAnyPitch: the raise key raises or lowers them all).
constexpr int kAnyPitch = -1;
Check Snap(int record, int pitch = kAnyPitch) {
  return [=](const Seen&, const Seen&, const Seen& a) {
    std::ostringstream out;
    if (a.camera != LookCamera || a.snap != record) out << "cockpit look " << a.snap << ", not " << record << "; ";
    if (a.snap == record && pitch != kAnyPitch && a.lookPitch != pitch) out << "look pitch " << a.lookPitch << "; ";
    if (!a.cockpit) out << "not in the cockpit; ";
    return out.str();
  };
}

// The cockpit's looks raised 45 degrees, or lowered again if they were.
Check RaisedOrLowered() {
  return [](const Seen& b, const Seen&, const Seen& a) {
    return Expect(b.snap >= 0 && a.snap == b.snap && a.lookPitch == (b.lookPitch == 0 ? 8192 : 0),
                  "look pitch " + std::to_string(b.lookPitch) + " to " + std::to_string(a.lookPitch));
  };
}

Check ZoomedTo(bool farther) {
  return [=](const Seen& b, const Seen&, const Seen& a) {
    return Expect(a.rig == b.rig && (farther ? a.distance > b.distance : a.distance < b.distance),
                  "distance " + std::to_string(b.distance) + " to " + std::to_string(a.distance));
  };
}

Check RigReset() {
  return [](const Seen& b, const Seen&, const Seen& a) {
    return Expect(b.heading != b.defaultHeading && a.heading == a.defaultHeading && a.pitch == a.defaultPitch,
                  "heading " + std::to_string(b.heading) + " to " + std::to_string(a.heading));
  };
}

const Stroke kOutside{kF2};
const Stroke kSwap{kV};

std::vector<Case> ViewCases() {
  const auto mode = [](int m, CameraRoutine camera, bool cockpit) -> Check {
    return [=](const Seen&, const Seen&, const Seen& a) { return ModeIs(a, m, camera, cockpit); };
  };
  return {
      // The view modes.
      {"F1 from outside", INSIDETOG, {{kF1}}, 1, {kOutside}, mode(1, CockpitCamera, true)},
      {"F2", OUTSIDETOG, {{kF2}}, 1, {}, mode(3, OutsideCamera, false)},
      {"F3", PADLOCKTOG, {{kF3}}, 1, {}, AircraftTarget(1, true)},
      {"F4", CHASETOG, {{kF4}}, 1, {}, mode(7, PassByCamera, false)},
      {"F5", SATELLITOG, {{kF5}}, 1, {}, mode(5, OrbitCamera, false)},
      {"F6", INOUTTOG, {{kF6}}, 1, {}, mode(3, OutsideCamera, false)},
      {"F7", CHEATTOG, {{kF7}}, 1, {}, mode(9, NoCockpitCamera, false)},
      {"H",
       IMPACTTOG,
       {{kH}},
       1,
       {},
       [](const Seen& b, const Seen&, const Seen& a) {
         return Expect((a.options & 1) != (b.options & 1), "the impact view option stayed");
       }},
      {"V",
       VIEWMODETOG,
       {{kV}},
       1,
       {},
       [](const Seen& b, const Seen&, const Seen& a) { return Expect(a.swapped != b.swapped, "the key set stayed"); }},

      // Targets.
      {"F8", ENEMYVIEW, {{kF8}}, 1, {}, AircraftTarget(1, true)},
      {"Shift+F8", RESETENEMYVIEW, {{kF8, SHIFT}}, 1, {}, AircraftTarget(1, true)},
      {"F9", FRNDVIEW, {{kF9}}, 1, {}, AircraftTarget(2, false)},
      {"Shift+F9", RESETFRNDVIEW, {{kF9, SHIFT}}, 1, {}, AircraftTarget(2, false)},
      // The sample missions' routes name no ground targets: the ground
      // keys take the kind and find none.
      {"F10",
       GRNDTVIEW,
       {{kF10}},
       1,
       {},
       [](const Seen&, const Seen&, const Seen& a) {
         return Expect(a.targ == 3 && a.target == nullptr && a.mode == 1, "target kind " + std::to_string(a.targ));
       }},
      {"Shift+F10",
       RESETGRNDTVIEW,
       {{kF10, SHIFT}},
       1,
       {},
       [](const Seen& b, const Seen&, const Seen& a) {
         return Expect(a.targ == b.targ && a.groundTarget == nullptr && a.status == VCC_NOTARGET,
                       "status " + std::to_string(a.status));
       }},
      {"F11",
       WAYPTVIEW,
       {{kF11}},
       1,
       {},
       [](const Seen&, const Seen&, const Seen& a) {
         return Expect(a.targ == 4 && a.targetClass == ICC_WAYPOINT, "target kind " + std::to_string(a.targ));
       }},
      // Twice the waypoint key: the next waypoint; then the first-waypoint
      // key takes the route's own again.
      {"Shift+F11",
       RESETWAYPTVIEW,
       {{kF11, SHIFT}},
       1,
       {{kF11}, {kF11}},
       [](const Seen& b, const Seen&, const Seen& a) {
         return Expect(b.waypoint != a.waypoint && a.waypoint == a.routeWaypoint && a.targ == b.targ,
                       "the route's waypoint is not remembered");
       }},
      // No message names an item yet.
      {"N, no message",
       MSGVIEW,
       {{kN}},
       1,
       {},
       [](const Seen&, const Seen&, const Seen& a) {
         return Expect(a.targ == 0 && a.target == nullptr && a.status == VCC_NOTARGET,
                       "target kind " + std::to_string(a.targ) + ", status " + std::to_string(a.status));
       }},
      // The cockpit key in the cockpit: the bar says nothing.
      {"F1 in the cockpit",
       INSIDETOG,
       {{kF1}},
       1,
       {},
       [](const Seen&, const Seen&, const Seen& a) {
         return Expect(a.mode == 1 && a.status == 0, "status " + std::to_string(a.status));
       }},
      {"Backspace",
       RESETVIEW,
       {{kBackspace}},
       1,
       {{kF8}},
       [](const Seen& b, const Seen&, const Seen& a) {
         return Expect(b.targ == 1 && a.targ == 0 && a.target == nullptr && a.mode == 1, "the target stayed");
       }},

      // The camera: reset, nearer, farther.
      {"KP5", ROTRESET, {{kKP5}}, 1, {kOutside}, RigReset(), {{kD, SHIFT}}},
      {"Home", ROTRESET, {{kHome}}, 1, {kOutside}, RigReset(), {{kD, SHIFT}}},
      {"KP+", ZOOMOUT, {{kKPPlus}}, 10, {kOutside}, ZoomedTo(false)},
      {"KP-", ZOOMIN, {{kKPMinus}}, 10, {kOutside}, ZoomedTo(true)},
      {"Shift+KP+", BIGZOOMOUT, {{kKPPlus, SHIFT}}, 10, {kOutside}, ZoomedTo(false)},
      {"Shift+KP-", BIGZOOMIN, {{kKPMinus, SHIFT}}, 10, {kOutside}, ZoomedTo(true)},

      // Turning the view, outside (Shift) and in the cockpit (Ctrl, fast).
      {"Shift+W", ROTUP, {{kW, SHIFT}}, 5, {kOutside}, Turned(0, 1)},
      {"Shift+E", ROTUPRIGHT, {{kE, SHIFT}}, 5, {kOutside}, Turned(1, 1)},
      {"Shift+D", ROTRIGHT, {{kD, SHIFT}}, 5, {kOutside}, Turned(1, 0)},
      {"Shift+C", ROTDNRIGHT, {{kC, SHIFT}}, 5, {kOutside}, Turned(1, -1)},
      {"Shift+X", ROTDOWN, {{kX, SHIFT}}, 5, {kOutside}, Turned(0, -1)},
      {"Shift+Z", ROTDNLEFT, {{kZ, SHIFT}}, 5, {kOutside}, Turned(-1, -1)},
      {"Shift+A", ROTLEFT, {{kA, SHIFT}}, 5, {kOutside}, Turned(-1, 0)},
      {"Shift+Q", ROTUPLEFT, {{kQ, SHIFT}}, 5, {kOutside}, Turned(-1, 1)},
      {"Ctrl+W", BIGROTUP, {{kW, CTRL}}, 3, {}, Turned(0, 1)},
      {"Ctrl+E", BIGROTUPRIGHT, {{kE, CTRL}}, 3, {}, Turned(1, 1)},
      {"Ctrl+D", BIGROTRIGHT, {{kD, CTRL}}, 3, {}, Turned(1, 0)},
      {"Ctrl+C", BIGROTDNRIGHT, {{kC, CTRL}}, 3, {}, Turned(1, -1)},
      {"Ctrl+X", BIGROTDOWN, {{kX, CTRL}}, 3, {}, Turned(0, -1)},
      {"Ctrl+Z", BIGROTDNLEFT, {{kZ, CTRL}}, 3, {}, Turned(-1, -1)},
      {"Ctrl+A", BIGROTLEFT, {{kA, CTRL}}, 3, {}, Turned(-1, 0)},
      {"Ctrl+Q", BIGROTUPLEFT, {{kQ, CTRL}}, 3, {}, Turned(-1, 1)},

      // Glances while held; raised with Ctrl, or with 0 held.
      {"Shift+KP9", LOOKNE, {{kKP9, SHIFT}}, 5, {}, Glance(0, false)},
      {"Shift+KP6", LOOKE, {{kKP6, SHIFT}}, 5, {}, Glance(1, false)},
      {"Shift+KP3", LOOKSE, {{kKP3, SHIFT}}, 5, {}, Glance(2, false)},
      {"Shift+KP2", LOOKS, {{kKP2, SHIFT}}, 5, {}, Glance(3, false)},
      {"Shift+KP1", LOOKSW, {{kKP1, SHIFT}}, 5, {}, Glance(4, false)},
      {"Shift+KP4", LOOKW, {{kKP4, SHIFT}}, 5, {}, Glance(5, false)},
      {"Shift+KP7", LOOKNW, {{kKP7, SHIFT}}, 5, {}, Glance(6, false)},
      {"Shift+KP8", LOOKN, {{kKP8, SHIFT}}, 5, {}, Glance(7, false)},
      {"Ctrl+KP9", LOOKUPNE, {{kKP9, CTRL}}, 5, {}, Glance(0, true)},
      {"Ctrl+KP6", LOOKUPE, {{kKP6, CTRL}}, 5, {}, Glance(1, true)},
      {"Ctrl+KP3", LOOKUPSE, {{kKP3, CTRL}}, 5, {}, Glance(2, true)},
      {"Ctrl+KP2", LOOKUPS, {{kKP2, CTRL}}, 5, {}, Glance(3, true)},
      {"Ctrl+KP1", LOOKUPSW, {{kKP1, CTRL}}, 5, {}, Glance(4, true)},
      {"Ctrl+KP4", LOOKUPW, {{kKP4, CTRL}}, 5, {}, Glance(5, true)},
      {"Ctrl+KP7", LOOKUPNW, {{kKP7, CTRL}}, 5, {}, Glance(6, true)},
      {"Ctrl+KP8", LOOKUPN, {{kKP8, CTRL}}, 5, {}, Glance(7, true)},
      {"KP0 with Shift+KP4", LOOKUPTOG, {{kKP0}, {kKP4, SHIFT}}, 5, {}, Glance(5, true)},

      // Looks from the cockpit that stay; the raising keys last, as they
      // raise all eight.
      {"Alt+KP9", AROTUPRIGHT, {{kKP9, ALT}}, 1, {kOutside}, Snap(0)},
      {"Alt+KP6", AROTRIGHT, {{kKP6, ALT}}, 1, {}, Snap(1)},
      {"Alt+KP3", AROTDNRIGHT, {{kKP3, ALT}}, 1, {}, Snap(2)},
      {"Alt+KP2", AROTDOWN, {{kKP2, ALT}}, 1, {}, Snap(3)},
      {"Alt+KP1", AROTDNLEFT, {{kKP1, ALT}}, 1, {}, Snap(4)},
      {"Alt+KP4", AROTLEFT, {{kKP4, ALT}}, 1, {}, Snap(5)},
      {"Alt+KP7", AROTUPLEFT, {{kKP7, ALT}}, 1, {}, Snap(6)},
      {"Alt+KP8", AROTUP, {{kKP8, ALT}}, 1, {}, Snap(7)},
      {"Alt+KP5", ROTRESET2, {{kKP5, ALT}}, 1, {}, Snap(LOOK_UP, 16384)},
      {"Alt+KP-", APANLEFT, {{kKPMinus, ALT}}, 1, {{kKP6, ALT}}, Snap(0)},
      {"Alt+KP+", APANRIGHT, {{kKPPlus, ALT}}, 1, {{kKP6, ALT}}, Snap(2)},

      // With the view keys swapped, in the cockpit: the turning keys give
      // the looks that stay, and , and . step them round.
      {"Shift+D swapped", ROTRIGHT, {{kD, SHIFT}}, 1, {kSwap}, Snap(1)},
      {"KP5 swapped", ROTRESET, {{kKP5}}, 1, {kSwap}, Snap(LOOK_UP, 16384)},
      {",", PANLEFT, {{kComma}}, 1, {kSwap, {kD, SHIFT}}, Snap(0)},
      {".", PANRIGHT, {{kPeriod}}, 1, {kSwap, {kD, SHIFT}}, Snap(2)},
      {"Ctrl+D swapped", BIGROTRIGHT, {{kD, CTRL}}, 3, {kSwap}, Turned(1, 0)},
      {"Alt+KP0", AZOOMOUT, {{kKP0, ALT}}, 1, {{kKP6, ALT}}, RaisedOrLowered()},
      {"KP+ swapped", ZOOMOUT, {{kKPPlus}}, 1, {kSwap, {kD, SHIFT}}, RaisedOrLowered()},

      // The landscape's detail and the elevator keys' sensitivity.
      {"D",
       DETAILUP,
       {{kD}},
       1,
       {},
       [](const Seen& b, const Seen&, const Seen& a) {
         return Expect(a.landDetail != b.landDetail || a.shade != b.shade, "the detail stayed");
       }},
      {"]",
       SENS_UP,
       {{kRBracket}},
       1,
       {{kLBracket}},
       [](const Seen& b, const Seen&, const Seen& a) {
         return Expect(a.sensitivity == b.sensitivity + 1, "sensitivity " + std::to_string(a.sensitivity));
       }},
      {"[",
       SENS_DOWN,
       {{kLBracket}},
       1,
       {{kRBracket}},
       [](const Seen& b, const Seen&, const Seen& a) {
         return Expect(a.sensitivity == b.sensitivity - 1, "sensitivity " + std::to_string(a.sensitivity));
       }},
  };
}

// ---------------------------------------------------------------------------
// The run: a pilot that flies level and plays the cases one after another.

struct Runner {
  std::vector<Case> cases;
  std::size_t at = 0;
  enum Stage { START, RESET, FIRST, HELD_FIRST, PRESS, HOLD, AFTER, DONE } stage = START;
  int wait = 0;
  std::size_t first = 0;
  Seen before, during;
  std::vector<std::string> failures;
  bool wholeMap = false;  // the cases are to cover every view action of the map
  bool coverageChecked = false;
  int startDelay = 60;  // steps before the first case: the flight settles
};
Runner* runner = nullptr;

void Tap(const Stroke& s) {
  Down(s);
  Up(s);
}

// Every action of the view's key tables, the view-key set toggle, the
// raised-glance key, the detail and sensitivity keys: bound to a key.
// Left out: the first-message key (it does nothing), the second set of
// raised glances (the same glances again) and the hidden sequence.
void CheckEveryActionBound(Runner& run) {
  std::set<KeyVal3D> bound;
  for (int scan = 1; scan < KEYMAP_SCANCODES; ++scan)
    for (int state = 0; state < KEYMAP_SHIFTSTATES; ++state)
      if (KeyVal3D a = keytests::reftable3d->keyMap[scan][state]) bound.insert(a);
  std::set<KeyVal3D> wanted = {VIEWMODETOG, LOOKUPTOG, DETAILUP, SENS_UP, SENS_DOWN};
  const View& v = GameView;
  for (const ViewKeyEntry* table : {v.keysA, v.keysB, v.keysC, v.keysD, v.keysE, v.keysF, v.keysG, v.keysH, v.keysI})
    for (const ViewKeyEntry* e = table; e != nullptr && e->routine != nullptr; ++e) wanted.insert(e->key);
  const std::set<KeyVal3D> unbound = {RESETMSG, ROOKUPNE, ROOKUPE,  ROOKUPSE, ROOKUPS,
                                      ROOKUPSW, ROOKUPW,  ROOKUPNW, ROOKUPN};
  for (KeyVal3D a : wanted)
    if (unbound.count(a) == 0 && bound.count(a) == 0)
      run.failures.push_back("action " + std::to_string(a) + " has no key");
  // And each of them has a case here.
  std::set<KeyVal3D> tried;
  for (const Case& c : run.cases) tried.insert(c.action);
  for (KeyVal3D a : wanted)
    if (unbound.count(a) == 0 && tried.count(a) == 0)
      run.failures.push_back("action " + std::to_string(a) + " is not tried");
}

void PlayCases(Flight& r, const AirItem& a) {
  Stick(r, HoldRoll(a, 0), HoldPitch(a, 0));
  Runner& run = *runner;
  if (run.wait > 0) {
    --run.wait;
    return;
  }
  if (run.at >= run.cases.size()) {
    if (run.stage != Runner::DONE) {
      run.stage = Runner::DONE;
      r.leave = true;
    }
    return;
  }
  const Case& c = run.cases[run.at];
  switch (run.stage) {
    case Runner::START:
      if (run.wholeMap && !run.coverageChecked) {
        CheckEveryActionBound(run);
        run.coverageChecked = true;
      }
      run.wait = run.startDelay;
      run.stage = Runner::RESET;
      break;
    case Runner::RESET:
      // The cockpit, and the view keys' plain set.
      if ((Settings.optionBits32 >> 21) & 1) Tap(kSwap);
      Tap({kF1});
      run.first = 0;
      run.stage = Runner::FIRST;
      run.wait = 3;
      break;
    case Runner::FIRST:
      if (run.first < c.first.size()) {
        Tap(c.first[run.first++]);
        run.wait = 3;
        break;
      }
      for (const Stroke& s : c.heldFirst) Down(s);
      run.stage = Runner::HELD_FIRST;
      run.wait = c.heldFirst.empty() ? 0 : 10;
      break;
    case Runner::HELD_FIRST:
      for (const Stroke& s : c.heldFirst) Up(s);
      run.stage = Runner::PRESS;
      run.wait = c.heldFirst.empty() ? 0 : 3;
      break;
    case Runner::PRESS: {
      const KeyVal3D bound = BoundTo(c.keys.front());
      if (bound != c.action) {
        run.failures.push_back(std::string(c.what) + ": bound to action " + std::to_string(bound) + ", not " +
                               std::to_string(c.action));
        ++run.at;
        run.stage = Runner::RESET;
        break;
      }
      // The bar's status line is cleared, so that the check reads this key's
      // answer.
      if (FlightScreen* f = CurrentFlightScreen()) f->statusCode = 0;
      run.before = Look();
      for (const Stroke& s : c.keys) Down(s);
      run.stage = Runner::HOLD;
      run.wait = c.hold;
      break;
    }
    case Runner::HOLD:
      run.during = Look();
      for (auto s = c.keys.rbegin(); s != c.keys.rend(); ++s) Up(*s);
      run.stage = Runner::AFTER;
      run.wait = 4;
      break;
    case Runner::AFTER: {
      const std::string why = c.check(run.before, run.during, Look());
      if (!why.empty()) run.failures.push_back(std::string(c.what) + ": " + why);
      ++run.at;
      run.stage = Runner::RESET;
      break;
    }
    case Runner::DONE:
      break;
  }
}

// Flies a quick mission in a child process with the cases at the keys; the
// report: one line for each case that failed, then the run's own faults.
std::vector<std::string> FlyCases(int missionRow, int startDelay, std::vector<Case> cases, bool wholeMap) {
  std::string text;
  int status = 0;
  const bool ok = RunInChild(
      [&] {
        Runner run;
        run.cases = std::move(cases);
        run.startDelay = startDelay;
        run.wholeMap = wholeMap;
        runner = &run;
        Flight r;
        r.opt.aircraftRow = 0;
        r.opt.missionRow = missionRow;
        r.opt.pilot = PlayCases;
        r.opt.maxSteps = 6000;
        FlyHere(r);
        runner = nullptr;
        std::ostringstream out;
        for (const std::string& f : run.failures) out << f << '\n';
        if (!r.fatal.empty()) out << "fatal: " << r.fatal << '\n';
        if (run.at < run.cases.size()) out << "the flight ended at case " << run.at << '\n';
        return out.str();
      },
      text, status);
  if (!ok) return {"the flight's process ended abnormally (status " + std::to_string(status) + ")"};
  std::vector<std::string> failures;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) failures.push_back(line);
  return failures;
}

// Stalking Prey: the enemy patrol is in reach from the start, the flight
// round the player.
TEST(ViewKeys, EveryViewKeyWorksInFlight) {
  const std::vector<std::string> failures = FlyCases(6, 60, ViewCases(), true);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// One on One, once the scout has been reported: the message key follows
// the item of the message.
TEST(ViewKeys, TheMessageKeyFollowsTheItemOfAMessage) {
  const std::vector<Case> cases = {
      {"N",
       MSGVIEW,
       {{kN}},
       1,
       {},
       [](const Seen&, const Seen&, const Seen& a) {
         return Expect(a.targ == 5 && a.target != nullptr && a.target == MessageSubject(GameView.messageSlot),
                       "target kind " + std::to_string(a.targ));
       }},
  };
  const std::vector<std::string> failures = FlyCases(3, 1300, cases, false);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace
