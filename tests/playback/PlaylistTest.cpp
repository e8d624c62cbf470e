// Playlists byte for byte, and a playlist that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "playback/HandOver.h"
#include "playback/Playlist.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

TEST(FormatPlaylist, HeaderThenTwoLinesPerResultEachEndedByCrLf) {
  EXPECT_EQ(FormatPlaylist({}), "#EXTM3U\r\n") << "no results: the header alone";
  const std::vector<SearchResult> results = {
      {120, "Band - Song.mp3", "http://a.example/Band%20-%20Song.mp3"},
      {-1, "Title, with \"quotes\" #and comma", "http://b.example/x.mp3?a=1,2"},
      {0, "", ""},
  };
  EXPECT_EQ(FormatPlaylist(results),
            "#EXTM3U\r\n"
            "#EXTINF:120,Band - Song.mp3\r\nhttp://a.example/Band%20-%20Song.mp3\r\n"
            "#EXTINF:-1,Title, with \"quotes\" #and comma\r\nhttp://b.example/x.mp3?a=1,2\r\n"
            "#EXTINF:0,\r\n\r\n");
}

TEST(FormatPlaylist, ACrOrLfInATitleOrUrlCannotAddAnEntry) {
  const std::vector<SearchResult> results = {
      {100, "Song\r\nfile:///etc/passwd", "http://a.example/x.mp3\nfile:///home/u/.ssh/id"},
      {5, "\r", "\n\n"},
  };
  EXPECT_EQ(
      FormatPlaylist(results),
      "#EXTM3U\r\n"
      "#EXTINF:100,Song  file:///etc/passwd\r\nhttp://a.example/x.mp3 file:///home/u/.ssh/id\r\n"
      "#EXTINF:5, \r\n  \r\n");
}

// A player may take any control byte as a line end or trip over it; none is written.
TEST(FormatPlaylist, EveryControlByteInATitleOrUrlIsWrittenAsABlank) {
  std::string controls;
  for (int byte = 0; byte < 0x20; ++byte) controls += static_cast<char>(byte);
  controls += '\x7f';
  const std::string blanks(controls.size(), ' ');
  const std::string kept = " ~\x80\xC3\xA9\xFF";  // printable ASCII and every byte above 0x7F
  EXPECT_EQ(FormatPlaylist({{1, "a" + controls + kept, controls + "http://a.example/" + kept}}),
            "#EXTM3U\r\n#EXTINF:1,a" + blanks + kept + "\r\n" + blanks + "http://a.example/" +
                kept + "\r\n");
}

TEST(WritePlaylist, CreatesOrReplacesTheFile) {
  TempDir dir;
  const std::string path = dir.File("list.m3u");
  WriteFile(path, std::string(500, 'x'));
  ASSERT_EQ(WritePlaylist(path, {{7, "t", "u"}}), std::nullopt);
  EXPECT_EQ(ReadFile(path), "#EXTM3U\r\n#EXTINF:7,t\r\nu\r\n");
  ASSERT_EQ(WritePlaylist(path, {}), std::nullopt);
  EXPECT_EQ(ReadFile(path), "#EXTM3U\r\n");
}

TEST(WritePlaylist, AFileThatCannotBeCreatedGivesTheSystemsReason) {
  TempDir dir;
  EXPECT_EQ(WritePlaylist(dir.File("missing/list.m3u"), {}), "No such file or directory");
}

// A disk that fills up part-way costs no playlist the user had: it stays whole, and the
// failure says why.
TEST(WritePlaylist, AFailedWriteKeepsTheExistingPlaylist) {
  TempDir dir;
  const std::string path = dir.File("list.m3u");
  const std::string old = "#EXTM3U\r\n#EXTINF:7,kept\r\nhttp://a.example/kept.mp3\r\n";
  WriteFile(path, old);
  const std::vector<SearchResult> many(100, {100, "Song", "http://a.example/song.mp3"});
  std::optional<std::string> error;
  {
    FileSizeLimit limit(old.size() + 10);
    error = WritePlaylist(path, many);
  }
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "a temporary file was left behind";
}

// A pipe with a reader would take the playlist and a device would swallow it; neither is a
// file the user could open again. Both are refused, as a directory is, before anything is
// opened for writing.
TEST(WritePlaylist, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  const int reader = open(dir.File("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir.File("pipe"), "not a regular file"},
      {"/dev/null", "not a regular file"},
      {dir.path(), "Is a directory"},
  };
  for (const auto& [path, reason] : cases) {
    EXPECT_EQ(WritePlaylist(path, {{1, "t", "u"}}), reason) << path;
  }
  char byte = 0;
  EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing went into the pipe";
  close(reader);
}

// Opening a pipe without a reader for writing would wait for one for ever.
TEST(WritePlaylist, APipeWithoutAReaderIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  EXPECT_EQ(WritePlaylist(dir.File("pipe"), {}), "not a regular file");
}

TEST(PlayerPlaylistPath, IsWinampM3uInTheResolvedPlayerDirectory) {
  EXPECT_EQ(PlayerPlaylistPath("/opt/winamp"), "/opt/winamp/winamp.m3u");
  EXPECT_EQ(PlayerPlaylistPath("players\\winamp"), "players/winamp/winamp.m3u");
}

}  // namespace
}  // namespace velmora::testing
