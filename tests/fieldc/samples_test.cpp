// The sample battlefields with the game's declaration files: every file
// follows the record grammar, and the numbers and identifiers the game
// reads without a table are where it looks for them.
#include "fctest.h"

#include <set>

#include "H/bftokens.h"

namespace
{

// Links the repository's src and data into the working directory, so the relative paths the tests
// pass to the compiler resolve there. The five level directories are made beforehand; the tests
// later iterate over them to find the compiled files.
class SampleTest : public FieldcTest
{
  protected:
    void SetUp() override
    {
        FieldcTest::SetUp();
        fs::create_symlink(fs::path(SKYDUEL_SOURCE_DIR) / "src", "src");
        fs::create_symlink(fs::path(SKYDUEL_SOURCE_DIR) / "data", "data");
        for (const char* level : {"bf6e", "bf78", "bf79", "bf7a", "bfc8"})
            fs::create_directories(level);
    }
};

// A null result means the construct has no element list. WalkRecord then accepts whatever element
// codes its list holds.
const BFTokenElements* ElementsOf(int code)
{
    for (const BFTokenElements& e : BFElementLists)
        if (e.construct == code)
            return &e;
    return nullptr;
}

// Walks one record; false (with a reason) when it breaks the grammar.
bool WalkRecord(const std::vector<std::uint8_t>& b, std::size_t& pos, std::string& why)
{
    if (pos >= b.size())
        return why = "record runs past the end", false;
    // The code byte is consumed here, and on success pos ends on the first byte after the record.
    // The element loop and the end-of-file check in the tests both depend on that.
    int code = b[pos++];
    if (code == T_int || code == T_negint)
    {
        // Four value bytes follow the code. Landing exactly on b.size() is fine: a code at offset
        // 5 of a 10-byte file leaves pos at 6, then 10.
        pos += 4;
        return pos <= b.size() || (why = "integer cut short", false);
    }
    // The range test relies on the text codes being consecutive from T_comment to T_family.
    if (code >= T_comment && code <= T_family)
    {
        if (pos >= b.size() || b[pos] > 250)
            return why = "bad text length", false;
        // Skips the length byte and the text, so a length of 3 moves pos by 4.
        pos += 1 + b[pos];
        return pos <= b.size() || (why = "text cut short", false);
    }
    if (BFTokenNeverWritten(code) || code == T_level || code == T_fname)
        return why = std::string("code never written: ") + TokenCodeName(code), false;
    if (pos >= b.size())
        return why = "construct without a body", false;
    // 0xFF stands for an empty body. It has to be tested before the recursion below, which would
    // take it for a record code.
    if (b[pos] == 0xFF)
        return ++pos, true;
    // A body that is no list is one nested record, such as T_shape, T_int and four value bytes:
    // six bytes in all. The element list is not consulted for it.
    if (b[pos] != T_linklist)
        return WalkRecord(b, pos, why);
    if (pos + 1 >= b.size())
        return why = "list without a count", false;
    // The count is a single byte, so a list holds at most 255 elements; with zero the loop is
    // skipped and the record is accepted.
    int count = b[pos + 1];
    pos += 2;
    const BFTokenElements* allowed = ElementsOf(code);
    for (int i = 0; i < count; i++)
    {
        // Peeks at the element's code without consuming it. At the end of the data the check is
        // skipped and the recursive call reports the overrun.
        if (allowed && pos < b.size())
        {
            bool ok = false;
            for (int k = 0; k < allowed->count; k++)
                ok = ok || allowed->codes[k] == b[pos];
            if (!ok)
                return why = std::string(TokenCodeName(b[pos])) + " inside " + TokenCodeName(code), false;
        }
        if (!WalkRecord(b, pos, why))
            return false;
    }
    return true;
}

// The shape numbers a file gives as plain integers (Shape followed by an int).
void CollectShapes(const std::vector<std::uint8_t>& b, std::set<int>& shapes)
{
    // Looks at byte offsets, not at records. Adding 6 to pos, instead of subtracting it from the
    // size, keeps files under six bytes from wrapping the unsigned bound. The value is
    // little-endian: bytes 2C 01 00 00 give 300.
    for (std::size_t pos = 0; pos + 6 <= b.size(); pos++)
        if (b[pos] == T_shape && b[pos + 1] == T_int)
            shapes.insert(b[pos + 2] | (b[pos + 3] << 8) | (b[pos + 4] << 16) | (b[pos + 5] << 24));
}

TEST_F(SampleTest, SamplesCompileIntoWellFormedFiles)
{
    ASSERT_EQ(Run({"fieldc", "src/H/bfields.rsp", "data/battlefields/main.bf"}), 0) << console;
    int files = 0;
    for (const char* level : {"bf6e", "bf78", "bf79", "bf7a", "bfc8"})
        for (const auto& entry : fs::directory_iterator(level))
        {
            std::vector<std::uint8_t> b = Bytes(entry.path().string());
            std::vector<std::uint8_t> header = BattlefieldHeader();
            // Guards the header comparison and the read of b[pos] below, which would otherwise run
            // past the end of a short file.
            ASSERT_GE(b.size(), header.size() + 3) << entry.path();
            EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin())) << entry.path();
            std::size_t pos = header.size();
            std::string why;
            EXPECT_EQ(b[pos], T_bfsave) << entry.path();
            EXPECT_TRUE(WalkRecord(b, pos, why)) << entry.path() << ": " << why;
            // The whole file after the header is one T_bfsave record, so bytes left over after the
            // walk are an error too.
            EXPECT_EQ(pos, b.size()) << entry.path();
            files++;
        }
    // bf7a: the quick flights, the war, the three multiplayer missions and the dogfight.
    EXPECT_EQ(files, 195 + 15 + 110 + 76 + 39);
    // The generated table has the 130 globals and its terminator.
    std::string refs = Read("h/bfrefs.g");
    EXPECT_EQ(std::count(refs.begin(), refs.end(), '\n'), 132);
    EXPECT_NE(refs.find("\t\t{(void*) &GR_MissionEndState},\n"), std::string::npos);
}

