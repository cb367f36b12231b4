// From file lists to DIR.DIR slot lists and directory lines; and the global
// table the game builds from the generated header.
#include "fctest.h"

#include "bfields/bfglobals.h"
#include "bfields/bfglobalvars.h"
#include "bfields/fieldc/filelists.h"

namespace
{

using FileListTest = FieldcTest;

TEST_F(FileListTest, ListsBecomeDirectories)
{
    WriteDeclarations();
    fs::create_directories("bf2");
    // Level 2 is declared first but level 1 is current when the battlefields start, so a.bf and
    // b.bf go to bf1. The Level inside the third battlefield sends c.bf alone to bf2.
    Write("main.bf", "{ Level 2, FileName bf2, Level 1, FileName bf1, BattleField { FileName ea = a.bf },"
                     " BattleField { FileName b.bf }, BattleField { Level 2, FileName c.bf } }");
    ASSERT_EQ(Run({"fieldc", "resp.rsp", "main.bf"}), 0) << console;
    std::string why;
    ASSERT_EQ(ConvertFileLists(".", "data", 0, "data/bfdirs.txt", &why), 0) << why;

    std::vector<std::uint8_t> dirdir = Bytes("data/bf1/DIR.DIR");
    // Three slots of 16 bytes: the directory's own entry and its two files.
    ASSERT_EQ(dirdir.size(), 48u);
    // Reads a slot's name up to its first zero byte.
    auto slot = [&](int i) { return std::string(reinterpret_cast<const char*>(&dirdir[i * 16])); };
    EXPECT_EQ(slot(0), "DIR.DIR");
    EXPECT_EQ(slot(1), "a.bf");
    EXPECT_EQ(slot(2), "b.bf");
    // A name of the full 12 characters fills bytes 0 to 11, so byte 12 has to stay zero to end it.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(dirdir[i * 16 + 12], 0) << "byte 12 of slot " << i;
    EXPECT_EQ(Bytes("data/bf1/a.bf"), Bytes("bf1/a.bf"));
    EXPECT_EQ(Bytes("data/bf2/DIR.DIR").size(), 32u);
    EXPECT_EQ(Read("data/bfdirs.txt"), "1\t0\tbf1\n2\t0\tbf2\n");
}

TEST_F(FileListTest, BadListsAreRefused)
{
    // Each list breaks one rule: a path in a file name, a parent directory as target, a name of 14
    // characters, level 0, and a missing section line.
    const std::pair<const char*, const char*> cases[] = {
        {"[files]\n1\tdir.dir\t//bf1\n\t../../etc/x\n", "not a plain name"},
        {"[files]\n1\tdir.dir\t//..\n\ta.bf\n", "not a plain name"},
        {"[files]\n1\tdir.dir\t//bf1\n\tfourteen_chars\n", "at most 12"},
        {"[files]\n0\tdir.dir\t//bf1\n", "bad directory line"},
        {"files\n", "no [files] line"},
    };
    for (const auto& [text, reason] : cases)
    {
        Write("bfieldsA.fil", text);
        std::string why;
        EXPECT_EQ(ConvertFileLists(".", "data", 0, "data/bfdirs.txt", &why), 1) << text;
        EXPECT_NE(why.find(reason), std::string::npos) << why;
    }
}

TEST(GlobalTable, BindsTheListsGlobalsInOrder)
{
    EXPECT_EQ(BFieldGlobalTable[93].address, &MissionEndState);
    EXPECT_EQ(BFieldGlobalTable[93].bits, 0);
    EXPECT_EQ(BFieldGlobalTable[104].address, &SoundRequest);
    EXPECT_EQ(BFieldGlobalTable[104].bits, 16);
    EXPECT_EQ(BFieldGlobalTable[0].address, &ScriptFlag0);
    EXPECT_EQ(BFieldGlobalTable[129].address, &FirstItemUID);
    // One entry past the last global has a null address and marks the end of the table.
    EXPECT_EQ(BFieldGlobalTable[BFIELDGLOBALS].address, nullptr);
    // Neither variable is set here, so both must start at 1 rather than zero.
    EXPECT_EQ(PlayerCount, 1);
    EXPECT_EQ(ScriptFlag0, 1);
}

} // namespace
