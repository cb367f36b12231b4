// The cameras: the per-frame update, the steps the camera routines share
// (offsets, composition, placement, smoothing, shakes, wobble), the camera
// routines of the view modes, the rig keys, the impact view and the edge
// markers.
#include <cstdlib>

#include "3d/animdata.h"
#include "3d/lstream.h"
#include "geom3d/transform.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "general/settings.h"
#include "hardware/screenrec.h"

using namespace viewsel;

namespace {

// Angles are 16 bits for a full turn, so cutting to 16 bits wraps them: U16(-3641) is 61895, the
// same direction. S16 reads that pattern as -3641 again.
std::uint16_t U16(std::int64_t v) { return static_cast<std::uint16_t>(v); }
std::int16_t S16(std::int64_t v) { return static_cast<std::int16_t>(v); }
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}
std::int32_t FrameTime(const View& v) { return v.frameTime > 0 ? v.frameTime : 0; }

// An offset between two world positions, kept within 32 bits.
void Offset(std::int32_t fromX, std::int32_t fromY, std::int32_t fromZ, std::int32_t toX, std::int32_t toY,
            std::int32_t toZ, std::int64_t out[3]) {
  // Widened before the subtraction, as two 32-bit positions can lie further apart than 32 bits
  // hold.
  out[0] = static_cast<std::int64_t>(toX) - fromX;
  out[1] = static_cast<std::int64_t>(toY) - fromY;
  out[2] = static_cast<std::int64_t>(toZ) - fromZ;
}

// A world offset rotated by a 1.15 matrix, with 64-bit products; the result
// is halved as often as it takes to keep each part inside 30 bits, which
// leaves directions (and signs) as they were.
void RotateOffset(const Matrix3& m, const std::int64_t in[3], std::int32_t out[3]) {
  std::int64_t r[3];
  // The sum is formed before the shift, so rounding happens once for each part.
  for (int i = 0; i < 3; ++i) r[i] = (m.m[i * 3] * in[0] + m.m[i * 3 + 1] * in[1] + m.m[i * 3 + 2] * in[2]) >> 15;
  while (std::llabs(r[0]) > 0x3FFFFFFF || std::llabs(r[1]) > 0x3FFFFFFF || std::llabs(r[2]) > 0x3FFFFFFF)
    for (std::int64_t& c : r) c >>= 1;
  for (int i = 0; i < 3; ++i) out[i] = static_cast<std::int32_t>(r[i]);
}

// Halving all three parts together leaves heading and pitch unchanged and shortens the range,
// which is doubled back at the end. An offset of 0x80000000 on one axis is halved twice to
// 0x20000000 and its range doubled twice, then held at INT32_MAX.
void RangeOf(const std::int64_t d[3], std::int32_t& range, std::uint16_t& heading, std::uint16_t& pitch) {
  std::int64_t x = d[0], y = d[1], z = d[2];
  while (std::llabs(x) > 0x3FFFFFFF || std::llabs(y) > 0x3FFFFFFF || std::llabs(z) > 0x3FFFFFFF) {
    x >>= 1;
    y >>= 1;
    z >>= 1;
  }
  Maths.RangeHeadingPitch(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z),
                          range, heading, pitch);
  // A halved offset gives half the range.
  for (std::int64_t big = std::llabs(d[0]) | std::llabs(d[1]) | std::llabs(d[2]); big > 0x3FFFFFFF; big >>= 1)
    range = Clamp32(static_cast<std::int64_t>(range) * 2);
}

void KeepAboveGround(View& v, std::int32_t margin) {
  // Raises the eye when it is too low and never lowers it.
  const std::int64_t least = static_cast<std::int64_t>(GroundUnder(v)) + margin;
  if (v.Y < least) v.Y = Clamp32(least);
}

// The view's angles are the negatives of the angles of what it follows. Calling this twice in a
// frame would undo it.
void NegateWanted(View& v) {
  v.wantedH = U16(-v.wantedH);
  v.wantedP = U16(-v.wantedP);
  v.wantedR = U16(-v.wantedR);
}

// Adds this frame's requested turn to the rig and copies the rig into v.head, where the angle
// steps pick it up. A rate of 100 over a frame time of 5 adds 50. The rig's angles wrap at half a
// turn.
void Offsets(View& v, CameraRig& rig) {
  const std::int32_t ft = v.frameTime;
  rig.heading = S16(rig.heading + static_cast<std::int64_t>(ft) * ViewRequest.headingRate / 10);
  rig.pitch = S16(rig.pitch + static_cast<std::int64_t>(ft) * ViewRequest.pitchRate / 10);
  rig.roll = S16(rig.roll + static_cast<std::int64_t>(ft) * ViewRequest.rollRate / 10);
  v.head.distance = rig.distance;
  v.head.heading = rig.heading;
  v.head.pitch = rig.pitch;
  v.head.roll = rig.roll;
}

