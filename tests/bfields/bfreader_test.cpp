// The battlefield record reader: the bounds of its cursor, the records it
// refuses, and what it reads of positions, angles, events and texts.
#include "bfields/bfreader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "3d/simlink.h"
#include "bfields/bfevents.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "bfbytes.h"
#include "common/fataltext.h"
#include "H/bftokens.h"

namespace {

// A typed field holding one integer.
Bytes Field(std::uint8_t code, std::int32_t v) { return Cat({{code}, IntRec(v)}); }
Bytes Text(std::uint8_t code, const std::string& text) {
  Bytes out{code, static_cast<std::uint8_t>(text.size())};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}
Bytes Repeat(const Bytes& record, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), record.begin(), record.end());
  return out;
}
// A list record of n copies of one child.
Bytes ListOf(std::uint8_t code, const Bytes& child, int n) {
  return Cat({{code, T_linklist, static_cast<std::uint8_t>(n)}, Repeat(child, n)});
}
Bytes SetVal(std::int32_t index, std::int32_t value) {
  return List(T_setval, {Cat({{T_count, T_mainprog}, IntRec(index)}), IntRec(value)});
}

// Reads the bytes as a file's top level (after the battlefield byte).
void ReadTop(const Bytes& body, bool preview = false) {
  BFCursor cursor(body.data(), body.size());
  ReadBattlefieldTopLevel(ThePersons, cursor, preview);
  EXPECT_TRUE(cursor.AtEnd()) << "left " << cursor.Left();
}
// A top level of one record.
void ReadOne(const Bytes& record, bool preview = false) { ReadTop(Cat({{T_linklist, 1}, record}), preview); }

class BFReaderTest : public BFItemsTest {
 protected:
  void SetUp() override {
    BFItemsTest::SetUp();
    ClearPreviewTexts();
  }
  void TearDown() override {
    DeleteBattlefieldEvents(ThePersons);
    BFItemsTest::TearDown();
  }
};

TEST_F(BFReaderTest, ReadsPastTheEndAreRefused) {
  const std::string overrun = LoaderText(BF_LINE_OVERRUN);
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(BFCursor&)> read;
  };
  const Case cases[] = {
      {"byte of nothing", {}, [](BFCursor& c) { c.Byte(); }},
      {"peek at the end", {1}, [](BFCursor& c) { c.Byte(), c.Peek(); }},
      {"word of one byte", {1}, [](BFCursor& c) { c.Word(); }},
      {"long of three bytes", {1, 2, 3}, [](BFCursor& c) { c.Long(); }},
      {"skip past the end", {1, 2}, [](BFCursor& c) { c.Skip(3); }},
      {"a huge skip", {1, 2}, [](BFCursor& c) { c.Byte(), c.Skip(SIZE_MAX); }},
      {"skip to a NUL there is not", {'a', 'b', 'c'}, [](BFCursor& c) { c.SkipToNul(); }},
      {"a list without its count", {T_linklist}, [](BFCursor& c) { ReadChildCount(c); }},
      {"a list shorter than its count", Cat({{T_linklist, 3}, IntRec(1)}), [](BFCursor& c) { SkipSubtree(c); }},
      {"a skipped text past the end", {T_title, 10, 'a'}, [](BFCursor& c) { SkipSubtree(c); }},
      {"a text record past the end", {200, 'a'}, [](BFCursor& c) { ReadTextRecord(c, T_comment, true); }},
      {"prefixes to the end", {T_skill, T_count, T_x}, [](BFCursor& c) { SkipSubtree(c); }},
      {"a top level longer than the file", Cat({{T_linklist, 2}, Text(T_comment, "x")}),
       [](BFCursor& c) { ReadBattlefieldTopLevel(ThePersons, c, true); }},
      {"a value cut short", {T_skill, T_int, 1}, [](BFCursor& c) { ReadValueExpression(ThePersons, c, 0); }},
  };
  for (const Case& k : cases) {
    BFCursor cursor(k.bytes.data(), k.bytes.size());
    EXPECT_EQ(FatalTextOf([&] { k.read(cursor); }), overrun) << k.what;
  }
  // The NUL itself is passed over.
  const Bytes header{'B', 'F', 0, T_linklist};
  BFCursor cursor(header.data(), header.size());
  cursor.SkipToNul();
  EXPECT_EQ(cursor.Offset(), 3u);
}

