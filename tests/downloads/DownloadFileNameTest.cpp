#include "downloads/DownloadFileName.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MakeDownloadFileNameTest, EachUnsafeCharacterBecomesOneBlankAndNothingElseChanges) {
  const struct {
    std::string title;
    std::string name;
  } cases[] = {
      {"Harbour Lights.mp3", "Harbour Lights.mp3"},
      {"AC/DC: Live?", "AC DC  Live "},  // blanks are neither merged nor trimmed
      {"\\/:*?\"<>|", "         "},
      {"  a|b  ", "  a b  "},
      {"Caf\xC3\xA9 M\xC3\xA9lancolie.MP3", "Caf\xC3\xA9 M\xC3\xA9lancolie.MP3"},
      {"", ""},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeDownloadFileName(c.title), c.name) << c.title;
  }
}

}  // namespace
}  // namespace velmora