TEST_F(SampleTest, FixedNumbersAndIdentifiers)
{
    ASSERT_EQ(Run({"fieldc", "src/H/bfields.rsp", "data/battlefields/main.bf"}), 0) << console;
    // Line n + 2 of a list names the file of index n.
    auto line = [&](const std::string& list, int index) {
        std::istringstream in(Read(list));
        std::string l;
        for (int i = 0; i < index + 2 && std::getline(in, l); i++)
        {
        }
        return l;
    };
    const std::tuple<const char*, int, const char*> files[] = {
        {"bfieldsA.fil", 0xB4, "\tqf6eb4.bf"},   {"bfieldsA.fil", 0xBD, "\tqf6ebd.bf"},
        {"bfieldsA.fil", 0xC3, "\tmarkprev.bf"}, {"bfieldsB.fil", 0x01, "\tc7801.bf"},
        {"bfieldsC.fil", 0x32, "\tc7932.bf"},    {"bfieldsC.fil", 0x6E, "\tc796e.bf"},
        {"bfieldsD.fil", 0x01, "\tc7a01.bf"},    {"bfieldsD.fil", 0x26, "\tc7a26.bf"},
        {"bfieldsD.fil", 0x33, "\tqf7a33.bf"},   {"bfieldsD.fil", 0x48, "\tqf7a48.bf"},
        {"bfieldsE.fil", 0x02, "\tmode3war.bf"}, {"bfieldsE.fil", 0x1E, "\tmode3rd.bf"},
        {"bfieldsE.fil", 0x26, "\tm51238.smk"},
    };
    for (const auto& [list, index, name] : files)
        EXPECT_EQ(line(list, index), name) << list << " " << index;
    // The entry of index 0 has its own form, with a number before the name and a directory comment
    // after it, so it is checked apart from the table.
    EXPECT_EQ(line("bfieldsA.fil", 0), "110\tdir.dir\t//bf6e");

    std::string uids = Read("h/uidvals.g");
    for (int uid : {3326, 3327, 1463, 1464, 1465, 1466, 1467, 2566, 2567, 2590, 2598, 2651, 3122})
    {
        char hex[16];
        // The name carries the number in decimal and the value repeats it in hex: 3326 is sought
        // as item_3326=0x0cfe, with the comma closing the match.
        std::snprintf(hex, sizeof hex, "=0x%04x,", uid);
        std::string prefix = uid >= 1463 && uid <= 1467 ? "war_" : "item_";
        EXPECT_NE(uids.find("\t\t" + prefix + std::to_string(uid) + hex), std::string::npos) << uid;
    }
}

// Every shape the samples place is one of the sample shapes, none of them on
// a number the game keeps for its own shapes (cockpits, transients).
TEST_F(SampleTest, TheSamplesPlaceSampleShapes)
{
    ASSERT_EQ(Run({"fieldc", "src/H/bfields.rsp", "data/battlefields/main.bf"}), 0) << console;
    std::set<int> placed;
    for (const char* level : {"bf6e", "bf78", "bf79", "bf7a", "bfc8"})
        for (const auto& entry : fs::directory_iterator(level))
            CollectShapes(Bytes(entry.path().string()), placed);
    std::set<int> made;
    std::istringstream manifest(Read("data/shapes/manifest"));
    for (std::string l; std::getline(manifest, l);)
        if (l.rfind("0x6F", 0) == 0 && l.find("tool:shape") != std::string::npos)
            made.insert(std::stoi(l.substr(0, 6), nullptr, 16) - 0x6F00);
    // Without a minimum, a compile that placed no shapes would pass the loop below unnoticed.
    ASSERT_GE(placed.size(), 10u);
    for (int shape : placed)
    {
        EXPECT_TRUE(made.count(shape)) << "no sample shape " << shape;
        EXPECT_FALSE(shape <= 25 || shape == 40 || shape == 41 || shape == 42 || shape == 44 || shape == 45 ||
                     shape == 46 || shape == 231)
            << shape << " is a shape of the game's own";
    }
}

} // namespace
