#include "base/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/SystemPath.h"

namespace velmora {
namespace {

// Links are followed at most this often before the path counts as a loop (as the kernel does).
constexpr int kMaxSymlinkHops = 40;
constexpr char kNotRegularFile[] = "not a regular file";
// The system would read such a name only up to the NUL, and so name another file.
constexpr char kNulInName[] = "the file name holds a NUL byte";
// How much one read() asks for; the buffer lives on the reading thread's stack.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

std::string SystemReason(int error) {
  return std::generic_category().message(error);
}

// Owns a file descriptor and closes it when the scope ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // Closes now; a write error the kernel held back may only show up here. EINTR still
  // closes the descriptor on Linux, and the data was flushed before, so it is no failure.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  int fd_;
};

// The reason a file of this type is refused, or "" for a regular file. Devices and pipes
// are refused because reading them may never end or block forever.
std::string NonRegularFileReason(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return SystemReason(EISDIR);
  return kNotRegularFile;
}

// Reads to the end of the file, or until out holds more than maxBytes: the size fstat gave
// may be wrong (as in /proc) or the file may grow meanwhile, so what is read is counted.
int ReadAll(int fd, std::uint64_t maxBytes, std::string& out) {
  char buffer[kReadChunkBytes];
  while (out.size() <= maxBytes) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      out.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

void RefuseAsTooLarge(const FileSizeBound& bound, FileReadResult& result) {
  result.opened = false;
  result.text.clear();
  result.text.shrink_to_fit();
  result.error = bound.tooLarge;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A regular file never takes 0 bytes of a non-empty write; do not spin on it.
    if (count == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

struct ResolvedPath {
  std::string path;
  int error = 0;
};

ResolvedPath ReadLink(const std::string& link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t count = ::readlink(SystemPath(link), target.data(), target.size());
    if (count < 0) return {link, errno};
    if (static_cast<std::size_t>(count) < target.size()) {
      target.resize(static_cast<std::size_t>(count));
      return {target, 0};
    }
    target.resize(target.size() * 2);
  }
}

// The file a chain of symbolic links ends at (which need not exist yet), so that writing
// replaces the target and keeps the links.
ResolvedPath ResolveSymlinks(std::string path) {
  for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
    struct stat info {};
    if (::lstat(SystemPath(path), &info) != 0 || !S_ISLNK(info.st_mode)) return {path, 0};
    ResolvedPath target = ReadLink(path);
    if (target.error != 0) return target;
    // A relative target is relative to the directory that holds the link.
    path = target.path.starts_with('/') ? target.path : JoinPath(DirectoryOf(path), target.path);
  }
  return {path, ELOOP};
}

mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8)) & 0777;
    }
  }
  // Without /proc the mask can only be read by setting it. The strictest mask is set in the
  // meantime, so a file another thread creates at that moment is never more open than meant.
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

void SyncDirectory(const std::string& dir) {
  // Makes the rename itself durable; some file systems refuse this, which changes nothing.
  const int fd = ::open(SystemPath(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Makes sure the file has room for size bytes before any is written. When that fails, the
// file gets back the length it had: a file system may have grown it part of the way.
int ReserveLength(int fd, std::size_t size) {
  if (size == 0) return 0;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  int error = 0;
  do {
    error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  } while (error == EINTR);
  if (error != 0) {
    // Best effort: the reservation's failure is what the caller is told of.
    [[maybe_unused]] const int restored = ::ftruncate(fd, info.st_size);
  }
  return error;
}

// Overwrites the file itself from its start, for a directory that takes no new files. The
// new length is reserved first, so a full disk refuses the write while the old bytes are
// still whole; only then is the file written and cut to the new length.
std::optional<std::string> RewriteInPlace(const std::string& path, std::string_view bytes) {
  const int fd = ::open(SystemPath(path), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return SystemReason(errno);
  FileDescriptor file(fd);
  int error = ReserveLength(fd, bytes.size());
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0) error = file.Close();
  if (error != 0) return SystemReason(error);
  return std::nullopt;
}

std::optional<std::string> WriteTempAndRename(int fd, const std::string& tempPath,
                                              const std::string& path, mode_t mode,
                                              std::string_view bytes) {
  FileDescriptor file(fd);
  // Best effort: where the file system cannot take the bits, the temporary file's 0600 is
  // never more open than what the file had.
  ::fchmod(fd, mode);
  int error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0) error = file.Close();
  if (error == 0 && ::rename(SystemPath(tempPath), SystemPath(path)) != 0) error = errno;
  if (error != 0) {
    ::unlink(SystemPath(tempPath));
    return SystemReason(error);
  }
  SyncDirectory(DirectoryOf(path));
  return std::nullopt;
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, const FileSizeBound& bound) {
  FileReadResult result;
  if (!IsSystemPath(path)) {
    result.error = kNulInName;
    return result;
  }
  // Non-blocking, so that opening a pipe does not wait for a writer; it is refused below.
  const int fd = ::open(SystemPath(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.missing = errno == ENOENT;
    result.error = SystemReason(errno);
    return result;
  }
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.error = SystemReason(errno);
    return result;
  }
  result.error = NonRegularFileReason(info.st_mode);
  if (!result.error.empty()) return result;
  if (static_cast<std::uint64_t>(info.st_size) > bound.maxBytes) {
    RefuseAsTooLarge(bound, result);
    return result;
  }
  result.opened = true;
  result.text.reserve(static_cast<std::size_t>(info.st_size));
  const int error = ReadAll(fd, bound.maxBytes, result.text);
  if (result.text.size() > bound.maxBytes) {
    RefuseAsTooLarge(bound, result);
    return result;
  }
  if (error != 0) {
    result.error = SystemReason(error);
    return result;
  }
  result.ok = true;
  return result;
}

std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes) {
  if (!IsSystemPath(path)) return kNulInName;
  const ResolvedPath target = ResolveSymlinks(path);
  if (target.error != 0) return SystemReason(target.error);

  mode_t mode = 0;
  struct stat info {};
  if (::stat(SystemPath(target.path), &info) == 0) {
    if (std::string reason = NonRegularFileReason(info.st_mode); !reason.empty()) return reason;
    // Renaming over the file needs only the directory's permission: its own is asked first.
    if (const int error = WriteRefusal(target.path); error != 0) {
      return SystemReason(error);
    }
    mode = info.st_mode & 07777;
  } else {
    mode = 0666 & ~CurrentUmask();
  }

  std::string tempPath = JoinPath(DirectoryOf(target.path), ".velmora-XXXXXX");
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // A directory that refuses new files may still hold a file the user may write.
    if (error == EACCES || error == EPERM) return RewriteInPlace(target.path, bytes);
    return SystemReason(error);
  }
  return WriteTempAndRename(fd, tempPath, target.path, mode, bytes);
}

int WriteRefusal(const std::string& path) {
  const char* name = SystemPath(path);
  if (name == nullptr) return errno;
  const int fd = ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  return (info.st_mode & S_IWUSR) == 0 ? EACCES : 0;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.ends_with('/')) return dir + name;
  return dir + "/" + name;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace velmora
