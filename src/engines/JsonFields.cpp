#include "engines/JsonFields.h"

namespace velmora::json {

using simdjson::SUCCESS;

namespace {

bool IsWholeValue(simdjson::simdjson_result<od::value> result, int depth);

bool IsWholeObject(od::value& value, int depth) {
  od::object object;
  if (value.get_object().get(object) != SUCCESS) return false;
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key) != SUCCESS || !IsWholeValue(field.value(), depth + 1)) {
      return false;
    }
  }
  return true;
}

bool IsWholeArray(od::value& value, int depth) {
  od::array array;
  if (value.get_array().get(array) != SUCCESS) return false;
  for (auto element : array) {
    if (!IsWholeValue(element, depth + 1)) return false;
  }
  return true;
}

// Whether the value is whole JSON, looking into every string, object and array. A number is
// a token the reader judges when it reads it: one out of range costs only its own field.
bool IsWholeValue(simdjson::simdjson_result<od::value> result, int depth) {
  od::value value;
  od::json_type type;
  if (depth > JsonPage::kMaxDepth || result.get(value) != SUCCESS ||
      value.type().get(type) != SUCCESS) {
    return false;
  }
  switch (type) {
    case od::json_type::object:
      return IsWholeObject(value, depth);
    case od::json_type::array:
      return IsWholeArray(value, depth);
    case od::json_type::string: {
      std::string_view text;
      return value.get_string().get(text) == SUCCESS;
    }
    case od::json_type::number:
      return true;
    case od::json_type::boolean: {
      bool flag = false;
      return value.get_bool().get(flag) == SUCCESS;
    }
    case od::json_type::null:
      return value.is_null();
  }
  return false;
}

}  // namespace

JsonPage::JsonPage(std::string_view page) : text_(page.data(), page.size()) {
  if (parser_.iterate(text_).get(document_) != SUCCESS) return;
  if (!IsWholeValue(document_.get_value(), 0)) return;
  // Nothing may follow the root value: the location is past the end only once all is read.
  const char* at = nullptr;
  if (document_.current_location().get(at) == SUCCESS) return;
  whole_ = true;
}

std::optional<od::object> JsonPage::Root() {
  if (!whole_) return std::nullopt;
  document_.rewind();
  od::object root;
  if (document_.get_object().get(root) != SUCCESS) return std::nullopt;
  return root;
}

std::optional<od::object> ObjectField(od::object& parent, std::string_view key) {
  od::object field;
  if (parent.find_field_unordered(key).get_object().get(field) != SUCCESS) return std::nullopt;
  return field;
}

std::optional<od::array> ArrayField(od::object& parent, std::string_view key) {
  od::array field;
  if (parent.find_field_unordered(key).get_array().get(field) != SUCCESS) return std::nullopt;
  return field;
}

std::string_view StringField(od::object& parent, std::string_view key) {
  std::string_view text;
  if (parent.find_field_unordered(key).get_string().get(text) != SUCCESS) return {};
  return text;
}

std::string_view FirstStringField(od::object& parent, std::string_view key) {
  od::value field;
  if (parent.find_field_unordered(key).get(field) != SUCCESS) return {};
  od::json_type type;
  if (field.type().get(type) != SUCCESS) return {};
  std::string_view text;
  if (type == od::json_type::array) {
    od::array elements;
    if (field.get_array().get(elements) != SUCCESS) return {};
    for (auto first : elements) {
      if (first.get_string().get(text) != SUCCESS) return {};
      return text;
    }
    return {};
  }
  if (field.get_string().get(text) != SUCCESS) return {};
  return text;
}

std::optional<double> Number(od::value& value) {
  double number = 0;
  if (value.get_double().get(number) != SUCCESS) return std::nullopt;
  return number;
}

std::optional<double> NumberField(od::object& parent, std::string_view key) {
  od::value field;
  if (parent.find_field_unordered(key).get(field) != SUCCESS) return std::nullopt;
  return Number(field);
}

bool IsTrue(od::object& parent, std::string_view key) {
  bool value = false;
  return parent.find_field_unordered(key).get_bool().get(value) == SUCCESS && value;
}

void AssignJoined(std::string& title, std::string_view first, std::string_view second) {
  title.clear();
  if (!first.empty() && !second.empty()) title.append(first).append(" - ");
  title.append(second);
}

}  // namespace velmora::json
