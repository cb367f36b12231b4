// The battlefield record reader.
//
// A record is a token byte and a body: a list (T_linklist, a count byte and
// that many records), one child record, or 0xFF for no content. Each reader
// takes the token of every child it is given and refuses what it does not
// know. Reads never pass the block's end, and every record reader holds a
// nesting level, so a damaged file ends in the loader's fatal error instead
// of reading outside its bytes or overflowing the stack. Descriptions and
// expressions own what they hold, so a refusal frees what was read.
#include "bfields/bfreader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "3d/simlink.h"
#include "bfields/bfcreate.h"
#include "bfields/bfevents.h"
#include "bfields/bfposn.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "files/fileman.h"
#include "general/winerror.h"
#include "H/bftokens.h"

// Turns the bytes of a battlefield block into waypoints, items, groups, events and globals by
// recursive descent. ReadBattlefieldTopLevel sends each record to its reader; the readers gather
// fields into a description and hand it to a creation routine once all its children are read. Most
// fields stay expression trees until then, while routes make their waypoints during the read. All
// readers share one BFCursor and the previewLoad flag: in a preview the same bytes are parsed and
// checked, but only the texts kept in BFPreview take effect.
BFPreviewTexts BFPreview{};

namespace {

constexpr std::uint8_t kNoContent = 0xFF;
// The largest 12-bit UID, 0xFFF, stands for "no waypoint". CreateWaypoint tests the previous UID
// against the same number, so the two constants have to stay equal.
constexpr std::uint16_t kNoUID = 4095;

// Lines of the refusals inside positions and angles.
constexpr int kLineAngleRange = 1144;
constexpr int kLineAnglePercent = 1150;
constexpr int kLineAngleBearing = 1156;
constexpr int kLineAngleAsimuth = 1162;
constexpr int kLineAnglePitch = 1169;
constexpr int kLineAngleIntercept = 1174;
constexpr int kLineAngleInterceptPart = 1186;
constexpr int kLineAngleInterceptPart2 = 1200;
constexpr int kLineRoll = 1206;
constexpr int kLineAngle = 1209;
constexpr int kLineAbsX = 1247;
constexpr int kLineAbsZ = 1264;
constexpr int kLineBase = 1276;
constexpr int kLineRelX = 1312;
constexpr int kLineRelY = 1320;
constexpr int kLineRelZ = 1328;
constexpr int kLineRelBase = 1333;
constexpr int kLineRelRange = 1341;
constexpr int kLineRelPercent = 1349;
constexpr int kLineRelBearing = 1357;
constexpr int kLineRelAsimuth = 1366;
constexpr int kLineRelPitch = 1375;
constexpr int kLineRelIntercept = 1380;
constexpr int kLineRelInterceptPart = 1392;
constexpr int kLineRelInterceptPart2 = 1405;
constexpr int kLinePosition = 1413;

// A preview load: only the texts take effect.
bool previewLoad = false;

class PreviewScope {
 public:
  // The destructor puts the earlier mode back even when an exception leaves the read, so a refused
  // preview cannot turn the next real load into one.
  explicit PreviewScope(bool preview) : saved_(previewLoad) { previewLoad = preview; }
  ~PreviewScope() { previewLoad = saved_; }
  PreviewScope(const PreviewScope&) = delete;
  PreviewScope& operator=(const PreviewScope&) = delete;

