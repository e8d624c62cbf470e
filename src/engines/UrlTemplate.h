#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// Every byte of text but the ASCII letters, digits and "-._~" as "%XX" (upper-case hex), so a
// blank is "%20": the form a value takes in a URL's query.
std::string PercentEncodeQuery(std::string_view text);
// The same encoding appended to out.
void AppendPercentEncodedQuery(std::string& out, std::string_view text);

// A path as PercentEncodeQuery encodes it, each "/" kept: a file name with folders in it.
std::string PercentEncodePath(std::string_view path);

// One "{name}" of a URL template and the text that takes its place (already encoded).
using TemplateValue = std::pair<std::string_view, std::string_view>;

// The template with every "{name}" of values replaced by its text; a brace pair naming no
// value stays as written. Pure.
std::string FillUrlTemplate(std::string_view form, std::initializer_list<TemplateValue> values);
// The same URL written over url, whose room is reused.
void WriteUrlTemplate(std::string& url, std::string_view form,
                      std::initializer_list<TemplateValue> values);

}  // namespace velmora
