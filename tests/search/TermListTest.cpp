/*
 * Checks how the text of a term list becomes terms. SplitTermLines divides the text at CR LF, lone
 * LF or lone CR, drops empty lines, cuts long ones and judges the encoding in the same pass, while
 * CutTerm is tried alone on single lines and ListLineEnd on the choice of line end. Tables of
 * named cases feed the parameterised tests, and further tests cover random bytes, a megabyte line
 * and 200000 lines. SplitTermLines gives spans, so TermsOf reads them in their text before the
 * results are compared.
 */
#include "search/TermList.h"
#include "ui/CodePage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Terms = std::vector<std::string>;

// The terms of a list text as strings: the views SplitTermLines gives, read in the text.
Terms TermsOf(std::string_view text) {
  Terms terms;
  // The loop's reference to the terms member keeps the returned temporary alive until the loop
  // ends. A span has meaning just with the text it was made from, so each is read in the same text
  // and copied into a string of its own.
  for (const TermSpan& span : SplitTermLines(text).terms) terms.emplace_back(span.In(text));
  return terms;
}

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Characters and bytes differ for these two: 255 euro signs are 765 bytes and 255 emoji are 1020,
// so a cut that counted bytes would fail the cases built from them.
const std::string kEuro = "\xE2\x82\xAC";       // three bytes
const std::string kEmoji = "\xF0\x9F\x8E\xB5";  // four bytes

// The name becomes the last part of the test's name, so it has to be letters and digits and be
// unique in its table.
struct SplitCase {
  const char* name;
  std::string text;
  Terms expected;
};

// GoogleTest finds this overload through the namespace of SplitCase and prints the name for the
// parameter, in place of the struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitTermLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTermLinesTest, GivesTheTermsOfTheLines) {
  EXPECT_EQ(TermsOf(GetParam().text), GetParam().expected);
}

// A literal is split after \xBF where the next letter is a to f, because a hex escape would take
// that letter as another digit. The NUL case passes its length, 6, since a string made from the
// bare literal would end at the first NUL. In the Windows-1252 case 0xE9 could lead a three-byte
// sequence, but another 0xE9 follows instead of a continuation byte, so each byte counts as one
// character and 255 bytes stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTermLinesTest,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"OnlyLineEnds", "\r\n\r\n", {}},
                      SplitCase{"TwoLinesWithFinalLineEnd",
                                "artist one\r\nartist two\r\n",
                                {"artist one", "artist two"}},
                      SplitCase{"TwoLinesWithoutFinalLineEnd",
                                "artist one\r\nartist two",
                                {"artist one", "artist two"}},
                      SplitCase{"EmptyLinesSkipped", "a\r\n\r\n\r\n\r\nb", {"a", "b"}},
                      SplitCase{"BlanksAreATerm", "   \r\n", {"   "}},
                      SplitCase{"NothingTrimmed", " a \r\n\tb\t", {" a ", "\tb\t"}},
                      SplitCase{"DuplicatesKept", "a\r\na\r\n", {"a", "a"}},
                      // Notepad starts a UTF-8 file with a byte order mark: it is no part of
                      // the first song's name, and a mark alone on its line is no term.
                      SplitCase{"ByteOrderMarkIsNoPartOfTheFirstTerm",
                                "\xEF\xBB\xBF"
                                "artist one\r\nartist two\r\n",
                                {"artist one", "artist two"}},
                      SplitCase{"ByteOrderMarkAloneIsNoTerm", "\xEF\xBB\xBF\r\nb", {"b"}},
                      SplitCase{"ByteOrderMarkOnlyFirst",
                                "a\r\n\xEF\xBB\xBF"
                                "b",
                                {"a",
                                 "\xEF\xBB\xBF"
                                 "b"}},
                      SplitCase{"LoneLfEndsALine", "one\ntwo\nthree\n", {"one", "two", "three"}},
                      SplitCase{"LfLfIsAnEmptyLine", "a\n\nb", {"a", "b"}},
                      SplitCase{"LfCrIsTwoLineEnds", "a\n\rb\n\r", {"a", "b"}},
                      SplitCase{"OnlyLfs", "\n\n\n", {}},
                      SplitCase{"LoneCrEndsALineAndKeepsTheNextByte", "a\rxb", {"a", "xb"}},
                      SplitCase{"CrCrIsAnEmptyLine", "a\r\rb", {"a", "b"}},
                      SplitCase{"FinalLoneCr", "a\r", {"a"}},
                      SplitCase{"LoneCrEndings", "a\rb\r", {"a", "b"}},
                      SplitCase{"FinalCrBeforeOneByte", "a\rx", {"a", "x"}},
                      SplitCase{"MixedEndings", "a\r\nb\rc\nd\r\ne", {"a", "b", "c", "d", "e"}},
                      SplitCase{"LongUtf8LineCutAfter255Characters",
                                Repeat(kEuro, 300) + "\r\nnext",
                                {Repeat(kEuro, 255), "next"}},
                      SplitCase{"LongWindows1252LineCutAfter255Bytes",
                                std::string(300, '\xE9') + "\rnext",
                                {std::string(255, '\xE9'), "next"}},
                      SplitCase{"NulKeptInsideTerm",
                                std::string("a\0b\r\n\0", 6),
                                {std::string("a\0b", 3), std::string("\0", 1)}}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return param.param.name; });