TEST_F(BFReaderTest, NestingDeeperThan64IsRefused) {
  auto nested = [](int depth) {
    Bytes b;
    for (int i = 0; i < depth; ++i) b.insert(b.end(), {T_linklist, 1});
    auto i = IntRec(4);
    b.insert(b.end(), i.begin(), i.end());
    return b;
  };
  for (int depth : {1, 63, 64}) {
    const Bytes b = nested(depth);
    BFCursor cursor(b.data(), b.size());
    EXPECT_EQ(FatalTextOf([&] { SkipSubtree(cursor); }), "") << depth;
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_EQ(cursor.Depth(), 0);
  }
  for (int depth : {65, 2000}) {
    const Bytes b = nested(depth);
    BFCursor cursor(b.data(), b.size());
    EXPECT_EQ(FatalTextOf([&] { SkipSubtree(cursor); }), LoaderText(BF_LINE_DEPTH)) << depth;
  }
  // Nested item groups: the top level and 63 groups fill the 64 levels.
  auto groups = [](int n) {
    Bytes b{T_linklist, 1};
    for (int i = 0; i < n; ++i) b.insert(b.end(), {T_itemgrp, T_linklist, static_cast<std::uint8_t>(i + 1 < n)});
    return b;
  };
  EXPECT_EQ(FatalTextOf([&] { ReadTop(groups(63)); }), "");
  EXPECT_EQ(FatalTextOf([&] { ReadTop(groups(64)); }), LoaderText(BF_LINE_DEPTH));
  // Relative steps that each start a new base nest the position as deeply.
  auto steps = [](int n) {
    Bytes b{T_pos, T_linklist, static_cast<std::uint8_t>(n)};
    for (int i = 0; i < n; ++i) {
      const Bytes step = List(T_rel, {Field(T_x, 1)});
      b.insert(b.end(), step.begin(), step.end());
    }
    return b;
  };
  for (auto [n, text] : {std::pair<int, std::string>{BF_MAX_DEPTH, ""}, {255, LoaderText(BF_LINE_DEPTH)}}) {
    const Bytes b = steps(n);
    EXPECT_EQ(FatalTextOf([&] {
                BFCursor cursor(b.data(), b.size());
                cursor.Byte();
                const BFValue v = ReadBattlefieldPosition(ThePersons, cursor);
                std::int32_t x = 0, y = 0, z = 0;
                ASSERT_EQ(v.expr->EvalPosition(x, y, z), 0);
                EXPECT_EQ(x, n);
              }),
              text)
        << n;
  }
  // A value nested without end is refused, not followed down the stack.
  Bytes deep;
  for (int i = 0; i < 5000; ++i) deep.push_back(T_select);
  deep.push_back(T_int);
  EXPECT_EQ(FatalTextOf([&] {
              BFCursor cursor(deep.data(), deep.size());
              ReadValueExpression(ThePersons, cursor, 0);
            }),
            LoaderText(BF_LINE_DEPTH));
}

