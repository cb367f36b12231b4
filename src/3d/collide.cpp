// The collision search over the simulation's World.
#include "3d/collide.h"

#include <cstdlib>
#include <initializer_list>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "geom3d/transform.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "H/uidbands.h"
#include "bfields/uidbands.h"
#include "general/commsession.h"
#include "general/settings.h"

namespace {

constexpr std::uint32_t OPTION_PLAYER_HITTABLE = 1u << 1;
constexpr std::uint32_t OPTION_SCENERY_BAND = 1u << 30;  // as in the frame's sector walk
constexpr std::uint8_t MOVECODE_NO_COLLISION = 8;
constexpr std::uint8_t DESTROYED_BITS = 0x18;  // bits 3 and 4 of a part's first byte

// World positions wrap as the sector grid does.
std::int32_t Difference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool IsTransient(const Item& item) { return item.ClassCode() == ICC_TRANSIENT; }

// The velocity that follows the angles of mobiles, transients and the kinds
// built on them; none for the other kinds.
void VelocityOf(const Item& item, std::int32_t v[3]) {
  v[0] = v[1] = v[2] = 0;
  const std::uint8_t code = item.ClassCode();
  if (code == ICC_TRANSIENT) {
    const TransientItem& t = static_cast<const TransientItem&>(item);
    v[0] = t.velocityX;
    v[1] = t.velocityY;
    v[2] = t.velocityZ;
  } else if (code >= ICC_MOBILE && code <= ICC_AIR) {
    const MobileItem& m = static_cast<const MobileItem&>(item);
    v[0] = m.velocityX;
    v[1] = m.velocityY;
    v[2] = m.velocityZ;
  }
}

// A step's travel: v and an eighth, scaled down for everything but transients.
std::int64_t Travel(std::int32_t v, int shift) { return (v + (v >> 3)) >> shift; }

// Rotates an offset by m and brings it back to world units.
void Rotate(const Matrix3& m, std::int64_t p[3]) {
  std::int32_t x = static_cast<std::int32_t>(p[0]), y = static_cast<std::int32_t>(p[1]),
               z = static_cast<std::int32_t>(p[2]);
  const int back = 16 - Trans3D.TransformPoint(m, x, y, z);
  const std::int32_t r[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) p[i] = back >= 0 ? r[i] >> back : static_cast<std::int64_t>(r[i]) << -back;
}

// The segment of the item against the box of `shape` standing at `at` with
// the candidate's angles and motion.
bool HitsBox(const Item& item, const Item& candidate, const std::int32_t at[3], std::uint16_t shape,
             std::int32_t hitPoint[3]) {
  const int shift = IsTransient(item) ? 0 : 2;
  std::int32_t v[3];
  VelocityOf(item, v);
  std::int64_t start[3] = {Difference(item.X, at[0]), Difference(item.Y, at[1]), Difference(item.Z, at[2])};
  std::int64_t end[3];
  for (int i = 0; i < 3; ++i) end[i] = start[i] + Travel(v[i], shift);
  // Outside a multiplayer game a moving candidate's own travel this step is
  // taken out, so that the segment is relative to it.
  if (!Session.multiplayer && candidate.classByte > 55) {
    std::int32_t w[3];
    VelocityOf(candidate, w);
    for (int i = 0; i < 3; ++i) end[i] -= Travel(w[i], shift);
  }

  int scale = 16;
  if (IsTransient(item)) scale = Settings.optionValue46 == 1 ? 20 : Settings.optionValue46 == 2 ? 30 : 10;
  const ShapeHeader* own = GetShapeHeader(item.shape);
  const std::int64_t o = (static_cast<std::int64_t>(own->halfX) + own->halfY) >> 2;
  const ShapeHeader* box = GetShapeHeader(shape);
  const std::int64_t half[3] = {scale * (o + box->halfX), scale * (o + box->halfY), scale * (o + box->halfZ)};
  if (SegmentBoxReject(start, end, scale * (o + box->radius))) return false;

  const bool rotated = candidate.ClassCode() >= ICC_HPR;
  std::uint16_t h = 0, p = 0, r = 0;
  if (rotated) {
    ItemAngles(candidate, h, p, r);
    Matrix3 m{};
    Transform3D::MakeRotationMatrix(h, p, r, m);
    Rotate(m, start);
    Rotate(m, end);
  }
  if (!ClipSegmentToBox(start, end, half)) return false;
  if (rotated) {
    Matrix3 m{};
    Transform3D::MakeInverseMatrix(h, p, r, m);
    Rotate(m, start);
  }
  for (int i = 0; i < 3; ++i) hitPoint[i] = static_cast<std::int32_t>(at[i] + start[i]);
  return true;
}


bool CollideWithGroup(const Item& item, const Item& candidate, const ShapeHeader& group, const std::int32_t at[3],
                      std::int32_t hitPoint[3], std::int32_t& memberIndex) {
  const std::int64_t reach = 20LL * group.radius + 5000;
  if (std::llabs(Difference(item.X, at[0])) > reach || std::llabs(Difference(item.Z, at[2])) > reach) return false;
  ShapeUnloadHold hold;
  const std::uint8_t* cursor = HeaderBytes(&group) + group.mainOffset;
  const std::size_t bytes = AnimDataBytes(candidate.AnimData);
  std::size_t partAt = 0;
  for (std::int32_t n = 0;; ++n) {
    std::uint16_t shape = 0;
    std::int32_t offset[3] = {};
    if (!NextGroupMember(cursor, shape, offset[0], offset[1], offset[2], 0)) return false;
    const std::uint8_t* part = partAt < bytes ? candidate.AnimData + partAt : nullptr;
    partAt += static_cast<std::size_t>(AnimDataSize(shape));
    if (part && (part[0] & DESTROYED_BITS)) continue;
    const std::int32_t member[3] = {static_cast<std::int32_t>(static_cast<std::int64_t>(at[0]) + offset[0]),
                                    static_cast<std::int32_t>(static_cast<std::int64_t>(at[1]) + offset[1]),
                                    static_cast<std::int32_t>(static_cast<std::int64_t>(at[2]) + offset[2])};
    if (HitsBox(item, candidate, member, shape, hitPoint)) {
      memberIndex = n;
      return true;
    }
  }
}

}  // namespace

