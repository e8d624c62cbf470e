#pragma once

#include <string>
#include <string_view>

namespace velmora::catalogue {

// A query text as the engines' URLs carry it: "+" is a blank and %XX is the byte XX. A "%"
// not followed by two hex digits stays as it is.
std::string DecodeQueryText(std::string_view text);

// A URL path as sent: %XX is the byte XX, "+" stays a plus.
std::string DecodePercent(std::string_view text);

// A piece of a URL path: blanks become "%20" (so a title made from the link reads well) and
// every byte that is not an ASCII letter, digit or one of "-._~" becomes %XX.
std::string EncodePathPiece(std::string_view text);

// Text for HTML content and attribute values: & < > " ' are written as entities.
std::string EscapeHtml(std::string_view text);

// ASCII letters lowered; other bytes (UTF-8 included) unchanged.
std::string LowerAscii(std::string_view text);

}  // namespace velmora::catalogue
