// The View: the one camera of the program, itself an item (its eye) that the
// frame, the sound layer and the simulation read like any other, extended
// with everything that decides where the eye is: the item it follows, an
// optional target, the view mode and target kind, the camera placements
// (rigs), the key tables that map view keys to camera actions, and the
// state of the crash, impact and look views.
//
// Per frame the 3-D frame calls UpdateCamera, which runs the view keys and
// then the camera routine that the current view mode installed; the eye's
// X, Y, Z and Heading, Pitch, Roll are then what the frame draws from. The
// eye's angles are kept negated, so MakeRotationMatrix of them is the
// world-to-view matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "3d/simlink.h"
#include "H/keyval3d.h"

struct View;
struct WindowNode;

struct ViewSpec {
  std::uint8_t ViewTarg;   // 0 none, 1 enemy, 2 friend, 3 ground, 4 waypoint, 5 message item
  std::uint8_t ViewMode;   // 0-9, see the set-ups in viewsel.cpp
  std::uint8_t options;    // bit 0: impact view on
  std::uint8_t speed;      // default 50
  std::uint8_t smoothing;  // 0 none, 1 or 2
  std::uint8_t changeCode;
  std::uint8_t targetChanged;
};
static_assert(sizeof(ViewSpec) == 7);

// Change codes left in ViewSpec::changeCode by the view keys (read by the
// in-flight screen).
enum ViewChangeCode : std::uint8_t {
  VCC_TARGETCHANGED = 0,
  VCC_VIEWCHANGED = 1,
  VCC_IMPACTON = 2,
  VCC_IMPACTOFF = 3,
  VCC_TARGETNOTSHOWN = 4,  // a target key in a view that shows no target
  VCC_SAMETARGET = 5,
  VCC_NOTARGET = 6,
  VCC_OUTOFVIEW = 7,
};

// A camera placement: current values, and the defaults a reset returns to.
struct CameraRig {
  std::int32_t distance;
  std::int16_t heading, pitch, roll;
  std::int32_t defaultDistance;
  std::int16_t defaultHeading, defaultPitch, defaultRoll;
};

// The rigs in the View's order.
enum ViewRigIndex {
  RIG_CRASH = 0,
  RIG_PADLOCK,
  RIG_SPARE2,
  RIG_COCKPIT,
  RIG_SPARE4,
  RIG_OUTPADLOCK,
  RIG_OUTSIDE,
  RIG_REVPADLOCK,
  RIG_SATELLITE,
  RIG_NEARSATELLITE,
  RIG_PASSBY,
  RIG_CHASE,
  RIG_NOCOCKPIT,
  VIEW_RIGS
};

// Eight look directions, north-east round to north, then straight up.
inline constexpr int LOOK_RECORDS = 9;
inline constexpr int LOOK_UP = 8;

struct WobbleRecord {
  std::int32_t amplitude;
  std::uint16_t phase;  // a negative phase (as signed) starts a new wobble
  std::int32_t step;
  std::int16_t sign;  // 1 or -1
};

// What battlefield scripts ask of the view: battlefield globals 115 to 126,
// in this order. A nonzero tracked-item UID makes the next camera update
// apply the request.
struct ScriptedViewRequest {
  std::int32_t viewTarg;
  std::int32_t viewMode;
  std::int32_t smoothing;
  std::int32_t speed;
  std::int32_t minDistance;
  std::int32_t headHeading;
  std::int32_t headPitch;
  std::int32_t rollRate;
  std::int32_t headingRate;
  std::int32_t trackedItemUID;
  std::int32_t trackedTargetUID;
  std::int32_t pitchRate;
};
static_assert(sizeof(ScriptedViewRequest) == 48);
inline constexpr int VIEW_REQUEST_FIRSTGLOBAL = 115;

// Camera routines (run once a frame) and the actions of the key tables.
using CameraRoutine = void (*)(View&);
using ViewKeyRoutine = void (*)(View&, std::uint8_t param);

// One key of a view key table; a table ends at an entry whose routine is null.
struct ViewKeyEntry {
  KeyVal3D key;
  ViewKeyRoutine routine;
  std::uint8_t param;
};

