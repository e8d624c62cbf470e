#include "engines/AcceptFilter.h"

#include "config/Settings.h"

namespace velmora {

std::string LowerExtension(std::string_view link) {
  const std::size_t dot = link.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(link.substr(dot));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// The tests run in this order and the first that decides ends it; each setting is read at
// the test that needs it, so a change applied during a search counts from the next call on.
bool AcceptResult(std::string_view link, int lengthSec) {
  if (lengthSec == kUnknownLength) return true;
  if (lengthSec >= Settings.maxSongLength.load()) return false;
  if (lengthSec <= Settings.minSongLength.load()) return false;
  if (!Settings.saveMp3Only.load()) return true;
  return LowerExtension(link) == ".mp3";
}

}  // namespace velmora
