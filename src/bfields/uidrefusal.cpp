// The loader's refusals. They live with the UID bands, the lowest part of the
// loader, because a band that runs out is refused like any damaged record.
#include "bfields/bfrefusal.h"

#include "general/winerror.h"

namespace {
int refusalScopes = 0;
}  // namespace

BFRefusalScope::BFRefusalScope() { ++refusalScopes; }
BFRefusalScope::~BFRefusalScope() { --refusalScopes; }

void BFRefuse(const char* text, int line) {
  if (refusalScopes > 0) throw BFRefusal{text, line};
  FatalError(Error, text, line);
}