// Moves a shown angle toward the wanted one. The step never passes the
// wanted angle: at long frame times the smoothing laws give steps larger than
// the gap, which would swing the eye ever wider round it.
void Approach(std::uint16_t& shown, std::uint16_t wanted, std::int32_t ft, int law) {
  // The signed 16-bit difference goes the short way round: from 65000 to 500 it is +1036, not
  // -64500.
  const std::int16_t diff = S16(wanted - shown);
  const std::int64_t d = std::abs(static_cast<int>(diff));
  std::int64_t step = d;
  // A gap no larger than the frame time closes at once. For a gap of 1000 and a frame time of 8,
  // law 1 steps 250 and the other law 252; at a frame time of 40 both exceed the gap and are cut
  // to 1000.
  if (d > ft) step = law == 1 ? (d * ft + 2) >> 5 : ((d * ft) >> 5) + 2;
  if (step > d) step = d;
  shown = U16(shown + (diff < 0 ? -step : step));
}

void SmoothAngles(View& v, bool smooth) {
  // skipSmoothing lasts for one call. The jump also sets the shown angles, so later smoothing
  // starts from here and not from the old direction.
  if (!smooth || v.current.smoothing == 0 || v.skipSmoothing) {
    v.skipSmoothing = 0;
    v.shownH = v.wantedH;
    v.shownP = v.wantedP;
    v.shownR = v.wantedR;
  } else {
    const std::int32_t ft = FrameTime(v);
    Approach(v.shownH, v.wantedH, ft, v.current.smoothing);
    Approach(v.shownP, v.wantedP, ft, v.current.smoothing);
    // Roll is never smoothed.
    v.shownR = v.wantedR;
  }
  v.Heading = v.shownH;
  v.Pitch = v.shownP;
  v.Roll = v.shownR;

  // The simulation sets the shake counters (hits, flak, the engine).
  if (const int heavy = (v.crashFlags >> 1) & 7) {
    // The shake goes onto Pitch and Roll and not onto the shown angles, so it neither builds up
    // through the smoothing nor moves the eye in PlaceEye.
    v.Pitch = U16(v.Pitch + (((EffectsRandom() * 91) >> 14) & 0x1FF) - 183);
    v.Roll = U16(v.Roll + (((EffectsRandom() * 91) >> 14) & 0x1FF) - 183);
    // The counter sits in bits 1 to 3 and falls by one a call: flags of 0x06 hold 3 and become
    // 0x04. The light shake does the same in bits 4 to 6.
    v.crashFlags = static_cast<std::uint8_t>((v.crashFlags & ~SHAKE_HEAVY) | ((heavy - 1) << 1));
  }
  if (const int light = (v.crashFlags >> 4) & 7) {
    v.Pitch = U16(v.Pitch + (((EffectsRandom() * 183) >> 16) & 0xFF) - 91);
    v.Roll = U16(v.Roll + (((EffectsRandom() * 183) >> 16) & 0xFF) - 91);
    v.crashFlags = static_cast<std::uint8_t>((v.crashFlags & ~SHAKE_LIGHT) | ((light - 1) << 4));
  }
  const std::int16_t p = S16(v.Pitch);
  // A pitch past straight up or down is rewritten as the same direction seen from the other side:
  // 0x5000 becomes 0x3000 with heading and roll half a turn on.
  if (p > 0x4000 || p < -0x4000) {
    v.Pitch = U16(0x8000 - v.Pitch);
    v.Heading = U16(v.Heading + 0x8000);
    v.Roll = U16(v.Roll + 0x8000);
  }
}

// The common path of the views from inside. The limits act on the rig before this frame's
// requested turn is added, and the angles are shown without smoothing.
void CockpitStep(View& v, CameraRig& rig, bool limits) {
  if (!v.viewedItem) return;
  const Item& item = *v.viewedItem;
  EyeFromItem(v, item, true);
  NegateWanted(v);
  if (limits) HeadLimits(v, rig);
  Offsets(v, rig);
  ComposeCockpitAngles(v, item);
  SmoothAngles(v, false);
}

// The outside padlock and its reverse: the eye at `from` looks at `to`.
void PadlockFrom(View& v, const ItemPos& from, const ItemPos& to, bool reverse, bool smooth) {
  std::int32_t fx, fy, fz, tx, ty, tz;
  // In reverse, `from` is the target, so its aiming point serves as the eye's base and the viewed
  // item is what is looked at.
  if (reverse) {
    TargetPosition(from, fx, fy, fz);
    tx = to.X;
    ty = DrawnHeight(to);
    tz = to.Z;
  } else {
    fx = from.X;
    fy = DrawnHeight(from);
    fz = from.Z;
    TargetPosition(to, tx, ty, tz);
  }
  v.X = fx;
  v.Y = fy;
  v.Z = fz;
  // Cleared because OutsideAngles adds the head offsets to whatever is there.
  v.wantedH = v.wantedP = v.wantedR = 0;
  std::int64_t d[3];
  Offset(fx, fy, fz, tx, ty, tz, d);
  std::int32_t range;
  std::uint16_t h, p;
  RangeOf(d, range, h, p);
  // Measured from the base position before PlaceEye moves the eye back; PassByCamera tests this
  // range.
  v.targetRange = range;
  v.targetBearing = h;
  v.wantedH = U16(-h);
  v.wantedP = U16(-p);
  OutsideAngles(v);
  SmoothAngles(v, smooth);
  // Comes after SmoothAngles because it backs the eye off along the shown angles.
  PlaceEye(v, from);
}

// Falls back to the plain outside view for this frame on.
void PlainOutside(View& v) {
  SetupViewMode(v, 3);
  // Runs the new routine at once so that this frame has a view. The two padlock routines are
  // excluded because without a target they would call back here without end.
  if (v.camera && v.camera != OutsidePadlockCamera && v.camera != ReversePadlockCamera) v.camera(v);
}

