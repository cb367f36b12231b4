// Battlefield value expressions: their evaluation, and the values the reader
// makes of each kind of record that may stand where a value belongs.
#include "bfields/bfexpr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "3d/simlink.h"
#include "bfields/bfevents.h"
#include "bfields/bfglobals.h"
#include "bfields/bfglobalvars.h"
#include "bfields/bfposn.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "bfbytes.h"
#include "common/fataltext.h"
#include "general/maths.h"
#include "H/bftokens.h"

namespace {

BFValue Int(std::int32_t v) { return BFValue(v); }

template <typename T>
BFValue Own(std::unique_ptr<T> e) {
  return BFValue::Owning(e.release());
}

std::unique_ptr<BFRandom> Random(BFValue base, BFValue step, BFValue steps) {
  auto e = std::make_unique<BFRandom>();
  e->base = std::move(base);
  e->step = std::move(step);
  e->steps = std::move(steps);
  return e;
}

std::unique_ptr<BFFormList> FormList(std::initializer_list<std::int32_t> entries) {
  auto e = std::make_unique<BFFormList>();
  for (std::int32_t v : entries) e->Append(Int(v));
  return e;
}

class BFExprTest : public BFItemsTest {
 protected:
  void SetUp() override {
    BFItemsTest::SetUp();
    Maths.ResetRandom();
  }

  WaypointItem* Waypoint(std::uint16_t uid, std::int32_t x, std::int32_t y, std::int32_t z, Item* target) {
    auto* w = NewItemRecord<WaypointItem>();
    w->SetClassCode(ICC_WAYPOINT);
    w->SetUID(uid);
    w->X = x;
    w->Y = y;
    w->Z = z;
    w->target = target;
    SetItemUID(uid, reinterpret_cast<Item*>(w));
    Hold(w);
    return w;
  }

  // The value the reader makes of the bytes; they must be read to their end.
  static BFValue Read(const Bytes& bytes, int formFlag = 0) {
    BFCursor cursor(bytes.data(), bytes.size());
    BFValue v = ReadValueExpression(ThePersons, cursor, formFlag);
    EXPECT_TRUE(cursor.AtEnd()) << "left " << cursor.Left();
    return v;
  }
};

TEST_F(BFExprTest, RandomCoversItsStepsAndDrawsOnce) {
  struct Case {
    std::vector<std::int32_t> params;  // one: steps; two: base, steps; three: base, steps, step
    std::set<std::int32_t> values;
  };
  const Case cases[] = {
      {{6}, {0, 1, 2, 3, 4, 5}},
      {{10, 4}, {10, 11, 12, 13}},
      {{100, 3, 50}, {100, 150, 200}},
  };
  for (const Case& c : cases) {
    const BFValue v = Read(Choice(T_random, c.params));
    ASSERT_TRUE(v.expr);
    EXPECT_EQ(v.expr->tag, BFX_RANDOM);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 400; ++i) {
      const std::uint16_t before = Maths.count;
      seen.insert(v.Eval());
      EXPECT_EQ(static_cast<std::uint16_t>(Maths.count - before), 1) << "one draw per evaluation";
    }
    EXPECT_EQ(seen, c.values) << c.params.size();
  }
  // The same seed gives the same sequence.
  const BFValue v = Own(Random(Int(BF_UNSET), Int(BF_UNSET), Int(1000)));
  Maths.ResetRandom();
  const std::int32_t a = v.Eval(), b = v.Eval();
  Maths.ResetRandom();
  EXPECT_EQ(v.Eval(), a);
  EXPECT_EQ(v.Eval(), b);
}

