// The View record, its view modes and how they change: construction, the
// mode set-ups, SetView, the key tables and the view keys, the mode toggles,
// the look keys, the crash view and the preview. The per-frame cameras are
// in viewcam.cpp, the target choices in viewtarg.cpp.
#include "3d/viewsel.h"

#include <algorithm>

#include "3d/3dcode.h"
#include "3d/animdata.h"
#include "3d/ground.h"
#include "3d/shapes.h"
#include "geom3d/transform.h"
#include "bfields/uidtable.h"
#include "general/commsession.h"
#include "general/controls.h"
#include "general/gameclock.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "input/devices.h"
#include "input/keytests.h"

// Chooses what the single in-flight camera shows and turns key presses, scripts and crashes into
// changes of its state. Each mode set-up picks a rig (distance and angles), a camera routine and a
// cockpit flag. Most toggle keys queue their set-up in pendingAction, and ViewKeys runs it later
// in the same pass, so the slot holds one routine at a time. A held look saves the camera and the
// ViewSpec and restores them on release. GameView must be built by InitView and given a rig before
// any of the rest runs, since the rig pointer is used unchecked.
View GameView{};

namespace {

// The rigs' defaults, in the View's order: distance, heading, pitch.
struct RigDefault {
  // Angles are 16-bit fractions of a turn: 16384 is 90 degrees, so the crash rig's pitch of 5461
  // is about 30 degrees and its heading of -24576 is -135.
  std::int32_t distance;
  std::int16_t heading, pitch;
};
constexpr RigDefault RIG_DEFAULTS[VIEW_RIGS] = {
    {640, -24576, 5461},  // crash, impact and preview
    {256, 0, 0},          // padlock
    {256, 0, 3700},       // spare
    {256, 0, 0},          // cockpit
    {256, 0, 1092},       // spare
    {256, 0, 1820},       // outside padlock
    {256, 0, 1820},       // outside
    {256, 0, 1820},       // reverse padlock
    {4096, 0, 16384},     // satellite
    {256, 0, 16384},      // near satellite
    {256, 0, 1820},       // pass-by
    {256, 0, 1820},       // chase
    {256, 0, 0},          // no cockpit
};
// North-east round to north, then straight up.
constexpr std::int16_t LOOK_HEADINGS[LOOK_RECORDS] = {8192, 16384, 24576, -32768, -24576, -16384, -8192, 0, 0};

// Writes the same numbers as working values and as defaults, so a fresh rig is already in its
// reset state. Roll starts at 0 in both.
CameraRig MakeRig(std::int32_t distance, std::int16_t heading, std::int16_t pitch) {
  return {distance, heading, pitch, 0, distance, heading, pitch, 0};
}

// Overwrites the records in place, so pointers into the arrays stay good, but zoom, turns and
// raised looks are lost.
void BuildRigs(View& v) {
  for (int i = 0; i < VIEW_RIGS; ++i)
    v.rigs[i] = MakeRig(RIG_DEFAULTS[i].distance, RIG_DEFAULTS[i].heading, RIG_DEFAULTS[i].pitch);
  for (int i = 0; i < LOOK_RECORDS; ++i) {
    // The eight compass looks start level; the straight-up record alone has 90 degrees as its
    // default pitch.
    const std::int16_t pitch = i == LOOK_UP ? 16384 : 0;
    v.lookRecords[i] = MakeRig(256, LOOK_HEADINGS[i], pitch);
    v.cockpitLookRecords[i] = MakeRig(256, LOOK_HEADINGS[i], pitch);
  }
}

// Table routines that take no parameter.
template <void (*F)(View&)>
void Plain(View& v, std::uint8_t) {
  // Drops the key parameter, so a routine that takes just the View can sit in a ViewKeyEntry.
  F(v);
}
void Nothing(View&, std::uint8_t) {}
// Flips bit 0 of the options. ViewKeys compares that bit before and after the keys to report
// impact on or off.
void ImpactToggle(View& v, std::uint8_t) { v.current.options ^= 1; }

// Target keys. As in the tables below, the entry with a null routine ends the walk, so it must
// stay last.
const ViewKeyEntry TABLE_A[] = {
    {RESETVIEW, Plain<ClearTarget>, 0},
    {ENEMYVIEW, Plain<SelectEnemyTarget>, 0},
    {FRNDVIEW, Plain<SelectFriendTarget>, 0},
    {GRNDTVIEW, Plain<SelectGroundTarget>, 0},
    {WAYPTVIEW, Plain<SelectWaypointTarget>, 0},
    {MSGVIEW, Plain<SelectMessageTarget>, 0},
    {RESETENEMYVIEW, Plain<FirstEnemyTarget>, 0},
    {RESETFRNDVIEW, Plain<FirstFriendTarget>, 0},
    {RESETGRNDTVIEW, Plain<FirstGroundTarget>, 0},
    {RESETWAYPTVIEW, Plain<FirstWaypoint>, 0},
    {RESETMSG, Nothing, 0},
    {PADLOCKTOG, Plain<TogglePadlock>, 0},
    {0, nullptr, 0},
};

const ViewKeyEntry TABLE_B[] = {
    {INSIDETOG, Plain<InsideToggle>, 0},
    {OUTSIDETOG, Plain<OutsideToggle>, 0},
    {SATELLITOG, Plain<SatelliteToggle>, 0},
    {CHASETOG, Plain<ChaseToggle>, 0},
    {CHEATTOG, Plain<NoCockpitToggle>, 0},
    {INOUTTOG, Plain<InOutToggle>, 0},
    {0, nullptr, 0},
};

const ViewKeyEntry TABLE_C[] = {
    {IMPACTTOG, ImpactToggle, 0},
    {0, nullptr, 0},
};

// Parameters are bit masks: 1 zooms in, 2 out, 4 turns up, 8 down, 0x10 left, 0x20 right, and 0x80
// marks the big step. ROTDNLEFT is 0x10 + 8 = 0x18, and its big form is 0x98. The preview reads
// the low six bits the same way from viewControl.
const ViewKeyEntry TABLE_D[] = {
    {ROTRESET, ResetRig, 0},
    {ZOOMIN, ZoomView, 1},
    {ZOOMOUT, ZoomView, 2},
    {BIGZOOMIN, ZoomView, 0x81},
    {BIGZOOMOUT, ZoomView, 0x82},
    {ROTDOWN, RotateView, 8},
    {ROTUP, RotateView, 4},
    {ROTRIGHT, RotateView, 0x20},
    {ROTLEFT, RotateView, 0x10},
    {ROTDNLEFT, RotateView, 0x18},
    {ROTDNRIGHT, RotateView, 0x28},
    {ROTUPLEFT, RotateView, 0x14},
    {ROTUPRIGHT, RotateView, 0x24},
    {BIGROTDOWN, RotateView, 0x88},
    {BIGROTUP, RotateView, 0x84},
    {BIGROTRIGHT, RotateView, 0xA0},
    {BIGROTLEFT, RotateView, 0x90},
    {BIGROTDNLEFT, RotateView, 0x98},
    {BIGROTDNRIGHT, RotateView, 0xA8},
    {BIGROTUPLEFT, RotateView, 0x94},
    {BIGROTUPRIGHT, RotateView, 0xA4},
    {0, nullptr, 0},
};

// Used in the cockpit with the alternative keys on. There TABLE_H takes the plain rotate keys for
// looking round, so the big keys do the rig's turns, with parameters that lack 0x80.
const ViewKeyEntry TABLE_E[] = {
    {ROTRESET2, ResetRig, 0},         {BIGZOOMIN, ZoomView, 1},          {BIGZOOMOUT, ZoomView, 2},
    {BIGROTDOWN, RotateView, 8},      {BIGROTUP, RotateView, 4},         {BIGROTRIGHT, RotateView, 0x20},
    {BIGROTLEFT, RotateView, 0x10},   {BIGROTDNLEFT, RotateView, 0x18},  {BIGROTDNRIGHT, RotateView, 0x28},
    {BIGROTUPLEFT, RotateView, 0x14}, {BIGROTUPRIGHT, RotateView, 0x24}, {0, nullptr, 0},
};

// The look keys; the table serves both F and G.
const ViewKeyEntry TABLE_F[] = {
    {LOOKNE, LookKeys, 1},    {LOOKE, LookKeys, 2},    {LOOKSE, LookKeys, 3},    {LOOKS, LookKeys, 4},
    {LOOKSW, LookKeys, 5},    {LOOKW, LookKeys, 6},    {LOOKNW, LookKeys, 7},    {LOOKN, LookKeys, 8},
    {LOOKUPNE, LookKeys, 9},  {LOOKUPE, LookKeys, 10}, {LOOKUPSE, LookKeys, 11}, {LOOKUPS, LookKeys, 12},
    {LOOKUPSW, LookKeys, 13}, {LOOKUPW, LookKeys, 14}, {LOOKUPNW, LookKeys, 15}, {LOOKUPN, LookKeys, 16},
    {ROOKUPNE, LookKeys, 9},  {ROOKUPE, LookKeys, 10}, {ROOKUPSE, LookKeys, 11}, {ROOKUPS, LookKeys, 12},
    {ROOKUPSW, LookKeys, 13}, {ROOKUPW, LookKeys, 14}, {ROOKUPNW, LookKeys, 15}, {ROOKUPN, LookKeys, 16},
    {0, nullptr, 0},
};

// Codes 1 to 8 are directions from north-east round to north, 17 raises or lowers the look, 18 and
// 19 step it left and right, and 20 looks straight up.
const ViewKeyEntry TABLE_H[] = {
    {ROTRESET, CockpitLookKeys, 20},
    {ROTUPRIGHT, CockpitLookKeys, 1},
    {ROTRIGHT, CockpitLookKeys, 2},
    {ROTDNRIGHT, CockpitLookKeys, 3},
    {ROTDOWN, CockpitLookKeys, 4},
    {ROTDNLEFT, CockpitLookKeys, 5},
    {ROTLEFT, CockpitLookKeys, 6},
    {ROTUPLEFT, CockpitLookKeys, 7},
    {ROTUP, CockpitLookKeys, 8},
    {ZOOMOUT, CockpitLookKeys, 17},
    {PANLEFT, CockpitLookKeys, 18},
    {PANRIGHT, CockpitLookKeys, 19},
    {0, nullptr, 0},
};

// The same codes on other keys, used whenever TABLE_H is not, so that the plain rotate and zoom
// keys stay free for TABLE_D.
const ViewKeyEntry TABLE_I[] = {
    {ROTRESET2, CockpitLookKeys, 20},
    {AROTUPRIGHT, CockpitLookKeys, 1},
    {AROTRIGHT, CockpitLookKeys, 2},
    {AROTDNRIGHT, CockpitLookKeys, 3},
    {AROTDOWN, CockpitLookKeys, 4},
    {AROTDNLEFT, CockpitLookKeys, 5},
    {AROTLEFT, CockpitLookKeys, 6},
    {AROTUPLEFT, CockpitLookKeys, 7},
    {AROTUP, CockpitLookKeys, 8},
    {AZOOMOUT, CockpitLookKeys, 17},
    {APANLEFT, CockpitLookKeys, 18},
    {APANRIGHT, CockpitLookKeys, 19},
    {0, nullptr, 0},
};

// The view-mode set-ups, by mode.
template <int M>
void Setup(View& v) {
  // Binds the mode number at compile time, because a routine queued in pendingAction receives
  // nothing but the View.
  SetupViewMode(v, M);
}
// Indexed by ViewMode without a check, so a caller must have made sure that the mode is 0 to 9.
constexpr CameraRoutine MODE_SETUPS[10] = {Setup<0>, Setup<1>, Setup<2>, Setup<3>, Setup<4>,
                                           Setup<5>, Setup<6>, Setup<7>, Setup<8>, Setup<9>};

// The two static items of the pass-by view.
Item PassByPoint{};
Item PassByVelocity{};

// Never null: SetViewGroundHook puts ItemGroundHeight back when it is given null.
std::int32_t (*groundHook)(const Item&) = ItemGroundHeight;

// Leaves the rig's own distance and angles alone, so going back to a mode finds the rig as it was
// last zoomed and turned, unless something has reset it.
void InstallRig(View& v, int rig, CameraRoutine camera, bool cockpit) {
  v.rig = &v.rigs[rig];
  v.camera = camera;
  v.inCockpit = cockpit ? 1 : 0;
}

// Runs a step with smoothing off, whatever the ViewSpec says.
template <typename F>
void Unsmoothed(View& v, F step) {
  // The old value is written back after the step, so a change the step itself makes to smoothing
  // does not last.
  const std::uint8_t s = v.current.smoothing;
  v.current.smoothing = 0;
  step();
  v.current.smoothing = s;
}

// Builds the View once, before main.
struct ViewConstruction {
  // Must stay below GameView, PassByPoint and PassByVelocity: objects in one source file are
  // constructed in order of definition and destroyed in reverse, so these exist both when InitView
  // runs and when DestroyView does.
  ViewConstruction() { InitView(GameView); }
  ~ViewConstruction() { DestroyView(GameView); }
} viewConstruction;

}  // namespace

