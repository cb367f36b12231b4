// Levels, directories, file numbers and the directories' file lists.
#include "fctest.h"

namespace
{

using DirectoryTest = FieldcTest;

TEST_F(DirectoryTest, FilesAreNumberedInTheirLevelsDirectory)
{
    WriteDeclarations();
    fs::create_directories("bf2");
    // Fails because main.bf isn't there. The run that follows in the same process must not be
    // disturbed by what the failed one left.
    ASSERT_EQ(Run({"fieldc", "resp.rsp", "main.bf"}), 10); // no source yet
    // Outside a battlefield, FileName names the directory of the current level; inside one, it
    // names the file. The quoted name is expected to act like the bare ones.
    Write("main.bf", "{ Level 2, FileName bf2, Level 1, FileName bf1,\n"
                     "BattleField { FileName ea = a.bf },\n"
                     "BattleField { FileName \"b.bf\" },\n"
                     "BattleField { Level 2, FileName ec = c.bf },\n"
                     "BattleField { FileName d.bf, Event { Event ea }, Event { Event ec } } }");
    ASSERT_EQ(Run({"fieldc", "resp.rsp", "main.bf"}), 0) << console;
    // List letters follow the level numbers, not the order of declaration: level 1 gets A although
    // level 2 came first. An event name is added after a tab where the source gives one.
    EXPECT_EQ(Read("bfieldsA.fil"), "[files]\n1\tdir.dir\t//bf1\n\ta.bf\tea\n\tb.bf\n\td.bf\n");
    EXPECT_EQ(Read("bfieldsB.fil"), "[files]\n2\tdir.dir\t//bf2\n\tc.bf\tec\n");
    EXPECT_TRUE(fs::exists("bf1/b.bf"));
    EXPECT_TRUE(fs::exists("bf2/c.bf"));
    // d.bf was numbered in level 1 again: the Level inside c.bf's battlefield ended with it.
    std::vector<std::uint8_t> d = Bytes("bf1/d.bf");
    // Two records of nine bytes each end the file. They refer to a.bf as 0x0101 and to c.bf as
    // 0x0201, the first files of levels 1 and 2.
    std::vector<std::uint8_t> tail(d.end() - 18, d.end());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{0x44, 0x4D, 1, 0x44, 0x08, 0x01, 0x01, 0, 0,    // Event { Event ea }
                                               0x44, 0x4D, 1, 0x44, 0x08, 0x01, 0x02, 0, 0})); // Event { Event ec }
}

TEST_F(DirectoryTest, DirectoryErrors)
{
    struct Case
    {
        const char* source;
        const char* message;
    };
    // Naming no directory for level 3 matters once a file has to be saved there. In the last case
    // x is first used as an aircraft and then defined as a battlefield's event name, so the two
    // kinds clash.
    const Case cases[] = {
        {"{ FileName bf1, BattleField { FileName a.bf } }", "Level has not been set before first fname"},
        {"{ Level 1, FileName bf1, FileName bf9 }", "Directory already named for level 1.\n Was: bf1, Now: bf9"},
        {"{ Level 1, FileName bf1, BattleField { FileName a.bf }, BattleField { FileName a.bf } }",
         "Same filename saved twice!! a.bf"},
        {"{ Level 1, FileName bf1, BattleField { FileName a.bf, FileName b.bf } }", "FileName repeated in BattleField"},
        {"{ Level 1, FileName bf1, BattleField { Comment {x} } }",
         "No filename in BFSave. The concept of partial BFs not implemented!"},
        {"{ Level 1, FileName bf1, Level 3, BattleField { FileName a.bf } }",
         "No directory named for level 3, so a.bf has nowhere to go"},
        {"{ Level 1, FileName bf1, AirGroup g = { AirItem x }, BattleField { FileName x = a.bf } }",
         "Fwd ref to file (x) wrong type - from main.bf(1)"},
    };
    for (const Case& c : cases)
    {
        WriteDeclarations();
        // Written directly because Compile would put its own Level 1 and directory in front. The
        // source is a single line, hence main.bf(1) in the last message.
        Write("main.bf", c.source);
        EXPECT_EQ(Run({"fieldc", "resp.rsp", "main.bf"}), 10) << c.source;
        EXPECT_EQ(ErrorMessage(), c.message) << c.source;
    }
}

TEST_F(DirectoryTest, TwentySixDirectoriesAtMost)
{
    // The list files are lettered A to Z, so the 26th directory gets bfieldsZ.fil and a 27th has
    // no letter left.
    for (int count : {26, 27})
    {
        WriteDeclarations();
        // A single directory is enough: the other levels are named but receive no file.
        fs::create_directories("d1");
        std::string source = "{ ";
        for (int level = 1; level <= count; level++)
            source += "Level " + std::to_string(level) + ", FileName d" + std::to_string(level) + ", ";
        // After the loop the highest level is current; the Level inside the battlefield brings
        // a.bf back to d1.
        source += "BattleField { Level 1, FileName a.bf } }";
        Write("main.bf", source);
        int rc = Run({"fieldc", "resp.rsp", "main.bf"});
        if (count == 26)
        {
            EXPECT_EQ(rc, 0) << console;
            EXPECT_TRUE(fs::exists("bfieldsZ.fil"));
        }
        else
        {
            EXPECT_EQ(rc, 10);
            EXPECT_EQ(ErrorMessage(), "Over 26 battlefield directories!!!");
        }
    }
}

TEST_F(DirectoryTest, AnItemInTwoBattlefieldsHasOneIdentifier)
{
    WriteDeclarations();
    // The aircraft is held by a.bf and led there, while b.bf merely targets it. Both files have to
    // use the same number.
    ASSERT_EQ(Compile("AirItem shared = { Shape FOKKER },\n"
                      "BattleField { FileName a.bf, AirGroup { AirItem shared, AirItem { Leader shared } } },\n"
                      "BattleField { FileName b.bf, AirGroup { AirItem { Target shared } } }"),
              0)
        << console;
    std::string uids = Read("h/uidvals.g");
    // The supplied name is UI_0 and its value 0x04ff, the top of AirBand.
    EXPECT_NE(uids.find("\t\tUI_0=0x04ff,\n#endif\n"), std::string::npos) << uids;
    std::vector<std::uint8_t> b = Bytes("bf1/b.bf");
    // The Target record takes the last seven bytes: its code, the identifier code, and a number of
    // five bytes holding 0x04ff.
    std::vector<std::uint8_t> target(b.end() - 7, b.end());
    EXPECT_EQ(target, (std::vector<std::uint8_t>{0x1D, 0x3F, 0x08, 0xFF, 0x04, 0, 0}));
}

} // namespace
