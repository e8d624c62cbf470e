#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The services' own answers kept in tests/engines/data: each file starts with lines of "//"
// that say where the answer came from, then the answer's bytes.
namespace velmora {

// The answer in the data file name, its header of "//" lines left out; "" when it cannot be read.
inline std::string RecordedAnswer(const std::string& name) {
  std::ifstream file(std::string(VELMORA_ENGINES_DATA_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string text = bytes.str();
  std::size_t start = 0;
  while (text.compare(start, 2, "//") == 0) {
    const std::size_t end = text.find('\n', start);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return text.substr(start);
}

}  // namespace velmora
