// Pages, block kinds and how a TextRef reaches its text.
#include "textfixture.h"

namespace {

// Each entry puts a text where a test needs it. TEXT_LAST is fixed at element 5 of page 1, so that
// page's last element is 5 and 0x0106 is the first bad ref. TEXT_FAR sits on page 5 and TEXT_ONE
// on page 7, so fetching one after the other forces a page switch.
const char* const SAMPLE = R"(
TEXT_FIRST : First light
TEXT_SECOND : Second patrol
TEXT_LAST @0x0105 : Last of the page
TEXT_FAR @0x0503 : Far over the lines
TEXT_TWO : %1 meets %2
TEXT_ONE @0x0707 : Hello, %1
list LIST_PAIR
  0 : the one
  1 : the other
end
list LIST_ALSOPAIR
  0 = TEXT_FIRST
  1 = TEXT_SECOND
end
uid 0x123 : the bridge at Arleux
uid 0x124 = TEXT_FAR
uid 0xE80 : the battery at Monchy
seq TEXT_SEQ : TEXT_TWO DATA_1234 DATA_ONE
)";

class TextRefTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    // Must follow the base SetUp, which clears the served pages; compiled earlier, they would be
    // gone before a test could ask for them.
    Compile(SAMPLE);
  }
};

TEST_F(TextRefTest, EachPageHasTheKindOfItsRange) {
  const struct {
    TextRef ref;
    int kind, params;
  } cases[] = {
      {Ref("TEXT_FIRST"), TK_SNIP0, 0}, {Ref("TEXT_TWO"), TK_SNIPN, 2},  {Ref("TEXT_ONE"), TK_SNIPN, 1},
      {Ref("LIST_PAIR"), TK_LIST, 0},   {TEXTUID_namespage, TK_LIST, 0}, {Ref("TEXT_SEQ"), TK_SEQUENCE, 0},
      {0xC000, TK_INDIRECT, 0},         {0xC500, TK_INDIRECT, 0},        {DATA_1234, TK_CONST, 0},
      {TV_WP1, TK_ADDRESS, 0},          {DATA_RPM, TK_OFFSET, 0},
  };
  for (const auto& c : cases) {
    // File pages share one loaded block, so its fields are checked before the next case replaces
    // them.
    TextBlock* b = GetTextBlock(ts, c.ref);
    EXPECT_EQ(b->kind, c.kind) << std::hex << c.ref;
    EXPECT_EQ(b->params, c.params) << std::hex << c.ref;
  }
  // Two parameters give page 6 + 2 = 8, and a list of two values gives page 0x1A + 2 = 0x1C.
  EXPECT_EQ(Ref("TEXT_TWO") >> 8, 0x08);   // page 6 + N
  EXPECT_EQ(Ref("LIST_PAIR") >> 8, 0x1C);  // page 0x1A + values
}

TEST_F(TextRefTest, Snip0TextCopiesPageTextsAndPassesBuiltOnes) {
  const TextRef copy = Snip0Text(ts, Ref("TEXT_LAST"));
  EXPECT_EQ(copy >> 8, TEXTPAGE_BUILD);
  EXPECT_STREQ(TextOfRef(ts, copy), "Last of the page");
  EXPECT_EQ(Snip0Text(ts, copy), copy);  // page 0xC0: as it is
  TextRef word = 0;
  const TextRef perm = AllocPermText(ts, TempString(ts, "Lt. Harcourt"), word);
  EXPECT_EQ(Snip0Text(ts, perm), perm);
  EXPECT_EQ(Snip0Text(ts, 0xC100 + 0), 0xC100);  // the shared page, even with element 0 empty
  // Only the copy of TEXT_LAST is still in use: passing a built ref through makes no second
  // string, and AllocPermText gave back the temporary one it was handed.
  EXPECT_EQ(TempStringsInUse(), 1);
  FreeTempString(ts, copy);
}

TEST_F(TextRefTest, APageSwitchInvalidatesThePointerButNotTheCopy) {
  TextBlock* far = GetTextBlock(ts, Ref("TEXT_FAR"));
  const char* inPage = TextElement(ts, far, Ref("TEXT_FAR"));
  EXPECT_STREQ(inPage, "Far over the lines");
  // The copy has to be made before page 7 is asked for; afterwards inPage may no longer be used.
  const TextRef copy = Snip0Text(ts, Ref("TEXT_FAR"));
  TextBlock* seven = GetTextBlock(ts, Ref("TEXT_ONE"));
  // The one loaded page is now page 7: the block the caller held shows it.
  EXPECT_EQ(seven, far);
  EXPECT_EQ(ts.loaded.page, 0x07);
  // Page files are numbered from 0x7101, so page 7 is file 0x7108. This compares addresses: the
  // block points at the served bytes themselves, so changing a loaded page's entry in Pages()
  // changes what the block refers to.
  EXPECT_EQ(TextFileBytes(ts.dynamicblock), Pages()[0x7108].data());
  EXPECT_EQ(Take(copy), "Far over the lines");
  // A resident page never loads a file.
  Asked().clear();
  GetTextBlock(ts, 0xC000);
  EXPECT_TRUE(Asked().empty());
}

