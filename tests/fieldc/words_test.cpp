// The word reader, the number syntax and the dictionary's trie.
#include "fctest.h"

#include "bfields/fieldc/nodes.h"
#include "bfields/fieldc/words.h"

namespace
{

// Gives each test a fresh dictionary holding the keywords. The reset comes first because adding a
// keyword that is already present aborts.
class WordsTest : public FieldcTest
{
  protected:
    void SetUp() override
    {
        FieldcTest::SetUp();
        ResetFieldc();
        LoadKeywords();
    }

    // The error text of a lookup that must fail.
    static std::string LookUpError(const char* text)
    {
        DictEntry* e = nullptr;
        try
        {
            LookUpWord(text, &e);
        }
        catch (const BFAbort& abort)
        {
            EXPECT_EQ(abort.code, 10);
            return abort.text;
        }
        // Matches no expected message, so a lookup that wrongly succeeds fails the caller's
        // comparison.
        return "(no error)";
    }
};

TEST_F(WordsTest, NumbersFollowTheirBaseRules)
{
    struct Case
    {
        const char* text;
        int code;
        std::int32_t value;
    };
    // A leading 0 selects octal, so 017 is 8 + 7. An x switches to hex but keeps the digit before
    // it: 5x10 reads as hex 510, which is 5 * 256 + 16 = 1296. A minus sign goes into the code
    // T_negint, while the value stays the magnitude.
    const Case cases[] = {
        {"0x1F", T_int, 31},  {"017", T_int, 15},  {"-5", T_negint, 5}, {"5x10", T_int, 1296},
        {"0XfF", T_int, 255}, {"123", T_int, 123}, {"0", T_int, 0},     {"-0x10", T_negint, 16},
    };
    for (const Case& c : cases)
    {
        DictEntry* e = nullptr;
        // The lookup returns false for these numbers yet still fills in the entry, so the result
        // has to be read from e.
        EXPECT_FALSE(LookUpWord(c.text, &e)) << c.text;
        ASSERT_NE(e->instance, nullptr);
        auto* v = static_cast<IntInst*>(e->instance);
        EXPECT_EQ(e->code, c.code) << c.text;
        EXPECT_EQ(v->tokencode, c.code) << c.text;
        EXPECT_EQ(v->value, c.value) << c.text;
    }
}

TEST_F(WordsTest, BadNumbersStop)
{
    // The leading 0 makes this octal, where 9 is no digit and ends the number early.
    EXPECT_EQ(LookUpError("019"), "Number not terminated correctly: 019");
    EXPECT_EQ(LookUpError("12a"), "Number not terminated correctly: 12a");
    EXPECT_EQ(LookUpError("1.5"), "Number not terminated correctly: 1.5");
    EXPECT_EQ(LookUpError("-.5"), "Expecting digit after '-', but found -.5");
    // A letter after the minus sign means a named integer, so the complaint is about an unknown
    // name, not a missing digit.
    EXPECT_EQ(LookUpError("-Nothing"), "Expecting named int to negate, but got unknown -Nothing");
}

TEST_F(WordsTest, NumbersAreThirtyTwoBits)
{
    struct Case
    {
        const char* text;
        std::int64_t value; // as the source means it
    };
    // Up to 0xFFFFFFFF as bit patterns, down to -2147483648 with a sign.
    const Case fit[] = {{"4294967295", -1},         {"0xFFFFFFFF", -1},        {"-2147483648", INT32_MIN},
                        {"-0x80000000", INT32_MIN}, {"2147483647", INT32_MAX}, {"037777777777", -1}};
    for (const Case& c : fit)
    {
        DictEntry* e = nullptr;
        LookUpWord(c.text, &e);
        ASSERT_NE(e->instance, nullptr) << c.text;
        // Signed() applies the sign held in the token code, unlike the raw value field. That is
        // how magnitude 0x80000000 under T_negint comes out as INT32_MIN.
        EXPECT_EQ(static_cast<IntInst*>(e->instance)->Signed(), c.value) << c.text;
    }
    // The first three lie just one past the limits. The 20-digit number exceeds even 64 bits, so
    // an accumulator that wrapped around would be caught as well.
    for (const char* text : {"4294967296", "0x100000000", "-2147483649", "99999999999999999999", "0x1234567890"})
        EXPECT_EQ(LookUpError(text), std::string("Number too big for 32 bits: ") + text);
}

TEST_F(WordsTest, MinusNegatesNamedIntegersButNotEnumerations)
{
    WriteDeclarations();
    // Compiling puts the declared names into the dictionary, where SEVEN and FOKKER are then found
    // by the lookups below.
    ASSERT_EQ(Compile("BattleField { FileName a.bf }"), 0) << console;
    DictEntry* e = nullptr;
    EXPECT_TRUE(LookUpWord("-SEVEN", &e));
    EXPECT_EQ(e->code, T_negint);
    EXPECT_EQ(static_cast<IntInst*>(e->instance)->value, 7);
    EXPECT_EQ(LookUpError("-FOKKER"), "Expecting named int to negate, but -FOKKER is type shape");
}

TEST_F(WordsTest, CommonPrefixesSplitIntoPages)
{
    // Drops the keywords loaded by SetUp, leaving the page layout to the two words added here.
    ResetFieldc();
    AddKeyword("AirGroup", K_TYPE, T_airgrp);
    AddKeyword("AirForm", K_TYPE, T_airgrp);
    DictEntry* group = FindSpelling("AirGroup");
    DictEntry* form = FindSpelling("AirForm");
    ASSERT_TRUE(group && form);

    // "A", "i", "r" are interior entries; the two words sit at depth 3.
    TokeSpell* page = DictionaryRoot();
    for (char c : std::string("Air"))
    {
        // Pages are indexed by unsigned character; a plain char may be negative. An interior
        // entry's instance is the page for the next letter.
        DictEntry* interior = page->spelling[static_cast<unsigned char>(c)];
        ASSERT_NE(interior, nullptr) << c;
        EXPECT_EQ(interior->code, T_sortentry) << c;
        page = static_cast<TokeSpell*>(interior->instance);
    }
    EXPECT_EQ(page->spelling['G'], group);
    EXPECT_EQ(page->spelling['F'], form);

    DictEntry* air = nullptr;
    EXPECT_FALSE(LookUpWord("Air", &air));
    // Air ends where a page already continues, so its entry takes slot 0 of that page, beside G
    // and F.
    EXPECT_EQ(page->spelling[0], air);
    EXPECT_EQ(FindSpelling("Air"), air);
    EXPECT_EQ(FindSpelling("AirGroup"), group);
    EXPECT_EQ(FindSpelling("AirForm"), form);
    // Searching adds nothing and compares the full spelling: AirF reaches the entry of AirForm by
    // its F but is not that word.
    EXPECT_EQ(FindSpelling("AirF"), nullptr);
    EXPECT_EQ(FindSpelling("AirGroups"), nullptr);
}

TEST_F(WordsTest, KeywordsLoadOnceWithTheirLines)
{
    DictEntry* named = FindSpelling("Named");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->code, T_named);
    int index = 0;
    // The loop has no bound of its own and relies on Named being in the table.
    while (std::string(Keywords[index].text) != "Named")
        index++;
    EXPECT_EQ(named->line, index + 1); // keyword n is "Internal list" line n
    EXPECT_EQ(FindSpelling("const")->kind, K_VALUE);
    EXPECT_EQ(FindSpelling(";")->kind, K_PUNCT);
    try
    {
        AddKeyword("Named", K_TYPE, T_named);
        FAIL() << "a keyword loaded twice";
    }
    catch (const BFAbort& abort)
    {
        EXPECT_EQ(abort.text, "Already in dictionary: (Named) ");
    }
}