TEST_F(BFExprTest, SelectDefaults) {
  struct Case {
    std::vector<std::int32_t> params;
    std::int32_t value;
  };
  const Case cases[] = {{{10}, 10}, {{10, 4}, 14}, {{10, 4, 5}, 30}, {{}, 0}, {{-3, 2, 7}, 11}};
  for (const Case& c : cases) {
    const std::uint16_t before = Maths.count;
    EXPECT_EQ(Read(Choice(T_select, c.params)).Eval(), c.value) << c.params.size();
    EXPECT_EQ(Maths.count, before) << "select draws nothing";
  }
  // A single value without a list is the one parameter.
  EXPECT_EQ(Read(Cat({{T_select}, IntRec(9)})).Eval(), 9);
}

TEST_F(BFExprTest, FormationListsSelectByFiveBitGroups) {
  const BFValue list = Own(FormList({10, 11, 12}));
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 10}, {1, 11}, {2, 12}, {3, 12}, {7, 12}, {31, 12}};
  for (auto [position, value] : cases) EXPECT_EQ(list.Eval(position), value) << position;

  // Nested lists select by the next group: flight 1, aircraft 2 of its flight.
  auto outer = std::make_unique<BFFormList>();
  outer->Append(Int(1));
  outer->Append(Own(FormList({20, 21, 22})));
  const BFValue nested = Own(std::move(outer));
  EXPECT_EQ(nested.Eval(1 | (2 << 5)), 22);
  EXPECT_EQ(nested.Eval(1 | (0 << 5)), 20);
  EXPECT_EQ(nested.Eval(0 | (2 << 5)), 1);

  // No entry: unset.
  EXPECT_EQ(Own(std::make_unique<BFFormList>()).Eval(3), BF_UNSET);
}

TEST_F(BFExprTest, IndexListsAndTheirRange) {
  auto make = [](BFValue index) {
    auto e = std::make_unique<BFIndexList>();
    e->index = std::move(index);
    for (std::int32_t v : {100, 200, 300}) e->Append(Int(v));
    return Own(std::move(e));
  };
  EXPECT_EQ(make(Int(0)).Eval(), 100);
  EXPECT_EQ(make(Int(2)).Eval(9), 300) << "the argument is not used";
  for (std::int32_t index : {3, 250, -1, BF_UNSET}) EXPECT_EQ(make(Int(index)).Eval(), BF_UNSET) << index;
  // The index may itself be an expression.
  EXPECT_EQ(make(Own(FormList({1}))).Eval(), 200);
}

TEST_F(BFExprTest, RotationAxes) {
  struct Case {
    std::int32_t bearing, pitch;
    std::int32_t x, y, z;
  };
  const Case cases[] = {
      {16384, 0, 1000, 0, 0},  {0, 16384, 0, 1000, 0},  {0, 0, 0, 0, 1000},
      {32768, 0, 0, 0, -1000}, {49152, 0, -1000, 0, 0}, {BF_UNSET, BF_UNSET, 0, 0, 1000},
  };
  for (const Case& c : cases) {
    auto rot = std::make_unique<BFRotation>();
    rot->bearing = Int(c.bearing);
    rot->pitch = Int(c.pitch);
    rot->range = Int(1000);
    std::int32_t x = 7, y = 7, z = 7;
    ASSERT_EQ(rot->EvalPosition(x, y, z), 0);
    EXPECT_NEAR(x, c.x, 2) << c.bearing << " " << c.pitch;
    EXPECT_NEAR(y, c.y, 2) << c.bearing << " " << c.pitch;
    EXPECT_NEAR(z, c.z, 2) << c.bearing << " " << c.pitch;
  }
  // Without a range the rotation has no position; its attitude leaves unset parts alone.
  auto rot = std::make_unique<BFRotation>();
  rot->bearing = Int(100);
  std::int32_t x = 0, y = 0, z = 0;
  EXPECT_EQ(rot->EvalPosition(x, y, z), BF_NO_POSITION);
  std::uint16_t h = 1, p = 2;
  EXPECT_EQ(rot->EvalAttitude(h, p), 0);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(p, 2);
}

