// The text compiler: where it places texts, and what it refuses.
#include "textc.h"

#include <fstream>
#include <sstream>

#include "fontface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/textformat.h"

namespace {

// Drops the compiler's true or false answer; callers judge success by whether r.errors is empty.
TextCompileResult CompileAll(const std::vector<TextSource>& sources) {
  TextCompileResult r;
  CompileTextSources(sources, r);
  return r;
}

// The source is always named bad.txt, which is why each expected message begins with that name. A
// source that compiles gives an empty string, so a case that is wrongly accepted fails the
// comparison too.
std::string FirstError(const std::string& source) {
  TextCompileResult r = CompileAll({{"bad.txt", source}});
  return r.errors.empty() ? "" : r.errors[0];
}

// Looks for the whole definition, from the type to the semicolon, so that a longer name with the
// same ending or a longer number cannot match. The value is printed as four hex digits: 1204 is
// found as 0x04B4.
bool HeaderHas(const TextCompileResult& r, const std::string& name, int value) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", value);
  return r.header.find("std::uint16_t " + name + " = " + hex + ";") != std::string::npos;
}

// The page follows from the kind of entry: 6 + n for a text with n parameters, 0x1A + n for a list
// of n values, and 0x2F for a value list. Fifteen list values therefore give 0x1A + 15 = 0x29,
// which is what the reservation asks for.
TEST(TextCompiler, PlacesTextsByTheirParametersAndFixedValues) {
  // The reservations stand in a source of their own, read first. A reservation only fixes the
  // number; the later definition by the same name takes it up without repeating it.
  const TextCompileResult r = CompileAll({
      {"pins.txt", "reserve TEXT_PINNED @1204\nreserve LIST_PINNED @0x2900\n"},
      {"a.txt",
       "TEXT_PLAIN : Contact!\n"
       "TEXT_PINNED : No saved game\n"
       "TEXT_AT @0x0002 : Taken by number\n"
       "TEXT_ONE : Hello %1\n"
       "TEXT_FOUR : %4 %3 %2 %1\n"
       "TEXT_LEFTOUT /3 : %1 and %3\n"
       "TEXT_ELEVEN : %1%2%3%4%5%6%7%8%9%0/%00\n"
       "TEXT_PERCENT : 100% sure\n"
       "list LIST_PINNED\n" +
           [] {
             // Fifteen values, numbered from 0 without a gap as the compiler demands.
             std::string v;
             for (int i = 0; i < 15; ++i) v += "  " + std::to_string(i) + " : action\n";
             return v;
           }() +
           "end\n"
           "seq TEXT_SEQ : TEXT_ONE DATA_ONE\n"},
  });
  ASSERT_TRUE(r.errors.empty()) << r.errors[0];
  EXPECT_TRUE(HeaderHas(r, "TEXT_PLAIN", 0x0001));  // TextRef 0 is never handed out
  EXPECT_TRUE(HeaderHas(r, "TEXT_AT", 0x0002));
  EXPECT_TRUE(HeaderHas(r, "TEXT_PERCENT", 0x0003));  // around the fixed ones
  EXPECT_TRUE(HeaderHas(r, "TEXT_PINNED", 1204));
  EXPECT_TRUE(HeaderHas(r, "TEXT_ONE", 0x0700));
  // The page goes by the declared count of 3, not by the two markers that appear in the text.
  EXPECT_TRUE(HeaderHas(r, "TEXT_LEFTOUT", 0x0900));
  EXPECT_TRUE(HeaderHas(r, "TEXT_FOUR", 0x0A00));
  EXPECT_TRUE(HeaderHas(r, "TEXT_ELEVEN", 0x1100));
  EXPECT_TRUE(HeaderHas(r, "LIST_PINNED", 0x2900));
  EXPECT_TRUE(HeaderHas(r, "TEXT_SEQ", 0x2F00));
  // The pages run from 0 up to the highest one used, 0x2F, so there are 0x30 of them.
  ASSERT_EQ(r.pages.size(), 0x30u);
  const auto& page7 = r.pages[7];
  EXPECT_EQ(page7[0], TK_SNIPN);
  EXPECT_EQ(page7[1], 1);
  // Byte 3 is the low byte of element 0's offset, counted from SNIP_TEXTAREA. The text ends in a
  // zero byte, which lets the string constructor find its length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(page7.data()) + SNIP_TEXTAREA + page7[3]), "Hello %1");
  EXPECT_EQ(r.pages[0x29][3], 15);  // the list size
}