TEST_F(TextRefTest, TheLastFilePageLoadsAndAnythingAboveIsRefused) {
  Asked().clear();
  GetTextBlock(ts, TextSeqMAX);
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0], 0x7130);
  // 0x2F3D lies on page 0x2F, which has just loaded, so the limit applies to the whole ref and not
  // only to its page. 0xC600 comes just after the built pages 0xC0 to 0xC5.
  for (TextRef ref : {TextRef{0x2F3D}, TextRef{0x3000}, TextRef{0xC600}, TextRef{0xFFFF}})
    EXPECT_EQ(FatalText([&] { GetTextBlock(ts, ref); }), "Requested dynamic text block number too high!")
        << std::hex << ref;
}

TEST_F(TextRefTest, ElementsUpToLastelementAreValid) {
  TextBlock* page1 = GetTextBlock(ts, Ref("TEXT_LAST"));
  EXPECT_EQ(page1->lastelement, 5);
  EXPECT_STREQ(TextElement(ts, page1, 0x0105), "Last of the page");
  EXPECT_EQ(FatalText([&] { TextElement(ts, page1, 0x0106); }),
            "((textref&0xff)<=tmptextblock->lastelement)&& (\"Low level index wrong!\")");
  // Snip0Text checks the element itself, so its message gives the ref and the highest valid
  // element, unlike the plain assertion from TextElement.
  EXPECT_EQ(FatalText([&] { Snip0Text(ts, 0x0106); }), "Text number too high in page: 0106 (max 5)");
  // Element 5 is within range here, but no string has been built in that slot, so the null pointer
  // check is the one that fires.
  EXPECT_EQ(FatalText([&] { TextElement(ts, GetTextBlock(ts, 0xC005), 0xC005); }),
            "(((TextIndirectBlock*) tmptextblock)->textstarters[textref&0xff]) &&(\"Low level index wrong!\")");
  EXPECT_EQ(FatalText([&] { TextElement(ts, GetTextBlock(ts, DATA_ONE), DATA_ONE); }),
            "Low level error: Only basic types derefable here! (D002)");
  // Page 1 is the file page loaded at this point. TextOfRef does not fetch page 0 for TEXT_FIRST;
  // it stops instead.
  EXPECT_EQ(FatalText([&] { TextOfRef(ts, Ref("TEXT_FIRST")); }),
            "(tmptextblock)&&(\"Only loaded text blocks work at this level\")");
}

TEST_F(TextRefTest, KindChecksNameTheRef) {
  // Replaces page 0 before any case loads it. Its element 1 is the ref 0x0001, the same as
  // TEXT_FIRST, so the kind check passes and the parameter check must catch it.
  Pages()[0x7101] = SnipPage(TK_SNIP0, 2, {"", "odd"});  // a Snip0 page that claims parameters
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { Snip0Text(ts, Ref("TEXT_ONE")); }, "Text block not snip 0! (0707)"},
      {[&] { Snip0Text(ts, Ref("LIST_PAIR")); }, "Text block not snip 0! (1C00)"},
      {[&] { Snip0Text(ts, 0x0001); }, "Text block not zero parameters in snip0! (0001)"},
      {[&] { CheckSnipN(ts, Ref("TEXT_ONE"), 2); }, "Text block not 2 parameters in SnipN! (0707)"},
      {[&] { CheckSnipN(ts, Ref("TEXT_FIRST"), 1); }, "Text block not SnipN! (0001)"},
      {[&] { TextListRef(ts, Ref("TEXT_FIRST"), 0); }, "TextList type Text variable (0001)not indexing TextList!"},
  };
  for (const auto& c : cases) EXPECT_EQ(FatalText(c.call), c.text);
}

TEST_F(TextRefTest, ListsGiveTheirValuesAndCheckTheValueFirst) {
  EXPECT_EQ(Take(TextListText(ts, Ref("LIST_PAIR"), 1)), "the other");
  // An entry written with "=" yields the ref it names, with no string built, so there is nothing
  // to free.
  EXPECT_EQ(TextListRef(ts, Ref("LIST_ALSOPAIR"), 0), Ref("TEXT_FIRST"));
  const TextRef list = Ref("LIST_PAIR");
  EXPECT_EQ(FatalText([&] { TextListText(ts, list, 2); }),
            "Text list (1C00) is fixed size (2) indexed by value too high (2)!");
  // Both wrong: the value is tested first.
  EXPECT_EQ(FatalText([&] { TextListText(ts, list + 9, 2); }),
            "Text list (1C09) is fixed size (2) indexed by value too high (2)!");
  EXPECT_EQ(FatalText([&] { TextListText(ts, list + 9, 1); }),
            "Text list TextRef (1C09) too high for block (Index is ok though!)");
}

