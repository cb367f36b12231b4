// The table through which battlefield files set and read game variables by
// number: global n is entry n, and a null address ends the table.
#ifndef SKYDUEL_BFIELDS_BFGLOBALS_H
#define SKYDUEL_BFIELDS_BFGLOBALS_H

#include <cstdint>

struct Persons;

struct GlobalRef {
  void* address;           // a 32-bit word of the program
  std::uint16_t bits = 0;  // bits 0-4 width w, 5-9 shift; w 0 is the whole word
};

inline constexpr int BFIELDGLOBALS = 130;
extern GlobalRef BFieldGlobalTable[BFIELDGLOBALS + 1];

// A global of width w (1 to 31) is the field of w - 1 bits at its shift; a
// width of 0 is the whole signed word. Setting rewrites only the field's bits
// of the word. Indexes outside 0 to 129 name no global: a set changes nothing
// and a read gives 0 (values from files are checked before they come here).
void SetBFieldGlobal(Persons& persons, int index, std::int32_t value);
std::int32_t GetBFieldGlobal(Persons& persons, int index);
inline bool IsBFieldGlobal(std::int64_t index) { return index >= 0 && index < BFIELDGLOBALS; }

#endif
