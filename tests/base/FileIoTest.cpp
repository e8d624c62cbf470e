#include "base/FileIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "support/FileSizeLimit.h"
#include "support/PermissionBits.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using testing::FileExists;
using testing::FileSizeLimit;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string Reason(int error) {
  return std::generic_category().message(error);
}

// A bound the ordinary cases never reach.
constexpr FileSizeBound kGenerous{1024 * 1024, "too large"};

int EntryCount(const std::string& dir) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

TEST(ReadWholeFile, ReadsEveryByte) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i % 256);
  WriteFile(dir.File("data"), bytes);

  const FileReadResult result = ReadWholeFile(dir.File("data"), kGenerous);
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.text, bytes);
  EXPECT_EQ(result.error, "");
}

TEST(ReadWholeFile, MissingFileIsNotOpened) {
  TempDir dir;
  const FileReadResult result = ReadWholeFile(dir.File("missing"), kGenerous);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.opened);
  EXPECT_TRUE(result.missing);
  EXPECT_EQ(result.error, Reason(ENOENT));
}

// Whatever is not a regular file cannot be opened as one, so callers treat it as a file that
// is not there.
TEST(ReadWholeFile, DirectoryIsNotOpenedAsAFile) {
  TempDir dir;
  const FileReadResult result = ReadWholeFile(dir.path(), kGenerous);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.opened);
  EXPECT_FALSE(result.missing) << "something is there, if not a file";
  EXPECT_EQ(result.error, Reason(EISDIR));
}

TEST(ReadWholeFile, RefusesDevicesAndPipesInsteadOfReadingForever) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), dir.File("pipe")}) {
    const FileReadResult result = ReadWholeFile(path, kGenerous);
    EXPECT_FALSE(result.ok) << path;
    EXPECT_FALSE(result.opened) << path;
    EXPECT_EQ(result.error, "not a regular file") << path;
  }
}

// A file of the given size that costs no disk space.
void MakeSparseFile(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

TEST(ReadWholeFile, ReadsAFileOfTheBoundAndRefusesOneByteMore) {
  TempDir dir;
  const std::string bytes(1000, 'b');
  WriteFile(dir.File("at"), bytes);
  MakeSparseFile(dir.File("over"), 1001);
  const FileReadResult at = ReadWholeFile(dir.File("at"), {1000, "too large"});
  EXPECT_TRUE(at.ok);
  EXPECT_EQ(at.text, bytes);

  const FileReadResult over = ReadWholeFile(dir.File("over"), {1000, "too large"});
  EXPECT_FALSE(over.ok);
  EXPECT_FALSE(over.opened) << "a file too large is refused, not read";
  EXPECT_EQ(over.text, "");
  EXPECT_EQ(over.error, "too large");
}

// A file whose size says nothing about its length (as in /proc) is held to the bound while it
// is read, as is a file that grows after its size was looked at.
TEST(ReadWholeFile, HoldsAFileToTheBoundWhileReadingIt) {
  struct stat info {};
  ASSERT_EQ(stat("/proc/self/status", &info), 0);
  ASSERT_EQ(info.st_size, 0);
  const FileReadResult result = ReadWholeFile("/proc/self/status", {16, "too large"});
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.opened);
  EXPECT_EQ(result.text, "");
  EXPECT_EQ(result.error, "too large");
}

// The system would read "victim\0 tail" as "victim": neither a read nor a save may reach the
// file the name is cut to.
TEST(FileIoWithANulInTheName, ReadAndSaveAreRefusedAndTouchNothing) {
  TempDir dir;
  WriteFile(dir.File("victim"), "the user's file");
  const std::string name = dir.File(std::string("victim\0 tail", 12));

  const FileReadResult read = ReadWholeFile(name, kGenerous);
  EXPECT_FALSE(read.ok);
  EXPECT_FALSE(read.opened);
  EXPECT_EQ(read.text, "");
  EXPECT_EQ(read.error, "the file name holds a NUL byte");

  EXPECT_EQ(ReplaceFileContents(name, "a playlist"), "the file name holds a NUL byte");
  EXPECT_EQ(ReadFile(dir.File("victim")), "the user's file");
  EXPECT_EQ(EntryCount(dir.path()), 1);
}

TEST(ReplaceFileContents, CreatesAndReplacesWithoutLeftovers) {
  TempDir dir;
  const std::string path = dir.File("file.txt");
  ASSERT_EQ(ReplaceFileContents(path, "a much longer first text"), std::nullopt);
  ASSERT_EQ(ReplaceFileContents(path, std::string("short\0", 6)), std::nullopt);
  EXPECT_EQ(ReadFile(path), std::string("short\0", 6));
  EXPECT_EQ(EntryCount(dir.path()), 1) << "a temporary file was left behind";
}

TEST(ReplaceFileContents, WritesAnEmptyFile) {
  TempDir dir;
  WriteFile(dir.File("file.txt"), "old");
  ASSERT_EQ(ReplaceFileContents(dir.File("file.txt"), ""), std::nullopt);
  EXPECT_TRUE(FileExists(dir.File("file.txt")));
  EXPECT_EQ(ReadFile(dir.File("file.txt")), "");
}

TEST(ReplaceFileContents, FailedWriteKeepsTheOldBytesAndRemovesTheTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("file.txt");
  WriteFile(path, "old bytes");

  std::optional<std::string> error;
  {
    FileSizeLimit limit(16);
    error = ReplaceFileContents(path, std::string(4096, 'n'));
  }
  EXPECT_EQ(error, Reason(EFBIG));
  EXPECT_EQ(ReadFile(path), "old bytes");
  EXPECT_EQ(EntryCount(dir.path()), 1) << "a temporary file was left behind";
}

