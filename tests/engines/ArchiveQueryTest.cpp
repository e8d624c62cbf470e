// The Internet Archive's search gets each term as its words, whatever characters they hold.
#include "engines/ArchiveQuery.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// The query already holds five characters when the term is appended and substr(5) drops just
// those, so an expected text matches only if the function adds after what is there rather than
// replacing it.
std::string Written(std::string_view term) {
  std::string query = "kept ";
  AppendArchiveQueryTerm(query, term);
  return query.substr(5);
}

TEST(ArchiveQueryTest, EscapesTheSyntaxAndGroupsTheWords) {
  // Words split at blanks and tabs only: "Night/Day Shift" is two words, the slash escaped inside
  // the first. Operators in capitals are quoted to stay plain words, while "and" passes as it is.
  // A term without words becomes a quoted empty text, so the group is never left empty.
  const std::pair<const char*, const char*> cases[] = {
      {"red sky", "(red AND sky)"},
      {"Help!", R"((Help\!))"},
      {"Night/Day Shift", R"((Night\/Day AND Shift))"},
      {"Marlow Vance - Harbour", R"((Marlow AND Vance AND \- AND Harbour))"},
      {"-live", R"((\-live))"},
      {"Simon & Garfunkel", R"((Simon AND \& AND Garfunkel))"},
      {"AC/DC", R"((AC\/DC))"},
      {R"(a+b c&&d e||f !g (h) {i} [j] ^k "l" ~m *n ?o p:q r\s t/u)",
       R"((a\+b AND c\&\&d AND e\|\|f AND \!g AND \(h\) AND \{i\} AND \[j\] AND \^k AND )"
       R"(\"l\" AND \~m AND \*n AND \?o AND p\:q AND r\\s AND t\/u))"},
      {"Black OR White", R"((Black AND "OR" AND White))"},
      {"AND NOT", R"(("AND" AND "NOT"))"},
      {"and or not Andy", "(and AND or AND not AND Andy)"},
      {"  two\tblanks  ", "(two AND blanks)"},
      {"Don't Look Down", "(Don't AND Look AND Down)"},
      {"Caf\xC3\xA9 M\xC3\xA9lancolie", "(Caf\xC3\xA9 AND M\xC3\xA9lancolie)"},
      {"", "(\"\")"},
      {"   ", "(\"\")"},
  };
  for (const auto& [term, query] : cases) EXPECT_EQ(Written(term), query) << term;
}

}  // namespace
}  // namespace velmora
