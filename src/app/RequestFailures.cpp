#include "app/RequestFailures.h"

#include "engines/Engines.h"
#include "ui/FieldEscapes.h"

namespace velmora {

std::vector<std::string> EngineFailureTexts(const RequestCounts& counts) {
  std::vector<std::string> texts;
  for (const EngineRequests& engine : counts.engines) {
    if (engine.failed == 0) continue;
    std::string label(EngineLabel(engine.engine));
    if (label.empty()) label = "engine " + std::to_string(engine.engine);
    texts.push_back(EscapeBatchField(label) + ": " + std::to_string(engine.failed) + " of " +
                    std::to_string(engine.made) +
                    " requests failed; the first: " + EscapeBatchField(engine.firstFailure));
  }
  return texts;
}

}  // namespace velmora