// ---------------------------------------------------------------------------
// Internals shared by the view's files.

namespace viewsel {

// Bit 21 selects the alternative view keys; bit 22 carries a raised cockpit look over to the next
// direction.
bool OptionBit(int n) { return ((Settings.optionBits32 >> n) & 1) != 0; }

bool Multiplayer() { return Session.multiplayer != 0; }

std::int32_t ShapeSize(const ItemPos& pos) {
  // Codes below ICC_PLAIN are bare positions without a shape field, so this test must come before
  // the cast.
  if (pos.ClassCode() < ICC_PLAIN) return 0;
  const Item& item = static_cast<const Item&>(pos);
  if (item.shape == 0) return 0;
  const ShapeHeader* h = GetShapeHeader(item.shape);
  return h ? h->radius : 0;
}

std::int32_t GroundUnder(const Item& item) { return groundHook(item); }

// A positive height is used as it stands; at zero or below StandingHeight is asked.
std::int32_t DrawnHeight(const ItemPos& item) {
  std::int32_t y = item.Y;
  if (y <= 0) StandingHeight(item, y);
  return y;
}

// Sets the eye position and the wanted angles, not the shown ones. Without byClass the wanted
// angles stay zero, which the crash view uses to start from level instead of from the wreck's
// attitude.
void EyeFromItem(View& v, const Item& item, bool byClass) {
  v.X = item.X;
  v.Y = DrawnHeight(item);
  v.Z = item.Z;
  v.wantedH = v.wantedP = v.wantedR = 0;
  if (byClass) ItemAngles(item, v.wantedH, v.wantedP, v.wantedR);
}

// The number identifies the failure: 718 for an illegal target kind, 765 for an illegal mode, 783
// and 787 for a scripted item or target that cannot be found.
void ViewFatal(int line) {
  ErrorBreak(Error);
  FatalError(Error, "%s%i ", VIEWSEL_SRC, line);
}

void CockpitReset() { RequestCockpitReset(Scene); }

}  // namespace viewsel

