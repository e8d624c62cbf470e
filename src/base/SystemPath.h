#pragma once

#include <cassert>
#include <cerrno>
#include <string>

namespace velmora {

// The system reads a path as a C string, which ends at its first NUL: "victim\0 tail" would
// name the file "victim", and a cancelled download to "album\0.mp3" would remove "album". A
// path holding a NUL therefore names no file this program may touch.
inline bool IsSystemPath(const std::string& path) {
  return path.find('\0') == std::string::npos;
}

// The one place a path becomes a C string for a system call; every file call of the program
// goes through it. Whoever takes a path from outside refuses one holding a NUL before any
// file call, so one here is a fault of the caller: it still reaches no file call, since
// nullptr comes back, with errno set to EINVAL, for the caller to fail on.
inline const char* SystemPath(const std::string& path) {
  assert(IsSystemPath(path));
  if (!IsSystemPath(path)) {
    errno = EINVAL;
    return nullptr;
  }
  return path.c_str();
}

}  // namespace velmora
