#include "engines/AcceptFilter.h"

#include <algorithm>

#include "engines/AsciiText.h"
#include "engines/Mp3Names.h"

namespace velmora {

std::string LowerExtension(std::string_view link) {
  const std::size_t dot = link.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(link.substr(dot));
  for (char& c : extension) c = LowerAscii(c);
  return extension;
}

namespace {

// A byte below 0x20 (a NUL included) has no place in a URL that can be opened.
bool HoldsControlByte(std::string_view link) {
  return std::any_of(link.begin(), link.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

// The tests run in this order and the first that decides ends it.
bool AcceptResult(std::string_view link, int lengthSec, const AcceptLimits& limits,
                  std::string_view declaredType) {
  if (HoldsControlByte(link)) return false;
  if (lengthSec == kUnknownLength) return true;
  if (lengthSec >= limits.maxSongLength) return false;
  if (lengthSec <= limits.minSongLength) return false;
  if (!limits.saveMp3Only) return true;
  if (!declaredType.empty()) return NamesMp3(declaredType);
  return LowerExtension(link) == ".mp3" || LinkNamesMp3(link);
}

}  // namespace velmora
