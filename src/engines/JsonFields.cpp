#include "engines/JsonFields.h"

#include <cstring>
#include <vector>

#include "engines/HtmlText.h"

namespace velmora::json {

using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

namespace {

namespace od = simdjson::ondemand;

// Where a number token lies in the page's text.
struct Span {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The number tokens of a page that the DOM parser refuses (1e309, an integer past 64 bits),
// found by walking the page with the On-Demand API, which leaves numbers unread until asked.
// Each token is judged by the DOM parser itself, alone, so that a number counts as unusable
// exactly when it is what made the page's parse fail.
class UnusableNumbers {
 public:
  // False when the walk met a fault other than a number: the page stays unreadable.
  bool Find(const simdjson::padded_string& text) {
    od::parser parser;
    od::document document;
    text_ = &text;
    return parser.iterate(text).get(document) == SUCCESS && Walk(document.get_value(), 0);
  }
  const std::vector<Span>& Spans() const { return spans_; }

 private:
  static constexpr int kMaxDepth = 1024;  // the DOM parser's own limit

  bool Walk(simdjson::simdjson_result<od::value> result, int depth) {
    od::value value;
    od::json_type type;
    if (depth > kMaxDepth || result.get(value) != SUCCESS || value.type().get(type) != SUCCESS) {
      return false;
    }
    switch (type) {
      case od::json_type::object: {
        od::object fields;
        if (value.get_object().get(fields) != SUCCESS) return false;
        for (auto field : fields) {
          if (!Walk(field.value(), depth + 1)) return false;
        }
        return true;
      }
      case od::json_type::array: {
        od::array elements;
        if (value.get_array().get(elements) != SUCCESS) return false;
        for (auto element : elements) {
          if (!Walk(element, depth + 1)) return false;
        }
        return true;
      }
      case od::json_type::number:
        Judge(value.raw_json_token());
        return true;
      default:
        return true;  // the DOM parse after the walk checks every other value
    }
  }

  void Judge(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\r' ||
                              token.back() == '\n')) {
      token.remove_suffix(1);
    }
    element ignored;
    if (checker_.parse(token.data(), token.size()).get(ignored) == SUCCESS) return;
    spans_.push_back({static_cast<std::size_t>(token.data() - text_->data()), token.size()});
  }

  const simdjson::padded_string* text_ = nullptr;
  simdjson::dom::parser checker_;
  std::vector<Span> spans_;
};

// Writes null over every unusable number of text that has room for it, so that such a
// field reads as absent; false when nothing was written (a page broken in another way, or a
// number too short to hold null, stays unreadable).
bool NullUnusableNumbers(simdjson::padded_string& text) {
  constexpr std::string_view kNull = "null";
  UnusableNumbers numbers;
  if (!numbers.Find(text)) return false;
  bool written = false;
  for (const Span& span : numbers.Spans()) {
    if (span.size < kNull.size()) continue;
    char* at = text.data() + span.offset;
    std::memcpy(at, kNull.data(), kNull.size());
    std::memset(at + kNull.size(), ' ', span.size - kNull.size());
    written = true;
  }
  return written;
}

}  // namespace

std::optional<object> ParseObject(simdjson::dom::parser& parser, std::string_view page) {
  // simdjson reads a fixed stride past the last byte: it parses a copy with that padding.
  simdjson::padded_string padded(page.data(), page.size());
  object root;
  simdjson::error_code error = parser.parse(padded).get(root);
  // A number no double holds fails the whole parse; it costs only its own field instead.
  if (error == simdjson::NUMBER_ERROR && NullUnusableNumbers(padded)) {
    error = parser.parse(padded).get(root);
  }
  if (error != SUCCESS) return std::nullopt;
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

void AssignTitle(std::string& title, std::string_view first, std::string_view second) {
  title.clear();
  AppendMarkupText(title, first);
  if (!title.empty()) title += " - ";
  const std::size_t secondStart = title.size();
  AppendMarkupText(title, second);
  if (title.size() == secondStart) title.clear();  // no second part: no title, whatever the first
}

}  // namespace velmora::json