 private:
  bool saved_;
};

// The number of children of a body: a list's count, none for 0xFF, else one.
int ReadBodyCount(BFCursor& cursor) {
  // The no-content byte has to be tested before ReadChildCount, which would take it for the token
  // of a single child. For example 0xFF gives 0, a T_linklist followed by 3 gives 3, and another
  // token gives 1 and stays unread.
  if (cursor.Peek() == kNoContent) {
    cursor.Byte();
    return 0;
  }
  return ReadChildCount(cursor);
}

// Reads each child of a body: its token byte, then `read` for the rest.
template <typename Read>
void ReadChildren(BFCursor& cursor, Read&& read) {
  const int n = ReadBodyCount(cursor);
  // The callback gets the token already consumed and must read exactly the rest of that child. No
  // lengths are stored for records, so a reader that stops early or late makes the next body byte
  // look like a token.
  for (int i = 0; i < n; ++i) read(cursor.Byte());
}

// An integer record: its width in bytes (0: the token is none) and its sign.
struct IntegerRecord {
  int width = 0;
  bool negated = false;
};

IntegerRecord IntegerRecordOf(std::uint8_t t) {
  switch (t) {
    case T_int:
    case T_long:
      return {4, false};
    case T_byte:
      return {1, false};
    case T_word:
      return {2, false};
    case T_negint:
    case T_nlong:
      return {4, true};
    case T_nbyte:
      return {1, true};
    case T_nword:
      return {2, true};
    default:
      // A width of 0 tells the caller that the token is no integer; nothing has been consumed
      // beyond the token itself.
      return {};
  }
}

std::int32_t ReadInteger(BFCursor& cursor, IntegerRecord r) {
  // Bytes and words are widened without sign, because the sign comes from the token alone: T_byte
  // with 0xFF is 255, T_nbyte with 5 is 0u - 5 and so -5. Negating as unsigned keeps the largest
  // magnitudes from overflowing a signed integer.
  const std::uint32_t u = r.width == 4 ? cursor.Long() : r.width == 2 ? cursor.Word() : cursor.Byte();
  return static_cast<std::int32_t>(r.negated ? 0u - u : u);
}

// The length byte is read first, so at most 255 bytes are passed over. Take, beneath Skip, refuses
// a length that runs past the block.
void SkipText(BFCursor& cursor) { cursor.Skip(cursor.Byte()); }

// Copies a text into a buffer of `size` bytes, cut to fit and terminated.
void CopyText(char* buffer, std::size_t size, const std::uint8_t* text, std::size_t n) {
  // One byte is kept for the terminator: with size 4 a text of 10 bytes gives 3 characters and a
  // zero. The size must be at least 1, since size - 1 would wrap for 0.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

// The range tests depend on the numeric order of the token constants. Renumbering tokens, or
// putting a new one between the ends of a range, changes which records are looked through as
// wrappers.
bool IsValueWrapper(std::uint8_t t) {
  return t == T_count || (t >= T_inwing && t <= T_roll) || (t >= T_hours && t <= T_paint) || t == T_rangepercent ||
         t == T_bombs;
}

// A field is given when it holds an expression or a number.
bool Given(const BFValue& v) { return !v.Empty(); }
// An expression counts as nonzero because its result is not known while reading. Only a plain
// number can be seen to be zero or not given.
bool NonZero(const BFValue& v) { return v.expr != nullptr || (v.value != BF_UNSET && v.value != 0); }

BFValue ReadValueAfter(Persons& persons, BFCursor& cursor, std::uint8_t token, int formFlag);

BFValue ReadValue(Persons& persons, BFCursor& cursor) { return ReadValueExpression(persons, cursor, 0); }
// A value that may be a list chosen by formation position.
BFValue ReadFormValue(Persons& persons, BFCursor& cursor) { return ReadValueExpression(persons, cursor, 1); }

// Random and Select: one parameter (steps), two (base, steps) or three
// (base, steps, step).
BFValue ReadStepExpr(Persons& persons, BFCursor& cursor, std::unique_ptr<BFStepExpr> e, int formFlag) {
  const int n = ReadBodyCount(cursor);
  // Checked before the loop because p has room for three values and a larger count would write
  // past it.
  if (n > 3) BFLoadFatal(BF_LINE_CHOICE_PARAMS);
  BFValue p[3];
  for (int i = 0; i < n; ++i) p[i] = ReadValueExpression(persons, cursor, formFlag);
  if (n == 1) {
    e->steps = std::move(p[0]);
  } else if (n >= 2) {
    e->base = std::move(p[0]);
    e->steps = std::move(p[1]);
    // With two parameters p[2] was never read and is empty, so step stays not given. The values
    // 100 and 5, for example, become base 100 and steps 5, whereas a single 5 becomes steps alone.
    e->step = std::move(p[2]);
  }
  return BFValue::Owning(e.release());
}

// A List: with the form flag every element is an entry chosen by formation
// position; otherwise the first element is the index of the entry.
BFValue ReadList(Persons& persons, BFCursor& cursor, int formFlag) {
  const int n = ReadBodyCount(cursor);
  if (formFlag) {
    if (n > BF_FORM_LIST_MAX) BFLoadFatal(BF_LINE_FORM_LIST);
    auto list = std::make_unique<BFFormList>();
    // The form flag is passed down, so a list nested in an element is again chosen by formation
    // position, not by an index.
    for (int i = 0; i < n; ++i) list->Append(ReadValueExpression(persons, cursor, formFlag));
    return BFValue::Owning(list.release());
  }
  // The index is not an entry and is left out of the limit: a count of 4 is one index and 3
  // entries. An empty list gives -1 here and passes, leaving a list with neither.
  if (n - 1 > BF_INDEX_LIST_MAX) BFLoadFatal(BF_LINE_INDEX_LIST);
  auto list = std::make_unique<BFIndexList>();
  for (int i = 0; i < n; ++i) {
    BFValue v = ReadValueExpression(persons, cursor, formFlag);
    if (i == 0)
      list->index = std::move(v);
    else
      list->Append(std::move(v));
  }
  return BFValue::Owning(list.release());
}

BFValue ReadValueAfter(Persons& persons, BFCursor& cursor, std::uint8_t token, int formFlag) {
  // Values nest through random, select, list and UID expressions, each of which comes back here
  // for its parameters. This level bounds that recursion.
  BFLevel level(cursor);
  std::uint8_t t = token;
  // Typed-field records around a value say only what kind it is.
  while (IsValueWrapper(t)) t = cursor.Byte();
  if (const IntegerRecord r = IntegerRecordOf(t); r.width != 0) return BFValue(ReadInteger(cursor, r));
  switch (t) {
    case T_mainprog: {
      // The index is checked against the globals' range now, so a bad one is refused at the read.
      // The global's value is not fetched here.
      const std::int32_t index = CheckedGlobalIndex(ReadGlobalIndex(cursor));
      return BFValue::Owning(new BFGlobalRef(&persons, index));
    }
    case T_target:
    case T_setuid: {
      auto uid = std::make_unique<BFUID>();
      // Read without the form flag: a list inside a UID starts with its index, even when the field
      // around it is chosen by formation position.
      uid->uid = ReadValue(persons, cursor);
      return BFValue::Owning(uid.release());
    }
    case T_random:
      return ReadStepExpr(persons, cursor, std::make_unique<BFRandom>(), formFlag);
    case T_select:
      return ReadStepExpr(persons, cursor, std::make_unique<BFSelect>(), formFlag);
    case T_list:
      return ReadList(persons, cursor, formFlag);
    case T_linklist:
      // A bare list of records is no value. A choice between values comes as T_list, whose body
      // then holds the linklist.
      BFLoadFatal(BF_LINE_LINKLIST);
    case kNoContent:
      return BFValue();
    default:
      BFLoadFatal(BF_LINE_VALUE);
  }
}

// ---------------------------------------------------------------------------
// Angles and positions.

// An intercept: exactly two parts, each an item (its UID) or a position.
BFValue ReadIntercept(Persons& persons, BFCursor& cursor, int countLine, int partLine, int partLine2) {
  BFLevel level(cursor);
  // The count is checked first, so the loop below can rely on both parts being there. The line
  // numbers come from the caller, since an intercept can stand in an angle or in a relative
  // position.
  if (ReadBodyCount(cursor) != 2) BFLoadFatal(countLine);
  auto e = std::make_unique<BFIntercept>();
  for (int i = 0; i < 2; ++i) {
    BFValue& part = i == 0 ? e->from : e->to;
    const std::uint8_t t = cursor.Byte();
    if (t == T_target || t == T_setuid)
      part = ReadValueAfter(persons, cursor, t, 0);
    else if (t == T_pos)
      part = ReadBattlefieldPosition(persons, cursor);
    else
      BFLoadFatal(i == 0 ? partLine : partLine2);
  }
  return BFValue::Owning(e.release());
}

// Angles and relative positions share ReadRotationChild and differ only in the line a refusal
// reports. The two tables below are filled by position, so the order of these members must match
// theirs.
struct AngleLines {
  int range, percent, bearing, asimuth, pitch, interceptCount, interceptPart, interceptPart2;
};
constexpr AngleLines kAngleLines{kLineAngleRange,         kLineAnglePercent,       kLineAngleBearing,
                                 kLineAngleAsimuth,       kLineAnglePitch,         kLineAngleIntercept,
                                 kLineAngleInterceptPart, kLineAngleInterceptPart2};
constexpr AngleLines kRelLines{kLineRelRange, kLineRelPercent,   kLineRelBearing,       kLineRelAsimuth,
                               kLineRelPitch, kLineRelIntercept, kLineRelInterceptPart, kLineRelInterceptPart2};

// One rotation child (the token read); false when the token is none of them.
bool ReadRotationChild(Persons& persons, BFCursor& cursor, std::uint8_t t, BFRotation& rot, const AngleLines& lines) {
  switch (t) {
    case T_bearing:
    case T_hdg:
      // A bearing and a heading fill the same field, so giving one of each is refused just as two
      // bearings are. Azimuth and pitch share a field in the same way, as do range and range
      // percent.
      if (Given(rot.bearing)) BFLoadFatal(lines.bearing);
      rot.bearing = ReadValue(persons, cursor);
      return true;
    case T_asimuth:
    case T_pitch:
      if (Given(rot.pitch)) BFLoadFatal(t == T_asimuth ? lines.asimuth : lines.pitch);
      rot.pitch = ReadValue(persons, cursor);
      return true;
    case T_range:
    case T_rangepercent:
      if (Given(rot.range)) BFLoadFatal(t == T_range ? lines.range : lines.percent);
      rot.range = ReadValue(persons, cursor);
      // Set along with the range itself, so that the number and its unit always come from the same
      // record.
      rot.percent = t == T_rangepercent ? 1 : 0;
      return true;
    case T_intercept:
      rot.source = ReadIntercept(persons, cursor, lines.interceptCount, lines.interceptPart, lines.interceptPart2);
      return true;
    default:
      return false;
  }
}

// A position being built: the COORDS so far and which of its fields are given.
struct PositionBuild {
  // Owned here until the finished position is released to the caller, so a refusal part way
  // through frees the whole chain of bases.
  std::unique_ptr<BFCoords> coords = std::make_unique<BFCoords>();
  bool given[3] = {false, false, false};  // X, Y, Z
  int chained = 0;                        // positions nested as bases, bounded as records are

  BFPosition& Offset() {
    // Made on first use, so a position without coordinates keeps an empty offset, which
    // ReadRelative tests for. In this reader nothing else fills the field, which is what makes the
    // cast below valid; Rotation() works the same way.
    if (!coords->offset.expr) coords->offset.SetExpr(new BFPosition());
    return *static_cast<BFPosition*>(coords->offset.expr);
  }
  BFRotation& Rotation() {
    if (!coords->rotation.expr) coords->rotation.SetExpr(new BFRotation());
    return *static_cast<BFRotation*>(coords->rotation.expr);
  }
  // The position so far becomes the base of a new one.
  void Chain() {
    // Chained bases are built by relative blocks that follow one another, not inside one another,
    // so the cursor's depth does not count them. Without a limit of its own, a long row of such
    // blocks would build an expression nested just as deep.
    if (++chained >= BF_MAX_DEPTH) BFLoadFatal(BF_LINE_DEPTH);
    auto next = std::make_unique<BFCoords>();
    // The old COORDS goes straight into the new one, which then owns it. The given flags start
    // afresh below because the new COORDS has an offset of its own.
    next->location.SetExpr(coords.release());
    coords = std::move(next);
    given[0] = given[1] = given[2] = false;
  }
};

void ReadPositionBody(Persons& persons, BFCursor& cursor, PositionBuild& b);

// The lines that refuse a coordinate given twice, by axis; 0 where it may be.
constexpr int kAbsAxisLines[3] = {kLineAbsX, 0, kLineAbsZ};
constexpr int kRelAxisLines[3] = {kLineRelX, kLineRelY, kLineRelZ};

// One coordinate of the offset (t is T_x, T_y or T_z); an absolute one sets
// the position's absolute flag.
void ReadAxis(Persons& persons, BFCursor& cursor, std::uint8_t t, PositionBuild& b, const int (&repeatLines)[3],
              bool absolute) {
  // Needs T_x, T_y and T_z to be consecutive, so that they give 0, 1 and 2 as indices into given,
  // the repeat lines and the axes.
  const int axis = t - T_x;
  if (b.given[axis] && repeatLines[axis] != 0) BFLoadFatal(repeatLines[axis]);
  b.given[axis] = true;
  if (absolute) b.coords->absolute = 1;
  BFPosition& offset = b.Offset();
  BFValue* const axes[3] = {&offset.x, &offset.y, &offset.z};
  *axes[axis] = ReadValue(persons, cursor);
}

void ReadBase(Persons& persons, BFCursor& cursor, std::uint8_t t, PositionBuild& b, int line) {
  // Chain() fills location with the earlier position, so a target or UID after a chain is refused
  // here just like a second base.
  if (Given(b.coords->location)) BFLoadFatal(line);
  b.coords->location = ReadValueAfter(persons, cursor, t, 0);
}

void ReadRelative(Persons& persons, BFCursor& cursor, PositionBuild& b) {
  BFLevel level(cursor);
  const int n = ReadBodyCount(cursor);
  if (n == 0) return;
  // Only the first child decides whether the block starts a new position. It is peeked at, not
  // taken, because the loop below reads it again as an ordinary child.
  const std::uint8_t first = cursor.Peek();
  const BFCoords& c = *b.coords;
  bool chain = false;
  if (c.offset.expr) {
    const auto& off = *static_cast<const BFPosition*>(c.offset.expr);
    // A relative x on top of an x already there must add to it, not replace it. After a block with
    // x 500, a block that starts with x 200 makes the first position the base and puts 200 into a
    // new offset. An absolute position is chained for the same reason.
    if (first == T_x) chain = NonZero(off.x) || c.absolute;
    if (first == T_y) chain = NonZero(off.y) || c.absolute;
    if (first == T_z) chain = c.absolute != 0;
  }
  // A second range or intercept is measured from the place reached so far, so it needs a new
  // position. A block that starts with a bearing or a pitch does not chain on this account and
  // goes on filling the rotation at hand.
  if (c.rotation.expr && (first == T_intercept || first == T_range || first == T_rangepercent)) chain = true;
  // Done once, after both tests: Chain replaces b.coords, and c then refers to the COORDS that has
  // become the base.
  if (chain) b.Chain();
  for (int i = 0; i < n; ++i) {
    const std::uint8_t t = cursor.Byte();
    switch (t) {
      case T_x:
      case T_y:
      case T_z:
        ReadAxis(persons, cursor, t, b, kRelAxisLines, false);
        break;
      case T_target:
      case T_setuid:
        ReadBase(persons, cursor, t, b, kLineRelBase);
        break;
      default:
        if (!ReadRotationChild(persons, cursor, t, b.Rotation(), kRelLines)) BFLoadFatal(kLinePosition);
    }
  }
}

void ReadPositionChild(Persons& persons, BFCursor& cursor, std::uint8_t t, PositionBuild& b) {
  switch (t) {
    case T_target:
    case T_setuid:
      ReadBase(persons, cursor, t, b, kLineBase);
      break;
    case T_pos:
    case T_abs:
      // A nested position is read into the same build, so its coordinates add to the current
      // COORDS and the checks for repeats hold across both. Only a relative block can chain.
      ReadPositionBody(persons, cursor, b);
      break;
    case T_x:
    case T_y:
    case T_z:
      ReadAxis(persons, cursor, t, b, kAbsAxisLines, true);
      break;
    case T_rel:
      ReadRelative(persons, cursor, b);
      break;
    default:
      BFLoadFatal(kLinePosition);
  }
}

void ReadPositionBody(Persons& persons, BFCursor& cursor, PositionBuild& b) {
  BFLevel level(cursor);
  // The level is held by the enclosing function, because positions nested in positions come back
  // through ReadPositionChild without making a new build.
  ReadChildren(cursor, [&](std::uint8_t t) { ReadPositionChild(persons, cursor, t, b); });
}

// ---------------------------------------------------------------------------
// Item fields.

// A field of a description that one child record fills: the child's token,
// the field, and the reader of the child's body.
template <typename Desc>
struct FieldRead {
  std::uint8_t token;
  BFValue Desc::*field;
  BFValue (*read)(Persons&, BFCursor&);
};

// Fills the field the table gives for token t; false when it gives none.
template <typename Desc, std::size_t N, typename Object>
bool ReadField(Persons& persons, BFCursor& cursor, std::uint8_t t, Object& d, const FieldRead<Desc> (&fields)[N]) {
  // The first entry with the token wins. A field given twice is not refused here; the later record
  // replaces the value.
  for (const FieldRead<Desc>& f : fields) {
    if (f.token == t) {
      d.*f.field = f.read(persons, cursor);
      return true;
    }
  }
  // Nothing was read for an unknown token, so a caller can offer the same token to the next table
  // before refusing it.
  return false;
}

constexpr FieldRead<SimpleItemDesc> kSimpleItemFields[] = {
    {T_pos, &SimpleItemDesc::position, ReadBattlefieldPosition},
    {T_uidband, &SimpleItemDesc::uidBand, ReadValue},
    {T_shape, &SimpleItemDesc::shape, ReadFormValue},
    {T_bearing, &SimpleItemDesc::heading, ReadValue},
    {T_hdg, &SimpleItemDesc::heading, ReadValue},
    {T_setuid, &SimpleItemDesc::setUID, ReadValue},
};

// The fields that ground and air groups share.
constexpr FieldRead<GroundGroupDesc> kGroupFields[] = {
    {T_pos, &GroundGroupDesc::position, ReadBattlefieldPosition},
    {T_inform, &GroundGroupDesc::inform, ReadValue},
    {T_form, &GroundGroupDesc::form, ReadValue},
};

constexpr FieldRead<AirGroupDesc> kAirGroupFields[] = {
    {T_inwing, &AirGroupDesc::inwing, ReadValue},
    {T_duty, &AirGroupDesc::duty, ReadValue},
};

// The fields that ground items and aircraft share.
constexpr FieldRead<GroundGroupDesc> kItemFields[] = {
    {T_att, &GroundGroupDesc::attitude, ReadAngle},      {T_leader, &GroundGroupDesc::leader, ReadFormValue},
    {T_damage, &GroundGroupDesc::damage, ReadFormValue}, {T_uidband, &GroundGroupDesc::uidBand, ReadFormValue},
    {T_nation, &GroundGroupDesc::nation, ReadFormValue}, {T_shape, &GroundGroupDesc::shape, ReadFormValue},
    {T_type, &GroundGroupDesc::type, ReadFormValue},     {T_move, &GroundGroupDesc::move, ReadFormValue},
    {T_setuid, &GroundGroupDesc::setUID, ReadFormValue}, {T_vel, &GroundGroupDesc::vel, ReadFormValue},
};

// A squadron's fields, which an aircraft may also give itself.
constexpr FieldRead<AirGroupDesc> kSquadronFields[] = {
    {T_skill, &AirGroupDesc::skill, ReadFormValue},
    {T_character, &AirGroupDesc::character, ReadFormValue},
    {T_type, &AirGroupDesc::type, ReadFormValue},
    {T_home, &AirGroupDesc::home, ReadFormValue},
};

// The fields only an aircraft gives.
constexpr FieldRead<AirGroupDesc> kAircraftFields[] = {
    {T_target, &AirGroupDesc::target, ReadFormValue},     {T_morale, &AirGroupDesc::morale, ReadFormValue},
    {T_follower, &AirGroupDesc::follower, ReadFormValue}, {T_attacker, &AirGroupDesc::attacker, ReadFormValue},
    {T_bombs, &AirGroupDesc::bombs, ReadFormValue},
};

// Event, start time, range and range percent are absent because each needs more than one plain
// field; ReadWaypoint handles them itself.
constexpr FieldRead<WaypointDesc> kWaypointFields[] = {
    {T_target, &WaypointDesc::target, ReadValue}, {T_pos, &WaypointDesc::position, ReadBattlefieldPosition},
    {T_wpact, &WaypointDesc::wpact, ReadValue},   {T_setuid, &WaypointDesc::setUID, ReadValue},
    {T_vel, &WaypointDesc::vel, ReadValue},
};

// The children that ground items and aircraft share; false when t is none of them.
bool ReadSharedItemField(Persons& persons, BFCursor& cursor, std::uint8_t t, GroundGroupDesc& d) {
  if (t == T_event) {
    ReadEvent(persons, cursor, d.events);
    return true;
  }
  return ReadField(persons, cursor, t, d, kItemFields);
}

// The children that ground and air groups share; false when t is none of them.
bool ReadSharedGroupField(Persons& persons, BFCursor& cursor, std::uint8_t t, GroundGroupDesc& d) {
  if (t == T_route) {
    // The route's waypoints are made at once, while the group is still being read. The description
    // keeps only the UID of the first one.
    d.route = ReadRoute(persons, cursor);
    return true;
  }
  return ReadField(persons, cursor, t, d, kGroupFields);
}

void AppendPaint(Persons& persons, BFCursor& cursor, AirGroupDesc& d) {
  // Each paint record takes the next slot, so the order in the file is the order in the array. The
  // limit is tested before the slot is written.
  if (d.paintCount >= BF_PAINT_MAX) BFLoadFatal(BF_LINE_PAINTS);
  d.paint[d.paintCount] = ReadFormValue(persons, cursor);
  ++d.paintCount;
}

// The children of a squadron, which an aircraft may also give; false when t
// is none of them.
bool ReadSquadronField(Persons& persons, BFCursor& cursor, std::uint8_t t, AirGroupDesc& d) {
  if (t == T_paint) {
    AppendPaint(persons, cursor, d);
    return true;
  }
  if (t == T_squad) {
    ReadSquadron(persons, cursor, d);
    return true;
  }
  return ReadField(persons, cursor, t, d, kSquadronFields);
}

void ReadAirItemFields(Persons& persons, BFCursor& cursor, AirGroupDesc& d) {
  BFLevel level(cursor);
  ReadChildren(cursor, [&](std::uint8_t t) {
    // T_type is in both the item table and the squadron table. The shared fields are asked first
    // and take it for an aircraft; the squadron's entry serves ReadSquadron, which does not look
    // at the item table.
    if (ReadSharedItemField(persons, cursor, t, d) || ReadSquadronField(persons, cursor, t, d) ||
        ReadField(persons, cursor, t, d, kAircraftFields))
      return;
    if (t != T_title) BFLoadFatal(BF_LINE_AIR_ITEM);
    SkipText(cursor);
  });
}

void ReadGroundItemFields(Persons& persons, BFCursor& cursor, GroundGroupDesc& d) {
  BFLevel level(cursor);
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (!ReadSharedItemField(persons, cursor, t, d)) BFLoadFatal(BF_LINE_GROUND_ITEM);
  });
}

