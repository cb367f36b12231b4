// Value lists: Sequences evaluated through convlist and GetVal.
#include <cstring>

#include "textfixture.h"

namespace {

// Stand-ins for the mission record's UIDs and a mission table entry.
struct FakeMission {
  std::uint16_t mainobj = 0x123, subobj = 0xABC, wp[3] = {0x123, 0x124, 0x300};
  std::uint16_t pad = 0;
};
struct FakeEntry {
  std::uint8_t bytes[44] = {};
};

const char* const SOURCE = R"(
TEXT_PLACE : Vitry
TEXT_OBJECTIVE : Your objective is %1.
TEXT_ROUTE : By %1, %2 and %3.
TEXT_NUMBERED : Mission %1, %2
list LIST_SOME
  0 : one
end
uid 0x123 : the bridge at Arleux
uid 0x124 = TEXT_PLACE
seq TEXT_SEQOBJ : TEXT_OBJECTIVE TV_MAINOBJ
seq TEXT_SEQROUTE : TEXT_ROUTE TV_WP1 TV_WP2 TV_WP3
seq TEXT_SEQSUB : TEXT_OBJECTIVE TV_SUBOBJ
seq TEXT_SEQCONST : TEXT_NUMBERED DATA_1234 DATA_ONE
seq TEXT_SEQENTRY : TEXT_OBJECTIVE DATA_MISSIONIND1 DATA_MISSIONIND2
seq TEXT_SEQHEADING : TEXT_OBJECTIVE DATA_MISSIONIND1 DATA_HEADING
seq TEXT_SEQRPM : TEXT_OBJECTIVE DATA_MISSIONIND1 DATA_RPM
seq TEXT_SEQLIST : LIST_SOME DATA_ZERO
seq TEXT_SEQPLAIN : TEXT_PLACE
)";

class TextValueTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    Compile(SOURCE);
    SetTextAddress(ts, TV_MAINOBJ, &mission.mainobj, 4);
    SetTextAddress(ts, TV_SUBOBJ, &mission.subobj, 2 + 6);
    for (int i = 0; i < 3; ++i) SetTextAddress(ts, TV_WP1 + i, &mission.wp[i], 4);
    SetTextAddress(ts, DATA_MISSIONIND1, entry.bytes, sizeof entry.bytes);
    const std::uint32_t word4 = 0x00000A2A;  // 2602: bits 4 .. 7 hold 2
    std::memcpy(entry.bytes + 4, &word4, 4);
    const std::uint32_t word26 = 0x000000B0;  // bits 4 .. 7 hold 11
    std::memcpy(entry.bytes + 26, &word26, 4);
  }
  void TearDown() override {
    for (TextRef a = TV_MAINOBJ; a <= DATA_MISSIONIND1; ++a) SetTextAddress(ts, a, nullptr, 0);
    TextTest::TearDown();
  }
  std::string Value(const char* name) { return Take(VariableText(ts, Ref(name))); }

  FakeMission mission;
  FakeEntry entry;
};

TEST_F(TextValueTest, ValueListsFillTextsFromTheMission) {
  EXPECT_EQ(Value("TEXT_SEQOBJ"), "Your objective is the bridge at Arleux.");
  EXPECT_EQ(Value("TEXT_SEQSUB"), "Your objective is (UID0abc).");  // a UID without a name
  EXPECT_EQ(Value("TEXT_SEQROUTE"), "By the bridge at Arleux, Vitry and (UID0300).");
  EXPECT_EQ(Value("TEXT_SEQCONST"), "Mission     1234, 1st");
  EXPECT_EQ(Value("TEXT_SEQENTRY"), "Your objective is 2602.");
  EXPECT_EQ(Value("TEXT_SEQHEADING"), "Your objective is 11.");
  EXPECT_EQ(Value("TEXT_SEQLIST"), "0th");  // the list is passed over, not applied
  EXPECT_EQ(Value("TEXT_SEQPLAIN"), "Vitry");
  EXPECT_EQ(Take(VariableText(ts, Ref("TEXT_PLACE"))), "Vitry");  // a Snip0 text is copied
  EXPECT_EQ(TempStringsInUse(), 0);
}

