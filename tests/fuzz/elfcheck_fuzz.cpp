// The plug-in file check: the input is a whole plug-in file, as the loader
// reads it before handing it to the system loader. The check reads only the
// input's bytes; a refusal is a correct outcome, a read outside them is a
// finding.
#include <cstdint>
#include <vector>

#include "files/elfcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact copy, so that a read one byte past the input is seen.
  std::vector<std::uint8_t> bytes(data, data + size);
  const char* why = SharedLibraryDamage(bytes.data(), bytes.size());
  if (why != nullptr && *why == '\0') __builtin_trap();  // a refusal always says why
  return 0;
}