// The flag is the answer expected for the whole text, not for one line or for the terms that are
// kept.
struct EncodingCase {
  const char* name;
  std::string text;
  bool utf8;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitTermLinesEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// The split judges the encoding of the whole text as IsUtf8 does, line ends and cut-off bytes
// included, so the window reads the list once.
TEST_P(SplitTermLinesEncodingTest, JudgesTheWholeText) {
  // Both functions are held to the same expected value: a wrong row in the table fails here as
  // well, while a split that disagrees with IsUtf8 fails the next check alone.
  EXPECT_EQ(IsUtf8(GetParam().text), GetParam().utf8) << "the case itself";
  EXPECT_EQ(SplitTermLines(GetParam().text).utf8, GetParam().utf8);
}

// In the SequenceBroken cases, 0xC3 and 0xA9 would form a valid character if the line end between
// them were left out of the judgement, so the answer must be false. In BadByteAfterTheCut, 0xFF
// comes after 300 letters, beyond the 255 that the term keeps, so the flag has to cover bytes that
// no term holds. Overlong is a two-byte form of the slash, which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTermLinesEncodingTest,
    ::testing::Values(EncodingCase{"Empty", "", true},
                      EncodingCase{"OnlyLineEnds", "\r\n\r\r\n", true},
                      EncodingCase{"Ascii", "a\r\nb\rc\nd", true},
                      EncodingCase{"Utf8", "caf\xC3\xA9\r\n" + kEmoji + "\r\n", true},
                      EncodingCase{"Windows1252", "caf\xE9\r\nabc\r\n", false},
                      EncodingCase{"BadByteInALaterLine", "abc\r\n" + kEuro + "\r\nx\xFFy", false},
                      EncodingCase{"SequenceBrokenByCr",
                                   "a\xC3\r\n\xA9"
                                   "b",
                                   false},
                      EncodingCase{"SequenceBrokenByLoneLf",
                                   "a\xC3\n\xA9"
                                   "b",
                                   false},
                      EncodingCase{"BadByteAfterTheCut", std::string(300, 'a') + "\xFF\r\nb",
                                   false},
                      EncodingCase{"Utf8AfterTheCut", Repeat(kEuro, 300) + "\r\n", true},
                      EncodingCase{"TruncatedAtTheEnd", "abc\r\n\xE2\x82", false},
                      EncodingCase{"Overlong", "\xC0\xAF\r\n", false}),
    [](const ::testing::TestParamInfo<EncodingCase>& param) { return param.param.name; });

TEST(SplitTermLines, BinaryDataNeverGivesAnEmptyOrOverlongTerm) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string data(256 * 1024, '\0');
  for (char& byte : data) byte = static_cast<char>(random());
  for (const std::string& term : TermsOf(data)) {
    EXPECT_FALSE(term.empty());
    // A UTF-8 character takes at most four bytes, so 255 characters bound a term at 1020 bytes.
    EXPECT_LE(term.size(), 4 * kMaxTermChars);
    EXPECT_EQ(term.find('\r'), std::string::npos);
    EXPECT_EQ(term.find('\n'), std::string::npos);
  }
}

