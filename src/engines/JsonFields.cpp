/*
 * Looks up a key and converts its value in one chain, so a missing key and a wrong type share one
 * failure path. ParseObject comes first, and the lookups walk what it yields. Returned text views
 * point into the parser's buffers, so callers copy what must outlive it.
 */
#include "engines/JsonFields.h"

namespace velmora::json {

using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

std::optional<object> ParseObject(simdjson::dom::parser& parser, std::string_view page) {
  // simdjson reads a fixed stride past the last byte: it parses a copy with that padding.
  const simdjson::padded_string padded(page.data(), page.size());
  object root;
  // The parser keeps its own decoded strings, so padded may go when this returns.
  if (parser.parse(padded).get(root) != SUCCESS) return std::nullopt;
  return root;
}

std::optional<object> ObjectField(const object& parent, std::string_view key) {
  object field;
  if (parent.at_key(key).get(field) != SUCCESS) return std::nullopt;
  return field;
}

std::optional<array> ArrayField(const object& parent, std::string_view key) {
  array field;
  if (parent.at_key(key).get(field) != SUCCESS) return std::nullopt;
  return field;
}

std::string_view StringField(const object& parent, std::string_view key) {
  std::string_view text;
  if (parent.at_key(key).get(text) != SUCCESS) return {};
  return text;
}

std::string_view FirstStringField(const object& parent, std::string_view key) {
  element field;
  if (parent.at_key(key).get(field) != SUCCESS) return {};
  array elements;
  if (field.get(elements) == SUCCESS) {
    if (elements.begin() == elements.end()) return {};
    // Only one level is unwrapped: ["Ann", "Bob"] gives "Ann", [["Ann"]] gives an empty text.
    field = *elements.begin();
  }
  std::string_view text;
  if (field.get(text) != SUCCESS) return {};
  return text;
}

std::optional<double> NumberField(const object& parent, std::string_view key) {
  double number = 0;
  if (parent.at_key(key).get(number) != SUCCESS) return std::nullopt;
  return number;
}

bool IsTrue(const object& parent, std::string_view key) {
  bool value = false;
  return parent.at_key(key).get(value) == SUCCESS && value;
}

void AssignJoined(std::string& title, std::string_view first, std::string_view second) {
  // Neither view may point into title, which is emptied before they are read.
  title.clear();
  // An empty second drops first too: "Ann" and "" give "".
  if (!first.empty() && !second.empty()) title.append(first).append(" - ");
  title.append(second);
}

}  // namespace velmora::json
