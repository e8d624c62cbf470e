/*
 * Rewrites a stored Windows-style player directory as text, without looking at the disk. With
 * WINEPREFIX set to "/w/", "C:\Winamp" becomes "/w/dosdevices/c:/Winamp"; a value without a drive
 * only has its backslashes turned.
 */
#include "playback/PlayerDir.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velmora {
namespace {

bool StartsWithDriveLetter(const std::string& value) {
  return value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) &&
         value[1] == ':' && (value[2] == '\\' || value[2] == '/');
}

std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.wine";
}

}  // namespace

std::string ResolvePlayerDir(const std::string& stored) {
  std::string path = stored;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!StartsWithDriveLetter(stored)) return path;

  // Trailing slashes go because the join below brings its own; the size test leaves a prefix of
  // "/" alone.
  std::string prefix = WinePrefix();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  // Wine's drive links are named in lower case: "c:", "d:".
  return prefix + "/dosdevices/" + drive + path.substr(1);
}

}  // namespace velmora