using namespace viewsel;

void SetViewGroundHook(std::int32_t (*height)(const Item& item)) { groundHook = height ? height : ItemGroundHeight; }

// ---------------------------------------------------------------------------

void InitView(View& v) {
  ViewItemInit(v);
  v.SetClassCode(ICC_MOBILE);
  v.listLink = nullptr;
  v.SetClassCode(ICC_VIEW);
  for (Item& e : v.embedded) ItemBaseInit(e);
  v.embedded[1].shape = 231;
  v.keysA = TABLE_A;
  v.keysB = TABLE_B;
  v.keysC = TABLE_C;
  v.keysD = TABLE_D;
  v.keysE = TABLE_E;
  v.keysF = TABLE_F;
  v.keysG = TABLE_F;
  v.keysH = TABLE_H;
  v.keysI = TABLE_I;
  BuildRigs(v);
  v.rig = &v.rigs[RIG_COCKPIT];
  // Record 7 looks north at level pitch, which is straight ahead.
  v.look = &v.lookRecords[7];
  v.cockpitLook = &v.cockpitLookRecords[7];
  v.lookInUse = nullptr;
  v.savedLook = nullptr;
  // SetCrashView puts these same limits, 160 and 0x30000, back when it takes over an outside view.
  v.minDistanceBase = 160;
  v.maxDistance = 0x30000;
  v.minDistance = 160;
  v.current.speed = 50;
  v.current.smoothing = 1;
  v.current.changeCode = VCC_VIEWCHANGED;
  v.maxTargetRange = 436864;
  v.Heading = v.Pitch = v.Roll = 0;
  v.wantedH = v.wantedP = v.wantedR = 0;
  v.shownH = v.shownP = v.shownR = 0;
  for (WobbleRecord& w : v.wobble) w = {0, 0xFFFF, 1, 1};
  // A camera pointer is never left empty; InvalidCamera stands in until a mode set-up installs a
  // real one.
  v.camera = InvalidCamera;
  v.savedCamera = nullptr;
  v.pendingAction = nullptr;
  ItemBaseInit(PassByPoint);
  ItemBaseInit(PassByVelocity);
  v.passByPoint = &PassByPoint;
  v.passByVelocity = &PassByVelocity;
}

void DestroyView(View& v) {
  // The embedded items are the only ones released here. Targets, the viewed item and the player's
  // item are mere pointers to objects held elsewhere.
  for (Item& e : v.embedded) DestroyItemHead(e);
}

