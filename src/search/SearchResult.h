#pragma once

#include <string>

namespace velmora {

// The record a hit item of the results tree carries.
struct SearchResult {
  int lengthSec = -1;  // -1 when the engine gives no length
  std::string title;   // the hit's label
  std::string url;     // the absolute URL of the MP3 file as found on the page

  bool operator==(const SearchResult&) const = default;
};

}  // namespace velmora
