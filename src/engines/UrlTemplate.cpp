/*
 * Percent-encodes text for URLs and fills named places in URL templates. The two halves meet only
 * in the caller: filling copies values as given, so they must be encoded beforehand.
 */
#include "engines/UrlTemplate.h"

namespace velmora {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (Unreserved(c)) {
    out += static_cast<char>(c);
    return;
  }
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string PercentEncodeQuery(std::string_view text) {
  std::string encoded;
  AppendPercentEncodedQuery(encoded, text);
  return encoded;
}

void AppendPercentEncodedQuery(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (const char c : text) AppendEncoded(out, static_cast<unsigned char>(c));
}

std::string PercentEncodePath(std::string_view path) {
  std::string encoded;
  encoded.reserve(path.size());
  for (const char c : path) {
    // Each "/" bypasses the encoder, which would write it as "%2F" and merge the folders into one
    // path segment.
    if (c == '/') {
      encoded += '/';
    } else {
      AppendEncoded(encoded, static_cast<unsigned char>(c));
    }
  }
  return encoded;
}

std::string FillUrlTemplate(std::string_view form, std::initializer_list<TemplateValue> values) {
  std::string url;
  WriteUrlTemplate(url, form, values);
  return url;
}

void WriteUrlTemplate(std::string& url, std::string_view form,
                      std::initializer_list<TemplateValue> values) {
  url.clear();
  url.reserve(form.size());
  while (!form.empty()) {
    const std::size_t open = form.find('{');
    url.append(form.substr(0, open));
    if (open == std::string_view::npos) break;
    form.remove_prefix(open);
    const TemplateValue* match = nullptr;
    for (const TemplateValue& value : values) {
      const std::string_view name = value.first;
      // The size test comes first so that the closing brace is looked up inside form: "{name}"
      // needs 4 + 2 bytes, with "}" at index 5. The first matching value wins.
      if (form.size() >= name.size() + 2 && form.substr(1, name.size()) == name &&
          form[name.size() + 1] == '}') {
        match = &value;
        break;
      }
    }
    if (match == nullptr) {
      // Only the brace is consumed, so the scan resumes right after it and "{a{name}" still has
      // its inner place filled.
      url += '{';
      form.remove_prefix(1);
      continue;
    }
    // The value goes straight to url and is not scanned again, so braces inside it stay literal.
    url.append(match->second);
    form.remove_prefix(match->first.size() + 2);
  }
}

}  // namespace velmora
