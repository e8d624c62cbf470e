#include "playback/Playlist.h"

#include <string_view>

#include "base/FileIo.h"
#include "search/HitLink.h"
#include "search/HitText.h"

namespace velmora {
namespace {

// A player may read any control byte as a line end or stop at it, so none is written.
bool IsControlByte(char c) {
  // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the "below 0x20"
  // test, so accented titles would lose them.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

void AppendLine(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.append(text);
  // The blanking runs before CR LF is added, or the line end would be blanked too.
  for (std::size_t i = start; i < out.size(); ++i) {
    if (IsControlByte(out[i])) out[i] = ' ';
  }
  out.append("\r\n");
}

}  // namespace

std::string FormatPlaylist(const std::vector<SearchResult>& results) {
  std::string out = "#EXTM3U\r\n";
  for (const SearchResult& result : results) {
    AppendLine(out, "#EXTINF:" + std::to_string(result.lengthSec) + "," + TitleOf(result));
    AppendLine(out, HandedOverLink(result));
  }
  return out;
}

std::optional<std::string> WritePlaylist(const std::string& path,
                                         const std::vector<SearchResult>& results) {
  return ReplaceFileContents(path, FormatPlaylist(results));
}

}  // namespace velmora