void ReadEventBody(Persons& persons, BFCursor& cursor, EventDesc& d) {
  BFLevel level(cursor);
  // An event without a list is the short form: its body is one value, the file number. The longer
  // form is a list of typed children.
  if (cursor.Peek() != T_linklist) {
    d.fileNumber = ReadValue(persons, cursor);
    return;
  }
  ReadChildren(cursor, [&](std::uint8_t t) {
    switch (t) {
      case T_setval:
        // The slot is passed by reference to ReadSetVal, so the limit has to be tested before the
        // call. The count goes up only after the read and so covers complete pairs.
        if (d.setCount >= BF_EVENT_SETS_MAX) BFLoadFatal(BF_LINE_EVENT_SETS);
        ReadSetVal(persons, cursor, d.setIndex[d.setCount], d.setValue[d.setCount], false);
        ++d.setCount;
        break;
      case T_event:
        // An event within an event fills the same description instead of adding one to the list,
        // and this is how the long form gets its file number.
        ReadEventBody(persons, cursor, d);
        break;
      case T_starttime:
        ReadTime(persons, cursor, d.hours, d.mins, d.secs);
        break;
      case T_windowtime:
        ReadTime(persons, cursor, d.windowHours, d.windowMins, d.windowSecs);
        break;
      case T_comment:
      case T_title:
        SkipText(cursor);
        break;
      default:
        BFLoadFatal(BF_LINE_EVENT);
    }
  });
}

