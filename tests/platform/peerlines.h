// The lines that the peer programs of the process tests print: a keyword,
// then words.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace peerlines {

// The words of a line after its keyword.
inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  in >> w;  // the keyword
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace peerlines
