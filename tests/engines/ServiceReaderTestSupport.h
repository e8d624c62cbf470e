#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engines/PageParsers.h"

namespace velmora {

// One candidate as a reader reported it, every field compared (the declared file type too).
struct Read {
  std::string link;
  int length = kUnknownLength;
  std::string title;
  std::string fileType;

  bool operator==(const Read&) const = default;
};

inline void PrintTo(const Read& r, std::ostream* os) {
  *os << "{\"" << r.link << "\", " << r.length << ", \"" << r.title << "\", \"" << r.fileType
      << "\"}";
}

// Runs one reader call and returns what it reported, checking that the count it returns is
// the number of candidates it reported.
inline std::vector<Read> Collect(const std::function<int(const OnCandidate&)>& read) {
  std::vector<Read> reported;
  const int count = read([&](const Candidate& c) {
    reported.push_back({c.link, c.length, c.title, c.fileType});
  });
  EXPECT_EQ(count, static_cast<int>(reported.size()));
  return reported;
}

// A page and everything a reader should take out of it.
struct ReaderCase {
  const char* name;
  std::string page;
  std::vector<Read> expected;
};

inline void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.name;
}

inline std::string ReaderCaseName(const ::testing::TestParamInfo<ReaderCase>& info) {
  return info.param.name;
}

}  // namespace velmora