// A waypoint given as a reference to an existing one.
std::uint16_t ReadWaypointReference(Persons& persons, BFCursor& cursor, std::uint16_t previous) {
  WaypointDesc d;
  d.previous = previous;
  // The caller has only peeked at the UID token, so it is read here as part of the value. With no
  // other field filled, CreateWaypoint takes the description for a reference and links the
  // existing waypoint instead of making one.
  d.setUID = ReadValue(persons, cursor);
  return CreateWaypoint(persons, d);
}

// The waypoint of a UID that a route links, or null.
WaypointItem* WaypointOf(std::uint16_t uid) {
  Item* item = ItemFromUID(uid);
  // The UID may belong to no item yet, or to one that is not a waypoint. Both give null, and the
  // route is then not joined there.
  if (!item || item->ClassCode() != ICC_WAYPOINT) return nullptr;
  return reinterpret_cast<WaypointItem*>(static_cast<ItemPos*>(item));
}

}  // namespace

// ---------------------------------------------------------------------------
// The cursor.

void BFLoadFatal(int line) { BFRefuse(BF_LOADER_FATAL, line); }

bool BFReaderPreview() { return previewLoad; }

// A closed or empty block gets size 0, so the first read is refused before data_ is touched.
BFCursor::BFCursor(const FileBlock& block)
    : data_(block.Bytes()), size_(block.IsOpen() && block.Size() > 0 ? static_cast<std::size_t>(block.Size()) : 0) {}

