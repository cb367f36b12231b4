// Battlefield value expressions: what a field of a battlefield record holds
// when it is not a plain constant. A value field keeps a number or owns an
// expression; the expression is evaluated when the item, waypoint or event
// is made: a random or selected number, a list indexed by a number or by the
// item's place in its formation, a global, an item's UID, position or
// attitude, a position built from a base and offsets, a rotation (heading,
// pitch and range) or the vector between two points.
#pragma once

#include <cstdint>

struct Persons;

inline constexpr std::int32_t BF_UNSET = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::uint16_t BF_NO_POSITION = 4095;  // the expression has no position or attitude

inline constexpr int BF_FORM_LIST_MAX = 32;    // entries of a formation-position list
inline constexpr int BF_INDEX_LIST_MAX = 250;  // entries of an index list

enum BFExprTag : std::uint8_t {
  BFX_GLOBAL = 1,
  BFX_UID = 2,
  BFX_RANDOM = 3,
  BFX_SELECT = 4,
  BFX_INDEX_LIST = 5,
  BFX_FORM_LIST = 6,
  BFX_COORDS = 7,
  BFX_POSITION = 8,
  BFX_ROTATION = 9,
  BFX_INTERCEPT = 10,
};

struct BFExpr;

// A value field: a number (BF_UNSET when none) or an owned expression.
// A field that holds an expression has the value BF_UNSET.
struct BFValue {
  std::int32_t value = BF_UNSET;
  BFExpr* expr = nullptr;

  BFValue() = default;
  explicit BFValue(std::int32_t v) : value(v) {}
  // A field that owns the expression.
  static BFValue Owning(BFExpr* e) {
    BFValue v;
    v.expr = e;
    return v;
  }
  ~BFValue();
  BFValue(const BFValue&) = delete;
  BFValue& operator=(const BFValue&) = delete;
  BFValue(BFValue&& other) noexcept;
  BFValue& operator=(BFValue&& other) noexcept;

  // The expression's value for the argument when there is one, else the value.
  std::int32_t Eval(std::int32_t arg = 0) const;
  bool HasExpr() const { return expr != nullptr; }
  // Neither a number nor an expression.
  bool Empty() const { return expr == nullptr && value == BF_UNSET; }
  // Drops the expression and the value.
  void Clear();
  void SetValue(std::int32_t v);
  void SetExpr(BFExpr* e);  // takes it over
  // Gives up the expression (the field keeps BF_UNSET).
  BFExpr* TakeExpr();
  BFValue Clone() const;
  bool Equals(const BFValue& other) const;
};

// The family of expressions, with one interface in this order. Positions
// and attitudes return 0 on success, the UID of an item that is not loaded
// yet, or BF_NO_POSITION when the expression has none.
struct BFExpr {
  const std::uint8_t tag;

  explicit BFExpr(std::uint8_t classTag) : tag(classTag) {}
  BFExpr(const BFExpr&) = delete;
  BFExpr& operator=(const BFExpr&) = delete;

  virtual const char* DisplayName() const = 0;
  virtual int ParamCount() const = 0;
  // The value for the argument (the formation position word); BF_UNSET when none.
  virtual std::int32_t EvalInt(std::int32_t arg) const = 0;
  // A point or vector in centimetres.
  virtual std::uint16_t EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const;
  // Heading and pitch, 65536 to a turn; outputs left alone where nothing sets them.
  virtual std::uint16_t EvalAttitude(std::uint16_t& heading, std::uint16_t& pitch) const;
  // Does nothing, in every class.
  virtual void Unused(std::int32_t) {}
  virtual const char* ParamName(int index) const;
  virtual BFValue* ParamSlot(int index);
  virtual int ParamKind(int index) const;
  // The global index of a global reference; a shared -1 for every other class.
  virtual std::int32_t* FixedParam();
  // Inserts an optional parameter or a list entry where CanInsertParam allows.
  virtual bool InsertParam(int index, BFValue&& value);
  virtual bool RemoveParam(int index);
  virtual bool CanInsertParam(int index) const;
  virtual bool CanRemoveParam(int index) const;
  virtual BFExpr* Clone() const = 0;
  // Same class and, parameter by parameter, equal values or equal expressions.
  virtual bool Equals(const BFExpr& other) const;
  virtual ~BFExpr() = default;
};

