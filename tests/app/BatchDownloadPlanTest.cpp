// Which files the batch mode's --download fetches, under which names, and its archive.
#include "app/BatchDownloadPlan.h"

#include <gtest/gtest.h>

#include "app/BatchArchive.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

// Covers the two halves of not fetching a song twice: the plan turns hits, the folder's contents
// and the archived links into files to fetch and a skip count, and the archive reads and appends
// those links. Both work on real files in a temporary folder.
TEST(PlanBatchDownloadsTest, SkipsArchivedLinksAndExistingFilesAndTakesEachLinkOnce) {
  TempDir dir;
  WriteFile(dir.File("There.mp3"), "mine");
  const std::vector<SearchResult> hits = {
      {-1, "There", "http://h/there.mp3", 0}, {-1, "New", "http://h/new.mp3", 0},
      {-1, "New", "http://h/new.mp3", 1},     {-1, "Done", "http://h/done.mp3", 0},
      {-1, "new", "http://h/other.mp3", 0},
  };
  const std::unordered_set<std::string> archived = {"http://h/done.mp3"};
  BatchPlanInputs inputs;
  inputs.dir = dir.path();
  inputs.archived = &archived;
  const BatchDownloadPlan plan = PlanBatchDownloads(hits, inputs);
  // "There" exists and "Done" is archived; the repeated new.mp3 link counts as neither skipped nor
  // planned, so five hits give 2 + 2.
  EXPECT_EQ(plan.skipped, 2);
  ASSERT_EQ(plan.files.size(), 2u);
  EXPECT_EQ(plan.files[0].url, "http://h/new.mp3");
  EXPECT_EQ(plan.files[0].path, dir.File("New.mp3"));
  EXPECT_EQ(plan.files[1].url, "http://h/other.mp3");
  // The clash is with the planned New.mp3, not yet on disk, and ignores case.
  EXPECT_EQ(plan.files[1].path, dir.File("new (2).mp3"));

  BatchPlanInputs overwrite;
  overwrite.dir = dir.path();
  overwrite.overwrite = true;
  const BatchDownloadPlan overwriting = PlanBatchDownloads(hits, overwrite);
  EXPECT_EQ(overwriting.skipped, 0);
  // No archive is passed here, so only the repeated link drops out: 5 - 1 = 4.
  EXPECT_EQ(overwriting.files.size(), 4u);
}

TEST(BatchArchiveTest, ReadsItsLinksAndAddsEachOnALineOfItsOwn) {
  TempDir dir;
  const std::string path = dir.File("archive.txt");
  {
    // The inner scope destroys this archive before the file is rewritten below.
    BatchArchive missing;
    EXPECT_EQ(missing.Open(path), std::nullopt) << "a missing archive is made";
    EXPECT_TRUE(missing.Links().empty());
  }
  WriteFile(path, "http://h/a.mp3\r\n\nhttp://h/b.mp3");
  BatchArchive archive;
  ASSERT_EQ(archive.Open(path), std::nullopt);
  EXPECT_EQ(archive.Links(), (std::unordered_set<std::string>{"http://h/a.mp3", "http://h/b.mp3"}));
  EXPECT_EQ(archive.Add("http://h/c.mp3"), std::nullopt);
  // The unended last line gets its LF before the new link.
  EXPECT_EQ(ReadFile(path), "http://h/a.mp3\r\n\nhttp://h/b.mp3\nhttp://h/c.mp3\n")
      << "written at once, before the archive closes";

  BatchArchive folder;
  EXPECT_EQ(folder.Open(dir.path()), "Is a directory");
}

}  // namespace
}  // namespace velmora::testing
