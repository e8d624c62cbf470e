#include "downloads/KeptPartialFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/SystemPath.h"

namespace velmora {
namespace {

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A file system may give a new file the inode of one removed, so the device and inode alone
// do not tell the kept file: its size and times as kept must be its own still, which also
// tells a file another writer has changed since.
bool IsTheKeptFile(const struct stat& info, const KeptPartialFile& kept) {
  return S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_dev) == kept.device &&
         static_cast<std::uint64_t>(info.st_ino) == kept.inode &&
         static_cast<std::int64_t>(info.st_size) == kept.size &&
         Nanoseconds(info.st_mtim) == kept.modifiedNs &&
         Nanoseconds(info.st_ctim) == kept.changedNs;
}

}  // namespace

KeptPartialFile KeptFileRecord(std::string path, const struct stat& info, std::string validator,
                               std::int64_t total) {
  return {std::move(path),
          static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size),
          Nanoseconds(info.st_mtim),
          Nanoseconds(info.st_ctim),
          std::move(validator),
          total};
}

bool RemoveKeptPartialFile(const KeptPartialFile& kept) {
  const char* name = SystemPath(kept.path);
  // lstat reports a link itself, not its target, so a link fails the regular-file test and stays.
  struct stat info {};
  return name != nullptr && ::lstat(name, &info) == 0 && IsTheKeptFile(info, kept) &&
         ::unlink(name) == 0;
}

int OpenKeptPartialFile(const KeptPartialFile& kept, std::int64_t& size) {
  const char* name = SystemPath(kept.path);
  if (name == nullptr) return -1;
  // Neither a link nor a pipe or a device put at the name is followed or waited on.
  const int fd = ::open(name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !IsTheKeptFile(info, kept) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  size = static_cast<std::int64_t>(info.st_size);
  return fd;
}

}  // namespace velmora
