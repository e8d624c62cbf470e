#include "downloads/DownloadFileName.h"

#include "engines/EngineIndex.h"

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

struct HitNameCase {
  int engine;
  const char* title;
  const char* url;
  const char* fileType;
  const char* name;
};

// A service's hit, titled "Artist - Song", is saved with its file's extension; the original
// engines' hits and a hit of no engine keep their titles' names as they always have.
TEST(DownloadFileNameForTest, AServicesHitGetsItsFilesExtension) {
  const int service = BlogPlaylists + 1;
  const HitNameCase cases[] = {
      {service, "A - Song", "http://f.example/x/a%20song.mp3", "mp3", "A - Song.mp3"},
      {service, "A - Song", "http://f.example/a.OGG?x=1", "", "A - Song.ogg"},
      {service, "A - Song", "http://j.example/download/?trackid=1&format=mp32", "mp3",
       "A - Song.mp3"},
      {service, "A - Song", "http://j.example/get?id=1", "flac", "A - Song.flac"},
      {service, "A - Song", "http://j.example/get?f=a.ogg", "", "A - Song.mp3"},
      {service, "A - Song.MP3", "http://f.example/a.ogg", "", "A - Song.MP3"},
      {service, "A: Song?", "http://f.example/a.opus#t", "", "A  Song .opus"},
      {service, "", "http://f.example/a.mp3", "", "download.mp3"},
      {BlogPlaylists, "A - Song", "http://f.example/a.mp3", "", "A - Song"},
      {MetaSearch, "a.mp3", "http://f.example/a.mp3", "", "a.mp3"},
      {-1, "A - Song", "http://f.example/a.mp3", "mp3", "A - Song"},
  };
  for (const HitNameCase& c : cases) {
    const SearchResult hit{200, c.title, c.url, c.engine, c.fileType};
    EXPECT_EQ(DownloadFileNameFor(hit), c.name) << c.engine << " " << c.title << " " << c.url;
  }
}

}  // namespace
}  // namespace velmora
