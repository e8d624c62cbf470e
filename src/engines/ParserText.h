#pragma once

#include <string.h>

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

// Where marker first occurs in text at or after from (npos when nowhere), as
// std::string_view::find answers, for a marker whose first byte is common in pages: glibc's
// memmem scans in linear time however many bytes of the text begin like the marker, where
// find restarts at every copy of the marker's first byte (a page padded with blanks meets
// " sec.<" at every blank). For a marker with a rare first byte find is the faster.
inline std::size_t FindMarker(std::string_view text, std::string_view marker,
                              std::size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  const void* found = memmem(text.data() + from, text.size() - from, marker.data(), marker.size());
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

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
