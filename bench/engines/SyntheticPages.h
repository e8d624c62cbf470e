#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bench {

// A page format: how to write one result, and the markers a parser looks for in order.
struct PageFormat {
  const char* name;
  int engine;
  std::string (*result)(int number);
  std::vector<std::string_view> markers;
};

const std::vector<PageFormat>& PageFormats();

// Results of the format one after the other (as the fetch leaves them: CRs, no LFs), with
// filler after the last one to make exactly size bytes.
std::string SyntheticPage(const PageFormat& format, std::size_t size);

}  // namespace velmora::bench