// A marker for an aircraft outside the window: a position in logical units
// of the window, a size, and the edges it was clamped to.
struct EdgeMarker {
  std::int32_t x, y;
  std::uint8_t size;
  std::uint8_t flags;  // 1 right, 2 left, 4 bottom, 8 top
  std::uint8_t spare;
};
inline constexpr std::uint8_t MARKER_RIGHT = 1, MARKER_LEFT = 2, MARKER_BOTTOM = 4, MARKER_TOP = 8;

// Bits of View::crashFlags.
inline constexpr std::uint8_t CRASH_ACTIVE = 0x01;  // crash or end view running
inline constexpr std::uint8_t SHAKE_HEAVY = 0x0E;   // 3-bit counter, bits 1-3
inline constexpr std::uint8_t SHAKE_LIGHT = 0x70;   // 3-bit counter, bits 4-6

struct View : MobileItem {  // the eye item, class code 9 once constructed
  // Outside views' wobble, and the camera distance limits.
  WobbleRecord wobble[3];
  std::int32_t minDistanceBase;  // 160 unless SetViewDistance says otherwise
  std::int32_t maxDistance;      // 0x30000
  std::int32_t minDistance;      // the base, halved in Direct3D modes
  std::int32_t impactCountdown;  // hundredths left of an impact view

  Item* playerItem;  // the item given to ResetView
  Item* viewedItem;  // what the camera is attached to
  ItemPos* target;   // an item or a waypoint; null for none
  Item* enemyTarget;
  Item* friendTarget;
  Item* impactPoint;  // the embedded item shown by a running impact view
  Item* groundTarget;
  Item* groundTargetBase;  // the item a member stand-in belongs to
  Item* messageItem;
  WaypointItem* waypoint;

  const ViewKeyEntry* keysA;  // targets
  const ViewKeyEntry* keysB;  // mode toggles
  const ViewKeyEntry* keysC;  // impact view
  CameraRig head;             // the current rig after offsets, each frame
  CameraRig* rig;             // the placement in use
  CameraRig rigs[VIEW_RIGS];
  CameraRig lookRecords[LOOK_RECORDS];         // the look keys
  CameraRig cockpitLookRecords[LOOK_RECORDS];  // the cockpit look keys
  CameraRig* look;                             // current record of the look keys
  CameraRig* cockpitLook;                      // current record of the cockpit look keys
  CameraRig* lookInUse;                        // the record LookCamera follows; null outside a look view
  CameraRig* savedLook;                        // lookInUse when a look view began
  const ViewKeyEntry* keysD;                   // rig keys
  const ViewKeyEntry* keysE;                   // alternative rig keys
  const ViewKeyEntry* keysF;                   // look keys
  const ViewKeyEntry* keysG;
  const ViewKeyEntry* keysH;  // cockpit look keys
  const ViewKeyEntry* keysI;  // alternative cockpit look keys

  std::uint8_t inCockpit;  // 1 when the eye is in the cockpit
  std::uint8_t savedInCockpit;
  std::uint8_t noTarget;                         // the last search found nothing
  std::uint8_t targetInView;                     // the target lies in the view pyramid
  std::uint8_t direct3D;                         // the display is not 8-bit
  std::uint8_t padlock;                          // the padlock view follows a target from outside
  std::uint8_t viewControl;                      // zoom and rotate bits from on-screen buttons (the preview)
  std::uint8_t keyAgain;                         // a target key pressed again this frame
  std::int16_t frameTime;                        // the clock's frame delta, hundredths
  std::int16_t headTurnH, headTurnP, headTurnR;  // from the input devices' view axes
  std::int16_t extraDistance;
  std::uint16_t wantedH, wantedP, wantedR;  // built by the camera routine
  std::uint16_t shownH, shownP, shownR;     // the smoothed copy the eye takes

