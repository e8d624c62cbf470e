#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Appends to out a term as the Internet Archive's search (its Lucene query syntax) reads it as
// the term's words: every word with the syntax's special characters
// (+ - & | ! ( ) { } [ ] ^ " ~ * ? : \ /) escaped by a backslash and the operator words AND,
// OR and NOT quoted, the words joined by AND inside one pair of parentheses, so "Help!",
// "Night/Day Shift" and "Artist - Title" search their words instead of failing or turning a
// word into a NOT. Words are separated by blanks and tabs; a term without any is the empty
// phrase (""), which finds nothing. The result is query text, still to be percent-encoded.
void AppendArchiveQueryTerm(std::string& out, std::string_view term);

}  // namespace velmora