// The classes.

// The value of a battlefield global (checked: an index outside the table is
// the loader's fatal error when it is read).
struct BFGlobalRef final : BFExpr {
  Persons* persons;
  std::int32_t index;
  BFGlobalRef(Persons* p, std::int32_t i) : BFExpr(BFX_GLOBAL), persons(p), index(i) {}
  const char* DisplayName() const override;
  int ParamCount() const override { return 0; }
  std::int32_t EvalInt(std::int32_t arg) const override;
  std::int32_t* FixedParam() override { return &index; }
  BFExpr* Clone() const override;
  bool Equals(const BFExpr& other) const override;
};

// An item's UID: its value, and the item's position and attitude.
struct BFUID final : BFExpr {
  BFValue uid;
  BFUID() : BFExpr(BFX_UID) {}
  explicit BFUID(std::int32_t u) : BFExpr(BFX_UID), uid(u) {}
  const char* DisplayName() const override;
  int ParamCount() const override { return 1; }
  std::int32_t EvalInt(std::int32_t arg) const override;
  std::uint16_t EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const override;
  std::uint16_t EvalAttitude(std::uint16_t& heading, std::uint16_t& pitch) const override;
  const char* ParamName(int index) const override;
  BFValue* ParamSlot(int index) override;
  int ParamKind(int index) const override;
  BFExpr* Clone() const override;
};

// base + step * n: RANDOM draws n below steps from the game's generator,
// SELECT takes n = steps.
struct BFStepExpr : BFExpr {
  BFValue base, step, steps;
  std::uint8_t fromReader = 1;
  explicit BFStepExpr(std::uint8_t classTag) : BFExpr(classTag) {}
  int ParamCount() const override { return 3; }
  const char* ParamName(int index) const override;
  BFValue* ParamSlot(int index) override;
  int ParamKind(int index) const override;

 protected:
  // Copies the parameters into a new expression of the same class.
  BFExpr* CloneInto(BFStepExpr* copy) const;
};
struct BFRandom final : BFStepExpr {
  BFRandom() : BFStepExpr(BFX_RANDOM) {}
  const char* DisplayName() const override;
  std::int32_t EvalInt(std::int32_t arg) const override;
  BFExpr* Clone() const override;
};
struct BFSelect final : BFStepExpr {
  BFSelect() : BFStepExpr(BFX_SELECT) {}
  const char* DisplayName() const override;
  std::int32_t EvalInt(std::int32_t arg) const override;
  BFExpr* Clone() const override;
};

// A list of up to Cap entries, each a parameter "option" from parameter
// First on (the parameters before it are the list's own).
template <int Cap, int First>
struct BFEntryList : BFExpr {
  BFValue entries[Cap];
  int count = 0;
  std::uint32_t optionMask = 0xFFFFFFFFu;
  explicit BFEntryList(std::uint8_t classTag) : BFExpr(classTag) {}
  int ParamCount() const override { return First + count; }
  const char* ParamName(int index) const override;
  BFValue* ParamSlot(int index) override;
  int ParamKind(int index) const override;
  bool InsertParam(int index, BFValue&& value) override;
  bool RemoveParam(int index) override;
  bool CanInsertParam(int index) const override;
  bool CanRemoveParam(int index) const override;
  // Appends an entry; false when the list is full.
  bool Append(BFValue&& value);

 protected:
  bool IsEntry(int index) const { return index >= First && index < First + count; }
  // Copies the entries and options into a new list of the same class.
  void CloneEntriesInto(BFEntryList& copy) const;
};
extern template struct BFEntryList<BF_INDEX_LIST_MAX, 1>;
extern template struct BFEntryList<BF_FORM_LIST_MAX, 0>;

// The entry chosen by the index parameter. An index outside the entries is unset.
struct BFIndexList final : BFEntryList<BF_INDEX_LIST_MAX, 1> {
  BFValue index;
  BFIndexList() : BFEntryList(BFX_INDEX_LIST) {}
  const char* DisplayName() const override;
  std::int32_t EvalInt(std::int32_t arg) const override;
  const char* ParamName(int index) const override;
  BFValue* ParamSlot(int index) override;
  int ParamKind(int index) const override;
  BFExpr* Clone() const override;
};

