/*
 * Deletes or reopens a partial file by name once its type, device and inode match the record.
 * Removal checks what the name holds, opening checks the descriptor it got; on a mismatch both
 * leave the file alone.
 */
#include "downloads/KeptPartialFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/SystemPath.h"

namespace velmora {
namespace {

bool IsTheKeptFile(const struct stat& info, const KeptPartialFile& kept) {
  return S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_dev) == kept.device &&
         static_cast<std::uint64_t>(info.st_ino) == kept.inode;
}

}  // namespace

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
  const int fd = ::open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  // Checking the open descriptor ties the result to the file that will be written, even if the
  // name changes meanwhile. O_NONBLOCK served the open alone; it is cleared so that the caller
  // gets a blocking descriptor.
  if (::fstat(fd, &info) != 0 || !IsTheKeptFile(info, kept) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  size = static_cast<std::int64_t>(info.st_size);
  return fd;
}

}  // namespace velmora
