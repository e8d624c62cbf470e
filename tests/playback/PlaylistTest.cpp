// Playlists byte for byte, the batch mode's arguments, and a playlist that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/BatchExport.h"
#include "playback/HandOver.h"
#include "playback/Playlist.h"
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

TEST(WritePlaylist, CreatesOrTruncatesTheFile) {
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
  EXPECT_EQ(WritePlaylist(dir.path(), {}), "Is a directory");
  EXPECT_EQ(WritePlaylist("/dev/full", {{1, "t", "u"}}), "No space left on device")
      << "a failed write is reported, not taken for success";
}

TEST(PlayerPlaylistPath, IsWinampM3uInTheResolvedPlayerDirectory) {
  EXPECT_EQ(PlayerPlaylistPath("/opt/winamp"), "/opt/winamp/winamp.m3u");
  EXPECT_EQ(PlayerPlaylistPath("players\\winamp"), "players/winamp/winamp.m3u");
}

TEST(ParseBatchArguments, AcceptsAListAndAnOptionalExportFile) {
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
    const char* list;
    const char* exportPath;  // nullptr: none
    bool problem;
  };
  const Case cases[] = {
      {{"--batch", "l.txt"}, true, "l.txt", nullptr, false},
      {{"--batch", "l.txt", "--export", "out.m3u"}, true, "l.txt", "out.m3u", false},
      {{"--batch"}, false, "", nullptr, true},
      {{"--batch", "l.txt", "--export"}, false, "", nullptr, true},
      {{"--batch", "l.txt", "--frob", "x"}, false, "", nullptr, true},
      {{"--batch", "l.txt", "--export", "a", "b"}, false, "", nullptr, true},
      {{"--export", "a"}, false, "", nullptr, false},
      {{}, false, "", nullptr, false},
  };
  for (const Case& c : cases) {
    std::string problem;
    const std::optional<BatchRequest> request = ParseBatchArguments(c.arguments, problem);
    ASSERT_EQ(request.has_value(), c.accepted) << c.arguments.size();
    EXPECT_EQ(!problem.empty(), c.problem) << problem;
    if (!request) continue;
    EXPECT_EQ(request->listPath, c.list);
    EXPECT_EQ(request->exportPath.has_value(), c.exportPath != nullptr);
    if (c.exportPath) {
      EXPECT_EQ(*request->exportPath, c.exportPath);
    }
  }
}

}  // namespace
}  // namespace velmora::testing
