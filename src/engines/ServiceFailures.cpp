/*
 * Looks in a page's JSON for a service's own report of a refused request and returns its words, or
 * nullopt where there is none. A page that is no JSON object counts as no refusal. The words are
 * copied out, since views into the document end with the local parser.
 */
#include "engines/ServiceFailures.h"

#include <cmath>

#include "engines/JsonFields.h"

namespace velmora {
namespace {

// " (code N)" for a whole number that a failure's text can show; nothing for any other value.
std::string CodeSuffix(const simdjson::dom::object& headers) {
  const std::optional<double> code = json::NumberField(headers, "code");
  // The bound keeps the cast within long long and also drops infinity: 5 gives " (code 5)", while
  // 5.5 and 1e16 give nothing.
  if (!code || std::trunc(*code) != *code || std::fabs(*code) > 1e15) return {};
  return " (code " + std::to_string(static_cast<long long>(*code)) + ")";
}

bool HasCodeOtherThanZero(const simdjson::dom::object& headers) {
  const std::optional<double> code = json::NumberField(headers, "code");
  return code && *code != 0;
}

}  // namespace

std::optional<std::string> ReadJamendoFailure(std::string_view page) {
  simdjson::dom::parser parser;
  const std::optional<simdjson::dom::object> root = json::ParseObject(parser, page);
  if (!root) return std::nullopt;
  const std::optional<simdjson::dom::object> headers = json::ObjectField(*root, "headers");
  if (!headers) return std::nullopt;
  // Either sign is enough: code 7 marks a refusal whatever the status, and "failed" does so even
  // with code 0 or none.
  if (json::StringField(*headers, "status") != "failed" && !HasCodeOtherThanZero(*headers)) {
    return std::nullopt;
  }
  std::string message(json::StringField(*headers, "error_message"));
  if (message.empty()) message = "failed";
  return message + CodeSuffix(*headers);
}

std::optional<std::string> ReadArchiveFailure(std::string_view page) {
  simdjson::dom::parser parser;
  const std::optional<simdjson::dom::object> root = json::ParseObject(parser, page);
  if (!root) return std::nullopt;
  const std::string_view text = json::StringField(*root, "error");
  // An "error" object reads as empty text here and is tried next: {"error": {}} gives "error", but
  // {"error": ""} is no refusal.
  if (!text.empty()) return std::string(text);
  const std::optional<simdjson::dom::object> error = json::ObjectField(*root, "error");
  if (!error) return std::nullopt;
  const std::string_view message = json::StringField(*error, "msg");
  return std::string(message.empty() ? std::string_view("error") : message);
}

}  // namespace velmora
