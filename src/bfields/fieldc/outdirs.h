// Output directories, battlefield file numbers and the directories' file
// lists: each level is one directory of the game's data, and a battlefield
// file's number is its level times 256 plus its index in that directory.
#ifndef SKYDUEL_FIELDC_OUTDIRS_H
#define SKYDUEL_FIELDC_OUTDIRS_H

#include <cstdint>
#include <string>

#include "bfields/fieldc/nodes.h"

inline constexpr int OUTPUTPATHSIZE = 80;
inline constexpr int MAXFILELISTS = 26;

struct DirectoryEntry
{
    UpdateFile* lister = nullptr;
    const DictEntry* name = nullptr;
    std::int32_t files = 0;
};
extern DirectoryEntry Directories[256];
extern std::uint16_t CurrentLevel;

void SetOutputDirectory(const char* text);
const std::string& OutputPrefix();
UpdateFile* OpenOutputFile(const std::string& name, char mode, const char* directory);
FileNameInst* DefineDirectory(DictEntry* value);
FileNameInst* DefineFileName(DictEntry* eventname, DictEntry* value);
void WriteFileLister();
void CloseFileListers();
// The name a file list gives a battlefield file: without quotes.
std::string BareFileName(const std::string& text);

void ResetOutputDirectories();

#endif
