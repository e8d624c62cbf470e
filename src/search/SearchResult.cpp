/*
 * Compares two hit records, making a title from its link only when one record keeps its title and
 * the other does not.
 */
#include "search/SearchResult.h"

#include "search/HitText.h"

namespace velmora {

bool SearchResult::operator==(const SearchResult& other) const {
  // With both flags set, both stored titles are empty and pass here; the url comparison below then
  // decides, since equal links make equal titles.
  if (titleFromLink == other.titleFromLink) {
    if (title != other.title) return false;
  } else if (TitleOf(*this) != TitleOf(other)) {
    return false;
  }
  return lengthSec == other.lengthSec && url == other.url && engine == other.engine &&
         streamOnly == other.streamOnly && fileType == other.fileType &&
         declared == other.declared && source == other.source;
}

}  // namespace velmora