TEST_F(BFExprTest, RotationFromASourceAddsToItsAttitude) {
  RotItem* source = Place(40, 0, 0, 0);
  source->Heading = 1000;
  source->Pitch = 50;
  auto rot = std::make_unique<BFRotation>();
  rot->source = Own(std::make_unique<BFUID>(40));
  rot->bearing = Int(16384);
  std::uint16_t h = 0, p = 9;
  EXPECT_EQ(rot->EvalAttitude(h, p), 0);
  EXPECT_EQ(h, 16384 + 1000);
  EXPECT_EQ(p, 9) << "unset pitch is left alone";
  // A source that is not loaded yet: its UID.
  rot->source = Own(std::make_unique<BFUID>(41));
  EXPECT_EQ(rot->EvalAttitude(h, p), 41);
  // A plain item (no angles) has no attitude: its UID.
  auto* plain = NewItemRecord<Item>();
  ItemBaseInit(*plain);
  plain->SetUID(42);
  SetItemUID(42, plain);
  EXPECT_EQ(BFUID(42).EvalAttitude(h, p), 42);
  SetItemUID(42, nullptr);
  DeleteItem(plain);
}

TEST_F(BFExprTest, PerCentRange) {
  // The source's value: the length of an intercept between two points 2000 apart.
  Place(10, 0, 0, 0);
  Place(11, 0, 0, 2000);
  auto make = [](std::int32_t percent, BFValue source) {
    auto rot = std::make_unique<BFRotation>();
    rot->source = std::move(source);
    rot->range = Int(percent);
    rot->percent = 1;
    rot->bearing = Int(0);
    rot->pitch = Int(0);
    return rot;
  };
  auto intercept = [] {
    auto e = std::make_unique<BFIntercept>();
    e->from = Int(10);
    e->to = Int(11);
    return Own(std::move(e));
  };
  auto half = make(50, intercept());
  EXPECT_NEAR(half->EvalInt(0), 1000, 2);
  std::int32_t x = 0, y = 0, z = 0;
  ASSERT_EQ(half->EvalPosition(x, y, z), 0);
  EXPECT_NEAR(z, 1000, 3);

  // Large source values are divided first so the product stays in range.
  EXPECT_EQ(make(50, Int(2000000))->EvalInt(0), 50 * (2000000 / 100));
  EXPECT_EQ(make(50, Int(0xFFFFF))->EvalInt(0), 50 * 0xFFFFF / 100);
  EXPECT_EQ(make(150, Int(400))->EvalInt(0), 600);
  // An unset source or range stays unset, and gives no position.
  auto unsetSource = make(50, BFValue());
  EXPECT_EQ(unsetSource->EvalInt(0), BF_UNSET);
  EXPECT_EQ(unsetSource->EvalPosition(x, y, z), BF_NO_POSITION);
  auto noRange = make(50, intercept());
  noRange->range.Clear();
  EXPECT_EQ(noRange->EvalInt(0), BF_UNSET);
  // An intercept whose point is missing: the source value is unset.
  auto missing = std::make_unique<BFIntercept>();
  missing->from = Int(10);
  missing->to = Int(12);
  EXPECT_EQ(make(50, Own(std::move(missing)))->EvalInt(0), BF_UNSET);
}

