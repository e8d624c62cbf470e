#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engines/PageParsers.h"

namespace velmora {

inline bool operator==(const Candidate& a, const Candidate& b) {
  return a.link == b.link && a.length == b.length && a.title == b.title;
}

inline void PrintTo(const Candidate& c, std::ostream* os) {
  *os << "{link \"" << c.link << "\", length " << c.length << ", title \"" << c.title << "\"}";
}

// A candidate of the parsers that give no title.
inline Candidate Hit(std::string link, int length) {
  return {std::move(link), length, {}};
}

using PageParser = std::optional<Candidate> (*)(std::string_view&);

// Calls parser until it yields nothing and returns what it yielded, checking the contract on
// the way: a call that yields shortens the text to a suffix of it, and once the parser has
// yielded nothing it keeps doing so without touching the text.
inline std::vector<Candidate> TakeAll(PageParser parser, std::string_view& text) {
  std::vector<Candidate> taken;
  for (;;) {
    const std::string_view before = text;
    std::optional<Candidate> candidate = parser(text);
    if (!candidate) break;
    EXPECT_LT(text.size(), before.size()) << "a call that yields must use up text";
    EXPECT_EQ(text.data() + text.size(), before.data() + before.size()) << "not a suffix";
    taken.push_back(std::move(*candidate));
    if (text.size() >= before.size()) break;
  }
  const std::string_view after = text;
  EXPECT_EQ(parser(text), std::nullopt);
  EXPECT_EQ(text, after);
  return taken;
}

// One hand-written page and everything the parser should take out of it.
struct ParseCase {
  const char* name;
  std::string page;
  std::vector<Candidate> candidates;
  std::string leftOver;
};

inline std::string ParseCaseName(const ::testing::TestParamInfo<ParseCase>& info) {
  return info.param.name;
}

}  // namespace velmora
