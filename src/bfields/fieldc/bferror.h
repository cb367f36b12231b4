// Messages of the battlefield compiler: the console, the table of file names
// that messages quote, the current place, and the two reports BFError and
// BFWarning.
#ifndef SKYDUEL_FIELDC_BFERROR_H
#define SKYDUEL_FIELDC_BFERROR_H

#include <cstdint>
#include <string>

#if defined(__GNUC__)
#define FC_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define FC_PRINTF(f, a)
#endif

// Every error ends the run with this exit code.
inline constexpr int BFERROREXIT = 10;

// Thrown by BFError once the report is out; the driver turns it into the exit code.
struct BFAbort
{
    int code;
    std::string text; // the message line, without the place line
};

// File-name table: entry 0 names the keywords' origin, input files take 1 to
// 31, output files 33 to 49.
inline constexpr int FILENAMESLOTS = 51;
inline constexpr int MAXINPUTFILES = 32;
inline constexpr int FIRSTOUTPUTSLOT = 32;
inline constexpr int MAXOUTPUTFILES = 50;

extern std::uint16_t CurrentFile;
extern std::uint16_t CurrentLine;

const char* FileNameText(int index);
int EnterInputFileName(const std::string& name);
int EnterOutputFileName(const std::string& name);
void ReleaseOutputFileName();

// Console output goes to stdout, or into a string while a test captures it.
void SetConsoleCapture(std::string* sink);
void ConsolePrintf(const char* format, ...) FC_PRINTF(1, 2);

[[noreturn]] void BFError(const char* format, ...) FC_PRINTF(1, 2);
void BFWarning(const char* format, ...) FC_PRINTF(1, 2);

// printf into a std::string, of any length.
std::string FormatText(const char* format, ...) FC_PRINTF(1, 2);

void ResetErrors();

#endif
