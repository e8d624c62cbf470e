/*
 * Words a run's failed requests, one text per engine. Both public functions share one template
 * that picks and labels the engines; their lambdas supply the wording and escape the label and
 * reason.
 */
#include "app/RequestFailures.h"

#include <string_view>

#include "engines/Engines.h"
#include "ui/FieldEscapes.h"

namespace velmora {
namespace {

std::string LabelOf(const EngineRequests& engine) {
  std::string label(EngineLabel(engine.engine));
  return label.empty() ? "engine " + std::to_string(engine.engine) : label;
}

// What the failures of each engine that had any make with how as one text, in table order.
template <typename Text>
std::vector<std::string> TextsOfFailedEngines(const RequestCounts& counts, Text text) {
  std::vector<std::string> texts;
  for (const EngineRequests& engine : counts.engines) {
    // Engines without failures are skipped, so the result is empty when nothing failed.
    if (engine.failed > 0) texts.push_back(text(engine, LabelOf(engine)));
  }
  return texts;
}

std::string CountText(const EngineRequests& engine) {
  return std::to_string(engine.failed) + " of " + std::to_string(engine.made);
}

}  // namespace

std::vector<std::string> EngineFailureTexts(const RequestCounts& counts) {
  return TextsOfFailedEngines(counts, [](const EngineRequests& engine, const std::string& label) {
    return EscapeBatchField(label) + ": " + CountText(engine) +
           " requests failed; the first: " + EscapeBatchField(engine.firstFailure);
  });
}

std::vector<std::string> EngineFailureGlances(const RequestCounts& counts) {
  return TextsOfFailedEngines(counts, [](const EngineRequests& engine, const std::string& label) {
    std::string_view reason = engine.firstFailure;
    const std::string own = label + ": ";
    // Label and reason are compared unescaped, as escaping could change either and hide the match.
    // With label "Foo", 2 failures of 5 and reason "Foo: busy", the text is "Foo 2 of 5: busy".
    if (reason.starts_with(own)) reason.remove_prefix(own.size());
    return EscapeBatchField(label) + " " + CountText(engine) + ": " + EscapeBatchField(reason);
  });
}

}  // namespace velmora
