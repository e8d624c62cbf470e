/*
 * Hands the page to the reader of the engine found by number; an unknown number gives 0.
 */
#include "engines/Engines.h"
#include "engines/PageParsers.h"

namespace velmora {

int ParsePageCandidates(int engine, std::string& page, const OnCandidate& onCandidate) {
  const Engine* found = FindEngine(engine);
  return found == nullptr ? 0 : found->readPage(page, onCandidate);
}

}  // namespace velmora
