// Opening a term list from its file into the session, as the window and the batch mode do.
#include "search/TermListFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "search/SearchSession.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> TermLabels(const SearchSession& session) {
  std::vector<std::string> labels;
  for (int term = 0; term < session.Store().TermCount(); ++term) {
    labels.emplace_back(session.Store().TermLabel(term));
  }
  return labels;
}

TEST(OpenTermList, TakesTheFilesBytesAsTheListAndItsLinesAsTerms) {
  TempDir dir;
  WriteFile(dir.File("list.txt"), "one\r\n\r\ntwo\rthree\nstill three");
  SearchSession session;
  EXPECT_EQ(OpenTermList(session, dir.File("list.txt")), std::nullopt);
  EXPECT_EQ(session.ListPath(), dir.File("list.txt"));
  EXPECT_EQ(session.ListText(), "one\r\n\r\ntwo\rthree\nstill three");
  EXPECT_EQ(TermLabels(session), (std::vector<std::string>{"one", "two", "three", "still three"}));
}

// The path names the list the user asked for; the list and its terms stay as they were.
TEST(OpenTermList, AFileThatCannotBeReadGivesTheReasonAndKeepsTheList) {
  TempDir dir;
  WriteFile(dir.File("list.txt"), "kept\r\n");
  // Sparse: refused by its size, before a byte is read.
  WriteFile(dir.File("huge.txt"), "");
  ASSERT_EQ(truncate(dir.File("huge.txt").c_str(), kMaxListBytes + 1), 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir.File("missing.txt"), "No such file or directory"},
      {dir.path(), "Is a directory"},
      {dir.File("huge.txt"), "the list is larger than 256 MiB"},
  };
  for (const auto& [path, reason] : cases) {
    SearchSession session;
    ASSERT_EQ(OpenTermList(session, dir.File("list.txt")), std::nullopt);
    EXPECT_EQ(OpenTermList(session, path), reason) << path;
    EXPECT_EQ(session.ListPath(), path);
    EXPECT_EQ(session.ListText(), "kept\r\n") << path;
    EXPECT_EQ(TermLabels(session), std::vector<std::string>{"kept"}) << path;
  }
}

}  // namespace
}  // namespace velmora
