#pragma once

#include <memory>
#include <string>
#include <vector>

#include "search/SearchRun.h"

namespace velmora::testing {

// Terms as a run takes them, with identities 1, 2, ...; the list keeps their texts alive.
inline RunTermList RunTerms(const std::vector<std::string>& texts) {
  auto owned = std::make_shared<const std::vector<std::string>>(texts);
  RunTermList list;
  list.texts = owned;
  for (const std::string& text : *owned) list.terms.push_back({list.terms.size() + 1, text});
  return list;
}

}  // namespace velmora::testing
