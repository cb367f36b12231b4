/*
 * Runs the text compiler from its public entry points. For the texts, one Compiler reads every
 * source and then builds, and its errors decide whether the pages and header are kept or dropped.
 * The locale file is handled apart, in a single pass that stops at its first error and rewrites
 * three numbers as one line.
 */
#include "textc.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "text/textformat.h"

#include "textcint.h"

using namespace textc;

bool CompileTextSources(const std::vector<TextSource>& sources, TextCompileResult& out,
                        const std::vector<FontCodes>& fonts) {
  out = TextCompileResult{};
  // The compiler keeps a reference to out.errors, so the reset above must come first and the test
  // below sees what Parse and Build reported.
  Compiler c(out.errors, fonts);
  for (const TextSource& s : sources) c.Parse(s);
  c.Build(out);
  if (!out.errors.empty()) {
    out.pages.clear();
    out.header.clear();
    return false;
  }
  return true;
}

bool CompileLocale(const TextSource& source, std::vector<std::uint8_t>& out, std::string& error) {
  std::vector<long> numbers;
  std::vector<Where> lines;  // where each number stands
  Where w{source.name, 0};
  const std::string& t = source.text;
  for (std::size_t pos = 0; pos < t.size();) {
    std::size_t end = t.find('\n', pos);
    if (end == std::string::npos) end = t.size();
    const std::string line = Trim(t.substr(pos, end - pos));
    ++w.line;
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    for (const std::string& word : Words(line)) {
      long v = 0;
      // ParseNumber also takes hexadecimal and goes up to 0xFFFFFF, hence the digit test before it
      // and the limit after: 0x10 and 65536 are both refused.
      if (word.find_first_not_of("0123456789") != std::string::npos || !ParseNumber(word, v) || v > 0xFFFF) {
        error = At(w) + "'" + word + "' is not a decimal number from 0 to 65535";
        return false;
      }
      numbers.push_back(v);
      lines.push_back(w);
      if (numbers.size() > 3) {
        error = At(w) + "the locale file holds three numbers, not 4";
        return false;
      }
    }
  }
  if (numbers.size() != 3) {
    error = At(lines.empty() ? Where{source.name, 1} : lines.back()) + "the locale file holds three numbers, not " +
            std::to_string(numbers.size());
    return false;
  }
  for (int i = 0; i < 2; ++i)
    if (numbers[i] == 0) {
      error = At(lines[i]) + "the first two numbers divide heights and speeds: they cannot be 0";
      return false;
    }
  const std::string text =
      std::to_string(numbers[0]) + " " + std::to_string(numbers[1]) + " " + std::to_string(numbers[2]) + "\r\n";
  out.assign(text.begin(), text.end());
  return true;
}

std::string TextPageFileName(int page) { return "TEXT" + Hex2(page) + ".PAG"; }
