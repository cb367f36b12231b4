// The battlefield script grammar: field forms and order rules, forward
// references, typed values and their records.
#include "fctest.h"

namespace
{

using GrammarTest = FieldcTest;
using Bytes_t = std::vector<std::uint8_t>;

// The records after a battlefield's header, 20, 77 and count.
Bytes_t Body(const Bytes_t& file)
{
    // Skips 26 header bytes and the three that open the list, 29 in all. The record count is the
    // last of those three, so tests using Body don't check it.
    std::size_t start = BattlefieldHeader().size() + 3;
    // A file without records, or a missing one read as empty, gives an empty result instead of an
    // iterator past the end.
    return file.size() > start ? Bytes_t(file.begin() + static_cast<long>(start), file.end()) : Bytes_t();
}

// Compiles one faulty source after another and expects exit code 10 with the exact message. The
// whole text is compared, including a second line that names an earlier place in the source.
TEST_F(GrammarTest, FieldOrderErrors)
{
    struct Case
    {
        const char* source;
        const char* message;
    };
    // Most cases turn on the order of fields: group settings before items, Target before the
    // position in a way point, and no mixing of X with bearing and range in one Rel. The Level
    // cases separate two limits: -2147483648 still fits 32 bits and fails the 1 to 255 range
    // check, while 4294967296 is refused as a number before any range applies.
    const Case cases[] = {
        {"AirGroup g = { AirItem { Shape FOKKER }, NumInWing 2 }", "NumInWing after Item in Airgroup"},
        {"AirGroup g = { Formation FORM_VIC, Formation FORM_LINE }", "Formation repeated in Airgroup"},
        {"SimpleItem s = { Posn { X 1 }, Target { X 5 }, Heading 90 }", "Heading repeated in SimpleItem"},
        {"SimpleItem s = { Target { X 5 }, Posn { X 1 } }", "Posn after Item in SimpleItem"},
        {"SimpleItem s = { Shape FOKKER }", "No pos in simple item!"},
        {"AirItem a = { SetUID p, UIDBand AirBand }", "UID band set after UID set!"},
        {"WayPoint w = { Posn { X 1 }, Target plane }", "Error: Target must come before pos."},
        {"Posn p = { Rel { Bearing 90, Pitch 10 } }", "Rel statement contains bearing or asimuth, but no range!"},
        {"Posn p = { Rel { Bearing 90, X 10 } }", "Can't define rel X after hdg/range in 1 rel statement."},
        {"Posn p = { Rel { Z 10, Range 100 } }", "Can't define hdg/range after rel Z in 1 rel statement."},
        {"Posn p = { Abs { X 1, Posn q } }", "Can't define position after Abs X or Y"},
        {"AirItem a = { Attitude { Heading -90 } }", "Expecting angle for bearing, but got <sequence>"},
        {"AirItem a = { Skill FOKKER }", "Expecting integer for skill, but got FOKKER"},
        {"AirItem a = { Shape {Select FOKKER, CAMEL, NAT_RED} }", "Expecting shape enum, but got {"},
        {"AirItem a = { Level 1 }", "Type of symbol not valid within AirItem: Level"},
        {"Level 0", "Level 0 out of range: levels are 1 to 255"},
        {"Level 256", "Level 256 out of range: levels are 1 to 255"},
        {"Level -2147483648", "Level -2147483648 out of range: levels are 1 to 255"},
        {"Level 4294967296", "Number too big for 32 bits: 4294967296"},
        {"Level {Random 1, 2}", "Can't set the Level to random!"},
        {"AirItem a = { Shape FOKKER }, AirItem a = { Shape CAMEL }",
         "Symbol already defined in assignment: a\nPrevious definition: main.bf(3)"},
        {"Target t = { AirItem x }, AirItem leader = { Leader later }, AirItem later = { Shape FOKKER }",
         "Forward reference type doesn't match this declaration: later\nForward referenced from main.bf(3)"},
        {"BattleField { FileName a.bf, Setval {Counter, 5, 6} }", "Only 2 parameters in setval"},
        {"BattleField { FileName a.bf, Setval {Counter} }", "Need 2 parameters in setval"},
        {"BattleField { FileName a.bf, Setval {NAT_RED, 5} }",
         "Target for SetVal (NAT_RED) is not a main prog variable"},
        {"AirItem a = { }", "Type name expected but got '}'. Empty braces not supported"},
        {"AirItem a = { Shape FOKKER Side NAT_RED }", "Expecting one of '*},=' after Shape FOKKER, but found Side"},
        {"AirItem a = { Attitude { Heading 1 } Side NAT_RED }", "Expecting comma to separate fields, but got Side"},
    };
    for (const Case& c : cases)
    {
        WriteDeclarations();
        EXPECT_EQ(Compile(c.source), 10) << c.source;
        EXPECT_EQ(ErrorMessage(), c.message) << c.source;
    }
}

TEST_F(GrammarTest, TypedValuesWriteTheirRecords)
{
    struct Case
    {
        const char* field; // an aircraft's field
        Bytes_t record;
    };
    // A number is 0x08 and four bytes, lowest first; a negative one has 0x0D and its magnitude, so
    // -SEVEN becomes 0x0D 7 0 0 0. A list is 0x4D, a count byte and that many elements. ANGLE_90
    // is 16384, or 0x4000, and so is written 0 0x40 0 0. Select repeats the shape code 0x31 before
    // each of its choices, whereas Random and List write plain numbers.
    const Case cases[] = {
        {"Skill {Random 1, 2, 3}", {0x27, 0x0C, 0x41, 0x4D, 3, 0x08, 1, 0, 0, 0, 0x08, 2, 0, 0, 0, 0x08, 3, 0, 0, 0}},
        {"Skill {List 1, 2}", {0x27, 0x43, 0x4D, 2, 0x08, 1, 0, 0, 0, 0x08, 2, 0, 0, 0}},
        {"Shape {Select FOKKER, CAMEL}", {0x31, 0x42, 0x4D, 2, 0x31, 0x08, 5, 0, 0, 0, 0x31, 0x08, 6, 0, 0, 0}},
        {"Morale -SEVEN", {0x28, 0x0D, 7, 0, 0, 0}},
        {"Attitude { Heading {Random 0, 90}, Asimuth ANGLE_90 }",
         {0x21, 0x4D, 2, 0x38, 0x41, 0x4D, 2, 0x08, 0, 0, 0, 0, 0x08, 90, 0, 0, 0, 0x3C, 0x37, 0x08, 0, 0x40, 0, 0}},
        {"Vel 0x10", {0x4A, 0x08, 16, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        WriteDeclarations();
        ASSERT_EQ(Compile(std::string("BattleField { FileName a.bf, AirGroup { AirItem { ") + c.field + " } } }"), 0)
            << c.field << console;
        // One group (0x17) holding one aircraft (0x1B), each with a list of one element; the field
        // under test follows as that element.
        Bytes_t expected = {0x17, 0x4D, 1, 0x1B, 0x4D, 1};
        expected.insert(expected.end(), c.record.begin(), c.record.end());
        EXPECT_EQ(Body(Bytes("bf1/a.bf")), expected) << c.field;
    }
}

TEST_F(GrammarTest, ForwardReferencesShareOneNode)
{
    WriteDeclarations();
    // The group uses "later" before it is defined; the Leader reference
    // then resolves to the one aircraft that both places hold.
    ASSERT_EQ(Compile("BattleField { FileName a.bf, AirGroup { AirItem later, AirItem { Leader later } } },\n"
                      "AirItem later = { Shape CAMEL }"),
              0)
        << console;
    // Neither aircraft sets an identifier, so the compiler supplies one for the aircraft that is
    // referred to. It is 0x04FF, the highest value below EnemyAirBand at 0x500, written lowest
    // byte first.
    Bytes_t uid = {0x3F, 0x08, 0xFF, 0x04, 0, 0};
    // The first aircraft counts two elements though its source gives just a shape: the supplied
    // identifier is added behind it.
    Bytes_t expected = {0x17, 0x4D, 2, 0x1B, 0x4D, 2, 0x31, 0x08, 6, 0, 0, 0};
    expected.insert(expected.end(), uid.begin(), uid.end());
    // The second aircraft has a single Leader element ending in the same identifier, which proves
    // that the early use and the later definition met in one node.
    Bytes_t leader = {0x1B, 0x4D, 1, 0x22, 0x1D};
    expected.insert(expected.end(), leader.begin(), leader.end());
    expected.insert(expected.end(), uid.begin(), uid.end());
    EXPECT_EQ(Body(Bytes("bf1/a.bf")), expected);
}

TEST_F(GrammarTest, PositionsOfItemsAndIdentifierGlobals)
{
    WriteDeclarations();
    // The simple item takes its position from an aircraft that has none of its own, so the record
    // has to refer to the aircraft's identifier. Victim is global number 2 and 0x123 is stored as
    // 0x23 0x01 0 0.
    ASSERT_EQ(Compile("AirItem plane = { SetUID pilot },\n"
                      "BattleField { FileName a.bf, Setval {Victim, 0x123},\n"
                      "  ItemGroup { SimpleItem { Posn plane } }, AirGroup { AirItem plane } }"),
              0)
        << console;
    Bytes_t expected = {// Setval: the identifier global, then a Target holding the number.
                        0x40, 0x4D, 2, 0x3F, 0x13, 0x08, 2, 0, 0, 0, 0x1D, 0x08, 0x23, 0x01, 0, 0,
                        // The item's position: a position of a position of a Target to the aircraft's identifier.
                        0x15, 0x4D, 1, 0x19, 0x4D, 1, 0x1E, 0x1E, 0x1D, 0x3F, 0x08, 0xFF, 0x04, 0, 0, 0x17, 0x4D, 1,
                        0x1B, 0x4D, 1, 0x3F, 0x08, 0xFF, 0x04, 0, 0};
    EXPECT_EQ(Body(Bytes("bf1/a.bf")), expected);
}

TEST_F(GrammarTest, TextsIncludesAndTheEndOfTheSource)
{
    WriteDeclarations();
    fs::create_directories("parts");
    // The included text has no comma at its end; the one that separates it from the next
    // battlefield stands after the #INCLUDE line in main.bf.
    Write("parts/extra.bf",
          "AirItem spare = { Shape FOKKER },\nBattleField { FileName b.bf, AirGroup { AirItem spare } }");
    // The doubled backslash puts a single one in the source, so a backslash path must find
    // parts/extra.bf. The unbalanced braces after the final '}' would be an error if they were
    // read.
    Write("main.bf", "{\nLevel 1, FileName bf1,\n#INCLUDE parts\\extra.bf,\n"
                     "BattleField { FileName a.bf, Comment {a { b} , Title {t} }\n}\n"
                     "this text is never read {{{");
    ASSERT_EQ(Run({"fieldc", "resp.rsp", "main.bf"}), 0) << console;
    // A brace inside a comment doesn't nest: the text ends at the first '}', leaving the five
    // characters "a { b". The count byte comes before the characters and no zero follows them.
    Bytes_t expected = {0x5E, 5, 'a', ' ', '{', ' ', 'b', 0x5F, 1, 't'};
    EXPECT_EQ(Body(Bytes("bf1/a.bf")), expected);
    EXPECT_TRUE(fs::exists("bf1/b.bf"));
}

TEST_F(GrammarTest, EventsStandForTheirFiles)
{
    WriteDeclarations();
    // The first battlefield names the second before it exists, so its file number has to be filled
    // in later.
    ASSERT_EQ(Compile("BattleField { FileName first = a.bf, Event { Start { Mins 2 }, Event second } },\n"
                      "BattleField { FileName second = b.bf, Event first }"),
              0)
        << console;
    // A file number has the level in its high byte and the file's place in the low one: b.bf is
    // the second file of level 1, 0x0102, stored as 0x02 0x01 0 0.
    EXPECT_EQ(Body(Bytes("bf1/a.bf")),
              (Bytes_t{0x44, 0x4D, 2, 0x45, 0x4D, 1, 0x48, 0x08, 2, 0, 0, 0, 0x44, 0x08, 0x02, 0x01, 0, 0}));
    EXPECT_EQ(Body(Bytes("bf1/b.bf")), (Bytes_t{0x44, 0x08, 0x01, 0x01, 0, 0}));
}

} // namespace
