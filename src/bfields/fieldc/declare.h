// The vocabulary the game defines: the response file and the files it names
// (globals lists, enumeration association lists, type files), the UID bands
// and the globals header h\bfrefs.g.
#ifndef SKYDUEL_FIELDC_DECLARE_H
#define SKYDUEL_FIELDC_DECLARE_H

#include <cstdint>
#include <string>

#include "bfields/fieldc/updfile.h"
#include "bfields/fieldc/words.h"

inline constexpr int MAXUIDBANDS = 40;

struct UIDBandTable
{
    int count = 0;
    std::int32_t base[MAXUIDBANDS] = {};
    std::int32_t cursor[MAXUIDBANDS] = {};
    std::string names[MAXUIDBANDS];
};
extern UIDBandTable UIDBands;
extern int GlobalCounter;

void ReadResponseFile(const std::string& name);
void ReadGlobalsList(InputFile* file, UpdateFile* header);
void DefineGlobal(UpdateFile* header, DictEntry* name, std::uint8_t code);
void ReadEnumAssocList(InputFile* file);
void DefineEnumType(DictEntry* name, std::uint8_t code);
void ReadTypeFile(InputFile* file);
void ParseEnum(InputFile* file);
void ParseConst(InputFile* file);
void AddUIDBand(std::int32_t value, const std::string& name);
void SortUIDBands();
// The band whose base is the value, or -1.
int FindUIDBand(std::int32_t base);

void ResetDeclarations();

#endif
