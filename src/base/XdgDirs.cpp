/*
 * Works out the program's folders from the environment and creates folders on request. XdgAppDir
 * turns to HomeDir only when its variable holds no absolute path. MakePrivateDirs is independent
 * of both and makes parents before children.
 */
#include "base/XdgDirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/FileIo.h"
#include "base/SystemPath.h"

namespace velmora {
namespace {

bool IsAbsolute(const char* path) {
  return path && path[0] == '/';
}

std::string Reason(int error) {
  return std::generic_category().message(error);
}

std::optional<std::string> MakePrivateDirsAt(const std::filesystem::path& dir) {
  std::error_code error;
  if (std::filesystem::is_directory(dir, error)) return std::nullopt;
  // The root is its own parent and "a" has none, so the recursion ends there.
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto failure = MakePrivateDirsAt(dir.parent_path())) return failure;
  }
  const std::string name = dir.string();
  if (!IsSystemPath(name)) return Reason(EINVAL);
  if (mkdir(SystemPath(name), 0700) == 0) {
    // mkdir takes the umask's bits away: under 0277 the folder would be left at 0500.
    chmod(SystemPath(name), 0700);
    return std::nullopt;
  }
  const int failure = errno;
  // For "a/b/" the recursion has already made "a/b", so EEXIST on a directory counts as success.
  if (failure == EEXIST && std::filesystem::is_directory(dir, error)) return std::nullopt;
  return Reason(failure == EEXIST ? ENOTDIR : failure);
}

}  // namespace

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "";
}

std::string XdgAppDir(const char* variable, const char* homeFallback) {
  const char* base = std::getenv(variable);
  if (IsAbsolute(base)) return JoinPath(base, "velmora");
  const std::string home = HomeDir();
  if (!IsAbsolute(home.c_str())) return "";
  return JoinPath(JoinPath(home, homeFallback), "velmora");
}

std::optional<std::string> MakePrivateDirs(const std::string& dir) {
  return MakePrivateDirsAt(dir);
}

}  // namespace velmora