TEST(ReplaceFileContents, RefusesADirectory) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("sub")));
  EXPECT_EQ(ReplaceFileContents(dir.File("sub"), "x"), Reason(EISDIR));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("sub")));
}

TEST(ReplaceFileContents, ReportsASymlinkLoop) {
  TempDir dir;
  ASSERT_EQ(symlink("b", dir.File("a").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.File("b").c_str()), 0);
  EXPECT_EQ(ReplaceFileContents(dir.File("a"), "x"), Reason(ELOOP));
}

// Where the directory refuses new files, a writable file in it is rewritten in place, to a
// shorter or a longer text.
TEST(ReplaceFileContents, RewritesInPlaceInADirectoryThatRefusesNewFiles) {
  TempDir dir;
  const std::string sub = dir.File("locked");
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  WriteFile(sub + "/file.txt", "a longer old text");
  ASSERT_EQ(chmod(sub.c_str(), 0555), 0);

  testing::PermissionBitsApply bits;
  if (!bits.Active()) GTEST_SKIP() << "cannot make permission bits bind this thread";
  for (const std::string& text : {std::string("new"), std::string(70000, 'L'), std::string()}) {
    EXPECT_EQ(ReplaceFileContents(sub + "/file.txt", text), std::nullopt);
    EXPECT_EQ(ReadFile(sub + "/file.txt"), text);
  }
}

// Rewriting in place first reserves the new length: a disk that cannot hold it refuses the
// write before a byte of the old file is touched.
TEST(ReplaceFileContents, RewritingInPlaceOnAFullDiskKeepsTheOldFile) {
  TempDir dir;
  const std::string sub = dir.File("locked");
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  WriteFile(sub + "/file.txt", "old bytes");
  ASSERT_EQ(chmod(sub.c_str(), 0555), 0);

  std::optional<std::string> error;
  {
    testing::PermissionBitsApply bits;
    if (!bits.Active()) GTEST_SKIP() << "cannot make permission bits bind this thread";
    FileSizeLimit limit(16);
    error = ReplaceFileContents(sub + "/file.txt", std::string(4096, 'n'));
  }
  EXPECT_EQ(error, Reason(EFBIG));
  EXPECT_EQ(ReadFile(sub + "/file.txt"), "old bytes");
}

// The rename would replace a file the user may not write; the target's own permission decides.
// A file without its owner's write bit is read-only for every user: also for root, whom the
// system would let write it, and in a directory that refuses new files, where the file would
// be rewritten in place. Each case runs as the process runs and with the bits binding.
TEST(ReplaceFileContents, AReadOnlyFileFailsAndKeepsItsBytesForEveryUser) {
  for (const bool lockedDirectory : {false, true}) {
    for (const bool bitsBind : {false, true}) {
      SCOPED_TRACE(std::string(lockedDirectory ? "locked directory, " : "") +
                   (bitsBind ? "permission bits bind" : "as the process runs"));
      TempDir dir;
      const std::string sub = dir.File("sub");
      ASSERT_TRUE(std::filesystem::create_directory(sub));
      const std::string path = sub + "/list.txt";
      WriteFile(path, "old bytes");
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      if (lockedDirectory) {
        ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
      }

      std::optional<std::string> error;
      {
        std::optional<testing::PermissionBitsApply> bits;
        if (bitsBind && !bits.emplace().Active()) continue;
        error = ReplaceFileContents(path, "new");
      }
      EXPECT_EQ(error, Reason(EACCES));
      EXPECT_EQ(ReadFile(path), "old bytes");
      EXPECT_EQ(EntryCount(sub), 1) << "a temporary file was left behind";
      chmod(sub.c_str(), 0755);
    }
  }
}

// Dotfile managers keep files as links into a repository: the file at the end of the chain
// changes, every link stays a link.
TEST(ReplaceFileContents, WritesThroughAChainOfSymbolicLinks) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("repo")));
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("home")));
  WriteFile(dir.File("repo/config.ini"), "old");
  ASSERT_EQ(symlink("../repo/config.ini", dir.File("home/link").c_str()), 0);
  ASSERT_EQ(symlink("link", dir.File("home/config.ini").c_str()), 0);

  ASSERT_EQ(ReplaceFileContents(dir.File("home/config.ini"), "new"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("home/config.ini")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("home/link")));
  EXPECT_EQ(ReadFile(dir.File("repo/config.ini")), "new");
  EXPECT_EQ(EntryCount(dir.path() + "/repo"), 1) << "a temporary file was left behind";
  EXPECT_EQ(EntryCount(dir.path() + "/home"), 2);
}

struct JoinCase {
  std::string dir;
  std::string name;
  std::string expected;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.dir) << " + " << ::testing::PrintToString(c.name);
}

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsWithOneSlash) {
  EXPECT_EQ(JoinPath(GetParam().dir, GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinPathTest,
                         ::testing::Values(JoinCase{"/home/u", "config.ini", "/home/u/config.ini"},
                                           JoinCase{"/home/u/", "config.ini", "/home/u/config.ini"},
                                           JoinCase{"/", "config.ini", "/config.ini"},
                                           JoinCase{"rel", "a", "rel/a"},
                                           JoinCase{"", "config.ini", "config.ini"}));

}  // namespace
}  // namespace velmora