TEST_F(TextValueTest, GetValReadsFieldsAndStopsAfterTheOffsets) {
  const TextRef list[] = {DATA_MISSIONIND1, DATA_HEADING, DATA_ONE, SEQ_END};
  const TextRef* cursor = list;
  const GetRetVal v = GetVal(ts, cursor);
  EXPECT_EQ(v.kind, GV_NUMBER);
  EXPECT_EQ(v.value, 11u);
  EXPECT_EQ(cursor, list + 2);
  const GetRetVal one = GetVal(ts, cursor);
  EXPECT_EQ(one.value, 1u);
  EXPECT_EQ(one.style, 3);
  const TextRef uid[] = {TV_WP2, SEQ_END};
  cursor = uid;
  const GetRetVal w = GetVal(ts, cursor);
  EXPECT_EQ(w.kind, GV_UID);
  EXPECT_EQ(w.value & 0xFFFF, 0x124u);
}

// An Offset may lead past the variable the reference points into (DATA_RPM
// is 147 bytes into a 44-byte mission entry): it is refused, never read.
TEST_F(TextValueTest, OffsetsNeverReadOutsideTheVariable) {
  EXPECT_EQ(FatalText([&] { VariableText(ts, Ref("TEXT_SEQRPM")); }), "Equate D202 reads outside its variable!");
  SetTextAddress(ts, TV_MAINOBJ, nullptr, 0);
  EXPECT_EQ(FatalText([&] { VariableText(ts, Ref("TEXT_SEQOBJ")); }), "Equate D100 reads outside its variable!");
}

// Lists the compiler refuses, made by hand, reach the evaluator's own checks.
TEST_F(TextValueTest, BrokenValueListsAreFatal) {
  const TextRef objective = Ref("TEXT_OBJECTIVE"), place = Ref("TEXT_PLACE");
  Pages()[0x7130] = SeqPage({
      {place, place},                        // two items
      {DATA_RPM},                            // an Offset first
      {objective, DATA_MISSIONIND1},         // a reference with no Offset
      {objective, DATA_MISSIONIND1, place},  // something else after a reference
      {objective, 0xC000},                   // a built string is no item
      {objective, place},                    // fine: a text as a parameter
  });
  const struct {
    TextRef ref;
    const char* text;
  } cases[] = {
      {0x2F00, "No -1 terminator on Sequence list!"},
      {0x2F01, "You have done a very,very bad thing to convlist!"},
      {0x2F02, "Not an Offset ! in Get Val. By the way, what's Val done wrong anyway ?"},
      {0x2F03, "Not an Offset ! in Get Val. By the way, what's Val done wrong anyway ?"},
      {0x2F04, "Type not recognised"},
      {0x2F06, "((textref&0xff)<=tmptextblock->lastelement)&& (\"Low level index wrong!\")"},
      {Ref("LIST_SOME"), "Sequence equate didn't lead to sequence textblock"},
  };
  for (const auto& c : cases) EXPECT_EQ(FatalText([&] { VariableText(ts, c.ref); }), c.text) << std::hex << c.ref;
  EXPECT_EQ(Take(VariableText(ts, 0x2F05)), "Your objective is Vitry.");

  const TextRef notEquate[] = {place, SEQ_END}, offset[] = {DATA_HEADING, SEQ_END}, pastConst[] = {0xD003, SEQ_END};
  const TextRef* cursor = notEquate;
  EXPECT_EQ(FatalText([&] { GetVal(ts, cursor); }), "TextRef unrecognised by GetVal command");
  cursor = offset;
  EXPECT_EQ(FatalText([&] { GetVal(ts, cursor); }), "Trying to directly call an offset value");
  cursor = pastConst;
  EXPECT_EQ(FatalText([&] { GetVal(ts, cursor); }),
            "((textref&0xff)<=tmptextblock->lastelement)&& (\"Low level index wrong!\")");
}

}  // namespace
