#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::catalogue {

// text as a JSON string, quotes included: '"', '\' and control bytes escaped, well-formed
// UTF-8 kept as it is, and each byte that starts no well-formed UTF-8 sequence written as
// U+FFFD, so an echoed query of any bytes still gives a document every parser accepts.
std::string JsonQuote(std::string_view text);

// One JSON object written member by member, in the order the members are added. Names are
// the server's own ASCII words and are written as given.
class JsonObject {
 public:
  JsonObject& Text(std::string_view name, std::string_view value);
  JsonObject& Number(std::string_view name, std::int64_t value);
  JsonObject& Bool(std::string_view name, bool value);
  JsonObject& Null(std::string_view name);
  // value is JSON already (an object, an array).
  JsonObject& Raw(std::string_view name, std::string_view value);

  std::string Json() const { return "{" + members_ + "}"; }

 private:
  std::string members_;
};

// "[" + items (each JSON already) joined by "," + "]".
std::string JsonArray(const std::vector<std::string>& items);

}  // namespace velmora::catalogue