TEST_F(BFReaderTest, ListsBeyondTheirCapsAreRefused) {
  struct Case {
    const char* what;
    std::function<Bytes(int)> bytes;
    std::function<int(BFCursor&)> read;  // the entries read
    int cap;
    int line;
  };
  const Case cases[] = {
      {"set-values of an event", [](int n) { return ListOf(T_event, SetVal(3, 1), n); },
       [](BFCursor& c) {
         SimpleItemDesc holder;  // frees the list however the read ends
         c.Byte();
         ReadEvent(ThePersons, c, holder.events);
         return holder.events->setCount;
       },
       BF_EVENT_SETS_MAX, BF_LINE_EVENT_SETS},
      {"paint entries", [](int n) { return ListOf(T_squad, Field(T_paint, 2), n); },
       [](BFCursor& c) {
         AirGroupDesc d;
         c.Byte();
         ReadSquadron(ThePersons, c, d);
         return d.paintCount;
       },
       BF_PAINT_MAX, BF_LINE_PAINTS},
      {"a formation-position list", [](int n) { return ListOf(T_list, IntRec(1), n); },
       [](BFCursor& c) {
         const BFValue v = ReadValueExpression(ThePersons, c, 1);
         return static_cast<const BFFormList*>(v.expr)->count;
       },
       BF_FORM_LIST_MAX, BF_LINE_FORM_LIST},
      {"an index list", [](int n) { return ListOf(T_list, IntRec(0), n + 1); },
       [](BFCursor& c) {
         const BFValue v = ReadValueExpression(ThePersons, c, 0);
         return static_cast<const BFIndexList*>(v.expr)->count;
       },
       BF_INDEX_LIST_MAX, BF_LINE_INDEX_LIST},
  };
  for (const Case& k : cases) {
    const Bytes full = k.bytes(k.cap);
    BFCursor ok(full.data(), full.size());
    int n = -1;
    EXPECT_EQ(FatalTextOf([&] { n = k.read(ok); }), "") << k.what;
    EXPECT_EQ(n, k.cap) << k.what;
    EXPECT_TRUE(ok.AtEnd()) << k.what;
    const Bytes over = k.bytes(k.cap + 1);
    BFCursor cursor(over.data(), over.size());
    EXPECT_EQ(FatalTextOf([&] { k.read(cursor); }), LoaderText(k.line)) << k.what;
  }
}

TEST_F(BFReaderTest, LongTextsAreCutToTheirBuffers) {
  const std::string a(255, 'a'), b(255, 'b'), t(255, 't');
  std::memset(BFPreview.comment2, 'x', sizeof BFPreview.comment2);
  std::memset(BFPreview.title, 'x', sizeof BFPreview.title);
  // Outside a preview the texts are read over and kept nowhere.
  ReadTop(Cat({{T_linklist, 1}, Text(T_comment, a)}));
  EXPECT_EQ(BFPreview.comment[0], 0);

  ReadTop(Cat({{T_linklist, 3}, Text(T_comment, a), Text(T_comment, b), Text(T_title, t)}), true);
  EXPECT_EQ(std::string(BFPreview.comment), a.substr(0, BF_COMMENT_SIZE - 1));
  EXPECT_EQ(std::string(BFPreview.comment2), b.substr(0, BF_COMMENT2_SIZE - 1));
  EXPECT_EQ(std::string(BFPreview.title), t.substr(0, BF_TITLE_SIZE - 1));
  // Short texts are whole, and the second comment follows the first.
  ClearPreviewTexts();
  ReadTop(Cat({{T_linklist, 3}, Text(T_comment, "one"), Text(T_comment, "two"), Text(T_title, "")}), true);
  EXPECT_STREQ(BFPreview.comment, "one");
  EXPECT_STREQ(BFPreview.comment2, "two");
  EXPECT_STREQ(BFPreview.title, "");
}

TEST_F(BFReaderTest, FamilyIsParsedFromATerminatedCopy) {
  ReadOne(Text(T_family, "1 -2 3 4 A b 5 6 7 8 9 10 11 12 13 14 15 16 17"), true);
  const BFFamilyRecord& f = BFPreview.family;
  EXPECT_EQ(f.a, 1);
  EXPECT_EQ(f.b, -2);
  EXPECT_EQ(f.c, 3);
  EXPECT_EQ(f.d, 4);
  EXPECT_EQ(f.e, 'A' & 31);
  EXPECT_EQ(f.f, 'b' & 31);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f.g[i], 5 + i);
  ASSERT_NE(f.five, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.five[i], 13 + i);
  // Digits that follow the text in memory are not part of it; fields the
  // text does not give keep their values.
  Bytes file = Cat({{T_linklist, 1}, Text(T_family, "42")});
  file.insert(file.end(), {'7', ' ', '9'});
  BFCursor cursor(file.data(), file.size() - 3);
  ReadBattlefieldTopLevel(ThePersons, cursor, true);
  EXPECT_EQ(f.a, 42);
  EXPECT_EQ(f.b, -2);
}

