// Which "Download" command a row's end belongs to, and when a command has ended.
#include <gtest/gtest.h>

#include "downloads/CommandTally.h"

namespace velmora {
namespace {

// Two commands' rows end interleaved: each command ends with its own last row and its own
// folder, whatever the other does.
TEST(CommandTallyTest, EachCommandEndsWithItsOwnLastRow) {
  CommandTally tally;
  tally.Add({0, 1, 2}, "/music/a");
  tally.Add({3}, "/music/b");
  EXPECT_FALSE(tally.End(1, RowEnd::Done));
  EXPECT_FALSE(tally.End(0, RowEnd::Failed));
  const std::optional<CommandEnded> second = tally.End(3, RowEnd::Done);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->downloaded, 1u);
  EXPECT_EQ(second->failed, 0u);
  EXPECT_EQ(second->folder, "/music/b");
  const std::optional<CommandEnded> first = tally.End(2, RowEnd::Done);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->downloaded, 2u);
  EXPECT_EQ(first->failed, 1u);
  EXPECT_EQ(first->folder, "/music/a");
  EXPECT_EQ(tally.CommandsFollowed(), 0u);
}

// A row ends once for its command: a second report under its id (its retry's, a late one),
// and an id no command added, change nothing; a cancelled row ends its part uncounted.
TEST(CommandTallyTest, OnlyARowsFirstEndCountsAndCancelledRowsAreNeither) {
  CommandTally tally;
  tally.Add({5, 6, 7}, "/f");
  EXPECT_FALSE(tally.End(5, RowEnd::Failed));
  EXPECT_FALSE(tally.End(5, RowEnd::Done)) << "the same row again";
  EXPECT_FALSE(tally.End(40, RowEnd::Done)) << "a retry's new id";
  EXPECT_FALSE(tally.End(6, RowEnd::Cancelled));
  const std::optional<CommandEnded> ended = tally.End(7, RowEnd::Done);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->downloaded, 1u);
  EXPECT_EQ(ended->failed, 1u);
}

// A window that closes takes its rows along: none of its commands ends, and the next
// window's rows, whose ids start again, belong to the next window's commands.
TEST(CommandTallyTest, ForgottenCommandsNeverEnd) {
  CommandTally tally;
  tally.Add({0, 1}, "/old");
  EXPECT_FALSE(tally.End(0, RowEnd::Done));
  tally.Forget();
  EXPECT_EQ(tally.CommandsFollowed(), 0u);
  EXPECT_FALSE(tally.End(1, RowEnd::Done));
  tally.Add({0}, "/new");
  const std::optional<CommandEnded> ended = tally.End(0, RowEnd::Failed);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->folder, "/new");
  EXPECT_EQ(ended->downloaded, 0u);
  EXPECT_EQ(ended->failed, 1u);
}

TEST(CommandTallyTest, ACommandWithoutRowsIsNotFollowed) {
  CommandTally tally;
  tally.Add({}, "/f");
  EXPECT_EQ(tally.CommandsFollowed(), 0u);
}

}  // namespace
}  // namespace velmora