TEST(TextCompiler, StoresTheFontsCharactersAsSingleBytes) {
  const TextCompileResult r = CompileAll({{"a.txt", "TEXT_NAME : \"  Café à Orléans  \"\n"}});
  ASSERT_TRUE(r.errors.empty()) << r.errors[0];
  const auto& p = r.pages[0];
  // Offsets are two bytes each, low byte first, and begin at byte 3. The first text is element 1,
  // because TextRef 0 is never given out, so its offset is in bytes 5 and 6.
  const std::string text(reinterpret_cast<const char*>(p.data()) + SNIP_TEXTAREA + (p[5] | p[6] << 8));
  // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
  // and the "a" of "ans" is one.
  EXPECT_EQ(text,
            "  Caf\xE9 \xE0 Orl\xE9"
            "ans  ");  // quotes keep the blanks
}

TEST(TextCompiler, RefusesACharacterAFontInUseLacks) {
  // Two fonts: one has all of Latin-1, the other lacks the e with an acute.
  FontCodes full{"FONT01.FNT", {}}, lacking{"FONT02.FNT", {}};
  for (int c = 0x20; c <= 0xFF; ++c) full.codes.set(static_cast<std::size_t>(c));
  lacking.codes = full.codes;
  lacking.codes.reset(0xE9);
  const TextSource source{"names.txt", "TEXT_A : Arras\n# a comment\nTEXT_B : Caf\xC3\xA9\n"};
  TextCompileResult r;
  EXPECT_TRUE(CompileTextSources({source}, r, {full}));
  // One font that lacks the character is enough to refuse the text, even though the other has it.
  // The result object is used again for each call, so the compiler must clear the errors of the
  // call before.
  EXPECT_FALSE(CompileTextSources({source}, r, {full, lacking}));
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "names.txt:3: character U+00E9 is not in font FONT02.FNT");
  // The fonts' range still comes first: a tab is refused as before.
  EXPECT_FALSE(CompileTextSources({{"t.txt", "TEXT_A : a\tb\n"}}, r, {full}));
  EXPECT_EQ(r.errors[0], "t.txt:1: character U+0009 is outside the fonts' range");
}

// What the compiler checks against: the codes the renderer draws from a face
// of its own, read from the sample data set's font source.
TEST(TextCompiler, TheSampleFontsCoverLatin1) {
  std::ifstream in(std::string(SKYDUEL_SOURCE_DIR) + "/data/graphics/font02.font");
  mkgfx::FontSource source;
  std::string why;
  ASSERT_TRUE(mkgfx::ReadFontSource(in, source, &why)) << why;
  EXPECT_EQ(source.count, 224);
  std::bitset<256> codes;
  ASSERT_TRUE(mkgfx::FontCoverage(source, codes, &why)) << why;
  for (int c = 0; c < 256; ++c) {
    // The table holds 224 glyphs, for codes 0x20 to 0xFF, but 0x7F to 0x9F are control codes and
    // do not count as drawn. A text that uses one of them is to be refused.
    const bool drawn = (c >= 0x20 && c <= 0x7E) || c >= 0xA0;
    EXPECT_EQ(codes.test(static_cast<std::size_t>(c)), drawn) << c;
  }
  // A font of the first 96 glyphs lacks every code from 0x80 on.
  source.count = 96;
  // The same bitset is passed again, still holding the first answer. FontCoverage has to clear it,
  // or 0xE9 would stay set from the full font.
  ASSERT_TRUE(mkgfx::FontCoverage(source, codes, &why)) << why;
  EXPECT_FALSE(codes.test(0xE9));
  EXPECT_TRUE(codes.test('~'));
  std::istringstream bad("face x.ttf kind 4\n");
  EXPECT_FALSE(mkgfx::ReadFontSource(bad, source, &why));
}