// Takes the view over when the countdown stands at 1000, runs it down, and then returns to the
// saved view.
void ImpactViewStep(View& v) {
  if (!(v.current.options & 1) || v.impactCountdown == 0) return;
  if (!v.impactPoint) {
    v.impactCountdown = 0;
    return;
  }
  // The view is taken over once; a frame of no time must not save the
  // impact view itself as the view to return to.
  if (v.impactCountdown == 1000 && v.viewedItem != v.impactPoint) {
    // Saved before ViewMode is changed below. Setting viewedItem to the impact point makes the
    // test above fail from then on.
    v.impactSaved = v.current;
    v.viewedItem = v.impactPoint;
    v.rig = &v.rigs[RIG_CRASH];
    v.current.ViewMode = 3;
    v.camera = OutsideCamera;
    v.inCockpit = 0;
    const std::uint8_t s = v.current.smoothing;
    // With smoothing at 0 the first frame jumps to the crash angles instead of swinging over from
    // the old view.
    v.current.smoothing = 0;
    OutsideCamera(v);
    v.current.smoothing = s;
  }
  // At a frame time of 4 the view lasts 250 frames.
  v.impactCountdown -= FrameTime(v);
  if (v.impactCountdown <= 0) {
    v.impactCountdown = 0;
    v.impactPoint = nullptr;
    SetView(v, v.impactSaved);
  }
}

// Keeps the player's aircraft six blocks inside the streamed region. The
// aircraft is moved through the World so that its sector list stays right,
// and only while a flight streams: before that the region is not yet the
// one the flight will use.
void RegionEdgeStep(View& v) {
  Item* item = v.viewedItem;
  if (!LandLive || !item) return;
  if (item != static_cast<Item*>(PlayerAircraft())) return;
  // Every machine of a multiplayer game moves the aircraft alike; a push
  // that only this machine's view makes would set its world apart.
  if (Multiplayer()) return;
  World* world = CurrentWorld();
  if (!world) return;
  std::int32_t dx = 0, dz = 0;
  RegionEdgePush(LANDSTREAM, item->X, item->Z, &dx, &dz);
  // Opposite pushes on the two axes (a corner) still push.
  if (dx == 0 && dz == 0) return;
  // The item leaves its sector before its position changes and is added again afterwards, so the
  // order of these four steps matters.
  RemoveItem(*world, *item);
  item->X = Clamp32(static_cast<std::int64_t>(item->X) + dx);
  item->Z = Clamp32(static_cast<std::int64_t>(item->Z) + dz);
  AddItemToSector(*world, *item);
}

}  // namespace

void viewsel::RangeBetween(std::int32_t fromX, std::int32_t fromY, std::int32_t fromZ, std::int32_t toX,
                           std::int32_t toY, std::int32_t toZ, std::int32_t& range, std::uint16_t& heading,
                           std::uint16_t& pitch) {
  std::int64_t d[3];
  Offset(fromX, fromY, fromZ, toX, toY, toZ, d);
  RangeOf(d, range, heading, pitch);
}

bool InViewPyramid(const View& v, const ItemPos& item) {
  std::int32_t x, y, z;
  TargetPosition(item, x, y, z);
  std::int64_t d[3];
  Offset(v.X, v.Y, v.Z, x, y, z, d);
  Matrix3 m;
  Transform3D::MakeRotationMatrix(v.Heading, v.Pitch, v.Roll, m);
  std::int32_t o[3];
  RotateOffset(m, d, o);
  // The pyramid opens 45 degrees to each side, up and down: (300, -200, 400) is inside and (500,
  // 0, 400) is not. A target behind the eye or exactly at it does not count.
  return o[2] > 0 && std::abs(o[0]) <= o[2] && std::abs(o[1]) <= o[2];
}

// ---------------------------------------------------------------------------
// Shared steps.

void HeadLimits(View& v, CameraRig& rig) {
  const std::int16_t side = v.direct3D ? 21845 : 24576;
  const std::int16_t low = v.direct3D ? -2731 : -5461;
  if (rig.heading > side) rig.heading = side;
  if (rig.heading < -side) rig.heading = S16(-side);
  if (rig.pitch < low) rig.pitch = low;
  if (rig.pitch > 8192) rig.pitch = 8192;
}

void ApplyViewOffsets(View& v) { Offsets(v, *v.rig); }

// ih, ip and ir go in as the head's turn relative to the item and come out as the combined
// direction, which replaces the wanted angles.
void ComposeCockpitAngles(View& v, const Item& item) {
  std::uint16_t h, p, r;
  ItemAngles(item, h, p, r);
  std::uint16_t ih = U16(v.head.heading + v.headTurnH);
  std::uint16_t ip = U16(v.head.pitch + v.headTurnP);
  std::uint16_t ir = U16(v.head.roll + v.headTurnR);
  Transform3D::ComposeAngles(h, p, r, ih, ip, ir);
  v.wantedH = U16(-ih);
  v.wantedP = U16(-ip);
  v.wantedR = U16(-ir);
}

