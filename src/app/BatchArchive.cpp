/*
 * Loads the links already in the file into memory, then keeps a descriptor open for appending,
 * which the destructor closes. Until Open has that descriptor, Add does nothing and reports no
 * error.
 */
#include "app/BatchArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "base/FileIo.h"
#include "downloads/DownloadedLinks.h"

namespace velmora {
namespace {

// An archive holds one short line per file ever downloaded; a larger file is none.
constexpr std::uint64_t kMaxArchiveBytes = 256ull * 1024 * 1024;
constexpr char kArchiveTooLarge[] = "the archive is larger than 256 MiB";

std::string SystemReason(int error) {
  return std::generic_category().message(error);
}

}  // namespace

BatchArchive::~BatchArchive() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> BatchArchive::Open(const std::string& path) {
  const FileReadResult read = ReadWholeFile(path, {kMaxArchiveBytes, kArchiveTooLarge});
  if (!read.ok && !read.missing) return read.error;
  AddLinkLines(read.text, links_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) return SystemReason(errno);
  // With a file ending in "a", LF, "b", the next link would otherwise be joined to b.
  if (!read.text.empty() && read.text.back() != '\n') return WriteAll("\n");
  return std::nullopt;
}

std::optional<std::string> BatchArchive::Add(const std::string& link) {
  if (fd_ < 0) return std::nullopt;
  // The link enters the set first, so it stays there even when the write fails.
  links_.insert(link);
  return WriteAll(link + "\n");
}

std::optional<std::string> BatchArchive::WriteAll(const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as EIO.
    if (written <= 0) return SystemReason(written < 0 ? errno : EIO);
    // After 10 of 30 bytes, the next pass writes the remaining 20.
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace velmora
