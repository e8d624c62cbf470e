#include "app/BatchOutput.h"
#include "app/BatchPrint.h"
#include "app/BatchText.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// The first engine after the original four: the built-in services'.
constexpr int kFirstServiceEngine = 4;

TEST(EscapeBatchFieldTest, WritesTheSeparatorsTheBackslashAndControlBytesAsEscapes) {
  const struct {
    // The NUL row gives its length, 3 + 1 + 4 = 8, because a view built from the literal alone
    // would end at the NUL.
    std::string_view field;
    std::string escaped;
  } cases[] = {
      {"plain title.mp3", "plain title.mp3"},
      {"a\tb", "a\\tb"},
      {"line\r\nforged\tfield", "line\\r\\nforged\\tfield"},
      {"C:\\music\\t.mp3", "C:\\\\music\\\\t.mp3"},
      {"\\n", "\\\\n"},
      {"", ""},
      {std::string_view("nul\0byte", 8), "nul\\x00byte"},
      {"bell\a esc\x1B del\x7F", "bell\\x07 esc\\x1B del\\x7F"},
      {"\x1F\x20", "\\x1F "},
      {"caf\xC3\xA9 \xE9", "caf\xC3\xA9 \xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeBatchField(c.field), c.escaped) << c.field;
}

// Long fields are looked at eight bytes at a time: every byte value, at every place in and
// around such a block, is escaped as a short field's would be.
TEST(EscapeBatchFieldTest, EveryByteAnywhereInALongFieldIsEscapedAsAlone) {
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    // The expected form comes from the same function, so this test proves only that long and short
    // fields agree; the table above fixes what the short forms are.
    const std::string alone = EscapeBatchField(std::string_view(&byte, 1));
    // Twenty bytes make two blocks of eight and four left over, so the byte visits both blocks and
    // the tail.
    for (std::size_t at = 0; at < 20; ++at) {
      std::string field(20, 'a');
      field[at] = byte;
      // For a tab at place 3 this is three letters, the two characters of its escape, then 19 - 3
      // = 16 letters.
      const std::string expected = std::string(at, 'a') + alone + std::string(19 - at, 'a');
      ASSERT_EQ(EscapeBatchField(field), expected) << "byte " << value << " at " << at;
    }
  }
  // Bytes that sit next to the escaped ones in value stay as they are.
  EXPECT_EQ(EscapeBatchField("  ~~[[]]\x80\xFF\x20\x7E\x5B\x5D!!"),
            "  ~~[[]]\x80\xFF\x20\x7E\x5B\x5D!!");
}

TEST(JudgeBatchRunTest, NoRequestOrOnlyFailuresEndWithStatusOne) {
  const RequestCounts none;
  const RequestCounts allFailed{4, 4, "Could not resolve proxy: nowhere", {}};
  const RequestCounts someFailed{4, 1, "Operation timed out", {}};
  const RequestCounts allWell{4, 0, "", {}};
  const struct {
    BatchRunFacts facts;
    int status;
    std::string message;
  } cases[] = {
      {{0, 1, 6, none}, 1, "velmora: the list holds no search terms"},
      {{3, 0, 6, none}, 1, "velmora: no engine is enabled"},
      {{3, 1, 0, none}, 1, "velmora: maximum simultaneous searches is below 1"},
      {{3, 1, 6, none}, 1, "velmora: no request was made (no search could be started)"},
      {{3, 2, 6, allFailed},
       1,
       "velmora: 4 of 4 requests failed; the first: Could not resolve proxy: nowhere"},
      {{3, 2, 6, someFailed}, 0, "velmora: 1 of 4 requests failed; the first: Operation timed out"},
      {{3, 2, 6, allWell}, 0, ""},
  };
  for (const auto& c : cases) {
    const BatchVerdict verdict = JudgeBatchRun(c.facts);
    EXPECT_EQ(verdict.status, c.status) << c.message;
    EXPECT_EQ(verdict.message, c.message);
  }
}

// Each engine that had failures gets a line of its own after the run's count, in table order,
// its label and its first reason escaped as the output's fields are; an engine without
// failures gets none.
TEST(JudgeBatchRunTest, SaysWhichEnginesFailedAndWhy) {
  const RequestCounts counts{
      9,
      6,
      "Internet Archive: Cannot parse\r\nvelmora: forged",
      {{MetaSearch, 3, 0, ""},
       {kFirstServiceEngine, 3, 1, "HTTP 429 Too Many Requests"},
       {kFirstServiceEngine + 1, 2, 2, "Internet Archive: Cannot parse\r\nvelmora: forged"},
       {99, 1, 1, "Jamendo: Invalid Client Id (code 5)"}}};
  const BatchVerdict verdict = JudgeBatchRun({2, 4, 6, counts});
  EXPECT_EQ(verdict.status, 0);
  EXPECT_EQ(verdict.message,
            "velmora: 6 of 9 requests failed; the first: Internet Archive: Cannot parse\\r\\n"
            "velmora: forged\n"
            "velmora: " +
                std::string(EngineLabel(kFirstServiceEngine)) +
                ": 1 of 3 requests failed; the first: HTTP 429 Too Many Requests\n"
                "velmora: " +
                std::string(EngineLabel(kFirstServiceEngine + 1)) +
                ": 2 of 2 requests failed; the first: Internet Archive: Cannot parse\\r\\n"
                "velmora: forged\n"
                "velmora: engine 99: 1 of 1 requests failed; the first: Jamendo: Invalid Client "
                "Id (code 5)");
}

// Once a text is not valid UTF-8, its bytes are converted one by one: the cut pair E2 82 in the
// last row becomes U+00E2 and U+201A, five bytes in UTF-8.
TEST(BatchTextAsUtf8Test, KeepsUtf8AndReadsAnythingElseAsWindows1252) {
  const struct {
    std::string_view bytes;
    std::string text;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x93quoted\x94 \x80", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"},
      // One bad byte makes the whole text Windows-1252, as a list is read in the window.
      {"\xC3\xA9 \xE9", "\xC3\x83\xC2\xA9 \xC3\xA9"},
      // Undefined in the code page: the Latin-1 control character of that number.
      {"\x81\x9D", "\xC2\x81\xC2\x9D"},
      // Overlong, surrogate and past U+10FFFF forms are not UTF-8.
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"cut \xE2\x82", "cut \xC3\xA2\xE2\x80\x9A"},
  };
  for (const auto& c : cases) EXPECT_EQ(BatchTextAsUtf8(c.bytes), c.text) << c.bytes;
}

