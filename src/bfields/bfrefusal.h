// The loader's refusals of a damaged file. They end the program, but for a
// file the player chose: that one is checked by a load that must not end it,
// and while a BFRefusalScope lives every refusal of the loader (a record the
// reader refuses, an end check, a used-up UID band) unwinds to the checker as
// a BFRefusal carrying the refusal's text and line.
#pragma once

struct BFRefusal {
  const char* text;
  int line;
};

class BFRefusalScope {
 public:
  BFRefusalScope();
  ~BFRefusalScope();
  BFRefusalScope(const BFRefusalScope&) = delete;
  BFRefusalScope& operator=(const BFRefusalScope&) = delete;
};

// Ends the program with the text and line, or throws BFRefusal while a scope lives.
[[noreturn]] void BFRefuse(const char* text, int line);