// Plain addition, with no composing of rotations. It adds to the wanted angles each time, so a
// camera must set them afresh every frame and call this once.
void OutsideAngles(View& v) {
  v.wantedH = U16(v.wantedH + v.headTurnH + v.head.heading);
  v.wantedP = U16(v.wantedP + v.headTurnP + v.head.pitch);
  v.wantedR = U16(v.wantedR + v.headTurnR + v.head.roll);
}

void PlaceEye(View& v, const ItemPos& base) {
  // A shape size of 10 with a rig distance of 1000 and no extra distance gives 1320 in software
  // and 1160 with the renderer.
  const std::int64_t d =
      static_cast<std::int64_t>(ShapeSize(base)) * (v.direct3D ? 16 : 32) + v.rig->distance + v.extraDistance;
  std::int16_t sh, ch, sp, cp;
  Maths.SinCos(v.shownH, sh, ch);
  Maths.SinCos(v.shownP, sp, cp);
  // The level part of the distance shrinks with the cosine of the pitch, so the eye moves on a
  // sphere round the base. The shown heading is negated, which is why X is added and Z subtracted:
  // the eye ends up behind the direction it looks along.
  const std::int64_t level = (d * cp) >> 15;
  v.X = Clamp32(v.X + ((level * sh) >> 15));
  v.Y = Clamp32(v.Y + ((d * sp) >> 15));
  v.Z = Clamp32(v.Z - ((level * ch) >> 15));
  KeepAboveGround(v, 500);
}

void SmoothEyeAngles(View& v) { SmoothAngles(v, true); }

// Moves the placed eye along each axis in slow separate swings. It adds to the position, so the
// camera must have set X, Y and Z in this frame.
void CameraWobble(View& v) {
  std::int32_t* axis[3] = {&v.X, &v.Y, &v.Z};
  const std::int64_t ground = GroundUnder(v);
  for (int i = 0; i < 3; ++i) {
    WobbleRecord& w = v.wobble[i];
    // A phase that has reached 0x8000 has finished its swing. The next one gets a new size, a
    // speed step of 1 to 4 and the opposite sign.
    if (S16(w.phase) < 0) {
      const std::int32_t r1 = EffectsRandom(), r2 = EffectsRandom(), r3 = EffectsRandom(), r4 = EffectsRandom();
      w.amplitude = ((r1 ^ r2) * 40) >> 15;
      w.step = ((r3 & 3) ^ (r4 & 3)) + 1;
      w.sign = S16(w.sign < 0 ? 1 : -1);
      w.phase = 0;
      // A swing that starts less than 1500 above the ground stays flat; one already under way runs
      // to its end.
      if (v.Y < ground + 1500) w.amplitude = 0;
    }
    std::int16_t s, c;
    // Phase 0 maps to -90 degrees, where the offset is about 0. At 0x4000 it peaks near twice the
    // amplitude and at 0x8000 it is back at 0, so changing sign and size there causes no jump.
    Maths.SinCos(U16(2 * w.phase - 0x4000), s, c);
    const std::int64_t offset = (static_cast<std::int64_t>(w.amplitude) * (s + 0x7FFF)) >> 15;
    *axis[i] = Clamp32(*axis[i] + offset * w.sign);
    // While paused the phase holds, so the offset stays the same. With a speed of 50 and a step of
    // 3 the phase grows by 327 * 3 >> 2 = 245 a frame.
    if (!Clock.paused) {
      std::int32_t speed = v.current.speed * 655 / 100;
      if (speed == 0) speed = 183;
      const std::int32_t grow = (speed * w.step) >> 2;
      w.phase = U16(w.phase + (grow > 1 ? grow : 1));
    }
  }
  KeepAboveGround(v, 500);
}

std::uint8_t PadlockDirection(std::uint16_t h, std::uint16_t p, std::uint16_t r, std::int32_t x, std::int32_t y,
                              std::int32_t z) {
  Matrix3 m;
  Transform3D::MakeRotationMatrix(h, p, r, m);
  const std::int64_t in[3] = {x, y, z};
  std::int32_t o[3];
  RotateOffset(m, in, o);
  std::int32_t range;
  std::uint16_t hh, pp;
  // y is negated here, so the pitch tested below has the opposite sign to the rotated offset's
  // height.
  Maths.RangeHeadingPitch(o[0], -o[1], o[2], range, hh, pp);
  const std::int16_t head = S16(hh), pitch = S16(pp);
  // Code 0 is the middle, within 30 degrees of heading and 35 of pitch, and 1 to 8 go round it. A
  // heading of 6000 with pitch 0 gives 5; a heading of -6000 with pitch 7000 gives 2.
  if (pitch < -6372) return head > 5461 ? 6 : (head < -5461 ? 8 : 7);
  if (pitch <= 6372) return head > 5461 ? 5 : (head < -5461 ? 1 : 0);
  return head >= 5462 ? 4 : (head >= -5461 ? 3 : 2);
}

// ---------------------------------------------------------------------------

void UpdateCamera(View& v) {
  // Set first because the steps below read it. The aircraft is moved before the camera runs, so
  // the eye is placed from its new position, and frameTime must be set before the impact countdown
  // uses it.
  v.direct3D = Settings.displayDepth > 8 ? 1 : 0;
  RegionEdgeStep(v);
  v.minDistance = v.direct3D ? v.minDistanceBase / 2 : v.minDistanceBase;
  v.maxTargetRange = Multiplayer() ? 0x7FFFFFFF : 436864;
  v.frameTime = static_cast<std::int16_t>(Clock.frameDelta);
  // A speed setting of 50 gives 655, which RotateView multiplies by the frame time.
  v.speedFactor = static_cast<std::int16_t>(v.current.speed * 655 / 50);
  ImpactViewStep(v);
  ViewKeys(v);
  ApplyPendingViewRequest(v);
  (v.camera ? v.camera : InvalidCamera)(v);
}