std::uint8_t BFCursor::Peek() const {
  if (pos_ >= size_) BFLoadFatal(BF_LINE_OVERRUN);
  return data_[pos_];
}

std::uint8_t BFCursor::Byte() {
  const std::uint8_t b = Peek();
  ++pos_;
  return b;
}

std::uint16_t BFCursor::Word() {
  const std::uint8_t* p = Take(2);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t BFCursor::Long() {
  const std::uint8_t* p = Take(4);
  // Little-endian. The bytes are widened to unsigned before the shift, since a top byte of 0x80 or
  // more shifted by 24 would overflow a signed int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void BFCursor::Skip(std::size_t n) { Take(n); }

const std::uint8_t* BFCursor::Take(std::size_t n) {
  // Compares with what is left instead of adding n to pos_, so a huge n cannot wrap round. It
  // relies on pos_ never passing size_, which Byte and this function keep. With size 10 and
  // position 8, a request for 3 is refused because only 2 remain.
  if (n > size_ - pos_) BFLoadFatal(BF_LINE_OVERRUN);
  const std::uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

void BFCursor::SkipToNul() {
  // The zero itself is consumed as well. A block without one ends in the overrun refusal, not in
  // an endless loop.
  while (Byte() != 0) {
  }
}

void BFCursor::Enter() {
  // Tested before counting, so depth_ never goes above BF_MAX_DEPTH.
  if (depth_ >= BF_MAX_DEPTH) BFLoadFatal(BF_LINE_DEPTH);
  ++depth_;
}

// ---------------------------------------------------------------------------
// Descriptions and texts.

void FreeEventDescs(EventDesc*& list) {
  while (list) {
    // Saved before the delete frees the node. The list is passed by reference and ends up null, so
    // freeing it again does nothing.
    EventDesc* next = list->next;
    delete list;
    list = next;
  }
}

void ClearPreviewTexts() {
  // ReadTextRecord puts a comment here only while this text is empty. If it were left filled, the
  // first comment of the next file would land in comment2.
  BFPreview.comment[0] = 0;
  BFPreview.comment2[0] = 0;
  BFPreview.title[0] = 0;
}

void CreateEventsFromDescs(Persons& persons, EventDesc* list, Item* trigger) {
  if (previewLoad || persons.previewOnly) return;
  // ReadEvent puts new descriptions at the head, so events are created in the reverse of their
  // order in the file. Expressions are evaluated here once per event, and CreateEvent gets plain
  // numbers.
  for (EventDesc* d = list; d; d = d->next) {
    EventValues v;
    v.fileNumber = d->fileNumber.Eval(0);
    v.setCount = d->setCount;
    for (int k = 0; k < d->setCount; ++k) {
      v.index[k] = d->setIndex[k];
      v.value[k] = d->setValue[k].Eval(0);
    }
    v.hours = d->hours.Eval(0);
    v.mins = d->mins.Eval(0);
    v.secs = d->secs.Eval(0);
    v.windowHours = d->windowHours.Eval(0);
    v.windowMins = d->windowMins.Eval(0);
    v.windowSecs = d->windowSecs.Eval(0);
    CreateEvent(persons, v, trigger);
  }
}

// ---------------------------------------------------------------------------
// Readers.

int ReadChildCount(BFCursor& cursor) {
  // Without a list the token belongs to the single child and must stay unread for the caller.
  // Unlike in ReadBodyCount, a no-content byte counts as one child here.
  if (cursor.Peek() != T_linklist) return 1;
  cursor.Byte();
  return cursor.Byte();
}

void SkipSubtree(BFCursor& cursor) {
  for (;;) {
    const std::uint8_t t = cursor.Byte();
    if (const IntegerRecord r = IntegerRecordOf(t); r.width != 0) {
      cursor.Skip(static_cast<std::size_t>(r.width));
      return;
    }
    switch (t) {
      case T_linklist: {
        // Only lists recurse and need a level; a run of construct codes is followed by the loop
        // without deepening the stack.
        BFLevel level(cursor);
        const int n = cursor.Byte();
        for (int i = 0; i < n; ++i) SkipSubtree(cursor);
        return;
      }
      case T_comment:
      case T_title:
      case T_family:
        // Texts are passed over by their length, because their bytes would otherwise be taken for
        // tokens.
        SkipText(cursor);
        return;
      case kNoContent:
        BFLoadFatal(BF_LINE_SKIP_UNDEFINED);
      default:
        // Construct codes prefix their body: go on with it.
        break;
    }
  }
}

BFValue ReadValueExpression(Persons& persons, BFCursor& cursor, int formFlag) {
  return ReadValueAfter(persons, cursor, cursor.Byte(), formFlag);
}

std::int32_t ReadGlobalIndex(BFCursor& cursor) {
  // Typed-field records before the number are passed over; the number is a
  // plain one, not negated or chosen.
  for (;;) {
    const std::uint8_t t = cursor.Byte();
    const IntegerRecord r = IntegerRecordOf(t);
    // Returns the number as the file gives it. The callers pass it through CheckedGlobalIndex
    // before using it as an index.
    if (r.width != 0 && !r.negated) return ReadInteger(cursor, r);
    if (r.negated || t == T_random || t == T_select || t == T_list || t == T_linklist)
      BFLoadFatal(BF_LINE_GLOBAL_INDEX);
  }
}

BFValue ReadAngle(Persons& persons, BFCursor& cursor) {
  BFLevel level(cursor);
  auto rot = std::make_unique<BFRotation>();
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (ReadRotationChild(persons, cursor, t, *rot, kAngleLines)) return;
    switch (t) {
      case T_roll: {
        const BFValue roll = ReadValue(persons, cursor);
        // A roll is read so that the cursor gets past it, but only a plain 0 is accepted. An
        // expression is refused without being evaluated.
        if (roll.expr || roll.value != 0) BFLoadFatal(kLineRoll);
        break;
      }
      case T_target:
      case T_setuid:
        BFLoadFatal(BF_LINE_COPIED_ANGLE);
      default:
        BFLoadFatal(kLineAngle);
    }
  });
  return BFValue::Owning(rot.release());
}

BFValue ReadBattlefieldPosition(Persons& persons, BFCursor& cursor) {
  PositionBuild b;
  ReadPositionBody(persons, cursor, b);
  return BFValue::Owning(b.coords.release());
}

void ReadTime(Persons& persons, BFCursor& cursor, BFValue& hours, BFValue& mins, BFValue& secs) {
  BFLevel level(cursor);
  ReadChildren(cursor, [&](std::uint8_t t) {
    // Other token bytes are passed over.
    while (t != T_hours && t != T_mins && t != T_secs) t = cursor.Byte();
    BFValue& field = t == T_hours ? hours : t == T_mins ? mins : secs;
    // The fields belong to the caller's description, so hours given again in a second time record
    // for the same item are refused too, not just a repeat within one record.
    if (Given(field)) BFLoadFatal(t == T_hours ? BF_LINE_HOURS : t == T_mins ? BF_LINE_MINS : BF_LINE_SECS);
    field = ReadValue(persons, cursor);
  });
}

void ReadSetVal(Persons& persons, BFCursor& cursor, std::int32_t& index, BFValue& value, bool topLevel) {
  BFLevel level(cursor);
  // Counted with ReadChildCount, so a body with no content counts as one child and is refused like
  // any other wrong number. The index comes first and is settled now, while the value stays an
  // expression.
  if (ReadChildCount(cursor) != 2) BFLoadFatal(topLevel ? BF_LINE_TOP_SETVAL : BF_LINE_EVENT_SETVAL);
  index = CheckedGlobalIndex(ReadGlobalIndex(cursor));
  value = ReadValue(persons, cursor);
}

void ReadEvent(Persons& persons, BFCursor& cursor, EventDesc*& list) {
  auto* d = new EventDesc();
  d->next = list;
  // Linked into the caller's list before its body is read, so that a refusal inside the body
  // leaves the new description with an owner that frees it.
  list = d;
  ReadEventBody(persons, cursor, *d);
}

void ReadTextRecord(BFCursor& cursor, std::uint8_t token, bool preview) {
  const std::size_t n = cursor.Byte();
  // Taken even when the text is not wanted, because the cursor has to move past it to the next
  // record.
  const std::uint8_t* text = cursor.Take(n);
  if (!preview) return;
  switch (token) {
    case T_comment:
      // The first comment goes here and each later one into comment2, where the last one stays. An
      // empty first comment leaves this text empty, so the next comment still takes its place.
      if (BFPreview.comment[0] == 0)
        CopyText(BFPreview.comment, sizeof BFPreview.comment, text, n);
      else
        CopyText(BFPreview.comment2, sizeof BFPreview.comment2, text, n);
      break;
    case T_title:
      CopyText(BFPreview.title, sizeof BFPreview.title, text, n);
      break;
    case T_family: {
      // The text in the block has no terminator, which sscanf needs. A length byte allows at most
      // 255 characters, so 256 bytes hold the text uncut.
      char copy[256];
      CopyText(copy, sizeof copy, text, n);
      BFFamilyRecord& f = BFPreview.family;
      if (!f.five) f.five = f.fiveStore;
      // The %i conversions write ints, so a and b go through locals. These start with the current
      // values: a text that ends early leaves the fields it does not reach as they were.
      int a = f.a, b = f.b;
      std::sscanf(copy, "%i %i %hi %hi %c %c %hi %hi %hi %hi %hi %hi %hi %hi %hi %hi %hi %hi %hi", &a, &b, &f.c, &f.d,
                  &f.e, &f.f, &f.g[0], &f.g[1], &f.g[2], &f.g[3], &f.g[4], &f.g[5], &f.g[6], &f.g[7], &f.five[0],
                  &f.five[1], &f.five[2], &f.five[3], &f.five[4]);
      f.a = a;
      f.b = b;
      // Keeps the low five bits, which turns an ASCII letter into its place in the alphabet: both
      // 'C' (67) and 'c' (99) give 3. Repeating it on a value kept from before changes nothing.
      f.e = static_cast<char>(f.e & 31);
      f.f = static_cast<char>(f.f & 31);
      break;
    }
    default:
      break;
  }
}

void ReadItemGroup(Persons& persons, BFCursor& cursor) {
  BFLevel level(cursor);
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (t == T_itemgrp)
      ReadItemGroup(persons, cursor);
    else if (t == T_itemS)
      ReadSimpleItem(persons, cursor);
    else
      BFLoadFatal(BF_LINE_ITEM_GROUP);
  });
}