// The entry of the argument's low 5 bits (past the end: the last entry),
// evaluated with the argument shifted right by 5. No entry: unset.
struct BFFormList final : BFEntryList<BF_FORM_LIST_MAX, 0> {
  BFFormList() : BFEntryList(BFX_FORM_LIST) {}
  const char* DisplayName() const override;
  std::int32_t EvalInt(std::int32_t arg) const override;
  BFExpr* Clone() const override;
};

// A base location (an expression, or a value taken as a UID), an offset
// (added, or with the absolute flag its non-zero coordinates replace the
// base's) and a rotation vector.
struct BFCoords final : BFExpr {
  BFValue location, offset, rotation;
  std::uint8_t absolute = 0;
  BFCoords() : BFExpr(BFX_COORDS) {}
  const char* DisplayName() const override;
  int ParamCount() const override;
  std::int32_t EvalInt(std::int32_t arg) const override;
  std::uint16_t EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const override;
  const char* ParamName(int index) const override;
  BFValue* ParamSlot(int index) override;
  int ParamKind(int index) const override;
  BFExpr* Clone() const override;
  bool Equals(const BFExpr& other) const override;
};

// X, Y, Z, each 0 at first.
struct BFPosition final : BFExpr {
  BFValue x{0}, y{0}, z{0};
  BFPosition() : BFExpr(BFX_POSITION) {}
  const char* DisplayName() const override;
  int ParamCount() const override { return 3; }
  std::int32_t EvalInt(std::int32_t arg) const override;
  std::uint16_t EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const override;
  const char* ParamName(int index) const override;
  BFValue* ParamSlot(int index) override;
  int ParamKind(int index) const override;
  BFExpr* Clone() const override;
};

// Heading, pitch and range, optionally from a source whose attitude they
// add to; with the per-cent flag the range is a per-cent of the source's value.
struct BFRotation final : BFExpr {
  BFValue source, range, bearing, pitch;
  std::uint8_t percent = 0;
  BFRotation() : BFExpr(BFX_ROTATION) {}
  const char* DisplayName() const override;
  int ParamCount() const override;
  std::int32_t EvalInt(std::int32_t arg) const override;
  std::uint16_t EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const override;
  std::uint16_t EvalAttitude(std::uint16_t& heading, std::uint16_t& pitch) const override;
  const char* ParamName(int index) const override;
  BFValue* ParamSlot(int index) override;
  int ParamKind(int index) const override;
  bool InsertParam(int index, BFValue&& value) override;
  bool RemoveParam(int index) override;
  bool CanInsertParam(int index) const override;
  bool CanRemoveParam(int index) const override;
  BFExpr* Clone() const override;
  bool Equals(const BFExpr& other) const override;
};

// The vector from one point to another (a value is taken as a UID).
struct BFIntercept final : BFExpr {
  BFValue from, to;
  BFIntercept() : BFExpr(BFX_INTERCEPT) {}
  const char* DisplayName() const override;
  int ParamCount() const override { return 2; }
  std::int32_t EvalInt(std::int32_t arg) const override;
  std::uint16_t EvalPosition(std::int32_t& x, std::int32_t& y, std::int32_t& z) const override;
  std::uint16_t EvalAttitude(std::uint16_t& heading, std::uint16_t& pitch) const override;
  const char* ParamName(int index) const override;
  BFValue* ParamSlot(int index) override;
  int ParamKind(int index) const override;
  BFExpr* Clone() const override;
};

// The position of a value field: its expression's, or, for a value, that of
// the item with that UID. BF_NO_POSITION for an empty field.
std::uint16_t BFValuePosition(const BFValue& field, std::int32_t& x, std::int32_t& y, std::int32_t& z);
// The position of the item with the UID (a waypoint's counted from its
// target): 0, or the UID when the item or its target is not loaded yet.
std::uint16_t UIDPosition(std::uint16_t uid, std::int32_t& x, std::int32_t& y, std::int32_t& z);