bool SegmentBoxReject(const std::int64_t start[3], const std::int64_t end[3], std::int64_t r) {
  for (int i : {1, 0, 2}) {
    if (start[i] < -r && end[i] < -r) return true;
    if (start[i] > r && end[i] > r) return true;
  }
  return false;
}

bool ClipSegmentToBox(std::int64_t start[3], const std::int64_t end[3], const std::int64_t half[3]) {
  for (int i : {1, 0, 2}) {
    for (const std::int64_t face : {-half[i], half[i]}) {
      const bool startBeyond = face < 0 ? start[i] < face : start[i] > face;
      const bool endBeyond = face < 0 ? end[i] < face : end[i] > face;
      if (!startBeyond) continue;
      if (endBeyond) return false;
      // 13-bit interpolation factor from end toward start: 0 to 8192.
      const std::int64_t t = (std::llabs(face - end[i]) << 13) / std::llabs(start[i] - end[i]);
      for (int k = 0; k < 3; ++k) start[k] = end[k] + (((start[k] - end[k]) * t) >> 13);
    }
  }
  return std::llabs(start[0]) <= half[0] && std::llabs(start[1]) <= half[1];
}

bool SegmentHitsBox(const Item& item, const Item& candidate, std::int32_t hitPoint[3]) {
  const std::int32_t at[3] = {candidate.X, candidate.Y, candidate.Z};
  return HitsBox(item, candidate, at, candidate.shape, hitPoint);
}

bool CollideWithItem(Item& item, Item& candidate, std::int32_t hitPoint[3], std::int32_t& memberIndex) {
  std::int32_t at[3] = {candidate.X, candidate.Y, candidate.Z};
  // In a multiplayer game the test takes the absolute height for itself and
  // leaves the candidate as it is, as the frame's drawing does: a search for
  // one machine's own aircraft would otherwise lift an item of the shared
  // world on that machine alone (a player's copy that flew on under the
  // ground after his crash jumped up by the ground's height there, and every
  // other machine kept it where it was).
  if (Session.multiplayer)
    StandingHeight(candidate, at[1]);
  else
    AbsoluteItemHeight(candidate, at[1]);
  memberIndex = -1;
  const ShapeHeader* h = GetShapeHeader(candidate.shape);
  if (ShapeClass(*h) == SHAPE_CLASS_GROUP) return CollideWithGroup(item, candidate, *h, at, hitPoint, memberIndex);
  if (!HitsBox(item, candidate, at, candidate.shape, hitPoint)) return false;
  // A destroyed shape (both bits) is passed through.
  const bool destroyed =
      AnimDataBytes(candidate.AnimData) > 0 && (candidate.AnimData[0] & DESTROYED_BITS) == DESTROYED_BITS;
  return !destroyed;
}

Item* CheckSectorCollisions(Item& item, Item* list, std::int32_t hitPoint[3], std::int32_t& memberIndex,
                            bool ownSector) {
  // A transient never hits what fired it.
  const Item* launcher = IsTransient(item) ? static_cast<const TransientItem&>(item).launcher : nullptr;
  const Item* player = PlayerAircraft();
  const bool playerHittable = (Settings.optionBits32 & OPTION_PLAYER_HITTABLE) && GameView.hiddenMode == 0;
  const bool sceneryShown = (Settings.optionBits32 & OPTION_SCENERY_BAND) != 0;
  for (Item* c = list; c; c = c->NextInSector) {
    if (c == &item || c == launcher || IsTransient(*c)) continue;
    if (player && c == player && !playerHittable) continue;
    if (!sceneryShown && UIDBandOf(c->UID()) == SceneryBand) continue;
    if (!ownSector && ShapeClass(*GetShapeHeader(c->shape)) != SHAPE_CLASS_GROUP) continue;
    if (c->ClassCode() == ICC_AIR && (static_cast<const AirItem*>(c)->movecode & 0x3F) == MOVECODE_NO_COLLISION)
      continue;
    if (CollideWithItem(item, *c, hitPoint, memberIndex)) return c;
  }
  return nullptr;
}

Item* FindCollision(Item& item, std::int32_t hitPoint[3], std::int32_t& memberIndex) {
  memberIndex = -1;
  World* world = SimulationWorld();
  if (!world) return nullptr;
  std::uint16_t column = 0, row = 0;
  SectorCoords(item, column, row);
  const std::uint16_t own = SectorOfItem(item);
  for (int dc = -1; dc <= 1; ++dc) {
    for (int dr = -1; dr <= 1; ++dr) {
      const std::uint16_t s =
          SectorIndex(static_cast<std::uint16_t>(column + dc), static_cast<std::uint16_t>(row + dr));
      if (Item* hit = CheckSectorCollisions(item, SectorHead(*world, s), hitPoint, memberIndex, s == own)) return hit;
    }
  }
  return nullptr;
}
