/*
 * Splits a term in one pass and appends each word to the caller's string as it is found, without
 * building a list.
 */
#include "engines/ArchiveQuery.h"

namespace velmora {
namespace {

constexpr std::string_view kSpecialCharacters = "+-&|!(){}[]^\"~*?:\\/";
constexpr std::string_view kWordSeparators = " \t";

bool IsOperatorWord(std::string_view word) {
  return word == "AND" || word == "OR" || word == "NOT";
}

void AppendWord(std::string& out, std::string_view word) {
  // The match is exact and case-sensitive, so "and" goes through the loop below and comes out
  // unchanged.
  if (IsOperatorWord(word)) {
    out.append("\"").append(word).append("\"");
    return;
  }
  for (const char c : word) {
    if (kSpecialCharacters.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
}

}  // namespace

void AppendArchiveQueryTerm(std::string& out, std::string_view term) {
  out += '(';
  bool first = true;
  while (!term.empty()) {
    const std::size_t start = term.find_first_not_of(kWordSeparators);
    if (start == std::string_view::npos) break;
    term.remove_prefix(start);
    const std::size_t end = term.find_first_of(kWordSeparators);
    if (!first) out += " AND ";
    AppendWord(out, term.substr(0, end));
    first = false;
    // After the last word end is npos, which substr clamps but remove_prefix does not, so the
    // remaining size is removed instead.
    term.remove_prefix(end == std::string_view::npos ? term.size() : end);
  }
  if (first) out += "\"\"";
  out += ')';
}

}  // namespace velmora
