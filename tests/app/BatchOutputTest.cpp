#include "app/BatchOutput.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(EscapeBatchFieldTest, WritesTheSeparatorsTheBackslashAndControlBytesAsEscapes) {
  const struct {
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

TEST(JudgeBatchRunTest, NoRequestOrOnlyFailuresEndWithStatusOne) {
  const RequestCounts none;
  const RequestCounts allFailed{4, 4, "Could not resolve proxy: nowhere"};
  const RequestCounts someFailed{4, 1, "Operation timed out"};
  const RequestCounts allWell{4, 0, ""};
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

}  // namespace
}  // namespace velmora