// ---------------------------------------------------------------------------
// Camera routines.

void CockpitCamera(View& v) { CockpitStep(v, *v.rig, true); }

// Uses the look's own rig when there is one, and leaves out the head limits.
void LookCamera(View& v) { CockpitStep(v, v.lookInUse ? *v.lookInUse : *v.rig, false); }

// The head and rig offsets are not applied, so the view follows the item alone.
void NoCockpitCamera(View& v) {
  if (!v.viewedItem) return;
  EyeFromItem(v, *v.viewedItem, true);
  NegateWanted(v);
  SmoothAngles(v, false);
}

void OutsideCamera(View& v) {
  if (!v.viewedItem) return;
  const Item& item = *v.viewedItem;
  EyeFromItem(v, item, false);
  // The pitch for items without usable angles, 20 degrees before the negation.
  v.wantedP = 3641;
  std::uint16_t h, p, r;
  ItemAngles(item, h, p, r);
  const std::uint8_t c = item.ClassCode();
  if (c == ICC_HEADING) v.wantedH = h;
  if ((c >= ICC_HP && c <= ICC_TRANSIENT) || (c >= ICC_BFITEM && c <= ICC_AIR)) {
    v.wantedH = h;
    // After a crash the pitch is fixed at -20 degrees. Negated, it makes PlaceEye raise the eye by
    // about 0.342 of its distance, or 3420 at 10000.
    v.wantedP = v.crashCode != 0 ? U16(-3641) : p;
  }
  NegateWanted(v);
  OutsideAngles(v);
  SmoothAngles(v, true);
  PlaceEye(v, item);
  // Last, because it shifts the eye that PlaceEye has just set.
  CameraWobble(v);
}

void OrbitCamera(View& v) {
  if (!v.viewedItem) return;
  EyeFromItem(v, *v.viewedItem, false);
  OutsideAngles(v);
  SmoothAngles(v, true);
  PlaceEye(v, *v.viewedItem);
}

void OutsidePadlockCamera(View& v) {
  // The target is tested before the viewed item, so a lost target leaves the padlock even when
  // nothing is viewed.
  if (!v.target) return PlainOutside(v);
  if (!v.viewedItem) return;
  PadlockFrom(v, *v.viewedItem, *v.target, false, true);
}

void ReversePadlockCamera(View& v) {
  if (!v.target) return PlainOutside(v);
  if (!v.viewedItem) return;
  // The roles are swapped: the eye stands by the target and looks at the viewed item.
  PadlockFrom(v, *v.target, *v.viewedItem, true, true);
}

void ChaseCamera(View& v) {
  if (!v.viewedItem) return;
  const Item& item = *v.viewedItem;
  v.X = item.X;
  v.Y = DrawnHeight(item);
  v.Z = item.Z;
  std::uint16_t h, p, r;
  ItemAngles(item, h, p, r);
  const std::uint8_t c = item.ClassCode();
  // Kinds without angles leave the view level rather than turning it by
  // last frame's (negated) angles again.
  std::uint16_t wh = 0, wp = 0, wr = 0;
  // The class code must be tested before the cast, as velocity exists just in the mobile kinds.
  if ((c >= ICC_ON_PLAIN && c <= ICC_TRANSIENT) || (c >= ICC_BFITEM && c <= ICC_AIR)) {
    const MobileItem& m = static_cast<const MobileItem&>(item);
    // Mobile kinds are followed along their path and not along their nose. At rest the path has no
    // direction, so the item's own heading or pitch is used.
    wh = (m.velocityX == 0 && m.velocityZ == 0) ? h : Maths.ArcTan2(m.velocityX, m.velocityZ);
    wp = (m.velocityY == 0 && m.horizontalSpeed == 0) ? p : Maths.ArcTan2(m.velocityY, m.horizontalSpeed);
    wr = r;
  } else if (c == ICC_HEADING || c == ICC_HP || c == ICC_HPR) {
    wh = h;
    wp = p;
  }
  v.wantedH = wh;
  v.wantedP = wp;
  v.wantedR = wr;
  NegateWanted(v);
  OutsideAngles(v);
  SmoothAngles(v, true);
  PlaceEye(v, item);
  CameraWobble(v);
}

// Gives the view itself a velocity: the item's speed along the direction the eye now looks. At
// speed 1000 and 30 degrees of pitch, velocityY is 500 and horizontalSpeed about 866. A missing or
// immobile item gives 0 throughout.
void ChaseSetup(View& v) {
  const Item* item = v.viewedItem;
  const std::int32_t s = item && IsMobile(*item) ? static_cast<const MobileItem*>(item)->speed : 0;
  std::int16_t sh, ch, sp, cp;
  Maths.SinCos(v.Heading, sh, ch);
  Maths.SinCos(v.Pitch, sp, cp);
  v.speed = S16(s);
  v.velocityY = S16((static_cast<std::int64_t>(s) * sp + 0x4000) >> 15);
  const std::int64_t level = (static_cast<std::int64_t>(s) * cp + 0x4000) >> 15;
  v.horizontalSpeed = S16(level);
  v.velocityX = S16((level * sh + 0x4000) >> 15);
  v.velocityZ = S16((level * ch + 0x4000) >> 15);
}

