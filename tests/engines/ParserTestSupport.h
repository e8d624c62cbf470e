#pragma once

#include <gtest/gtest.h>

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

// Runs a page reader over page and returns what it read, checking that the count it returns
// is the number of candidates it reported.
inline std::vector<Candidate> ReadAll(PageReader reader, std::string_view page) {
  std::vector<Candidate> read;
  const int count = reader(page, [&](const Candidate& c) { read.push_back(c); });
  EXPECT_EQ(count, static_cast<int>(read.size()));
  return read;
}

// One hand-written page and everything the reader should take out of it.
struct ParseCase {
  const char* name;
  std::string page;
  std::vector<Candidate> candidates;
};

inline std::string ParseCaseName(const ::testing::TestParamInfo<ParseCase>& info) {
  return info.param.name;
}

}  // namespace velmora