TEST_F(BFReaderTest, SkipSubtreePassesOneRecord) {
  const Bytes cases[] = {
      IntRec(7),
      IntRec(-7),
      {T_byte, 1},
      {T_nbyte, 1},
      {T_word, 1, 2},
      {T_nword, 1, 2},
      {T_long, 1, 2, 3, 4},
      {T_nlong, 1, 2, 3, 4},
      Field(T_skill, 3),
      List(T_itemS, {Field(T_shape, 4), List(T_pos, {Field(T_x, 1), Field(T_z, 2)}), Text(T_title, "x")}),
      Text(T_comment, "abc"),
      Text(T_family, ""),
      {T_linklist, 0},
      Cat({{T_count, T_mainprog}, IntRec(3)}),
  };
  for (const Bytes& record : cases) {
    Bytes b = record;
    b.push_back(0xEE);  // the next record's first byte stays
    BFCursor cursor(b.data(), b.size());
    SkipSubtree(cursor);
    EXPECT_EQ(cursor.Offset(), record.size()) << int{record[0]};
  }
  for (const Bytes& undefined : {Bytes{0xFF}, Bytes{T_event, 0xFF}}) {
    BFCursor cursor(undefined.data(), undefined.size());
    EXPECT_EQ(FatalTextOf([&] { SkipSubtree(cursor); }), LoaderText(BF_LINE_SKIP_UNDEFINED));
  }
}

TEST_F(BFReaderTest, ChildCounts) {
  const Bytes list{T_linklist, 3}, single = IntRec(1);
  BFCursor a(list.data(), list.size());
  EXPECT_EQ(ReadChildCount(a), 3);
  EXPECT_EQ(a.Offset(), 2u);
  BFCursor b(single.data(), single.size());
  EXPECT_EQ(ReadChildCount(b), 1);
  EXPECT_EQ(b.Offset(), 0u);
}