void PassBySetup(View& v) {
  if (!v.viewedItem) return;
  const Item& item = *v.viewedItem;
  std::uint16_t h, p, r;
  ItemAngles(item, h, p, r);
  std::int16_t s, c;
  Maths.SinCos(h, s, c);
  const std::int64_t dist = v.rig->distance;
  // The sine and cosine shifted by 3 give up to 4095 units ahead of the item. At heading 0 with a
  // distance of 1000 the offset is about (-1000, 4095).
  const std::int64_t offX = (s >> 3) - ((c * dist) >> 15);
  const std::int64_t offZ = (c >> 3) - ((s * dist) >> 15);
  Item& point = *v.passByPoint;
  point.X = Clamp32(item.X + offX);
  point.Y = item.Y;
  point.Z = Clamp32(item.Z + offZ);
  // A frame of no time (paused, or under a hundredth) counts as one.
  const std::int64_t ft = FrameTime(v) > 0 ? FrameTime(v) : 1;
  // Never 0, because a time of 1 already gives 204. A frame time of 10 gives 2048, so an offset of
  // 4095 yields a velocity of 3.
  const std::int64_t divisor = ft * 2048 / 10;
  v.passByVelocity->X = Clamp32(2 * offX / divisor);
  v.passByVelocity->Z = Clamp32(2 * offZ / divisor);
  v.target = &point;
  // The point acts as the target and the item as what is looked at. Smoothing is off so that the
  // new position is taken at once.
  PadlockFrom(v, point, item, true, false);
}

void PassByCamera(View& v) {
  if (!v.viewedItem) return;
  Item& point = *v.passByPoint;
  const std::int64_t ft = FrameTime(v);
  // Subtracting the velocity carries the point from its offset back toward the place where the
  // item was at setup.
  point.X = Clamp32(point.X - v.passByVelocity->X * ft / 10);
  point.Z = Clamp32(point.Z - v.passByVelocity->Z * ft / 10);
  PadlockFrom(v, point, *v.viewedItem, true, true);
  // Once the item is more than 8192 from the point, the point is dropped as target before mode 8
  // is set up.
  if (v.targetRange > 8192) {
    v.target = nullptr;
    SetupViewMode(v, 8);
  }
}

// Keeps the cockpit eye on the target. It finds the target's direction relative to the aircraft,
// holds that within the head's reach, and then turns the head there at a limited rate or hands
// over to the outside padlock.
void PadlockCamera(View& v) {
  v.inCockpit = 1;
  if (!v.target) {
    v.directionCode = 0;
    SetupViewMode(v, 1);
    return;
  }
  if (!v.viewedItem) return;
  const Item& item = *v.viewedItem;
  EyeFromItem(v, item, false);
  std::int32_t tx, ty, tz;
  TargetPosition(*v.target, tx, ty, tz);
  std::int64_t d[3];
  Offset(v.X, v.Y, v.Z, tx, ty, tz, d);
  std::int32_t range;
  std::uint16_t bearing, pitch;
  RangeOf(d, range, bearing, pitch);
  v.targetRange = range;
  v.targetBearing = bearing;

  std::uint16_t ih, ip, ir;
  ItemAngles(item, ih, ip, ir);
  Matrix3 m;
  // The negated angles turn the world offset into the aircraft's own frame, so relH and relP are
  // measured from its nose.
  Transform3D::MakeRotationMatrix(U16(-ih), U16(-ip), U16(-ir), m);
  std::int32_t local[3];
  RotateOffset(m, d, local);
  std::int32_t localRange;
  std::uint16_t relH, relP;
  Maths.RangeHeadingPitch(local[0], local[1], local[2], localRange, relH, relP);

  const bool opt16 = OptionBit(16);
  std::uint16_t B, A, lowP, highP;
  if (v.padlock) {
    // While outside, the target must come within 30 degrees of the nose in heading and pitch to
    // bring the view back in. Leaving the cockpit takes a much wider angle, so the view does not
    // flicker between the two at one limit.
    B = 5461;
    A = 60075;
    lowP = 5461;
    highP = 60075;
  } else {
    // Headings from B to A lie behind the head's reach: 135 to 225 degrees with option 16, else
    // 170 to 190.
    B = opt16 ? 0x6000 : 30948;
    A = opt16 ? 0xA000 : 34588;
    lowP = 12743;
    highP = 0xFFFF;
  }
  const std::uint16_t C = v.direct3D ? 2731 : 0xFFFF;
  bool headingInReach = true;
  if (relH >= B && relH <= A) {
    headingInReach = false;
    // Held at the nearer end of the arc: with option 16 a heading of 0x7000 becomes 0x6000 and
    // 0x9000 becomes 0xA000.
    relH = relH < 0x8000 ? B : A;
  }
  const bool pitchInReach = relP < lowP || relP > highP;
  const bool highEnough = v.direct3D ? (relP >= C && relP <= 0x8000) : (relP <= 0x8000 || relP == 0xFFFF);
  // The pitch the head can take. In software inside the cockpit, 20000 is cut to 12743 (70
  // degrees), and 60000, which is below level, becomes 0xFFFF, just under level.
  const std::uint16_t E = !highEnough ? C : (pitchInReach ? relP : lowP);
  // Inside, one angle within reach is enough to stay; from outside both are needed.
  const bool inReach = v.padlock ? (headingInReach && pitchInReach) : (headingInReach || pitchInReach);

  std::uint16_t ch = relH, cp = E, cr = 0;
  Transform3D::ComposeAngles(ih, ip, ir, ch, cp, cr);
  std::int32_t dx = Clamp32(d[0]), dy = Clamp32(d[1]), dz = Clamp32(d[2]);
  // Uses the angles the head would have after a full turn, so a code other than 0 means the target
  // stays out of the middle even then.
  v.directionCode = PadlockDirection(U16(-ch), U16(-cp), U16(-cr), dx, dy, dz);

  if (OptionBit(4) && v.directionCode != 0) {
    v.directionCode = 0;
    v.target = nullptr;
    SetupViewMode(v, 1);
    // The next padlock starts turning from straight ahead.
    v.padlockLastH = v.padlockLastP = 0;
    return;
  }
  if (opt16) {
    if (inReach) {
      v.padlock = 0;
    } else {
      // Overrides the 1 set at the top, which stands again on the next call and is kept if the
      // target is back in reach.
      v.inCockpit = 0;
      v.padlock = 1;
      OutsidePadlockCamera(v);
      return;
    }
  }
  // The eye turns toward the target at a limited rate; like the smoothing,
  // a step never passes the wanted angle.
  const std::int32_t ft = FrameTime(v);
  auto limit = [ft](std::uint16_t& last, std::uint16_t wanted) {
    const std::int16_t delta = S16(wanted - last);
    const std::int64_t a = std::abs(static_cast<int>(delta));
    // For a gap of 5000 and a frame time of 5 the step is 502. From a frame time of 50 on, the
    // whole gap is closed.
    std::int64_t step = a > ft ? a * ft / 50 + 2 : a;
    if (step > a) step = a;
    last = U16(last + (delta < 0 ? -step : step));
  };
  limit(v.padlockLastH, relH);
  limit(v.padlockLastP, E);
  // Composed a second time, since the first call overwrote ch and cp with world angles for the
  // full turn.
  ch = v.padlockLastH;
  cp = v.padlockLastP;
  cr = 0;
  Transform3D::ComposeAngles(ih, ip, ir, ch, cp, cr);
  v.wantedH = U16(-ch);
  v.wantedP = U16(-cp);
  v.wantedR = U16(-cr);
  SmoothAngles(v, false);
}

