// Battlefield value expressions and their evaluation.
#include "bfields/bfexpr.h"

#include <initializer_list>
#include <utility>

#include "3d/simlink.h"
#include "bfields/bfevents.h"
#include "bfields/bfposn.h"
#include "bfields/uidtable.h"
#include "general/maths.h"

namespace {

// Shared slot behind FixedParam for every class that has no fixed parameter of its own; each call
// hands out the same address, so a pointer kept from one expression also refers to the others.
std::int32_t sharedFixed = -1;

// Integer products in 64 bits, kept to 32 as the fields are.
std::int32_t Low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

bool SameValue(const BFValue& a, const BFValue& b) { return a.Equals(b); }

// The parameter of a fixed set (a slot, a name); `none` past it.
template <typename T>
T Pick(int index, std::initializer_list<T> params, T none) {
  // The bounds test comes before the list is indexed, so a negative or too large parameter number
  // yields none instead of reading past the list.
  if (index < 0 || index >= static_cast<int>(params.size())) return none;
  return params.begin()[index];
}
BFValue* Pick(int index, std::initializer_list<BFValue*> fields) { return Pick<BFValue*>(index, fields, nullptr); }
const char* Name(int index, std::initializer_list<const char*> names) { return Pick<const char*>(index, names, ""); }

// A new expression of class T holding copies of the value fields given.
template <typename T>
T* CloneFields(const T& from, std::initializer_list<BFValue T::*> fields) {
  // The constructor sets the tag and the defaults, and just the listed fields are copied. Plain
  // flags such as absolute and percent are not covered, so a Clone whose class has one must set it
  // afterwards.
  auto* c = new T();
  for (BFValue T::*f : fields) c->*f = (from.*f).Clone();
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// Value fields.

BFValue::~BFValue() { delete expr; }

// Ownership moves with the pointer. The source is emptied because both destructors would otherwise
// delete the same expression.
BFValue::BFValue(BFValue&& other) noexcept : value(other.value), expr(other.expr) {
  other.value = BF_UNSET;
  other.expr = nullptr;
}

BFValue& BFValue::operator=(BFValue&& other) noexcept {
  // On self-assignment the delete below would free the expression this field is about to keep.
  if (this != &other) {
    delete expr;
    value = other.value;
    expr = other.expr;
    other.value = BF_UNSET;
    other.expr = nullptr;
  }
  return *this;
}

// The argument reaches an expression alone; a plain number is the same for every formation
// position.
std::int32_t BFValue::Eval(std::int32_t arg) const { return expr ? expr->EvalInt(arg) : value; }

void BFValue::Clear() {
  delete expr;
  expr = nullptr;
  value = BF_UNSET;
}

void BFValue::SetValue(std::int32_t v) {
  // The old expression has to go, since Eval prefers an expression over the number and would hide
  // the new value.
  delete expr;
  expr = nullptr;
  value = v;
}

void BFValue::SetExpr(BFExpr* e) {
  // Setting the expression already held must do nothing: the delete below would free it and leave
  // the field pointing at it.
  if (e == expr) return;
  delete expr;
  expr = e;
  value = BF_UNSET;
}

// The caller becomes the owner and must delete the result or hand it to another field. A field
// that held a plain number returns null and loses the number too.
BFExpr* BFValue::TakeExpr() {
  BFExpr* e = expr;
  expr = nullptr;
  value = BF_UNSET;
  return e;
}

// A deep copy: the expression tree is cloned, so either field can be changed or destroyed without
// touching the other.
BFValue BFValue::Clone() const {
  BFValue copy;
  copy.value = value;
  copy.expr = expr ? expr->Clone() : nullptr;
  return copy;
}

bool BFValue::Equals(const BFValue& other) const {
  // Expressions are compared by structure and are not evaluated, so a constant 5 differs from a
  // SELECT that would come out as 5.
  if (expr || other.expr) return expr && other.expr && expr->Equals(*other.expr);
  return value == other.value;
}

std::uint16_t UIDPosition(std::uint16_t uid, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  const Item* item = ItemFromUID(uid);
  // The UID itself is the failure code, telling the caller which item the position is waiting for.
  if (!item || PositionPending(*item)) return uid;
  x = item->X;
  y = item->Y;
  z = item->Z;
  if (item->ClassCode() == ICC_WAYPOINT) {
    // A waypoint's position is counted from its target.
    const auto* wp = reinterpret_cast<const WaypointItem*>(static_cast<const ItemPos*>(item));
    // A waypoint without a target keeps its own coordinates, already stored above, and counts as
    // resolved.
    if (!wp->target) return 0;
    // The unresolved test comes first because PositionPending dereferences the target. The
    // waypoint's own UID is returned, not the target's, and x, y and z already hold the
    // uncorrected offset, so callers must ignore them when the result is not 0.
    if (IsUnresolved(wp->target) || PositionPending(*wp->target)) return uid;
    // For example, a waypoint at (100, 0, -50) whose target is at (1000, 200, 3000) comes out at
    // (1100, 200, 2950).
    x += wp->target->X;
    y += wp->target->Y;
    z += wp->target->Z;
  }
  return 0;
}

// An expression is asked for its own position; a plain number is looked up as a UID. The unset
// test must precede the cast to 16 bits, which would turn BF_UNSET into UID 0.
std::uint16_t BFValuePosition(const BFValue& field, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (field.expr) return field.expr->EvalPosition(x, y, z);
  if (field.value == BF_UNSET) return BF_NO_POSITION;
  return UIDPosition(static_cast<std::uint16_t>(field.value), x, y, z);
}

// ---------------------------------------------------------------------------
// The common interface's defaults.

std::uint16_t BFExpr::EvalPosition(std::int32_t&, std::int32_t&, std::int32_t&) const { return BF_NO_POSITION; }
// A nonzero default makes callers such as ROTATION give up when their source is an expression
// without an attitude.
std::uint16_t BFExpr::EvalAttitude(std::uint16_t&, std::uint16_t&) const { return BF_NO_POSITION; }
const char* BFExpr::ParamName(int) const { return ""; }
BFValue* BFExpr::ParamSlot(int) { return nullptr; }
int BFExpr::ParamKind(int) const { return 0; }
std::int32_t* BFExpr::FixedParam() {
  // Reset on every call, so that a value written through an earlier pointer does not show up as
  // this expression's parameter.
  sharedFixed = -1;
  return &sharedFixed;
}
bool BFExpr::InsertParam(int, BFValue&&) { return false; }
bool BFExpr::RemoveParam(int) { return false; }
bool BFExpr::CanInsertParam(int) const { return false; }
bool BFExpr::CanRemoveParam(int) const { return false; }

// Generic comparison through the parameter interface. It sees just what ParamSlot and FixedParam
// expose, so a class with extra state that matters, like the flags of COORDS and ROTATION, needs
// its own override.
bool BFExpr::Equals(const BFExpr& other) const {
  if (tag != other.tag) return false;
  // ParamSlot and FixedParam are not const because editors write through them; here the parameters
  // are just read.
  auto* self = const_cast<BFExpr*>(this);
  auto* that = const_cast<BFExpr*>(&other);
  // For classes without a fixed parameter both pointers are the same shared slot, so this test
  // passes.
  if (*self->FixedParam() != *that->FixedParam()) return false;
  const int n = ParamCount();
  if (n != other.ParamCount()) return false;
  for (int i = 0; i < n; ++i) {
    const BFValue* a = self->ParamSlot(i);
    const BFValue* b = that->ParamSlot(i);
    // A slot missing on one side makes the expressions differ; missing on both sides it is
    // skipped.
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    if (!SameValue(*a, *b)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// GLOBAL REFERENCE

const char* BFGlobalRef::DisplayName() const { return "GLOBAL REFERENCE"; }
// Read at evaluation time, so the result follows later changes of the global. Without a Persons
// there is no table to read and the value is unset.
std::int32_t BFGlobalRef::EvalInt(std::int32_t) const {
  return persons ? GetBFieldGlobalFromFile(*persons, index) : BF_UNSET;
}
// The copy points at the same Persons, which the expression does not own.
BFExpr* BFGlobalRef::Clone() const { return new BFGlobalRef(persons, index); }
bool BFGlobalRef::Equals(const BFExpr& other) const {
  return other.tag == tag && static_cast<const BFGlobalRef&>(other).index == index;
}

// ---------------------------------------------------------------------------
// UID

const char* BFUID::DisplayName() const { return "UID"; }
std::int32_t BFUID::EvalInt(std::int32_t) const { return uid.Eval(0); }
std::uint16_t BFUID::EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const {
  const std::int32_t u = uid.Eval(0);
  // BF_UNSET must be caught before the cast, as its low 16 bits are 0 and would be looked up as
  // UID 0.
  if (u == BF_UNSET) return BF_NO_POSITION;
  return UIDPosition(static_cast<std::uint16_t>(u), x, y, z);
}
std::uint16_t BFUID::EvalAttitude(std::uint16_t& heading, std::uint16_t& pitch) const {
  const std::int32_t u = uid.Eval(0);
  if (u == BF_UNSET) return BF_NO_POSITION;
  const Item* item = ItemFromUID(static_cast<std::uint16_t>(u));
  // Items with a class code below ICC_HP are not read as RotItem, so the cast below depends on
  // this test. They give the same result as an item that is not found: the UID.
  if (!item || item->ClassCode() < ICC_HP) return static_cast<std::uint16_t>(u);
  const auto* rot = static_cast<const RotItem*>(item);
  heading = rot->Heading;
  pitch = rot->Pitch;
  return 0;
}
const char* BFUID::ParamName(int) const { return ""; }
BFValue* BFUID::ParamSlot(int index) { return index == 0 ? &uid : nullptr; }
int BFUID::ParamKind(int index) const { return index == 0 ? 2 : 0; }
BFExpr* BFUID::Clone() const { return CloneFields(*this, {&BFUID::uid}); }

// ---------------------------------------------------------------------------
// RANDOM and SELECT

const char* BFStepExpr::ParamName(int index) const {
  return Name(index, {"base val", "step size", tag == BFX_SELECT ? "num steps" : "rnd(steps)"});
}
BFValue* BFStepExpr::ParamSlot(int index) { return Pick(index, {&base, &step, &steps}); }
int BFStepExpr::ParamKind(int index) const { return index >= 0 && index < 3 ? 1 : 0; }

const char* BFRandom::DisplayName() const { return "RANDOM {Base + stepsize * RND(steps)}"; }
std::int32_t BFRandom::EvalInt(std::int32_t) const {
  std::int32_t b = base.Eval(0);
  std::int32_t s = step.Eval(0);
  std::int32_t n = steps.Eval(0);
  // Defaults are filled in after evaluation because an expression can also come out unset;
  // BF_UNSET used as a number would be a huge negative one.
  if (b == BF_UNSET) b = 0;
  if (s == BF_UNSET) s = 1;
  if (n == BF_UNSET) n = 1;
  // One number is drawn at each evaluation, even with a single step, so evaluating twice may give
  // two values and moves the game's random sequence on.
  const std::int64_t r = Maths.RandomNext();
  // Scales a 16-bit draw to 0 up to n - 1. With 4 steps a draw of 40000 gives 160000 >> 16 = 2, so
  // base 100 and step size 50 make 200.
  const std::int64_t pick = (r * n) >> 16;
  return Low32(b + static_cast<std::int64_t>(s) * pick);
}
// The derived class passes in a new object of its own type, which keeps the tag right; the copy
// then belongs to the caller.
BFExpr* BFStepExpr::CloneInto(BFStepExpr* copy) const {
  copy->base = base.Clone();
  copy->step = step.Clone();
  copy->steps = steps.Clone();
  copy->fromReader = fromReader;
  return copy;
}

BFExpr* BFRandom::Clone() const { return CloneInto(new BFRandom()); }

const char* BFSelect::DisplayName() const { return "SELECT {Base + stepsize * steps}"; }
std::int32_t BFSelect::EvalInt(std::int32_t) const {
  std::int32_t b = base.Eval(0);
  std::int32_t s = step.Eval(0);
  std::int32_t n = steps.Eval(0);
  if (b == BF_UNSET) b = 0;
  // This must run before n gets its default, as it asks whether steps was given. Base 10 with
  // steps 3 gives 13, while base 10 alone gives 10 + 0 * 1 = 10; with the two lines swapped it
  // would give 11.
  if (s == BF_UNSET) s = n != BF_UNSET ? 1 : 0;
  // A step size without a number of steps is added once: base 10 and step 5 give 15.
  if (n == BF_UNSET) n = 1;
  return Low32(b + static_cast<std::int64_t>(s) * n);
}
BFExpr* BFSelect::Clone() const { return CloneInto(new BFSelect()); }

// ---------------------------------------------------------------------------
// Lists

template <int Cap, int First>
const char* BFEntryList<Cap, First>::ParamName(int i) const {
  return IsEntry(i) ? "option" : "";
}
template <int Cap, int First>
BFValue* BFEntryList<Cap, First>::ParamSlot(int i) {
  // Parameter numbers start at First, entries at 0: in an index list, parameter 1 is entries[0].
  return IsEntry(i) ? &entries[i - First] : nullptr;
}
template <int Cap, int First>
int BFEntryList<Cap, First>::ParamKind(int i) const {
  return IsEntry(i) ? 1 : 0;
}
template <int Cap, int First>
bool BFEntryList<Cap, First>::CanInsertParam(int i) const {
  // One position past the last entry is allowed, which is how Append adds at the end. An index
  // list refuses 0, as that is its index parameter.
  return count < Cap && i >= First && i <= First + count;
}
template <int Cap, int First>
bool BFEntryList<Cap, First>::CanRemoveParam(int i) const {
  return IsEntry(i);
}
template <int Cap, int First>
bool BFEntryList<Cap, First>::InsertParam(int i, BFValue&& value) {
  // A refused insert returns before anything is moved, so the caller still owns the value.
  if (!CanInsertParam(i)) return false;
  const int at = i - First;
  // Runs from the end down so that each entry moves into a slot already vacated; going upwards
  // would overwrite entries not moved yet.
  for (int k = count; k > at; --k) entries[k] = std::move(entries[k - 1]);
  entries[at] = std::move(value);
  ++count;
  return true;
}
template <int Cap, int First>
bool BFEntryList<Cap, First>::RemoveParam(int i) {
  if (!CanRemoveParam(i)) return false;
  for (int k = i - First; k + 1 < count; ++k) entries[k] = std::move(entries[k + 1]);
  // Needed when the last entry itself is removed: the loop then moves nothing, and the slot would
  // keep its expression beyond count.
  entries[--count].Clear();
  return true;
}
template <int Cap, int First>
bool BFEntryList<Cap, First>::Append(BFValue&& value) {
  // The qualified call skips virtual dispatch. First + count is the next free position, so the
  // insert fails just when the list is full.
  return BFEntryList::InsertParam(First + count, std::move(value));
}
template <int Cap, int First>
void BFEntryList<Cap, First>::CloneEntriesInto(BFEntryList& copy) const {
  // Meant for a freshly made list: entries of the target beyond count are not cleared.
  for (int i = 0; i < count; ++i) copy.entries[i] = entries[i].Clone();
  copy.count = count;
  copy.optionMask = optionMask;
}

// The template bodies live in this source file and the header declares these two instances extern.
// A list with another capacity or first parameter needs its own line here, or it will not link.
template struct BFEntryList<BF_INDEX_LIST_MAX, 1>;
template struct BFEntryList<BF_FORM_LIST_MAX, 0>;

const char* BFIndexList::DisplayName() const { return "LIST {Index, Entries...}"; }
std::int32_t BFIndexList::EvalInt(std::int32_t) const {
  // The index and the chosen entry are both evaluated with 0, so a formation list nested in either
  // one picks its first entry. The index counts from 0, unlike the parameter numbers.
  const std::int32_t i = index.Eval(0);
  // An index outside the entries (or an unset one) gives no value.
  if (i == BF_UNSET || i < 0 || i >= count) return BF_UNSET;
  return entries[i].Eval(0);
}
const char* BFIndexList::ParamName(int i) const { return i == 0 ? "index" : BFEntryList::ParamName(i); }
BFValue* BFIndexList::ParamSlot(int i) { return i == 0 ? &index : BFEntryList::ParamSlot(i); }
int BFIndexList::ParamKind(int i) const { return i == 0 ? 1 : BFEntryList::ParamKind(i); }
BFExpr* BFIndexList::Clone() const {
  auto* c = new BFIndexList();
  c->index = index.Clone();
  CloneEntriesInto(*c);
  return c;
}

const char* BFFormList::DisplayName() const { return "LIST {<FormPos>, Entries...}"; }
std::int32_t BFFormList::EvalInt(std::int32_t arg) const {
  if (count == 0) return BF_UNSET;
  // Each nesting level uses 5 bits of the argument. 37 is 1 * 32 + 5: entry 5 is chosen here and a
  // formation list inside it gets 1. With just 3 entries, entry 2 is used instead. The mask also
  // keeps the number from being negative.
  int i = static_cast<int>(arg & 31);
  if (i >= count) i = count - 1;
  // Shifted as unsigned so that zeros come in from the top even when the argument is negative.
  return entries[i].Eval(static_cast<std::int32_t>(static_cast<std::uint32_t>(arg) >> 5));
}
BFExpr* BFFormList::Clone() const {
  auto* c = new BFFormList();
  CloneEntriesInto(*c);
  return c;
}

// ---------------------------------------------------------------------------
// COORDS

namespace {

// Adds the part's point to x, y and z; the part's result when it has none.
std::uint16_t AddPosition(const BFExpr& part, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  std::int32_t px = 0, py = 0, pz = 0;
  const std::uint16_t r = part.EvalPosition(px, py, pz);
  // Returns before the sums, so a part that fails leaves the point as it was.
  if (r != 0) return r;
  x += px;
  y += py;
  z += pz;
  return 0;
}

}  // namespace

const char* BFCoords::DisplayName() const { return "COORDS"; }
// Counts the filled fields, while ParamSlot and ParamName keep fixed numbers: offset is 1 even
// when location is empty.
int BFCoords::ParamCount() const {
  return (location.Empty() ? 0 : 1) + (offset.Empty() ? 0 : 1) + (rotation.Empty() ? 0 : 1);
}
// As a number, COORDS is its location's number, such as a UID; offset and rotation play no part.
std::int32_t BFCoords::EvalInt(std::int32_t) const { return location.Eval(0); }
std::uint16_t BFCoords::EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const {
  // The point is built in locals, so x, y and z are written just when every part has succeeded.
  // With an empty location it starts at the origin and the result is the bare offset plus
  // rotation.
  std::int32_t bx = 0, by = 0, bz = 0;
  if (!location.Empty()) {
    const std::uint16_t r = BFValuePosition(location, bx, by, bz);
    if (r != 0) return r;
  }
  // The tag is checked because the coordinates are read straight from BFPosition. A zero or unset
  // coordinate keeps the base's: base (1000, 500, 2000) with offset (0, 300, 0) gives (1000, 300,
  // 2000), where adding would give a height of 800. An absolute offset of another class is added
  // as usual.
  if (absolute && offset.expr && offset.expr->tag == BFX_POSITION) {
    const auto* p = static_cast<const BFPosition*>(offset.expr);
    const std::int32_t ox = p->x.Eval(0), oy = p->y.Eval(0), oz = p->z.Eval(0);
    if (ox != BF_UNSET && ox != 0) bx = ox;
    if (oy != BF_UNSET && oy != 0) by = oy;
    if (oz != BF_UNSET && oz != 0) bz = oz;
  } else if (offset.expr) {
    const std::uint16_t r = AddPosition(*offset.expr, bx, by, bz);
    if (r != 0) return r;
  }
  // The rotation comes last and is added in both modes, so it starts from the point the offset has
  // produced.
  if (rotation.expr) {
    const std::uint16_t r = AddPosition(*rotation.expr, bx, by, bz);
    if (r != 0) return r;
  }
  x = bx;
  y = by;
  z = bz;
  return 0;
}
const char* BFCoords::ParamName(int index) const { return Name(index, {"location", "offset", "rotation"}); }
BFValue* BFCoords::ParamSlot(int index) { return Pick(index, {&location, &offset, &rotation}); }
int BFCoords::ParamKind(int index) const { return index >= 0 && index < 3 ? 3 : 0; }
BFExpr* BFCoords::Clone() const {
  auto* c = CloneFields(*this, {&BFCoords::location, &BFCoords::offset, &BFCoords::rotation});
  // CloneFields copies value fields alone; without this line the copy would add its offset instead
  // of replacing coordinates.
  c->absolute = absolute;
  return c;
}

// Compares the fields directly because ParamCount is not a slot range here: with just an offset
// the count is 1, and a walk over the slots would look at location and miss it.
bool BFCoords::Equals(const BFExpr& other) const {
  if (other.tag != tag) return false;
  const auto& o = static_cast<const BFCoords&>(other);
  return absolute == o.absolute && location.Equals(o.location) && offset.Equals(o.offset) &&
         rotation.Equals(o.rotation);
}

// ---------------------------------------------------------------------------
// POSITION

const char* BFPosition::DisplayName() const { return "POSITION {X,Y,Z}"; }
// Three coordinates have no single number, so a field asking for one gets unset.
std::int32_t BFPosition::EvalInt(std::int32_t) const { return BF_UNSET; }
std::uint16_t BFPosition::EvalPosition(std::int32_t& ox, std::int32_t& oy, std::int32_t& oz) const {
  const std::int32_t vx = x.Eval(0), vy = y.Eval(0), vz = z.Eval(0);
  // An unset coordinate adds nothing.
  ox = vx == BF_UNSET ? 0 : vx;
  oy = vy == BF_UNSET ? 0 : vy;
  oz = vz == BF_UNSET ? 0 : vz;
  return 0;
}
const char* BFPosition::ParamName(int index) const { return Name(index, {"X (E-W)", "Y (alt)", "Z (N-S)"}); }
BFValue* BFPosition::ParamSlot(int index) { return Pick(index, {&x, &y, &z}); }
int BFPosition::ParamKind(int index) const { return index >= 0 && index < 3 ? 1 : 0; }
BFExpr* BFPosition::Clone() const { return CloneFields(*this, {&BFPosition::x, &BFPosition::y, &BFPosition::z}); }

// ---------------------------------------------------------------------------
// ROTATION

const char* BFRotation::DisplayName() const { return "ROTATION {Hdg,Pitch,Range}"; }
// The source is optional and takes parameter number 0 when present, moving the others up by one.
int BFRotation::ParamCount() const { return source.Empty() ? 3 : 4; }

std::uint16_t BFRotation::EvalAttitude(std::uint16_t& heading, std::uint16_t& outPitch) const {
  const std::int32_t b = bearing.Eval(0);
  const std::int32_t p = pitch.Eval(0);
  if (!source.Empty()) {
    std::uint16_t sh = 0, sp = 0;
    // A plain number as source is wrapped in a temporary BFUID, so it is looked up as an item's
    // UID. The zeros in sh and sp stand if the source succeeds without setting them.
    const std::uint16_t r = source.expr ? source.expr->EvalAttitude(sh, sp) : BFUID(source.value).EvalAttitude(sh, sp);
    if (r != 0) return r;
    // An unset bearing leaves heading alone, so the source's heading is ignored, while a bearing
    // of 0 takes it over unchanged. The cast wraps at a full turn: 60000 + 10000 becomes 4464.
    if (b != BF_UNSET) heading = static_cast<std::uint16_t>(b + sh);
    if (p != BF_UNSET) outPitch = static_cast<std::uint16_t>(p + sp);
    return 0;
  }
  if (b != BF_UNSET) heading = static_cast<std::uint16_t>(b);
  if (p != BF_UNSET) outPitch = static_cast<std::uint16_t>(p);
  return 0;
}

// The number of a rotation is its range. With percent it is scaled by the source's number, for
// instance the distance of an INTERCEPT: 25 per cent of 3000 gives 750.
std::int32_t BFRotation::EvalInt(std::int32_t) const {
  const std::int32_t r = range.Eval(0);
  if (r == BF_UNSET || !percent) return r;
  const std::int32_t s = source.Eval(0);
  if (s == BF_UNSET) return BF_UNSET;
  // Large source values are divided first, which keeps the product smaller but drops the
  // remainder: 50 per cent of 2000050 gives 50 * 20000 = 1000000, not 1000025.
  if (s > 0xFFFFF) return Low32(static_cast<std::int64_t>(r) * (s / 100));
  return Low32(static_cast<std::int64_t>(r) * s / 100);
}

std::uint16_t BFRotation::EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const {
  // These zeros are the heading and pitch used when bearing or pitch is unset, since EvalAttitude
  // then leaves its outputs alone.
  std::uint16_t h = 0, p = 0;
  const std::uint16_t fail = EvalAttitude(h, p);
  if (fail != 0) return fail;
  const std::int32_t r = EvalInt(0);
  if (r == BF_UNSET) return BF_NO_POSITION;
  std::int16_t sp = 0, cp = 0, sh = 0, ch = 0;
  Maths.SinCos(p, sp, cp);
  Maths.SinCos(h, sh, ch);
  // Sine and cosine are fixed point with 15 fraction bits. This is the horizontal part of the
  // range: 1000 with a cosine of 16384 gives 500. Heading then splits it, the sine going to x and
  // the cosine to z, so heading 0 points along z.
  const std::int64_t e = (static_cast<std::int64_t>(r) * cp) >> 15;
  y = Low32((static_cast<std::int64_t>(r) * sp) >> 15);
  x = Low32((e * sh) >> 15);
  z = Low32((e * ch) >> 15);
  return 0;
}

const char* BFRotation::ParamName(int index) const {
  if (source.Empty()) return Name(index, {"range", "bearing", "pitch"});
  // With a source, the names also tell whether each field has any effect, since an empty one is
  // ignored.
  return Name(index,
              {"use",
               range.Empty() ? "ignore range"
               : percent     ? "per1000 of range"
                             : "range M",
               bearing.Empty() ? "ignore bearing" : "add to bearing", pitch.Empty() ? "ignore pitch" : "add to pitch"});
}
BFValue* BFRotation::ParamSlot(int index) {
  // Index 0 is range without a source but the source itself with one. Slots and numbers fetched
  // before InsertParam or RemoveParam must be looked up again afterwards.
  if (source.Empty()) return Pick(index, {&range, &bearing, &pitch});
  return Pick(index, {&source, &range, &bearing, &pitch});
}
int BFRotation::ParamKind(int index) const {
  if (!source.Empty() && index == 0) return 3;
  return index >= 0 && index < ParamCount() ? 1 : 0;
}
// The source is the one optional parameter, and the index is ignored: wherever the insert is asked
// for, it becomes parameter 0.
bool BFRotation::CanInsertParam(int) const { return source.Empty() && !percent; }
// While percent is set the source must stay, because EvalInt has nothing to scale without it and
// would return unset.
bool BFRotation::CanRemoveParam(int) const { return !source.Empty() && !percent; }
bool BFRotation::InsertParam(int index, BFValue&& value) {
  if (!CanInsertParam(index)) return false;
  source = std::move(value);
  return true;
}
bool BFRotation::RemoveParam(int index) {
  if (!CanRemoveParam(index)) return false;
  source.Clear();
  return true;
}
BFExpr* BFRotation::Clone() const {
  auto* c = CloneFields(*this, {&BFRotation::source, &BFRotation::range, &BFRotation::bearing, &BFRotation::pitch});
  // Without the flag the copy would treat its per cent as a plain range.
  c->percent = percent;
  return c;
}

// The percent flag is no parameter, so the generic comparison would take 50 per cent and a range
// of 50 for equal.
bool BFRotation::Equals(const BFExpr& other) const {
  if (other.tag != tag) return false;
  const auto& o = static_cast<const BFRotation&>(other);
  return percent == o.percent && source.Equals(o.source) && range.Equals(o.range) && bearing.Equals(o.bearing) &&
         pitch.Equals(o.pitch);
}

// ---------------------------------------------------------------------------
// INTERCEPT

const char* BFIntercept::DisplayName() const { return "INTERCEPT {A - B}"; }
std::uint16_t BFIntercept::EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const {
  std::int32_t ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
  // The first point that fails decides the result, so when both are pending the caller learns just
  // about from.
  std::uint16_t r = BFValuePosition(from, ax, ay, az);
  if (r != 0) return r;
  r = BFValuePosition(to, bx, by, bz);
  if (r != 0) return r;
  // The vector is to minus from, subtracted in 64 bits: from (100, 0, 0) to (400, 0, 400) gives
  // (300, 0, 400).
  x = Low32(static_cast<std::int64_t>(bx) - ax);
  y = Low32(static_cast<std::int64_t>(by) - ay);
  z = Low32(static_cast<std::int64_t>(bz) - az);
  return 0;
}
std::uint16_t BFIntercept::EvalAttitude(std::uint16_t& heading, std::uint16_t& pitch) const {
  std::int32_t x = 0, y = 0, z = 0;
  const std::uint16_t r = EvalPosition(x, y, z);
  if (r != 0) return r;
  std::int32_t range = 0;
  // The range is a by-product here; EvalInt makes the same call and keeps the range instead.
  Maths.RangeHeadingPitchExact(x, y, z, range, heading, pitch);
  return 0;
}
std::int32_t BFIntercept::EvalInt(std::int32_t) const {
  std::int32_t x = 0, y = 0, z = 0;
  // A pending item and a missing position both become BF_UNSET, so a caller that must know which
  // UID to wait for has to use EvalPosition.
  if (EvalPosition(x, y, z) != 0) return BF_UNSET;
  std::int32_t range = 0;
  std::uint16_t h = 0, p = 0;
  Maths.RangeHeadingPitchExact(x, y, z, range, h, p);
  return range;
}
const char* BFIntercept::ParamName(int index) const { return Name(index, {"from", "to"}); }
BFValue* BFIntercept::ParamSlot(int index) { return Pick(index, {&from, &to}); }
int BFIntercept::ParamKind(int index) const { return index == 0 || index == 1 ? 3 : 0; }
BFExpr* BFIntercept::Clone() const { return CloneFields(*this, {&BFIntercept::from, &BFIntercept::to}); }
