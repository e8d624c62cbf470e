// Which files the batch mode's --download fetches, under which names, and its archive.
#include "app/BatchDownloadPlan.h"

#include <gtest/gtest.h>

#include "app/BatchArchive.h"
#include "engines/EngineIndex.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

// The last dot starts the extension, except when it leads the name or, as in "Mr. Smith - Song",
// more words follow it. A trailing dot still counts, so the number lands before it.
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

// A dot anywhere in the title keeps ".mp3" from being added, which is why "Mr. Smith - Song" stays
// bare. The single byte E9 is Windows-1252 and must come out as the UTF-8 pair C3 A9.
TEST(BatchFileNameTest, IsTheDownloadCommandsProposalAsItsDialogSavesIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"Artist - Title.mp3", "Artist - Title.mp3"},
      {"Artist - Title", "Artist - Title.mp3"},
      {"Mr. Smith - Song", "Mr. Smith - Song"},
      {"a/b\\c:d", "a b c d.mp3"},
      {"Caf\xE9", "Caf\xC3\xA9.mp3"},
      {"..", "download.mp3"},
  };
  for (const auto& [title, name] : cases) {
    EXPECT_EQ(BatchFileName(SearchResult{200, title, "http://f.example/a.mp3"}), name) << title;
  }
  // A service's hit is named with its file's extension, as the download command names it.
  EXPECT_EQ(BatchFileName(SearchResult{200, "A - Song", "http://j.example/get?id=1",
                                       BlogPlaylists + 1, "ogg"}),
            "A - Song.ogg");
}

TEST(PlanBatchDownloadsTest, SkipsArchivedLinksAndExistingFilesAndTakesEachLinkOnce) {
  TempDir dir;
  WriteFile(dir.File("There.mp3"), "mine");
  const std::vector<SearchResult> hits = {
      {-1, "There", "http://h/there.mp3", 0}, {-1, "New", "http://h/new.mp3", 0},
      {-1, "New", "http://h/new.mp3", 1},     {-1, "Done", "http://h/done.mp3", 0},
      {-1, "new", "http://h/other.mp3", 0},
  };
  // Of five hits, "There" exists and "Done" is archived, giving two skips. The repeated link is
  // dropped without being counted, and "new" gets a number because names clash regardless of case.
  const BatchDownloadPlan plan = PlanBatchDownloads(hits, dir.path(), {"http://h/done.mp3"}, false);
  EXPECT_EQ(plan.skipped, 2);
  ASSERT_EQ(plan.files.size(), 2u);
  EXPECT_EQ(plan.files[0].url, "http://h/new.mp3");
  EXPECT_EQ(plan.files[0].path, dir.File("New.mp3"));
  EXPECT_EQ(plan.files[1].url, "http://h/other.mp3");
  EXPECT_EQ(plan.files[1].path, dir.File("new (2).mp3"));

  // With overwriting on and an empty archive, "There" and "Done" return to the plan, while the
  // repeated link is still taken once: four files.
  const BatchDownloadPlan overwriting = PlanBatchDownloads(hits, dir.path(), {}, true);
  EXPECT_EQ(overwriting.skipped, 0);
  EXPECT_EQ(overwriting.files.size(), 4u);
}

TEST(BatchArchiveTest, ReadsItsLinksAndAddsEachOnALineOfItsOwn) {
  TempDir dir;
  const std::string path = dir.File("archive.txt");
  {
    BatchArchive missing;
    EXPECT_EQ(missing.Open(path), std::nullopt) << "a missing archive is made";
    EXPECT_TRUE(missing.Links().empty());
  }
  // Mixes a CRLF ending, a blank line and a last line without LF; none of these may alter a link
  // or add an empty one.
  WriteFile(path, "http://h/a.mp3\r\n\nhttp://h/b.mp3");
  BatchArchive archive;
  ASSERT_EQ(archive.Open(path), std::nullopt);
  EXPECT_EQ(archive.Links(), (std::unordered_set<std::string>{"http://h/a.mp3", "http://h/b.mp3"}));
  EXPECT_EQ(archive.Add("http://h/c.mp3"), std::nullopt);
  // Add has to end the unfinished last line first, or the b and c links would run together into
  // one. The earlier bytes stay untouched.
  EXPECT_EQ(ReadFile(path), "http://h/a.mp3\r\n\nhttp://h/b.mp3\nhttp://h/c.mp3\n")
      << "written at once, before the archive closes";

  BatchArchive folder;
  EXPECT_EQ(folder.Open(dir.path()), "Is a directory");
}

}  // namespace
}  // namespace velmora::testing