// Returns rigs, looks and targets to their starting state but leaves the camera routine, target
// and viewedItem alone. SetCrashView and SetPreviewView rely on that, since they place the eye at
// viewedItem afterwards.
void ResetCameraState(View& v) {
  const CameraRig* oldRig = v.rig;
  // A rig pointer that is null or outside the array falls back to the cockpit rig, so the copy
  // into the head record below has a valid source.
  const int rigIndex =
      oldRig >= v.rigs && oldRig < v.rigs + VIEW_RIGS ? static_cast<int>(oldRig - v.rigs) : RIG_COCKPIT;
  BuildRigs(v);
  v.rig = &v.rigs[rigIndex];
  v.head = *v.rig;
  v.look = &v.lookRecords[7];
  v.cockpitLook = &v.cockpitLookRecords[7];
  v.lookInUse = v.savedLook = nullptr;
  v.savedCamera = nullptr;
  v.enemyTarget = v.friendTarget = v.groundTarget = v.groundTargetBase = nullptr;
  v.messageItem = nullptr;
  v.waypoint = nullptr;
  v.impactPoint = nullptr;
  v.impactCountdown = 0;
  v.messageSlot = 0;
  v.padlock = 0;
  v.padlockLastH = v.padlockLastP = 0;
  v.viewControl = 0;
  v.headTurnH = v.headTurnP = v.headTurnR = 0;
  v.extraDistance = 0;
  for (WobbleRecord& w : v.wobble) w = {0, 0xFFFF, 1, 1};
}

// Called with the new player item, or null when there is none. ResetCameraState comes first
// because the set-up and the eye steps build on fresh rigs.
void ResetView(View& v, Item* item) {
  v.directionCode = 0;
  ResetCameraState(v);
  v.target = nullptr;
  v.playerItem = item;
  // The camera follows the new item (or none): a crash view leaves the
  // setup below early, and its wreck goes with the world it lay in. A new
  // aircraft of the same flight (a revival) may come while the crash view
  // still runs; with none the flight is over, and its crash view must not
  // keep the next flight out of the cockpit.
  v.viewedItem = item;
  if (!item) v.crashFlags &= static_cast<std::uint8_t>(~CRASH_ACTIVE);
  SetupViewMode(v, 1);
  if (item) {
    EyeFromItem(v, *item, true);
    HeadLimits(v, *v.rig);
    ApplyViewOffsets(v);
    ComposeCockpitAngles(v, *item);
    // Shown angles are set equal to the wanted ones, so the first frame starts at the aircraft's
    // attitude and does not swing over from the old view.
    v.shownH = v.wantedH;
    v.shownP = v.wantedP;
    v.shownR = v.wantedR;
    v.Heading = v.shownH;
    v.Pitch = v.shownP;
    v.Roll = v.shownR;
  }
  v.current.ViewTarg = 0;
  v.current.ViewMode = 1;
  v.current.options = 0;
  v.current.changeCode = VCC_VIEWCHANGED;
  v.crashState = 0;
  v.crashCode = 0;
  // Keeps bits 0 and 7 of the crash flags and clears the six between them.
  v.crashFlags &= 0x81;
}

// Installs the rig and camera of a mode at once. While a crash view is active the three views from
// the player's seat, 0, 1 and 9, are refused before anything is touched; the outside modes still
// work.
void SetupViewMode(View& v, int mode) {
  if ((mode == 0 || mode == 1 || mode == 9) && (v.crashFlags & CRASH_ACTIVE)) return;
  // Each set-up goes back to the player's item, so a caller wanting another item must set
  // viewedItem after this call, as SetView does.
  v.viewedItem = v.playerItem;
  // Ends a held look for good: with savedCamera null, ViewKeys has nothing to restore over the new
  // mode when the key is released.
  v.savedCamera = nullptr;
  v.lookInUse = nullptr;
  v.current.ViewMode = static_cast<std::uint8_t>(mode);
  switch (mode) {
    case 0:
      v.padlock = 0;
      // The padlock mode without a target shows the ordinary cockpit camera, though ViewMode stays
      // 0.
      if (v.target)
        InstallRig(v, RIG_PADLOCK, PadlockCamera, true);
      else
        InstallRig(v, RIG_COCKPIT, CockpitCamera, true);
      break;
    case 1:
      InstallRig(v, RIG_COCKPIT, CockpitCamera, true);
      CockpitReset();
      break;
    case 2:
      InstallRig(v, RIG_OUTPADLOCK, OutsidePadlockCamera, false);
      break;
    case 3:
      InstallRig(v, RIG_OUTSIDE, OutsideCamera, false);
      ApplyViewOffsets(v);
      break;
    case 4:
      InstallRig(v, RIG_REVPADLOCK, ReversePadlockCamera, false);
      break;
    case 5:
      InstallRig(v, RIG_SATELLITE, OrbitCamera, false);
      break;
    case 6:
      InstallRig(v, RIG_NEARSATELLITE, OrbitCamera, false);
      break;
    case 7:
      InstallRig(v, RIG_PASSBY, PassByCamera, false);
      PassBySetup(v);
      break;
    case 8:
      InstallRig(v, RIG_CHASE, ChaseCamera, false);
      ChaseSetup(v);
      break;
    case 9:
      InstallRig(v, RIG_NOCOCKPIT, NoCockpitCamera, false);
      break;
    default:
      ViewFatal(765);
  }
}