TEST_F(BFExprTest, PositionsOfUIDsAndCoords) {
  // A waypoint's position counts from its target.
  RotItem* target = Place(100, 100, 200, 300);
  Waypoint(300, 10, 20, 30, target);
  Waypoint(301, 5, 6, 7, nullptr);
  Waypoint(302, 1, 1, 1, UNRESOLVED_LINK);
  std::int32_t x = 0, y = 0, z = 0;
  ASSERT_EQ(BFUID(300).EvalPosition(x, y, z), 0);
  EXPECT_EQ(std::vector<std::int32_t>({x, y, z}), std::vector<std::int32_t>({110, 220, 330}));
  ASSERT_EQ(BFUID(301).EvalPosition(x, y, z), 0);
  EXPECT_EQ(std::vector<std::int32_t>({x, y, z}), std::vector<std::int32_t>({5, 6, 7}));
  EXPECT_EQ(BFUID(302).EvalPosition(x, y, z), 302) << "the target is not loaded yet";
  // An item whose own position is still pending.
  RotItem* pending = Place(303, 0, 0, 0);
  MarkPositionPending(*pending);
  EXPECT_EQ(BFUID(303).EvalPosition(x, y, z), 303);

  // COORDS: a base that is not loaded gives its UID, so the position waits.
  auto coords = std::make_unique<BFCoords>();
  coords->location = Int(700);
  EXPECT_EQ(coords->EvalPosition(x, y, z), 700);
  EXPECT_EQ(coords->EvalInt(0), 700);

  // Base + offset + rotation; an absolute offset replaces the non-zero coordinates.
  auto offset = std::make_unique<BFPosition>();
  offset->x = Int(5);
  offset->z = Int(-7);
  coords->location = Int(100);
  coords->offset = Own(std::move(offset));
  auto rot = std::make_unique<BFRotation>();
  rot->bearing = Int(16384);
  rot->range = Int(1000);
  coords->rotation = Own(std::move(rot));
  ASSERT_EQ(coords->EvalPosition(x, y, z), 0);
  EXPECT_NEAR(x, 100 + 5 + 1000, 2);
  EXPECT_EQ(y, 200);
  EXPECT_NEAR(z, 300 - 7, 2);
  coords->absolute = 1;
  ASSERT_EQ(coords->EvalPosition(x, y, z), 0);
  EXPECT_NEAR(x, 5 + 1000, 2);
  EXPECT_EQ(y, 200) << "a zero coordinate keeps the base's";
  EXPECT_NEAR(z, -7, 2);
}

TEST_F(BFExprTest, CloneEqualsAndTheFixedParameter) {
  auto outer = std::make_unique<BFCoords>();
  outer->location = Own(std::make_unique<BFUID>(5));
  auto rnd = Random(Int(1), BFValue(), Own(FormList({3, 4})));
  outer->offset = Own(std::move(rnd));
  std::unique_ptr<BFExpr> copy(outer->Clone());
  EXPECT_TRUE(copy->Equals(*outer));
  EXPECT_TRUE(outer->Equals(*copy));
  static_cast<BFFormList*>(static_cast<BFRandom*>(static_cast<BFCoords*>(copy.get())->offset.expr)->steps.expr)
      ->entries[1]
      .SetValue(9);
  EXPECT_FALSE(copy->Equals(*outer)) << "a nested entry differs";

  // Positions differing only in a field after an unset one.
  BFCoords onlyOffset, otherOffset;
  onlyOffset.offset = Int(1);
  otherOffset.offset = Int(2);
  EXPECT_FALSE(onlyOffset.Equals(otherOffset));

  BFGlobalRef global(&ThePersons, 17);
  EXPECT_EQ(*global.FixedParam(), 17);
  EXPECT_EQ(*BFSelect().FixedParam(), -1);
  EXPECT_FALSE(global.Equals(BFGlobalRef(&ThePersons, 18)));

  // The rotation takes a source only while it has none and is no per-cent.
  BFRotation r;
  EXPECT_EQ(r.ParamCount(), 3);
  EXPECT_TRUE(r.InsertParam(0, Int(3)));
  EXPECT_EQ(r.ParamCount(), 4);
  EXPECT_STREQ(r.ParamName(1), "ignore range");
  EXPECT_FALSE(r.InsertParam(0, Int(4)));
  r.percent = 1;
  EXPECT_FALSE(r.RemoveParam(0));
  r.percent = 0;
  EXPECT_TRUE(r.RemoveParam(0));

  // Lists grow up to their caps.
  BFFormList form;
  for (int i = 0; i < BF_FORM_LIST_MAX; ++i) EXPECT_TRUE(form.Append(Int(i)));
  EXPECT_FALSE(form.InsertParam(0, Int(1)));
  EXPECT_TRUE(form.RemoveParam(0));
  EXPECT_EQ(form.entries[0].value, 1);
}