// A name or a reason quoted in a message reads as the window's messages read it (Qt's UTF-8
// reading): every string of up to three bytes from lead, continuation, forbidden and ASCII
// bytes and a byte order mark's comes out as Qt's QString::fromUtf8 gives it back.
TEST(MessageTextOfTest, ReadsBytesAsQtReadsUtf8) {
  const struct {
    std::string_view bytes;
    std::string text;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xEF\xBB\xBFlist", "list"},
      {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageTextOf(c.bytes), c.text) << c.bytes;

  const std::string pool = "A\x80\xBB\xBF\xC0\xC2\xE0\xE2\xED\xEF\xF0\xF4\xF5\xFF";
  std::vector<std::string> texts{""};
  std::size_t longest = 0;  // where the texts of the greatest length so far begin
  for (int length = 1; length <= 3; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = longest; i < end; ++i) {
      for (const char byte : pool) texts.push_back(texts[i] + byte);
    }
    longest = end;
  }
  for (const std::string& bytes : texts) {
    const QByteArray read =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8();
    ASSERT_EQ(MessageTextOf(bytes), read.toStdString()) << ::testing::PrintToString(bytes);
  }
}

TEST(BatchMessageLineTest, FillsTheMessageOnOneLineWithEscapedTexts) {
  EXPECT_EQ(BatchMessageLine("Could not read the term list \"%1\":\n%2", "l\xE9st\n.txt",
                             "No such file or directory"),
            "Could not read the term list \"l\xEF\xBF\xBDst\\n.txt\": No such file or directory");
  EXPECT_EQ(BatchMessageLine("\"%1\" is not ours.\nOurs is \"%2\".", "%2 a\tb", "c\x01"),
            "\"%2 a\\tb\" is not ours. Ours is \"c\\x01\".")
      << "a marker inside a text stays as it is";
}

// The counts must follow the whole term, so "Band (2/2)" labelled "Band (2/2) (0/7)" gives 0 of 7
// and not 2 of 2. A label that does not fit gives zeros.
TEST(CountsOfLabelTest, ReadsTheCountsAfterTheTerm) {
  const struct {
    std::string_view term;
    std::string_view label;
    int accepted;
    int found;
  } cases[] = {
      {"Band", "Band (1/3)", 1, 3},  {"Band (2/2)", "Band (2/2) (0/7)", 0, 7},
      {"Band", "Band", 0, 0},  // not searched
      {"Band", "Band (x/3)", 0, 0},  {"Band", "Band (1/3", 0, 0},
      {"Band", "Other (1/3)", 0, 0},
  };
  for (const auto& c : cases) {
    const TermCounts counts = CountsOfLabel(c.term, c.label);
    EXPECT_EQ(counts.accepted, c.accepted) << c.label;
    EXPECT_EQ(counts.found, c.found) << c.label;
  }
}

TEST(JsonLinesTest, WriteNumbersAsNumbersAndEscapeEveryText) {
  // The braces hold found before accepted, the reverse of a label, where "(3/12)" would mean 3
  // accepted of 12 found.
  EXPECT_EQ(JsonTermLine("Caf\xE9", {12, 3}),
            "{\"term\":\"Caf\xC3\xA9\",\"found\":12,\"accepted\":3}");
  const SearchResult hit{245, "Say \"Hi\" C:\\x\t\x01", "http://f.example/a.mp3", MetaSearch};
  EXPECT_EQ(JsonHitLine("t", hit),
            "{\"term\":\"t\",\"title\":\"Say \\\"Hi\\\" C:\\\\x\\t\\u0001\",\"length\":245,"
            "\"url\":\"http://f.example/a.mp3\",\"engine\":\"" +
                std::string(EngineKey(MetaSearch)) + "\"}");
  // A length or engine of -1 is written as null, without quotes, rather than as a number.
  const SearchResult unknown{-1, "x", "u", -1};
  EXPECT_EQ(JsonHitLine("t", unknown),
            "{\"term\":\"t\",\"title\":\"x\",\"length\":null,\"url\":\"u\",\"engine\":null}");
}

}  // namespace
}  // namespace velmora
