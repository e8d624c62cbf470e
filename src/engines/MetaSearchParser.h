#pragma once

#include <cstddef>
#include <string_view>

#include "engines/PageParsers.h"

namespace velmora {

// A MetaSearch result takes its time from the first " sec.<" after its link, which may lie
// far down the page (or nowhere). A parse loop keeps one cursor for the whole page so that
// the look-ahead passes over every byte once instead of once per candidate.
class DurationCursor {
 public:
  // The offset of the first " sec.<" in rest, or rest's size when it holds none. rest must
  // be a suffix of the text of the previous calls (the cursor only ever moves forward).
  std::size_t OffsetIn(std::string_view rest);

 private:
  const char* found_ = nullptr;  // where the last look-up found " sec.<" (or its text's end)
  const char* end_ = nullptr;    // the end of that text
};

// ParseMetaSearchPage with a cursor that lives as long as the parse loop over one text.
bool ParseMetaSearchPage(std::string_view& text, Candidate& candidate, DurationCursor& cursor);

}  // namespace velmora
