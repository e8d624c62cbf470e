#include "engines/AcceptFilter.h"

#include "engines/AsciiText.h"

namespace velmora {

std::string LowerExtension(std::string_view link) {
  const std::size_t dot = link.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(link.substr(dot));
  for (char& c : extension) c = LowerAscii(c);
  return extension;
}

// The tests run in this order and the first that decides ends it.
bool AcceptResult(std::string_view link, int lengthSec, const AcceptLimits& limits) {
  if (lengthSec == kUnknownLength) return true;
  if (lengthSec >= limits.maxSongLength) return false;
  if (lengthSec <= limits.minSongLength) return false;
  if (!limits.saveMp3Only) return true;
  return LowerExtension(link) == ".mp3";
}

}  // namespace velmora