// ---------------------------------------------------------------------------
// What the reader makes of each record in a value's place.

TEST_F(BFExprTest, WrappersAreSkipped) {
  Bytes wrappers{T_count};
  for (int t = T_inwing; t <= T_roll; ++t) wrappers.push_back(static_cast<std::uint8_t>(t));
  for (int t = T_hours; t <= T_paint; ++t) wrappers.push_back(static_cast<std::uint8_t>(t));
  wrappers.push_back(T_rangepercent);
  wrappers.push_back(T_bombs);
  for (std::uint8_t w : wrappers) {
    EXPECT_EQ(Read(Cat({{w}, IntRec(5)})).Eval(), 5) << int{w};
    // Both forms of a choice: inside an integer field, and holding typed records.
    EXPECT_EQ(Read(Cat({{w, T_count}, Choice(T_select, {3})})).Eval(), 3) << int{w};
  }
  EXPECT_EQ(Read(Cat({{T_select, T_linklist, 2, T_shape}, IntRec(40), {T_shape}, IntRec(2)})).Eval(), 42);
}

TEST_F(BFExprTest, IntegerRecordsOfEveryWidth) {
  struct Case {
    Bytes bytes;
    std::int32_t value;
  };
  const Case cases[] = {
      {{T_int, 0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {{T_byte, 0xFF}, 255},
      {{T_word, 0xFF, 0xFF}, 65535},
      {{T_long, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{T_negint, 5, 0, 0, 0}, -5},
      {{T_nbyte, 200}, -200},
      {{T_nword, 0x00, 0x80}, -32768},
      {{T_nlong, 1, 0, 0, 0x80}, static_cast<std::int32_t>(0x7FFFFFFFu)},
      {{T_skill, T_int, 1, 0, 0, 0}, 1},
      {{0xFF}, BF_UNSET},
  };
  for (const Case& c : cases) {
    const BFValue v = Read(c.bytes);
    EXPECT_FALSE(v.expr);
    EXPECT_EQ(v.value, c.value) << int{c.bytes[0]};
  }
}

TEST_F(BFExprTest, GlobalsUIDsChoicesAndLists) {
  // A global: read through the checked access when the value is evaluated.
  const BFValue global = Read(Cat({{T_count, T_mainprog}, IntRec(129)}));
  ASSERT_TRUE(global.expr);
  EXPECT_EQ(global.expr->tag, BFX_GLOBAL);
  FirstItemUID = 77;
  EXPECT_EQ(global.Eval(), 77);
  FirstItemUID = 0;
  // An index beyond the table is refused as the checked access refuses it.
  const std::string refused = FatalTextOf([] { GetBFieldGlobalFromFile(ThePersons, 130); });
  EXPECT_NE(refused, "");
  EXPECT_EQ(FatalTextOf([&] { Read(Cat({{T_mainprog}, IntRec(130)})); }), refused);

  // An item reference, by Target or by SetUID: the UID.
  for (std::uint8_t code : {T_target, T_setuid}) {
    const BFValue uid = Read(Cat({{code, T_setuid}, IntRec(300)}));
    ASSERT_TRUE(uid.expr);
    EXPECT_EQ(uid.expr->tag, BFX_UID);
    EXPECT_EQ(uid.Eval(), 300);
  }

  // A list: by formation position with the form flag, else by its first element.
  const auto list = Choice(T_list, {1, 10, 20, 30});
  const BFValue form = Read(list, 1);
  ASSERT_TRUE(form.expr);
  EXPECT_EQ(form.expr->tag, BFX_FORM_LIST);
  EXPECT_EQ(form.Eval(2), 20);
  EXPECT_EQ(form.Eval(9), 30);
  const BFValue index = Read(list, 0);
  ASSERT_TRUE(index.expr);
  EXPECT_EQ(index.expr->tag, BFX_INDEX_LIST);
  EXPECT_EQ(index.Eval(2), 20) << "entry 1 whatever the position";
  EXPECT_EQ(Read(Choice(T_list, {5, 10}), 0).Eval(), BF_UNSET) << "an index past the entries";

  // A random of two: base and steps.
  Maths.ResetRandom();
  const BFValue rnd = Read(Choice(T_random, {50, 2}));
  for (int i = 0; i < 20; ++i) {
    const std::int32_t v = rnd.Eval();
    EXPECT_TRUE(v == 50 || v == 51) << v;
  }
}

TEST_F(BFExprTest, RecordsThatAreNoValue) {
  struct Case {
    Bytes bytes;
    int line;
  };
  const Case cases[] = {
      {{T_linklist, 1, T_int, 0, 0, 0, 0}, BF_LINE_LINKLIST},
      {{T_count, T_linklist, 0}, BF_LINE_LINKLIST},
      {Cat({Choice(T_random, {1, 2, 3, 4})}), BF_LINE_CHOICE_PARAMS},
      {{T_pos, T_linklist, 0}, BF_LINE_VALUE},
      {{T_gndgrp, T_linklist, 0}, BF_LINE_VALUE},
      {{T_comment, 0}, BF_LINE_VALUE},
      {{T_int, 1, 2}, BF_LINE_OVERRUN},
      {{T_count}, BF_LINE_OVERRUN},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalTextOf([&] { Read(c.bytes); }), LoaderText(c.line)) << int{c.bytes[0]};
}

// Values as our compiler writes them, read back through the globals that
// top-level set-values give them.
TEST_F(BFExprTest, ValuesTheCompilerWritesReadBack) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::path(::testing::TempDir()) / "bfexprXXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  fs::create_directories(dir / "h");
  fs::create_directories(dir / "bf1");
  fs::create_directory_symlink(fs::path(SKYDUEL_SOURCE_DIR) / "src", dir / "src");
  std::ofstream(dir / "main.bf") << "{\nLevel 1, FileName bf1,\nBattleField { FileName a.bf,\n"
                                    "  Setval { ScriptVar13, 7 },\n"
                                    "  Setval { ScriptVar14, -7 },\n"
                                    "  Setval { ScriptVar15, Int {Select 10, 4, 5} },\n"
                                    "  Setval { ScriptVar16, Int {List 1, 10, 20, 30} },\n"
                                    "  Setval { ScriptVar17, Int {Random 100, 3, 50} },\n"
                                    "  Setval { ScriptVar19, Int {Select {Random 1}, 2} },\n"
                                    "  Setval { PlayerAircraftType, Type {Select PT_DR1} }\n"
                                    "}\n}\n";
  const std::string command =
      "cd '" + dir.string() + "' && '" SKYDUEL_FIELDC "' src/H/bfields.rsp main.bf > out.txt 2>&1 < /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "bf1" / "a.bf", std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(file.empty());

  BFCursor cursor(file.data(), file.size());
  cursor.SkipToNul();
  ASSERT_EQ(cursor.Byte(), T_bfsave);
  ReadBattlefieldTopLevel(ThePersons, cursor, false);
  EXPECT_TRUE(cursor.AtEnd());
  const std::pair<int, std::int32_t> expected[] = {{13, 7}, {14, -7}, {15, 30}, {16, 20}, {19, 2}, {21, 4}};
  for (auto [index, value] : expected) EXPECT_EQ(GetBFieldGlobal(ThePersons, index), value) << index;
  const std::int32_t drawn = GetBFieldGlobal(ThePersons, 17);
  EXPECT_TRUE(drawn == 100 || drawn == 150 || drawn == 200) << drawn;
  for (int index : {13, 14, 15, 16, 17, 19, 21}) SetBFieldGlobal(ThePersons, index, 0);
  fs::remove_all(dir);
}

}  // namespace