// Applies a whole ViewSpec at once: target first, because mode 0 picks its camera by whether there
// is one, then the mode, then the script's items and offsets, which the mode set-up would
// otherwise overwrite.
void SetView(View& v, const ViewSpec& wanted) {
  v.current = wanted;
  switch (wanted.ViewTarg) {
    case 0:
      break;
    case 1:
      SelectEnemyTarget(v);
      break;
    case 2:
      SelectFriendTarget(v);
      break;
    case 3:
      SelectGroundTarget(v);
      break;
    case 4:
      SelectWaypointTarget(v);
      break;
    case 5:
      SelectMessageTarget(v);
      break;
    default:
      ViewFatal(718);
  }
  // Read back from the View and not from wanted, so a mode altered while the target was chosen is
  // the one that counts.
  const std::uint8_t mode = v.current.ViewMode;
  if (mode > 9) ViewFatal(765);
  v.pendingAction = MODE_SETUPS[mode];
  v.pendingAction(v);
  v.pendingAction = nullptr;

  // Angles go back to the rig's defaults, but the distance does not; it changes below only if a
  // script asks for a minimum.
  CameraRig& r = *v.rig;
  r.heading = r.defaultHeading;
  r.pitch = r.defaultPitch;
  r.roll = r.defaultRoll;

  const ScriptedViewRequest& q = ViewRequest;
  if (q.trackedItemUID != 0) {
    v.viewedItem = ItemFromUID(static_cast<std::uint16_t>(q.trackedItemUID));
    if (!v.viewedItem) ViewFatal(783);
  }
  if (q.trackedTargetUID != 0) {
    v.target = ItemFromUID(static_cast<std::uint16_t>(q.trackedTargetUID));
    if (!v.target) ViewFatal(787);
  }
  // Script offsets add to the defaults just restored. The cast back to 16 bits lets a sum beyond
  // half a turn wrap round the circle.
  r.heading = static_cast<std::int16_t>(r.heading + q.headHeading);
  r.pitch = static_cast<std::int16_t>(r.pitch + q.headPitch);
  // A script's minimum distance holds the eye off the item by at least its
  // size; without one the rig keeps the distance the player zoomed to.
  if (q.minDistance != 0) {
    // With a size of 10 the least distance is 320: a request for 200 gives 320, a request for 400
    // stays 400.
    std::int32_t least = v.viewedItem ? ShapeSize(*v.viewedItem) * 32 : 0;
    r.distance = least > q.minDistance ? least : q.minDistance;
  }
}

// A nonzero trackedItemUID marks a waiting request. It is cleared after SetView and not before,
// because SetView reads the same field to find the item.
void ApplyPendingViewRequest(View& v) {
  ScriptedViewRequest& q = ViewRequest;
  if (q.trackedItemUID == 0) return;
  ViewSpec wanted{};
  wanted.ViewTarg = static_cast<std::uint8_t>(q.viewTarg);
  wanted.ViewMode = static_cast<std::uint8_t>(q.viewMode);
  wanted.options = 0;
  wanted.speed = static_cast<std::uint8_t>(q.speed);
  wanted.smoothing = static_cast<std::uint8_t>(q.smoothing);
  // What a request shows is a change of view for the in-flight screen.
  wanted.changeCode = VCC_VIEWCHANGED;
  wanted.targetChanged = 0;
  // Values past a byte must still be refused as the illegal modes they are.
  if (q.viewTarg < 0 || q.viewTarg > 5) wanted.ViewTarg = 0xFF;
  if (q.viewMode < 0 || q.viewMode > 9) wanted.ViewMode = 0xFF;
  SetView(v, wanted);
  q.trackedItemUID = 0;
}

// ---------------------------------------------------------------------------
// Mode toggles.

namespace {

// Changes mode while keeping the kind of target. With no target the set-up can wait in
// pendingAction; with one, the set-up runs now, because the single slot is needed for the target
// routine that must follow it.
void InOrOutToggle(View& v, int mode) {
  const std::uint8_t targ = v.current.ViewTarg;
  if (targ > 5) return;
  v.current.ViewMode = static_cast<std::uint8_t>(mode);
  if (targ == 0) {
    v.pendingAction = MODE_SETUPS[mode];
    return;
  }
  SetupViewMode(v, mode);
  switch (targ) {
    case 1:
    case 2:
      v.pendingAction = SelectEnemyTarget;
      break;
    case 3:
      v.pendingAction = SelectGroundTarget;
      break;
    case 4:
      v.pendingAction = SelectWaypointTarget;
      break;
    default:
      v.pendingAction = SelectMessageTarget;
      break;
  }
}

// ViewMode changes at once but the set-up waits for ViewKeys. If several mode keys come in one
// frame, a later toggle sees the new mode and its set-up replaces the queued one.
void ToggleTo(View& v, int mode) {
  v.current.ViewMode = static_cast<std::uint8_t>(mode);
  v.pendingAction = MODE_SETUPS[mode];
}

}  // namespace

// The inside key always gives the own cockpit looking ahead. The padlock's
// target is let go but kept in mind, so that the padlock key takes it up
// again; a running impact view ends, as it would bring its saved view back.
void InsideToggle(View& v) {
  v.current.ViewTarg = 0;
  v.target = nullptr;
  v.padlock = 0;
  v.impactPoint = nullptr;
  v.impactCountdown = 0;
  ToggleTo(v, 1);
}
void OutsideToggle(View& v) { InOrOutToggle(v, 3); }
// From any other mode the first press gives the far satellite, 5; further presses alternate with
// the near one, 6.
void SatelliteToggle(View& v) { ToggleTo(v, v.current.ViewMode == 5 ? 6 : 5); }
// Pass-by, 7, comes first and chase, 8, second; from there the key goes back to 7.
void ChaseToggle(View& v) { ToggleTo(v, v.current.ViewMode == 7 ? 8 : 7); }

void NoCockpitToggle(View& v) {
  if (v.current.ViewMode != 9) ToggleTo(v, 9);
}

// Padlock modes swap with each other, 0 with 2, so the view stays on the target. The plain cockpit
// goes outside to 3, and every other mode, 3 included, comes back to the cockpit.
void InOutToggle(View& v) {
  switch (v.current.ViewMode) {
    case 2:
      ToggleTo(v, 0);
      break;
    case 0:
      ToggleTo(v, 2);
      break;
    case 1:
      ToggleTo(v, 3);
      break;
    default:
      ToggleTo(v, 1);
      break;
  }
}

// ---------------------------------------------------------------------------
// The view keys.

