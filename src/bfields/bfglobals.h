// The table through which battlefield files set and read game variables by
// number: global n is entry n, and a null address ends the table.
#ifndef SKYDUEL_BFIELDS_BFGLOBALS_H
#define SKYDUEL_BFIELDS_BFGLOBALS_H

#include <cstdint>

struct GlobalRef {
  void* address;           // a 32-bit word of the program
  std::uint16_t bits = 0;  // bits 0-4 width w, 5-9 shift; w 0 is the whole word
};

inline constexpr int BFIELDGLOBALS = 130;
extern GlobalRef BFieldGlobalTable[BFIELDGLOBALS + 1];

#endif