void ReadSimpleItem(Persons& persons, BFCursor& cursor) {
  BFLevel level(cursor);
  SimpleItemDesc d;
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (ReadField(persons, cursor, t, d, kSimpleItemFields)) return;
    if (t == T_event)
      ReadEvent(persons, cursor, d.events);
    else
      BFLoadFatal(t == T_target ? BF_LINE_SIMPLE_TARGET : BF_LINE_SIMPLE_ITEM);
  });
  // Created only after the last child, since the fields may come in any order. A refusal in the
  // middle makes no item.
  CreateSimpleItem(persons, d);
}

void ReadGroundGroup(Persons& persons, BFCursor& cursor) {
  BFLevel level(cursor);
  GroundGroupDesc d;
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (ReadSharedGroupField(persons, cursor, t, d)) return;
    if (t != T_itemG) BFLoadFatal(BF_LINE_GROUND_GROUP);
    // Item records write into the group's own description, so a field given by a later item record
    // replaces the earlier one. The group is created once, after all of them.
    ReadGroundItemFields(persons, cursor, d);
  });
  CreateGroundGroup(persons, d);
}

void ReadAirGroup(Persons& persons, BFCursor& cursor) {
  BFLevel level(cursor);
  AirGroupDesc d;
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (ReadSharedGroupField(persons, cursor, t, d) || ReadField(persons, cursor, t, d, kAirGroupFields)) return;
    if (t != T_itemA) BFLoadFatal(BF_LINE_AIR_GROUP);
    ReadAirItemFields(persons, cursor, d);
  });
  CreateAirGroup(persons, d);
}