  Item embedded[2];  // the first stands in for a group member, the second is the impact point
  std::int32_t messageSlot;
  std::uint8_t crashCode;
  std::uint8_t SceneTint[3];  // set by the 3-D frame
  std::uint8_t optionMirror;  // the alternative-keys option bit
  std::uint8_t hiddenMode;    // the hidden sequence's flag and state
  std::uint8_t sequenceState;
  std::uint8_t rendererByte;    // set by the shape interpreter, read by the 3-D renderer
  std::uint8_t crashState;      // 0 none; 2, 3, 4 or 8 after SetCrashView
  std::uint8_t directionCode;   // 0-8: where the padlock target lies from the eye
  std::uint8_t crashFlags;      // CRASH_ACTIVE and the two shake counters
  std::int32_t maxTargetRange;  // 436864, or 0x7FFFFFFF in a multiplayer game
  ViewSpec current;
  ViewSpec saved;        // while a look view runs
  ViewSpec impactSaved;  // while the impact view runs
  std::int32_t targetRange;
  std::uint16_t targetBearing;
  std::int32_t enemyRange, friendRange;
  std::int16_t speedFactor;     // speed byte x 655 / 50
  std::int32_t keyRepeat;       // rotate-key steps this frame
  CameraRoutine pendingAction;  // set by a mode-toggle key, run after the toggles
  CameraRoutine camera;         // run once per frame
  CameraRoutine savedCamera;    // while a look view runs; null otherwise
  Item* passByPoint;            // where the pass-by eye sits
  Item* passByVelocity;         // X and Z hold that point's velocity

  // The padlock's last relative heading and pitch, and a one-frame request
  // to skip smoothing.
  std::uint16_t padlockLastH, padlockLastP;
  std::uint8_t skipSmoothing;

  // The developer's debug flag: while set, the information bar shows the
  // viewed item's UID, map square and position in place of its panels.
  // Nothing in the game sets it (0 from the start).
  std::uint8_t debugFlag;
};

extern View GameView;

// The scripted request, one for the program; battlefield globals 115 to 126
// are its words.
inline ScriptedViewRequest ViewRequest{};

// Construction and the mission's set-up.
void InitView(View& view);               // GameView is built by it at program start
void DestroyView(View& view);            // frees the embedded items' animation data
void ResetView(View& view, Item* item);  // a new player aircraft
void ResetCameraState(View& view);
void SetView(View& view, const ViewSpec& wanted);
void SetViewDistance(View& view, std::int32_t minimum, std::int32_t maximum);
// The player's flight ends (reason 0 crash, 1 shot down, 2 landed), or a hit.
void SetCrashView(View& view, int reason, int code);
void SetImpactView(View& view, const Item& item);
// The front end's model preview.
void SetPreviewView(View& view);
void UpdatePreviewView(View& view);
void ResetViewOffsets(View& view);
void SetViewFlags(View& view, std::uint8_t bits);
void ClearViewFlags(View& view, std::uint8_t bits);
void ApplyPendingViewRequest(View& view);

// Once per frame, before the frame draws: view keys, then the camera.
void UpdateCamera(View& view);

// Queries.
inline bool InCockpit(const View& view) { return view.inCockpit != 0; }
bool ViewHasFixedEye(const View& view);  // a look view is active
void GetEyeAngles(const View& view, std::uint16_t& h, std::uint16_t& p, std::uint16_t& r);
Item* GetViewItem(const View& view);
void SetViewItemShape(View& view, std::uint16_t shape);
// The angles of the frame's cockpit pass.
void GetCockpitAngles(const View& view, std::uint16_t& h, std::uint16_t& p, std::uint16_t& r);
// Edge markers for aircraft outside the window (only with settings option
// bit 15); each returns the count written, at most n.
int ListOffscreenMarkers(View& view, const WindowNode& window, EdgeMarker* markers, int n);
int TargetEdgeMarker(View& view, const WindowNode& window, EdgeMarker* markers, int n);

// The routines of the key tables and the view-mode set-ups; the tables and
// the toggles call them, and so may the simulation.
void ClearTarget(View& view);
void SelectEnemyTarget(View& view);
void SelectFriendTarget(View& view);
void SelectGroundTarget(View& view);
void SelectWaypointTarget(View& view);
void SelectMessageTarget(View& view);
void FirstEnemyTarget(View& view);
void FirstFriendTarget(View& view);
void FirstGroundTarget(View& view);
void FirstWaypoint(View& view);
void TogglePadlock(View& view);
bool AttachTarget(View& view);
bool InViewPyramid(const View& view, const ItemPos& item);
void SetupViewMode(View& view, int mode);  // the set-up of a view mode, 0-9