TEST_F(BFReaderTest, RecordsEachReaderRefuses) {
  const Bytes target = Cat({{T_target, T_setuid}, IntRec(100)});
  auto item = [](std::initializer_list<Bytes> fields) { return List(T_itemS, fields); };
  auto pos = [&](std::initializer_list<Bytes> parts) { return item({List(T_pos, parts)}); };
  auto att = [](std::initializer_list<Bytes> parts) { return List(T_gndgrp, {List(T_itemG, {List(T_att, parts)})}); };
  auto rel = [&](std::initializer_list<Bytes> parts) { return pos({List(T_rel, parts)}); };
  auto time = [](std::initializer_list<Bytes> parts) { return List(T_event, {List(T_starttime, parts)}); };
  const Bytes intercept1 = List(T_intercept, {target});
  const Bytes interceptX = List(T_intercept, {Field(T_x, 1), target});
  const Bytes intercept2X = List(T_intercept, {target, Field(T_x, 1)});
  struct Case {
    std::string what;
    Bytes record;
    int line;
  };
  std::vector<Case> cases = {
      {"a position at the top level", List(T_pos, {}), BF_LINE_TOP_LEVEL},
      {"a waypoint at the top level", List(T_waypoint, {}), BF_LINE_TOP_LEVEL},
      {"an aircraft in an item group", List(T_itemgrp, {List(T_itemA, {})}), BF_LINE_ITEM_GROUP},
      {"a target in a simple item", item({target}), BF_LINE_SIMPLE_TARGET},
      {"an attitude in a simple item", item({List(T_att, {})}), BF_LINE_SIMPLE_ITEM},
      {"a formation in a ground item", List(T_gndgrp, {List(T_itemG, {Field(T_form, 1)})}), BF_LINE_GROUND_ITEM},
      {"a skill in a ground group", List(T_gndgrp, {Field(T_skill, 1)}), BF_LINE_GROUND_GROUP},
      {"a formation in an aircraft", List(T_airgrp, {List(T_itemA, {Field(T_form, 1)})}), BF_LINE_AIR_ITEM},
      {"a shape in an air group", List(T_airgrp, {Field(T_shape, 1)}), BF_LINE_AIR_GROUP},
      {"a side in a squadron", List(T_airgrp, {List(T_itemA, {List(T_squad, {Field(T_nation, 1)})})}),
       BF_LINE_SQUADRON},
      {"a mesh point as a waypoint", List(T_route, {List(T_pos, {})}), BF_LINE_ROUTE},
      {"an attitude in a waypoint", List(T_route, {List(T_waypoint, {List(T_att, {})})}), BF_LINE_WAYPOINT},
      {"a position in an event", List(T_event, {List(T_pos, {})}), BF_LINE_EVENT},
      {"hours twice", time({Field(T_hours, 1), Field(T_hours, 2)}), BF_LINE_HOURS},
      {"minutes twice", time({Field(T_mins, 1), Field(T_mins, 2)}), BF_LINE_MINS},
      {"seconds twice", time({Field(T_secs, 1), Field(T_secs, 2)}), BF_LINE_SECS},
      {"a set-value of three", List(T_setval, {IntRec(1), IntRec(2), IntRec(3)}), BF_LINE_TOP_SETVAL},
      {"a set-value of one in an event", List(T_event, {List(T_setval, {IntRec(1)})}), BF_LINE_EVENT_SETVAL},
      {"a negative global index", List(T_setval, {Cat({{T_mainprog}, IntRec(-1)}), IntRec(2)}), BF_LINE_GLOBAL_INDEX},
      {"a random global index", List(T_setval, {List(T_random, {IntRec(1)}), IntRec(2)}), BF_LINE_GLOBAL_INDEX},
      {"an attitude in a position", pos({List(T_att, {})}), 1413},
      {"a position of a group", pos({List(T_abs, {List(T_pos, {List(T_gndgrp, {})})})}), 1413},
      {"X twice", pos({Field(T_x, 1), Field(T_x, 2)}), 1247},
      {"Z twice", pos({Field(T_z, 1), Field(T_z, 2)}), 1264},
      {"two bases", pos({target, target}), 1276},
      {"relative X twice", rel({Field(T_x, 1), Field(T_x, 2)}), 1312},
      {"relative Y twice", rel({Field(T_y, 1), Field(T_y, 2)}), 1320},
      {"relative Z twice", rel({Field(T_z, 1), Field(T_z, 2)}), 1328},
      {"a relative base after a base", pos({target, List(T_rel, {target})}), 1333},
      {"a copied attitude", att({target}), BF_LINE_COPIED_ANGLE},
      {"a roll", att({Field(T_roll, 5)}), 1206},
      {"an X in an attitude", att({Field(T_x, 1)}), 1209},
  };
  // The rotation's children are refused alike in a relative step and in an
  // attitude, each at its own line.
  using Wrap = std::function<Bytes(std::initializer_list<Bytes>)>;
  struct Rotation {
    const char* where;
    Wrap wrap;
    int range, bearing, pitch, intercept, from, to;
  };
  for (const Rotation& r : {Rotation{"relative", rel, 1341, 1357, 1375, 1380, 1392, 1405},
                            Rotation{"attitude", att, 1144, 1156, 1169, 1174, 1186, 1200}}) {
    const std::string in = std::string(" in ") + r.where;
    cases.push_back({"range twice" + in, r.wrap({Field(T_range, 1), Field(T_range, 2)}), r.range});
    cases.push_back({"bearing twice" + in, r.wrap({Field(T_bearing, 1), Field(T_bearing, 2)}), r.bearing});
    cases.push_back({"pitch twice" + in, r.wrap({Field(T_pitch, 1), Field(T_pitch, 2)}), r.pitch});
    cases.push_back({"an intercept of one" + in, r.wrap({intercept1}), r.intercept});
    cases.push_back({"an intercept from X" + in, r.wrap({interceptX}), r.from});
    cases.push_back({"an intercept to X" + in, r.wrap({intercept2X}), r.to});
  }
  for (const Case& c : cases) EXPECT_EQ(FatalTextOf([&] { ReadOne(c.record); }), LoaderText(c.line)) << c.what;
}