// UpdateCamera comes here when a view has no camera routine.
void InvalidCamera(View&) { ViewFatal(3446); }

// ---------------------------------------------------------------------------
// Rig keys.

void ZoomView(View& v, std::uint8_t param) {
  CameraRig& rig = *v.rig;
  std::int64_t d = static_cast<std::int64_t>(rig.distance) - v.minDistance;
  if (param & 0x80) d *= 8;
  // The step grows with the distance beyond the minimum: at 5000 with a minimum of 1000 and a
  // frame time of 8 it is 500, so the eye goes out to 5500 or in to 4750. At the minimum it is 1,
  // which lets the eye start outward again.
  std::int64_t step = d <= 0 ? 1 : (d * FrameTime(v) + 2) >> 6;
  if (v.crashState) step /= v.crashState;
  std::int64_t dist = rig.distance;
  if (param & 0x01) dist += step;
  if (param & 0x02) dist -= step >> 1;
  if (dist > v.maxDistance) dist = v.maxDistance;
  // Tested last, so the minimum wins if the two limits ever cross.
  if (dist < v.minDistance) dist = v.minDistance;
  rig.distance = static_cast<std::int32_t>(dist);
}

void RotateView(View& v, std::uint8_t param) {
  std::int32_t step = FrameTime(v) * v.speedFactor / 10;
  // About one degree, so the keys still turn the view when no time passes.
  if (step == 0) step = 183;
  v.keyRepeat += (param & 0x80) ? 8 : 1;
  if (param & 0x80) step *= 4;
  // In these modes the keys act the other way round.
  if (v.current.ViewMode >= 2 && v.current.ViewMode <= 8) step = -step;
  CameraRig& rig = *v.rig;
  if (param & 0x04) rig.pitch = S16(rig.pitch + step);
  if (param & 0x08) rig.pitch = S16(rig.pitch - step);
  if (param & 0x10) rig.heading = S16(rig.heading - step);
  if (param & 0x20) rig.heading = S16(rig.heading + step);
}

void GetCockpitAngles(const View& v, std::uint16_t& h, std::uint16_t& p, std::uint16_t& r) {
  // Must pick the rig in the same way as LookCamera, or the angles would not match the view shown.
  const CameraRig& rig = (v.camera == LookCamera && v.lookInUse) ? *v.lookInUse : *v.rig;
  h = U16(-rig.heading - v.headTurnH);
  p = U16(-rig.pitch - v.headTurnP);
  r = U16(0 - v.headTurnR);
}