// The mode toggles of the key table B.
void InsideToggle(View& view);  // the own cockpit, whatever the view or its target
void OutsideToggle(View& view);
void SatelliteToggle(View& view);
void ChaseToggle(View& view);
void NoCockpitToggle(View& view);
void InOutToggle(View& view);

// Camera routines.
void CockpitCamera(View& view);
void LookCamera(View& view);
void NoCockpitCamera(View& view);
void OutsideCamera(View& view);
void OrbitCamera(View& view);
void OutsidePadlockCamera(View& view);
void ReversePadlockCamera(View& view);
void ChaseCamera(View& view);
void PassByCamera(View& view);
void PadlockCamera(View& view);
void InvalidCamera(View& view);

// Key actions on the current rig, and the look views.
void ZoomView(View& view, std::uint8_t param);
void RotateView(View& view, std::uint8_t param);
void ResetRig(View& view, std::uint8_t param = 0);
void LookKeys(View& view, std::uint8_t code);
void CockpitLookKeys(View& view, std::uint8_t code);
void ViewKeys(View& view);

// Shared steps of the camera routines.
void SmoothEyeAngles(View& view);
// Moves the eye back from `base` along the shown angles, and keeps it 500
// above the ground.
void PlaceEye(View& view, const ItemPos& base);
void CameraWobble(View& view);
void ApplyViewOffsets(View& view);  // the scripted turn rates, then the head record
void HeadLimits(View& view, CameraRig& rig);
// The item's angles composed with the head record and head turn, negated
// into the wanted angles.
void ComposeCockpitAngles(View& view, const Item& item);
void OutsideAngles(View& view);  // the head turn and head record added to the wanted angles
void ChaseSetup(View& view);
void PassBySetup(View& view);
// Where the padlock target at offset (x, y, z) from the eye lies, for eye
// angles h, p, r: 0 ahead, 1-8 round it.
std::uint8_t PadlockDirection(std::uint16_t h, std::uint16_t p, std::uint16_t r, std::int32_t x, std::int32_t y,
                              std::int32_t z);

// The ground height the eye is kept above; the landscape's by default.
void SetViewGroundHook(std::int32_t (*height)(const Item& item));

inline constexpr const char* VIEWSEL_SRC = "C:3d\\viewsel";

// Internals shared by the view's files.
namespace viewsel {
bool OptionBit(int n);
bool Multiplayer();
std::int32_t ShapeSize(const ItemPos& item);  // the shape's radius measure; 0 for shape 0 and waypoints
std::int32_t GroundUnder(const Item& item);
// The height the frame draws an item at: an item standing on the ground
// (Y 0 or less) stands -Y above it. The item is not changed.
std::int32_t DrawnHeight(const ItemPos& item);
// The eye at the item, the wanted angles cleared or taken by class.
void EyeFromItem(View& view, const Item& item, bool byClass);
[[noreturn]] void ViewFatal(int line);
void CockpitReset();
// A target's position (a waypoint's through WaypointPosition).
void TargetPosition(const ItemPos& target, std::int32_t& x, std::int32_t& y, std::int32_t& z);
// The side of an aircraft or mobile (the top two bits of its movecode byte); 0
// for other kinds.
int SideOf(const Item& item);
bool IsMobile(const Item& item);
// Range, heading and pitch from one point to another, for any two world
// positions.
void RangeBetween(std::int32_t fromX, std::int32_t fromY, std::int32_t fromZ, std::int32_t toX, std::int32_t toY,
                  std::int32_t toZ, std::int32_t& range, std::uint16_t& heading, std::uint16_t& pitch);
inline void ResetRigToDefaults(CameraRig& r) {
  r.distance = r.defaultDistance;
  r.heading = r.defaultHeading;
  r.pitch = r.defaultPitch;
  r.roll = r.defaultRoll;
}
}  // namespace viewsel
