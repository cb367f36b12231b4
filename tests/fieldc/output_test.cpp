// What the compiler writes: battlefield file bytes, the update-only output
// layer, reruns, failed runs and the error report.
#include "fctest.h"

#include <sys/wait.h>

#include "bfields/fieldc/nodes.h"
#include "bfields/fieldc/updfile.h"

namespace
{

using OutputTest = FieldcTest;
using Bytes_t = std::vector<std::uint8_t>;

// The first argument is a copy, so it can be extended and returned, and calls can be nested in the
// case table.
Bytes_t Cat(Bytes_t a, const Bytes_t& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds the expected form of a text: code, one length byte, then the characters without a closing
// zero. The length must stay below 256 or the cast would cut it; the longest text passed here has
// 250.
Bytes_t TextRecord(std::uint8_t code, const std::string& text)
{
    Bytes_t b = {code, static_cast<std::uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

TEST_F(OutputTest, RecordsAreWrittenInTheirBinaryForm)
{
    std::string longtext(300, 'x');
    // A running alphabet instead of one repeated letter makes a cut at the wrong place visible,
    // not just a wrong length.
    for (int i = 0; i < 300; i++)
        longtext[i] = static_cast<char>('a' + i % 26);
    struct Case
    {
        std::string fields; // inside the battlefield, after its FileName
        Bytes_t body;       // the bytes after the header and the 20 77 count
    };
    // Every body opens with 20 and 77 in hex and the element count. A Setval is a list of two: the
    // global's number behind 0x13, then the value, so -5 for MissionEnd gives number 0 and 0x0D
    // 0x05. The last case cuts a text of 300 characters to 250.
    const Case cases[] = {
        // Level and FileName elements write nothing and do not count.
        {"", {0x14, 0x4D, 0x00}},
        {", Level 1", {0x14, 0x4D, 0x00}},
        {", Setval {MissionEnd, -5}",
         {0x14, 0x4D, 0x01, 0x40, 0x4D, 0x02, 0x0C, 0x13, 0x08, 0, 0, 0, 0, 0x0C, 0x0D, 0x05, 0, 0, 0}},
        {", Setval {Counter, 5}",
         {0x14, 0x4D, 0x01, 0x40, 0x4D, 0x02, 0x0C, 0x13, 0x08, 1, 0, 0, 0, 0x0C, 0x08, 0x05, 0, 0, 0}},
        {", Comment {Hi}, Title {A title}",
         Cat(Cat({0x14, 0x4D, 0x02}, TextRecord(0x5E, "Hi")), TextRecord(0x5F, "A title"))},
        {", Comment {" + longtext + "}", Cat({0x14, 0x4D, 0x01}, TextRecord(0x5E, longtext.substr(0, 250)))},
    };
    for (const Case& c : cases)
    {
        WriteDeclarations();
        ASSERT_EQ(Compile("BattleField { FileName a.bf" + c.fields + " }"), 0) << c.fields << console;
        // The whole file is compared, header and count included, unlike the grammar tests, which
        // start behind them.
        EXPECT_EQ(Bytes("bf1/a.bf"), Cat(BattlefieldHeader(), c.body)) << c.fields;
    }
}

TEST_F(OutputTest, ListOfMoreThan255RecordsIsRefused)
{
    WriteDeclarations();
    std::string fields;
    // The count is a single byte, so 256 comments are one too many. FileName isn't counted, as the
    // error's 256 confirms.
    for (int i = 0; i < 256; i++)
        fields += ", Comment {c" + std::to_string(i) + "}";
    // The battlefield is given a name because the message reports the list by it.
    EXPECT_EQ(Compile("BattleField bf = { FileName a.bf" + fields + " }"), 10);
    EXPECT_EQ(ErrorMessage(), "Too many entries (256) in one bfsave list of bf: at most 255");
    // The refusal has to come before the file appears in its directory.
    EXPECT_FALSE(fs::exists("bf1/a.bf"));
}

TEST_F(OutputTest, AutomaticIdentifiersAreNamedInReferenceOrder)
{
    WriteDeclarations();
    // The Leader references name second before first, the reverse of the order in which the group
    // holds the two aircraft. That makes naming order and value order tell apart.
    ASSERT_EQ(Compile("AirItem first = { Shape FOKKER }, AirItem second = { Shape CAMEL },\n"
                      "BattleField { FileName a.bf, AirGroup { AirItem first, AirItem second,\n"
                      "  AirItem { Leader second }, AirItem { Leader first } } }"),
              0)
        << console;
    // Names follow the order of references (second is led first); values
    // follow the tree, where first comes before second.
    std::string uids = Read("h/uidvals.g");
    EXPECT_NE(uids.find("\t\tUI_1=0x04ff,\n\t\tUI_0=0x04fe,\n#endif\n"), std::string::npos) << uids;
    // Compares addresses: the supplied name has to lead to the very identifier node inside the
    // aircraft, not to an equal copy.
    EXPECT_EQ(FindSpelling("UI_0")->instance, FindSpelling("second")->instance->FindCode(T_setuid, 3));
    EXPECT_EQ(FindSpelling("UI_1")->instance, FindSpelling("first")->instance->FindCode(T_setuid, 3));
}

std::vector<std::string> Outputs()
{
    return {"h/bfrefs.g", "h/uidvals.g", "bfieldsA.fil", "bf1/a.bf"};
}

// Moves the files two days back, so that even a rewrite with the same bytes shows as a changed
// time. Without it, two quick runs could leave equal times on a coarse clock.
void AgeOutputs()
{
    for (const std::string& f : Outputs())
        fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(48));
}

TEST_F(OutputTest, RerunLeavesEveryOutputUntouched)
{
    WriteDeclarations();
    // The named identifier and the event name give both headers and the file list something to
    // hold.
    const std::string source = "AirItem p = { Shape FOKKER, SetUID pilot }, BattleField { FileName ev = a.bf, "
                               "AirGroup { AirItem p }, Comment {same} }";
    ASSERT_EQ(Compile(source), 0) << console;
    AgeOutputs();
    std::vector<fs::file_time_type> before;
    // Times are read back from the disk rather than computed, since a file system may round what
    // was set.
    for (const std::string& f : Outputs())
        before.push_back(fs::last_write_time(f));
    ASSERT_EQ(Compile(source), 0) << console;
    for (std::size_t i = 0; i < Outputs().size(); i++)
        EXPECT_EQ(fs::last_write_time(Outputs()[i]), before[i]) << Outputs()[i];
}

TEST_F(OutputTest, FailedRunLeavesOldOutputsAndClosesTheUidHeader)
{
    // SmallBand is so narrow, 0x480 up to 0x482, that p1 gets an identifier and p2 no longer does.
    WriteDeclarations("WayPointBand = 0x100, SmallBand = 0x480, NextBand = 0x482, BandEnd = 0xA00");
    // The failing source is cut from this text: dropping its last four characters removes two
    // closing braces and leaves the group open for a second aircraft.
    const std::string good = "BattleField { FileName a.bf, AirGroup { AirItem { UIDBand SmallBand, SetUID p1 } } }";
    ASSERT_EQ(Compile(good), 0) << console;
    AgeOutputs();
    std::vector<std::string> contents;
    std::vector<fs::file_time_type> times;
    for (const std::string& f : Outputs())
    {
        // Content and time are both kept, as content alone would miss a rewrite with identical
        // bytes.
        contents.push_back(Read(f));
        times.push_back(fs::last_write_time(f));
    }
    // A new battlefield file joins the list, then the band runs out.
    EXPECT_EQ(Compile("BattleField { FileName b.bf, Comment {new} },\n" + good.substr(0, good.size() - 4) +
                      ", AirItem { UIDBand SmallBand, SetUID p2 } } }"),
              10);
    EXPECT_EQ(ErrorMessage(), "UIDband full! Number 480");
    // The identifier header is the one output that a failed run may change. It must still end in
    // #endif, or sources that include it would not compile.
    std::string uids = Read("h/uidvals.g");
    // Guards the subtraction below, which would wrap around on a shorter text.
    ASSERT_GE(uids.size(), 7u);
    EXPECT_EQ(uids.substr(uids.size() - 7), "#endif\n");
    for (std::size_t i = 0; i < Outputs().size(); i++)
    {
        if (Outputs()[i] == "h/uidvals.g")
            continue;
        EXPECT_EQ(Read(Outputs()[i]), contents[i]) << Outputs()[i];
        EXPECT_EQ(fs::last_write_time(Outputs()[i]), times[i]) << Outputs()[i];
    }
    // The new battlefield stood before the failing one, yet its file must not appear.
    EXPECT_FALSE(fs::exists("bf1/b.bf"));
    // Interrupted output must leave no temporary file in any directory of the test.
    for (const auto& e : fs::recursive_directory_iterator("."))
        EXPECT_EQ(e.path().string().find(".fc"), std::string::npos) << "temporary file left: " << e.path();
}

TEST_F(OutputTest, LateChangeRewritesOnlyFromTheWindowBeforeIt)
{
    WriteDeclarations();
    auto source = [](char last) {
        std::string fields;
        // Each comment has 250 characters, exactly the longest text that is written, so the last
        // character isn't cut off. That one character is all that differs between the two sources.
        for (int i = 0; i < 120; i++)
            fields += ", Comment {" + std::string(249, static_cast<char>('a' + i % 26)) + (i == 119 ? last : '.') + "}";
        return "BattleField { FileName a.bf" + fields + " }";
    };
    ASSERT_EQ(Compile(source('x')), 0) << console;
    Bytes_t before = Bytes("bf1/a.bf");
    // 120 records of 252 bytes and 29 bytes in front make 30269.
    ASSERT_GT(before.size(), 30000u);
    ASSERT_EQ(Compile(source('y')), 0) << console;
    Bytes_t after = Bytes("bf1/a.bf");
    ASSERT_EQ(after.size(), before.size());
    std::size_t first = 0;
    while (before[first] == after[first])
        first++;
    // Texts have no closing zero, so the changed character is the last byte of the file.
    EXPECT_EQ(first, after.size() - 1);
    UpdateResult r = LastUpdateResult();
    EXPECT_TRUE(r.rewritten);
    // Rewriting must start at or before the first difference, but less than one buffer before it.
    // A start above zero shows that the equal beginning was kept.
    EXPECT_LE(r.from, first);
    EXPECT_GT(r.from + UPDATEBUFFERSIZE, first);
    EXPECT_GT(r.from, 0u);
}

// The update layer on its own: old content, the writes, and what is left.
TEST_F(OutputTest, UpdateFileComparesThenReplaces)
{
    std::string big(25000, 'q');
    struct Case
    {
        const char* what;
        std::string old; // empty: no old file
        std::vector<std::string> writes;
        bool rewritten;
    };
    // With shorter or longer content, the bytes agree as far as both go, so the difference lies in
    // the length alone. The last case replaces the byte at offset 20100 and keeps the length: 100
    // + 20000 + 1 + 4899 is 25000.
    const Case cases[] = {
        {"new file", "", {"abc"}, true},
        {"same content", "abcdef", {"abc", "def"}, false},
        {"shorter content", "abcdef-and-more", {"abc", "def"}, true},
        {"longer content", "abc", {"abc", "def"}, true},
        {"first byte differs", "abcdef", {"xbc", "def"}, true},
        {"large same write", big, {big.substr(0, 100), big.substr(100)}, false},
        {"large changed write", big, {big.substr(0, 100), big.substr(100, 20000) + "!" + big.substr(20101)}, true},
    };
    for (const Case& c : cases)
    {
        // Removes the result of the case before, so that an empty old content really means no
        // file.
        fs::remove("out.txt");
        if (!c.old.empty())
            Write("out.txt", c.old);
        UpdateFile* f = OpenUpdateFile("out.txt", 't');
        ASSERT_NE(f, nullptr) << c.what;
        std::string expected;
        for (const std::string& w : c.writes)
        {
            // Element size and count are passed as for fwrite; the pieces are handed over one by
            // one to test comparison across several writes.
            UpdateWrite(w.data(), 1, w.size(), f);
            expected += w;
        }
        EXPECT_EQ(CloseUpdateFile(f), 0) << c.what;
        EXPECT_EQ(Read("out.txt"), expected) << c.what;
        // Equal content alone proves little, since a full rewrite would give it too; the flag
        // tells whether the old file was kept.
        EXPECT_EQ(LastUpdateResult().rewritten, c.rewritten) << c.what;
    }
}

TEST_F(OutputTest, LongLinesAndLongPaths)
{
    // A list line of two long words is written whole.
    WriteDeclarations();
    std::string event(255, 'e');
    ASSERT_EQ(Compile("BattleField { FileName " + event + " = a.bf }"), 0) << console;
    EXPECT_EQ(Read("bfieldsA.fil"), "[files]\n1\tdir.dir\t//bf1\n\ta.bf\t" + event + "\n");

    // An output directory that does not fit the path buffer is refused.
    fs::create_directories(std::string(90, 'd'));
    EXPECT_EQ(Compile("BattleField { FileName a.bf }", {std::string(90, 'd')}), 10);
    EXPECT_EQ(ErrorMessage().substr(0, 25), "Output directory too long");
}

TEST_F(OutputTest, QuickRunWritesNoUidHeaderNorDump)
{
    WriteDeclarations();
    fs::create_directories("dump");
    // The extra argument names the directory that receives TextFour.err.
    ASSERT_EQ(Compile("BattleField { FileName a.bf, AirGroup { AirItem { SetUID p } } }", {"dump"}), 0) << console;
    EXPECT_TRUE(fs::exists("h/uidvals.g"));
    EXPECT_NE(Read("dump/TextFour.err").find("Chain            (setUID  ) \"p\""), std::string::npos);
    // Both files are deleted so that their absence after the second run shows that it didn't write
    // them.
    fs::remove("h/uidvals.g");
    fs::remove("dump/TextFour.err");
    ASSERT_EQ(Compile("BattleField { FileName a.bf, AirGroup { AirItem { SetUID p } } }", {"-M"}), 0) << console;
    EXPECT_FALSE(fs::exists("h/uidvals.g"));
    EXPECT_FALSE(fs::exists("dump/TextFour.err"));
    EXPECT_TRUE(fs::exists("bf1/a.bf"));
}

TEST_F(OutputTest, UndefinedNamesAreListedThenStop)
{
    WriteDeclarations();
    EXPECT_EQ(Compile("BattleField { FileName a.bf,\n AirGroup { AirItem ghost } }"), 10);
    EXPECT_NE(console.find("Undefined: ghost. From main.bf(4) Type: itemA\n"), std::string::npos) << console;
    EXPECT_EQ(ErrorMessage(), "There were undefined symbols. Please investigate.");
}

// The program itself: exit code 10, the place line, and no key wait when
// standard input is not a terminal.
TEST_F(OutputTest, ErrorReportFromTheProgram)
{
    WriteDeclarations();
    Write("main.bf", "{\nLevel 1, FileName bf1,\nBattleField { FileName a.bf, Setval {Counter, 019} }\n}\n");
    // Standard error is joined to the output, so the exact comparison below covers both streams
    // and would show any extra prompt.
    std::string command = std::string(FIELDC_BINARY) + " resp.rsp main.bf > out.txt 2>&1 < /dev/null";
    int status = std::system(command.c_str());
    // The exit code has a meaning only if the program ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
    EXPECT_EQ(Read("out.txt"), "Error :  main.bf(3)\nNumber not terminated correctly: 019\n");

    // With the response file as sole argument the program prints its usage text and ends with the
    // same code, 10.
    status = std::system((std::string(FIELDC_BINARY) + " resp.rsp > out.txt 2>&1 < /dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 10);
    EXPECT_NE(Read("out.txt").find("FieldC: Battlefield binary maker.\n3 parameters:\n"), std::string::npos);
}

} // namespace