void SetImpactView(View& v, const Item& item) {
  // An impact view already running is not replaced by a later impact.
  if (v.impactCountdown != 0) return;
  Item& point = v.embedded[1];
  // The position is copied into the view's own item, so the view does not depend on the item that
  // was hit.
  point.X = item.X;
  point.Y = item.Y;
  point.Z = item.Z;
  point.shape = 231;
  v.impactPoint = &point;
  ResetRigToDefaults(v.rigs[RIG_CRASH]);
  v.rigs[RIG_CRASH].distance = 12500;
  // Exactly 1000 is the value by which ImpactViewStep recognises a new impact.
  v.impactCountdown = 1000;
}

// ---------------------------------------------------------------------------
// Edge markers.

namespace {

bool EdgeMarkerFor(View& v, const WindowNode& window, const Matrix3& m, std::int32_t x, std::int32_t y, std::int32_t z,
                   std::uint8_t fixedSize, bool sized, EdgeMarker& out) {
  std::int64_t d[3];
  Offset(v.X, v.Y, v.Z, x, y, z, d);
  std::int32_t o[3];
  RotateOffset(m, d, o);
  // A point behind the eye gets no marker, which also keeps o[2] above 0 for the divisions below.
  if (o[2] < 1) return false;
  std::int32_t r;
  std::uint16_t h, p;
  Maths.RangeHeadingPitch(o[0], o[1], o[2], r, h, p);
  const std::int32_t M = v.maxDistance;
  if (M <= 0 || r >= M) return false;
  std::uint8_t size = fixedSize;
  if (!sized) {
    // Larger when near and far off the view's axis: half the maximum distance and 45 degrees to
    // the side give 63 + 32 = 95. The range is below M and the angles within a quarter turn, so
    // the sum fits in 8 bits.
    const std::int64_t s = (127 - static_cast<std::int64_t>(r) * 128 / M) +
                           std::abs(static_cast<int>(S16(h))) * 64 / 0x4000 +
                           std::abs(static_cast<int>(S16(p))) * 64 / 0x4000;
    size = static_cast<std::uint8_t>(s);
  }
  const ScreenRecord* screen = window.head;
  const std::int32_t pixelsW = screen && screen->width > 0 ? screen->width : (window.width > 0 ? window.width : 640);
  const std::int32_t pixelsH =
      screen && screen->height > 0 ? screen->height : (window.height > 0 ? window.height : 480);
  // Marker positions are in logical units and not pixels; at 480 lines one pixel is 40 units high.
  const std::int32_t unitsX = SCREEN_LOGICAL_WIDTH / pixelsW, unitsY = 19200 / pixelsH;
  const std::int32_t width = window.width * unitsX, height = window.height * unitsY;
  std::int64_t lx, ly;
  if (!v.direct3D) {
    std::int32_t sx = 0, sy = 0;
    Trans3D.ProjectToScreen(o[0], o[1], o[2], sx, sy);
    lx = (static_cast<std::int64_t>(window.width) / 2 + sx) * unitsX;
    ly = (static_cast<std::int64_t>(window.height) / 2 + sy) * unitsY;
  } else {
    // Software projects to pixels from the window's centre, whereas the renderer's position is
    // worked out here directly in logical units.
    lx = width / 2 + static_cast<std::int64_t>(o[0]) * 12800 / o[2];
    ly = height / 2 - static_cast<std::int64_t>(o[1]) * 12800 / o[2];
  }
  // The right and bottom limits lie inside the window, so a marker held there keeps some room.
  const std::int64_t right = width - (v.direct3D ? 80 : 40), bottom = height - 40;
  std::uint8_t flags = 0;
  if (lx > right) {
    lx = right;
    flags |= MARKER_RIGHT;
  } else if (lx < 0) {
    lx = 0;
    flags |= MARKER_LEFT;
  }
  if (ly > bottom) {
    ly = bottom;
    flags |= MARKER_BOTTOM;
  } else if (ly < 0) {
    ly = 0;
    flags |= MARKER_TOP;
  }
  // No flag means the point is inside the window and needs no marker. A point past a corner
  // carries two flags.
  if (!flags) return false;
  out = {static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly), size, flags, 0};
  return true;
}

}  // namespace

int ListOffscreenMarkers(View& v, const WindowNode& window, EdgeMarker* markers, int n) {
  if (!OptionBit(15) || n <= 0) return 0;
  Matrix3 m;
  Transform3D::MakeRotationMatrix(v.Heading, v.Pitch, v.Roll, m);
  int count = 0;
  for (MobileItem* a = AircraftList(); a && count < n; a = a->listLink) {
    if (a == v.viewedItem) continue;
    // EdgeMarkerFor writes its output when it succeeds, so a rejected aircraft leaves the slot
    // free for the next one.
    if (EdgeMarkerFor(v, window, m, a->X, a->Y, a->Z, 0, false, markers[count])) ++count;
  }
  return count;
}

int TargetEdgeMarker(View& v, const WindowNode& window, EdgeMarker* markers, int n) {
  if (!OptionBit(15) || n <= 0 || !v.target || ViewHasFixedEye(v)) return 0;
  Matrix3 m;
  Transform3D::MakeRotationMatrix(v.Heading, v.Pitch, v.Roll, m);
  std::int32_t x, y, z;
  TargetPosition(*v.target, x, y, z);
  // The target's marker has the fixed size 255 and takes the first slot.
  return EdgeMarkerFor(v, window, m, x, y, z, 255, true, markers[0]) ? 1 : 0;
}
