// The word reader shared by every input of the compiler, and the dictionary
// of words: a trie of 256-slot pages.
#ifndef SKYDUEL_FIELDC_WORDS_H
#define SKYDUEL_FIELDC_WORDS_H

#include <cstdint>
#include <string>

#include "H/bftokens.h"

class TokenInst;
class TokeSpell;

// Kinds of dictionary words.
enum WordKind : std::uint8_t
{
    K_TYPE = 0,     // type keyword
    K_ENUMTYPE = 1, // enumeration type name
    K_VALUE = 2,    // numbers, constants, globals, file and directory names
    K_NAMED = 3,    // named constructs
    K_PUNCT = 4,
};

// States of dictionary words.
enum WordState : std::uint8_t
{
    S_NEW = 0,
    S_REFERENCED = 1,
    S_DEFINED = 2,
    S_DEFINEDLATE = 3,
};

struct DictEntry
{
    std::string text; // empty for numbers
    std::uint8_t kind = K_NAMED;
    std::uint8_t code = T_unknown;
    std::uint8_t state = S_NEW;
    std::uint8_t file = 0;
    std::uint16_t line = 0;
    TokenInst* instance = nullptr; // the value node, or the next page of an interior entry
};

// One input file, read whole; a line end counts one line.
struct InputFile
{
    std::string data;
    std::size_t pos = 0;
};

inline constexpr std::size_t WORDBUFFERSIZE = 256;
extern char WordBuffer[WORDBUFFERSIZE];

InputFile* OpenInputFile(const std::string& name);
void CloseInputFile(InputFile* file);
bool SkipWhiteSpace(InputFile* file);
// The next word in WordBuffer, or null at the end of the file.
const char* ReadWord(InputFile* file);
// ReadWord and LookUpWord; false at the end of the file.
bool ReadToken(InputFile* file, DictEntry** entry);
// Like ReadToken, but the end of the file is an error.
DictEntry* MustReadToken(InputFile* file);
int ReadChar(InputFile* file); // one raw character, or -1

bool IsDelimiter(int c);

DictEntry* FindSpelling(const char* text);
bool LookUpWord(const char* text, DictEntry** entry);
void AddKeyword(const char* text, std::uint8_t kind, std::uint8_t code);
void LoadKeywords();
const char* WordText(const DictEntry* entry);

// The dictionary's root page, for inspection.
TokeSpell* DictionaryRoot();

// True when a word names nothing yet (new, or only seen).
inline bool IsUndefined(const DictEntry* e)
{
    return e && e->code == T_unknown;
}
inline bool IsCode(const DictEntry* e, int code)
{
    return e && e->code == code;
}

void ResetWords();

struct KeywordDef
{
    const char* text;
    std::uint8_t kind;
    std::uint8_t code;
};
extern const KeywordDef Keywords[110];

#endif