void ReadSquadron(Persons& persons, BFCursor& cursor, AirGroupDesc& d) {
  BFLevel level(cursor);
  // A squadron is either one value, its number in d.squad, or a list of fields. The fields go
  // through ReadSquadronField, which can lead back here for a nested squadron.
  if (cursor.Peek() != T_linklist) {
    d.squad = ReadFormValue(persons, cursor);
    return;
  }
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (!ReadSquadronField(persons, cursor, t, d)) BFLoadFatal(BF_LINE_SQUADRON);
  });
}

std::uint16_t ReadRoute(Persons& persons, BFCursor& cursor) {
  BFLevel level(cursor);
  const std::uint8_t head = cursor.Peek();
  // A route that is only a reference returns that UID without registering anything. With kNoUID as
  // the previous waypoint, CreateWaypoint links nothing either.
  if (head == T_setuid || head == T_target) return ReadWaypointReference(persons, cursor, kNoUID);
  std::uint16_t first = kNoUID;
  std::uint16_t last = kNoUID;
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (t == T_route) {
      const std::uint16_t r = ReadRoute(persons, cursor);
      if (first == kNoUID) {
        first = last = r;
      } else if (!previewLoad) {
        WaypointItem* tail = WaypointOf(last);
        WaypointItem* head2 = WaypointOf(r);
        if (tail && head2) {
          tail->next = head2;
          // The end of the chain joined; a chain that loops ends where it meets itself.
          WaypointItem* end = head2;
          // Finds the last waypoint of the joined chain, so that the next one hangs after it:
          // joining C-D to a tail B sets B to C and last to D. The step limit ends the walk when
          // the chain loops without passing head2 again.
          for (int steps = 0; end->next && end->next != head2 && steps < UIDTABLE_SIZE; ++steps) end = end->next;
          last = end->UID();
        }
      }
      // A waypoint body follows in the same child.
      last = ReadWaypoint(persons, cursor, last);
    } else if (t == T_waypoint) {
      const std::uint16_t w = ReadWaypoint(persons, cursor, last);
      if (first == kNoUID) first = w;
      last = w;
    } else {
      BFLoadFatal(BF_LINE_ROUTE);
    }
  });
  // Skipped in a preview, where CreateWaypoint has made no waypoint to register. A nested route
  // has registered its own first waypoint before this point.
  if (!previewLoad) RegisterRoute(persons, first);
  return first;
}