namespace {

// Runs the entries whose key was pressed and tells whether any did. With firstOnly the table order
// decides which of several keys wins.
bool RunPressed(View& v, const ViewKeyEntry* table, bool keyAgain, bool firstOnly) {
  bool acted = false;
  for (const ViewKeyEntry* e = table; e && e->routine; ++e) {
    if (!KeyPressed(KeyTests, e->key)) continue;
    v.keyAgain = keyAgain ? 1 : 0;
    e->routine(v, e->param);
    // Set again after the call, so the flag still reads 1 if the routine cleared it.
    if (keyAgain) v.keyAgain = 1;
    acted = true;
    if (firstOnly) break;
  }
  return acted;
}

// Like RunPressed, but a key held down counts on every frame, which makes zooms, turns and looks
// continuous.
bool RunHeld(View& v, const ViewKeyEntry* table, bool firstOnly) {
  bool acted = false;
  for (const ViewKeyEntry* e = table; e && e->routine; ++e) {
    if (!KeyPressedOrHeld(KeyTests, e->key)) continue;
    e->routine(v, e->param);
    acted = true;
    if (firstOnly) break;
  }
  return acted;
}

// Overwrites last frame's axis values instead of adding to them. ViewKeys calls it first, ahead of
// ApplyViewOffsets.
void ReadViewAxes(View& v) {
  const AxisUsesField wanted = UsesBit(AU_VIEWH) | UsesBit(AU_VIEWP) | UsesBit(AU_VIEWR) | UsesBit(AU_VIEWZ);
  SWord out[4] = {AXIS_NOVALUE, AXIS_NOVALUE, AXIS_NOVALUE, AXIS_NOVALUE};
  PollDevices(Controls, wanted, out);
  // An axis no device serves leaves the head where it is looking.
  auto value = [](SWord s) { return static_cast<std::int16_t>(s == AXIS_NOVALUE ? 0 : s); };
  v.headTurnH = value(out[0]);
  v.headTurnP = value(out[1]);
  v.headTurnR = value(out[2]);
  v.extraDistance = value(out[3]);
}

// A key acts only when sequenceState holds the value it waits for; otherwise the state stays as it
// is.
void MagickSequence(View& v) {
  const bool one = KeyPressed(KeyTests, MAGICK1);
  const bool two = KeyPressed(KeyTests, MAGICK2);
  if (!v.hiddenMode) {
    if (one && v.sequenceState == 0) v.sequenceState = 1;
    if (two && v.sequenceState == 3) {
      v.hiddenMode = 1;
      v.sequenceState = 7;
      if (Multiplayer()) SendKillMessage(Session, nullptr, CurrentWorld(), 51, nullptr, 0);
    }
  } else {
    if (one && v.sequenceState == 1) {
      v.hiddenMode = 0;
      v.sequenceState = 0;
    }
    if (two && v.sequenceState == 7) v.sequenceState = 3;
  }
}

}  // namespace

// The frame's key pass, and its order matters: target and mode keys, the queued action, the rig
// keys, then the change code that compares the result with the state before, and last the held
// looks, which lie over everything else.
void ViewKeys(View& v) {
  ReadViewAxes(v);

  if (KeyPressed(KeyTests, VIEWMODETOG)) {
    Settings.optionBits32 ^= 1u << 21;
    // Turning the alternative keys off during a look returns to the plain cockpit, as the keys
    // that steer that look change with the option.
    if (!OptionBit(21) && v.camera == LookCamera) SetupViewMode(v, 1);
  }
  v.optionMirror = OptionBit(21) ? 1 : 0;
  const bool alternative = v.optionMirror != 0;

  // These marks are cleared before the target keys run and read when the change code is chosen, so
  // they speak for this frame alone.
  v.noTarget = 0;
  v.current.targetChanged = 0;
  v.keyAgain = 0;
  v.targetInView = 1;
  MagickSequence(v);

  // Taken before any key acts; the change code below is worked out from the difference.
  const std::uint8_t modeBefore = v.current.ViewMode, targBefore = v.current.ViewTarg;
  const std::uint8_t impactBefore = v.current.options & 1;

  const bool actedA = RunPressed(v, v.keysA, true, false);
  bool actedB = false;
  for (const ViewKeyEntry* e = v.keysB; e && e->routine; ++e) {
    if (!KeyPressed(KeyTests, e->key)) continue;
    v.keyAgain = 0;
    e->routine(v, e->param);
    actedB = true;
  }
  if (CameraRoutine action = v.pendingAction) {
    // The slot is emptied before the call, so an action that queues another one does not have it
    // wiped.
    v.pendingAction = nullptr;
    action(v);
  }
  // The head record takes the rig every frame: the scripted turn rates act
  // through it, and the rig keys below start from it.
  ApplyViewOffsets(v);
  const bool actedC = RunPressed(v, v.keysC, false, false);

  // InCockpit and the option together choose TABLE_H; if either is missing TABLE_I applies. A
  // crash view ignores both, as CockpitLookKeys would pull the camera back into the cockpit.
  if (!(v.crashFlags & CRASH_ACTIVE)) RunPressed(v, InCockpit(v) && alternative ? v.keysH : v.keysI, false, true);

  v.keyRepeat = 0;
  bool rigActed = false;
  // The crash camera zooms in and turns right by itself, and the rig keys are not read. With the
  // clock paused it stands still and the keys work again.
  if (v.crashState != 0 && !Clock.paused) {
    ZoomView(v, 1);
    RotateView(v, 0x20);
    rigActed = true;
  } else {
    rigActed = RunHeld(v, InCockpit(v) && alternative ? v.keysE : v.keysD, false);
  }
  // With no rig key this frame the rig takes over the head record's distance. A scripted minimum
  // distance blocks this, so that the distance SetView chose stays.
  if (!rigActed && ViewRequest.minDistance == 0) v.rig->distance = v.head.distance;

  if (actedA || actedB || actedC) {
    v.directionCode = 0;
    std::uint8_t code;
    const std::uint8_t impactNow = v.current.options & 1;
    // The first matching case wins. A target key pressed in modes 5 to 9 reports that the target
    // is not shown, even if the press did change the target.
    if (actedA && modeBefore >= 5 && modeBefore <= 9)
      code = VCC_TARGETNOTSHOWN;
    else if (v.current.ViewMode != modeBefore || v.current.ViewTarg != targBefore)
      code = VCC_VIEWCHANGED;
    else if (impactNow && !impactBefore)
      code = VCC_IMPACTON;
    else if (!impactNow && impactBefore)
      code = VCC_IMPACTOFF;
    else if (v.noTarget)
      code = VCC_NOTARGET;
    else if (!v.targetInView)
      code = VCC_OUTOFVIEW;
    else if (v.current.targetChanged) {
      code = VCC_TARGETCHANGED;
      v.current.targetChanged = 0;
    } else if (actedA)
      code = VCC_SAMETARGET;
    else
      // A view key that leaves the view as it was (the cockpit key in the
      // cockpit) set it up afresh; "the same target" answers target keys only.
      code = VCC_VIEWCHANGED;
    v.current.changeCode = code;
  }

  const bool looked = RunHeld(v, alternative ? v.keysG : v.keysF, true);
  // A set savedCamera means a held look was running and its key is now up. The whole ViewSpec
  // returns, undoing the cockpit mode LookKeys wrote, so the change code must be set after the
  // copy.
  if (!looked && v.savedCamera) {
    v.camera = v.savedCamera;
    v.savedCamera = nullptr;
    v.lookInUse = v.savedLook;
    v.savedLook = nullptr;
    v.current = v.saved;
    v.current.changeCode = VCC_VIEWCHANGED;
    v.inCockpit = v.savedInCockpit;
    // Has the eye jump back to the restored view instead of gliding there.
    v.skipSmoothing = 1;
  }
}

