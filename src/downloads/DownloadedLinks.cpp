/*
 * Keeps links in a plain text file and loads them as a set. Adding appends a line without looking
 * for the link among earlier ones, so a repeated link takes another line and collapses only on
 * reading. No state is held between calls; an empty path reads as no links, refuses an addition
 * and counts as already forgotten.
 */
#include "downloads/DownloadedLinks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/FileIo.h"
#include "base/SystemPath.h"
#include "base/XdgDirs.h"

namespace velmora {
namespace {

constexpr std::uint64_t kMaxRecordBytes = 256ull * 1024 * 1024;
constexpr char kRecordTooLarge[] = "the record of downloaded links is larger than 256 MiB";

std::string Reason(int error) {
  return std::generic_category().message(error);
}

// False also for an empty file or a failed stat or read, so the caller then adds no extra LF.
bool EndsWithoutLineEnd(int fd) {
  struct stat info {};
  char last = '\n';
  return ::fstat(fd, &info) == 0 && info.st_size > 0 &&
         ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

std::optional<std::string> WriteAll(int fd, std::string_view rest) {
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno; it is reported as EIO so the loop cannot spin.
    if (written <= 0) return Reason(written < 0 ? errno : EIO);
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

std::string DownloadedLinksPath() {
  const std::string dir = XdgAppDir("XDG_DATA_HOME", ".local/share");
  return dir.empty() ? "" : JoinPath(dir, "downloaded.txt");
}

void AddLinkLines(std::string_view text, std::unordered_set<std::string>& links) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) links.emplace(line);
    // Without a final LF, end is npos: substr took the whole rest, and clearing text ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

std::unordered_set<std::string> ReadDownloadedLinks(const std::string& path) {
  std::unordered_set<std::string> links;
  if (path.empty()) return links;
  const FileReadResult read = ReadWholeFile(path, {kMaxRecordBytes, kRecordTooLarge});
  if (read.ok) AddLinkLines(read.text, links);
  return links;
}

std::optional<std::string> AddDownloadedLink(const std::string& path, const std::string& link) {
  if (path.empty() || !IsSystemPath(path)) return Reason(EINVAL);
  if (auto failure = MakePrivateDirs(std::filesystem::path(path).parent_path().string())) {
    return failure;
  }
  // O_RDWR, not O_WRONLY, because EndsWithoutLineEnd reads the last byte through this descriptor.
  const int fd = ::open(SystemPath(path), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return Reason(errno);
  // With "a" in the file and link "b", this is "\nb\n", leaving "a\nb\n".
  const std::string line = (EndsWithoutLineEnd(fd) ? "\n" : "") + link + "\n";
  std::optional<std::string> failure = WriteAll(fd, line);
  // An earlier write failure keeps its own reason over that of close.
  if (::close(fd) != 0 && !failure) failure = Reason(errno);
  return failure;
}

std::optional<std::string> ForgetDownloadedLinks(const std::string& path) {
  if (path.empty() || !IsSystemPath(path)) return std::nullopt;
  if (::unlink(SystemPath(path)) == 0 || errno == ENOENT) return std::nullopt;
  return Reason(errno);
}

}  // namespace velmora
