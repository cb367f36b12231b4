// The text compiler of the data kit: the input is one or two text sources
// (split at a line "%%"), compiled together, and the locale source.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzdir.h"
#include "textc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::SplitParts(data, size, 2);
  std::vector<TextSource> sources;
  for (std::size_t i = 0; i < parts.size(); ++i) sources.push_back({"part" + std::to_string(i) + ".txt", parts[i]});
  TextCompileResult result;
  const bool ok = CompileTextSources(sources, result);
  // A refused source says why; an accepted one yields every page file.
  if (!ok && result.errors.empty()) std::abort();
  if (ok && result.pages.size() != 0x30) std::abort();
  std::vector<std::uint8_t> locale;
  std::string error;
  CompileLocale({"locale.txt", parts[0]}, locale, error);
  return 0;
}