// ---------------------------------------------------------------------------
// Look views.

void LookKeys(View& v, std::uint8_t code) {
  // Saved on the first frame of a look only. Later frames would save the look camera itself, and
  // releasing the key would then lead nowhere.
  if (!v.savedCamera) {
    v.current.changeCode = VCC_VIEWCHANGED;
    v.saved = v.current;
    v.savedCamera = v.camera;
    v.savedLook = v.lookInUse;
    v.savedInCockpit = v.inCockpit;
  }
  v.current.ViewMode = 1;
  // The modifier swaps level and raised looks: code 3 becomes 11, and 11 becomes 3.
  if (KeyPressedOrHeld(KeyTests, LOOKUPTOG) && code >= 1 && code <= 16) code = code <= 8 ? code + 8 : code - 8;
  if (code < 1 || code > 16) return;
  // Codes 8 apart share a record. Code 11 gives (11 - 1) & 7 = 2, south-east, with the pitch
  // raised by 8192, or 45 degrees.
  CameraRig& rec = v.lookRecords[(code - 1) & 7];
  rec.pitch = static_cast<std::int16_t>(code <= 8 ? rec.defaultPitch : rec.defaultPitch + 8192);
  v.look = &rec;
  v.lookInUse = &rec;
  v.camera = LookCamera;
  v.inCockpit = 1;
}

namespace {

// Held looks use LookCamera too, so the camera alone does not tell; the record in use must lie in
// the cockpit's own array.
bool CockpitLookRuns(const View& v) {
  return v.camera == LookCamera && v.lookInUse >= v.cockpitLookRecords &&
         v.lookInUse < v.cockpitLookRecords + LOOK_RECORDS;
}

// Compares with the default and not with zero, so the straight-up record does not count as raised
// while it keeps its default pitch.
bool Raised(const CameraRig& r) { return r.pitch != r.defaultPitch; }

}  // namespace

// Unlike LookKeys this saves nothing to return to, so the look stays when the key is released.
void CockpitLookKeys(View& v, std::uint8_t code) {
  // Coming from another view, the plain cockpit is set up first and its camera run once, so that
  // the look starts from an eye placed in the cockpit. Clearing savedCamera keeps ViewKeys from
  // ending the new look.
  if (!CockpitLookRuns(v)) {
    v.current.ViewTarg = 0;
    v.target = nullptr;
    v.savedCamera = nullptr;
    v.lookInUse = nullptr;
    v.current.ViewMode = 1;
    v.viewedItem = v.playerItem;
    InstallRig(v, RIG_COCKPIT, CockpitCamera, true);
    if (v.viewedItem) CockpitCamera(v);
  }
  CameraRig* const records = v.cockpitLookRecords;
  CameraRig* const before = v.cockpitLook;
  // Panning needs a look on the ring of eight; straight up has no neighbours there.
  const bool inUse = CockpitLookRuns(v) && v.lookInUse != &records[LOOK_UP];
  if (code >= 1 && code <= 8) {
    CameraRig& rec = records[code - 1];
    // With option bit 22 a raised look stays raised in the new direction. Otherwise the record
    // keeps the pitch it last had.
    if (OptionBit(22) && before && Raised(*before)) rec.pitch = static_cast<std::int16_t>(rec.defaultPitch + 8192);
    v.cockpitLook = &rec;
  } else if (code == 17) {
    // The last chosen record decides for all eight: at pitch 0 they rise to 8192, at any other
    // pitch they return to level. Straight up has a nonzero pitch, so from there the key lowers
    // them.
    const bool raise = !(before && before->pitch != 0);
    for (int i = 0; i < 8; ++i)
      records[i].pitch = static_cast<std::int16_t>(records[i].defaultPitch + (raise ? 8192 : 0));
    return;
  } else if (code == 18 || code == 19) {
    if (!inUse) return;
    const int at = static_cast<int>(v.lookInUse - records);
    // Adding 7 modulo 8 steps one back: from north-east, 0, left gives 7, north; from 7, right
    // gives 0.
    CameraRig& next = records[(at + (code == 18 ? 7 : 1)) & 7];
    if (Raised(*v.lookInUse)) next.pitch = static_cast<std::int16_t>(next.defaultPitch + 8192);
    v.cockpitLook = &next;
    v.lookInUse = &next;
    return;
  } else if (code == 20) {
    v.cockpitLook = &records[LOOK_UP];
  } else {
    return;
  }
  v.lookInUse = v.cockpitLook;
  v.camera = LookCamera;
  v.inCockpit = 1;
}