// Each case is one faulty source and the exact first message, with the line where the fault is
// noticed. For a list without an end that is the line that opens the list. For a reservation on
// the wrong page it is the later definition, since only the text itself shows how many parameters
// it has.
TEST(TextCompiler, RefusesSourcesWithFileAndLine) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"TEXT_A @0x0700 : no parameters\n",
       "bad.txt:1: TEXT_A: @0x0700 breaks the page rule: a text without parameters lies on pages 00 to 06 "
       "(0x0001 to 0x06EB)"},
      {"\nTEXT_A @0x0903 : %1 and %2\n",
       "bad.txt:2: TEXT_A: @0x0903 breaks the page rule: a text with 2 parameters lies on page 08"},
      {"TEXT_A @0x0000 : nothing\n",
       "bad.txt:1: TEXT_A: @0x0000 breaks the page rule: a text without parameters lies on pages 00 to 06 "
       "(0x0001 to 0x06EB)"},
      {"TEXT_A @5 : one\nTEXT_B @5 : two\n", "bad.txt:2: TEXT_B: TextRef 0x0005 is already taken by TEXT_A"},
      {"TEXT_A : one\n\nTEXT_A : two\n", "bad.txt:3: TEXT_A is already defined at bad.txt:1"},
      {"DATA_ONE : one\n", "bad.txt:1: DATA_ONE is a built-in equate"},
      {": a text without a name\n", "bad.txt:1: a text needs a name"},
      {"a text without a colon\n", "bad.txt:1: expected 'NAME : text'"},
      {"TEXT_A : tab\there\n", "bad.txt:1: character U+0009 is outside the fonts' range"},
      {"TEXT_A : \xE2\x82\xAC 5\n", "bad.txt:1: character U+20AC is outside the fonts' range"},
      {"TEXT_A : \xC3\n", "bad.txt:1: not UTF-8 (a sequence is cut short)"},
      {"TEXT_A : \xC1\x81\n", "bad.txt:1: not UTF-8 (an overlong sequence)"},
      {"TEXT_A : %1 and %1\n", "bad.txt:1: TEXT_A: marker %1 appears twice"},
      {"TEXT_A : %3 only\n", "bad.txt:1: TEXT_A: a text of 3 parameters may leave out one marker, not 2"},
      {"TEXT_A /1 : %1 and %2\n", "bad.txt:1: TEXT_A: marker %2 names no parameter of a text with 1"},
      {"TEXT_A /16 : many\n", "bad.txt:1: TEXT_A: a text has at most 15 parameters"},
      {"TEXT_A @12 /2 extra : x\n", "bad.txt:1: unexpected 'extra'"},
      {"list LIST_A\n  0 : one\n  2 : three\nend\n", "bad.txt:3: value 2 of list LIST_A should be number 1"},
      {"list LIST_A\n  0 : one %1\nend\n", "bad.txt:2: a value's text cannot have parameters"},
      {"list LIST_A\n  0 = TEXT_NONE\nend\n", "bad.txt:2: TEXT_NONE is not defined"},
      {"TEXT_P : %1\nlist LIST_A\n  0 = TEXT_P\nend\n",
       "bad.txt:3: a list value must be a text without parameters: TEXT_P is not"},
      {"list LIST_A\n  0 : one\n", "bad.txt:1: list LIST_A has no 'end'"},
      {"list LIST_A\nend\n", "bad.txt:1: list LIST_A has no values"},
      {"list LIST_A @0x1D00\n  0 : one\nend\n",
       "bad.txt:1: LIST_A: @0x1D00 breaks the page rule: a list of 1 values lies on page 1B"},
      {"end\n", "bad.txt:1: 'end' without a list"},
      {"uid 0x1000 : too big\n", "bad.txt:1: a UID has 12 bits: 0x1000 is too big"},
      {"uid 5 : one\nuid 0x005 : two\n", "bad.txt:2: UID 0x005 is named twice"},
      {"seq TEXT_S : TEXT_NONE\n", "bad.txt:1: TEXT_S: TEXT_NONE is not defined"},
      {"TEXT_T : %1 and %2\nseq TEXT_S : TEXT_T DATA_ONE\n",
       "bad.txt:2: TEXT_S: the value list ends before its last item is complete"},
      {"TEXT_T : plain\nseq TEXT_S : TEXT_T DATA_ONE\n",
       "bad.txt:2: TEXT_S: 'DATA_ONE' and what follows is more than one item"},
      {"seq TEXT_S : DATA_MISSIONIND1 DATA_ONE\n",
       "bad.txt:1: TEXT_S: a reference must be followed by an Offset equate"},
      {"seq TEXT_S : DATA_RPM\n", "bad.txt:1: TEXT_S: the Offset equate DATA_RPM cannot begin an item"},
      {"list LIST_A\n  0 : x\nend\nseq TEXT_S : LIST_A TV_WP1 DATA_ONE\n",
       "bad.txt:4: TEXT_S: 'DATA_ONE' and what follows is more than one item"},
      {"seq TEXT_S @0x2F3D : DATA_ONE\n",
       "bad.txt:1: TEXT_S: @0x2F3D breaks the page rule: value lists lie from 0x2F00 to 0x2F3C"},
      {"reserve TEXT_A @7\nTEXT_A @8 : x\n",
       "bad.txt:2: TEXT_A: @0x0008 differs from its reservation 0x0007 at bad.txt:1"},
      {"reserve TEXT_A @0x0700\nTEXT_A : x\n",
       "bad.txt:2: TEXT_A: @0x0700 breaks the page rule: a text without parameters lies on pages 00 to 06 "
       "(0x0001 to 0x06EB)"},
      {"reserve TEXT_A @7\nreserve TEXT_B @7\n", "bad.txt:2: 0x0007 is already reserved for TEXT_A"},
  };
  // The whole message is compared, so a change of wording in the compiler needs the same change in
  // the table.
  for (const auto& c : cases) EXPECT_EQ(FirstError(c.source), c.error) << c.source;
}

