// A temporary working directory per test, with the declarations every
// battlefield source needs, and helpers to run the compiler in it.
#ifndef SKYDUEL_TESTS_FIELDC_FCTEST_H
#define SKYDUEL_TESTS_FIELDC_FCTEST_H

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/fieldc.h"

namespace fs = std::filesystem;

// The header every battlefield file starts with, dated 3 October 1997.
inline std::vector<std::uint8_t> BattlefieldHeader()
{
    // The header takes 26 bytes: 23 of text, 0x1A, the newline and the zero added below. Three
    // more bytes open the battlefield's list, so its records start at offset 29.
    std::string text = "BATTLEFIELD Oct 03 1997\x1a\n";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Runs the compiler inside the test process with the test's own directory as the current one, so
// relative names in helpers and sources resolve there. Current directory, environment and console
// capture belong to the whole process, so two of these tests can't run in parallel threads.
class FieldcTest : public ::testing::Test
{
  protected:
    fs::path dir, home;
    std::string console;

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name keep the directories apart. A parameterised test has '/' in its
        // name, which would otherwise nest directories.
        std::string leaf = std::string("fieldc-") + info->test_suite_name() + "-" + info->name();
        for (char& c : leaf)
            if (c == '/')
                c = '_';
        home = fs::current_path();
        dir = fs::temp_directory_path() / leaf;
        // Files left by an interrupted run would upset tests that expect a file to be absent.
        fs::remove_all(dir);
        fs::create_directories(dir / "h");
        fs::create_directories(dir / "bf1");
        fs::current_path(dir);
        // Midnight UTC on 3 October 1997, the date in BattlefieldHeader, so that expected file
        // bytes don't depend on the day of the run.
        setenv("SOURCE_DATE_EPOCH", "875836800", 1);
        SetConsoleCapture(&console);
    }

    void TearDown() override
    {
        SetConsoleCapture(nullptr);
        // Tests look symbols up with FindSpelling after a run, so the reset waits until the test
        // body has ended.
        ResetFieldc();
        fs::current_path(home);
        fs::remove_all(dir);
    }

    static void Write(const std::string& name, const std::string& text)
    {
        std::ofstream out(name, std::ios::binary);
        out << text;
    }

    // A missing file reads as an empty string; where existence matters, tests ask fs::exists.
    static std::string Read(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    static std::vector<std::uint8_t> Bytes(const std::string& name)
    {
        std::string s = Read(name);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }

    // The declarations of a small game: bands, shapes, sides, an integer
    // constant and three globals.
    static constexpr const char* DEFAULTBANDS = "WayPointBand = 0x100, GroundBand = 0x200, AirBand = 0x480, "
                                                "EnemyAirBand = 0x500, SimpleBand = 0x580, BandEnd = 0xA00";
    // The expected records rest on these values: CAMEL follows FOKKER = 5 and so is 6, and AirBand
    // reaches from 0x480 up to EnemyAirBand at 0x500.
    void WriteDeclarations(const std::string& bands = DEFAULTBANDS, const std::string& moretypes = "",
                           const std::string& moreassoc = "")
    {
        Write("resp.rsp", "{ Type assoc.lst, enum types.h, Setval globals.lst }\n");
        Write("assoc.lst", "{ UIDBand UniqueIDBand, Shape ShapeNum, Side Nationality, Int IntConst, "
                           "Formation FormType, Angle AngleConst" +
                               moreassoc + " }\n");
        Write("types.h", "// game types\n" + moretypes + "enum UniqueIDBand { " + bands +
                             " };\n"
                             "enum ShapeNum { NOSHAPE, FOKKER = 5, CAMEL };\n"
                             "enum Nationality { NAT_RED, NAT_BLUE };\n"
                             "enum FormType { FORM_VIC, FORM_LINE };\n"
                             "const IntConst SEVEN = 7;\n"
                             "const AngleConst ANGLE_90 = 16384;\n");
        // Globals are numbered in list order: MissionEnd 0, Counter 1, Victim 2. The expected
        // Setval records hold those numbers.
        Write("globals.lst", "{ Int {MissionEnd, Counter}, SetUID Victim }\n");
    }

    int Run(std::vector<std::string> args)
    {
        // The pointers refer to the strings in args, which outlive the call below.
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        console.clear();
        return FieldcMain(static_cast<int>(argv.size()), argv.data());
    }

    // Compiles a source (a level 1 directory bf1 comes first) with the declarations.
    int Compile(const std::string& body, std::vector<std::string> extra = {})
    {
        Write("main.bf", "{\nLevel 1, FileName bf1,\n" + body + "\n}\n");
        std::vector<std::string> args = {"fieldc", "resp.rsp", "main.bf"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    // The message line of the last error, from the console.
    std::string ErrorMessage() const
    {
        std::size_t at = console.rfind("Error :  ");
        if (at == std::string::npos)
            return "";
        // The place line ends here; the text after it is the message, which may itself span two
        // lines.
        std::size_t line = console.find('\n', at);
        std::string rest = console.substr(line + 1);
        if (!rest.empty() && rest.back() == '\n')
            rest.pop_back();
        return rest;
    }
};

#endif
