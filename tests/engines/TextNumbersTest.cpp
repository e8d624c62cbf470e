/*
 * Feeds a table of texts to AtoiPrefix and compares each returned int, with one test per row.
 * Leading whitespace and one optional sign are accepted, and digits count up to the first other
 * byte. A text with no number there gives 0, and a value outside int stops at INT_MAX or INT_MIN.
 */
#include "engines/TextNumbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace velmora {
namespace {

struct AtoiCase {
  std::string text;
  int expected;
};

// Long texts are shown by their start only, to keep the test names short.
void PrintTo(const AtoiCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text.substr(0, 24));
}

class AtoiPrefixTest : public ::testing::TestWithParam<AtoiCase> {};

TEST_P(AtoiPrefixTest, ConvertsTheLeadingNumber) {
  EXPECT_EQ(AtoiPrefix(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// The text with a zero byte needs its length of 3 passed, and the expected 4 shows that reading
// stops at that byte. Its literal is split because "\05" would be one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtoiPrefixTest,
    ::testing::Values(AtoiCase{"", 0}, AtoiCase{"   ", 0}, AtoiCase{"42", 42}, AtoiCase{"007", 7},
                      AtoiCase{"-5", -5}, AtoiCase{"  +7x", 7}, AtoiCase{" \t\n\v\f\r12", 12},
                      AtoiCase{"-", 0}, AtoiCase{"+", 0}, AtoiCase{"--5", 0}, AtoiCase{"+-5", 0},
                      AtoiCase{"- 5", 0}, AtoiCase{"12 34", 12}, AtoiCase{"0x1A", 0},
                      AtoiCase{"abc", 0},
                      AtoiCase{std::string("4\0"
                                           "5",
                                           3),
                               4},
                      AtoiCase{"2147483647", INT_MAX}, AtoiCase{"2147483648", INT_MAX},
                      AtoiCase{"-2147483648", INT_MIN}, AtoiCase{"-2147483649", INT_MIN},
                      AtoiCase{"99999999999999999999999", INT_MAX},
                      AtoiCase{"-99999999999999999999999", INT_MIN},
                      AtoiCase{std::string(10000, '9'), INT_MAX}));

}  // namespace
}  // namespace velmora