TEST(SplitTermLines, CutsAMegabyteLineAfter255Characters) {
  const std::string line(1024 * 1024, 'x');
  const Terms terms = TermsOf(line + "\r\nnext");
  // The rest of the long line is dropped and does not become further terms, so the count is 2. The
  // check is an ASSERT because terms[1] is read below.
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[0], std::string(kMaxTermChars, 'x'));
  EXPECT_EQ(terms[1], "next");
}

// Whichever line end a list uses, every line is a term of its own.
TEST(SplitTermLines, GivesEveryOneOf200000LinesWhateverTheirLineEnd) {
  for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
    // Names the line end, with its control characters escaped, in the message of a failure inside
    // this pass.
    SCOPED_TRACE(::testing::PrintToString(lineEnd));
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "term " + std::to_string(i) + lineEnd;
    const Terms terms = TermsOf(text);
    // Stops the test before front, back and terms[1] are read from a list that is too short.
    ASSERT_EQ(terms.size(), 200000u);
    EXPECT_EQ(terms.front(), "term 0");
    EXPECT_EQ(terms[1], "term 1");
    EXPECT_EQ(terms.back(), "term 199999");
  }
}

// In each row the expected text is a prefix of the line: a cut takes bytes off the end and changes
// none of those before it.
struct CutCase {
  const char* name;
  std::string line;
  std::string expected;
};

void PrintTo(const CutCase& c, std::ostream* os) {
  *os << c.name;
}

class CutTermTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTermTest, KeepsTheFirst255Characters) {
  EXPECT_EQ(CutTerm(GetParam().line), GetParam().expected);
}

// In MixedSequences each piece is three characters, so 255 characters are 85 pieces. In
// StrayContinuationBytes a letter and the next three 0x80 bytes count as one character and the
// fourth 0x80 as another, two for each piece: 127 pieces make 254, and the 255th is the letter
// with three bytes. With no lead before them, 0x80 bytes count singly, so 255 of 300 stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutTermTest,
    ::testing::Values(
        CutCase{"Short", "abc", "abc"}, CutCase{"Empty", "", ""},
        CutCase{"Exactly255", std::string(255, 'a'), std::string(255, 'a')},
        CutCase{"Ascii256", std::string(256, 'a'), std::string(255, 'a')},
        // 254 ASCII then a euro sign that is the 255th character: it is kept whole.
        CutCase{"SequenceAtTheLimitKept", std::string(254, 'a') + kEuro + "b",
                std::string(254, 'a') + kEuro},
        // The 256th character is a euro sign: none of its bytes is kept.
        CutCase{"SequenceBeyondTheLimitDropped", std::string(255, 'a') + kEuro,
                std::string(255, 'a')},
        CutCase{"FourByteSequences", Repeat(kEmoji, 300), Repeat(kEmoji, 255)},
        CutCase{"MixedSequences", Repeat("a" + kEuro + kEmoji, 100),
                Repeat("a" + kEuro + kEmoji, 85)},
        // A fifth byte after a lead is a character of its own, as is a line-initial one.
        CutCase{"StrayContinuationBytes", Repeat("a\x80\x80\x80\x80", 200),
                Repeat("a\x80\x80\x80\x80", 127) + "a\x80\x80\x80"},
        CutCase{"OnlyContinuationBytes", std::string(300, '\x80'), std::string(255, '\x80')}),
    [](const ::testing::TestParamInfo<CutCase>& param) { return param.param.name; });

// The first line end decides even when later ones differ: "a\nb\r\n" gives LF. A CR directly
// before an LF is taken with it as one CR LF, and a text without a line end gives CR LF.
TEST(ListLineEnd, IsTheListsFirstLineEndOrElseCrLf) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\r\n", "\n"}, {"a\r\nb\n", "\r\n"},    {"a\rb\n", "\r"}, {"a\r", "\r"},
      {"\r\n", "\r\n"},   {"no line end", "\r\n"}, {"", "\r\n"},
  };
  for (const auto& [text, lineEnd] : cases) {
    EXPECT_EQ(ListLineEnd(text), lineEnd) << ::testing::PrintToString(text);
  }
}

// 1020 is 255 characters of four bytes each, the longest a cut term can be.
TEST(CutTerm, NeverExceeds1020Bytes) {
  EXPECT_EQ(CutTerm(Repeat(kEmoji, 1000)).size(), 1020u);
}

}  // namespace
}  // namespace velmora
