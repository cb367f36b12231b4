/*
 * Formats messages printf-style and writes them to one console, either stdout or a captured
 * string. Reports quote the file name and line that CurrentFile and CurrentLine hold at that
 * moment, so the parsing code must keep both up to date. A warning returns to its caller, while an
 * error tidies the output files and throws BFAbort. Input and output names share one table,
 * counted up from separate starting slots, and ResetErrors empties it for another run.
 */
#include "bfields/fieldc/bferror.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "bfields/fieldc/updfile.h"

std::uint16_t CurrentFile = 0;
std::uint16_t CurrentLine = 0;

static std::string filenames[FILENAMESLOTS] = {"Internal list"};
static int inputfiles = 0;
static int outputfiles = FIRSTOUTPUTSLOT;
static std::string* consolesink = nullptr;

static std::string VFormat(const char* format, std::va_list args)
{
    // The first pass uses up its argument list, so it gets a copy and args stays fresh for a
    // second pass.
    std::va_list copy;
    va_copy(copy, args);
    char small[300];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // The returned length leaves out the terminator: 299 characters still fit here, 300 take the
    // second pass with a 301-byte buffer.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string FormatText(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string s = VFormat(format, args);
    va_end(args);
    return s;
}

static void ConsoleWrite(const std::string& s)
{
    if (consolesink)
        *consolesink += s;
    else
    {
        std::fwrite(s.data(), 1, s.size(), stdout);
        std::fflush(stdout);
    }
}

void SetConsoleCapture(std::string* sink)
{
    consolesink = sink;
}

void ConsolePrintf(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ConsoleWrite(VFormat(format, args));
    va_end(args);
}

const char* FileNameText(int index)
{
    if (index < 0 || index >= FILENAMESLOTS)
        return "";
    return filenames[index].c_str();
}

int EnterInputFileName(const std::string& name)
{
    if (inputfiles + 1 >= MAXINPUTFILES)
        BFError("Max input files exceeded (%i)!", MAXINPUTFILES);
    filenames[++inputfiles] = name;
    return inputfiles;
}

int EnterOutputFileName(const std::string& name)
{
    if (outputfiles + 1 >= MAXOUTPUTFILES)
        BFError("Max files exceeded (%i)!", MAXOUTPUTFILES);
    filenames[++outputfiles] = name;
    return outputfiles;
}

void ReleaseOutputFileName()
{
    // Gives back only the newest number; its text stays in the table until the slot is taken
    // again.
    if (outputfiles > FIRSTOUTPUTSLOT)
        outputfiles--;
}

void BFError(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    // The named-UID header is closed with its guard so the game's build
    // never sees an open #ifndef; every other open output is dropped.
    CloseUidValsOnError();
    ConsoleWrite(FormatText("Error :  %s(%i)\n", FileNameText(CurrentFile), CurrentLine));
    ConsoleWrite(text + "\n");
    DiscardUpdateFiles();
    // Thrown last, so the report is already out when the driver catches it.
    throw BFAbort{BFERROREXIT, text};
}

void BFWarning(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    ConsoleWrite(FormatText("Warning:  %s(%i):", FileNameText(CurrentFile), CurrentLine) + text + "\n");
}

void ResetErrors()
{
    for (auto& n : filenames)
        n.clear();
    filenames[0] = "Internal list";
    inputfiles = 0;
    outputfiles = FIRSTOUTPUTSLOT;
    CurrentFile = 0;
    CurrentLine = 0;
}