TEST_F(BFReaderTest, PositionsAndTheirRelativeSteps) {
  Place(100, 1000, 0, 2000);
  const Bytes target = Cat({{T_target, T_setuid}, IntRec(100)});
  struct Case {
    const char* what;
    Bytes body;
    std::int32_t x, y, z;
  };
  const Case cases[] = {
      {"absolute", List(T_pos, {Field(T_x, 100), Field(T_y, -50), Field(T_z, 300)}), 100, -50, 300},
      {"absolute inside Abs", List(T_pos, {List(T_abs, {Field(T_x, 7), Field(T_z, 8)})}), 7, 0, 8},
      {"an item's position", List(T_pos, {List(T_pos, {target})}), 1000, 0, 2000},
      {"an item with a height", List(T_pos, {target, Field(T_y, 50)}), 1000, 50, 2000},
      {"an absolute then a step", List(T_pos, {Field(T_x, 100), List(T_rel, {Field(T_x, 50)})}), 150, 0, 0},
      {"an item and a step", List(T_pos, {target, List(T_rel, {Field(T_x, 10), Field(T_z, 20)})}), 1010, 0, 2020},
      {"steps along the axes", List(T_pos, {target, List(T_rel, {Field(T_x, 10)}), List(T_rel, {Field(T_x, 5)})}), 1015,
       0, 2000},
      {"a rotation step", List(T_pos, {target, List(T_rel, {Field(T_bearing, 16384), Field(T_range, 500)})}), 1500, 0,
       2000},
      {"two rotation steps",
       List(T_pos, {target, List(T_rel, {Field(T_bearing, 16384), Field(T_range, 500)}),
                    List(T_rel, {Field(T_range, 300), Field(T_bearing, 0)})}),
       1500, 0, 2300},
      // Without a bearing the intercept's heading is not taken: the range points north.
      {"an intercept step",
       List(T_pos, {List(T_rel, {List(T_intercept, {List(T_pos, {Field(T_x, 10)}), target}), Field(T_range, 50)})}), 0,
       0, 50},
  };
  for (const Case& c : cases) {
    BFCursor cursor(c.body.data(), c.body.size());
    cursor.Byte();
    const BFValue v = ReadBattlefieldPosition(ThePersons, cursor);
    EXPECT_TRUE(cursor.AtEnd()) << c.what;
    ASSERT_TRUE(v.expr) << c.what;
    std::int32_t x = 0, y = 0, z = 0;
    const std::uint16_t r = v.expr->EvalPosition(x, y, z);
    ASSERT_EQ(r, 0) << c.what;
    EXPECT_NEAR(x, c.x, 2) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
    EXPECT_NEAR(z, c.z, 2) << c.what;
  }
  // A base that is not loaded yet: its UID.
  const Bytes later = List(T_pos, {Cat({{T_setuid}, IntRec(700)}), Field(T_y, 5)});
  BFCursor cursor(later.data(), later.size());
  cursor.Byte();
  const BFValue v = ReadBattlefieldPosition(ThePersons, cursor);
  std::int32_t x = 0, y = 0, z = 0;
  EXPECT_EQ(v.expr->EvalPosition(x, y, z), 700);
}

TEST_F(BFReaderTest, AnglesAndRoll) {
  const Bytes body = List(T_att, {Field(T_bearing, 100), Field(T_pitch, 200), Field(T_roll, 0)});
  BFCursor cursor(body.data(), body.size());
  cursor.Byte();
  const BFValue v = ReadAngle(ThePersons, cursor);
  EXPECT_TRUE(cursor.AtEnd());
  ASSERT_TRUE(v.expr);
  EXPECT_EQ(v.expr->tag, BFX_ROTATION);
  std::uint16_t h = 0, p = 0;
  EXPECT_EQ(v.expr->EvalAttitude(h, p), 0);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(p, 200);
}