// Each hex digit of a UID picks an entry on one level: 0x123 goes through 1, then 2, then 3. The
// unnamed cases stop at each level in turn. 0x1123 would find the name of 0x123 if its upper bits
// were merely dropped.
TEST_F(TextRefTest, UIDNamesWalkThreeLevels) {
  EXPECT_EQ(Take(UIDText(ts, 0x123)), "the bridge at Arleux");
  EXPECT_EQ(Take(UIDText(ts, 0x124)), "Far over the lines");
  EXPECT_EQ(Take(UIDText(ts, 0xE80)), "the battery at Monchy");
  const struct {
    int uid;
    const char* text;
  } unnamed[] = {
      {0xABC, "(UID0abc)"},   // no first-level entry
      {0x1F3, "(UID01f3)"},   // first level set, second level empty
      {0x125, "(UID0125)"},   // both set, no name
      {0x1123, "(UID1123)"},  // more than 12 bits: nothing has such a name
  };
  for (const auto& c : unnamed) {
    // A UID without a name gives ref 0, while UIDText still builds a printable text from the
    // number, which the caller must free like any other.
    EXPECT_EQ(UIDTextRef(ts, c.uid), 0) << std::hex << c.uid;
    EXPECT_EQ(Take(UIDText(ts, c.uid)), c.text);
  }
  EXPECT_EQ(TempStringsInUse(), 0);
}

TEST_F(TextRefTest, UIDNamesNeedAListPage) {
  Pages()[0x712F] = SnipPage(TK_SNIP0, 0, {"not a list"});
  EXPECT_EQ(FatalText([&] { UIDTextRef(ts, 0x123); }), "UID Text block not resolved to list type!");
}

// Page files are outside input: a page that would send a reader outside it
// is refused when it is loaded, with a message that names the page.
TEST_F(TextRefTest, DamagedPagesAreRefusedByName) {
  auto offsetPast = SnipPage(TK_SNIP0, 0, {"a", "b"});
  // The text area holds just four bytes, "a" and "b" with their terminators, so offset 400 is far
  // outside it.
  Put16(offsetPast, SNIP_OFFSETS + 2, 400);
  auto unterminated = SnipPage(TK_SNIP0, 0, {"a", "b"});
  unterminated.back() = 'x';
  auto listPast = Pages()[0x711D];  // page 0x1C: lists of two
  listPast[2] = 9;                  // claims ten lists
  auto uidRow = Pages()[0x712F];
  Put16(uidRow, LIST_ENTRIES + 2 * 1, 0x00F0);  // a first-level entry naming row 0xF0
  auto seqPast = SeqPage({{DATA_ONE}, {DATA_ZERO}});
  // Starts count 16-bit words, not bytes. The two lists take four words, an item and an end mark
  // each, so a start of 500 is outside.
  Put16(seqPast, SEQ_STARTS + 2, 500);
  auto seqOpen = SeqPage({{DATA_ONE}});
  // Clearing the high byte turns the closing 0xFFFF into 0x00FF, which no longer ends the list.
  seqOpen.back() = 0;
  auto manyParams = SnipPage(TK_SNIPN, 16, {"%1"});
  // The header has its full length but no byte follows it, so even an offset of 0 points past the
  // end.
  std::vector<std::uint8_t> noArea(SNIP_TEXTAREA, 0);
  noArea[0] = TK_SNIP0;
  const struct {
    FileNum file;
    std::vector<std::uint8_t> bytes;
    TextRef ref;
    const char* text;
  } cases[] = {
      {0x7102, offsetPast, 0x0100, "Text page 01 is damaged: a text lies outside the page!"},
      {0x7102, unterminated, 0x0100, "Text page 01 is damaged: the last text is not terminated!"},
      {0x7102, {TK_SNIP0, 0}, 0x0100, "Text page 01 is damaged: no header!"},
      {0x7102, noArea, 0x0100, "Text page 01 is damaged: no text area!"},
      {0x7102, SnipPage(TK_INDIRECT, 0, {"x"}), 0x0100, "Text page 01 is damaged: not a kind of page file!"},
      {0x7109, manyParams, 0x0800, "Text page 08 is damaged: more parameters than a text takes!"},
      {0x711D, listPast, 0x1C00, "Text page 1C is damaged: the lists reach outside the page!"},
      {0x7130, seqPast, 0x2F00, "Text page 2F is damaged: a value list lies outside the page!"},
      {0x7130, seqOpen, 0x2F00, "Text page 2F is damaged: the last value list is not terminated!"},
  };
  for (const auto& c : cases) {
    // Five cases reuse page 01 with different damage. A refused page must not count as loaded, or
    // the next call would answer without looking at the new bytes.
    Pages()[c.file] = c.bytes;
    EXPECT_EQ(FatalText([&] { GetTextBlock(ts, c.ref); }), c.text);
  }
  Pages()[0x712F] = uidRow;
  // The first digit of 0x123 selects first-level entry 1, the one changed to row 0xF0.
  EXPECT_EQ(FatalText([&] { UIDTextRef(ts, 0x123); }), "Text page 2E is damaged: a UID row lies outside the page!");
}

TEST_F(TextRefTest, AMissingPageFileIsFatal) {
  // File 0x7104 is page 3. Without its entry Serve returns null, and the message is matched only
  // up to the file number.
  Pages().erase(0x7104);
  EXPECT_NE(FatalText([&] { GetTextBlock(ts, 0x0300); }).find("File does not exist for reading(7104"),
            std::string::npos);
}

}  // namespace