TEST_F(WordsTest, ReaderSplitsWordsAndSkipsComments)
{
    InputFile file;
    // A slash at the start of a word hides the rest of the line, while one inside a word, as in
    // a/b, belongs to it. Colons and braces are words even without spaces around them.
    file.data = "A:12 /one slash hides the line\n a/b //x\n{Foo}\tBar";
    // The line counter is shared state that the reader advances, so it is set first; the two
    // newlines bring it to 3.
    CurrentLine = 1;
    std::vector<std::string> words;
    while (const char* w = ReadWord(&file))
        words.push_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"A", ":", "12", "a/b", "{", "Foo", "}", "Bar"}));
    EXPECT_EQ(CurrentLine, 3);
}

TEST_F(WordsTest, OverlongWordStops)
{
    InputFile file;
    file.data = std::string(300, 'w');
    try
    {
        ReadWord(&file);
        FAIL() << "a 300-character word was read";
    }
    catch (const BFAbort& abort)
    {
        EXPECT_NE(abort.text.find("Word too long"), std::string::npos) << abort.text;
    }
}

TEST_F(WordsTest, WordTextNamesNumbersAndNothing)
{
    DictEntry* e = nullptr;
    LookUpWord("12", &e);
    EXPECT_STREQ(WordText(e), "<integer value>");
    LookUpWord("-12", &e);
    // A negative number does not share the placeholder of a positive one.
    EXPECT_STREQ(WordText(e), "<sequence>");
    EXPECT_STREQ(WordText(nullptr), "<no name>");
    // A code without a name yields its number in the text, not a null pointer.
    EXPECT_STREQ(TokenCodeName(90), "fault 90");
    EXPECT_STREQ(TokenCodeName(T_rangepercent), "Range%");
}

} // namespace