// ---------------------------------------------------------------------------
// Crash view and preview.

void SetCrashView(View& v, int reason, int code) {
  if (Multiplayer()) reason = 1;
  if (v.crashState != 0) return;
  v.crashCode = static_cast<std::uint8_t>(code);
  v.crashFlags |= CRASH_ACTIVE;
  if (InCockpit(v) || v.current.ViewMode == 9) {
    // Must come before the crash rig is installed, because the reset rebuilds all the rigs and
    // keeps the one in use.
    ResetCameraState(v);
    v.rig = &v.rigs[RIG_CRASH];
    v.savedCamera = nullptr;
    v.camera = OrbitCamera;
    v.current.ViewMode = 3;
    v.inCockpit = 0;
    if (v.viewedItem) {
      const Item& item = *v.viewedItem;
      // Places the eye outside in one step; with smoothing on it would drift out of the cockpit.
      Unsmoothed(v, [&] {
        EyeFromItem(v, item, false);
        OutsideAngles(v);
        SmoothEyeAngles(v);
        PlaceEye(v, item);
      });
    }
    // Stops scripted turning, so that it does not add to the turn ViewKeys gives the crash camera.
    ViewRequest.rollRate = ViewRequest.headingRate = ViewRequest.pitchRate = 0;
    if (reason == 0) v.crashState = 2;
    if (reason == 1) v.crashState = 4;
    if (reason == 2) v.crashState = 8;
    UpdateCamera(v);
    return;
  }
  // An outside view already 6500 or more away keeps its rig and mode, though the crash code and
  // the active flag are set by now.
  if (v.rig->distance >= 6500) return;
  v.current.ViewMode = 3;
  if (reason == 0 || reason == 1) {
    v.crashState = reason == 0 ? 3 : 4;
    // The current outside rig borrows the crash rig's default distance, 640 as built, and keeps
    // its own default angles. The next BuildRigs undoes this.
    v.rig->defaultDistance = v.rigs[RIG_CRASH].defaultDistance;
    ResetRigToDefaults(*v.rig);
    v.minDistanceBase = 160;
    v.maxDistance = 0x30000;
    v.impactCountdown = 0;
  } else if (reason == 2) {
    v.crashState = 0;
  }
  UpdateCamera(v);
}

// Shows viewedItem with the orbit camera, so the item must be set beforehand; without one the rig
// and camera are still made ready. No mode set-up runs, as that would switch back to the player's
// item.
void SetPreviewView(View& v) {
  ResetCameraState(v);
  v.rig = &v.rigs[RIG_CRASH];
  v.camera = OrbitCamera;
  v.savedCamera = nullptr;
  v.inCockpit = 0;
  Unsmoothed(v, [&] {
    if (v.viewedItem) {
      EyeFromItem(v, *v.viewedItem, true);
      ApplyViewOffsets(v);
      OutsideAngles(v);
      PlaceEye(v, *v.viewedItem);
      SmoothEyeAngles(v);
    }
    ResetViewOffsets(v);
  });
  ViewRequest.rollRate = ViewRequest.headingRate = ViewRequest.pitchRate = 0;
}

void UpdatePreviewView(View& v) {
  // The preview runs with the game clock paused, which adds nothing to the
  // mission time: its camera turns, zooms and smooths by the frame's own
  // length instead (at most 20 hundredths, as a stalled frame counts).
  const std::uint16_t frame = Clock.paused ? std::min<std::uint16_t>(Clock.frameGap, 20) : Clock.frameDelta;
  v.frameTime = static_cast<std::int16_t>(frame);
  // Speed 50, the starting value, gives 655, and 100 gives 1310.
  v.speedFactor = static_cast<std::int16_t>(v.current.speed * 655 / 50);
  // The preview's held controls are bits in viewControl: the low two zoom, the next four turn.
  // They act on every update until ClearViewFlags or ResetViewOffsets removes them.
  if (v.viewControl & 0x03) ZoomView(v, v.viewControl & 0x03);
  if (v.viewControl & 0x3C) RotateView(v, v.viewControl & 0x3C);
  // The turned and zoomed rig reaches the eye through the head record, as
  // in flight; without this step the model would never turn.
  ApplyViewOffsets(v);
  (v.camera ? v.camera : InvalidCamera)(v);
}

void ResetViewOffsets(View& v) {
  v.viewControl = 0;
  ResetRigToDefaults(*v.rig);
}

void SetViewFlags(View& v, std::uint8_t bits) { v.viewControl |= bits; }
void ClearViewFlags(View& v, std::uint8_t bits) { v.viewControl &= static_cast<std::uint8_t>(~bits); }

// ---------------------------------------------------------------------------
// Queries.

bool ViewHasFixedEye(const View& v) { return v.savedCamera != nullptr; }

// Gives the viewed item's own angles, not those of the camera, and zeros when there is no item.
void GetEyeAngles(const View& v, std::uint16_t& h, std::uint16_t& p, std::uint16_t& r) {
  h = p = r = 0;
  if (v.viewedItem) ItemAngles(*v.viewedItem, h, p, r);
}

Item* GetViewItem(const View& v) { return v.viewedItem; }

void SetViewItemShape(View& v, std::uint16_t shape) {
  // Changes the item itself, so anything else that uses the item sees the new shape too.
  if (v.viewedItem) v.viewedItem->shape = shape;
}

// Changes the limits but not the present distance. A crash seen from outside may set both back to
// their starting values.
void SetViewDistance(View& v, std::int32_t minimum, std::int32_t maximum) {
  v.minDistanceBase = minimum;
  v.maxDistance = maximum;
}

void ResetRig(View& v, std::uint8_t) {
  ResetRigToDefaults(*v.rig);
  // The head record gets the distance as well, because ViewKeys copies it back into the rig on
  // frames without a rig key.
  v.head.distance = v.rig->distance;
}
