#include "downloads/DownloadFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "downloads/DownloadWorker.h"
#include "engines/EngineIndex.h"
#include "support/TempDir.h"
#include "ui/CodePage.h"

namespace velmora {
namespace {

constexpr char kMp3Link[] = "http://f.example/a.mp3";

std::string NameOfTitle(const std::string& title) {
  return DownloadFileNameFor(SearchResult{200, title, kMp3Link});
}

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST(DownloadFileNameForTest, EachUnsafeCharacterBecomesOneBlank) {
  const struct {
    std::string title;
    std::string name;
  } cases[] = {
      {"Harbour Lights.mp3", "Harbour Lights.mp3"},
      {"AC/DC: Live?", "AC DC  Live .mp3"},  // blanks are neither merged nor trimmed
      {"\\/:*?\"<>|a", "         a.mp3"},
      {"  a|b  ", "  a b  .mp3"},
      {"Caf\xC3\xA9 M\xC3\xA9lancolie.MP3", "Caf\xC3\xA9 M\xC3\xA9lancolie.MP3"},
      // A title that is not UTF-8 is Windows-1252 text, as the lists are; the name is UTF-8.
      {"Caf\xE9 song", "Caf\xC3\xA9 song.mp3"},
  };
  for (const auto& c : cases) EXPECT_EQ(NameOfTitle(c.title), c.name) << c.title;
}

// A control character in a name is cut or misread by file calls and terminals alike: a NUL
// ends the name early, so "victim\0 tail" would be the user's file "victim", and a C1 CSI
// starts a terminal's escape sequence as ESC [ does.
TEST(DownloadFileNameForTest, ControlCharactersBecomeBlanks) {
  const struct {
    std::string title;
    std::string name;
  } cases[] = {
      {std::string("victim\0 tail", 12), "victim  tail.mp3"},
      {std::string("album\0.mp3", 10), "album .mp3"},
      {"tab\there\r\nend\x7F", "tab here  end .mp3"},
      {"\x01x\x1F", " x .mp3"},
      {"\x20\x7E", " ~.mp3"},  // the printable ends of the range stay
      {"a\xC2\x9B"
       "31mb",
       "a 31mb.mp3"},
      {"a\x81z\x9D", "a z .mp3"},  // Windows-1252's undefined bytes are C1 controls
  };
  for (const auto& c : cases) EXPECT_EQ(NameOfTitle(c.title), c.name) << c.title;
}

// No name starts with a dot: "." and ".." name a folder, and a dot file is hidden (and may be
// a shell's start-up file). A title of dots and blanks alone names nothing and is "download".
TEST(DownloadFileNameForTest, NoNameStartsWithADot) {
  const std::pair<std::string, std::string> cases[] = {
      {".bashrc", "bashrc.mp3"},    {"..and more", "and more.mp3"}, {". x", " x.mp3"},
      {" .hidden", " .hidden.mp3"}, {".mp3", "download.mp3"},       {"...mp3", "download.mp3"},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(NameOfTitle(title), name) << title;
  for (const std::string& title : std::vector<std::string>{".", "..", "...", " ", " . ", ". .", "",
                                                           "/", std::string("\0", 1), "..\t"}) {
    EXPECT_EQ(NameOfTitle(title), "download.mp3") << title;
  }
  EXPECT_EQ(DownloadFileNameFor(SearchResult{-1, "..", "http://f.example/a.ogg"}), "download.ogg");
}

struct ExtensionCase {
  const char* title;
  const char* url;
  const char* fileType;
  const char* name;
};

// The extension says what the file is: the service's declared type, else the link's path,
// else ".mp3"; never the title's. A title's audio extension gives way to it, and any other
// extension of the title stays in the name before it. Every engine's hit alike.
TEST(DownloadFileNameForTest, TheExtensionIsTheFilesNeverTheTitles) {
  const ExtensionCase cases[] = {
      {"A - Song", "http://f.example/x/a%20song.mp3", "mp3", "A - Song.mp3"},
      {"A - Song", "http://f.example/a.OGG?x=1", "", "A - Song.ogg"},
      {"A - Song", "http://j.example/download/?trackid=1&format=mp32", "mp3", "A - Song.mp3"},
      {"A - Song", "http://j.example/get?id=1", "flac", "A - Song.flac"},
      {"Ann - One", "http://s.example/get?id=1", "ogg", "Ann - One.ogg"},
      {"A - Song", "http://j.example/get?f=a.ogg", "", "A - Song.mp3"},
      {"A - Song", "http://f.example/a.php", "", "A - Song.mp3"},
      {"Song", "http://f.example/a.wav", "ogg", "Song.ogg"},
      {"Song", "http://f.example/a.wav", "zip", "Song.wav"},
      {"Song", "http://f.example/a.wav", "x.ogg", "Song.wav"},
      // Every name a service gives MP3 is ".mp3", over the link's extension.
      {"Song", "http://f.example/a.wav", "mp32", "Song.mp3"},
      {"Song", "http://f.example/a.ogg", "MP31", "Song.mp3"},
      {"Song", "http://f.example/a.flac", "audio/mpeg", "Song.mp3"},
      {"Song", "http://f.example/a.m4a", "VBR MP3", "Song.mp3"},
      {"Song", "http://f.example/a.wav", "64Kbps MP3", "Song.mp3"},
      {"Birds and Nature.wav", "https://cdn.example/previews/1-hq.mp3", "mp3",
       "Birds and Nature.mp3"},
      {"Birds and Nature.wav", "https://cdn.example/previews/1-hq.mp3", "", "Birds and Nature.mp3"},
      {"A - Song.MP3", "http://f.example/a.ogg", "", "A - Song.ogg"},
      {"A - Song.MP3", "http://f.example/a.mp3", "", "A - Song.MP3"},
      {"A - Song.flac.mp3", "http://f.example/a.mp3", "", "A - Song.flac.mp3"},
      {"A: Song?", "http://f.example/a.opus#t", "", "A  Song .opus"},
      {"Mr. Smith - Song", "http://f.example/a.mp3", "", "Mr. Smith - Song.mp3"},
      {"done.txt", "http://f.example/1.mp3", "", "done.txt.mp3"},
      {"hits.m3u", "http://f.example/3.mp3", "", "hits.m3u.mp3"},
      {"config.ini", "http://f.example/5", "", "config.ini.mp3"},
      {"", "http://f.example/a.mp3", "", "download.mp3"},
  };
  for (const int engine :
       {-1, static_cast<int>(MetaSearch), static_cast<int>(BlogPlaylists), BlogPlaylists + 1}) {
    for (const ExtensionCase& c : cases) {
      const SearchResult hit{.lengthSec = 200,
                             .title = c.title,
                             .url = c.url,
                             .engine = engine,
                             .fileType = c.fileType};
      EXPECT_EQ(DownloadFileNameFor(hit), c.name) << engine << " " << c.title << " " << c.url;
    }
  }
}

// A partial file's name is the name and ".part", ".1.part" up to ".99.part": a longer name
// than 247 bytes would fit the file system while its partial file does not.
TEST(DownloadFileNameForTest, ALongTitleIsCutAtACharacterSoThatItsPartialFileFits) {
  EXPECT_EQ(MaxDownloadNameBytes(), 247u);
  const std::string cjk = "\xE6\xB5\xB7";
  const std::string emoji = "\xF0\x9F\x8E\xB5";
  const std::pair<SearchResult, std::string> longTitles[] = {
      {{200, std::string(243, 'a'), kMp3Link}, std::string(243, 'a') + ".mp3"},
      {{200, std::string(244, 'a'), kMp3Link}, std::string(243, 'a') + ".mp3"},
      {{200, std::string(251, 'a'), kMp3Link}, std::string(243, 'a') + ".mp3"},
      {{200, std::string(300, 'a') + ".wav", kMp3Link}, std::string(243, 'a') + ".mp3"},
      {{200, std::string(300, 'a'), "http://f.example/a.flac"}, std::string(242, 'a') + ".flac"},
      {{200, Repeated(cjk, 90), kMp3Link}, Repeated(cjk, 81) + ".mp3"},
      {{200, "x" + Repeated(cjk, 90), kMp3Link}, "x" + Repeated(cjk, 80) + ".mp3"},
      {{200, Repeated(emoji, 70), kMp3Link}, Repeated(emoji, 60) + ".mp3"},
      {{200, std::string(250, '\xE9'), kMp3Link}, Repeated("\xC3\xA9", 121) + ".mp3"},
  };
  testing::TempDir dir;
  for (const auto& [hit, expected] : longTitles) {
    const std::string name = DownloadFileNameFor(hit);
    EXPECT_EQ(name, expected) << hit.title.size();
    EXPECT_TRUE(IsUtf8(name));
    // The file system's own word: the last partial file's name can be made.
    const std::string last = PartialFilePath(dir.File(name), kPartialFileNames - 1);
    const int fd = ::open(last.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << name.size() << ": " << std::strerror(errno);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(last.c_str());
    }
  }
}

// The mark of a hit already downloaded passes over the hits whose titles surely do not give an
// arrived file's name; every title's own name must pass.
TEST(MayBeDownloadFileNameOfTest, EveryTitlesOwnNamePassesAndOthersMostlyDoNot) {
  const std::string titles[] = {"Song",
                                "A: Song?",
                                "/abc",
                                "\x01x",
                                ".bashrc",
                                "..",
                                "",
                                ". x",
                                "Caf\xE9 \x80\x80\x80\x80\x80\x80",
                                "a\xC2\x9B\xC2\x9B\xC2\x9B\xC2\x9B\xC2\x9B",
                                std::string(300, 'a') + ".wav",
                                "Birds and Nature.wav"};
  for (const std::string& title : titles) {
    for (const char* url : {kMp3Link, "http://f.example/a.flac", "http://f.example/get?id=1"}) {
      const std::string name = DownloadFileNameFor(SearchResult{200, title, url});
      EXPECT_TRUE(MayBeDownloadFileNameOf(title, name)) << title << " " << name;
    }
  }
  EXPECT_FALSE(MayBeDownloadFileNameOf("Song", "Other Song.mp3"));
  EXPECT_FALSE(MayBeDownloadFileNameOf("Song", "Ballad.mp3 (long)"));
  EXPECT_FALSE(MayBeDownloadFileNameOf("Ann Vance - One", "Bob Vance - One.mp3"));
}

TEST(NumberedFileNameTest, PutsTheNumberBeforeTheExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"Song.mp3", "Song (2).mp3"},
      {"Song", "Song (2)"},
      {"a.b.mp3", "a.b (2).mp3"},
      {".hidden", ".hidden (2)"},
      {"Mr. Smith - Song", "Mr. Smith - Song (2)"},
      {"Song.", "Song (2)."},
  };
  for (const auto& [name, numbered] : cases) EXPECT_EQ(NumberedFileName(name, 2), numbered);
  EXPECT_EQ(NumberedFileName("Song.mp3", 12), "Song (12).mp3");
}

// The number and the extension stay; what makes room is the end of the name before them, cut
// at a character.
TEST(NumberedFileNameTest, ALongNameGivesRoomForTheNumber) {
  const std::string cjk = "\xE6\xB5\xB7";
  EXPECT_EQ(NumberedFileName(std::string(243, 'a') + ".mp3", 2),
            std::string(239, 'a') + " (2).mp3");
  EXPECT_EQ(NumberedFileName(std::string(243, 'a') + ".mp3", 100),
            std::string(237, 'a') + " (100).mp3");
  EXPECT_EQ(NumberedFileName(Repeated(cjk, 81) + ".mp3", 2), Repeated(cjk, 79) + " (2).mp3");
  EXPECT_EQ(NumberedFileName(std::string(240, 'a') + ".mp3", 2),
            std::string(239, 'a') + " (2).mp3");
  EXPECT_EQ(NumberedFileName(std::string(200, 'a') + ".mp3", 2),
            std::string(200, 'a') + " (2).mp3");
}

TEST(DownloadNamesTest, ALaterNameGivenOrReservedInAnyCaseIsNumbered) {
  DownloadNames names;
  names.Reserve("done.mp3");
  EXPECT_EQ(names.Take("Song.mp3"), "Song.mp3");
  EXPECT_EQ(names.Take("song.MP3"), "song (2).MP3");
  EXPECT_EQ(names.Take("Song.mp3"), "Song (3).mp3");
  EXPECT_EQ(names.Take("Song (2).mp3"), "Song (2) (2).mp3");
  EXPECT_EQ(names.Take("Done.mp3"), "Done (2).mp3");
  EXPECT_EQ(names.Take("Other.ogg"), "Other.ogg");
}

}  // namespace
}  // namespace velmora
