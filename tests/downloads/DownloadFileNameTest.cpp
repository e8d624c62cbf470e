#include "downloads/DownloadFileName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(MakeDownloadFileNameTest, EachUnsafeCharacterBecomesOneBlankAndNothingElseChanges) {
  const struct {
    std::string title;
    std::string name;
  } cases[] = {
      {"Harbour Lights.mp3", "Harbour Lights.mp3"},
      {"AC/DC: Live?", "AC DC  Live "},  // blanks are neither merged nor trimmed
      {"\\/:*?\"<>|a", "         a"},
      {"  a|b  ", "  a b  "},
      {"Caf\xC3\xA9 M\xC3\xA9lancolie.MP3", "Caf\xC3\xA9 M\xC3\xA9lancolie.MP3"},
      {"Caf\xE9 song", "Caf\xE9 song"},  // 8-bit bytes stay; the window decides how to show them
      {".hidden", ".hidden"},
      {"..and more", "..and more"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeDownloadFileName(c.title), c.name) << c.title;
  }
}

// A control byte in a name is cut or misread by file calls and terminals alike: a NUL ends
// the name early, so "victim\0 tail" would be the user's file "victim".
TEST(MakeDownloadFileNameTest, ControlBytesBecomeBlanks) {
  const struct {
    std::string title;
    std::string name;
  } cases[] = {
      {std::string("victim\0 tail", 12), "victim  tail"},
      {std::string("album\0.mp3", 10), "album .mp3"},
      {"tab\there\r\nend\x7F", "tab here  end "},
      {"\x01x\x1F", " x "},
      {"\x20\x7E", " ~"},  // the printable ends of the range stay
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeDownloadFileName(c.title), c.name) << c.title;
  }
}

// "." and ".." name the folder the dialog opens in and its parent; a name of dots and blanks
// alone is no file name either, and neither is an empty one.
TEST(MakeDownloadFileNameTest, NamesOfOnlyDotsAndBlanksBecomeDownloadMp3) {
  for (const std::string& title : std::vector<std::string>{".", "..", "...", " ", " . ", ". .", "",
                                                           "/", std::string("\0", 1), "..\t"}) {
    EXPECT_EQ(MakeDownloadFileName(title), "download.mp3") << title;
  }
}

}  // namespace
}  // namespace velmora