std::uint16_t ReadWaypoint(Persons& persons, BFCursor& cursor, std::uint16_t previous) {
  BFLevel level(cursor);
  // Only T_setuid marks a reference here, whereas ReadRoute also accepts T_target: inside a
  // waypoint a target is one of its fields.
  if (cursor.Peek() == T_setuid) return ReadWaypointReference(persons, cursor, previous);
  WaypointDesc d;
  d.previous = previous;
  ReadChildren(cursor, [&](std::uint8_t t) {
    if (ReadField(persons, cursor, t, d, kWaypointFields)) return;
    switch (t) {
      case T_event:
        ReadEvent(persons, cursor, d.events);
        break;
      case T_starttime:
        ReadTime(persons, cursor, d.hours, d.mins, d.secs);
        break;
      case T_range:
      case T_rangepercent:
        d.range = ReadValue(persons, cursor);
        // Tells CreateWaypoint to take the range as a share of the leg from the previous waypoint:
        // 25 on a leg of 40000 gives 10000. It is set with each range record, so the last one
        // decides both number and meaning.
        d.rangePercent = t == T_rangepercent ? 1 : 0;
        break;
      default:
        BFLoadFatal(BF_LINE_WAYPOINT);
    }
  });
  return CreateWaypoint(persons, d);
}

void ReadBattlefieldTopLevel(Persons& persons, BFCursor& cursor, bool preview) {
  preview = preview || persons.previewOnly;
  // The top-level cases test the local preview, but ReadRoute and CreateEventsFromDescs look at
  // the shared flag, so it must be set before the first record is read.
  PreviewScope scope(preview);
  BFLevel level(cursor);
  ReadChildren(cursor, [&](std::uint8_t t) {
    switch (t) {
      case T_itemgrp:
        ReadItemGroup(persons, cursor);
        break;
      case T_gndgrp:
        ReadGroundGroup(persons, cursor);
        break;
      case T_airgrp:
        ReadAirGroup(persons, cursor);
        break;
      case T_route:
        ReadRoute(persons, cursor);
        break;
      case T_itemS:
        ReadSimpleItem(persons, cursor);
        break;
      case T_setval: {
        std::int32_t index = 0;
        BFValue value;
        ReadSetVal(persons, cursor, index, value, true);
        // Stored at once, before the next record is read, so the assignments take effect in file
        // order. A preview still parses and checks the record.
        if (!preview) SetBFieldGlobalFromFile(persons, index, value.Eval(0));
        break;
      }
      case T_event: {
        struct EventList {
          EventDesc* head = nullptr;
          // The destructor frees the descriptions on leaving the case, also when an exception
          // comes out of the read or the creation. The events themselves are made from evaluated
          // values and do not need the list.
          ~EventList() { FreeEventDescs(head); }
        } list;
        ReadEvent(persons, cursor, list.head);
        CreateEventsFromDescs(persons, list.head, nullptr);
        break;
      }
      case T_comment:
      case T_title:
      case T_family:
        ReadTextRecord(cursor, t, preview);
        break;
      default:
        BFLoadFatal(BF_LINE_TOP_LEVEL);
    }
  });
}