TEST_F(BFReaderTest, EventsAndSetValues) {
  // A single value: the file the event reads.
  const Bytes single = Cat({{T_event}, IntRec(0x7A33)});
  EventDesc* list = nullptr;
  {
    BFCursor cursor(single.data(), single.size());
    cursor.Byte();
    ReadEvent(ThePersons, cursor, list);
  }
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->fileNumber.Eval(), 0x7A33);
  EXPECT_EQ(list->setCount, 0);
  // A list: set-values in order, times, a nested event's body in the same description.
  const Bytes full = List(T_event, {SetVal(5, 1), Text(T_comment, "c"), SetVal(6, -2),
                                    List(T_starttime, {Field(T_mins, 3), Field(T_secs, 4)}),
                                    List(T_windowtime, {Field(T_hours, 1)}), Cat({{T_event}, IntRec(9)})});
  {
    BFCursor cursor(full.data(), full.size());
    cursor.Byte();
    ReadEvent(ThePersons, cursor, list);
    EXPECT_TRUE(cursor.AtEnd());
  }
  ASSERT_NE(list->next, nullptr) << "pushed at the head";
  const EventDesc& d = *list;
  EXPECT_EQ(d.setCount, 2);
  EXPECT_EQ(d.setIndex[0], 5);
  EXPECT_EQ(d.setValue[0].Eval(), 1);
  EXPECT_EQ(d.setIndex[1], 6);
  EXPECT_EQ(d.setValue[1].Eval(), -2);
  EXPECT_EQ(d.hours.Eval(), BF_UNSET);
  EXPECT_EQ(d.mins.Eval(), 3);
  EXPECT_EQ(d.secs.Eval(), 4);
  EXPECT_EQ(d.windowHours.Eval(), 1);
  EXPECT_EQ(d.fileNumber.Eval(), 9);
  FreeEventDescs(list);
  EXPECT_EQ(list, nullptr);

  // At the top level an event is made at once and a set-value is applied,
  // neither in a preview.
  ReadTop(Cat({{T_linklist, 2}, single, SetVal(129, 55)}), true);
  EXPECT_EQ(BattlefieldEvents(ThePersons), nullptr);
  EXPECT_NE(FirstItemUID, 55);
  ReadTop(Cat({{T_linklist, 2}, single, SetVal(129, 55)}));
  EXPECT_EQ(FirstItemUID, 55);
  FirstItemUID = 0;
  const Event* e = BattlefieldEvents(ThePersons);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->trigger, nullptr);
  ASSERT_EQ(e->pairCount, 1);
  EXPECT_EQ(e->pairs[0].index, EVENT_FILE_PAIR);
  EXPECT_EQ(e->pairs[0].value, 0x7A33);
  // An index beyond the globals is refused when it is read.
  EXPECT_NE(FatalTextOf([] { ReadOne(SetVal(130, 1)); }), "");
  EXPECT_EQ(FatalTextOf([] { ReadOne(SetVal(130, 1)); }),
            FatalTextOf([] { GetBFieldGlobalFromFile(ThePersons, 130); }));
}

// Every battlefield the build compiled reads to its last byte (as a preview:
// the records are read, nothing is made of them).
TEST_F(BFReaderTest, EveryCompiledSampleReadsToItsEnd) {
  namespace fs = std::filesystem;
  int files = 0;
  for (const char* dir : {"bf6e", "bf78", "bf79", "bf7a", "bfc8"}) {
    const fs::path path = fs::path(SKYDUEL_GENERATED_DIR) / dir;
    if (!fs::exists(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      BFCursor cursor(file.data(), file.size());
      ThePersons.previewOnly = 1;
      const std::string text = FatalTextOf([&] {
        cursor.SkipToNul();
        ASSERT_EQ(cursor.Byte(), T_bfsave);
        ReadBattlefieldTopLevel(ThePersons, cursor, true);
      });
      ThePersons.previewOnly = 0;
      EXPECT_EQ(text, "") << entry.path();
      EXPECT_TRUE(cursor.AtEnd()) << entry.path() << " left " << cursor.Left();
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
