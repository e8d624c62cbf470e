#pragma once

#include <cstddef>
#include <string_view>

// Small text helpers shared by the page parsers; not part of the engines' interface.
namespace velmora::parser_text {

// Converts the two bytes of text at offsets first and first + 1 the way atoi converts a
// string of just those bytes. An offset outside the text stands for a byte that is not
// there: the field converts from the bytes that exist (none: 0), so nothing outside the
// text is ever read. A field with a sign reads as 0, so a length made of fields is never
// negative.
int TwoByteField(std::string_view text, std::ptrdiff_t first);

// The text without one carriage return at its end, if it has one.
inline std::string_view WithoutFinalCr(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// The empty view at the end of text: what is left once the whole text is used up. Keeping
// it at the end (rather than a default view) keeps every narrowing a suffix of the text.
inline std::string_view UsedUp(std::string_view text) {
  return text.substr(text.size());
}

}  // namespace velmora::parser_text
