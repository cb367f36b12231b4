// The response file and its declarations: enumerations, constants, globals
// and the UID bands they define.
#include "fctest.h"

#include "bfields/fieldc/declare.h"
#include "bfields/fieldc/nodes.h"

namespace
{

using DeclareTest = FieldcTest;

// Writes small declaration files, compiles a minimal battlefield against them and checks what
// became of each declaration. A test first calls WriteDeclarations, may then replace single files
// with Write, and only then calls Compile, which gives 0 on success and 10 when the input is
// refused. Results are read from the state the run leaves behind: the dictionary, UIDBands, the
// generated headers or the error message. The battlefield holds nothing but a file name, so a
// failure points to the declarations.
const char* const MINIMAL = "BattleField { FileName a.bf }";

// Looks up a name and follows its chain of references to the integer at the end. Ask it only for
// names that stand for integers, since the final cast is unchecked.
std::int32_t ValueOf(const char* name)
{
    DictEntry* e = FindSpelling(name);
    // An unknown name gives this number, so a test expecting another value fails its comparison
    // instead of following a null pointer.
    if (!e || !e->instance)
        return 0x7FFFFFFF;
    TokenInst* n = e->instance;
    // A chain link holds no number itself; its dataref leads to the next token.
    while (auto* c = dynamic_cast<ChainInst*>(n))
        n = c->dataref;
    return static_cast<IntInst*>(n)->Signed();
}

TEST_F(DeclareTest, EnumerationsCountOnFromAssignments)
{
    // The last argument adds an association to the standard list, tying the enumeration Letters to
    // the type Duty.
    WriteDeclarations(DEFAULTBANDS, "enum Letters { AA, BB = 5, CC, DD = BB, EE, FF = -2, GG };\n", ", Duty Letters");
    ASSERT_EQ(Compile(MINIMAL), 0) << console;
    // Counting starts at 0 and goes on from the latest value, assigned or not: DD copies 5 from
    // BB, so EE is 6, and FF = -2 makes GG -1. Two names may share a value.
    const std::pair<const char*, int> expected[] = {{"AA", 0}, {"BB", 5},  {"CC", 6}, {"DD", 5},
                                                    {"EE", 6}, {"FF", -2}, {"GG", -1}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(ValueOf(name), value) << name;
    // The names of the enumeration take the code of the type it is associated with.
    EXPECT_EQ(FindSpelling("DD")->code, T_duty);
}

TEST_F(DeclareTest, EnumerationsStayThirtyTwoBits)
{
    // The lowest value counts on, the highest may end the list ...
    WriteDeclarations(DEFAULTBANDS, "enum Letters { AA = -2147483648, BB, CC = 2147483647 };\n", ", Duty Letters");
    ASSERT_EQ(Compile(MINIMAL), 0) << console;
    EXPECT_EQ(ValueOf("AA"), INT32_MIN);
    EXPECT_EQ(ValueOf("BB"), INT32_MIN + 1);
    EXPECT_EQ(ValueOf("CC"), INT32_MAX);
    // ... but nothing may follow it.
    ResetFieldc();
    // AA is declared again here, which would be refused as a known word without the reset above.
    WriteDeclarations(DEFAULTBANDS, "enum Letters { AA = 2147483647, BB };\n", ", Duty Letters");
    EXPECT_EQ(Compile(MINIMAL), 10);
    // The error belongs to the name that needs the value past the limit, BB, not to AA, which
    // holds the limit itself.
    EXPECT_EQ(ErrorMessage(), "ENUM value past 2147483647: BB");
}

TEST_F(DeclareTest, EnumerationErrors)
{
    struct Case
    {
        const char* types;
        const char* message;
    };
    // The first five rows break enumerations, the last four constants. ZZ is unknown while FOKKER
    // is known but of another type, hence their different messages.
    const Case cases[] = {
        {"enum Letters { AA, AA };", "Not expecting known word at start of ENUM: AA"},
        {"enum Letters { AA = ZZ };", "RHS of assignment not defined in ENUM: AA=ZZ"},
        {"enum Letters { AA = FOKKER };", "RHS of assignment not correct type in ENUM: AA=FOKKER"},
        {"enum Letters { AA = 1 BB };", "Expected one of ',}' but got 'BB' after 'AA=1234' in ENUM:"},
        {"enum Letters { AA BB };", "Expected one of '=,}' but got 'BB' after 'AA' in ENUM:"},
        {"const IntConst EIGHT = (ShapeNum) 8;", "const TYPE and =(TYPE) do not match! ShapeNum"},
        {"const IntConst EIGHT 8;", "Expecting '=' after EIGHT, but found <integer value>!"},
        {"const IntConst EIGHT = NINE;", "Symbol NINE not defined yet. Possibly not listed type?"},
        {"const IntConst EIGHT = 8 NINE;", "Expecting one of ',;', but got NINE"},
    };
    for (const Case& c : cases)
    {
        // Later types reuse the shape constants, so they follow the standard file.
        WriteDeclarations();
        Write("types.h", Read("types.h") + c.types + "\n");
        // Cuts the standard list at its last closing brace, adds the association inside it and
        // closes it again.
        Write("assoc.lst", Read("assoc.lst").substr(0, Read("assoc.lst").rfind('}')) + ", Duty Letters }");
        EXPECT_EQ(Compile(MINIMAL), 10) << c.types;
        EXPECT_EQ(ErrorMessage(), c.message) << c.types;
    }
}

TEST_F(DeclareTest, ConstantsTakeCastsAndHeadersAreSkimmed)
{
    // The struct, the function and the plain int constant stand for ordinary header text, which
    // must pass without an error and leave no names behind.
    WriteDeclarations(DEFAULTBANDS,
                      "struct Plane { int enumcount; };\n"
                      "int Function(int a, float b = 1.5f);\n"
                      "/* a block comment hides only its first line: enum Letters { QQ };\n"
                      "   enum Letters { XX = 3 };\n"
                      "*/\n"
                      "const IntConst EIGHT = (IntConst)(IntConst) 8, NINE = 9;\n"
                      "const int Ignored = 4;\n",
                      ", Duty Letters");
    ASSERT_EQ(Compile(MINIMAL), 0) << console;
    // XX stands on the second line of the block comment and still counts, while QQ on the first
    // line does not.
    EXPECT_EQ(ValueOf("XX"), 3);
    EXPECT_EQ(FindSpelling("QQ"), nullptr);
    // A repeated cast is accepted as long as it names the constant's own type.
    EXPECT_EQ(ValueOf("EIGHT"), 8);
    EXPECT_EQ(ValueOf("NINE"), 9);
    EXPECT_EQ(FindSpelling("Ignored"), nullptr);
    EXPECT_EQ(FindSpelling("Plane"), nullptr);
}

TEST_F(DeclareTest, GlobalsAreNumberedAcrossListsIntoTheHeader)
{
    WriteDeclarations();
    // Replaces the standard response file so that a second list of globals is read after the
    // first.
    Write("resp.rsp", "{ Type assoc.lst, enum types.h, Setval globals.lst, Setval more.lst }\n");
    Write("more.lst", "{ Int {Alpha, Beta} }\n");
    ASSERT_EQ(Compile(MINIMAL), 0) << console;
    // The order of the table is the numbering: the standard list takes 0 to 2, so Alpha and Beta
    // go on at 3 and 4. The text is compared exactly, tabs and the closing NULL included.
    EXPECT_EQ(Read("h/bfrefs.g"), "GlobalRef\tBFieldGlobalTable[]=\t{\n"
                                  "\t\t{(void*) &GR_MissionEnd},\n"
                                  "\t\t{(void*) &GR_Counter},\n"
                                  "\t\t{(void*) &GR_Victim},\n"
                                  "\t\t{(void*) &GR_Alpha},\n"
                                  "\t\t{(void*) &GR_Beta},\n"
                                  "\t\tNULL};\n");
    EXPECT_EQ(ValueOf("Alpha"), 3);
    EXPECT_EQ(ValueOf("Beta"), 4);
}

TEST_F(DeclareTest, ListErrors)
{
    struct Case
    {
        const char* response;
        const char* list;
        const char* message;
    };
    // The first eight rows have a fault in the list file, the last three in the response file that
    // names it.
    const Case cases[] = {
        {"{ Setval more.lst }", "Int Alpha", "Globals list file must start with '{'"},
        {"{ Type more.lst }", "Int Alpha", "Enum assoc list file must start with '{'"},
        {"{ Setval more.lst }", "{ Alpha Beta }", "Expecting type name, but found Alpha"},
        {"{ Setval more.lst }", "{ Int Alpha, Int Alpha }", "Expecting list of globals, but found Alpha"},
        {"{ Type more.lst }", "{ Int Alpha, Int Alpha }", "Expecting list of enums, but found Alpha"},
        {"{ Setval more.lst }", "{ Int {Alpha Beta} }", "Expecting comma, but got Beta"},
        {"{ Setval more.lst }", "{ Int {Alpha, Alpha} }", "Alpha global variable already defined."},
        {"{ Type more.lst }", "{ Int {Alpha, Alpha} }", "Alpha enum to type association already defined."},
        {"Setval more.lst", "{}", "Initialisation response file must start with '{'"},
        {"{ Rel more.lst }", "{}", "Unexpected symbol in initialisation response file: Rel"},
        {"{ Setval more.lst Setval more.lst }", "{ Int Alpha }", "Expecting comma, but got Setval"},
    };
    for (const Case& c : cases)
    {
        WriteDeclarations();
        // Has to follow WriteDeclarations, which would otherwise put the standard response file
        // back.
        Write("resp.rsp", c.response);
        Write("more.lst", c.list);
        EXPECT_EQ(Compile(MINIMAL), 10) << c.list;
        EXPECT_EQ(ErrorMessage(), c.message) << c.response << " " << c.list;
    }
}

TEST_F(DeclareTest, BandsSortIntoCursorsBelowTheNextBand)
{
    // The bands are given out of order on purpose, to show that they are sorted by value.
    WriteDeclarations("BandE = 0x500, BandA = 0x000, BandD = 0x480, BandB = 0x100, BandC = 0x200");
    ASSERT_EQ(Compile(MINIMAL), 0) << console;
    ASSERT_EQ(UIDBands.count, 5);
    const std::int32_t bases[] = {0x000, 0x100, 0x200, 0x480, 0x500};
    // Each cursor starts one below the next base: 0x100 - 1 = 0x0FF for the first band. The last
    // band has no next one, so its cursor equals its base and it has no identifiers to give.
    const std::int32_t cursors[] = {0x0FF, 0x1FF, 0x47F, 0x4FF, 0x500};
    for (int i = 0; i < 5; i++)
    {
        EXPECT_EQ(UIDBands.base[i], bases[i]);
        EXPECT_EQ(UIDBands.cursor[i], cursors[i]);
    }
}

TEST_F(DeclareTest, DuplicateBandValuesAreRefused)
{
    // AirAlias takes 0x480 from AirBand. Unlike the values of an ordinary enumeration, those of
    // bands must differ; the message names the later band first.
    WriteDeclarations("WayPointBand = 0x100, AirBand = 0x480, AirAlias = AirBand, BandEnd = 0xA00");
    EXPECT_EQ(Compile(MINIMAL), 10);
    EXPECT_EQ(ErrorMessage(), "UIDband AirAlias=0x480 repeats the value of UIDband AirBand");
}

// Identifiers come from the top of each band down; a band's base is never given.
TEST_F(DeclareTest, IdentifiersFillABandDownToItsBase)
{
    struct Case
    {
        int aircraft;
        const char* band; // the aircraft's UIDBand field, if any
        const char* bands;
        const char* message; // null when the run succeeds
    };
    // SmallBand runs from 0x480 to just below 0x483. Its base is never given, which leaves 0x482
    // and 0x481: two aircraft fit and a third does not.
    const char* small = "WayPointBand = 0x100, SmallBand = 0x480, NextBand = 0x483, BandEnd = 0xA00";
    // In the third row SmallBand is the last band, so even one aircraft finds it full. The fourth
    // gives no band field, and the band 480 then looked for is not declared.
    const Case cases[] = {
        {2, "UIDBand SmallBand, ", small, nullptr},
        {3, "UIDBand SmallBand, ", small, "UIDband full! Number 480"},
        {1, "UIDBand SmallBand, ", "WayPointBand = 0x100, SmallBand = 0x480", "UIDband full! Number 480"},
        {1, "", "WayPointBand = 0x100, GroundBand = 0x200", "UIDband 480 not known!"},
    };
    for (const Case& c : cases)
    {
        WriteDeclarations(c.bands);
        // The group is left open here; the text passed to Compile closes it together with the
        // battlefield.
        std::string group = "AirGroup { ";
        for (int i = 0; i < c.aircraft; i++)
            group += std::string(i ? ", " : "") + "AirItem { " + c.band + "SetUID plane" + std::to_string(i) + " }";
        int rc = Compile("BattleField { FileName a.bf, " + group + " } }");
        if (!c.message)
        {
            ASSERT_EQ(rc, 0) << console;
            // The expected text fits the row with two aircraft, the only one that succeeds.
            // Another such row would need its own text.
            EXPECT_NE(Read("h/uidvals.g").find("\t\tplane0=0x0482,\n\t\tplane1=0x0481,\n"), std::string::npos)
                << Read("h/uidvals.g");
        }
        else
        {
            EXPECT_EQ(rc, 10) << c.bands;
            EXPECT_EQ(ErrorMessage(), c.message) << c.bands;
        }
    }
}

} // namespace
