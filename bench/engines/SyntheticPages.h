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

// As many results of the format as a reader reads from one page (kMaxCandidatesPerPage),
// spread evenly over exactly size bytes with blanks between them, as the fetch leaves a page
// (CRs, no LFs); a reader then scans the whole page whatever its size.
std::string SyntheticPage(const PageFormat& format, std::size_t size);

}  // namespace velmora::bench