TEST(TextCompiler, RefusesAFullPage) {
  std::string source;
  // A page has 256 elements, 0x0700 to 0x07FF for texts with one parameter. With one text to a
  // line, the 257th is the first without a place, and the error names its line.
  for (int i = 0; i < 257; ++i) source += "TEXT_" + std::to_string(i) + " : %1\n";
  EXPECT_EQ(FirstError(source), "bad.txt:257: no free TextRef left for a text on page 07");
}

TEST(TextCompiler, NamesAreSharedBetweenSources) {
  const TextCompileResult r = CompileAll({{"a.txt", "TEXT_A : one\n"}, {"b.txt", "TEXT_A : two\n"}});
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors[0], "b.txt:1: TEXT_A is already defined at a.txt:1");
  // After an error no pages and no header are left in the result, so a caller cannot write out
  // half a build.
  EXPECT_TRUE(r.pages.empty());
  EXPECT_TRUE(r.header.empty());
}

TEST(TextCompiler, TheLocaleFileHoldsThreeNumbers) {
  const struct {
    const char* source;
    // The accepted form is always one line with single blanks and a CR LF ending, whatever
    // comments and line breaks the source had.
    const char* bytes;  // nullptr: refused with `error`
    const char* error;
  } cases[] = {
      {"# feet and miles\n3048 161\n0\n", "3048 161 0\r\n", ""},
      {"10000 100 0", "10000 100 0\r\n", ""},
      {"3048 161\n", nullptr, "loc.txt:1: the locale file holds three numbers, not 2"},
      {"3048 161 0 9\n", nullptr, "loc.txt:1: the locale file holds three numbers, not 4"},
      {"3048 -1 0\n", nullptr, "loc.txt:1: '-1' is not a decimal number from 0 to 65535"},
      {"\n70000 1 0\n", nullptr, "loc.txt:2: '70000' is not a decimal number from 0 to 65535"},
      {"0 161 0\n", nullptr, "loc.txt:1: the first two numbers divide heights and speeds: they cannot be 0"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out;
    std::string error;
    const bool ok = CompileLocale({"loc.txt", c.source}, out, error);
    EXPECT_EQ(ok, c.bytes != nullptr) << c.source;
    // On success only the bytes are compared, on refusal only the message.
    if (c.bytes)
      EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
    else
      EXPECT_EQ(error, c.error);
  }
}

}  // namespace
